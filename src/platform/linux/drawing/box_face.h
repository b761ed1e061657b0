// The message box as the toolkits that draw their own show it (wayland/, kms/): the text in lines
// broken at spaces, and an OK button below, at any scale.
#ifndef OSTREL_PLATFORM_LINUX_BOX_FACE_H
#define OSTREL_PLATFORM_LINUX_BOX_FACE_H

#include <string>
#include <vector>

#include "canvas.h"

// A box laid out, in logical units.
struct BoxFace {
    std::vector<std::string> lines;
    int width = 0, height = 0;
};

// The box for that text, at most room logical units wide (but never narrower than the narrowest
// box).
BoxFace layOutBox(const std::string& text, int room);

// The widest a box is, where there is room.
int widestBoxFace();

// Draws the box with its top left corner at pixel (x, y) of the canvas, at a scale in 120ths.
void drawBoxFace(Canvas* canvas, const BoxFace& face, int x, int y, int scale);

// Whether (x, y), in logical units from the box's top left corner, is on its OK button.
bool onBoxButton(const BoxFace& face, double x, double y);

#endif
