// FindWindowW and SetForegroundWindow on Linux, handed to the window system's own.
#include <windows.h>

#include <cwchar>
#include <string>

#include "utf8.h"
#include "window_system.h"

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    (void)windowName;  // the program only ever asks for any title
    std::string wanted;
    if (className == NULL || !encodeUtf8(className, wcslen(className), &wanted)) return NULL;
    return x11FindWindow(wanted);
}

BOOL SetForegroundWindow(HWND window) {
    return x11SetForegroundWindow(window);
}
