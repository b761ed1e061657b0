// The program's side of the Wayland toolkit's module: the toolkit's table in the program
// (waylandToolkit, window_system.h), whose calls load the module from the program's own folder
// the first time the program needs the toolkit, and hand each call on to the module's table.
//
// Only a process on a compositor gets here, so libwayland, EGL and xkbcommon, which only the
// module links, stay out of every other start. A module that cannot be loaded is the toolkit's
// fatal error: the line on standard error says which file and why, and the process ends with 1
// (where an X display is named, the program has taken X11 instead; compositor_socket.cpp).
#include <windows.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "compositor_socket.h"
#include "toolkit_class.h"
#include "toolkit_module.h"
#include "utf8.h"
#include "window_system.h"

namespace {

enum class State { notLoaded, loading, loaded, missing };
State state = State::notLoaded;
const ToolkitCalls* loaded = nullptr;

[[noreturn]] void cannotLoad(const std::string& why) {
    state = State::missing;
    std::wstring message;
    if (!decodeUtf8(why.data(), why.size(), &message)) message = L"cannot load the Wayland toolkit";
    MessageBoxW(NULL, message.c_str(), toolkitClassW, MB_OK);
    std::exit(1);
}

const ToolkitCalls& module() {
    if (state == State::loaded) return *loaded;
    state = State::loading;
    const std::string path = waylandToolkitPath();
    if (path.empty()) cannotLoad(std::string("cannot find the program's folder for ") + waylandToolkitFile);
    // Loaded for good: the toolkit runs until the process ends.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        cannotLoad("cannot load the Wayland toolkit: " + std::string(why != nullptr ? why : path));
    }
    using Entry = const ToolkitCalls* (*)(void);
    Entry entry = reinterpret_cast<Entry>(dlsym(library, OSTREL_WAYLAND_TOOLKIT_ENTRY));
    loaded = entry != nullptr ? entry() : nullptr;
    if (loaded == nullptr) {
        cannotLoad("cannot load the Wayland toolkit: " + path + " has no " +
                   OSTREL_WAYLAND_TOOLKIT_ENTRY);
    }
    state = State::loaded;
    return *loaded;
}

// Each call of the toolkit's, handed on to the module's.
void loaded_glutInit(int* argc, char** argv) { module().glutInit(argc, argv); }
void loaded_glutInitDisplayMode(unsigned int mode) { module().glutInitDisplayMode(mode); }
int loaded_glutCreateWindow(const char* title) { return module().glutCreateWindow(title); }
void loaded_glutDisplayFunc(void (*callback)(void)) { module().glutDisplayFunc(callback); }
void loaded_glutReshapeFunc(void (*callback)(int, int)) { module().glutReshapeFunc(callback); }
void loaded_glutSpecialFunc(void (*callback)(int, int, int)) { module().glutSpecialFunc(callback); }
void loaded_glutIdleFunc(void (*callback)(void)) { module().glutIdleFunc(callback); }
int loaded_glutCreateMenu(void (*callback)(int)) { return module().glutCreateMenu(callback); }
void loaded_glutAddMenuEntry(const char* label, int value) { module().glutAddMenuEntry(label, value); }
void loaded_glutAttachMenu(int button) { module().glutAttachMenu(button); }
void loaded_glutSwapBuffers(void) { module().glutSwapBuffers(); }
void loaded_glutPostRedisplay(void) { module().glutPostRedisplay(); }

void loaded_glutMainLoop(void) {
    module().glutMainLoop();
    std::exit(0);  // the toolkit's loop never returns; this only keeps the promise
}

void loadedFatalError(const char* text) {
    module().fatalError(text);
    std::exit(1);  // the toolkit's fatal error never returns
}

// A box asked for while the module loads, or after it could not be loaded, has its line on
// standard error and nothing more.
void loadedShowMessageBox(const char* caption, const char* text) {
    if (state == State::loading || state == State::missing) return;
    module().showMessageBox(caption, text);
}

}  // namespace

// One entry per call of the table, in its order.
const ToolkitCalls waylandToolkit = {
    loaded_glutInit,          loaded_glutInitDisplayMode, loaded_glutCreateWindow,
    loaded_glutDisplayFunc,   loaded_glutReshapeFunc,     loaded_glutSpecialFunc,
    loaded_glutIdleFunc,      loaded_glutCreateMenu,      loaded_glutAddMenuEntry,
    loaded_glutAttachMenu,    loaded_glutMainLoop,        loaded_glutSwapBuffers,
    loaded_glutPostRedisplay, loadedShowMessageBox,       loadedFatalError,
};
