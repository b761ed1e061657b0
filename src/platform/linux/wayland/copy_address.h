// The socket by which a running Wayland copy is found: a socket file in the user's runtime folder
// (runtime_folder.h), named after the window class. No other user may enter that folder, so no
// other user can take the name first, fill its queue or listen in its place; each end still
// checks that the other is the same user. A copy that was killed leaves the file behind, on which
// nothing answers: a start takes that for no copy, and the next copy puts its own in its place
// (it does so under the session's start lock, start_lock.h, so no running copy's is taken away).
//
// Every step is bounded: a start's connect and send do not wait (a running copy that is stopped,
// or whose queue is full, is one that does not answer), and the running copy reads what a start
// sends for a fifth of a second at most.
//
// The running copy holds it (own_window.h); a start connects to it (find_window.cpp) and asks
// through it for the running window to come forward (foreground.cpp).
#ifndef OSTREL_WAYLAND_COPY_ADDRESS_H
#define OSTREL_WAYLAND_COPY_ADDRESS_H

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

// The socket's address for that class; false with *problem saying why there is none (no runtime
// folder of the user's alone, or a path too long for a socket's name).
bool copySocketAddress(const std::string& className, sockaddr_un* where, socklen_t* length,
                       std::string* problem);

// The running copy's listening socket for that class (non-blocking), in place of a killed copy's,
// or -1 with *problem saying why there is none and what follows, for the user; *problem is empty
// where the user has no runtime folder of their own, which was spoken of as the start looked. The
// Wayland toolkit's copy tells it (own_window.cpp); the KMS toolkit's has no one to tell.
int listenOnCopySocket(const std::string& className, std::string* problem);

// True when the other end of the connection is this user.
bool sameUser(int connection);

#endif
