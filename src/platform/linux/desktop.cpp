// The toolkit's window and menus on today's desktops.
//
// The window covers the whole screen again on every activation: tiling window managers (i3,
// sway) drop _NET_WM_STATE_FULLSCREEN when another window of the workspace is focused, and leave
// the window tiled under a title bar when it comes back; so whenever the window is activated
// again without full screen, it asks for it again.
//
// An open menu is drawn again on every pass. freeglut draws a menu when it is shown and when the
// pointer moves over it, but the drawing made as the menu window first opens at its size never
// reaches the screen, and on a touch screen nothing moves over it afterwards.
//
// weston's X window manager puts every override-redirect window, freeglut's menus among them, in
// a layer beneath the full-screen one, where nobody sees them. It stacks a managed pop-up that is
// transient for a window right above that window, in the window's own layer; so there a menu is
// made a managed pop-up menu of the toolkit's window, without decorations. It has to be made so:
// weston takes a window's override-redirect from its creation, never from a later change.
//
// All of it is followed on a connection of the toolkit's own, so that freeglut's event handling
// stays as it is: the server sends this connection the window's focus changes and the menus' maps
// and unmaps as well, and the loop reads them once per pass, without waiting.
#include "desktop.h"

#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "window_manager_name.h"

namespace {

// The connection the toolkit follows the desktop on, and what it follows.
Display* watch = NULL;
Window toolkitWindow = 0;
std::vector<Window> menus;
Window openMenu = 0;

// Whether the window manager in charge puts override-redirect windows beneath full-screen ones:
// 0 unknown, 1 yes, -1 no.
int popupsBeneathFullScreen = 0;

// Motif's hints, as window managers read them: flags, functions, decorations, input mode, status.
const long noDecorations[5] = {2, 0, 0, 0, 0};

bool holds(const std::vector<unsigned long>& values, Atom atom) {
    for (unsigned long value : values) {
        if (value == atom) return true;
    }
    return false;
}

// Says what the menu is: a pop-up menu. Compositors go by it: sway gives an override-redirect
// window of no such type the keyboard when it is clicked, and the click then chooses nothing.
void nameMenuType(Display* display, Window menu) {
    const Atom popupMenu = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    XChangeProperty(display, menu, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&popupMenu), 1);
}

// Describes the menu to the window manager as a pop-up menu of the toolkit's window.
void makePopupOfToolkitWindow(Display* display, Window menu) {
    XSetTransientForHint(display, menu, toolkitWindow);
    const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, menu, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(noDecorations), 5);
}

// Whether the window covers the whole screen, whatever its state says (sway keeps a full-screen
// window's state as tiled).
bool coversTheScreen() {
    XWindowAttributes window, root;
    int x = 0, y = 0;
    Window child;
    return XGetWindowAttributes(watch, toolkitWindow, &window) &&
           XGetWindowAttributes(watch, DefaultRootWindow(watch), &root) &&
           XTranslateCoordinates(watch, toolkitWindow, DefaultRootWindow(watch), 0, 0, &x, &y,
                                 &child) &&
           x == 0 && y == 0 && window.width == root.width && window.height == root.height;
}

// Asks the window manager for full screen again, if it offers full screen and took it away.
void keepFullScreen() {
    const Window root = DefaultRootWindow(watch);
    const Atom fullScreen = XInternAtom(watch, "_NET_WM_STATE_FULLSCREEN", False);
    if (!holds(longProperty(watch, root, "_NET_SUPPORTED", XA_ATOM), fullScreen)) return;
    if (holds(longProperty(watch, toolkitWindow, "_NET_WM_STATE", XA_ATOM), fullScreen)) return;
    if (coversTheScreen()) return;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = toolkitWindow;
    event.xclient.message_type = XInternAtom(watch, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(fullScreen);
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(watch, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Focus that comes to the window from elsewhere, as a window manager gives it on activation;
// not focus passing between the window and its own inside, nor the pointer's.
bool activates(const XFocusChangeEvent& focus) {
    return focus.mode != NotifyGrab && focus.mode != NotifyUngrab &&
           focus.detail != NotifyInferior && focus.detail != NotifyPointer &&
           focus.detail != NotifyPointerRoot && focus.detail != NotifyDetailNone;
}

bool isMenu(Window window) {
    for (Window menu : menus) {
        if (menu == window) return true;
    }
    return false;
}

}  // namespace

void watchToolkitWindow(Display* display, Window window) {
    toolkitWindow = window;
    if (watch == NULL) watch = XOpenDisplay(DisplayString(display));
    if (watch == NULL) return;  // the window then lives without it
    XSelectInput(watch, window, FocusChangeMask);
    XSync(watch, False);
}

bool menusArePopups(Display* display) {
    if (popupsBeneathFullScreen == 0) {
        popupsBeneathFullScreen = windowManagerName(display) == westonWindowManager ? 1 : -1;
    }
    return popupsBeneathFullScreen > 0 && toolkitWindow != 0;
}

void noteMenu(Display* display, Window menu, bool popup) {
    menus.push_back(menu);
    nameMenuType(display, menu);
    if (popup) makePopupOfToolkitWindow(display, menu);
    // Its maps must reach this connection from the first one on; and the server must know the
    // window before this connection names it.
    if (watch != NULL) {
        XSync(display, False);
        XSelectInput(watch, menu, StructureNotifyMask);
        XSync(watch, False);
    }
}

void followDesktop() {
    if (watch == NULL) return;
    while (XPending(watch) > 0) {
        XEvent event;
        XNextEvent(watch, &event);
        if (event.type == FocusIn && event.xfocus.window == toolkitWindow &&
            activates(event.xfocus)) {
            keepFullScreen();
        } else if (event.type == MapNotify && isMenu(event.xmap.window)) {
            openMenu = event.xmap.window;
        } else if (event.type == UnmapNotify && event.xunmap.window == openMenu) {
            openMenu = 0;
        }
    }
    if (openMenu != 0) {
        // An exposure, as the server would send it, makes freeglut draw the menu again.
        XEvent expose;
        std::memset(&expose, 0, sizeof expose);
        expose.xexpose.type = Expose;
        expose.xexpose.window = openMenu;
        XSendEvent(watch, openMenu, False, ExposureMask, &expose);
    }
    XFlush(watch);
}
