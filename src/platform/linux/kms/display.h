// The display the program takes over: the first DRM device with a connected screen, that screen's
// connector at its preferred mode on a CRTC that can drive it, and what the CRTC showed before
// (the console), which comes back on every way out of the program.
#ifndef OSTREL_KMS_DISPLAY_H
#define OSTREL_KMS_DISPLAY_H

#include <cstdint>
#include <string>

#include <xf86drmMode.h>

struct Display {
    int device = -1;  // the DRM device, this process its master
    std::string path;
    uint32_t connector = 0, crtc = 0;
    drmModeModeInfo mode{};
    int width = 0, height = 0;
};

// Opens the device and chooses connector, mode and CRTC on first use; a device that cannot be
// opened (named, with why) or has no connected screen is the toolkit's fatal error. From here on
// the console's picture is put back when the process ends: by exit, or by SIGTERM, SIGINT or
// SIGHUP, each of which then ends the process as it would have.
Display& display();

// Whether display() has been opened.
bool displayOpen();

// Shows that frame buffer on the screen at once (a mode set); false with errno on failure.
bool showFrameBuffer(uint32_t frameBuffer);

// Puts back what the CRTC showed before the program took it. Safe in a signal handler; does
// nothing the second time.
void restoreConsole();

#endif
