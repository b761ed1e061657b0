// The user's runtime folder, where the one-copy machinery keeps what no other user may reach: the
// start lock's files (start_lock.h) and the running Wayland copy's socket (wayland/copy_address.h).
//
// A folder counts when XDG_RUNTIME_DIR names it by an absolute path and it is a folder of this
// user's that no one else may enter (as the session manager makes it, mode 0700). Where there is
// none, the program still runs, but without the parts that need it; a Wayland start says so on
// standard error (reportOneCopyProblem), since there two starts can then make two windows.
#ifndef OSTREL_PLATFORM_LINUX_RUNTIME_FOLDER_H
#define OSTREL_PLATFORM_LINUX_RUNTIME_FOLDER_H

#include <string>

// The folder; false with *problem saying why there is none.
bool userRuntimeFolder(std::string* folder, std::string* problem);

// Says on standard error what keeps this start from being sure of one copy, and what follows.
void reportOneCopyProblem(const std::string& problem);

#endif
