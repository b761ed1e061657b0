// The Windows build end to end under wine, each test on an Xvfb server and in a wine prefix of
// its own: what another Windows program finds of the window, the frame on the X window that
// wine shows it in, the single-instance start, the ways to quit and to fail, and program folders
// whose names need the ANSI code page.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>


#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gl_context.h"
#include "scene_reference.h"
#include "wine_session.h"
#include "x_session.h"

namespace {

const int screenWidth = 240;
const int screenHeight = 320;
const double startSeconds = 60;  // a prefix's first program also starts wine's own services

// The program's windows as a person sees them: viewable X windows titled "Ostrel".
size_t ostrelWindows(Display* display) {
    size_t count = 0;
    for (Window window : topLevelWindows(display)) {
        if (viewable(display, window) && windowTitle(display, window) == "Ostrel") ++count;
    }
    return count;
}

class WindowsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        ASSERT_TRUE(prefix.ok()) << prefix.problem();
        folder.placeImages(frameBase(), frameOverlay());
    }

    std::unique_ptr<Process> start(const WindowsFolder& from, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {from.program()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<Process>(wineProgram(), command, screen.name(), prefix.environment());
    }

    // The same, started by the probe, which says the program's exit code as Windows has it
    // (exitCode; throughProbe says why).
    std::unique_ptr<Process> startThroughProbe(const WindowsFolder& from,
                                               const std::vector<std::string>& arguments = {}) {
        return std::make_unique<Process>(wineProgram(), throughProbe(from.program(), arguments),
                                         screen.name(), prefix.environment());
    }

    // The exit code of a program the probe started, once it has ended; nothing if it has not
    // ended within the time or the probe could not say.
    std::optional<int> exitCode(Process& program, double seconds) {
        return windowsExitCode(program, seconds);
    }

    // The program's X windows go with its process, which may outlast the Windows one a moment:
    // a test that starts it again looks for the new window once they are gone.
    void expectWindowsGone() {
        EXPECT_TRUE(waitUntil(30, [&] { return ostrelWindows(screen.display()) == 0; }))
            << "the window stays after its program ended";
    }

    // The X window wine shows the program's window in, once it is up.
    Window waitForWindow(Process& program) {
        const std::optional<Window> window = waitForWindowTitled(screen.display(), "Ostrel", startSeconds);
        if (!window) {
            ADD_FAILURE() << "no window; the program said:\n" << program.output();
            return 0;
        }
        return *window;
    }

    // The offset of the first frame that shows the scene, or -1 with *report saying why.
    int waitForScene(Window window, std::string* report) {
        return ::waitForScene(screen.display(), window, screenWidth, screenHeight, 20, report);
    }

    // The program's window once it shows the scene; 0 (and a failure) when either does not come.
    Window waitForWindowShowingScene(Process& program) {
        const Window window = waitForWindow(program);
        if (window == 0) return 0;
        std::string report;
        if (waitForScene(window, &report) < 0) {
            ADD_FAILURE() << report;
            return 0;
        }
        return window;
    }

    ProbeAnswer ask(const std::string& request) { return probe(prefix, screen.name(), request); }

    // Waits until the probe's answer to request satisfies condition; the last answer.
    ProbeAnswer askUntil(const std::string& request, const std::function<bool(const ProbeAnswer&)>& condition) {
        ProbeAnswer answer;
        waitUntil(30, [&] {
            answer = ask(request);
            return condition(answer);
        });
        return answer;
    }

    // Each box in turn, the only one on screen, with caption "Error", answered with OK.
    void expectBoxes(Process& program, const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            const ProbeAnswer boxes = askUntil("boxes", [&](const ProbeAnswer& answer) {
                return answer["text"] == text || !program.running();
            });
            ASSERT_EQ(boxes["text"], text) << boxes.output << "\nthe program said:\n" << program.output();
            EXPECT_EQ(boxes["boxes"], "1");
            EXPECT_EQ(boxes["caption"], "Error");
            EXPECT_TRUE(program.running()) << "gone before OK";
            const Rectangle ok = parseRectangle(boxes["ok"]);
            click(screen.display(), (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
            askUntil("boxes", [&](const ProbeAnswer& answer) { return answer["text"] != text; });
        }
    }

    VirtualScreen screen{screenWidth, screenHeight};
    WinePrefix prefix;
    WindowsFolder folder;
};

TEST_F(WindowsProgram, FoundByClassFromAnotherProgramCoveringTheScreenWithTheScene) {
    const std::unique_ptr<Process> program = start(folder);
    const Window window = waitForWindow(*program);
    ASSERT_NE(window, 0u);

    const ProbeAnswer found = ask("window");
    EXPECT_EQ(found.exitCode, std::optional<int>(0)) << found.output;
    EXPECT_EQ(found["title"], "Ostrel");
    EXPECT_EQ(found["count"], "1");
    EXPECT_EQ(found["screen"], "240 320");
    EXPECT_EQ(found["rect"], "0 0 240 320");
    EXPECT_EQ(found["client"], "0 0 240 320");
    EXPECT_EQ(found["popup"], "1");
    const Geometry g = geometry(screen.display(), window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, screenWidth);
    EXPECT_EQ(g.height, screenHeight);

    // Every frame is the scene at one of the overlay's ten offsets, and the overlay moves.
    std::string report;
    ASSERT_GE(waitForScene(window, &report), 0) << report;
    std::set<int> seen;
    for (int capture = 0; capture < 30 && seen.size() < 3; ++capture) {
        const std::vector<uint8_t> frame = captureWindow(screen.display(), window, screenWidth, screenHeight);
        const int offset = matchingOffset(frame, frameBase(), frameOverlay(), screenWidth, screenHeight, &report);
        EXPECT_GE(offset, 0) << report;
        if (offset >= 0) seen.insert(offset);
        sleepFor(0.05);
    }
    EXPECT_GE(seen.size(), 2u) << "the overlay does not move";

    // A loop that never sleeps keeps a core busy, and soon adds up a second of CPU time even
    // on a machine that other tests share; one that waited for messages stays near nothing.
    const double cpuBefore = cpuSeconds(program->pid());
    double used = 0;
    waitUntil(20, [&] {
        used = cpuSeconds(program->pid()) - cpuBefore;
        return used >= 1.0;
    });
    EXPECT_GE(used, 1.0) << "the loop seems to sleep: " << used << " s of CPU in 20 s";
    EXPECT_TRUE(program->running()) << program->output();
}

TEST_F(WindowsProgram, SecondStartBringsTheFirstForwardAndExits) {
    const std::unique_ptr<Process> first = start(folder);
    const Window window = waitForWindow(*first);
    ASSERT_NE(window, 0u);
    // Another program's window on top of it, in the foreground.
    Process cover(wineProgram(), {probeProgram(), "cover"}, screen.name(), prefix.environment());
    ASSERT_TRUE(cover.waitForOutput("ready", startSeconds)) << cover.output();
    const ProbeAnswer before = askUntil("foreground", [](const ProbeAnswer& a) { return a["class"] == "Cover"; });
    ASSERT_EQ(before["class"], "Cover") << before.output;
    ASSERT_NE(topmostViewable(screen.display()), window);

    const std::unique_ptr<Process> second = start(folder, {"again"});
    EXPECT_EQ(second->waitExit(startSeconds), std::optional<int>(0)) << second->output();
    const ProbeAnswer after = ask("window");
    EXPECT_EQ(after["count"], "1") << "the second start made a window";
    EXPECT_EQ(after["foreground"], "1") << "not brought to the front";
    XSync(screen.display(), False);
    EXPECT_EQ(topmostViewable(screen.display()), window) << "not on top of the screen";
    EXPECT_TRUE(first->running());
}

// A start that finds a window of the toolkit's class, here the probe's stand-in for a running
// copy (an icon), brings it forward and ends with 0, making no window of its own; it has let the
// start lock go before it asks the window to come forward, so that no start after it waits on a
// start that makes no window. The stand-in tells the lock's state while it is being asked.
TEST_F(WindowsProgram, AStartThatFindsAWindowLetsTheStartLockGoAndMakesNone) {
    Process standIn(wineProgram(), {probeProgram(), "stand-in"}, screen.name(), prefix.environment());
    ASSERT_TRUE(standIn.waitForOutput("ready", startSeconds)) << standIn.output();
    const std::unique_ptr<Process> program = startThroughProbe(folder);
    EXPECT_EQ(exitCode(*program, startSeconds), std::optional<int>(0)) << program->output();
    EXPECT_TRUE(standIn.waitForOutput("asked=", 30)) << "the start did not ask the window to come forward:\n"
                                                     << standIn.output();
    EXPECT_EQ(standIn.output().find("asked=held"), std::string::npos)
        << "the start held the start lock while it brought the window forward:\n" << standIn.output();
    EXPECT_EQ(ostrelWindows(screen.display()), 0u) << "the start made a window of its own";
    EXPECT_EQ(ask("window")["count"], "1") << "windows of the class GLUT|ES";
    EXPECT_EQ(ask("start-lock")["start-lock"], "free");
    EXPECT_TRUE(standIn.running()) << standIn.output();
    ASSERT_TRUE(standIn.signal(SIGKILL));
    EXPECT_TRUE(standIn.waitExit(30).has_value());
}

// Starts at once, as a double click on a launcher makes them: one window; the other start
// brings it forward and leaves with 0.
TEST_F(WindowsProgram, StartsAtOnceMakeOneWindow) {
    // Another program keeps the prefix's wine server running from one round to the next, as a
    // desktop does: starts that also start the server can wait on each other for minutes.
    Process cover(wineProgram(), {probeProgram(), "cover"}, screen.name(), prefix.environment());
    ASSERT_TRUE(cover.waitForOutput("ready", startSeconds)) << cover.output();
    const int rounds = 5;
    int twoWindows = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each started by the probe, which tells the exit code as Windows has it.
        const std::unique_ptr<Process> programs[2] = {startThroughProbe(folder), startThroughProbe(folder)};
        std::vector<Process*> running;
        const bool oneLeft = waitUntil(startSeconds, [&] {
            running.clear();
            for (const auto& program : programs) {
                if (program->running()) running.push_back(program.get());
            }
            return running.size() == 1 && ostrelWindows(screen.display()) >= 1;
        });
        EXPECT_TRUE(oneLeft) << running.size() << " of 2 are running, "
                             << ostrelWindows(screen.display()) << " windows titled Ostrel";
        for (const auto& program : programs) {
            if (program->running()) continue;
            EXPECT_EQ(exitCode(*program, 0), std::optional<int>(0)) << program->output();
        }
        const size_t windows = ostrelWindows(screen.display());
        if (windows > 1) ++twoWindows;
        EXPECT_EQ(windows, 1u) << "windows titled Ostrel";
        EXPECT_EQ(ask("window")["count"], "1") << "windows of the class GLUT|ES";
        // With its window on the screen, the running copy keeps no other start waiting.
        EXPECT_EQ(ask("start-lock")["start-lock"], "free");
        // The window, or each of them, is closed and its program ends with 0.
        for (size_t closed = 1; closed <= running.size(); ++closed) {
            ASSERT_EQ(ask("close").exitCode, std::optional<int>(0));
            ASSERT_TRUE(waitUntil(30, [&] {
                size_t ended = 0;
                for (Process* program : running) ended += program->running() ? 0 : 1;
                return ended == closed;
            })) << "a closed window's program does not end";
        }
        for (Process* program : running) {
            EXPECT_EQ(exitCode(*program, 0), std::optional<int>(0)) << program->output();
        }
        ASSERT_TRUE(waitUntil(10, [&] { return ostrelWindows(screen.display()) == 0; }));
    }
    EXPECT_EQ(twoWindows, 0) << "rounds of " << rounds << " with two windows";
}

// A start that finds another start holding the start lock waits for it (for that start's window,
// which it would then bring forward), and after ten seconds goes on without it.
TEST_F(WindowsProgram, AStartWaitsWhileAnotherHoldsTheStartLock) {
    // How long the probe holds the lock, and whether the program's window may come before it
    // lets go (it gives up waiting).
    const struct {
        int milliseconds;
        bool windowWhileHeld;
    } holds[] = {{8000, false}, {40000, true}};
    for (const auto& hold : holds) {
        SCOPED_TRACE(std::to_string(hold.milliseconds) + " ms");
        Process holder(wineProgram(), {probeProgram(), "hold-start", std::to_string(hold.milliseconds)},
                       screen.name(), prefix.environment());
        ASSERT_TRUE(holder.waitForOutput("ready", startSeconds)) << holder.output();
        const std::unique_ptr<Process> program = startThroughProbe(folder);
        EXPECT_EQ(ask("start-lock")["start-lock"], "held");
        // Well within both holds: no window while the lock is held.
        sleepFor(3);
        EXPECT_FALSE(holder.waitForOutput("let go", 0)) << holder.output();
        EXPECT_EQ(ostrelWindows(screen.display()), 0u) << "a window while another start holds the lock";
        const std::optional<Window> window = waitForWindowTitled(screen.display(), "Ostrel", startSeconds);
        EXPECT_TRUE(window) << "no window; the program said:\n" << program->output();
        EXPECT_EQ(holder.waitForOutput("let go", 0), !hold.windowWhileHeld) << holder.output();
        EXPECT_EQ(ostrelWindows(screen.display()), 1u);
        ASSERT_EQ(ask("close").exitCode, std::optional<int>(0));
        EXPECT_EQ(exitCode(*program, 30), std::optional<int>(0)) << program->output();
        expectWindowsGone();
    }
}

// Once its window is there, a first start has let the start lock go, though another process has
// the lock open all along (so the lock outlives the start's handle): the lock was free, or was
// left by a start killed while it held it, which a start takes as its own.
TEST_F(WindowsProgram, AFirstStartLetsTheStartLockGoOnceItsWindowIsThere) {
    const struct {
        const char* name;
        bool killedHolder;
    } rows[] = {{"the lock free", false}, {"the lock left by a start killed holding it", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Process watcher(wineProgram(), {probeProgram(), "watch-start"}, screen.name(), prefix.environment());
        ASSERT_TRUE(watcher.waitForOutput("ready", startSeconds)) << watcher.output();
        if (row.killedHolder) {
            Process holder(wineProgram(), {probeProgram(), "hold-start", "600000"}, screen.name(),
                           prefix.environment());
            ASSERT_TRUE(holder.waitForOutput("ready", startSeconds)) << holder.output();
            ASSERT_TRUE(holder.signal(SIGKILL));
            // Nothing else may take the lock meanwhile: the program is the one to find it left.
            EXPECT_TRUE(holder.waitExit(30).has_value());
        }
        const std::unique_ptr<Process> program = startThroughProbe(folder);
        const Window window = waitForWindow(*program);
        if (window == 0) continue;
        EXPECT_TRUE(waitUntil(30, [&] { return ask("start-lock")["start-lock"] == "free"; }))
            << "the running copy keeps the start lock";
        EXPECT_EQ(ask("close").exitCode, std::optional<int>(0));
        EXPECT_EQ(exitCode(*program, 30), std::optional<int>(0)) << program->output();
        expectWindowsGone();
        watcher.signal(SIGKILL);
        watcher.waitExit(30);
    }
}

TEST_F(WindowsProgram, SecondStartRestoresTheFirstFromAnIcon) {
    const std::unique_ptr<Process> first = start(folder);
    const Window window = waitForWindowShowingScene(*first);
    ASSERT_NE(window, 0u);
    // Minimised as the task bar does it: an icon, off the screen, its X window unmapped.
    ASSERT_EQ(ask("minimize").exitCode, std::optional<int>(0));
    const ProbeAnswer icon = askUntil("window", [](const ProbeAnswer& a) { return a["iconic"] == "1"; });
    ASSERT_EQ(icon["iconic"], "1") << icon.output;

    const std::unique_ptr<Process> second = start(folder, {"again"});
    EXPECT_EQ(second->waitExit(startSeconds), std::optional<int>(0)) << second->output();
    // Activation reaches the window's own thread after the second start has ended.
    const ProbeAnswer after = askUntil("window", [](const ProbeAnswer& a) { return a["foreground"] == "1"; });
    EXPECT_EQ(after["iconic"], "0") << "still an icon";
    EXPECT_EQ(after["rect"], "0 0 240 320");
    EXPECT_EQ(after["client"], "0 0 240 320");
    EXPECT_EQ(after["foreground"], "1") << "not brought to the front";
    EXPECT_TRUE(waitUntil(10, [&] { return viewable(screen.display(), window); })) << "not on the screen";
    EXPECT_TRUE(waitUntil(10, [&] { return topmostViewable(screen.display()) == window; }))
        << "not on top of the screen";
    std::string report;
    EXPECT_GE(waitForScene(window, &report), 0) << report;
    EXPECT_TRUE(first->running()) << first->output();
}

TEST_F(WindowsProgram, SecondStartBringsTheFirstsBoxForwardAboveItsWindow) {
    // The first copy waits in its box about the missing image, under another program's window.
    WindowsFolder broken("broken");
    broken.placeImages(std::nullopt, frameOverlay());
    const std::unique_ptr<Process> first = startThroughProbe(broken);
    const ProbeAnswer box = askUntil("boxes", [&](const ProbeAnswer& a) {
        return a["text"] == "Can't Find TGA" || !first->running();
    });
    ASSERT_EQ(box["text"], "Can't Find TGA") << box.output << "\nthe program said:\n" << first->output();
    Process cover(wineProgram(), {probeProgram(), "cover"}, screen.name(), prefix.environment());
    ASSERT_TRUE(cover.waitForOutput("ready", startSeconds)) << cover.output();
    const ProbeAnswer covered = askUntil("foreground", [](const ProbeAnswer& a) { return a["class"] == "Cover"; });
    ASSERT_EQ(covered["class"], "Cover") << covered.output;

    const std::unique_ptr<Process> second = startThroughProbe(folder, {"again"});
    EXPECT_EQ(exitCode(*second, startSeconds), std::optional<int>(0)) << second->output();
    // From the top: the box, owned by the program's window, then that window, then the other
    // program's; the keyboard on the box.
    const std::vector<std::string> expected = {"#32770|Error|Ostrel", "GLUT|ES|Ostrel|", "Cover|Cover|"};
    std::vector<std::string> top;
    const ProbeAnswer stack = askUntil("stack", [&](const ProbeAnswer& a) {
        const auto found = a.values.find("z");
        top.clear();
        if (found != a.values.end()) {
            top.assign(found->second.begin(), found->second.begin() + std::min<size_t>(3, found->second.size()));
        }
        return top == expected;
    });
    EXPECT_EQ(top, expected) << stack.output;
    const ProbeAnswer focus = askUntil("foreground", [](const ProbeAnswer& a) { return a["class"] == "#32770"; });
    EXPECT_EQ(focus["class"], "#32770") << "the keyboard is not on the box";
    EXPECT_TRUE(waitUntil(10, [&] { return windowTitle(screen.display(), topmostViewable(screen.display())) == "Error"; }))
        << "the box is not on top of the screen: "
        << windowTitle(screen.display(), topmostViewable(screen.display()));
    // And the user answers it, and the next, as ever.
    expectBoxes(*first, {"Can't Find TGA", "Error loading textures"});
    EXPECT_EQ(exitCode(*first, 30), std::optional<int>(1)) << first->output();
}

// When Windows refuses a second start the foreground, it asks the window to take it itself.
TEST_F(WindowsProgram, AskedToComeForwardTheWindowTakesTheForegroundItself) {
    const std::unique_ptr<Process> program = start(folder);
    const Window window = waitForWindow(*program);
    ASSERT_NE(window, 0u);
    Process cover(wineProgram(), {probeProgram(), "cover"}, screen.name(), prefix.environment());
    ASSERT_TRUE(cover.waitForOutput("ready", startSeconds)) << cover.output();
    const ProbeAnswer covered = askUntil("foreground", [](const ProbeAnswer& a) { return a["class"] == "Cover"; });
    ASSERT_EQ(covered["class"], "Cover") << covered.output;

    const ProbeAnswer asked = ask("forward");
    EXPECT_EQ(asked["answer"], "1") << asked.output;
    const ProbeAnswer focus = askUntil("foreground", [](const ProbeAnswer& a) { return a["class"] == "GLUT|ES"; });
    EXPECT_EQ(focus["class"], "GLUT|ES");
    EXPECT_TRUE(waitUntil(10, [&] { return topmostViewable(screen.display()) == window; }))
        << "not on top of the screen";
    EXPECT_TRUE(program->running()) << program->output();
}

// The same with a box showing, asked for with the owned windows: the box, not the window it
// disables, takes the foreground and the keyboard, above the window.
TEST_F(WindowsProgram, AskedToComeForwardWithItsBoxTheBoxTakesTheForegroundAndTheKeyboard) {
    WindowsFolder broken("broken");
    broken.placeImages(std::nullopt, frameOverlay());
    const std::unique_ptr<Process> program = startThroughProbe(broken);
    const ProbeAnswer box = askUntil("boxes", [&](const ProbeAnswer& a) {
        return a["text"] == "Can't Find TGA" || !program->running();
    });
    ASSERT_EQ(box["text"], "Can't Find TGA") << box.output << "\nthe program said:\n" << program->output();
    Process cover(wineProgram(), {probeProgram(), "cover"}, screen.name(), prefix.environment());
    ASSERT_TRUE(cover.waitForOutput("ready", startSeconds)) << cover.output();
    const ProbeAnswer covered = askUntil("foreground", [](const ProbeAnswer& a) { return a["class"] == "Cover"; });
    ASSERT_EQ(covered["class"], "Cover") << covered.output;

    const ProbeAnswer asked = ask("forward owned");
    EXPECT_EQ(asked["answer"], "1") << asked.output;
    const ProbeAnswer focus = askUntil("foreground", [](const ProbeAnswer& a) {
        return a["class"] == "#32770" && a["focus-window-class"] == "#32770";
    });
    EXPECT_EQ(focus["class"], "#32770") << "the box is not in the foreground\n" << focus.output;
    EXPECT_EQ(focus["focus-window-class"], "#32770") << "the keyboard is not on the box\n" << focus.output;
    EXPECT_TRUE(waitUntil(10, [&] { return windowTitle(screen.display(), topmostViewable(screen.display())) == "Error"; }))
        << "the box is not on top of the screen: "
        << windowTitle(screen.display(), topmostViewable(screen.display()));
    // And the user answers it, and the next, as ever.
    expectBoxes(*program, {"Can't Find TGA", "Error loading textures"});
    EXPECT_EQ(exitCode(*program, 30), std::optional<int>(1)) << program->output();
}

TEST_F(WindowsProgram, UpKeyQuits) {
    const std::unique_ptr<Process> program = startThroughProbe(folder);
    const Window window = waitForWindowShowingScene(*program);
    ASSERT_NE(window, 0u);
    movePointer(screen.display(), 120, 160);
    pressKey(screen.display(), XK_Up);
    EXPECT_EQ(exitCode(*program, 30), std::optional<int>(0)) << program->output();
}

TEST_F(WindowsProgram, OtherKeysAndADismissedMenuChangeNothing) {
    const std::unique_ptr<Process> program = start(folder);
    const Window window = waitForWindowShowingScene(*program);
    ASSERT_NE(window, 0u);
    movePointer(screen.display(), 120, 160);
    for (unsigned long key : {XK_Down, XK_Left, XK_Right, XK_F1, XK_F2, XK_F3, XK_F4, XK_a, XK_q,
                              XK_Return, XK_Escape}) {
        pressKey(screen.display(), key);
    }
    // The probe's answer comes after the program has had the keys.
    EXPECT_EQ(ask("window")["count"], "1");
    EXPECT_TRUE(program->running()) << program->output();

    // A tap opens the one-entry menu at the tap; Escape closes it without a choice.
    click(screen.display(), 60, 80);
    const ProbeAnswer open = askUntil("menu", [](const ProbeAnswer& a) { return a["menus"] == "1"; });
    ASSERT_EQ(open["menus"], "1") << open.output;
    const Rectangle at = parseRectangle(open["menu"]);
    EXPECT_EQ(at.left, 60);
    EXPECT_EQ(at.top, 80);
    pressKey(screen.display(), XK_Escape);
    const ProbeAnswer closed = askUntil("menu", [](const ProbeAnswer& a) { return a["menus"] == "0"; });
    EXPECT_EQ(closed["menus"], "0") << "menu still open";
    EXPECT_TRUE(program->running()) << program->output();
    EXPECT_EQ(ask("window")["count"], "1");
    // The loop goes on drawing.
    std::string report;
    ASSERT_GE(waitForScene(window, &report), 0) << report;
    EXPECT_TRUE(program->running()) << program->output();
}

TEST_F(WindowsProgram, MenuQuitQuits) {
    const std::unique_ptr<Process> program = startThroughProbe(folder);
    const Window window = waitForWindowShowingScene(*program);
    ASSERT_NE(window, 0u);
    click(screen.display(), 100, 120);
    const ProbeAnswer open = askUntil("menu", [](const ProbeAnswer& a) { return a["menus"] == "1"; });
    ASSERT_EQ(open["menus"], "1") << open.output;
    const Rectangle entry = parseRectangle(open["menu"]);
    click(screen.display(), (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
    EXPECT_EQ(exitCode(*program, 30), std::optional<int>(0)) << program->output();
}

TEST_F(WindowsProgram, ClosingTheWindowQuits) {
    const struct {
        const char* how;
        bool byMessage;  // WM_CLOSE from another program, else the window manager's close
    } ways[] = {{"WM_CLOSE", true}, {"WM_DELETE_WINDOW", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const std::unique_ptr<Process> program = startThroughProbe(folder);
        const Window window = waitForWindow(*program);
        if (window == 0) continue;
        if (way.byMessage) {
            EXPECT_EQ(ask("close").exitCode, std::optional<int>(0));
        } else {
            requestClose(screen.display(), window);
        }
        EXPECT_EQ(exitCode(*program, 30), std::optional<int>(0)) << program->output();
        expectWindowsGone();
    }
}

TEST_F(WindowsProgram, MissingBaseShowsBothBoxesThenExitsOne) {
    WindowsFolder broken("broken");
    broken.placeImages(std::nullopt, frameOverlay());
    const std::unique_ptr<Process> program = startThroughProbe(broken);
    expectBoxes(*program, {"Can't Find TGA", "Error loading textures"});
    EXPECT_EQ(exitCode(*program, 30), std::optional<int>(1)) << program->output();
}

// An image wider than the largest texture the GL takes (wine's opengl32 on this machine's Mesa)
// is the toolkit's fatal error: its box, then exit code 1, not an untextured quad.
TEST_F(WindowsProgram, AnImageLargerThanTheLargestTextureShowsTheToolkitsBoxAndExitsOne) {
    const int largest = largestTextureSide();
    ASSERT_GT(largest, 0) << "no OpenGL ES to ask";
    if (largest >= 32767) GTEST_SKIP() << "this GL takes every side a TGA file can hold";
    WindowsFolder large("large");
    large.placeImages(distinctPicture(largest + 1, 4, 4), frameOverlay());
    const std::unique_ptr<Process> program = startThroughProbe(large);
    const ProbeAnswer boxes = askUntil("boxes", [&](const ProbeAnswer& answer) {
        return answer["boxes"] == "1" || !program->running();
    });
    ASSERT_EQ(boxes["boxes"], "1") << boxes.output << "\nthe program said:\n" << program->output();
    EXPECT_EQ(boxes["caption"], "GLUT|ES");
    const std::string side = std::to_string(largest);
    const std::string what = "\\large\\ostrel.exe: an image of " + std::to_string(largest + 1) +
                             " x 4 pixels is larger than the largest texture this GL takes, " +
                             side + " x " + side;
    const std::string text = boxes["text"];
    EXPECT_TRUE(text.size() > what.size() && text.compare(text.size() - what.size(), what.size(), what) == 0)
        << text << "\nexpected it to end with " << what;
    EXPECT_TRUE(program->running()) << "gone before OK";
    const Rectangle ok = parseRectangle(boxes["ok"]);
    click(screen.display(), (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_EQ(exitCode(*program, 30), std::optional<int>(1)) << program->output();
}

TEST_F(WindowsProgram, RunsFromFoldersNamedInTheCodePage) {
    for (const char* name : {"Z\xC3\xBCrich", "\xE2\x82\xAC" "uro"}) {
        SCOPED_TRACE(name);
        WindowsFolder elsewhere(name);
        elsewhere.placeImages(frameBase(), frameOverlay());
        const std::unique_ptr<Process> program = startThroughProbe(elsewhere, {"h\xC3\xA9llo w\xC3\xB6rld"});
        const Window window = waitForWindow(*program);
        if (window == 0) continue;
        std::string report;
        EXPECT_GE(waitForScene(window, &report), 0) << report;
        EXPECT_EQ(ask("close").exitCode, std::optional<int>(0));
        EXPECT_EQ(exitCode(*program, 30), std::optional<int>(0)) << program->output();
        expectWindowsGone();
    }
}

TEST_F(WindowsProgram, AFolderNameOutsideTheCodePageCannotBeOpened) {
    // Cyrillic under the Western code page: the narrow path cannot name the folder.
    WindowsFolder elsewhere("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0");
    elsewhere.placeImages(frameBase(), frameOverlay());
    const std::unique_ptr<Process> program = startThroughProbe(elsewhere);
    expectBoxes(*program, {"Can't Find TGA", "Error loading textures"});
    EXPECT_EQ(exitCode(*program, 30), std::optional<int>(1)) << program->output();
}

// A display's resolution changes under the running program (a rotation, another monitor): in a
// wine desktop of its own, where ChangeDisplaySettingsExW changes the desktop's size. The window
// covers the display again and the picture is drawn for the new size.
TEST(WindowsProgramOnADesktop, FollowsTheDisplaysResolutionWithTheScene) {
    VirtualScreen screen(400, 400);  // room for every desktop size below
    ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
    WinePrefix prefix;
    ASSERT_TRUE(prefix.ok()) << prefix.problem();
    ASSERT_EQ(prefix.setRegistry("HKCU\\Software\\Wine\\Explorer", "Desktop", "REG_SZ", "Default"), "");
    ASSERT_EQ(prefix.setRegistry("HKCU\\Software\\Wine\\Explorer\\Desktops", "Default", "REG_SZ", "240x320"), "");
    WindowsFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(wineProgram(), throughProbe(folder.program()), screen.name(), prefix.environment());
    // The desktop is the X window the user sees; the program's window is inside it. Wine 8 titles
    // it with the desktop's name, wine 10 plainly.
    const std::optional<Window> desktop =
        waitForWindowTitled(screen.display(), std::vector<std::string>{"Default - Wine desktop", "Wine Desktop"},
                            startSeconds);
    ASSERT_TRUE(desktop) << program.output();
    std::string report;
    ASSERT_GE(waitForScene(screen.display(), *desktop, 240, 320, startSeconds, &report), 0) << report;

    // Landscape, portrait again, larger: each the first of its sizes the display offers. wine 8
    // offers the usual sizes up to the screen's; wine 10 offers sizes of the screen's own shape
    // and its turn, and not the desktop's first size once it has changed.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
    } changes[] = {{"landscape", {{320, 240}}},
                   {"portrait", {{240, 320}, {200, 320}}},
                   {"larger", {{400, 300}, {300, 400}}}};
    const std::vector<std::string> offered = probe(prefix, screen.name(), "modes").values["mode"];
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        struct {
            int width = 0, height = 0;
        } r;
        for (const auto& size : change.sizes) {
            const std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
            if (std::find(offered.begin(), offered.end(), name) == offered.end()) continue;
            r.width = size.first;
            r.height = size.second;
            break;
        }
        EXPECT_NE(r.width, 0) << "the display offers none of the sizes for this change";
        if (r.width == 0) continue;
        const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
        SCOPED_TRACE(size);
        const ProbeAnswer changed = probe(prefix, screen.name(), "display " + size);
        ASSERT_EQ(changed.exitCode, std::optional<int>(0)) << changed.output;
        const std::string whole = "0 0 " + std::to_string(r.width) + " " + std::to_string(r.height);
        ProbeAnswer window;
        waitUntil(20, [&] {
            window = probe(prefix, screen.name(), "window");
            return window["rect"] == whole && window["client"] == whole;
        });
        EXPECT_EQ(window["screen"], std::to_string(r.width) + " " + std::to_string(r.height)) << window.output;
        EXPECT_EQ(window["rect"], whole) << "the window does not cover the display";
        EXPECT_EQ(window["client"], whole);
        EXPECT_TRUE(waitUntil(20, [&] {
            const Geometry g = geometry(screen.display(), *desktop);
            return g.width == r.width && g.height == r.height;
        })) << "the desktop did not change size";
        EXPECT_GE(waitForScene(screen.display(), *desktop, r.width, r.height, 20, &report), 0) << report;
        EXPECT_TRUE(program.running()) << program.output();
    }
    EXPECT_EQ(probe(prefix, screen.name(), "close").exitCode, std::optional<int>(0));
    EXPECT_EQ(windowsExitCode(program, 30), std::optional<int>(0)) << program.output();
}

// At 150 % scaling (144 dots an inch) the window's pixels are still the screen's: it covers the
// screen and shows the same picture as at 100 %.
TEST(WindowsProgramAtHighDpi, CoversTheScreenWithTheSameFrame) {
    VirtualScreen screen(screenWidth, screenHeight);
    ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
    WinePrefix prefix;
    ASSERT_TRUE(prefix.ok()) << prefix.problem();
    ASSERT_EQ(prefix.setRegistry("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", "144"), "");
    WindowsFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(wineProgram(), throughProbe(folder.program()), screen.name(), prefix.environment());
    const std::optional<Window> window = waitForWindowTitled(screen.display(), "Ostrel", startSeconds);
    ASSERT_TRUE(window) << program.output();
    const ProbeAnswer found = probe(prefix, screen.name(), "window");
    EXPECT_EQ(found["dpi"], "144") << "the setting did not take\n" << found.output;
    EXPECT_EQ(found["rect"], "0 0 240 320");
    EXPECT_EQ(found["client"], "0 0 240 320");
    const Geometry g = geometry(screen.display(), *window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, screenWidth);
    EXPECT_EQ(g.height, screenHeight);
    std::string report;
    EXPECT_GE(waitForScene(screen.display(), *window, screenWidth, screenHeight, 20, &report), 0) << report;
    EXPECT_EQ(probe(prefix, screen.name(), "close").exitCode, std::optional<int>(0));
    EXPECT_EQ(windowsExitCode(program, 30), std::optional<int>(0)) << program.output();
}

// Without OpenGL on the screen there is no pixel format: the toolkit's own box, naming the
// program, then exit code 1.
TEST(WindowsProgramWithoutGl, ShowsTheToolkitsBoxAndExitsOne) {
    ScreenWithoutGl screen(screenWidth, screenHeight);
    ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
    WinePrefix prefix;
    ASSERT_TRUE(prefix.ok()) << prefix.problem();
    WindowsFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(wineProgram(), throughProbe(folder.program()), screen.name(), prefix.environment());
    ProbeAnswer boxes;
    waitUntil(startSeconds, [&] {
        boxes = probe(prefix, screen.name(), "boxes");
        return boxes["boxes"] == "1" || !program.running();
    });
    ASSERT_EQ(boxes["boxes"], "1") << boxes.output << "\nthe program said:\n" << program.output();
    EXPECT_EQ(boxes["caption"], "GLUT|ES");
    const std::string text = boxes["text"];
    const std::string what = "\\ostrel\\ostrel.exe: no pixel format with the display mode asked for";
    EXPECT_EQ(text.substr(0, 3), "Z:\\") << text;
    EXPECT_TRUE(text.size() > what.size() && text.compare(text.size() - what.size(), what.size(), what) == 0)
        << text;
    EXPECT_TRUE(program.running()) << "gone before OK";
    // Behind the box no start waits: the start lock was let go before it.
    EXPECT_EQ(probe(prefix, screen.name(), "start-lock")["start-lock"], "free");
    const Rectangle ok = parseRectangle(boxes["ok"]);
    click(screen.display(), (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_EQ(windowsExitCode(program, 30), std::optional<int>(1)) << program.output();
}

}  // namespace
