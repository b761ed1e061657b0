// The desktop's doings with the toolkit's window and menus, followed on a connection of the
// toolkit's own (desktop.h): the server sends this connection the window's focus changes and
// reparenting, the root's property changes (the window manager's stacking and check among them)
// and the menus' maps and unmaps as well, and the loop reads them once per pass, without waiting.
#include "desktop.h"

#include "full_screen.h"
#include "menu.h"
#include "service_connection.h"

namespace {

// The connection the toolkit follows the desktop on, and the window it follows.
Display* watch = nullptr;
Window toolkitWindow = 0;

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
    redrawOpenMenu(watch);
    XFlush(watch);
}
