// The program's side of the KMS toolkit's module: loads it from the program's own folder the
// first time the program needs the toolkit, and hands each call on.
//
// Only a process on the console gets here, so libdrm, GBM, EGL, libinput and xkbcommon, which
// only the module links, stay out of every other start. A module that cannot be loaded is the
// toolkit's fatal error: the line on standard error says which file and why, and the process
// ends with 1.
#include <windows.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "kms_toolkit.h"
#include "session.h"
#include "toolkit_module.h"
#include "utf8.h"
#include "window_system.h"

namespace {

enum class State { notLoaded, loading, loaded, missing };
State state = State::notLoaded;
const KmsToolkit* loaded = nullptr;

[[noreturn]] void cannotLoad(const std::string& why) {
    state = State::missing;
    std::wstring message;
    if (!decodeUtf8(why.data(), why.size(), &message)) message = L"cannot load the KMS toolkit";
    MessageBoxW(NULL, message.c_str(), L"GLUT|ES", MB_OK);
    std::exit(1);
}

const KmsToolkit& toolkit() {
    if (state == State::loaded) return *loaded;
    state = State::loading;
    const std::string path = kmsToolkitPath();
    if (path.empty()) cannotLoad(std::string("cannot find the program's folder for ") + kmsToolkitFile);
    // Loaded for good: the toolkit runs until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = dlerror();
        cannotLoad("cannot load the KMS toolkit: " + std::string(why != nullptr ? why : path));
    }
    using Entry = const KmsToolkit* (*)(void);
    Entry entry = reinterpret_cast<Entry>(dlsym(module, OSTREL_KMS_TOOLKIT_ENTRY));
    loaded = entry != nullptr ? entry() : nullptr;
    if (loaded == nullptr) {
        cannotLoad("cannot load the KMS toolkit: " + path + " has no " + OSTREL_KMS_TOOLKIT_ENTRY);
    }
    state = State::loaded;
    return *loaded;
}

}  // namespace

void kms_glutInit(int* argc, char** argv) { toolkit().glutInit(argc, argv); }
void kms_glutInitDisplayMode(unsigned int mode) { toolkit().glutInitDisplayMode(mode); }
int kms_glutCreateWindow(const char* title) { return toolkit().glutCreateWindow(title); }
void kms_glutDisplayFunc(void (*callback)(void)) { toolkit().glutDisplayFunc(callback); }
void kms_glutReshapeFunc(void (*callback)(int, int)) { toolkit().glutReshapeFunc(callback); }
void kms_glutSpecialFunc(void (*callback)(int, int, int)) { toolkit().glutSpecialFunc(callback); }
void kms_glutIdleFunc(void (*callback)(void)) { toolkit().glutIdleFunc(callback); }
int kms_glutCreateMenu(void (*callback)(int)) { return toolkit().glutCreateMenu(callback); }
void kms_glutAddMenuEntry(const char* label, int value) { toolkit().glutAddMenuEntry(label, value); }
void kms_glutAttachMenu(int button) { toolkit().glutAttachMenu(button); }
void kms_glutSwapBuffers(void) { toolkit().glutSwapBuffers(); }
void kms_glutPostRedisplay(void) { toolkit().glutPostRedisplay(); }

void kms_glutMainLoop(void) {
    toolkit().glutMainLoop();
    std::exit(0);  // the toolkit's loop never returns; this only keeps the promise
}

void kmsFatalError(const char* text) {
    toolkit().fatalError(text);
    std::exit(1);  // the toolkit's fatal error never returns
}

// A box asked for while the module loads, or after it could not be loaded, has its line on
// standard error and nothing more.
void kmsShowMessageBox(const std::string& caption, const std::string& text) {
    if (state == State::loading || state == State::missing) return;
    toolkit().showMessageBox(caption.c_str(), text.c_str());
}
