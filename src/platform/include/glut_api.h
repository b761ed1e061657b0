// The windowing toolkit's GLUT API (version 3), as far as the program uses it.
//
// The program builds against this on every platform; the values and signatures are those of
// GLUT 3. On Linux under X11 freeglut provides the functions, adapted where the toolkit must
// behave differently (src/platform/linux/x11/toolkit.cpp); on Windows the toolkit is its own, on
// Win32 and WGL (src/platform/windows/toolkit.cpp and menu.cpp); in the browser it runs from the
// page's animation frames (src/platform/web/toolkit.js). The device's OS services that go with it
// are in device_services.h.
#ifndef OSTREL_PLATFORM_GLUT_API_H
#define OSTREL_PLATFORM_GLUT_API_H

#include <GLES/gl.h>

// Display mode bits.
#define GLUT_RGB 0
#define GLUT_DOUBLE 2
#define GLUT_DEPTH 16

// Mouse buttons: on the device the left button is a stylus tap.
#define GLUT_LEFT_BUTTON 0

// Special keys: the device's Up arrow and four application buttons (F1 to F4) among GLUT's
// others. Every toolkit passes the same ones (special_keys.h).
#define GLUT_KEY_F1 1
#define GLUT_KEY_F2 2
#define GLUT_KEY_F3 3
#define GLUT_KEY_F4 4
#define GLUT_KEY_F5 5
#define GLUT_KEY_F6 6
#define GLUT_KEY_F7 7
#define GLUT_KEY_F8 8
#define GLUT_KEY_F9 9
#define GLUT_KEY_F10 10
#define GLUT_KEY_F11 11
#define GLUT_KEY_F12 12
#define GLUT_KEY_LEFT 100
#define GLUT_KEY_UP 101
#define GLUT_KEY_RIGHT 102
#define GLUT_KEY_DOWN 103
#define GLUT_KEY_PAGE_UP 104
#define GLUT_KEY_PAGE_DOWN 105
#define GLUT_KEY_HOME 106
#define GLUT_KEY_END 107
#define GLUT_KEY_INSERT 108

#ifdef __cplusplus
extern "C" {
#endif

void glutInit(int* argc, char** argv);
void glutInitDisplayMode(unsigned int mode);
int glutCreateWindow(const char* title);
void glutDisplayFunc(void (*callback)(void));
void glutReshapeFunc(void (*callback)(int width, int height));
void glutSpecialFunc(void (*callback)(int key, int x, int y));
void glutIdleFunc(void (*callback)(void));
int glutCreateMenu(void (*callback)(int value));
void glutAddMenuEntry(const char* label, int value);
void glutAttachMenu(int button);
void glutMainLoop(void);
void glutSwapBuffers(void);
void glutPostRedisplay(void);

#ifdef __cplusplus
}
#endif

#endif
