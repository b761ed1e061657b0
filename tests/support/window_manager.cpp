#include "window_manager.h"

#include <X11/Xatom.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace {

// name, command, freedesktop conventions, levels from the root to a client
const std::vector<WindowManagerKind> kinds = {
    {"openbox", {"openbox", "--sm-disable"}, true, 2},
    {"icewm", {"icewm"}, true, 3},
    {"fluxbox", {"fluxbox"}, true, 2},
    {"xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off"}, true, 2},
    {"twm", {"twm"}, false, 2},
};

// The window _NET_SUPPORTING_WM_CHECK on the root names, if that window exists.
bool supportingCheckPresent(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        XWindowAttributes attributes;
        present = XGetWindowAttributes(display, *reinterpret_cast<Window*>(data), &attributes);
    }
    if (data != nullptr) XFree(data);
    return present;
}

void collectWhere(Display* display, Window window, const std::function<bool(Window)>& wanted,
                  std::vector<Window>* found) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        if (wanted(children[i])) found->push_back(children[i]);
        collectWhere(display, children[i], wanted, found);
    }
    if (children != nullptr) XFree(children);
}

// The program's full path, searched for on PATH as a shell would; empty when it is not there.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

void describeBelow(Display* display, Window window, int depth, std::string* text) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", children[i]);
        *text += std::string(static_cast<size_t>(depth) * 2, ' ') + id + " \"" +
                 windowClass(display, children[i]) + "\" \"" + windowTitle(display, children[i]) +
                 "\"" + (viewable(display, children[i]) ? " viewable" : "") + "\n";
        describeBelow(display, children[i], depth + 1, text);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

const std::vector<WindowManagerKind>& windowManagerKinds() {
    return kinds;
}

const WindowManagerKind& windowManagerKind(const std::string& name) {
    for (const WindowManagerKind& kind : kinds) {
        if (name == kind.name) return kind;
    }
    throw std::invalid_argument("no window manager called " + name);
}

bool windowManagerHoldsRoot(const std::string& displayName) {
    // Asks, rather than trying to take the redirect: a probe that held it for a moment would
    // make a window manager starting in that moment give up.
    Display* probe = XOpenDisplay(displayName.c_str());
    if (probe == nullptr) return false;
    XWindowAttributes attributes;
    const bool held = XGetWindowAttributes(probe, DefaultRootWindow(probe), &attributes) &&
                      (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(probe);
    return held;
}

WindowManager::WindowManager(const WindowManagerKind& kind, const VirtualScreen& screen,
                             Start start)
    : kind_(kind) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        notStarted_ = "no temporary folder: " + error.message();
        return;
    }
    std::string pattern = (base / "ostrel-wm-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) {
        notStarted_ = "cannot make a HOME for it: " + std::string(std::strerror(errno));
        return;
    }
    home_ = pattern;
    const std::string program = onPath(kind.command.front());
    if (program.empty()) {
        notStarted_ = kind.command.front() + " is not on the PATH";
        return;
    }
    std::vector<std::string> arguments(kind.command.begin() + 1, kind.command.end());
    // A HOME of its own for what it writes; and no accessibility bus, which a GTK window manager
    // would otherwise start, to outlive it.
    process_ = std::make_unique<Process>(
        program, arguments, screen.name(),
        std::vector<std::string>{"HOME=" + home_, "NO_AT_BRIDGE=1"});
    if (start == Start::heldWhileStarting) {
        // A freedesktop manager puts up its check just after taking the redirect, and only then
        // loads its settings and looks at the windows there, so the check is looked for as
        // often as can be. The redirect is asked for afterwards: it is held by then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool checked = false;
        while (!(checked = supportingCheckPresent(screen.display())) &&
               std::chrono::steady_clock::now() < deadline && process_->running()) {
        }
        ready_ = checked && process_->signal(SIGSTOP) && windowManagerHoldsRoot(screen.name());
        return;
    }
    ready_ = waitUntil(20, [&] {
        return windowManagerHoldsRoot(screen.name()) &&
               (!kind.freedesktop || supportingCheckPresent(screen.display()));
    });
}

std::string WindowManager::problem() const {
    return process_ != nullptr ? process_->output() : notStarted_;
}

WindowManager::~WindowManager() {
    try {
        resume();  // a held one would not end on SIGTERM
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    process_.reset();
    if (!home_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(home_, error);
    }
}

std::vector<Window> clientsOfClass(Display* display, const std::string& className) {
    std::vector<Window> found;
    collectWhere(display, DefaultRootWindow(display),
                 [&](Window window) { return windowClass(display, window) == className; }, &found);
    return found;
}

std::vector<Window> clientsTitled(Display* display, const std::string& title) {
    std::vector<Window> found;
    collectWhere(display, DefaultRootWindow(display),
                 [&](Window window) { return windowTitle(display, window) == title; }, &found);
    return found;
}

std::string describeWindows(Display* display) {
    std::string text;
    describeBelow(display, DefaultRootWindow(display), 0, &text);
    return text;
}

std::vector<Window> stackingClients(Display* display) {
    const Atom list = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<Window> clients;
    if (XGetWindowProperty(display, DefaultRootWindow(display), list, 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success && data != nullptr) {
        const Window* windows = reinterpret_cast<Window*>(data);
        clients.assign(windows, windows + count);
    }
    if (data != nullptr) XFree(data);
    return clients;
}
