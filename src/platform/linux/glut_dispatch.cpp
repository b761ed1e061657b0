// The program's GLUT calls, sent to the toolkit of the window system it runs on.
//
// The executable is linked with --wrap for every GLUT call the program makes (glut_api.h), so
// the program's calls stay exactly as they are: each comes here first and goes on to the Wayland
// toolkit (wayland/), to the KMS toolkit (kms/) or to freeglut, through the X11 toolkit's adaptation where it has one
// (x11_glut*, x11/toolkit.cpp) and straight to freeglut's own (__real_glut*) where it has none.
// glutInit first loads the libraries the toolkit and the program's drawing need
// (graphics_libraries.h); one that cannot be loaded is the toolkit's fatal error.
#include <glut_api.h>

#include <string>

#include "graphics_libraries.h"
#include "kms_toolkit.h"
#include "wayland_toolkit.h"
#include "window_system.h"

extern "C" {
void __real_glutInitDisplayMode(unsigned int mode);
void __real_glutDisplayFunc(void (*callback)(void));
void __real_glutReshapeFunc(void (*callback)(int width, int height));
void __real_glutSpecialFunc(void (*callback)(int key, int x, int y));
void __real_glutMainLoop(void);
void __real_glutSwapBuffers(void);
void __real_glutPostRedisplay(void);
}

extern "C" {

void __wrap_glutInit(int* argc, char** argv) {
    const bool wayland = onWayland(), kms = onKms();
    const std::string failure = loadGraphicsLibraries(!wayland && !kms);
    if (!failure.empty()) {
        if (wayland) waylandFatalError(failure.c_str());
        if (kms) kmsFatalError(failure.c_str());
        x11FatalError(failure.c_str());
    }
    if (wayland) {
        wayland_glutInit(argc, argv);
    } else if (kms) {
        kms_glutInit(argc, argv);
    } else {
        x11_glutInit(argc, argv);
    }
}

void __wrap_glutInitDisplayMode(unsigned int mode) {
    onWayland() ? wayland_glutInitDisplayMode(mode) : onKms() ? kms_glutInitDisplayMode(mode) : __real_glutInitDisplayMode(mode);
}

int __wrap_glutCreateWindow(const char* title) {
    return onWayland() ? wayland_glutCreateWindow(title) : onKms() ? kms_glutCreateWindow(title) : x11_glutCreateWindow(title);
}

void __wrap_glutDisplayFunc(void (*callback)(void)) {
    onWayland() ? wayland_glutDisplayFunc(callback) : onKms() ? kms_glutDisplayFunc(callback) : __real_glutDisplayFunc(callback);
}

void __wrap_glutReshapeFunc(void (*callback)(int width, int height)) {
    onWayland() ? wayland_glutReshapeFunc(callback) : onKms() ? kms_glutReshapeFunc(callback) : __real_glutReshapeFunc(callback);
}

void __wrap_glutSpecialFunc(void (*callback)(int key, int x, int y)) {
    onWayland() ? wayland_glutSpecialFunc(callback) : onKms() ? kms_glutSpecialFunc(callback) : __real_glutSpecialFunc(callback);
}

void __wrap_glutIdleFunc(void (*callback)(void)) {
    onWayland() ? wayland_glutIdleFunc(callback) : onKms() ? kms_glutIdleFunc(callback) : x11_glutIdleFunc(callback);
}

int __wrap_glutCreateMenu(void (*callback)(int value)) {
    return onWayland() ? wayland_glutCreateMenu(callback) : onKms() ? kms_glutCreateMenu(callback) : x11_glutCreateMenu(callback);
}

void __wrap_glutAddMenuEntry(const char* label, int value) {
    onWayland() ? wayland_glutAddMenuEntry(label, value) : onKms() ? kms_glutAddMenuEntry(label, value) : x11_glutAddMenuEntry(label, value);
}

void __wrap_glutAttachMenu(int button) {
    onWayland() ? wayland_glutAttachMenu(button) : onKms() ? kms_glutAttachMenu(button) : x11_glutAttachMenu(button);
}

void __wrap_glutMainLoop(void) {
    if (onWayland()) wayland_glutMainLoop();
    if (onKms()) kms_glutMainLoop();
    __real_glutMainLoop();
}

void __wrap_glutSwapBuffers(void) {
    onWayland() ? wayland_glutSwapBuffers() : onKms() ? kms_glutSwapBuffers() : __real_glutSwapBuffers();
}

void __wrap_glutPostRedisplay(void) {
    onWayland() ? wayland_glutPostRedisplay() : onKms() ? kms_glutPostRedisplay() : __real_glutPostRedisplay();
}

}  // extern "C"
