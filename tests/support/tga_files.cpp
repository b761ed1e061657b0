/*
 * Makes test pictures and turns them into the bytes of a TGA file or of a texture buffer.
 * distinctPicture fills a Picture with rows bottom first; encodeTga writes the header from a
 * TgaLayout, then the ID, the map and the pixels in the order the descriptor asks for. paddedRows
 * gives the same picture as a loader should hand it over, so a test can encode one, load it and
 * compare. File helpers at the end throw when a write falls short.
 */
#include "tga_files.h"

#include <cstdio>
#include <stdexcept>

Picture distinctPicture(int width, int height, int channels, int seed) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    picture.samples.resize(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const size_t i = (static_cast<size_t>(y) * width + x) * channels + c;
                // The sum wraps modulo 256: with seed 5, channel 2 at (1, 1) gives 17 + 122 + 29 +
                // 97 + 5 = 270, stored as 14.
                picture.samples[i] = static_cast<uint8_t>(17 + 61 * c + 29 * x + 97 * y + seed);
            }
        }
    }
    return picture;
}

namespace {
// TGA numbers are little-endian: 300 is written as 0x2C, 0x01. Higher bits are dropped.
void put16(std::vector<uint8_t>* bytes, int value) {
    bytes->push_back(static_cast<uint8_t>(value & 0xFF));
    bytes->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
}  // namespace

std::vector<uint8_t> tgaHeader(int width, int height, int bitsPerPixel, const TgaLayout& layout) {
    std::vector<uint8_t> bytes;
    // The length has one byte, so an ID may hold up to 255 bytes.
    bytes.push_back(static_cast<uint8_t>(layout.imageId.size()));
    bytes.push_back(layout.colourMapType);
    bytes.push_back(layout.imageType);
    put16(&bytes, 0);
    put16(&bytes, layout.colourMapLength);
    bytes.push_back(layout.colourMapEntryBits);
    put16(&bytes, 0);
    put16(&bytes, 0);
    put16(&bytes, width);
    put16(&bytes, height);
    bytes.push_back(static_cast<uint8_t>(bitsPerPixel));
    bytes.push_back(layout.descriptor);
    return bytes;
}

std::vector<uint8_t> tgaHeader(uint8_t imageType, int16_t width, int16_t height,
                               uint8_t bitsPerPixel, uint8_t colourMapType) {
    TgaLayout layout;
    layout.imageType = imageType;
    layout.colourMapType = colourMapType;
    // A negative size keeps its bit pattern through put16: -1 becomes 0xFF, 0xFF.
    return tgaHeader(width, height, bitsPerPixel, layout);
}

std::vector<uint8_t> encodeTga(const Picture& picture, const TgaLayout& layout) {
    std::vector<uint8_t> bytes = tgaHeader(picture.width, picture.height, picture.channels * 8, layout);
    bytes.insert(bytes.end(), layout.imageId.begin(), layout.imageId.end());
    // Entry sizes round up to whole bytes, so 15 bits take 2; a map of length 0 adds nothing.
    const size_t mapBytes = static_cast<size_t>(layout.colourMapLength) *
                            ((layout.colourMapEntryBits + 7) / 8);
    bytes.insert(bytes.end(), mapBytes, 0xEE);

    const bool rightToLeft = layout.descriptor & 0x10;
    const bool topToBottom = layout.descriptor & 0x20;
    const bool blueFirst = picture.channels >= 3;
    for (int row = 0; row < picture.height; ++row) {
        // With bit 5 set the file starts at the top: in a picture 4 high, stored row 0 is y = 3.
        const int y = topToBottom ? picture.height - 1 - row : row;
        for (int column = 0; column < picture.width; ++column) {
            const int x = rightToLeft ? picture.width - 1 - column : column;
            for (int c = 0; c < picture.channels; ++c) {
                // Channels 0, 1, 2 are taken as 2, 1, 0 and alpha stays last; one or two channels
                // keep their order.
                const int stored = blueFirst && c < 3 ? 2 - c : c;
                bytes.push_back(picture.at(x, y, stored));
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> paddedRows(const Picture& picture) {
    const size_t rowBytes = static_cast<size_t>(picture.width) * picture.channels;
    // Three RGB pixels make 9 bytes and a stride of 12; the 3 spare bytes stay 0.
    const size_t stride = (rowBytes + 3) / 4 * 4;
    std::vector<uint8_t> buffer(stride * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i) {
            buffer[y * stride + i] = picture.samples[y * rowBytes + i];
        }
    }
    return buffer;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    const bool whole = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // reports errors met in flushing buffered bytes.
    if (std::fclose(file) != 0 || !whole) throw std::runtime_error("cannot write " + path);
}

void removeFile(const std::string& path) {
    std::remove(path.c_str());
}

const char* describe(NotAFile kind) {
    switch (kind) {
    case NotAFile::fifo: return "a FIFO";
    case NotAFile::directory: return "a directory";
    case NotAFile::socket: return "a socket";
    case NotAFile::device: return "a device";
    }
    return "?";
}
