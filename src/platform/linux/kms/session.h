// Whether the program runs straight on the console's display: no Wayland compositor answers, no
// X display is named, and a DRM device (/dev/dri/cardN) has a connected screen, as the kernel
// says in /sys/class/drm. onKms() (window_system.h) asks once, reading files alone, so that the
// choice needs nothing of libdrm; whether the device can be opened is the toolkit's to find out,
// and to say.
//
// The toolkit itself is a module beside the program (toolkit_module.h), so that libdrm, GBM, EGL,
// libinput and xkbcommon are mapped only by a process that draws on the console.
#ifndef OSTREL_KMS_SESSION_H
#define OSTREL_KMS_SESSION_H

#include <string>

// The module's file, under the program's own folder.
extern const char kmsToolkitFile[];

// The module's full path: the program's folder and kmsToolkitFile; empty when the program's path
// cannot be had.
std::string kmsToolkitPath();

#endif
