// The program's one window: an xdg_toplevel that asks to be full screen, without decorations,
// with OpenGL ES 1.1 through EGL (or desktop OpenGL's compatibility profile where the driver has
// no OpenGL ES 1) on a wl_egl_window whose buffer has the panel's pixels.
#ifndef OSTREL_WAYLAND_WINDOW_H
#define OSTREL_WAYLAND_WINDOW_H

#include <cstdint>

#include "compositor.h"

// What the toolkit does with the window's input: a left press or tap at (x, y) in the window's
// logical units (where a popup is placed), and a key's keysym with the pointer at (x, y) in the
// buffer's pixels.
struct WindowInput {
    void (*press)(double x, double y, uint32_t serial);
    void (*key)(uint32_t keysym, int x, int y);
};

// Makes the window and its context, current on return, once the compositor has said how big it
// is; the window's title is title and its application id the toolkit's window class.
void createWindow(const char* title, const WindowInput& input);

// True once when the buffer's size has changed since the last call (and at the first): its size
// in pixels, for reshape.
bool windowResized(int* width, int* height);

// True once after the compositor asked for a new size or scale: the picture must be drawn again.
bool windowNeedsDrawing();

void swapWindowBuffers();

// Brings the window forward where the compositor cannot be asked to: it is made a new toplevel,
// the newest window, and drawn again once the compositor has configured it.
void showWindowAgain();

// The window's surface and toplevel, or nullptr before it exists; the toplevel is given only once
// it is on the screen (has had a buffer), as a parent for a box.
wl_surface* windowSurface();
xdg_surface* windowShellSurface();
xdg_toplevel* windowToplevel();

// The scale the window is shown at, in 120ths, for what the toolkit draws beside it.
int windowScale();

#endif
