// The window the toolkit made, remembered for the boxes, and the start lock let go with it
// (own_window.h).
#include "own_window.h"

#include "start_lock.h"

namespace {

unsigned long ownWindow = 0;

}  // namespace

void setOwnWindow(unsigned long window) {
    ownWindow = window;
    releaseStartLock();
}

void abandonOwnWindow() {
    releaseStartLock();
}

unsigned long ownTopLevelWindow() {
    return ownWindow;
}
