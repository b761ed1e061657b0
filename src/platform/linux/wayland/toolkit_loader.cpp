// The program's side of the Wayland toolkit's module: the toolkit's table in the program
// (waylandToolkit, window_system.h), which loads the module from the program's own folder the
// first time the program needs the toolkit (toolkit_module_loader.h).
//
// Only a process on a compositor gets here, so libwayland, EGL and xkbcommon, which only the
// module links, stay out of every other start. Where an X display is named, a program without
// its module has taken X11 instead (compositor_socket.cpp).
#include "compositor_socket.h"
#include "toolkit_module.h"
#include "toolkit_module_loader.h"
#include "window_system.h"

namespace {

ToolkitModule waylandModule = {"the Wayland toolkit", waylandToolkitFile, OSTREL_WAYLAND_TOOLKIT_ENTRY,
                               ToolkitModule::State::notLoaded, nullptr};

}  // namespace

const ToolkitCalls waylandToolkit = ToolkitModuleCalls<waylandModule>::table;
