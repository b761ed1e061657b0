// Wayland in the table of window systems (window_system.h): the services of this folder, which
// need nothing of libwayland, and its toolkit, a module beside the program that the program's
// side loads when it first needs it (toolkit_loader.cpp).
#include "window_system.h"

#include "window_services.h"

namespace {

// A copy is found through its socket, which needs no compositor: every start looks.
bool alwaysLookedIn() {
    return true;
}

}  // namespace

const WindowSystem waylandWindowSystem = {
    "Wayland",
    waylandAvailable,
    alwaysLookedIn,
    waylandFindWindow,
    waylandSetForegroundWindow,
    true,                    // no display of its own to hold the lock on
    false,                   // its own toolkit
    &waylandToolkit,
};
