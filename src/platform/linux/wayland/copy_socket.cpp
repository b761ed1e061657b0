// The running copy's socket, and a start that looks for it.
#include "copy_socket.h"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "window_system.h"

namespace {

// The handle FindWindowW gives for a Wayland copy: even, as every window handle is, and above
// every X window's (X ids have 29 bits).
const ULONG_PTR waylandCopy = 0xFFFFFFFEUL;

// The running copy a start found, until it is asked to come forward.
int runningCopy = -1;

}  // namespace

bool copySocketAddress(const std::string& className, sockaddr_un* where, socklen_t* length) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/') return false;
    const std::string name = className + "@" + folder;
    std::memset(where, 0, sizeof *where);
    where->sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof where->sun_path) return false;
    std::memcpy(where->sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

int listenOnCopySocket(const std::string& className) {
    sockaddr_un where;
    socklen_t length;
    if (!copySocketAddress(className, &where, &length)) return -1;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) return -1;
    if (bind(server, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(server, 8) != 0) {
        close(server);
        return -1;
    }
    return server;
}

bool sameUser(int connection) {
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}

HWND waylandFindWindow(const std::string& className) {
    sockaddr_un where;
    socklen_t length;
    if (!copySocketAddress(className, &where, &length)) return NULL;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return NULL;
    if (connect(connection, reinterpret_cast<sockaddr*>(&where), length) != 0 || !sameUser(connection)) {
        close(connection);
        return NULL;
    }
    if (runningCopy >= 0) close(runningCopy);
    runningCopy = connection;
    return reinterpret_cast<HWND>(waylandCopy);
}

BOOL waylandSetForegroundWindow(HWND window) {
    if ((reinterpret_cast<ULONG_PTR>(window) & ~static_cast<ULONG_PTR>(1)) != waylandCopy) return FALSE;
    if (runningCopy < 0) return FALSE;
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (token == nullptr || token[0] == '\0') token = std::getenv("DESKTOP_STARTUP_ID");
    std::string line = token != nullptr ? token : "";
    line += "\n";
    // The running copy reads what comes at once; a copy that went meanwhile reads nothing.
    const bool sent = send(runningCopy, line.data(), line.size(), MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(line.size());
    close(runningCopy);
    runningCopy = -1;
    return sent ? TRUE : FALSE;
}
