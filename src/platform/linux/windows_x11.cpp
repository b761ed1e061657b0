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

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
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
    const std::vector<unsigned long> values = longProperty(display, window, name, type);
    if (values.size() != 1) return false;
    *value = values.front();
    return true;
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

// The same step on this machine, for servers that do not hold other clients back during a grab
// (the Xwayland of weston and of mutter go on serving them): a file lock per display, in the
// user's runtime folder, held from the look until the window exists, as the selection is. A start
// that cannot have the file goes on with the selection alone.
int startFile = -1;

std::string startFilePath(Display* display) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    std::string path = folder != NULL && folder[0] == '/' ? folder : "/tmp";
    path += "/.GLUT-ES-start-";
    for (const char* c = DisplayString(display); *c != '\0'; ++c) {
        path += (*c == '/' ? '_' : *c);
    }
    return path;
}

// Waits at most until giveUp for the lock; -1 when it cannot be had.
int lockStartFile(Display* display, std::chrono::steady_clock::time_point giveUp) {
    const int file = open(startFilePath(display).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (file < 0) return -1;
    while (flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) {
            close(file);
            return -1;
        }
        poll(NULL, 0, 10);
    }
    return file;
}

void unlockStartFile() {
    if (startFile < 0) return;
    close(startFile);
    startFile = -1;
}

void releaseStartLock() {
    unlockStartFile();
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

const char westonWindowManager[] = "Weston WM";

std::vector<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type) {
    std::vector<unsigned long> values;
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return values;
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data != NULL && format == 32) {
        const unsigned long* items = reinterpret_cast<unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != NULL) XFree(data);
    return values;
}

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
    const std::string startSelection = wanted + "_START";
    const auto ofClass = [&](Window candidate) {
        std::string name;
        return windowClass(display, candidate, &name) && name == wanted;
    };
    const auto giveUp = std::chrono::steady_clock::now() + startPatience;
    if (startFile < 0 && startLock == NULL) startFile = lockStartFile(display, giveUp);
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
            unlockStartFile();
            connection.keepFor(window);
            return handleOf(window);
        }
        if (taken) connection.holdStartLock();
        if (startingCopy == None) return NULL;
        // Another copy is starting: its window will be there in a moment.
        if (std::chrono::steady_clock::now() > giveUp) {
            unlockStartFile();
            return NULL;
        }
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

    const Time now = serverTime(display);
    bringForward(display, window, now);
    // Its boxes come after it, so that they end up above it and one of them holds the focus.
    if (bringsOwnedWindows(handle)) {
        for (Window owned : ownedWindows(display, window)) bringForward(display, owned, now);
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
