// The seat's pointer, touch and keyboard, sent to the toolkit's surfaces. A left-button press or
// a touch point's down is a press, its release or up a release, each where it happened on the
// surface (in the surface's own coordinates); a key goes, as its xkbcommon keysym, to the surface
// opened last that is still there (a box over the menu over the window).
#ifndef OSTREL_WAYLAND_INPUT_H
#define OSTREL_WAYLAND_INPUT_H

#include <cstdint>

#include <wayland-client.h>

struct InputTarget {
    wl_surface* surface;
    void* owner;
    void (*press)(void* owner, double x, double y, uint32_t serial);
    void (*release)(void* owner, double x, double y);
    void (*key)(void* owner, uint32_t keysym, double pointerX, double pointerY);
};

void watchSeat(wl_seat* seat);
void addInputTarget(const InputTarget& target);
void removeInputTarget(wl_surface* surface);

#endif
