// The fuzzer's message box: shows nothing, so that millions of refusals stay quiet.
#include <windows.h>

int MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) {
    return IDOK;
}
