// The message box. The program waits for it, as on the device: while it shows, the toolkit
// handles only the box's input and the starts beside it, and the program's frames are not drawn.
// The box is a picture of the toolkit's own, in a buffer the CPU draws (a DRM dumb buffer) that
// takes the screen by a mode set; the next frame takes it back the same way.
#include "message_box.h"

#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <drm_fourcc.h>
#include <xf86drm.h>
#include <xf86drmMode.h>
#include <xkbcommon/xkbcommon.h>

#include "box_face.h"
#include "display.h"
#include "frame.h"
#include "input.h"
#include "own_window.h"
#include "seat.h"

// The window's input, to which the input goes back when the box is answered (toolkit.cpp).
void takeWindowInput();

namespace {

// The box is drawn at the panel's pixels, one to one, on black.
const int scale = 120;
const uint32_t backgroundColour = 0xFF000000;
// The space the box leaves on each side of a narrow screen.
const int screenSide = 8;

struct Screen {
    uint32_t handle = 0, frameBuffer = 0;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    int stride = 0;  // in pixels
};

struct Box {
    BoxFace face;
    int x = 0, y = 0;  // its top left corner on the screen, in pixels
    bool pressed = false, answered = false;
} box;

// A buffer of the screen's size the CPU draws into; false when the device has none.
bool createScreen(const Display& d, Screen* screen) {
    drm_mode_create_dumb request;
    std::memset(&request, 0, sizeof request);
    request.width = static_cast<uint32_t>(d.width);
    request.height = static_cast<uint32_t>(d.height);
    request.bpp = 32;
    if (drmIoctl(d.device, DRM_IOCTL_MODE_CREATE_DUMB, &request) != 0) return false;
    screen->handle = request.handle;
    screen->bytes = request.size;
    screen->stride = static_cast<int>(request.pitch / 4);
    drm_mode_map_dumb map;
    std::memset(&map, 0, sizeof map);
    map.handle = request.handle;
    const uint32_t handles[4] = {request.handle, 0, 0, 0};
    const uint32_t pitches[4] = {request.pitch, 0, 0, 0};
    const uint32_t offsets[4] = {0, 0, 0, 0};
    if (drmIoctl(d.device, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0 ||
        drmModeAddFB2(d.device, request.width, request.height, DRM_FORMAT_XRGB8888, handles, pitches,
                      offsets, &screen->frameBuffer, 0) != 0) {
        return false;
    }
    void* mapped = mmap(nullptr, screen->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, d.device,
                        static_cast<off_t>(map.offset));
    if (mapped == MAP_FAILED) return false;
    screen->pixels = static_cast<uint32_t*>(mapped);
    return true;
}

void destroyScreen(const Display& d, Screen* screen) {
    if (screen->pixels != nullptr) munmap(screen->pixels, screen->bytes);
    if (screen->frameBuffer != 0) drmModeRmFB(d.device, screen->frameBuffer);
    if (screen->handle != 0) {
        drm_mode_destroy_dumb request;
        std::memset(&request, 0, sizeof request);
        request.handle = screen->handle;
        drmIoctl(d.device, DRM_IOCTL_MODE_DESTROY_DUMB, &request);
    }
    *screen = Screen();
}

void press(int x, int y) {
    box.pressed = onBoxButton(box.face, x - box.x, y - box.y);
}

void release(int x, int y) {
    if (box.pressed && onBoxButton(box.face, x - box.x, y - box.y)) box.answered = true;
    box.pressed = false;
}

void key(uint32_t keysym, int, int) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_Escape) {
        box.answered = true;
    }
}

}  // namespace

void kmsShowMessageBox(const std::string& caption, const std::string& text) {
    if (!displayOpen() || inputDescriptor() < 0) return;
    const Display& d = display();
    finishFrames();
    Screen screen;
    if (!createScreen(d, &screen)) {
        destroyScreen(d, &screen);
        return;
    }
    // No title bar shows the caption: it is the box's first line.
    box = Box();
    box.face = layOutBox(caption + "\n\n" + text, d.width - 2 * screenSide);
    box.x = std::max(0, (d.width - scaledLength(box.face.width, scale)) / 2);
    box.y = std::max(0, (d.height - scaledLength(box.face.height, scale)) / 2);
    Canvas canvas;
    canvas.pixels = screen.pixels;
    canvas.width = d.width;
    canvas.height = d.height;
    canvas.stride = screen.stride;
    fillRectangle(&canvas, 0, 0, d.width, d.height, backgroundColour);
    drawBoxFace(&canvas, box.face, box.x, box.y, scale);
    unsigned returns = seatReturns();
    // Refused as the seat goes to another virtual terminal, the box shows when it is back.
    if (!showFrameBuffer(screen.frameBuffer) && !seatTakenAway(errno)) {
        destroyScreen(d, &screen);
        return;
    }
    frameReplaced();
    setInputTarget({press, release, key});
    while (!box.answered) {
        pollfd ready[3] = {{inputDescriptor(), POLLIN, 0}, {copySocketDescriptor(), POLLIN, 0},
                           {seatDescriptor(), POLLIN, 0}};
        if (poll(ready, 3, -1) < 0 && errno != EINTR) break;
        if (ready[0].revents & POLLIN) handleInput();
        if (ready[1].revents & POLLIN) answerStartsBeside();
        // As in the toolkit's loop, at every pass (toolkit.cpp).
        handleSeat();
        // Back from another virtual terminal: the box takes the screen again.
        if (seatActive() && seatReturns() != returns) {
            returns = seatReturns();
            showFrameBuffer(screen.frameBuffer);
        }
    }
    takeWindowInput();
    destroyScreen(d, &screen);
}
