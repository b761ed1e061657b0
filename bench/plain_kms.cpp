// The plain program on the console's display, which the program's KMS toolkit is measured
// against: the same scene (the program's own texture loader, scene and overlay scroll) drawn the
// way an ordinary EGL-on-GBM program draws it, at the first connected display's preferred mode,
// each frame shown by a page flip at the next vertical blank. SIGTERM ends it (and puts the
// display's previous mode back); so does a failure, with a line on standard error. It names the
// API it draws through on standard error too. It runs from the folder that holds the two images.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gbm.h>
#include <glut_api.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include "fixed_function_context.h"
#include "scene.h"
#include "scroll.h"

namespace {

volatile sig_atomic_t stopping = 0;

int device = -1;
uint32_t crtcId = 0, connectorId = 0;
drmModeModeInfo mode;
drmModeCrtc* previous = nullptr;
gbm_device* gbm = nullptr;
gbm_surface* surface = nullptr;
EGLDisplay display_ = EGL_NO_DISPLAY;
EGLSurface eglSurface = EGL_NO_SURFACE;
gbm_bo* shown = nullptr;
bool flipWaiting = false;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "plain_kms: %s\n", what);
    std::exit(1);
}

// The first connector with a display and its preferred mode (else its first), and the CRTC its
// encoder drives (else the first the encoder can).
void openDisplay() {
    device = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    if (device < 0) fail("cannot open /dev/dri/card0");
    drmModeRes* resources = drmModeGetResources(device);
    if (resources == nullptr) fail("/dev/dri/card0 is no KMS device");
    for (int i = 0; i < resources->count_connectors && connectorId == 0; ++i) {
        drmModeConnector* connector = drmModeGetConnector(device, resources->connectors[i]);
        if (connector == nullptr) continue;
        if (connector->connection == DRM_MODE_CONNECTED && connector->count_modes > 0) {
            connectorId = connector->connector_id;
            mode = connector->modes[0];
            for (int m = 0; m < connector->count_modes; ++m) {
                if (connector->modes[m].type & DRM_MODE_TYPE_PREFERRED) {
                    mode = connector->modes[m];
                    break;
                }
            }
            drmModeEncoder* encoder = drmModeGetEncoder(device, connector->encoder_id);
            if (encoder == nullptr && connector->count_encoders > 0) {
                encoder = drmModeGetEncoder(device, connector->encoders[0]);
            }
            if (encoder != nullptr) {
                crtcId = encoder->crtc_id;
                for (int c = 0; crtcId == 0 && c < resources->count_crtcs; ++c) {
                    if (encoder->possible_crtcs & (1u << c)) crtcId = resources->crtcs[c];
                }
                drmModeFreeEncoder(encoder);
            }
        }
        drmModeFreeConnector(connector);
    }
    drmModeFreeResources(resources);
    if (connectorId == 0 || crtcId == 0) fail("no connected display on /dev/dri/card0");
    previous = drmModeGetCrtc(device, crtcId);
}

// Only a configuration whose pixels are the surface's (XRGB8888) can draw into it.
int surfaceFormatOnly(EGLDisplay display, EGLConfig config) {
    EGLint format = 0;
    eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &format);
    return format == GBM_FORMAT_XRGB8888 ? 0 : -1;
}

// EGL on a GBM surface of the mode's size with a depth buffer: OpenGL ES 1.1, or where the driver
// has none (Debian 13's Mesa) desktop OpenGL's compatibility profile, chosen as the program
// chooses it (fixed_function_context.h), so that both draw through the same API. Standard error
// says which.
void makeContext() {
    gbm = gbm_create_device(device);
    if (gbm == nullptr) fail("no GBM device");
    surface = gbm_surface_create(gbm, mode.hdisplay, mode.vdisplay, GBM_FORMAT_XRGB8888,
                                 GBM_BO_USE_SCANOUT | GBM_BO_USE_RENDERING);
    if (surface == nullptr) fail("no GBM surface");
    display_ = eglGetPlatformDisplay(EGL_PLATFORM_GBM_KHR, gbm, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) fail("no EGL display");
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                             EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE};
    const FixedFunctionContext made = createFixedFunctionContext(display_, wanted, surfaceFormatOnly);
    if (made.context == EGL_NO_CONTEXT) fail("no OpenGL ES 1 context (nor a compatibility one) for XRGB8888");
    std::fprintf(stderr, "plain_kms: drawing through %s\n", made.api->name);
    eglSurface = eglCreateWindowSurface(display_, made.config, reinterpret_cast<EGLNativeWindowType>(surface), nullptr);
    if (eglSurface == EGL_NO_SURFACE || !eglMakeCurrent(display_, eglSurface, eglSurface, made.context)) {
        fail("cannot draw on the GBM surface");
    }
}

void forgetFrameBuffer(gbm_bo* bo, void* data) {
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    drmModeRmFB(gbm_device_get_fd(gbm_bo_get_device(bo)), id);
}

uint32_t frameBufferOf(gbm_bo* bo) {
    if (void* data = gbm_bo_get_user_data(bo)) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
    uint32_t id = 0;
    if (drmModeAddFB(device, gbm_bo_get_width(bo), gbm_bo_get_height(bo), 24, 32,
                     gbm_bo_get_stride(bo), gbm_bo_get_handle(bo).u32, &id) != 0) {
        fail("cannot make a frame buffer");
    }
    gbm_bo_set_user_data(bo, reinterpret_cast<void*>(static_cast<uintptr_t>(id)), forgetFrameBuffer);
    return id;
}

void flipDone(int, unsigned, unsigned, unsigned, void*) { flipWaiting = false; }

// Waits for the flip asked for last (at most 10 s, far beyond any refresh).
void waitForFlip() {
    drmEventContext events = {};
    events.version = 2;
    events.page_flip_handler = flipDone;
    while (flipWaiting) {
        pollfd ready = {device, POLLIN, 0};
        const int got = poll(&ready, 1, 10000);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fail("no page flip within 10 s");
        drmHandleEvent(device, &events);
    }
}

// The toolkit's end of each frame: EGL finishes it, the next vertical blank shows it.
void present() {
    eglSwapBuffers(display_, eglSurface);
    gbm_bo* next = gbm_surface_lock_front_buffer(surface);
    if (next == nullptr) fail("no frame from EGL");
    const uint32_t frameBuffer = frameBufferOf(next);
    if (shown == nullptr) {
        if (drmModeSetCrtc(device, crtcId, frameBuffer, 0, 0, &connectorId, 1, &mode) != 0) {
            fail("cannot set the display's mode");
        }
    } else {
        waitForFlip();
        if (drmModePageFlip(device, crtcId, frameBuffer, DRM_MODE_PAGE_FLIP_EVENT, nullptr) != 0) {
            fail("cannot flip to a frame");
        }
        flipWaiting = true;
        gbm_surface_release_buffer(surface, shown);
    }
    shown = next;
}

void restoreDisplay() {
    waitForFlip();
    if (previous != nullptr) {
        drmModeSetCrtc(device, previous->crtc_id, previous->buffer_id, previous->x, previous->y,
                       &connectorId, 1, &previous->mode);
    }
}

void stop(int) { stopping = 1; }

}  // namespace

extern "C" void glutSwapBuffers(void) { present(); }
extern "C" void glutPostRedisplay(void) {}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT) {
    std::string line;
    for (LPCWSTR c = caption; c != nullptr && *c != L'\0'; ++c) line.push_back(*c < 0x80 ? char(*c) : '?');
    line += ": ";
    for (LPCWSTR c = text; c != nullptr && *c != L'\0'; ++c) line.push_back(*c < 0x80 ? char(*c) : '?');
    std::fprintf(stderr, "%s\n", line.c_str());
    return IDOK;
}

int main() {
    struct sigaction action = {};
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    openDisplay();
    makeContext();
    if (!initScene()) {
        restoreDisplay();
        return 1;
    }
    reshape(mode.hdisplay, mode.vdisplay);
    while (!stopping) {
        display();
        idle();
    }
    restoreDisplay();
    return 0;
}
