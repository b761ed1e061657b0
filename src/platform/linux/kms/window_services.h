// The KMS window services the table of window systems names (kms/window_system.cpp).
#ifndef OSTREL_KMS_WINDOW_SERVICES_H
#define OSTREL_KMS_WINDOW_SERVICES_H

#include <string>

#include "window_system.h"

// The module's file, under the program's own folder.
extern const char kmsToolkitFile[];

// Whether a DRM device has a connected screen, as the kernel says in /sys/class/drm; why, or why
// not (connected_screen.cpp). Files alone, nothing of libdrm: whether the device can be opened is
// the toolkit's to find out, and to say.
Availability kmsAvailable(std::string* why);

#endif
