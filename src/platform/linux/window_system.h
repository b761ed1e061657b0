// The device services that depend on the window system, behind the Linux entry points that
// every window system shares (window_system.cpp, message_box.cpp).
//
// Each window system's folder defines its set of these; today X11's (x11/). The entry points do
// what is the same everywhere (the names' conversion to UTF-8, the box's line on standard error)
// and hand the rest to the window system the program runs on.
#ifndef OSTREL_PLATFORM_LINUX_WINDOW_SYSTEM_H
#define OSTREL_PLATFORM_LINUX_WINDOW_SYSTEM_H

#include <windows.h>

#include <string>

// FindWindowW for a class named in UTF-8, with any title (x11/find_window.cpp).
HWND x11FindWindow(const std::string& className);

// SetForegroundWindow (x11/foreground.cpp).
BOOL x11SetForegroundWindow(HWND window);

// MessageBoxW's modal box, caption and text in UTF-8, once the line on standard error is written;
// returns when the user has dismissed it, or at once where no box can be shown
// (x11/message_box_sdl.cpp).
void x11ShowMessageBox(const std::string& caption, const std::string& text);

#endif
