// The choice of window system, made once for the process.
#include "session.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "window_system.h"

namespace {

wl_display* answering = nullptr;

// Where libwayland will connect: WAYLAND_DISPLAY (a path, or a name in XDG_RUNTIME_DIR), else
// wayland-0 there; empty when there is no socket at that place. An empty WAYLAND_DISPLAY names
// no socket, for libwayland too: it is how a user asks for X11 in a Wayland session.
std::string socketPath() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr) name = "wayland-0";
    if (name[0] == '\0') return "";
    std::string path = name;
    if (path[0] != '/') {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        if (folder == nullptr || folder[0] != '/') return "";
        path = std::string(folder) + "/" + path;
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return "";
    return path;
}

bool compositorAnswers() {
    // libwayland complains on standard error where it finds no runtime folder; a session with
    // none, or no socket in it, has no compositor, and the program is an X client without a word.
    if (std::getenv("WAYLAND_SOCKET") == nullptr && socketPath().empty()) return false;
    answering = wl_display_connect(nullptr);
    return answering != nullptr;
}

}  // namespace

bool onWayland() {
    static const bool answers = compositorAnswers();
    return answers;
}

wl_display* answeringCompositor() {
    return onWayland() ? answering : nullptr;
}
