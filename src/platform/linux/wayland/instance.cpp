// The running copy's socket and the session's start lock.
//
// The socket is in the abstract namespace, named after the window class and the user's runtime
// folder: it goes with the process however that ends, so a copy that was killed leaves nothing
// that a later start could mistake for a running one. Abstract names have no owner, so each end
// checks that the other is the same user. The start lock is a file in the runtime folder, as the
// X11 start's is.
#include "instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client.h"
#include "message_box.h"
#include "window.h"

namespace {

const char socketName[] = "GLUT|ES";
const char lockName[] = "/.GLUT-ES-start";

// How long a start waits for a copy that is starting: one that has no window by then is stuck,
// and this start goes on without it.
const std::chrono::seconds startPatience(10);

int startLock = -1;
int listening = -1;

// Activation requests that wait for their token, one per start that asked without one.
struct TokenRequest {
    wl_surface* surface;
};

std::string runtimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    return folder != nullptr && folder[0] == '/' ? folder : "";
}

// The socket's address; false without a runtime folder (no session to be one copy in).
bool address(sockaddr_un* where, socklen_t* length) {
    const std::string folder = runtimeFolder();
    if (folder.empty()) return false;
    const std::string name = std::string(socketName) + "@" + folder;
    std::memset(where, 0, sizeof *where);
    where->sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof where->sun_path) return false;
    std::memcpy(where->sun_path + 1, name.data(), name.size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

bool sameUser(int connection) {
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == getuid();
}

void tokenDone(void* data, xdg_activation_token_v1* token, const char* name) {
    TokenRequest* request = static_cast<TokenRequest*>(data);
    xdg_activation_v1_activate(client().activation, name, request->surface);
    xdg_activation_token_v1_destroy(token);
    delete request;
}

const xdg_activation_token_v1_listener tokenListener = {tokenDone};

// Asks the compositor to activate the surface: with the token a start was given, or with one
// this copy asks for, naming its latest input (compositors may refuse to activate a window on
// a token that vouches for no user action).
void activate(wl_surface* surface, const std::string& token) {
    Client& c = client();
    if (c.activation == nullptr || surface == nullptr) return;
    if (!token.empty()) {
        xdg_activation_v1_activate(c.activation, token.c_str(), surface);
        return;
    }
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(c.activation);
    xdg_activation_token_v1_add_listener(request, &tokenListener, new TokenRequest{surface});
    if (c.seat != nullptr && c.inputSerial != 0) {
        xdg_activation_token_v1_set_serial(request, c.inputSerial, c.seat);
    }
    xdg_activation_token_v1_set_app_id(request, socketName);
    xdg_activation_token_v1_set_surface(request, surface);
    xdg_activation_token_v1_commit(request);
}

// What a start sent: its token, up to a newline or the end; it writes it at once.
std::string readToken(int connection) {
    std::string token;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    char buffer[256];
    for (;;) {
        pollfd ready = {connection, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            if (std::chrono::steady_clock::now() > giveUp) break;
            continue;
        }
        const ssize_t count = read(connection, buffer, sizeof buffer);
        if (count <= 0) break;
        token.append(buffer, static_cast<size_t>(count));
        if (token.find('\n') != std::string::npos || token.size() > 4096) break;
    }
    const size_t end = token.find('\n');
    if (end != std::string::npos) token.erase(end);
    // A token is printable ASCII; anything else is not one.
    for (char character : token) {
        if (character <= ' ' || character > '~') return "";
    }
    return token;
}

}  // namespace

bool lockSessionStart() {
    if (startLock >= 0) return true;
    const std::string folder = runtimeFolder();
    if (folder.empty()) return false;
    const int file = open((folder + lockName).c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (file < 0) return false;
    const auto giveUp = std::chrono::steady_clock::now() + startPatience;
    while (flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > giveUp) {
            close(file);
            return false;
        }
        poll(nullptr, 0, 10);
    }
    startLock = file;
    return true;
}

void unlockSessionStart() {
    if (startLock < 0) return;
    close(startLock);
    startLock = -1;
}

int connectToRunningCopy() {
    sockaddr_un where;
    socklen_t length;
    if (!address(&where, &length)) return -1;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return -1;
    if (connect(connection, reinterpret_cast<sockaddr*>(&where), length) != 0 || !sameUser(connection)) {
        close(connection);
        return -1;
    }
    return connection;
}

void askToComeForward(int connection) {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (token == nullptr || token[0] == '\0') token = std::getenv("DESKTOP_STARTUP_ID");
    std::string line = token != nullptr ? token : "";
    line += "\n";
    // The running copy reads what comes at once; a copy that went meanwhile reads nothing.
    const ssize_t written = send(connection, line.data(), line.size(), MSG_NOSIGNAL);
    (void)written;
    close(connection);
}

void holdInstanceSocket() {
    sockaddr_un where;
    socklen_t length;
    if (listening < 0 && address(&where, &length)) {
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (server >= 0 && bind(server, reinterpret_cast<sockaddr*>(&where), length) == 0 &&
            listen(server, 8) == 0) {
            listening = server;
        } else if (server >= 0) {
            close(server);
        }
    }
    unlockSessionStart();
}

int instanceDescriptor() {
    return listening;
}

void answerStartsBeside() {
    for (;;) {
        const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        if (!sameUser(connection)) {
            close(connection);
            continue;
        }
        const std::string token = readToken(connection);
        close(connection);
        // The box over the window is what the user must see and answer.
        wl_surface* box = messageBoxSurface();
        activate(box != nullptr ? box : windowSurface(), token);
        wl_display_flush(client().display);
    }
}
