// SetForegroundWindow on the X display: a window, and with the handle's lowest bit its boxes,
// put in front of the user.
#include <poll.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "service_connection.h"
#include "window_handle.h"
#include "window_manager.h"
#include "window_services.h"
#include "window_tree.h"
#include "xlib_helpers.h"

namespace {

// ICCCM's WM_STATE: what the window manager made of a client.
const unsigned long withdrawnState = 0;
const unsigned long iconicState = 3;

unsigned long clientState(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
    unsigned long state = withdrawnState;
    return wmState != None && longValue(display, window, "WM_STATE", wmState, &state)
               ? state
               : withdrawnState;
}

// Whether the window manager makes the window, or a box of it, the active one within half a
// second. The caller selected the root's property changes before it asked.
bool becomesActive(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        unsigned long active = 0;
        // A window manager may make a box of the window active in its place (mutter does).
        Window owner = 0;
        if (longValue(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW, &active) &&
            (active == window || (active != 0 && XGetTransientForHint(display, active, &owner) &&
                                  owner == window))) {
            return true;
        }
        XEvent event;
        while (XCheckTypedWindowEvent(display, root, PropertyNotify, &event)) {
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready = {ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()));
    }
}

// Takes a managed window down and maps it again, as a new window that the window manager makes
// active. The window manager may delete the window's _NET_WM_STATE as it lets the window go
// (openbox does), and it decides how to frame the window by it at the map: so the states are put
// back once it has let the window go, as its WM_STATE says (within half a second).
void mapAgain(Display* display, Window window) {
    const std::vector<unsigned long> states = longProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    XSelectInput(display, window, PropertyChangeMask);
    XWithdrawWindow(display, window, DefaultScreen(display));
    XFlush(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (clientState(display, window) != withdrawnState) {
        XEvent event;
        while (XCheckTypedWindowEvent(display, window, PropertyNotify, &event)) {
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready = {ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()));
    }
    XSelectInput(display, window, NoEventMask);
    if (!states.empty()) {
        std::vector<long> values(states.begin(), states.end());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
    }
    XMapRaised(display, window);
}

// Whether the running window manager says it keeps _NET_ACTIVE_WINDOW on the root, so that
// whether it made a window active can be read there.
bool tellsTheActiveWindow(Display* display) {
    const Window root = DefaultRootWindow(display);
    unsigned long check = 0;
    if (!longValue(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check)) return false;
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    for (unsigned long supported : longProperty(display, root, "_NET_SUPPORTED", XA_ATOM)) {
        if (supported == active) return true;
    }
    return false;
}

// Puts one window in front of the user, as a pager or `wmctrl -a` does: onto its desktop if it is
// on another, out of its icon, raised, and active. Each step is a request that a window manager
// may carry out in its own time; without one, the map, the raise and the focus are the whole job,
// and so they are for a window that no window manager manages (override-redirect).
// weston's X window manager carries out none of these requests, but puts a window that is mapped
// in front of the user and activates it: there the window is taken down and mapped again. So it
// is where a window manager that tells the active window leaves the window inactive when asked:
// wlroots' X window manager under cage, which shows one window at a time, never activates one on
// request (sway does when its configuration says so); dwm keeps a full-screen window drawn on top
// but only marks it urgent, and gives the keyboard back to the window it had focused. A window
// mapped anew is one they make active.
void bringForward(Display* display, Window window, bool viewable, bool managed, Time now) {
    const Window root = DefaultRootWindow(display);
    const unsigned long allDesktops = 0xFFFFFFFFUL;
    unsigned long desktop = 0, current = 0;
    if (longValue(display, window, "_NET_WM_DESKTOP", XA_CARDINAL, &desktop) &&
        longValue(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, &current) &&
        desktop != allDesktops && desktop != current) {
        sendToRoot(display, root, "_NET_CURRENT_DESKTOP",
                   {static_cast<long>(desktop), static_cast<long>(now)});
    }

    const bool weston = managed && windowManagerName(display) == westonWindowManager;
    if (viewable && weston) {
        XWithdrawWindow(display, window, DefaultScreen(display));
    }
    const bool checkActivation = viewable && managed && !weston && tellsTheActiveWindow(display);
    if (checkActivation) XSelectInput(display, root, PropertyChangeMask);
    // Mapping an iconified client asks for it back (ICCCM); mapping a shown one only raises it.
    XMapRaised(display, window);
    if (viewable) XSetInputFocus(display, window, RevertToParent, now);
    // Source 2: a pager, whose requests window managers carry out rather than flag.
    sendToRoot(display, window, "_NET_ACTIVE_WINDOW", {2, static_cast<long>(now)});
    if (!checkActivation) return;
    XFlush(display);
    if (!becomesActive(display, window)) mapAgain(display, window);
    XSelectInput(display, root, NoEventMask);
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The windows transient for owner (its boxes and dialogs) that are on the desktop or in an icon,
// and whether each is on the desktop; a withdrawn one stays withdrawn.
std::vector<std::pair<Window, bool>> ownedWindows(Display* display, Window owner) {
    std::vector<std::pair<Window, bool>> owned;
    findWindows(display, [&](Window window) {
        Window transientFor = 0;
        if (!XGetTransientForHint(display, window, &transientFor) || transientFor != owner) {
            return false;
        }
        const bool viewable = isViewable(display, window);
        if (viewable || clientState(display, window) == iconicState) {
            owned.emplace_back(window, viewable);
        }
        return false;
    });
    return owned;
}

// The names the raise asks the server for, asked for at once: Xlib keeps the answers, so that
// each later use costs no question of its own. Those that do not exist yet are made, as the
// raise's own requests would make them.
const char* const raiseAtomNames[] = {
    "_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME",
    "UTF8_STRING",     "_NET_ACTIVE_WINDOW",   "WM_STATE",       "_NET_SUPPORTED",
};

void askForRaiseAtoms(Display* display) {
    const int count = sizeof raiseAtomNames / sizeof raiseAtomNames[0];
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(raiseAtomNames), count, False, atoms);
}

}  // namespace

BOOL x11SetForegroundWindow(HWND handle) {
    const Window window = windowOf(handle);
    if (window == 0) return FALSE;
    ServiceConnection connection(window);
    Display* display = connection.display();
    if (display == nullptr) return FALSE;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return FALSE;

    askForRaiseAtoms(display);
    const Time now = currentServerTime(display);
    bringForward(display, window, attributes.map_state == IsViewable, !attributes.override_redirect, now);
    // Its boxes come after it, so that they end up above it and one of them holds the focus.
    // Above a window that covers the screen out of the window manager's hands, a box comes only
    // as a window the window manager sees anew: those window managers (xmonad, ratpoison) carry
    // out no request to raise or activate a window.
    if (bringsOwnedWindows(handle)) {
        for (const auto& owned : ownedWindows(display, window)) {
            if (attributes.override_redirect && owned.second) {
                mapAgain(display, owned.first);
                XSetInputFocus(display, owned.first, RevertToParent, now);
            } else {
                bringForward(display, owned.first, owned.second, true, now);
            }
        }
    }
    return TRUE;
}
