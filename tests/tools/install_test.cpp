// The build around the program: the images copied beside it only when their sources change,
// `cmake --install` into a prefix of the test's own, and the Debian package `cpack -G DEB` makes,
// installed by dpkg into a root of the test's own. Each installed program is started from
// another folder under Xvfb: it must find its images and draw the scene.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "window_manager.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;

const std::string source = OSTREL_SOURCE_DIR;
const std::string build = OSTREL_BINARY_DIR;
const std::string cmake = OSTREL_CMAKE;
const std::string cpack = OSTREL_CPACK;

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of the test's own, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        char pattern[] = "/tmp/ostrel-install-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs a command to its end; its output, and a failure of the test if it does not exit with 0.
std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                double seconds = 120) {
    Process process(executable, arguments, "");
    const std::optional<int> status = process.waitExit(seconds);
    std::string shown = executable;
    for (const std::string& argument : arguments) shown += " " + argument;
    EXPECT_EQ(status, std::optional<int>(0)) << shown << "\n" << process.output();
    return process.output();
}

// Starts the installed command from another folder, with the test's images put in place of the
// installed ones, and checks that it finds them and draws the scene.
void expectRunsFromAnotherFolder(const std::string& command, const std::string& imageFolder) {
    writeFile(imageFolder + "/vurn.tga", encodeTga(frameBase()));
    writeFile(imageFolder + "/rockchecker.tga", encodeTga(frameOverlay()));
    VirtualScreen screen(240, 320);
    ASSERT_TRUE(screen.ok());
    Process program("/bin/sh", {"-c", "cd / && exec '" + command + "'"}, screen.name());
    const std::optional<Window> window = waitForWindowOfClass(screen.display(), "GLUT|ES", 30);
    ASSERT_TRUE(window) << program.output();
    std::string report;
    EXPECT_GE(waitForScene(screen.display(), *window, 240, 320, 10, &report), 0) << report;
    pressKey(screen.display(), XK_Up);
    EXPECT_EQ(program.waitExit(30), std::optional<int>(0)) << program.output();
}

// The same on a Wayland compositor with no X display, where the program loads its Wayland
// toolkit from the folder it was installed to.
void expectRunsOnWaylandFromAnotherFolder(const std::string& command) {
    VirtualScreen screen(screenWidthFor(windowManagerKind("weston"), 240), 320);
    ASSERT_TRUE(screen.ok());
    WindowManagerSettings settings;
    settings.xwayland = false;
    WindowManager weston(windowManagerKind("weston"), screen, 240, 320, settings);
    ASSERT_TRUE(weston.ok()) << "weston did not start:\n" << weston.problem();
    Process program("/bin/sh", {"-c", "cd / && exec '" + command + "'"}, "", weston.waylandEnvironment());
    std::string report;
    EXPECT_GE(waitForScene(screen.display(), DefaultRootWindow(screen.display()), 240, 320, 30, &report), 0)
        << report << "\nthe program said:\n" << program.output();
    pressKey(screen.display(), XK_Up);
    EXPECT_EQ(program.waitExit(30), std::optional<int>(0)) << program.output();
}

// The keys of a desktop entry's main group, as a launcher reads them.
std::map<std::string, std::string> desktopEntryKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line, group;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            group = line;
        } else if (group == "[Desktop Entry]" && line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

// What makes a launcher list the entry and start the program as a window of its own, with the
// program's icon: the keys it reads, with the value each must have (empty: must be absent or
// false, since it would hide the entry).
// exec: the Exec value, which names the installed command by its full path, as a launcher's PATH
// need not hold it.
void expectLauncherEntry(const std::string& path, const std::string& exec) {
    const std::map<std::string, std::string> keys = desktopEntryKeys(path);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Type", "Application"}, {"Name", "Ostrel"}, {"Exec", exec}, {"Icon", "ostrel"},
        {"Terminal", "false"},   {"NoDisplay", ""},  {"Hidden", ""},     {"TryExec", ""},
        {"OnlyShowIn", ""},      {"NotShowIn", ""},
    };
    for (const auto& [key, value] : expected) {
        const auto found = keys.find(key);
        if (value.empty()) {
            EXPECT_TRUE(found == keys.end() || found->second == "false")
                << path << ": " << key << "=" << found->second;
        } else {
            EXPECT_TRUE(found != keys.end() && found->second == value)
                << path << ": expected " << key << "=" << value << ", found "
                << (found == keys.end() ? "no " + key : key + "=" + found->second);
        }
    }
}

// What an installed tree must hold under its prefix; installedAs: the prefix the installed files
// name, where it differs (a package's tree unpacked elsewhere).
void expectInstalledTree(const std::string& prefix, std::string installedAs = "") {
    if (installedAs.empty()) installedAs = prefix;
    const std::string folder = prefix + "/lib/ostrel";
    EXPECT_TRUE(fs::is_regular_file(folder + "/ostrel"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/wayland/ostrel-wayland.so"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/kms/ostrel-kms.so"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/systemd/system/ostrel-kiosk.service"));
    for (const char* image : {"vurn.tga", "rockchecker.tga"}) {
        SCOPED_TRACE(image);
        EXPECT_EQ(readFile(folder + "/" + image), readFile(source + "/data/" + image));
    }
    EXPECT_TRUE(fs::is_symlink(prefix + "/bin/ostrel"));
    EXPECT_TRUE(fs::equivalent(prefix + "/bin/ostrel", folder + "/ostrel"));

    const std::string entry = prefix + "/share/applications/ostrel.desktop";
    run("/usr/bin/desktop-file-validate", {entry});
    // A path with a space is quoted, as the desktop entry format asks.
    const std::string command = installedAs + "/bin/ostrel";
    expectLauncherEntry(entry, command.find(' ') == std::string::npos ? command : "\"" + command + "\"");
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/man/man1/ostrel.1.gz"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/doc/ostrel/copyright"));
    for (const char* side : {"48", "128"}) {
        SCOPED_TRACE(std::string("icon ") + side);
        const std::string icon = prefix + "/share/icons/hicolor/" + side + "x" + side + "/apps/ostrel.png";
        EXPECT_EQ(run("/usr/bin/identify", {"-format", "%m %w %h", icon}),
                  std::string("PNG ") + side + " " + side);
    }
}

TEST(Build, CopiesAnImageOnlyWhenItsSourceChanges) {
    // A checkout of the test's own whose data/ it may change: the sources linked, data/ copied.
    TemporaryFolder work;
    const std::string tree = work.path() + "/source";
    fs::create_directory(tree);
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename();
        if (name == "data") {
            fs::copy(entry.path(), tree + "/data", fs::copy_options::recursive);
        } else if (name.rfind("build", 0) != 0 && name != ".git") {
            fs::create_symlink(entry.path(), tree + "/" + name);
        }
    }
    const std::string tested = work.path() + "/build";
    run(cmake, {"-S", tree, "-B", tested, "-G", "Ninja", "-DOSTREL_TESTS=OFF"});
    run(cmake, {"--build", tested, "--target", "ostrel_images"});
    const std::string copy = tested + "/vurn.tga";
    ASSERT_EQ(readFile(copy), readFile(tree + "/data/vurn.tga"));

    // A picture of the user's own beside the built program stays through later builds...
    const std::vector<uint8_t> own = encodeTga(frameBase());
    writeFile(copy, own);
    run(cmake, {"--build", tested, "--target", "ostrel_images"});
    EXPECT_EQ(readFile(copy), own) << "a build put the shipped image back";

    // ...until the source in data/ changes.
    std::vector<uint8_t> changed = readFile(tree + "/data/vurn.tga");
    changed.back() ^= 0xFF;
    writeFile(tree + "/data/vurn.tga", changed);
    run(cmake, {"--build", tested, "--target", "ostrel_images"});
    EXPECT_EQ(readFile(copy), changed) << "a changed source was not copied";
}

TEST(Install, RefusesAHalfBuiltFolderBeforeCopyingAnything) {
    // A build folder where only the program was built, as a run of the program alone leaves one.
    TemporaryFolder work;
    const std::string tested = work.path() + "/build";
    run(cmake, {"-S", source, "-B", tested, "-G", "Ninja", "-DOSTREL_TESTS=OFF"});
    run(cmake, {"--build", tested, "--target", "ostrel"});
    const std::string prefix = work.path() + "/prefix";
    Process install(cmake, {"--install", tested, "--prefix", prefix}, "");
    const std::optional<int> status = install.waitExit(120);
    ASSERT_TRUE(status) << install.output();
    EXPECT_NE(*status, 0) << install.output();
    // CMake wraps its messages' lines.
    std::string said;
    for (const char c : install.output()) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            said += c;
        } else if (!said.empty() && said.back() != ' ') {
            said += ' ';
        }
    }
    EXPECT_NE(said.find("Build everything first: cmake --build " + tested), std::string::npos)
        << install.output();
    EXPECT_FALSE(fs::exists(prefix)) << "an install stopped half-way left " << prefix;
}

TEST(Install, PutsTheProgramItsImagesACommandADesktopEntryAndIcons) {
    // A prefix of the user's own, with a space in its path, far from any launcher's PATH.
    TemporaryFolder folder;
    const std::string prefix = folder.path() + "/my apps";
    run(cmake, {"--install", build, "--prefix", prefix});
    expectInstalledTree(prefix);
    expectRunsFromAnotherFolder(prefix + "/bin/ostrel", prefix + "/lib/ostrel");
    expectRunsOnWaylandFromAnotherFolder(prefix + "/bin/ostrel");
}

TEST(Install, MakesADebianPackageThatDpkgInstalls) {
    TemporaryFolder work;
    const std::string packages = work.path() + "/packages";
    run(cpack, {"--config", build + "/CPackConfig.cmake", "-G", "DEB", "-B", packages});
    std::string deb;
    for (const auto& entry : fs::directory_iterator(packages)) {
        if (entry.path().extension() == ".deb") deb = entry.path();
    }
    ASSERT_FALSE(deb.empty()) << "no .deb in " << packages;

    const std::string info = run("/usr/bin/dpkg-deb", {"-I", deb});
    for (const char* field : {"Package: ostrel\n", "Version: ", "Architecture: ", "Maintainer: ",
                              "Section: graphics\n", "Description: "}) {
        EXPECT_NE(info.find(field), std::string::npos) << field << " in\n" << info;
    }
    // The libraries the program and its Wayland toolkit link, those it loads when it starts its
    // toolkit (freeglut, GLX, OpenGL ES) and the two it loads by name, and the font its boxes need.
    for (const char* needed : {"libglut", "libglx0", "libgles1", "libx11-6", "libwayland-client0",
                               "libwayland-egl1", "libegl1", "libxkbcommon0", "libsdl2-2.0-0",
                               "libdrm2", "libgbm1", "libinput10",
                               "libgl1-mesa-dri", "xfonts-75dpi | xfonts-100dpi | fonts-urw-base35"}) {
        EXPECT_NE(info.find(needed, info.find("Depends: ")), std::string::npos) << needed << " in\n" << info;
    }
    const std::string contents = run("/usr/bin/dpkg-deb", {"-c", deb});
    for (const char* file : {"./usr/bin/ostrel -> ../lib/ostrel/ostrel", "./usr/lib/ostrel/ostrel\n",
                             "./usr/lib/ostrel/wayland/ostrel-wayland.so\n",
                             "./usr/lib/ostrel/kms/ostrel-kms.so\n",
                             "./usr/lib/systemd/system/ostrel-kiosk.service\n",
                             "./usr/lib/ostrel/vurn.tga\n", "./usr/lib/ostrel/rockchecker.tga\n",
                             "./usr/share/applications/ostrel.desktop\n",
                             "./usr/share/icons/hicolor/48x48/apps/ostrel.png\n",
                             "./usr/share/icons/hicolor/128x128/apps/ostrel.png\n",
                             "./usr/share/man/man1/ostrel.1.gz\n", "./usr/share/doc/ostrel/copyright\n",
                             "./usr/share/doc/ostrel/changelog.gz\n"}) {
        EXPECT_NE(contents.find(file), std::string::npos) << file << " in\n" << contents;
    }

    // As Debian wants a package: lintian finds no error and warns of nothing (the overrides it
    // ships say why for what they keep).
    Process lintian("lintian", {"--fail-on", "error,warning", "--tag-display-limit", "0", deb}, "",
                    {"TMPDIR=" + work.path()});
    EXPECT_EQ(lintian.waitExit(240), std::optional<int>(0)) << lintian.output();

    // dpkg installs it into a root of the test's own, its dependencies checked against the
    // packages installed on this machine, whose record it reads from a copy.
    const std::string root = work.path() + "/root";
    const std::string admin = work.path() + "/dpkg";
    fs::create_directories(root);
    fs::create_directories(admin + "/updates");
    fs::create_directories(admin + "/info");
    fs::copy_file("/var/lib/dpkg/status", admin + "/status");
    run("/usr/bin/dpkg", {"--root=" + root, "--admindir=" + admin, "--force-not-root",
                          "--log=/dev/null", "--install", deb});
    expectInstalledTree(root + "/usr", "/usr");
    expectRunsFromAnotherFolder(root + "/usr/bin/ostrel", root + "/usr/lib/ostrel");
    expectRunsOnWaylandFromAnotherFolder(root + "/usr/bin/ostrel");
}

}  // namespace
