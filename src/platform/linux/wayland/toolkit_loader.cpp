// The program's side of the Wayland toolkit's module (toolkit_in_module.h): the toolkit's table in
// the program (waylandToolkit, window_system.h), whose calls load wayland/ostrel-wayland.so from
// the program's folder the first time the program needs the toolkit.
//
// Only a process on a compositor gets here, so libwayland, EGL and xkbcommon, which only the
// module links, stay out of every other start. Where the module is missing and an X display is
// named, the program has taken X11 instead (compositor_socket.cpp).
#include "compositor_socket.h"
#include "toolkit_in_module.h"
#include "toolkit_module.h"
#include "window_system.h"

namespace {

ToolkitModule waylandModule = {waylandToolkitFile, OSTREL_WAYLAND_TOOLKIT_ENTRY,
                               "the Wayland toolkit", ToolkitModule::notLoaded, nullptr};

}  // namespace

const ToolkitCalls waylandToolkit = toolkitInModule<waylandModule>();
