// Processes a test starts, and waiting for a state rather than for a time. A test only ever
// signals or waits for its own children: each child leads a process group of its own, so that
// whatever it starts in turn goes with it, and that group is signalled only while the child is
// not yet reaped, so its number cannot have passed to anyone else.
#ifndef OSTREL_TESTS_PROCESS_H
#define OSTREL_TESTS_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

void sleepFor(double seconds);

// Polls condition until it holds (true) or the time is up (false); it is always tried at least
// once, and once more after the deadline.
bool waitUntil(double seconds, const std::function<bool()>& condition);

// A child process. The constructor throws std::system_error when any call it makes fails; a
// child that cannot run its program exits with 127.
class Child {
public:
    // command: the program (found on PATH when it holds no slash) and its arguments.
    // environment: NAME=value entries, the whole environment. output: the descriptor its standard
    // output and error go to. passOn: a descriptor it also gets as its descriptor 3, or -1.
    Child(const std::vector<std::string>& command, const std::vector<std::string>& environment,
          int output, int passOn = -1);
    ~Child();  // stop(SIGKILL, ...)
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code, 128 + the signal for a killed child, or nothing if still running then.
    std::optional<int> waitExit(double seconds);
    // Sends signal to the child's group, gives the child the time to end, then kills what is
    // left of the group and reaps the child.
    void stop(int signal, double seconds);
    // Sends signal to the child alone, as `kill PID` does, or to its whole group, as Ctrl-C in a
    // terminal does; false once it is reaped.
    bool signal(int signal, bool wholeGroup = false);
    // What has become of it, for a failure message: "running", "exited with code N" or
    // "killed by signal N (NAME)". A test that did not stop it did not send that signal.
    std::string state();

private:
    pid_t pid_;
    std::optional<int> status_;
    bool killed_ = false;
    bool reaped_ = false;
};

// The words that run a program of this build from a command line of the test's own (a shell's
// exec): the program alone, or the build's emulator and the program where the build is for
// another processor. A Child started with the program's path needs none of this.
std::vector<std::string> programCommand(const std::string& program);

// The test's environment without DISPLAY, and with an empty WAYLAND_DISPLAY (no compositor)
// unless the extras give one, with extra NAME=value entries added or replacing
// theirs (a NAME alone removes it), and DISPLAY set when displayName is not empty.
std::vector<std::string> childEnvironment(const std::string& displayName,
                                          const std::vector<std::string>& extraEnvironment);

// A running program, standard output and error collected in a file.
class Process {
public:
    // displayName empty: started without DISPLAY. extraEnvironment: NAME=value entries added to
    // (or replacing those of) the test's own environment; a NAME alone leaves it out.
    Process(const std::string& executable, const std::vector<std::string>& arguments,
            const std::string& displayName,
            const std::vector<std::string>& extraEnvironment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code, 128 + the signal for a killed process, or nothing if still running then.
    std::optional<int> waitExit(double seconds);
    bool running();
    // Child::state.
    std::string state();
    std::string output() const;
    // Waits until the output holds text; false on timeout.
    bool waitForOutput(const std::string& text, double seconds) const;
    pid_t pid() const { return child_->pid(); }
    // Signals the process alone, or its whole group; false once it is reaped.
    bool signal(int signal, bool wholeGroup = false) { return child_->signal(signal, wholeGroup); }
    // The processes, itself included, that it started and that are still alive (zombies are
    // not): every one carries a mark in its environment that the process was started with.
    std::vector<pid_t> alive() const;
    // Whether the process (itself, not what it started) has the file of that path open now.
    bool hasOpen(const std::string& path) const;
    // Its threads as /proc has them now: each one's name, and the cores it may run on in the
    // kernel's list form ("0-3,8"); the main thread first.
    struct Thread {
        bool main;
        std::string name;
        std::string cores;
    };
    std::vector<Thread> threads() const;

private:
    std::string mark_;
    std::string outputPath_;
    std::optional<Child> child_;
};

// One line for each process: its id and command line.
std::string describeProcesses(const std::vector<pid_t>& processes);

// A sanitizer's report in the output, or empty.
std::string sanitizerReport(const std::string& output);

// CPU seconds a process has used, user and system.
double cpuSeconds(pid_t pid);

#endif
