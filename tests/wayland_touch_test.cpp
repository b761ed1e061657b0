// The toolkit's touch handling, with real wl_touch events from a small compositor of the test's
// own (no compositor from Debian sends touch here): a tap opens the menu at the tap, grabbed with
// the tap's serial and drawn at the output's scale, and a tap on "Quit" ends the program with 0.
// The window's buffer is the output's pixels, and shows the scene at that size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "program_copy.h"
#include "scene_reference.h"
#include "scroll_cycle.h"
#include "touch_compositor.h"

namespace {

const int logicalWidth = 240;
const int logicalHeight = 320;
const int scale = 2;

// The buffer as glReadPixels would give it: RGBA, rows bottom first.
std::vector<uint8_t> asFrame(const SurfaceSeen& seen) {
    std::vector<uint8_t> frame;
    frame.reserve(seen.pixels.size() * 4);
    for (int y = seen.bufferHeight - 1; y >= 0; --y) {
        for (int x = 0; x < seen.bufferWidth; ++x) {
            const uint32_t p = seen.pixels[static_cast<size_t>(y) * seen.bufferWidth + x];
            frame.insert(frame.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                       static_cast<uint8_t>(p), 255});
        }
    }
    return frame;
}

// The offset of the scroll cycle whose reference the frame matches; -1, with the closest
// frame's differences in *report, when none does.
int sceneOffset(const SurfaceSeen& seen, std::string* report) {
    const std::vector<uint8_t> frame = asFrame(seen);
    const std::vector<float> offsets = scrollCycle();
    for (size_t i = 0; i < offsets.size(); ++i) {
        const std::string differences = compareFrame(frame, frameBase(), frameOverlay(), offsets[i],
                                                     seen.bufferWidth, seen.bufferHeight, 7);
        if (differences.empty()) return static_cast<int>(i);
        if (i == 0) *report = differences;
    }
    return -1;
}

TEST(WaylandTouch, TapOpensTheMenuAtTheTapAndATapOnQuitQuits) {
    TouchCompositor compositor(logicalWidth, logicalHeight, scale);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(folder.program(), {}, "", compositor.clientEnvironment());

    ASSERT_TRUE(compositor.serveUntil(20, [&] {
        return !program.running() || (compositor.toplevel() != nullptr && compositor.toplevel()->frames >= 2);
    }));
    ASSERT_TRUE(program.running()) << program.output();
    const SurfaceSeen& window = *compositor.toplevel();
    EXPECT_EQ(window.bufferWidth, logicalWidth * scale);
    EXPECT_EQ(window.bufferHeight, logicalHeight * scale);
    EXPECT_EQ(window.bufferScale, scale);
    std::string report;
    EXPECT_GE(sceneOffset(window, &report), 0) << report;

    const uint32_t serial = compositor.tap("toplevel", 50, 70);
    ASSERT_NE(serial, 0u) << "the program asked for no touch";
    ASSERT_TRUE(compositor.serveUntil(10, [&] {
        return !program.running() || (compositor.popup() != nullptr && compositor.popup()->frames > 0);
    })) << "no menu";
    ASSERT_TRUE(program.running()) << "the tap that opened the menu chose from it";
    const SurfaceSeen& menu = *compositor.popup();
    EXPECT_EQ(menu.anchorX, 50);
    EXPECT_EQ(menu.anchorY, 70);
    EXPECT_EQ(menu.grabSerial, serial);
    EXPECT_GE(menu.height, 40) << "an entry too small for a finger";
    EXPECT_EQ(menu.bufferScale, scale);
    EXPECT_EQ(menu.bufferWidth, menu.width * scale);
    EXPECT_EQ(menu.bufferHeight, menu.height * scale);
    int ink = 0;
    for (uint32_t p : menu.pixels) ink += (p & 0xFFFFFF) == 0;
    EXPECT_GE(ink, 40 * scale * scale) << "no label";

    ASSERT_NE(compositor.tap("popup", menu.width / 2.0, menu.height / 2.0), 0u);
    std::optional<int> code;
    compositor.serveUntil(10, [&] {
        code = program.waitExit(0);
        return code.has_value();
    });
    EXPECT_EQ(code, std::optional<int>(0)) << program.output();
    EXPECT_EQ(sanitizerReport(program.output()), "");
}

}  // namespace
