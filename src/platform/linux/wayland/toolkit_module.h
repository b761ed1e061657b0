// The Wayland toolkit as a module of its own (wayland/ostrel-wayland.so in the program's folder): the one
// entry point it exports, which hands over the toolkit's calls (toolkit_calls.h).
//
// The program loads it where a compositor answers (toolkit_loader.cpp); the module reaches back
// into the program only for what the program keeps for the whole process, which the program
// exports: the connection the choice of window system made (compositor_socket.h), MessageBoxW and the start lock's
// release. Everything crossing is plain C, since each side has its own C++ runtime.
#ifndef OSTREL_WAYLAND_TOOLKIT_MODULE_H
#define OSTREL_WAYLAND_TOOLKIT_MODULE_H

#include "toolkit_calls.h"

// The name of the one symbol the module exports.
#define OSTREL_WAYLAND_TOOLKIT_ENTRY "ostrelWaylandToolkit"

extern "C" const ToolkitCalls* ostrelWaylandToolkit(void);

#endif
