// What another Windows program sees of the toolkit's windows, for the end-to-end tests: run
// under wine beside the program, it looks windows up through the same Win32 calls a Windows
// program would use and prints what it finds, one "name=value" line at a time, in UTF-8.
//
//   probe window      the window FindWindowW(L"GLUT|ES", NULL) finds: title, window and client
//                     rectangles, the screen's size, whether it is a pop-up, an icon and in the
//                     foreground, and how many visible top-level windows have that class
//   probe boxes       every visible message box (class #32770): caption, text, OK button
//   probe menu        every open pop-up menu (class #32768) and its rectangle
//   probe foreground  the foreground window's class and title, and where the keyboard is: the
//                     class of the window with the focus and of the top-level window it is in
//   probe stack       the visible top-level windows from the top of the z-order down, one
//                     "z=class|title|owner's title" line each
//   probe close       posts WM_CLOSE to the toolkit's window
//   probe minimize    minimises the toolkit's window as the task bar does (SC_MINIMIZE)
//   probe forward [owned]  asks the toolkit's window to take the foreground itself (the
//                     toolkit's "GLUT|ES come forward" message), with its owned windows when
//                     "owned" is given, and prints its answer
//   probe start-lock  whether a start of the toolkit holds the start lock now: "held" or "free"
//   probe hold-start MS  takes the start lock, prints "ready", holds it for MS milliseconds,
//                     then prints "let go" and lets it go
//   probe watch-start opens the start lock without taking it, prints "ready" and keeps it open
//                     until it is ended: the lock outlives every start's handle, so a start that
//                     owns it and never lets go keeps it held for all after it
//   probe display WxH changes the primary display's resolution (ChangeDisplaySettingsExW)
//   probe modes       the primary display's resolutions (EnumDisplaySettingsW), one "mode=WxH"
//                     line each, as often as the display lists it (once for each colour depth)
//   probe resources PATH  what the executable at PATH carries: its manifest (one line), its
//                     version information, its first icon's sides and, at 32 x 32 and 48 x 48,
//                     its pixels (hexadecimal RGB, rows top first)
//   probe cover       opens a full-screen window of the class "Cover", makes it the foreground
//                     window, prints "ready" and keeps running until it is ended
//   probe stand-in    opens an icon of the class "GLUT|ES" in place of a running copy, prints
//                     "ready" and keeps running until it is ended; each time a start asks it to
//                     come forward (to restore it, or the come-forward message) it prints
//                     "asked=held" or "asked=free": whether a start held the start lock then
//   probe run PROGRAM [ARGUMENTS]  starts PROGRAM with the rest of the probe's command line as it
//                     came, waits for it to end and prints its exit code, "exit=N", as Windows
//                     has it: wine's server ends a process whose threads are all done with
//                     SIGKILL when it takes more than a second to go (a busy machine), so the
//                     launcher's own status can be 137 where the program returned 0
//
// Exit code 0 when the thing asked about was there, 3 when it was not, 2 for a bad request.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const WCHAR toolkitClass[] = L"GLUT|ES";
// The mutex every start of the toolkit holds from its lookup until its window is there.
const WCHAR startLockName[] = L"Local\\GLUT|ES start";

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
    std::printf("probe-awareness=%d\n",
                static_cast<int>(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext())));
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
    std::printf("iconic=%d\n", IsIconic(window) ? 1 : 0);
    // Whether the window's pixels are the screen's: its DPI awareness, as Windows gives it.
    std::printf("dpi=%u\n", GetDpiForWindow(window));
    std::printf("awareness=%d\n",
                static_cast<int>(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window))));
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
    // The keyboard goes to the focus of the foreground window's thread.
    GUITHREADINFO input = {};
    input.cbSize = sizeof input;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &input) && input.hwndFocus != NULL) {
        std::printf("focus-class=%s\n", className(input.hwndFocus).c_str());
        std::printf("focus-window-class=%s\n", className(GetAncestor(input.hwndFocus, GA_ROOT)).c_str());
    }
    return 0;
}

int showStack() {
    int count = 0;
    for (HWND window = GetTopWindow(NULL); window != NULL; window = GetWindow(window, GW_HWNDNEXT)) {
        if (!IsWindowVisible(window)) continue;
        const HWND owner = GetWindow(window, GW_OWNER);
        std::printf("z=%s|%s|%s\n", className(window).c_str(), title(window).c_str(),
                    owner != NULL ? title(owner).c_str() : "");
        ++count;
    }
    return count > 0 ? 0 : 3;
}

int minimizeWindow() {
    const HWND window = FindWindowW(toolkitClass, NULL);
    if (window == NULL) return 3;
    SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    std::printf("iconic=%d\n", IsIconic(window) ? 1 : 0);
    // Whether the window's pixels are the screen's: its DPI awareness, as Windows gives it.
    std::printf("dpi=%u\n", GetDpiForWindow(window));
    std::printf("awareness=%d\n",
                static_cast<int>(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window))));
    return 0;
}

int askForward(bool owned) {
    const HWND window = FindWindowW(toolkitClass, NULL);
    if (window == NULL) return 3;
    DWORD_PTR answer = 0;
    const UINT message = RegisterWindowMessageW(L"GLUT|ES come forward");
    if (SendMessageTimeoutW(window, message, owned ? 1 : 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) == 0) {
        return 1;
    }
    std::printf("answer=%lu\n", static_cast<unsigned long>(answer));
    return 0;
}

// Whether a start of the toolkit holds the start lock now, taken for a moment and let go at once
// when it is free, so that a start waiting for it hardly notices.
bool startLockHeld() {
    const HANDLE lock = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, startLockName);
    // No start has made it: nobody holds it.
    if (lock == NULL) return false;
    const DWORD waited = WaitForSingleObject(lock, 0);
    const bool free = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (free) ReleaseMutex(lock);
    CloseHandle(lock);
    return !free;
}

int showStartLock() {
    std::printf("start-lock=%s\n", startLockHeld() ? "held" : "free");
    return 0;
}

int holdStartLock(const std::string& milliseconds) {
    unsigned long hold = 0;
    if (std::sscanf(milliseconds.c_str(), "%lu", &hold) != 1) return 2;
    const HANDLE lock = CreateMutexW(NULL, FALSE, startLockName);
    if (lock == NULL) return 1;
    const DWORD waited = WaitForSingleObject(lock, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(lock);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    Sleep(hold);
    // Said first, so that whoever reads it cannot see the lock's next holder before it.
    std::printf("let go\n");
    std::fflush(stdout);
    ReleaseMutex(lock);
    CloseHandle(lock);
    return 0;
}

int listModes() {
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsW(NULL, i, &mode); ++i) {
        std::printf("mode=%lux%lu\n", mode.dmPelsWidth, mode.dmPelsHeight);
    }
    return 0;
}

int watchStartLock() {
    const HANDLE lock = CreateMutexW(NULL, FALSE, startLockName);
    if (lock == NULL) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}

int changeDisplay(const std::string& size) {
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    unsigned width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%ux%u", &width, &height) != 2) return 2;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG result = ChangeDisplaySettingsExW(NULL, &mode, NULL, 0, NULL);
    std::printf("result=%ld\n", result);
    std::printf("screen=%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

std::string versionString(const std::vector<BYTE>& info, const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = NULL;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return "";
    return utf8(static_cast<const WCHAR*>(value));
}

// The icon's pixels at that side as LoadImageW gives them, rows top first, "RRGGBB" each.
std::string iconPixels(HMODULE module, int side) {
    const HICON icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
    if (icon == NULL) return "";
    ICONINFO info = {};
    std::string hex;
    if (GetIconInfo(icon, &info)) {
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = side;
        format.bmiHeader.biHeight = -side;  // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<BYTE> pixels(static_cast<size_t>(side) * side * 4);
        const HDC screen = GetDC(NULL);
        if (GetDIBits(screen, info.hbmColor, 0, side, pixels.data(), &format, DIB_RGB_COLORS) == side) {
            char byte[8];
            for (size_t i = 0; i < pixels.size(); i += 4) {
                std::snprintf(byte, sizeof byte, "%02x%02x%02x", pixels[i + 2], pixels[i + 1], pixels[i]);
                hex += byte;
            }
        }
        ReleaseDC(NULL, screen);
        if (info.hbmColor != NULL) DeleteObject(info.hbmColor);
        if (info.hbmMask != NULL) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return hex;
}

int showResources(const std::string& narrowPath) {
    WCHAR path[MAX_PATH];
    if (MultiByteToWideChar(CP_UTF8, 0, narrowPath.c_str(), -1, path, MAX_PATH) == 0) return 2;
    const HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == NULL) return 1;
    int found = 0;
    const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (manifest != NULL) {
        const HGLOBAL loaded = LoadResource(module, manifest);
        const char* text = static_cast<const char*>(LockResource(loaded));
        std::string line(text, SizeofResource(module, manifest));
        for (char& c : line) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        std::printf("manifest=%s\n", line.c_str());
        ++found;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> info(size);
    if (size > 0 && GetFileVersionInfoW(path, 0, size, info.data())) {
        VS_FIXEDFILEINFO* fixed = NULL;
        UINT length = 0;
        if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != NULL) {
            std::printf("file-version=%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
                        fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                        fixed->dwFileVersionLS & 0xFFFF);
        }
        for (const wchar_t* name : {L"ProductName", L"FileDescription", L"FileVersion",
                                     L"OriginalFilename"}) {
            std::printf("%s=%s\n", utf8(name).c_str(), versionString(info, name).c_str());
        }
        ++found;
    }
    for (int side : {16, 24, 32, 48}) {
        const HICON icon = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
        if (icon == NULL) continue;
        ICONINFO parts = {};
        BITMAP bitmap = {};
        if (GetIconInfo(icon, &parts) && GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap) != 0) {
            std::printf("icon=%ld %ld\n", bitmap.bmWidth, bitmap.bmHeight);
        }
        if (parts.hbmColor != NULL) DeleteObject(parts.hbmColor);
        if (parts.hbmMask != NULL) DeleteObject(parts.hbmMask);
        DestroyIcon(icon);
        ++found;
    }
    std::printf("icon32-pixels=%s\n", iconPixels(module, 32).c_str());
    std::printf("icon48-pixels=%s\n", iconPixels(module, 48).c_str());
    FreeLibrary(module);
    return found > 0 ? 0 : 3;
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

// The stand-in's window procedure: what a start asks of a running copy's window it asks while
// it waits for the answer, so the start lock's state then is the asking start's.
LRESULT CALLBACK standInProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT comeForward = RegisterWindowMessageW(L"GLUT|ES come forward");
    const bool asked = (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) || message == comeForward;
    if (asked) {
        std::printf("asked=%s\n", startLockHeld() ? "held" : "free");
        std::fflush(stdout);
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    if (message == comeForward) return SetForegroundWindow(window) ? 1 : 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

int standIn() {
    WNDCLASSW description = {};
    description.lpfnWndProc = standInProcedure;
    description.hInstance = GetModuleHandleW(NULL);
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    description.lpszClassName = toolkitClass;
    if (RegisterClassW(&description) == 0) return 1;
    const HWND window = CreateWindowExW(0, toolkitClass, L"Stand-in", WS_POPUP | WS_VISIBLE, 0, 0,
                                        GetSystemMetrics(SM_CXSCREEN) / 2,
                                        GetSystemMetrics(SM_CYSCREEN) / 2, NULL, NULL,
                                        GetModuleHandleW(NULL), NULL);
    if (window == NULL) return 1;
    // An icon, so that a start bringing it forward must ask its thread to restore it.
    ShowWindow(window, SW_MINIMIZE);
    if (!IsIconic(window)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

// The probe's own command line after its first two words (the probe and "run"), as it came.
const WCHAR* afterTwoWords(const WCHAR* line) {
    for (int word = 0; word < 2; ++word) {
        while (*line == L' ' || *line == L'\t') ++line;
        bool quoted = false;
        while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
            if (*line == L'"') quoted = !quoted;
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

int runProgram() {
    std::wstring line = afterTwoWords(GetCommandLineW());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(NULL, &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) {
        std::printf("error=%lu\n", GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL known = GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hProcess);
    if (!known) return 1;
    std::printf("exit=%lu\n", code);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "run") {
        const int code = runProgram();
        std::fflush(stdout);
        return code;
    }
    // The probe reads rectangles in the screen's own pixels, as the program sets them: a program
    // that is not DPI aware is told scaled ones (wine 10 does so at 144 dots an inch).
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc == 3 && std::string(argv[1]) == "display") return changeDisplay(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "forward" && std::string(argv[2]) == "owned") {
        const int code = askForward(true);
        std::fflush(stdout);
        return code;
    }
    if (argc == 3 && std::string(argv[1]) == "hold-start") {
        const int code = holdStartLock(argv[2]);
        std::fflush(stdout);
        return code;
    }
    if (argc == 3 && std::string(argv[1]) == "resources") {
        const int code = showResources(argv[2]);
        std::fflush(stdout);
        return code;
    }
    if (argc != 2) return 2;
    const std::string request = argv[1];
    int code = 2;
    if (request == "stack") code = showStack();
    if (request == "minimize") code = minimizeWindow();
    if (request == "forward") code = askForward(false);
    if (request == "start-lock") code = showStartLock();
    if (request == "watch-start") code = watchStartLock();
    if (request == "window") code = showWindow();
    if (request == "modes") code = listModes();
    if (request == "boxes") code = showBoxes();
    if (request == "menu") code = showMenus();
    if (request == "foreground") code = showForeground();
    if (request == "close") code = closeWindow();
    if (request == "cover") code = cover();
    if (request == "stand-in") code = standIn();
    std::fflush(stdout);
    return code;
}
