// The scale a surface is shown at: the integer buffer scale of the outputs it is on, or the
// compositor's preferred fractional scale where it offers wp_fractional_scale_v1, or else, on an
// output whose mode is no whole multiple of its logical size (a compositor at 1.5 that says 2),
// that true scale; a fractional one with wp_viewporter to show the buffer at the surface's size.
// Every surface of the toolkit (its window, its menu, its boxes) draws at the pixels of the panel
// it is on.
#ifndef OSTREL_WAYLAND_SURFACE_SCALE_H
#define OSTREL_WAYLAND_SURFACE_SCALE_H

#include <vector>

#include "compositor.h"

struct SurfaceScale {
    wl_surface* surface = nullptr;
    wp_viewport* viewport = nullptr;               // where the compositor offers wp_viewporter
    wp_fractional_scale_v1* fractional = nullptr;
    std::vector<wl_output*> entered;
    int integer = 1;      // from the outputs entered
    int preferred = 0;    // the fractional scale in 120ths; 0 until the compositor says
    int shownAt = 0;      // the outputs' true scale in 120ths (Output::shownAt); 0: the integer one
    void (*changed)(void* owner) = nullptr;
    void* owner = nullptr;
};

// A new surface with its scale followed; changed runs after every change of it.
SurfaceScale* createScaledSurface(void (*changed)(void* owner), void* owner);
void destroyScaledSurface(SurfaceScale* scaled);

// Looks again at what the outputs say of their scale, after a change of theirs; changed runs
// for each surface whose scale it changes.
void followOutputChanges();

// The scale in 120ths: the fractional one where offered, else the outputs' true one, else the
// integer one.
int scaleIn120ths(const SurfaceScale& scaled);

// The buffer's size in pixels for a surface of that logical size.
int pixelsFor(const SurfaceScale& scaled, int logical);

// Tells the compositor how a buffer of the pixel size for that logical size is to be shown:
// its integer buffer scale, or the viewport's destination.
void describeBuffer(const SurfaceScale& scaled, int logicalWidth, int logicalHeight);

#endif
