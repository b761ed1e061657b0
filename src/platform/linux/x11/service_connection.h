// The X connections of the window services (FindWindowW, SetForegroundWindow): one for each call,
// with X errors caught, and closed at its end unless the call leaves it open for what comes next.
//
// A second start finds the running window and raises it at once. FindWindowW leaves the
// connection on which it found a window open for the SetForegroundWindow of that window, which
// closes it, so that such a start connects to the server once, not twice. A lookup that took the
// start selection leaves its connection open until the start lock goes (start_lock.h): closing
// it lets the selection go. A first start's toolkit uses that connection rather than opening
// more: it asks its questions before freeglut's start on it (startConnection), and keeps it
// as the connection it follows the desktop on (adoptStartConnection), whereupon the lock going
// destroys the selection's window instead, which lets the selection go as well.
#ifndef OSTREL_PLATFORM_X11_SERVICE_CONNECTION_H
#define OSTREL_PLATFORM_X11_SERVICE_CONNECTION_H

#include <X11/Xlib.h>

#include "xlib_helpers.h"

class ServiceConnection {
public:
    // The connection FindWindowW kept for this window, or a new one (closing a kept one that is
    // not for it).
    explicit ServiceConnection(Window window = 0);
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection&) = delete;
    ServiceConnection& operator=(const ServiceConnection&) = delete;

    // nullptr when the server cannot be reached.
    Display* display() const { return display_; }
    // Leaves the connection open for the SetForegroundWindow of that window.
    void keepFor(Window window) { kept_ = window; }
    // Leaves the connection open, holding the start selection it took with that window, as the
    // start lock's display server part.
    void holdStartSelection(Window holder) { selectionWindow_ = holder; }

private:
    Display* display_;
    XErrorTrap trap_;
    Window kept_ = 0;
    Window selectionWindow_ = 0;
};

// The connection that holds this process's start selection, or nullptr when it holds none. It
// stays the start lock's: the caller leaves it open and reads nothing from it.
Display* startConnection();

// The same, given over to the caller for good: it stays open when the start lock goes.
Display* adoptStartConnection();

#endif
