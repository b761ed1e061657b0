// The X11 toolkit: freeglut, adapted where the program needs it to behave otherwise. Each
// adaptation, and why, is listed in src/platform/linux/CMakeLists.txt beside the link flags that
// take the calls over. This file holds the toolkit's table (toolkit_calls.h), and the start and
// the toolkit's work at every pass:
//
//   glutInit          interprets none of the command line: freeglut would act on -display,
//                     -geometry, -iconic and others, and exit on a bare "-display"; it clears a
//                     dead window manager's leftover check window first, which would otherwise
//                     end freeglut's start with an X error (window_manager.h); and it tells Mesa
//                     how many threads to draw with before freeglut loads it
//                     (rasteriser_threads.h);
//   glutIdleFunc      runs the toolkit's own work for the pass after the program's idle: what
//                     the desktop did to the window and its menus (desktop.h), and at the end of
//                     the first pass the menus the program asked for (menu.h).
//
// The window (glutCreateWindow) is toolkit_window.cpp's, the menus' calls menu.cpp's, the fatal
// error fatal_error.cpp's, and the calls of freeglut's into Xlib that the toolkit takes over
// xlib_calls.cpp's.
#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include "desktop.h"
#include "fatal_error.h"
#include "menu.h"
#include "rasteriser_threads.h"
#include "service_connection.h"
#include "toolkit_window.h"
#include "window_manager.h"
#include "window_services.h"
#include "window_system.h"

extern "C" {
void __real_glutInit(int* argc, char** argv);
void __real_glutInitDisplayMode(unsigned int mode);
void __real_glutDisplayFunc(void (*callback)(void));
void __real_glutReshapeFunc(void (*callback)(int width, int height));
void __real_glutSpecialFunc(void (*callback)(int key, int x, int y));
void __real_glutIdleFunc(void (*callback)(void));
void __real_glutMainLoop(void);
void __real_glutSwapBuffers(void);
void __real_glutPostRedisplay(void);
}

namespace {

// The program's idle callback, which the toolkit's own runs first.
void (*programIdle)(void) = NULL;

// What has to be done before freeglut's start: a dead window manager's leftover goes before
// freeglut reads it, and Mesa hears how many threads to draw with for this screen before freeglut
// loads it. It is asked on the connection the start's lookup holds the start lock on, where there
// is one (service_connection.h), rather than on one more: opening a connection costs about half
// a millisecond.
void prepareForFreeglut() {
    Display* const held = startConnection();
    Display* display = held != NULL ? held : XOpenDisplay(NULL);
    if (display == NULL) return;  // freeglut reports that itself
    clearDeadWindowManagerCheck(display);
    const int screen = DefaultScreen(display);
    chooseRasteriserThreads(DisplayWidth(display, screen), DisplayHeight(display, screen));
    if (display != held) XCloseDisplay(display);
}

// What the desktop did comes first: making the menus takes a while, and a focus change read only
// after it may no longer be true (the window's activation at its map, read once the user has
// gone to another window, would take the whole screen back from that one).
void toolkitIdle() {
    if (programIdle != NULL) programIdle();
    followDesktop();
    makeWaitingMenus();
}

void x11_glutInit(int* argc, char** argv) {
    (void)argc;
    // Before anything of freeglut's runs: its start reports its errors too.
    glutInitErrorFunc(showFatalError);
    prepareForFreeglut();
    int count = 1;
    char* programOnly[] = {argv[0], NULL};
    __real_glutInit(&count, programOnly);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
}

void x11_glutIdleFunc(void (*callback)(void)) {
    programIdle = callback;
    __real_glutIdleFunc(callback != NULL ? toolkitIdle : NULL);
    // Without an idle callback nothing would make the waiting menus: they wait no longer.
    menusWaitForFirstPass(callback != NULL);
}

}  // namespace

// freeglut's own calls where the toolkit does what freeglut does (__real_glut*), its adaptations
// where it does not; one entry per call of the table, in its order.
const ToolkitCalls x11Toolkit = {
    x11_glutInit,             __real_glutInitDisplayMode, x11_glutCreateWindow,
    __real_glutDisplayFunc,   __real_glutReshapeFunc,     __real_glutSpecialFunc,
    x11_glutIdleFunc,         x11_glutCreateMenu,         x11_glutAddMenuEntry,
    x11_glutAttachMenu,       __real_glutMainLoop,        __real_glutSwapBuffers,
    __real_glutPostRedisplay, x11ShowMessageBox,          fatalError,
};
