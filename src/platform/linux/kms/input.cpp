// libinput on udev's seat0, and xkbcommon's keymap (the system's default, or the XKB_DEFAULT_*
// the user set).
//
// A touch screen and an absolute pointer (a tablet, a virtual machine's) say where on the screen
// they are; a mouse moves a pointer of the toolkit's own, which starts in the middle. Only the
// first finger counts. Devices come from the session's seat manager where one runs, else the
// program opens them itself: as root, or as a user in the input group (seat.h).
#include "input.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cerrno>
#include <cstring>
#include <string>

#include <libinput.h>
#include <libudev.h>
#include <xkbcommon/xkbcommon.h>

#include "seat.h"
#include "toolkit_error.h"

namespace {

struct State {
    udev* devices = nullptr;
    libinput* input = nullptr;
    xkb_context* keys = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    int width = 0, height = 0;
    double x = 0, y = 0;     // where the pointer or the finger is, in pixels
    bool touching = false;   // the first finger is down
    int32_t touchSlot = -1;
    int added = 0;           // devices taken
    std::string refused;     // the first device the program may not open, and why
    InputTarget target = {nullptr, nullptr, nullptr};
} in;

int openInput(const char* path, int flags, void*) {
    const int device = openDevice(path, flags);
    if (device < 0) {
        const int error = -device;
        if ((error == EACCES || error == EPERM) && in.refused.empty()) {
            in.refused = std::string("cannot open ") + path + ": " + std::strerror(error);
        }
    }
    return device;
}

void closeInput(int device, void*) {
    closeDevice(device);
}

const libinput_interface deviceAccess = {openInput, closeInput};

// libinput's own messages (a device it does not know, a slow machine's late timers) are for a
// developer of libinput; the program writes nothing of its own but its boxes' lines.
void dropMessage(libinput*, libinput_log_priority, const char*, va_list) {}

void press() {
    if (in.target.press != nullptr) in.target.press(static_cast<int>(in.x), static_cast<int>(in.y));
}

void release() {
    if (in.target.release != nullptr) in.target.release(static_cast<int>(in.x), static_cast<int>(in.y));
}

void key(libinput_event_keyboard* event) {
    const uint32_t code = libinput_event_keyboard_get_key(event) + 8;  // evdev to XKB
    const bool down = libinput_event_keyboard_get_key_state(event) == LIBINPUT_KEY_STATE_PRESSED;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(in.keyState, code);
    xkb_state_update_key(in.keyState, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    // Ctrl+Alt+Fn, as the keymap gives it: the virtual terminal n, as on the console.
    if (down && keysym >= XKB_KEY_XF86Switch_VT_1 && keysym <= XKB_KEY_XF86Switch_VT_12) {
        switchToTerminal(static_cast<int>(keysym - XKB_KEY_XF86Switch_VT_1) + 1);
        return;
    }
    if (down && in.target.key != nullptr) {
        in.target.key(keysym, static_cast<int>(in.x), static_cast<int>(in.y));
    }
}

void moveBy(double dx, double dy) {
    in.x = std::min(std::max(in.x + dx, 0.0), in.width - 1.0);
    in.y = std::min(std::max(in.y + dy, 0.0), in.height - 1.0);
}

void handle(libinput_event* event) {
    switch (libinput_event_get_type(event)) {
    case LIBINPUT_EVENT_DEVICE_ADDED:
        ++in.added;
        break;
    case LIBINPUT_EVENT_KEYBOARD_KEY:
        key(libinput_event_get_keyboard_event(event));
        break;
    case LIBINPUT_EVENT_POINTER_MOTION: {
        libinput_event_pointer* pointer = libinput_event_get_pointer_event(event);
        moveBy(libinput_event_pointer_get_dx(pointer), libinput_event_pointer_get_dy(pointer));
        break;
    }
    case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE: {
        libinput_event_pointer* pointer = libinput_event_get_pointer_event(event);
        in.x = libinput_event_pointer_get_absolute_x_transformed(pointer, static_cast<uint32_t>(in.width));
        in.y = libinput_event_pointer_get_absolute_y_transformed(pointer, static_cast<uint32_t>(in.height));
        break;
    }
    case LIBINPUT_EVENT_POINTER_BUTTON: {
        libinput_event_pointer* pointer = libinput_event_get_pointer_event(event);
        if (libinput_event_pointer_get_button(pointer) != BTN_LEFT) break;
        if (libinput_event_pointer_get_button_state(pointer) == LIBINPUT_BUTTON_STATE_PRESSED) {
            press();
        } else {
            release();
        }
        break;
    }
    case LIBINPUT_EVENT_TOUCH_DOWN: {
        libinput_event_touch* touch = libinput_event_get_touch_event(event);
        if (in.touching) break;
        in.touching = true;
        in.touchSlot = libinput_event_touch_get_seat_slot(touch);
        in.x = libinput_event_touch_get_x_transformed(touch, static_cast<uint32_t>(in.width));
        in.y = libinput_event_touch_get_y_transformed(touch, static_cast<uint32_t>(in.height));
        press();
        break;
    }
    case LIBINPUT_EVENT_TOUCH_MOTION: {
        libinput_event_touch* touch = libinput_event_get_touch_event(event);
        if (!in.touching || libinput_event_touch_get_seat_slot(touch) != in.touchSlot) break;
        in.x = libinput_event_touch_get_x_transformed(touch, static_cast<uint32_t>(in.width));
        in.y = libinput_event_touch_get_y_transformed(touch, static_cast<uint32_t>(in.height));
        break;
    }
    case LIBINPUT_EVENT_TOUCH_UP: {
        libinput_event_touch* touch = libinput_event_get_touch_event(event);
        if (!in.touching || libinput_event_touch_get_seat_slot(touch) != in.touchSlot) break;
        in.touching = false;
        release();
        break;
    }
    case LIBINPUT_EVENT_TOUCH_CANCEL:
        in.touching = false;
        break;
    default:
        break;
    }
}

}  // namespace

void startInput(int width, int height) {
    in.width = width;
    in.height = height;
    in.x = width / 2.0;
    in.y = height / 2.0;
    in.keys = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    in.keymap = in.keys != nullptr ? xkb_keymap_new_from_names(in.keys, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                   : nullptr;
    if (in.keymap == nullptr) kmsFatalError("cannot make a keymap (xkbcommon, with xkb-data's rules)");
    in.keyState = xkb_state_new(in.keymap);
    in.devices = udev_new();
    in.input = in.devices != nullptr ? libinput_udev_create_context(&deviceAccess, nullptr, in.devices)
                                     : nullptr;
    if (in.input != nullptr) libinput_log_set_handler(in.input, dropMessage);
    if (in.input == nullptr || libinput_udev_assign_seat(in.input, "seat0") != 0) {
        kmsFatalError("cannot take the seat's input devices (libinput on udev's seat0)");
    }
    handleInput();
    // A seat that has devices, none of which the program may open: it could never be answered.
    if (in.added == 0 && !in.refused.empty()) kmsFatalError(in.refused.c_str());
}

void suspendInput() {
    if (in.input != nullptr) libinput_suspend(in.input);
    in.touching = false;
}

void resumeInput() {
    if (in.input != nullptr) libinput_resume(in.input);
}

void setInputTarget(const InputTarget& target) {
    in.target = target;
}

int inputDescriptor() {
    return in.input != nullptr ? libinput_get_fd(in.input) : -1;
}

void handleInput() {
    if (in.input == nullptr) return;
    libinput_dispatch(in.input);
    while (libinput_event* event = libinput_get_event(in.input)) {
        handle(event);
        libinput_event_destroy(event);
    }
}
