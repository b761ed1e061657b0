// End-to-end testing of the real program: a private Xvfb server for each test, and what a user
// would see and do through Xlib and XTest. The program's folder and process come from
// program_copy.h and process.h, included here for every such test.
#ifndef OSTREL_TESTS_X_SESSION_H
#define OSTREL_TESTS_X_SESSION_H

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "program_copy.h"
#include "scene_reference.h"
#include "scroll_cycle.h"
#include "tga_files.h"

namespace testing {
class AssertionResult;
}

// An Xvfb server on a display number of the test's own, so parallel tests never collide, with
// a connection of the test's own; what the server leaves in /tmp goes with it.
class VirtualScreen {
public:
    // serverOptions: more of Xvfb's options, such as {"-extension", "GLX"} for a server without.
    VirtualScreen(int width, int height, const std::vector<std::string>& serverOptions = {});
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool ok() const { return display_ != nullptr; }
    // Why there is no server, when there is none: what each try's Xvfb did and said.
    const std::string& problem() const { return problem_; }
    const std::string& name() const { return name_; }
    Display* display() const { return display_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    std::optional<Child> server_;
    std::string name_;
    std::string problem_;
    Display* display_ = nullptr;
};

// What an X server that has ended left on that display number, its lock (/tmp/.X<n>-lock) and
// its socket, removed; a lock whose process still runs, and its socket, are left alone. A server
// ended with SIGTERM removes them itself; one killed, or whose files belong to another user than
// the one it ran as (wlroots' Xwayland as nobody), does not.
void removeServerLeftovers(const std::string& displayName);

// The displays (":<n>") whose lock in /tmp names one of these processes: those a compositor's
// Xwayland holds, which wlroots, mutter and KWin lock in the compositor's own name, at numbers
// they choose themselves (cage locks one even when no X client ever comes).
std::vector<std::string> displaysLockedBy(const std::vector<pid_t>& processes);

// Top-level windows, bottom of the stacking order first.
std::vector<Window> topLevelWindows(Display* display);
std::string windowClass(Display* display, Window window);
std::string windowTitle(Display* display, Window window);  // _NET_WM_NAME, else WM_NAME
// The names of the states in the window's _NET_WM_STATE, in its order.
std::vector<std::string> windowStates(Display* display, Window window);
// The names of the atoms in the window's property of that name (of type ATOM), in its order.
std::vector<std::string> atomNames(Display* display, Window window, const char* property);
bool viewable(Display* display, Window window);
// The viewable top-level window at the top of the stacking order, 0 when there is none.
Window topmostViewable(Display* display);

struct Geometry {
    int x, y, width, height;
};
Geometry geometry(Display* display, Window window);
// Whether the window lies exactly over the screen of width x height: at (0, 0) and of its size;
// when not, the failure says where it is.
::testing::AssertionResult coversTheScreen(Display* display, Window window, int width, int height);

// Waits for a viewable top-level window of that class, or titled so.
std::optional<Window> waitForWindowOfClass(Display* display, const std::string& className,
                                           double seconds);
std::optional<Window> waitForWindowTitled(Display* display, const std::string& title,
                                          double seconds);
// ... titled with one of these (a title that differs between versions of what makes the window).
std::optional<Window> waitForWindowTitled(Display* display, const std::vector<std::string>& titles,
                                          double seconds);
std::vector<Window> windowsOfClass(Display* display, const std::string& className);

// The window's contents as RGBA, bottom row first, as glReadPixels would give them.
std::vector<uint8_t> captureWindow(Display* display, Window window, int width, int height);

// Pixels as 0xRRGGBB, rows top first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned long> rgb;
    unsigned long at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// That part of a window (the root: of the screen); nothing when it cannot be read.
Pixels pixelsOf(Display* display, Window window, int x, int y, int width, int height);

// Where the screen (its top left width x height) shows the window's own drawing: the window's
// pixels, as its program drew them on the X display clients, looked for in the picture a person
// sees. A compositor may show a window elsewhere than its X server says, or nowhere.
std::optional<Geometry> whereShown(Display* clients, Window window, Display* screen, int width,
                                   int height);

// Nine points of the area on the screen (its corners, the middles of its sides and its middle,
// a few pixels in) that are not black, outside the parts that are covered (a box, a panel): one
// line each, "at (x, y): expected 000000, observed RRGGBB"; empty when all are black.
std::string notBlackOnScreen(Display* display, const Geometry& area,
                             const std::vector<Geometry>& covered);

// The ten overlay offsets the scroll cycles through (scrollCycle()).
std::vector<float> scrollOffsets();

// Waits until the window shows the scene at one of the overlay's offsets: that offset, or -1
// with *report saying how the closest frame differed.
int waitForScene(Display* display, Window window, int width, int height, double seconds,
                 std::string* report);

// Input, as XTest fakes it.
void pressKey(Display* display, unsigned long keysym);
void movePointer(Display* display, int x, int y);
void click(Display* display, int x, int y);

// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void requestClose(Display* display, Window window);

// The X server's time now: the time of a property change on a window of the caller's own.
Time serverTime(Display* display);

// A client message about window to the root, as a pager sends it to the window manager.
void sendToRoot(Display* display, Window window, const char* message, long first, long second);

// A window of the test's own with the given class, mapped at full size.
Window createWindow(Display* display, const std::string& className, int width, int height);

// A window of another program ("cover", class "Cover") in coverColour, which no pixel of the
// scene has, mapped raised at the given place. It asks to be placed where it is, so that no
// window manager waits for the user to place it; a dialog (_NET_WM_WINDOW_TYPE_DIALOG) if asked.
const unsigned long coverColour = 0x00FF00;
Window createCover(Display* display, const Geometry& at, bool dialog = false);

#endif
