// The toolkit's own pictures in shared memory, handed to the compositor as wl_shm buffers.
#include "picture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "font.h"

// Each picture is an anonymous memory file, mapped here for drawing and shared with the compositor
// as a wl_shm buffer. createPicture has to succeed before anything is drawn, since the drawing
// functions write straight into its mapping. Text goes down dot by dot through fillRectangle, so
// it is clipped the same way, and destroyPicture gives back the buffer and the mapping.
bool createPicture(Picture* picture, int width, int height) {
    const int stride = width * 4;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int memory = memfd_create("ostrel-picture", MFD_CLOEXEC);
    if (memory < 0) return false;
    if (ftruncate(memory, static_cast<off_t>(bytes)) != 0) {
        close(memory);
        return false;
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (mapped == MAP_FAILED) {
        close(memory);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(client().shm, memory, static_cast<int32_t>(bytes));
    picture->buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlasts its descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(memory);
    picture->pixels = static_cast<uint32_t*>(mapped);
    picture->width = width;
    picture->height = height;
    picture->bytes = bytes;
    return true;
}

// An empty picture is accepted and one is left behind, so a second call does nothing.
void destroyPicture(Picture* picture) {
    if (picture->buffer != nullptr) wl_buffer_destroy(picture->buffer);
    if (picture->pixels != nullptr) munmap(picture->pixels, picture->bytes);
    *picture = Picture();
}

void fillRectangle(Picture* picture, int x, int y, int width, int height, uint32_t colour) {
    const int left = std::max(0, x), top = std::max(0, y);
    // Taken from the unclipped x: x = -3 with width 10 fills columns 0 to 6.
    const int right = std::min(picture->width, x + width);
    const int bottom = std::min(picture->height, y + height);
    for (int row = top; row < bottom; ++row) {
        std::fill(picture->pixels + static_cast<size_t>(row) * picture->width + left,
                  picture->pixels + static_cast<size_t>(row) * picture->width + right, colour);
    }
}

void drawText(Picture* picture, const std::string& text, int x, int y, int size, uint32_t colour) {
    for (char character : text) {
        const unsigned char* columns = glyphColumns(character);
        for (int column = 0; column < glyphWidth; ++column) {
            for (int row = 0; row < glyphHeight; ++row) {
                // Each byte is one column of the glyph, its lowest bit the top row.
                if ((columns[column] >> row) & 1) {
                    fillRectangle(picture, x + column * size, y + row * size, size, size, colour);
                }
            }
        }
        x += glyphAdvance * size;
    }
}

int textWidthInDots(const std::string& text) {
    // The last character's advance counts one dot less: at an advance of 6, three characters make
    // 17.
    return text.empty() ? 0 : static_cast<int>(text.size()) * glyphAdvance - 1;
}

int textHeightInDots() {
    return glyphHeight;
}

int glyphAdvanceDots() {
    return glyphAdvance;
}
