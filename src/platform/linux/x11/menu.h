// freeglut's pop-up menus: made after the first frame, and made fit for today's desktops (named
// as pop-up menus, shown with the full-screen window, and drawn while they are open).
#ifndef OSTREL_PLATFORM_X11_MENU_H
#define OSTREL_PLATFORM_X11_MENU_H

#include <X11/Xlib.h>

// The program's glutCreateMenu, glutAddMenuEntry and glutAttachMenu: noted, while the menus wait
// for the end of the loop's first pass, and carried out then (makeWaitingMenus).
int x11_glutCreateMenu(void (*callback)(int value));
void x11_glutAddMenuEntry(const char* label, int value);
void x11_glutAttachMenu(int button);

// Whether the menus wait for the end of the first pass: they do while the program has an idle
// callback, which the toolkit's own runs beside (toolkit.cpp); without one, nothing would make
// them, and those waiting are made at once.
void menusWaitForFirstPass(bool wait);

// The menus waiting are made, in the order the program asked for them; later menu calls go to
// freeglut at once. Once only: every later call does nothing.
void makeWaitingMenus();

// The window freeglut's menus are better made inside than on the root, so that the pointer never
// passes from the toolkit's window to a menu's window of its own; 0 for the root.
Window menuParent(Display* display);

// freeglut has made one of its menus (inside the window menuParent named): it is drawn again on
// every pass while it is open.
void noteMenu(Display* display, Window menu);

// freeglut is about to destroy that window. A menu is forgotten; the toolkit's window would take
// the menus made inside it along, which freeglut destroys after it, so they are moved out first.
void forgetWindow(Display* display, Window window);

// An event of the desktop's watch connection: a menu's map or unmap.
void followMenus(const XEvent& event);

// Once per pass: the open menu, if any, is drawn again.
void redrawOpenMenu(Display* watch);

#endif
