// The Wayland toolkit's GLUT calls, inside the module, which hands them to the program's side
// (toolkit_module.cpp, toolkit_loader.cpp); its window services are the program's
// (window_services.h). Those that only keep what the program gives are shared with the KMS toolkit
// (glut_callbacks.h).
#ifndef OSTREL_WAYLAND_TOOLKIT_H
#define OSTREL_WAYLAND_TOOLKIT_H

void wayland_glutInit(int* argc, char** argv);
int wayland_glutCreateWindow(const char* title);
[[noreturn]] void wayland_glutMainLoop(void);
void wayland_glutSwapBuffers(void);

#endif
