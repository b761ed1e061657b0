// The menu, over the frame. It opens with its corner at the tap and on the screen: where the tap
// is too near the right or bottom edge, it opens to the left of the tap or above it. An entry is
// chosen by a press and release on it (a click, a tap) or by Enter, which takes the first; Escape
// or a press outside the menu closes it without a choice. The press that opened the menu chooses
// nothing.
#include "menu.h"

#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "display.h"
#include "frame.h"
#include "input.h"
#include "menu_face.h"

// The window's input, to which the input goes back when the menu closes (toolkit.cpp).
void takeWindowInput();

namespace {

// The menu is drawn at the panel's pixels, one to one.
const int scale = 120;

std::vector<std::string> labels;
std::vector<int> values;
void (*chosen)(int value) = nullptr;

struct Open {
    bool open = false;
    int x = 0, y = 0;  // its top left corner, in pixels
    bool pressed = false;  // a press began on the menu
} menu;

int width() {
    return scaledLength(menuFaceWidth(labels), scale);
}

int height() {
    return scaledLength(menuFaceHeight(labels), scale);
}

void draw(Canvas* frame) {
    if (menu.open) drawMenuFace(frame, labels, menu.x, menu.y, scale);
}

void close() {
    menu = Open();
    setFrameOverlay(nullptr);
    takeWindowInput();
}

void choose(size_t index) {
    if (index >= values.size()) return;
    const int value = values[index];
    close();
    if (chosen != nullptr) chosen(value);
}

bool onMenu(int x, int y) {
    return x >= menu.x && x < menu.x + width() && y >= menu.y && y < menu.y + height();
}

void press(int x, int y) {
    if (onMenu(x, y)) {
        menu.pressed = true;
    } else {
        close();
    }
}

void release(int x, int y) {
    if (!menu.pressed) return;
    menu.pressed = false;
    if (onMenu(x, y)) choose(static_cast<size_t>(y - menu.y) / scaledLength(menuEntryHeight, scale));
}

void key(uint32_t keysym, int, int) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter) {
        choose(0);
    } else if (keysym == XKB_KEY_Escape) {
        close();
    }
}

}  // namespace

void setMenuCallback(void (*callback)(int value)) {
    chosen = callback;
}

void addMenuEntry(const char* label, int value) {
    labels.push_back(label != nullptr ? label : "");
    values.push_back(value);
}

bool menuIsOpen() {
    return menu.open;
}

void openMenu(int x, int y) {
    if (menu.open) {
        close();
        return;
    }
    if (labels.empty()) return;
    const Display& d = display();
    menu.open = true;
    menu.x = x + width() <= d.width ? x : std::max(0, x - width());
    menu.y = y + height() <= d.height ? y : std::max(0, y - height());
    setFrameOverlay(draw);
    setInputTarget({press, release, key});
}
