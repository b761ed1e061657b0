// The window services' X connections, kept open between calls where that saves a connection
// (service_connection.h).
#include "service_connection.h"

#include "start_lock.h"

namespace {

// The connection FindWindowW kept, and the window it found on it.
struct Lookup {
    Display* display;
    Window window;
} lastLookup = {nullptr, 0};

// The connection that holds this process's start selection.
Display* selectionHolder = nullptr;

void letGoOfStartSelection() {
    if (selectionHolder == nullptr) return;
    XCloseDisplay(selectionHolder);
    selectionHolder = nullptr;
}

Display* openConnection(Window window) {
    Display* display = lastLookup.display;
    if (display != nullptr && lastLookup.window != window) {
        XCloseDisplay(display);
        display = nullptr;
    }
    lastLookup.display = nullptr;
    return display != nullptr ? display : XOpenDisplay(nullptr);
}

}  // namespace

ServiceConnection::ServiceConnection(Window window)
    : display_(openConnection(window)), trap_(display_) {}

// A connection that stays open has every answer read first, so that no error of this call
// comes after its trap. One kept for the next call needs no such wait: nothing reads it until
// that call, whose own trap is set first. XCloseDisplay waits for the answers itself, with the
// trap still set.
ServiceConnection::~ServiceConnection() {
    if (display_ == nullptr) return;
    if (holdsSelection_) {
        trap_.caught();
        selectionHolder = display_;
        holdStartLock(letGoOfStartSelection);
    } else if (kept_ != 0) {
        lastLookup = {display_, kept_};
    } else {
        XCloseDisplay(display_);
    }
}
