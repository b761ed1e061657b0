// The TGA reader against files on disk in the program's folder: what it accepts and how the
// pixels come out, and every way it refuses a file, with the box it shows and nothing left
// behind (no open file, no live buffer).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "malloc_seam.h"
#include "message_box_recorder.h"
#include "tga_files.h"
#include "textures.h"

namespace {

// A bare file name: tests write it under programFolder() and pass only the name to the reader,
// which has to find the folder itself. Each test that uses it overwrites it first, so no test
// depends on what an earlier one left.
const char* const fixtureName = "reader-fixture.tga";

// Everything a test can observe of one loadTGA call. When ok is true, image.pixels is a malloc
// block that this struct does not free by itself; takePixels releases it. blocksLeft does not
// count that block.
struct Loaded {
    bool ok;
    TgaImage image;
    std::vector<RecordedBox> boxes;
    int filesLeftOpen;
    int blocksLeft;
    size_t largestRequest;
};

// Runs loadTGA once with fresh recorders around it. Boxes are cleared and block tracking restarted
// before the call, so nothing from an earlier load is counted. The block figures are read before
// the boxes are copied, so the copy's own allocations cannot enter them.
Loaded load(const char* name = fixtureName) {
    Loaded result{};
    recordedBoxes().clear();
    const int filesBefore = openFileCount();
    std::memset(&result.image, 0, sizeof result.image);
    mallocSeam::track();
    result.ok = loadTGA(name, &result.image);
    result.largestRequest = mallocSeam::largestRequest();
    // One live block is the pixel buffer handed over, so a success that leaves nothing else gives
    // 1 - 1 = 0, and a forgotten second block gives 1.
    if (result.ok) {
        // The caller owns the pixels; keep a copy of them so the block can go at once.
        result.blocksLeft = mallocSeam::liveBlocks() - 1;
    } else {
        // A refusal hands nothing over, so each live block counts as left behind.
        result.blocksLeft = mallocSeam::liveBlocks();
    }
    // A difference, because the test process has descriptors of its own open.
    result.filesLeftOpen = openFileCount() - filesBefore;
    result.boxes = recordedBoxes();
    return result;
}

// Copies the pixels out and frees the reader's block. Call it once, and only after ok is true:
// otherwise there is no buffer to copy from. The count is not checked here, so it must not exceed
// what the reader allocated, row padding included.
std::vector<uint8_t> takePixels(Loaded* loaded, size_t bytes) {
    std::vector<uint8_t> copy(loaded->image.pixels, loaded->image.pixels + bytes);
    free(loaded->image.pixels);
    loaded->image.pixels = nullptr;
    return copy;
}

// Files the reader accepts: how the picture is stored, and what it must upload.
struct Accepted {
    const char* name;
    int width, height, channels;
    // In the table's braces: image type, descriptor byte, image ID bytes, then colour-map type,
    // entry count and bits per entry. In the descriptor the low four bits give the alpha depth,
    // 0x10 means right to left and 0x20 top to bottom, so 0x18 is right to left with 8 alpha bits.
    TgaLayout layout;
    GLenum format;
};

// The widths are chosen around the 4-byte row alignment: at 24 bits, 1 pixel is 3 bytes padded to
// 4, 2 pixels are 6 padded to 8, and 37 pixels are 111 padded to 112, while 32-bit rows need no
// padding. The 15 bit map of 3 entries puts 3 x 2 = 6 bytes before the pixels; rounding down to 1
// byte an entry would start the picture 3 bytes early.
const Accepted acceptedFiles[] = {
    {"true colour 24 bit", 4, 3, 3, {2, 0x00, {}, 0, 0, 0}, GL_RGB},
    {"true colour 32 bit keeps alpha", 4, 3, 4, {2, 0x08, {}, 0, 0, 0}, GL_RGBA},
    {"24 bit, many pixels and an odd tail", 37, 5, 3, {2, 0x00, {}, 0, 0, 0}, GL_RGB},
    {"32 bit, many pixels", 33, 3, 4, {2, 0x08, {}, 0, 0, 0}, GL_RGBA},
    {"24 bit, 1 pixel wide", 1, 4, 3, {2, 0x00, {}, 0, 0, 0}, GL_RGB},
    {"24 bit, 2 pixels wide", 2, 4, 3, {2, 0x00, {}, 0, 0, 0}, GL_RGB},
    {"24 bit, 5 pixels wide", 5, 2, 3, {2, 0x00, {}, 0, 0, 0}, GL_RGB},
    {"grey 8 bit", 4, 2, 1, {3, 0x00, {}, 0, 0, 0}, GL_LUMINANCE},
    {"grey 8 bit, 3 pixels wide", 3, 3, 1, {3, 0x00, {}, 0, 0, 0}, GL_LUMINANCE},
    {"grey with alpha 16 bit", 2, 2, 2, {3, 0x08, {}, 0, 0, 0}, GL_LUMINANCE_ALPHA},
    {"image ID skipped", 4, 2, 3, {2, 0x00, {'o', 's', 't', 'r', 'e', 'l', 0}, 0, 0, 0}, GL_RGB},
    {"colour map skipped", 4, 2, 4, {2, 0x08, {}, 1, 5, 24}, GL_RGBA},
    {"15 bit colour map entries take 2 bytes", 4, 2, 3, {2, 0x00, {}, 1, 3, 15}, GL_RGB},
    {"image ID and colour map skipped", 2, 2, 3, {2, 0x00, {1, 2, 3}, 1, 2, 32}, GL_RGB},
    {"grey with a colour map", 4, 2, 1, {3, 0x00, {}, 1, 4, 8}, GL_LUMINANCE},
    {"top to bottom", 4, 3, 3, {2, 0x20, {}, 0, 0, 0}, GL_RGB},
    {"right to left", 4, 3, 4, {2, 0x18, {}, 0, 0, 0}, GL_RGBA},
    {"top to bottom and right to left", 5, 3, 3, {2, 0x30, {}, 0, 0, 0}, GL_RGB},
    {"grey top to bottom", 3, 2, 2, {3, 0x28, {}, 0, 0, 0}, GL_LUMINANCE_ALPHA},
};

TEST(TgaReader, AcceptedFilesComeOutInTextureOrder) {
    for (const Accepted& file : acceptedFiles) {
        SCOPED_TRACE(file.name);
        const Picture picture = distinctPicture(file.width, file.height, file.channels);
        writeFile(programFolder() + fixtureName, encodeTga(picture, file.layout));
        Loaded loaded = load();
        EXPECT_TRUE(loaded.ok);
        // Without a successful load there are no pixels to take, so go on to the next row of the
        // table.
        if (!loaded.ok) continue;
        EXPECT_TRUE(loaded.boxes.empty());
        EXPECT_EQ(loaded.image.imageType, file.layout.imageType);
        EXPECT_EQ(loaded.image.width, file.width);
        EXPECT_EQ(loaded.image.height, file.height);
        EXPECT_EQ(loaded.image.bitsPerPixel, file.channels * 8);
        EXPECT_EQ(loaded.image.format, file.format);
        EXPECT_EQ(loaded.filesLeftOpen, 0);
        EXPECT_EQ(loaded.blocksLeft, 0);
        const std::vector<uint8_t> expected = paddedRows(picture);
        // The largest request is exactly the padded picture: 37 x 5 at 24 bits must ask for 112 x
        // 5 = 560 bytes, not the 555 stored in the file.
        EXPECT_EQ(loaded.largestRequest, expected.size());
        EXPECT_EQ(takePixels(&loaded, expected.size()), expected);
    }
}

// The bytes are written by hand, so this check does not lean on encodeTga and paddedRows agreeing
// with each other. The 24-bit case also fixes the padding: its 3-byte row comes out as 4 bytes,
// the last one 0.
TEST(TgaReader, OnlyBytesZeroAndTwoOfAPixelMove) {
    // One 32-bit pixel stored B G R A = 10 20 30 40 and one 24-bit pixel B G R = 1 2 3.
    const struct {
        std::vector<uint8_t> file;
        std::vector<uint8_t> pixels;
    } cases[] = {
        {[] {
             auto bytes = tgaHeader(2, 1, 1, 32);
             bytes.insert(bytes.end(), {10, 20, 30, 40});
             return bytes;
         }(),
         {30, 20, 10, 40}},
        {[] {
             auto bytes = tgaHeader(2, 1, 1, 24);
             bytes.insert(bytes.end(), {1, 2, 3});
             return bytes;
         }(),
         {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pixels.size() << " bytes of pixels");
        writeFile(programFolder() + fixtureName, c.file);
        Loaded loaded = load();
        EXPECT_TRUE(loaded.ok);
        if (!loaded.ok) continue;
        EXPECT_EQ(takePixels(&loaded, c.pixels.size()), c.pixels);
    }
}

TEST(TgaReader, TrailingBytesAfterThePixelsAreIgnored) {
    const Picture picture = distinctPicture(4, 2, 4);
    std::vector<uint8_t> bytes = encodeTga(picture);
    const char footer[] = "TRUEVISION-XFILE.";
    // sizeof takes in the terminating zero, which belongs to the TGA 2.0 signature too: 18 extra
    // bytes in all.
    bytes.insert(bytes.end(), footer, footer + sizeof footer);
    writeFile(programFolder() + fixtureName, bytes);
    Loaded loaded = load();
    ASSERT_TRUE(loaded.ok);
    // 4 x 2 pixels of 4 bytes are 32 bytes, with no padding.
    EXPECT_EQ(takePixels(&loaded, 32), paddedRows(picture));
}

// Files the reader refuses, and the one box each must show.
struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
    const wchar_t* text;
};

// Appends filler to a header. A 2 x 2 picture at 24 bits gets its full 12 bytes, so that the
// header, and not a short file, is the reason for the refusal.
std::vector<uint8_t> withPixels(std::vector<uint8_t> header, size_t count) {
    header.insert(header.end(), count, 0x5A);
    return header;
}

// The whole file is 18 header bytes and 12 pixel bytes. Keep count at 30 or below: resize would
// fill anything longer with zeros instead of cutting.
std::vector<uint8_t> firstBytes(size_t count) {
    std::vector<uint8_t> whole = encodeTga(distinctPicture(2, 2, 3));
    whole.resize(count);
    return whole;
}

// The expected texts also pin down which check wins. Zero sizes count as a wrong type, negative
// ones as out of memory, and two negative sizes are refused although their product is positive.
// The cuts follow the header's layout: image type at byte 2, colour-map fields at 3 to 7, width at
// 12 and 13, descriptor at 17. The last row claims almost 4 GiB yet gets the reading error, so a
// file too short for its pixels is reported as such before the size limit matters.
std::vector<Refused> refusedFiles() {
    return {
        {"colour-mapped", withPixels(tgaHeader(1, 2, 2, 8, 1), 4), L"Incorrect texture type"},
        {"run-length colour-mapped", withPixels(tgaHeader(9, 2, 2, 8, 1), 4),
         L"Incorrect texture type"},
        {"run-length true colour", withPixels(tgaHeader(10, 2, 2, 24), 12),
         L"Incorrect texture type"},
        {"run-length grey", withPixels(tgaHeader(11, 2, 2, 8), 4), L"Incorrect texture type"},
        {"no image data", withPixels(tgaHeader(0, 2, 2, 24), 12), L"Incorrect texture type"},
        {"colour-map type 2", withPixels(tgaHeader(2, 2, 2, 24, 2), 12),
         L"Incorrect texture type"},
        {"16 bit colour", withPixels(tgaHeader(2, 2, 2, 16), 8), L"Incorrect texture type"},
        {"15 bit colour", withPixels(tgaHeader(2, 2, 2, 15), 8), L"Incorrect texture type"},
        {"8 bit colour", withPixels(tgaHeader(2, 2, 2, 8), 4), L"Incorrect texture type"},
        {"25 bit colour", withPixels(tgaHeader(2, 2, 2, 25), 12), L"Incorrect texture type"},
        {"40 bit colour", withPixels(tgaHeader(2, 2, 2, 40), 20), L"Incorrect texture type"},
        {"0 bit colour", withPixels(tgaHeader(2, 2, 2, 0), 4), L"Incorrect texture type"},
        {"24 bit grey", withPixels(tgaHeader(3, 2, 2, 24), 12), L"Incorrect texture type"},
        {"4 bit grey", withPixels(tgaHeader(3, 2, 2, 4), 4), L"Incorrect texture type"},
        {"zero width", withPixels(tgaHeader(2, 0, 4, 24), 12), L"Incorrect texture type"},
        {"zero height", withPixels(tgaHeader(2, 4, 0, 24), 12), L"Incorrect texture type"},
        {"negative width", withPixels(tgaHeader(2, -2, 2, 24), 12), L"Out of Memory"},
        {"negative height", withPixels(tgaHeader(2, 2, -2, 24), 12), L"Out of Memory"},
        {"both negative", withPixels(tgaHeader(2, -2, -2, 24), 12), L"Out of Memory"},
        {"empty file", {}, L"Error reading TGA"},
        {"ends before the image type", firstBytes(2), L"Error reading TGA"},
        {"ends inside the colour-map fields", firstBytes(6), L"Error reading TGA"},
        {"ends inside the width", firstBytes(13), L"Error reading TGA"},
        {"ends before the descriptor", firstBytes(17), L"Error reading TGA"},
        {"no pixels at all", firstBytes(18), L"Error reading TGA"},
        {"ends inside the pixels", firstBytes(18 + 11), L"Error reading TGA"},
        {"ends inside the image ID",
         [] {
             auto bytes = tgaHeader(2, 1, 1, 24);
             // The ID claims 40 bytes and only 10 follow. A reader that ignored the ID length
             // would find its 3 pixel bytes among them and accept the file.
             bytes[0] = 40;
             bytes.insert(bytes.end(), 10, 0);
             return bytes;
         }(),
         L"Error reading TGA"},
        {"colour map eats the pixels",
         [] {
             // Two entries of three bytes use up all 6 bytes that follow the header, leaving none
             // for the one pixel. Without skipping the map, the reader would take map bytes for
             // the picture.
             auto bytes = tgaHeader(2, 1, 1, 24, 1);
             bytes[5] = 2;   // two entries
             bytes[7] = 24;  // of three bytes
             bytes.insert(bytes.end(), 6, 0);
             return bytes;
         }(),
         L"Error reading TGA"},
        {"40 bytes promising 4 GiB", withPixels(tgaHeader(2, 32767, 32767, 32), 22),
         L"Error reading TGA"},
    };
}

TEST(TgaReader, RefusedFilesShowOneBoxAndLeaveNothingBehind) {
    for (const Refused& file : refusedFiles()) {
        SCOPED_TRACE(file.name);
        writeFile(programFolder() + fixtureName, file.bytes);
        const Loaded loaded = load();
        EXPECT_FALSE(loaded.ok);
        // This does not stop the test, so one wrong row does not hide the rest; the guard below
        // keeps boxes[0] from being read when no box was shown.
        EXPECT_EQ(loaded.boxes.size(), 1u);
        if (!loaded.boxes.empty()) {
            EXPECT_EQ(loaded.boxes[0].text, file.text);
            EXPECT_EQ(loaded.boxes[0].caption, L"Error");
            EXPECT_EQ(loaded.boxes[0].owner, nullptr);
            EXPECT_EQ(loaded.boxes[0].type, MB_OK);
        }
        EXPECT_EQ(loaded.filesLeftOpen, 0);
        EXPECT_EQ(loaded.blocksLeft, 0);
        // No buffer larger than the file itself was ever asked for.
        EXPECT_LE(loaded.largestRequest, file.bytes.size());
    }
}

// Headers whose pixels do not fit the reader's 2 GiB limit, in files that do hold them all
// (sparse: only the header is written). Every build gives the same box, also where long is 32
// bits, and no buffer is asked for.
TEST(TgaReader, FilesPast2GiBAreTooLargeOnEveryProcessor) {
    // Both sizes pass 2^31 - 1 but stay under 2^32: 32767 x 16500 x 4 is 2162622000, and 32767 x
    // 32767 x 4 is 4294705156. In signed 32-bit arithmetic either would wrap to a negative number.
    for (const int height : {16500, 32767}) {
        SCOPED_TRACE(::testing::Message() << "32767 x " << height << ", 32 bits");
        const std::string path = programFolder() + fixtureName;
        writeFile(path, tgaHeader(2, 32767, height, 32));
        // The 64-bit call by its own name, whatever size the build gives off_t.
        const int64_t length = 18 + int64_t(32767) * height * 4;
        ASSERT_GT(length, int64_t(INT32_MAX));
        // Extending the file leaves a hole that reads as zeros, so the length is real to the
        // reader while hardly any disk space is used.
        ASSERT_EQ(truncate64(path.c_str(), length), 0) << std::strerror(errno);
        const Loaded loaded = load();
        // Removed before the assertions, since a failing ASSERT returns at once and would leave
        // the huge file behind.
        removeFile(path);
        EXPECT_FALSE(loaded.ok);
        ASSERT_EQ(loaded.boxes.size(), 1u);
        EXPECT_EQ(loaded.boxes[0].text, L"Out of Memory");
        EXPECT_EQ(loaded.filesLeftOpen, 0);
        EXPECT_EQ(loaded.blocksLeft, 0);
        EXPECT_EQ(loaded.largestRequest, 0u);
    }
}

TEST(TgaReader, MissingFileCannotBeFound) {
    removeFile(programFolder() + "no-such-file.tga");
    const Loaded loaded = load("no-such-file.tga");
    EXPECT_FALSE(loaded.ok);
    ASSERT_EQ(loaded.boxes.size(), 1u);
    EXPECT_EQ(loaded.boxes[0].text, L"Can't Find TGA");
    EXPECT_EQ(loaded.boxes[0].caption, L"Error");
    EXPECT_EQ(loaded.blocksLeft, 0);
}

// Whether anyone opens a FIFO for reading while it stands, seen from the writing end, which a
// reader lets open. Whoever joined it is let go at once: closing the writing end gives the
// reader the end of its data, so a reader that blocked in its open comes back.
class FifoWatch {
public:
    // The thread polls the path until told to stop. A non-blocking open for writing fails with
    // ENXIO while no one has the FIFO open for reading, so a successful open proves that there is
    // a reader.
    explicit FifoWatch(const std::string& path)
        : watcher_([this, path] {
              while (!done_) {
                  const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (writer >= 0) {
                      joined_ = true;
                      close(writer);
                  }
                  std::this_thread::yield();
              }
          }) {}
    // Destroying a thread that is still joinable ends the process, so the destructor joins it when
    // a test leaves without calling stop().
    ~FifoWatch() { stop(); }
    // May be called again, as the destructor does after an explicit call: the second time there is
    // nothing to join. The result is read after the join, so the thread can no longer change it.
    bool stop() {
        done_ = true;
        if (watcher_.joinable()) watcher_.join();
        return joined_;
    }

private:
    // Both flags must stay declared above the thread: members are constructed in that order, and
    // the thread uses the flags as soon as it starts.
    std::atomic<bool> done_{false};
    std::atomic<bool> joined_{false};
    std::thread watcher_;
};

TEST(TgaReader, NamesThatAreNoFileAreRefusedAtOnce) {
    for (NotAFile kind : {NotAFile::fifo, NotAFile::directory, NotAFile::socket, NotAFile::device}) {
        SCOPED_TRACE(describe(kind));
        const std::string name = "not-a-file.tga";
        const std::string path = programFolder() + name;
        // Clears what an earlier run may have left, so that the new kind can be made under the
        // same name.
        removeFile(path);
        if (!makeNotAFile(path, kind)) {
            ADD_FAILURE() << "cannot make " << path;
            continue;
        }
        std::unique_ptr<FifoWatch> watch;
        // The watch has to run before the load: a reader that blocks opening the FIFO would
        // otherwise wait for a writer that never comes, and the test would hang instead of
        // failing.
        if (kind == NotAFile::fifo) watch = std::make_unique<FifoWatch>(path);
        const Loaded loaded = load(name.c_str());
        if (watch) {
            EXPECT_FALSE(watch->stop()) << "the reader opened the FIFO";
        }
        removeFile(path);
        EXPECT_FALSE(loaded.ok);
        ASSERT_EQ(loaded.boxes.size(), 1u);
        EXPECT_EQ(loaded.boxes[0].text, L"Can't Find TGA");
        EXPECT_EQ(loaded.boxes[0].caption, L"Error");
        EXPECT_EQ(loaded.filesLeftOpen, 0);
        EXPECT_EQ(loaded.blocksLeft, 0);
        EXPECT_EQ(loaded.largestRequest, 0u);
    }
}

TEST(TgaReader, ASymbolicLinkToAFileIsRead) {
    const std::string target = programFolder() + "link-target.tga";
    const std::string link = programFolder() + "link.tga";
    const Picture picture = distinctPicture(2, 2, 3);
    writeFile(target, encodeTga(picture));
    // symlink() fails when the name already exists, so a link left by an interrupted run has to go
    // first.
    removeFile(link);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    Loaded loaded = load("link.tga");
    removeFile(link);
    removeFile(target);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.filesLeftOpen, 0);
    EXPECT_EQ(takePixels(&loaded, paddedRows(picture).size()), paddedRows(picture));
}

TEST(TgaReader, LooksOnlyInTheProgramFolder) {
    // A file of that name in the working directory does not count.
    const std::string name = "only-in-cwd.tga";
    // With no such file in the program's folder, only a wrong look into the working directory
    // could make the load succeed.
    removeFile(programFolder() + name);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string elsewhere = std::string(here) + "/" + name;
    // If the tests ran from the program's own folder, both paths would be the same file and
    // finding it would be right, so the test could prove nothing.
    ASSERT_NE(elsewhere, programFolder() + name);
    writeFile(elsewhere, encodeTga(distinctPicture(2, 2, 3)));
    const Loaded loaded = load(name.c_str());
    removeFile(elsewhere);
    EXPECT_FALSE(loaded.ok);
    ASSERT_EQ(loaded.boxes.size(), 1u);
    EXPECT_EQ(loaded.boxes[0].text, L"Can't Find TGA");
}

TEST(TgaReader, NameTooLongForAPathIsNotTried) {
    // PATH_MAX counts the terminating zero, so a name of that many characters is already too long
    // before any folder is put in front of it.
    const std::string name(PATH_MAX, 'n');
    const Loaded loaded = load(name.c_str());
    EXPECT_FALSE(loaded.ok);
    ASSERT_EQ(loaded.boxes.size(), 1u);
    EXPECT_EQ(loaded.boxes[0].text, L"Can't Find TGA");
}

}  // namespace
