// What the toolkit's Xlib calls (xlib_calls.cpp) tell the message boxes of: SDL makes and runs
// its box with the same Xlib calls as freeglut, in the process that shows the box.
#ifndef OSTREL_PLATFORM_X11_MESSAGE_BOX_H
#define OSTREL_PLATFORM_X11_MESSAGE_BOX_H

#include <X11/Xlib.h>

// A top-level window was made: while a box is being shown, it is the box.
void noteBoxWindow(Window window);

// An event SDL read: at the box's first exposure, the box takes the keyboard.
void followBoxEvent(Display* display, const XEvent& event);

#endif
