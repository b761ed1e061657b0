// The start lock's parts, held from a start's lookup until its window exists (start_lock.h).
#include "start_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime_folder.h"

namespace {

// A part of the lock held as a file lock: the locked file and its path, or -1.
//
// The files lie in the user's runtime folder, which is the user's alone, and the start that lets
// a file go removes it. Where there is no such folder (none named, or one that others may enter)
// there are no files, and the display server's part works alone: in a folder everybody shares
// (/tmp) a file would stay behind for every display, and another user could make the name first,
// to hold the lock or to point it elsewhere. A Wayland session, whose Xwayland is what needs this
// machine's part, always has the folder: its display's socket lives there.
struct LockFile {
    int file = -1;
    std::string path;
};

// This machine's part and the session's.
LockFile startFile;
LockFile sessionFile;

// The display server's part, while held: what lets it go.
void (*letGoOfServerPart)() = nullptr;

// The user's runtime folder, if it is a folder of the user's that no one else may enter.
bool privateRuntimeFolder(std::string* folder) {
    std::string problem;
    return userRuntimeFolder(folder, &problem);
}

std::string displayLockPath(const std::string& folder, const std::string& displayName) {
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

// Takes the lock of the file at that path, waiting for it at most until giveUp; the lock stays
// unheld when it cannot be had, which is said on standard error: two starts at once may then make
// two windows.
void lockFile(LockFile* lock, const std::string& path, std::chrono::steady_clock::time_point giveUp) {
    for (;;) {
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (file < 0) {
            reportOneCopyProblem("cannot make the start lock " + path + ": " + std::strerror(errno) +
                                 "; this start goes on without it");
            return;
        }
        while (flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) {
                close(file);
                reportOneCopyProblem(
                    error == EWOULDBLOCK
                        ? "another start still holds the start lock " + path + " after " +
                              std::to_string(startPatience.count()) +
                              " s; this start goes on without it"
                        : "cannot lock " + path + ": " + std::strerror(error) +
                              "; this start goes on without it");
                return;
            }
            poll(nullptr, 0, 10);
        }
        if (stillNamed(file, path)) {
            lock->file = file;
            lock->path = path;
            return;
        }
        close(file);
        if (std::chrono::steady_clock::now() > giveUp) {
            reportOneCopyProblem("the start lock " + path + " kept being taken for " +
                                 std::to_string(startPatience.count()) +
                                 " s; this start goes on without it");
            return;
        }
    }
}

void unlockFile(LockFile* lock) {
    if (lock->file < 0) return;
    // Removed while it is still locked, so that a start waiting for it sees it is gone.
    unlink(lock->path.c_str());
    close(lock->file);
    lock->file = -1;
}

}  // namespace

std::chrono::steady_clock::time_point startGiveUp() {
    static const std::chrono::steady_clock::time_point giveUp =
        std::chrono::steady_clock::now() + startPatience;
    return giveUp;
}

void beginStartLookup(const std::string& displayName, std::chrono::steady_clock::time_point giveUp) {
    std::string folder;
    if (startFile.file >= 0 || letGoOfServerPart != nullptr || !privateRuntimeFolder(&folder)) return;
    lockFile(&startFile, displayLockPath(folder, displayName), giveUp);
}

void beginSessionLookup(std::chrono::steady_clock::time_point giveUp) {
    std::string folder;
    if (sessionFile.file >= 0 || !privateRuntimeFolder(&folder)) return;
    lockFile(&sessionFile, folder + "/.GLUT-ES-start", giveUp);
}

void endSessionLookup() {
    unlockFile(&sessionFile);
}

void endStartLookup() {
    unlockFile(&startFile);
}

void holdStartLock(void (*letGo)()) {
    letGoOfServerPart = letGo;
}

bool startLockHeld() {
    return letGoOfServerPart != nullptr;
}

void releaseStartLock() {
    endSessionLookup();
    endStartLookup();
    if (letGoOfServerPart == nullptr) return;
    void (*letGo)() = letGoOfServerPart;
    letGoOfServerPart = nullptr;
    letGo();
}
