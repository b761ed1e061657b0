// The seat: what its pointer, touch screen and keyboard do, for the toolkit's surfaces.
#include "input.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "compositor.h"

namespace {

// Turns the events of the seat's devices into press, release and key calls on the toolkit's
// registered surfaces. watchSeat attaches the seat's listener, whose capabilities handler creates
// and drops the pointer, touch and keyboard objects. Pointer and touch handlers remember the last
// surface and position, since later events lack them, and find the target by surface. Key presses
// instead go to the target added last, translated by the compositor's keymap.
std::vector<InputTarget> targets;

// A null surface means the place belongs to no registered surface any more. Coordinates are
// relative to the surface, converted from Wayland's 24.8 fixed point: a raw 384 becomes 1.5.
struct Place {
    wl_surface* surface = nullptr;
    double x = 0, y = 0;
};

Place pointer;
std::map<int32_t, Place> touches;  // the touch points down now, by id

xkb_context* keyContext = nullptr;
xkb_keymap* keymap = nullptr;
xkb_state* keyState = nullptr;

wl_pointer* seatPointer = nullptr;
wl_touch* seatTouch = nullptr;
wl_keyboard* seatKeyboard = nullptr;

// The result points into the vector, so adding or removing a target can invalidate it. press and
// release therefore do not touch it after their callback returns.
InputTarget* targetOf(wl_surface* surface) {
    for (InputTarget& target : targets) {
        if (target.surface == surface) return &target;
    }
    return nullptr;
}

void noteSerial(uint32_t serial) {
    client().inputSerial = serial;
}

void press(const Place& place, uint32_t serial) {
    InputTarget* target = targetOf(place.surface);
    if (target != nullptr && target->press != nullptr) {
        target->press(target->owner, place.x, place.y, serial);
    }
}

void release(const Place& place) {
    InputTarget* target = targetOf(place.surface);
    if (target != nullptr && target->release != nullptr) {
        target->release(target->owner, place.x, place.y);
    }
}

void pointerEnter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    // Serials are noted on enter, press, touch down and key press, not on release, and before any
    // callback runs, so that a callback reading client().inputSerial finds its own event's serial.
    noteSerial(serial);
    pointer = {surface, wl_fixed_to_double(x), wl_fixed_to_double(y)};
}

void pointerLeave(void*, wl_pointer*, uint32_t, wl_surface* surface) {
    // Only the surface is forgotten; x and y stay, and keyboardKey still passes them on.
    if (pointer.surface == surface) pointer.surface = nullptr;
}

void pointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    pointer.x = wl_fixed_to_double(x);
    pointer.y = wl_fixed_to_double(y);
}

void pointerButton(void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button,
                   uint32_t state) {
    // The event carries no position, so a click lands where the last enter or motion put the
    // pointer. Buttons other than the left are dropped before their serial is noted.
    if (button != BTN_LEFT) return;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        noteSerial(serial);
        press(pointer, serial);
    } else {
        release(pointer);
    }
}

// These do nothing but must exist: libwayland aborts the process when an event arrives whose
// listener entry is null.
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const wl_pointer_listener pointerListener = [] {
    wl_pointer_listener events = {};
    events.enter = pointerEnter;
    events.leave = pointerLeave;
    events.motion = pointerMotion;
    events.button = pointerButton;
    events.axis = pointerAxis;
    events.frame = pointerFrame;
    events.axis_source = pointerAxisSource;
    events.axis_stop = pointerAxisStop;
    events.axis_discrete = pointerAxisDiscrete;
    events.axis_value120 = pointerAxisValue120;
    return events;
}();

void touchDown(void*, wl_touch*, uint32_t serial, uint32_t, wl_surface* surface, int32_t id,
               wl_fixed_t x, wl_fixed_t y) {
    noteSerial(serial);
    const Place place = {surface, wl_fixed_to_double(x), wl_fixed_to_double(y)};
    // Stored before the press is delivered: if the callback removes its target, removeInputTarget
    // can then clear this touch's surface too.
    touches[id] = place;
    press(place, serial);
}

void touchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t id) {
    const auto found = touches.find(id);
    if (found == touches.end()) return;
    // An up event names only the id, so the release uses the place from the last down or motion.
    // It is copied because erase frees the entry, and erased first so that the callback sees the
    // finger already lifted.
    const Place place = found->second;
    touches.erase(found);
    release(place);
}

void touchMotion(void*, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    const auto found = touches.find(id);
    if (found == touches.end()) return;
    found->second.x = wl_fixed_to_double(x);
    found->second.y = wl_fixed_to_double(y);
}

void touchFrame(void*, wl_touch*) {}
void touchCancel(void*, wl_touch*) {
    // No release is delivered for cancelled touches; a later motion or up with one of their ids
    // finds nothing and is ignored.
    touches.clear();
}
void touchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void touchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}

const wl_touch_listener touchListener = [] {
    wl_touch_listener events = {};
    events.down = touchDown;
    events.up = touchUp;
    events.motion = touchMotion;
    events.frame = touchFrame;
    events.cancel = touchCancel;
    events.shape = touchShape;
    events.orientation = touchOrientation;
    return events;
}();

// The descriptor belongs to this handler, which closes it on both the refused and the accepted
// path. A keymap that cannot be mapped or parsed leaves the previous one in use.
void keymapGiven(void*, wl_keyboard*, uint32_t format, int32_t descriptor, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(descriptor);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    // The mapping stays valid after its descriptor is closed.
    close(descriptor);
    if (text == MAP_FAILED) return;
    if (keyContext == nullptr) keyContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* given = keyContext != nullptr
                            ? xkb_keymap_new_from_string(keyContext, static_cast<const char*>(text),
                                                         XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS)
                            : nullptr;
    munmap(text, size);
    if (given == nullptr) return;
    if (keyState != nullptr) xkb_state_unref(keyState);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    keymap = given;
    // The new state starts with no modifiers held, until keyboardModifiers reports them.
    keyState = xkb_state_new(keymap);
}

void keyboardEnter(void*, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
    noteSerial(serial);
}
void keyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}

void keyboardKey(void*, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    // Keys are dropped until a keymap has produced a state, and the check for empty targets is
    // what allows back() below.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || keyState == nullptr || targets.empty()) return;
    noteSerial(serial);
    // Evdev codes are eight below X's keycodes, which xkbcommon takes.
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(keyState, key + 8);
    // A copy, because the callback may add or remove targets and so move or destroy the vector's
    // element.
    const InputTarget target = targets.back();
    if (target.key != nullptr) target.key(target.owner, keysym, pointer.x, pointer.y);
}

void keyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    // Wayland's group is the effective layout, so it goes in as the locked layout, with the
    // depressed and latched layouts left at 0.
    if (keyState != nullptr) xkb_state_update_mask(keyState, depressed, latched, locked, 0, 0, group);
}

// The repeat rate is ignored and no timer is run here, so this code generates no repeats for a
// held key.
void keyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener keyboardListener = [] {
    wl_keyboard_listener events = {};
    events.keymap = keymapGiven;
    events.enter = keyboardEnter;
    events.leave = keyboardLeave;
    events.key = keyboardKey;
    events.modifiers = keyboardModifiers;
    events.repeat_info = keyboardRepeat;
    return events;
}();

// The event gives the full set, not a change, so it is compared with the objects held. With
// pointer 1, keyboard 2 and touch 4, an offer of 3 after 7 destroys only the touch object.
void capabilities(void*, wl_seat* seat, uint32_t offered) {
    const bool hasPointer = (offered & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool hasTouch = (offered & WL_SEAT_CAPABILITY_TOUCH) != 0;
    const bool hasKeyboard = (offered & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (hasPointer && seatPointer == nullptr) {
        seatPointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(seatPointer, &pointerListener, nullptr);
    } else if (!hasPointer && seatPointer != nullptr) {
        wl_pointer_destroy(seatPointer);
        seatPointer = nullptr;
    }
    if (hasTouch && seatTouch == nullptr) {
        seatTouch = wl_seat_get_touch(seat);
        wl_touch_add_listener(seatTouch, &touchListener, nullptr);
    } else if (!hasTouch && seatTouch != nullptr) {
        wl_touch_destroy(seatTouch);
        seatTouch = nullptr;
    }
    if (hasKeyboard && seatKeyboard == nullptr) {
        seatKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(seatKeyboard, &keyboardListener, nullptr);
    } else if (!hasKeyboard && seatKeyboard != nullptr) {
        wl_keyboard_destroy(seatKeyboard);
        seatKeyboard = nullptr;
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = [] {
    wl_seat_listener events = {};
    events.capabilities = capabilities;
    events.name = seatName;
    return events;
}();

}  // namespace

void watchSeat(wl_seat* seat) {
    wl_seat_add_listener(seat, &seatListener, nullptr);
}

// Order matters: the newest target receives the keys, and removing it gives them back to the one
// added before.
void addInputTarget(const InputTarget& target) {
    targets.push_back(target);
}

void removeInputTarget(wl_surface* surface) {
    targets.erase(std::remove_if(targets.begin(), targets.end(),
                                 [&](const InputTarget& target) { return target.surface == surface; }),
                  targets.end());
    if (pointer.surface == surface) pointer.surface = nullptr;
    // The touch points stay in the map without a surface, so their later up events are still
    // matched but reach no target.
    for (auto& touch : touches) {
        if (touch.second.surface == surface) touch.second.surface = nullptr;
    }
}
