// The process's own window, as the toolkit made it, and the message that brings one forward.
#include "own_window.h"

namespace {

HWND remembered = NULL;

}  // namespace

void rememberOwnWindow(HWND window) {
    remembered = window;
}

HWND ownWindow() {
    return remembered;
}

UINT comeForwardMessage() {
    // Registered by name, so that any copy of the toolkit, in any process, gets the same number.
    static const UINT message = RegisterWindowMessageW(L"GLUT|ES come forward");
    return message;
}
