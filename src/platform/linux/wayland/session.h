// Whether the program runs on a Wayland compositor: one answers at WAYLAND_DISPLAY, or at
// wayland-0 in XDG_RUNTIME_DIR. onWayland() (window_system.h) asks once and keeps the
// connection for the toolkit.
#ifndef OSTREL_WAYLAND_SESSION_H
#define OSTREL_WAYLAND_SESSION_H

#include <wayland-client.h>

// The connection onWayland() made, or nullptr when no compositor answered.
wl_display* answeringCompositor();

#endif
