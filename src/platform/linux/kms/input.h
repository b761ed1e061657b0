// The program's input on the console: every keyboard, touch screen and pointing device of the
// seat through libinput, devices that come and go included; keys through xkbcommon.
#ifndef OSTREL_KMS_INPUT_H
#define OSTREL_KMS_INPUT_H

#include <cstdint>

// Where the input goes: a press and its release (a left button, a touch) at (x, y) in the
// screen's pixels, and a key pressed, as its keysym with the pointer at (x, y).
struct InputTarget {
    void (*press)(int x, int y);
    void (*release)(int x, int y);
    void (*key)(uint32_t keysym, int x, int y);
};

// Starts taking the seat's devices for a screen of width x height; a seat whose every device the
// program may not open is the toolkit's fatal error, naming the first device.
void startInput(int width, int height);

// The seat went away (another virtual terminal shows): the devices go; and came back.
void suspendInput();
void resumeInput();

// The input now goes there (the window, the menu, a box).
void setInputTarget(const InputTarget& target);

// libinput's descriptor for the loop to watch, and handling all it has.
int inputDescriptor();
void handleInput();

#endif
