// The program's calls into OpenGL ES, GLX and freeglut, and the loading of those libraries when
// the program starts its toolkit.
//
// A second start only asks the X server for the running window and exits. Linked to these
// libraries, it would map and initialise eight shared objects it never calls, about a third of its
// time. So the executable links none of them: every function of theirs that it calls is defined
// here, as a stand-in that calls the library's own through a pointer, and the dispatch's glutInit
// loads the libraries (glut_dispatch.cpp) and sets the pointers, each once. The --wrap'ed calls'
// __real_ names resolve to these stand-ins as they would to the libraries
// (src/platform/linux/CMakeLists.txt).
//
// Each library is loaded into the global scope, where freeglut's own calls into Xlib and GLX still
// meet the executable's definitions first (x11/xlib_calls.cpp, x11/frame_buffer.cpp), as they did
// with the libraries linked. Each pointer is what dlsym(RTLD_NEXT) finds from the executable: the
// first definition in the global scope after the executable itself, so that a library preloaded
// in front of the GL (the benchmarks' probe) still sees the program's calls, and a stand-in can
// never be handed itself. On Wayland only OpenGL ES is loaded: the toolkit there is a module of
// its own with its own libraries, and the program's GLUT calls go to it (wayland/).
#include "graphics_libraries.h"

#include <dlfcn.h>

#include <GLES/gl.h>
#include <GL/freeglut.h>
#include <GL/glx.h>

namespace {

enum Library { gles, glx, glut };

// file: the library's file name as the build linked it (its soname); name: the name the user
// knows it by.
const struct {
    const char* file;
    const char* name;
} libraries[] = {
    {OSTREL_GLES_LIBRARY, "OpenGL ES"},
    {OSTREL_GLX_LIBRARY, "GLX"},
    {OSTREL_GLUT_LIBRARY, "freeglut"},
};

// Every function the executable calls in these libraries: the library it is in, its result, its
// name, its parameters and the arguments its stand-in passes on. The headers above declare each
// one, so a stand-in that differs from the library's function does not compile.
#define OSTREL_STAND_INS(X)                                                                        \
    X(gles, void, glBindTexture, (GLenum target, GLuint texture), (target, texture))              \
    X(gles, void, glBlendFunc, (GLenum source, GLenum destination), (source, destination))        \
    X(gles, void, glClear, (GLbitfield mask), (mask))                                              \
    X(gles, void, glClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),         \
      (red, green, blue, alpha))                                                                   \
    X(gles, void, glClearDepthf, (GLfloat depth), (depth))                                         \
    X(gles, void, glDepthFunc, (GLenum function), (function))                                      \
    X(gles, void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))  \
    X(gles, void, glEnable, (GLenum capability), (capability))                                     \
    X(gles, void, glEnableClientState, (GLenum array), (array))                                    \
    X(gles, void, glFlush, (void), ())                                                             \
    X(gles, void, glGenTextures, (GLsizei count, GLuint* names), (count, names))                  \
    X(gles, void, glGetIntegerv, (GLenum name, GLint* values), (name, values))                    \
    X(gles, void, glLoadIdentity, (void), ())                                                      \
    X(gles, void, glMatrixMode, (GLenum mode), (mode))                                             \
    X(gles, void, glMultMatrixf, (const GLfloat* matrix), (matrix))                                \
    X(gles, void, glShadeModel, (GLenum mode), (mode))                                             \
    X(gles, void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* data), \
      (size, type, stride, data))                                                                  \
    X(gles, void, glTexImage2D,                                                                    \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,            \
       GLint border, GLenum format, GLenum type, const void* pixels),                              \
      (target, level, internalFormat, width, height, border, format, type, pixels))                \
    X(gles, void, glTexParameterf, (GLenum target, GLenum name, GLfloat value),                   \
      (target, name, value))                                                                       \
    X(gles, void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                     \
    X(gles, void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* data),   \
      (size, type, stride, data))                                                                  \
    X(gles, void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height),                  \
      (x, y, width, height))                                                                       \
    X(glx, int, glXGetFBConfigAttrib,                                                              \
      (Display * display, GLXFBConfig config, int attribute, int* value),                          \
      (display, config, attribute, value))                                                         \
    X(glut, void, glutAddMenuEntry, (const char* label, int value), (label, value))               \
    X(glut, void, glutAttachMenu, (int button), (button))                                          \
    X(glut, int, glutCreateMenu, (void (*callback)(int value)), (callback))                       \
    X(glut, int, glutCreateWindow, (const char* title), (title))                                   \
    X(glut, void, glutDisplayFunc, (void (*callback)(void)), (callback))                          \
    X(glut, int, glutGet, (GLenum query), (query))                                                 \
    X(glut, int, glutGetWindow, (void), ())                                                        \
    X(glut, void, glutIdleFunc, (void (*callback)(void)), (callback))                             \
    X(glut, void, glutInit, (int* argc, char** argv), (argc, argv))                               \
    X(glut, void, glutInitDisplayMode, (unsigned int mode), (mode))                                \
    X(glut, void, glutInitErrorFunc, (void (*callback)(const char* format, va_list arguments)),   \
      (callback))                                                                                  \
    X(glut, void, glutInitWindowPosition, (int x, int y), (x, y))                                 \
    X(glut, void, glutInitWindowSize, (int width, int height), (width, height))                   \
    X(glut, void, glutMainLoop, (void), ())                                                        \
    X(glut, void, glutPostRedisplay, (void), ())                                                   \
    X(glut, void, glutReshapeFunc, (void (*callback)(int width, int height)), (callback))         \
    X(glut, void, glutSetOption, (GLenum option, int value), (option, value))                     \
    X(glut, void, glutSetWindow, (int window), (window))                                           \
    X(glut, void, glutSpecialFunc, (void (*callback)(int key, int x, int y)), (callback))         \
    X(glut, void, glutSwapBuffers, (void), ())

// Each function's place in the table, and its library and name.
enum Call {
#define OSTREL_CALL_PLACE(library, result, name, parameters, arguments) call_##name,
    OSTREL_STAND_INS(OSTREL_CALL_PLACE)
#undef OSTREL_CALL_PLACE
    callCount
};

const struct {
    Library library;
    const char* name;
} calls[] = {
#define OSTREL_CALL_NAME(library, result, name, parameters, arguments) {library, #name},
    OSTREL_STAND_INS(OSTREL_CALL_NAME)
#undef OSTREL_CALL_NAME
};

// The libraries' functions, in the table's order, once loaded.
void* functions[callCount];

}  // namespace

extern "C" {
#define OSTREL_STAND_IN(library, result, name, parameters, arguments)                              \
    result name parameters {                                                                       \
        return reinterpret_cast<decltype(&name)>(functions[call_##name]) arguments;                \
    }
OSTREL_STAND_INS(OSTREL_STAND_IN)
#undef OSTREL_STAND_IN
}  // extern "C"

std::string loadGraphicsLibraries(bool forX11Toolkit) {
    const Library last = forX11Toolkit ? glut : gles;
    for (int library = gles; library <= last; ++library) {
        // Loaded for good: the program calls them until it ends.
        if (dlopen(libraries[library].file, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            const char* why = dlerror();
            return std::string("cannot load ") + libraries[library].name + ": " +
                   (why != nullptr ? why : libraries[library].file);
        }
    }
    for (int call = 0; call < callCount; ++call) {
        const Library library = calls[call].library;
        if (library > last) continue;
        functions[call] = dlsym(RTLD_NEXT, calls[call].name);
        if (functions[call] == nullptr) {
            return std::string("cannot load ") + libraries[library].name + ": " +
                   libraries[library].file + " has no " + calls[call].name;
        }
    }
    return std::string();
}
