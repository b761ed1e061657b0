// The program's GLUT callbacks as the toolkits of our own keep them (wayland/, kms/), with the
// menu's entries, and the part of their main loop's pass that is GLUT's: draw when a redisplay is
// pending (reshape first when the window's size is new), then idle. Each toolkit's loop handles
// its own events and asks for this at the end of every pass.
#ifndef OSTREL_PLATFORM_LINUX_GLUT_CALLBACKS_H
#define OSTREL_PLATFORM_LINUX_GLUT_CALLBACKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The calls of the toolkit's table that only keep what the program gives.
void own_glutInitDisplayMode(unsigned int mode);
void own_glutDisplayFunc(void (*callback)(void));
void own_glutReshapeFunc(void (*callback)(int width, int height));
void own_glutSpecialFunc(void (*callback)(int key, int x, int y));
void own_glutIdleFunc(void (*callback)(void));
int own_glutCreateMenu(void (*callback)(int value));
void own_glutAddMenuEntry(const char* label, int value);
void own_glutAttachMenu(int button);
void own_glutPostRedisplay(void);

bool displayCallbackKept();

// True when a press of the left button (a tap) opens the menu.
bool menuOnLeftButton();

// A key on the window: the special callback with GLUT's key for it, if it is one of the keys
// GLUT names (special_keys.h; the keysyms are xkbcommon's).
void windowSpecialKey(uint32_t keysym, int x, int y);

// The menu's labels, in the order they were added.
const std::vector<std::string>& menuLabels();

// The entry at that index chosen: the menu closes, then the program hears the entry's value. An
// index past the last entry chooses nothing and leaves the menu open.
void chooseMenuEntry(size_t index, void (*closeMenu)());

// A key on the open menu: Enter chooses the first entry, Escape closes the menu.
void menuKey(uint32_t keysym, void (*closeMenu)());

// The pass's drawing and idle: when a redisplay is pending, resized (asked then only) says
// whether the window's size is new and what it is, for the reshape callback (or the viewport)
// before the display callback; idle follows on every pass.
void drawAndIdle(bool (*resized)(int* width, int* height));

#endif
