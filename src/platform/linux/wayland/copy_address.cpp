// Where a running Wayland copy is found, and whose it is (copy_address.h).
#include "copy_address.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "runtime_folder.h"

bool copySocketAddress(const std::string& className, sockaddr_un* where, socklen_t* length,
                       std::string* problem) {
    std::string folder;
    if (!userRuntimeFolder(&folder, problem)) return false;
    std::string path = folder + "/.";
    for (const char c : className) path += (c == '|' || c == '/' ? '-' : c);
    path += "-copy";
    std::memset(where, 0, sizeof *where);
    where->sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof where->sun_path) {
        *problem = "the running copy's socket " + path + " has a path too long for a socket";
        return false;
    }
    std::memcpy(where->sun_path, path.data(), path.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

int listenOnCopySocket(const std::string& className, std::string* problem) {
    sockaddr_un where;
    socklen_t length;
    if (!copySocketAddress(className, &where, &length, problem)) {
        std::string folder, noFolder;
        if (!userRuntimeFolder(&folder, &noFolder)) {
            problem->clear();
        } else {
            *problem += ": a start beside this copy will not find it";
        }
        return -1;
    }
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A file left there is a killed copy's: a running copy's would have been found, and this
    // start holds the session's start lock, which keeps every other start from making one now.
    if (server >= 0) unlink(where.sun_path);
    if (server >= 0 && bind(server, reinterpret_cast<sockaddr*>(&where), length) == 0 &&
        listen(server, 8) == 0) {
        return server;
    }
    *problem = std::string("cannot listen on ") + where.sun_path + ": " + std::strerror(errno) +
               "; a start beside this copy will not find it";
    if (server >= 0) close(server);
    return -1;
}

bool sameUser(int connection) {
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}
