// The choice of window system, and FindWindowW and SetForegroundWindow on Linux, handed to the
// window systems (window_system.h).
//
// The window systems are tried in the order of the list below: Wayland where a compositor
// answers, else X11 where a display is named, else the console's display (KMS) where a DRM device
// has a connected screen; the last is taken whatever it says, and its toolkit says what it cannot
// open. A window system is added with one entry here, where it is to
// be tried, and one folder that fills its table (docs/design.md).
//
// One copy at a time holds across window systems: every start looks for a copy on each window
// system that is looked in beside (Wayland, through its socket; X11 where an X display is named)
// and on the one it takes, under the session's start lock (start_lock.h), so that a Wayland start
// and an X11 start at the same moment make one copy too.
#include "window_system.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "runtime_folder.h"
#include "start_lock.h"
#include "toolkit_class.h"
#include "utf8.h"

// The window systems, in the order they are tried.
const WindowSystem* const windowSystems[] = {
    &waylandWindowSystem,
    &x11WindowSystem,
    &kmsWindowSystem,
};
const int windowSystemCount = sizeof windowSystems / sizeof windowSystems[0];

namespace {

struct Choice {
    const WindowSystem* system;
    std::string why;
};

const Choice& choice() {
    static const Choice made = [] {
        Choice chosen;
        bool passedOver = false;
        chosen.system = &chooseWindowSystem(&chosen.why, &passedOver);
        // A window system that is here but cannot serve (a compositor without the toolkit's
        // module beside the program) is a fault of the installation the user should hear of.
        if (passedOver) {
            std::fprintf(stderr, "%s: taking %s (%s)\n", toolkitClass, chosen.system->name,
                         chosen.why.c_str());
            std::fflush(stderr);
        }
        return chosen;
    }();
    return made;
}

}  // namespace

const WindowSystem& chooseWindowSystem(std::string* why, bool* passedOver) {
    why->clear();
    if (passedOver != nullptr) *passedOver = false;
    for (int i = 0; i < windowSystemCount; ++i) {
        const WindowSystem& system = *windowSystems[i];
        std::string said;
        const Availability availability = system.available(&said);
        if (!why->empty()) *why += "; ";
        *why += std::string(system.name) + ": " + said;
        if (availability == Availability::here || i == windowSystemCount - 1) return system;
        if (availability == Availability::unusable && passedOver != nullptr) *passedOver = true;
    }
    return *windowSystems[windowSystemCount - 1];
}

bool displayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display != NULL && display[0] != '\0';
}

const WindowSystem& windowSystem() {
    return *choice().system;
}

const std::string& windowSystemChoice() {
    return choice().why;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    (void)windowName;  // the program only ever asks for any title
    std::string wanted;
    if (className == NULL || !encodeUtf8(className, wcslen(className), &wanted)) return NULL;
    if (windowSystem().holdsSessionLockUntilWindow) {
        // Without the folder such a start has neither the session's lock nor (on Wayland) the
        // running copy's socket: the program runs, but another start will not find it.
        std::string folder, problem;
        if (!userRuntimeFolder(&folder, &problem)) {
            reportOneCopyProblem(problem + ": a start beside this one will not find it, nor it them");
        }
    }
    beginSessionLookup(startGiveUp());
    HWND window = NULL;
    // The window system this start would take is asked for only where none looked in beside
    // has the copy: the asking costs a connection to a compositor.
    for (int i = 0; i < windowSystemCount && window == NULL; ++i) {
        const WindowSystem& system = *windowSystems[i];
        if (system.lookedInBeside() || &system == &windowSystem()) window = system.findWindow(wanted);
    }
    // A start that found none holds the session's part until its window exists where its window
    // system has no lock of its own; an X11 one holds the display's part from here, which a
    // Wayland start beside it meets in its look.
    if (window != NULL || !windowSystem().holdsSessionLockUntilWindow) endSessionLookup();
    return window;
}

BOOL SetForegroundWindow(HWND window) {
    // Each window system takes only the handles it gave.
    for (int i = 0; i < windowSystemCount; ++i) {
        if (windowSystems[i]->setForegroundWindow(window)) return TRUE;
    }
    return FALSE;
}
