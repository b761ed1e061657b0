// The window handles the X11 services give out.
//
// A window handle is the X window id shifted left by one: X ids may be odd, and the handle's
// lowest bit belongs to the caller (on the device it asks SetForegroundWindow to bring the
// window's owned windows along), so it must never be part of the id.
#ifndef OSTREL_PLATFORM_X11_WINDOW_HANDLE_H
#define OSTREL_PLATFORM_X11_WINDOW_HANDLE_H

#include <windows.h>

#include <X11/Xlib.h>

HWND handleOf(Window window);
Window windowOf(HWND handle);

// Whether the caller set the handle's lowest bit.
bool bringsOwnedWindows(HWND handle);

#endif
