// The toolkit follows what the desktop does to its window and menus (full_screen.h, menu.h) on an
// X connection of its own, so that freeglut's event handling stays as it is: the one the start
// looked for a running window on, where it holds the start lock, or a new one.
#ifndef OSTREL_PLATFORM_X11_DESKTOP_H
#define OSTREL_PLATFORM_X11_DESKTOP_H

#include <X11/Xlib.h>

// The toolkit's window is about to be mapped on that connection: from now on it is watched.
void watchToolkitWindow(Display* display, Window window);

// freeglut has made a menu on that connection: its maps and unmaps are watched from the first.
void watchMenu(Display* display, Window menu);

// Once per pass of the loop: what happened to the window and its menus since the last pass.
void followDesktop();

#endif
