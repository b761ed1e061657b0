// The GLUT calls of the program on the Wayland toolkit.
//
// The loop is GLUT's: each pass handles every event the compositor has sent without waiting for
// more, draws the window when a redisplay is pending (reshape first when the buffer's size
// changed), then calls idle; it never sleeps. Keys map to GLUT's special keys by the table every
// toolkit shares (special_keys.h), so the device's Up arrow and application buttons (F1 to F4)
// mean the same everywhere.
#include "toolkit.h"

#include <special_keys.h>
#include <xkbcommon/xkbcommon.h>

#include "compositor.h"
#include "glut_callbacks.h"
#include "menu.h"
#include "own_window.h"
#include "start_lock.h"
#include "window.h"

namespace {

// The shared table's keysyms are xkbcommon's, row by row.
constexpr xkb_keysym_t keysyms[][2] = {
    {XKB_KEY_F1, 0}, {XKB_KEY_F2, 0}, {XKB_KEY_F3, 0}, {XKB_KEY_F4, 0}, {XKB_KEY_F5, 0},
    {XKB_KEY_F6, 0}, {XKB_KEY_F7, 0}, {XKB_KEY_F8, 0}, {XKB_KEY_F9, 0}, {XKB_KEY_F10, 0},
    {XKB_KEY_F11, 0}, {XKB_KEY_F12, 0}, {XKB_KEY_Left, XKB_KEY_KP_Left},
    {XKB_KEY_Up, XKB_KEY_KP_Up}, {XKB_KEY_Right, XKB_KEY_KP_Right},
    {XKB_KEY_Down, XKB_KEY_KP_Down}, {XKB_KEY_Page_Up, XKB_KEY_KP_Page_Up},
    {XKB_KEY_Page_Down, XKB_KEY_KP_Page_Down}, {XKB_KEY_Home, XKB_KEY_KP_Home},
    {XKB_KEY_End, XKB_KEY_KP_End}, {XKB_KEY_Insert, XKB_KEY_KP_Insert},
};
constexpr bool tableIsXkbcommons() {
    if (sizeof keysyms / sizeof keysyms[0] != sizeof specialKeys / sizeof specialKeys[0]) return false;
    for (size_t i = 0; i < sizeof keysyms / sizeof keysyms[0]; ++i) {
        if (specialKeys[i].keysym != keysyms[i][0] || specialKeys[i].keypadKeysym != keysyms[i][1]) {
            return false;
        }
    }
    return true;
}
static_assert(tableIsXkbcommons(), "special_keys.h's keysyms differ from xkbcommon's");

void windowPressed(double x, double y, uint32_t serial) {
    if (menuOnLeftButton()) openMenu(x, y, serial);
}

}  // namespace

void wayland_glutInit(int* argc, char** argv) {
    (void)argc;
    (void)argv;  // the toolkit interprets no option
    client();
}

int wayland_glutCreateWindow(const char* title) {
    createWindow(title != nullptr ? title : "", {windowPressed, windowSpecialKey});
    // From here on a start beside this one finds the window.
    holdCopySocket();
    releaseStartLock();
    return 1;
}

void wayland_glutMainLoop(void) {
    if (!displayCallbackKept()) fatalError("no display callback registered for window 1");
    for (;;) {
        if (handleEvents(copySocketDescriptor())) answerStartsBeside(windowSurface(), showWindowAgain);
        if (windowNeedsDrawing()) own_glutPostRedisplay();
        drawAndIdle(windowResized);
    }
}

void wayland_glutSwapBuffers(void) {
    swapWindowBuffers();
}
