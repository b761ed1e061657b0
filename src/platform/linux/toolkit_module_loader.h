// The program's side of a toolkit that is a module of its own beside the program (wayland/,
// kms/): the toolkit's table in the program, whose calls load the module from the program's own
// folder the first time the program needs the toolkit, and hand each call on to the module's
// table (toolkit_calls.h).
//
// Only a process that takes that window system gets here, so the libraries only the module links
// stay out of every other start. A module that cannot be loaded is the toolkit's fatal error: the
// line on standard error says which file and why, and the process ends with 1. A box asked for
// while the module loads, or after it could not be loaded, has its line on standard error and
// nothing more.
#ifndef OSTREL_PLATFORM_LINUX_TOOLKIT_MODULE_LOADER_H
#define OSTREL_PLATFORM_LINUX_TOOLKIT_MODULE_LOADER_H

#include <cstdlib>

#include "toolkit_calls.h"

struct ToolkitModule {
    const char* name;   // for the user: "the Wayland toolkit"
    const char* file;   // under the program's folder: "wayland/ostrel-wayland.so"
    const char* entry;  // the one symbol it exports, which hands over its table

    enum class State { notLoaded, loading, loaded, missing };
    State state;
    const ToolkitCalls* loaded;
};

// The module's table, loading it the first time; never returns when it cannot be loaded.
const ToolkitCalls& loadToolkitModule(ToolkitModule& module);

// The table of the toolkit in the program, for a module: each call loads it and hands on.
template <ToolkitModule& module>
struct ToolkitModuleCalls {
    static void glutInit(int* argc, char** argv) { loadToolkitModule(module).glutInit(argc, argv); }
    static void glutInitDisplayMode(unsigned int mode) { loadToolkitModule(module).glutInitDisplayMode(mode); }
    static int glutCreateWindow(const char* title) { return loadToolkitModule(module).glutCreateWindow(title); }
    static void glutDisplayFunc(void (*f)(void)) { loadToolkitModule(module).glutDisplayFunc(f); }
    static void glutReshapeFunc(void (*f)(int, int)) { loadToolkitModule(module).glutReshapeFunc(f); }
    static void glutSpecialFunc(void (*f)(int, int, int)) { loadToolkitModule(module).glutSpecialFunc(f); }
    static void glutIdleFunc(void (*f)(void)) { loadToolkitModule(module).glutIdleFunc(f); }
    static int glutCreateMenu(void (*f)(int)) { return loadToolkitModule(module).glutCreateMenu(f); }
    static void glutAddMenuEntry(const char* label, int value) {
        loadToolkitModule(module).glutAddMenuEntry(label, value);
    }
    static void glutAttachMenu(int button) { loadToolkitModule(module).glutAttachMenu(button); }
    static void glutSwapBuffers(void) { loadToolkitModule(module).glutSwapBuffers(); }
    static void glutPostRedisplay(void) { loadToolkitModule(module).glutPostRedisplay(); }
    static void glutMainLoop(void) {
        loadToolkitModule(module).glutMainLoop();
        std::exit(0);  // the toolkit's loop never returns; this only keeps the promise
    }
    static void fatalError(const char* text) {
        loadToolkitModule(module).fatalError(text);
        std::exit(1);  // the toolkit's fatal error never returns
    }
    static void showMessageBox(const char* caption, const char* text) {
        if (module.state == ToolkitModule::State::loading || module.state == ToolkitModule::State::missing) return;
        loadToolkitModule(module).showMessageBox(caption, text);
    }

    // One entry per call of the table, in its order.
    static constexpr ToolkitCalls table = {
        glutInit,       glutInitDisplayMode, glutCreateWindow, glutDisplayFunc, glutReshapeFunc,
        glutSpecialFunc, glutIdleFunc,       glutCreateMenu,   glutAddMenuEntry, glutAttachMenu,
        glutMainLoop,   glutSwapBuffers,     glutPostRedisplay, showMessageBox,  fatalError,
    };
};

#endif
