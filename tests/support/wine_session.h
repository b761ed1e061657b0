// The Windows build under wine, for the end-to-end tests: a wine prefix of the test's own, a
// program folder holding ostrel.exe, and the probe, a Windows program of the tests' own that
// looks at windows through Win32 as any other Windows program would.
#ifndef OSTREL_TESTS_WINE_SESSION_H
#define OSTREL_TESTS_WINE_SESSION_H

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program_copy.h"
#include "x_session.h"
#include "tga_files.h"

class Process;

// A wine prefix of the test's own, so that its wine server, and with it every window that
// FindWindowW can see, belongs to this test alone. It is a copy of the prefix the test run made
// once (files linked, the registry copied), which spares each test wine's first start.
class WinePrefix {
public:
    WinePrefix();
    // Ends every wine process of the prefix (wineserver -k) and removes it.
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    // What a wine process of this prefix needs in its environment.
    const std::vector<std::string>& environment() const { return environment_; }
    // Sets a registry value (reg add KEY /v NAME /t TYPE /d DATA), then ends the prefix's wine
    // processes, so that the next start reads it (the desktop reads its settings once, when it
    // starts). The problem, or "" when it was set.
    std::string setRegistry(const std::string& key, const std::string& name, const std::string& type,
                            const std::string& data);

private:
    std::string path_;
    std::string problem_;
    std::vector<std::string> environment_;
};

// A program folder of the test's own holding a copy of ostrel.exe. The folder's name is UTF-8,
// as wine shows it to Windows.
class WindowsFolder : public ProgramFolder {
public:
    explicit WindowsFolder(const std::string& folderName = "ostrel");
};

// An Xvfb server without the GLX extension, with a connection of the test's own: wine can show
// windows there, but has no OpenGL for them.
class ScreenWithoutGl {
public:
    ScreenWithoutGl(int width, int height) : screen_(width, height, {"-extension", "GLX"}) {}

    bool ok() const { return screen_.ok(); }
    const std::string& problem() const { return screen_.problem(); }
    const std::string& name() const { return screen_.name(); }
    Display* display() const { return screen_.display(); }

private:
    VirtualScreen screen_;
};

// The wine launcher, and the probe's executable.
std::string wineProgram();
std::string probeProgram();

// What wine runs for the probe to start a Windows program (a path of this machine) and, once it
// has ended, print its exit code as Windows has it ("exit=N"): wine's server ends a process whose
// threads are all done with SIGKILL when it takes more than a second to go, so on a busy machine
// wine's own status for the program can be 137 where the program returned 0.
std::vector<std::string> throughProbe(const std::string& program,
                                      const std::vector<std::string>& arguments = {});
// The exit code that probe said, once it has ended within the time; nothing if it has not ended
// or could not say.
std::optional<int> windowsExitCode(Process& probe, double seconds);

// What one run of the probe printed: its exit code (nothing if it did not end), and each
// name's values in the order printed.
struct ProbeAnswer {
    std::optional<int> exitCode;
    std::map<std::string, std::vector<std::string>> values;
    std::string output;

    // The first value of name, or "" when there is none.
    std::string operator[](const std::string& name) const;
};

// request: the probe's words, separated by blanks ("window", "display 320x240").
ProbeAnswer probe(const WinePrefix& prefix, const std::string& displayName,
                  const std::string& request);

// A "left top right bottom" rectangle as the probe prints it.
struct Rectangle {
    int left = 0, top = 0, right = 0, bottom = 0;
};
Rectangle parseRectangle(const std::string& text);

#endif
