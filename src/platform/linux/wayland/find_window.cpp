// FindWindowW on Wayland: a start connects to the running copy's socket (copy_address.h).
#include "find_window.h"

#include <unistd.h>

#include <string>

#include "copy_address.h"
#include "window_system.h"

namespace {

// The running copy a start found, until it is asked to come forward.
int runningCopy = -1;

}  // namespace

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

int takeRunningCopy() {
    const int connection = runningCopy;
    runningCopy = -1;
    return connection;
}
