// The real program end to end, each test on an Xvfb server of its own: the window it opens, the
// single-instance start, the ways to quit and the ways to fail, as a user meets them.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

const int screenWidth = 240;
const int screenHeight = 320;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb";
        folder.placeImages(frameBase(), frameOverlay());
    }

    // Starts the program and waits for its window.
    Window start(Process& process) {
        const std::optional<Window> window = waitForWindowOfClass(screen.display(), "GLUT|ES", 20);
        if (!window) {
            ADD_FAILURE() << "no window; the program said:\n" << process.output();
            return 0;
        }
        return *window;
    }

    // Waits for the first frame of the scene: the offset it shows, or -1 with *report saying why.
    int waitForScene(Window window, std::string* report) {
        return ::waitForScene(screen.display(), window, screenWidth, screenHeight, 10, report);
    }

    void expectCleanExit(Process& process, int code) {
        EXPECT_EQ(process.waitExit(10), std::optional<int>(code)) << process.output();
        EXPECT_EQ(sanitizerReport(process.output()), "");
    }

    // Starts the program from a folder whose base image it cannot use and answers its boxes.
    void expectBothBoxesThenOne(const ProgramFolder& broken) {
        Process program(broken.program(), {}, screen.name());
        const char* const texts[] = {"Error: Can't Find TGA", "Error: Error loading textures"};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(texts[i]);
            // The two boxes may come in windows of the same id, one after the other.
            const std::optional<Window> box = waitForWindowTitled(screen.display(), "Error", 20);
            ASSERT_TRUE(box) << "no box; the program said:\n" << program.output();
            EXPECT_TRUE(program.waitForOutput(texts[i], 5)) << program.output();
            if (i == 1) {
                EXPECT_EQ(program.output().find(texts[1]), program.output().rfind(texts[1]));
            }
            EXPECT_TRUE(program.running()) << "gone before OK";
            if (i == 0) {
                EXPECT_EQ(program.output().find(texts[1]), std::string::npos) << "second box before OK";
            }
            // OK: the box takes Return while the pointer is over it.
            const Geometry at = geometry(screen.display(), *box);
            movePointer(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
            sleepFor(0.1);
            pressKey(screen.display(), XK_Return);
            if (i == 0) {
                EXPECT_TRUE(program.waitForOutput(texts[1], 5)) << "no second box after OK";
            }
        }
        expectCleanExit(program, 1);
        const std::string output = program.output();
        EXPECT_LT(output.find(texts[0]), output.find(texts[1]));
    }

    VirtualScreen screen{screenWidth, screenHeight};
    ProgramFolder folder;
};

TEST_F(Program, OpensOneFullScreenWindowShowingTheScene) {
    Process program(folder.program(), {}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(windowTitle(screen.display(), window), "Ostrel");
    EXPECT_EQ(windowClass(screen.display(), window), "GLUT|ES");
    const Geometry g = geometry(screen.display(), window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, screenWidth);
    EXPECT_EQ(g.height, screenHeight);
    EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES").size(), 1u);

    // The frame on screen is the scene at one of the overlay's ten offsets.
    std::string report;
    EXPECT_GE(waitForScene(window, &report), 0) << report;
    EXPECT_TRUE(program.running());
}

TEST_F(Program, OverlaySlidesWhileTheBaseStaysPutAndTheLoopNeverSleeps) {
    Process program(folder.program(), {}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    std::string first;
    ASSERT_GE(waitForScene(window, &first), 0) << first;
    std::set<int> seen;
    for (int capture = 0; capture < 30 && seen.size() < 3; ++capture) {
        const std::vector<uint8_t> frame = captureWindow(screen.display(), window, screenWidth, screenHeight);
        std::string report;
        const int offset = matchingOffset(frame, frameBase(), frameOverlay(), screenWidth, screenHeight, &report);
        // Every frame is the base where it always is, under the overlay at one of its ten offsets.
        EXPECT_GE(offset, 0) << report;
        if (offset >= 0) seen.insert(offset);
        sleepFor(0.05);
    }
    EXPECT_GE(seen.size(), 2u) << "the overlay does not move";

    // A loop that never sleeps keeps a core busy, as much of one as a plain busy loop gets beside
    // it, and Mesa's rasteriser threads add more (about three times the busy loop's here); one
    // that waited for a 60 Hz clock got a quarter of it. Measured side by side, so that other
    // work on the machine takes its share from both.
    Process busy("/bin/sh", {"-c", "while :; do :; done"}, "");
    const double programBefore = cpuSeconds(program.pid());
    const double busyBefore = cpuSeconds(busy.pid());
    sleepFor(1.0);
    const double used = cpuSeconds(program.pid()) - programBefore;
    const double busyUsed = cpuSeconds(busy.pid()) - busyBefore;
    EXPECT_GT(used, 0.6 * busyUsed) << "the loop seems to sleep: " << used << " s of CPU in 1 s, "
                                    << "against " << busyUsed << " s for a busy loop beside it";
}

TEST_F(Program, SecondStartBringsTheFirstForwardAndExits) {
    Process first(folder.program(), {}, screen.name());
    const Window window = start(first);
    ASSERT_NE(window, 0u);
    // Something else on top of it, holding the focus.
    const Window cover = createWindow(screen.display(), "Cover", screenWidth, screenHeight);
    XSetInputFocus(screen.display(), cover, RevertToParent, CurrentTime);
    XSync(screen.display(), False);
    ASSERT_EQ(topmostViewable(screen.display()), cover);

    Process second(folder.program(), {"again"}, screen.name());
    expectCleanExit(second, 0);
    XSync(screen.display(), False);
    EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES").size(), 1u) << "the second start made a window";
    EXPECT_EQ(topmostViewable(screen.display()), window) << "not raised to the top";
    Window focus;
    int revert;
    XGetInputFocus(screen.display(), &focus, &revert);
    EXPECT_EQ(focus, window);
    EXPECT_TRUE(first.running());
}

TEST_F(Program, AnyToolkitWindowBlocksTheStart) {
    const Window foreign = createWindow(screen.display(), "GLUT|ES", 100, 100);
    const Window cover = createWindow(screen.display(), "Cover", 50, 50);
    (void)cover;
    Process program(folder.program(), {}, screen.name());
    expectCleanExit(program, 0);
    XSync(screen.display(), False);
    EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES"), std::vector<Window>{foreign});
    EXPECT_EQ(topmostViewable(screen.display()), foreign);
}

TEST_F(Program, UpKeyQuits) {
    Process program(folder.program(), {}, screen.name());
    ASSERT_NE(start(program), 0u);
    movePointer(screen.display(), 120, 160);
    pressKey(screen.display(), XK_Up);
    expectCleanExit(program, 0);
}

TEST_F(Program, OtherKeysAndADismissedMenuChangeNothing) {
    Process program(folder.program(), {}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    movePointer(screen.display(), 120, 160);
    for (unsigned long key : {XK_Down, XK_Left, XK_Right, XK_F1, XK_F2, XK_F3, XK_F4, XK_Escape,
                              XK_a, XK_q, XK_Return}) {
        pressKey(screen.display(), key);
    }

    // A tap opens the menu at the tap. The program takes its events in order, so once the menu
    // is up every key before it has been handled. A tap elsewhere closes it and, being a tap on
    // the window, opens it there; a tap on the menu's border, off its one entry, closes it.
    click(screen.display(), 60, 80);
    const std::optional<Window> menu = waitForWindowTitled(screen.display(), "freeglut menu", 5);
    ASSERT_TRUE(menu) << "no menu; the program said:\n" << program.output();
    EXPECT_TRUE(program.running()) << program.output();
    Geometry at = geometry(screen.display(), *menu);
    EXPECT_EQ(at.x, 60);
    EXPECT_EQ(at.y, 80);
    click(screen.display(), 150, 250);
    EXPECT_TRUE(waitUntil(10, [&] {
        at = geometry(screen.display(), *menu);
        return at.x == 150 && at.y == 250 && viewable(screen.display(), *menu);
    })) << "menu at (" << at.x << ", " << at.y << ")";
    click(screen.display(), at.x + 1, at.y + 1);
    EXPECT_TRUE(waitUntil(10, [&] { return !viewable(screen.display(), *menu); })) << "menu still open";
    EXPECT_TRUE(program.running()) << program.output();
    EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES").size(), 1u);
}

// Options freeglut would act on, each as the whole command line: the toolkit interprets none of
// them, so the window is as always, full screen, shown, on the test's display.
TEST_F(Program, ToolkitOptionsOnTheCommandLineChangeNothing) {
    for (const char* option : {"-iconic", "-display", "-geometry", "-gldebug"}) {
        SCOPED_TRACE(option);
        Process program(folder.program(), {option}, screen.name());
        const Window window = start(program);
        if (window == 0) continue;
        EXPECT_TRUE(viewable(screen.display(), window));
        const Geometry g = geometry(screen.display(), window);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.width, screenWidth);
        EXPECT_EQ(g.height, screenHeight);
        EXPECT_TRUE(program.running()) << program.output();
        requestClose(screen.display(), window);
        expectCleanExit(program, 0);
        EXPECT_TRUE(waitUntil(10, [&] { return windowsOfClass(screen.display(), "GLUT|ES").empty(); }));
    }
}

// On a bare server nothing acts on a window's initial state, so -iconic shows only where a window
// manager does: the program still comes up shown, covering the screen.
TEST_F(Program, AnIconicOptionUnderAWindowManagerChangesNothing) {
    WindowManager manager(windowManagerKind("openbox"), screen);
    ASSERT_TRUE(manager.ok()) << "openbox did not take the screen:\n" << manager.problem();
    Process program(folder.program(), {"-iconic"}, screen.name());
    std::optional<Window> window;
    EXPECT_TRUE(waitUntil(20, [&] {
        const std::vector<Window> found = clientsOfClass(screen.display(), "GLUT|ES");
        if (!found.empty() && viewable(screen.display(), found.front())) window = found.front();
        return window.has_value();
    })) << "no window shown; the program (" << program.state() << ") said:\n"
        << program.output() << "\nopenbox: " << manager.state() << "\nthe windows:\n"
        << describeWindows(screen.display());
    EXPECT_TRUE(program.running()) << program.output();
    if (!window) return;
    const Geometry g = geometry(screen.display(), *window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, screenWidth);
    EXPECT_EQ(g.height, screenHeight);
}

// A start while the window manager is still starting, as when a session starts both at once: the
// map request reaches openbox before it has looked at the windows already there.
TEST_F(Program, AStartWhileTheWindowManagerIsStartingShowsTheWindow) {
    WindowManager manager(windowManagerKind("openbox"), screen,
                          WindowManager::Start::heldWhileStarting);
    ASSERT_TRUE(manager.ok()) << "openbox was not caught starting:\n" << manager.problem();
    Process program(folder.program(), {}, screen.name());
    // The full-screen state goes on the window in the same request as its map.
    std::optional<Window> window;
    const bool asked = waitUntil(20, [&] {
        const std::vector<Window> found = clientsOfClass(screen.display(), "GLUT|ES");
        if (!found.empty() && !windowStates(screen.display(), found.front()).empty()) {
            window = found.front();
        }
        return window.has_value();
    });
    ASSERT_TRUE(asked) << "no window asked for; the program (" << program.state() << ") said:\n"
                       << program.output();
    XSync(screen.display(), False);
    ASSERT_TRUE(manager.resume()) << "openbox: " << manager.state();
    EXPECT_TRUE(waitUntil(20, [&] { return viewable(screen.display(), *window); }))
        << "the window was never shown; the program (" << program.state() << ") said:\n"
        << program.output() << "\nopenbox (" << manager.state() << ") said:\n"
        << manager.problem() << "\nthe windows:\n" << describeWindows(screen.display());
    EXPECT_TRUE(program.running()) << program.output();
}

TEST_F(Program, MenuQuitQuits) {
    Process program(folder.program(), {}, screen.name());
    ASSERT_NE(start(program), 0u);
    click(screen.display(), 100, 120);
    const std::optional<Window> menu = waitForWindowTitled(screen.display(), "freeglut menu", 5);
    ASSERT_TRUE(menu) << "no menu";
    const Geometry entry = geometry(screen.display(), *menu);
    click(screen.display(), entry.x + entry.width / 2, entry.y + entry.height / 2);
    expectCleanExit(program, 0);
}

TEST_F(Program, ClosingTheWindowQuits) {
    Process program(folder.program(), {}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    requestClose(screen.display(), window);
    expectCleanExit(program, 0);
}

// A base image that cannot be used, missing or a name that stands for no file: its box, then
// the scene's box, each waiting for OK, then exit code 1.
TEST_F(Program, UnusableBaseShowsBothBoxesThenExitsOne) {
    const struct {
        const char* name;
        std::optional<NotAFile> kind;  // nothing: no file of that name at all
    } bases[] = {{"missing", std::nullopt}, {"a FIFO", NotAFile::fifo}, {"a directory", NotAFile::directory}};
    for (const auto& base : bases) {
        SCOPED_TRACE(base.name);
        ProgramFolder broken("broken");
        broken.placeImages(std::nullopt, frameOverlay());
        if (base.kind && !makeNotAFile(broken.path() + "/vurn.tga", *base.kind)) {
            ADD_FAILURE() << "cannot make " << base.name;
            continue;
        }
        expectBothBoxesThenOne(broken);
    }
}

TEST_F(Program, NoDisplayExitsOneWithTheToolkitsMessage) {
    Process program(folder.program(), {}, "");
    expectCleanExit(program, 1);
    EXPECT_NE(program.output().find("GLUT|ES: failed to open display"), std::string::npos)
        << program.output();
    // With no box to show, its line is all there is.
    const std::string output = program.output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

TEST_F(Program, RunsFromANonAsciiFolderWithANonAsciiArgument) {
    ProgramFolder elsewhere("Ostr\xC3\xA9l \xE2\x80\x94 d\xC3\xA9mo");
    elsewhere.placeImages(frameBase(), frameOverlay());
    Process program(elsewhere.program(), {"h\xC3\xA9llo", "w\xC3\xB6rld", "-display"}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u) << program.output();
    EXPECT_TRUE(program.running());
    requestClose(screen.display(), window);
    expectCleanExit(program, 0);
}

// Mesa unloads its driver when the test's connection closes, before the leak check at exit could
// name it in a report of what the driver keeps for the life of the process: every library loaded
// so far stays loaded.
void keepLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            std::vector<std::string>* list = static_cast<std::vector<std::string>*>(found);
            if (info->dlpi_name[0] != '\0') list->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// The display mode's promise, read from the window's visual: the frame-buffer configuration GLX
// made it for has RGB colour, a back buffer and a depth buffer.
TEST_F(Program, WindowHasRgbColourABackBufferAndADepthBuffer) {
    Process program(folder.program(), {}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(screen.display(), window, &attributes));
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    GLXFBConfig* configs =
        glXGetFBConfigs(screen.display(), DefaultScreen(screen.display()), &count);
    ASSERT_NE(configs, nullptr);
    const int wanted[][2] = {{GLX_RED_SIZE, 1}, {GLX_GREEN_SIZE, 1}, {GLX_BLUE_SIZE, 1},
                             {GLX_DOUBLEBUFFER, 1}, {GLX_DEPTH_SIZE, 1}};  // attribute, at least
    const char* const names[] = {"red", "green", "blue", "back buffer", "depth"};
    bool found = false;
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (glXGetFBConfigAttrib(screen.display(), configs[i], GLX_VISUAL_ID, &id) != Success ||
            static_cast<VisualID>(id) != visual) {
            continue;
        }
        found = true;
        int renderType = 0;
        glXGetFBConfigAttrib(screen.display(), configs[i], GLX_RENDER_TYPE, &renderType);
        EXPECT_NE(renderType & GLX_RGBA_BIT, 0) << "not RGB";
        for (size_t k = 0; k < sizeof wanted / sizeof wanted[0]; ++k) {
            int value = 0;
            glXGetFBConfigAttrib(screen.display(), configs[i], wanted[k][0], &value);
            EXPECT_GE(value, wanted[k][1]) << names[k] << " of visual 0x" << std::hex << visual;
        }
    }
    XFree(configs);
    keepLoadedLibraries();
    EXPECT_TRUE(found) << "no frame-buffer configuration for visual 0x" << std::hex << visual;
    EXPECT_TRUE(program.running());
}

}  // namespace
