// The benchmark, fuzzing and build scripts' arguments: each says its usage on --help and refuses a bad
// argument with a reason and exit code 2, before it installs, builds or runs anything. The
// scripts run with a PATH of only the few commands that reading arguments takes, so that one
// which went on past a bad argument stops at once, for want of a compiler, instead of building
// and running for minutes (or, as libFuzzer takes a time it cannot read, for ever).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace {

// Runs the scripts as a user would and judges them by exit code and printed text alone. A single
// table holds the cases, and one loop turns each row into a bash process, waits for it and
// compares what came out. The table's folders are made first, because some rows hold paths inside
// them and every row's PATH points at one; they last until the loop is over. The scripts are taken
// from the checkout itself, not from a copy, so a row must end before its script changes anything
// there.
const std::string source = OSTREL_SOURCE_DIR;

// A folder holding links to the named commands only, removed with it.
class CommandFolder {
public:
    // Looks for each command in /usr/bin, then in /bin, and links the first one found under its
    // bare name. An empty list is allowed and gives a plain temporary folder.
    explicit CommandFolder(const std::vector<std::string>& commands) {
        // An array, not a pointer to a literal, since mkdtemp writes the name it chose over the
        // six X's.
        char pattern[] = "/tmp/ostrel-commands-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        for (const std::string& command : commands) {
            for (const char* folder : {"/usr/bin", "/bin"}) {
                const std::filesystem::path real = std::filesystem::path(folder) / command;
                if (!std::filesystem::exists(real)) continue;
                std::filesystem::create_symlink(real, path_ + "/" + command);
                // Where /bin is itself a link to /usr/bin, both folders hold the command, and a
                // second create_symlink of the same name would throw.
                break;
            }
            // Stops here if neither folder had the command. Otherwise the scripts would fail for
            // want of it, and the rows would blame their argument checks.
            if (!std::filesystem::exists(path_ + "/" + command)) {
                throw std::runtime_error("no command " + command);
            }
        }
    }
    // The overload with an error code does not throw for a failed removal, as an exception leaving
    // a destructor would end the test program. remove_all deletes the links themselves, never the
    // commands they point to.
    ~CommandFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would hold the same path, and the first of the two to go would delete the folder
    // under the other.
    CommandFolder(const CommandFolder&) = delete;
    CommandFolder& operator=(const CommandFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The table fills this by position, so the order of the fields is the order of the columns.
struct UsageCase {
    std::string script;  // from the checkout's top
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=value entries besides PATH
    // 0 for help and 2 for a refused argument. 1 means the arguments were accepted and the script
    // stopped at installing packages, so those rows show that a good value is not refused.
    int exitCode;
    // Need only occur somewhere in the output, so a row can quote one telling line of a long help
    // text.
    std::string message;
};

TEST(ScriptUsage, HelpSaysTheUsageAndABadArgumentIsRefusedWithAReason) {
    // bash is missing from the list because it is started by its full path. Adding apt-get here
    // would let the rows that expect 1 go on to install packages.
    const CommandFolder commands({"dirname", "cat", "sed"});
    const CommandFolder notAProgram({});
    const std::string text = notAProgram.path() + "/notes.txt";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before any script looks at it. A file made this way has no execute permission, which is what
    // its row relies on.
    std::ofstream(text) << "hi\n";
    // Never created: its row needs a path where nothing exists.
    const std::string absent = notAProgram.path() + "/absent";

    // Script, arguments, environment, exit code, what it must say.
    const std::vector<UsageCase> cases = {
        {"bench/run.sh", {"--help"}, {}, 0, "Usage: bench/run.sh [rounds]"},
        {"bench/run.sh", {"-h"}, {}, 0, "Usage: bench/run.sh [rounds]"},
        {"bench/run.sh", {"0"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: 0"},
        {"bench/run.sh", {"2"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: 2"},
        {"bench/run.sh", {"100"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: 100"},
        {"bench/run.sh", {"abc"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: abc"},
        {"bench/run.sh", {"-3"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: -3"},
        {"bench/run.sh", {"--frobnicate"}, {}, 2, "unknown option: --frobnicate"},
        {"bench/run.sh", {"9", "9"}, {}, 2, "bench/run.sh takes one argument at most, the number of rounds, not: 9 9"},
        {"bench/run.sh", {}, {"BENCH_PROGRAM=" + absent}, 2, "BENCH_PROGRAM: no program at " + absent},
        {"bench/run.sh", {}, {"BENCH_PROGRAM=" + text}, 2, "BENCH_PROGRAM: " + text + " is not an executable file"},
        // Taken from the folder it is run in, as the test is.
        {"bench/run.sh", {}, {"BENCH_PROGRAM=ostrel-absent"}, 2,
         "BENCH_PROGRAM: no program at " + std::filesystem::current_path().string() + "/ostrel-absent"},
        // A good value goes on to the packages, which this PATH lacks.
        {"bench/run.sh", {"9"}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"fuzz/run.sh", {"--help"}, {}, 0, "Usage: fuzz/run.sh [seconds]"},
        {"fuzz/run.sh", {"-h"}, {}, 0, "Usage: fuzz/run.sh [seconds]"},
        {"fuzz/run.sh", {"abc"}, {}, 2, "seconds must be a whole number from 1 to 999999, not: abc"},
        {"fuzz/run.sh", {"0"}, {}, 2, "seconds must be a whole number from 1 to 999999, not: 0"},
        {"fuzz/run.sh", {"1.5"}, {}, 2, "seconds must be a whole number from 1 to 999999, not: 1.5"},
        {"fuzz/run.sh", {"-60"}, {}, 2, "seconds must be a whole number from 1 to 999999, not: -60"},
        {"fuzz/run.sh", {"1000000"}, {}, 2, "seconds must be a whole number from 1 to 999999, not: 1000000"},
        {"fuzz/run.sh", {"--frobnicate"}, {}, 2, "unknown option: --frobnicate"},
        {"fuzz/run.sh", {"60", "60"}, {}, 2, "fuzz/run.sh takes one argument at most, the seconds to run, not: 60 60"},
        {"fuzz/run.sh", {"60"}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"scripts/test.sh", {"--help"}, {}, 0, "Usage: scripts/test.sh"},
        {"scripts/test.sh", {"-h"}, {}, 0, "Usage: scripts/test.sh"},
        {"scripts/test.sh", {"--frobnicate"}, {}, 2, "scripts/test.sh takes no arguments, not: --frobnicate"},
        {"scripts/test.sh", {}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"scripts/windows.sh", {"--help"}, {}, 0, "scripts/windows.sh run [ARGS...]"},
        {"scripts/windows.sh", {}, {}, 2, "scripts/windows.sh needs a command, build or run"},
        {"scripts/windows.sh", {"biuld"}, {}, 2, "unknown command: biuld"},
        {"scripts/windows.sh", {"build"}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"scripts/web.sh", {"--help"}, {}, 0, "scripts/web.sh run [--headless]"},
        {"scripts/web.sh", {}, {}, 2, "scripts/web.sh needs a command, build, serve or run"},
        {"scripts/web.sh", {"biuld"}, {}, 2, "unknown command: biuld"},
        {"scripts/web.sh", {"run", "--size", "0x1"}, {}, 2, "--size must be WIDTHxHEIGHT"},
        {"scripts/web.sh", {"build"}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"bench/web/run.sh", {"--help"}, {}, 0, "Usage: bench/web/run.sh [rounds]"},
        {"bench/web/run.sh", {"2"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: 2"},
        {"bench/web/run.sh", {"abc"}, {}, 2, "rounds must be a whole number from 3 to 99 (a spread needs three), not: abc"},
        {"bench/web/run.sh", {"--frobnicate"}, {}, 2, "unknown option: --frobnicate"},
        {"bench/web/run.sh", {"9", "9"}, {}, 2, "bench/web/run.sh takes one argument at most, the number of rounds, not: 9 9"},
        {"bench/web/run.sh", {"9"}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"scripts/vm-root.sh", {"--help"}, {}, 0, "prints the root's folder on its last line"},
        {"scripts/vm-root.sh", {"mips"}, {}, 2, "no machine for mips; amd64 or arm64"},
        {"scripts/vm-root.sh", {"amd64", "x"}, {}, 2, "takes one architecture only, not: x"},
        {"scripts/cross.sh", {"--help"}, {}, 0, "Usage: scripts/cross.sh build|test|package arm64|armhf|i386"},
        {"scripts/cross.sh", {}, {}, 2, "scripts/cross.sh needs an action and an architecture"},
        {"scripts/cross.sh", {"biuld", "arm64"}, {}, 2, "unknown action: biuld"},
        {"scripts/cross.sh", {"test"}, {}, 2, "scripts/cross.sh test needs an architecture: arm64, armhf or i386"},
        {"scripts/cross.sh", {"test", "mips"}, {}, 2, "no cross build for mips; one of arm64, armhf, i386"},
        // This machine's own processor is built by the other commands, not cross-built.
        {"scripts/cross.sh", {"test", "amd64"}, {}, 2, "no cross build for amd64; one of arm64, armhf, i386"},
        {"scripts/cross.sh", {"package", "amd64"}, {}, 2, "no cross build for amd64; one of arm64, armhf, i386"},
        {"scripts/cross.sh", {"test", "arm64", "x"}, {}, 2, "takes an action and an architecture only, not: x"},
        {"scripts/cross.sh", {"build", "arm64"}, {}, 1, "Could not install what this needs (there is no apt-get here)"},
        {"scripts/fresh-machine.sh", {"--help"}, {}, 0, "between runs"},
        {"scripts/fresh-machine.sh", {"--dir"}, {}, 2, "--dir needs a value"},
        {"scripts/fresh-machine.sh", {"--frobnicate"}, {}, 2, "unknown option: --frobnicate"},
    };
    for (const UsageCase& row : cases) {
        // The row as one would type it in a shell, such as "BENCH_PROGRAM=ostrel-absent
        // bench/run.sh", to tell which row a failure belongs to. The checks below do not end the
        // test, so one run shows every failing row.
        std::string shown;
        for (const std::string& entry : row.environment) shown += entry + " ";
        shown += row.script;
        for (const std::string& argument : row.arguments) shown += " " + argument;
        SCOPED_TRACE(shown);
        // The script is bash's first argument, so it needs no execute permission. It is started by
        // its full path, while the texts expected below name it from the checkout's top, as in
        // "Usage: bench/run.sh".
        std::vector<std::string> arguments = {source + "/" + row.script};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        std::vector<std::string> environment = row.environment;
        environment.push_back("PATH=" + commands.path());
        Process run("/bin/bash", arguments, "", environment);
        // A script still running after 60 seconds gives an empty status, which equals no exit
        // code, so a hang fails the row too.
        const std::optional<int> status = run.waitExit(60);
        EXPECT_EQ(status, std::optional<int>(row.exitCode)) << run.output();
        const std::string output = run.output();
        EXPECT_NE(output.find(row.message), std::string::npos) << output;
        if (row.exitCode == 0) {
            // Searching backwards from position 0 can match only at the very start. The windows.sh
            // help row thus checks two things: its own message anywhere, and "Usage:
            // scripts/windows.sh" before all other output.
            EXPECT_EQ(output.rfind("Usage: " + row.script, 0), 0u) << "the usage comes first: " << output;
        }
        // Each refusal must also point to the script's help. Rows that end with 1 are exempt, as
        // their arguments were fine.
        if (row.exitCode == 2) {
            EXPECT_NE(output.find("(see " + row.script + " --help)"), std::string::npos) << output;
        }
        // Checked for every row, even those with good values: they too must stop before the first
        // step's heading.
        EXPECT_EQ(output.find("== "), std::string::npos) << "a step began: " << output;
        EXPECT_EQ(output.find("line "), std::string::npos) << "a raw shell message: " << output;
    }
}

}  // namespace
