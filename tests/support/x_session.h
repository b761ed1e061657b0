// End-to-end testing of the real program: a private Xvfb server for each test, the program
// started as a process of its own, and what a user would see and do through Xlib and XTest.
#ifndef OSTREL_TESTS_X_SESSION_H
#define OSTREL_TESTS_X_SESSION_H

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tga_files.h"

// An Xvfb server on a display number of the test's own, so parallel tests never collide, with
// a connection of the test's own.
class VirtualScreen {
public:
    VirtualScreen(int width, int height);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }
    Display* display() const { return display_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    pid_t server_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// A program folder of the test's own: a copy of the built program with the given images beside
// it (an absent picture leaves its file out).
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& folderName = "ostrel");
    ~ProgramFolder();
    void placeImages(const std::optional<Picture>& base, const std::optional<Picture>& overlay);
    const std::string& path() const { return path_; }
    std::string program() const { return path_ + "/ostrel"; }

private:
    std::string root_;
    std::string path_;
};

// A running process, standard output and error collected in a file.
class Process {
public:
    // displayName empty: started without DISPLAY. extraEnvironment: NAME=value entries added to
    // (or replacing those of) the test's own environment.
    Process(const std::string& executable, const std::vector<std::string>& arguments,
            const std::string& displayName,
            const std::vector<std::string>& extraEnvironment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code, 128 + the signal for a killed process, or nothing if still running then.
    std::optional<int> waitExit(double seconds);
    bool running();
    std::string output() const;
    // Waits until the output holds text; false on timeout.
    bool waitForOutput(const std::string& text, double seconds) const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outputPath_;
};

// A sanitizer's report in the output, or empty.
std::string sanitizerReport(const std::string& output);

// Top-level windows, bottom of the stacking order first.
std::vector<Window> topLevelWindows(Display* display);
std::string windowClass(Display* display, Window window);
std::string windowTitle(Display* display, Window window);  // _NET_WM_NAME, else WM_NAME
bool viewable(Display* display, Window window);

struct Geometry {
    int x, y, width, height;
};
Geometry geometry(Display* display, Window window);

// Waits for a viewable top-level window of that class, or titled so.
std::optional<Window> waitForWindowOfClass(Display* display, const std::string& className,
                                           double seconds);
std::optional<Window> waitForWindowTitled(Display* display, const std::string& title,
                                          double seconds);
std::vector<Window> windowsOfClass(Display* display, const std::string& className);

// The window's contents as RGBA, bottom row first, as glReadPixels would give them.
std::vector<uint8_t> captureWindow(Display* display, Window window, int width, int height);

// The ten overlay offsets the scroll cycles through, as the program computes them.
std::vector<float> scrollOffsets();

// Index of the offset whose reference the frame matches, or -1; failures of the closest match
// go to *report.
int matchingOffset(const std::vector<uint8_t>& frame, const Picture& base, const Picture& overlay,
                   int width, int height, std::string* report);

// Input, as XTest fakes it.
void pressKey(Display* display, unsigned long keysym);
void movePointer(Display* display, int x, int y);
void click(Display* display, int x, int y);

// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void requestClose(Display* display, Window window);

// A window of the test's own with the given class, mapped at full size.
Window createWindow(Display* display, const std::string& className, int width, int height);

void sleepFor(double seconds);

// Polls condition until it holds (true) or the time is up (false); it is always tried at least
// once, and once more after the deadline.
bool waitUntil(double seconds, const std::function<bool()>& condition);

#endif
