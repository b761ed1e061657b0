// X11 in the table of window systems (window_system.h): the services of this folder, and its
// toolkit, freeglut adapted (toolkit.cpp).
#include "window_system.h"

#include <cstdlib>
#include <string>

#include "window_services.h"

namespace {

// freeglut opens the display DISPLAY names, or its fatal error says which it could not open;
// with none named, the console's display comes next.
bool x11Starts(std::string* why) {
    *why = displayNamed() ? std::string("DISPLAY is ") + std::getenv("DISPLAY")
                          : std::string("no DISPLAY is named");
    return displayNamed();
}

}  // namespace

const WindowSystem x11WindowSystem = {
    "X11",
    x11Starts,
    displayNamed,            // looked in beside: where a display is named
    x11FindWindow,
    x11SetForegroundWindow,
    false,                   // the display's start selection holds the lock (find_window.cpp)
    true,                    // freeglut
    &x11Toolkit,
};
