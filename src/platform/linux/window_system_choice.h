// Which window system the program runs on: the Wayland toolkit when a Wayland compositor answers
// (WAYLAND_DISPLAY, or wayland-0 in XDG_RUNTIME_DIR), freeglut on X11 otherwise. Asked once, at
// the first call that depends on it, and the same for the rest of the process.
#ifndef OSTREL_PLATFORM_LINUX_WINDOW_SYSTEM_CHOICE_H
#define OSTREL_PLATFORM_LINUX_WINDOW_SYSTEM_CHOICE_H

bool onWayland();

#endif
