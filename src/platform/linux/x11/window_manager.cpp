// The running window manager's name, and the leftover of one that died (window_manager.h).
//
// A window manager says it runs by naming a window of its own in the root's
// _NET_SUPPORTING_WM_CHECK, and gives its name on that window.
#include "window_manager.h"

#include <X11/Xatom.h>

#include "xlib_helpers.h"

namespace {

const char checkProperty[] = "_NET_SUPPORTING_WM_CHECK";

// The window the root's check names; false when there is none.
bool checkWindow(Display* display, Window* check) {
    unsigned long value = 0;
    if (!longValue(display, DefaultRootWindow(display), checkProperty, XA_WINDOW, &value)) return false;
    *check = static_cast<Window>(value);
    return true;
}

}  // namespace

const char westonWindowManager[] = "Weston WM";
const char wlrootsWindowManager[] = "wlroots wm";

std::string windowManagerName(Display* display) {
    Window check = 0;
    if (!checkWindow(display, &check)) return "";
    XSync(display, False);
    XErrorTrap trap(display);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False), 0, 256,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        name.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return trap.caught() == Success ? name : "";
}

// A window manager that dies leaves the check naming a window that no longer exists, and
// freeglut's start reads a property of that window without catching the error. The leftover
// says nothing true any more, so it goes. The server is grabbed meanwhile, so a window manager
// starting at that moment cannot have its own check taken away.
void clearDeadWindowManagerCheck(Display* display) {
    const Atom property = XInternAtom(display, checkProperty, True);
    if (property == None) return;
    XGrabServer(display);
    Window check = 0;
    if (checkWindow(display, &check)) {
        XSync(display, False);
        XErrorTrap trap(display);
        XWindowAttributes attributes;
        const bool exists = XGetWindowAttributes(display, check, &attributes) != 0;
        if (trap.caught() == BadWindow && !exists) {
            XDeleteProperty(display, DefaultRootWindow(display), property);
        }
    }
    XUngrabServer(display);
    // The connection may stay open, and no other client may wait for it.
    XFlush(display);
}
