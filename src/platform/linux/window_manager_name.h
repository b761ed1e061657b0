// Which window manager runs on the X display, for the few things only some of them need, and the
// reading of the 32-bit properties through which window managers and clients tell each other.
#ifndef OSTREL_PLATFORM_WINDOW_MANAGER_NAME_H
#define OSTREL_PLATFORM_WINDOW_MANAGER_NAME_H

#include <X11/Xlib.h>

#include <string>
#include <vector>

// The name the running window manager gives itself on its _NET_SUPPORTING_WM_CHECK window, or
// empty when there is none (or it has gone, leaving the check behind).
std::string windowManagerName(Display* display);

// A property of 32-bit items of that type; empty when the window has none.
std::vector<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type);

// weston's X window manager, as it names itself.
extern const char westonWindowManager[];

#endif
