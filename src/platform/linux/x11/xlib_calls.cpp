// The calls of freeglut's into Xlib that the toolkit takes over. Every such call of the process
// comes here first: the executable exports its definition, which precedes Xlib's (see
// src/platform/linux/CMakeLists.txt), and each reaches Xlib's own through dlsym.
//
//   XMapWindow      the window glutCreateWindow is making is described before its map and
//                   waited for after it (toolkit_window.h); any other is freeglut's;
//   XCreateWindow   freeglut makes its menus, and only them, override-redirect: they are made
//                   fit for the desktop (menu.h); SDL makes a box (message_box.h); the toolkit's window is made so where the
//                   window manager offers no full screen (full_screen.h), from its creation, as
//                   some window managers (weston's) only look then;
//   XDestroyWindow  freeglut destroys its menus after its window, and a menu made inside the
//                   window must not go with it;
//   XNextEvent      a button press that reaches freeglut before the menus are made finds them
//                   made, and is remembered while freeglut handles it;
//   XIfEvent        through which SDL's box reads its events: the box hears when it shows
//                   (message_box.h);
//   XQueryPointer   freeglut opens a menu where it finds the pointer as it handles the press,
//                   which is where a tap went down only while the pointer stays: a pointer that
//                   moved on since (a stylus lifted, a busy machine that read the press late)
//                   had the menu open far from the tap, under the pointer's later place. While
//                   freeglut handles a press, the pointer is where the press went down.
#include <dlfcn.h>

#include <X11/Xlib.h>

#include "desktop.h"
#include "fatal_error.h"
#include "menu.h"
#include "message_box.h"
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
    XSetWindowAttributes changed;
    if (creating && toolkitWindowUnmanaged(display)) {
        if (attributes != NULL) changed = *attributes;
        changed.override_redirect = True;
        attributes = &changed;
        valueMask |= CWOverrideRedirect;
    }
    const Window inside = menu ? menuParent(display) : 0;
    const Window window = xlibCreate(display, inside != 0 ? inside : parent, x, y, width, height,
                                     borderWidth, depth, windowClass, visual, valueMask, attributes);
    if (creating) noteToolkitVisual(visual);
    if (!creating && !menu && window != 0 && parent == DefaultRootWindow(display)) {
        noteBoxWindow(window);
    }
    if (menu && window != 0) {
        noteMenu(display, window);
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

namespace {

// Where the button press freeglut is handling went down, in the root's coordinates; valid from
// XNextEvent's handing it over until freeglut asks for its next event.
struct PressPosition {
    bool valid;
    int x, y;
};
PressPosition pressPosition = {false, 0, 0};

}  // namespace

extern "C" int XNextEvent(Display* display, XEvent* event) {
    typedef int (*NextFunction)(Display*, XEvent*);
    static const NextFunction xlibNext =
        reinterpret_cast<NextFunction>(dlsym(RTLD_NEXT, "XNextEvent"));
    if (xlibNext == NULL) fatalError("no XNextEvent in Xlib");
    pressPosition.valid = false;
    const int result = xlibNext(display, event);
    if (event->type == ButtonPress) {
        makeWaitingMenus();
        pressPosition = {true, event->xbutton.x_root, event->xbutton.y_root};
    }
    return result;
}

extern "C" int XIfEvent(Display* display, XEvent* event,
                        Bool (*predicate)(Display*, XEvent*, XPointer), XPointer argument) {
    typedef int (*IfFunction)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer);
    static const IfFunction xlibIf = reinterpret_cast<IfFunction>(dlsym(RTLD_NEXT, "XIfEvent"));
    if (xlibIf == NULL) fatalError("no XIfEvent in Xlib");
    const int result = xlibIf(display, event, predicate, argument);
    followBoxEvent(display, *event);
    return result;
}

extern "C" Bool XQueryPointer(Display* display, Window window, Window* root, Window* child,
                              int* rootX, int* rootY, int* windowX, int* windowY,
                              unsigned int* mask) {
    typedef Bool (*QueryFunction)(Display*, Window, Window*, Window*, int*, int*, int*, int*,
                                  unsigned int*);
    static const QueryFunction xlibQuery =
        reinterpret_cast<QueryFunction>(dlsym(RTLD_NEXT, "XQueryPointer"));
    if (xlibQuery == NULL) fatalError("no XQueryPointer in Xlib");
    const Bool sameScreen = xlibQuery(display, window, root, child, rootX, rootY, windowX, windowY, mask);
    if (sameScreen && pressPosition.valid) {
        *windowX += pressPosition.x - *rootX;
        *windowY += pressPosition.y - *rootY;
        *rootX = pressPosition.x;
        *rootY = pressPosition.y;
    }
    return sameScreen;
}
