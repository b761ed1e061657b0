// What another Windows program sees of the toolkit's windows, for the end-to-end tests: run
// under wine beside the program, it looks windows up through the same Win32 calls a Windows
// program would use and prints what it finds, one "name=value" line at a time, in UTF-8.
//
//   probe window      the window FindWindowW(L"GLUT|ES", NULL) finds: title, window and client
//                     rectangles, the screen's size, whether it is a pop-up and in the
//                     foreground, and how many visible top-level windows have that class
//   probe boxes       every visible message box (class #32770): caption, text, OK button
//   probe menu        every open pop-up menu (class #32768) and its rectangle
//   probe foreground  the foreground window's class and title
//   probe close       posts WM_CLOSE to the toolkit's window
//   probe cover       opens a full-screen window of the class "Cover", makes it the foreground
//                     window, prints "ready" and keeps running until it is ended
//
// Exit code 0 when the thing asked about was there, 3 when it was not, 2 for a bad request.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const WCHAR toolkitClass[] = L"GLUT|ES";

std::string utf8(const WCHAR* text) {
    char bytes[1024];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL) == 0) return "";
    return bytes;
}

std::string className(HWND window) {
    WCHAR name[256] = L"";
    GetClassNameW(window, name, 256);
    return utf8(name);
}

std::string title(HWND window) {
    WCHAR text[512] = L"";
    GetWindowTextW(window, text, 512);
    return utf8(text);
}

void printRect(const char* name, const RECT& r) {
    std::printf("%s=%ld %ld %ld %ld\n", name, r.left, r.top, r.right, r.bottom);
}

struct Search {
    const WCHAR* className;
    int count;
    void (*visit)(HWND window);
};

BOOL CALLBACK visitWindow(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    WCHAR name[256] = L"";
    GetClassNameW(window, name, 256);
    if (IsWindowVisible(window) && wcscmp(name, search->className) == 0) {
        ++search->count;
        if (search->visit != NULL) search->visit(window);
    }
    return TRUE;
}

int countVisible(const WCHAR* name, void (*visit)(HWND window)) {
    Search search = {name, 0, visit};
    EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&search));
    return search.count;
}

int showWindow() {
    const HWND window = FindWindowW(toolkitClass, NULL);
    std::printf("found=%d\n", window != NULL ? 1 : 0);
    std::printf("count=%d\n", countVisible(toolkitClass, NULL));
    std::printf("screen=%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (window == NULL) return 3;
    std::printf("title=%s\n", title(window).c_str());
    RECT r;
    GetWindowRect(window, &r);
    printRect("rect", r);
    GetClientRect(window, &r);
    printRect("client", r);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    std::printf("popup=%d\n", (style & WS_POPUP) ? 1 : 0);
    std::printf("visible=%d\n", IsWindowVisible(window) ? 1 : 0);
    std::printf("foreground=%d\n", GetForegroundWindow() == window ? 1 : 0);
    return 0;
}

void showBox(HWND box) {
    WCHAR text[512] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    std::printf("caption=%s\n", title(box).c_str());
    std::printf("text=%s\n", utf8(text).c_str());
    RECT r = {0, 0, 0, 0};
    const HWND ok = GetDlgItem(box, IDOK);
    if (ok != NULL) GetWindowRect(ok, &r);
    printRect("ok", r);
}

int showBoxes() {
    const int count = countVisible(L"#32770", showBox);
    std::printf("boxes=%d\n", count);
    return count > 0 ? 0 : 3;
}

void showMenu(HWND menu) {
    RECT r;
    GetWindowRect(menu, &r);
    printRect("menu", r);
}

int showMenus() {
    const int count = countVisible(L"#32768", showMenu);
    std::printf("menus=%d\n", count);
    return count > 0 ? 0 : 3;
}

int showForeground() {
    const HWND window = GetForegroundWindow();
    if (window == NULL) return 3;
    std::printf("class=%s\n", className(window).c_str());
    std::printf("title=%s\n", title(window).c_str());
    return 0;
}

int closeWindow() {
    const HWND window = FindWindowW(toolkitClass, NULL);
    if (window == NULL) return 3;
    return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

LRESULT CALLBACK coverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

int cover() {
    WNDCLASSW description = {};
    description.lpfnWndProc = coverProcedure;
    description.hInstance = GetModuleHandleW(NULL);
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    description.lpszClassName = L"Cover";
    if (RegisterClassW(&description) == 0) return 1;
    const HWND window = CreateWindowExW(0, L"Cover", L"Cover", WS_POPUP | WS_VISIBLE, 0, 0,
                                        GetSystemMetrics(SM_CXSCREEN),
                                        GetSystemMetrics(SM_CYSCREEN), NULL, NULL,
                                        GetModuleHandleW(NULL), NULL);
    if (window == NULL) return 1;
    SetForegroundWindow(window);
    UpdateWindow(window);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string request = argv[1];
    int code = 2;
    if (request == "window") code = showWindow();
    if (request == "boxes") code = showBoxes();
    if (request == "menu") code = showMenus();
    if (request == "foreground") code = showForeground();
    if (request == "close") code = closeWindow();
    if (request == "cover") code = cover();
    std::fflush(stdout);
    return code;
}
