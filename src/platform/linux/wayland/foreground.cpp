// SetForegroundWindow on Wayland: the start sends the running copy it found the activation token
// it was given (XDG_ACTIVATION_TOKEN, or DESKTOP_STARTUP_ID), if any, and the copy brings itself
// forward (own_window.h).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "find_window.h"
#include "window_system.h"

BOOL waylandSetForegroundWindow(HWND window) {
    if ((reinterpret_cast<ULONG_PTR>(window) & ~static_cast<ULONG_PTR>(1)) != waylandCopy) return FALSE;
    const int runningCopy = takeRunningCopy();
    if (runningCopy < 0) return FALSE;
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (token == nullptr || token[0] == '\0') token = std::getenv("DESKTOP_STARTUP_ID");
    std::string line = token != nullptr ? token : "";
    line += "\n";
    // The running copy reads what comes at once; a copy that went meanwhile reads nothing.
    const bool sent = send(runningCopy, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                      static_cast<ssize_t>(line.size());
    close(runningCopy);
    return sent ? TRUE : FALSE;
}
