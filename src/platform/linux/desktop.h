// How the toolkit keeps its window and its menus right on a desktop that has a mind of its own:
// window managers that take full screen away, and compositors that stack pop-ups beneath it.
#ifndef OSTREL_PLATFORM_DESKTOP_H
#define OSTREL_PLATFORM_DESKTOP_H

#include <X11/Xlib.h>

// The toolkit's window is about to be mapped on that connection: from now on it is watched.
void watchToolkitWindow(Display* display, Window window);

// Whether freeglut's menus, which it makes override-redirect, are better made managed pop-ups on
// this desktop, so that they show above the full-screen window.
bool menusArePopups(Display* display);

// freeglut has made one of its menus (as a pop-up when menusArePopups said so): it is drawn again
// on every pass while it is open.
void noteMenu(Display* display, Window menu, bool popup);

// Once per pass of the loop: what happened to the window and its menus since the last pass.
void followDesktop();

#endif
