// FindWindowW and SetForegroundWindow on the X display.
//
// A window handle is the X window id shifted left by one: X ids may be odd, and the handle's
// lowest bit belongs to the caller (on the device it asks SetForegroundWindow to bring the
// window's owned windows along), so it must never be part of the id.
#include <windows.h>

#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "utf8.h"

namespace {

HWND handleOf(Window window) {
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window) << 1);
}

Window windowOf(HWND handle) {
    return static_cast<Window>(reinterpret_cast<ULONG_PTR>(handle) >> 1);
}

// Windows may vanish while they are looked at; that is no reason to end the process, which is
// what Xlib's own handler would do.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// A second start finds the running window and raises it at once. FindWindowW leaves the connection
// on which it found a window open for the SetForegroundWindow of that window, which closes it, so
// that such a start connects to the server once, not twice.
struct Found {
    Display* display;
    Window window;
} found = {NULL, 0};

// The connection FindWindowW kept for this window, or a new one (closing a kept one that is not).
Display* openConnection(Window window) {
    Display* display = found.display;
    if (display != NULL && found.window != window) {
        XCloseDisplay(display);
        display = NULL;
    }
    found.display = NULL;
    return display != NULL ? display : XOpenDisplay(NULL);
}

// A display connection for one call, with X errors ignored while it is open.
class Connection {
public:
    explicit Connection(Window window = 0) : display_(openConnection(window)) {
        if (display_ != NULL) previous_ = XSetErrorHandler(ignoreErrors);
    }
    ~Connection() {
        if (display_ == NULL) return;
        XSync(display_, False);
        XSetErrorHandler(previous_);
        if (kept_ != 0) {
            found = {display_, kept_};
        } else {
            XCloseDisplay(display_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* display() const { return display_; }
    // Leaves the connection open for the SetForegroundWindow of that window.
    void keepFor(Window window) { kept_ = window; }

private:
    Display* display_;
    Window kept_ = 0;
    int (*previous_)(Display*, XErrorEvent*) = NULL;
};

bool hasClass(Display* display, Window window, const std::string& className) {
    XClassHint hint = {NULL, NULL};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool same = hint.res_class != NULL && className == hint.res_class;
    if (hint.res_name != NULL) XFree(hint.res_name);
    if (hint.res_class != NULL) XFree(hint.res_class);
    return same;
}

// The first window of that class among the root's children, or among their children, where a
// reparenting window manager keeps the clients inside its frames.
Window findByClass(Display* display, const std::string& className) {
    Window root = DefaultRootWindow(display), parent, *children = NULL, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (hasClass(display, children[i], className)) found = children[i];
    }
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Window frameRoot, frameParent, *clients = NULL;
        unsigned int clientCount = 0;
        if (!XQueryTree(display, children[i], &frameRoot, &frameParent, &clients, &clientCount)) {
            continue;
        }
        for (unsigned int k = 0; k < clientCount && found == 0; ++k) {
            if (hasClass(display, clients[k], className)) found = clients[k];
        }
        if (clients != NULL) XFree(clients);
    }
    if (children != NULL) XFree(children);
    return found;
}

}  // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    (void)windowName;  // the program only ever asks for any title
    std::string wanted;
    if (className == NULL || !encodeUtf8(className, wcslen(className), &wanted)) return NULL;
    Connection connection;
    if (connection.display() == NULL) return NULL;
    const Window window = findByClass(connection.display(), wanted);
    if (window == 0) return NULL;
    connection.keepFor(window);
    return handleOf(window);
}

BOOL SetForegroundWindow(HWND handle) {
    const Window window = windowOf(handle);
    if (window == 0) return FALSE;
    Connection connection(window);
    Display* display = connection.display();
    if (display == NULL) return FALSE;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return FALSE;

    XRaiseWindow(display, window);
    if (attributes.map_state == IsViewable) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    // A window manager decides about stacking and focus itself; ask it as a pager would.
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, which a window manager obeys
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return TRUE;
}
