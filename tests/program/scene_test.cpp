// The scene on a real context (OpenGL ES-CM 1.1, or desktop OpenGL's compatibility profile where
// the driver has no OpenGL ES 1, gl_context.h): the projection bit for bit, what the state
// initScene sets does to a frame (culling, depth, clear values), and whole frames against the
// independent reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fixed_function_context.h"
#include "gl_context.h"
#include "message_box_recorder.h"
#include "scene.h"
#include "scene_reference.h"
#include "scroll_cycle.h"
#include "tga_files.h"
#include "textures.h"
#include "toolkit_recorder.h"

namespace {

// Returns the sixteen values in OpenGL's column-major order, so m[0] and m[5] hold the horizontal
// and vertical scale. It wants the query name, such as GL_PROJECTION_MATRIX, not the mode
// GL_PROJECTION, and a current context.
std::vector<float> currentMatrix(GLenum which) {
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

// Only for state that is a single value: a query such as GL_VIEWPORT writes four integers and
// would run past this one.
GLint integerState(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Must run before initScene, which loads both files by these names. TearDown deletes them again.
void placeImages(const Picture& base, const Picture& overlay) {
    writeFile(programFolder() + "vurn.tga", encodeTga(base));
    writeFile(programFolder() + "rockchecker.tga", encodeTga(overlay));
}

// The log of boxes is shared by the whole test program, so it is emptied before each test. The
// images are removed in TearDown rather than at the end of each test, because a failed ASSERT
// returns from the test body early.
class Scene : public ::testing::Test {
protected:
    void SetUp() override { recordedBoxes().clear(); }
    void TearDown() override {
        removeFile(programFolder() + "vurn.tga");
        removeFile(programFolder() + "rockchecker.tga");
    }
};

TEST_F(Scene, ProjectionIsExactAfterReshape) {
    GlContext context(240, 320);
    ASSERT_TRUE(context.ok());
    reshape(240, 320);
    // Later code depends on this: WhatLiesBehindTheQuadIsHidden calls glLoadIdentity after a frame
    // without choosing a matrix mode.
    EXPECT_EQ(integerState(GL_MATRIX_MODE), GL_MODELVIEW);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 240, 320}));

    const std::vector<float> m = currentMatrix(GL_PROJECTION_MATRIX);
    // pi/8 rounded to single precision lies above pi/8, so the cotangent comes out one unit in
    // the last place below the single-precision 1 + sqrt(2).
    const float cotangent = std::nextafter(static_cast<float>(1 + std::sqrt(2.0)), 0.0f);
    // Each source row is one column of the matrix. The aspect is 240 / 320 = 0.75. With the near
    // plane at 1 and the far plane at 100, the depth terms are (100 + 1) / (1 - 100) = -101/99 and
    // 2 * 100 * 1 / (1 - 100) = -200/99.
    const float expected[16] = {cotangent / 0.75f, 0, 0, 0,
                                0, cotangent, 0, 0,
                                0, 0, static_cast<float>(-101.0 / 99.0), -1,
                                0, 0, static_cast<float>(-200.0 / 99.0), 0};
    for (int i = 0; i < 16; ++i) {
        // Comparing bit patterns catches an error of one unit in the last place and also tells -0
        // from 0, which == on floats treats as equal.
        EXPECT_EQ(bits(m[i]), bits(expected[i])) << "m[" << i << "] = " << m[i] << ", expected "
                                                 << expected[i];
    }
    const std::vector<float> modelView = currentMatrix(GL_MODELVIEW_MATRIX);
    // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelView[i], i % 5 == 0 ? 1.0f : 0.0f);
}

// Each guard makes one divisor of the projection zero: the depth range (5 - 5), the sine of half
// the field of view, or the aspect. Without an early return the matrix would fill with infinities
// or NaNs.
TEST_F(Scene, PerspectiveLeavesTheMatrixAloneWhenItWouldBeSingular) {
    GlContext context(16, 16);
    ASSERT_TRUE(context.ok());
    const struct {
        const char* name;
        float fovy, aspect, zNear, zFar;
    } guards[] = {
        {"no depth range", 45, 0.75f, 5, 5},
        {"no field of view", 0, 0.75f, 1, 100},
        {"no aspect", 45, 0, 1, 100},
    };
    // The values 0.5, 1.0 up to 8.0 are all different and exact in single precision, so a matrix
    // that was replaced, multiplied or only partly written shows up under plain equality.
    GLfloat start[16];
    for (int i = 0; i < 16; ++i) start[i] = static_cast<GLfloat>(i + 1) * 0.5f;
    for (const auto& guard : guards) {
        SCOPED_TRACE(guard.name);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(start);
        perspective(guard.fovy, guard.aspect, guard.zNear, guard.zFar);
        EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX), std::vector<float>(start, start + 16));
    }
}

// A height of 0 would divide by zero when the aspect is worked out, and a width of 0 gives an
// aspect of 0, which perspective leaves alone. The sizes share one context, so each starts from
// the state the previous one left.
TEST_F(Scene, NoHeightGivesAFiniteProjection) {
    GlContext context(16, 16);
    ASSERT_TRUE(context.ok());
    const int sizes[][2] = {{240, 0}, {0, 0}, {0, 320}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
        reshape(size[0], size[1]);
        for (float value : currentMatrix(GL_PROJECTION_MATRIX)) EXPECT_TRUE(std::isfinite(value));
        // Reading the error also clears it, so an error is reported under the size that raised it.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // With no height the window is taken as one pixel high: the aspect is its width.
    reshape(240, 0);
    const float cotangent = std::nextafter(static_cast<float>(1 + std::sqrt(2.0)), 0.0f);
    // The aspect is 240 / 1, so the horizontal scale is about 2.4142 / 240 = 0.01006.
    EXPECT_EQ(currentMatrix(GL_PROJECTION_MATRIX)[0], cotangent / 240.0f);
}

// A snapshot of the state that drawing depends on, taken before and after initScene so that a
// failed call can be shown to have left it alone.
struct RenderState {
    bool texture2d, depthTest, cullFace, blend, vertexArray, texCoordArray;
    GLint depthFunc, shadeModel, blendSrc, blendDst;
    GLfloat clearColour[4], clearDepth;
    GLint vertexSize, vertexType, vertexStride;
    GLvoid* vertexPointer;
};

// Needs a current context. The two client arrays are queried with glIsEnabled like any other
// capability, while the array's address needs glGetPointerv.
RenderState queryState() {
    RenderState s{};
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.blend = glIsEnabled(GL_BLEND);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    s.texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    s.depthFunc = integerState(GL_DEPTH_FUNC);
    s.shadeModel = integerState(GL_SHADE_MODEL);
    s.blendSrc = integerState(GL_BLEND_SRC);
    s.blendDst = integerState(GL_BLEND_DST);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clearDepth);
    s.vertexSize = integerState(GL_VERTEX_ARRAY_SIZE);
    s.vertexType = integerState(GL_VERTEX_ARRAY_TYPE);
    s.vertexStride = integerState(GL_VERTEX_ARRAY_STRIDE);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &s.vertexPointer);
    return s;
}

// Every case gets a new context, so its state starts at OpenGL's defaults and nothing carries over
// from the case before.
TEST_F(Scene, FailedLoadShowsTwoBoxesAndSetsNoState) {
    const struct {
        const char* name;
        bool base, overlay;
    } cases[] = {{"base missing", false, true}, {"overlay missing", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlContext context(16, 16);
        EXPECT_TRUE(context.ok());
        // A failed ASSERT would end the whole test; skipping the case lets the other one still
        // run.
        if (!context.ok()) continue;
        recordedBoxes().clear();
        // Both files go first, because the previous case left one of them behind and it may be the
        // very file that must be missing now.
        removeFile(programFolder() + "vurn.tga");
        removeFile(programFolder() + "rockchecker.tga");
        if (c.base) writeFile(programFolder() + "vurn.tga", encodeTga(frameBase()));
        if (c.overlay) writeFile(programFolder() + "rockchecker.tga", encodeTga(frameOverlay()));
        const RenderState before = queryState();
        EXPECT_FALSE(initScene());
        // The first box names the file failure and the second reports that the textures as a whole
        // did not load. One missing image is enough for both, even when the other image is
        // present.
        EXPECT_EQ(recordedBoxes().size(), 2u);
        // EXPECT_EQ does not stop the test, so the size is checked again before the boxes are
        // indexed.
        if (recordedBoxes().size() == 2u) {
            EXPECT_EQ(recordedBoxes()[0].text, L"Can't Find TGA");
            EXPECT_EQ(recordedBoxes()[1].text, L"Error loading textures");
            EXPECT_EQ(recordedBoxes()[1].caption, L"Error");
            EXPECT_EQ(recordedBoxes()[1].owner, nullptr);
            EXPECT_EQ(recordedBoxes()[1].type, MB_OK);
        }
        const RenderState after = queryState();
        // These capabilities are all off in a new context, so they are expected to be off
        // outright; the values below have other defaults and are compared with the snapshot.
        EXPECT_FALSE(after.texture2d || after.depthTest || after.cullFace || after.blend ||
                     after.vertexArray || after.texCoordArray);
        EXPECT_EQ(after.depthFunc, before.depthFunc);
        EXPECT_EQ(after.shadeModel, before.shadeModel);
        EXPECT_EQ(after.blendSrc, before.blendSrc);
        EXPECT_EQ(after.blendDst, before.blendDst);
        EXPECT_EQ(after.clearDepth, before.clearDepth);
        EXPECT_EQ(after.vertexPointer, before.vertexPointer);
    }
}

// One frame of a window of the given size, as the toolkit would drive it.
std::vector<uint8_t> drawFrame(int width, int height) {
    // The viewport and projection must be set before display draws with them, and the pixels are
    // read only once the frame is complete.
    reshape(width, height);
    display();
    return readPixels(width, height);
}

// The two pictures serve twice: they are written out as the files initScene loads, and handed to
// the reference that predicts the frame.
struct FrameCase {
    const char* name;
    int width, height;
    Picture base, overlay;
};

TEST_F(Scene, FramesMatchTheReference) {
    Picture opaqueOverlay = distinctPicture(4, 4, 3, 200);
    Picture translucentBase = distinctPicture(4, 4, 4, 40);
    // Gives the 16 pixels alpha values from 60 to 60 + 12 * 15 = 240, which still fits a byte. The
    // alpha is the fourth sample of each pixel, hence i * 4 + 3.
    for (int i = 0; i < 16; ++i) {
        translucentBase.samples[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(60 + 12 * i);
    }
    Picture clearOverlay = distinctPicture(4, 4, 4, 0);
    // With an alpha of 0 everywhere the overlay adds nothing, so the frame shows how the base's
    // own alpha blends with the black behind it.
    for (int i = 0; i < 16; ++i) clearOverlay.samples[static_cast<size_t>(i) * 4 + 3] = 0;

    const FrameCase cases[] = {
        {"240 x 320 portrait", 240, 320, frameBase(), frameOverlay()},
        {"400 x 240 landscape shows the quad's sides", 400, 240, frameBase(), frameOverlay()},
        {"opaque 24-bit overlay hides the base", 240, 320, frameBase(), opaqueOverlay},
        {"translucent base over black", 240, 320, translucentBase, clearOverlay},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        GlContext context(c.width, c.height);
        EXPECT_TRUE(context.ok());
        if (!context.ok()) continue;
        placeImages(c.base, c.overlay);
        const bool ready = initScene();
        EXPECT_TRUE(ready);
        if (!ready) continue;
        // The counter is shared between cases and tests, so it is reset to make the count below
        // belong to this frame alone.
        toolkitCalls().swapBuffers = 0;
        const std::vector<uint8_t> frame = drawFrame(c.width, c.height);
        EXPECT_EQ(toolkitCalls().swapBuffers, 1);
        EXPECT_EQ(compareFrame(frame, c.base, c.overlay, 0.0, c.width, c.height), "");
    }
}

// Each client API the toolkits may take for the program's calls draws the reference frame and
// meets no GL error, where the driver offers it (Mesa 25 has no OpenGL ES 1 any more; desktop
// OpenGL's compatibility profile is there with every Mesa); and the context they take is of the
// first API offered, OpenGL ES 1.1 wherever there is one.
TEST_F(Scene, EveryClientApiTheDriverOffersDrawsTheReferenceFrame) {
    const FixedFunctionApi* firstOffered = nullptr;
    for (int i = 0; i < fixedFunctionApiCount; ++i) {
        const FixedFunctionApi& api = fixedFunctionApis[i];
        SCOPED_TRACE(api.name);
        GlContext context(240, 320, &api);
        if (!context.ok()) {
            std::printf("%s: this driver gives no context of it\n", api.name);
            continue;
        }
        if (firstOffered == nullptr) firstOffered = &api;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        std::printf("%s: %s\n", api.name, version != nullptr ? version : "(no version)");
        EXPECT_EQ(std::string(version != nullptr ? version : "").find("Core Profile"), std::string::npos);
        placeImages(frameBase(), frameOverlay());
        const bool ready = initScene();
        EXPECT_TRUE(ready);
        if (!ready) continue;
        const std::vector<uint8_t> frame = drawFrame(240, 320);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(compareFrame(frame, frameBase(), frameOverlay(), 0.0, 240, 320), "");
    }
    ASSERT_NE(firstOffered, nullptr) << "no client API for the fixed-function calls";
    GlContext taken(16, 16);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.api(), firstOffered) << "taken: " << (taken.api() != nullptr ? taken.api()->name : "none")
                                         << ", first offered: " << firstOffered->name;
}

// Clear values left by whatever ran before do not show: the space beyond the quad is black and
// the quad passes the depth test against the cleared depth buffer (a clear depth below the
// quad's would hide it).
TEST_F(Scene, ClearValuesSetBeforeDoNotShow) {
    // The window must be landscape: in portrait the quad covers everything and the clear colour
    // could not be seen.
    GlContext context(400, 240);
    ASSERT_TRUE(context.ok());
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    // The quad lies 2 units away, where the projection gives a depth of about 0.505. That is
    // greater than 0.25, so the quad would fail the depth test if initScene did not set the clear
    // depth itself.
    glClearDepthf(0.25f);
    placeImages(frameBase(), frameOverlay());
    ASSERT_TRUE(initScene());
    EXPECT_TRUE(recordedBoxes().empty());
    const std::vector<uint8_t> frame = drawFrame(400, 240);
    EXPECT_EQ(compareFrame(frame, frameBase(), frameOverlay(), 0.0, 400, 240), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Only the quad's front is drawn: in a mirrored projection, which turns the strip's winding
// clockwise on the screen, the frame is the clear colour alone, while the same frame unmirrored
// shows the quad.
TEST_F(Scene, QuadSeenFromBehindIsNotDrawn) {
    GlContext context(240, 320);
    ASSERT_TRUE(context.ok());
    placeImages(frameBase(), frameOverlay());
    ASSERT_TRUE(initScene());
    const struct {
        const char* name;
        float mirror;
        bool drawn;
    } views[] = {{"from the front", 1, true}, {"from behind", -1, false}};
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        // Sets the projection afresh on each pass, so the mirroring below starts from the plain
        // matrix.
        reshape(240, 320);
        glMatrixMode(GL_PROJECTION);
        glScalef(view.mirror, 1, 1);
        // Returns to the mode reshape leaves, so display runs just as it does in an ordinary
        // frame.
        glMatrixMode(GL_MODELVIEW);
        display();
        const std::vector<uint8_t> frame = readPixels(240, 320);
        int lit = 0;
        std::pair<int, int> firstLit{-1, -1};
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 240; ++x) {
                const uint8_t* p = &frame[(static_cast<size_t>(y) * 240 + x) * 4];
                // Only red, green and blue are summed; alpha may hold anything in a black pixel.
                if (p[0] + p[1] + p[2] == 0) continue;
                if (lit++ == 0) firstLit = {x, y};
            }
        }
        if (view.drawn) {
            // The quad reaches about 2.414 / 2 * 160 = 193 pixels from the centre, more than the
            // 120 to the sides and the 160 to the top and bottom.
            EXPECT_EQ(lit, 240 * 320) << "the quad fills the portrait window";
        } else {
            EXPECT_EQ(lit, 0) << "expected 000000 everywhere, first lit pixel at (" << firstLit.first
                              << ", " << firstLit.second << ")";
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What lies behind the quad is hidden by it: a larger quad drawn after the frame, one unit
// further away, shows only beyond the quad's sides, and the quad's own pixels stay as they were.
TEST_F(Scene, WhatLiesBehindTheQuadIsHidden) {
    GlContext context(400, 240);
    ASSERT_TRUE(context.ok());
    placeImages(frameBase(), frameOverlay());
    ASSERT_TRUE(initScene());
    const std::vector<uint8_t> before = drawFrame(400, 240);
    glLoadIdentity();
    glTranslatef(0, 0, -3);
    // Four times the size at distance 3 reaches about 4 * 2.414 / 3 * 120 = 386 pixels from the
    // centre, well past the 200 to each side, so the far quad would cover the whole window if
    // nothing hid it.
    glScalef(4, 4, 1);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // Sets up no arrays of its own: it draws with the vertex arrays and depth buffer the frame
    // left behind, so it must follow drawFrame directly.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    const std::vector<uint8_t> after = readPixels(400, 240);
    // The quad spans cot(22.5) / 2 of the height on either side of the centre.
    const double halfWidth = (1 + std::sqrt(2.0)) / 2 * 240 / 2;
    // The half width is about 144.9, so the quad runs from about 55 to 344. Moving 3 pixels inward
    // gives 58 to 341 and keeps edge rounding out of the comparison.
    const int left = static_cast<int>(200 - halfWidth) + 3, right = static_cast<int>(200 + halfWidth) - 3;
    int changed = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = left; x <= right; ++x) {
            const size_t at = (static_cast<size_t>(y) * 400 + x) * 4;
            if (std::equal(&before[at], &before[at] + 3, &after[at])) continue;
            // Only the first changed pixel is described; the rest are just counted, so a failure
            // does not print thousands of lines.
            if (changed++ == 0) {
                ADD_FAILURE() << "at (" << x << ", " << y << "): expected " << int(before[at]) << " "
                              << int(before[at + 1]) << " " << int(before[at + 2]) << ", observed "
                              << int(after[at]) << " " << int(after[at + 1]) << " " << int(after[at + 2]);
            }
        }
    }
    EXPECT_EQ(changed, 0) << "pixels of the quad changed by what lies behind it";
    for (int y = 0; y < 240; y += 20) {
        // The outermost columns lie beyond the near quad. Without this check the test would also
        // pass if the far quad had never been drawn.
        for (int x : {0, 399}) {
            const uint8_t* p = &after[(static_cast<size_t>(y) * 400 + x) * 4];
            EXPECT_GT(p[0] + p[1] + p[2], 0) << "(" << x << ", " << y << "): the quad behind does not show";
        }
    }
}

// The images are placed once for both windows. Each block ends its context before the next begins,
// so initScene has to run again in the second.
TEST_F(Scene, PortraitQuadOverfillsAndLandscapeShowsBlackBeyondIt) {
    const Picture base = frameBase(), overlay = frameOverlay();
    placeImages(base, overlay);
    {
        GlContext context(240, 320);
        ASSERT_TRUE(context.ok());
        ASSERT_TRUE(initScene());
        const std::vector<uint8_t> frame = drawFrame(240, 320);
        // The four corners are inside the quad: none is the clear colour.
        for (const auto& corner : {std::pair<int, int>{0, 0}, {239, 0}, {0, 319}, {239, 319}}) {
            const uint8_t* p = &frame[(static_cast<size_t>(corner.second) * 240 + corner.first) * 4];
            EXPECT_GT(p[0] + p[1] + p[2], 0) << "(" << corner.first << ", " << corner.second << ")";
        }
    }
    {
        GlContext context(400, 240);
        ASSERT_TRUE(context.ok());
        ASSERT_TRUE(initScene());
        const std::vector<uint8_t> frame = drawFrame(400, 240);
        // Cot(22.5) / 2 of the height on either side of the centre: about 290 of 400 pixels.
        const double halfWidth = (1 + std::sqrt(2.0)) / 2 * 240 / 2;
        // Here the 3 pixels go outward, to 52 and 347, so the samples lie just outside the quad's
        // edges and a quad drawn too wide is caught.
        const int left = static_cast<int>(200 - halfWidth) - 3, right = static_cast<int>(200 + halfWidth) + 3;
        for (int y = 0; y < 240; y += 20) {
            for (int x : {0, left, right, 399}) {
                const uint8_t* p = &frame[(static_cast<size_t>(y) * 400 + x) * 4];
                EXPECT_EQ(p[0] + p[1] + p[2], 0) << "(" << x << ", " << y << ") not black";
            }
        }
    }
}

// Calls reshape once and display twice, so a transform that piled up or a depth buffer that was
// not cleared would alter the second frame.
TEST_F(Scene, ConsecutiveFramesAreIdentical) {
    GlContext context(240, 320);
    ASSERT_TRUE(context.ok());
    placeImages(frameBase(), frameOverlay());
    ASSERT_TRUE(initScene());
    reshape(240, 320);
    toolkitCalls().swapBuffers = 0;
    display();
    const std::vector<uint8_t> first = readPixels(240, 320);
    display();
    const std::vector<uint8_t> second = readPixels(240, 320);
    EXPECT_EQ(toolkitCalls().swapBuffers, 2);
    EXPECT_TRUE(first == second) << "the second frame differs from the first";
    // Two frames could be equal and both wrong, so the second is also held against the reference.
    EXPECT_EQ(compareFrame(second, frameBase(), frameOverlay(), 0.0, 240, 320), "");
}

}  // namespace
