// Real window managers from Debian, each started on a test's own Xvfb server, and what tests need
// to look at windows the way a desktop arranges them.
#ifndef OSTREL_TESTS_WINDOW_MANAGER_H
#define OSTREL_TESTS_WINDOW_MANAGER_H

#include <X11/Xlib.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "x_session.h"

// One window manager: its name for test output, the command that starts it on a private server,
// whether it follows the freedesktop (EWMH) conventions, and how many windows it puts between the
// root and a client (1: the client is a child of the root).
struct WindowManagerKind {
    const char* name;
    std::vector<std::string> command;
    bool freedesktop;
    int nesting;
};

// The window managers the desktop tests run under.
const std::vector<WindowManagerKind>& windowManagerKinds();
const WindowManagerKind& windowManagerKind(const std::string& name);

// A window manager running on the screen, with a HOME of its own (they write configuration
// there), until the object goes.
class WindowManager {
public:
    // ready: the constructor returns once it manages the screen (ok). heldWhileStarting: it is
    // stopped (SIGSTOP) the moment it has put up its check, before it has gone through the
    // windows already there and into its event loop, and stays so until resume.
    enum class Start { ready, heldWhileStarting };
    WindowManager(const WindowManagerKind& kind, const VirtualScreen& screen,
                  Start start = Start::ready);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once it manages the screen: it holds the root's substructure redirect and, if it is a
    // freedesktop one, has put up _NET_SUPPORTING_WM_CHECK.
    bool ok() const { return ready_; }
    // Why it is not ok: what it said, or what kept it from starting.
    std::string problem() const;
    // True while its process runs.
    bool running() { return process_ != nullptr && process_->running(); }
    // What has become of its process (Process::state), or "not started".
    std::string state() { return process_ != nullptr ? process_->state() : "not started"; }
    const WindowManagerKind& kind() const { return kind_; }
    // Lets a window manager held while starting go on; false once its process is reaped.
    bool resume() { return process_ != nullptr && process_->signal(SIGCONT); }

private:
    const WindowManagerKind& kind_;
    std::string home_;
    std::unique_ptr<Process> process_;
    std::string notStarted_;
    bool ready_ = false;
};

// True while some client holds the root window's substructure redirect, as a window manager does.
bool windowManagerHoldsRoot(const std::string& displayName);

// Windows of that class at any depth below the root, as a window manager reparents them.
std::vector<Window> clientsOfClass(Display* display, const std::string& className);

// Windows with that title at any depth below the root.
std::vector<Window> clientsTitled(Display* display, const std::string& title);

// Every window below the root, one line each, indented by depth: id, class, title and whether it
// is viewable; what a test shows when a window it waits for does not come.
std::string describeWindows(Display* display);

// The managed client windows, bottom of the stacking order first (_NET_CLIENT_LIST_STACKING).
std::vector<Window> stackingClients(Display* display);

#endif
