// The menu as a popup. Its entries are tall enough for a finger at any scale; the compositor
// keeps it on the output (flipped or slid where the tap is near an edge). An entry is chosen by
// a press and release on it (a click, a tap) or by Enter, which takes the first; Escape, a press
// outside the menu (the compositor ends the grab: popup_done) or a second tap on the window
// closes it without a choice. The press that opened the menu chooses nothing.
#include "menu.h"

#include "compositor.h"
#include "glut_callbacks.h"
#include "input.h"
#include "menu_face.h"
#include "picture.h"
#include "surface_scale.h"
#include "window.h"

namespace {

struct Open {
    SurfaceScale* scaled = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_popup* popup = nullptr;
    Picture picture;
    bool configured = false;
    bool pressed = false;  // a press began on the menu
} menu;

void draw() {
    if (!menu.configured) return;
    const int scale = scaleIn120ths(*menu.scaled);
    destroyPicture(&menu.picture);
    if (!createPicture(&menu.picture, pixelsFor(*menu.scaled, menuFaceWidth(menuLabels())),
                       pixelsFor(*menu.scaled, menuFaceHeight(menuLabels())))) {
        return;
    }
    drawMenuFace(&menu.picture, menuLabels(), 0, 0, scale);
    describeBuffer(*menu.scaled, menuFaceWidth(menuLabels()), menuFaceHeight(menuLabels()));
    wl_surface_attach(menu.scaled->surface, menu.picture.buffer, 0, 0);
    wl_surface_damage(menu.scaled->surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(menu.scaled->surface);
}

void close() {
    if (menu.scaled == nullptr) return;
    removeInputTarget(menu.scaled->surface);
    xdg_popup_destroy(menu.popup);
    xdg_surface_destroy(menu.shellSurface);
    destroyScaledSurface(menu.scaled);
    destroyPicture(&menu.picture);
    menu = Open();
}

void scaleChanged(void*) {
    draw();
}

void configurePopup(void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {}

void popupDone(void*, xdg_popup*) {
    close();
}

void repositioned(void*, xdg_popup*, uint32_t) {}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const xdg_popup_listener popupListener = [] {
    xdg_popup_listener events = {};
    events.configure = configurePopup;
    events.popup_done = popupDone;
    events.repositioned = repositioned;
    return events;
}();

void configureSurface(void*, xdg_surface* shellSurface, uint32_t serial) {
    xdg_surface_ack_configure(shellSurface, serial);
    menu.configured = true;
    draw();
}

const xdg_surface_listener surfaceListener = [] {
    xdg_surface_listener events = {};
    events.configure = configureSurface;
    return events;
}();

void press(void*, double, double, uint32_t) {
    menu.pressed = true;
}

void release(void*, double x, double y) {
    if (!menu.pressed) return;
    menu.pressed = false;
    if (x < 0 || y < 0 || x >= menuFaceWidth(menuLabels())) return;
    chooseMenuEntry(static_cast<size_t>(y) / menuEntryHeight, close);
}

void key(void*, uint32_t keysym, double, double) {
    menuKey(keysym, close);
}

}  // namespace

bool menuIsOpen() {
    return menu.scaled != nullptr;
}

void openMenu(double x, double y, uint32_t serial) {
    if (menuIsOpen()) {
        close();
        return;
    }
    if (menuLabels().empty()) return;
    Client& c = client();
    menu.scaled = createScaledSurface(scaleChanged, nullptr);
    // Until the compositor says where the menu is, it is where the window is.
    menu.scaled->integer = windowScale() / 120 > 0 ? windowScale() / 120 : 1;
    if (menu.scaled->viewport != nullptr && windowScale() % 120 != 0) menu.scaled->preferred = windowScale();
    menu.shellSurface = xdg_wm_base_get_xdg_surface(c.shell, menu.scaled->surface);
    xdg_surface_add_listener(menu.shellSurface, &surfaceListener, nullptr);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(c.shell);
    xdg_positioner_set_size(positioner, menuFaceWidth(menuLabels()), menuFaceHeight(menuLabels()));
    xdg_positioner_set_anchor_rect(positioner, static_cast<int32_t>(x), static_cast<int32_t>(y), 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(
        positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X |
                        XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                        XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                        XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    menu.popup = xdg_surface_get_popup(menu.shellSurface, windowShellSurface(), positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(menu.popup, &popupListener, nullptr);
    if (c.seat != nullptr) xdg_popup_grab(menu.popup, c.seat, serial);
    wl_surface_commit(menu.scaled->surface);
    addInputTarget({menu.scaled->surface, nullptr, press, release, key});
}
