// The window services' X connections, kept open between calls where that saves a connection
// (service_connection.h).
#include "service_connection.h"

#include <X11/XKBlib.h>

#include "start_lock.h"

namespace {

// The connection FindWindowW kept, and the window it found on it.
struct Lookup {
    Display* display;
    Window window;
} lastLookup = {nullptr, 0};

// The connection that holds this process's start selection, the window that holds it, and
// whether the toolkit has adopted the connection.
struct SelectionHolder {
    Display* display;
    Window window;
    bool adopted;
} selectionHolder = {nullptr, 0, false};

void letGoOfStartSelection() {
    Display* display = selectionHolder.display;
    if (display == nullptr) return;
    if (selectionHolder.adopted) {
        XDestroyWindow(display, selectionHolder.window);
        XFlush(display);
    } else {
        XCloseDisplay(display);
    }
    selectionHolder = {nullptr, 0, false};
}

// These connections read no keys, so they go without the keyboard extension, which Xlib would
// otherwise set up with two questions to the server in each; the toolkit's own connection has it.
Display* openWithoutKeyboard() {
    XkbIgnoreExtension(True);
    Display* display = XOpenDisplay(nullptr);
    XkbIgnoreExtension(False);
    return display;
}

Display* openConnection(Window window) {
    Display* display = lastLookup.display;
    if (display != nullptr && lastLookup.window != window) {
        XCloseDisplay(display);
        display = nullptr;
    }
    lastLookup.display = nullptr;
    return display != nullptr ? display : openWithoutKeyboard();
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
    if (selectionWindow_ != 0) {
        trap_.caught();
        selectionHolder = {display_, selectionWindow_, false};
        holdStartLock(letGoOfStartSelection);
    } else if (kept_ != 0) {
        lastLookup = {display_, kept_};
    } else {
        XCloseDisplay(display_);
    }
}

Display* startConnection() {
    return selectionHolder.display;
}

Display* adoptStartConnection() {
    selectionHolder.adopted = selectionHolder.display != nullptr;
    return selectionHolder.display;
}
