// FindWindowW on Wayland: a start connects to the running copy's socket (copy_address.h),
// without waiting.
#include "find_window.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "copy_address.h"
#include "runtime_folder.h"
#include "window_system.h"

namespace {

// The running copy a start found, until it is asked to come forward.
int runningCopy = -1;

}  // namespace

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

int takeRunningCopy() {
    const int connection = runningCopy;
    runningCopy = -1;
    return connection;
}
