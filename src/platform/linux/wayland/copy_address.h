// The socket by which a running Wayland copy is found: in the abstract namespace, named after the
// window class and the user's runtime folder, so it goes with the process however that ends and a
// copy that was killed leaves nothing a later start could mistake for a running one. Abstract
// names have no owner, so each end checks that the other is the same user.
//
// The running copy holds it (own_window.h); a start connects to it (find_window.cpp) and asks
// through it for the running window to come forward (foreground.cpp).
#ifndef OSTREL_WAYLAND_COPY_ADDRESS_H
#define OSTREL_WAYLAND_COPY_ADDRESS_H

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

// The socket's address for that class; false without a runtime folder (no session to be one
// copy in).
bool copySocketAddress(const std::string& className, sockaddr_un* where, socklen_t* length);

// The running copy's listening socket for that class (non-blocking), or -1 where there is no
// session or a copy holds it already.
int listenOnCopySocket(const std::string& className);

// True when the other end of the connection is this user.
bool sameUser(int connection);

#endif
