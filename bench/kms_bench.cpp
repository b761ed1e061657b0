// The program on the console's display against the plain EGL-on-GBM program (plain_kms), both in
// one virtual machine (the console tests' machine, tests/support/virtual_machine.h), booted once:
// round by round, each round starting with the next contender, each launch under the frame probe
// for its first frame and then for a few seconds of frames. The program ends on Up, the plain
// program on SIGTERM; each then writes the probe's line.
//   kms_bench ROUNDS SECONDS OUT-FOLDER PROBE BASE-IMAGE OVERLAY-IMAGE
// writes OUT-FOLDER/kms-program and OUT-FOLDER/kms-plain (the probe's lines, one a round) and
// OUT-FOLDER/load-kms (this machine's 1-minute load average at every round) and OUT-FOLDER/api-plain
// (the API the plain program says it draws through, the one the program takes). Exits 1, saying why,
// when the machine does not boot or a launch draws nothing.
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "virtual_machine.h"

#ifndef OSTREL_PLAIN_KMS
#error "OSTREL_PLAIN_KMS names the plain program built for the machine"
#endif

namespace {

// The machine's screen, the mode its virtio GPU prefers (as in the console tests).
const int screenWidth = 640;
const int screenHeight = 480;
// Bounds a loaded machine does not reach: a first frame (Mesa compiles its shaders under TCG) and
// an exit.
const double firstFramePatience = 180;
const double exitPatience = 60;

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string first;
    file >> first;
    return first;
}

// A failure unwinds to main, so that the machine (qemu and its session folder) goes with it.
struct Failure {};

[[noreturn]] void fail(const std::string& why, VirtualMachine* machine = nullptr) {
    std::cerr << "kms_bench: " << why << "\n";
    if (machine != nullptr) std::cerr << "the machine said:\n" << machine->console() << "\n";
    throw Failure{};
}

// One launch in the folder given: until its first frame, then seconds of frames; its probe line
// appended to out (or nothing kept, for a warm-up). What it said is returned.
std::string launch(VirtualMachine& machine, const std::string& contender, const std::string& folder,
                   const std::string& probe, double seconds, const std::string& out) {
    const std::string marker = folder + "/first-frame", line = folder + "/probe.out";
    const std::string executable = contender == "program" ? "./ostrel" : "./plain_kms";
    machine.run("rm -f " + marker + " " + line, exitPatience);
    std::unique_ptr<GuestCommand> command = machine.start(
        "cd " + folder + " && MESA_SHADER_CACHE_DIR=/tmp/cache/bench PROBE_OUT=" + line +
        " PROBE_FIRST_FRAME=" + marker + " PROBE_T0=$(date +%s.%N) LD_PRELOAD=" + probe + " exec " + executable);
    const std::optional<int> drawn = machine.run(
        "timeout " + std::to_string(int(firstFramePatience)) + " sh -c 'until [ -e " + marker +
        " ]; do sleep 0.01; done'", firstFramePatience + 10);
    if (drawn != std::optional<int>(0)) {
        command->signal("KILL");
        fail(contender + " drew no frame within " + std::to_string(int(firstFramePatience)) + " s; it said:\n" +
             command->output(), &machine);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (contender == "program") {
        if (!machine.key("up")) fail("qemu took no key", &machine);
    } else {
        command->signal("TERM");
    }
    const std::optional<int> code = command->waitExit(exitPatience);
    if (code != std::optional<int>(0)) {
        command->signal("KILL");
        command->waitExit(exitPatience);
        fail(contender + " did not end with 0 (" + (code ? std::to_string(*code) : "still running") +
             "); it said:\n" + command->output(), &machine);
    }
    std::string probed;
    machine.run("cat " + line, exitPatience, &probed);
    if (probed.find("first_swap=") == std::string::npos) fail(contender + " left no probe line", &machine);
    if (!out.empty()) std::ofstream(out, std::ios::app) << probed;
    return command->output();
}

// Boots the machine, places both contenders with the images, and runs the rounds.
void measure(int rounds, double seconds, const std::string& out, const std::string& probeFile,
             const std::string& baseFile, const std::string& overlayFile) {
    VirtualMachine machine(screenWidth, screenHeight);
    if (!machine.ok()) fail("the machine did not boot: " + machine.problem(), &machine);
    // Both contenders in one folder, with the images beside them.
    const std::string program = machine.placeProgram("bench", std::nullopt, std::nullopt);
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string plain = machine.placeTool(OSTREL_PLAIN_KMS);
    const std::string probe = machine.placeTool(probeFile);
    const std::string base = machine.placeTool(baseFile), overlay = machine.placeTool(overlayFile);
    if (machine.run("cp " + plain + " " + base + " " + overlay + " " + folder + "/ && mkdir -p /tmp/cache/bench",
                    exitPatience) != std::optional<int>(0)) {
        fail("cannot place the plain program beside the program", &machine);
    }
    // One unmeasured launch of each first fills the shader cache.
    launch(machine, "program", folder, probe, 0, "");
    const std::string said = launch(machine, "plain", folder, probe, 0, "");
    const std::string through = "drawing through ";
    const size_t api = said.find(through);
    if (api == std::string::npos) fail("the plain program did not say what it draws through; it said:\n" + said);
    std::ofstream(out + "/api-plain") << said.substr(api + through.size(), said.find('\n', api) - api - through.size())
                                      << "\n";
    const char* contenders[] = {"program", "plain"};
    for (int round = 1; round <= rounds; ++round) {
        std::ofstream(out + "/load-kms", std::ios::app) << loadAverage() << "\n";
        for (int i = 0; i < 2; ++i) {
            const std::string contender = contenders[(i + round) % 2];
            launch(machine, contender, folder, probe, seconds, out + "/kms-" + contender);
        }
        std::cerr << "kms_bench: round " << round << " of " << rounds << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "Usage: kms_bench ROUNDS SECONDS OUT-FOLDER PROBE BASE-IMAGE OVERLAY-IMAGE\n";
        return 2;
    }
    try {
        measure(std::atoi(argv[1]), std::atof(argv[2]), argv[3], argv[4], argv[5], argv[6]);
    } catch (const Failure&) {
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kms_bench: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
