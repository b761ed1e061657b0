// What the fixtures need of Linux itself: where the running test executable lies and what it
// holds open, read from /proc, and the special files a folder may hold.
#include "tga_files.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdexcept>

std::string executablePath() {
    char path[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) throw std::runtime_error("cannot read /proc/self/exe");
    return std::string(path, static_cast<size_t>(length));
}

std::string programFolder() {
    const std::string path = executablePath();
    // Adding 1 keeps the slash: "/a/b/test" gives "/a/b/", ready for a file name to be appended.
    return path.substr(0, path.rfind('/') + 1);
}

int openFileCount() {
    // The count takes in the "." and ".." entries and the descriptor that opendir itself holds, so
    // it means something as a difference between two calls. A failed opendir gives -1.
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
    return count;
}

bool makeNotAFile(const std::string& path, NotAFile kind) {
    switch (kind) {
    case NotAFile::fifo: return mkfifo(path.c_str(), 0644) == 0;
    case NotAFile::directory: return mkdir(path.c_str(), 0755) == 0;
    case NotAFile::device: return symlink("/dev/null", path.c_str()) == 0;
    case NotAFile::socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // A path that fills sun_path would leave no room for the closing zero, which comes from
        // the zeroed structure.
        if (path.size() >= sizeof address.sun_path) return false;
        path.copy(address.sun_path, path.size());
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        if (listening < 0) return false;
        const bool bound = bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // bind has already made the name in the folder, and closing the descriptor does not remove
        // it.
        close(listening);
        return bound;
    }
    }
    return false;
}
