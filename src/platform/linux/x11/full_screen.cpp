// The toolkit's window over the whole screen (full_screen.h).
//
// A window manager that honours _NET_WM_STATE_FULLSCREEN when the window is mapped frames it
// without a title bar from the start; asking only after it is managed leaves some (fluxbox) with
// their title bar over the picture. So the state is on the window before its map.
//
// Tiling window managers (i3, sway) drop the state when another window of the workspace is
// focused, and leave the window tiled under a title bar when it comes back; so whenever the
// window is activated without covering the screen, it asks for full screen again. What counts is
// what the window covers, not its state: awesome keeps the state but places the window below its
// top bar, and asking it to add a state the window already has changes nothing, so there the
// state is taken away and given again.
//
// What covers the window can change without its focus changing: fvwm3 maps its panel (made by a
// module it starts beside itself, a moment after the window is full screen) above the window, and
// a window manager that replaces another (`fvwm3 --replace`) frames the window anew and maps its
// own panel over it. So whenever the window manager restacks its windows, a new one comes, or the
// window is framed anew, the window, if it is the active one, looks again: at its geometry, and at
// what is stacked over it. It asks to be raised once for each panel over it, and, after it was
// framed anew, for full screen once each time it stops covering the screen: a window manager that
// keeps a panel above it, or the window from covering all of the screen, then gets no stream of
// requests.
//
// Only after it was framed anew (or another window manager came): a window manager that merely
// restacks its windows and leaves this one smaller did so on purpose. i3 takes full screen away
// as the user goes to another window, and says which window is active only after; asking again
// in that moment gave the full screen back over the user's window. The user coming back to this
// window is a focus change, and asks again there (followFocus).
//
// It raises itself only over the desktop's own furniture: a dock, or a window kept out of the
// taskbar (fvwm3's panel and pager carry no window type, only that state). Never over a window a
// user opens: a window manager may stack a new window over this one a moment before it makes the
// new one active (i3 does), and a raise in that moment would leave the user's window hidden
// behind this one for good.
//
// Some window managers offer no full-screen state at all (xmonad's default configuration lists
// no _NET_SUPPORTED, ratpoison only _NET_WM_PID, twm nothing): they tile the window or frame it
// under a title bar, whatever it asks. There the window is made override-redirect, as GLFW and
// SDL do, and covers the screen by itself; such a window is given the keyboard by no one, so it
// takes it when it is mapped (and a second start gives it again, foreground.cpp). It takes it as
// of the time it was mapped: a window the user opened after it, which the window manager gave the
// keyboard while this program was still on its way to taking it (on a busy machine), keeps it, as
// the server ignores a focus change older than the last one. What the
// program shows over it, its menus and its boxes, is mapped after it and so lies above it.
#include "full_screen.h"

#include <vector>

#include <GL/freeglut.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "xlib_helpers.h"

namespace {

bool holds(const std::vector<unsigned long>& values, Atom atom) {
    for (unsigned long value : values) {
        if (value == atom) return true;
    }
    return false;
}

// Whether the window covers the whole screen, whatever its state says (sway keeps a full-screen
// window's state as tiled).
bool coversTheScreen(Display* display, Window toolkitWindow) {
    XWindowAttributes window, root;
    int x = 0, y = 0;
    Window child;
    return XGetWindowAttributes(display, toolkitWindow, &window) &&
           XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
           XTranslateCoordinates(display, toolkitWindow, DefaultRootWindow(display), 0, 0, &x, &y,
                                 &child) &&
           x == 0 && y == 0 && window.width == root.width && window.height == root.height;
}

// Focus that comes to the window from elsewhere, as a window manager gives it on activation;
// not focus passing between the window and its own inside, nor the pointer's.
bool activates(const XFocusChangeEvent& focus) {
    return focus.mode != NotifyGrab && focus.mode != NotifyUngrab &&
           focus.detail != NotifyInferior && focus.detail != NotifyPointer &&
           focus.detail != NotifyPointerRoot && focus.detail != NotifyDetailNone;
}

const char fullScreenState[] = "_NET_WM_STATE_FULLSCREEN";

// Whether the running window manager lists the full-screen state among what it supports.
bool offersFullScreen(Display* display) {
    const Window root = DefaultRootWindow(display);
    unsigned long check = 0;
    // Without a check the list is a dead window manager's, or no list at all.
    if (!longValue(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check)) return false;
    return holds(longProperty(display, root, "_NET_SUPPORTED", XA_ATOM),
                 XInternAtom(display, fullScreenState, False));
}

// Asks the window manager for full screen again; where the window has the state already, it is
// taken away first, as adding it again would change nothing (awesome).
void askAgainForFullScreen(Display* watch, Window window) {
    const Atom fullScreen = XInternAtom(watch, fullScreenState, False);
    const long remove = 0, add = 1, fromAnApplication = 1;
    if (holds(longProperty(watch, window, "_NET_WM_STATE", XA_ATOM), fullScreen)) {
        sendToRoot(watch, window, "_NET_WM_STATE",
                   {remove, static_cast<long>(fullScreen), 0, fromAnApplication});
    }
    sendToRoot(watch, window, "_NET_WM_STATE", {add, static_cast<long>(fullScreen), 0, fromAnApplication});
}

// The window over the toolkit's that it last asked to be raised above, so that it asks once for
// each; and whether it has asked for full screen again since it last covered the screen.
Window raisedFor = 0;
bool askedSinceItCovered = false;

// Whether the window was framed anew, or another window manager came, since it last covered the
// screen or the user went to another window; and whether that happened since the last look.
bool framedAnew = false;
bool framedSinceTheLastLook = false;
// Whether the window manager framed the window at all yet: the first frame is made for a window
// that already asks for full screen (askForFullScreen), and needs no asking again.
bool framedOnce = false;

// The child of the root that holds the window: its frame, or the window itself; 0 when it is gone.
Window topLevelOf(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    for (;;) {
        Window rootOfTree, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootOfTree, &parent, &children, &count)) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// Whether the window shows somewhere on the screen.
bool showsOnTheScreen(Display* display, Window window) {
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) {
        return false;
    }
    const Screen* screen = attributes.screen;
    return x < WidthOfScreen(screen) && y < HeightOfScreen(screen) && x + attributes.width > 0 &&
           y + attributes.height > 0;
}

// Whether the window is part of the desktop rather than a window a user opened: a dock or panel,
// or one the window manager keeps out of the taskbar.
bool isFurniture(Display* display, Window window) {
    char* names[] = {const_cast<char*>("_NET_WM_WINDOW_TYPE_DOCK"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR")};
    Atom atoms[2] = {None, None};
    if (!XInternAtoms(display, names, 2, False, atoms)) return false;
    return holds(longProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM), atoms[0]) ||
           holds(longProperty(display, window, "_NET_WM_STATE", XA_ATOM), atoms[1]);
}

// Whether the keyboard is with another program's window: the focus is on a window the window
// manager manages, other than this one, or inside one.
bool keysAreElsewhere(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    Window focus = 0;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    const std::vector<unsigned long> clients = longProperty(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    while (focus > PointerRoot && focus != root) {
        if (focus == window) return false;
        for (unsigned long client : clients) {
            if (client == focus) return true;
        }
        Window parentRoot, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &parentRoot, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

// What followStacking does, while the window manager is one that offers full screen.
void lookAtWhatCovers(Display* watch, Window window) {
    if (!offersFullScreen(watch)) return;
    const Window root = DefaultRootWindow(watch);
    // Not when the user went to another window: one the window manager says is active, or one
    // that has the keyboard (which a window manager may give before it says so, i3 does; and one
    // that has just replaced another may say none is active).
    unsigned long active = 0;
    longValue(watch, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, &active);
    if ((active != 0 && active != window) || keysAreElsewhere(watch, window)) {
        framedAnew = false;
        return;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(watch, window, &attributes) || attributes.map_state != IsViewable) return;
    // Once each time it stops covering the screen: a window manager that keeps it from covering
    // all of it (a full-screen window on one of two monitors) gets no stream of requests.
    if (!coversTheScreen(watch, window)) {
        if (framedAnew && !askedSinceItCovered) {
            askAgainForFullScreen(watch, window);
            askedSinceItCovered = true;
        }
        return;
    }
    askedSinceItCovered = false;
    // Still covering once the new frame is settled: a window manager that makes the window
    // smaller later does so on purpose. A look in the same pass as the framing is too early to
    // tell (the new frame's size may follow).
    if (!framedSinceTheLastLook) framedAnew = false;
    // A panel or dock of the desktop that shows over it, as the server stacks them: the window
    // manager's own list of its windows' stacking need not be what shows (i3's puts a new window
    // above a full-screen one it keeps in front). Other programs' windows are left where the
    // window manager puts them.
    Window rootOfTree, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(watch, root, &rootOfTree, &parent, &children, &count)) return;
    const std::vector<Window> order(children, children + count);
    if (children != nullptr) XFree(children);
    const auto stackedAt = [&](Window client) {
        const Window top = topLevelOf(watch, client);
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == top) return static_cast<long>(i);
        }
        return -1L;
    };
    const long own = stackedAt(window);
    if (own < 0) return;
    Window over = 0;
    for (unsigned long client : longProperty(watch, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        if (client == window) continue;
        Window owner = 0;
        if (XGetTransientForHint(watch, client, &owner) && owner == window) continue;
        if (stackedAt(client) > own && showsOnTheScreen(watch, client) && isFurniture(watch, client)) {
            over = client;
        }
    }
    if (over == 0 || over == raisedFor) {
        raisedFor = over;
        return;
    }
    raisedFor = over;
    XRaiseWindow(watch, window);
}

}  // namespace

bool coverTheScreenUnmanaged(Display* display) {
    XWindowAttributes root;
    // A window manager runs when some client holds the root's substructure redirect.
    const bool managed = XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
                         (root.all_event_masks & SubstructureRedirectMask) != 0;
    return managed && !offersFullScreen(display);
}

bool changesWhatCovers(Display* watch, Window window, const XEvent& event) {
    if (event.type == ReparentNotify) {
        if (event.xreparent.window != window) return false;
        if (framedOnce) framedAnew = framedSinceTheLastLook = true;
        framedOnce = true;
        return true;
    }
    if (event.type != PropertyNotify || event.xproperty.window != DefaultRootWindow(watch)) {
        return false;
    }
    char* names[] = {const_cast<char*>("_NET_CLIENT_LIST_STACKING"),
                     const_cast<char*>("_NET_SUPPORTING_WM_CHECK")};
    Atom atoms[2] = {None, None};
    // Xlib keeps the answers: only the first look asks the server.
    if (!XInternAtoms(watch, names, 2, False, atoms)) return false;
    if (event.xproperty.atom == atoms[1]) framedAnew = framedSinceTheLastLook = true;
    return event.xproperty.atom == atoms[0] || event.xproperty.atom == atoms[1];
}

void followStacking(Display* watch, Window window) {
    // The windows looked at may go meanwhile.
    XErrorTrap trap(watch);
    lookAtWhatCovers(watch, window);
    framedSinceTheLastLook = false;
    trap.caught();
}

void takeKeyboard(Display* display, Window window, Time mappedAt) {
    XSetInputFocus(display, window, RevertToParent, mappedAt);
}

void placeNextWindowOverTheScreen() {
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
}

void askForFullScreen(Display* display, Window window) {
    // Both names in one question to the server, none where freeglut has asked already.
    char* names[] = {const_cast<char*>("_NET_WM_STATE"), const_cast<char*>("_NET_WM_STATE_FULLSCREEN")};
    Atom atoms[2] = {None, None};
    if (!XInternAtoms(display, names, 2, False, atoms)) return;
    XChangeProperty(display, window, atoms[0], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms[1]), 1);
}

void followFocus(Display* watch, Window window, const XFocusChangeEvent& focus) {
    if (!activates(focus)) return;
    // Only of a window manager that offers full screen and took it away.
    if (!offersFullScreen(watch)) return;
    if (coversTheScreen(watch, window)) return;
    askAgainForFullScreen(watch, window);
}
