// Which window manager runs on the X display, for the few things only some of them need.
#ifndef OSTREL_PLATFORM_WINDOW_MANAGER_NAME_H
#define OSTREL_PLATFORM_WINDOW_MANAGER_NAME_H

#include <X11/Xlib.h>

#include <string>

// The name the running window manager gives itself on its _NET_SUPPORTING_WM_CHECK window, or
// empty when there is none (or it has gone, leaving the check behind).
std::string windowManagerName(Display* display);

// weston's X window manager, as it names itself.
extern const char westonWindowManager[];

#endif
