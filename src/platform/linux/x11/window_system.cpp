// X11 in the table of window systems (window_system.h): the services of this folder, and its
// toolkit, freeglut adapted (toolkit.cpp).
#include "window_system.h"

#include <cstdlib>
#include <string>

#include "window_services.h"

namespace {

// freeglut opens the display DISPLAY names, or its fatal error says which it could not open.
// Where none is named, a window system after this one is tried: the console's display.
Availability x11Available(std::string* why) {
    if (!displayNamed()) {
        *why = "no DISPLAY is named";
        return Availability::absent;
    }
    *why = std::string("DISPLAY is ") + std::getenv("DISPLAY");
    return Availability::here;
}

}  // namespace

const WindowSystem x11WindowSystem = {
    "X11",
    x11Available,
    displayNamed,            // looked in beside: where a display is named
    x11FindWindow,
    x11SetForegroundWindow,
    false,                   // the display's start selection holds the lock (find_window.cpp)
    true,                    // freeglut
    &x11Toolkit,
};
