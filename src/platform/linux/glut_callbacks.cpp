// The program's GLUT callbacks as the toolkits of our own keep them, and the pass's drawing and
// idle (glut_callbacks.h).
#include "glut_callbacks.h"

#include <xkbcommon/xkbcommon.h>

#include <glut_api.h>
#include <special_keys.h>

namespace {

// Registration calls store the program's callbacks and menu entries in the file-wide variables
// below, and nothing is called back at that point. A toolkit's loop later passes in keys, menu
// choices and its own closeMenu and resized functions, and these variables decide which callback
// runs. Drawing hangs on one pending flag, so several redisplay requests between two passes give a
// single draw.
void (*displayCallback)(void) = nullptr;
void (*reshapeCallback)(int width, int height) = nullptr;
void (*specialCallback)(int key, int x, int y) = nullptr;
void (*idleCallback)(void) = nullptr;
void (*menuCallback)(int value) = nullptr;
std::vector<std::string> labels;
// Parallel to labels: entry i has its text in labels[i] and its value here, so both must grow
// together.
std::vector<int> values;
bool leftButtonMenu = false;
bool redisplay = false;

}  // namespace

void own_glutInitDisplayMode(unsigned int mode) {
    (void)mode;  // every window has RGB colour, a back buffer and a depth buffer
}

void own_glutDisplayFunc(void (*callback)(void)) {
    displayCallback = callback;
    // A new display callback counts as a redisplay request, so the next pass draws without the
    // program posting one.
    redisplay = true;
}

void own_glutReshapeFunc(void (*callback)(int width, int height)) {
    reshapeCallback = callback;
}

void own_glutSpecialFunc(void (*callback)(int key, int x, int y)) {
    specialCallback = callback;
}

void own_glutIdleFunc(void (*callback)(void)) {
    idleCallback = callback;
}

int own_glutCreateMenu(void (*callback)(int value)) {
    menuCallback = callback;
    return 1;
}

void own_glutAddMenuEntry(const char* label, int value) {
    // A null label is kept as empty text, since a std::string cannot be built from null.
    labels.push_back(label != nullptr ? label : "");
    values.push_back(value);
}

void own_glutAttachMenu(int button) {
    if (button == GLUT_LEFT_BUTTON) leftButtonMenu = true;
}

void own_glutPostRedisplay(void) {
    redisplay = true;
}

bool displayCallbackKept() {
    return displayCallback != nullptr;
}

bool menuOnLeftButton() {
    return leftButtonMenu;
}

void windowSpecialKey(uint32_t keysym, int x, int y) {
    if (specialCallback == nullptr) return;
    for (const SpecialKey& special : specialKeys) {
        // A keypadKeysym of 0 marks a key without a keypad twin; without the test, a keysym of 0
        // would match it.
        if (special.keysym == keysym || (special.keypadKeysym != 0 && special.keypadKeysym == keysym)) {
            specialCallback(special.glutKey, x, y);
            return;
        }
    }
}

const std::vector<std::string>& menuLabels() {
    return labels;
}

void chooseMenuEntry(size_t index, void (*closeMenu)()) {
    if (index >= values.size()) return;
    const int value = values[index];
    closeMenu();
    if (menuCallback != nullptr) menuCallback(value);
}

void menuKey(uint32_t keysym, void (*closeMenu)()) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter) {
        chooseMenuEntry(0, closeMenu);
    } else if (keysym == XKB_KEY_Escape) {
        closeMenu();
    }
}

void drawAndIdle(bool (*resized)(int* width, int* height)) {
    if (redisplay) {
        // Cleared before the callbacks run, so a redisplay they post stays pending for the next
        // pass.
        redisplay = false;
        int width, height;
        if (resized(&width, &height)) {
            if (reshapeCallback != nullptr) {
                reshapeCallback(width, height);
            } else {
                glViewport(0, 0, width, height);
            }
        }
        displayCallback();
    }
    if (idleCallback != nullptr) idleCallback();
}
