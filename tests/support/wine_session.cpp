/*
 * Gives each test a wine prefix of its own and runs Windows programs in it. WinePrefix clones the
 * template prefix and builds the environment that ties a process to the clone; probe() starts the
 * probe under wine with that environment and sorts its printed lines into a ProbeAnswer. To run
 * another program, throughProbe builds the command and windowsExitCode reads the status back from
 * that process's output. A prefix has to outlive the processes started in it, because its
 * destructor ends the wine server and deletes the folder.
 */
#include "wine_session.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "x_session.h"

#if !defined(OSTREL_WINE) || !defined(OSTREL_WINESERVER) || !defined(OSTREL_WINE_TEMPLATE) || \
    !defined(OSTREL_WINDOWS_PROGRAM) || !defined(OSTREL_PROBE) || !defined(OSTREL_XVFB)
#error "the wine programs, the template prefix, ostrel.exe and the probe must be named"
#endif

namespace fs = std::filesystem;

namespace {

// A fresh folder in that one.
std::string makeTemporaryFolder(const fs::path& in, const std::string& stem) {
    // mkdtemp overwrites the six X's in this buffer, so after the call the string itself is the
    // new folder's path.
    std::string pattern = (in / (stem + "-XXXXXX")).string();
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

}  // namespace

// Failure is reported through problem_ rather than thrown, except when the temporary folder cannot
// be made. How far construction got shows in the members: path_ is empty until there is a folder
// to delete, and environment_ until the copy is complete.
WinePrefix::WinePrefix() {
    const fs::path from = OSTREL_WINE_TEMPLATE;
    std::error_code error;
    if (!fs::is_regular_file(from / "system.reg", error)) {
        problem_ = "no wine prefix at " + from.string() + " (made by the wine_prefix test)";
        return;
    }
    // Beside the template, on its file system, where its files can be linked (a /tmp of its own,
    // such as a tmpfs, cannot hold links to them).
    path_ = makeTemporaryFolder(from.parent_path(), "copy");
    const fs::path to = fs::path(path_) / "prefix";
    // Below the top the prefix holds Windows' system files, which wine only reads: linked. The
    // registry files at the top are rewritten by the prefix's server: copied.
    fs::create_directory(to, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory()) {
            // Symbolic links stay links: following the drive links in dosdevices could pull whole
            // file trees into the copy.
            fs::copy(entry.path(), target,
                     fs::copy_options::recursive | fs::copy_options::create_hard_links |
                         fs::copy_options::copy_symlinks,
                     error);
        } else {
            fs::copy(entry.path(), target, fs::copy_options::copy_symlinks, error);
        }
        if (error) {
            problem_ = "cannot copy " + entry.path().string() + ": " + error.message();
            return;
        }
    }
    // Set last, since the destructor takes a non-empty environment to mean that a wine server may
    // be running here. After a failed copy it only deletes the folder.
    environment_ = {"WINEPREFIX=" + to.string(), "WINEDEBUG=-all",
                    "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"};
}

WinePrefix::~WinePrefix() {
    if (!environment_.empty()) {
        Process end(OSTREL_WINESERVER, {"-k"}, "", environment_);
        end.waitExit(30);
        Process gone(OSTREL_WINESERVER, {"-w"}, "", environment_);
        gone.waitExit(30);
        // The server's folder for this prefix, which it leaves in /tmp (named by the prefix's
        // device and inode, in a folder of the user's wine servers).
        struct stat prefix;
        // This has to come before path_ is removed, as the device and inode can only be read while
        // the prefix exists. Both are written in hexadecimal: device 2049 and inode 4660 give
        // "server-801-1234".
        if (stat((fs::path(path_) / "prefix").c_str(), &prefix) == 0) {
            char name[64];
            std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(prefix.st_dev),
                          static_cast<unsigned long long>(prefix.st_ino));
            std::error_code ignored;
            for (const fs::directory_entry& entry : fs::directory_iterator("/tmp", ignored)) {
                const std::string folder = entry.path().filename();
                if (folder.rfind("wine-", 0) != 0 && folder.rfind(".wine-", 0) != 0) continue;
                fs::remove_all(entry.path() / name, ignored);
                fs::remove(entry.path(), ignored);  // only when empty
            }
        }
    }
    if (!path_.empty()) {
        std::error_code error;
        fs::remove_all(path_, error);
        if (error) std::fprintf(stderr, "could not remove %s: %s\n", path_.c_str(), error.message().c_str());
    }
}

// The server is stopped only after reg add has succeeded, and waited for, so that the next wine
// process starts a new one instead of joining the old.
std::string WinePrefix::setRegistry(const std::string& key, const std::string& name,
                                    const std::string& type, const std::string& data) {
    Process add(OSTREL_WINE, {"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f"}, "", environment_);
    const std::optional<int> added = add.waitExit(60);
    if (added != std::optional<int>(0)) return "reg add " + key + " " + name + " failed:\n" + add.output();
    // -k exits with 1 when nothing was left running, which is as good.
    Process end(OSTREL_WINESERVER, {"-k"}, "", environment_);
    // Any exit code will do here; only running past the 30 seconds counts as failure.
    if (!end.waitExit(30)) return "wineserver -k does not end:\n" + end.output();
    Process gone(OSTREL_WINESERVER, {"-w"}, "", environment_);
    if (gone.waitExit(30) != std::optional<int>(0)) return "the prefix's wine server does not end:\n" + gone.output();
    return "";
}

WindowsFolder::WindowsFolder(const std::string& folderName)
    : ProgramFolder(folderName, OSTREL_WINDOWS_PROGRAM) {}

std::string wineProgram() {
    return OSTREL_WINE;
}

std::string probeProgram() {
    return OSTREL_PROBE;
}

std::vector<std::string> throughProbe(const std::string& program,
                                      const std::vector<std::string>& arguments) {
    // Wine maps drive Z: to the root of the file system, so program must be an absolute path:
    // "/tmp/a/b.exe" becomes "Z:\tmp\a\b.exe".
    std::string path = "Z:" + program;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::vector<std::string> command = {probeProgram(), "run", path};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::optional<int> windowsExitCode(Process& probe, double seconds) {
    if (!probe.waitExit(seconds)) return std::nullopt;
    const std::string said = probe.output();
    // The last match is taken because the probe prints its line after the program has ended, so an
    // earlier "exit=" in the output is passed over. The 5 below skips "exit=", and atoi stops at
    // the line's end.
    const size_t at = said.rfind("exit=");
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(said.c_str() + at + 5);
}

std::string ProbeAnswer::operator[](const std::string& name) const {
    // A name that was never printed and one printed with an empty value both give ""; look in
    // values to tell them apart.
    const auto found = values.find(name);
    return found == values.end() || found->second.empty() ? "" : found->second.front();
}

// The request is split at white space with no quoting, so a single argument cannot contain a
// blank.
ProbeAnswer probe(const WinePrefix& prefix, const std::string& displayName,
                  const std::string& request) {
    std::vector<std::string> command = {probeProgram()};
    std::istringstream words(request);
    std::string word;
    while (words >> word) command.push_back(word);
    Process run(wineProgram(), command, displayName, prefix.environment());
    ProbeAnswer answer;
    answer.exitCode = run.waitExit(60);
    answer.output = run.output();
    std::istringstream lines(answer.output);
    std::string line;
    while (std::getline(lines, line)) {
        // The probe's text output ends its lines in "\r\n" and getline removes only the "\n"; a
        // leftover "\r" would spoil comparisons.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Splitting at the first "=" keeps later ones in the value: "title=a=b" is stored as "a=b"
        // under "title". Lines without a name are left out of values but remain in output.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        answer.values[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
    return answer;
}

// Numbers that are missing or unreadable leave their sides at 0, so "" gives an all-zero
// rectangle, not an error.
Rectangle parseRectangle(const std::string& text) {
    Rectangle r;
    std::istringstream numbers(text);
    numbers >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}
