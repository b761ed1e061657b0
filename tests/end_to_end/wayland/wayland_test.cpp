// The real program as a Wayland client, with no X display at all, under real compositors from
// Debian nested in a test's Xvfb (whose screen shows what the compositor shows, and whose XTest
// is a real pointer and keyboard for it): the frame at the buffer's pixels at scales 1 and 2, the
// menu at the tap, the ways to quit, one copy at a time, the boxes, and a lost compositor.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gl_context.h"
#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

// The picture's size in logical units; the compositor's picture is that times its scale.
const int logicalWidth = 240;
const int logicalHeight = 320;

// The toolkit's colours (0xRRGGBB): the menu's and the box's face, their edge, and their text.
const unsigned long faceColour = 0xF2F2F2;
const unsigned long edgeColour = 0x707070;
const unsigned long inkColour = 0x000000;
const unsigned long buttonColour = 0xDADADA;

// A compositor, its output's scale (a whole one, or one in 120ths that is not: 180 for 1.5), and
// whether its output is turned by 90 degrees (its picture on the screen is then landscape).
struct Case {
    const char* compositor;
    int scale;
    int fractionalScale = 0;
    bool turned = false;
};

double factorOf(const Case& c) {
    return c.fractionalScale != 0 ? c.fractionalScale / 120.0 : c.scale;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.compositor << " at scale " << factorOf(c) << (c.turned ? ", turned" : "");
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    std::string name = c.compositor;
    for (char& character : name) {
        if (character == '-') character = '_';
    }
    name += "_scale" + (c.fractionalScale != 0 ? std::to_string(c.fractionalScale / 120) + "_" +
                                                     std::to_string(c.fractionalScale % 120 * 10 / 120)
                                               : std::to_string(c.scale));
    return name + (c.turned ? "_turned" : "");
}

// The frame as the screen shows it, turned back by 90 degrees as a turned output turns it, rows
// bottom first as glReadPixels gives them: width x height is the program's frame, the screen's
// picture is height x width. sway and phoc turn a picture clockwise for transform 90: the frame's
// top left shows at the screen's top right.
std::vector<uint8_t> turnedBack(Display* display, int width, int height) {
    const std::vector<uint8_t> shown = captureWindow(display, DefaultRootWindow(display), height, width);
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    if (shown.size() != frame.size()) return {};
    for (int y = 0; y < height; ++y) {  // the frame's rows, top first
        for (int x = 0; x < width; ++x) {
            const int screenX = height - 1 - y, screenY = x;  // screenY from the top
            const size_t from = (static_cast<size_t>(width - 1 - screenY) * height + screenX) * 4;
            const size_t to = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            for (int i = 0; i < 4; ++i) frame[to + i] = shown[from + i];
        }
    }
    return frame;
}

// Where a colour covers the screen: the bounding box of its pixels and their count.
struct Patch {
    Geometry box{0, 0, 0, 0};
    int count = 0;
};

Patch patchOf(const Pixels& pixels, unsigned long colour) {
    Patch patch;
    int left = pixels.width, top = pixels.height, right = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.at(x, y) != colour) continue;
            ++patch.count;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (patch.count > 0) patch.box = {left, top, right - left + 1, bottom - top + 1};
    return patch;
}

// What a drawing of the toolkit (the menu, a box) shows inside its face: pixels of its text,
// and pixels in none of its colours, which a compositor's scaling of a buffer of too few pixels
// would make at the edges of every stroke.
struct Drawing {
    int ink = 0, foreign = 0, inside = 0;
    std::string firstForeign;
};

Drawing drawingIn(const Pixels& pixels, const Geometry& at) {
    Drawing drawing;
    for (int y = at.y; y < at.y + at.height; ++y) {
        for (int x = at.x; x < at.x + at.width; ++x) {
            const unsigned long p = pixels.at(x, y);
            ++drawing.inside;
            if (p == inkColour) {
                ++drawing.ink;
            } else if (p != faceColour && p != edgeColour && p != buttonColour) {
                if (drawing.foreign++ == 0) {
                    char line[80];
                    std::snprintf(line, sizeof line, "at (%d, %d): %06lx", x, y, p);
                    drawing.firstForeign = line;
                }
            }
        }
    }
    return drawing;
}

// Up, until the program ends: a window a second start brought forward by showing it again (where
// the compositor has no activation) takes the keyboard once the compositor has it on the screen
// again, and a key before that goes nowhere.
void pressUpUntilItEnds(Display* display, Process& program) {
    waitUntil(10, [&] {
        pressKey(display, XK_Up);
        return program.waitExit(0.5).has_value();
    });
}

// Runs of the label's ink, across and down, whose length is no whole number of the font's dots
// of that size: a compositor that shrinks a drawing made at a larger scale makes dots of two sizes
// (4 and 5 pixels at 1.5); the first such run in *first.
int runsOfOtherSizes(const Pixels& pixels, const Geometry& at, int dot, std::string* first) {
    int others = 0;
    const auto look = [&](int x, int y, int length, bool across) {
        if (length == 0 || length % dot == 0) return;
        if (others++ == 0) {
            *first = std::to_string(length) + " pixels " + (across ? "across" : "down") +
                     " ending at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    };
    for (int y = at.y; y < at.y + at.height; ++y) {
        int length = 0;
        for (int x = at.x; x < at.x + at.width; ++x) {
            if (pixels.at(x, y) == inkColour) {
                ++length;
            } else {
                look(x, y, length, true);
                length = 0;
            }
        }
    }
    for (int x = at.x; x < at.x + at.width; ++x) {
        int length = 0;
        for (int y = at.y; y < at.y + at.height; ++y) {
            if (pixels.at(x, y) == inkColour) {
                ++length;
            } else {
                look(x, y, length, false);
                length = 0;
            }
        }
    }
    return others;
}

class Wayland : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        WindowManagerSettings settings;
        settings.xwayland = false;
        settings.scale = GetParam().scale;
        settings.fractionalScale = GetParam().fractionalScale;
        settings.turned = GetParam().turned;
        manager = std::make_unique<WindowManager>(windowManagerKind(GetParam().compositor), screen,
                                                  shownWidth(), shownHeight(), settings);
        ASSERT_TRUE(manager->ok()) << GetParam().compositor << " did not start:\n" << manager->problem();
        folder.placeImages(frameBase(), frameOverlay());
    }

    // The program's frame, in pixels; the compositor's picture on the screen is that, or turned.
    double factor() const { return factorOf(GetParam()); }
    int width() const { return static_cast<int>(logicalWidth * factor() + 0.5); }
    int height() const { return static_cast<int>(logicalHeight * factor() + 0.5); }
    int shownWidth() const { return GetParam().turned ? height() : width(); }
    int shownHeight() const { return GetParam().turned ? width() : height(); }

    // The nested compositor's pointer is not turned with its output (phoc maps it as if the
    // output were not turned), so what needs a pointer runs on outputs that are not turned.
    bool pointerFollowsTheOutput() const { return !GetParam().turned; }

    // Waits until the screen shows the scene, turned as the output is; its offset, or -1.
    int waitForTheScene(double seconds, std::string* report) {
        if (!GetParam().turned) {
            return waitForScene(screen.display(), DefaultRootWindow(screen.display()), width(),
                                height(), seconds, report);
        }
        int matched = -1;
        waitUntil(seconds, [&] {
            matched = matchingOffset(turnedBack(screen.display(), width(), height()), frameBase(),
                                     frameOverlay(), width(), height(), report);
            return matched >= 0;
        });
        return matched;
    }

    std::unique_ptr<Process> startProgram(const ProgramFolder& where) {
        // No DISPLAY: the program has the Wayland display alone.
        return std::make_unique<Process>(where.program(), std::vector<std::string>{}, "",
                                         manager->waylandEnvironment());
    }

    // Starts the program and waits until the screen shows its scene at the buffer's pixels.
    std::unique_ptr<Process> startAndWaitForScene() {
        std::unique_ptr<Process> program = startProgram(folder);
        std::string report;
        const int offset = waitForTheScene(20, &report);
        if (offset < 0) {
            ADD_FAILURE() << "the screen does not show the scene at " << width() << "x" << height()
                          << " pixels; " << report << "\nthe program (" << program->state()
                          << ") said:\n" << program->output();
            return nullptr;
        }
        return program;
    }

    Pixels screenPixels() const {
        return pixelsOf(screen.display(), DefaultRootWindow(screen.display()), 0, 0, shownWidth(),
                        shownHeight());
    }

    void quitWithUp(Process& program) {
        pressUpUntilItEnds(screen.display(), program);
        expectCleanExit(program, 0);
    }

    void expectCleanExit(Process& program, int code) {
        EXPECT_EQ(program.waitExit(10), std::optional<int>(code)) << program.output();
        EXPECT_EQ(sanitizerReport(program.output()), "");
        EXPECT_TRUE(manager->running()) << GetParam().compositor << " went away:\n" << manager->problem();
    }

    // The toolkit's face colour in one patch at least minimum pixels large, as a menu or a box
    // shows it; nothing when none shows within the time.
    std::optional<Geometry> waitForFace(int minimum, double seconds) {
        Patch patch;
        waitUntil(seconds, [&] {
            patch = patchOf(screenPixels(), faceColour);
            return patch.count >= minimum;
        });
        if (patch.count < minimum) return std::nullopt;
        return patch.box;
    }

    VirtualScreen screen{screenWidthFor(windowManagerKind(GetParam().compositor), shownWidth()),
                         shownHeight()};
    std::unique_ptr<WindowManager> manager;
    ProgramFolder folder;
};

TEST_P(Wayland, FrameIsTheSceneAtTheBuffersPixels) {
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->running()) << program->output();
    EXPECT_EQ(program->output(), "");
    program->signal(SIGTERM);
    program->waitExit(10);
}

// A tap opens the menu with its corner at the tap, its label drawn at the panel's pixels; Quit
// ends the program with 0.
TEST_P(Wayland, TapOpensTheMenuAtTheTapAndQuitQuits) {
    if (!pointerFollowsTheOutput()) GTEST_SKIP() << "the pointer is not turned with the output";
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    const double scale = factor();
    const int tapX = static_cast<int>(50 * scale), tapY = static_cast<int>(70 * scale);
    manager->click(tapX, tapY);
    manager->restPointer();
    const std::optional<Geometry> face = waitForFace(static_cast<int>(100 * 30 * scale * scale), 5);
    ASSERT_TRUE(face) << "no menu on the screen";
    // The face lies inside the menu's edge, which starts at the tap.
    EXPECT_NEAR(face->x, tapX + scale, 2 * scale) << "the menu is not at the tap";
    EXPECT_NEAR(face->y, tapY + scale, 2 * scale) << "the menu is not at the tap";
    const Drawing drawing = drawingIn(screenPixels(), *face);
    EXPECT_GE(drawing.ink, 40 * scale * scale) << "the label is missing";
    EXPECT_EQ(drawing.foreign, 0) << "the label is not sharp, first " << drawing.firstForeign;
    // The menu's dots are 3 logical units, rounded to whole pixels of the panel.
    std::string run;
    const int dot = static_cast<int>(3 * scale + 0.5);
    EXPECT_EQ(runsOfOtherSizes(screenPixels(), *face, dot, &run), 0)
        << "the label's dots are not all " << dot << " pixels, first a run of " << run;
    // An entry a finger can hit: at least 40 logical units high.
    EXPECT_GE(face->height, 40 * scale);

    manager->click(face->x + face->width / 2, face->y + face->height / 2);
    expectCleanExit(*program, 0);
}

TEST_P(Wayland, EscapeClosesTheMenuAndTheProgramRunsOn) {
    if (!pointerFollowsTheOutput()) GTEST_SKIP() << "the pointer is not turned with the output";
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    manager->click(60, 60);
    manager->restPointer();
    ASSERT_TRUE(waitForFace(1000, 5)) << "no menu";
    pressKey(screen.display(), XK_Escape);
    EXPECT_TRUE(waitUntil(5, [&] { return patchOf(screenPixels(), faceColour).count == 0; }))
        << "the menu stayed";
    EXPECT_TRUE(program->running()) << program->output();
    pressKey(screen.display(), XK_Up);
    expectCleanExit(*program, 0);
}

TEST_P(Wayland, UpQuits) {
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    pressKey(screen.display(), XK_Down);
    pressKey(screen.display(), XK_F1);
    sleepFor(0.3);
    EXPECT_TRUE(program->running()) << "a key other than Up quit";
    pressKey(screen.display(), XK_Up);
    expectCleanExit(*program, 0);
}

// The compositor's close, where it has one a test can give: sway's command, mutter's Alt+F4.
TEST_P(Wayland, CloseQuits) {
    const std::string compositor = GetParam().compositor;
    if (compositor != "sway" && compositor != "mutter") GTEST_SKIP() << "no close command";
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    if (compositor == "sway") {
        ASSERT_TRUE(manager->command("[app_id=\"GLUT|ES\"] kill"));
    } else {
        Display* display = screen.display();
        const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
        const KeyCode f4 = XKeysymToKeycode(display, XK_F4);
        XTestFakeKeyEvent(display, alt, True, 0);
        XTestFakeKeyEvent(display, f4, True, 0);
        XTestFakeKeyEvent(display, f4, False, 0);
        XTestFakeKeyEvent(display, alt, False, 0);
        XFlush(display);
    }
    expectCleanExit(*program, 0);
}

TEST_P(Wayland, SecondStartEndsWithZeroAndLeavesOneCopy) {
    std::unique_ptr<Process> first = startAndWaitForScene();
    ASSERT_NE(first, nullptr);
    std::unique_ptr<Process> second = startProgram(folder);
    EXPECT_EQ(second->waitExit(10), std::optional<int>(0)) << second->output();
    EXPECT_EQ(second->output(), "");
    EXPECT_TRUE(first->running()) << first->output();
    quitWithUp(*first);
}

TEST_P(Wayland, StartsAtOnceMakeOneCopy) {
    std::vector<std::unique_ptr<Process>> starts;
    for (int i = 0; i < 4; ++i) starts.push_back(startProgram(folder));
    int running = 0, endedWithZero = 0;
    waitUntil(20, [&] {
        running = endedWithZero = 0;
        for (auto& start : starts) {
            const std::optional<int> code = start->waitExit(0);
            if (!code) ++running;
            if (code == std::optional<int>(0)) ++endedWithZero;
        }
        return running + endedWithZero == 4 && running <= 1 && endedWithZero == 3;
    });
    EXPECT_EQ(running, 1);
    EXPECT_EQ(endedWithZero, 3);
    for (auto& start : starts) {
        if (start->running()) {
            std::string report;
            EXPECT_GE(waitForTheScene(20, &report), 0) << report;
            quitWithUp(*start);
        }
    }
}

// Without the images, the two boxes come one after the other, each on the screen until it is
// answered (by Enter, then by the OK button), each also on standard error; then exit code 1.
TEST_P(Wayland, BoxesShowInOrderAndTheProgramEndsWithOne) {
    if (!pointerFollowsTheOutput()) GTEST_SKIP() << "the pointer is not turned with the output";
    ProgramFolder empty;
    std::unique_ptr<Process> program = startProgram(empty);
    const double scale = factor();
    ASSERT_TRUE(program->waitForOutput("Error: Can't Find TGA\n", 20)) << program->output();
    std::optional<Geometry> box = waitForFace(static_cast<int>(200 * 80 * scale * scale), 10);
    ASSERT_TRUE(box) << "no box on the screen; the program said:\n" << program->output();
    Drawing drawing = drawingIn(screenPixels(), *box);
    EXPECT_GE(drawing.ink, 100 * scale * scale) << "the box shows no text";
    EXPECT_EQ(drawing.foreign, 0) << "the box's text is not sharp, first " << drawing.firstForeign;
    sleepFor(0.3);
    EXPECT_TRUE(program->running()) << "the program did not wait for the box";
    EXPECT_EQ(program->output(), "Error: Can't Find TGA\n");
    pressKey(screen.display(), XK_Return);

    ASSERT_TRUE(program->waitForOutput("Error: Error loading textures\n", 10)) << program->output();
    // The first box goes before the second comes, though a compositor may show both in one
    // picture; the second is what shows once the first has had the time to go.
    waitUntil(2, [&] { return patchOf(screenPixels(), faceColour).count == 0; });
    box = waitForFace(static_cast<int>(200 * 80 * scale * scale), 10);
    ASSERT_TRUE(box) << "no second box";
    EXPECT_TRUE(program->running());
    // The OK button is the lower middle of the box.
    Patch button;
    waitUntil(5, [&] {
        button = patchOf(screenPixels(), buttonColour);
        return button.count > 0;
    });
    ASSERT_GT(button.count, 0) << "no OK button";
    click(screen.display(), button.box.x + button.box.width / 2, button.box.y + button.box.height / 2);
    manager->restPointer();
    expectCleanExit(*program, 1);
    EXPECT_EQ(program->output(), "Error: Can't Find TGA\nError: Error loading textures\n");
}

// A program killed while its box shows leaves nothing: no process, no box, nothing a later
// start takes for a running copy.
TEST_P(Wayland, ProgramKilledDuringABoxLeavesNothing) {
    ProgramFolder empty;
    std::unique_ptr<Process> program = startProgram(empty);
    ASSERT_TRUE(program->waitForOutput("Error: Can't Find TGA\n", 20)) << program->output();
    ASSERT_TRUE(waitForFace(1000, 10)) << "no box";
    program->signal(SIGKILL);
    EXPECT_EQ(program->waitExit(10), std::optional<int>(128 + SIGKILL));
    EXPECT_EQ(describeProcesses(program->alive()), "");
    EXPECT_TRUE(waitUntil(5, [&] { return patchOf(screenPixels(), faceColour).count == 0; }))
        << "the box stayed";
    std::unique_ptr<Process> next = startAndWaitForScene();
    ASSERT_NE(next, nullptr) << "a later start did not make its window";
    pressKey(screen.display(), XK_Up);
    expectCleanExit(*next, 0);
}

// Without OpenGL ES (EGL finds no driver) the toolkit shows its own box, and the program ends
// with 1 once it is answered.
TEST_P(Wayland, NoOpenGlEsShowsTheToolkitsBoxAndEndsWithOne) {
    std::vector<std::string> environment = manager->waylandEnvironment();
    environment.push_back("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
    Process program(folder.program(), {}, "", environment);
    ASSERT_TRUE(program.waitForOutput("GLUT|ES: ", 20)) << program.output();
    const double scale = factor();
    ASSERT_TRUE(waitForFace(static_cast<int>(200 * 60 * scale * scale), 10)) << "no box; the program said:\n" << program.output();
    sleepFor(0.3);
    EXPECT_TRUE(program.running()) << "the program did not wait for its box";
    pressKey(screen.display(), XK_Escape);
    expectCleanExit(program, 1);
    EXPECT_EQ(program.output(), "GLUT|ES: failed to initialise EGL on the Wayland display\n");
}

// An image larger than the largest texture the GL takes: the toolkit's box and exit code 1.
TEST_P(Wayland, AnImageLargerThanTheLargestTextureShowsTheToolkitsBoxAndEndsWithOne) {
    const int largest = largestTextureSide();
    ASSERT_GT(largest, 0) << "no OpenGL ES to ask";
    if (largest >= 32767) GTEST_SKIP() << "this GL takes every side a TGA file can hold";
    folder.placeImages(distinctPicture(largest + 1, 4, 4), frameOverlay());
    std::unique_ptr<Process> program = startProgram(folder);
    ASSERT_TRUE(program->waitForOutput("GLUT|ES: ", 20)) << program->output();
    const double scale = factor();
    ASSERT_TRUE(waitForFace(static_cast<int>(200 * 60 * scale * scale), 10)) << "no box; the program said:\n" << program->output();
    sleepFor(0.3);
    EXPECT_TRUE(program->running()) << "the program did not wait for its box";
    pressKey(screen.display(), XK_Escape);
    expectCleanExit(*program, 1);
    const std::string side = std::to_string(largest);
    EXPECT_EQ(program->output(), "GLUT|ES: an image of " + std::to_string(largest + 1) +
                                     " x 4 pixels is larger than the largest texture this GL takes, " +
                                     side + " x " + side + "\n");
}

// The compositor goes away under the program: the toolkit's message, and exit code 1.
TEST_P(Wayland, LostCompositorEndsWithTheToolkitsMessage) {
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    manager.reset();
    EXPECT_EQ(program->waitExit(10), std::optional<int>(1)) << program->output();
    EXPECT_NE(program->output().find("GLUT|ES: lost the connection to the Wayland compositor"),
              std::string::npos) << program->output();
    EXPECT_EQ(sanitizerReport(program->output()), "");
}

// The compositor goes, and its X displays with it: one it locked for an Xwayland (cage locks one
// though no X client ever comes, as nobody) leaves no lock naming it and no socket in /tmp.
TEST_P(Wayland, TheCompositorLeavesNoXDisplayBehind) {
    const std::vector<pid_t> processes = manager->processes();
    ASSERT_FALSE(processes.empty()) << manager->state();
    const std::vector<std::string> displays = displaysLockedBy(processes);
    manager.reset();
    const std::vector<std::string> left = displaysLockedBy(processes);
    for (const std::string& display : displays) {
        const std::string number = display.substr(1);
        const std::string lock = "/tmp/.X" + number + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + number;
        EXPECT_EQ(std::count(left.begin(), left.end(), display), 0) << lock << " is left";
        // Another server may take the number at once, lock first, then socket.
        if (access(lock.c_str(), F_OK) != 0) {
            EXPECT_NE(access(socket.c_str(), F_OK), 0) << socket << " is left";
        }
    }
}

// One copy that no other user can stop or split, and a copy that cannot answer: under weston.
class WaylandOneCopy : public Wayland {
protected:
    // The copy's socket, in the runtime folder the program was given.
    std::string copySocket() const { return manager->runtimeFolder() + "/.GLUT-ES-copy"; }

    // Whether a copy listens on the socket now, as a start would find it (it takes the
    // connection for a start's, and comes forward).
    bool copyAnswers() const {
        sockaddr_un where;
        std::memset(&where, 0, sizeof where);
        where.sun_family = AF_UNIX;
        const std::string path = copySocket();
        if (path.size() >= sizeof where.sun_path) return false;
        std::memcpy(where.sun_path, path.data(), path.size());
        const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connection < 0) return false;
        const bool answered = connect(connection, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
        close(connection);
        return answered;
    }

    // A start that must end with 0 at once, having found the running copy: its output.
    std::string expectFound(Process& start) {
        EXPECT_EQ(start.waitExit(20), std::optional<int>(0)) << start.output();
        return start.output();
    }
};

// A socket of another user's (nobody's; the test runs as root) at the name a start once looked
// for the running copy under, an abstract one named after the runtime folder, which anyone can
// see in /proc/net/unix and bind first: it never takes a connection in and has filled its own
// queue, or it takes every connection in and reads nothing.
class Squatter {
public:
    Squatter(const std::string& runtimeFolder, bool accepts) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            problem_ = "no user nobody";
            return;
        }
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        sockaddr_un where;
        std::memset(&where, 0, sizeof where);
        where.sun_family = AF_UNIX;
        const std::string name = "GLUT|ES@" + runtimeFolder;
        std::memcpy(where.sun_path + 1, name.data(), std::min(name.size(), sizeof where.sun_path - 1));
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            problem_ = std::string("pipe2: ") + std::strerror(errno);
            return;
        }
        child_ = fork();
        if (child_ < 0) {
            problem_ = std::string("fork: ") + std::strerror(errno);
            close(ready[0]);
            close(ready[1]);
            return;
        }
        if (child_ == 0) {
            // Only system calls from here on: the child of a process with threads.
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
            const int server = socket(AF_UNIX, SOCK_STREAM, 0);
            if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&where), length) != 0 ||
                listen(server, accepts ? 8 : 0) != 0) {
                _exit(3);
            }
            if (!accepts) {
                const int own = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (own < 0 || connect(own, reinterpret_cast<sockaddr*>(&where), length) != 0) _exit(4);
            }
            if (write(ready[1], "r", 1) != 1) _exit(5);
            for (;;) {
                if (accepts) {
                    accept(server, nullptr, nullptr);  // kept open, never read
                } else {
                    pause();
                }
            }
        }
        close(ready[1]);
        pollfd answer = {ready[0], POLLIN, 0};
        char byte = 0;
        if (poll(&answer, 1, 20000) != 1 || read(ready[0], &byte, 1) != 1) {
            problem_ = "the squatter did not take the name";
        }
        close(ready[0]);
    }

    ~Squatter() {
        if (child_ <= 0) return;
        kill(child_, SIGKILL);
        int status = 0;
        waitpid(child_, &status, 0);
    }

    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    const std::string& problem() const { return problem_; }

private:
    pid_t child_ = -1;
    std::string problem_;
};

// Another user's socket at a name a start might look for changes nothing: the first start makes
// its window, a second finds it and ends with 0, and there is one copy.
TEST_P(WaylandOneCopy, AnotherUsersSocketNeitherStopsNorSplitsTheCopy) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user needs root to be made";
    const struct {
        const char* name;
        bool accepts;
    } squatters[] = {{"a socket that never takes a connection in, its queue full", false},
                     {"a socket that takes every connection in and reads nothing", true}};
    for (const auto& row : squatters) {
        SCOPED_TRACE(row.name);
        Squatter squatter(manager->runtimeFolder(), row.accepts);
        EXPECT_EQ(squatter.problem(), "");
        if (!squatter.problem().empty()) continue;
        std::unique_ptr<Process> first = startAndWaitForScene();
        if (first == nullptr) continue;
        // The screen may still show the last row's copy: this one is there once it answers.
        EXPECT_TRUE(waitUntil(20, [&] { return copyAnswers() || !first->running(); })) << first->output();
        std::unique_ptr<Process> second = startProgram(folder);
        EXPECT_EQ(expectFound(*second), "");
        EXPECT_TRUE(first->running()) << first->output();
        quitWithUp(*first);
        EXPECT_EQ(first->output(), "");
    }
}

// The running copy's socket is where only its user may reach it.
TEST_P(WaylandOneCopy, TheCopysSocketIsInTheUsersOwnFolder) {
    std::unique_ptr<Process> first = startAndWaitForScene();
    ASSERT_NE(first, nullptr);
    struct stat status;
    ASSERT_EQ(lstat(copySocket().c_str(), &status), 0) << "no socket at " << copySocket();
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    ASSERT_EQ(stat(manager->runtimeFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    pressKey(screen.display(), XK_Up);
    expectCleanExit(*first, 0);
}

// A running copy that is stopped takes no start in, and its socket's queue fills up. Every start
// still ends with 0 at once, making no second copy: the copy runs, it just cannot come forward.
// Once it goes on, it is the one copy still.
TEST_P(WaylandOneCopy, AStoppedCopyHoldsNoStartBackAndStaysTheOne) {
    std::unique_ptr<Process> first = startAndWaitForScene();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->signal(SIGSTOP));
    const std::string unanswered = "GLUT|ES: the running copy does not answer on " + copySocket() +
                                   "; this start ends without bringing it forward\n";
    int queued = 0, turnedAway = 0;
    for (int start = 0; start < 12; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        std::unique_ptr<Process> later = startProgram(folder);
        const std::optional<int> code = later->waitExit(20);
        EXPECT_EQ(code, std::optional<int>(0)) << later->output();
        if (!code) later->signal(SIGKILL);
        const std::string said = later->output();
        if (said == "") ++queued;
        else if (said == unanswered) ++turnedAway;
        else ADD_FAILURE() << "it said:\n" << said;
    }
    // The queue took some, the rest were told.
    EXPECT_GT(queued, 0);
    EXPECT_GT(turnedAway, 0);
    ASSERT_TRUE(first->signal(SIGCONT));
    std::string report;
    EXPECT_GE(waitForScene(screen.display(), DefaultRootWindow(screen.display()), width(), height(), 20,
                           &report), 0) << report;
    EXPECT_TRUE(first->running()) << first->output();
    // The starts its queue kept are answered now: weston has no activation, and the window is
    // shown again for each.
    quitWithUp(*first);
}

// Where the one-copy machinery cannot be set up, the program runs, and says so on standard error:
// a start beside it will not find it. No file goes where it must not.
TEST_P(WaylandOneCopy, WhereOneCopyCannotBeKeptTheProgramSaysSoAndRuns) {
    TemporaryFolder shared("ostrel-shared");
    std::filesystem::permissions(shared.path(), std::filesystem::perms::all);
    TemporaryFolder own("ostrel-run");
    std::filesystem::permissions(own.path(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(std::filesystem::create_directory(own.path() + "/.GLUT-ES-start"));
    const std::string compositor = "WAYLAND_DISPLAY=" + manager->runtimeFolder() + "/" + manager->waylandDisplay();
    const struct {
        const char* name;
        std::string runtime;  // XDG_RUNTIME_DIR, or empty for none
        std::string said;
    } cases[] = {
        {"no runtime folder", "",
         "GLUT|ES: XDG_RUNTIME_DIR is not set: a start beside this one will not find it, nor it them\n"},
        {"a runtime folder others may write in", shared.path(),
         "GLUT|ES: XDG_RUNTIME_DIR (" + shared.path() +
             ") is not this user's alone: a start beside this one will not find it, nor it them\n"},
        {"a start lock that cannot be made", own.path(),
         "GLUT|ES: cannot make the start lock " + own.path() +
             "/.GLUT-ES-start: Is a directory; this start goes on without it\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Process program(folder.program(), {}, "",
                        {compositor, row.runtime.empty() ? "XDG_RUNTIME_DIR" : "XDG_RUNTIME_DIR=" + row.runtime});
        std::string report;
        EXPECT_GE(waitForScene(screen.display(), DefaultRootWindow(screen.display()), width(), height(), 20,
                               &report), 0) << report << "\nthe program said:\n" << program.output();
        EXPECT_TRUE(program.waitForOutput(row.said, 5)) << program.output();
        // The window that comes after another one closed may get the keyboard a moment later:
        // Up again until it goes, as a person would press it.
        waitUntil(20, [&] {
            pressKey(screen.display(), XK_Up);
            return program.waitExit(0.5).has_value();
        });
        expectCleanExit(program, 0);
        EXPECT_EQ(program.output(), row.said);
        EXPECT_TRUE(std::filesystem::is_empty(shared.path())) << "a file was left in " << shared.path();
        waitUntil(10, [&] { return patchOf(screenPixels(), faceColour).count == 0; });
    }
}

// A first start lets the session's start lock go only once its socket listens: a start that
// takes the lock then always finds the copy. The order of the two, as the system saw them, from
// strace: the socket's listen, then the removal of the lock's file, which letting go begins with.
TEST_P(WaylandOneCopy, TheStartLockGoesOnlyOnceTheCopysSocketListens) {
    TemporaryFolder traced("ostrel-trace");
    const std::string log = traced.path() + "/calls";
    Process program("strace", {"-f", "-qq", "-e", "trace=listen,unlink,unlinkat", "-o", log, folder.program()},
                    "", manager->waylandEnvironment());
    std::string report;
    EXPECT_GE(waitForScene(screen.display(), DefaultRootWindow(screen.display()), width(), height(), 20,
                           &report), 0) << report << "\nthe program said:\n" << program.output();
    pressKey(screen.display(), XK_Up);
    expectCleanExit(program, 0);
    std::ifstream calls(log);
    const std::string lockFile = manager->runtimeFolder() + "/.GLUT-ES-start\"";
    std::string line, seen;
    int listened = -1, letGo = -1;
    for (int at = 0; std::getline(calls, line); ++at) {
        if (line.find(" listen(") != std::string::npos && listened < 0) listened = at;
        if (line.find("unlink") != std::string::npos && line.find(lockFile) != std::string::npos &&
            letGo < 0) {
            letGo = at;
        }
        seen += line + "\n";
    }
    EXPECT_GE(listened, 0) << "the copy's socket never listened:\n" << seen;
    EXPECT_GE(letGo, 0) << "the session's start lock was never let go:\n" << seen;
    EXPECT_LT(listened, letGo) << "the lock went before the socket listened:\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandOneCopy, ::testing::Values(Case{"weston", 1}), nameOf);

// The threads Mesa draws with, under weston at both whole scales (20 tiles and 80).
class WaylandThreads : public Wayland {};

// Mesa draws with a thread for every four tiles of 64 x 64 of the buffer, at most one a core
// and at least two (one core: none, Mesa's own choice), unless the user says otherwise
// (LP_NUM_THREADS): the Wayland toolkit chooses as the X11 one does.
TEST_P(WaylandThreads, MesaDrawsWithAThreadForEveryFourTilesUnlessTheUserSaysOtherwise) {
    cpu_set_t usable;
    const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
    const int tiles = ((width() + 63) / 64) * ((height() + 63) / 64);
    const int chosen = cores == 1 ? 0 : std::min(cores, std::max(2, (tiles + 3) / 4));
    const struct {
        const char* users;  // LP_NUM_THREADS as the user set it, or nullptr
        int expected;
    } rows[] = {{nullptr, chosen}, {"7", 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("LP_NUM_THREADS ") + (row.users ? row.users : "unset"));
        std::vector<std::string> environment = manager->waylandEnvironment();
        environment.push_back(row.users ? std::string("LP_NUM_THREADS=") + row.users : "LP_NUM_THREADS");
        Process program(folder.program(), {}, "", environment);
        std::string report;
        if (waitForScene(screen.display(), DefaultRootWindow(screen.display()), width(), height(), 20,
                         &report) < 0) {
            ADD_FAILURE() << report << "\nthe program said:\n" << program.output();
            continue;
        }
        // The screen may still show the last row's copy a moment: the threads come with the
        // first frame of this one's.
        int threads = 0;
        waitUntil(20, [&] {
            threads = 0;
            for (const Process::Thread& thread : program.threads()) threads += thread.name.rfind("llvmpipe-", 0) == 0;
            return threads == row.expected || !program.running();
        });
        EXPECT_EQ(threads, row.expected) << cores << " cores, " << tiles << " tiles";
        waitUntil(20, [&] {
            pressKey(screen.display(), XK_Up);
            return program.waitExit(0.5).has_value();
        });
        expectCleanExit(program, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandThreads,
                         ::testing::Values(Case{"weston", 1}, Case{"weston", 2}), nameOf);


// At 1.5, phoc, sway and mutter say scale 2 and offer no fractional-scale protocol; KWin offers
// it. weston's kiosk shell and cage show only the newest window.
INSTANTIATE_TEST_SUITE_P(Compositors, Wayland,
                         ::testing::Values(Case{"weston", 1}, Case{"weston", 2}, Case{"sway", 1},
                                           Case{"sway", 2}, Case{"sway", 2, 180},
                                           Case{"sway", 2, 180, true}, Case{"phoc", 2},
                                           Case{"phoc", 2, 180}, Case{"phoc", 2, 180, true},
                                           Case{"mutter", 1}, Case{"mutter", 2}, Case{"kwin", 1},
                                           Case{"kwin", 2, 180},
                                           Case{"weston-kiosk", 1}, Case{"cage", 1}),
                         nameOf);

// A kiosk shell shows only the newest window and offers no activation: a second start brings the
// window back over a newer one (weston's EGL demo, a Wayland client that takes any size).
class KioskShell : public Wayland {};

TEST_P(KioskShell, ASecondStartShowsTheWindowAgainOverANewerOne) {
    std::unique_ptr<Process> program = startAndWaitForScene();
    ASSERT_NE(program, nullptr);
    Process newer(programOnPath("weston-simple-egl"), {}, "", manager->waylandEnvironment());
    std::string report;
    EXPECT_TRUE(waitUntil(20, [&] {
        return !newer.running() || matchingOffset(captureWindow(screen.display(), DefaultRootWindow(screen.display()),
                                                                width(), height()),
                                                  frameBase(), frameOverlay(), width(), height(), &report) < 0;
    })) << "the newer window did not hide the program's";
    ASSERT_TRUE(newer.running()) << newer.output();
    Process second(folder.program(), {}, "", manager->waylandEnvironment());
    EXPECT_EQ(second.waitExit(10), std::optional<int>(0)) << second.output();
    EXPECT_GE(waitForTheScene(20, &report), 0) << "the window did not come back: " << report;
    ASSERT_TRUE(program->running()) << program->output();
    quitWithUp(*program);
    newer.signal(SIGTERM);
    newer.waitExit(10);
}

INSTANTIATE_TEST_SUITE_P(Compositors, KioskShell,
                         ::testing::Values(Case{"weston-kiosk", 1}, Case{"cage", 1}), nameOf);

}  // namespace

namespace {

// One copy across window systems: weston with its Xwayland, where a copy runs as a Wayland
// client or as an X client of the Xwayland, and a start of the other kind finds it.
class WaylandBesideX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        manager = std::make_unique<WindowManager>(windowManagerKind("weston"), screen, logicalWidth,
                                                  logicalHeight);
        ASSERT_TRUE(manager->ok()) << "weston did not start:\n" << manager->problem();
        ASSERT_FALSE(manager->waylandDisplay().empty());
        folder.placeImages(frameBase(), frameOverlay());
    }

    // A Wayland start, which also has the X display a session with Xwayland names.
    std::unique_ptr<Process> waylandStart() {
        return std::make_unique<Process>(folder.program(), std::vector<std::string>{},
                                         manager->clientDisplayName(), manager->waylandEnvironment());
    }

    // An X11 start in the same session: no compositor answers it (weston's socket has a name of
    // its own, not wayland-0), so it is an X client of the Xwayland.
    std::unique_ptr<Process> x11Start() {
        return std::make_unique<Process>(folder.program(), std::vector<std::string>{},
                                         manager->clientDisplayName(),
                                         std::vector<std::string>{"XDG_RUNTIME_DIR=" + manager->runtimeFolder()});
    }

    bool sceneShows(std::string* report) {
        return waitForScene(screen.display(), DefaultRootWindow(screen.display()), logicalWidth,
                            logicalHeight, 20, report) >= 0;
    }

    VirtualScreen screen{screenWidthFor(windowManagerKind("weston"), logicalWidth), logicalHeight};
    std::unique_ptr<WindowManager> manager;
    ProgramFolder folder;
};

TEST_F(WaylandBesideX11, AnX11StartFindsTheWaylandCopy) {
    std::unique_ptr<Process> first = waylandStart();
    std::string report;
    ASSERT_TRUE(sceneShows(&report)) << report << "\n" << first->output();
    std::unique_ptr<Process> second = x11Start();
    EXPECT_EQ(second->waitExit(10), std::optional<int>(0)) << second->output();
    EXPECT_TRUE(windowsOfClass(manager->clients(), "GLUT|ES").empty()) << "the X11 start made a window";
    EXPECT_TRUE(first->running()) << first->output();
    pressUpUntilItEnds(screen.display(), *first);
    EXPECT_EQ(first->waitExit(10), std::optional<int>(0)) << first->output();
}

TEST_F(WaylandBesideX11, AWaylandStartFindsTheX11Copy) {
    std::unique_ptr<Process> first = x11Start();
    ASSERT_TRUE(waitUntil(20, [&] { return !clientsOfClass(manager->clients(), "GLUT|ES").empty(); }))
        << "no X11 window; the program said:\n" << first->output();
    std::unique_ptr<Process> second = waylandStart();
    EXPECT_EQ(second->waitExit(10), std::optional<int>(0)) << second->output();
    EXPECT_TRUE(first->running()) << first->output();
    first->signal(SIGTERM);
    first->waitExit(10);
}

// A Wayland start and an X11 start at the same moment, both ways round, make one copy.
TEST_F(WaylandBesideX11, AWaylandStartAndAnX11StartAtOnceMakeOneCopy) {
    for (int round = 0; round < 4; ++round) {
        std::vector<std::unique_ptr<Process>> starts;
        if (round % 2 == 0) {
            starts.push_back(waylandStart());
            starts.push_back(x11Start());
        } else {
            starts.push_back(x11Start());
            starts.push_back(waylandStart());
        }
        std::optional<int> codes[2];
        waitUntil(20, [&] {
            for (int i = 0; i < 2; ++i) codes[i] = starts[static_cast<size_t>(i)]->waitExit(0);
            return codes[0].has_value() || codes[1].has_value();
        });
        const int ended = codes[0].has_value() + codes[1].has_value();
        EXPECT_EQ(ended, 1) << "round " << round << ": " << starts[0]->output() << starts[1]->output();
        for (int i = 0; i < 2; ++i) {
            if (codes[i]) {
                EXPECT_EQ(codes[i], std::optional<int>(0)) << starts[static_cast<size_t>(i)]->output();
            }
        }
        sleepFor(0.5);
        EXPECT_EQ(starts[0]->running() + starts[1]->running(), 1) << "round " << round;
        for (auto& start : starts) {
            if (start->running()) {
                start->signal(SIGTERM);
                start->waitExit(10);
            }
        }
    }
}

// The Wayland toolkit is a module beside the program: a start that only finds the running copy,
// on either window system, never loads libwayland; only the copy that draws does. The dynamic
// linker names every object it loads on standard error under LD_DEBUG=files.
TEST_F(WaylandBesideX11, OnlyTheCopyThatDrawsLoadsWayland) {
    const std::vector<std::string> tracing = {"LD_DEBUG=files"};
    std::vector<std::string> environment = manager->waylandEnvironment();
    environment.insert(environment.end(), tracing.begin(), tracing.end());
    Process first(folder.program(), {}, manager->clientDisplayName(), environment);
    std::string report;
    ASSERT_TRUE(sceneShows(&report)) << report << "\n" << first.output();
    EXPECT_NE(first.output().find("file=libwayland-client.so"), std::string::npos)
        << "the drawing copy did not say it loads libwayland:\n" << first.output();
    // The Wayland copy draws with OpenGL ES alone: GLX and freeglut are the X11 toolkit's.
    for (const char* library : {"libglut.so", "libGLX.so"}) {
        EXPECT_EQ(first.output().find(std::string("file=") + library), std::string::npos)
            << "the Wayland copy loaded " << library;
    }

    Process waylandSecond(folder.program(), {}, manager->clientDisplayName(), environment);
    std::vector<std::string> x11Environment = {"XDG_RUNTIME_DIR=" + manager->runtimeFolder()};
    x11Environment.insert(x11Environment.end(), tracing.begin(), tracing.end());
    ASSERT_EQ(waylandSecond.waitExit(10), std::optional<int>(0)) << waylandSecond.output();
    Process x11Second(folder.program(), {}, manager->clientDisplayName(), x11Environment);
    ASSERT_EQ(x11Second.waitExit(10), std::optional<int>(0)) << x11Second.output();
    for (const Process* second : {&waylandSecond, &x11Second}) {
        for (const char* library : {"libwayland-client.so", "libwayland-egl.so", "libEGL.so",
                                    "libxkbcommon.so", "ostrel-wayland.so"}) {
            EXPECT_EQ(second->output().find(std::string("file=") + library), std::string::npos)
                << (second == &waylandSecond ? "the Wayland" : "the X11") << " second start loaded "
                << library;
        }
    }
    pressUpUntilItEnds(screen.display(), first);
    EXPECT_EQ(first.waitExit(10), std::optional<int>(0));
}

// Without its Wayland toolkit beside it, the program is an X client where an X display is named
// (and says why), and where none is, it says what is missing and ends with 1.
TEST_F(WaylandBesideX11, WithoutItsWaylandToolkit) {
    std::filesystem::remove(folder.path() + "/wayland/ostrel-wayland.so");
    {
        SCOPED_TRACE("an X display named");
        std::unique_ptr<Process> start = waylandStart();
        EXPECT_TRUE(waitUntil(20, [&] { return !clientsOfClass(manager->clients(), "GLUT|ES").empty(); }))
            << "no X11 window; the program said:\n" << start->output();
        std::string report;
        EXPECT_TRUE(sceneShows(&report)) << report;
        pressKey(screen.display(), XK_Up);
        EXPECT_EQ(start->waitExit(10), std::optional<int>(0)) << start->output();
        // The user hears why the program is an X client on a Wayland desktop.
        EXPECT_NE(start->output().find("GLUT|ES: taking X11 (Wayland: a compositor answers at "),
                  std::string::npos) << start->output();
        EXPECT_NE(start->output().find("ostrel-wayland.so is not beside the program"),
                  std::string::npos) << start->output();
    }
    {
        SCOPED_TRACE("no X display");
        Process start(folder.program(), {}, "", manager->waylandEnvironment());
        EXPECT_EQ(start.waitExit(10), std::optional<int>(1)) << start.output();
        const std::string expected = "GLUT|ES: cannot load the Wayland toolkit: " + folder.path() +
                                     "/wayland/ostrel-wayland.so: cannot open shared object file: No such file or directory\n";
        EXPECT_EQ(start.output(), expected);
    }
}

}  // namespace
