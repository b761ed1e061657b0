// The keys every toolkit passes to the program's special-key callback, one table for every
// platform: GLUT's special keys (glut_api.h), as each window system names the key. freeglut, the
// X11 toolkit, passes these same keys from X's keysyms; the Wayland toolkit reads the table's
// keysyms (xkbcommon's are X's), the Windows toolkit its virtual keys, and the web toolkit its
// DOM key names (web/CMakeLists.txt writes them out for toolkit.js).
#ifndef OSTREL_PLATFORM_SPECIAL_KEYS_H
#define OSTREL_PLATFORM_SPECIAL_KEYS_H

#include "glut_api.h"

struct SpecialKey {
    int glutKey;
    unsigned int keysym;        // X's and xkbcommon's
    unsigned int keypadKeysym;  // the same key on the keypad, 0 for none
    unsigned int virtualKey;    // Windows'
    const char* domKey;         // KeyboardEvent.key
};

// GLUT key,           keysym, keypad, virtual key, DOM key
constexpr SpecialKey specialKeys[] = {
    {GLUT_KEY_F1,        0xffbe, 0,      0x70, "F1"},          // XK_F1, VK_F1
    {GLUT_KEY_F2,        0xffbf, 0,      0x71, "F2"},
    {GLUT_KEY_F3,        0xffc0, 0,      0x72, "F3"},
    {GLUT_KEY_F4,        0xffc1, 0,      0x73, "F4"},
    {GLUT_KEY_F5,        0xffc2, 0,      0x74, "F5"},
    {GLUT_KEY_F6,        0xffc3, 0,      0x75, "F6"},
    {GLUT_KEY_F7,        0xffc4, 0,      0x76, "F7"},
    {GLUT_KEY_F8,        0xffc5, 0,      0x77, "F8"},
    {GLUT_KEY_F9,        0xffc6, 0,      0x78, "F9"},
    {GLUT_KEY_F10,       0xffc7, 0,      0x79, "F10"},
    {GLUT_KEY_F11,       0xffc8, 0,      0x7a, "F11"},
    {GLUT_KEY_F12,       0xffc9, 0,      0x7b, "F12"},         // XK_F12, VK_F12
    {GLUT_KEY_LEFT,      0xff51, 0xff96, 0x25, "ArrowLeft"},   // XK_Left, XK_KP_Left, VK_LEFT
    {GLUT_KEY_UP,        0xff52, 0xff97, 0x26, "ArrowUp"},     // XK_Up, XK_KP_Up, VK_UP
    {GLUT_KEY_RIGHT,     0xff53, 0xff98, 0x27, "ArrowRight"},  // XK_Right, XK_KP_Right, VK_RIGHT
    {GLUT_KEY_DOWN,      0xff54, 0xff99, 0x28, "ArrowDown"},   // XK_Down, XK_KP_Down, VK_DOWN
    {GLUT_KEY_PAGE_UP,   0xff55, 0xff9a, 0x21, "PageUp"},      // XK_Prior, XK_KP_Prior, VK_PRIOR
    {GLUT_KEY_PAGE_DOWN, 0xff56, 0xff9b, 0x22, "PageDown"},    // XK_Next, XK_KP_Next, VK_NEXT
    {GLUT_KEY_HOME,      0xff50, 0xff95, 0x24, "Home"},        // XK_Home, XK_KP_Home, VK_HOME
    {GLUT_KEY_END,       0xff57, 0xff9c, 0x23, "End"},         // XK_End, XK_KP_End, VK_END
    {GLUT_KEY_INSERT,    0xff63, 0xff9e, 0x2d, "Insert"},      // XK_Insert, XK_KP_Insert, VK_INSERT
};

#endif
