// The menu, over the frame. It opens with its corner at the tap and on the screen: where the tap
// is too near the right or bottom edge, it opens to the left of the tap or above it. An entry is
// chosen by a press and release on it (a click, a tap) or by Enter, which takes the first; Escape
// or a press outside the menu closes it without a choice. The press that opened the menu chooses
// nothing.
#include "menu.h"

#include <algorithm>

#include "display.h"
#include "frame.h"
#include "glut_callbacks.h"
#include "input.h"
#include "menu_face.h"

// The window's input, to which the input goes back when the menu closes (toolkit.cpp).
void takeWindowInput();

namespace {

// The menu is drawn at the panel's pixels, one to one.
const int scale = 120;

struct Open {
    bool open = false;
    int x = 0, y = 0;  // its top left corner, in pixels
    bool pressed = false;  // a press began on the menu
} menu;

int width() {
    return scaledLength(menuFaceWidth(menuLabels()), scale);
}

int height() {
    return scaledLength(menuFaceHeight(menuLabels()), scale);
}

void draw(Canvas* frame) {
    if (menu.open) drawMenuFace(frame, menuLabels(), menu.x, menu.y, scale);
}

void close() {
    menu = Open();
    setFrameOverlay(nullptr);
    takeWindowInput();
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
    if (onMenu(x, y)) {
        chooseMenuEntry(static_cast<size_t>(y - menu.y) / scaledLength(menuEntryHeight, scale), close);
    }
}

void key(uint32_t keysym, int, int) {
    menuKey(keysym, close);
}

}  // namespace

bool menuIsOpen() {
    return menu.open;
}

void openMenu(int x, int y) {
    if (menu.open) {
        close();
        return;
    }
    if (menuLabels().empty()) return;
    const Display& d = display();
    menu.open = true;
    menu.x = x + width() <= d.width ? x : std::max(0, x - width());
    menu.y = y + height() <= d.height ? y : std::max(0, y - height());
    setFrameOverlay(draw);
    setInputTarget({press, release, key});
}
