// GBM, EGL and the page flips.
//
// Each frame is a buffer of the GBM surface, locked once EGL has finished it, registered with the
// device as a frame buffer (once per buffer: the surface cycles through a few) and flipped to at
// the next vertical blank. The program draws the next frame while a flip waits; before it shows
// that one, it waits for the flip, and only then hands back the buffer the flip took off the
// screen. So the screen always shows a whole frame, and every wait is for the screen's refresh.
// A flip or a mode set the device refuses because the seat is going to another virtual terminal
// drops its frame (seat.h); the next, once the seat is back, takes the screen by a mode set.
//
// OpenGL ES 1.1 where the driver offers it; a driver that has no ES 1 (Debian 13's Mesa) gets a
// desktop OpenGL context with the compatibility profile, which takes the same fixed-function
// calls through OpenGL ES's library (fixed_function_context.h).
#include "frame.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gbm.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include "display.h"
#include "fixed_function_context.h"
#include "rasteriser_threads.h"
#include "seat.h"
#include "toolkit_error.h"

namespace {

// How long a flip may take before the display counts as gone: far beyond any refresh, also on a
// loaded machine.
const std::chrono::seconds flipPatience(10);

struct State {
    gbm_device* device = nullptr;
    gbm_surface* surface = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    gbm_bo* shown = nullptr;    // on the screen
    gbm_bo* waiting = nullptr;  // flipped to, not yet shown
    bool modeSet = false;       // the surface's frames are what the CRTC shows
    void (*overlay)(Canvas* frame) = nullptr;
} frame;

void forgetFrameBuffer(gbm_bo* bo, void* data) {
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    if (id != 0) drmModeRmFB(gbm_device_get_fd(gbm_bo_get_device(bo)), id);
}

// The device's frame buffer for that buffer, registered the first time it comes round.
uint32_t frameBufferOf(gbm_bo* bo) {
    const uint32_t known = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gbm_bo_get_user_data(bo)));
    if (known != 0) return known;
    const Display& d = display();
    uint32_t id = 0;
    const uint32_t handles[4] = {gbm_bo_get_handle(bo).u32, 0, 0, 0};
    const uint32_t pitches[4] = {gbm_bo_get_stride(bo), 0, 0, 0};
    const uint32_t offsets[4] = {0, 0, 0, 0};
    if (drmModeAddFB2(d.device, gbm_bo_get_width(bo), gbm_bo_get_height(bo), gbm_bo_get_format(bo),
                      handles, pitches, offsets, &id, 0) != 0) {
        kmsFatalError(("cannot show a frame on " + d.path + ": " + std::strerror(errno)).c_str());
    }
    gbm_bo_set_user_data(bo, reinterpret_cast<void*>(static_cast<uintptr_t>(id)), forgetFrameBuffer);
    return id;
}

void flipDone(int, unsigned int, unsigned int, unsigned int, void*) {
    if (frame.shown != nullptr) gbm_surface_release_buffer(frame.surface, frame.shown);
    frame.shown = frame.waiting;
    frame.waiting = nullptr;
}

void readEvents() {
    drmEventContext events;
    std::memset(&events, 0, sizeof events);
    events.version = 2;
    events.page_flip_handler = flipDone;
    drmHandleEvent(display().device, &events);
}

void waitForFlip() {
    const auto giveUp = std::chrono::steady_clock::now() + flipPatience;
    while (frame.waiting != nullptr) {
        pollfd ready = {display().device, POLLIN, 0};
        const int count = poll(&ready, 1, 100);
        if (count > 0) {
            readEvents();
        } else if (count < 0 && errno != EINTR) {
            kmsFatalError(("lost " + display().path + ": " + std::strerror(errno)).c_str());
        }
        if (frame.waiting != nullptr && std::chrono::steady_clock::now() > giveUp) {
            kmsFatalError(("the screen on " + display().path + " shows no new frame").c_str());
        }
    }
}

EGLDisplay eglDisplayOf(gbm_device* device) {
    using GetPlatformDisplay = EGLDisplay (*)(EGLenum, void*, const EGLint*);
    const auto getPlatformDisplay =
        reinterpret_cast<GetPlatformDisplay>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) return getPlatformDisplay(EGL_PLATFORM_GBM_KHR, device, nullptr);
    return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(device));
}

// Only a configuration whose pixels are the surface's (XRGB8888) can draw into it.
int surfaceFormatOnly(EGLDisplay display, EGLConfig config) {
    EGLint visual = 0;
    eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &visual);
    return static_cast<uint32_t>(visual) == GBM_FORMAT_XRGB8888 ? 0 : -1;
}

// Lets the overlay draw into the finished frame's pixels.
void drawOverlay(gbm_bo* bo) {
    if (frame.overlay == nullptr) return;
    uint32_t stride = 0;
    void* mapping = nullptr;
    void* pixels = gbm_bo_map(bo, 0, 0, gbm_bo_get_width(bo), gbm_bo_get_height(bo),
                              GBM_BO_TRANSFER_READ_WRITE, &stride, &mapping);
    if (pixels == nullptr) return;
    Canvas canvas;
    canvas.pixels = static_cast<uint32_t*>(pixels);
    canvas.width = static_cast<int>(gbm_bo_get_width(bo));
    canvas.height = static_cast<int>(gbm_bo_get_height(bo));
    canvas.stride = static_cast<int>(stride / 4);
    frame.overlay(&canvas);
    gbm_bo_unmap(bo, mapping);
}

}  // namespace

void createFrame() {
    const Display& d = display();
    chooseRasteriserThreads(d.width, d.height);
    frame.device = gbm_create_device(d.device);
    if (frame.device == nullptr) kmsFatalError(("no GBM device for " + d.path).c_str());
    frame.surface = gbm_surface_create(frame.device, d.width, d.height, GBM_FORMAT_XRGB8888,
                                       GBM_BO_USE_SCANOUT | GBM_BO_USE_RENDERING);
    if (frame.surface == nullptr) kmsFatalError(("no GBM surface on " + d.path).c_str());
    frame.eglDisplay = eglDisplayOf(frame.device);
    if (frame.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(frame.eglDisplay, nullptr, nullptr)) {
        kmsFatalError(("no EGL display on " + d.path).c_str());
    }
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 1, EGL_GREEN_SIZE, 1,
                             EGL_BLUE_SIZE, 1, EGL_DEPTH_SIZE, 1, EGL_NONE};
    const FixedFunctionContext made = createFixedFunctionContext(frame.eglDisplay, wanted, surfaceFormatOnly);
    if (made.context == EGL_NO_CONTEXT) {
        kmsFatalError("no OpenGL ES 1 context (nor a compatibility one) with RGB colour and a depth buffer");
    }
    frame.context = made.context;
    frame.eglSurface = eglCreateWindowSurface(frame.eglDisplay, made.config,
                                              reinterpret_cast<EGLNativeWindowType>(frame.surface), nullptr);
    if (frame.eglSurface == EGL_NO_SURFACE ||
        !eglMakeCurrent(frame.eglDisplay, frame.eglSurface, frame.eglSurface, frame.context)) {
        kmsFatalError(("no EGL surface on " + d.path).c_str());
    }
}

void setFrameOverlay(void (*draw)(Canvas* frame)) {
    frame.overlay = draw;
}

void showFrame() {
    if (!eglSwapBuffers(frame.eglDisplay, frame.eglSurface)) {
        kmsFatalError("cannot finish a frame (eglSwapBuffers)");
    }
    gbm_bo* next = gbm_surface_lock_front_buffer(frame.surface);
    if (next == nullptr) kmsFatalError("cannot lock a finished frame (gbm_surface_lock_front_buffer)");
    drawOverlay(next);
    const uint32_t id = frameBufferOf(next);
    waitForFlip();
    const Display& d = display();
    if (!frame.modeSet) {
        if (!showFrameBuffer(id)) {
            const int error = errno;
            if (seatTakenAway(error)) {
                gbm_surface_release_buffer(frame.surface, next);
                return;
            }
            // Else only the device's master may set its mode: a desktop or another program has it.
            const std::string whose = error == EACCES || error == EPERM
                                          ? " (another program, a desktop or a second copy, shows its picture there)"
                                          : "";
            kmsFatalError(("cannot set the mode on " + d.path + ": " + std::strerror(error) + whose).c_str());
        }
        frame.modeSet = true;
        if (frame.shown != nullptr) gbm_surface_release_buffer(frame.surface, frame.shown);
        frame.shown = next;
        return;
    }
    if (drmModePageFlip(d.device, d.crtc, id, DRM_MODE_PAGE_FLIP_EVENT, nullptr) != 0) {
        const int error = errno;
        // Another virtual terminal takes the screen: the frame is dropped, and the loop waits
        // for the seat to come back, when the next frame takes the screen by a mode set.
        if (seatTakenAway(error)) {
            gbm_surface_release_buffer(frame.surface, next);
            return;
        }
        kmsFatalError(("cannot flip to a frame on " + d.path + ": " + std::strerror(error)).c_str());
    }
    frame.waiting = next;
}

int frameDescriptor() {
    return displayOpen() ? display().device : -1;
}

void handleFrameEvents() {
    readEvents();
}

void frameReplaced() {
    frame.modeSet = false;
}

void finishFrames() {
    if (frame.surface != nullptr) waitForFlip();
}
