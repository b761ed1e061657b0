// The toolkit under a small compositor of the test's own, for what no compositor from Debian does
// here: real wl_touch events (a tap opens the menu at the tap, grabbed with the tap's serial and
// drawn at the output's scale, and a tap on "Quit" ends the program with 0), a fractional scale
// (none of them offers wp_fractional_scale_v1), and a configure that takes full screen away from
// the active window. The window's buffer is the output's pixels, and shows the scene at that size.
#include <gtest/gtest.h>

#include <signal.h>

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

// Starts the program and waits for its window's second frame (the first is the black one the
// window is created with).
void startAndWaitForFrames(TouchCompositor& compositor, Process& program) {
    ASSERT_TRUE(compositor.serveUntil(20, [&] {
        return !program.running() || (compositor.toplevel() != nullptr && compositor.toplevel()->frames >= 2);
    })) << program.output();
    ASSERT_TRUE(program.running()) << program.output();
}

// At a scale of 1.5 the buffer has 1.5 times the window's size in pixels, shown at the window's
// size through the viewport, and the scene is drawn at that size; the menu likewise.
TEST(WaylandTouch, FractionalScaleGivesTheBufferThePanelsPixels) {
    const int fractional = 180;  // 1.5, in 120ths
    TouchCompositor compositor(logicalWidth, logicalHeight, 2, fractional);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(folder.program(), {}, "", compositor.clientEnvironment());
    startAndWaitForFrames(compositor, program);
    // A frame drawn after the scale came.
    const int frames = compositor.toplevel()->frames;
    compositor.serveUntil(5, [&] { return compositor.toplevel()->frames > frames + 1; });
    const SurfaceSeen& window = *compositor.toplevel();
    EXPECT_EQ(window.bufferWidth, logicalWidth * fractional / 120);
    EXPECT_EQ(window.bufferHeight, logicalHeight * fractional / 120);
    EXPECT_EQ(window.bufferScale, 1);
    EXPECT_EQ(window.viewportWidth, logicalWidth);
    EXPECT_EQ(window.viewportHeight, logicalHeight);
    std::string report;
    EXPECT_GE(sceneOffset(window, &report), 0) << report;

    ASSERT_NE(compositor.tap("toplevel", 30, 40), 0u);
    ASSERT_TRUE(compositor.serveUntil(10, [&] {
        return compositor.popup() != nullptr && compositor.popup()->frames > 0;
    })) << "no menu";
    const SurfaceSeen& menu = *compositor.popup();
    EXPECT_EQ(menu.bufferWidth, (menu.width * fractional + 60) / 120);
    EXPECT_EQ(menu.bufferHeight, (menu.height * fractional + 60) / 120);
    EXPECT_EQ(menu.viewportWidth, menu.width);
    EXPECT_EQ(menu.viewportHeight, menu.height);
    program.signal(SIGTERM);
    compositor.serveUntil(10, [&] { return program.waitExit(0).has_value(); });
}

// Full screen is asked for at creation, and again whenever the window is made active without it
// (a compositor that took it away when another window was focused); not while it is inactive.
TEST(WaylandTouch, FullScreenIsAskedForAgainOnEveryActivation) {
    TouchCompositor compositor(logicalWidth, logicalHeight, 1);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(folder.program(), {}, "", compositor.clientEnvironment());
    startAndWaitForFrames(compositor, program);
    EXPECT_EQ(compositor.toplevel()->fullScreenRequests, 1);

    compositor.configureToplevel(false, false);
    compositor.serveUntil(0.5, [] { return false; });
    EXPECT_EQ(compositor.toplevel()->fullScreenRequests, 1) << "asked while inactive";

    for (int activation = 1; activation <= 2; ++activation) {
        compositor.configureToplevel(false, true);
        EXPECT_TRUE(compositor.serveUntil(5, [&] {
            return compositor.toplevel()->fullScreenRequests == 1 + activation;
        })) << "activation " << activation << ": " << compositor.toplevel()->fullScreenRequests
            << " requests";
    }
    compositor.configureToplevel(true, true);
    compositor.serveUntil(0.5, [] { return false; });
    EXPECT_EQ(compositor.toplevel()->fullScreenRequests, 3) << "asked while full screen";
    EXPECT_TRUE(program.running()) << program.output();
    program.signal(SIGTERM);
    compositor.serveUntil(10, [&] { return program.waitExit(0).has_value(); });
}

}  // namespace
