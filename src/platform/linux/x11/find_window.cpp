// FindWindowW on the X display: the first top-level window of a class, at any depth below the
// root, found in the same step as the start lock (start_lock.h) when there is none.
//
// A lookup that finds no window takes the class's start selection, under a server grab so that
// no other lookup comes between the look and the taking, and hands it to the start lock; the
// process holds it until its toolkit has made the window, gives up making one, or ends, when the
// server lets it go by itself. A lookup that finds the selection held waits until it is let go,
// then looks again.
#include <poll.h>

#include <chrono>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "runtime_folder.h"
#include "service_connection.h"
#include "start_lock.h"
#include "window_handle.h"
#include "window_services.h"
#include "window_tree.h"

namespace {

// The class part of WM_CLASS; false for a window without one.
bool windowClass(Display* display, Window window, std::string* className) {
    XClassHint hint = {nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool named = hint.res_class != nullptr;
    if (named) *className = hint.res_class;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return named;
}

// The selection is held by a window that is never shown.
Window takeSelection(Display* display, Atom selection) {
    const Window holder = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                        InputOnly, CopyFromParent, 0, nullptr);
    XSetSelectionOwner(display, selection, holder, CurrentTime);
    return holder;
}

// Returns when the window is destroyed, or after a tenth of a second: whoever held it may have
// gone before this connection could hear of it.
void awaitDestruction(Display* display, Window window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd ready = {ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

HWND x11FindWindow(const std::string& wanted) {
    ServiceConnection connection;
    Display* display = connection.display();
    if (display == nullptr) return nullptr;
    const std::string startSelection = wanted + "_START";
    const auto ofClass = [&](Window candidate) {
        std::string name;
        return windowClass(display, candidate, &name) && name == wanted;
    };
    // The same limit as the session's part: the start waits startPatience in all.
    const auto giveUp = startGiveUp();
    beginStartLookup(DisplayString(display), giveUp);
    for (;;) {
        // Under the grab no other client's request comes between the look and the taking.
        XGrabServer(display);
        const Window window = findWindow(display, ofClass);
        Window startingCopy = None;
        Window holder = None;
        if (window == 0 && !startLockHeld()) {
            const Atom starting = XInternAtom(display, startSelection.c_str(), False);
            startingCopy = XGetSelectionOwner(display, starting);
            if (startingCopy == None) {
                holder = takeSelection(display, starting);
            } else {
                XSelectInput(display, startingCopy, StructureNotifyMask);
            }
        }
        XUngrabServer(display);
        XFlush(display);
        if (window != 0) {
            endStartLookup();
            connection.keepFor(window);
            return handleOf(window);
        }
        if (holder != None) connection.holdStartSelection(holder);
        if (startingCopy == None) return nullptr;
        // Another copy is starting: its window will be there in a moment.
        if (std::chrono::steady_clock::now() > giveUp) {
            endStartLookup();
            reportOneCopyProblem("another start on " + std::string(DisplayString(display)) +
                                 " still has no window after " + std::to_string(startPatience.count()) +
                                 " s; this start goes on as if there were none");
            return nullptr;
        }
        awaitDestruction(display, startingCopy);
    }
}
