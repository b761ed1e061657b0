// The running copy's side of its socket.
#include "own_window.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "copy_address.h"

namespace {

// The class of every window the toolkit makes, which names the socket.
const char toolkitClass[] = "GLUT|ES";

int listening = -1;

}  // namespace

void holdCopySocket() {
    if (listening >= 0) return;
    std::string problem;  // there is no one to tell on the console
    listening = listenOnCopySocket(toolkitClass, &problem);
}

int copySocketDescriptor() {
    return listening;
}

void answerStartsBeside() {
    for (;;) {
        const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        // What a start sends (a desktop's activation token) means nothing on the console.
        close(connection);
    }
}
