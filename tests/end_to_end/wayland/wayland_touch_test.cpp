// The toolkit under a small compositor of the test's own, for what no compositor from Debian does
// here: real wl_touch events (a tap opens the menu at the tap, grabbed with the tap's serial and
// drawn at the output's scale, and a tap on "Quit" ends the program with 0), a fractional scale
// (none of them offers wp_fractional_scale_v1), a configure that takes full screen away from
// the active window, outputs of every scale and turn and their changes once the window is up,
// what the running copy asks of the compositor when a second start comes, and the input and the
// boxes as the compositor sees them. The window's buffer is the output's pixels, and shows the
// scene at that size.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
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

namespace {

// The toolkit's font, in its own dots: a glyph's height; and the size of one dot of the menu's
// label in logical units.
const int glyphDots = 7;
const int menuDot = 3;

// The rows a picture's black pixels (a label's ink) span; 0 without any.
int inkHeight(const SurfaceSeen& seen) {
    int top = seen.bufferHeight, bottom = -1;
    for (int y = 0; y < seen.bufferHeight; ++y) {
        for (int x = 0; x < seen.bufferWidth; ++x) {
            if ((seen.pixels[static_cast<size_t>(y) * seen.bufferWidth + x] & 0xFFFFFF) != 0) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return bottom >= top ? bottom - top + 1 : 0;
}

// An output of some scale and turn, and the buffer the window and its menu must have on it: the
// panel's own pixels, at buffer scale 1 through the viewport where the true scale is no whole
// number (the compositor says the next whole one and offers no fractional-scale protocol).
struct OutputCase {
    const char* name;
    TouchCompositorSettings settings;
    int bufferWidth, bufferHeight, bufferScale;
    int shownAt;  // the true scale in 120ths, which the menu is drawn at
};

TouchCompositorSettings output(int scale, int modeWidth, int modeHeight, int transform,
                               bool viewporter, bool layout, bool leftToTheClient) {
    TouchCompositorSettings settings;
    settings.scale = scale;
    settings.modeWidth = modeWidth;
    settings.modeHeight = modeHeight;
    settings.transform = transform;
    settings.viewporter = viewporter;
    settings.outputLayout = layout;
    settings.firstConfigureEmpty = leftToTheClient;
    return settings;
}

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class WaylandOutputs : public ::testing::TestWithParam<OutputCase> {};

// From the first frame on, whether the compositor gives the size or leaves it to the program.
TEST_P(WaylandOutputs, TheWindowAndItsMenuHaveThePanelsPixelsFromTheFirstFrame) {
    const OutputCase& c = GetParam();
    TouchCompositor compositor(c.settings);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(folder.program(), {}, "", compositor.clientEnvironment());
    startAndWaitForFrames(compositor, program);
    const SurfaceSeen& window = *compositor.toplevel();
    const bool viewport = c.bufferScale == 1 && c.shownAt % 120 != 0;
    EXPECT_EQ(window.firstBufferWidth, c.bufferWidth) << "the first frame";
    EXPECT_EQ(window.firstBufferHeight, c.bufferHeight) << "the first frame";
    EXPECT_EQ(window.firstBufferScale, c.bufferScale) << "the first frame";
    EXPECT_EQ(window.bufferWidth, c.bufferWidth);
    EXPECT_EQ(window.bufferHeight, c.bufferHeight);
    EXPECT_EQ(window.bufferScale, c.bufferScale);
    EXPECT_EQ(window.viewportWidth, viewport ? logicalWidth : -1);
    EXPECT_EQ(window.viewportHeight, viewport ? logicalHeight : -1);
    std::string report;
    EXPECT_GE(sceneOffset(window, &report), 0) << report;

    ASSERT_NE(compositor.tap("toplevel", 30, 40), 0u);
    ASSERT_TRUE(compositor.serveUntil(10, [&] {
        return compositor.popup() != nullptr && compositor.popup()->frames > 0;
    })) << "no menu";
    const SurfaceSeen& menu = *compositor.popup();
    EXPECT_EQ(menu.bufferWidth, (menu.width * c.shownAt + 60) / 120);
    EXPECT_EQ(menu.bufferHeight, (menu.height * c.shownAt + 60) / 120);
    EXPECT_EQ(menu.viewportWidth, viewport ? menu.width : -1);
    // The label's dots on whole pixels of the panel: each the menu's dot at the true scale.
    EXPECT_EQ(inkHeight(menu), glyphDots * ((menuDot * c.shownAt + 60) / 120)) << "the label's size";
    program.signal(SIGTERM);
    compositor.serveUntil(10, [&] { return program.waitExit(0).has_value(); });
}

const int turned = 1;  // WL_OUTPUT_TRANSFORM_90

INSTANTIATE_TEST_SUITE_P(
    Outputs, WaylandOutputs,
    ::testing::Values(
        OutputCase{"at_1_5_said_as_2", output(2, 360, 480, 0, true, false, false), 360, 480, 1, 180},
        OutputCase{"at_1_5_turned", output(2, 480, 360, turned, true, false, false), 360, 480, 1, 180},
        OutputCase{"at_1_5_size_left_to_the_program", output(2, 360, 480, 0, true, true, true), 360, 480, 1, 180},
        OutputCase{"at_1_5_turned_size_left_to_the_program", output(2, 480, 360, turned, true, true, true),
                   360, 480, 1, 180},
        OutputCase{"at_2_size_left_to_the_program", output(2, 0, 0, 0, false, false, true), 480, 640, 2, 240},
        OutputCase{"at_2_turned_size_left_to_the_program", output(2, 640, 480, turned, false, false, true),
                   480, 640, 2, 240}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

// A change once the window is up: the next frame has the new buffer, and shows the scene at it.
struct ChangeCase {
    const char* name;
    TouchCompositorSettings settings;
    std::function<void(TouchCompositor&)> change;
    int bufferWidth, bufferHeight, bufferScale;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class WaylandChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(WaylandChanges, TheNextFrameFollows) {
    const ChangeCase& c = GetParam();
    TouchCompositor compositor(c.settings);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder folder;
    folder.placeImages(frameBase(), frameOverlay());
    Process program(folder.program(), {}, "", compositor.clientEnvironment());
    startAndWaitForFrames(compositor, program);
    c.change(compositor);
    const SurfaceSeen& window = *compositor.toplevel();
    EXPECT_TRUE(compositor.serveUntil(10, [&] {
        return !program.running() || (window.bufferWidth == c.bufferWidth && window.bufferHeight == c.bufferHeight &&
                                      window.bufferScale == c.bufferScale);
    })) << "the buffer stays " << window.bufferWidth << "x" << window.bufferHeight << " at scale "
        << window.bufferScale;
    ASSERT_TRUE(program.running()) << program.output();
    // A frame drawn wholly after the change.
    const int frames = window.frames;
    compositor.serveUntil(5, [&] { return window.frames > frames + 1; });
    std::string report;
    EXPECT_GE(sceneOffset(window, &report), 0) << report;
    program.signal(SIGTERM);
    compositor.serveUntil(10, [&] { return program.waitExit(0).has_value(); });
}

TouchCompositorSettings atScale(int scale, int fractional) {
    TouchCompositorSettings settings;
    settings.scale = scale;
    settings.fractionalScale = fractional;
    settings.viewporter = fractional > 0;
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WaylandChanges,
    ::testing::Values(
        ChangeCase{"a_new_size", atScale(2, 0),
                   [](TouchCompositor& c) { c.configureToplevel(true, true, 200, 300); }, 400, 600, 2},
        ChangeCase{"a_new_integer_scale", atScale(2, 0), [](TouchCompositor& c) { c.setOutputScale(1); },
                   240, 320, 1},
        ChangeCase{"a_new_fractional_scale", atScale(2, 180),
                   [](TouchCompositor& c) { c.setFractionalScale(150); }, 300, 400, 1}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// A second start: the running copy asks the compositor to activate its window (or its box over
// it) with the start's own token, or with one it asks for naming its window; a compositor with no
// activation (a kiosk shell, which shows the newest window) sees the window, or the box, made a
// toplevel again and shown.
struct SecondStartCase {
    const char* name;
    bool activation;
    const char* token;  // the start's XDG_ACTIVATION_TOKEN; nullptr for none
    bool box;           // the running copy shows a box (its images are missing)
    int starts = 1;     // second starts at once
};

void PrintTo(const SecondStartCase& c, std::ostream* out) {
    *out << c.name;
}

class WaylandSecondStart : public ::testing::TestWithParam<SecondStartCase> {};

TEST_P(WaylandSecondStart, BringsTheRunningCopyForward) {
    const SecondStartCase& c = GetParam();
    TouchCompositorSettings settings;
    settings.activation = c.activation;
    TouchCompositor compositor(settings);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder folder;
    if (!c.box) folder.placeImages(frameBase(), frameOverlay());
    Process first(folder.program(), {}, "", compositor.clientEnvironment());
    // What is to come forward: the window once it shows the scene, or the box once it is drawn.
    const auto forward = [&]() -> const SurfaceSeen* {
        const SurfaceSeen* latest = compositor.toplevel();
        if (latest == nullptr || latest->framesInRole == 0) return nullptr;
        if (c.box != (latest->maxWidth > 0)) return nullptr;
        return latest;
    };
    ASSERT_TRUE(compositor.serveUntil(20, [&] {
        return !first.running() || (forward() != nullptr && forward()->framesInRole >= 2 - c.box);
    })) << first.output();
    ASSERT_TRUE(first.running()) << first.output();
    const SurfaceSeen& shown = *forward();
    const std::string title = shown.title;
    EXPECT_EQ(title, c.box ? "Error" : "Ostrel");

    std::vector<std::string> environment = compositor.clientEnvironment();
    if (c.token != nullptr) environment.push_back(std::string("XDG_ACTIVATION_TOKEN=") + c.token);
    std::vector<std::unique_ptr<Process>> seconds;
    for (int i = 0; i < c.starts; ++i) {
        seconds.push_back(std::make_unique<Process>(folder.program(), std::vector<std::string>{}, "", environment));
    }
    for (auto& second : seconds) {
        std::optional<int> code;
        compositor.serveUntil(20, [&] {
            code = second->waitExit(0);
            return code.has_value();
        });
        EXPECT_EQ(code, std::optional<int>(0)) << second->output();
    }
    if (c.activation) {
        EXPECT_TRUE(compositor.serveUntil(10, [&] { return !compositor.activations().empty(); }))
            << "nothing was activated";
        ASSERT_EQ(compositor.activations().size(), 1u);
        EXPECT_EQ(compositor.activations()[0].title, title) << "the wrong surface was activated";
        if (c.token != nullptr) {
            EXPECT_EQ(compositor.activations()[0].token, c.token) << "the start's token was not used";
            EXPECT_TRUE(compositor.tokenRequests().empty());
        } else {
            ASSERT_EQ(compositor.tokenRequests().size(), 1u);
            EXPECT_EQ(compositor.tokenRequests()[0].appId, "GLUT|ES");
            EXPECT_EQ(compositor.tokenRequests()[0].title, title);
            EXPECT_EQ(compositor.activations()[0].token, "token-1");
        }
    } else {
        // Made a toplevel again, and drawn there.
        EXPECT_TRUE(compositor.serveUntil(10, [&] {
            return !first.running() || (shown.roles == 1 + c.starts && shown.framesInRole > 0);
        })) << "made a toplevel " << shown.roles << " times, " << shown.framesInRole << " frames since";
        EXPECT_TRUE(compositor.toplevel() == &shown) << "not the newest window";
        if (!c.box) {
            const int frames = shown.frames;
            compositor.serveUntil(5, [&] { return shown.frames > frames + 1; });
            std::string report;
            EXPECT_GE(sceneOffset(shown, &report), 0) << report;
        }
    }
    EXPECT_TRUE(first.running()) << first.output();
    first.signal(SIGTERM);
    compositor.serveUntil(10, [&] { return first.waitExit(0).has_value(); });
    EXPECT_EQ(sanitizerReport(first.output()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, WaylandSecondStart,
    ::testing::Values(SecondStartCase{"with_the_starts_token", true, "from-the-launcher", false},
                      SecondStartCase{"with_a_token_of_its_own", true, nullptr, false},
                      SecondStartCase{"its_box_with_the_starts_token", true, "from-the-launcher", true},
                      SecondStartCase{"its_box_with_a_token_of_its_own", true, nullptr, true},
                      SecondStartCase{"without_activation", false, nullptr, false},
                      SecondStartCase{"its_box_without_activation", false, nullptr, true},
                      SecondStartCase{"three_at_once_without_activation", false, nullptr, false, 3}),
    [](const ::testing::TestParamInfo<SecondStartCase>& info) { return std::string(info.param.name); });

// A compositor with a pointer and a keyboard beside the touch screen.
class WaylandInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(compositor.ok());
        folder.placeImages(frameBase(), frameOverlay());
        program = std::make_unique<Process>(folder.program(), std::vector<std::string>{}, "",
                                            compositor.clientEnvironment());
        startAndWaitForFrames(compositor, *program);
    }

    void TearDown() override {
        if (program->running()) program->signal(SIGTERM);
        compositor.serveUntil(10, [&] { return program->waitExit(0).has_value(); });
    }

    // Waits until the program has ended and says how; nothing if it runs on.
    std::optional<int> exitWithin(double seconds) {
        std::optional<int> code;
        compositor.serveUntil(seconds, [&] {
            code = program->waitExit(0);
            return code.has_value();
        });
        return code;
    }

    bool menuShows() const { return compositor.popup() != nullptr && compositor.popup()->frames > 0; }

    static TouchCompositorSettings withPointerAndKeyboard() {
        TouchCompositorSettings settings;
        settings.pointerAndKeyboard = true;
        return settings;
    }

    TouchCompositor compositor{withPointerAndKeyboard()};
    ProgramFolder folder;
    std::unique_ptr<Process> program;
};

// Up quits on its press, before any release; another key does nothing.
TEST_F(WaylandInput, UpQuitsOnItsPress) {
    ASSERT_TRUE(compositor.key(KEY_DOWN));
    ASSERT_TRUE(compositor.key(KEY_UP, true));
    EXPECT_EQ(exitWithin(10), std::optional<int>(0)) << program->output();
}

// The right button opens no menu, the left one does, and Enter chooses Quit.
TEST_F(WaylandInput, TheLeftButtonOpensTheMenuAndEnterChoosesQuit) {
    ASSERT_NE(compositor.click("toplevel", 40, 50, BTN_RIGHT), 0u);
    // The left click opens the menu, or closes one the right click opened.
    ASSERT_NE(compositor.click("toplevel", 40, 50, BTN_LEFT), 0u);
    ASSERT_TRUE(compositor.serveUntil(10, [&] { return menuShows() || !program->running(); }))
        << "no menu after a right click and a left click: the right one opened it too";
    ASSERT_TRUE(program->running()) << program->output();
    EXPECT_EQ(compositor.popup()->anchorX, 40);
    ASSERT_TRUE(compositor.key(KEY_ENTER));
    EXPECT_EQ(exitWithin(10), std::optional<int>(0)) << "Enter did not choose Quit";
}

// A touch that leaves the menu before it is lifted chooses nothing; one lifted on Quit quits.
TEST_F(WaylandInput, ATouchLiftedOffTheMenuChoosesNothing) {
    ASSERT_NE(compositor.tap("toplevel", 40, 50), 0u);
    ASSERT_TRUE(compositor.serveUntil(10, [&] { return menuShows(); })) << "no menu";
    // The menu's size, in its logical units (the menu goes before the second swipe).
    const double width = compositor.popup()->width, height = compositor.popup()->height;
    ASSERT_NE(compositor.swipe("popup", width / 2, height / 2, width / 2, height + 30), 0u);
    // A tap on the window closes the menu: once it is gone, the swipe has been taken.
    ASSERT_NE(compositor.tap("toplevel", 200, 300), 0u);
    EXPECT_TRUE(compositor.serveUntil(10, [&] { return !program->running() || compositor.popup() == nullptr; }));
    ASSERT_TRUE(program->running()) << "a touch lifted below the menu chose Quit";
    ASSERT_NE(compositor.tap("toplevel", 40, 50), 0u);
    ASSERT_TRUE(compositor.serveUntil(10, [&] { return menuShows(); })) << "no menu";
    ASSERT_NE(compositor.swipe("popup", 10, height + 30, width / 2, height / 2), 0u);
    EXPECT_EQ(exitWithin(10), std::optional<int>(0));
}

// The boxes as the compositor sees them: each fits the output, has its own size as the smallest
// and the largest (a tiling compositor floats it), belongs to the window, and the compositor's
// close answers it as OK does.
TEST(WaylandBoxes, FitTheOutputHaveTheirSizeAndTheCompositorsCloseAnswersThem) {
    TouchCompositor compositor(logicalWidth, logicalHeight, 1);
    ASSERT_TRUE(compositor.ok());
    ProgramFolder empty;
    Process program(empty.program(), {}, "", compositor.clientEnvironment());
    for (const char* text : {"Error: Can't Find TGA\n", "Error: Error loading textures\n"}) {
        SCOPED_TRACE(text);
        const auto box = [&]() -> const SurfaceSeen* {
            const SurfaceSeen* latest = compositor.toplevel();
            return latest != nullptr && latest->maxWidth > 0 && latest->frames > 0 ? latest : nullptr;
        };
        ASSERT_TRUE(compositor.serveUntil(20, [&] {
            return !program.running() || (program.output().find(text) != std::string::npos && box() != nullptr);
        })) << program.output();
        ASSERT_TRUE(program.running()) << program.output();
        const SurfaceSeen& seen = *box();
        EXPECT_EQ(seen.title, "Error");
        EXPECT_TRUE(seen.hasParent);
        EXPECT_EQ(seen.minWidth, seen.bufferWidth);
        EXPECT_EQ(seen.maxWidth, seen.bufferWidth);
        EXPECT_EQ(seen.minHeight, seen.bufferHeight);
        EXPECT_EQ(seen.maxHeight, seen.bufferHeight);
        EXPECT_LE(seen.bufferWidth, logicalWidth) << "the box is wider than the output";
        EXPECT_LE(seen.bufferHeight, logicalHeight) << "the box is taller than the output";
        compositor.closeToplevel();
        compositor.serveUntil(10, [&] { return !program.running() || box() != &seen; });
    }
    std::optional<int> code;
    compositor.serveUntil(10, [&] {
        code = program.waitExit(0);
        return code.has_value();
    });
    EXPECT_EQ(code, std::optional<int>(1)) << program.output();
    EXPECT_EQ(program.output(), "Error: Can't Find TGA\nError: Error loading textures\n");
}

}  // namespace
