// The one window glutCreateWindow makes, as freeglut makes and maps it: before its map it has the
// window class, a black background and its request for the whole screen, and glutCreateWindow
// returns once the window manager has mapped it.
#ifndef OSTREL_PLATFORM_X11_TOOLKIT_WINDOW_H
#define OSTREL_PLATFORM_X11_TOOLKIT_WINDOW_H

#include <X11/Xlib.h>

// glutCreateWindow: freeglut's, with the window placed over the whole screen.
int x11_glutCreateWindow(const char* title);

// True while glutCreateWindow runs: the next window freeglut creates and maps is the toolkit's.
bool creatingToolkitWindow();

// freeglut creates the toolkit's window now: whether it is to be override-redirect, covering the
// screen out of the window manager's hands (full_screen.h).
bool toolkitWindowUnmanaged(Display* display);

// freeglut creates the toolkit's window with that visual.
void noteToolkitVisual(Visual* visual);

// freeglut maps the toolkit's window: it is described, mapped with Xlib's map, made known to the
// platform (own_window.h), and waited for until the window manager has mapped it; one out of the
// window manager's hands then takes the keyboard.
int mapToolkitWindow(Display* display, Window window, int (*xlibMap)(Display*, Window));

#endif
