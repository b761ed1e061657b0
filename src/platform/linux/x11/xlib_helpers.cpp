// Xlib's error trap, 32-bit properties, requests to the window manager and the server's time
// (xlib_helpers.h).
#include "xlib_helpers.h"

#include <cstring>

#include <X11/Xatom.h>

namespace {

// The trap that catches errors now, or nullptr.
XErrorTrap* innermostTrap = nullptr;

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    if (display_ == nullptr) return;
    // Traps form a stack through outer_, so they must end in the reverse order of their making, as
    // locals do.
    outer_ = innermostTrap;
    innermostTrap = this;
    previous_ = XSetErrorHandler(note);
}

// Does not wait for the server: an error still on its way goes to the handler restored here, so
// call caught() after the last request to be covered.
XErrorTrap::~XErrorTrap() {
    if (display_ == nullptr) return;
    XSetErrorHandler(previous_);
    innermostTrap = outer_;
}

int XErrorTrap::caught() {
    if (display_ != nullptr) XSync(display_, False);
    return code_;
}

int XErrorTrap::note(Display*, XErrorEvent* error) {
    // Xlib's handler takes no context argument, so the trap is found through innermostTrap. A
    // later error overwrites an earlier one.
    if (innermostTrap != nullptr) innermostTrap->code_ = error->error_code;
    return 0;
}

std::vector<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type) {
    std::vector<unsigned long> values;
    // A name no client has interned yet gives None, and no window can have such a property.
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return values;
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands over format 32 items as longs, 8 bytes each on 64-bit Linux, hence the cast
        // to unsigned long.
        const unsigned long* items = reinterpret_cast<unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

bool longValue(Display* display, Window window, const char* name, Atom type, unsigned long* value) {
    const std::vector<unsigned long> values = longProperty(display, window, name, type);
    // Two items fail as an empty property does, and *value is then left untouched.
    if (values.size() != 1) return false;
    *value = values.front();
    return true;
}

void sendToRoot(Display* display, Window window, const char* message, std::initializer_list<long> values) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    int i = 0;
    for (const long value : values) {
        if (i < 5) event.xclient.data.l[i++] = value;
    }
    // This only queues the message; in waitUntilMapped the next XCheckIfEvent flushes it.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The property is one the server knows from the start, so that asking costs no name lookup; on
// a window nobody else sees, appending nothing to it changes nothing.
Time currentServerTime(Display* display) {
    XSetWindowAttributes attributes;
    attributes.event_mask = PropertyChangeMask;
    const Window clock = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                       InputOnly, CopyFromParent, CWEventMask, &attributes);
    // Even an append of zero bytes makes the server send a PropertyNotify, which carries its time.
    XChangeProperty(display, clock, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    // Flushes the requests and blocks until that event comes; events of other windows stay queued.
    XWindowEvent(display, clock, PropertyChangeMask, &event);
    XDestroyWindow(display, clock);
    return event.xproperty.time;
}
