// A whole machine for the tests of the program on the console's display (DRM/KMS): Debian's
// kernel under qemu's TCG with a virtio GPU, keyboard and tablet, its root the one
// scripts/vm-root.sh made, read-only over 9p, and a session folder of the test's own shared
// beside it (read and written by both sides) that holds the programs under test, their output and
// the machine's start. Booted once for many cases: the host starts commands in it, sees its
// screen through QMP's screendump, and types and taps through QMP's input events, as a person at
// the device would.
#ifndef OSTREL_TESTS_VIRTUAL_MACHINE_H
#define OSTREL_TESTS_VIRTUAL_MACHINE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "program_copy.h"
#include "tga_files.h"

// What the machine's screen shows: 0xRRGGBB, rows top first.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
    // As glReadPixels gives a frame: RGBA, bottom row first (scene_reference.h's form).
    std::vector<uint8_t> rgbaBottomFirst() const;
};

class VirtualMachine;

// A command running in the machine, started by VirtualMachine::start.
class GuestCommand {
public:
    // The exit code (128 + the signal for a killed command), or nothing if still running then.
    std::optional<int> waitExit(double seconds);
    bool running() { return !waitExit(0); }
    // What it wrote to standard output and error so far.
    std::string output() const;
    bool waitForOutput(const std::string& text, double seconds) const;
    // Its process id in the machine, once it runs; 0 if it never started within the time. That
    // is the shell that runs the command line: a command line whose program is to be signalled or
    // looked at begins with exec (the machine's sh runs even its last command as a child).
    int pid(double seconds = 60) const;
    // Sends it a signal (kill -NAME), from inside the machine.
    bool signal(const std::string& name);

private:
    friend class VirtualMachine;
    GuestCommand(VirtualMachine* machine, int id);
    std::string file(const char* suffix) const;
    VirtualMachine* machine_;
    int id_;
};

class VirtualMachine {
public:
    // Boots a machine of the processor this build is for, its screen width x height, with that
    // many processors; ok() says whether it came up, problem() why not.
    VirtualMachine(int width, int height, int cores = 4);
    ~VirtualMachine();
    VirtualMachine(const VirtualMachine&) = delete;
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    int width() const { return width_; }
    int cores() const { return cores_; }
    int height() const { return height_; }
    // What the machine said on its serial console, for a failure's message.
    std::string console() const;

    // A folder in the session holding a copy of the built program and its KMS toolkit, with the
    // images beside it (an absent one left out): its path in the machine.
    std::string placeProgram(const std::string& name, const std::optional<Picture>& base,
                             const std::optional<Picture>& overlay);
    // A copy of a program of this build (a tool) in the session: its path in the machine.
    std::string placeTool(const std::string& builtTool);

    // Runs a shell command line in the machine, in the environment the program has there
    // (the sanitizers' settings of this test included), with no standard input.
    std::unique_ptr<GuestCommand> start(const std::string& commandLine);
    // Runs it to its end: its exit code, or nothing when it did not end within the time.
    std::optional<int> run(const std::string& commandLine, double seconds, std::string* output = nullptr);

    // The screen now; nothing when qemu did not give it.
    std::optional<Screenshot> screen();
    // A tap (the tablet's left button pressed and let go) at (x, y) in the screen's pixels.
    bool tap(int x, int y);
    // A key pressed and let go, by qemu's name for it ("up", "ret", "esc"); keys held together
    // with "-" between them ("ctrl-alt-f2").
    bool key(const std::string& name);

private:
    friend class GuestCommand;
    bool boot();
    bool connectTo(const std::string& path, int* socket, double seconds);
    std::string ask(const std::string& command);
    bool inputEvents(const std::string& events);

    int width_, height_, cores_;
    std::string problem_;
    TemporaryFolder session_{"ostrel-vm"};
    std::optional<Child> qemu_;
    int qmp_ = -1, agent_ = -1;
    int jobs_ = 0;
};

#endif
