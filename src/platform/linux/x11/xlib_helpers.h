// What the X11 toolkit and services alike ask of Xlib, written once: catching X errors, reading
// the 32-bit properties through which window managers and clients tell each other things, and
// sending a request to the window manager as a message to the root window, and the server's time.
#ifndef OSTREL_PLATFORM_X11_XLIB_HELPERS_H
#define OSTREL_PLATFORM_X11_XLIB_HELPERS_H

#include <X11/Xlib.h>

#include <initializer_list>
#include <vector>

// Catches the X errors of the requests made while it lives, in place of Xlib's handler, which
// ends the process: windows vanish while they are looked at, and a window manager that died
// leaves names of windows that are gone. An error reaches the client after its request, so
// caught() first waits for the server to answer everything sent on the connection. Errors of
// requests sent before the trap was set may still be on their way: sync first where that
// matters. Traps nest; the innermost one catches. A trap on no connection does nothing.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answers, then gives the code of the last error caught, Success if
    // there was none.
    int caught();

private:
    static int note(Display* display, XErrorEvent* error);

    Display* display_;
    XErrorHandler previous_ = nullptr;
    XErrorTrap* outer_ = nullptr;
    int code_ = Success;
};

// A property of 32-bit items of that type; empty when the window has none.
std::vector<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type);

// A 32-bit property of exactly one item; false when the window does not have it.
bool longValue(Display* display, Window window, const char* name, Atom type, unsigned long* value);

// Sends the window manager a request about window: a 32-bit ClientMessage of that type to the
// root window, with up to five values, the rest 0, as the extended window manager hints ask.
void sendToRoot(Display* display, Window window, const char* message, std::initializer_list<long> values);

// The server's time now, as its events tell it: the time of a property change on a window of
// this call's own. Requests that carry a time are judged by it (focus-stealing prevention
// refuses what looks stale; the server ignores a focus change older than the last one), and a
// time of 0 tells a window manager nothing.
Time currentServerTime(Display* display);

#endif
