// The pop-up menu: an xdg_popup of the program's window, opened where the window was tapped,
// drawn by the toolkit at the scale of the output it is on.
#ifndef OSTREL_WAYLAND_MENU_H
#define OSTREL_WAYLAND_MENU_H

#include <cstdint>

// Opens the menu with its top left corner at (x, y) of the window, in logical units, grabbing
// the seat with the serial of the press that opened it.
void openMenu(double x, double y, uint32_t serial);
bool menuIsOpen();

#endif
