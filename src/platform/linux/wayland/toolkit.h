// The Wayland toolkit's GLUT calls, inside the module, which hands them to the program's side
// (toolkit_module.cpp, toolkit_loader.cpp); its window services are the program's
// (window_services.h).
#ifndef OSTREL_WAYLAND_TOOLKIT_H
#define OSTREL_WAYLAND_TOOLKIT_H

void wayland_glutInit(int* argc, char** argv);
void wayland_glutInitDisplayMode(unsigned int mode);
int wayland_glutCreateWindow(const char* title);
void wayland_glutDisplayFunc(void (*callback)(void));
void wayland_glutReshapeFunc(void (*callback)(int width, int height));
void wayland_glutSpecialFunc(void (*callback)(int key, int x, int y));
void wayland_glutIdleFunc(void (*callback)(void));
int wayland_glutCreateMenu(void (*callback)(int value));
void wayland_glutAddMenuEntry(const char* label, int value);
void wayland_glutAttachMenu(int button);
[[noreturn]] void wayland_glutMainLoop(void);
void wayland_glutSwapBuffers(void);
void wayland_glutPostRedisplay(void);

#endif
