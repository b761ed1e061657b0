// Children of the test's own, and polling for a state.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool waitUntil(double seconds, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const bool late = std::chrono::steady_clock::now() > end;
        if (condition()) return true;
        if (late) return false;
        sleepFor(0.02);
    }
}

namespace {

// The emulator that runs the build's own programs where they are built for another processor
// (qemu's user-mode emulator and its options), or none.
#ifdef OSTREL_EMULATOR
const char* const emulatorWords = OSTREL_EMULATOR;  // separated by "|"
#else
const char* const emulatorWords = "";
#endif

std::vector<std::string> emulator() {
    std::vector<std::string> words;
    std::string rest = emulatorWords;
    while (!rest.empty()) {
        const size_t end = rest.find('|');
        words.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    return words;
}

[[noreturn]] void fail(const char* call) {
    throw std::system_error(errno, std::generic_category(), call);
}

// In the child between fork and exec, where only async-signal-safe calls may be made: says
// which call failed on the child's standard error and ends it.
[[noreturn]] void childFails(const char* call) {
    const char prefix[] = "test child: ";
    ssize_t ignored = write(2, prefix, sizeof prefix - 1);
    ignored = write(2, call, std::strlen(call));
    ignored = write(2, " failed\n", 8);
    (void)ignored;
    _exit(127);
}

}  // namespace

Child::Child(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             int output, int passOn) {
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    // A program built for another processor, which the kernel refuses (ENOEXEC), runs under the
    // build's emulator instead; execvpe would hand it to the shell as a script.
    const std::vector<std::string> emulatorCommand = emulator();
    std::vector<char*> emulated;
    if (!emulatorCommand.empty() && std::strchr(argv[0], '/') != nullptr) {
        for (const std::string& word : emulatorCommand) emulated.push_back(const_cast<char*>(word.c_str()));
        emulated.insert(emulated.end(), argv.begin(), argv.end());
    }
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        if (setpgid(0, 0) != 0) childFails("setpgid");
        // Goes with the test if the test is killed before it can stop it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) childFails("prctl");
        if (getppid() != parent) _exit(127);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0) childFails("open /dev/null");
        if (dup2(nothing, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) childFails("dup2");
        if (passOn >= 0) {
            if (passOn == 3 ? fcntl(3, F_SETFD, 0) != 0 : dup2(passOn, 3) < 0) childFails("dup2");
        }
        if (!emulated.empty()) {
            execve(argv[0], argv.data(), envp.data());
            if (errno == ENOEXEC) execve(emulated[0], emulated.data(), envp.data());
            childFails("exec");
        }
        execvpe(argv[0], argv.data(), envp.data());
        childFails("exec");
    }
    pid_ = pid;
    // Also here, so that the group exists before anything signals it; the child may have made
    // it and run its program already.
    if (setpgid(pid_, pid_) != 0 && errno != EACCES) {
        const int error = errno;
        stop(SIGKILL, 5);
        errno = error;
        fail("setpgid");
    }
}

std::vector<std::string> programCommand(const std::string& program) {
    std::vector<std::string> command = emulator();
    command.push_back(program);
    return command;
}

Child::~Child() {
    stop(SIGKILL, 5);
}

std::optional<int> Child::waitExit(double seconds) {
    // The exit is read without reaping: the child stays a zombie, holding its process id and
    // its group's, until stop.
    waitUntil(seconds, [this] {
        if (status_) return true;
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno != EINTR) fail("waitid");
        }
        if (info.si_pid != pid_) return false;
        killed_ = info.si_code != CLD_EXITED;
        status_ = killed_ ? 128 + info.si_status : info.si_status;
        return true;
    });
    return status_;
}

std::string Child::state() {
    if (!waitExit(0)) return "running";
    if (!killed_) return "exited with code " + std::to_string(*status_);
    const int signal = *status_ - 128;
    const char* name = sigabbrev_np(signal);
    return "killed by signal " + std::to_string(signal) + " (SIG" + (name != nullptr ? name : "?") +
           ")";
}

void Child::stop(int signal, double seconds) {
    if (reaped_) return;
    // The child is not reaped, so the group is still its own.
    if (kill(-pid_, signal) != 0 && errno != ESRCH) {
        std::fprintf(stderr, "cannot signal the process group %d: %s\n", static_cast<int>(pid_),
                     std::strerror(errno));
    }
    try {
        waitExit(seconds);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    if (kill(-pid_, SIGKILL) != 0 && errno != ESRCH) {
        std::fprintf(stderr, "cannot kill the process group %d: %s\n", static_cast<int>(pid_),
                     std::strerror(errno));
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) != pid_) {
        if (errno != EINTR) {
            std::fprintf(stderr, "cannot reap process %d: %s\n", static_cast<int>(pid_),
                         std::strerror(errno));
            break;
        }
    }
    reaped_ = true;
}

bool Child::signal(int signal, bool wholeGroup) {
    if (reaped_) return false;
    // Not reaped: the process id and the group's are still the child's.
    if (kill(wholeGroup ? -pid_ : pid_, signal) != 0) fail("kill");
    return true;
}

std::vector<std::string> childEnvironment(const std::string& displayName,
                                          const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    // NAME=value replaces NAME; NAME alone removes it.
    const auto replaced = [&extraEnvironment](const char* variable) {
        for (const std::string& extra : extraEnvironment) {
            const std::string name = extra.substr(0, extra.find('=')) + "=";
            if (std::strncmp(variable, name.c_str(), name.size()) == 0) return true;
        }
        return false;
    };
    const auto removed = [&extraEnvironment](const char* name) {
        return std::find(extraEnvironment.begin(), extraEnvironment.end(), name) != extraEnvironment.end();
    };
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) == 0) continue;
        // A Wayland session the tests run in would take the program from the test's X server.
        if (std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) == 0) continue;
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0) continue;
        if (replaced(*variable)) continue;
        environment.push_back(*variable);
    }
    for (const std::string& extra : extraEnvironment) {
        if (extra.find('=') != std::string::npos) environment.push_back(extra);
    }
    // Nor may its wayland-0 in XDG_RUNTIME_DIR, where a child without WAYLAND_DISPLAY would look:
    // an empty one names no compositor. A Wayland client of a test's compositor is given its own.
    if (!replaced("WAYLAND_DISPLAY=") && !removed("WAYLAND_DISPLAY")) {
        environment.push_back("WAYLAND_DISPLAY=");
    }
    // Mesa unloads its driver when freeglut destroys the context on the way out, so whatever the
    // driver held shows as leaks of an unknown module that no suppression can name. The
    // program's own allocations are leak-checked where the unit tests run them; here the
    // sanitizers look for every other fault.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                          ":detect_leaks=0");
    if (!displayName.empty()) environment.push_back("DISPLAY=" + displayName);
    // A test's private screen has no session bus. Without an address, a library that wants one
    // (SDL does, for a box) has D-Bus start a bus for that screen, which outlives the test.
    const bool hasBus = std::any_of(environment.begin(), environment.end(), [](const std::string& v) {
        return v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0;
    });
    if (!hasBus && !removed("DBUS_SESSION_BUS_ADDRESS")) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    }
    return environment;
}

Process::Process(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::string& displayName,
                 const std::vector<std::string>& extraEnvironment) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-output-XXXXXX").string();
    const int output = mkostemp(&pattern[0], O_CLOEXEC);
    if (output < 0) fail("mkostemp");
    outputPath_ = pattern;
    std::vector<std::string> command = {executable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // A mark no other process has: this test's process id and a serial number.
    static int serial = 0;
    mark_ = "OSTREL_TEST_PROCESS=" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::vector<std::string> environment = childEnvironment(displayName, extraEnvironment);
    environment.push_back(mark_);
    try {
        child_.emplace(command, environment, output);
    } catch (...) {
        close(output);
        std::error_code ignored;
        std::filesystem::remove(outputPath_, ignored);
        throw;
    }
    // The child has its own copy; this one only needs to go.
    if (close(output) != 0) std::fprintf(stderr, "close %s: %s\n", outputPath_.c_str(), std::strerror(errno));
}

Process::~Process() {
    child_.reset();
    std::error_code error;
    if (!std::filesystem::remove(outputPath_, error) || error) {
        std::fprintf(stderr, "cannot remove %s: %s\n", outputPath_.c_str(), error.message().c_str());
    }
}

std::optional<int> Process::waitExit(double seconds) {
    return child_->waitExit(seconds);
}

bool Process::running() {
    return !waitExit(0);
}

namespace {

// A file under /proc whole; empty when it cannot be read (its process may be gone meanwhile).
std::string readProcFile(const std::string& path) {
    std::string bytes;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = read(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    close(file);
    return got < 0 ? std::string() : bytes;
}

}  // namespace

std::vector<pid_t> Process::alive() const {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // The state follows the command's name in parentheses, which may hold anything.
        const std::string status = readProcFile(entry.path() / "stat");
        const size_t end = status.rfind(')');
        if (end == std::string::npos || end + 2 >= status.size() || status[end + 2] == 'Z') continue;
        const std::string environment = readProcFile(entry.path() / "environ");
        size_t start = 0;
        while (start < environment.size()) {
            const size_t stop = std::min(environment.find('\0', start), environment.size());
            if (environment.compare(start, stop - start, mark_) == 0) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
            start = stop + 1;
        }
    }
    return found;
}

std::vector<Process::Thread> Process::threads() const {
    std::vector<Thread> found;
    const std::string process = std::to_string(pid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + process + "/task", error)) {
        Thread thread;
        thread.main = task.path().filename() == process;
        thread.name = readProcFile(task.path() / "comm");
        if (!thread.name.empty() && thread.name.back() == '\n') thread.name.pop_back();
        const std::string status = readProcFile(task.path() / "status");
        const std::string field = "Cpus_allowed_list:";
        const size_t at = status.find("\n" + field);
        if (at != std::string::npos) {
            const size_t start = status.find_first_not_of(" \t", at + 1 + field.size());
            const size_t end = status.find('\n', start);
            if (start != std::string::npos) thread.cores = status.substr(start, end - start);
        }
        if (thread.main) {
            found.insert(found.begin(), thread);
        } else {
            found.push_back(thread);
        }
    }
    return found;
}

bool Process::hasOpen(const std::string& path) const {
    std::error_code error;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(pid()) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
    }
    return false;
}

std::string Process::state() {
    return child_->state();
}

std::string Process::output() const {
    std::ifstream in(outputPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Process::waitForOutput(const std::string& text, double seconds) const {
    return waitUntil(seconds, [&] { return output().find(text) != std::string::npos; });
}

std::string describeProcesses(const std::vector<pid_t>& processes) {
    std::string text;
    for (const pid_t pid : processes) {
        std::string command = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        text += std::to_string(pid) + ": " + command + "\n";
    }
    return text;
}

std::string sanitizerReport(const std::string& output) {
    for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        const size_t at = output.find(marker);
        if (at != std::string::npos) return output.substr(at, 2000);
    }
    return "";
}

double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 after the command's name: user and system time, in clock ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
