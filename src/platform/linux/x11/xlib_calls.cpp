// The calls of freeglut's into Xlib that the toolkit takes over. Every such call of the process
// comes here first: the executable exports its definition, which precedes Xlib's (see
// src/platform/linux/CMakeLists.txt), and each reaches Xlib's own through dlsym.
//
//   XMapWindow      the window glutCreateWindow is making is described before its map and
//                   waited for after it (toolkit_window.h); any other is freeglut's;
//   XCreateWindow   freeglut makes its menus, and only them, override-redirect: they are made
//                   fit for the desktop (menu.h);
//   XDestroyWindow  freeglut destroys its menus after its window, and a menu made inside the
//                   window must not go with it;
//   XNextEvent      a button press that reaches freeglut before the menus are made finds them
//                   made.
#include <dlfcn.h>

#include <X11/Xlib.h>

#include "desktop.h"
#include "fatal_error.h"
#include "menu.h"
#include "toolkit_window.h"

extern "C" int XMapWindow(Display* display, Window window) {
    typedef int (*MapFunction)(Display*, Window);
    static const MapFunction xlibMap =
        reinterpret_cast<MapFunction>(dlsym(RTLD_NEXT, "XMapWindow"));
    if (xlibMap == NULL) fatalError("no XMapWindow in Xlib");
    if (!creatingToolkitWindow()) return xlibMap(display, window);
    return mapToolkitWindow(display, window, xlibMap);
}

extern "C" Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned int width,
                                unsigned int height, unsigned int borderWidth, int depth,
                                unsigned int windowClass, Visual* visual, unsigned long valueMask,
                                XSetWindowAttributes* attributes) {
    typedef Window (*CreateFunction)(Display*, Window, int, int, unsigned int, unsigned int,
                                     unsigned int, int, unsigned int, Visual*, unsigned long,
                                     XSetWindowAttributes*);
    static const CreateFunction xlibCreate =
        reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "XCreateWindow"));
    if (xlibCreate == NULL) fatalError("no XCreateWindow in Xlib");
    const bool creating = creatingToolkitWindow();
    const bool menu = !creating && attributes != NULL &&
                      (valueMask & CWOverrideRedirect) != 0 && attributes->override_redirect;
    const bool popup = menu && menusArePopups(display);
    XSetWindowAttributes managed;
    if (popup) {
        managed = *attributes;
        managed.override_redirect = False;
        attributes = &managed;
    }
    const Window inside = menu ? menuParent(display) : 0;
    const Window window = xlibCreate(display, inside != 0 ? inside : parent, x, y, width, height,
                                     borderWidth, depth, windowClass, visual, valueMask, attributes);
    if (creating) noteToolkitVisual(visual);
    if (menu && window != 0) {
        noteMenu(display, window, popup);
        // Its maps and unmaps are followed from the first.
        watchMenu(display, window);
    }
    return window;
}

extern "C" int XDestroyWindow(Display* display, Window window) {
    typedef int (*DestroyFunction)(Display*, Window);
    static const DestroyFunction xlibDestroy =
        reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "XDestroyWindow"));
    if (xlibDestroy == NULL) fatalError("no XDestroyWindow in Xlib");
    forgetWindow(display, window);
    return xlibDestroy(display, window);
}

extern "C" int XNextEvent(Display* display, XEvent* event) {
    typedef int (*NextFunction)(Display*, XEvent*);
    static const NextFunction xlibNext =
        reinterpret_cast<NextFunction>(dlsym(RTLD_NEXT, "XNextEvent"));
    if (xlibNext == NULL) fatalError("no XNextEvent in Xlib");
    const int result = xlibNext(display, event);
    if (event->type == ButtonPress) makeWaitingMenus();
    return result;
}
