// The running copy's socket, and a start that looks for it.
#include "copy_socket.h"

#include <unistd.h>

#include <cerrno>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime_folder.h"
#include "window_system.h"

namespace {

// The handle FindWindowW gives for a Wayland copy: even, as every window handle is, and above
// every X window's (X ids have 29 bits).
const ULONG_PTR waylandCopy = 0xFFFFFFFEUL;

// The running copy a start found, until it is asked to come forward.
int runningCopy = -1;

}  // namespace

bool copySocketAddress(const std::string& className, sockaddr_un* where, socklen_t* length,
                       std::string* problem) {
    std::string folder;
    if (!userRuntimeFolder(&folder, problem)) return false;
    std::string path = folder + "/.";
    for (const char c : className) path += (c == '|' || c == '/' ? '-' : c);
    path += "-copy";
    std::memset(where, 0, sizeof *where);
    where->sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof where->sun_path) {
        *problem = "the running copy's socket " + path + " has a path too long for a socket";
        return false;
    }
    std::memcpy(where->sun_path, path.data(), path.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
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
    std::string problem;
    if (!copySocketAddress(className, &where, &length, &problem)) return NULL;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection < 0) return NULL;
    // A local socket's connect does not wait: it is taken into the listener's queue at once, or
    // refused (no one listens), or the queue is full.
    if (connect(connection, reinterpret_cast<sockaddr*>(&where), length) != 0) {
        const int error = errno;
        close(connection);
        if (error != EAGAIN) return NULL;
        // A copy holds the socket but takes no one in (it is stopped, or busy): it runs, so this
        // start makes no second one, and cannot ask it to come forward.
        reportOneCopyProblem(std::string("the running copy does not answer on ") + where.sun_path +
                             "; this start ends without bringing it forward");
        if (runningCopy >= 0) close(runningCopy);
        runningCopy = -1;
        return reinterpret_cast<HWND>(waylandCopy);
    }
    if (!sameUser(connection)) {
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
    const bool sent = send(runningCopy, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                      static_cast<ssize_t>(line.size());
    close(runningCopy);
    runningCopy = -1;
    return sent ? TRUE : FALSE;
}
