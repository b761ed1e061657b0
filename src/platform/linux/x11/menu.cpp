// freeglut's menus, made after the first frame, on today's desktops (menu.h).
//
// The program's menu calls are noted and carried out at the end of the loop's first pass, once
// the first frame is drawn: a menu is a window of its own with two GL contexts, about a tenth of
// a start, which the first frame need not wait for. The menu is then attached before the loop
// reads its second batch of events; a press that comes sooner, while the window is still black,
// has the menus made before freeglut sees it (XNextEvent, xlib_calls.cpp), so that the first tap
// opens the menu whenever it comes.
//
// An open menu is drawn again on every pass. freeglut draws a menu when it is shown and when the
// pointer moves over it, but the drawing made as the menu window first opens at its size never
// reaches the screen, and on a touch screen nothing moves over it afterwards.
//
// On the X window managers of Wayland compositors a menu on a window of its own is not sure to be
// seen or clicked. weston's puts every override-redirect window, freeglut's menus among them, in a
// layer beneath the full-screen one, where nobody sees them, and weston 14's no longer stacks a
// managed pop-up that is transient for the full-screen window above it either. wlroots'
// compositors (sway, cage) give each override-redirect window a surface of its own, and after the
// pointer has passed from one of the program's surfaces to another, their Xwayland delivers the
// next button press displaced by that passage (back onto the entry from 45 pixels below it, the
// press came 45 pixels above it, on the toolkit's window): the click closed the menu and chose
// nothing. There the menus are made inside the toolkit's window, which shows them with itself and
// keeps the pointer on one surface; freeglut places a menu in the root's coordinates, which are
// the window's own while it covers the screen at (0, 0), as the toolkit keeps it, so the menu
// opens at the tap.
#include "menu.h"

#include <cstring>
#include <string>
#include <vector>

#include <GL/freeglut.h>
#include <X11/Xatom.h>

#include "own_window.h"
#include "window_manager.h"

extern "C" {
int __real_glutCreateMenu(void (*callback)(int value));
void __real_glutAddMenuEntry(const char* label, int value);
void __real_glutAttachMenu(int button);
}

namespace {

// The menu calls waiting for the end of the first pass, in the order the program made them.
struct MenuCall {
    enum Kind { create, addEntry, attach } kind;
    void (*callback)(int value);  // create
    std::string label;            // addEntry
    int value;                    // addEntry
    int button, window;           // attach: the button, on the window current at the call
};
std::vector<MenuCall> waitingMenuCalls;
bool menusWait = false;
bool menusMade = false;
// freeglut numbers its menus from 1 in the order they are made.
int menusAsked = 0;

bool menuCallsWait() {
    return !menusMade && menusWait;
}

std::vector<Window> menus;
Window openMenu = 0;

// Whether the window manager in charge is a Wayland compositor's that shows a menu of its own
// out of sight or out of reach (weston's, wlroots'): 0 unknown, 1 yes, -1 no.
int menusBetterInside = 0;

// Says what the menu is: a pop-up menu. Compositors go by it: sway gives an override-redirect
// window of no such type the keyboard when it is clicked, and the click then chooses nothing.
void nameMenuType(Display* display, Window menu) {
    const Atom popupMenu = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    XChangeProperty(display, menu, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&popupMenu), 1);
}

bool isMenu(Window window) {
    for (Window menu : menus) {
        if (menu == window) return true;
    }
    return false;
}

}  // namespace

int x11_glutCreateMenu(void (*callback)(int value)) {
    ++menusAsked;
    if (!menuCallsWait()) return __real_glutCreateMenu(callback);
    MenuCall call = {MenuCall::create, callback, std::string(), 0, 0, 0};
    waitingMenuCalls.push_back(call);
    return menusAsked;
}

void x11_glutAddMenuEntry(const char* label, int value) {
    if (!menuCallsWait()) return __real_glutAddMenuEntry(label, value);
    MenuCall call = {MenuCall::addEntry, NULL, label != NULL ? label : "", value, 0, 0};
    waitingMenuCalls.push_back(call);
}

void x11_glutAttachMenu(int button) {
    if (!menuCallsWait()) return __real_glutAttachMenu(button);
    MenuCall call = {MenuCall::attach, NULL, std::string(), 0, button, glutGetWindow()};
    waitingMenuCalls.push_back(call);
}

void menusWaitForFirstPass(bool wait) {
    menusWait = wait;
    if (!wait) makeWaitingMenus();
}

void makeWaitingMenus() {
    if (menusMade) return;
    menusMade = true;
    for (const MenuCall& call : waitingMenuCalls) {
        switch (call.kind) {
        case MenuCall::create:
            __real_glutCreateMenu(call.callback);
            break;
        case MenuCall::addEntry:
            __real_glutAddMenuEntry(call.label.c_str(), call.value);
            break;
        case MenuCall::attach: {
            const int current = glutGetWindow();
            glutSetWindow(call.window);
            __real_glutAttachMenu(call.button);
            if (current != 0) glutSetWindow(current);
            break;
        }
        }
    }
    waitingMenuCalls.clear();
}

Window menuParent(Display* display) {
    if (menusBetterInside == 0) {
        const std::string manager = windowManagerName(display);
        menusBetterInside = manager == westonWindowManager || manager == wlrootsWindowManager ? 1 : -1;
    }
    return menusBetterInside > 0 ? ownTopLevelWindow() : 0;
}

void forgetWindow(Display* display, Window window) {
    for (auto menu = menus.begin(); menu != menus.end(); ++menu) {
        if (*menu != window) continue;
        menus.erase(menu);
        if (openMenu == window) openMenu = 0;
        return;
    }
    if (menus.empty() || window == 0 || window != ownTopLevelWindow() || menuParent(display) == 0) {
        return;
    }
    for (Window menu : menus) XReparentWindow(display, menu, DefaultRootWindow(display), 0, 0);
}

void noteMenu(Display* display, Window menu) {
    menus.push_back(menu);
    nameMenuType(display, menu);
}

void followMenus(const XEvent& event) {
    if (event.type == MapNotify && isMenu(event.xmap.window)) {
        openMenu = event.xmap.window;
    } else if (event.type == UnmapNotify && event.xunmap.window == openMenu) {
        openMenu = 0;
    }
}

void redrawOpenMenu(Display* watch) {
    if (openMenu == 0) return;
    // An exposure, as the server would send it, makes freeglut draw the menu again.
    XEvent expose;
    std::memset(&expose, 0, sizeof expose);
    expose.xexpose.type = Expose;
    expose.xexpose.window = openMenu;
    XSendEvent(watch, openMenu, False, ExposureMask, &expose);
}
