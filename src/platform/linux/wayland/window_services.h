// The Wayland window services the table of window systems names (wayland/window_system.cpp).
#ifndef OSTREL_WAYLAND_WINDOW_SERVICES_H
#define OSTREL_WAYLAND_WINDOW_SERVICES_H

#include <windows.h>

#include <string>

#include "window_system.h"

// Whether a compositor answers and the toolkit's module is there to speak to it; why, or why
// not (compositor_socket.cpp).
Availability waylandAvailable(std::string* why);

// The running Wayland copy of that class, found through its socket: a handle no X window has,
// or NULL (find_window.cpp).
HWND waylandFindWindow(const std::string& className);

// Asks the copy waylandFindWindow found to come forward (foreground.cpp).
BOOL waylandSetForegroundWindow(HWND window);

#endif
