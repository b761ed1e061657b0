// The Wayland toolkit as the Linux platform's window-system dispatch sees it: the program's GLUT
// calls and the window services, for a session whose Wayland compositor answers.
#ifndef OSTREL_WAYLAND_TOOLKIT_H
#define OSTREL_WAYLAND_TOOLKIT_H

#include <windows.h>

// True when a Wayland compositor answers (WAYLAND_DISPLAY, or wayland-0 in XDG_RUNTIME_DIR);
// the connection is kept for the toolkit.
bool waylandCompositorAnswers();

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

// The box, echoed to standard error as "caption: text" as on X11.
int wayland_MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The session's start lock and the running copy's socket (instance.h), for FindWindowW and
// SetForegroundWindow: a Wayland copy found, or NULL with the lock held for this start.
bool waylandFindRunningCopy();
void waylandBringRunningCopyForward();
void waylandEndStartLock();

#endif
