// The choice of window system, case by case: what each environment a start may meet makes the
// program take, and why it says it took it. The compositors here are real sockets a connect
// reaches, as the choice asks them; the toolkit's module is the file the choice looks for beside
// the program (this test's executable).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tga_files.h"
#include "window_system.h"

namespace {

enum class Named { unset, empty, relative, absolute, none };

struct Case {
    const char* name;
    Named waylandDisplay;   // WAYLAND_DISPLAY: unset (wayland-0), empty, a name, a path
    bool socketAnswers;     // a compositor listens at that place; false: a socket file, nobody
    const char* handedOver; // WAYLAND_SOCKET: nullptr unset, "fd" a connected socket, or a text
    bool displayNamed;      // DISPLAY
    bool toolkitBeside;     // wayland/ostrel-wayland.so beside the program
    bool eglFindsNoDriver;  // the compositor answers, but no OpenGL ES context can be made on it
    const char* expected;   // the window system taken
    const char* said;       // part of why
    bool passedOver;        // one was here but unusable, which the user is told
};

// name, WAYLAND_DISPLAY, answers, WAYLAND_SOCKET, DISPLAY, toolkit, no EGL, taken, why, told
const Case cases[] = {
    {"NoCompositorAnywhere", Named::none, false, nullptr, true, true, false, "X11",
     "no compositor's socket at", false},
    // With neither, the console's display, the last of the list, is taken whatever it says; its
    // toolkit then says what it found.
    {"NeitherCompositorNorDisplay", Named::none, false, nullptr, false, true, false, "KMS",
     "X11: no DISPLAY is named", false},
    {"UnsetFindsWayland0", Named::unset, true, nullptr, true, true, false, "Wayland",
     "a compositor answers at", false},
    {"UnsetAndWayland0Dead", Named::unset, false, nullptr, true, true, false, "X11",
     "no compositor answers at", false},
    {"EmptyAsksForX11", Named::empty, true, nullptr, true, true, false, "X11",
     "WAYLAND_DISPLAY is empty", false},
    {"RelativeInTheRuntimeFolder", Named::relative, true, nullptr, true, true, false, "Wayland",
     "a compositor answers at", false},
    {"AbsolutePath", Named::absolute, true, nullptr, true, true, false, "Wayland",
     "a compositor answers at", false},
    {"AbsolutePathNobodyListens", Named::absolute, false, nullptr, true, true, false, "X11",
     "no compositor answers at", false},
    {"SocketHandedOver", Named::none, false, "fd", true, true, false, "Wayland",
     "WAYLAND_SOCKET handed over", false},
    {"SocketHandedOverNotANumber", Named::none, false, "3x", true, true, false, "X11",
     "no compositor's socket at", false},
    {"ToolkitMissingWithDisplay", Named::unset, true, nullptr, true, false, false, "X11",
     "is not beside the program", true},
    {"ToolkitMissingWithoutDisplay", Named::unset, true, nullptr, false, false, false, "Wayland",
     "a compositor answers at", false},
    // The choice asks for no context: that would load EGL at every start, a second start's
    // included. The toolkit's fatal error says what is missing once the window is made.
    {"AnswersButCannotMakeAContext", Named::unset, true, nullptr, true, true, true, "Wayland",
     "a compositor answers at", false},
};

// Everything the choice reads, as it was before the test.
const char* const variables[] = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "DISPLAY",
                                 "__EGL_VENDOR_LIBRARY_FILENAMES"};

// A socket at that path: listening (a compositor that answers a connect), or a socket file
// whose listener is gone.
int socketAt(const std::string& path, bool listening) {
    sockaddr_un where;
    std::memset(&where, 0, sizeof where);
    where.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof where.sun_path) return -1;
    std::memcpy(where.sun_path, path.c_str(), path.size() + 1);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return -1;
    if (bind(server, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        (listening && listen(server, 4) != 0)) {
        close(server);
        return -1;
    }
    if (!listening) {
        close(server);
        return -2;  // the file stays, nobody behind it
    }
    return server;
}

class WindowSystemChoice : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved.push_back(value != nullptr ? std::string(value) : std::string());
            wasSet.push_back(value != nullptr);
        }
        folder = programFolder() + "choice";
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(std::filesystem::create_directories(folder + "/runtime"));
        std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
        toolkit = programFolder() + "wayland/ostrel-wayland.so";
        ASSERT_FALSE(std::filesystem::exists(toolkit)) << "a toolkit beside the test already";
    }

    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i) {
            if (wasSet[i]) {
                setenv(variables[i], saved[i].c_str(), 1);
            } else {
                unsetenv(variables[i]);
            }
        }
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(programFolder() + "wayland");
    }

    std::vector<std::string> saved;
    std::vector<bool> wasSet;
    std::string folder, toolkit;
};

TEST_F(WindowSystemChoice, TakesWhatEachEnvironmentAllows) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const char* name : variables) unsetenv(name);
        const std::string runtime = folder + "/runtime";
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (row.displayNamed) setenv("DISPLAY", ":97", 1);
        if (row.eglFindsNoDriver) setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json", 1);
        std::string socketPath;
        switch (row.waylandDisplay) {
        case Named::unset: socketPath = runtime + "/wayland-0"; break;
        case Named::empty:
            setenv("WAYLAND_DISPLAY", "", 1);
            socketPath = runtime + "/wayland-0";  // there, but not asked for
            break;
        case Named::relative:
            setenv("WAYLAND_DISPLAY", "compositor-of-the-test", 1);
            socketPath = runtime + "/compositor-of-the-test";
            break;
        case Named::absolute:
            socketPath = folder + "/absolute-compositor";
            setenv("WAYLAND_DISPLAY", socketPath.c_str(), 1);
            break;
        case Named::none: break;
        }
        int compositor = -1;
        if (!socketPath.empty()) {
            compositor = socketAt(socketPath, row.socketAnswers);
            if (compositor == -1) {
                ADD_FAILURE() << "cannot make the socket " << socketPath;
                continue;
            }
        }
        int handedOver[2] = {-1, -1};
        if (row.handedOver != nullptr && std::string(row.handedOver) == "fd") {
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, handedOver) != 0) {
                ADD_FAILURE() << "no socket pair";
                continue;
            }
            setenv("WAYLAND_SOCKET", std::to_string(handedOver[0]).c_str(), 1);
        } else if (row.handedOver != nullptr) {
            setenv("WAYLAND_SOCKET", row.handedOver, 1);
        }
        if (row.toolkitBeside) {
            std::filesystem::create_directories(programFolder() + "wayland");
            writeFile(toolkit, {0});
        } else {
            std::filesystem::remove(toolkit);
        }

        std::string why;
        bool passedOver = !row.passedOver;
        const WindowSystem& taken = chooseWindowSystem(&why, &passedOver);
        EXPECT_STREQ(taken.name, row.expected) << "why: " << why;
        EXPECT_NE(why.find(row.said), std::string::npos) << "why: " << why;
        EXPECT_EQ(passedOver, row.passedOver) << "why: " << why;
        // A socket handed over is taken as libwayland takes it: out of the environment, and
        // closed to the program's children.
        if (row.handedOver != nullptr) {
            EXPECT_EQ(std::getenv("WAYLAND_SOCKET"), nullptr) << "WAYLAND_SOCKET still set";
        }
        if (handedOver[0] >= 0) {
            EXPECT_NE(fcntl(handedOver[0], F_GETFD) & FD_CLOEXEC, 0) << "open to children";
            close(handedOver[1]);
        }
        if (compositor >= 0) close(compositor);
        if (!socketPath.empty()) std::filesystem::remove(socketPath);
    }
    // The last row's connection is let go by a choice that finds nothing.
    for (const char* name : variables) unsetenv(name);
    std::string why;
    EXPECT_STREQ(chooseWindowSystem(&why).name, "KMS") << why;
}

// The list is tried in order, and its last entry is taken whatever it says: the console's display
// (KMS), which says which DRM device has a screen, or that none has.
TEST(WindowSystems, WaylandFirstThenX11ThenTheConsole) {
    ASSERT_EQ(windowSystemCount, 3);
    EXPECT_EQ(windowSystems[0], &waylandWindowSystem);
    EXPECT_EQ(windowSystems[1], &x11WindowSystem);
    EXPECT_EQ(windowSystems[2], &kmsWindowSystem);
    // Only the program links the toolkits.
    EXPECT_EQ(x11WindowSystem.toolkit, nullptr);
    EXPECT_EQ(kmsWindowSystem.toolkit, nullptr);
}

}  // namespace
