// The single-instance start on real desktops. The window lookup finds the running window however
// deep a window manager nests it; under real window managers from Debian a second start brings
// the running window in front of the user wherever it was (under another window, on another
// desktop, in an icon), and a box the running copy shows stays above its window and comes
// forward with it; two starts at once make one window. What counts is what a person sees: the
// topmost thing at a spot, the pixels on the screen, the window that takes the keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

const int screenWidth = 240;
const int screenHeight = 320;
const char toolkitClass[] = "GLUT|ES";
// How long to wait for a window manager or the program, at most, on a busy machine.
const double patience = 20;

// --- Looking at the screen ----------------------------------------------------------------

Window parentOf(Display* display, Window window) {
    Window root, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children != nullptr) XFree(children);
    return parent;
}

// The child of the root that holds the window: its frame, or the window itself.
Window topLevelOf(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    while (window != 0) {
        const Window parent = parentOf(display, window);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
    return 0;
}

// Position of the window's top-level in the stacking order, 0 at the bottom; -1 if absent.
int stackingIndex(Display* display, Window window) {
    const std::vector<Window> order = topLevelWindows(display);
    const auto at = std::find(order.begin(), order.end(), topLevelOf(display, window));
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

int indexIn(const std::vector<Window>& windows, Window window) {
    const auto at = std::find(windows.begin(), windows.end(), window);
    return at == windows.end() ? -1 : static_cast<int>(at - windows.begin());
}

// The part of the window that lies on the screen.
Geometry onScreen(Display* display, Window window) {
    const Geometry g = geometry(display, window);
    const int left = std::max(g.x, 0), top = std::max(g.y, 0);
    const int right = std::min(g.x + g.width, screenWidth);
    const int bottom = std::min(g.y + g.height, screenHeight);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// The top-level window a person sees at (x, y): the highest viewable one that holds the point.
Window topmostAt(Display* display, int x, int y) {
    const std::vector<Window> order = topLevelWindows(display);
    for (auto window = order.rbegin(); window != order.rend(); ++window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, *window, &attributes)) continue;
        if (attributes.map_state != IsViewable || attributes.c_class != InputOutput) continue;
        const Geometry g = geometry(display, *window);
        if (x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height) return *window;
    }
    return 0;
}

// Whether the window is what a person sees at the middle of its part of the screen.
bool seenOnTop(Display* display, Window window) {
    const Geometry g = onScreen(display, window);
    if (g.width == 0 || g.height == 0) return false;
    return topmostAt(display, g.x + g.width / 2, g.y + g.height / 2) == topLevelOf(display, window);
}

// The screen's pixels in that area, as 0xRRGGBB.
std::vector<unsigned long> screenPixels(Display* display, const Geometry& area) {
    std::vector<unsigned long> pixels;
    if (area.width <= 0 || area.height <= 0) return pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
}

size_t coverPixels(const std::vector<unsigned long>& pixels) {
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), coverColour));
}

size_t colours(const std::vector<unsigned long>& pixels) {
    return std::set<unsigned long>(pixels.begin(), pixels.end()).size();
}

// A 32-bit property of the root, or nothing.
std::optional<unsigned long> rootProperty(Display* display, const char* name, Atom type) {
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, 1, False, type, &actualType, &format, &count, &after,
                           &data) == Success && data != nullptr && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    return value;
}

// Whether the window manager lists that among the hints it supports.
bool supports(Display* display, const char* hint) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    const Atom wanted = XInternAtom(display, hint, False);
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const Atom* atoms = reinterpret_cast<Atom*>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data != nullptr) XFree(data);
    return found;
}

Window focusedWindow(Display* display) {
    Window focus = 0;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// --- Acting as a user and a pager would -----------------------------------------------------

// Brings another window forward, as a click on it would.
void activate(Display* display, Window window) {
    XRaiseWindow(display, window);
    sendToRoot(display, window, "_NET_ACTIVE_WINDOW", 2, static_cast<long>(serverTime(display)));
    XSync(display, False);
}

// --- A window manager on a screen of the test's own -----------------------------------------

class SecondStart : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        // sway brings a window forward on request only when told to, as the README says.
        WindowManagerSettings settings;
        settings.focusOnActivation = true;
        manager = std::make_unique<WindowManager>(windowManagerKind(GetParam()), screen,
                                                  screenWidth, screenHeight, settings);
        ASSERT_TRUE(manager->ok()) << GetParam() << " did not take the screen:\n"
                                   << manager->problem();
        folder.placeImages(frameBase(), frameOverlay());
        // Where a person's hand would rest: on whatever fills the screen. A compositor draws
        // the pointer into its picture, so there it rests in a corner.
        if (manager->kind().runs == Runs::onTheScreen) {
            movePointer(screen.display(), screenWidth / 2, screenHeight / 2);
        } else {
            manager->restPointer();
        }
    }

    // Where the program's windows are; what a person sees is on screen.display().
    Display* display() const { return manager->clients(); }
    bool freedesktop() const { return manager->kind().freedesktop; }
    // Whether windows lie over each other as the X server stacks them, which is what a person
    // sees; not so where a compositor shows the windows, nor where a tiling window manager puts
    // them side by side. There the picture on the screen tells.
    bool onTheScreen() const {
        return manager->kind().runs == Runs::onTheScreen && std::string(GetParam()) != "i3";
    }

    // The program's window, once the window manager shows it.
    Window waitForProgram(Process& program) {
        Window found = 0;
        waitUntil(patience, [&] {
            for (Window window : clientsOfClass(display(), toolkitClass)) {
                if (viewable(display(), window)) found = window;
            }
            return found != 0;
        });
        if (found == 0) {
            ADD_FAILURE() << "no window; the program said:\n" << program.output()
                          << "\nthe windows:\n" << describeWindows(display());
        }
        return found;
    }

    Window waitForBox(Process& program) {
        Window found = 0;
        waitUntil(patience, [&] {
            for (Window window : clientsTitled(display(), "Error")) {
                if (viewable(display(), window)) found = window;
            }
            return found != 0;
        });
        if (found == 0) ADD_FAILURE() << "no box; the program said:\n" << program.output();
        return found;
    }

    // How many pixels of the cover a person sees.
    size_t coverSeen() {
        return coverPixels(screenPixels(screen.display(), {0, 0, screenWidth, screenHeight}));
    }

    // Whether the screen shows the program's full-screen picture.
    bool showsThePicture(std::string* report) {
        return matchingOffset(captureWindow(screen.display(), DefaultRootWindow(screen.display()),
                                            screenWidth, screenHeight),
                              frameBase(), frameOverlay(), screenWidth, screenHeight, report) >= 0;
    }

    // Puts the cover above everything and waits until a person sees it over the window.
    Window coverUp(Window window) {
        if (!onTheScreen()) {
            EXPECT_TRUE(waitUntil(patience, [&] { return showsThePicture(nullptr); }))
                << "the program's picture never showed";
        }
        const Window cover = createCover(display(), {0, 0, screenWidth, screenHeight});
        if (onTheScreen() && !manager->switchesWindows()) {
            // A new window takes the keyboard, and is shown in front, or under a full-screen
            // window that stays in front (dwm's).
            EXPECT_TRUE(waitUntil(patience, [&] { return takesTheKeys(cover); }))
                << "the cover never took the keys; they go to 0x" << std::hex
                << focusedWindow(display()) << " (the program's window is 0x" << window << ")";
        } else if (onTheScreen()) {
            activate(display(), cover);
            EXPECT_TRUE(waitUntil(patience, [&] { return seenOnTop(display(), cover) && !seenOnTop(display(), window); }))
                << "the cover never got above the window";
        } else {
            // Focused by hand, as a compositor may leave a new window behind a full-screen one;
            // weston and cage bring a new window in front by themselves, and a click there could
            // only land on what is in front.
            if (std::string(GetParam()) != "weston" && manager->switchesWindows()) {
                EXPECT_TRUE(manager->focusByHand(cover, screenWidth / 2, screenHeight / 2));
            }
            EXPECT_TRUE(waitUntil(patience, [&] { return coverSeen() > 0; }))
                << "the cover never showed over the window";
            manager->restPointer();
        }
        return cover;
    }

    // Starts the program again; it must leave at once, quietly, without a window of its own.
    void startAgain() {
        Process second(folder.program(), {"again"}, manager->clientDisplayName());
        EXPECT_EQ(second.waitExit(patience), std::optional<int>(0)) << second.output();
        EXPECT_EQ(second.output(), "");
        XSync(display(), False);
        EXPECT_EQ(clientsOfClass(display(), toolkitClass).size(), 1u) << "the second start made a window";
    }

    // Whether a key pressed now goes to the window.
    bool takesTheKeys(Window window) {
        if (freedesktop()) {
            const std::optional<unsigned long> active = rootProperty(display(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
            if (!active || *active != window) return false;
        }
        Window focus = focusedWindow(display());
        if (focus == PointerRoot) {
            // Keys go to whatever is under the pointer (twm's focus follows the pointer).
            Window root, child;
            int x = 0, y = 0, childX, childY;
            unsigned int buttons;
            XQueryPointer(display(), DefaultRootWindow(display()), &root, &child, &x, &y, &childX,
                          &childY, &buttons);
            focus = topmostAt(display(), x, y);
        }
        return focus == window ||
               (focus > PointerRoot && topLevelOf(display(), focus) == topLevelOf(display(), window));
    }

    // The window is in front of the user: shown, the topmost thing where it is, no trace of the
    // cover in its part of the screen, and the keys go to it. Under a compositor: the screen shows
    // the full-screen picture and nothing of the cover, and the keys go to the window.
    void expectInFront(Window window, Window keys) {
        if (!onTheScreen()) {
            std::string report;
            const auto inFront = [&] { return coverSeen() == 0 && takesTheKeys(keys) && showsThePicture(&report); };
            if (waitUntil(patience, inFront)) return;
            EXPECT_EQ(coverSeen(), 0u) << "the cover shows";
            EXPECT_TRUE(takesTheKeys(keys)) << "the keys go to 0x" << std::hex << focusedWindow(display());
            EXPECT_TRUE(inFront()) << "the screen is not the picture; " << report;
            return;
        }
        const auto inFront = [&] {
            return viewable(display(), window) && seenOnTop(display(), window) &&
                   coverPixels(screenPixels(display(), onScreen(display(), window))) == 0 &&
                   takesTheKeys(keys);
        };
        if (waitUntil(patience, inFront)) return;
        EXPECT_TRUE(viewable(display(), window)) << "not shown";
        EXPECT_TRUE(seenOnTop(display(), window)) << "something else is on top of it";
        EXPECT_EQ(coverPixels(screenPixels(display(), onScreen(display(), window))), 0u)
            << "the cover shows where it is";
        EXPECT_TRUE(takesTheKeys(keys)) << "the keys go to 0x" << std::hex << focusedWindow(display());
    }

    VirtualScreen screen{screenWidthFor(windowManagerKind(GetParam()), screenWidth), screenHeight};
    std::unique_ptr<WindowManager> manager;
    ProgramFolder folder;
};

TEST_P(SecondStart, RaisesTheFirstAboveAnotherWindow) {
    Process first(folder.program(), {}, manager->clientDisplayName());
    const Window window = waitForProgram(first);
    ASSERT_NE(window, 0u);
    coverUp(window);
    startAgain();
    expectInFront(window, window);
    EXPECT_TRUE(first.running()) << first.output();
    // mutter says when a request to activate a window comes without a time.
    EXPECT_EQ(manager->problem().find("with a timestamp of 0"), std::string::npos)
        << GetParam() << " said:\n" << manager->problem();
}

TEST_P(SecondStart, BringsTheFirstBackFromAnIcon) {
    // Tiling window managers and compositors keep no icons.
    if (!onTheScreen() || !manager->kind().keepsIcons) GTEST_SKIP() << GetParam() << " keeps no icons";
    Process first(folder.program(), {}, manager->clientDisplayName());
    const Window window = waitForProgram(first);
    ASSERT_NE(window, 0u);
    // Where the window manager offers no full screen, the window covers the screen out of its
    // hands, where no window manager can make an icon of it.
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display(), window, &attributes));
    if (attributes.override_redirect) GTEST_SKIP() << GetParam() << " manages no full-screen window";
    coverUp(window);
    XIconifyWindow(display(), window, DefaultScreen(display()));
    XSync(display(), False);
    ASSERT_TRUE(waitUntil(patience, [&] { return !viewable(display(), window); })) << "not iconified";
    startAgain();
    expectInFront(window, window);
    EXPECT_TRUE(first.running()) << first.output();
}

// Two starts at once, as a double click on a launcher makes them: one window, which the window
// manager shows; the other start leaves with 0 and says nothing.
TEST_P(SecondStart, TwoStartsAtOnceMakeOneWindow) {
    Process one(folder.program(), {}, manager->clientDisplayName());
    Process other(folder.program(), {}, manager->clientDisplayName());
    std::optional<int> oneEnded, otherEnded;
    waitUntil(patience, [&] {
        oneEnded = one.waitExit(0);
        otherEnded = other.waitExit(0);
        return oneEnded || otherEnded;
    });
    ASSERT_TRUE(oneEnded || otherEnded) << "both are running:\n" << one.output() << other.output()
                                        << describeWindows(display());
    ASSERT_FALSE(oneEnded && otherEnded) << "both ended:\n" << one.output() << other.output();
    Process& gone = oneEnded ? one : other;
    Process& left = oneEnded ? other : one;
    EXPECT_EQ(gone.waitExit(0), std::optional<int>(0)) << gone.output();
    EXPECT_EQ(gone.output(), "");
    EXPECT_NE(waitForProgram(left), 0u);
    EXPECT_EQ(clientsOfClass(display(), toolkitClass).size(), 1u) << describeWindows(display());
    EXPECT_TRUE(left.running()) << left.output();
}

// Desktops where a test can put another window over the box as a person would.
class SecondStartWithBox : public SecondStart {};

// The running copy shows a box (its overlay image is missing) when another window comes over
// both; a second start must bring the box forward above the window, holding the keys.

TEST_P(SecondStartWithBox, BringsTheFirstsBoxAlongAboveItsWindow) {
    // The other window is there first, so that the box has to find its own program's window
    // among others. It is a dialog, which tiling window managers float as they float the box:
    // a tiled window could never come over the box. Where no one can switch windows (cage), the
    // newest is in front: there it comes once the box shows.
    const bool switches = manager->switchesWindows();
    const Window cover = switches ? createCover(display(), {0, 0, screenWidth, screenHeight}, true) : 0;
    ProgramFolder broken("broken");
    broken.placeImages(frameBase(), std::nullopt);
    Process first(broken.program(), {}, manager->clientDisplayName());
    const Window box = waitForBox(first);
    ASSERT_NE(box, 0u);
    const Window window = waitForProgram(first);
    ASSERT_NE(window, 0u);
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(display(), box, &owner) && owner == window)
        << "the box does not belong to the program's window";
    // Where a person sees the box, with its text: where the screen shows the box's own drawing.
    std::optional<Geometry> shown;
    const auto boxShown = [&] {
        if (onTheScreen()) {
            const std::vector<unsigned long> pixels = screenPixels(display(), onScreen(display(), box));
            shown = onScreen(display(), box);
            return viewable(display(), box) && seenOnTop(display(), box) && coverPixels(pixels) == 0 &&
                   colours(pixels) >= 2;
        }
        shown = whereShown(display(), box, screen.display(), screenWidth, screenHeight);
        return shown.has_value();
    };
    ASSERT_TRUE(waitUntil(patience, boxShown)) << "the box never showed";
    const Geometry boxAt = *shown;
    if (!switches) {
        createCover(display(), {0, 0, screenWidth, screenHeight}, true);
    } else if (onTheScreen()) {
        activate(display(), cover);
    } else {
        ASSERT_TRUE(manager->focusByHand(cover, boxAt.x + boxAt.width / 2, boxAt.y + boxAt.height / 2));
        manager->restPointer();
    }
    ASSERT_TRUE(waitUntil(patience, [&] { return !boxShown(); })) << "the cover never got above the box";

    startAgain();
    const auto boxInFront = [&] {
        return boxShown() && takesTheKeys(box) &&
               (!onTheScreen() || stackingIndex(display(), box) > stackingIndex(display(), window));
    };
    if (!waitUntil(patience, boxInFront)) {
        EXPECT_TRUE(boxShown()) << "the box and its text are not in front";
        EXPECT_TRUE(takesTheKeys(box)) << "the keys go to 0x" << std::hex << focusedWindow(display());
        if (onTheScreen()) {
            EXPECT_GT(stackingIndex(display(), box), stackingIndex(display(), window))
                << "the window is above its box";
        }
    }
    if (freedesktop() && onTheScreen() && supports(display(), "_NET_CLIENT_LIST_STACKING")) {
        // The window manager writes its list down after it has restacked the windows (awesome at
        // the end of its next pass), and would restack them by the list.
        std::vector<Window> stacking;
        const bool listed = waitUntil(patience, [&] {
            stacking = stackingClients(display());
            return indexIn(stacking, box) > indexIn(stacking, window);
        });
        EXPECT_TRUE(listed) << "the window manager stacks the window above its box: the box at "
                            << indexIn(stacking, box) << ", the window at " << indexIn(stacking, window);
    }

    // The box takes the Return key as its OK, then the next box, and the program ends.
    boxShown();
    const Geometry at = shown.value_or(boxAt);
    movePointer(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
    pressKey(screen.display(), XK_Return);
    EXPECT_TRUE(first.waitForOutput("Error: Error loading textures", patience))
        << "the box did not take Return:\n" << first.output();
    // The next box comes where the first was, under the pointer; a compositor draws the pointer
    // into its picture, over the box's drawing, so there it goes back to rest first.
    manager->restPointer();
    const Window next = waitForBox(first);
    if (next != 0) {
        std::optional<Geometry> nextAt;
        const bool nextInFront = waitUntil(patience, [&] {
            nextAt = onTheScreen() ? std::optional<Geometry>(onScreen(display(), next))
                                   : whereShown(display(), next, screen.display(), screenWidth, screenHeight);
            return nextAt.has_value() && takesTheKeys(next);
        });
        EXPECT_TRUE(nextInFront) << (nextAt ? "the next box does not hold the keys: they go to 0x"
                                            : "the next box is nowhere on the screen; the keys go to 0x")
                                 << std::hex << focusedWindow(display()) << ", the box is 0x" << next
                                 << "\n" << describeWindows(display());
        if (nextAt) movePointer(screen.display(), nextAt->x + nextAt->width / 2, nextAt->y + nextAt->height / 2);
        pressKey(screen.display(), XK_Return);
    }
    EXPECT_EQ(first.waitExit(patience), std::optional<int>(1)) << first.output();
    EXPECT_EQ(sanitizerReport(first.output()), "");
}

// Window managers with more than one desktop.
class SecondStartAcrossDesktops : public SecondStart {};

TEST_P(SecondStartAcrossDesktops, SwitchesToTheFirstsDesktop) {
    Process first(folder.program(), {}, screen.name());
    const Window window = waitForProgram(first);
    ASSERT_NE(window, 0u);
    const std::optional<unsigned long> desktops =
        rootProperty(display(), "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
    ASSERT_TRUE(desktops && *desktops >= 2) << "only one desktop";
    const std::optional<unsigned long> home = rootProperty(display(), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    ASSERT_TRUE(home);
    const long elsewhere = *home == 0 ? 1 : 0;
    sendToRoot(display(), DefaultRootWindow(display()), "_NET_CURRENT_DESKTOP", elsewhere, CurrentTime);
    ASSERT_TRUE(waitUntil(patience, [&] {
        return rootProperty(display(), "_NET_CURRENT_DESKTOP", XA_CARDINAL) ==
                   std::optional<unsigned long>(elsewhere) &&
               !viewable(display(), window);
    })) << "the desktop did not change";
    // Another program fills the other desktop.
    const Window cover = createCover(display(), {0, 0, screenWidth, screenHeight});
    sendToRoot(display(), cover, "_NET_WM_DESKTOP", elsewhere, 2);
    activate(display(), cover);
    ASSERT_TRUE(waitUntil(patience, [&] { return seenOnTop(display(), cover); })) << "no cover";

    startAgain();
    expectInFront(window, window);
    EXPECT_EQ(rootProperty(display(), "_NET_CURRENT_DESKTOP", XA_CARDINAL), home)
        << "not back on the window's desktop";
    EXPECT_TRUE(first.running()) << first.output();
}

// Where the window manager activates a window when asked, a second start waits for it to do so
// and leaves the window as it is: the window is never taken down and mapped again, which would
// make it blink and, as a new window, lose its place among the window manager's windows.
class SecondStartWhereActivated : public SecondStart {};

TEST_P(SecondStartWhereActivated, LeavesTheWindowMapped) {
    Process first(folder.program(), {}, manager->clientDisplayName());
    const Window window = waitForProgram(first);
    ASSERT_NE(window, 0u);
    coverUp(window);
    // A connection of its own, so that no other look at the windows takes its events.
    Display* watch = XOpenDisplay(manager->clientDisplayName().c_str());
    ASSERT_NE(watch, nullptr);
    XSelectInput(watch, window, StructureNotifyMask);
    XSync(watch, False);
    startAgain();
    expectInFront(window, window);
    XSync(watch, False);
    int unmaps = 0;
    XEvent event;
    while (XCheckTypedWindowEvent(watch, window, UnmapNotify, &event)) ++unmaps;
    EXPECT_EQ(unmaps, 0) << "the second start took the window down and mapped it again, though "
                         << GetParam() << " activates a window when asked";
    XCloseDisplay(watch);
    EXPECT_TRUE(first.running()) << first.output();
}

std::string managerName(const ::testing::TestParamInfo<const char*>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SecondStart,
                         ::testing::Values("openbox", "icewm", "twm", "i3", "awesome", "xmonad",
                                           "ratpoison", "fvwm3", "dwm", "kwin_x11", "sway",
                                           "weston", "mutter", "cage"),
                         managerName);
// Not xmonad: it keeps a box, which it floats, above every other program's window, which it
// tiles, so that no other window can come over the box.
INSTANTIATE_TEST_SUITE_P(WindowManagers, SecondStartWithBox,
                         ::testing::Values("openbox", "icewm", "twm", "i3", "awesome", "ratpoison", "fvwm3", "dwm", "kwin_x11", "mutter",
                                           "cage"),
                         managerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, SecondStartWhereActivated,
                         ::testing::Values("openbox", "icewm", "awesome", "fvwm3", "kwin_x11"),
                         managerName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, SecondStartAcrossDesktops,
                         ::testing::Values("openbox", "icewm", "awesome"), managerName);

// --- The lookup and the raise themselves, on a bare screen -----------------------------------

class WindowServices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        // The services open the display the environment names, as the program's do.
        ASSERT_EQ(setenv("DISPLAY", screen.name().c_str(), 1), 0);
    }
    void TearDown() override { unsetenv("DISPLAY"); }

    Display* display() const { return screen.display(); }

    Window child(Window parent, const char* className, int size) {
        const Window window = XCreateSimpleWindow(display(), parent, 0, 0, size, size, 0, 0, 0x404040);
        if (className != nullptr) {
            std::string name = "test";
            std::string klass = className;
            XClassHint hint = {&name[0], &klass[0]};
            XSetClassHint(display(), window, &hint);
        }
        XMapWindow(display(), window);
        return window;
    }

    std::vector<Window> childrenOf(Window parent) {
        Window root, grandparent, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> windows;
        if (XQueryTree(display(), parent, &root, &grandparent, &children, &count)) {
            windows.assign(children, children + count);
            if (children != nullptr) XFree(children);
        }
        return windows;
    }

    VirtualScreen screen{screenWidth, screenHeight};
};

HWND withOwnedWindows(HWND handle) {
    return reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(handle) | 0x01);
}

// A window of the toolkit's class reparented as deep as a window manager might put it, beside
// a window of another program, is found, and the handle found is that window.
TEST_F(WindowServices, FindsAToolkitWindowAtAnyDepth) {
    for (int depth : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const Window root = DefaultRootWindow(display());
        const Window decoy = child(root, "Decoy", 50);
        std::vector<Window> containers;
        Window parent = root;
        for (int level = 1; level < depth; ++level) {
            parent = child(parent, nullptr, 200 - 10 * level);
            containers.push_back(parent);
        }
        const Window window = child(root, toolkitClass, 100);
        XReparentWindow(display(), window, parent, 0, 0);
        XMapWindow(display(), window);
        const Window sibling = child(parent, "Other", 100);  // above the window
        XSync(display(), False);
        ASSERT_EQ(parentOf(display(), window), parent);

        const HWND found = FindWindowW(L"GLUT|ES", NULL);
        EXPECT_NE(found, nullptr);
        if (found != nullptr) {
            EXPECT_TRUE(SetForegroundWindow(found));
            XSync(display(), False);
            const std::vector<Window> order = childrenOf(parent);
            EXPECT_FALSE(order.empty());
            EXPECT_TRUE(!order.empty() && order.back() == window) << "the handle is another window";
        }
        EXPECT_EQ(FindWindowW(L"GLUT|E", NULL), nullptr);

        XDestroyWindow(display(), window);
        XSync(display(), False);
        EXPECT_EQ(FindWindowW(L"GLUT|ES", NULL), nullptr) << "found a window that is gone";
        XDestroyWindow(display(), sibling);
        for (auto container = containers.rbegin(); container != containers.rend(); ++container) {
            XDestroyWindow(display(), *container);
        }
        XDestroyWindow(display(), decoy);
        XSync(display(), False);
    }
}

// The activation a window manager is asked for carries the server's time of the request, never
// 0, which window managers take for a buggy client and may refuse.
TEST_F(WindowServices, ActivationCarriesTheServersTime) {
    const Window root = DefaultRootWindow(display());
    const Window window = child(root, toolkitClass, 200);
    XSelectInput(display(), root, SubstructureNotifyMask);
    XSync(display(), False);
    const Time before = serverTime(display());

    const HWND found = FindWindowW(L"GLUT|ES", NULL);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(SetForegroundWindow(found));
    const Time after = serverTime(display());

    const Atom activate = XInternAtom(display(), "_NET_ACTIVE_WINDOW", False);
    std::optional<XClientMessageEvent> request;
    while (XPending(display()) > 0) {
        XEvent event;
        XNextEvent(display(), &event);
        if (event.type == ClientMessage && event.xclient.message_type == activate) request = event.xclient;
    }
    ASSERT_TRUE(request) << "no _NET_ACTIVE_WINDOW sent";
    EXPECT_EQ(request->window, window);
    const Time stamp = static_cast<Time>(request->data.l[1]);
    EXPECT_NE(stamp, 0u) << "the request's time is 0";
    EXPECT_GE(stamp, before) << "a time from before the request";
    EXPECT_LE(stamp, after) << "a time from after the request";
    XDestroyWindow(display(), window);
    XSync(display(), False);
}

// With the handle's low bit set, the windows transient for the window (its boxes) come forward
// too, above it and holding the focus; without it, only the window does. A box that was taken
// down stays down.
TEST_F(WindowServices, TheLowBitBringsTheWindowsBoxesAlong) {
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "low bit set" : "low bit clear");
        const Window root = DefaultRootWindow(display());
        const Window window = child(root, toolkitClass, 200);
        const Window box = child(root, "Box", 80);
        XSetTransientForHint(display(), box, window);
        const Window withdrawn = XCreateSimpleWindow(display(), root, 0, 0, 60, 60, 0, 0, 0);
        XSetTransientForHint(display(), withdrawn, window);
        const Window cover = child(root, "Cover", 240);
        XSync(display(), False);

        const HWND found = FindWindowW(L"GLUT|ES", NULL);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(SetForegroundWindow(owned ? withOwnedWindows(found) : found));
        XSync(display(), False);
        const std::vector<Window> order = childrenOf(root);
        const int windowAt = indexIn(order, window), boxAt = indexIn(order, box), coverAt = indexIn(order, cover);
        EXPECT_GT(windowAt, coverAt) << "the window is not raised";
        if (owned) {
            EXPECT_GT(boxAt, windowAt) << "the box stayed behind";
            EXPECT_EQ(focusedWindow(display()), box);
        } else {
            EXPECT_LT(boxAt, coverAt) << "the box came along unasked";
            EXPECT_EQ(focusedWindow(display()), window);
        }
        EXPECT_FALSE(viewable(display(), withdrawn)) << "a withdrawn box was shown";

        for (Window w : {cover, withdrawn, box, window}) XDestroyWindow(display(), w);
        XSync(display(), False);
    }
}

}  // namespace
