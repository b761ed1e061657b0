// The pop-up menu as the toolkits that draw their own show it (wayland/, kms/): one row per entry,
// tall enough for a finger, its label in the built-in font, at any scale.
#ifndef OSTREL_PLATFORM_LINUX_MENU_FACE_H
#define OSTREL_PLATFORM_LINUX_MENU_FACE_H

#include <string>
#include <vector>

#include "canvas.h"

// One entry's height, in logical units.
const int menuEntryHeight = 48;

// The menu's size in logical units.
int menuFaceWidth(const std::vector<std::string>& labels);
int menuFaceHeight(const std::vector<std::string>& labels);

// Draws the menu with its top left corner at pixel (x, y) of the canvas, at a scale in 120ths:
// every length in pixels is the logical one times the scale, so the labels' dots fall on whole
// pixels of the panel and stay sharp.
void drawMenuFace(Canvas* canvas, const std::vector<std::string>& labels, int x, int y, int scale);

#endif
