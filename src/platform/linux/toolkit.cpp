// The toolkit on top of freeglut.
//
// The program calls the GLUT API and relies on a few things freeglut does differently; the
// executable is linked with --wrap for the entry points that need it, so the program's calls
// stay exactly as they are:
//   glutInit          interprets none of the command line: freeglut would act on -display,
//                     -geometry, -iconic and others, and exit on a bare "-display";
//   glutCreateWindow  makes the one window cover the whole screen at (0, 0) and gives it the
//                     window class "GLUT|ES", by which another start finds it.
// A fatal error (no display, no GLX, no context) shows the toolkit's box and exits with 1:
// freeglut would carry on after its error callback returns, and crash.
#include "toolkit.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "utf8.h"

extern "C" {
void __real_glutInit(int* argc, char** argv);
int __real_glutCreateWindow(const char* title);
}

namespace {

char toolkitClass[] = "GLUT|ES";
char instanceName[] = "ostrel";

void showFatalError(const char* format, va_list arguments) {
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    std::wstring text;
    if (!decodeUtf8(message, std::strlen(message), &text)) text = L"failed";
    MessageBoxW(NULL, text.c_str(), L"GLUT|ES", MB_OK);
    std::exit(1);
}

// True when a window manager that follows the freedesktop conventions runs; it then also gets
// asked to keep the window full screen, above panels and docks.
bool windowManagerRuns(Display* display) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after,
                                          &data) == Success && count == 1;
    if (data != NULL) XFree(data);
    return found;
}

}  // namespace

void installToolkitErrorHandler() {
    glutInitErrorFunc(showFatalError);
}

extern "C" void __wrap_glutInit(int* argc, char** argv) {
    (void)argc;
    int count = 1;
    char* programOnly[] = {argv[0], NULL};
    __real_glutInit(&count, programOnly);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
}

extern "C" int __wrap_glutCreateWindow(const char* title) {
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    const int window = __real_glutCreateWindow(title);

    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display != NULL && drawable != 0) {
        XClassHint hint = {instanceName, toolkitClass};
        XSetClassHint(display, drawable, &hint);
        if (windowManagerRuns(display)) glutFullScreen();
        XFlush(display);
    }
    return window;
}
