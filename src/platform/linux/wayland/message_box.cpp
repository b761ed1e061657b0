// The message box. The program waits for it, as on the device: while it shows, the toolkit
// handles only what the compositor sends (the box's input, a close, a start beside this one that
// asks for the window) and the program's window is not drawn.
#include "message_box.h"

#include <algorithm>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "box_face.h"
#include "compositor.h"
#include "input.h"
#include "own_window.h"
#include "picture.h"
#include "surface_scale.h"
#include "toolkit_class.h"
#include "window.h"

namespace {

// The space a box leaves on each side of a narrower output, in logical units.
const int outputSide = 8;

struct Box {
    SurfaceScale* scaled = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    Picture picture;
    BoxFace face;  // logical
    std::string caption;
    bool configured = false, answered = false, pressed = false;
} box;

// The widest box the output has room for, in logical units.
int widestBox() {
    int room = widestBoxFace();
    for (const Output* output : client().outputs) {
        if (output->width > 0) room = std::min(room, output->width / std::max(1, output->scale) - 2 * outputSide);
    }
    return room;
}

void draw() {
    if (!box.configured) return;
    const SurfaceScale& s = *box.scaled;
    destroyPicture(&box.picture);
    if (!createPicture(&box.picture, pixelsFor(s, box.face.width), pixelsFor(s, box.face.height))) return;
    drawBoxFace(&box.picture, box.face, 0, 0, scaleIn120ths(s));
    describeBuffer(s, box.face.width, box.face.height);
    wl_surface_attach(s.surface, box.picture.buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(s.surface);
}

void scaleChanged(void*) {
    draw();
}

void toplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}

void toplevelClose(void*, xdg_toplevel*) {
    box.answered = true;
}

// Bounds and capabilities come only at versions above the one bound.
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const xdg_toplevel_listener toplevelListener = [] {
    xdg_toplevel_listener events = {};
    events.configure = toplevelConfigure;
    events.close = toplevelClose;
    events.configure_bounds = toplevelBounds;
    events.wm_capabilities = toplevelCapabilities;
    return events;
}();

// The box becomes a window of the program's window (once that is on the screen) at its first
// configure, not before: cage 0.2 never configures a toplevel that comes with a parent.
void surfaceConfigure(void*, xdg_surface* shellSurface, uint32_t serial) {
    if (!box.configured && windowToplevel() != nullptr) {
        xdg_toplevel_set_parent(box.toplevel, windowToplevel());
    }
    xdg_surface_ack_configure(shellSurface, serial);
    box.configured = true;
    draw();
}

const xdg_surface_listener surfaceListener = [] {
    xdg_surface_listener events = {};
    events.configure = surfaceConfigure;
    return events;
}();

// The box's toplevel; its parent comes at its first configure (surfaceConfigure).
void makeToplevel() {
    Client& c = client();
    box.shellSurface = xdg_wm_base_get_xdg_surface(c.shell, box.scaled->surface);
    xdg_surface_add_listener(box.shellSurface, &surfaceListener, nullptr);
    box.toplevel = xdg_surface_get_toplevel(box.shellSurface);
    xdg_toplevel_add_listener(box.toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_title(box.toplevel, box.caption.c_str());
    xdg_toplevel_set_app_id(box.toplevel, toolkitClass);
    // A box has the size of what it says: tiling compositors float a window that cannot resize.
    xdg_toplevel_set_min_size(box.toplevel, box.face.width, box.face.height);
    xdg_toplevel_set_max_size(box.toplevel, box.face.width, box.face.height);
    wl_surface_commit(box.scaled->surface);
}

// Brings the box forward where the compositor cannot be asked to: it is made a new toplevel,
// drawn at its configure. A surface becomes a toplevel again only without a buffer.
void showAgain() {
    if (box.toplevel == nullptr) return;
    xdg_toplevel_destroy(box.toplevel);
    xdg_surface_destroy(box.shellSurface);
    wl_surface_attach(box.scaled->surface, nullptr, 0, 0);
    wl_surface_commit(box.scaled->surface);
    box.configured = false;
    makeToplevel();
}

void press(void*, double x, double y, uint32_t) {
    box.pressed = onBoxButton(box.face, x, y);
}

void release(void*, double x, double y) {
    if (box.pressed && onBoxButton(box.face, x, y)) box.answered = true;
    box.pressed = false;
}

void key(void*, uint32_t keysym, double, double) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_Escape) {
        box.answered = true;
    }
}

}  // namespace

void showToolkitBox(const char* caption, const char* text) {
    Client* c = connectedClient();
    if (c == nullptr || c->lost || c->shell == nullptr || c->compositor == nullptr || c->shm == nullptr) {
        return;
    }
    box.face = layOutBox(text, widestBox());
    box.caption = caption;
    box.scaled = createScaledSurface(scaleChanged, nullptr);
    makeToplevel();
    addInputTarget({box.scaled->surface, nullptr, press, release, key});
    while (!box.answered) {
        if (handleEvents(copySocketDescriptor(), true)) answerStartsBeside(box.scaled->surface, showAgain);
    }
    removeInputTarget(box.scaled->surface);
    xdg_toplevel_destroy(box.toplevel);
    xdg_surface_destroy(box.shellSurface);
    destroyScaledSurface(box.scaled);
    destroyPicture(&box.picture);
    box = Box();
    wl_display_flush(c->display);
}
