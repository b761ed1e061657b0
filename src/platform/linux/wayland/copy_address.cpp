// Where a running Wayland copy is found, and whose it is (copy_address.h).
#include "copy_address.h"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

bool copySocketAddress(const std::string& className, sockaddr_un* where, socklen_t* length) {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/') return false;
    const std::string name = className + "@" + folder;
    std::memset(where, 0, sizeof *where);
    where->sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof where->sun_path) return false;
    std::memcpy(where->sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

int listenOnCopySocket(const std::string& className) {
    sockaddr_un where;
    socklen_t length;
    if (!copySocketAddress(className, &where, &length)) return -1;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) return -1;
    if (bind(server, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(server, 8) != 0) {
        close(server);
        return -1;
    }
    return server;
}

bool sameUser(int connection) {
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}
