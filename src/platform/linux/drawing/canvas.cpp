// Filling and lettering a canvas.
#include "canvas.h"

#include <algorithm>

#include "font.h"

void fillRectangle(Canvas* canvas, int x, int y, int width, int height, uint32_t colour) {
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(canvas->width, x + width);
    const int bottom = std::min(canvas->height, y + height);
    for (int row = top; row < bottom; ++row) {
        // The stride counts pixels, not bytes, and may exceed the width; widening to size_t first
        // keeps the product from overflowing int.
        uint32_t* line = canvas->pixels + static_cast<size_t>(row) * canvas->stride;
        std::fill(line + left, line + right, colour);
    }
}

void drawText(Canvas* canvas, const std::string& text, int x, int y, int size, uint32_t colour) {
    for (char character : text) {
        const unsigned char* columns = glyphColumns(character);
        for (int column = 0; column < glyphWidth; ++column) {
            for (int row = 0; row < glyphHeight; ++row) {
                // Only set dots are painted, so whatever lies behind the text shows between them.
                if ((columns[column] >> row) & 1) {
                    fillRectangle(canvas, x + column * size, y + row * size, size, size, colour);
                }
            }
        }
        x += glyphAdvance * size;
    }
}

int textWidthInDots(const std::string& text) {
    // The last character's trailing space is left off: two characters take 5 + 1 + 5 = 11 dots.
    // Empty text is handled apart, as the formula would give -1.
    return text.empty() ? 0 : static_cast<int>(text.size()) * glyphAdvance - 1;
}

int textHeightInDots() {
    return glyphHeight;
}

int glyphAdvanceDots() {
    return glyphAdvance;
}

int scaledLength(int logical, int scale) {
    // Adding 60, half of 120, does the rounding: 15 at scale 150 is 18.75 and gives 19.
    return std::max(1, (logical * scale + 60) / 120);
}
