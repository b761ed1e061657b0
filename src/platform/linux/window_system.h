// The Linux platform's window systems: one table of the services each provides, filled by each
// window system's folder (x11/window_system.cpp, wayland/window_system.cpp,
// kms/window_system.cpp), and the one choice
// among them, made once for the process from an ordered list (window_system.cpp).
//
// What every window system shares stays in this folder: the entry points FindWindowW and
// SetForegroundWindow (window_system.cpp), MessageBoxW (message_box.cpp) and the dispatch of the
// program's GLUT calls (glut_dispatch.cpp). Each does what is the same everywhere (the names'
// conversion to UTF-8, the box's line on standard error, one copy across every window system)
// and hands the rest to the window system chosen.
//
// A window system comes in two parts, linked apart: its services (the choice, find window, bring
// forward) go wherever the OS services are linked, tests and tools included; its toolkit (the
// GLUT calls, the box, the fatal error) is the program's alone, since it takes the program's GLUT
// calls over at the program's link (--wrap, src/platform/linux/CMakeLists.txt). So the services
// name their toolkit by a weak reference: the program links every toolkit, and in a test, which
// links none, the reference is null and nothing reaches for it.
#ifndef OSTREL_PLATFORM_LINUX_WINDOW_SYSTEM_H
#define OSTREL_PLATFORM_LINUX_WINDOW_SYSTEM_H

#include <windows.h>

#include <string>

#include "toolkit_calls.h"

// Whether a window system can serve this process: it can; nothing of it is here (quietly passed
// over); or it is here and cannot (passed over, and the user is told why).
enum class Availability { here, absent, unusable };

struct WindowSystem {
    // Its name, for the user ("Wayland", "X11").
    const char* name;

    // Whether it can serve this process, asked once, in the list's order, until one can; why
    // it can or cannot, in words for the user. Cheap: a start that only finds the running copy
    // asks it too, where no copy was found on the window systems looked in beside.
    Availability (*available)(std::string* why);

    // Whether a start looks for a running copy here whatever window system it would take
    // itself, so that one copy at a time holds across window systems; false: only when it is
    // the one taken.
    bool (*lookedInBeside)();

    // FindWindowW for a class named in UTF-8, with any title: a handle no other window system
    // gives, or NULL.
    HWND (*findWindow)(const std::string& className);

    // SetForegroundWindow: FALSE for a handle this window system did not give.
    BOOL (*setForegroundWindow)(HWND window);

    // Whether a first start that found no copy keeps the session's start lock (start_lock.h)
    // until its toolkit has made the window, as a window system without a display's own lock
    // must; false: the window system's own lookup holds the lock from then on.
    bool holdsSessionLockUntilWindow;

    // Whether its toolkit is freeglut, which glutInit loads with GLX (graphics_libraries.h).
    bool toolkitIsFreeglut;

    // Its toolkit: in the program, never null; elsewhere null.
    const ToolkitCalls* toolkit;
};

// The window systems the Linux platform knows, each filled by its folder.
extern const WindowSystem waylandWindowSystem;
extern const WindowSystem x11WindowSystem;
extern const WindowSystem kmsWindowSystem;

// The window systems in the order they are tried (window_system.cpp), and how many.
extern const WindowSystem* const windowSystems[];
extern const int windowSystemCount;

// The window system this process runs on: the first of the list that is here, chosen at the
// first call and kept. The last of the list is taken whatever it says. Where one was passed over
// as unusable, standard error says why, and which was taken instead.
const WindowSystem& windowSystem();

// Why that one was taken: each one tried, with what it said.
const std::string& windowSystemChoice();

// The choice itself, made afresh from the environment as it is now: what windowSystem() makes
// once. why: each window system tried, with what it said; passedOver: whether one was unusable.
const WindowSystem& chooseWindowSystem(std::string* why, bool* passedOver = nullptr);

// Whether DISPLAY names an X display: a start looks for an X11 copy beside then, and Wayland
// without its toolkit gives way to X11.
bool displayNamed();

// Each toolkit's calls, defined in the program alone (weak: null elsewhere).
extern const ToolkitCalls x11Toolkit __attribute__((weak));
extern const ToolkitCalls waylandToolkit __attribute__((weak));
extern const ToolkitCalls kmsToolkit __attribute__((weak));

#endif
