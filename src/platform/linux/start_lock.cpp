// The start lock's two parts, held from a start's lookup until its window exists (start_lock.h).
#include "start_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// This machine's part: the locked file and its path, or -1.
//
// The file lies in the user's runtime folder, which is the user's alone, and the start that lets
// it go removes it. Where there is no such folder (none named, or one that others may write in)
// there is no file, and the display server's part works alone: in a folder everybody shares
// (/tmp) a file would stay behind for every display, and another user could make the name first,
// to hold the lock or to point it elsewhere. A Wayland session, whose Xwayland is what needs this
// part, always has the folder: its display's socket lives there.
int startFile = -1;
std::string startFilePath;

// The display server's part, while held: what lets it go.
void (*letGoOfServerPart)() = nullptr;

// The user's runtime folder, if it is a folder of the user's that no one else may enter.
bool privateRuntimeFolder(std::string* folder) {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (named == nullptr || named[0] != '/' || stat(named, &status) != 0) return false;
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return false;
    }
    *folder = named;
    return true;
}

std::string lockPath(const std::string& folder, const std::string& displayName) {
    std::string path = folder + "/.GLUT-ES-start-";
    for (const char c : displayName) path += (c == '/' ? '_' : c);
    return path;
}

// Whether the open file is still the one the path names: a start that let go removed it, and a
// lock on a removed file keeps no one out.
bool stillNamed(int file, const std::string& path) {
    struct stat opened, named;
    return fstat(file, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Waits at most until giveUp for the lock on the file of that path; -1 when it cannot be had.
int lockStartFile(const std::string& path, std::chrono::steady_clock::time_point giveUp) {
    for (;;) {
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (file < 0) return -1;
        while (flock(file, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) {
                close(file);
                return -1;
            }
            poll(nullptr, 0, 10);
        }
        if (stillNamed(file, path)) return file;
        close(file);
        if (std::chrono::steady_clock::now() > giveUp) return -1;
    }
}

}  // namespace

void beginStartLookup(const std::string& displayName, std::chrono::steady_clock::time_point giveUp) {
    std::string folder;
    if (startFile >= 0 || letGoOfServerPart != nullptr || !privateRuntimeFolder(&folder)) return;
    startFilePath = lockPath(folder, displayName);
    startFile = lockStartFile(startFilePath, giveUp);
}

void endStartLookup() {
    if (startFile < 0) return;
    // Removed while it is still locked, so that a start waiting for it sees it is gone.
    unlink(startFilePath.c_str());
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
