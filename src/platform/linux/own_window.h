// The process's own window on the X display, which its message boxes belong to.
#ifndef OSTREL_PLATFORM_OWN_WINDOW_H
#define OSTREL_PLATFORM_OWN_WINDOW_H

// The X id of the first top-level window this process made (the X server says which process made
// a window), or 0 when it has none, there is no display, or the server cannot tell.
unsigned long ownTopLevelWindow();

#endif
