// The socket by which a running Wayland copy is found: in the abstract namespace, named after the
// window class and the user's runtime folder, so it goes with the process however that ends and a
// copy that was killed leaves nothing a later start could mistake for a running one. Abstract
// names have no owner, so each end checks that the other is the same user.
//
// The start's side is here too: waylandFindWindow and waylandSetForegroundWindow
// (window_system.h) connect to the socket and send the running copy the activation token this
// start was given (XDG_ACTIVATION_TOKEN, or DESKTOP_STARTUP_ID), if any.
#ifndef OSTREL_WAYLAND_COPY_SOCKET_H
#define OSTREL_WAYLAND_COPY_SOCKET_H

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
