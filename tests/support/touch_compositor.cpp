/*
 * Runs a small Wayland compositor inside the test, on a socket in a temporary folder of its own,
 * and records what clients do with it. The bind functions hand one shared State to the resources
 * clients create, and the request handlers write what they receive into a Surface's seen record or
 * into the State's lists. Client requests are read only while serveUntil runs, which also sends
 * the first configure to each new role. The input and configure methods pick the latest surface of
 * a role, send their events and flush, so the client's answer shows only after a further
 * serveUntil. Destroy handlers undo the bookkeeping whether a client destroys an object or
 * disconnects.
 */
#include "touch_compositor.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include "fractional-scale-v1-server.h"
#include "viewporter-server.h"
#include "xdg-activation-v1-server.h"
#include "xdg-output-unstable-v1-server.h"
#include "xdg-shell-server.h"

namespace {

// One wl_surface of a client, allocated in create_surface and deleted in surfaceGone. The pending
// fields hold what requests asked for until a commit moves it into seen, which is the part tests
// read. The wl_resource pointers are borrowed: libwayland owns those objects, and the handlers
// clear shellSurface and role when they go.
struct Surface {
    TouchCompositor::State* state = nullptr;
    wl_resource* resource = nullptr;
    wl_resource* pendingBuffer = nullptr;
    // Set by any attach, also one of a null buffer, and cleared by each commit.
    bool attached = false;
    int pendingScale = 1;
    // -1 stands for no destination, the same value a client sends to unset one.
    int pendingViewportWidth = -1, pendingViewportHeight = -1;
    // Callbacks asked for since the last commit; the next commit answers and destroys them.
    std::vector<wl_resource*> frameCallbacks;
    wl_resource* shellSurface = nullptr;
    wl_resource* role = nullptr;
    SurfaceSeen seen;
    int order = 0;  // when it got its role, for "the latest"
    // Cleared whenever the surface gets a role, so that the next round of serveUntil configures it
    // afresh.
    bool configureSent = false;
    bool fullConfigureSent = false;  // after an empty first configure
};

// What a client told an xdg_positioner. Its values are copied into the surface when a popup is
// made from it, so the client may destroy the positioner right afterwards.
struct Positioner {
    int width = 0, height = 0, x = 0, y = 0, anchorWidth = 0, anchorHeight = 0;
};

}  // namespace

// Everything the handlers share. Resources hold a plain pointer to it as user data, so it must
// outlive all of them. A null display means that the start failed, which is what ok() reports.
struct TouchCompositor::State {
    wl_display* display = nullptr;
    std::string runtime, socket;
    TouchCompositorSettings settings;
    int width, height, scale, fractionalScale;
    // Holds each live Surface; surfaceGone takes the entry out and deletes the object.
    std::map<wl_resource*, Surface*> surfaces;  // by wl_surface
    // These lists mix the objects of all clients, so the senders compare clients before they use
    // one.
    std::vector<wl_resource*> touches, pointers, keyboards;
    std::vector<wl_resource*> outputs, fractionals;
    std::vector<ActivationSeen> activations;
    std::vector<TokenRequestSeen> tokenRequests;
    // Counts the tokens handed out and gives each its number.
    int tokens = 0;
    int roles = 0;
    // One counter for configures and input alike, so a serial identifies one event. A test can
    // compare the serial a client passes on with the one that tap, swipe or click returned.
    uint32_t serial = 0;
    std::string keymap;  // the keyboard's, as text

    // The surface with this role that has the highest order, or null when there is none. A surface
    // whose role object is gone has an empty role and is passed over, though it is still in the
    // map.
    Surface* latest(const std::string& role) const {
        Surface* found = nullptr;
        for (const auto& entry : surfaces) {
            if (entry.second->seen.role == role && (found == nullptr || entry.second->order > found->order)) {
                found = entry.second;
            }
        }
        return found;
    }
};

namespace {

using State = TouchCompositor::State;

// The cast is unchecked: use this only on resources whose user data was set to the State.
// Surfaces, their roles, positioners, viewports and tokens carry something else.
State* stateOf(wl_resource* resource) {
    return static_cast<State*>(wl_resource_get_user_data(resource));
}

// For a wl_surface, an xdg_surface or a role object. The last two give null once their surface has
// gone, so handlers that can run after that test the result first.
Surface* surfaceOf(wl_resource* resource) {
    return static_cast<Surface*>(wl_resource_get_user_data(resource));
}

void destroyResource(wl_client*, wl_resource* resource) {
    // This runs the resource's destroy handler, the same one that runs when the client
    // disconnects. Cleanup therefore belongs in that handler and not in the request.
    wl_resource_destroy(resource);
}

// A copy of the buffer's pixels; the buffer goes back to the client at once.
void takeBuffer(Surface* surface, wl_resource* buffer) {
    // Null for a buffer that is not shared memory; then pixels and size stay as they were, but the
    // commit still counts as a frame.
    wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (shm != nullptr) {
        // Between begin and end libwayland catches the fault that reading would raise if the
        // client had shrunk the memory behind the buffer. Every read of data has to stay inside
        // this pair.
        wl_shm_buffer_begin_access(shm);
        const int width = wl_shm_buffer_get_width(shm);
        const int height = wl_shm_buffer_get_height(shm);
        const int stride = wl_shm_buffer_get_stride(shm);
        const uint8_t* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
        surface->seen.pixels.resize(static_cast<size_t>(width) * height);
        // Copied row by row because the stride is in bytes and may exceed the width. With width
        // 100 and stride 512, row 2 starts at byte 1024 of the buffer but at element 200 of
        // pixels, which is packed without gaps.
        for (int y = 0; y < height; ++y) {
            std::memcpy(&surface->seen.pixels[static_cast<size_t>(y) * width],
                        data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
        }
        wl_shm_buffer_end_access(shm);
        surface->seen.bufferWidth = width;
        surface->seen.bufferHeight = height;
    }
    // The client may draw into the buffer again from here on, so the copy has to be finished
    // first.
    wl_buffer_send_release(buffer);
}

// Implementations are filled by name: a member a newer libwayland adds stays null, and no client
// sends its request, as it belongs to a version above the one this compositor offers.
const struct wl_region_interface regionImplementation = [] {
    struct wl_region_interface requests = {};
    requests.destroy = destroyResource;
    // Regions are accepted and forgotten: input goes to the surface the test names, whatever
    // region the client has set.
    requests.add = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {};
    requests.subtract = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {};
    return requests;
}();

const struct wl_surface_interface surfaceImplementation = [] {
    struct wl_surface_interface requests = {};
    requests.destroy = destroyResource;
    requests.attach = [](wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t) {
        Surface* surface = surfaceOf(resource);
        // Only remembered here, since surface state takes effect at the commit. A null buffer is a
        // valid attach and replaces an earlier pending one.
        surface->pendingBuffer = buffer;
        surface->attached = true;
    };
    requests.damage = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {};
    requests.frame = [](wl_client* client, wl_resource* resource, uint32_t id) {
        wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
        // A wl_callback has no requests, so it needs neither an implementation nor user data.
        wl_resource_set_implementation(callback, nullptr, nullptr, nullptr);
        surfaceOf(resource)->frameCallbacks.push_back(callback);
    };
    requests.set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {};
    requests.set_input_region = [](wl_client*, wl_resource*, wl_resource*) {};
    requests.commit = [](wl_client*, wl_resource* resource) {
        Surface* surface = surfaceOf(resource);
        // A commit without an attach, or with a null buffer, counts no frame and leaves the
        // recorded pixels, but it still answers the frame callbacks below.
        if (surface->attached && surface->pendingBuffer != nullptr) {
            takeBuffer(surface, surface->pendingBuffer);
            surface->seen.bufferScale = surface->pendingScale;
            // Kept apart because later buffers overwrite bufferWidth, bufferHeight and
            // bufferScale. frames is still 0 here, as it is raised only further down.
            if (surface->seen.frames == 0) {
                surface->seen.firstBufferWidth = surface->seen.bufferWidth;
                surface->seen.firstBufferHeight = surface->seen.bufferHeight;
                surface->seen.firstBufferScale = surface->pendingScale;
            }
            // Recorded only together with a buffer. A destination set for a commit that brings
            // none stays pending and shows up with the next buffer.
            surface->seen.viewportWidth = surface->pendingViewportWidth;
            surface->seen.viewportHeight = surface->pendingViewportHeight;
            // Shown from its first buffer on: it is on the one output, as a compositor says.
            ++surface->seen.framesInRole;
            // frames counts over the surface's whole life while framesInRole restarts with each
            // role, so enter is sent once per surface.
            if (surface->seen.frames++ == 0) {
                for (wl_resource* output : surface->state->outputs) {
                    // An event may only name objects of the client it goes to, so the outputs that
                    // other clients bound are skipped.
                    if (wl_resource_get_client(output) == wl_resource_get_client(resource)) {
                        wl_surface_send_enter(resource, output);
                    }
                }
            }
        }
        // The buffer has been released, so a later commit without an attach must not read it
        // again.
        surface->pendingBuffer = nullptr;
        surface->attached = false;
        // Answered during the commit itself and not at a display's pace, so a client that waits
        // for its callback can draw again as soon as it is served. The time given is always 0.
        for (wl_resource* callback : surface->frameCallbacks) {
            wl_callback_send_done(callback, 0);
            wl_resource_destroy(callback);
        }
        surface->frameCallbacks.clear();
    };
    requests.set_buffer_transform = [](wl_client*, wl_resource*, int32_t) {};
    requests.set_buffer_scale = [](wl_client*, wl_resource* resource, int32_t scale) { surfaceOf(resource)->pendingScale = scale; };
    requests.damage_buffer = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {};
    requests.offset = [](wl_client*, wl_resource*, int32_t, int32_t) {};
    return requests;
}();

// A surface may go before its role objects (a client that ends): they then name no surface.
void surfaceGone(wl_resource* resource) {
    Surface* surface = surfaceOf(resource);
    // Clearing the user data is what makes surfaceOf return null for these objects later. Without
    // it their handlers would reach into the Surface deleted below.
    if (surface->shellSurface != nullptr) wl_resource_set_user_data(surface->shellSurface, nullptr);
    if (surface->role != nullptr) wl_resource_set_user_data(surface->role, nullptr);
    surface->state->surfaces.erase(resource);
    delete surface;
}

const struct wl_compositor_interface compositorImplementation = [] {
    struct wl_compositor_interface requests = {};
    requests.create_surface = [](wl_client* client, wl_resource* resource, uint32_t id) {
        State* state = stateOf(resource);
        Surface* surface = new Surface;
        surface->resource = wl_resource_create(client, &wl_surface_interface,
                                               wl_resource_get_version(resource), id);
        surface->state = state;
        // With surfaceGone as destroy handler the resource owns the Surface, so it is freed on the
        // client's request and on its disconnection alike.
        wl_resource_set_implementation(surface->resource, &surfaceImplementation, surface, surfaceGone);
        state->surfaces[surface->resource] = surface;
    };
    requests.create_region = [](wl_client* client, wl_resource* resource, uint32_t id) {
        wl_resource* region = wl_resource_create(client, &wl_region_interface,
                                                 wl_resource_get_version(resource), id);
        wl_resource_set_implementation(region, &regionImplementation, nullptr, nullptr);
    };
    return requests;
}();

const struct xdg_positioner_interface positionerImplementation = [] {
    struct xdg_positioner_interface requests = {};
    requests.destroy = destroyResource;
    requests.set_size = [](wl_client*, wl_resource* r, int32_t w, int32_t h) {
        Positioner* p = static_cast<Positioner*>(wl_resource_get_user_data(r));
        p->width = w;
        p->height = h;
    };
    requests.set_anchor_rect = [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
        Positioner* p = static_cast<Positioner*>(wl_resource_get_user_data(r));
        p->x = x;
        p->y = y;
        p->anchorWidth = w;
        p->anchorHeight = h;
    };
    // Anchor, gravity, adjustment and offset are ignored: configureNewRoles puts a popup at the
    // anchor rectangle's own x and y.
    requests.set_anchor = [](wl_client*, wl_resource*, uint32_t) {};
    requests.set_gravity = [](wl_client*, wl_resource*, uint32_t) {};
    requests.set_constraint_adjustment = [](wl_client*, wl_resource*, uint32_t) {};
    requests.set_offset = [](wl_client*, wl_resource*, int32_t, int32_t) {};
    requests.set_reactive = [](wl_client*, wl_resource*) {};
    requests.set_parent_size = [](wl_client*, wl_resource*, int32_t, int32_t) {};
    requests.set_parent_configure = [](wl_client*, wl_resource*, uint32_t) {};
    return requests;
}();

const struct xdg_toplevel_interface toplevelImplementation = [] {
    struct xdg_toplevel_interface requests = {};
    requests.destroy = destroyResource;
    requests.set_parent = [](wl_client*, wl_resource* r, wl_resource* parent) {
        // The toplevel may outlive its wl_surface, hence the test. Setting a null parent clears
        // the flag again.
        if (surfaceOf(r) != nullptr) surfaceOf(r)->seen.hasParent = parent != nullptr;
    };
    requests.set_title = [](wl_client*, wl_resource* r, const char* title) {
        if (surfaceOf(r) != nullptr) surfaceOf(r)->seen.title = title;
    };
    requests.set_app_id = [](wl_client*, wl_resource*, const char*) {};
    requests.show_window_menu = [](wl_client*, wl_resource*, wl_resource*, uint32_t, int32_t, int32_t) {};
    requests.move = [](wl_client*, wl_resource*, wl_resource*, uint32_t) {};
    requests.resize = [](wl_client*, wl_resource*, wl_resource*, uint32_t, uint32_t) {};
    requests.set_max_size = [](wl_client*, wl_resource* r, int32_t width, int32_t height) {
        if (surfaceOf(r) == nullptr) return;
        surfaceOf(r)->seen.maxWidth = width;
        surfaceOf(r)->seen.maxHeight = height;
    };
    requests.set_min_size = [](wl_client*, wl_resource* r, int32_t width, int32_t height) {
        if (surfaceOf(r) == nullptr) return;
        surfaceOf(r)->seen.minWidth = width;
        surfaceOf(r)->seen.minHeight = height;
    };
    requests.set_maximized = [](wl_client*, wl_resource*) {};
    requests.unset_maximized = [](wl_client*, wl_resource*) {};
    requests.set_fullscreen = [](wl_client*, wl_resource* r, wl_resource*) {
        // The request is only counted. It triggers no configure; the full screen state comes from
        // the settings or from configureToplevel.
        if (surfaceOf(r) != nullptr) ++surfaceOf(r)->seen.fullScreenRequests;
    };
    requests.unset_fullscreen = [](wl_client*, wl_resource*) {};
    requests.set_minimized = [](wl_client*, wl_resource*) {};
    return requests;
}();

const struct xdg_popup_interface popupImplementation = [] {
    struct xdg_popup_interface requests = {};
    requests.destroy = destroyResource;
    requests.grab = [](wl_client*, wl_resource* r, wl_resource*, uint32_t serial) {
        // Noted without checking it, so that a test can compare it with the serial of the tap or
        // click that should have opened the popup.
        if (surfaceOf(r) != nullptr) surfaceOf(r)->seen.grabSerial = serial;
    };
    requests.reposition = [](wl_client*, wl_resource*, wl_resource*, uint32_t) {};
    return requests;
}();

// The surface's role object goes before the surface: it leaves the surface roleless.
void roleGone(wl_resource* resource) {
    Surface* surface = surfaceOf(resource);
    // Null when the surface went first; surfaceGone has then dealt with the link already.
    if (surface == nullptr) return;
    surface->role = nullptr;
    // An empty role hides the surface from latest(), while the rest of what was seen stays. The
    // client may give the surface a new role afterwards.
    surface->seen.role.clear();
}

const struct xdg_surface_interface shellSurfaceImplementation = [] {
    struct xdg_surface_interface requests = {};
    requests.destroy = destroyResource;
    requests.get_toplevel = [](wl_client* client, wl_resource* resource, uint32_t id) {
        Surface* surface = surfaceOf(resource);
        surface->role = wl_resource_create(client, &xdg_toplevel_interface,
                                           wl_resource_get_version(resource), id);
        // The role shares the Surface as user data without owning it; roleGone only unlinks it.
        wl_resource_set_implementation(surface->role, &toplevelImplementation, surface, roleGone);
        surface->seen.role = "toplevel";
        ++surface->seen.roles;
        // The same surface may take one role after another. The per-role count and the flags
        // restart so that the new role gets configures of its own, while roles keeps the total.
        surface->seen.framesInRole = 0;
        surface->configureSent = false;
        surface->fullConfigureSent = false;
    };
    requests.get_popup = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource*, wl_resource* positioner) {
        Surface* surface = surfaceOf(resource);
        const Positioner* p = static_cast<Positioner*>(wl_resource_get_user_data(positioner));
        surface->role = wl_resource_create(client, &xdg_popup_interface,
                                           wl_resource_get_version(resource), id);
        wl_resource_set_implementation(surface->role, &popupImplementation, surface, roleGone);
        surface->seen.role = "popup";
        ++surface->seen.roles;
        surface->seen.framesInRole = 0;
        surface->configureSent = false;
        // The positioner's numbers are copied now, since the popup's configure is sent only later,
        // from configureNewRoles.
        surface->seen.width = p->width;
        surface->seen.height = p->height;
        surface->seen.anchorX = p->x;
        surface->seen.anchorY = p->y;
        surface->seen.anchorWidth = p->anchorWidth;
        surface->seen.anchorHeight = p->anchorHeight;
    };
    requests.set_window_geometry = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {};
    requests.ack_configure = [](wl_client*, wl_resource* resource, uint32_t) {
        // The serial is not compared with the one sent: acknowledging any configure sets the flag,
        // and no code here clears it again.
        if (surfaceOf(resource) != nullptr) surfaceOf(resource)->seen.configured = true;
    };
    return requests;
}();

const struct xdg_wm_base_interface shellImplementation = [] {
    struct xdg_wm_base_interface requests = {};
    requests.destroy = destroyResource;
    requests.create_positioner = [](wl_client* client, wl_resource* resource, uint32_t id) {
        wl_resource* positioner = wl_resource_create(client, &xdg_positioner_interface,
                                                     wl_resource_get_version(resource), id);
        // The resource owns its Positioner, and the lambda below deletes it when the resource
        // goes.
        wl_resource_set_implementation(positioner, &positionerImplementation, new Positioner,
                                       [](wl_resource* gone) {
                                           delete static_cast<Positioner*>(wl_resource_get_user_data(gone));
                                       });
    };
    requests.get_xdg_surface = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surfaceResource) {
        Surface* surface = surfaceOf(surfaceResource);
        surface->shellSurface = wl_resource_create(client, &xdg_surface_interface,
                                                   wl_resource_get_version(resource), id);
        wl_resource_set_implementation(surface->shellSurface, &shellSurfaceImplementation, surface,
                                       [](wl_resource* gone) {
                                           Surface* s = surfaceOf(gone);
                                           // surface is null here if the wl_surface went first, as
                                           // surfaceGone clears the link from its side.
                                           if (s != nullptr) s->shellSurface = nullptr;
                                       });
        // The number is taken when the xdg_surface is made, before any role. With a toplevel
        // numbered 1 and popups numbered 2 and 3, latest("popup") finds number 3. The number stays
        // the same when the role object is replaced.
        surface->order = ++stateOf(resource)->roles;
    };
    requests.pong = [](wl_client*, wl_resource*, uint32_t) {};
    return requests;
}();

// A viewport and a fractional scale name their surface; a viewport's destination is the
// surface's pending state until its commit.
const struct wp_viewport_interface viewportImplementation = [] {
    struct wp_viewport_interface requests = {};
    requests.destroy = destroyResource;
    requests.set_source = [](wl_client*, wl_resource*, wl_fixed_t, wl_fixed_t, wl_fixed_t, wl_fixed_t) {};
    requests.set_destination = [](wl_client*, wl_resource* r, int32_t width, int32_t height) {
        // A viewport's user data is the wl_surface resource and not the Surface itself, hence the
        // two steps.
        wl_resource* surfaceResource = static_cast<wl_resource*>(wl_resource_get_user_data(r));
        Surface* surface = surfaceOf(surfaceResource);
        surface->pendingViewportWidth = width;
        surface->pendingViewportHeight = height;
    };
    return requests;
}();

const struct wp_viewporter_interface viewporterImplementation = [] {
    struct wp_viewporter_interface requests = {};
    requests.destroy = destroyResource;
    requests.get_viewport = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface) {
        wl_resource* viewport = wl_resource_create(client, &wp_viewport_interface,
                                                   wl_resource_get_version(resource), id);
        wl_resource_set_implementation(viewport, &viewportImplementation, surface, nullptr);
    };
    return requests;
}();

const struct wp_fractional_scale_v1_interface fractionalImplementation = [] {
    struct wp_fractional_scale_v1_interface requests = {};
    requests.destroy = destroyResource;
    return requests;
}();

// Takes a resource out of the list it was kept in when it goes.
void forget(std::vector<wl_resource*>& list, wl_resource* gone) {
    // Only the list entry goes; the resource is being destroyed by libwayland already. A resource
    // that is not in the list changes nothing.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == gone) {
            list.erase(it);
            return;
        }
    }
}

const struct wp_fractional_scale_manager_v1_interface fractionalManagerImplementation = [] {
    struct wp_fractional_scale_manager_v1_interface requests = {};
    requests.destroy = destroyResource;
    requests.get_fractional_scale = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource*) {
        wl_resource* fractional = wl_resource_create(client, &wp_fractional_scale_v1_interface,
                                                     wl_resource_get_version(resource), id);
        // The user data is the State, so that the destroy handler can find the list to leave. The
        // surface argument is not used, as one scale holds for every surface.
        wl_resource_set_implementation(fractional, &fractionalImplementation, stateOf(resource),
                                       [](wl_resource* gone) { forget(stateOf(gone)->fractionals, gone); });
        stateOf(resource)->fractionals.push_back(fractional);
        // Sent at once, so the client knows the scale before its first buffer. The number is in
        // 120ths: 180 means a scale of 1.5.
        wp_fractional_scale_v1_send_preferred_scale(
            fractional, static_cast<uint32_t>(stateOf(resource)->fractionalScale));
    };
    return requests;
}();

const struct wl_touch_interface touchImplementation = [] {
    struct wl_touch_interface requests = {};
    requests.release = destroyResource;
    return requests;
}();
const struct wl_pointer_interface pointerImplementation = [] {
    struct wl_pointer_interface requests = {};
    // The cursor's surface is ignored, so it gets no role and never turns up in latest().
    requests.set_cursor = [](wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {};
    requests.release = destroyResource;
    return requests;
}();
const struct wl_keyboard_interface keyboardImplementation = [] {
    struct wl_keyboard_interface requests = {};
    requests.release = destroyResource;
    return requests;
}();

// The keyboard's keymap goes to the client in a file of its own.
void sendKeymap(State* state, wl_resource* keyboard) {
    const int file = memfd_create("touch-compositor-keymap", MFD_CLOEXEC);
    if (file < 0) return;
    // The one extra byte is the string's closing NUL, which is part of the keymap as a client maps
    // it: a text of 100 characters is sent as 101 bytes.
    const size_t size = state->keymap.size() + 1;
    // After a short write the client gets no keymap event at all, as the size announced would not
    // match the file.
    if (write(file, state->keymap.c_str(), size) == static_cast<ssize_t>(size)) {
        wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                static_cast<uint32_t>(size));
    }
    // libwayland duplicates the descriptor when it queues the event, so this one can be closed
    // before the client has read anything.
    close(file);
}

const struct wl_seat_interface seatImplementation = [] {
    struct wl_seat_interface requests = {};
    requests.get_pointer = [](wl_client* client, wl_resource* resource, uint32_t id) {
        // The object is made whatever capabilities the seat announced, and it joins the list that
        // click() goes through.
        State* state = stateOf(resource);
        wl_resource* pointer = wl_resource_create(client, &wl_pointer_interface,
                                                  wl_resource_get_version(resource), id);
        wl_resource_set_implementation(pointer, &pointerImplementation, state,
                                       [](wl_resource* gone) { forget(stateOf(gone)->pointers, gone); });
        state->pointers.push_back(pointer);
    };
    requests.get_keyboard = [](wl_client* client, wl_resource* resource, uint32_t id) {
        State* state = stateOf(resource);
        wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface,
                                                   wl_resource_get_version(resource), id);
        wl_resource_set_implementation(keyboard, &keyboardImplementation, state,
                                       [](wl_resource* gone) { forget(stateOf(gone)->keyboards, gone); });
        state->keyboards.push_back(keyboard);
        // A client needs the keymap to make sense of key codes, so it goes out before any key
        // event can.
        sendKeymap(state, keyboard);
    };
    requests.get_touch = [](wl_client* client, wl_resource* resource, uint32_t id) {
        State* state = stateOf(resource);
        wl_resource* touch = wl_resource_create(client, &wl_touch_interface,
                                                wl_resource_get_version(resource), id);
        // The destroy handler keeps the list free of dead objects, which swipe would otherwise
        // send events to.
        wl_resource_set_implementation(touch, &touchImplementation, state, [](wl_resource* gone) {
            std::vector<wl_resource*>& touches = stateOf(gone)->touches;
            for (auto it = touches.begin(); it != touches.end(); ++it) {
                if (*it == gone) {
                    touches.erase(it);
                    break;
                }
            }
        });
        state->touches.push_back(touch);
    };
    requests.release = destroyResource;
    return requests;
}();

const struct wl_output_interface outputImplementation = [] {
    struct wl_output_interface requests = {};
    requests.release = destroyResource;
    return requests;
}();

void bindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
    // The version is the one the client bound, which libwayland holds to the limit given to
    // wl_global_create. The objects made from this one inherit it.
    wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    // data is the State pointer given to wl_global_create. Passing it on as user data is what
    // makes stateOf work in the request handlers.
    wl_resource_set_implementation(resource, &compositorImplementation, data, nullptr);
}

void bindShell(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &xdg_wm_base_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &shellImplementation, data, nullptr);
}

void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &seatImplementation, data, nullptr);
    const bool more = static_cast<State*>(data)->settings.pointerAndKeyboard;
    // Touch is always announced, pointer and keyboard only by setting. The event goes out at the
    // bind, as clients decide from it which input objects to ask for.
    wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_TOUCH |
                                            (more ? WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD : 0));
}

void bindViewporter(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wp_viewporter_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &viewporterImplementation, data, nullptr);
}

void bindFractionalScale(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &wp_fractional_scale_manager_v1_interface,
                                               static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &fractionalManagerImplementation, data, nullptr);
}

// The output's modes (the current one, and a larger one a panel could also take) and its scale.
void sendOutputState(State* state, wl_resource* output) {
    const TouchCompositorSettings& s = state->settings;
    // Modes are in physical pixels: a logical width of 360 at scale 2 gives 720, unless the
    // settings name a mode of their own.
    const int width = s.modeWidth > 0 ? s.modeWidth : state->width * state->scale;
    const int height = s.modeHeight > 0 ? s.modeHeight : state->height * state->scale;
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, width, height, 60000);
    // Carries no flags, so it is merely possible: for a current mode 720 wide it offers 2880. A
    // client that takes the last mode for the current one shows itself by this. Refresh rates are
    // in millihertz.
    wl_output_send_mode(output, 0, 4 * width, 4 * height, 30000);
    // Scale and done exist from version 2 on, and a client bound to version 1 does not know these
    // events. done closes the group, so it must come last.
    if (wl_resource_get_version(output) >= 2) {
        wl_output_send_scale(output, state->scale);
        wl_output_send_done(output);
    }
}

const struct zxdg_output_v1_interface layoutOutputImplementation = [] {
    struct zxdg_output_v1_interface requests = {};
    requests.destroy = destroyResource;
    return requests;
}();

// Each output's logical place and size.
const struct zxdg_output_manager_v1_interface layoutImplementation = [] {
    struct zxdg_output_manager_v1_interface requests = {};
    requests.destroy = destroyResource;
    requests.get_xdg_output = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* output) {
        State* state = stateOf(resource);
        const int version = wl_resource_get_version(resource);
        wl_resource* layout = wl_resource_create(client, &zxdg_output_v1_interface, version, id);
        // The object is not kept in a list: the logical size does not depend on the scale, so
        // setOutputScale has nothing new to tell it.
        wl_resource_set_implementation(layout, &layoutOutputImplementation, state, nullptr);
        zxdg_output_v1_send_logical_position(layout, 0, 0);
        // Logical units, so the scale is not applied, unlike in sendOutputState: 360 stays 360 at
        // scale 2.
        zxdg_output_v1_send_logical_size(layout, state->width, state->height);
        // From version 3 of this protocol the wl_output's done closes the group in place of the
        // object's own.
        if (version < 3) {
            zxdg_output_v1_send_done(layout);
        } else {
            wl_output_send_done(output);
        }
    };
    return requests;
}();

void bindLayout(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &zxdg_output_manager_v1_interface,
                                               static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &layoutImplementation, data, nullptr);
}

// Activation: each token a client asks for is granted and named; each activation is noted.
struct TokenRequest {
    // Borrowed, so that commit can reach the shared list and the token counter from the token
    // object alone.
    State* state;
    TokenRequestSeen seen;
};

const struct xdg_activation_token_v1_interface tokenImplementation = [] {
    struct xdg_activation_token_v1_interface requests = {};
    requests.set_serial = [](wl_client*, wl_resource* r, uint32_t serial, wl_resource*) {
        static_cast<TokenRequest*>(wl_resource_get_user_data(r))->seen.serial = serial;
    };
    requests.set_app_id = [](wl_client*, wl_resource* r, const char* appId) {
        static_cast<TokenRequest*>(wl_resource_get_user_data(r))->seen.appId = appId;
    };
    requests.set_surface = [](wl_client*, wl_resource* r, wl_resource* surface) {
        // The title is copied as it is at this moment; one the client sets later does not change
        // the request.
        static_cast<TokenRequest*>(wl_resource_get_user_data(r))->seen.title = surfaceOf(surface)->seen.title;
    };
    requests.commit = [](wl_client*, wl_resource* r) {
        TokenRequest* request = static_cast<TokenRequest*>(wl_resource_get_user_data(r));
        // A copy is kept because the TokenRequest is deleted with its token object, while tests
        // read the list afterwards.
        request->state->tokenRequests.push_back(request->seen);
        // Every request is granted, and the names count up over all clients: token-1, token-2 and
        // so on. The temporary string lives until the send has copied it.
        xdg_activation_token_v1_send_done(r, ("token-" + std::to_string(++request->state->tokens)).c_str());
    };
    requests.destroy = destroyResource;
    return requests;
}();

const struct xdg_activation_v1_interface activationImplementation = [] {
    struct xdg_activation_v1_interface requests = {};
    requests.destroy = destroyResource;
    requests.get_activation_token = [](wl_client* client, wl_resource* resource, uint32_t id) {
        wl_resource* token = wl_resource_create(client, &xdg_activation_token_v1_interface,
                                                wl_resource_get_version(resource), id);
        // The token resource owns this object, and the lambda below deletes it.
        wl_resource_set_implementation(token, &tokenImplementation, new TokenRequest{stateOf(resource), {}},
                                       [](wl_resource* gone) {
                                           delete static_cast<TokenRequest*>(wl_resource_get_user_data(gone));
                                       });
    };
    requests.activate = [](wl_client*, wl_resource* resource, const char* token, wl_resource* surface) {
        // The token is noted as received, without checking that it was handed out here, so
        // comparing the two is up to the test.
        stateOf(resource)->activations.push_back({token, surfaceOf(surface)->seen.title});
    };
    return requests;
}();

void bindActivation(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &xdg_activation_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &activationImplementation, data, nullptr);
}

void bindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
    State* state = static_cast<State*>(data);
    wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    // The handler takes the object out of outputs, the list that commit and setOutputScale go
    // through.
    wl_resource_set_implementation(resource, &outputImplementation, data, [](wl_resource* gone) {
        std::vector<wl_resource*>& outputs = stateOf(gone)->outputs;
        for (auto it = outputs.begin(); it != outputs.end(); ++it) {
            if (*it == gone) {
                outputs.erase(it);
                break;
            }
        }
    });
    state->outputs.push_back(resource);
    // Geometry goes before the modes, because the done that sendOutputState sends closes both as
    // one group. The physical size of 60 by 120 is in millimetres.
    wl_output_send_geometry(resource, 0, 0, 60, 120, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "touch",
                            state->settings.transform);
    sendOutputState(state, resource);
}

void sendToplevelConfigure(State* state, Surface* surface, bool fullScreen, bool activated,
                           int width = -1, int height = -1) {
    wl_array states;
    // The states travel as an array of 32-bit values; an empty array means neither full screen nor
    // active.
    wl_array_init(&states);
    if (fullScreen) {
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = XDG_TOPLEVEL_STATE_FULLSCREEN;
    }
    if (activated) {
        *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = XDG_TOPLEVEL_STATE_ACTIVATED;
    }
    // A negative size stands for the compositor's own, while 0 is passed on and leaves the size to
    // the client. So -1 becomes state->width and 0 stays 0.
    xdg_toplevel_send_configure(surface->role, width >= 0 ? width : state->width,
                                height >= 0 ? height : state->height, &states);
    // The event has been copied into the client's queue by now, so the array can go.
    wl_array_release(&states);
    // The xdg_surface's configure closes the sequence: the client applies the toplevel's event
    // only when this one arrives, and acknowledges its serial.
    xdg_surface_send_configure(surface->shellSurface, ++state->serial);
}

// A new surface with a role is configured at once: the toplevel full screen and active, a popup
// where its positioner anchors it.
void configureNewRoles(State* state) {
    for (auto& entry : state->surfaces) {
        Surface* surface = entry.second;
        // Surfaces without a role and those already configured are passed over, so calling this in
        // every round sends one first configure per role.
        if (surface->role == nullptr || surface->configureSent) continue;
        if (surface->seen.role == "toplevel") {
            if (state->settings.firstConfigureEmpty) {
                // Size 0 by 0 without states: the client picks its own size.
                // configureShownToplevels sends the full screen configure later.
                sendToplevelConfigure(state, surface, false, false, 0, 0);
            } else {
                sendToplevelConfigure(state, surface, true, true);
            }
            surface->configureSent = true;
            continue;
        } else {
            // The position is the anchor rectangle's x and y, taken as relative to the parent; its
            // width and height are recorded but do not move the popup.
            xdg_popup_send_configure(surface->role, surface->seen.anchorX, surface->seen.anchorY,
                                     surface->seen.width, surface->seen.height);
        }
        xdg_surface_send_configure(surface->shellSurface, ++state->serial);
        surface->configureSent = true;
    }
}

// After an empty first configure, a toplevel is made full screen once it has shown its first
// buffer, as sway and cage do.
void configureShownToplevels(State* state) {
    if (!state->settings.firstConfigureEmpty) return;
    for (auto& entry : state->surfaces) {
        Surface* surface = entry.second;
        // A toplevel with a maximum width is left at the size it chose. frames counts the
        // surface's whole life, so one that showed a buffer in an earlier role qualifies at once.
        if (surface->seen.role != "toplevel" || surface->role == nullptr || surface->fullConfigureSent ||
            surface->seen.frames == 0 || surface->seen.maxWidth > 0) {
            continue;
        }
        sendToplevelConfigure(state, surface, true, true);
        // Without this flag every round of serveUntil would send the configure again.
        surface->fullConfigureSent = true;
    }
}

TouchCompositorSettings settingsOf(int width, int height, int scale, int fractionalScale) {
    TouchCompositorSettings settings;
    settings.width = width;
    settings.height = height;
    settings.scale = scale;
    settings.fractionalScale = fractionalScale;
    // A client with a fractional scale needs a viewport to map its larger buffer to the logical
    // size. The settings not named here keep their defaults.
    settings.viewporter = fractionalScale > 0;
    return settings;
}

}  // namespace

TouchCompositor::TouchCompositor(int width, int height, int scale, int fractionalScale)
    : TouchCompositor(settingsOf(width, height, scale, fractionalScale)) {}

TouchCompositor::TouchCompositor(const TouchCompositorSettings& settings) : state_(new State) {
    // The scales and the size are copied out because setOutputScale and setFractionalScale change
    // the working values later; the remaining settings are read from here.
    state_->settings = settings;
    state_->width = settings.width;
    state_->height = settings.height;
    state_->scale = settings.scale;
    state_->fractionalScale = settings.fractionalScale;
    const int fractionalScale = settings.fractionalScale;
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-touch-XXXXXX").string();
    // Failures do not throw: the constructor returns with display still null, so a test has to ask
    // ok() before it serves.
    if (mkdtemp(&pattern[0]) == nullptr) return;
    // Set as soon as the folder exists, so that the destructor removes it even when a later step
    // fails.
    state_->runtime = pattern;
    state_->display = wl_display_create();
    if (state_->display == nullptr) return;
    // Its socket goes into the folder the test made, whatever XDG_RUNTIME_DIR says.
    state_->socket = state_->runtime + "/touch-0";
    if (wl_display_add_socket(state_->display, state_->socket.c_str()) != 0) {
        wl_display_destroy(state_->display);
        // Null marks the failure for ok() and keeps the destructor from destroying the display a
        // second time.
        state_->display = nullptr;
        return;
    }
    // Offers wl_shm, the source of the buffers that takeBuffer can read.
    wl_display_init_shm(state_->display);
    // The number is the highest version offered, and it bounds the requests a client may send.
    // Raising it means first filling in the handlers that the newer version adds, since a null
    // member would be called.
    wl_global_create(state_->display, &wl_compositor_interface, 4, state_.get(), bindCompositor);
    wl_global_create(state_->display, &xdg_wm_base_interface, 2, state_.get(), bindShell);
    wl_global_create(state_->display, &wl_seat_interface, 5, state_.get(), bindSeat);
    wl_global_create(state_->display, &wl_output_interface, 2, state_.get(), bindOutput);
    // The viewporter can be offered alone, but a fractional scale is never offered without it.
    if (fractionalScale > 0 || settings.viewporter) {
        wl_global_create(state_->display, &wp_viewporter_interface, 1, state_.get(), bindViewporter);
    }
    if (fractionalScale > 0) {
        wl_global_create(state_->display, &wp_fractional_scale_manager_v1_interface, 1, state_.get(),
                         bindFractionalScale);
    }
    if (settings.outputLayout) {
        wl_global_create(state_->display, &zxdg_output_manager_v1_interface, 3, state_.get(), bindLayout);
    }
    if (settings.activation) {
        wl_global_create(state_->display, &xdg_activation_v1_interface, 1, state_.get(), bindActivation);
    }
    if (settings.pointerAndKeyboard) {
        // The keymap a desktop has by default.
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // Null names make xkbcommon use its defaults. Each step runs only if the one before it
        // worked, so a failure leaves the keymap text empty.
        xkb_keymap* keymap = context != nullptr
                                 ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                 : nullptr;
        char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        if (text != nullptr) state_->keymap = text;
        // The caller owns the string xkbcommon returns; freeing null does nothing, so this needs
        // no test.
        std::free(text);
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        if (context != nullptr) xkb_context_unref(context);
    }
}

void TouchCompositor::configureToplevel(bool fullScreen, bool activated, int width, int height) {
    Surface* surface = state_->latest("toplevel");
    if (surface == nullptr || surface->role == nullptr) return;
    // Any size of 0 or less becomes -1, the compositor's own size, so this method cannot send the
    // empty configure that leaves the size to the client.
    sendToplevelConfigure(state_.get(), surface, fullScreen, activated, width > 0 ? width : -1,
                          height > 0 ? height : -1);
    wl_display_flush_clients(state_->display);
}

void TouchCompositor::closeToplevel() {
    Surface* surface = state_->latest("toplevel");
    if (surface == nullptr || surface->role == nullptr) return;
    // Only a request: the client decides whether it ends, and the toplevel stays until the client
    // destroys it.
    xdg_toplevel_send_close(surface->role);
    wl_display_flush_clients(state_->display);
}

void TouchCompositor::setOutputScale(int scale) {
    state_->scale = scale;
    // A mode fixed in the settings would hide the change, so it is dropped. From here on the mode
    // follows the scale: a logical width of 360 goes from 720 at scale 2 to 1080 at scale 3.
    state_->settings.modeWidth = state_->settings.modeHeight = 0;
    for (wl_resource* output : state_->outputs) sendOutputState(state_.get(), output);
    wl_display_flush_clients(state_->display);
}

void TouchCompositor::setFractionalScale(int scale) {
    // Stored as well as sent, so that objects made later start from the new scale too.
    state_->fractionalScale = scale;
    for (wl_resource* fractional : state_->fractionals) {
        wp_fractional_scale_v1_send_preferred_scale(fractional, static_cast<uint32_t>(scale));
    }
    wl_display_flush_clients(state_->display);
}

const std::vector<ActivationSeen>& TouchCompositor::activations() const {
    return state_->activations;
}

const std::vector<TokenRequestSeen>& TouchCompositor::tokenRequests() const {
    return state_->tokenRequests;
}

TouchCompositor::~TouchCompositor() {
    if (state_->display != nullptr) {
        // The display's destruction does not end its clients, so they go first. Their destroy
        // handlers still use the lists in the State, which is a member and so lives until this
        // body is done.
        wl_display_destroy_clients(state_->display);
        wl_display_destroy(state_->display);
    }
    if (!state_->runtime.empty()) {
        // The error is dropped, as a destructor must not throw.
        std::error_code error;
        std::filesystem::remove_all(state_->runtime, error);
    }
}

bool TouchCompositor::ok() const {
    return state_->display != nullptr;
}

std::vector<std::string> TouchCompositor::clientEnvironment() const {
    // The display is given as the socket's full path, so clients find it without the runtime
    // folder. The entries have the NAME=value form that the process helpers take as extra
    // environment.
    return {"WAYLAND_DISPLAY=" + state_->socket, "XDG_RUNTIME_DIR=" + state_->runtime};
}

bool TouchCompositor::serveUntil(double seconds, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    wl_event_loop* loop = wl_display_get_event_loop(state_->display);
    for (;;) {
        // Configures are sent before the flush and the condition, so a role that appeared in the
        // last dispatch is answered in the next round without delay.
        configureNewRoles(state_.get());
        configureShownToplevels(state_.get());
        wl_display_flush_clients(state_->display);
        // Tested before the clock, so the condition is tried at least once even with 0 seconds,
        // and events already handled still count at the deadline.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // Waits at most 10 ms for requests and then handles those that came. The limit keeps the
        // loop polling conditions that no client event would wake, such as a process ending.
        wl_event_loop_dispatch(loop, 10);
    }
}

const SurfaceSeen* TouchCompositor::toplevel() const {
    const Surface* surface = state_->latest("toplevel");
    // Points into the live Surface, so it holds only until the client destroys that surface, which
    // can happen in any serveUntil. Ask again after serving instead of keeping it.
    return surface != nullptr ? &surface->seen : nullptr;
}

const SurfaceSeen* TouchCompositor::popup() const {
    const Surface* surface = state_->latest("popup");
    return surface != nullptr ? &surface->seen : nullptr;
}

uint32_t TouchCompositor::tap(const std::string& role, double x, double y) {
    // Equal start and end points make swipe leave out the motion.
    return swipe(role, x, y, x, y);
}

uint32_t TouchCompositor::swipe(const std::string& role, double x, double y, double toX, double toY) {
    Surface* surface = state_->latest(role);
    // Returns 0 when nothing can be sent. Real serials start at 1, as the counter is raised before
    // its first use.
    if (surface == nullptr || state_->touches.empty()) return 0;
    // One serial for all of the client's touch objects, so the value returned fits whichever of
    // them the client uses for a grab.
    const uint32_t down = ++state_->serial;
    for (wl_resource* touch : state_->touches) {
        if (wl_resource_get_client(touch) != wl_resource_get_client(surface->resource)) continue;
        // The point is in the surface's own coordinates. The touch has id 1 from down to up, and
        // the times 0, 5 and 10 are in milliseconds.
        wl_touch_send_down(touch, down, 0, surface->resource, 1, wl_fixed_from_double(x),
                           wl_fixed_from_double(y));
        // A frame ends each group of touch events; clients may hold events back until it comes.
        wl_touch_send_frame(touch);
        if (toX != x || toY != y) {
            wl_touch_send_motion(touch, 5, 1, wl_fixed_from_double(toX), wl_fixed_from_double(toY));
            wl_touch_send_frame(touch);
        }
        // The release takes a fresh serial, so that it cannot be mistaken for the press, whose
        // serial is the one returned.
        wl_touch_send_up(touch, ++state_->serial, 10, 1);
        wl_touch_send_frame(touch);
    }
    wl_display_flush_clients(state_->display);
    return down;
}

uint32_t TouchCompositor::click(const std::string& role, double x, double y, uint32_t button) {
    Surface* surface = state_->latest(role);
    if (surface == nullptr || state_->pointers.empty()) return 0;
    // Worked out ahead of sending: enter takes the next serial and the press the one after. From
    // 7, enter is 8, the press 9, the release 10 and leave 11, so 9 is returned for the first
    // matching pointer.
    const uint32_t press = state_->serial + 2;
    for (wl_resource* pointer : state_->pointers) {
        if (wl_resource_get_client(pointer) != wl_resource_get_client(surface->resource)) continue;
        // Pointer frames came with a later version of wl_pointer, so they go only to objects that
        // know them.
        const bool frames = wl_resource_get_version(pointer) >= WL_POINTER_FRAME_SINCE_VERSION;
        // A button event names neither surface nor place, so the enter must come first to supply
        // both.
        wl_pointer_send_enter(pointer, ++state_->serial, surface->resource, wl_fixed_from_double(x),
                              wl_fixed_from_double(y));
        if (frames) wl_pointer_send_frame(pointer);
        wl_pointer_send_button(pointer, ++state_->serial, 10, button, WL_POINTER_BUTTON_STATE_PRESSED);
        if (frames) wl_pointer_send_frame(pointer);
        wl_pointer_send_button(pointer, ++state_->serial, 20, button, WL_POINTER_BUTTON_STATE_RELEASED);
        if (frames) wl_pointer_send_frame(pointer);
        // Ends the visit, so that the next click can enter again, on this surface or another.
        wl_pointer_send_leave(pointer, ++state_->serial, surface->resource);
        if (frames) wl_pointer_send_frame(pointer);
    }
    wl_display_flush_clients(state_->display);
    return press;
}

bool TouchCompositor::key(uint32_t code, bool held) {
    Surface* surface = state_->latest("toplevel");
    if (surface == nullptr || state_->keyboards.empty()) return false;
    for (wl_resource* keyboard : state_->keyboards) {
        if (wl_resource_get_client(keyboard) != wl_resource_get_client(surface->resource)) continue;
        wl_array none;
        // An empty array tells the client that no key was already down when the focus came.
        wl_array_init(&none);
        // Keys go to the focused surface, so the enter has to precede them; the modifiers that
        // follow are all 0, so the key counts as pressed alone.
        wl_keyboard_send_enter(keyboard, ++state_->serial, surface->resource, &none);
        wl_array_release(&none);
        wl_keyboard_send_modifiers(keyboard, ++state_->serial, 0, 0, 0, 0);
        wl_keyboard_send_key(keyboard, ++state_->serial, 10, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        // A held key gets no release, so for the client it stays down after the call.
        if (!held) wl_keyboard_send_key(keyboard, ++state_->serial, 20, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    wl_display_flush_clients(state_->display);
    return true;
}
