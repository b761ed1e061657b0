// The real program under real window managers from Debian, each on an Xvfb server of its own:
// the picture covers the screen (also after the window manager was replaced), the new window and
// the first box take the keys, the menu can be read the moment it opens, and every way to quit
// ends the program with 0. Also the start after a window manager died, and what a window manager
// sees of the window when it is asked to map it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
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
// How long a change the program makes may take to reach the screen: the program, the X server,
// a compositor and its Xwayland each take their turn on a machine that may be busy with other
// work; a few seconds were seen to pass there. A change that never comes takes this long to
// fail.
const double patience = 20;

std::vector<std::string> namesOf(bool freedesktopOnly) {
    std::vector<std::string> names;
    for (const WindowManagerKind& kind : windowManagerKinds()) {
        if (!freedesktopOnly || kind.freedesktop) names.push_back(kind.name);
    }
    return names;
}

// The whole picture as a user sees it, rows bottom first.
std::vector<uint8_t> captureScreen(Display* display) {
    return captureWindow(display, DefaultRootWindow(display), screenWidth, screenHeight);
}

// Waits until the screen shows the scene; the offset it shows, or -1 with *report saying why.
int waitForSceneOnScreen(Display* display, std::string* report) {
    return waitForScene(display, DefaultRootWindow(display), screenWidth, screenHeight, patience, report);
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

// The menu's pixels on the screen: light (its background) and dark (the label's strokes) inside
// its border.
struct MenuInk {
    int light = 0, dark = 0, inside = 0;
    int grey = 0, white = 0;  // of the light: an unlit entry's background, a lit one's
};

MenuInk inkOf(const Pixels& pixels) {
    MenuInk ink;
    for (int y = 3; y < pixels.height - 3; ++y) {
        for (int x = 3; x < pixels.width - 3; ++x) {
            const unsigned long p = pixels.at(x, y);
            const int brightness = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            ++ink.inside;
            if (brightness >= 128) ++ink.light;
            if (brightness >= 128 && brightness < 224) ++ink.grey;
            if (brightness >= 224) ++ink.white;
            if (brightness < 64) ++ink.dark;
        }
    }
    return ink;
}

MenuInk menuInk(Display* screen, const Geometry& at) {
    if (at.width <= 8 || at.height <= 8) return MenuInk();
    return inkOf(pixelsOf(screen, DefaultRootWindow(screen), at.x, at.y, at.width, at.height));
}

// A label is readable when most of the entry is background and a good number of pixels are
// strokes: a black box has no background, a blank one no strokes.
bool readable(const MenuInk& ink) {
    return ink.inside > 0 && ink.light * 2 >= ink.inside && ink.dark >= 30;
}

// Keys held down together and let go in reverse order, all in one request, so no key is left
// down for later windows: "Alt+F4", "Super+Shift+q".
void pressKeys(Display* display, const std::string& keys) {
    std::vector<KeyCode> codes;
    size_t start = 0;
    while (start <= keys.size()) {
        const size_t end = std::min(keys.find('+', start), keys.size());
        const std::string name = keys.substr(start, end - start);
        const KeySym symbol = name == "Alt"     ? XK_Alt_L
                              : name == "Shift" ? XK_Shift_L
                              : name == "Super" ? XK_Super_L
                                                : XStringToKeysym(name.c_str());
        codes.push_back(XKeysymToKeycode(display, symbol));
        start = end + 1;
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, 0);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, 0);
    XFlush(display);
}

// The part of the picture the cover shows in, and a spot that shows something else below the
// top 40 rows (weston's panel), when there is one.
struct CoverSeen {
    int coverPixels = 0;
    Geometry box{0, 0, 0, 0};
    std::optional<std::pair<int, int>> elsewhere;
};

CoverSeen lookForCover(Display* screen) {
    const Pixels shown = pixelsOf(screen, DefaultRootWindow(screen), 0, 0, screenWidth, screenHeight);
    CoverSeen seen;
    int left = screenWidth, top = screenHeight, right = -1, bottom = -1;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (shown.at(x, y) != coverColour) continue;
            ++seen.coverPixels;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (seen.coverPixels > 0) seen.box = {left, top, right - left + 1, bottom - top + 1};
    for (int y = 40; y < shown.height && !seen.elsewhere; y += 8) {
        for (int x = 4; x < shown.width && !seen.elsewhere; x += 8) {
            const bool inCover = seen.coverPixels > 0 && x >= left - 4 && x <= right + 4 &&
                                 y >= top - 4 && y <= bottom + 4;
            if (!inCover) seen.elsewhere = std::make_pair(x, y);
        }
    }
    return seen;
}

// One window manager on a screen of its own, and a program folder beside it.
class Desktop : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        manager = std::make_unique<WindowManager>(windowManagerKind(GetParam()), screen,
                                                  screenWidth, screenHeight);
        ASSERT_TRUE(manager->ok()) << GetParam() << " did not take the screen:\n"
                                   << manager->problem();
        folder.placeImages(frameBase(), frameOverlay());
    }

    // Where the program's windows are.
    Display* clients() const { return manager->clients(); }
    bool onTheScreen() const { return manager->kind().runs == Runs::onTheScreen; }

    // Starts the program and waits for its window; 0 (and a failure) if none comes.
    Window start(std::unique_ptr<Process>* program) {
        *program = std::make_unique<Process>(folder.program(), std::vector<std::string>{},
                                             manager->clientDisplayName());
        const std::optional<Window> window = waitForProgramWindow(clients(), 20);
        if (!window) {
            ADD_FAILURE() << "no window; the program (" << (*program)->state() << ") said:\n"
                          << (*program)->output() << "\n" << GetParam() << ": " << manager->state()
                          << "\nthe windows:\n" << describeWindows(clients());
            return 0;
        }
        return *window;
    }

    // The open menu, at any depth below the root: a window manager may have taken it in, as
    // weston does.
    std::optional<Window> waitForMenu() {
        std::optional<Window> menu;
        waitUntil(patience, [&] {
            for (Window candidate : clientsTitled(clients(), "freeglut menu")) {
                if (viewable(clients(), candidate)) menu = candidate;
            }
            return menu.has_value();
        });
        return menu;
    }

    // The menu's ink where the screen shows it, and in the menu's own drawing.
    std::string describeInk(Window menu, const std::optional<Geometry>& shown) {
        const auto describe = [](const MenuInk& ink) {
            return std::to_string(ink.light) + " light (" + std::to_string(ink.grey) + " grey, " +
                   std::to_string(ink.white) + " white) and " + std::to_string(ink.dark) +
                   " dark of " + std::to_string(ink.inside) + " pixels inside its border";
        };
        const Geometry size = geometry(clients(), menu);
        const MenuInk own = inkOf(pixelsOf(clients(), menu, 0, 0, size.width, size.height));
        return (shown ? "on the screen " + describe(menuInk(screen.display(), *shown))
                      : std::string("nowhere on the screen")) +
               "; its own drawing " + describe(own) + "; the screen where its server has it, at " +
               std::to_string(size.x) + ", " + std::to_string(size.y) + ": " +
               describe(menuInk(screen.display(), size)) + "; the windows:\n" + describeWindows(clients());
    }

    void expectCleanExit(Process& program, int code) {
        EXPECT_EQ(program.waitExit(10), std::optional<int>(code)) << program.output();
        EXPECT_EQ(sanitizerReport(program.output()), "");
        EXPECT_TRUE(manager->running()) << GetParam() << " went away; it said:\n" << manager->problem();
    }

    VirtualScreen screen{screenWidthFor(windowManagerKind(GetParam()), screenWidth), screenHeight};
    std::unique_ptr<WindowManager> manager;
    ProgramFolder folder;
};

// Whether window is inside ancestor, or is it.
bool isInside(Display* display, Window window, Window ancestor) {
    while (window != 0) {
        if (window == ancestor) return true;
        Window root, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        if (parent == root) return false;
        window = parent;
    }
    return false;
}

// Whether a key pressed now goes to the window: the focus is in it, or follows the pointer,
// which is over it.
bool focusIsIn(Display* display, Window window) {
    Window focus = 0;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot) {
        Window root, child;
        int x, y, childX, childY;
        unsigned int buttons;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &childX, &childY,
                      &buttons);
        return child != 0 && isInside(display, window, child);
    }
    if (focus <= PointerRoot) return false;
    return isInside(display, focus, window) || isInside(display, window, focus);
}

// Whether the window manager has taken the window in, shown or not (i3 keeps windows unmapped
// behind a full-screen one): it has framed it, or given it a WM_STATE.
bool managed(Display* display, Window window) {
    Window root, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    if (parent != root) return true;
    const Atom state = XInternAtom(display, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format,
                                          &items, &after, &data) == Success &&
                       type == state && items >= 1;
    if (data != nullptr) XFree(data);
    return found;
}

// Window managers that follow the freedesktop conventions honour a full-screen request.
class FreedesktopDesktop : public Desktop {};

// The picture covers the screen, whether the window manager offers a full-screen state or not
// (where it does not, the window covers the screen by itself). The program leaves the running
// window manager's check on the root as it was, so that programs started later still know they
// have one.
TEST_P(Desktop, PictureCoversTheScreenExactly) {
    const Window check = supportingCheckWindow(clients());
    ASSERT_EQ(check != 0, manager->kind().freedesktop) << "the window manager's check";
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0)
        << "the screen is not the scene at any offset; " << report;
    EXPECT_TRUE(coversTheScreen(clients(), window, screenWidth, screenHeight));
    EXPECT_TRUE(program->running()) << program->output();
    EXPECT_EQ(supportingCheckWindow(clients()), check) << "the window manager's check is gone";
}

// Once the picture shows, the keys go to the program: the Up key, pressed with the pointer
// resting on the picture, quits it; the test gives the window no focus of its own.
TEST_P(Desktop, TheNewWindowTakesTheKeys) {
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    ASSERT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
    if (onTheScreen()) {
        movePointer(screen.display(), screenWidth / 2, screenHeight / 2);
    } else {
        manager->restPointer();
    }
    // The window manager may hand the focus over a moment after the picture shows.
    EXPECT_TRUE(waitUntil(5, [&] { return focusIsIn(clients(), window); })) << "the window has no focus";
    pressKey(screen.display(), XK_Up);
    EXPECT_EQ(program->waitExit(10), std::optional<int>(0))
        << "the Up key did not reach the program; it said:\n" << program->output();
}

// The first box the program shows takes the keys: Return closes it; a person moves no pointer and
// clicks nothing. The pointer rests in a corner, where the box is not: a window manager whose
// focus follows the pointer would otherwise give the box the keys for the pointer's sake. The box
// after it is closed as a person who sees it does, with the pointer over it; the program ends
// with 1.
TEST_P(Desktop, TheFirstBoxTakesTheKeys) {
    if (GetParam() == "sway") {
        // wlroots' X window manager gives the focus back to the full-screen window when the
        // box, another process's window, takes it.
        GTEST_SKIP() << "sway keeps the keys from the box (not mended)";
    }
    if (onTheScreen()) {
        movePointer(screen.display(), screenWidth - 1, screenHeight - 1);
    } else {
        manager->restPointer();
    }
    ProgramFolder broken("broken");
    broken.placeImages(frameBase(), std::nullopt);
    Process program(broken.program(), {}, manager->clientDisplayName());
    const auto waitForBox = [&](std::optional<Window>* shown, std::optional<Geometry>* at,
                                bool withTheKeys) {
        return waitUntil(20, [&] {
            shown->reset();
            for (Window candidate : clientsTitled(clients(), "Error")) {
                if (viewable(clients(), candidate)) *shown = candidate;
            }
            if (*shown) *at = whereShown(clients(), **shown, screen.display(), screenWidth, screenHeight);
            return *shown && *at && (!withTheKeys || focusIsIn(clients(), **shown));
        });
    };
    std::optional<Window> shown;
    std::optional<Geometry> at;
    const bool seen = waitForBox(&shown, &at, true);
    ASSERT_TRUE(shown) << "no box; the program said:\n" << program.output();
    if (!seen) {
        Window focus = 0;
        int revert;
        XGetInputFocus(clients(), &focus, &revert);
        ADD_FAILURE() << (at ? "the box does not hold the keys: they go to 0x"
                             : "the box is nowhere on the screen; the keys go to 0x")
                      << std::hex << focus << ", the box is 0x" << *shown << "\n"
                      << describeWindows(clients());
    }
    // Under a compositor the X focus is the compositor's X window manager's word, and the
    // Wayland keyboard's focus, which the keys come by, follows on another connection: a busy
    // machine pressed Return between the two, and the key went to no one. There Return is pressed
    // again, as a person whose key did nothing would, until the box takes one; a box that never
    // takes the keys still fails.
    int presses = 0;
    const bool taken = waitUntil(onTheScreen() ? 10 : 20, [&] {
        if (presses++ == 0 || !onTheScreen()) pressKey(screen.display(), XK_Return);
        return program.waitForOutput("Error: Error loading textures", 1);
    });
    EXPECT_TRUE(taken) << "the box did not take Return:\n" << program.output();
    // The next box comes in the place of the first.
    waitUntil(10, [&] { return !viewable(clients(), *shown); });
    std::optional<Window> next;
    std::optional<Geometry> nextAt;
    waitForBox(&next, &nextAt, false);
    if (next) {
        const Geometry g = nextAt ? *nextAt : geometry(clients(), *next);
        movePointer(screen.display(), g.x + g.width / 2, g.y + g.height / 2);
        waitUntil(10, [&] { return focusIsIn(clients(), *next); });
        pressKey(screen.display(), XK_Return);
    }
    EXPECT_EQ(program.waitExit(10), std::optional<int>(1)) << program.output();
    EXPECT_EQ(sanitizerReport(program.output()), "");
}

// A user replaces the running window manager with a new one (`fvwm3 --replace`): the new one
// frames the window anew and maps its own panels; the picture still covers the whole screen.
class ReplacedDesktop : public Desktop {};

TEST_P(ReplacedDesktop, PictureCoversTheScreenAfterTheWindowManagerIsReplaced) {
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    ASSERT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
    ASSERT_TRUE(manager->replace("--replace")) << GetParam() << " was not replaced:\n"
                                               << manager->problem();
    // The new one takes a while to frame the window and map its panels: the picture has to cover
    // the screen once it is done, and stay so.
    const std::optional<Window> framed = waitForProgramWindow(clients(), 20);
    ASSERT_TRUE(framed) << "the window is gone:\n" << describeWindows(clients());
    EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0)
        << "the screen is not the scene at any offset; " << report;
    sleepFor(2);
    EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0)
        << "the screen is not the scene at any offset a while later; " << report;
    EXPECT_TRUE(coversTheScreen(clients(), window, screenWidth, screenHeight));
    EXPECT_TRUE(program->running()) << program->output();
}

// Another program's window is focused, which makes tiling window managers take full screen
// away; when the user focuses the program again, it covers the whole screen again.
TEST_P(FreedesktopDesktop, FullScreenComesBackAfterAnotherWindowWasFocused) {
    if (!manager->switchesWindows()) GTEST_SKIP() << GetParam() << " lets no one switch windows";
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    ASSERT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;

    const Window cover = createCover(clients(), {40, 150, 160, 120});
    CoverSeen seen;
    // Focused by hand: clicked where it shows, or chosen as a pager or with the window manager's
    // own command once the window manager has mapped it. Most window managers keep the
    // full-screen window in front of a new window, so there it shows only once focused.
    if (manager->kind().focusByHand == FocusByHand::byAClick) {
        ASSERT_TRUE(waitUntil(patience, [&] {
            seen = lookForCover(screen.display());
            return seen.coverPixels > 0;
        })) << "the other window never showed where a click could reach it";
        ASSERT_TRUE(manager->focusByHand(cover, seen.box.x + seen.box.width / 2,
                                         seen.box.y + seen.box.height / 2));
    } else {
        ASSERT_TRUE(waitUntil(patience, [&] { return managed(clients(), cover); }))
            << GetParam() << " never took the other window in:\n" << describeWindows(clients());
        ASSERT_TRUE(manager->focusByHand(cover, 0, 0));
    }
    ASSERT_TRUE(waitUntil(patience, [&] {
        seen = lookForCover(screen.display());
        return seen.coverPixels > 0 && seen.elsewhere.has_value();
    })) << "the other window never showed";

    ASSERT_TRUE(manager->focusByHand(window, seen.elsewhere->first, seen.elsewhere->second));
    manager->restPointer();
    EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0)
        << "the screen is not the scene at any offset; " << report;
    EXPECT_EQ(lookForCover(screen.display()).coverPixels, 0) << "the other window still shows";
    EXPECT_TRUE(coversTheScreen(clients(), window, screenWidth, screenHeight));
    EXPECT_TRUE(program->running()) << program->output();
}

TEST_P(Desktop, MenuLabelIsReadableAtOnceAndQuitQuits) {
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);

    // A person taps once the picture shows, as a compositor may show a window after the X server
    // maps it.
    std::string report;
    if (manager->kind().freedesktop) {
        ASSERT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
    }
    // A tap, and then the pointer stays where it is, as a stylus lifts off. A compositor draws
    // the pointer into its picture, where a stylus leaves none: there it goes back to rest.
    manager->click(60, 80);
    manager->restPointer();
    const std::optional<Window> menu = waitForMenu();
    ASSERT_TRUE(menu) << "no menu";
    std::optional<Geometry> shown;
    MenuInk ink;
    const bool seen = waitUntil(patience, [&] {
        shown = whereShown(clients(), *menu, screen.display(), screenWidth, screenHeight);
        if (shown) ink = menuInk(screen.display(), *shown);
        return shown && readable(ink);
    });
    ASSERT_TRUE(shown) << "the menu is nowhere on the screen: " << describeInk(*menu, shown);
    EXPECT_TRUE(seen) << "the menu's label cannot be read: " << describeInk(*menu, shown);

    // The loop keeps running under the open menu: the picture around it changes.
    const Geometry at = *shown;
    const std::vector<uint8_t> before = captureScreen(screen.display());
    const bool moved = waitUntil(patience, [&] {
        const std::vector<uint8_t> now = captureScreen(screen.display());
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const int top = screenHeight - 1 - y;
                if (x >= at.x - 40 && x < at.x + at.width + 40 && top >= at.y - 40 &&
                    top < at.y + at.height + 40) {
                    continue;  // the menu, its shadow and the pointer
                }
                const size_t i = (static_cast<size_t>(y) * screenWidth + x) * 4;
                if (std::memcmp(&before[i], &now[i], 3) != 0) return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(moved) << "the picture stands still while the menu is open";

    // The entry lights up under the pointer before it is chosen, as a person waits to see.
    const Pixels unlit = pixelsOf(screen.display(), DefaultRootWindow(screen.display()), at.x, at.y,
                                  at.width, at.height);
    movePointer(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
    EXPECT_TRUE(waitUntil(patience, [&] {
        return pixelsOf(screen.display(), DefaultRootWindow(screen.display()), at.x, at.y, at.width,
                        at.height).rgb != unlit.rgb;
    })) << "the entry does not light up under the pointer";
    manager->click(at.x + at.width / 2, at.y + at.height / 2);
    expectCleanExit(*program, 0);
}

// A person's hand wanders off the open menu and back before choosing: the entry goes dark and
// lights up again, and the choice still quits.
TEST_P(Desktop, QuitQuitsAfterThePointerLeftTheMenuAndCameBack) {
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    if (manager->kind().freedesktop) {
        ASSERT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
    }
    manager->click(60, 80);
    manager->restPointer();
    const std::optional<Window> menu = waitForMenu();
    ASSERT_TRUE(menu) << "no menu";
    std::optional<Geometry> shown;
    ASSERT_TRUE(waitUntil(patience, [&] {
        shown = whereShown(clients(), *menu, screen.display(), screenWidth, screenHeight);
        return shown && readable(menuInk(screen.display(), *shown));
    })) << "the menu never showed its label: " << describeInk(*menu, shown);
    const Geometry at = *shown;
    // Told by what the entry shows, not by a copy of its first picture, which a busy machine may
    // take before the menu is drawn whole, and which the pointer a compositor draws over the
    // entry changes too: most of an unlit entry is its grey, most of a lit one white.
    const auto entryIs = [&](bool lit) {
        const MenuInk ink = menuInk(screen.display(), at);
        return ink.inside > 0 && (lit ? ink.white : ink.grey) * 2 >= ink.inside;
    };
    const int entryX = at.x + at.width / 2, entryY = at.y + at.height / 2;
    const char* const steps[] = {"onto the entry", "off the menu", "back onto the entry"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        const bool off = std::string(step) == "off the menu";
        // Off: below the menu, on the picture.
        movePointer(screen.display(), entryX, off ? at.y + at.height + 30 : entryY);
        EXPECT_TRUE(waitUntil(patience, [&] { return entryIs(!off); }))
            << (off ? "the entry stays lit: " : "the entry does not light up: ") << describeInk(*menu, shown);
    }
    manager->click(entryX, entryY);
    expectCleanExit(*program, 0);
}

// A tap opens the menu where it went down, though the pointer moved on before the program read
// the press: a stylus lifts off, and a busy machine reads the press late. The program is stopped
// while the tap and the move happen, so that it reads the press after both, every time. weston
// places its pop-ups itself, near the window's top left corner.
TEST_P(Desktop, TheMenuOpensWhereTheTapWentDownThoughThePointerMovedOn) {
    std::unique_ptr<Process> program;
    const Window window = start(&program);
    ASSERT_NE(window, 0u);
    std::string report;
    if (manager->kind().freedesktop) {
        ASSERT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
    }
    const int tapX = 60, tapY = 80;
    ASSERT_TRUE(program->signal(SIGSTOP));
    manager->click(tapX, tapY);
    movePointer(screen.display(), screenWidth - 1, screenHeight - 1);
    XSync(screen.display(), False);
    ASSERT_TRUE(program->signal(SIGCONT));
    const std::optional<Window> menu = waitForMenu();
    ASSERT_TRUE(menu) << "no menu";
    const Geometry at = geometry(clients(), *menu);
    EXPECT_TRUE(tapX >= at.x && tapX < at.x + at.width && tapY >= at.y && tapY < at.y + at.height)
        << "the menu opened at (" << at.x << ", " << at.y << "), " << at.width << " x " << at.height
        << ", not at the tap (" << tapX << ", " << tapY << ")";
    EXPECT_TRUE(program->running()) << program->output();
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
    // The X server's stacking says what lies above the window only where it shows the windows.
    if (!onTheScreen()) GTEST_SKIP() << GetParam() << " shows the windows itself";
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

TEST_P(Desktop, UpKeyCloseAndCloseKeysQuit) {
    const char* const ways[] = {"Up key", "close", "close keys"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        const std::string row = way;
        if (row == "close keys" && std::string(manager->kind().closeKeys).empty()) {
            std::printf("%s binds no keys to closing a window\n", GetParam().c_str());
            continue;
        }
        if (row == "close" && !manager->hasCloseCommand()) {
            std::printf("%s has no close command a test can give\n", GetParam().c_str());
            continue;
        }
        std::unique_ptr<Process> program;
        const Window window = start(&program);
        if (window == 0) continue;
        // A person acts once the picture shows, as a compositor may show a window after the X
        // server maps it.
        std::string report;
        manager->restPointer();
        if (manager->kind().freedesktop) {
            EXPECT_GE(waitForSceneOnScreen(screen.display(), &report), 0) << report;
        }
        if (row == "close") {
            EXPECT_TRUE(manager->close(window));
        } else {
            movePointer(screen.display(), screenWidth / 2, screenHeight / 2);
            if (onTheScreen()) XSetInputFocus(clients(), window, RevertToParent, CurrentTime);
            XSync(clients(), False);
            if (row == "close keys") {
                pressKeys(screen.display(), manager->kind().closeKeys);
            } else {
                pressKey(screen.display(), XK_Up);
            }
        }
        expectCleanExit(*program, 0);
        waitUntil(5, [&] { return clientsOfClass(clients(), "GLUT|ES").empty(); });
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, ::testing::ValuesIn(namesOf(false)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(WindowManagers, FreedesktopDesktop, ::testing::ValuesIn(namesOf(true)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
// Window managers that replace a running one when started with --replace.
INSTANTIATE_TEST_SUITE_P(WindowManagers, ReplacedDesktop,
                         ::testing::Values("fvwm3", "openbox", "kwin_x11"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// No window manager: the program on a bare server.
class BareServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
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
// takes the part of a freedesktop manager that offers full screen, holding the map request until
// it has looked.
TEST_F(BareServer, WindowHasItsClassAndFullScreenStateWhenMapped) {
    Display* manager = XOpenDisplay(screen.name().c_str());
    ASSERT_NE(manager, nullptr);
    const Window root = DefaultRootWindow(manager);
    XSelectInput(manager, root, SubstructureRedirectMask);
    const Window check = XCreateSimpleWindow(manager, root, -1, -1, 1, 1, 0, 0, 0);
    XChangeProperty(manager, root, XInternAtom(manager, "_NET_SUPPORTING_WM_CHECK", False),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    const Atom supported[] = {XInternAtom(manager, "_NET_WM_STATE", False),
                              XInternAtom(manager, "_NET_WM_STATE_FULLSCREEN", False)};
    XChangeProperty(manager, root, XInternAtom(manager, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(supported), 2);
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
