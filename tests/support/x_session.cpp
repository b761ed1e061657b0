#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "scene_reference.h"

#ifndef OSTREL_PROGRAM
#error "OSTREL_PROGRAM names the built program"
#endif

extern char** environ;

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool waitUntil(double seconds, const std::function<bool()>& condition) {
    const double end = now() + seconds;
    for (;;) {
        const bool late = now() > end;
        if (condition()) return true;
        if (late) return false;
        sleepFor(0.02);
    }
}

namespace {

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

std::string makeTemporaryFolder() {
    char pattern[] = "/tmp/ostrel-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void copyFile(const std::string& from, const std::string& to, mode_t mode) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(to.c_str(), mode);
}

}  // namespace

VirtualScreen::VirtualScreen(int width, int height) : width_(width), height_(height) {
    // Display numbers from this process's id, far above those servers pick for themselves: tests
    // running side by side never meet, and a number is not reused while a server on it is
    // still shutting down. Xvfb writes the number back through -displayfd once it accepts
    // connections, or exits when the number is taken after all.
    static int serial = 0;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int attempt = 0; attempt < 8 && display_ == nullptr; ++attempt) {
        const int number = 1000 + (static_cast<int>(getpid()) * 8 + serial++) % 30000;
        int ready[2];
        if (pipe(ready) != 0) return;
        server_ = fork();
        if (server_ == 0) {
            dup2(ready[1], 3);
            if (ready[0] != 3) close(ready[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string name = ":" + std::to_string(number);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char answer[32] = {0};
        const ssize_t got = read(ready[0], answer, sizeof answer - 1);
        close(ready[0]);
        if (got <= 0) {
            waitpid(server_, nullptr, 0);
            server_ = -1;
            continue;
        }
        name_ = ":" + std::to_string(number);
        display_ = XOpenDisplay(name_.c_str());
    }
    if (display_ != nullptr) XSetErrorHandler(ignoreErrors);
}

VirtualScreen::~VirtualScreen() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
}

ProgramFolder::ProgramFolder(const std::string& folderName) {
    root_ = makeTemporaryFolder();
    path_ = root_ + "/" + folderName;
    mkdir(path_.c_str(), 0755);
    copyFile(OSTREL_PROGRAM, program(), 0755);
}

ProgramFolder::~ProgramFolder() {
    const std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root_.c_str());
}

void ProgramFolder::placeImages(const std::optional<Picture>& base,
                                const std::optional<Picture>& overlay) {
    if (base) writeFile(path_ + "/vurn.tga", encodeTga(*base));
    if (overlay) writeFile(path_ + "/rockchecker.tga", encodeTga(*overlay));
}

Process::Process(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::string& displayName,
                 const std::vector<std::string>& extraEnvironment) {
    char pattern[] = "/tmp/ostrel-output-XXXXXX";
    const int output = mkstemp(pattern);
    outputPath_ = pattern;
    std::vector<std::string> environment;
    const auto replaced = [&extraEnvironment](const char* variable) {
        for (const std::string& extra : extraEnvironment) {
            const size_t name = extra.find('=') + 1;
            if (std::strncmp(variable, extra.c_str(), name) == 0) return true;
        }
        return false;
    };
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) == 0) continue;
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0) continue;
        if (replaced(*variable)) continue;
        environment.push_back(*variable);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // Mesa unloads its driver when freeglut destroys the context on the way out, so whatever the
    // driver held shows as leaks of an unknown module that no suppression can name. The
    // program's own allocations are leak-checked where the unit tests run them; here the
    // sanitizers look for every other fault.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                          ":detect_leaks=0");
    if (!displayName.empty()) environment.push_back("DISPLAY=" + displayName);
    std::vector<char*> argv = {const_cast<char*>(executable.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(&variable[0]);
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        dup2(output, 1);
        dup2(output, 2);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        execve(executable.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(output);
}

Process::~Process() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitExit(5);
    }
    std::remove(outputPath_.c_str());
}

std::optional<int> Process::waitExit(double seconds) {
    const double end = now() + seconds;
    while (!status_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (now() > end) break;
        sleepFor(0.01);
    }
    return status_;
}

bool Process::running() {
    return !waitExit(0);
}

std::string Process::output() const {
    std::ifstream in(outputPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Process::waitForOutput(const std::string& text, double seconds) const {
    const double end = now() + seconds;
    while (output().find(text) == std::string::npos) {
        if (now() > end) return false;
        sleepFor(0.02);
    }
    return true;
}

std::string sanitizerReport(const std::string& output) {
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        const size_t at = output.find(marker);
        if (at != std::string::npos) return output.substr(at, 2000);
    }
    return "";
}

std::vector<Window> topLevelWindows(Display* display) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        if (children != nullptr) XFree(children);
    }
    return windows;
}

std::string windowClass(Display* display, Window window) {
    XClassHint hint = {nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint)) return "";
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return name;
}

std::string windowTitle(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success && data != nullptr && count > 0) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Geometry geometry(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return {0, 0, 0, 0};
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::vector<Window> windowsOfClass(Display* display, const std::string& className) {
    std::vector<Window> found;
    for (Window window : topLevelWindows(display)) {
        if (windowClass(display, window) == className) found.push_back(window);
    }
    return found;
}

std::optional<Window> waitForWindowOfClass(Display* display, const std::string& className,
                                           double seconds) {
    const double end = now() + seconds;
    do {
        for (Window window : windowsOfClass(display, className)) {
            if (viewable(display, window)) return window;
        }
        sleepFor(0.02);
    } while (now() < end);
    return std::nullopt;
}

std::optional<Window> waitForWindowTitled(Display* display, const std::string& title,
                                          double seconds) {
    const double end = now() + seconds;
    do {
        for (Window window : topLevelWindows(display)) {
            if (viewable(display, window) && windowTitle(display, window) == title) {
                return window;
            }
        }
        sleepFor(0.02);
    } while (now() < end);
    return std::nullopt;
}

std::vector<uint8_t> captureWindow(Display* display, Window window, int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* out = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<uint8_t>(pixel & image->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return rgba;
}

std::vector<float> scrollOffsets() {
    std::vector<float> offsets;
    float offset = 0;
    for (int step = 0; step < 10; ++step) {
        offsets.push_back(offset);
        offset = offset + 0.1f;
        if (offset > 1.0f) offset = 0;
    }
    return offsets;
}

int matchingOffset(const std::vector<uint8_t>& frame, const Picture& base, const Picture& overlay,
                   int width, int height, std::string* report) {
    const std::vector<float> offsets = scrollOffsets();
    size_t shortest = std::string::npos;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const std::string failures = compareFrame(frame, base, overlay, offsets[i], width, height, 5);
        if (failures.empty()) return static_cast<int>(i);
        if (report != nullptr && failures.size() < shortest) {
            shortest = failures.size();
            *report = "closest offset " + std::to_string(offsets[i]) + ":\n" + failures;
        }
    }
    return -1;
}

void pressKey(Display* display, unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
}

void movePointer(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XFlush(display);
}

void click(Display* display, int x, int y) {
    movePointer(display, x, y);
    sleepFor(0.05);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    sleepFor(0.05);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}

void requestClose(Display* display, Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Window createWindow(Display* display, const std::string& className, int width, int height) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0x808080);
    std::string name = "test-helper";
    XClassHint hint = {&name[0], const_cast<char*>(className.c_str())};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, "helper");
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}
