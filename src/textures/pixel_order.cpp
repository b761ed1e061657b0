// Pixel order: the passes loadTGA makes over a decoded image before it is uploaded.
#include "pixel_order.h"

#include <cstdint>
#include <cstring>

// Whole words at a time, with shifts and masks alone: one 32-bit word per pixel, or three 64-bit
// words per eight 24-bit pixels, instead of a byte at a time. In a Release build (-O3) GCC turns
// both loops into vector code; at -O2, as the tests build, they stay scalar word loops.
void exchangeRedAndBlue(unsigned char* pixels, size_t size, size_t bytesPerPixel) {
    if (bytesPerPixel == 4) {
        const size_t count = size / 4;
        for (size_t p = 0; p < count; ++p) {
            uint32_t pixel;
            memcpy(&pixel, pixels + 4 * p, 4);
            pixel = (pixel & 0xFF00FF00U) | ((pixel >> 16) & 0xFFU) | ((pixel & 0xFFU) << 16);
            memcpy(pixels + 4 * p, &pixel, 4);
        }
        return;
    }
    // Eight pixels, 24 bytes, as three little-endian 64-bit words (the device and every Linux
    // this builds for are little-endian). Every output byte comes from two places up or down,
    // or stays; four come from the neighbouring word.
    const uint64_t byte0 = 0xFFU;
    const uint64_t byte1 = byte0 << 8, byte2 = byte0 << 16, byte3 = byte0 << 24;
    const uint64_t byte4 = byte0 << 32, byte5 = byte0 << 40, byte6 = byte0 << 48, byte7 = byte0 << 56;
    const size_t groups = size / 24;
    for (size_t g = 0; g < groups; ++g) {
        unsigned char* group = pixels + 24 * g;
        uint64_t w0, w1, w2;
        memcpy(&w0, group, 8);
        memcpy(&w1, group + 8, 8);
        memcpy(&w2, group + 16, 8);
        const uint64_t o0 = (w0 & (byte1 | byte4 | byte7)) | ((w0 >> 16) & (byte0 | byte3)) |
                            ((w0 << 16) & (byte2 | byte5)) | ((w1 << 48) & byte6);
        const uint64_t o1 = (w1 & (byte2 | byte5)) | ((w1 >> 16) & (byte1 | byte4)) |
                            ((w1 << 16) & (byte3 | byte6)) | ((w0 >> 48) & byte0) |
                            ((w2 << 48) & byte7);
        const uint64_t o2 = (w2 & (byte0 | byte3 | byte6)) | ((w2 >> 16) & (byte2 | byte5)) |
                            ((w2 << 16) & (byte4 | byte7)) | ((w1 >> 48) & byte1);
        memcpy(group, &o0, 8);
        memcpy(group + 8, &o1, 8);
        memcpy(group + 16, &o2, 8);
    }
    for (size_t i = groups * 24; i + 2 < size; i += 3) {
        const unsigned char blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
}

// Last row first, so that no row is overwritten before it has moved.
void padRows(unsigned char* pixels, size_t rowBytes, size_t stride, size_t rows) {
    if (stride == rowBytes) return;
    for (size_t row = rows; row-- > 1;) {
        memmove(pixels + row * stride, pixels + row * rowBytes, rowBytes);
    }
    for (size_t row = 0; row < rows; ++row) {
        memset(pixels + row * stride + rowBytes, 0, stride - rowBytes);
    }
}

namespace {
void swapBytes(unsigned char* a, unsigned char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned char kept = a[i];
        a[i] = b[i];
        b[i] = kept;
    }
}
}  // namespace

// A file stored top to bottom: its first row is the top of the picture, the texture's last.
void flipRows(unsigned char* pixels, size_t stride, size_t rows) {
    for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        swapBytes(pixels + top * stride, pixels + bottom * stride, stride);
    }
}

// A file stored right to left: every row is read back in the other direction.
void mirrorRows(unsigned char* pixels, size_t stride, size_t rows, size_t columns,
                size_t bytesPerPixel) {
    for (size_t row = 0; row < rows; ++row) {
        unsigned char* line = pixels + row * stride;
        for (size_t left = 0, right = columns - 1; left < right; ++left, --right) {
            swapBytes(line + left * bytesPerPixel, line + right * bytesPerPixel, bytesPerPixel);
        }
    }
}

