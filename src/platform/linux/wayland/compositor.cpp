// The connection to the compositor and what it offers. Every wait here is bounded by what the
// compositor does: a compositor that goes away, or ends the connection over a protocol error,
// ends the program with the toolkit's message and exit code 1, as a lost X server does.
#include "compositor.h"

#include <windows.h>

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compositor_socket.h"
#include "surface_scale.h"
#include "toolkit_class.h"
#include "utf8.h"

namespace {

Client* connected = nullptr;
void (*seatWatcher)(wl_seat* seat) = nullptr;

void noteScale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->scale = factor;
}

void noteMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    Output* output = static_cast<Output*>(data);
    output->width = width;
    output->height = height;
}

void noteGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                  const char*, int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}

// Every change of the output ends with done: its true scale follows what it now says.
void outputDone(void* data, wl_output*) {
    Output* output = static_cast<Output*>(data);
    if (output->logicalWidth > 0) noteShownSize(output, output->logicalWidth, output->logicalHeight);
    followOutputChanges();
}

void ignoreText(void*, wl_output*, const char*) {}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const wl_output_listener outputListener = [] {
    wl_output_listener events = {};
    events.geometry = noteGeometry;
    events.mode = noteMode;
    events.done = outputDone;
    events.scale = noteScale;
    events.name = ignoreText;
    events.description = ignoreText;
    return events;
}();

void ignorePosition(void*, zxdg_output_v1*, int32_t, int32_t) {}

void noteLogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    Output* output = static_cast<Output*>(data);
    output->logicalWidth = width;
    output->logicalHeight = height;
}

void layoutDone(void* data, zxdg_output_v1*) {
    outputDone(data, nullptr);
}
void ignoreLayoutText(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener layoutListener = [] {
    zxdg_output_v1_listener events = {};
    events.logical_position = ignorePosition;
    events.logical_size = noteLogicalSize;
    events.done = layoutDone;
    events.name = ignoreLayoutText;
    events.description = ignoreLayoutText;
    return events;
}();

// The output's logical size, from the compositor's layout of its outputs where it has one.
void followLayout(Client* c, Output* output) {
    if (c->outputLayout == nullptr) return;
    zxdg_output_v1* layout = zxdg_output_manager_v1_get_xdg_output(c->outputLayout, output->output);
    zxdg_output_v1_add_listener(layout, &layoutListener, output);
}

void answerPing(void*, xdg_wm_base* shell, uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}

const xdg_wm_base_listener shellListener = [] {
    xdg_wm_base_listener events = {};
    events.ping = answerPing;
    return events;
}();

// Each global is bound at the highest version both sides know, up to the one this file is
// written against.
template <typename Interface>
Interface* bind(wl_registry* registry, uint32_t name, const wl_interface* interface,
                uint32_t offered, uint32_t known) {
    return static_cast<Interface*>(
        wl_registry_bind(registry, name, interface, offered < known ? offered : known));
}

void noteGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                uint32_t version) {
    Client* c = static_cast<Client*>(data);
    const std::string offered = interface;
    if (offered == wl_compositor_interface.name) {
        c->compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (offered == wl_shm_interface.name) {
        c->shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (offered == xdg_wm_base_interface.name) {
        c->shell = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(c->shell, &shellListener, nullptr);
    } else if (offered == wl_seat_interface.name && c->seat == nullptr) {
        c->seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        if (seatWatcher != nullptr) seatWatcher(c->seat);
    } else if (offered == wl_output_interface.name) {
        Output* output = new Output;
        output->output = bind<wl_output>(registry, name, &wl_output_interface, version, 2);
        wl_output_add_listener(output->output, &outputListener, output);
        followLayout(c, output);
        c->outputs.push_back(output);
    } else if (offered == wp_viewporter_interface.name) {
        c->viewporter = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (offered == wp_fractional_scale_manager_v1_interface.name) {
        c->fractionalScale = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (offered == xdg_activation_v1_interface.name) {
        c->activation =
            bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, version, 1);
    } else if (offered == zxdg_output_manager_v1_interface.name) {
        c->outputLayout = bind<zxdg_output_manager_v1>(registry, name,
                                                       &zxdg_output_manager_v1_interface, version, 3);
        // Outputs announced before it.
        for (Output* output : c->outputs) followLayout(c, output);
    }
}

void noteGlobalGone(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = [] {
    wl_registry_listener events = {};
    events.global = noteGlobal;
    events.global_remove = noteGlobalGone;
    return events;
}();

// What the compositor said when it ended the connection, for the message.
std::string connectionLost(wl_display* display) {
    const int error = wl_display_get_error(display);
    std::string text = "lost the connection to the Wayland compositor";
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        text += " (protocol error " + std::to_string(code) + " on " +
                (interface != nullptr ? interface->name : "unknown") + ")";
    } else if (error != 0) {
        text += std::string(" (") + std::strerror(error) + ")";
    }
    return text;
}

// The compositor ended the connection or went away: nothing more can be shown, and the toolkit's
// message goes to standard error alone.
[[noreturn]] void connectionGone(wl_display* display) {
    connected->lost = true;
    fatalError(connectionLost(display).c_str());
}

}  // namespace

void watchSeatsWith(void (*watch)(wl_seat* seat)) {
    seatWatcher = watch;
}

Client* connectedClient() {
    return connected;
}

Client& client() {
    if (connected != nullptr && connected->registry != nullptr) return *connected;
    // The connection the choice of window system made (compositor_socket.h), taken over once.
    const int connection = connected == nullptr ? takeCompositorConnection() : -1;
    wl_display* display = connection >= 0 ? wl_display_connect_to_fd(connection) : nullptr;
    if (display == nullptr) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        fatalError((std::string("failed to open Wayland display '") +
                    (name != nullptr ? name : "wayland-0") + "'").c_str());
    }
    if (connected == nullptr) connected = new Client;
    connected->display = display;
    connected->registry = wl_display_get_registry(display);
    wl_registry_add_listener(connected->registry, &registryListener, connected);
    // The globals, then what the outputs and the seat say of themselves.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        connectionGone(display);
    }
    if (connected->compositor == nullptr || connected->shell == nullptr || connected->shm == nullptr) {
        fatalError("the Wayland compositor offers no xdg_wm_base, wl_compositor or wl_shm");
    }
    return *connected;
}

void panelSize(const Output& output, int* width, int* height) {
    const bool turned = output.transform == WL_OUTPUT_TRANSFORM_90 ||
                        output.transform == WL_OUTPUT_TRANSFORM_270 ||
                        output.transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                        output.transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
    *width = turned ? output.height : output.width;
    *height = turned ? output.width : output.height;
}

void logicalSize(const Output& output, int* width, int* height) {
    panelSize(output, width, height);
    const int scale = output.scale > 0 ? output.scale : 1;
    // The layout's size where it is what the scale makes of the mode: at most the integer scale,
    // more than the one below it.
    const int ratio = output.logicalWidth > 0 ? *width * 120 / output.logicalWidth : 0;
    if (output.logicalHeight > 0 && ratio > (scale - 1) * 120 && ratio <= scale * 120) {
        *width = output.logicalWidth;
        *height = output.logicalHeight;
        return;
    }
    *width /= scale;
    *height /= scale;
}

void noteShownSize(Output* output, int logicalWidth, int logicalHeight) {
    int width, height;
    panelSize(*output, &width, &height);
    if (width <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return;
    const int scale = output->scale > 0 ? output->scale : 1;
    // A whole scale, or a size that is not the output's (a window that does not cover it), says
    // nothing more than the integer scale does.
    const bool whole = width == logicalWidth * scale && height == logicalHeight * scale;
    const bool covers = (width * 120 + logicalWidth / 2) / logicalWidth ==
                        (height * 120 + logicalHeight / 2) / logicalHeight;
    const int shownAt = (width * 120 + logicalWidth / 2) / logicalWidth;
    if (whole) output->shownAt = 0;
    // A compositor that says a whole scale for a fractional one says the next whole number above
    // it; any other ratio is a layout of its own (mutter's physical one gives the mode itself as
    // the logical size) and the integer scale stands.
    if (whole || !covers || shownAt <= (scale - 1) * 120 || shownAt >= scale * 120) return;
    output->shownAt = shownAt;
}

Output* outputOf(wl_output* output) {
    if (connected == nullptr) return nullptr;
    for (Output* known : connected->outputs) {
        if (known->output == output) return known;
    }
    return nullptr;
}

bool handleEvents(int extra, bool wait) {
    wl_display* display = connected->display;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) connectionGone(display);
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        connectionGone(display);
    }
    pollfd ready[2] = {{wl_display_get_fd(display), POLLIN, 0}, {extra, POLLIN, 0}};
    const int count = poll(ready, extra >= 0 ? 2 : 1, wait ? -1 : 0);
    if (count > 0 && (ready[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display) < 0) connectionGone(display);
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) connectionGone(display);
    return count > 0 && extra >= 0 && (ready[1].revents & POLLIN) != 0;
}

void fatalError(const char* text) {
    std::wstring message;
    if (!decodeUtf8(text, std::strlen(text), &message)) message = L"failed";
    MessageBoxW(NULL, message.c_str(), toolkitClassW, MB_OK);
    std::exit(1);
}
