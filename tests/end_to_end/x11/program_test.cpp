// The real program end to end, each test on an Xvfb server of its own: the window it opens, the
// single-instance start, the ways to quit and the ways to fail, as a user meets them.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gl_context.h"
#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

const int screenWidth = 240;
const int screenHeight = 320;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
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

    // OK: the box takes Return while the pointer is over it.
    void pressOk(Window box) {
        const Geometry at = geometry(screen.display(), box);
        movePointer(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
        sleepFor(0.1);
        pressKey(screen.display(), XK_Return);
    }

    // The viewable top-level windows, one line each.
    std::string shownWindows() {
        std::string shown;
        for (Window window : topLevelWindows(screen.display())) {
            if (viewable(screen.display(), window)) {
                shown += "\"" + windowTitle(screen.display(), window) + "\" of class \"" +
                         windowClass(screen.display(), window) + "\"\n";
            }
        }
        return shown;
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
            pressOk(*box);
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
    EXPECT_TRUE(coversTheScreen(screen.display(), window, screenWidth, screenHeight));
    EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES").size(), 1u);

    // The frame on screen is the scene at one of the overlay's ten offsets.
    std::string report;
    EXPECT_GE(waitForScene(window, &report), 0) << report;
    EXPECT_TRUE(program.running());
}

TEST_F(Program, OverlaySlidesWhileTheBaseStaysPut) {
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
}

// The calls in a trace of strace -ttt in which a thread can wait for time, made after the given
// time (seconds of the real-time clock), that did wait for some: a sleep, or a timeout neither
// zero (a look without waiting) nor none at all (an X reply, which the server sends without
// delay). One line each, as strace wrote it.
std::string waitsForTime(const std::string& trace, double after) {
    // The number after that field name in the arguments, 0 when there is none.
    const auto field = [](const std::string& arguments, const std::string& name) {
        const size_t at = arguments.find(name);
        return at == std::string::npos ? 0L : std::strtol(arguments.c_str() + at + name.size(), nullptr, 10);
    };
    std::istringstream lines(trace);
    std::string line, waits;
    while (std::getline(lines, line)) {
        // TIME NAME(ARGUMENTS) = RESULT
        const size_t space = line.find(' '), open = line.find('('), close = line.rfind(") = ");
        if (space == std::string::npos || open == std::string::npos || close == std::string::npos ||
            open < space || close < open || std::strtod(line.c_str(), nullptr) <= after) {
            continue;
        }
        const std::string name = line.substr(space + 1, open - space - 1);
        const std::string arguments = line.substr(open + 1, close - open - 1);
        bool waited = false;
        if (name == "nanosleep" || name == "clock_nanosleep") {
            waited = true;
        } else if (name == "poll" || name == "epoll_wait") {
            // The last argument, in milliseconds; -1 for none.
            waited = std::strtol(arguments.c_str() + arguments.rfind(", ") + 2, nullptr, 10) > 0;
        } else {
            // A time structure; NULL for none.
            waited = field(arguments, "tv_sec=") > 0 || field(arguments, "tv_usec=") > 0 ||
                     field(arguments, "tv_nsec=") > 0;
        }
        if (waited) waits += line + "\n";
    }
    return waits;
}

double realTimeNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

TEST_F(Program, TheLoopNeverWaitsForTime) {
    // Whatever the machine's load, a loop that never sleeps makes no call that waits for time
    // once it runs: no sleep, no wait for input or a timer with a timeout; one that waited for a
    // 60 Hz clock, say, would be found in such a call at every pass. strace, started with the
    // program, sees its main thread alone, which runs the loop (Mesa's rasteriser threads are
    // not traced; under an emulator, the emulator's thread that runs it makes its calls), and
    // the calls of that kind only.
    // The leak check at its exit traces the process itself, which a traced process cannot be.
    const char* sanitizer = getenv("ASAN_OPTIONS");
    const std::string trace = folder.path() + "/trace";
    std::vector<std::string> arguments = {"-o", trace, "-ttt", "-e",
                                          "trace=nanosleep,clock_nanosleep,select,pselect6,poll,ppoll,epoll_wait"};
    for (const std::string& word : programCommand(folder.program())) arguments.push_back(word);
    Process program("strace", arguments, screen.name(),
                    {"ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0"});
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    std::string first;
    ASSERT_GE(waitForScene(window, &first), 0) << first;
    const double running = realTimeNow();
    // A few passes of the loop, seen on the screen: the overlay has moved on twice.
    std::set<int> seen;
    waitUntil(60, [&] {
        std::string report;
        const int offset = matchingOffset(captureWindow(screen.display(), window, screenWidth, screenHeight),
                                          frameBase(), frameOverlay(), screenWidth, screenHeight, &report);
        if (offset >= 0) seen.insert(offset);
        return seen.size() >= 3;
    });
    EXPECT_GE(seen.size(), 3u) << "the overlay does not move";
    ASSERT_TRUE(program.running()) << program.output();
    pressKey(screen.display(), XK_Up);
    expectCleanExit(program, 0);
    std::ifstream file(trace);
    const std::string traced((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_NE(traced.find(" = "), std::string::npos) << "strace traced nothing:\n" << program.output();
    EXPECT_EQ(waitsForTime(traced, running), "") << "the loop waited for time in these calls";
}

// The threads named llvmpipe-N in the process: Mesa's rasteriser threads.
int rasteriserThreads(const Process& process) {
    int count = 0;
    for (const Process::Thread& thread : process.threads()) count += thread.name.rfind("llvmpipe-", 0) == 0;
    return count;
}

int usableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return CPU_COUNT(&cores);
}

TEST_F(Program, MesaDrawsWithAThreadForEveryFourTilesUnlessTheUserSaysOtherwise) {
    // A 240 x 320 screen is 4 x 5 tiles of 64 x 64, so five threads; 1024 x 768 is 16 x 12,
    // a thread a core. Never more than the cores, never fewer than two; one core, Mesa's own
    // choice, which is to draw on the program's thread.
    const int cores = usableCores();
    const auto chosen = [&](int tiles) {
        if (cores == 1) return 0;
        return std::min(cores, std::max(2, (tiles + 3) / 4));
    };
    struct Case {
        int width, height;
        const char* users;  // LP_NUM_THREADS as the user set it, or nullptr
        int expected;
    };
    const Case cases[] = {
        {240, 320, nullptr, chosen(20)},
        {1024, 768, nullptr, chosen(192)},
        {240, 320, "7", 7},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + ", LP_NUM_THREADS " +
                     (row.users ? row.users : "unset"));
        VirtualScreen own(row.width, row.height);
        ASSERT_TRUE(own.ok()) << "no Xvfb:\n" << own.problem();
        Process program(folder.program(), {}, own.name(),
                        {row.users ? std::string("LP_NUM_THREADS=") + row.users : std::string("LP_NUM_THREADS")});
        const std::optional<Window> window = waitForWindowOfClass(own.display(), "GLUT|ES", 20);
        if (!window) {
            ADD_FAILURE() << "no window; the program said:\n" << program.output();
            continue;
        }
        std::string report;
        if (::waitForScene(own.display(), *window, row.width, row.height, 10, &report) < 0) {
            ADD_FAILURE() << report;
        }
        EXPECT_EQ(rasteriserThreads(program), row.expected) << cores << " cores";
        pressKey(own.display(), XK_Up);
        expectCleanExit(program, 0);
    }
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

// A start holds the start selection only until its window exists: it keeps the connection it
// looked on, to follow the desktop on, but lets the selection go with the lock, and a second
// start then still finds the window and raises it.
TEST_F(Program, TheStartSelectionGoesOnceTheWindowExists) {
    Process first(folder.program(), {}, screen.name());
    const Window window = start(first);
    ASSERT_NE(window, 0u);
    const Atom selection = XInternAtom(screen.display(), "GLUT|ES_START", False);
    EXPECT_TRUE(waitUntil(5, [&] { return XGetSelectionOwner(screen.display(), selection) == None; }))
        << "window 0x" << std::hex << XGetSelectionOwner(screen.display(), selection)
        << " still holds the start selection";
    std::string report;
    EXPECT_GE(waitForScene(window, &report), 0) << report;
    Process second(folder.program(), {}, screen.name());
    expectCleanExit(second, 0);
    EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES").size(), 1u) << "the second start made a window";
    EXPECT_TRUE(first.running()) << first.output();
    requestClose(screen.display(), window);
    expectCleanExit(first, 0);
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
    const std::optional<Window> menu = waitForWindowTitled(screen.display(), "freeglut menu", 20);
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
        EXPECT_TRUE(coversTheScreen(screen.display(), window, screenWidth, screenHeight));
        EXPECT_TRUE(program.running()) << program.output();
        requestClose(screen.display(), window);
        expectCleanExit(program, 0);
        EXPECT_TRUE(waitUntil(10, [&] { return windowsOfClass(screen.display(), "GLUT|ES").empty(); }));
    }
}

// On a bare server nothing acts on a window's initial state, so -iconic shows only where a window
// manager does: the program still comes up shown, covering the screen.
TEST_F(Program, AnIconicOptionUnderAWindowManagerChangesNothing) {
    WindowManager manager(windowManagerKind("openbox"), screen, screen.width(), screen.height());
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
    EXPECT_TRUE(coversTheScreen(screen.display(), *window, screenWidth, screenHeight));
}

// A start while the window manager is still starting, as when a session starts both at once: the
// map request reaches openbox before it has looked at the windows already there.
TEST_F(Program, AStartWhileTheWindowManagerIsStartingShowsTheWindow) {
    WindowManager manager(windowManagerKind("openbox"), screen, screen.width(), screen.height(), {},
                          WindowManager::Start::heldWhileStarting);
    ASSERT_TRUE(manager.ok()) << "openbox was not caught starting:\n" << manager.problem();
    Process program(folder.program(), {}, screen.name());
    // The full-screen state is put on the window just before its map request, and goes with it.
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
    const std::optional<Window> menu = waitForWindowTitled(screen.display(), "freeglut menu", 20);
    ASSERT_TRUE(menu) << "no menu";
    // What it is, for a compositor to stack it and keep the keyboard where it was.
    EXPECT_EQ(atomNames(screen.display(), *menu, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_POPUP_MENU"});
    const Geometry entry = geometry(screen.display(), *menu);
    click(screen.display(), entry.x + entry.width / 2, entry.y + entry.height / 2);
    expectCleanExit(program, 0);
}

// The menu is made once the first frame is drawn; a tap that comes sooner, on the still black
// window, opens it all the same. Large images keep the program between its window's map and its
// loop long enough for the tap to be waiting when the loop reads its first events.
TEST_F(Program, ATapBeforeTheFirstFrameOpensTheMenu) {
    ProgramFolder slow("slow");
    slow.placeImages(distinctPicture(4096, 4096, 3), frameOverlay());
    Process program(slow.program(), {}, screen.name());
    ASSERT_NE(start(program), 0u);
    click(screen.display(), 100, 120);
    const std::optional<Window> menu = waitForWindowTitled(screen.display(), "freeglut menu", 10);
    ASSERT_TRUE(menu) << "no menu; the program said:\n" << program.output();
    const Geometry at = geometry(screen.display(), *menu);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 120);
    click(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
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

// However a program that shows a box ends, on a display without a session bus, nothing of it
// lives on (SDL shows the box from a process of its own, and D-Bus would start a bus for it),
// nothing of it stays on the screen, and the next start opens its window.
TEST_F(Program, AProgramShowingABoxLeavesNothingBehindHoweverItEnds) {
    // how it ends, the signal (0: both boxes answered), sent to the whole group as Ctrl-C in a
    // terminal does or to the process alone, the exit code
    const struct {
        const char* how;
        int signal;
        bool group;
        int code;
    } endings[] = {
        {"both boxes answered", 0, false, 1},
        {"SIGTERM to its process", SIGTERM, false, 128 + SIGTERM},
        {"SIGINT to its process", SIGINT, false, 128 + SIGINT},
        {"Ctrl-C", SIGINT, true, 128 + SIGINT},
    };
    ProgramFolder broken("broken");
    broken.placeImages(std::nullopt, frameOverlay());
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        Process program(broken.program(), {}, screen.name(), {"DBUS_SESSION_BUS_ADDRESS"});
        const std::optional<Window> box = waitForWindowTitled(screen.display(), "Error", 20);
        if (!box) {
            ADD_FAILURE() << "no box; the program said:\n" << program.output();
            continue;
        }
        if (ending.signal == 0) {
            pressOk(*box);
            EXPECT_TRUE(program.waitForOutput("Error: Error loading textures", 10)) << program.output();
            const std::optional<Window> next = waitForWindowTitled(screen.display(), "Error", 10);
            if (next) pressOk(*next);
        } else {
            program.signal(ending.signal, ending.group);
        }
        EXPECT_EQ(program.waitExit(20), std::optional<int>(ending.code)) << program.output();
        std::vector<pid_t> left;
        EXPECT_TRUE(waitUntil(10, [&] {
            left = program.alive();
            return left.empty();
        })) << "still alive:\n" << describeProcesses(left);
        std::string shown;
        EXPECT_TRUE(waitUntil(10, [&] {
            shown = shownWindows();
            return shown.empty();
        })) << "still on the screen:\n" << shown;

        Process next(folder.program(), {}, screen.name());
        const Window window = start(next);
        if (window == 0) continue;
        std::string report;
        EXPECT_GE(waitForScene(window, &report), 0) << report;
        requestClose(screen.display(), window);
        expectCleanExit(next, 0);
        waitUntil(10, [&] { return windowsOfClass(screen.display(), "GLUT|ES").empty(); });
    }
}

// While a box shows, the program draws nothing: its window shows black around the box, not what
// lay beneath it.
TEST_F(Program, TheWindowBehindABoxIsBlack) {
    createWindow(screen.display(), "Cover", screenWidth, screenHeight);  // grey
    ProgramFolder broken("broken");
    broken.placeImages(std::nullopt, frameOverlay());
    Process program(broken.program(), {}, screen.name());
    const std::optional<Window> box = waitForWindowTitled(screen.display(), "Error", 20);
    ASSERT_TRUE(box) << "no box; the program said:\n" << program.output();
    ASSERT_NE(start(program), 0u);
    std::string wrong;
    waitUntil(5, [&] {
        wrong = notBlackOnScreen(screen.display(), {0, 0, screenWidth, screenHeight},
                                 {geometry(screen.display(), *box)});
        return wrong.empty();
    });
    EXPECT_EQ(wrong, "");
    EXPECT_TRUE(program.running()) << program.output();
}

// Starts at once, as a double click on a launcher makes them: one window; every other start
// leaves with 0 and says nothing.
TEST_F(Program, StartsAtOnceMakeOneWindow) {
    for (int starts : {2, 3, 2, 3}) {
        SCOPED_TRACE(std::to_string(starts) + " starts");
        std::vector<std::unique_ptr<Process>> programs;
        for (int i = 0; i < starts; ++i) {
            programs.push_back(std::make_unique<Process>(folder.program(), std::vector<std::string>{},
                                                         screen.name()));
        }
        std::vector<Process*> running;
        const bool oneLeft = waitUntil(30, [&] {
            running.clear();
            for (const auto& program : programs) {
                if (program->running()) running.push_back(program.get());
            }
            return running.size() == 1;
        });
        EXPECT_TRUE(oneLeft) << running.size() << " of " << starts << " are running";
        for (const auto& program : programs) {
            if (program->running()) continue;
            EXPECT_EQ(program->waitExit(0), std::optional<int>(0)) << program->output();
            EXPECT_EQ(program->output(), "");
        }
        const std::optional<Window> window = waitForWindowOfClass(screen.display(), "GLUT|ES", 20);
        EXPECT_TRUE(window) << "no window";
        EXPECT_EQ(windowsOfClass(screen.display(), "GLUT|ES").size(), 1u);
        if (window) requestClose(screen.display(), *window);
        for (Process* program : running) expectCleanExit(*program, 0);
        waitUntil(10, [&] { return windowsOfClass(screen.display(), "GLUT|ES").empty(); });
    }
}

// In a chroot or a sandbox without /proc, the program still finds its own folder and reads its
// images there, whether it was started by its full path or, from its folder, by a relative name.
// (The sanitizers' runtime cannot end a process through exit without /proc, so the test ends it
// with SIGTERM.)
TEST_F(Program, RunsWithoutProc) {
    const struct {
        const char* name;
        // once /proc is gone; $0 is the program's full path, "$@" the emulator that runs it, if any
        const char* start;
    } cases[] = {
        {"by its full path", "exec \"$@\" \"$0\""},
        {"as ./ostrel from its folder", "cd \"${0%/*}\" && exec \"$@\" ./\"${0##*/}\""},
        // The shell finds it in the folder an empty PATH entry stands for, and hands the kernel
        // the bare name.
        {"as ostrel, found on the PATH in its folder",
         "cd \"${0%/*}\" && PATH=\":$PATH\" exec \"$@\" \"${0##*/}\""},
    };
    std::vector<std::string> emulator = programCommand(folder.program());
    emulator.pop_back();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A mount namespace of its own without /proc: root takes /proc away there, once its mount
        // is private to that namespace (the root of a plain chroot is not a mount point, so it
        // cannot be made private itself, and unshare's default of making it so fails); a user
        // other than root, in a user namespace of its own whose mounts pass nothing back, lays an
        // empty file system over it (a chroot allows no user namespace).
        std::vector<std::string> arguments;
        if (geteuid() == 0) {
            arguments = {"--mount", "--propagation", "unchanged", "sh", "-c",
                         std::string("if mountpoint -q /proc; then mount --make-rprivate /proc && "
                                     "umount -l /proc; fi && test ! -e /proc/self && ") + row.start,
                         folder.program()};
        } else {
            arguments = {"--user", "--map-root-user", "--mount", "sh", "-c",
                         std::string("mount -t tmpfs none /proc && test ! -e /proc/self && ") + row.start,
                         folder.program()};
        }
        arguments.insert(arguments.end(), emulator.begin(), emulator.end());
        Process program("unshare", arguments, screen.name());
        const Window window = start(program);
        if (window == 0) continue;
        std::string report;
        EXPECT_GE(waitForScene(window, &report), 0) << report;
        EXPECT_TRUE(program.running()) << program.output();
        EXPECT_EQ(program.output().find("Error"), std::string::npos) << program.output();
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitExit(10), std::optional<int>(128 + SIGTERM)) << program.output();
        waitUntil(10, [&] { return windowsOfClass(screen.display(), "GLUT|ES").empty(); });
    }
}

// Whether some process holds the lock on the file at that path.
bool lockHeld(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool held = flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(file);
    return held;
}

// A process that holds the lock on the file at that path (making the file) until it is ended,
// as another start would; it is a process of its own, so that no program the test starts
// inherits the file.
std::unique_ptr<Process> holdLock(const std::string& path) {
    auto holder = std::make_unique<Process>(
        "flock", std::vector<std::string>{"--close", path, "sleep", "600"}, "");
    if (!waitUntil(10, [&] { return lockHeld(path) || !holder->running(); }) || !holder->running()) {
        ADD_FAILURE() << "flock did not take " << path << ":\n" << holder->output();
    }
    return holder;
}

// The start's lock, a file in the user's runtime folder, as a start beside this one holds it:
// the program looks for a running window only once it has the lock, so no window comes while it
// is held; once it is let go, the program holds it until its window exists, then the file goes.
// (On this server the start selection alone keeps two starts to one window; the file is for the
// servers that go on serving other clients during a grab, as weston's and mutter's Xwayland do.)
TEST_F(Program, NoWindowComesWhileAStartBesideItHoldsTheStartLock) {
    TemporaryFolder runtime("ostrel-run");
    const std::string lock = runtime.path() + "/.GLUT-ES-start-" + screen.name();
    std::unique_ptr<Process> holder = holdLock(lock);
    Process program(folder.program(), {}, screen.name(), {"XDG_RUNTIME_DIR=" + runtime.path()});
    const bool waiting = waitUntil(20, [&] { return program.hasOpen(lock) || !program.running(); });
    EXPECT_TRUE(waiting && program.running()) << "the program never came to the lock; it said:\n"
                                              << program.output();
    EXPECT_FALSE(waitUntil(2, [&] { return !windowsOfClass(screen.display(), "GLUT|ES").empty(); }))
        << "a window came while the lock was held";
    // The other start lets go while the server serves the test alone: the program takes the lock
    // and then waits for the server, before it could have a window, and holds the lock meanwhile.
    XGrabServer(screen.display());
    XSync(screen.display(), False);
    ASSERT_TRUE(holder->signal(SIGTERM, true));
    EXPECT_EQ(holder->waitExit(10), std::optional<int>(128 + SIGTERM));
    EXPECT_TRUE(waitUntil(5, [&] { return lockHeld(lock); }))
        << "the program does not hold the lock while it starts";
    XUngrabServer(screen.display());
    XSync(screen.display(), False);
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(waitUntil(5, [&] { return std::filesystem::is_empty(runtime.path()); }))
        << "the lock's file stays behind";
    requestClose(screen.display(), window);
    expectCleanExit(program, 0);
}

// A start waiting for the lock's file while the start that holds it lets go takes a lock on the
// file that start removed, which keeps no one out: it looks again, and waits for whoever locked
// the file of that name since, as a start that came meanwhile would.
TEST_F(Program, ALockOnARemovedFileKeepsTheStartWaiting) {
    TemporaryFolder runtime("ostrel-run");
    const std::string lock = runtime.path() + "/.GLUT-ES-start-" + screen.name();
    std::unique_ptr<Process> first = holdLock(lock);
    Process program(folder.program(), {}, screen.name(), {"XDG_RUNTIME_DIR=" + runtime.path()});
    ASSERT_TRUE(waitUntil(20, [&] { return program.hasOpen(lock) || !program.running(); }) &&
                program.running())
        << "the program never came to the lock; it said:\n" << program.output();
    // As a start lets go: the file is removed while still locked, then let go. A start that came
    // meanwhile made the file anew and holds it.
    ASSERT_EQ(unlink(lock.c_str()), 0);
    std::unique_ptr<Process> second = holdLock(lock);
    ASSERT_TRUE(first->signal(SIGTERM, true));
    EXPECT_EQ(first->waitExit(10), std::optional<int>(128 + SIGTERM));
    EXPECT_FALSE(waitUntil(2, [&] { return !windowsOfClass(screen.display(), "GLUT|ES").empty(); }))
        << "a window came while the file of the lock's name was held";
    ASSERT_TRUE(second->signal(SIGTERM, true));
    EXPECT_EQ(second->waitExit(10), std::optional<int>(128 + SIGTERM));
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    requestClose(screen.display(), window);
    expectCleanExit(program, 0);
}

// What the X server's RECORD extension saw of its clients' requests from SetSelectionOwner to
// UngrabServer: each one's client, request and, for SetSelectionOwner, the selection.
struct RecordedRequest {
    XID client;
    int request;
    Atom selection;
};

void noteRequest(XPointer closure, XRecordInterceptData* data) {
    auto* recorded = reinterpret_cast<std::vector<RecordedRequest>*>(closure);
    if (data->category == XRecordFromClient && data->data_len > 0) {
        const unsigned char* bytes = data->data;
        Atom selection = 0;
        if (bytes[0] == X_SetSelectionOwner && data->data_len >= 4) {
            uint32_t atom = 0;
            std::memcpy(&atom, bytes + 8, sizeof atom);
            selection = atom;
        }
        recorded->push_back({data->id_base, bytes[0], selection});
    }
    XRecordFreeData(data);
}

// The start's lookup and its taking of the start selection are one step for the server: it
// takes the selection under a server grab, so that no other start's lookup comes between. Seen
// through the RECORD extension, as the server received the program's requests.
TEST_F(Program, TheStartSelectionIsTakenUnderAServerGrab) {
    Display* control = XOpenDisplay(screen.name().c_str());
    Display* data = XOpenDisplay(screen.name().c_str());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(data, nullptr);
    int major = 0, minor = 0;
    ASSERT_TRUE(XRecordQueryVersion(control, &major, &minor)) << "no RECORD extension";
    XRecordRange* range = XRecordAllocRange();
    ASSERT_NE(range, nullptr);
    range->core_requests.first = X_SetSelectionOwner;
    range->core_requests.last = X_UngrabServer;
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
    XFree(range);
    ASSERT_NE(context, 0u);
    XSync(control, False);
    std::vector<RecordedRequest> recorded;
    ASSERT_TRUE(XRecordEnableContextAsync(data, context, noteRequest, reinterpret_cast<XPointer>(&recorded)));
    Process program(folder.program(), {}, screen.name());
    std::optional<Window> window;
    waitUntil(20, [&] {
        XRecordProcessReplies(data);
        window = waitForWindowOfClass(screen.display(), "GLUT|ES", 0);
        return window.has_value() || !program.running();
    });
    XRecordDisableContext(control, context);
    XSync(control, False);
    XRecordProcessReplies(data);
    XRecordFreeContext(control, context);
    XCloseDisplay(data);
    XCloseDisplay(control);
    ASSERT_TRUE(window) << "no window; the program said:\n" << program.output();
    const Atom starting = XInternAtom(screen.display(), "GLUT|ES_START", False);
    bool taken = false, grabbed = false;
    for (const RecordedRequest& request : recorded) {
        if (request.request == X_SetSelectionOwner && request.selection == starting && !taken) {
            taken = true;
            // The same client's last grab before it, not yet let go.
            grabbed = false;
            for (const RecordedRequest& before : recorded) {
                if (&before == &request) break;
                if (before.client != request.client) continue;
                if (before.request == X_GrabServer) grabbed = true;
                if (before.request == X_UngrabServer) grabbed = false;
            }
        }
    }
    EXPECT_TRUE(taken) << "the program never took the start selection";
    EXPECT_TRUE(grabbed) << "the start selection was taken with no server grab";
    requestClose(screen.display(), *window);
    expectCleanExit(program, 0);
}

// A start held back by every part of the start lock at once (the session's file, the display's
// file, and the start selection, as a start that froze while it held them would) waits the
// start's patience of 10 s in all, not one patience for each part, then makes its window and says
// on standard error what it went past.
TEST_F(Program, AStartHeldBackByEveryPartOfTheLockWaitsItsPatienceInAll) {
    TemporaryFolder runtime("ostrel-run");
    const std::string session = runtime.path() + "/.GLUT-ES-start";
    const std::string display = session + "-" + screen.name();
    std::unique_ptr<Process> sessionHolder = holdLock(session);
    std::unique_ptr<Process> displayHolder = holdLock(display);
    const Window holder = XCreateSimpleWindow(screen.display(), DefaultRootWindow(screen.display()),
                                              0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(screen.display(), XInternAtom(screen.display(), "GLUT|ES_START", False),
                       holder, CurrentTime);
    XSync(screen.display(), False);
    const auto started = std::chrono::steady_clock::now();
    Process program(folder.program(), {}, screen.name(), {"XDG_RUNTIME_DIR=" + runtime.path()});
    const std::optional<Window> window = waitForWindowOfClass(screen.display(), "GLUT|ES", 40);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(window) << "no window; the program said:\n" << program.output();
    // Each part waited for in turn took 20 s and more; 7 s are left for a busy machine's start.
    EXPECT_LT(waited, 17.0) << "the window came after " << waited << " s";
    EXPECT_GT(waited, 9.5) << "the window came after " << waited << " s, while the lock was held";
    EXPECT_EQ(program.output(),
              "GLUT|ES: another start still holds the start lock " + session +
                  " after 10 s; this start goes on without it\n"
                  "GLUT|ES: another start still holds the start lock " + display +
                  " after 10 s; this start goes on without it\n"
                  "GLUT|ES: another start on " + screen.name() +
                  " still has no window after 10 s; this start goes on as if there were none\n");
    XDestroyWindow(screen.display(), holder);
    XSync(screen.display(), False);
    requestClose(screen.display(), *window);
    expectCleanExit(program, 0);
}

// Where the start's lock may not go: without a runtime folder, into a folder everybody shares
// (/tmp), where a file would stay behind for every display and another user could make the name
// first; and into a runtime folder that others may write in, where another user could hold the
// lock to keep the program from starting. There the start selection alone does the work: the
// program makes its window without ever opening a lock file.
TEST_F(Program, TheStartLockKeepsOutOfFoldersOthersShare) {
    TemporaryFolder shared("ostrel-shared");
    std::filesystem::permissions(shared.path(), std::filesystem::perms::all);
    const std::string sharedLock = shared.path() + "/.GLUT-ES-start-" + screen.name();
    TemporaryFolder group("ostrel-group");
    std::filesystem::permissions(group.path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_all);
    const std::string groupLock = group.path() + "/.GLUT-ES-start-" + screen.name();
    const struct {
        const char* name;
        std::string runtime;  // XDG_RUNTIME_DIR, or empty for none
        std::string lock;     // where a lock file must not be
    } cases[] = {
        {"no runtime folder", "", "/tmp/.GLUT-ES-start-" + screen.name()},
        {"a runtime folder others may write in", shared.path(), sharedLock},
        {"a runtime folder its group may write in", group.path(), groupLock},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Another user's lock, held, where the program must not look.
        std::unique_ptr<Process> holder = holdLock(row.lock);
        Process program(folder.program(), {}, screen.name(),
                        {row.runtime.empty() ? "XDG_RUNTIME_DIR" : "XDG_RUNTIME_DIR=" + row.runtime});
        bool opened = false;
        std::optional<Window> window;
        waitUntil(20, [&] {
            opened = opened || program.hasOpen(row.lock);
            window = waitForWindowOfClass(screen.display(), "GLUT|ES", 0);
            return window.has_value() || !program.running();
        });
        EXPECT_FALSE(opened) << "the program opened " << row.lock;
        EXPECT_TRUE(window) << "no window; the program said:\n" << program.output();
        holder.reset();
        unlink(row.lock.c_str());
        if (window) requestClose(screen.display(), *window);
        expectCleanExit(program, 0);
        waitUntil(10, [&] { return windowsOfClass(screen.display(), "GLUT|ES").empty(); });
    }
}

// An image wider or taller than the largest texture the GL takes is the toolkit's fatal error:
// its box, then exit code 1, not an untextured quad. Sides from the limit up to 32767 are what a
// TGA header can hold.
TEST_F(Program, AnImageLargerThanTheLargestTextureShowsTheToolkitsBoxAndExitsOne) {
    const int largest = largestTextureSide();
    ASSERT_GT(largest, 0) << "no OpenGL ES to ask";
    if (largest >= 32767) GTEST_SKIP() << "this GL takes every side a TGA file can hold";
    const struct {
        const char* name;
        int width, height;
        bool base;
    } images[] = {{"a base one wider", largest + 1, 4, true},
                  {"an overlay one taller", 4, largest + 1, false}};
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        ProgramFolder large("large");
        const Picture picture = distinctPicture(image.width, image.height, 4);
        large.placeImages(image.base ? picture : frameBase(), image.base ? frameOverlay() : picture);
        Process program(large.program(), {}, screen.name());
        const std::optional<Window> box = waitForWindowTitled(screen.display(), "GLUT|ES", 20);
        if (!box) {
            ADD_FAILURE() << "no box; the program said:\n" << program.output();
            continue;
        }
        EXPECT_TRUE(program.running()) << "gone before OK";
        pressOk(*box);
        expectCleanExit(program, 1);
        const std::string side = std::to_string(largest);
        EXPECT_EQ(program.output(), "GLUT|ES: an image of " + std::to_string(image.width) + " x " +
                                        std::to_string(image.height) +
                                        " pixels is larger than the largest texture this GL takes, " +
                                        side + " x " + side + "\n");
    }
}

// An image exactly as wide or as tall as the largest texture the GL takes is no error: the
// program draws it.
TEST_F(Program, AnImageOfTheLargestTextureSideIsDrawn) {
    const int largest = largestTextureSide();
    ASSERT_GT(largest, 0) << "no OpenGL ES to ask";
    if (largest > 32767) GTEST_SKIP() << "no TGA file can hold this GL's largest side";
    ProgramFolder large("large");
    large.placeImages(distinctPicture(largest, 4, 4), distinctPicture(4, largest, 4));
    Process program(large.program(), {}, screen.name());
    const Window window = start(program);
    ASSERT_NE(window, 0u);
    // Drawn: the window shows more than its black background.
    EXPECT_TRUE(waitUntil(20, [&] {
        const std::vector<uint8_t> shown = captureWindow(screen.display(), window, screenWidth, screenHeight);
        return std::any_of(shown.begin(), shown.end(), [](uint8_t v) { return v > 16; });
    })) << "the window stays black";
    EXPECT_TRUE(clientsTitled(screen.display(), "GLUT|ES").empty() && clientsTitled(screen.display(), "Error").empty())
        << "a box: " << program.output();
    EXPECT_TRUE(program.running()) << program.output();
    pressKey(screen.display(), XK_Up);
    expectCleanExit(program, 0);
    EXPECT_EQ(program.output(), "");
}

// The program loads OpenGL ES, GLX and freeglut when it starts its toolkit: one it cannot load is
// the toolkit's fatal error, its box saying which and why, then exit code 1. The loader takes the
// first file of the library's name on LD_LIBRARY_PATH, here one that is not a library.
TEST_F(Program, ALibraryItCannotLoadShowsTheToolkitsBoxAndExitsOne) {
    const struct {
        const char* name;  // as the box names it
        const char* file;  // the library's soname
    } libraries[] = {{"OpenGL ES", OSTREL_GLES_LIBRARY},
                     {"GLX", OSTREL_GLX_LIBRARY},
                     {"freeglut", OSTREL_GLUT_LIBRARY}};
    for (const auto& library : libraries) {
        SCOPED_TRACE(library.name);
        TemporaryFolder path("ostrel-libraries");
        const std::string file = path.path() + "/" + library.file;
        std::ofstream(file) << "not a library, but long enough for the loader to read its header "
                            << std::string(64, '.') << "\n";
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        Process program(folder.program(), {}, screen.name(), {"LD_LIBRARY_PATH=" + path.path()});
        const std::optional<Window> box = waitForWindowTitled(screen.display(), "GLUT|ES", 20);
        if (!box) {
            ADD_FAILURE() << "no box; the program said:\n" << program.output();
            continue;
        }
        EXPECT_TRUE(program.running()) << "gone before OK";
        EXPECT_TRUE(windowsOfClass(screen.display(), "GLUT|ES").empty()) << "a window beside the box";
        pressOk(*box);
        expectCleanExit(program, 1);
        // One line: the library and the loader's own words about the file it found.
        const std::string said = "GLUT|ES: cannot load " + std::string(library.name) + ": " + file + ": ";
        const std::string output = program.output();
        EXPECT_EQ(output.rfind(said, 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

// With no X display, no compositor and no screen on a DRM device (this machine has none), the
// last window system tried, the console's display, says what it found.
TEST_F(Program, NoDisplayExitsOneWithTheToolkitsMessage) {
    // A session's runtime folder of the user's alone (the folder's temporary parent), so that
    // the console's start has the start lock and says nothing of one copy.
    const std::string runtime = std::filesystem::path(folder.path()).parent_path().string();
    Process program(folder.program(), {}, "", {"XDG_RUNTIME_DIR=" + runtime});
    expectCleanExit(program, 1);
    EXPECT_NE(program.output().find("GLUT|ES: no display to show the program on"), std::string::npos)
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
// made it for has RGB colour, a back buffer and a depth buffer, and the depth buffer is the
// 16-bit one without stencil, accumulation or multisample buffers that Mesa draws fastest with.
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
        // The lean configuration the toolkit prefers: a 16-bit depth buffer and nothing more.
        const int lean[][2] = {{GLX_DEPTH_SIZE, 16}, {GLX_STENCIL_SIZE, 0}, {GLX_ACCUM_RED_SIZE, 0},
                               {GLX_SAMPLE_BUFFERS, 0}};  // attribute, value
        for (const auto& attribute : lean) {
            int value = -1;
            glXGetFBConfigAttrib(screen.display(), configs[i], attribute[0], &value);
            EXPECT_EQ(value, attribute[1]) << "attribute 0x" << std::hex << attribute[0]
                                           << " of visual 0x" << visual;
        }
    }
    XFree(configs);
    keepLoadedLibraries();
    EXPECT_TRUE(found) << "no frame-buffer configuration for visual 0x" << std::hex << visual;
    EXPECT_TRUE(program.running());
}

// A server without GLX, on which the toolkit meets a fatal error at its window and shows its box.
class WithoutGlx : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        folder.placeImages(frameBase(), frameOverlay());
    }

    // The viewable boxes of the toolkit, titled as the toolkit names itself.
    std::vector<Window> toolkitBoxes() {
        std::vector<Window> boxes;
        for (Window window : topLevelWindows(screen.display())) {
            if (viewable(screen.display(), window) && windowTitle(screen.display(), window) == "GLUT|ES") {
                boxes.push_back(window);
            }
        }
        return boxes;
    }

    VirtualScreen screen{screenWidth, screenHeight, {"-extension", "GLX"}};
    ProgramFolder folder;
    TemporaryFolder runtime{"ostrel-run"};
};

// A start whose toolkit meets a fatal error lets go of the start lock before it shows its box,
// which waits for the user: while that box is up, the lock is free, and a second start is not
// held back behind it but shows its own box beside it.
TEST_F(WithoutGlx, AStartShowingItsFatalBoxHoldsNoStartLock) {
    const std::string runtimeFolder = "XDG_RUNTIME_DIR=" + runtime.path();
    const char message[] = "GLUT|ES: OpenGL GLX extension not supported";
    Process first(folder.program(), {}, screen.name(), {runtimeFolder});
    ASSERT_TRUE(waitUntil(20, [&] { return toolkitBoxes().size() == 1 || !first.running(); }))
        << "no box; the program said:\n" << first.output();
    EXPECT_TRUE(first.waitForOutput(message, 5)) << first.output();
    ASSERT_TRUE(first.running()) << "gone before OK:\n" << first.output();

    // The start selection has no owner, and the lock's file, if there is one, can be locked.
    EXPECT_EQ(XGetSelectionOwner(screen.display(), XInternAtom(screen.display(), "GLUT|ES_START", False)),
              static_cast<Window>(None))
        << "the start selection is held while the box shows";
    const std::string lock = runtime.path() + "/.GLUT-ES-start-" + screen.name();
    const int file = open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (file >= 0) {
        EXPECT_EQ(flock(file, LOCK_EX | LOCK_NB), 0) << "the lock's file is held while the box shows";
        close(file);
    }

    Process second(folder.program(), {}, screen.name(), {runtimeFolder});
    EXPECT_TRUE(waitUntil(20, [&] { return toolkitBoxes().size() == 2 || !second.running(); }))
        << "the second start showed no box beside the first one's; it said:\n" << second.output();
    EXPECT_TRUE(second.waitForOutput(message, 5)) << second.output();
    EXPECT_TRUE(first.running()) << "the first box went away:\n" << first.output();

    // OK on each box, the topmost first, with the pointer over it; each start then ends with 1.
    for (size_t shown = toolkitBoxes().size(); shown > 0; --shown) {
        const std::vector<Window> boxes = toolkitBoxes();
        ASSERT_EQ(boxes.size(), shown);
        const Geometry at = geometry(screen.display(), boxes.back());
        movePointer(screen.display(), at.x + at.width / 2, at.y + at.height / 2);
        sleepFor(0.1);
        pressKey(screen.display(), XK_Return);
        ASSERT_TRUE(waitUntil(20, [&] { return toolkitBoxes().size() < shown; }))
            << "the box did not take Return";
    }
    for (Process* program : {&first, &second}) {
        EXPECT_EQ(program->waitExit(20), std::optional<int>(1)) << program->output();
        EXPECT_EQ(sanitizerReport(program->output()), "");
    }
}

}  // namespace
