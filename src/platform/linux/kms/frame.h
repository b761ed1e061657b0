// The program's frames on the display: OpenGL ES 1.1 through EGL on a GBM surface of the mode's
// size, each frame shown by a page flip at the screen's refresh, never torn.
#ifndef OSTREL_KMS_FRAME_H
#define OSTREL_KMS_FRAME_H

#include "canvas.h"

// Makes the surface and its context, current on return. Mesa's rasteriser gets its threads for
// the mode's size first.
void createFrame();

// Draws over a finished frame before it is shown (the menu), or nothing.
void setFrameOverlay(void (*draw)(Canvas* frame));

// Shows the frame just drawn: after the previous flip has been shown, so that at most one is
// waiting and none is drawn over while on the screen.
void showFrame();

// The DRM device's descriptor for the loop to watch for finished flips, and what it sent.
int frameDescriptor();
void handleFrameEvents();

// The frame shown is no longer on the screen (a box took it): the next is shown by a mode set.
void frameReplaced();

// Waits until no flip is outstanding, so the screen can be given to something else.
void finishFrames();

#endif
