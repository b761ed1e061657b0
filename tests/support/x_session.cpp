// The Xvfb server of each test, and what a test sees and does on it through Xlib and XTest.
// GoogleTest before Xlib, whose macros (None, Bool) its templates would meet.
#include <gtest/gtest.h>

#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "scene_reference.h"

namespace {

// Xlib's own handler ends the process on a protocol error. With this one, a request about a window
// that has just gone makes the Xlib call report failure, which the readers below turn into an
// empty or zero result. Xlib ignores the value returned.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The end of what a file with no name holds, for a failure message.
std::string lastWords(int file) {
    std::string words;
    char chunk[4096];
    ssize_t got;
    off_t at = 0;
    // pread carries its own offset, so reading starts at the first byte wherever the writer has
    // left the file's position, and does not move that position.
    while ((got = pread(file, chunk, sizeof chunk, at)) > 0) {
        words.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    // Of 5000 bytes, the last 2000 are kept, from offset 3000 on.
    return words.size() > 2000 ? words.substr(words.size() - 2000) : words;
}

}  // namespace

VirtualScreen::VirtualScreen(int width, int height, const std::vector<std::string>& serverOptions)
    : width_(width), height_(height) {
    // Display numbers from this process's id, far above those servers pick for themselves and
    // those wlroots' Xwayland looks at (:0 to :32): tests running side by side never meet, a
    // number is not reused while a server on it is still shutting down, and a compositor's
    // Xwayland finds its numbers free. Xvfb writes the number back through -displayfd once it
    // accepts connections, or exits when the number is taken after all.
    static int serial = 0;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::vector<std::string> environment = childEnvironment("", {});
    // Each try takes a new number, and the first connection ends the loop. When all eight fail the
    // constructor still returns: display_ stays null, ok() is false and problem_ holds one entry
    // per try. It throws when the pipe or the file cannot be made, or when starting the child
    // throws.
    for (int attempt = 0; attempt < 8 && display_ == nullptr; ++attempt) {
        // The factor 8 gives neighbouring process ids separate runs of eight numbers, and the
        // modulus keeps results within 1000 to 30999. Process 4321 with serial 0 gives 34568 %
        // 30000 + 1000 = 5568, and its next try or next screen gives 5569, since serial is shared
        // by all screens of the process.
        const int number = 1000 + (static_cast<int>(getpid()) * 8 + serial++) % 30000;
        const std::string name = ":" + std::to_string(number);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe2");
        }
        // What the server says goes into a file with no name, read only when it fails.
        const int said = memfd_create("Xvfb", MFD_CLOEXEC);
        if (said < 0) {
            const int error = errno;
            close(ready[0]);
            close(ready[1]);
            throw std::system_error(error, std::generic_category(), "memfd_create");
        }
        try {
            std::vector<std::string> command = {"Xvfb", name, "-displayfd", "3", "-screen", "0",
                                                screen, "-nolisten", "tcp", "-noreset"};
            command.insert(command.end(), serverOptions.begin(), serverOptions.end());
            server_.emplace(command, environment, said, ready[1]);
        } catch (...) {
            close(ready[0]);
            close(ready[1]);
            close(said);
            throw;
        }
        // This process must give up its write end before reading. While it stayed open, a server
        // that exits without answering would bring no end of file, and the read below would block
        // for good.
        close(ready[1]);
        char answer[32] = {0};
        ssize_t got;
        // More than 0 bytes means the server is ready, and 0 means it closed its end without
        // answering. The text itself is not parsed, because the number was chosen here. A signal
        // that interrupts the read just starts it again.
        while ((got = read(ready[0], answer, sizeof answer - 1)) < 0 && errno == EINTR) {
        }
        close(ready[0]);
        if (got > 0) {
            name_ = name;
            display_ = XOpenDisplay(name_.c_str());
        }
        if (display_ == nullptr) {
            // A server that found the number taken (by a server of another file system's /tmp,
            // whose socket names it shares) may leave its socket behind.
            server_->waitExit(got > 0 ? 0 : 5);
            // The server's state and output are collected before reset() discards the child. Its
            // files are removed after that, because removeServerLeftovers leaves them alone while
            // the process in the lock still runs. Clearing name_ keeps the destructor from
            // removing them a second time.
            problem_ += "Xvfb " + name + (got > 0 ? " took no connection (" : " never became ready (") +
                        server_->state() + "); it said:\n" + lastWords(said);
            server_.reset();
            removeServerLeftovers(name);
            name_.clear();
        }
        close(said);
    }
    // The handler belongs to the whole process, not to this connection, and it stays in place
    // after this object is gone.
    if (display_ != nullptr) XSetErrorHandler(ignoreErrors);
}

VirtualScreen::~VirtualScreen() {
    // The connection closes while the server still runs, since Xlib ends the process when it finds
    // a connection broken. The files come last, once the server has had its chance to remove them
    // itself. After a failed construction all three steps are skipped.
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_) server_->stop(SIGTERM, 5);
    if (!name_.empty()) removeServerLeftovers(name_);
}

namespace {

// An ended process that nobody has reaped yet (where pid 1 reaps no orphans, one stays so).
bool zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The program's name stands in parentheses and may itself hold spaces or a parenthesis, so the
    // last one is what ends it. In "42 (a) b) Z 1" the search finds the one before Z, and the
    // three characters from there are compared. A process without a readable stat file counts as
    // no zombie.
    const size_t name = line.rfind(')');
    return name != std::string::npos && line.compare(name, 3, ") Z") == 0;
}

}  // namespace

void removeServerLeftovers(const std::string& displayName) {
    if (displayName.size() < 2 || displayName[0] != ':') return;
    // A screen suffix is dropped: in ":12.0" the dot is at index 3, so two characters are taken,
    // "12". Without a dot the count is huge and substr takes all that is left.
    const std::string number = displayName.substr(1, displayName.find('.') - 1);
    const std::string lock = "/tmp/.X" + number + "-lock";
    std::ifstream file(lock);
    // With no lock to read there is no process to ask about, and a socket left on its own is
    // removed straight away.
    if (file.is_open()) {
        // A lock is written with its server's process id; one without is still being written.
        long pid = 0;
        if (!(file >> pid) || pid <= 0) return;
        // A server ended with its compositor may take a moment longer to go.
        const auto ended = [pid] {
            // Signal 0 delivers nothing and just tests whether the process exists. ESRCH means it
            // is gone, while EPERM means that it lives under another user, so it counts as
            // running. A zombie still answers the test, hence the second check.
            return kill(static_cast<pid_t>(pid), 0) != 0 ? errno == ESRCH : zombie(static_cast<pid_t>(pid));
        };
        if (!waitUntil(5, ended)) return;
    }
    // The socket goes before the lock. An X server takes the lock before it makes its socket, so
    // while the lock stands no new server uses this number; in the reverse order a new server's
    // socket could be the one deleted. A file that is already gone makes unlink fail without
    // consequence.
    unlink(("/tmp/.X11-unix/X" + number).c_str());
    unlink(lock.c_str());
}

std::vector<std::string> displaysLockedBy(const std::vector<pid_t>& processes) {
    std::vector<std::string> displays;
    std::error_code error;
    // With the error code given, a /tmp that cannot be opened yields an empty listing instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = ".X", suffix = "-lock";
        // The length test comes first and demands at least one character between prefix and
        // suffix, which keeps the subtractions below from wrapping. For ".X12-lock", 9 - 2 - 5
        // leaves the two characters "12".
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path());
        long pid = 0;
        // X servers pad the process id with leading spaces, which >> skips. A lock that is still
        // empty or holds no number is passed over.
        if (!(file >> pid)) continue;
        if (std::find(processes.begin(), processes.end(), static_cast<pid_t>(pid)) != processes.end()) {
            displays.push_back(":" + number);
        }
    }
    return displays;
}

std::vector<Window> topLevelWindows(Display* display) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    // The list is a snapshot: a window in it may be gone by the time a caller asks about it, so
    // each later request has to cope with failure. A failed query and a screen without windows
    // both give an empty list.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        if (children != nullptr) XFree(children);
    }
    return windows;
}

std::string windowClass(Display* display, Window window) {
    XClassHint hint = {nullptr, nullptr};
    // Xlib allocates both strings of WM_CLASS, so both are freed though just the class is wanted.
    // The result is empty for a window without the property as well as for one that is gone, so a
    // search for the class "" finds both.
    if (!XGetClassHint(display, window, &hint)) return "";
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return name;
}

std::vector<std::string> atomNames(Display* display, Window window, const char* property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    // The length is counted in 32-bit units, so at most the first 16 atoms are read. A property of
    // another type comes back with a count of 0 and yields no names.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        for (unsigned long i = 0; i < count; ++i) {
            // Xlib delivers 32-bit items as an array of long, 8 bytes each on 64-bit Linux, so the
            // data has to be indexed as Atom and not as uint32_t.
            char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[i]);
            if (name != nullptr) {
                names.push_back(name);
                XFree(name);
            }
        }
    }
    if (data != nullptr) XFree(data);
    return names;
}

std::vector<std::string> windowStates(Display* display, Window window) {
    return atomNames(display, window, "_NET_WM_STATE");
}

std::string windowTitle(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    // 1024 units of 32 bits allow 4096 bytes of title. A property that is missing, empty or not of
    // type UTF8_STRING leaves the title empty, and the older WM_NAME is tried next.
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
    // IsViewable requires every ancestor to be mapped too, so a mapped window inside an unmapped
    // frame does not count. A window that is gone gives false.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

Geometry geometry(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return {0, 0, 0, 0};
    Window child;
    int x = 0, y = 0;
    // A window manager may have put the window inside a frame, and then the attributes hold a
    // position relative to that frame. Translating the window's own origin gives the place on the
    // screen: a client at (2, 20) in a frame at (100, 50) is reported at (102, 70).
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

::testing::AssertionResult coversTheScreen(Display* display, Window window, int width, int height) {
    // A window that is gone is reported as 0 x 0 at (0, 0), so it fails by its size.
    const Geometry at = geometry(display, window);
    if (at.x == 0 && at.y == 0 && at.width == width && at.height == height) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected (0, 0) " << width << " x " << height
                                         << ", observed (" << at.x << ", " << at.y << ") "
                                         << at.width << " x " << at.height;
}

Window topmostViewable(Display* display) {
    Window top = 0;
    for (Window window : topLevelWindows(display)) {
        // The list runs from bottom to top, so the last match is the topmost and the loop must not
        // stop at the first.
        if (viewable(display, window)) top = window;
    }
    return top;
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
    std::optional<Window> found;
    waitUntil(seconds, [&] {
        for (Window window : windowsOfClass(display, className)) {
            // Once set, found is kept, so of several matching windows the lowest in the stacking
            // order is returned. A window that is listed but not yet mapped is left for a later
            // round.
            if (!found && viewable(display, window)) found = window;
        }
        return found.has_value();
    });
    return found;
}

std::optional<Window> waitForWindowTitled(Display* display, const std::string& title,
                                          double seconds) {
    // Spelling out the vector selects the overload below, where a title has to match one of the
    // list exactly.
    return waitForWindowTitled(display, std::vector<std::string>{title}, seconds);
}

std::optional<Window> waitForWindowTitled(Display* display, const std::vector<std::string>& titles,
                                          double seconds) {
    std::optional<Window> found;
    waitUntil(seconds, [&] {
        for (Window window : topLevelWindows(display)) {
            if (found || !viewable(display, window)) continue;
            const std::string title = windowTitle(display, window);
            if (std::find(titles.begin(), titles.end(), title) != titles.end()) found = window;
        }
        return found.has_value();
    });
    return found;
}

std::vector<uint8_t> captureWindow(Display* display, Window window, int width, int height) {
    // The buffer has its full size from the start, so a caller can index it even when the window
    // cannot be read, for instance because it is not viewable or is smaller than asked. It then
    // stays all zero, alpha included, while a real capture has alpha 255 throughout.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // XImage counts rows from the top and the result from the bottom: with a height of
            // 100, image row 0 goes to row 99.
            uint8_t* out = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            // The shifts fit the masks 0xFF0000, 0xFF00 and 0xFF of a 24-bit screen: pixel
            // 0x123456 becomes 0x12, 0x34, 0x56.
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<uint8_t>(pixel & image->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return rgba;
}

Pixels pixelsOf(Display* display, Window window, int x, int y, int width, int height) {
    Pixels pixels;
    if (width <= 0 || height <= 0) return pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    // The size is set once the image is there, so a failed read returns 0 x 0 with no pixels,
    // which is how whereShown recognises it.
    pixels.width = width;
    pixels.height = height;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Rows stay top first here, unlike in captureWindow. The mask drops the bits above the
            // colour, so that values compare as plain 0xRRGGBB.
            pixels.rgb.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

namespace {

// Colours match when each channel differs by at most 8 either way: 0x808080 is near 0x888888 but
// not 0x808089. Comparing channel by channel keeps a small difference in red from counting as a
// huge one in the whole number.
bool near(unsigned long a, unsigned long b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > 8 || difference < -8) return false;
    }
    return true;
}

}  // namespace

// The two connections may lead to different servers: clients holds the window, and screen holds
// the final picture.
std::optional<Geometry> whereShown(Display* clients, Window window, Display* screen, int width,
                                   int height) {
    const Geometry size = geometry(clients, window);
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    const Pixels drawn = pixelsOf(clients, window, 0, 0, size.width, size.height);
    const Pixels shown = pixelsOf(screen, DefaultRootWindow(screen), 0, 0, width, height);
    if (drawn.rgb.empty() || shown.rgb.empty()) return std::nullopt;
    // Every position where the window fits whole is tried, row by row from the top left, and the
    // first match wins; a window of one plain colour therefore matches the first such patch. A
    // window 100 high on a screen 600 high is tried at y from 0 to 500, and one larger than the
    // screen is not tried at all. The first differing pixel ends a position, which keeps the
    // search affordable.
    for (int y = 0; y + drawn.height <= shown.height; ++y) {
        for (int x = 0; x + drawn.width <= shown.width; ++x) {
            bool same = true;
            for (int row = 0; row < drawn.height && same; ++row) {
                for (int column = 0; column < drawn.width && same; ++column) {
                    same = near(drawn.at(column, row), shown.at(x + column, y + row));
                }
            }
            if (same) return Geometry{x, y, drawn.width, drawn.height};
        }
    }
    return std::nullopt;
}

std::string notBlackOnScreen(Display* display, const Geometry& area,
                             const std::vector<Geometry>& covered) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0,
                              static_cast<unsigned>(DisplayWidth(display, DefaultScreen(display))),
                              static_cast<unsigned>(DisplayHeight(display, DefaultScreen(display))),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return "the screen cannot be read\n";
    const int inset = 4;
    // The inset keeps the points off the very edge. An area 800 x 600 at (0, 0) is probed at x 4,
    // 400 and 795 and at y 4, 300 and 595.
    const int xs[] = {area.x + inset, area.x + area.width / 2, area.x + area.width - 1 - inset};
    const int ys[] = {area.y + inset, area.y + area.height / 2, area.y + area.height - 1 - inset};
    std::string wrong;
    for (int x : xs) {
        for (int y : ys) {
            const bool hidden = std::any_of(covered.begin(), covered.end(), [&](const Geometry& g) {
                // The right and bottom edges are exclusive: a cover at x 0 of width 100 hides x 0
                // to 99.
                return x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
            });
            if (hidden) continue;
            // XGetPixel does not check its coordinates, so points of an area that reaches beyond
            // the screen are left out, and they are not reported.
            if (x < 0 || y < 0 || x >= image->width || y >= image->height) continue;
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            if (pixel == 0) continue;
            char line[80];
            std::snprintf(line, sizeof line, "at (%d, %d): expected 000000, observed %06lx\n", x, y, pixel);
            wrong += line;
        }
    }
    XDestroyImage(image);
    return wrong;
}

std::vector<float> scrollOffsets() {
    return scrollCycle();
}

void pressKey(Display* display, unsigned long keysym) {
    // The keysym is reduced to its physical key and no modifier is pressed with it, so a capital
    // letter arrives as the small one unless Shift is already held. Without the release event the
    // server would keep the key down and repeat it.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
}

void movePointer(Display* display, int x, int y) {
    // Screen -1 means the one the pointer is on, and the delay of 0 has the server act at once.
    // XFlush is needed because no reply is awaited, so the request could otherwise stay in Xlib's
    // buffer.
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XFlush(display);
}

void click(Display* display, int x, int y) {
    movePointer(display, x, y);
    // The pauses give the program under the pointer time to handle the motion before the press,
    // and the press before the release.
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
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected. Nothing is closed here: the window stays until
    // its program acts on the message.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Window createWindow(Display* display, const std::string& className, int width, int height) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0x808080);
    std::string name = "test-helper";
    // Xlib's struct wants writable pointers but XSetClassHint merely reads them, so the cast
    // changes nothing in className.
    XClassHint hint = {&name[0], const_cast<char*>(className.c_str())};
    // Class and title are set before mapping, so that a window manager finds them when it first
    // handles the window.
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, "helper");
    XMapRaised(display, window);
    // XSync waits until the server has processed the requests. Where a window manager intercepts
    // mapping, the window may still become viewable later.
    XSync(display, False);
    return window;
}

namespace {

// One property of 32-bit items, as the values it holds.
std::vector<unsigned long> listProperty(Display* display, Window window, const char* name, Atom type) {
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A property of another type or format gives an empty list, just like a missing one. Up to
    // 1024 items are read, each as an unsigned long.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                           &actual, &format, &count, &after, &data) == Success &&
        actual == type && format == 32 && data != nullptr) {
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

// Whether the running window manager is wlroots' (sway's and cage's), by the name on its check.
bool wlrootsWindowManagerRuns(Display* display) {
    // A window manager following EWMH puts the id of a small window of its own into this root
    // property and its name on that window. An empty list means that no such manager has announced
    // itself.
    const std::vector<unsigned long> check =
        listProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty()) return false;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool wlroots = false;
    // The id may be left from a manager that has ended, and asking about it then raises an error.
    // The handler is replaced for this one question, since the one in force may be Xlib's own.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (XGetWindowProperty(display, check[0], XInternAtom(display, "_NET_WM_NAME", False), 0, 64, False,
                           XInternAtom(display, "UTF8_STRING", False), &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        wlroots = std::string(reinterpret_cast<const char*>(data), count) == "wlroots wm";
    }
    if (data != nullptr) XFree(data);
    // Errors arrive asynchronously, so the sync brings in those still under way before the
    // previous handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return wlroots;
}

// wlroots 0.18 never shows an X window whose Xwayland surface was committed before the window
// manager paired it with the window (about one map in 15 with Xwayland 24), and Xwayland then
// commits nothing more: the window stays unseen for good. That window manager lists a window in
// _NET_CLIENT_LIST once it shows it; until then the window is taken down and mapped again,
// which gives it a new surface.
void makeSureWlrootsShows(Display* display, Window window) {
    if (!wlrootsWindowManagerRuns(display)) return;
    const auto listed = [&] {
        for (unsigned long client :
             listProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
            if (client == window) return true;
        }
        return false;
    };
    // The waits are 1, 2, 4, 8 and 16 seconds, 31 in all, each followed by a new mapping when the
    // window is still unlisted. The function returns either way, so a caller that must know has to
    // look for itself.
    for (double patience = 1; patience <= 16; patience *= 2) {
        if (waitUntil(patience, listed)) return;
        // Withdrawing also sends the root a synthetic UnmapNotify, which tells the window manager
        // to let go of the window. The sync after it makes the server finish the unmapping before
        // the new map request.
        XWithdrawWindow(display, window, DefaultScreen(display));
        XSync(display, False);
        XMapRaised(display, window);
        XSync(display, False);
    }
}

}  // namespace

Window createCover(Display* display, const Geometry& at, bool dialog) {
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), at.x, at.y,
                                             static_cast<unsigned>(at.width),
                                             static_cast<unsigned>(at.height), 0, 0, coverColour);
    XSizeHints* hints = XAllocSizeHints();
    // These flags mark place and size as the user's own choice, which window managers generally
    // honour instead of picking a place themselves. Like the class and type below, they have to be
    // set before the window is mapped.
    hints->flags = USPosition | USSize;
    hints->x = at.x;
    hints->y = at.y;
    hints->width = at.width;
    hints->height = at.height;
    XSetWMNormalHints(display, cover, hints);
    XFree(hints);
    std::string name = "cover";
    std::string className = "Cover";
    XClassHint classHint = {&name[0], &className[0]};
    XSetClassHint(display, cover, &classHint);
    XStoreName(display, cover, "cover");
    if (dialog) {
        const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        // Items of format 32 are passed as an array of long, which an Atom matches in size, so its
        // address serves as a list of one.
        XChangeProperty(display, cover, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    }
    XMapRaised(display, cover);
    XSync(display, False);
    makeSureWlrootsShows(display, cover);
    return cover;
}

int waitForScene(Display* display, Window window, int width, int height, double seconds,
                 std::string* report) {
    int matched = -1;
    waitUntil(seconds, [&] {
        // Each round compares a fresh capture. A window that cannot be read yet gives the all-zero
        // picture of captureWindow, which is compared like any other, and the wait goes on until a
        // frame matches or the time is up.
        matched = matchingOffset(captureWindow(display, window, width, height), frameBase(),
                                 frameOverlay(), width, height, report);
        return matched >= 0;
    });
    return matched;
}

Time serverTime(Display* display) {
    XSetWindowAttributes attributes;
    attributes.event_mask = PropertyChangeMask;
    // The window is InputOnly and stays unmapped, so nothing appears on the screen. CWEventMask
    // names event_mask as the one attribute to read, so the rest of the struct may stay unset.
    const Window clock = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0,
                                       InputOnly, CopyFromParent, CWEventMask, &attributes);
    // Appending no bytes leaves the value as it is but still makes the server send a
    // PropertyNotify stamped with its time.
    XChangeProperty(display, clock, XInternAtom(display, "_TEST_TIME", False), XA_STRING, 8,
                    PropModeAppend, nullptr, 0);
    XEvent event;
    // This sends the buffered requests and blocks until the event comes. It takes events of this
    // window alone, so others stay queued for their readers.
    XWindowEvent(display, clock, PropertyChangeMask, &event);
    XDestroyWindow(display, clock);
    return event.xproperty.time;
}

void sendToRoot(Display* display, Window window, const char* message, long first, long second) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // Window managers select SubstructureRedirect on the root, so this mask is what brings the
    // message to them. The event's window field says which window is meant. For
    // "_NET_ACTIVE_WINDOW", first is the source indication and second a timestamp such as
    // serverTime gives; the remaining data items are zero from the memset.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}
