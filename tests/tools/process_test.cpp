// The test harness's own process control, with fork, kill, waitpid and waitid wrapped at the
// link: a failed fork leaves nothing to signal, and a handle only ever signals its own child's
// group and waits for its own child. The wrappers pass on only calls aimed at a child this
// program forked, so that a fault here can never reach another process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "process.h"

namespace {

bool forkFails = false;
std::vector<pid_t> forked;
std::vector<std::pair<pid_t, int>> signalled;  // kill's pid and signal
std::vector<pid_t> waitedFor;                  // waitpid's pid, or waitid's id

bool ours(pid_t pid) {
    return pid > 0 && std::find(forked.begin(), forked.end(), pid) != forked.end();
}

void reset() {
    forkFails = false;
    signalled.clear();
    waitedFor.clear();
}

}  // namespace

extern "C" {
pid_t __real_fork(void);
int __real_kill(pid_t pid, int signal);
pid_t __real_waitpid(pid_t pid, int* status, int options);
int __real_waitid(idtype_t type, id_t id, siginfo_t* info, int options);

pid_t __wrap_fork(void) {
    if (forkFails) {
        errno = EAGAIN;
        return -1;
    }
    const pid_t pid = __real_fork();
    if (pid > 0) forked.push_back(pid);
    return pid;
}

int __wrap_kill(pid_t pid, int signal) {
    signalled.emplace_back(pid, signal);
    if (!ours(pid < 0 ? -pid : pid)) {
        errno = EPERM;
        return -1;
    }
    return __real_kill(pid, signal);
}

pid_t __wrap_waitpid(pid_t pid, int* status, int options) {
    waitedFor.push_back(pid);
    if (!ours(pid)) {
        errno = ECHILD;
        return -1;
    }
    return __real_waitpid(pid, status, options);
}

int __wrap_waitid(idtype_t type, id_t id, siginfo_t* info, int options) {
    waitedFor.push_back(type == P_PID ? static_cast<pid_t>(id) : -1);
    if (type != P_PID || !ours(static_cast<pid_t>(id))) {
        errno = ECHILD;
        return -1;
    }
    return __real_waitid(type, id, info, options);
}
}

namespace {

// True once the process is gone or only a zombie waiting for its new parent.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');
    return name == std::string::npos || text.compare(name, 3, ") Z") == 0;
}

TEST(Process, FailedForkThrowsAndSignalsNothing) {
    reset();
    forkFails = true;
    EXPECT_THROW(Process("/bin/true", {}, ""), std::system_error);
    forkFails = false;
    EXPECT_TRUE(signalled.empty()) << "kill(" << signalled.front().first << ", "
                                   << signalled.front().second << ") requested";
    EXPECT_TRUE(waitedFor.empty()) << "waited for " << waitedFor.front();
}

TEST(Process, StopsItsOwnGroupAndReapsOnlyItsChild) {
    reset();
    pid_t child = 0;
    pid_t grandchild = 0;
    {
        Process shell("/bin/sh", {"-c", "sleep 300 & echo started $!; wait"}, "");
        child = shell.pid();
        ASSERT_TRUE(shell.waitForOutput("\n", 20)) << shell.output();
        grandchild = std::atoi(shell.output().substr(shell.output().find(' ') + 1).c_str());
        ASSERT_GT(grandchild, 0) << shell.output();
        EXPECT_TRUE(shell.running());
    }
    ASSERT_FALSE(signalled.empty());
    for (const auto& request : signalled) {
        EXPECT_EQ(request.first, -child) << "signal " << request.second;
    }
    for (pid_t pid : waitedFor) EXPECT_EQ(pid, child);
    // What the child started went with it.
    EXPECT_TRUE(waitUntil(10, [&] { return ended(grandchild); })) << "process " << grandchild
                                                                   << " outlived its group";
}

TEST(Process, ReportsExitCodesAndSignals) {
    reset();
    const struct {
        const char* script;
        int code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Process shell("/bin/sh", {"-c", c.script}, "");
        EXPECT_EQ(shell.waitExit(20), std::optional<int>(c.code));
        EXPECT_EQ(shell.waitExit(0), std::optional<int>(c.code)) << "not kept";
        EXPECT_FALSE(shell.running());
    }
    for (pid_t pid : waitedFor) EXPECT_TRUE(ours(pid)) << "waited for " << pid;
}

TEST(Process, AProgramThatCannotRunExits127) {
    reset();
    Process missing("/nonexistent/program", {}, "");
    EXPECT_EQ(missing.waitExit(20), std::optional<int>(127));
    EXPECT_NE(missing.output().find("exec failed"), std::string::npos) << missing.output();
}

}  // namespace
