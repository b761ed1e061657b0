// A picture the toolkit draws itself, for its menu and its boxes: a wl_shm buffer of 32-bit
// pixels at the surface's scale, with the few things those need drawn into it.
#ifndef OSTREL_WAYLAND_PICTURE_H
#define OSTREL_WAYLAND_PICTURE_H

#include <cstdint>
#include <string>

#include "compositor.h"

struct Picture {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;  // 0xAARRGGBB, rows top first
    int width = 0, height = 0;   // in pixels
    size_t bytes = 0;
};

// A buffer of width x height pixels; false when the memory cannot be had.
bool createPicture(Picture* picture, int width, int height);
void destroyPicture(Picture* picture);

void fillRectangle(Picture* picture, int x, int y, int width, int height, uint32_t colour);

// Text in the built-in font, each of its dots size x size pixels, its top left at (x, y).
void drawText(Picture* picture, const std::string& text, int x, int y, int size, uint32_t colour);

// The size of that text in dots of the built-in font.
int textWidthInDots(const std::string& text);
int textHeightInDots();
int glyphAdvanceDots();

#endif
