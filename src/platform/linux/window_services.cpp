// FindWindowW, SetForegroundWindow and MessageBoxW, sent to the window system the program runs
// on. One copy at a time holds across window systems: a start looks for a Wayland copy (its
// socket, under the session's start lock) and, where an X display is named, for an X11 copy.
#include <windows.h>

#include <cstdlib>

#include "own_window.h"
#include "wayland_toolkit.h"
#include "window_system_choice.h"

extern "C" {
HWND __real_FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL __real_SetForegroundWindow(HWND window);
int __real_MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
}

namespace {

// The handle of a Wayland copy: even, and above every X window's handle (X ids have 29 bits).
const ULONG_PTR waylandCopy = 0xFFFFFFFEUL;

}  // namespace

extern "C" HWND __wrap_FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    if (waylandFindRunningCopy()) return reinterpret_cast<HWND>(waylandCopy);
    const char* display = std::getenv("DISPLAY");
    if (!onWayland() || (display != NULL && display[0] != '\0')) {
        HWND window = __real_FindWindowW(className, windowName);
        if (window != NULL || !onWayland()) {
            // An X11 start holds the X display's start lock from here, which a Wayland start
            // beside it meets in its own look.
            waylandEndStartLock();
            return window;
        }
    }
    return NULL;
}

extern "C" BOOL __wrap_SetForegroundWindow(HWND window) {
    if ((reinterpret_cast<ULONG_PTR>(window) & ~static_cast<ULONG_PTR>(1)) == waylandCopy) {
        waylandBringRunningCopyForward();
        return TRUE;
    }
    return __real_SetForegroundWindow(window);
}

extern "C" int __wrap_MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return onWayland() ? wayland_MessageBoxW(owner, text, caption, type)
                       : __real_MessageBoxW(owner, text, caption, type);
}
