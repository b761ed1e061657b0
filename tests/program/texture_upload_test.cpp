// loadTextures against a real OpenGL ES-CM 1.1 context: the names, the order in which the two
// files are tried, and what each texture holds once uploaded, read back by drawing it. The
// upload of rows that are not a multiple of 4 bytes long runs with the pixel buffer ending at a
// guard page, so a read past it inside GL faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl_context.h"
#include "malloc_seam.h"
#include "message_box_recorder.h"
#include "tga_files.h"
#include "textures.h"

namespace {

const std::string base = "vurn.tga";
const std::string overlay = "rockchecker.tga";

void place(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeFile(programFolder() + name, bytes);
}

// The RGBA a texel of the picture reads back as: grey spreads to R, G and B, alpha is 1
// without an alpha channel.
std::vector<uint8_t> expectedTexels(const Picture& picture) {
    std::vector<uint8_t> texels;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool grey = picture.channels <= 2;
            const int colours = grey ? 1 : 3;
            for (int c = 0; c < 3; ++c) texels.push_back(picture.at(x, y, grey ? 0 : c));
            const bool alpha = picture.channels == 2 || picture.channels == 4;
            texels.push_back(alpha ? picture.at(x, y, colours) : 255);
        }
    }
    return texels;
}

void expectTexels(GLuint texture, const Picture& picture) {
    const std::vector<uint8_t> observed = readTexels(texture, picture.width, picture.height);
    const std::vector<uint8_t> expected = expectedTexels(picture);
    ASSERT_EQ(observed.size(), expected.size());
    int reported = 0;
    for (size_t i = 0; i < expected.size(); i += 4) {
        bool same = true;
        for (size_t c = 0; c < 4; ++c) same = same && std::abs(observed[i + c] - expected[i + c]) <= 1;
        if (!same && reported++ < 8) {
            const size_t texel = i / 4;
            ADD_FAILURE() << "texel (" << texel % picture.width << ", " << texel / picture.width
                          << "): expected " << int(expected[i]) << " " << int(expected[i + 1]) << " "
                          << int(expected[i + 2]) << " " << int(expected[i + 3]) << ", observed "
                          << int(observed[i]) << " " << int(observed[i + 1]) << " "
                          << int(observed[i + 2]) << " " << int(observed[i + 3]);
        }
    }
}

GLint textureParameter(GLuint texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

class LoadTextures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.ok());
        recordedBoxes().clear();
        textures[0] = textures[1] = 0;
    }
    void TearDown() override {
        removeFile(programFolder() + base);
        removeFile(programFolder() + overlay);
    }
    GlContext context{64, 64};
};

TEST_F(LoadTextures, UploadsBothImagesWithLinearFilters) {
    const Picture basePicture = distinctPicture(8, 4, 3, 0);
    const Picture overlayPicture = distinctPicture(4, 8, 4, 50);
    place(base, encodeTga(basePicture));
    place(overlay, encodeTga(overlayPicture, {2, 0x28, {}, 0, 0, 0}));

    mallocSeam::track();
    ASSERT_TRUE(loadTextures());
    EXPECT_EQ(mallocSeam::liveBlocks(), 0) << "a pixel buffer outlived its upload";
    EXPECT_TRUE(recordedBoxes().empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(textures[0], 0u);
    EXPECT_NE(textures[1], 0u);
    EXPECT_NE(textures[0], textures[1]);
    for (GLuint texture : textures) {
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    }
    expectTexels(textures[0], basePicture);
    expectTexels(textures[1], overlayPicture);
}

TEST_F(LoadTextures, GreyImagesUploadAsLuminance) {
    const Picture basePicture = distinctPicture(4, 4, 1, 3);
    const Picture overlayPicture = distinctPicture(4, 2, 2, 9);
    place(base, encodeTga(basePicture, {3, 0, {}, 0, 0, 0}));
    place(overlay, encodeTga(overlayPicture, {3, 0x08, {}, 0, 0, 0}));
    ASSERT_TRUE(loadTextures());
    expectTexels(textures[0], basePicture);
    expectTexels(textures[1], overlayPicture);
}

TEST_F(LoadTextures, MissingBaseStopsBeforeTheOverlay) {
    removeFile(programFolder() + base);
    // Were the overlay tried, this broken file would add a box of its own.
    place(overlay, tgaHeader(1, 2, 2, 8, 1));
    EXPECT_FALSE(loadTextures());
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, L"Can't Find TGA");
    EXPECT_EQ(recordedBoxes()[0].caption, L"Error");
    // Both names were generated before any file was opened.
    EXPECT_NE(textures[0], 0u);
    EXPECT_NE(textures[1], 0u);
    EXPECT_NE(textures[0], textures[1]);
}

TEST_F(LoadTextures, MissingOverlayLeavesTheBaseUploaded) {
    const Picture basePicture = distinctPicture(4, 4, 4, 7);
    place(base, encodeTga(basePicture));
    removeFile(programFolder() + overlay);
    EXPECT_FALSE(loadTextures());
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, L"Can't Find TGA");
    expectTexels(textures[0], basePicture);
}

TEST_F(LoadTextures, BrokenOverlayShowsItsOwnReason) {
    place(base, encodeTga(distinctPicture(4, 4, 3)));
    std::vector<uint8_t> truncated = encodeTga(distinctPicture(4, 4, 4));
    truncated.pop_back();
    place(overlay, truncated);
    mallocSeam::track();
    EXPECT_FALSE(loadTextures());
    EXPECT_EQ(mallocSeam::liveBlocks(), 0);
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, L"Error reading TGA");
}

// Rows shorter than GL's 4-byte unpack alignment, uploaded from buffers that end at a guard page.
TEST_F(LoadTextures, NarrowRowsNeverReadPastTheBuffer) {
    const struct {
        int width, height, channels;
        uint8_t imageType;
    } narrow[] = {
        {1, 4, 3, 2}, {2, 4, 3, 2}, {1, 2, 1, 3}, {2, 8, 1, 3}, {1, 4, 2, 3},
    };
    for (const auto& shape : narrow) {
        SCOPED_TRACE(::testing::Message() << shape.width << " x " << shape.height << " x "
                                          << shape.channels);
        const Picture basePicture = distinctPicture(shape.width, shape.height, shape.channels, 1);
        const Picture overlayPicture = distinctPicture(shape.width, shape.height, shape.channels, 2);
        place(base, encodeTga(basePicture, {shape.imageType, 0, {}, 0, 0, 0}));
        place(overlay, encodeTga(overlayPicture, {shape.imageType, 0x20, {}, 0, 0, 0}));
        mallocSeam::guardBlocks(true);
        const bool loaded = loadTextures();
        mallocSeam::guardBlocks(false);
        EXPECT_TRUE(loaded);
        if (!loaded) continue;
        expectTexels(textures[0], basePicture);
        expectTexels(textures[1], overlayPicture);
    }
}

// The guard itself: a tightly packed 2-pixel 24-bit image, as the file stores it, does fault.
TEST(GuardPage, CatchesAPackedUploadReadingPastItsEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GlContext context(8, 8);
            if (!context.ok()) std::abort();
            const size_t packed = 2 * 3 * 4;  // 2 wide, 4 high, no row padding
            uint8_t* pixels = static_cast<uint8_t*>(mallocSeam::guardedBlock(packed));
            std::memset(pixels, 0x40, packed);
            GLuint texture;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
            glFinish();
            std::fprintf(stderr, "uploaded without a fault\n");
            std::exit(0);
        },
        "");
}

}  // namespace
