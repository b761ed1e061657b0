// FindWindowW and SetForegroundWindow on Linux, handed to the window system's own.
//
// One copy at a time holds across window systems: every start looks for a Wayland copy (through
// its socket) and, where an X display is named, for an X11 one, under the session's start lock
// (start_lock.h), so that a Wayland start and an X11 start at the same moment make one copy too.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "start_lock.h"
#include "utf8.h"
#include "window_system.h"

namespace {

bool displayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display != NULL && display[0] != '\0';
}

}  // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    (void)windowName;  // the program only ever asks for any title
    std::string wanted;
    if (className == NULL || !encodeUtf8(className, wcslen(className), &wanted)) return NULL;
    beginSessionLookup(std::chrono::steady_clock::now() + startPatience);
    HWND window = waylandFindWindow(wanted);
    if (window == NULL && ((!onWayland() && !onKms()) || displayNamed())) window = x11FindWindow(wanted);
    // A Wayland or KMS start that found none holds the session's part until its window exists;
    // an X11 one holds the display's part from here, which a Wayland start beside it meets in its
    // look.
    if (window != NULL || (!onWayland() && !onKms())) endSessionLookup();
    return window;
}

BOOL SetForegroundWindow(HWND window) {
    if (waylandSetForegroundWindow(window)) return TRUE;
    return x11SetForegroundWindow(window);
}
