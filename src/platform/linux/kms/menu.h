// The pop-up menu, drawn by the toolkit over each frame while it is open.
#ifndef OSTREL_KMS_MENU_H
#define OSTREL_KMS_MENU_H

#include <cstdint>

// Opens the menu with its top left corner at the press at (x, y), in the screen's pixels, or
// closes it when it is open. From then on the input goes to the menu until it closes.
void openMenu(int x, int y);
bool menuIsOpen();

#endif
