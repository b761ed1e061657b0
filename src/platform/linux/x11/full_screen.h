// The toolkit's window covers the whole screen: from its creation, before a window manager frames
// it, again on every activation after a window manager took full screen away, and again when
// the window manager changes or stacks another window over it.
#ifndef OSTREL_PLATFORM_X11_FULL_SCREEN_H
#define OSTREL_PLATFORM_X11_FULL_SCREEN_H

#include <X11/Xlib.h>

// The window glutCreateWindow makes next is made at (0, 0), the size of the screen.
void placeNextWindowOverTheScreen();

// Whether the window glutCreateWindow makes next must cover the screen out of the window
// manager's hands, as an override-redirect window: where the running window manager offers no
// full-screen state (xmonad, ratpoison, twm), and would frame or tile it.
bool coverTheScreenUnmanaged(Display* display);

// Such a window, once it is mapped, takes the keyboard itself: no window manager gives it. It
// takes it as of mappedAt, the server's time just before its map, so that a window that got the
// keyboard since keeps it.
void takeKeyboard(Display* display, Window window, Time mappedAt);

// Before the window is mapped: it asks for full screen, above panels and docks.
void askForFullScreen(Display* display, Window window);

// Focus came to the window (on the desktop's watch connection): when that is an activation and
// the window does not cover the screen, it asks the window manager for full screen again.
void followFocus(Display* watch, Window window, const XFocusChangeEvent& focus);

// Whether an event of the watch connection may change what covers the window: the window
// manager restacked its windows, another window manager came, or the window was framed anew.
bool changesWhatCovers(Display* watch, Window window, const XEvent& event);

// Once per pass after such a change: while the window is the active one (or none is), it asks for
// full screen again when it was framed anew and does not cover the screen, and to be raised when
// a panel or dock is stacked over it (one the window manager maps after it, above it).
void followStacking(Display* watch, Window window);

#endif
