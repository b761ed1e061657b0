// The README's run command: on a machine without a display it records the frames the program
// draws on a virtual screen of its own, quits it with the Up key, and reports a failing start
// instead of hanging on its message boxes; it refuses what it cannot do with a reason, takes
// paths from where it is run, and checks for what it needs where there is no dpkg.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

const std::string script = std::string(OSTREL_SOURCE_DIR) + "/scripts/run.sh";

// A command's standard output; a command that cannot start or fails is a failure of the test.
std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start: " << command;
        return text;
    }
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    const int status = pclose(pipe);
    if (status != 0) ADD_FAILURE() << "status " << status << " from: " << command;
    return text;
}

// Every frame of a picture file as RGBA, bottom row first, decoded by ImageMagick; an animation's
// frames each drawn whole over the one before, as a viewer shows them.
std::vector<std::vector<uint8_t>> decodeFrames(const std::string& path, int width, int height) {
    const std::string raw = commandOutput("convert '" + path + "' -coalesce -depth 8 rgba:-");
    const size_t row = static_cast<size_t>(width) * 4;
    const size_t size = row * height;
    std::vector<std::vector<uint8_t>> frames;
    if (raw.empty() || raw.size() % size != 0) return frames;
    for (size_t at = 0; at < raw.size(); at += size) {
        std::vector<uint8_t> rgba(size);
        for (int y = 0; y < height; ++y) {
            raw.copy(reinterpret_cast<char*>(&rgba[(height - 1 - y) * row]), row, at + y * row);
        }
        frames.push_back(std::move(rgba));
    }
    return frames;
}

std::string parentOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// A folder laid out as a build folder is: the program with the test's images beside it, and the
// frame probe in bench/, where the run command looks for it.
void placeProbe(const ProgramFolder& folder) {
    std::filesystem::create_directory(folder.path() + "/bench");
    std::filesystem::copy_file(OSTREL_PROBE, folder.path() + "/bench/libframe_probe.so");
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

void writeText(const std::string& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A copy of the checkout's files, as a clone has them (no build folders), in a folder whose path
// has a space, as home and project folders often do; removed with the object.
class CheckoutCopy {
public:
    CheckoutCopy() {
        char pattern[] = "/tmp/ostrel-checkout-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        path_ = root_ + "/my projects/ostrel";
        std::filesystem::create_directories(path_);
        for (const auto& entry : std::filesystem::directory_iterator(OSTREL_SOURCE_DIR)) {
            const std::string name = entry.path().filename();
            if (name.rfind("build", 0) == 0 || name.rfind(".git", 0) == 0) continue;
            std::filesystem::copy(entry.path(), path_ + "/" + name,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::copy_symlinks);
        }
    }
    ~CheckoutCopy() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
        if (error) std::fprintf(stderr, "cannot remove %s: %s\n", root_.c_str(), error.message().c_str());
    }
    CheckoutCopy(const CheckoutCopy&) = delete;
    CheckoutCopy& operator=(const CheckoutCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string root_, path_;
};

TEST(RunCommand, RecordsConsecutiveFramesOneStepApart) {
    // From a folder whose name has a space, as home and project folders often do: the probe is
    // found there too.
    ProgramFolder folder("my projects");
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    const std::string out = folder.path() + "/pictures";
    Process run("/bin/bash", {script, "--program", folder.program(), "--seconds", "1", "--fps", "20",
                              "--out", out}, "");
    ASSERT_EQ(run.waitExit(120), std::optional<int>(0)) << run.output();
    EXPECT_NE(run.output().find("still:     " + out + "/ostrel.png"), std::string::npos) << run.output();
    EXPECT_NE(run.output().find("animation: " + out + "/ostrel.webp"), std::string::npos) << run.output();

    // Ten frames, 50 ms each: a full cycle of the scroll, each frame one step on from the one
    // before, so that the loop back to the first is one more step.
    const std::vector<std::vector<uint8_t>> frames = decodeFrames(out + "/ostrel.webp", 240, 320);
    ASSERT_EQ(frames.size(), 10u) << "not ten 240 x 320 frames";
    std::vector<int> offsets;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        std::string report;
        offsets.push_back(matchingOffset(frames[i], frameBase(), frameOverlay(), 240, 320, &report));
        EXPECT_GE(offsets.back(), 0) << report;
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        SCOPED_TRACE("from frame " + std::to_string(i) + " to the next");
        const int next = offsets[(i + 1) % offsets.size()];
        if (offsets[i] >= 0 && next >= 0) {
            EXPECT_EQ(next, (offsets[i] + 1) % 10);
        }
    }
    const std::string durations = commandOutput("identify -format '%T ' '" + out + "/ostrel.webp'");
    EXPECT_EQ(durations, "5 5 5 5 5 5 5 5 5 5 ") << "frame durations in hundredths of a second";

    // The still picture is the last frame.
    const std::vector<std::vector<uint8_t>> still = decodeFrames(out + "/ostrel.png", 240, 320);
    ASSERT_EQ(still.size(), 1u) << "no 240 x 320 still picture";
    std::string report;
    EXPECT_EQ(matchingOffset(still[0], frameBase(), frameOverlay(), 240, 320, &report), offsets.back())
        << report;
}

TEST(RunCommand, RunsTheProgramForTheSecondsAskedFor) {
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    // The program's own lifetime, from outside: a wrapper notes when it starts and when it ends.
    const std::string wrapper = folder.path() + "/timed";
    const std::string times = folder.path() + "/times";
    writeText(wrapper, "#!/bin/sh\ndate +%s.%N >>" + quoted(times) + "\n" + quoted(folder.program()) +
                           "\nstatus=$?\ndate +%s.%N >>" + quoted(times) + "\nexit $status\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    const int seconds = 3;
    Process run("/bin/bash", {script, "--program", wrapper, "--seconds", std::to_string(seconds),
                              "--out", folder.path() + "/pictures"}, "");
    ASSERT_EQ(run.waitExit(120), std::optional<int>(0)) << run.output();
    std::ifstream in(times);
    double started = 0, ended = 0;
    ASSERT_TRUE(in >> started >> ended) << "the wrapper noted no start and end";
    // Only a lower bound: a busy machine makes the run longer, never shorter.
    EXPECT_GE(ended - started, seconds) << "the program ran " << ended - started << " s for --seconds "
                                        << seconds;
}

TEST(RunCommand, ReportsAProgramThatFailsAfterTheUpKey) {
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    // The real program, its window and frames, but an exit code of 1 once it has ended.
    const std::string wrapper = folder.path() + "/fails-at-the-end";
    writeText(wrapper, "#!/bin/sh\n" + quoted(folder.program()) + "\nexit 1\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    Process run("/bin/bash", {script, "--program", wrapper, "--seconds", "1",
                              "--out", folder.path() + "/pictures"}, "");
    const std::optional<int> status = run.waitExit(120);
    ASSERT_TRUE(status) << "the run command hung";
    EXPECT_EQ(*status, 1) << run.output();
    EXPECT_NE(run.output().find("The program ended with exit code 1 after the Up key."), std::string::npos)
        << run.output();
    EXPECT_EQ(run.output().find("quit with exit code 0"), std::string::npos) << run.output();
}

TEST(RunCommand, TakesRelativePathsFromTheCallersFolder) {
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    const std::string caller = parentOf(folder.path());
    const std::string name = folder.path().substr(caller.size() + 1);
    Process run("/bin/bash", {"-c", "cd " + quoted(caller) + " && exec /bin/bash " + quoted(script) +
                                        " --program " + quoted(name + "/ostrel") +
                                        " --out mine --seconds 1"}, "");
    ASSERT_EQ(run.waitExit(120), std::optional<int>(0)) << run.output();
    EXPECT_NE(run.output().find("still:     " + caller + "/mine/ostrel.png"), std::string::npos)
        << run.output();
    EXPECT_TRUE(std::filesystem::is_regular_file(caller + "/mine/ostrel.webp"));
}

// Interrupted while the program runs, or ended with kill, the command ends the program and its
// virtual screen and removes its frames and every other file of its own.
TEST(RunCommand, InterruptedItLeavesNothingBehind) {
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string temporary = folder.path() + "/tmp-" + std::to_string(signal);
        std::filesystem::create_directory(temporary);
        Process run("/bin/bash", {script, "--program", folder.program(), "--seconds", "60",
                                  "--out", folder.path() + "/pictures"}, "", {"TMPDIR=" + temporary});
        ASSERT_TRUE(run.waitForOutput("== running for 60 s", 120)) << run.output();
        ASSERT_FALSE(std::filesystem::is_empty(temporary)) << "the command keeps its files elsewhere";
        run.signal(signal);
        EXPECT_EQ(run.waitExit(30), std::optional<int>(128 + signal)) << run.output();
        EXPECT_EQ(describeProcesses(run.alive()), "") << "still running after the command ended";
        std::string left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
            left += entry.path().string() + "\n";
        }
        EXPECT_EQ(left, "") << "left behind";
    }
}

// Two first runs at once in a fresh clone: the second waits for the first one's build instead of
// building over it, but not for the first one's program, and both record the program, from a
// folder whose path has a space.
TEST(RunCommand, TwoFirstRunsAtOnceFromAFolderWithASpace) {
    const CheckoutCopy checkout;
    const std::string copy = checkout.path() + "/scripts/run.sh";
    Process first("/bin/bash", {copy, "--seconds", "40", "--out", checkout.path() + "/first"}, "");
    Process second("/bin/bash", {copy, "--seconds", "1", "--out", checkout.path() + "/second"}, "");
    EXPECT_EQ(second.waitExit(280), std::optional<int>(0)) << second.output();
    EXPECT_TRUE(first.running()) << "the second run waited for the whole of the first:\n" << first.output();
    EXPECT_EQ(first.waitExit(280), std::optional<int>(0)) << first.output();
    for (const char* run : {"first", "second"}) {
        SCOPED_TRACE(run);
        const std::vector<std::vector<uint8_t>> still =
            decodeFrames(checkout.path() + "/" + run + "/ostrel.png", 240, 320);
        EXPECT_EQ(still.size(), 1u) << "no 240 x 320 still picture";
        EXPECT_TRUE(std::filesystem::is_regular_file(checkout.path() + "/" + run + "/ostrel.webp"));
    }
}

// The Windows and web builds from a folder whose path has a space; and a web build that fails
// says what the compiler said.
struct BuildCase {
    std::string name;
    std::vector<std::string> command;  // from the copy's top
    std::string fault;                 // a line added to the copy's web entry, or empty
    int exitCode;
    std::vector<std::string> said;
};

TEST(Scripts, BuildFromAFolderWithASpace) {
    // Name, command, fault, exit code, what it must say.
    const std::vector<BuildCase> cases = {
        {"the Windows build", {"scripts/windows.sh", "build"}, "", 0, {"== built build-windows/ostrel.exe"}},
        {"the web build", {"scripts/web.sh", "build"}, "", 0, {"== built build-web/: index.html"}},
        {"a web build that fails", {"scripts/web.sh", "build"}, "#error the compiler's own words", 1,
         {"the compiler's own words", "The web build failed"}},
    };
    for (const BuildCase& row : cases) {
        SCOPED_TRACE(row.name);
        const CheckoutCopy checkout;
        if (!row.fault.empty()) {
            std::ofstream(checkout.path() + "/src/platform/web/entry.cpp", std::ios::app) << "\n" << row.fault << "\n";
        }
        std::vector<std::string> arguments = {checkout.path() + "/" + row.command[0]};
        arguments.insert(arguments.end(), row.command.begin() + 1, row.command.end());
        Process build("/bin/bash", arguments, "");
        EXPECT_EQ(build.waitExit(280), std::optional<int>(row.exitCode)) << build.output();
        for (const std::string& said : row.said) {
            EXPECT_NE(build.output().find(said), std::string::npos) << build.output();
        }
    }
}

struct UsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
};

TEST(RunCommand, RefusesWhatItCannotDoWithAReason) {
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    const std::string text = folder.path() + "/notes.txt";
    writeFile(text, {'h', 'i', '\n'});
    const std::string missing = folder.path() + "/absent";
    // A program that ends at once with 0, as a program of another kind would.
    const std::string quick = folder.path() + "/quick";
    std::filesystem::copy_file("/bin/true", quick);
    std::filesystem::copy_file(folder.program(), folder.path() + "/ostrel-copy");

    // Options, exit code, what the command must say.
    const std::vector<UsageCase> cases = {
        {{"--size"}, 2, "--size needs a value"},
        {{"--size", "12"}, 2, "--size must be WIDTHxHEIGHT"},
        {{"--size", "100000x10"}, 2, "--size must be WIDTHxHEIGHT"},
        {{"--size", "0x10"}, 2, "--size must be WIDTHxHEIGHT"},
        {{"--size", "10x0"}, 2, "--size must be WIDTHxHEIGHT"},
        // The largest side is 8192; four digits alone do not make a side.
        {{"--size", "8193x10"}, 2, "--size must be WIDTHxHEIGHT in pixels, each from 1 to 8192"},
        {{"--size", "10x9999"}, 2, "--size must be WIDTHxHEIGHT in pixels, each from 1 to 8192"},
        {{"--seconds"}, 2, "--seconds needs a value"},
        {{"--seconds", "0"}, 2, "--seconds must be at least 1"},
        {{"--seconds", "2.5"}, 2, "--seconds must be a whole number"},
        // A leading zero is no octal number to bash here, nor a raw shell error.
        {{"--seconds", "08"}, 2, "--seconds must be a whole number of seconds from 1 to 9999"},
        {{"--seconds", "10000"}, 2, "--seconds must be a whole number of seconds from 1 to 9999"},
        {{"--fps"}, 2, "--fps needs a value"},
        {{"--fps", "30"}, 2, "--fps must be one of 1 2 4 5 8 10 20 25 40 50"},
        {{"--fps", "0"}, 2, "--fps must be one of"},
        {{"--out"}, 2, "--out needs a value"},
        {{"--program"}, 2, "--program needs a value"},
        {{"--frobnicate"}, 2, "unknown option: --frobnicate"},
        {{"--program", missing}, 2, "no program at " + missing},
        // The largest values each option takes pass its check: the program's is the next.
        {{"--size", "8192x8192", "--seconds", "9999", "--fps", "50", "--program", missing}, 2,
         "no program at " + missing},
        {{"--fps", "1", "--program", missing}, 2, "no program at " + missing},
        {{"--program", text}, 2, text + " is not an executable file"},
        {{"--program", folder.path()}, 2, folder.path() + " is not an executable file"},
        // Checked before anything is built or started: no --program here.
        {{"--out", text}, 2, "--out: cannot write pictures into " + text},
        {{"--program", quick}, 1, quick + " ended with exit code 0 without opening its window"},
    };
    for (const UsageCase& row : cases) {
        std::string shown;
        for (const std::string& argument : row.arguments) shown += " " + argument;
        SCOPED_TRACE("run.sh" + shown);
        std::vector<std::string> arguments = {script};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        Process run("/bin/bash", arguments, "");
        const std::optional<int> status = run.waitExit(120);
        EXPECT_EQ(status, std::optional<int>(row.exitCode)) << run.output();
        EXPECT_NE(run.output().find(row.message), std::string::npos) << run.output();
        EXPECT_EQ(run.output().find("== building"), std::string::npos) << run.output();
        EXPECT_EQ(run.output().find("line "), std::string::npos) << "a raw shell message: " << run.output();
    }
}

TEST(RunCommand, SaysWhenTheDisplayCannotBeReached) {
    // No server holds this number: Xvfb's own picks stay far below it.
    const std::string unreachable = ":65531";
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X65531"));
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    Process run("/bin/bash", {script, "--program", folder.program(), "--seconds", "1",
                              "--out", folder.path() + "/pictures"}, unreachable);
    ASSERT_EQ(run.waitExit(120), std::optional<int>(0)) << run.output();
    EXPECT_NE(run.output().find("Cannot reach the display " + unreachable +
                                "; running on a virtual screen instead."), std::string::npos)
        << run.output();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() + "/pictures/ostrel.webp"));
}

// In a Wayland session, --headless still runs the program on the command's own virtual screen,
// as an X client of it: a program that took the session's compositor instead would show its
// window there, and the command would find none to record.
TEST(RunCommand, HeadlessInAWaylandSessionRunsOnTheVirtualScreen) {
    VirtualScreen screen(240, 320);
    ASSERT_TRUE(screen.ok());
    WindowManagerSettings settings;
    settings.xwayland = false;
    WindowManager compositor(windowManagerKind("weston"), screen, 240, 320, settings);
    ASSERT_TRUE(compositor.ok()) << compositor.problem();
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    placeProbe(folder);
    const std::string out = folder.path() + "/pictures";
    Process run("/bin/bash", {script, "--headless", "--program", folder.program(), "--seconds", "1",
                              "--out", out}, "", compositor.waylandEnvironment());
    ASSERT_EQ(run.waitExit(120), std::optional<int>(0)) << run.output();
    EXPECT_NE(run.output().find("== running " + folder.program() + " on the virtual screen :"),
              std::string::npos) << run.output();
    EXPECT_NE(run.output().find("== as an X client of the virtual screen, not on the Wayland display " +
                                compositor.waylandDisplay()),
              std::string::npos) << run.output();
    const std::vector<std::vector<uint8_t>> still = decodeFrames(out + "/ostrel.png", 240, 320);
    ASSERT_EQ(still.size(), 1u) << "no 240 x 320 still picture";
    std::string report;
    EXPECT_GE(matchingOffset(still[0], frameBase(), frameOverlay(), 240, 320, &report), 0) << report;
}

TEST(RunCommand, OnARealDisplayWarnsOfOptionsForTheVirtualScreen) {
    VirtualScreen screen(240, 320);
    ASSERT_TRUE(screen.ok());
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process run("/bin/bash", {script, "--program", folder.program(), "--size", "320x240",
                              "--out", folder.path() + "/pictures"}, screen.name());
    const std::optional<Window> window = waitForWindowOfClass(screen.display(), "GLUT|ES", 60);
    ASSERT_TRUE(window) << run.output();
    EXPECT_NE(run.output().find("ignoring --size --out, which apply to a virtual screen only"),
              std::string::npos) << run.output();
    std::string report;
    EXPECT_GE(waitForScene(screen.display(), *window, 240, 320, 10, &report), 0) << report;
    pressKey(screen.display(), XK_Up);
    EXPECT_EQ(run.waitExit(30), std::optional<int>(0)) << run.output();
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/pictures"));
}

TEST(RunCommand, ReportsABrokenImageInsteadOfHanging) {
    ProgramFolder folder;
    std::vector<uint8_t> truncated = encodeTga(frameBase());
    truncated.resize(truncated.size() - 5);
    writeFile(folder.path() + "/vurn.tga", truncated);
    writeFile(folder.path() + "/rockchecker.tga", encodeTga(frameOverlay()));
    placeProbe(folder);
    Process run("/bin/bash", {script, "--program", folder.program(), "--seconds", "1",
                              "--out", folder.path() + "/pictures"}, "");
    const std::optional<int> status = run.waitExit(120);
    ASSERT_TRUE(status) << "the run command hung";
    EXPECT_EQ(*status, 1);
    const std::string output = run.output();
    EXPECT_NE(output.find("The program failed with exit code 1."), std::string::npos) << output;
    const size_t reader = output.find("Error: Error reading TGA");
    const size_t scene = output.find("Error: Error loading textures");
    EXPECT_NE(reader, std::string::npos) << output;
    EXPECT_NE(scene, std::string::npos) << output;
    EXPECT_LT(reader, scene);
}

// The package check where packages cannot be installed: a folder of commands standing for the
// PATH of another system, with everything but apt, the left-out commands and, unless kept, dpkg.
struct DepsCase {
    bool dpkg;
    std::vector<std::string> leftOut;
    std::string groups;  // "run.sh": the run command itself, headless
    std::vector<std::string> environment;
    int exitCode;
    std::vector<std::string> messages;
};

TEST(RunCommand, WithoutAptUsesWhatIsThereAndNamesWhatIsNot) {
    // dpkg there, left out besides apt, groups asked for, environment, exit code, what it must say.
    const std::vector<DepsCase> cases = {
        {false, {}, "build run record", {}, 0, {"ready"}},
        {false, {"ninja"}, "build run record", {}, 1,
         {"there is no apt-get here", "  ninja-build (Debian package; elsewhere: the command ninja)",
          "apt-get install ninja-build"}},
        {false, {"pkg-config"}, "build run record", {}, 1,
         {"  pkg-config (Debian package; elsewhere: the command pkg-config)",
          "  freeglut3-dev (Debian package; elsewhere: the pkg-config module glut)"}},
        // pkg-config there, but not the modules: each is missing by itself.
        {false, {}, "build", {"PKG_CONFIG_LIBDIR=/nonexistent", "PKG_CONFIG_PATH="}, 1,
         {"  libsdl2-dev (Debian package; elsewhere: the pkg-config module sdl2)",
          "  freeglut3-dev (Debian package; elsewhere: the pkg-config module glut)"}},
        // dpkg has never heard of the package: it says so with an exit code of its own.
        {true, {}, "unheard", {}, 1,
         {"there is no apt-get here", "  ostrel-no-such-package (Debian package; elsewhere: the command "
                                      "ostrel-no-such-command)"}},
        // A package whose name begins another one's that is installed is not taken for it.
        {true, {}, "prefix", {}, 1, {"Missing:\n  libc\n", "apt-get install libc (as root)"}},
        // The run command names what it needs to build and what it needs to record in one go.
        {false, {"ninja", "xdotool"}, "run.sh", {}, 1,
         {"  ninja-build (Debian package; elsewhere: the command ninja)",
          "  xdotool (Debian package; elsewhere: the command xdotool)"}},
    };
    for (const DepsCase& row : cases) {
        SCOPED_TRACE(std::string(row.dpkg ? "with dpkg, " : "") +
                     (row.leftOut.empty() ? "nothing else left out" : "without " + row.leftOut[0]) +
                     ", need_packages " + row.groups);
        char pattern[] = "/tmp/ostrel-path-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            continue;
        }
        const std::string commands = pattern;
        std::vector<std::string> skipped = {"apt", "apt-get"};
        if (!row.dpkg) skipped.insert(skipped.end(), {"dpkg", "dpkg-query"});
        skipped.insert(skipped.end(), row.leftOut.begin(), row.leftOut.end());
        for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                const std::string name = entry.path().filename();
                if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
                if (std::filesystem::exists(commands + "/" + name)) continue;
                std::filesystem::create_symlink(entry.path(), commands + "/" + name);
            }
        }
        // As the scripts source it: under set -euo pipefail.
        std::vector<std::string> environment = row.environment;
        environment.push_back("PATH=" + commands);
        const std::vector<std::string> command =
            row.groups == "run.sh"
                ? std::vector<std::string>{script, "--headless", "--out", commands + "/pictures"}
                : std::vector<std::string>{
                      "-c", "set -euo pipefail; "
                            "packages_unheard=ostrel-no-such-package=cmd/ostrel-no-such-command; "
                            "packages_prefix='libc libc6'; "
                            ". " + quoted(std::string(OSTREL_SOURCE_DIR) + "/scripts/deps.sh") +
                            "; need_packages " + row.groups + "; echo ready"};
        Process check("/bin/bash", command, "", environment);
        EXPECT_EQ(check.waitExit(60), std::optional<int>(row.exitCode)) << check.output();
        for (const std::string& message : row.messages) {
            EXPECT_NE(check.output().find(message), std::string::npos) << check.output();
        }
        EXPECT_EQ(check.output().find("== installing"), std::string::npos) << check.output();
        std::filesystem::remove_all(commands);
    }
}

// Every script sources scripts/deps.sh, which makes a failing command end the script with a line
// that names it, instead of ending silently.
struct FailureCase {
    std::string name;
    std::string body;
    int exitCode;
    std::string said;  // empty: nothing is said
};

TEST(Scripts, AFailingCommandSaysWhichAndHowToSeeMore) {
    // What fails, the script's body after sourcing, exit code, what it must say on its own.
    const std::vector<FailureCase> cases = {
        {"a command", "echo before; grep -q x /dev/null; echo after", 1,
         "failed with exit code 1 at line 1: grep -q x /dev/null"},
        {"a subshell", "( echo in; grep -q x /dev/null ); echo after", 1, "failed with exit code 1"},
        {"inside a function", "f() { grep -q x /dev/null; }; f; echo after", 1,
         "failed with exit code 1 at line 1: grep -q x /dev/null"},
        {"a command substitution", "x=$(echo in; grep -q x /dev/null); echo after", 1, "failed with exit code 1 at line 1: x="},
        {"a failure the script takes itself", "set +e; ( exit 5 ); status=$?; set -e; echo after $status", 0, ""},
        {"an exit of the script's own", "echo usage >&2; exit 2", 2, ""},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        Process script("/bin/bash", {"-c", "set -euo pipefail; . " +
                                               quoted(std::string(OSTREL_SOURCE_DIR) + "/scripts/deps.sh") +
                                               "; " + row.body},
                       "");
        EXPECT_EQ(script.waitExit(30), std::optional<int>(row.exitCode)) << script.output();
        const std::string output = script.output();
        if (row.said.empty()) {
            EXPECT_EQ(output.find("failed with exit code"), std::string::npos) << output;
        } else {
            EXPECT_NE(output.find(row.said), std::string::npos) << output;
            EXPECT_NE(output.find("To see every step, run it again with the same arguments as: bash -x"),
                      std::string::npos) << output;
            EXPECT_EQ(output.find("after"), std::string::npos) << "went on after the failure: " << output;
            // Said once, also when a subshell failed first.
            EXPECT_EQ(output.find("failed with exit code"), output.rfind("failed with exit code")) << output;
        }
    }
}

}  // namespace
