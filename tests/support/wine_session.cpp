#include "wine_session.h"

#include <signal.h>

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

std::string makeTemporaryFolder(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

}  // namespace

WinePrefix::WinePrefix() {
    const fs::path from = OSTREL_WINE_TEMPLATE;
    std::error_code error;
    if (!fs::is_regular_file(from / "system.reg", error)) {
        problem_ = "no wine prefix at " + from.string() + " (made by the wine_prefix test)";
        return;
    }
    path_ = makeTemporaryFolder("ostrel-wine");
    const fs::path to = fs::path(path_) / "prefix";
    // Below the top the prefix holds Windows' system files, which wine only reads: linked. The
    // registry files at the top are rewritten by the prefix's server: copied.
    fs::create_directory(to, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory()) {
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
    environment_ = {"WINEPREFIX=" + to.string(), "WINEDEBUG=-all",
                    "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=C.UTF-8"};
}

WinePrefix::~WinePrefix() {
    if (!environment_.empty()) {
        Process end(OSTREL_WINESERVER, {"-k"}, "", environment_);
        end.waitExit(30);
    }
    if (!path_.empty()) {
        std::error_code error;
        fs::remove_all(path_, error);
        if (error) std::fprintf(stderr, "could not remove %s: %s\n", path_.c_str(), error.message().c_str());
    }
}

std::string WinePrefix::setRegistry(const std::string& key, const std::string& name,
                                    const std::string& type, const std::string& data) {
    Process add(OSTREL_WINE, {"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f"}, "", environment_);
    const std::optional<int> added = add.waitExit(60);
    if (added != std::optional<int>(0)) return "reg add " + key + " " + name + " failed:\n" + add.output();
    // -k exits with 1 when nothing was left running, which is as good.
    Process end(OSTREL_WINESERVER, {"-k"}, "", environment_);
    if (!end.waitExit(30)) return "wineserver -k does not end:\n" + end.output();
    Process gone(OSTREL_WINESERVER, {"-w"}, "", environment_);
    if (gone.waitExit(30) != std::optional<int>(0)) return "the prefix's wine server does not end:\n" + gone.output();
    return "";
}

WindowsFolder::WindowsFolder(const std::string& folderName)
    : ProgramFolder(folderName, OSTREL_WINDOWS_PROGRAM) {}

ScreenWithoutGl::ScreenWithoutGl(int width, int height) {
    // Xvfb picks a free display number and writes it to its output (-displayfd 1) once it
    // accepts connections.
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = std::make_unique<Process>(
        OSTREL_XVFB,
        std::vector<std::string>{"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp",
                                 "-noreset", "-extension", "GLX"},
        "");
    std::string number;
    waitUntil(20, [&] {
        std::istringstream lines(server_->output());
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) number = line;
        }
        return !number.empty() || !server_->running();
    });
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
}

ScreenWithoutGl::~ScreenWithoutGl() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ && server_->running()) {
        // Asked to end, the server removes its lock and socket; the process's own end kills.
        kill(server_->pid(), SIGTERM);
        server_->waitExit(10);
    }
}

std::string wineProgram() {
    return OSTREL_WINE;
}

std::string probeProgram() {
    return OSTREL_PROBE;
}

std::string ProbeAnswer::operator[](const std::string& name) const {
    const auto found = values.find(name);
    return found == values.end() || found->second.empty() ? "" : found->second.front();
}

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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        answer.values[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
    return answer;
}

Rectangle parseRectangle(const std::string& text) {
    Rectangle r;
    std::istringstream numbers(text);
    numbers >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}
