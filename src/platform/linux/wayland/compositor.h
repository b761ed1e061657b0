// The toolkit's connection to the Wayland compositor: the globals it offers, its outputs, one
// pass of event handling that never blocks, and the toolkit's fatal error.
#ifndef OSTREL_WAYLAND_COMPOSITOR_H
#define OSTREL_WAYLAND_COMPOSITOR_H

#include <cstdint>
#include <vector>

#include <wayland-client.h>

#include "fractional-scale-v1.h"
#include "viewporter.h"
#include "xdg-activation-v1.h"
#include "xdg-output-unstable-v1.h"
#include "xdg-shell.h"

struct Output {
    wl_output* output = nullptr;
    int32_t scale = 1;              // the integer buffer scale the compositor gives it
    int32_t width = 0, height = 0;  // its current mode, in the panel's own pixels
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    // Its size in logical units as zxdg_output_v1 says it (0: not said).
    int32_t logicalWidth = 0, logicalHeight = 0;
    // The scale, in 120ths, the compositor really shows it at where that is no whole number and
    // it offers no fractional-scale protocol (it then says the next whole number, and scales a
    // buffer of that many pixels down): the mode against the logical size. 0 where the integer
    // scale is the true one.
    int shownAt = 0;
};

struct Client {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale = nullptr;
    xdg_activation_v1* activation = nullptr;
    zxdg_output_manager_v1* outputLayout = nullptr;
    std::vector<Output*> outputs;
    // The latest input event's serial, which a popup's grab and an activation token name.
    uint32_t inputSerial = 0;
    // Set once the connection is lost: nothing more can be shown.
    bool lost = false;
};

// The connection, once client() has made it; nullptr before.
Client* connectedClient();

// Takes the connection the choice of window system made and learns the globals and outputs on
// first use; a compositor that did not answer, or lacks what a window needs, is the toolkit's
// fatal error.
Client& client();

// The output of that wl_output, or nullptr.
Output* outputOf(wl_output* output);

// The output's mode as the compositor shows it: width and height swapped where it is turned by a
// quarter; 0x0 before the compositor said.
void panelSize(const Output& output, int* width, int* height);

// The output's size in logical units: as zxdg_output_v1 says, else the panel's size divided by
// the integer scale.
void logicalSize(const Output& output, int* width, int* height);

// Notes that the output of that panel size shows logicalWidth x logicalHeight logical units (a
// full-screen window's size), which gives its true scale where it is not the integer one.
void noteShownSize(Output* output, int logicalWidth, int logicalHeight);

// The seat's watcher (input.h's watchSeat), called for the seat as it is bound: the toolkit's
// module names it before the first connection.
void watchSeatsWith(void (*watch)(wl_seat* seat));

// One pass over what the compositor sent: handles every event already there, waiting for none,
// and sends what the toolkit asked for. extra: a descriptor also watched, whose readiness is
// returned; -1 for none. wait: block until something comes (a box waiting for its answer).
bool handleEvents(int extra = -1, bool wait = false);

// Shows the toolkit's box with that text and ends the process with exit code 1.
[[noreturn]] void fatalError(const char* text);

#endif
