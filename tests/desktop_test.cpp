// The real program under real window managers from Debian, each on an Xvfb server of its own:
// the picture covers the screen, the menu can be read the moment it opens, and every way to
// quit ends the program with 0. Also the start after a window manager died, and what a window
// manager sees of the window when it is asked to map it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

const int screenWidth = 240;
const int screenHeight = 320;

std::vector<std::string> namesOf(bool freedesktopOnly) {
    std::vector<std::string> names;
    for (const WindowManagerKind& kind : windowManagerKinds()) {
        if (!freedesktopOnly || kind.freedesktop) names.push_back(kind.name);
    }
    return names;
}

// The whole screen as a user sees it, rows bottom first.
std::vector<uint8_t> captureScreen(Display* display) {
    return captureWindow(display, DefaultRootWindow(display), screenWidth, screenHeight);
}

// Waits until the screen shows the scene; the offset it shows, or -1 with *report saying why.
int waitForSceneOnScreen(Display* display, std::string* report) {
    return waitForScene(display, DefaultRootWindow(display), screenWidth, screenHeight, 10, report);
}

// The program's toolkit window, as a window manager may have reparented it.
std::optional<Window> waitForProgramWindow(Display* display, double seconds) {
    std::optional<Window> found;
    waitUntil(seconds, [&] {
        for (Window window : clientsOfClass(display, "GLUT|ES")) {
            if (viewable(display, window)) found = window;
        }
        return found.has_value();
    });
    return found;
}

// The menu's pixels: light (its background) and dark (the label's strokes) inside its border.
struct MenuInk {
    int light = 0, dark = 0, inside = 0;
};

MenuInk menuInk(Display* display, Window menu) {
    const Geometry at = geometry(display, menu);
    MenuInk ink;
    if (at.width <= 8 || at.height <= 8) return ink;
    const std::vector<uint8_t> pixels = captureWindow(display, menu, at.width, at.height);
    for (int y = 3; y < at.height - 3; ++y) {
        for (int x = 3; x < at.width - 3; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * at.width + x) * 4];
            const int brightness = (p[0] + p[1] + p[2]) / 3;
            ++ink.inside;
            if (brightness >= 128) ++ink.light;
            if (brightness < 64) ++ink.dark;
        }
    }
    return ink;
}

// A label is readable when most of the entry is background and a good number of pixels are
// strokes: a black box has no background, a blank one no strokes.
bool readable(const MenuInk& ink) {
    return ink.inside > 0 && ink.light * 2 >= ink.inside && ink.dark >= 30;
}

// One window manager on a screen of its own, and a program folder beside it.
class Desktop : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb";
        manager = std::make_unique<WindowManager>(windowManagerKind(GetParam()), screen);
        ASSERT_TRUE(manager->ok()) << GetParam() << " did not take the screen:\n"
                                   << manager->problem();
        folder.placeImages(frameBase(), frameOverlay());
    }

    // Starts the program and waits for its window; 0 (and a failure) if none comes.
    Window start(std::unique_ptr<Process>* program) {
        *program = std::make_unique<Process>(folder.program(), std::vector<std::string>{},
                                             screen.name());
        const std::optional<Window> window = waitForProgramWindow(screen.display(), 20);
        if (!window) {
            ADD_FAILURE() << "no window; the program (" << (*program)->state() << ") said:\n"
                          << (*program)->output() << "\n" << GetParam() << ": " << manager->state()
                          << "\nthe windows:\n" << describeWindows(screen.display());
            return 0;
        }
        return *window;
    }

    void expectCleanExit(Process& program, int code) {
        EXPECT_EQ(program.waitExit(10), std::optional<int>(code)) << program.output();
        EXPECT_EQ(sanitizerReport(program.output()), "");
        EXPECT_TRUE(manager->running()) << GetParam() << " went away";
    }

    // Asks the window manager to close the window, as its close button does; one without the
    // freedesktop conventions gets WM_DELETE_WINDOW sent as it would send it.
    void closeThroughWindowManager(Window window) {
        if (!manager->kind().freedesktop) {
            requestClose(screen.display(), window);
            return;
        }
        // Source 2: from a pager or the user, not an application.
        sendToRoot(screen.display(), window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    }

    VirtualScreen screen{screenWidth, screenHeight};
    std::unique_ptr<WindowManager> manager;
    ProgramFolder folder;
};

// The window _NET_SUPPORTING_WM_CHECK on the root names, or 0.
Window supportingCheck(Display* display) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window check = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        check = *reinterpret_cast<Window*>(data);
    }
    if (data != nullptr) XFree(data);
    return check;
}

// Window managers that follow the freedesktop conventions honour a full-screen request. The
// program leaves the running window manager's check on the root as it was, so that programs
// started later still know they have one.
class FreedesktopDesktop : public Desktop {};

TEST_P(FreedesktopDesktop, PictureCoversTheScreenExactly) {
    const Window check = supportingCheck(screen.display());
    ASSERT_NE(check, 0u);
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0)
        << "the screen is not the scene at any offset; " << report;
    const Geometry at = geometry(screen.display(), window);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.width, screenWidth);
    EXPECT_EQ(at.height, screenHeight);
    EXPECT_TRUE(program->running()) << program->output();
    EXPECT_EQ(supportingCheck(screen.display()), check) << "the window manager's check is gone";
}

TEST_P(Desktop, MenuLabelIsReadableAtOnceAndQuitQuits) {
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);

    // A tap, and then the pointer stays where it is, as a stylus lifts off.
    click(screen.display(), 60, 80);
    const std::optional<Window> menu = waitForWindowTitled(screen.display(), "freeglut menu", 5);
    ASSERT_TRUE(menu) << "no menu";
    MenuInk ink;
    const bool seen = waitUntil(3, [&] {
        ink = menuInk(screen.display(), *menu);
        return readable(ink);
    });
    EXPECT_TRUE(seen) << "the menu's label cannot be read: " << ink.light << " light and "
                      << ink.dark << " dark of " << ink.inside << " pixels inside its border";

    // The loop keeps running under the open menu: the picture around it changes.
    const Geometry at = geometry(screen.display(), *menu);
    const std::vector<uint8_t> before = captureScreen(screen.display());
    const bool moved = waitUntil(3, [&] {
        const std::vector<uint8_t> now = captureScreen(screen.display());
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const int top = screenHeight - 1 - y;
                if (x >= at.x && x < at.x + at.width && top >= at.y && top < at.y + at.height) continue;
                const size_t i = (static_cast<size_t>(y) * screenWidth + x) * 4;
                if (std::memcmp(&before[i], &now[i], 3) != 0) return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(moved) << "the picture stands still while the menu is open";

    click(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
    expectCleanExit(*program, 0);
}

// Whether ancestor holds window at some depth.
bool isAncestor(Display* display, Window ancestor, Window window) {
    while (window != 0) {
        Window root, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        if (parent == ancestor) return true;
        if (parent == root) return false;
        window = parent;
    }
    return false;
}

// While a box shows, the program draws nothing: what a person sees of its window around the box
// (and the window manager's panels, which may come up over it meanwhile) is black, not the window
// that was there before it.
TEST_P(FreedesktopDesktop, TheWindowBehindABoxIsBlack) {
    createWindow(screen.display(), "Cover", screenWidth, screenHeight);  // grey
    ProgramFolder broken("broken");
    broken.placeImages(std::nullopt, frameOverlay());
    Process program(broken.program(), {}, screen.name());
    std::optional<Window> box;
    waitUntil(20, [&] {
        for (Window window : clientsTitled(screen.display(), "Error")) {
            if (viewable(screen.display(), window)) box = window;
        }
        return box.has_value();
    });
    ASSERT_TRUE(box) << "no box; the program said:\n" << program.output();
    const std::optional<Window> window = waitForProgramWindow(screen.display(), 20);
    ASSERT_TRUE(window) << "no window; the program said:\n" << program.output();
    std::string wrong;
    waitUntil(5, [&] {
        // Whatever is stacked above the window's frame covers it: the box, and panels.
        std::vector<Geometry> above;
        bool frameSeen = false;
        for (Window topLevel : topLevelWindows(screen.display())) {
            if (frameSeen && viewable(screen.display(), topLevel)) {
                above.push_back(geometry(screen.display(), topLevel));
            }
            if (topLevel == *window || isAncestor(screen.display(), topLevel, *window)) frameSeen = true;
        }
        above.push_back(geometry(screen.display(), *box));
        wrong = notBlackOnScreen(screen.display(), geometry(screen.display(), *window), above);
        return wrong.empty();
    });
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(program.running()) << program.output();
}

// Alt held down around a key, all in one request, so no key is left down for later windows.
void pressWithAlt(Display* display, unsigned long keysym) {
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode key = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, alt, True, 0);
    XTestFakeKeyEvent(display, key, True, 0);
    XTestFakeKeyEvent(display, key, False, 0);
    XTestFakeKeyEvent(display, alt, False, 0);
    XFlush(display);
}

TEST_P(Desktop, UpKeyCloseAndAltF4Quit) {
    // way, needs a window manager that binds Alt+F4 to close (the freedesktop ones here)
    const struct {
        const char* way;
        bool bindsAltF4;
    } ways[] = {{"Up key", false}, {"close", false}, {"Alt+F4", true}};
    for (const auto& row : ways) {
        SCOPED_TRACE(row.way);
        if (row.bindsAltF4 && !manager->kind().freedesktop) continue;
        std::unique_ptr<Process> program;
        const Window window = start(&program);
        if (window == 0) continue;
        if (std::strcmp(row.way, "close") == 0) {
            closeThroughWindowManager(window);
        } else {
            movePointer(screen.display(), screenWidth / 2, screenHeight / 2);
            XSetInputFocus(screen.display(), window, RevertToParent, CurrentTime);
            XSync(screen.display(), False);
            if (row.bindsAltF4) {
                pressWithAlt(screen.display(), XK_F4);
            } else {
                pressKey(screen.display(), XK_Up);
            }
        }
        expectCleanExit(*program, 0);
        waitUntil(5, [&] { return clientsOfClass(screen.display(), "GLUT|ES").empty(); });
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, ::testing::ValuesIn(namesOf(false)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(WindowManagers, FreedesktopDesktop, ::testing::ValuesIn(namesOf(true)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// No window manager: the program on a bare server.
class BareServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb";
        folder.placeImages(frameBase(), frameOverlay());
    }

    VirtualScreen screen{screenWidth, screenHeight};
    ProgramFolder folder;
};

// A window manager that died left its check window's id on the root; the window is gone.
TEST_F(BareServer, StartsAfterAWindowManagerDiedLeavingItsCheck) {
    Display* display = screen.display();
    const Window dead = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(display, DefaultRootWindow(display), check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dead), 1);
    XDestroyWindow(display, dead);
    XSync(display, False);

    Process program(folder.program(), {}, screen.name());
    const std::optional<Window> window = waitForWindowOfClass(display, "GLUT|ES", 20);
    ASSERT_TRUE(window) << "no window; the program said:\n" << program.output();
    std::string report;
    EXPECT_GE(waitForSceneOnScreen(display, &report), 0) << report;
    EXPECT_TRUE(program.running()) << program.output();
    movePointer(display, screenWidth / 2, screenHeight / 2);
    pressKey(display, XK_Up);
    EXPECT_EQ(program.waitExit(10), std::optional<int>(0)) << program.output();
    EXPECT_EQ(program.output(), "");
}

// The window as a window manager finds it when the program asks for it to be mapped: the test
// takes the manager's part, holding the map request until it has looked.
TEST_F(BareServer, WindowHasItsClassAndFullScreenStateWhenMapped) {
    Display* manager = XOpenDisplay(screen.name().c_str());
    ASSERT_NE(manager, nullptr);
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);

    Process program(folder.program(), {}, screen.name());
    std::optional<Window> requested;
    waitUntil(20, [&] {
        while (XPending(manager) > 0 && !requested) {
            XEvent event;
            XNextEvent(manager, &event);
            if (event.type == MapRequest) requested = event.xmaprequest.window;
        }
        return requested.has_value() || !program.running();
    });
    ASSERT_TRUE(requested) << "no map request; the program said:\n" << program.output();

    EXPECT_EQ(windowClass(manager, *requested), "GLUT|ES");
    EXPECT_EQ(windowStates(manager, *requested),
              std::vector<std::string>{"_NET_WM_STATE_FULLSCREEN"});

    // Granted as asked; then the manager steps down and the program runs on.
    XMapWindow(manager, *requested);
    XSelectInput(manager, DefaultRootWindow(manager), NoEventMask);
    XSync(manager, False);
    XCloseDisplay(manager);
    std::string report;
    EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
    EXPECT_TRUE(program.running()) << program.output();
}

}  // namespace
