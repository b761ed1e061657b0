// A picture the toolkit draws itself, for its menu and its boxes: a wl_shm buffer of 32-bit
// pixels at the surface's scale, drawn into as a canvas (drawing/canvas.h).
#ifndef OSTREL_WAYLAND_PICTURE_H
#define OSTREL_WAYLAND_PICTURE_H

#include <cstdint>

#include "canvas.h"
#include "compositor.h"

struct Picture : Canvas {
    wl_buffer* buffer = nullptr;
    size_t bytes = 0;
};

// A buffer of width x height pixels; false when the memory cannot be had.
bool createPicture(Picture* picture, int width, int height);
void destroyPicture(Picture* picture);

#endif
