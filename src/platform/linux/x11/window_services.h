// The X11 window services the table of window systems names (x11/window_system.cpp).
#ifndef OSTREL_PLATFORM_X11_WINDOW_SERVICES_H
#define OSTREL_PLATFORM_X11_WINDOW_SERVICES_H

#include <windows.h>

#include <string>

// FindWindowW for a class named in UTF-8, with any title (find_window.cpp).
HWND x11FindWindow(const std::string& className);

// SetForegroundWindow (foreground.cpp).
BOOL x11SetForegroundWindow(HWND window);

// MessageBoxW's box: SDL's, loaded at the first box (message_box.cpp).
void x11ShowMessageBox(const char* caption, const char* text);

#endif
