// FindWindowW and SetForegroundWindow on the X display, and the process's own window for the
// message box to stay above.
//
// A window handle is the X window id shifted left by one: X ids may be odd, and the handle's
// lowest bit belongs to the caller (on the device it asks SetForegroundWindow to bring the
// window's owned windows along), so it must never be part of the id.
//
// Window managers put their own windows between the root and a client, as deep as they like
// (IceWM nests a client three levels down), so every lookup walks the whole tree.
#include <windows.h>

#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include "own_window.h"
#include "utf8.h"
#include "window_manager_name.h"

namespace {

HWND handleOf(Window window) {
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window) << 1);
}

Window windowOf(HWND handle) {
    return static_cast<Window>(reinterpret_cast<ULONG_PTR>(handle) >> 1);
}

bool bringsOwnedWindows(HWND handle) {
    return (reinterpret_cast<ULONG_PTR>(handle) & 0x01) != 0;
}

// Windows may vanish while they are looked at; that is no reason to end the process, which is
// what Xlib's own handler would do.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

int lastErrorCode = Success;

int noteError(Display*, XErrorEvent* error) {
    lastErrorCode = error->error_code;
    return 0;
}

// A second start finds the running window and raises it at once. FindWindowW leaves the connection
// on which it found a window open for the SetForegroundWindow of that window, which closes it, so
// that such a start connects to the server once, not twice.
struct Lookup {
    Display* display;
    Window window;
} lastLookup = {NULL, 0};

// The connection FindWindowW kept for this window, or a new one (closing a kept one that is not).
Display* openConnection(Window window) {
    Display* display = lastLookup.display;
    if (display != NULL && lastLookup.window != window) {
        XCloseDisplay(display);
        display = NULL;
    }
    lastLookup.display = NULL;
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
            lastLookup = {display_, kept_};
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

// The first window below the root, nearest the root first, for which found holds; 0 if none.
Window findWindow(Display* display, const std::function<bool(Window)>& found) {
    std::deque<Window> waiting(1, DefaultRootWindow(display));
    while (!waiting.empty()) {
        Window root, parent, *children = NULL;
        unsigned int count = 0;
        const Status listed = XQueryTree(display, waiting.front(), &root, &parent, &children, &count);
        waiting.pop_front();
        if (!listed) continue;
        Window match = 0;
        for (unsigned int i = 0; i < count && match == 0; ++i) {
            if (found(children[i])) match = children[i];
            waiting.push_back(children[i]);
        }
        if (children != NULL) XFree(children);
        if (match != 0) return match;
    }
    return 0;
}

// Every window below the root for which wanted holds.
std::vector<Window> findWindows(Display* display, const std::function<bool(Window)>& wanted) {
    std::vector<Window> windows;
    findWindow(display, [&](Window window) {
        if (wanted(window)) windows.push_back(window);
        return false;
    });
    return windows;
}

// The class part of WM_CLASS; false for a window without one.
bool windowClass(Display* display, Window window, std::string* className) {
    XClassHint hint = {NULL, NULL};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool named = hint.res_class != NULL;
    if (named) *className = hint.res_class;
    if (hint.res_name != NULL) XFree(hint.res_name);
    if (hint.res_class != NULL) XFree(hint.res_class);
    return named;
}

// A 32-bit property of one value; false when the window does not have it.
bool cardinal(Display* display, Window window, const char* name, Atom type, unsigned long* value) {
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return false;
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    const bool found = XGetWindowProperty(display, window, property, 0, 1, False, type,
                                          &actualType, &format, &count, &after, &data) == Success &&
                       data != NULL && format == 32 && count == 1;
    if (found) *value = *reinterpret_cast<unsigned long*>(data);
    if (data != NULL) XFree(data);
    return found;
}

// ICCCM's WM_STATE: what the window manager made of a client.
const unsigned long withdrawnState = 0;
const unsigned long iconicState = 3;

unsigned long clientState(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
    unsigned long state = withdrawnState;
    return wmState != None && cardinal(display, window, "WM_STATE", wmState, &state)
               ? state
               : withdrawnState;
}

// The server's time now, as its events tell it: the time of a property change on a window of
// this call's own. Requests that carry a time are judged by it (focus-stealing prevention
// refuses what looks stale), and a time of 0 tells a window manager nothing.
Time serverTime(Display* display) {
    XSetWindowAttributes attributes;
    attributes.event_mask = PropertyChangeMask;
    const Window clock = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                       InputOnly, CopyFromParent, CWEventMask, &attributes);
    const Atom stamp = XInternAtom(display, "_OSTREL_TIME", False);
    XChangeProperty(display, clock, stamp, XA_STRING, 8, PropModeAppend, NULL, 0);
    XEvent event;
    XWindowEvent(display, clock, PropertyChangeMask, &event);
    XDestroyWindow(display, clock);
    return event.xproperty.time;
}

void sendToRoot(Display* display, Window window, const char* message, long first, long second) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Puts one window in front of the user, as a pager or `wmctrl -a` does: onto its desktop if it is
// on another, out of its icon, raised, and active. Each step is a request that a window manager
// may carry out in its own time; without one, the map, the raise and the focus are the whole job.
// weston's X window manager carries out none of these requests, but puts a window that is mapped
// in front of the user and activates it: there the window is taken down and mapped again.
void bringForward(Display* display, Window window, Time now) {
    const Window root = DefaultRootWindow(display);
    const unsigned long allDesktops = 0xFFFFFFFFUL;
    unsigned long desktop = 0, current = 0;
    if (cardinal(display, window, "_NET_WM_DESKTOP", XA_CARDINAL, &desktop) &&
        cardinal(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, &current) &&
        desktop != allDesktops && desktop != current) {
        sendToRoot(display, root, "_NET_CURRENT_DESKTOP", static_cast<long>(desktop),
                   static_cast<long>(now));
    }

    XWindowAttributes attributes;
    const bool viewable = XGetWindowAttributes(display, window, &attributes) &&
                          attributes.map_state == IsViewable;
    if (viewable && windowManagerName(display) == westonWindowManager) {
        XWithdrawWindow(display, window, DefaultScreen(display));
    }
    // Mapping an iconified client asks for it back (ICCCM); mapping a shown one only raises it.
    XMapRaised(display, window);
    if (viewable) XSetInputFocus(display, window, RevertToParent, now);
    // Source 2: a pager, whose requests window managers carry out rather than flag.
    sendToRoot(display, window, "_NET_ACTIVE_WINDOW", 2, static_cast<long>(now));
}

// The windows transient for owner (its boxes and dialogs) that are on the desktop or in an icon;
// a withdrawn one stays withdrawn.
std::vector<Window> ownedWindows(Display* display, Window owner) {
    return findWindows(display, [&](Window window) {
        Window transientFor = 0;
        if (!XGetTransientForHint(display, window, &transientFor) || transientFor != owner) {
            return false;
        }
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            return true;
        }
        return clientState(display, window) == iconicState;
    });
}

// The process that made the window, as the X server knows it (X-Resource); 0 if it cannot tell.
pid_t creatorOf(Display* display, Window window) {
    XResClientIdSpec spec;
    spec.client = window;
    spec.mask = XRES_CLIENT_ID_PID_MASK;
    long count = 0;
    XResClientIdValue* values = NULL;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) return 0;
    pid_t creator = 0;
    for (long i = 0; i < count && creator == 0; ++i) {
        const pid_t pid = XResGetClientPid(&values[i]);
        if (pid > 0) creator = pid;
    }
    XResClientIdsDestroy(count, values);
    return creator;
}

bool hasClientIds(Display* display) {
    int eventBase, errorBase, major = 0, minor = 0;
    return XResQueryExtension(display, &eventBase, &errorBase) &&
           XResQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
}

}  // namespace

const char westonWindowManager[] = "Weston WM";

std::string windowManagerName(Display* display) {
    unsigned long check = 0;
    if (!cardinal(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                  &check)) {
        return "";
    }
    XSync(display, False);
    lastErrorCode = Success;
    XErrorHandler previous = XSetErrorHandler(noteError);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    std::string name;
    if (XGetWindowProperty(display, static_cast<Window>(check),
                           XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count,
                           &after, &data) == Success &&
        data != NULL && format == 8) {
        name.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != NULL) XFree(data);
    XSync(display, False);
    XSetErrorHandler(previous);
    return lastErrorCode == Success ? name : "";
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    (void)windowName;  // the program only ever asks for any title
    std::string wanted;
    if (className == NULL || !encodeUtf8(className, wcslen(className), &wanted)) return NULL;
    Connection connection;
    Display* display = connection.display();
    if (display == NULL) return NULL;
    const Window window = findWindow(display, [&](Window candidate) {
        std::string name;
        return windowClass(display, candidate, &name) && name == wanted;
    });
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

    const Time now = serverTime(display);
    bringForward(display, window, now);
    // Its boxes come after it, so that they end up above it and one of them holds the focus.
    if (bringsOwnedWindows(handle)) {
        for (Window owned : ownedWindows(display, window)) bringForward(display, owned, now);
    }
    return TRUE;
}

unsigned long ownTopLevelWindow() {
    Connection connection;
    Display* display = connection.display();
    if (display == NULL || !hasClientIds(display)) return 0;
    const pid_t self = getpid();
    return findWindow(display, [&](Window candidate) {
        // A client's top-level window carries WM_CLASS; menus and the like are override-redirect.
        std::string name;
        XWindowAttributes attributes;
        return windowClass(display, candidate, &name) &&
               XGetWindowAttributes(display, candidate, &attributes) &&
               !attributes.override_redirect && creatorOf(display, candidate) == self;
    });
}
