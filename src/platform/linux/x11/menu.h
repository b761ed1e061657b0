// freeglut's pop-up menus, made fit for today's desktops: named as pop-up menus, shown above the
// full-screen window, and drawn while they are open.
#ifndef OSTREL_PLATFORM_X11_MENU_H
#define OSTREL_PLATFORM_X11_MENU_H

#include <X11/Xlib.h>

// Whether freeglut's menus, which it makes override-redirect, are better made managed pop-ups on
// this desktop, so that they show above the full-screen window.
bool menusArePopups(Display* display);

// freeglut has made one of its menus (as a pop-up when menusArePopups said so): it is drawn again
// on every pass while it is open.
void noteMenu(Display* display, Window menu, bool popup);

// An event of the desktop's watch connection: a menu's map or unmap.
void followMenus(const XEvent& event);

// Once per pass: the open menu, if any, is drawn again.
void redrawOpenMenu(Display* watch);

#endif
