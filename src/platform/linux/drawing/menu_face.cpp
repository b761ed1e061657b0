// The menu's look.
#include "menu_face.h"

#include <algorithm>

namespace {

// Logical sizes: the menu's narrowest width, the space around a label, and the size of one dot
// of the font.
const int narrowestWidth = 160;
const int padding = 16;
const int dotSize = 3;

// Colours as 0xAARRGGBB: the menu's face, its edge, and the labels.
const uint32_t faceColour = 0xFFF2F2F2;
const uint32_t edgeColour = 0xFF707070;
const uint32_t labelColour = 0xFF000000;

}  // namespace

int menuFaceWidth(const std::vector<std::string>& labels) {
    int widest = 0;
    for (const std::string& label : labels) widest = std::max(widest, textWidthInDots(label) * dotSize);
    return std::max(narrowestWidth, widest + 2 * padding);
}

int menuFaceHeight(const std::vector<std::string>& labels) {
    return menuEntryHeight * static_cast<int>(labels.size());
}

void drawMenuFace(Canvas* canvas, const std::vector<std::string>& labels, int x, int y, int scale) {
    const int width = scaledLength(menuFaceWidth(labels), scale);
    const int height = scaledLength(menuFaceHeight(labels), scale);
    const int edge = std::max(1, scale / 120);
    const int dot = std::max(1, (dotSize * scale + 60) / 120);
    fillRectangle(canvas, x, y, width, height, edgeColour);
    fillRectangle(canvas, x + edge, y + edge, width - 2 * edge, height - 2 * edge, faceColour);
    for (size_t i = 0; i < labels.size(); ++i) {
        const int top = scaledLength(menuEntryHeight * static_cast<int>(i), scale);
        const int rowHeight = scaledLength(menuEntryHeight, scale);
        const int left = scaledLength(padding, scale);
        const int textTop = top + (rowHeight - textHeightInDots() * dot) / 2;
        drawText(canvas, labels[i], x + left, y + textTop, dot, labelColour);
    }
}
