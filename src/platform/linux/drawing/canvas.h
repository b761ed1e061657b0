// What the toolkits that draw their own menu and boxes (wayland/, kms/) draw into: rows of 32-bit
// pixels in memory, a buffer of their own or the frame about to be shown, and the few things
// those need drawn there.
#ifndef OSTREL_PLATFORM_LINUX_CANVAS_H
#define OSTREL_PLATFORM_LINUX_CANVAS_H

#include <cstdint>
#include <string>

struct Canvas {
    uint32_t* pixels = nullptr;  // 0xAARRGGBB (or 0xXXRRGGBB), rows top first
    int width = 0, height = 0;   // in pixels
    int stride = 0;              // pixels from one row to the next
};

// Clipped to the canvas.
void fillRectangle(Canvas* canvas, int x, int y, int width, int height, uint32_t colour);

// Text in the built-in font, each of its dots size x size pixels, its top left at (x, y).
void drawText(Canvas* canvas, const std::string& text, int x, int y, int size, uint32_t colour);

// The size of that text in dots of the built-in font.
int textWidthInDots(const std::string& text);
int textHeightInDots();
int glyphAdvanceDots();

// A length in logical units at a scale in 120ths, in whole pixels: rounded half away from zero,
// as Wayland asks of a fractionally scaled buffer, and never less than one.
int scaledLength(int logical, int scale);

#endif
