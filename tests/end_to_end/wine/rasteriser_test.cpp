// The threads Mesa's software rasteriser draws the Windows build with under wine: as many as the
// Linux build's for the screen and the cores (one for every four 64 x 64 tiles, at least two,
// at most the cores), a user's own LP_NUM_THREADS instead where it is set, and each of them free
// to run on every core the program may use, as is the program's own thread once the window is
// up. Counted as the threads named llvmpipe-N in /proc of the program's process.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sched.h>

#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "scene_reference.h"
#include "wine_session.h"
#include "x_session.h"

namespace {

const double startSeconds = 60;  // a prefix's first program also starts wine's own services

// Cores in the kernel's list form, as /proc's Cpus_allowed_list gives them ("0-3,8").
std::string listForm(const cpu_set_t& cores) {
    std::string list;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &cores)) continue;
        int last = core;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &cores)) ++last;
        list += (list.empty() ? "" : ",") + std::to_string(core) +
                (last > core ? "-" + std::to_string(last) : "");
        core = last;
    }
    return list;
}

// The cores this test may run on, or the first two of them (one on a single core).
cpu_set_t ownCores(bool firstTwo) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) CPU_SET(0, &cores);
    if (!firstTwo) return cores;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core) {
        if (CPU_ISSET(core, &cores)) {
            CPU_SET(core, &two);
            ++taken;
        }
    }
    return two;
}

struct Threads {
    int rasteriser = 0;
    // The cores of each rasteriser thread that may not run on every core the program may use,
    // and those of the program's main thread when they differ: "" when all are free.
    std::string confined;
};

Threads threadsOf(const Process& program, const std::string& programCores) {
    Threads found;
    for (const Process::Thread& thread : program.threads()) {
        if (thread.name.rfind("llvmpipe-", 0) == 0) {
            ++found.rasteriser;
        } else if (!thread.main) {
            continue;
        }
        if (thread.cores != programCores) {
            found.confined += (thread.main ? "the main thread" : thread.name) + " may run on " + thread.cores + "; ";
        }
    }
    return found;
}

// One start of the program: the screen, the cores it may use, and what it finds in its
// environment.
struct Case {
    const char* what;
    int width, height;
    bool onTwoCores;
    std::vector<std::string> environment;
    // The rasteriser threads expected, for the cores the program may use.
    int (*expected)(int cores);
};

// Mesa draws on the program's own thread on one core, and never starts more threads than asked.
int upTo(int threads, int cores) {
    return cores == 1 ? 0 : (cores < threads ? cores : threads);
}

const Case cases[] = {
    // 20 tiles: five threads, fewer on a machine with fewer cores.
    {"240 x 320", 240, 320, false, {}, [](int cores) { return upTo(5, cores); }},
    // One tile: two threads on any machine of three or more cores.
    {"64 x 64", 64, 64, false, {}, [](int cores) { return upTo(2, cores); }},
    // Two cores, as a handheld has them: a thread for each, Mesa's own choice.
    {"240 x 320 on two cores", 240, 320, true, {}, [](int cores) { return upTo(2, cores); }},
    // The user's number, whatever the screen and the cores.
    {"240 x 320 with LP_NUM_THREADS=3", 240, 320, false, {"LP_NUM_THREADS=3"}, [](int) { return 3; }},
};

TEST(WindowsRasteriser, DrawsWithTheLinuxBuildsThreadsOrTheUsersFreeOnEveryCore) {
    WindowsFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        VirtualScreen screen(row.width, row.height);
        ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
        // A prefix of the row's own: wine's desktop, which stays with its server, knows the
        // screen it started on.
        WinePrefix prefix;
        ASSERT_TRUE(prefix.ok()) << prefix.problem();
        std::vector<std::string> environment = prefix.environment();
        // No LP_NUM_THREADS of the test's own environment: only the row's.
        environment.push_back("LP_NUM_THREADS");
        environment.insert(environment.end(), row.environment.begin(), row.environment.end());
        const cpu_set_t coreSet = ownCores(row.onTwoCores);
        const std::string cores = listForm(coreSet);
        const int coreCount = CPU_COUNT(&coreSet);
        std::unique_ptr<Process> program;
        if (row.onTwoCores) {
            program = std::make_unique<Process>(
                "taskset", std::vector<std::string>{"-c", cores, wineProgram(), folder.program()},
                screen.name(), environment);
        } else {
            program = std::make_unique<Process>(wineProgram(), std::vector<std::string>{folder.program()},
                                                screen.name(), environment);
        }
        const std::optional<Window> window = waitForWindowTitled(screen.display(), "Ostrel", startSeconds);
        ASSERT_TRUE(window.has_value()) << "no window; the program said:\n" << program->output();
        // Each thread names itself as it starts: the count is the expected one once all have.
        const int expected = row.expected(coreCount);
        Threads threads;
        waitUntil(20, [&] {
            threads = threadsOf(*program, cores);
            return threads.rasteriser == expected && threads.confined.empty();
        });
        EXPECT_EQ(threads.rasteriser, expected) << "rasteriser threads on " << coreCount << " cores (" << cores << ")";
        EXPECT_EQ(threads.confined, "") << "the program was started on " << cores;
        EXPECT_TRUE(program->running()) << program->output();
        pressKey(screen.display(), XK_Up);
        EXPECT_EQ(program->waitExit(startSeconds), std::optional<int>(0)) << program->output();
    }
}

}  // namespace
