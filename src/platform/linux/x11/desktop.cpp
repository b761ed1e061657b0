// The desktop's doings with the toolkit's window and menus, followed on a connection of the
// toolkit's own (desktop.h): the server sends this connection the window's focus changes and
// reparenting, the root's property changes (the window manager's stacking and check among them)
// and the menus' maps and unmaps as well, and the loop reads them once per pass, without waiting.
//
// wlroots' X window manager (sway's and cage's) shows a window only once its Xwayland surface is
// paired with the X window and then committed. Its pairing comes on two connections, the X one
// and the Wayland one, in either order; where Xwayland's first commit (the black background
// painted at the map) reaches the compositor before the X side's pairing message, the surface
// is paired with a buffer already on it and never shown, and Xwayland, waiting for the frame
// callback of that commit, which only a shown surface gets, commits nothing more: the screen
// stays black for good while the window holds the picture (about one start in 15 under wlroots
// 0.18 with Xwayland 24). That window manager lists in _NET_CLIENT_LIST only the windows it
// shows, so until the window is listed there it is taken down and mapped again now and then:
// Xwayland makes a new surface for it, paired anew.
#include "desktop.h"

#include <chrono>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "full_screen.h"
#include "menu.h"
#include "service_connection.h"
#include "window_manager.h"
#include "xlib_helpers.h"

namespace {

// The connection the toolkit follows the desktop on, and the window it follows.
Display* watch = nullptr;
Window toolkitWindow = 0;

// Whether the window is known to be shown by wlroots' window manager (or needs no looking at,
// under any other), and when it is next mapped again if it is still not.
bool knownShown = false;
std::chrono::steady_clock::time_point mapAgainAt;
// How long the window is given to be shown; doubled at each try, so that a machine too busy to
// show it in time is not kept busier with maps.
std::chrono::milliseconds showWithin(1000);

bool listedAsShown(Display* display, Window window) {
    for (unsigned long client : longProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        if (client == window) return true;
    }
    return false;
}

// Takes the window down and maps it again, its full-screen state kept (a window manager may take
// the state off a withdrawn window).
void mapAgain(Display* display, Window window) {
    const std::vector<unsigned long> states = longProperty(display, window, "_NET_WM_STATE", XA_ATOM);
    XWithdrawWindow(display, window, DefaultScreen(display));
    if (!states.empty()) {
        std::vector<long> values(states.begin(), states.end());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
    }
    XMapWindow(display, window);
}

// Once per pass until the window is shown: whether it is, and if it is not in time, a new map.
void makeSureItShows() {
    if (knownShown) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(watch, toolkitWindow, &attributes) || attributes.override_redirect ||
        windowManagerName(watch) != wlrootsWindowManager) {
        knownShown = true;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (attributes.map_state != IsViewable) {
        mapAgainAt = now + showWithin;  // its map is still under way
        return;
    }
    if (listedAsShown(watch, toolkitWindow)) {
        knownShown = true;
        return;
    }
    if (now < mapAgainAt) return;
    mapAgain(watch, toolkitWindow);
    showWithin *= 2;
    mapAgainAt = now + showWithin;
}

}  // namespace

void watchToolkitWindow(Display* display, Window window) {
    toolkitWindow = window;
    // The connection of the start's lookup, where it holds the start lock, saves opening one.
    if (watch == nullptr) watch = adoptStartConnection();
    if (watch == nullptr) watch = XOpenDisplay(DisplayString(display));
    if (watch == nullptr) return;  // the window then lives without it
    XSelectInput(watch, window, FocusChangeMask | StructureNotifyMask);
    XSelectInput(watch, DefaultRootWindow(watch), PropertyChangeMask);
    XSync(watch, False);
    mapAgainAt = std::chrono::steady_clock::now() + showWithin;
}

void watchMenu(Display* display, Window menu) {
    if (watch == nullptr) return;
    // The server must know the window before this connection names it.
    XSync(display, False);
    XSelectInput(watch, menu, StructureNotifyMask);
    XSync(watch, False);
}

void followDesktop() {
    if (watch == nullptr) return;
    bool lookAgain = false;
    while (XPending(watch) > 0) {
        XEvent event;
        XNextEvent(watch, &event);
        if (event.type == FocusIn && event.xfocus.window == toolkitWindow) {
            followFocus(watch, toolkitWindow, event.xfocus);
        } else if (changesWhatCovers(watch, toolkitWindow, event)) {
            lookAgain = true;
        } else {
            followMenus(event);
        }
    }
    if (lookAgain) followStacking(watch, toolkitWindow);
    makeSureItShows();
    redrawOpenMenu(watch);
    XFlush(watch);
}
