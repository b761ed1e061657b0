// How each surface follows the scale of the outputs it is on.
#include "surface_scale.h"

#include <algorithm>

namespace {

// The surfaces there are, for a change of an output's scale.
std::vector<SurfaceScale*> surfaces;

// Before the compositor says which outputs a surface is on (after its first buffer), the only
// output is the best guess: on a phone that is the panel, and the first frame is then drawn at
// its pixels already.
const Output* guessedOutput() {
    Client* c = connectedClient();
    if (c == nullptr || c->outputs.size() != 1) return nullptr;
    return c->outputs.front();
}

// The largest scale of the outputs the surface is on, that it be sharp on each.
void recompute(SurfaceScale* scaled) {
    int scale = 1, shownAt = 0;
    std::vector<const Output*> on;
    if (scaled->entered.empty()) {
        if (guessedOutput() != nullptr) on.push_back(guessedOutput());
    } else {
        for (wl_output* output : scaled->entered) {
            if (outputOf(output) != nullptr) on.push_back(outputOf(output));
        }
    }
    for (const Output* output : on) {
        scale = std::max(scale, output->scale);
        shownAt = std::max(shownAt, output->shownAt);
    }
    const bool changed = scale != scaled->integer || shownAt != scaled->shownAt;
    scaled->integer = scale;
    scaled->shownAt = shownAt;
    if (changed && scaled->changed != nullptr) scaled->changed(scaled->owner);
}

void enter(void* data, wl_surface*, wl_output* output) {
    SurfaceScale* scaled = static_cast<SurfaceScale*>(data);
    scaled->entered.push_back(output);
    recompute(scaled);
}

void leave(void* data, wl_surface*, wl_output* output) {
    SurfaceScale* scaled = static_cast<SurfaceScale*>(data);
    // Once the last output is left, recompute() goes back to the guess.
    scaled->entered.erase(std::remove(scaled->entered.begin(), scaled->entered.end(), output),
                          scaled->entered.end());
    recompute(scaled);
}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const wl_surface_listener surfaceListener = [] {
    wl_surface_listener events = {};
    events.enter = enter;
    events.leave = leave;
    return events;
}();

void preferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
    SurfaceScale* scaled = static_cast<SurfaceScale*>(data);
    if (static_cast<int>(scale) == scaled->preferred) return;
    scaled->preferred = static_cast<int>(scale);
    if (scaled->changed != nullptr) scaled->changed(scaled->owner);
}

const wp_fractional_scale_v1_listener fractionalListener = [] {
    wp_fractional_scale_v1_listener events = {};
    events.preferred_scale = preferredScale;
    return events;
}();

}  // namespace

SurfaceScale* createScaledSurface(void (*changed)(void* owner), void* owner) {
    Client& c = client();
    SurfaceScale* scaled = new SurfaceScale;
    scaled->surface = wl_compositor_create_surface(c.compositor);
    recompute(scaled);
    wl_surface_add_listener(scaled->surface, &surfaceListener, scaled);
    if (c.viewporter != nullptr) scaled->viewport = wp_viewporter_get_viewport(c.viewporter, scaled->surface);
    if (c.fractionalScale != nullptr && scaled->viewport != nullptr) {
        scaled->fractional =
            wp_fractional_scale_manager_v1_get_fractional_scale(c.fractionalScale, scaled->surface);
        wp_fractional_scale_v1_add_listener(scaled->fractional, &fractionalListener, scaled);
    }
    scaled->changed = changed;
    scaled->owner = owner;
    surfaces.push_back(scaled);
    return scaled;
}

void destroyScaledSurface(SurfaceScale* scaled) {
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), scaled), surfaces.end());
    if (scaled->fractional != nullptr) wp_fractional_scale_v1_destroy(scaled->fractional);
    if (scaled->viewport != nullptr) wp_viewport_destroy(scaled->viewport);
    wl_surface_destroy(scaled->surface);
    delete scaled;
}

void followOutputChanges() {
    // A copy: a change may make or end a surface.
    const std::vector<SurfaceScale*> now = surfaces;
    for (SurfaceScale* scaled : now) {
        if (std::find(surfaces.begin(), surfaces.end(), scaled) != surfaces.end()) recompute(scaled);
    }
}

int scaleIn120ths(const SurfaceScale& scaled) {
    if (scaled.viewport != nullptr && scaled.preferred > 0) return scaled.preferred;
    if (scaled.viewport != nullptr && scaled.shownAt > 0) return scaled.shownAt;
    return scaled.integer * 120;
}

// At 180 (a scale of 1.5), 101 logical units give (18180 + 60) / 120 = 152 pixels. The result is
// at least 1, even for a size of 0.
int pixelsFor(const SurfaceScale& scaled, int logical) {
    // Rounded half away from zero, as the protocol asks of a fractionally scaled buffer.
    return std::max(1, (logical * scaleIn120ths(scaled) + 60) / 120);
}

void describeBuffer(const SurfaceScale& scaled, int logicalWidth, int logicalHeight) {
    if (scaled.viewport != nullptr && scaleIn120ths(scaled) != scaled.integer * 120) {
        wl_surface_set_buffer_scale(scaled.surface, 1);
        wp_viewport_set_destination(scaled.viewport, logicalWidth, logicalHeight);
    } else {
        wl_surface_set_buffer_scale(scaled.surface, scaled.integer);
        if (scaled.viewport != nullptr) wp_viewport_set_destination(scaled.viewport, -1, -1);
    }
}
