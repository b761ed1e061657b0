// One copy at a time on a Wayland compositor, which shows no client another's windows: the
// running copy holds a socket named after the window class in the user's session (copy_address.h),
// a start looks for it there and asks through it for the running window to come forward, which
// this copy does itself through xdg_activation_v1.
#ifndef OSTREL_WAYLAND_OWN_WINDOW_H
#define OSTREL_WAYLAND_OWN_WINDOW_H

// This copy's window exists: it holds the socket from now on.
void holdCopySocket();

// The socket's descriptor for the toolkit's loop to watch, or -1.
int copySocketDescriptor();

// Answers the starts that asked for the window: each brings that surface forward, the window or
// the box over it, which the user must see and answer; where the compositor has no activation
// (a kiosk shell), by showAgain, which makes it the newest window.
void answerStartsBeside(struct wl_surface* front, void (*showAgain)());

#endif
