// glutCreateWindow on freeglut, and the window it makes (toolkit_window.h).
//
// freeglut maps its window inside glutCreateWindow. The class and the full-screen state have to
// be on the window before that map, when a window manager decides how to frame it, so the map
// (XMapWindow, xlib_calls.cpp) adds them to the window being created before handing over to Xlib.
// It then waits for the window manager to map it, waking one that holds the request without
// acting on it (see waitUntilMapped).
#include "toolkit_window.h"

#include <poll.h>

#include <cerrno>
#include <utility>

#include <X11/Xutil.h>

#include "desktop.h"
#include "full_screen.h"
#include "own_window.h"
#include "toolkit_class.h"
#include "xlib_helpers.h"

extern "C" {
int __real_glutCreateWindow(const char* title);
}

namespace {

const char instanceName[] = "ostrel";

// Set while glutCreateWindow runs: the next window freeglut maps is the one being created.
bool creatingWindow = false;
// Whether the window being created has a TrueColor visual, as freeglut made it.
bool windowInTrueColor = false;
// Whether it covers the screen out of the window manager's hands (full_screen.h).
bool windowUnmanaged = false;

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

}  // namespace

int x11_glutCreateWindow(const char* title) {
    placeNextWindowOverTheScreen();
    creatingWindow = true;
    const int window = __real_glutCreateWindow(title);
    creatingWindow = false;
    return window;
}

bool creatingToolkitWindow() {
    return creatingWindow;
}

bool toolkitWindowUnmanaged(Display* display) {
    windowUnmanaged = coverTheScreenUnmanaged(display);
    return windowUnmanaged;
}

void noteToolkitVisual(Visual* visual) {
    windowInTrueColor = visual != CopyFromParent && visual->c_class == TrueColor;
}

int mapToolkitWindow(Display* display, Window window, int (*xlibMap)(Display*, Window)) {
    describeWindow(display, window);
    watchToolkitWindow(display, window);
    const Time mappedAt = windowUnmanaged ? currentServerTime(display) : CurrentTime;
    const int result = xlibMap(display, window);
    // Once the server has the window and its class, a start beside this one may look for it.
    XSync(display, False);
    setOwnWindow(window);
    waitUntilMapped(display, window);
    if (windowUnmanaged) takeKeyboard(display, window, mappedAt);
    return result;
}
