// The device services that depend on the window system, behind the Linux entry points that
// every window system shares (window_system.cpp, message_box.cpp).
//
// Each window system's folder defines its set of these: X11's (x11/) and Wayland's (wayland/).
// The entry points do what is the same everywhere (the names' conversion to UTF-8, the box's line
// on standard error, one copy across both window systems) and hand the rest to the window system
// the program runs on, which is chosen once: Wayland where a compositor answers (WAYLAND_DISPLAY,
// or wayland-0 in XDG_RUNTIME_DIR), X11 where an X display is named, the console's display
// (kms/) where a DRM device has a connected screen, X11 otherwise. The program's GLUT calls go the same way
// (glut_dispatch.cpp).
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

// The X11 toolkit's adaptations of freeglut's glutInit, glutCreateWindow and glutIdleFunc
// (x11/toolkit.cpp); the program's other GLUT calls go to freeglut as they are.
void x11_glutInit(int* argc, char** argv);
int x11_glutCreateWindow(const char* title);
void x11_glutIdleFunc(void (*callback)(void));
int x11_glutCreateMenu(void (*callback)(int value));
void x11_glutAddMenuEntry(const char* label, int value);
void x11_glutAttachMenu(int button);

// The X11 toolkit's fatal error: its box with that text (UTF-8), then exit code 1
// (x11/toolkit.cpp).
[[noreturn]] void x11FatalError(const char* text);

// True when the program runs on a Wayland compositor; asked once (wayland/client.cpp).
bool onWayland();

// The running Wayland copy of that class, found through its socket (wayland/instance.cpp): a
// handle no X window has, or NULL.
HWND waylandFindWindow(const std::string& className);

// Asks the Wayland copy waylandFindWindow found to come forward (wayland/instance.cpp).
BOOL waylandSetForegroundWindow(HWND window);

// The Wayland toolkit's box (wayland/message_box.cpp), as x11ShowMessageBox.
void waylandShowMessageBox(const std::string& caption, const std::string& text);

// The Wayland toolkit's fatal error, as x11FatalError (wayland/client.cpp).
[[noreturn]] void waylandFatalError(const char* text);

// True when the program runs straight on the console's display (DRM/KMS): no compositor
// answers, no X display is named, and a DRM device has a connected screen; asked once
// (kms/session.cpp). A KMS copy is found as a Wayland one is, through its socket.
bool onKms();

// The KMS toolkit's box (kms/message_box.cpp), as x11ShowMessageBox.
void kmsShowMessageBox(const std::string& caption, const std::string& text);

// The KMS toolkit's fatal error, as x11FatalError (kms/toolkit_module.cpp).
[[noreturn]] void kmsFatalError(const char* text);

#endif
