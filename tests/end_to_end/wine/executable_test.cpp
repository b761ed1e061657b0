// What the Windows executable carries besides its code, as Windows reads it: the manifest, the
// version information and the icon, which is the icon the Linux build makes from the same images
// and the one the program's window shows.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scene_reference.h"
#include "wine_session.h"
#include "x_session.h"

#if !defined(OSTREL_LINUX_ICON_48)
#error "the Linux build's 48 x 48 icon must be named"
#endif

namespace {

// The executable's path as a Windows program names it: wine shows the root as drive Z:.
std::string windowsPath(const std::string& path) {
    std::string converted = "Z:" + path;
    for (char& c : converted) {
        if (c == '/') c = '\\';
    }
    return converted;
}

// The Linux build's 48 x 48 icon as RGB rows top first, decoded by ImageMagick.
std::vector<uint8_t> linuxIcon() {
    Process decode("/usr/bin/convert", {OSTREL_LINUX_ICON_48, "-depth", "8", "rgb:-"}, "");
    EXPECT_EQ(decode.waitExit(60), std::optional<int>(0)) << decode.output();
    const std::string bytes = decode.output();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Compares RGB pictures of side x side; the first few differences, expected and observed at
// (x, y), in *report.
bool samePicture(int side, const std::vector<uint8_t>& expected, const std::vector<uint8_t>& observed,
                 std::string* report) {
    if (expected.size() != static_cast<size_t>(side * side * 3) || observed.size() != expected.size()) {
        *report = "sizes differ: expected " + std::to_string(expected.size()) + " bytes, observed " +
                  std::to_string(observed.size());
        return false;
    }
    int differences = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const size_t at = (static_cast<size_t>(y) * side + x) * 3;
            bool close = true;
            for (int c = 0; c < 3; ++c) close = close && std::abs(expected[at + c] - observed[at + c]) <= 1;
            if (close) continue;
            if (++differences <= 5) {
                char line[128];
                std::snprintf(line, sizeof line, "at (%d, %d) expected %d %d %d, observed %d %d %d\n", x, y,
                              expected[at], expected[at + 1], expected[at + 2], observed[at], observed[at + 1],
                              observed[at + 2]);
                *report += line;
            }
        }
    }
    if (differences > 0) *report += std::to_string(differences) + " pixels differ\n";
    return differences == 0;
}

std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

// The side x side picture among a window's _NET_WM_ICON pictures (width, height, then ARGB
// pixels each), as RGB; empty when there is none of that side.
std::vector<uint8_t> windowIcon(Display* display, Window window, int side) {
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<uint8_t> rgb;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != Success || data == nullptr) {
        return rgb;
    }
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);  // 32-bit items as longs
    for (unsigned long at = 0; at + 2 <= count;) {
        const unsigned long width = values[at], height = values[at + 1];
        if (width * height > count - at - 2) break;
        if (width == static_cast<unsigned long>(side) && height == static_cast<unsigned long>(side)) {
            for (unsigned long i = 0; i < width * height; ++i) {
                const unsigned long argb = values[at + 2 + i];
                rgb.insert(rgb.end(), {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                       static_cast<uint8_t>(argb)});
            }
            break;
        }
        at += 2 + width * height;
    }
    XFree(data);
    return rgb;
}

TEST(WindowsExecutable, CarriesItsManifestVersionAndTheProgramsIcon) {
    VirtualScreen screen(240, 320);
    ASSERT_TRUE(screen.ok()) << "no Xvfb:\n" << screen.problem();
    WinePrefix prefix;
    ASSERT_TRUE(prefix.ok()) << prefix.problem();
    WindowsFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    const ProbeAnswer resources = probe(prefix, screen.name(), "resources " + windowsPath(folder.program()));
    ASSERT_EQ(resources.exitCode, std::optional<int>(0)) << resources.output;

    const std::string manifest = resources["manifest"];
    for (const char* part : {
             // Its pixels are the screen's, on every monitor.
             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>",
             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
             // Made for Windows 10 and 11, 8.1, 8 and 7.
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
             "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",
             "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",
             "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << "the manifest lacks " << part << "\n" << manifest;
    }
    EXPECT_EQ(resources["file-version"], "1.0.0.0");
    EXPECT_EQ(resources["ProductName"], "Ostrel");
    EXPECT_EQ(resources["FileVersion"], "1.0.0");
    EXPECT_EQ(resources["OriginalFilename"], "ostrel.exe");
    const auto icons = resources.values.find("icon");
    ASSERT_NE(icons, resources.values.end()) << "no icon\n" << resources.output;
    EXPECT_EQ(icons->second, (std::vector<std::string>{"16 16", "24 24", "32 32", "48 48"}));

    std::string report;
    EXPECT_TRUE(samePicture(48, linuxIcon(), fromHex(resources["icon48-pixels"]), &report))
        << "the executable's icon is not the program's:\n" << report;

    // The window shows it: wine hands the window class's icon to X as _NET_WM_ICON, at the
    // system's icon size, 32 x 32 at 100 %.
    Process program(wineProgram(), throughProbe(folder.program()), screen.name(), prefix.environment());
    const std::optional<Window> window = waitForWindowTitled(screen.display(), "Ostrel", 60);
    ASSERT_TRUE(window) << program.output();
    report.clear();
    std::vector<uint8_t> shown;
    waitUntil(20, [&] {
        shown = windowIcon(screen.display(), *window, 32);
        return !shown.empty();
    });
    EXPECT_TRUE(samePicture(32, fromHex(resources["icon32-pixels"]), shown, &report))
        << "the window's icon is not the program's:\n" << report;
    EXPECT_EQ(probe(prefix, screen.name(), "close").exitCode, std::optional<int>(0));
    EXPECT_EQ(windowsExitCode(program, 30), std::optional<int>(0)) << program.output();
}

}  // namespace
