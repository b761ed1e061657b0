// The DRM device, its connector and mode, and the console's picture put back.
//
// The device is the first /dev/dri/cardN with a connected connector, and the connector the first
// connected one in the device's own order: a device with two screens shows the program on the
// first only. The mode is the one the screen calls preferred (its own size), else its first.
// A start that cannot open a device says which one and why: a user outside the video group, or
// outside a seat that hands the device over, gets the device's path and "Permission denied".
// Where a session's seat manager runs, the device comes from it (seat.h).
#include "display.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xf86drm.h>

#include "seat.h"
#include "toolkit_error.h"

namespace {

const int mostDevices = 16;

Display taken;
bool opened = false;

// What the CRTC showed before: its frame buffer, position and mode. Kept in static storage, so
// that a signal handler can put it back with one ioctl.
drmModeCrtc before{};
bool toRestore = false;
volatile sig_atomic_t restored = 0;

// The first mode the screen prefers, else its first.
drmModeModeInfo preferredMode(const drmModeConnector* connector) {
    for (int i = 0; i < connector->count_modes; ++i) {
        if (connector->modes[i].type & DRM_MODE_TYPE_PREFERRED) return connector->modes[i];
    }
    return connector->modes[0];
}

// A CRTC that can drive the connector: the one its encoder drives now (the console's), else the
// first its encoders can use.
uint32_t crtcFor(int device, const drmModeRes* resources, const drmModeConnector* connector) {
    if (connector->encoder_id != 0) {
        drmModeEncoder* encoder = drmModeGetEncoder(device, connector->encoder_id);
        const uint32_t crtc = encoder != nullptr ? encoder->crtc_id : 0;
        drmModeFreeEncoder(encoder);
        if (crtc != 0) return crtc;
    }
    for (int e = 0; e < connector->count_encoders; ++e) {
        drmModeEncoder* encoder = drmModeGetEncoder(device, connector->encoders[e]);
        if (encoder == nullptr) continue;
        for (int c = 0; c < resources->count_crtcs; ++c) {
            if (encoder->possible_crtcs & (1u << c)) {
                drmModeFreeEncoder(encoder);
                return resources->crtcs[c];
            }
        }
        drmModeFreeEncoder(encoder);
    }
    return 0;
}

// The device's first connected connector with a mode and a CRTC, into taken; false when none.
bool chooseScreen(int device) {
    drmModeRes* resources = drmModeGetResources(device);
    if (resources == nullptr) return false;
    bool found = false;
    for (int i = 0; i < resources->count_connectors && !found; ++i) {
        drmModeConnector* connector = drmModeGetConnector(device, resources->connectors[i]);
        if (connector == nullptr) continue;
        if (connector->connection == DRM_MODE_CONNECTED && connector->count_modes > 0) {
            const uint32_t crtc = crtcFor(device, resources, connector);
            if (crtc != 0) {
                taken.connector = connector->connector_id;
                taken.crtc = crtc;
                taken.mode = preferredMode(connector);
                taken.width = taken.mode.hdisplay;
                taken.height = taken.mode.vdisplay;
                found = true;
            }
        }
        drmModeFreeConnector(connector);
    }
    drmModeFreeResources(resources);
    return found;
}

void restoreAtExit() {
    restoreConsole();
}

// SIGTERM, SIGINT, SIGHUP: the console comes back, then the signal ends the process as it would
// have without the program's handler.
void restoreAndEnd(int signal) {
    restoreConsole();
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

void watchTheWaysOut() {
    std::atexit(restoreAtExit);
    struct sigaction handler;
    std::memset(&handler, 0, sizeof handler);
    handler.sa_handler = restoreAndEnd;
    sigemptyset(&handler.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old;
        // A signal the program was started to ignore (nohup) stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &handler, nullptr);
    }
}

void openDisplay() {
    // A session's seat manager, where one runs, hands the devices over.
    openSeat();
    std::string firstFailure, noScreen;
    for (int n = 0; n < mostDevices; ++n) {
        const std::string path = "/dev/dri/card" + std::to_string(n);
        if (access(path.c_str(), F_OK) != 0) continue;
        const int device = openDevice(path.c_str(), O_RDWR);
        if (device < 0) {
            if (firstFailure.empty()) firstFailure = "cannot open " + path + ": " + std::strerror(-device);
            continue;
        }
        if (chooseScreen(device)) {
            taken.device = device;
            taken.path = path;
            break;
        }
        if (noScreen.empty()) noScreen = path;
        closeDevice(device);
    }
    if (taken.device < 0) {
        if (!firstFailure.empty()) kmsFatalError(firstFailure.c_str());
        if (!noScreen.empty()) kmsFatalError(("no screen is connected to " + noScreen).c_str());
        kmsFatalError("no display to show the program on: no Wayland compositor answers, no X display "
                      "is named (DISPLAY), and no DRM device has a connected screen (/dev/dri/card0)");
    }
    drmModeCrtc* crtc = drmModeGetCrtc(taken.device, taken.crtc);
    if (crtc != nullptr) {
        before = *crtc;
        toRestore = crtc->mode_valid != 0 && crtc->buffer_id != 0;
        drmModeFreeCrtc(crtc);
    }
    opened = true;
    watchTheWaysOut();
}

}  // namespace

Display& display() {
    if (!opened) openDisplay();
    return taken;
}

bool displayOpen() {
    return opened;
}

bool showFrameBuffer(uint32_t frameBuffer) {
    return drmModeSetCrtc(taken.device, taken.crtc, frameBuffer, 0, 0, &taken.connector, 1,
                          &taken.mode) == 0;
}

void restoreConsole() {
    // Away from the seat, the display is another's: the seat manager gives the console back.
    if (!opened || restored || !seatActive()) return;
    restored = 1;
    if (!toRestore) return;
    drmModeSetCrtc(taken.device, before.crtc_id, before.buffer_id, before.x, before.y,
                   &taken.connector, 1, &before.mode);
}
