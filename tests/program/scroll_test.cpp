// The overlay scroll: the exact single-precision cycle of the offset, the coordinates it writes,
// and the frames it leads to on a real OpenGL ES-CM 1.1 context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gl_context.h"
#include "message_box_recorder.h"
#include "scene.h"
#include "scene_reference.h"
#include "scroll.h"
#include "scroll_cycle.h"
#include "tga_files.h"
#include "textures.h"
#include "toolkit_recorder.h"

namespace {

const GLfloat initialCoords[8] = {3, 0, 3, 3, 0, 0, 0, 3};

void restart() {
    scrollOffset = 0;
    std::memcpy(overlayTexCoords, initialCoords, sizeof initialCoords);
    toolkitCalls().postRedisplay = 0;
}

TEST(Scroll, TenStepsCycleThroughExactValues) {
    restart();
    const std::vector<float>& cycle = scrollCycle();
    ASSERT_EQ(cycle.size(), 10u);
    EXPECT_EQ(bits(cycle[5]), bits(0.5f));
    // One unit above 0.9 plus the step is past 1.0, so the tenth step goes back to 0.
    EXPECT_GT(cycle[9] + 0.1f, 1.0f);
    for (int step = 0; step < 30; ++step) {
        SCOPED_TRACE(::testing::Message() << "step " << step + 1);
        idle();
        const float offset = cycle[(step + 1) % 10];
        EXPECT_EQ(bits(scrollOffset), bits(offset)) << scrollOffset << " vs " << offset;
        EXPECT_NE(scrollOffset, 1.0f);
        EXPECT_EQ(bits(overlayTexCoords[0]), bits(offset + 3.0f));
        EXPECT_EQ(bits(overlayTexCoords[2]), bits(offset + 3.0f));
        EXPECT_EQ(bits(overlayTexCoords[4]), bits(offset));
        EXPECT_EQ(bits(overlayTexCoords[6]), bits(offset));
        // The t values stay.
        EXPECT_EQ(overlayTexCoords[1], 0.0f);
        EXPECT_EQ(overlayTexCoords[3], 3.0f);
        EXPECT_EQ(overlayTexCoords[5], 0.0f);
        EXPECT_EQ(overlayTexCoords[7], 3.0f);
        EXPECT_EQ(toolkitCalls().postRedisplay, step + 1);
    }
    // After the wrap the coordinates are the initial ones again.
    EXPECT_EQ(std::vector<GLfloat>(overlayTexCoords, overlayTexCoords + 8),
              std::vector<GLfloat>(initialCoords, initialCoords + 8));
}

TEST(Scroll, FramesFollowTheOffsetTowardsTheLeft) {
    const Picture base = frameBase(), overlay = frameOverlay();
    writeFile(programFolder() + "vurn.tga", encodeTga(base));
    writeFile(programFolder() + "rockchecker.tga", encodeTga(overlay));
    GlContext context(240, 320);
    ASSERT_TRUE(context.ok());
    ASSERT_TRUE(initScene());
    reshape(240, 320);
    restart();
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE(::testing::Message() << step << " steps");
        display();
        const std::vector<uint8_t> frame = readPixels(240, 320);
        const double offset = scrollOffset;
        EXPECT_EQ(compareFrame(frame, base, overlay, offset, 240, 320), "");
        if (step % 10 != 0 && offset != 0.5) {
            // Raising s under the same pixels is the picture moving left; the other way must not
            // match (half a repeat either way is the same picture).
            EXPECT_NE(compareFrame(frame, base, overlay, -offset, 240, 320), "");
        }
        idle();
    }
    removeFile(programFolder() + "vurn.tga");
    removeFile(programFolder() + "rockchecker.tga");
}

}  // namespace
