// libseat, where a seat manager runs.
//
// A seat is asked for only where one of the managers the program knows is there: seatd's socket
// (/run/seatd.sock) or a logind session (XDG_SESSION_ID). libseat would otherwise start a seat
// manager of its own inside a root process, which takes the virtual terminal over; the program
// run by root, or by a user in the video and input groups, opens the devices itself instead.
//
// The seat manager takes the devices away (the display's mastership, the input devices) before
// it says the seat is going; what the program asks of them in between is refused, and the
// toolkit asks here whether that is why. A seat manager that ends while the seat is away would
// never give the devices back: that is the toolkit's fatal error, not a wait without end.
#include "seat.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

// libseat.h declares C functions without saying so to C++.
extern "C" {
#include <libseat.h>
}

#include "toolkit_error.h"

namespace {

// How long the seat manager may take to give the seat at the start.
const int seatPatienceMs = 10000;
// How long it may take to say it took the devices, after it took them: it says so at once, but a
// loaded machine may run it late.
const std::chrono::seconds takingPatience(10);

struct State {
    libseat* seat = nullptr;
    bool active = false;
    bool lost = false;  // the seat manager's connection ended
    unsigned departures = 0, returns = 0;
    std::map<int, int> devices;  // descriptor, the seat manager's device id
    void (*away)() = nullptr;
    void (*back)() = nullptr;
} seat;

void enabled(libseat*, void*) {
    seat.active = true;
    ++seat.returns;
    if (seat.back != nullptr) seat.back();
}

void disabled(libseat* which, void*) {
    if (seat.away != nullptr) seat.away();
    seat.active = false;
    ++seat.departures;
    libseat_disable_seat(which);
}

libseat_seat_listener listener = {enabled, disabled};

// The seat manager's connection ended. Its descriptor, which would always be ready now, is
// watched no more. With the seat, the program keeps the devices it has; away, it has none and
// could have none again.
void connectionEnded() {
    seat.lost = true;
    if (!seat.active) kmsFatalError("the seat manager ended while another virtual terminal showed");
}

bool managerRuns() {
    if (access("/run/seatd.sock", F_OK) == 0) return true;
    const char* session = std::getenv("XDG_SESSION_ID");
    return session != nullptr && session[0] != '\0' && access("/run/systemd/seats", F_OK) == 0;
}

}  // namespace

bool openSeat() {
    if (seat.seat != nullptr) return true;
    if (!managerRuns()) return false;
    libseat_set_log_level(LIBSEAT_LOG_LEVEL_SILENT);
    seat.seat = libseat_open_seat(&listener, nullptr);
    if (seat.seat == nullptr) return false;
    for (int waited = 0; !seat.active && waited < seatPatienceMs; waited += 100) {
        if (libseat_dispatch(seat.seat, 100) < 0) break;
    }
    if (!seat.active) {
        libseat_close_seat(seat.seat);
        seat.seat = nullptr;
        return false;
    }
    return true;
}

bool onManagedSeat() {
    return seat.seat != nullptr;
}

int openDevice(const char* path, int flags) {
    if (seat.seat == nullptr) {
        const int device = open(path, flags | O_CLOEXEC);
        return device >= 0 ? device : -errno;
    }
    int device = -1;
    const int id = libseat_open_device(seat.seat, path, &device);
    if (id < 0) return errno != 0 ? -errno : -EACCES;
    seat.devices[device] = id;
    return device;
}

void closeDevice(int device) {
    const auto known = seat.devices.find(device);
    if (known != seat.devices.end()) {
        libseat_close_device(seat.seat, known->second);
        seat.devices.erase(known);
    }
    close(device);
}

void setSeatHandlers(void (*away)(), void (*back)()) {
    seat.away = away;
    seat.back = back;
}

bool seatActive() {
    return seat.seat == nullptr || seat.active;
}

unsigned seatReturns() {
    return seat.returns;
}

bool seatTakenAway(int error) {
    if (seat.seat == nullptr || seat.lost || (error != EACCES && error != EPERM)) return false;
    const unsigned before = seat.departures;
    const auto giveUp = std::chrono::steady_clock::now() + takingPatience;
    bool connected = true;
    while (connected && seat.active && seat.departures == before && std::chrono::steady_clock::now() < giveUp) {
        connected = libseat_dispatch(seat.seat, 100) >= 0;
    }
    // It may also end while the program answers its word (the seat manager stopped meanwhile),
    // or before it said anything: the refusal shows it took the devices all the same, and with
    // it gone no one gives them back.
    if (!connected || libseat_get_fd(seat.seat) < 0) {
        seat.active = false;
        connectionEnded();
    }
    // Gone, or gone and already back (a quick switch there and back): either way the refused
    // call's picture is not on the screen, and the loop carries on from what the seat is now.
    return seat.departures != before || !seat.active;
}

void switchToTerminal(int terminal) {
    if (seat.seat != nullptr && !seat.lost && seat.active) libseat_switch_session(seat.seat, terminal);
}

int seatDescriptor() {
    return seat.seat != nullptr && !seat.lost ? libseat_get_fd(seat.seat) : -1;
}

void handleSeat() {
    if (seat.seat == nullptr || seat.lost) return;
    const bool dispatched = libseat_dispatch(seat.seat, 0) >= 0;
    // libseat sees the end of its connection only when it waits for it; a look that waits for
    // nothing finds it hung up.
    pollfd connection = {libseat_get_fd(seat.seat), POLLIN, 0};
    const bool hungUp = connection.fd < 0 ||
                        (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLERR)) != 0);
    if (!dispatched || hungUp) connectionEnded();
}
