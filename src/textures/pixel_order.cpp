// Pixel order: the passes loadTGA makes over a decoded image before it is uploaded.
#include "pixel_order.h"

#include <cstdint>
#include <cstring>

// Whole words at a time: the 32-bit loop becomes vector code, and the 24-bit one moves four
// pixels (three words) a step instead of one byte pair.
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
    // Four pixels b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3, read as three little-endian words.
    const size_t groups = size / 12;
    for (size_t g = 0; g < groups; ++g) {
        unsigned char* group = pixels + 12 * g;
        uint32_t w0, w1, w2;
        memcpy(&w0, group, 4);
        memcpy(&w1, group + 4, 4);
        memcpy(&w2, group + 8, 4);
        const uint32_t r0g0b0r1 = ((w0 >> 16) & 0xFFU) | (w0 & 0xFF00U) | ((w0 & 0xFFU) << 16) |
                                  (((w1 >> 8) & 0xFFU) << 24);
        const uint32_t g1b1r2g2 = (w1 & 0xFFU) | ((w0 >> 24) << 8) | ((w2 & 0xFFU) << 16) |
                                  (w1 & 0xFF000000U);
        const uint32_t b2r3g3b3 = ((w1 >> 16) & 0xFFU) | ((w2 >> 24) << 8) | (w2 & 0xFF0000U) |
                                  (((w2 >> 8) & 0xFFU) << 24);
        memcpy(group, &r0g0b0r1, 4);
        memcpy(group + 4, &g1b1r2g2, 4);
        memcpy(group + 8, &b2r3g3b3, 4);
    }
    for (size_t i = groups * 12; i + 2 < size; i += 3) {
        const unsigned char blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
}

// Moves tightly packed rows apart to the unpack stride, last row first so nothing is overwritten.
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

