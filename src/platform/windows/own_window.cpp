// The process's own window, as the toolkit made it, and the message that brings one forward.
#include "own_window.h"

#include "start_lock.h"

namespace {

HWND remembered = NULL;

}  // namespace

void rememberOwnWindow(HWND window) {
    remembered = window;
    releaseStartLock();
}

HWND ownWindow() {
    return remembered;
}

void abandonOwnWindow() {
    releaseStartLock();
}

UINT comeForwardMessage() {
    // Registered by name, so that any copy of the toolkit, in any process, gets the same number.
    static const UINT message = RegisterWindowMessageW(L"GLUT|ES come forward");
    return message;
}
