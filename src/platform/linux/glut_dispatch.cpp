// The program's GLUT calls, sent to the toolkit of the window system it runs on.
//
// The executable is linked with --wrap for every GLUT call the program makes (glut_api.h), so
// the program's calls stay exactly as they are: each comes here first and goes on to the toolkit
// in the table of the window system chosen (window_system.h), the same for every call.
// glutInit first loads the libraries the toolkit and the program's drawing need
// (graphics_libraries.h); one that cannot be loaded is the toolkit's fatal error.
#include <glut_api.h>

#include <string>

#include "graphics_libraries.h"
#include "window_system.h"

namespace {

const ToolkitCalls& toolkit() {
    static const ToolkitCalls& chosen = *windowSystem().toolkit;
    return chosen;
}

}  // namespace

extern "C" {

void __wrap_glutInit(int* argc, char** argv) {
    const std::string failure = loadGraphicsLibraries(windowSystem().toolkitIsFreeglut);
    if (!failure.empty()) toolkit().fatalError(failure.c_str());
    toolkit().glutInit(argc, argv);
}

void __wrap_glutInitDisplayMode(unsigned int mode) { toolkit().glutInitDisplayMode(mode); }
int __wrap_glutCreateWindow(const char* title) { return toolkit().glutCreateWindow(title); }
void __wrap_glutDisplayFunc(void (*callback)(void)) { toolkit().glutDisplayFunc(callback); }
void __wrap_glutReshapeFunc(void (*callback)(int, int)) { toolkit().glutReshapeFunc(callback); }
void __wrap_glutSpecialFunc(void (*callback)(int, int, int)) { toolkit().glutSpecialFunc(callback); }
void __wrap_glutIdleFunc(void (*callback)(void)) { toolkit().glutIdleFunc(callback); }
int __wrap_glutCreateMenu(void (*callback)(int)) { return toolkit().glutCreateMenu(callback); }
void __wrap_glutAddMenuEntry(const char* label, int value) { toolkit().glutAddMenuEntry(label, value); }
void __wrap_glutAttachMenu(int button) { toolkit().glutAttachMenu(button); }
void __wrap_glutMainLoop(void) { toolkit().glutMainLoop(); }
void __wrap_glutSwapBuffers(void) { toolkit().glutSwapBuffers(); }
void __wrap_glutPostRedisplay(void) { toolkit().glutPostRedisplay(); }

}  // extern "C"
