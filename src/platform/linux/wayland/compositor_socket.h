// Whether the program can run on a Wayland compositor: one answers at WAYLAND_DISPLAY (or at
// wayland-0 in XDG_RUNTIME_DIR, or on the descriptor WAYLAND_SOCKET hands over).
// waylandAvailable (window_services.h), which the choice of window system asks once, asks with a
// plain socket, and keeps the connection for the toolkit.
//
// The toolkit itself is a module beside the program (toolkit_in_module.h), so that libwayland,
// EGL and xkbcommon are mapped only by a process that draws on a compositor: a start that finds
// the running copy and exits, on X11 or on Wayland, never loads them.
#ifndef OSTREL_WAYLAND_COMPOSITOR_SOCKET_H
#define OSTREL_WAYLAND_COMPOSITOR_SOCKET_H

#include <string>

// The module's file, under the program's own folder. A folder of its own: a shared object right
// under P/lib would have the Debian package run ldconfig for a library no other program loads.
extern const char waylandToolkitFile[];

extern "C" {
// The connected socket waylandAvailable made where Wayland was taken, handed over once to the
// toolkit, which owns it from then on; -1 when no compositor answered or it was taken already.
// Exported by the program for the module.
int takeCompositorConnection();
}

#endif
