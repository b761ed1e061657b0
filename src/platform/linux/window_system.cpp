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

#include "runtime_folder.h"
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
    if (onWayland()) {
        // Without the folder a Wayland start has neither the session's lock nor the running
        // copy's socket: the program runs, but another start will not find it.
        std::string folder, problem;
        if (!userRuntimeFolder(&folder, &problem)) {
            reportOneCopyProblem(problem + ": a start beside this one will not find it, nor it them");
        }
    }
    beginSessionLookup(startGiveUp());
    HWND window = waylandFindWindow(wanted);
    if (window == NULL && (!onWayland() || displayNamed())) window = x11FindWindow(wanted);
    // A Wayland start that found none holds the session's part until its window exists; an X11
    // one holds the display's part from here, which a Wayland start beside it meets in its look.
    if (window != NULL || !onWayland()) endSessionLookup();
    return window;
}

BOOL SetForegroundWindow(HWND window) {
    if (waylandSetForegroundWindow(window)) return TRUE;
    return x11SetForegroundWindow(window);
}
