// The real program straight on the console's display of a whole machine (qemu, Debian's kernel,
// a virtio GPU, Mesa through GBM), as on a device that boots into it: the frame at the screen's
// mode, the menu at a tap of the tablet and of a touch screen, the ways to quit, one copy at a
// time, the boxes on the screen, the console put back, and a user without permission; and, in a
// second machine with a handheld's screen and more processors, Mesa's rasteriser threads. One
// machine is booted for all the cases of a screen; each case starts its own programs in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "virtual_machine.h"

#ifndef OSTREL_UINPUT_TOUCH
#error "OSTREL_UINPUT_TOUCH names the touch-screen tool built for the machine"
#endif
#ifndef OSTREL_CONSOLE_TEXT
#error "OSTREL_CONSOLE_TEXT names the tool that gives the first terminal back to the kernel"
#endif

namespace {

// The machine's screen, the mode its virtio GPU prefers.
const int screenWidth = 640;
const int screenHeight = 480;

// Bounds on what a loaded machine takes: a first frame (Mesa compiles its shaders under TCG),
// a program's end, a box or a menu showing.
const double scenePatience = 180;
const double exitPatience = 60;
const double drawingPatience = 60;

// The toolkit's colours (0xRRGGBB): the menu's and the box's face and their text.
const uint32_t faceColour = 0xF2F2F2;
const uint32_t inkColour = 0x000000;

struct Patch {
    int left = 0, top = 0, width = 0, height = 0;
    int count = 0;
};

Patch patchOf(const Screenshot& shot, uint32_t colour) {
    Patch patch;
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.at(x, y) != colour) continue;
            ++patch.count;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    if (patch.count > 0) patch = {left, top, right - left + 1, bottom - top + 1, patch.count};
    return patch;
}

int inkIn(const Screenshot& shot, const Patch& at) {
    int ink = 0;
    for (int y = at.top; y < at.top + at.height; ++y) {
        for (int x = at.left; x < at.left + at.width; ++x) ink += shot.at(x, y) == inkColour;
    }
    return ink;
}

// Where two pictures differ: the count, and the first as "at (x, y): expected E, observed O".
std::string differences(const Screenshot& expected, const Screenshot& observed) {
    if (expected.width != observed.width || expected.height != observed.height) {
        return "the screen is " + std::to_string(observed.width) + "x" + std::to_string(observed.height) +
               ", was " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.at(x, y) == observed.at(x, y)) continue;
            if (count++ == 0) {
                char line[96];
                std::snprintf(line, sizeof line, "at (%d, %d): expected %06x, observed %06x", x, y,
                              expected.at(x, y), observed.at(x, y));
                first = line;
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ, first " + first;
}

class Console : public ::testing::Test {
protected:
    static void SetUpTestSuite() { boot(screenWidth, screenHeight); }

    static void boot(int width, int height, int cores = 4) {
        machine = new VirtualMachine(width, height, cores);
        if (machine->ok()) consoleBefore = new std::optional<Screenshot>(machine->screen());
    }

    static void TearDownTestSuite() {
        delete consoleBefore;
        consoleBefore = nullptr;
        delete machine;
        machine = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(machine->ok()) << machine->problem();
        ASSERT_TRUE(consoleBefore != nullptr && *consoleBefore) << "no picture of the console";
        // Every case starts on the console, as the last one left it.
        ASSERT_TRUE(waitForConsole(exitPatience).empty()) << "the console is not on the screen";
    }

    // What a case started and did not see end goes, so the next case has the screen.
    void TearDown() override {
        for (auto& command : started) {
            if (command->running()) {
                command->signal("KILL");
                command->waitExit(exitPatience);
            }
        }
        started.clear();
    }

    GuestCommand& start(const std::string& commandLine) {
        started.push_back(machine->start(commandLine));
        return *started.back();
    }

    // The program of a folder of the case's own, with the scene's images (or some left out).
    GuestCommand& startProgram(const std::string& folder, bool withBase = true, bool withOverlay = true,
                               const std::string& runner = "") {
        const std::string program = machine->placeProgram(
            folder, withBase ? std::optional<Picture>(frameBase()) : std::nullopt,
            withOverlay ? std::optional<Picture>(frameOverlay()) : std::nullopt);
        return start("exec " + runner + program);
    }

    // Waits until the screen shows the scene at one of the overlay's offsets (other than other):
    // that offset's index, or -1 with *report saying how the closest frame differed. A program
    // given that ends meanwhile ends the wait.
    int waitForScene(double seconds, std::string* report, int other = -1, GuestCommand* program = nullptr) {
        int matched = -1;
        waitUntil(seconds, [&] {
            if (program != nullptr && !program->running()) return true;
            const std::optional<Screenshot> shot = machine->screen();
            if (!shot) return false;
            if (shot->width != machine->width() || shot->height != machine->height()) {
                *report = "the screen is " + std::to_string(shot->width) + "x" + std::to_string(shot->height);
                return false;
            }
            matched = matchingOffset(shot->rgbaBottomFirst(), frameBase(), frameOverlay(), machine->width(),
                                     machine->height(), report);
            return matched >= 0 && matched != other;
        });
        return matched != other ? matched : -1;
    }

    void expectScene(GuestCommand& program) {
        std::string report;
        const int offset = waitForScene(scenePatience, &report, -1, &program);
        ASSERT_GE(offset, 0) << "the screen does not show the scene; " << report << "\nthe program ("
                             << (program.running() ? "running" : "ended") << ") said:\n"
                             << program.output() << "\nthe machine:\n" << machine->console();
    }

    // The menu's or a box's face, at least minimum pixels; nothing when none shows in time.
    std::optional<Patch> waitForFace(int minimum, double seconds = drawingPatience) {
        Patch patch;
        waitUntil(seconds, [&] {
            const std::optional<Screenshot> shot = machine->screen();
            if (!shot) return false;
            patch = patchOf(*shot, faceColour);
            return patch.count >= minimum;
        });
        if (patch.count < minimum) return std::nullopt;
        return patch;
    }

    // Empty once the screen shows the console as it was before any program; else how it differs.
    std::string waitForConsole(double seconds) {
        std::string report = "no screen";
        waitUntil(seconds, [&] {
            const std::optional<Screenshot> shot = machine->screen();
            if (shot) report = differences(**consoleBefore, *shot);
            return shot && report.empty();
        });
        return report;
    }

    // Another process with the display device open, as a second program or a tool may have it:
    // the kernel then leaves the screen as the last program left it, and only the program's own
    // putting back shows the console again.
    GuestCommand& holdDevice() {
        GuestCommand& holder = start("exec 3</dev/dri/card0; echo holding; exec sleep 600");
        EXPECT_TRUE(holder.waitForOutput("holding", exitPatience)) << holder.output();
        return holder;
    }

    // The second virtual terminal's picture, switched to by the kernel before any program has
    // the seat, and back to the first; then a seat manager (seatd), which hands the devices to
    // the programs started from here on and switches terminals for them. Its socket stays root's,
    // whose the programs are: the arm64 machine's root, unpacked without maintainer scripts, has
    // no group file to name another owner from.
    GuestCommand& startSeatManager(std::optional<Screenshot>* second) {
        EXPECT_TRUE(machine->key("ctrl-alt-f2"));
        EXPECT_TRUE(waitUntil(drawingPatience, [&] {
            *second = machine->screen();
            return *second && !differences(**consoleBefore, **second).empty();
        })) << "the kernel did not show the second terminal";
        EXPECT_TRUE(machine->key("ctrl-alt-f1"));
        EXPECT_EQ(waitForConsole(drawingPatience), "");
        GuestCommand& manager = start("exec seatd");
        EXPECT_EQ(machine->run("timeout 60 sh -c 'until [ -S /run/seatd.sock ]; do sleep 0.05; done'",
                               exitPatience), std::optional<int>(0)) << manager.output();
        return manager;
    }

    // Empty once the screen shows exactly that picture; else how it differs.
    std::string waitForPicture(const Screenshot& expected, double seconds) {
        std::string report = "no screen";
        waitUntil(seconds, [&] {
            const std::optional<Screenshot> shot = machine->screen();
            if (shot) report = differences(expected, *shot);
            return shot && report.empty();
        });
        return report;
    }

    void expectExit(GuestCommand& program, int code) {
        EXPECT_EQ(program.waitExit(exitPatience), std::optional<int>(code)) << program.output();
        EXPECT_EQ(sanitizerReport(program.output()), "");
    }

    static VirtualMachine* machine;
    static std::optional<Screenshot>* consoleBefore;
    std::vector<std::unique_ptr<GuestCommand>> started;
};

VirtualMachine* Console::machine = nullptr;
std::optional<Screenshot>* Console::consoleBefore = nullptr;

// The frame is the scene at the screen's own size, and the overlay moves from frame to frame.
TEST_F(Console, FrameIsTheSceneAndTheOverlayMoves) {
    GuestCommand& program = startProgram("frame");
    std::string report;
    const int first = waitForScene(scenePatience, &report, -1, &program);
    ASSERT_GE(first, 0) << "the screen does not show the scene; " << report << "\nthe program said:\n"
                        << program.output() << "\nthe machine:\n" << machine->console();
    const int later = waitForScene(drawingPatience, &report, first);
    EXPECT_GE(later, 0) << "the overlay stays at offset " << first << "; " << report;
    EXPECT_TRUE(program.running()) << program.output();
    EXPECT_EQ(program.output(), "");
    ASSERT_TRUE(machine->key("up"));
    expectExit(program, 0);
}

// A tap opens the menu with its corner at the tap and its label drawn; a tap on Quit ends the
// program with 0, and the console comes back.
TEST_F(Console, TapOpensTheMenuAtTheTapAndQuitQuits) {
    GuestCommand& program = startProgram("menu");
    expectScene(program);
    const int tapX = 100, tapY = 90;
    ASSERT_TRUE(machine->tap(tapX, tapY));
    const std::optional<Patch> face = waitForFace(100 * 30);
    ASSERT_TRUE(face) << "no menu on the screen\n" << program.output();
    // The face lies inside the menu's edge, which starts at the tap.
    EXPECT_NEAR(face->left, tapX + 1, 2) << "the menu is not at the tap";
    EXPECT_NEAR(face->top, tapY + 1, 2) << "the menu is not at the tap";
    const std::optional<Screenshot> shot = machine->screen();
    ASSERT_TRUE(shot);
    EXPECT_GE(inkIn(*shot, *face), 40) << "the label is missing";
    EXPECT_GE(face->height, 40) << "an entry a finger cannot hit";
    ASSERT_TRUE(machine->tap(face->left + face->width / 2, face->top + face->height / 2));
    expectExit(program, 0);
    EXPECT_EQ(waitForConsole(exitPatience), "");
}

TEST_F(Console, UpQuits) {
    GuestCommand& program = startProgram("up");
    expectScene(program);
    ASSERT_TRUE(machine->key("up"));
    expectExit(program, 0);
}

// A second start finds the running copy and ends with 0; the first runs on, in front.
TEST_F(Console, SecondStartEndsAndOneCopyRuns) {
    GuestCommand& first = startProgram("first");
    expectScene(first);
    GuestCommand& second = startProgram("second");
    EXPECT_EQ(second.waitExit(exitPatience), std::optional<int>(0)) << second.output();
    EXPECT_EQ(second.output(), "");
    std::string copies;
    EXPECT_EQ(machine->run("pgrep -x ostrel | wc -l", exitPatience, &copies), std::optional<int>(0));
    EXPECT_EQ(copies, "1\n") << "copies of the program running";
    EXPECT_TRUE(first.running()) << first.output();
    std::string report;
    EXPECT_GE(waitForScene(drawingPatience, &report), 0) << "the first copy is not in front; " << report;
    ASSERT_TRUE(machine->key("up"));
    expectExit(first, 0);
}

// An image missing: the loader's box, then the start's, each on the screen and on standard error,
// each answered (by Enter, by a tap on OK); then exit code 1, and the console as it was.
TEST_F(Console, MissingImageShowsBothBoxesAndEndsWithOne) {
    GuestCommand& program = startProgram("missing", true, false);
    const std::optional<Patch> first = waitForFace(200 * 100);
    ASSERT_TRUE(first) << "no box on the screen\n" << program.output();
    EXPECT_TRUE(program.waitForOutput("Error: Can't Find TGA", exitPatience)) << program.output();
    const std::optional<Screenshot> firstBox = machine->screen();
    ASSERT_TRUE(firstBox);
    EXPECT_GE(inkIn(*firstBox, *first), 200) << "the box's text is missing";
    GuestCommand& holder = holdDevice();
    ASSERT_TRUE(machine->key("ret"));
    ASSERT_TRUE(program.waitForOutput("Error: Error loading textures", exitPatience)) << program.output();
    // The second box, with its own text, where the first was.
    std::optional<Screenshot> shot;
    const bool shown = waitUntil(drawingPatience, [&] {
        shot = machine->screen();
        return shot && patchOf(*shot, faceColour).count >= 200 * 100 && !differences(*firstBox, *shot).empty();
    });
    ASSERT_TRUE(shown) << "no second box\n" << program.output();
    // A tap on its OK button, the button's grey.
    const Patch button = patchOf(*shot, 0xDADADA);
    ASSERT_GT(button.count, 1000) << "no OK button";
    ASSERT_TRUE(machine->tap(button.left + button.width / 2, button.top + button.height / 2));
    expectExit(program, 1);
    EXPECT_EQ(waitForConsole(exitPatience), "") << "the console did not come back after the error";
    holder.signal("KILL");
}

// A touch screen (made in the machine through uinput, as qemu has none): a tap opens the menu,
// Enter chooses Quit.
TEST_F(Console, TouchScreenTapOpensTheMenu) {
    const std::string touch = machine->placeTool(OSTREL_UINPUT_TOUCH);
    GuestCommand& program = startProgram("touch");
    expectScene(program);
    const int tapX = 300, tapY = 200;
    // exec: the signals asking for another tap go to the tool, not to a shell around it.
    GuestCommand& screen = start("exec " + touch + " " + std::to_string(tapX) + " " + std::to_string(tapY) + " " +
                                 std::to_string(screenWidth) + " " + std::to_string(screenHeight) + " " +
                                 std::to_string(program.pid()));
    ASSERT_TRUE(waitUntil(drawingPatience, [&] {
        return screen.output().find("tapped") != std::string::npos || !screen.running();
    }) && screen.output().find("tapped") != std::string::npos) << screen.output();
    // libinput drops what a new device sent before it took it in, which the first tap can be:
    // once more while no menu shows after a time no drawn frame takes.
    std::optional<Patch> face;
    for (int tap = 0; tap < 3 && !face; ++tap) {
        if (tap > 0) {
            ASSERT_TRUE(screen.signal("USR1")) << screen.output() << "\nthe program said:\n" << program.output();
        }
        face = waitForFace(100 * 30, 20);
    }
    ASSERT_TRUE(face) << "no menu on the screen\n" << program.output();
    EXPECT_NEAR(face->left, tapX + 1, 2) << "the menu is not at the tap";
    EXPECT_NEAR(face->top, tapY + 1, 2) << "the menu is not at the tap";
    ASSERT_TRUE(machine->key("ret"));
    expectExit(program, 0);
    EXPECT_EQ(screen.waitExit(exitPatience), std::optional<int>(0)) << screen.output();
}

// SIGTERM ends the program as it would any other, and the console is on the screen again.
TEST_F(Console, TermLeavesTheConsole) {
    GuestCommand& program = startProgram("term");
    expectScene(program);
    GuestCommand& holder = holdDevice();
    ASSERT_TRUE(program.signal("TERM"));
    EXPECT_EQ(program.waitExit(exitPatience), std::optional<int>(128 + 15)) << program.output();
    EXPECT_EQ(waitForConsole(exitPatience), "") << "the console did not come back";
    holder.signal("KILL");
}

// Under a seat manager (seatd), Ctrl+Alt+F2 shows the second virtual terminal: the program gives
// the display and the input up (a key there does not reach it), and takes them back with the
// first terminal (Ctrl+Alt+F1, which the kernel itself switches there). The seat manager takes
// the devices before it tells the program, so a frame shown in between is refused: the program
// that took that for an error ended with "cannot flip to a frame on /dev/dri/card0: Permission
// denied".
TEST_F(Console, AnotherTerminalTakesTheDisplayAndGivesItBack) {
    std::optional<Screenshot> second;
    GuestCommand& manager = startSeatManager(&second);
    ASSERT_FALSE(HasFailure());
    GuestCommand& program = startProgram("terminals");
    expectScene(program);
    ASSERT_TRUE(machine->key("ctrl-alt-f2"));
    const std::string away = waitForPicture(*second, drawingPatience);
    ASSERT_EQ(away, "") << "the second terminal does not show\n" << program.output() << manager.output();
    ASSERT_TRUE(machine->key("up"));
    ASSERT_TRUE(machine->key("ctrl-alt-f1"));
    std::string scene;
    const int offset = waitForScene(scenePatience, &scene, -1, &program);
    if (!program.running()) {
        const std::optional<int> code = program.waitExit(exitPatience);
        FAIL() << (code == std::optional<int>(0) ? "a key on another terminal reached the program"
                                                 : "the program ended away from its terminal")
               << ", exit code " << (code ? std::to_string(*code) : "none") << "\n"
               << program.output() << manager.output();
    }
    ASSERT_GE(offset, 0) << "the program did not take the display back; " << scene << "\n"
                         << program.output();
    // Still drawing: the overlay moves on the screen taken back.
    EXPECT_GE(waitForScene(drawingPatience, &scene, offset), 0) << "the overlay stays at offset " << offset
                                                                << "; " << scene;
    EXPECT_EQ(program.output(), "");
    // The keyboard is the program's again.
    SCOPED_TRACE("Up on the terminal taken back");
    ASSERT_TRUE(machine->key("up"));
    expectExit(program, 0);
    manager.signal("TERM");
    EXPECT_EQ(waitForConsole(exitPatience), "");
}

// A box waits for its answer on another terminal and back: it shows again, exactly as it was,
// and Enter there answers it.
TEST_F(Console, AnotherTerminalAndBackShowsTheBoxAgain) {
    std::optional<Screenshot> second;
    GuestCommand& manager = startSeatManager(&second);
    ASSERT_FALSE(HasFailure());
    GuestCommand& program = startProgram("box-terminals", true, false);
    ASSERT_TRUE(waitForFace(200 * 100)) << "no box on the screen\n" << program.output();
    const std::optional<Screenshot> box = machine->screen();
    ASSERT_TRUE(box);
    ASSERT_TRUE(machine->key("ctrl-alt-f2"));
    ASSERT_EQ(waitForPicture(*second, drawingPatience), "") << "the second terminal does not show\n"
                                                            << program.output() << manager.output();
    ASSERT_TRUE(machine->key("ctrl-alt-f1"));
    EXPECT_EQ(waitForPicture(*box, drawingPatience), "") << "the box did not come back\n"
                                                         << program.output() << manager.output();
    ASSERT_TRUE(program.running()) << program.output();
    ASSERT_TRUE(machine->key("ret"));
    EXPECT_TRUE(program.waitForOutput("Error: Error loading textures", exitPatience)) << program.output();
    ASSERT_TRUE(machine->key("ret"));
    expectExit(program, 1);
    manager.signal("TERM");
    EXPECT_EQ(waitForConsole(exitPatience), "");
}

// The seat manager ends while another terminal shows: the program could never have the devices
// back, so it says so and ends with 1, rather than wait for ever (or spin on the hung-up
// connection, as it did).
TEST_F(Console, SeatManagerEndingAwayEndsTheProgram) {
    std::optional<Screenshot> second;
    GuestCommand& manager = startSeatManager(&second);
    ASSERT_FALSE(HasFailure());
    GuestCommand& program = startProgram("manager-ends");
    expectScene(program);
    ASSERT_TRUE(machine->key("ctrl-alt-f2"));
    ASSERT_EQ(waitForPicture(*second, drawingPatience), "") << "the second terminal does not show\n"
                                                            << program.output() << manager.output();
    ASSERT_TRUE(manager.signal("TERM"));
    EXPECT_TRUE(manager.waitExit(exitPatience)) << manager.output();
    expectExit(program, 1);
    EXPECT_NE(program.output().find("GLUT|ES: the seat manager ended while another virtual terminal showed"),
              std::string::npos) << program.output();
    // What seatd left of the first terminal goes, for the cases after this one.
    std::string shown;
    EXPECT_EQ(machine->run(machine->placeTool(OSTREL_CONSOLE_TEXT), exitPatience, &shown), std::optional<int>(0))
        << shown;
    EXPECT_EQ(waitForConsole(exitPatience), "");
}

// A user outside the video and input groups: the device named, why, and exit code 1.
TEST_F(Console, NoPermissionNamesTheDevice) {
    GuestCommand& program = startProgram("nobody", true, true,
                                         "setpriv --reuid=65534 --regid=65534 --clear-groups ");
    EXPECT_EQ(program.waitExit(exitPatience), std::optional<int>(1)) << program.output();
    EXPECT_NE(program.output().find("cannot open /dev/dri/card0: Permission denied"), std::string::npos)
        << program.output();
    EXPECT_EQ(sanitizerReport(program.output()), "");
}

// A handheld's screen, 320 x 240 (20 tiles of Mesa's rasteriser), in a machine of its own with
// eight processors: there the rasteriser's threads by the screen (five) differ from Mesa's own
// choice, a thread for every processor. On the cases' machine above they agree (80 tiles, work
// for all four), and a smaller virtio screen is not the mode its connector prefers (at 240 x 160
// and 256 x 192 the guest's kernel lists no such mode and prefers none).
const int handheldWidth = 320;
const int handheldHeight = 240;
const int handheldCores = 8;

class HandheldConsole : public Console {
protected:
    static void SetUpTestSuite() { boot(handheldWidth, handheldHeight, handheldCores); }
};

// Mesa draws with a thread for every four tiles of 64 x 64 of the screen, at most one a core and
// at least two (one core: none, Mesa's own choice), unless the user says otherwise
// (LP_NUM_THREADS): the KMS toolkit chooses as the X11 and Wayland ones do. The threads are
// counted as the machine lists them (Mesa names them llvmpipe-N) once the scene shows.
TEST_F(HandheldConsole, MesaDrawsWithAThreadForEveryFourTilesUnlessTheUserSaysOtherwise) {
    std::string nproc;
    ASSERT_EQ(machine->run("nproc", exitPatience, &nproc), std::optional<int>(0)) << nproc;
    const int cores = std::atoi(nproc.c_str());
    const int tiles = ((handheldWidth + 63) / 64) * ((handheldHeight + 63) / 64);
    const int chosen = cores <= 1 ? 0 : std::min(cores, std::max(2, (tiles + 3) / 4));
    ASSERT_NE(chosen, cores) << "on " << cores << " cores and " << tiles
                             << " tiles the rule gives Mesa's own choice: this case could not fail";
    const struct {
        const char* users;  // LP_NUM_THREADS as the user set it, or nullptr
        int expected;
    } rows[] = {{nullptr, chosen}, {"7", 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("LP_NUM_THREADS ") + (row.users ? row.users : "unset"));
        const std::string environment =
            row.users ? std::string("env LP_NUM_THREADS=") + row.users + " " : "env -u LP_NUM_THREADS ";
        GuestCommand& program = startProgram(row.users ? "threads-set" : "threads", true, true, environment);
        // Every row runs: one whose program shows no scene ends it and goes on to the next.
        std::string report;
        if (waitForScene(scenePatience, &report, -1, &program) < 0) {
            ADD_FAILURE() << "the screen does not show the scene; " << report << "\nthe program said:\n"
                          << program.output() << "\nthe machine:\n" << machine->console();
            program.signal("KILL");
            program.waitExit(exitPatience);
            continue;
        }
        const int pid = program.pid();
        const std::string count = "grep -ls '^llvmpipe-' /proc/" + std::to_string(pid) + "/task/*/comm | wc -l";
        int threads = -1;
        std::string listed;
        waitUntil(drawingPatience, [&] {
            listed.clear();
            if (machine->run(count, exitPatience, &listed) != std::optional<int>(0)) return !program.running();
            threads = std::atoi(listed.c_str());
            return threads == row.expected || !program.running();
        });
        EXPECT_EQ(threads, row.expected) << cores << " cores, " << tiles << " tiles; the machine listed: "
                                         << listed << "\nthe program said:\n" << program.output();
        EXPECT_TRUE(machine->key("up"));
        expectExit(program, 0);
        EXPECT_EQ(waitForConsole(exitPatience), "");
    }
}

}  // namespace
