// The start lock's two parts, held from a start's lookup until its window exists (start_lock.h).
#include "start_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// This machine's part: the locked file, or -1.
int startFile = -1;

// The display server's part, while held: what lets it go.
void (*letGoOfServerPart)() = nullptr;

std::string startFilePath(const std::string& displayName) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    std::string path = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
    path += "/.GLUT-ES-start-";
    for (const char c : displayName) path += (c == '/' ? '_' : c);
    return path;
}

// Waits at most until giveUp for the lock; -1 when it cannot be had.
int lockStartFile(const std::string& displayName, std::chrono::steady_clock::time_point giveUp) {
    const int file = open(startFilePath(displayName).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (file < 0) return -1;
    while (flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) {
            close(file);
            return -1;
        }
        poll(nullptr, 0, 10);
    }
    return file;
}

}  // namespace

void beginStartLookup(const std::string& displayName, std::chrono::steady_clock::time_point giveUp) {
    if (startFile < 0 && letGoOfServerPart == nullptr) startFile = lockStartFile(displayName, giveUp);
}

void endStartLookup() {
    if (startFile < 0) return;
    close(startFile);
    startFile = -1;
}

void holdStartLock(void (*letGo)()) {
    letGoOfServerPart = letGo;
}

bool startLockHeld() {
    return letGoOfServerPart != nullptr;
}

void releaseStartLock() {
    endStartLookup();
    if (letGoOfServerPart == nullptr) return;
    void (*letGo)() = letGoOfServerPart;
    letGoOfServerPart = nullptr;
    letGo();
}
