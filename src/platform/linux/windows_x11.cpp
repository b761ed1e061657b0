// FindWindowW and SetForegroundWindow on the X display, and the process's own window, which its
// message boxes stay above and a start beside this one waits for.
//
// A window handle is the X window id shifted left by one: X ids may be odd, and the handle's
// lowest bit belongs to the caller (on the device it asks SetForegroundWindow to bring the
// window's owned windows along), so it must never be part of the id.
//
// Window managers put their own windows between the root and a client, as deep as they like
// (IceWM nests a client three levels down), so every lookup walks the whole tree.
#include <windows.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "own_window.h"
#include "utf8.h"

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

// A second start finds the running window and raises it at once. FindWindowW leaves the connection
// on which it found a window open for the SetForegroundWindow of that window, which closes it, so
// that such a start connects to the server once, not twice.
struct Lookup {
    Display* display;
    Window window;
} lastLookup = {NULL, 0};

// The connection that holds this process's start selection (see FindWindowW); closing it lets
// the selection go.
Display* startLock = NULL;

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
        if (holdsLock_) {
            startLock = display_;
        } else if (kept_ != 0) {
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
    // Leaves the connection open, holding the start selection it took, until the start is over.
    void holdStartLock() { holdsLock_ = true; }

private:
    Display* display_;
    Window kept_ = 0;
    bool holdsLock_ = false;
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
void bringForward(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    const unsigned long allDesktops = 0xFFFFFFFFUL;
    unsigned long desktop = 0, current = 0;
    if (cardinal(display, window, "_NET_WM_DESKTOP", XA_CARDINAL, &desktop) &&
        cardinal(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, &current) &&
        desktop != allDesktops && desktop != current) {
        sendToRoot(display, root, "_NET_CURRENT_DESKTOP", static_cast<long>(desktop), CurrentTime);
    }

    XWindowAttributes attributes;
    const bool viewable = XGetWindowAttributes(display, window, &attributes) &&
                          attributes.map_state == IsViewable;
    // Mapping an iconified client asks for it back (ICCCM); mapping a shown one only raises it.
    XMapRaised(display, window);
    if (viewable) XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // Source 2: a pager, whose requests window managers carry out rather than flag.
    sendToRoot(display, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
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

// Two starts at once must not both find no window and both make one, so a lookup and the window
// it did not find are one step across processes. A lookup that finds no window takes the class's
// start selection, under a server grab so that no other lookup comes between, and the process
// holds it until its toolkit has made the window (setOwnWindow), gives up making one, or ends,
// when the server lets it go by itself. A lookup that finds the selection held waits until it is
// let go, then looks again.

// How long a lookup waits for a starting copy's window: a copy that has none by then is stuck,
// and this start goes on as if there were no window.
const std::chrono::seconds startPatience(10);

// The selection is held by a window that is never shown.
void takeSelection(Display* display, Atom selection) {
    const Window holder = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                        InputOnly, CopyFromParent, 0, NULL);
    XSetSelectionOwner(display, selection, holder, CurrentTime);
}

void releaseStartLock() {
    if (startLock == NULL) return;
    XCloseDisplay(startLock);
    startLock = NULL;
}

// Returns when the window is destroyed, or after a tenth of a second: whoever held it may have
// gone before this connection could hear of it.
void awaitDestruction(Display* display, Window window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd ready = {ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()));
    }
}

// The window the toolkit made, once it has.
unsigned long ownWindow = 0;

}  // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    (void)windowName;  // the program only ever asks for any title
    std::string wanted;
    if (className == NULL || !encodeUtf8(className, wcslen(className), &wanted)) return NULL;
    Connection connection;
    Display* display = connection.display();
    if (display == NULL) return NULL;
    const std::string startSelection = wanted + "_START";
    const auto ofClass = [&](Window candidate) {
        std::string name;
        return windowClass(display, candidate, &name) && name == wanted;
    };
    const auto giveUp = std::chrono::steady_clock::now() + startPatience;
    for (;;) {
        // Under the grab no other client's request comes between the look and the taking.
        XGrabServer(display);
        const Window window = findWindow(display, ofClass);
        Window startingCopy = None;
        bool taken = false;
        if (window == 0 && startLock == NULL) {
            const Atom starting = XInternAtom(display, startSelection.c_str(), False);
            startingCopy = XGetSelectionOwner(display, starting);
            if (startingCopy == None) {
                takeSelection(display, starting);
                taken = true;
            } else {
                XSelectInput(display, startingCopy, StructureNotifyMask);
            }
        }
        XUngrabServer(display);
        XFlush(display);
        if (window != 0) {
            connection.keepFor(window);
            return handleOf(window);
        }
        if (taken) connection.holdStartLock();
        if (startingCopy == None) return NULL;
        // Another copy is starting: its window will be there in a moment.
        if (std::chrono::steady_clock::now() > giveUp) return NULL;
        awaitDestruction(display, startingCopy);
    }
}

BOOL SetForegroundWindow(HWND handle) {
    const Window window = windowOf(handle);
    if (window == 0) return FALSE;
    Connection connection(window);
    Display* display = connection.display();
    if (display == NULL) return FALSE;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return FALSE;

    bringForward(display, window);
    // Its boxes come after it, so that they end up above it and one of them holds the focus.
    if (bringsOwnedWindows(handle)) {
        for (Window owned : ownedWindows(display, window)) bringForward(display, owned);
    }
    return TRUE;
}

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
