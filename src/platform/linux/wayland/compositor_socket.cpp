// Whether Wayland can serve this process (compositor_socket.h), as the choice of window system
// asks it (window_system.cpp).
//
// Whether a compositor answers is asked with a connect on its socket, as libwayland would make
// it, so that the choice needs nothing of libwayland: the connection goes to the toolkit's module
// when the program first needs it (toolkit_loader.cpp).
#include "compositor_socket.h"

#include <windows.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "beside_the_program.h"
#include "window_services.h"
#include "window_system.h"

const char waylandToolkitFile[] = "wayland/ostrel-wayland.so";

namespace {

int answering = -1;

// Where libwayland would connect: WAYLAND_DISPLAY (a path, or a name in XDG_RUNTIME_DIR), else
// wayland-0 there; empty when there is no socket at that place, and why. An empty
// WAYLAND_DISPLAY names no socket, for libwayland too: it is how a user asks for X11 in a Wayland
// session.
std::string socketPath(std::string* why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr) name = "wayland-0";
    if (name[0] == '\0') {
        *why = "WAYLAND_DISPLAY is empty";
        return "";
    }
    std::string path = name;
    if (path[0] != '/') {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        if (folder == nullptr || folder[0] != '/') {
            *why = "no XDG_RUNTIME_DIR for " + path;
            return "";
        }
        path = std::string(folder) + "/" + path;
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        *why = "no compositor's socket at " + path;
        return "";
    }
    return path;
}

// The descriptor a compositor that started the program handed over in WAYLAND_SOCKET, taken as
// libwayland takes it: closed to the program's children and no longer named in the environment.
int handedOverSocket() {
    const char* named = std::getenv("WAYLAND_SOCKET");
    if (named == nullptr) return -1;
    char* end = nullptr;
    errno = 0;
    const long descriptor = std::strtol(named, &end, 10);
    unsetenv("WAYLAND_SOCKET");
    if (errno != 0 || end == named || *end != '\0' || descriptor < 0 || descriptor > INT_MAX) {
        return -1;
    }
    const int flags = fcntl(static_cast<int>(descriptor), F_GETFD);
    if (flags < 0 || fcntl(static_cast<int>(descriptor), F_SETFD, flags | FD_CLOEXEC) < 0) return -1;
    return static_cast<int>(descriptor);
}

int connectTo(const std::string& path) {
    sockaddr_un where;
    std::memset(&where, 0, sizeof where);
    where.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof where.sun_path) return -1;
    std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return -1;
    if (connect(connection, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        close(connection);
        return -1;
    }
    return connection;
}

bool toolkitInstalled() {
    const std::string path = besideTheProgram(waylandToolkitFile);
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

// An earlier answer, asked again (the tests of the choice ask it afresh), is let go first.
void letGoOfAnswer() {
    if (answering >= 0) close(answering);
    answering = -1;
}

}  // namespace

Availability waylandAvailable(std::string* why) {
    letGoOfAnswer();
    answering = handedOverSocket();
    std::string where = "the socket WAYLAND_SOCKET handed over";
    if (answering < 0) {
        // A session with no runtime folder, or no socket in it, has no compositor, and the
        // program is an X client without a word.
        const std::string path = socketPath(why);
        if (path.empty()) return Availability::absent;
        answering = connectTo(path);
        if (answering < 0) {
            *why = "no compositor answers at " + path;
            return Availability::absent;
        }
        where = path;
    }
    // Without its toolkit the program can still be an X client where an X display is named;
    // with none, the toolkit's loader says what is missing.
    if (!toolkitInstalled() && displayNamed()) {
        letGoOfAnswer();
        *why = "a compositor answers at " + where + ", but its toolkit " + waylandToolkitFile +
               " is not beside the program";
        return Availability::unusable;
    }
    *why = "a compositor answers at " + where;
    return Availability::here;
}

int takeCompositorConnection() {
    const int connection = &windowSystem() == &waylandWindowSystem ? answering : -1;
    answering = -1;
    return connection;
}
