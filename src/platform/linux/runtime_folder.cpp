// The user's runtime folder and the one-copy machinery's word on standard error (runtime_folder.h).
#include "runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Tests XDG_RUNTIME_DIR step by step, the first failure giving *problem its text and leaving
// *folder untouched. The stat result is read for owner and mode only once it has succeeded; any
// group or other bit refuses the folder, so 0700 passes and 0750 does not.
bool userRuntimeFolder(std::string* folder, std::string* problem) {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (named == nullptr || named[0] == '\0') {
        *problem = "XDG_RUNTIME_DIR is not set";
    } else if (named[0] != '/') {
        *problem = "XDG_RUNTIME_DIR (" + std::string(named) + ") is not an absolute path";
    } else if (stat(named, &status) != 0 || !S_ISDIR(status.st_mode)) {
        *problem = "XDG_RUNTIME_DIR (" + std::string(named) + ") is not a folder";
    } else if (status.st_uid != geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *problem = "XDG_RUNTIME_DIR (" + std::string(named) + ") is not this user's alone";
    } else {
        *folder = named;
        return true;
    }
    return false;
}

// Adds the prefix and the line's end itself, so the text comes without either.
void reportOneCopyProblem(const std::string& problem) {
    std::fprintf(stderr, "GLUT|ES: %s\n", problem.c_str());
    std::fflush(stderr);
}
