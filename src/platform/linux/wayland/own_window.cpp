// The running copy's side of its socket (copy_address.h): it holds it, and brings itself forward
// for each start that asks: through xdg_activation_v1, or where the compositor has none, by
// showing its window (or its box) again as the newest.
#include "own_window.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "compositor.h"
#include "copy_address.h"
#include "runtime_folder.h"
#include "toolkit_class.h"

namespace {

int listening = -1;

// Activation requests that wait for their token: the surface each is for.
struct TokenRequest {
    wl_surface* surface;
};

void tokenDone(void* data, xdg_activation_token_v1* token, const char* name) {
    TokenRequest* request = static_cast<TokenRequest*>(data);
    xdg_activation_v1_activate(client().activation, name, request->surface);
    xdg_activation_token_v1_destroy(token);
    delete request;
}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const xdg_activation_token_v1_listener tokenListener = [] {
    xdg_activation_token_v1_listener events = {};
    events.done = tokenDone;
    return events;
}();

// Asks the compositor to activate the surface: with the token a start was given, or with one
// this copy asks for, naming its latest input (compositors may refuse to activate a window on a
// token that vouches for no action of the user's).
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
    xdg_activation_token_v1_set_app_id(request, toolkitClass);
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

void holdCopySocket() {
    if (listening >= 0) return;
    std::string problem;
    listening = listenOnCopySocket(toolkitClass, &problem);
    if (listening < 0 && !problem.empty()) reportOneCopyProblem(problem);
}

int copySocketDescriptor() {
    return listening;
}

void answerStartsBeside(wl_surface* front, void (*showAgain)()) {
    for (;;) {
        const int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        if (!sameUser(connection)) {
            close(connection);
            continue;
        }
        const std::string token = readToken(connection);
        close(connection);
        // A compositor with no activation (a kiosk shell) shows the newest window: the surface
        // is made its newest.
        if (client().activation == nullptr) {
            if (showAgain != nullptr) showAgain();
        } else {
            activate(front, token);
        }
        wl_display_flush(client().display);
    }
}
