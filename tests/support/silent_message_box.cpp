// A message box that shows nothing and answers OK at once: the fuzzer's millions of refusals stay
// quiet, and no benchmark or replay ever waits on a box.
#include <windows.h>

int MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}
