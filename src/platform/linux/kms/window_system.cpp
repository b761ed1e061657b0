// The console's display (DRM/KMS) in the table of window systems (window_system.h): the services
// of this folder, which need nothing of libdrm, and its toolkit, a module beside the program that
// the program's side loads when it first needs it (toolkit_loader.cpp).
//
// A running copy on the console holds the same socket a Wayland copy holds (wayland/
// copy_address.h), which every start looks in through Wayland's entry: here there is nothing
// more to look for, nor another handle to bring forward.
#include "window_system.h"

#include "window_services.h"

namespace {

bool notLookedInBeside() {
    return false;
}

HWND foundThroughWayland(const std::string&) {
    return NULL;
}

BOOL noHandleOfItsOwn(HWND) {
    return FALSE;
}

}  // namespace

const WindowSystem kmsWindowSystem = {
    "KMS",
    kmsAvailable,
    notLookedInBeside,
    foundThroughWayland,
    noHandleOfItsOwn,
    true,                    // no display server to hold the lock on
    false,                   // its own toolkit
    &kmsToolkit,
};
