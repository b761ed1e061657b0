// The message box's look.
#include "box_face.h"

#include <algorithm>

namespace {

// Logical sizes: the margin, the font's dot, the space between lines, the widest box, the
// narrowest box, the OK button's size.
const int margin = 16;
const int dotSize = 2;
const int lineGap = 8;
const int widest = 440;
const int narrowest = 200;
const int buttonWidth = 112;
const int buttonHeight = 44;

// Colours as 0xAARRGGBB: the face, the text, the button's face and edge.
const uint32_t faceColour = 0xFFF2F2F2;
const uint32_t textColour = 0xFF000000;
const uint32_t buttonColour = 0xFFDADADA;
const uint32_t edgeColour = 0xFF707070;

// The text in lines that fit the box, broken at spaces where it can be.
std::vector<std::string> wrap(const std::string& text, size_t columns) {
    std::vector<std::string> lines;
    size_t start = 0;
    // With <=, empty text still gives one empty line, and a newline at the very end gives an empty
    // last line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        while (paragraph.size() > columns) {
            // The search includes index columns itself, so with 14 columns a space at index 14
            // leaves a full line of 14 characters.
            size_t cut = paragraph.rfind(' ', columns);
            // A word too long for the line is cut at the limit. This needs columns above zero, or
            // the loop would never shorten the paragraph; layOutBox gives at least 14.
            if (cut == std::string::npos || cut == 0) cut = columns;
            lines.push_back(paragraph.substr(0, cut));
            // The space broken at is dropped; a cut inside a word loses nothing.
            paragraph.erase(0, paragraph[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(paragraph);
        start = end + 1;
    }
    return lines;
}

int lineHeight() {
    return textHeightInDots() * dotSize + lineGap;
}

// The OK button, in logical units.
void buttonPlace(const BoxFace& face, int* x, int* y) {
    *x = (face.width - buttonWidth) / 2;
    *y = face.height - margin - buttonHeight;
}

}  // namespace

int widestBoxFace() {
    return widest;
}

BoxFace layOutBox(const std::string& text, int room) {
    BoxFace face;
    room = std::max(std::min(room, widest), narrowest);
    // At the widest, (440 - 32) / 12 gives 34 characters; they take 203 dots, 406 units, within
    // the 408 between the margins.
    const size_t columns = static_cast<size_t>((room - 2 * margin) / (glyphAdvanceDots() * dotSize));
    face.lines = wrap(text, columns);
    int textWidth = 0;
    for (const std::string& line : face.lines) textWidth = std::max(textWidth, textWidthInDots(line) * dotSize);
    face.width = std::max(buttonWidth, textWidth) + 2 * margin;
    face.width = std::min(std::max(face.width, narrowest), room);
    face.height = margin + static_cast<int>(face.lines.size()) * lineHeight() + margin + buttonHeight + margin;
    return face;
}

void drawBoxFace(Canvas* canvas, const BoxFace& face, int x, int y, int scale) {
    // The dot is rounded to whole pixels by itself, which keeps the dots of a glyph equal: 2
    // pixels at scale 120, 3 at 180.
    const int dot = std::max(1, (dotSize * scale + 60) / 120);
    const int edge = std::max(1, scale / 120);
    fillRectangle(canvas, x, y, scaledLength(face.width, scale), scaledLength(face.height, scale),
                  faceColour);
    for (size_t i = 0; i < face.lines.size(); ++i) {
        drawText(canvas, face.lines[i], x + scaledLength(margin, scale),
                 y + scaledLength(margin + static_cast<int>(i) * lineHeight(), scale), dot, textColour);
    }
    int buttonX, buttonY;
    buttonPlace(face, &buttonX, &buttonY);
    const int left = x + scaledLength(buttonX, scale), top = y + scaledLength(buttonY, scale);
    const int width = scaledLength(buttonWidth, scale), height = scaledLength(buttonHeight, scale);
    // The edge is what is left showing of this rectangle once the inset one covers its middle.
    fillRectangle(canvas, left, top, width, height, edgeColour);
    fillRectangle(canvas, left + edge, top + edge, width - 2 * edge, height - 2 * edge, buttonColour);
    drawText(canvas, "OK", left + (width - textWidthInDots("OK") * dot) / 2,
             top + (height - textHeightInDots() * dot) / 2, dot, textColour);
}

// Shares buttonPlace with the drawing, so the two agree on the place. Right and bottom bounds are
// excluded: in a box 200 wide, px counts from 44 up to but not including 156.
bool onBoxButton(const BoxFace& face, double px, double py) {
    int x, y;
    buttonPlace(face, &x, &y);
    return px >= x && px < x + buttonWidth && py >= y && py < y + buttonHeight;
}
