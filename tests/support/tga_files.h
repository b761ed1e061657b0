// TGA files written for the tests, the benchmarks, the fuzzer's replay and the image generator,
// and the folder of the running executable, where the loader looks for them. Free of any test
// framework, so that every one of those can link it.
#ifndef OSTREL_TESTS_TGA_FILES_H
#define OSTREL_TESTS_TGA_FILES_H

#include <cstdint>
#include <string>
#include <vector>

// A picture as the texture should hold it: rows bottom (t = 0) first, each pixel in the
// channel order GL receives (R G B, R G B A, L, or L A).
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> samples;

    uint8_t at(int x, int y, int channel) const {
        return samples[(static_cast<size_t>(y) * width + x) * channels + channel];
    }
};

// A picture whose every sample differs from its neighbours', so that any reordering of rows,
// columns or channels shows.
Picture distinctPicture(int width, int height, int channels, int seed = 0);

// How a picture is stored in a file.
struct TgaLayout {
    uint8_t imageType = 2;
    uint8_t descriptor = 0;  // bit 4: right to left, bit 5: top to bottom
    std::vector<uint8_t> imageId;
    uint8_t colourMapType = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntryBits = 0;
};

// The file's bytes: header, image ID, colour map (filled with 0xEE), then the pixels stored in
// the layout's order with blue before red for true colour.
std::vector<uint8_t> encodeTga(const Picture& picture, const TgaLayout& layout = TgaLayout());

// The 18-byte header of a file of that size and depth stored in the layout (the image ID's
// length from the layout's ID; no colour map origin, no image origin).
std::vector<uint8_t> tgaHeader(int width, int height, int bitsPerPixel, const TgaLayout& layout);

// A bare 18-byte header with the given fields, for headers the reader must refuse.
std::vector<uint8_t> tgaHeader(uint8_t imageType, int16_t width, int16_t height,
                               uint8_t bitsPerPixel, uint8_t colourMapType = 0);

// The texture buffer the loader should produce: rows padded to 4 bytes.
std::vector<uint8_t> paddedRows(const Picture& picture);

// The running executable's path, and its folder with a trailing separator: the loader's folder.
// Each platform reads them its own way (program_folder.cpp, windows/program_folder.cpp); both throw
// std::runtime_error when the path cannot be read.
std::string executablePath();
std::string programFolder();
// Throws std::runtime_error when the file cannot be written whole.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void removeFile(const std::string& path);

// Names a folder may hold that stand for something other than a regular file.
enum class NotAFile { fifo, directory, socket, device };
const char* describe(NotAFile kind);
// Makes one at path (a device: a symbolic link to /dev/null); false when it cannot be made.
// Linux only (program_folder.cpp).
bool makeNotAFile(const std::string& path, NotAFile kind);

// Open files (Linux: descriptors; Windows: handles) of this process, to show that a load
// leaves none behind.
int openFileCount();

#endif
