// Where the running test executable lies, and what it holds open, read from Linux's /proc.
#include "tga_files.h"

#include <dirent.h>
#include <unistd.h>

#include <stdexcept>

std::string executablePath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) throw std::runtime_error("cannot read /proc/self/exe");
    return std::string(path, static_cast<size_t>(length));
}

std::string programFolder() {
    const std::string path = executablePath();
    return path.substr(0, path.rfind('/') + 1);
}

int openFileCount() {
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
    return count;
}
