// The toolkit on top of freeglut: the calls of freeglut's that this file adapts, and why, are
// listed in src/platform/linux/CMakeLists.txt beside the link flags that take them over; the
// window system's dispatch (glut_dispatch.cpp) calls these as x11_glut*.
//
//   glutInit          interprets none of the command line: freeglut would act on -display,
//                     -geometry, -iconic and others, and exit on a bare "-display"; it clears a
//                     dead window manager's leftover check window first, which would otherwise
//                     end freeglut's start with an X error (window_manager.h); and it tells Mesa
//                     how many threads to draw with before freeglut loads it
//                     (rasteriser_threads.h);
//   glutCreateWindow  makes the one window cover the whole screen (full_screen.h) and gives it
//                     the window class "GLUT|ES", by which another start finds it, and a black
//                     background; the platform is told of it (own_window.h) once the server has
//                     it, for the boxes to belong to and for a start waiting beside this one;
//   glutIdleFunc      runs the toolkit's own work for the pass after the program's idle: what
//                     the desktop did to the window and its menus (desktop.h);
//   glutCreateMenu, glutAddMenuEntry, glutAttachMenu
//                     are noted and carried out at the end of the loop's first pass, once the
//                     first frame is drawn: a menu is a window of its own with two GL contexts,
//                     about a tenth of a start, which the first frame need not wait for. The
//                     menu is then attached before the loop reads its second batch of events; a
//                     press that comes sooner, while the window is still black, has the menus
//                     made before freeglut sees it (XNextEvent, below), so that the first tap
//                     opens the menu whenever it comes. Without an idle callback they are
//                     carried out at once, as nothing else would run them.
// freeglut maps its window inside glutCreateWindow. The class and the full-screen state have to
// be on the window before that map, when a window manager decides how to frame it, so this file's
// XMapWindow adds them to the window being created before handing over to Xlib. It then waits for
// the window manager to map it, waking one that holds the request without acting on it (see
// waitUntilMapped). Likewise XCreateWindow: the other windows freeglut makes are its menus, which
// menu.cpp makes fit for the desktop; XDestroyWindow, which menu.cpp hears of first; and
// XNextEvent, through which freeglut reads its events.
// A fatal error (no display, no GLX, no context) shows the toolkit's box and exits with 1:
// freeglut would carry on after its error callback returns, and crash.
#include <windows.h>

#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "desktop.h"
#include "full_screen.h"
#include "menu.h"
#include "own_window.h"
#include "rasteriser_threads.h"
#include "service_connection.h"
#include "window_system.h"
#include "utf8.h"
#include "window_manager.h"
#include "xlib_helpers.h"

extern "C" {
void __real_glutInit(int* argc, char** argv);
int __real_glutCreateWindow(const char* title);
void __real_glutIdleFunc(void (*callback)(void));
int __real_glutCreateMenu(void (*callback)(int value));
void __real_glutAddMenuEntry(const char* label, int value);
void __real_glutAttachMenu(int button);
}

namespace {

// The class of every window the toolkit makes, and the caption of its error box.
const char toolkitClass[] = "GLUT|ES";
const char instanceName[] = "ostrel";

// Set while glutCreateWindow runs: the next window freeglut maps is the one being created.
bool creatingWindow = false;
// Whether the window being created has a TrueColor visual, as freeglut made it.
bool windowInTrueColor = false;
// Whether it covers the screen out of the window manager's hands (full_screen.h).
bool windowUnmanaged = false;

// The program's idle callback, which the toolkit's own runs first.
void (*programIdle)(void) = NULL;

// The menu calls waiting for the end of the first pass, in the order the program made them.
struct MenuCall {
    enum Kind { create, addEntry, attach } kind;
    void (*callback)(int value);  // create
    std::string label;            // addEntry
    int value;                    // addEntry
    int button, window;           // attach: the button, on the window current at the call
};
std::vector<MenuCall> waitingMenuCalls;
bool menusMade = false;
// freeglut numbers its menus from 1 in the order they are made.
int menusAsked = 0;

bool menuCallsWait() {
    return !menusMade && programIdle != NULL;
}

void makeWaitingMenus() {
    menusMade = true;
    for (const MenuCall& call : waitingMenuCalls) {
        switch (call.kind) {
        case MenuCall::create:
            __real_glutCreateMenu(call.callback);
            break;
        case MenuCall::addEntry:
            __real_glutAddMenuEntry(call.label.c_str(), call.value);
            break;
        case MenuCall::attach: {
            const int current = glutGetWindow();
            glutSetWindow(call.window);
            __real_glutAttachMenu(call.button);
            if (current != 0) glutSetWindow(current);
            break;
        }
        }
    }
    waitingMenuCalls.clear();
}

void showFatalError(const char* format, va_list arguments) {
    abandonOwnWindow();
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    std::wstring text, caption;
    if (!decodeUtf8(message, std::strlen(message), &text)) text = L"failed";
    decodeUtf8(toolkitClass, std::strlen(toolkitClass), &caption);
    MessageBoxW(NULL, text.c_str(), caption.c_str(), MB_OK);
    std::exit(1);
}

void fatalError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    showFatalError(format, arguments);
    va_end(arguments);
}

// What a window manager should know before the window is mapped: its class, and that it wants
// the whole screen (full_screen.h).
// The window is also given a black background, which the server paints wherever the program has
// not drawn: while a box shows, nothing is drawn, and freeglut's window, which has none, would
// show whatever lay beneath it.
// In a TrueColor visual, as GLX's are, black is pixel 0 in every colormap; in any other the
// server is asked for it.
void describeWindow(Display* display, Window window) {
    XClassHint hint = {const_cast<char*>(instanceName), const_cast<char*>(toolkitClass)};
    XSetClassHint(display, window, &hint);
    XWindowAttributes attributes;
    XColor black = {};
    if (windowInTrueColor) {
        XSetWindowBackground(display, window, 0);
    } else if (XGetWindowAttributes(display, window, &attributes) &&
               XAllocColor(display, attributes.colormap, &black)) {
        XSetWindowBackground(display, window, black.pixel);
    }
    askForFullScreen(display, window);
}

// True for the MapNotify of the window in arguments; it leaves every event where it is.
Bool noteMapNotify(Display*, XEvent* event, XPointer arguments) {
    std::pair<Window, bool>* wanted = reinterpret_cast<std::pair<Window, bool>*>(arguments);
    if (event->type == MapNotify && event->xmap.window == wanted->first) wanted->second = true;
    return False;
}

// freeglut waits inside glutCreateWindow, without end, for the window to be mapped; with a window
// manager that is only once the manager has handled the map request. openbox, asked while it is
// still starting, can read that request into a queue of its own and then sleep until some other
// event reaches it: the program would hang, its window never shown. So the toolkit waits here
// instead, and each time a while passes with nothing mapped it asks the window manager for the
// frame extents the window will get (a question a client may ask before its window is mapped,
// and harmless to one that does not know it). That wakes a sleeping manager, which then handles
// the map request waiting ahead of the question. The MapNotify stays queued for freeglut.
void waitUntilMapped(Display* display, Window window) {
    const int nudgeAfterMilliseconds = 100;
    std::pair<Window, bool> wanted(window, false);
    for (;;) {
        XEvent event;
        XCheckIfEvent(display, &event, noteMapNotify, reinterpret_cast<XPointer>(&wanted));
        if (wanted.second) return;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        const int ready = poll(&connection, 1, nudgeAfterMilliseconds);
        if (ready < 0 && errno != EINTR) return;  // freeglut's own wait meets the same fault
        if (ready != 0) continue;
        sendToRoot(display, window, "_NET_REQUEST_FRAME_EXTENTS", {});
    }
}

// What the desktop did comes first: making the menus takes a while, and a focus change read only
// after it may no longer be true (the window's activation at its map, read once the user has
// gone to another window, would take the whole screen back from that one).
void toolkitIdle() {
    if (programIdle != NULL) programIdle();
    followDesktop();
    if (!menusMade) makeWaitingMenus();
}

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

}  // namespace

void x11FatalError(const char* text) {
    fatalError("%s", text);
    std::exit(1);  // fatalError does not return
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

int x11_glutCreateWindow(const char* title) {
    placeNextWindowOverTheScreen();
    creatingWindow = true;
    const int window = __real_glutCreateWindow(title);
    creatingWindow = false;
    return window;
}

void x11_glutIdleFunc(void (*callback)(void)) {
    programIdle = callback;
    __real_glutIdleFunc(callback != NULL ? toolkitIdle : NULL);
    // Nothing would make the waiting menus any more.
    if (callback == NULL) makeWaitingMenus();
}

int x11_glutCreateMenu(void (*callback)(int value)) {
    ++menusAsked;
    if (!menuCallsWait()) return __real_glutCreateMenu(callback);
    MenuCall call = {MenuCall::create, callback, std::string(), 0, 0, 0};
    waitingMenuCalls.push_back(call);
    return menusAsked;
}

void x11_glutAddMenuEntry(const char* label, int value) {
    if (!menuCallsWait()) return __real_glutAddMenuEntry(label, value);
    MenuCall call = {MenuCall::addEntry, NULL, label != NULL ? label : "", value, 0, 0};
    waitingMenuCalls.push_back(call);
}

void x11_glutAttachMenu(int button) {
    if (!menuCallsWait()) return __real_glutAttachMenu(button);
    MenuCall call = {MenuCall::attach, NULL, std::string(), 0, button, glutGetWindow()};
    waitingMenuCalls.push_back(call);
}

// Every XMapWindow of the process comes here first: the executable exports its definition, which
// precedes Xlib's. The window glutCreateWindow is making gets its description; any other is freeglut's.
extern "C" int XMapWindow(Display* display, Window window) {
    typedef int (*MapFunction)(Display*, Window);
    static const MapFunction xlibMap =
        reinterpret_cast<MapFunction>(dlsym(RTLD_NEXT, "XMapWindow"));
    if (xlibMap == NULL) fatalError("no XMapWindow in Xlib");
    if (!creatingWindow) return xlibMap(display, window);
    describeWindow(display, window);
    watchToolkitWindow(display, window);
    const int result = xlibMap(display, window);
    // Once the server has the window and its class, a start beside this one may look for it.
    XSync(display, False);
    setOwnWindow(window);
    waitUntilMapped(display, window);
    if (windowUnmanaged) takeKeyboard(display, window);
    return result;
}

// Every XCreateWindow of the process comes here first, as XMapWindow does. freeglut makes its
// menus, and only them, override-redirect; the toolkit's window is made so where the window
// manager offers no full screen (full_screen.h), from its creation, as some window managers
// (weston's) only look then.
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
    const bool menu = !creatingWindow && attributes != NULL &&
                      (valueMask & CWOverrideRedirect) != 0 && attributes->override_redirect;
    const bool popup = menu && menusArePopups(display);
    XSetWindowAttributes changed;
    if (popup) {
        changed = *attributes;
        changed.override_redirect = False;
        attributes = &changed;
    }
    if (creatingWindow) {
        windowUnmanaged = coverTheScreenUnmanaged(display);
        if (windowUnmanaged) {
            if (attributes != NULL) changed = *attributes;
            changed.override_redirect = True;
            attributes = &changed;
            valueMask |= CWOverrideRedirect;
        }
    }
    const Window inside = menu ? menuParent(display) : 0;
    const Window window = xlibCreate(display, inside != 0 ? inside : parent, x, y, width, height,
                                     borderWidth, depth, windowClass, visual, valueMask, attributes);
    if (creatingWindow) windowInTrueColor = visual != CopyFromParent && visual->c_class == TrueColor;
    if (menu && window != 0) noteMenu(display, window, popup);
    return window;
}

// Every XDestroyWindow of the process comes here first, as XMapWindow does: freeglut destroys its
// menus after its window, and a menu made inside the window must not go with it.
extern "C" int XDestroyWindow(Display* display, Window window) {
    typedef int (*DestroyFunction)(Display*, Window);
    static const DestroyFunction xlibDestroy =
        reinterpret_cast<DestroyFunction>(dlsym(RTLD_NEXT, "XDestroyWindow"));
    if (xlibDestroy == NULL) fatalError("no XDestroyWindow in Xlib");
    forgetWindow(display, window);
    return xlibDestroy(display, window);
}

// Every XNextEvent of the process comes here first, as XMapWindow does: a button press that
// reaches freeglut before the menus are made finds them made.
extern "C" int XNextEvent(Display* display, XEvent* event) {
    typedef int (*NextFunction)(Display*, XEvent*);
    static const NextFunction xlibNext =
        reinterpret_cast<NextFunction>(dlsym(RTLD_NEXT, "XNextEvent"));
    if (xlibNext == NULL) fatalError("no XNextEvent in Xlib");
    const int result = xlibNext(display, event);
    if (event->type == ButtonPress && !menusMade) makeWaitingMenus();
    return result;
}
