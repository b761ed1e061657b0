// The toolkit's own pictures in shared memory, handed to the compositor as wl_shm buffers.
#include "picture.h"

#include <sys/mman.h>
#include <unistd.h>


// Maps an anonymous memory file and shares it with the compositor as a buffer, which
// destroyPicture gives back. Fields are written only once the mapping succeeds; old contents are
// not released here, so callers destroy the picture first.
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
    // The buffer keeps the pool's memory alive and the mapping outlasts the descriptor, so both
    // handles can go.
    wl_shm_pool_destroy(pool);
    close(memory);
    picture->pixels = static_cast<uint32_t*>(mapped);
    picture->width = width;
    picture->height = height;
    // Counted in pixels, not bytes: a width of 100 gives 100 here but 400 for the buffer.
    picture->stride = width;
    picture->bytes = bytes;
    return true;
}

// An empty picture passes through untouched, and the reset makes a second call harmless.
void destroyPicture(Picture* picture) {
    if (picture->buffer != nullptr) wl_buffer_destroy(picture->buffer);
    if (picture->pixels != nullptr) munmap(picture->pixels, picture->bytes);
    *picture = Picture();
}
