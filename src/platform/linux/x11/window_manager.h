// Which window manager runs on the X display, for the few things only some of them need, and the
// check window a window manager that died leaves behind.
#ifndef OSTREL_PLATFORM_X11_WINDOW_MANAGER_H
#define OSTREL_PLATFORM_X11_WINDOW_MANAGER_H

#include <X11/Xlib.h>

#include <string>

// The name the running window manager gives itself on its _NET_SUPPORTING_WM_CHECK window, or
// empty when there is none (or it has gone, leaving the check behind).
std::string windowManagerName(Display* display);

// Deletes the root's _NET_SUPPORTING_WM_CHECK when the window it names no longer exists.
void clearDeadWindowManagerCheck(Display* display);

// weston's X window manager, as it names itself.
extern const char westonWindowManager[];
// wlroots' X window manager, which sway and cage run for their Xwayland, as it names itself.
extern const char wlrootsWindowManager[];

#endif
