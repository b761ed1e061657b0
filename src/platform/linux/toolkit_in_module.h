// A window system's toolkit in a module of its own beside the program (wayland/ostrel-wayland.so),
// so that its libraries are mapped only by a process that draws with it: a start that finds the
// running copy and exits never loads them.
//
// The program's side is a ToolkitCalls table (toolkit_calls.h) whose calls load the module the
// first time the program needs the toolkit, through its one exported entry point, and hand each
// call on to the table the module returns. A module that cannot be loaded is the toolkit's fatal
// error: the line on standard error says which file and why, and the process ends with 1.
// The module reaches back into the program only for what the program keeps for the whole
// process, which the program exports (see the window system's CMakeLists.txt). Everything
// crossing is plain C, since each side has its own C++ runtime.
#ifndef OSTREL_PLATFORM_LINUX_TOOLKIT_IN_MODULE_H
#define OSTREL_PLATFORM_LINUX_TOOLKIT_IN_MODULE_H

#include <cstdlib>
#include <string>

#include "toolkit_calls.h"

struct ToolkitModule {
    const char* file;   // under the program's folder, in a folder of its own
    const char* entry;  // the one symbol it exports: const ToolkitCalls* entry(void)
    const char* name;   // for the user: "the Wayland toolkit"
    // How far loading it has come, and the module's table once it is loaded.
    enum State { notLoaded, loading, loaded, missing } state;
    const ToolkitCalls* calls;
};

// The module's table, loaded at the first call; its fatal error where it cannot be loaded.
const ToolkitCalls& loadToolkitModule(ToolkitModule& module);

// A box asked for while the module loads, or after it could not be loaded, has its line on
// standard error and nothing more.
bool toolkitModuleShowsBoxes(const ToolkitModule& module);

// The program's side of the module's toolkit: each call loads the module and hands on.
template <ToolkitModule& module>
constexpr ToolkitCalls toolkitInModule() {
    return {
        [](int* argc, char** argv) { loadToolkitModule(module).glutInit(argc, argv); },
        [](unsigned int mode) { loadToolkitModule(module).glutInitDisplayMode(mode); },
        [](const char* title) { return loadToolkitModule(module).glutCreateWindow(title); },
        [](void (*callback)(void)) { loadToolkitModule(module).glutDisplayFunc(callback); },
        [](void (*callback)(int, int)) { loadToolkitModule(module).glutReshapeFunc(callback); },
        [](void (*callback)(int, int, int)) { loadToolkitModule(module).glutSpecialFunc(callback); },
        [](void (*callback)(void)) { loadToolkitModule(module).glutIdleFunc(callback); },
        [](void (*callback)(int)) { return loadToolkitModule(module).glutCreateMenu(callback); },
        [](const char* label, int value) { loadToolkitModule(module).glutAddMenuEntry(label, value); },
        [](int button) { loadToolkitModule(module).glutAttachMenu(button); },
        [] {
            loadToolkitModule(module).glutMainLoop();
            std::exit(0);  // the toolkit's loop never returns; this only keeps the promise
        },
        [] { loadToolkitModule(module).glutSwapBuffers(); },
        [] { loadToolkitModule(module).glutPostRedisplay(); },
        [](const char* caption, const char* text) {
            if (toolkitModuleShowsBoxes(module)) loadToolkitModule(module).showMessageBox(caption, text);
        },
        [](const char* text) {
            loadToolkitModule(module).fatalError(text);
            std::exit(1);  // the toolkit's fatal error never returns
        },
    };
}

#endif
