// A touch screen inside the test machine, made through /dev/uinput as a driver would make one (a
// direct-touch device with multitouch slots), which taps once at a place on it: the machine's
// qemu has no touch device of its own.
//   uinput_touch X Y WIDTH HEIGHT PID
// It taps once process PID has the device open (the program took it), and again at every SIGUSR1:
// libinput drops what a device sent before it set the device up, which a tap right after the open
// can be. It ends once that process has ended, or after two minutes.
#include <dirent.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int device = -1;
volatile sig_atomic_t tapsAsked = 0;

void askForTap(int) {
    tapsAsked = tapsAsked + 1;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "uinput_touch: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void emit(int type, int code, int value) {
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.type = static_cast<unsigned short>(type);
    event.code = static_cast<unsigned short>(code);
    event.value = value;
    if (write(device, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) fail("write");
}

void axis(int code, int most) {
    uinput_abs_setup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.code = static_cast<unsigned short>(code);
    setup.absinfo.maximum = most;
    if (ioctl(device, UI_SET_ABSBIT, code) < 0 || ioctl(device, UI_ABS_SETUP, &setup) < 0) fail("UI_ABS_SETUP");
}

// The device's node in /dev/input, from its name in /sys.
std::string eventNode() {
    char name[64] = {0};
    if (ioctl(device, UI_GET_SYSNAME(sizeof name), name) < 0) fail("UI_GET_SYSNAME");
    const std::string folder = std::string("/sys/devices/virtual/input/") + name;
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) fail(folder.c_str());
    std::string node;
    while (dirent* entry = readdir(entries)) {
        if (std::strncmp(entry->d_name, "event", 5) == 0) node = std::string("/dev/input/") + entry->d_name;
    }
    closedir(entries);
    return node;
}

// Whether that process has that file open.
bool openedBy(const std::string& process, const std::string& node) {
    bool found = false;
    const std::string folder = "/proc/" + process + "/fd";
    DIR* files = opendir(folder.c_str());
    if (files == nullptr) return false;
    while (dirent* file = readdir(files)) {
        char target[256];
        const ssize_t length = readlink((folder + "/" + file->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        target[length] = '\0';
        if (node == target) found = true;
    }
    closedir(files);
    return found;
}

// Whether that process is still there and not yet ended (a process that has ended stays a zombie
// until its parent reaps it).
bool running(const std::string& process) {
    FILE* status = std::fopen(("/proc/" + process + "/stat").c_str(), "r");
    if (status == nullptr) return false;
    char line[512] = {0};
    const bool read = std::fgets(line, sizeof line, status) != nullptr;
    std::fclose(status);
    const char* nameEnd = read ? std::strrchr(line, ')') : nullptr;
    return nameEnd != nullptr && nameEnd[1] == ' ' && nameEnd[2] != 'Z' && nameEnd[2] != 'X';
}

bool waitFor(bool wanted, const std::string& process, const std::string& node, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (openedBy(process, node) == wanted) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A finger down and up again, each contact a new tracking id.
void tap(int x, int y) {
    static int contact = 0;
    emit(EV_ABS, ABS_MT_SLOT, 0);
    emit(EV_ABS, ABS_MT_TRACKING_ID, ++contact);
    emit(EV_ABS, ABS_MT_POSITION_X, x);
    emit(EV_ABS, ABS_MT_POSITION_Y, y);
    emit(EV_KEY, BTN_TOUCH, 1);
    emit(EV_ABS, ABS_X, x);
    emit(EV_ABS, ABS_Y, y);
    emit(EV_SYN, SYN_REPORT, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    emit(EV_ABS, ABS_MT_TRACKING_ID, -1);
    emit(EV_KEY, BTN_TOUCH, 0);
    emit(EV_SYN, SYN_REPORT, 0);
    std::printf("tapped at %d, %d\n", x, y);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: uinput_touch X Y WIDTH HEIGHT PID\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const std::string process = argv[5];
    signal(SIGUSR1, askForTap);
    device = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (device < 0) fail("/dev/uinput");
    if (ioctl(device, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(device, UI_SET_KEYBIT, BTN_TOUCH) < 0 ||
        ioctl(device, UI_SET_EVBIT, EV_ABS) < 0 || ioctl(device, UI_SET_PROPBIT, INPUT_PROP_DIRECT) < 0) {
        fail("ioctl");
    }
    axis(ABS_X, width - 1);
    axis(ABS_Y, height - 1);
    axis(ABS_MT_SLOT, 9);
    axis(ABS_MT_TRACKING_ID, 65535);
    axis(ABS_MT_POSITION_X, width - 1);
    axis(ABS_MT_POSITION_Y, height - 1);
    uinput_setup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x1234;
    setup.id.product = 0x5678;
    std::snprintf(setup.name, sizeof setup.name, "Ostrel test touch screen");
    if (ioctl(device, UI_DEV_SETUP, &setup) < 0 || ioctl(device, UI_DEV_CREATE) < 0) fail("UI_DEV_CREATE");
    const std::string node = eventNode();
    std::printf("made %s\n", node.c_str());
    std::fflush(stdout);
    if (!waitFor(true, process, node, 120)) {
        std::fprintf(stderr, "uinput_touch: process %s did not open %s\n", process.c_str(), node.c_str());
        return 1;
    }
    tap(x, y);
    // Again at every SIGUSR1, for as long as the program runs. Not until it lets the device go:
    // libinput may close a device and open it again (as when udev tells of it once more), and on
    // a busy machine the program's next pass, which opens it again, can be seconds away.
    int tapped = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end && running(process)) {
        if (tapsAsked != tapped) {
            tapped = tapsAsked;
            tap(x, y);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ioctl(device, UI_DEV_DESTROY);
    close(device);
    return 0;
}
