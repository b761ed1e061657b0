// The TGA reader on Windows' own services: the program's folder from GetModuleFileNameW cut at
// its last backslash, files read in binary mode, and each failure's box as MessageBoxW receives
// it. The reader's rules themselves are tested on Linux (tests/program/tga_reader_test.cpp);
// these are the parts that only Windows can get wrong.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "message_box_recorder.h"
#include "tga_files.h"
#include "textures.h"

namespace {

const char* const fixtureName = "reader-fixture.tga";

struct Loaded {
    bool ok;
    std::vector<uint8_t> pixels;
    GLenum format;
    std::vector<RecordedBox> boxes;
    int handlesLeftOpen;
};

Loaded load(const char* name, size_t pixelBytes) {
    Loaded result{};
    recordedBoxes().clear();
    const int handlesBefore = openFileCount();
    TgaImage image;
    std::memset(&image, 0, sizeof image);
    result.ok = loadTGA(name, &image);
    if (result.ok) {
        result.pixels.assign(image.pixels, image.pixels + pixelBytes);
        result.format = image.format;
        free(image.pixels);
    }
    result.handlesLeftOpen = openFileCount() - handlesBefore;
    result.boxes = recordedBoxes();
    return result;
}

// A picture whose samples are the bytes a text-mode read would change or stop at: carriage
// returns before line feeds, and the end-of-file mark 0x1A.
Picture textModeTraps(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = 3;
    const uint8_t traps[] = {0x0D, 0x0A, 0x1A, 0x00, 0x0A, 0x0D, 0xFF, 0x1A, 0x0D};
    for (int i = 0; i < width * height * 3; ++i) picture.samples.push_back(traps[i % 9]);
    return picture;
}

// The program's folder is the module path cut at its last backslash, Windows' separator, and a
// name that holds a folder, written with that separator, reaches the file in it.
TEST(ReaderOnWindows, FindsAFileInAFolderBesideTheProgram) {
    const std::string folder = programFolder() + "images";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string name = "images\\" + std::string(fixtureName);
    const Picture picture = distinctPicture(4, 3, 3);
    writeFile(programFolder() + name, encodeTga(picture));
    const std::vector<uint8_t> expected = paddedRows(picture);
    const Loaded loaded = load(name.c_str(), expected.size());
    removeFile(programFolder() + name);
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
    EXPECT_TRUE(loaded.ok);
    for (const RecordedBox& box : loaded.boxes) ADD_FAILURE() << "a box: " << ::testing::PrintToString(box.text);
    EXPECT_EQ(loaded.pixels, expected);
    EXPECT_EQ(loaded.handlesLeftOpen, 0);
}

// Files the reader takes from the program's folder, and what it must upload.
struct Accepted {
    const char* name;
    Picture picture;
    GLenum format;
};

TEST(ReaderOnWindows, ReadsFilesBesideTheProgramByteForByte) {
    const Accepted files[] = {
        {"24 bit", distinctPicture(4, 3, 3), GL_RGB},
        {"32 bit", distinctPicture(33, 3, 4), GL_RGBA},
        {"24 bit, 2 pixels wide", distinctPicture(2, 4, 3), GL_RGB},
        {"bytes that text mode would change", textModeTraps(8, 8), GL_RGB},
    };
    for (const Accepted& file : files) {
        SCOPED_TRACE(file.name);
        writeFile(programFolder() + fixtureName, encodeTga(file.picture));
        const std::vector<uint8_t> expected = paddedRows(file.picture);
        const Loaded loaded = load(fixtureName, expected.size());
        EXPECT_TRUE(loaded.ok);
        EXPECT_TRUE(loaded.boxes.empty());
        EXPECT_EQ(loaded.format, file.format);
        EXPECT_EQ(loaded.pixels, expected);
        EXPECT_EQ(loaded.handlesLeftOpen, 0);
    }
}

// Files the reader refuses, and the one box each must show.
struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no file at all
    const wchar_t* text;
};

std::vector<uint8_t> withPixels(std::vector<uint8_t> header, size_t count) {
    header.insert(header.end(), count, 0x5A);
    return header;
}

TEST(ReaderOnWindows, RefusedFilesShowOneBoxEach) {
    const Refused files[] = {
        {"missing", {}, L"Can't Find TGA"},
        {"colour-mapped", withPixels(tgaHeader(1, 2, 2, 8, 1), 4), L"Incorrect texture type"},
        {"negative width", withPixels(tgaHeader(2, -2, 2, 24), 12), L"Out of Memory"},
        {"ends inside the pixels", withPixels(tgaHeader(2, 2, 2, 24), 11), L"Error reading TGA"},
    };
    for (const Refused& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = programFolder() + fixtureName;
        removeFile(path);
        if (!file.bytes.empty()) writeFile(path, file.bytes);
        const Loaded loaded = load(fixtureName, 0);
        EXPECT_FALSE(loaded.ok);
        ASSERT_EQ(loaded.boxes.size(), 1u);
        EXPECT_EQ(loaded.boxes[0].text, file.text);
        EXPECT_EQ(loaded.boxes[0].caption, L"Error");
        EXPECT_EQ(loaded.boxes[0].owner, nullptr);
        EXPECT_EQ(loaded.boxes[0].type, static_cast<UINT>(MB_OK));
        EXPECT_EQ(loaded.handlesLeftOpen, 0);
    }
}

}  // namespace
