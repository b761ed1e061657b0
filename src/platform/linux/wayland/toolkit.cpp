// The GLUT calls of the program on the Wayland toolkit.
//
// The loop is GLUT's: each pass handles every event the compositor has sent without waiting for
// more, draws the window when a redisplay is pending (reshape first when the buffer's size
// changed), then calls idle; it never sleeps. Keys map to GLUT's special keys as freeglut maps
// X's, so the device's Up arrow and application buttons (F1 to F4) mean the same on both.
#include "toolkit.h"


#include <glut_api.h>
#include <xkbcommon/xkbcommon.h>

#include "compositor.h"
#include "own_window.h"
#include "menu.h"
#include "message_box.h"
#include "start_lock.h"
#include "window.h"

namespace {

void (*displayCallback)(void) = nullptr;
void (*reshapeCallback)(int width, int height) = nullptr;
void (*specialCallback)(int key, int x, int y) = nullptr;
void (*idleCallback)(void) = nullptr;
bool menuOnLeftButton = false;
bool redisplay = false;


// keysym, GLUT special key
const struct {
    xkb_keysym_t keysym;
    int key;
} specialKeys[] = {
    {XKB_KEY_F1, GLUT_KEY_F1}, {XKB_KEY_F2, GLUT_KEY_F2}, {XKB_KEY_F3, GLUT_KEY_F3},
    {XKB_KEY_F4, GLUT_KEY_F4}, {XKB_KEY_F5, 5}, {XKB_KEY_F6, 6}, {XKB_KEY_F7, 7},
    {XKB_KEY_F8, 8}, {XKB_KEY_F9, 9}, {XKB_KEY_F10, 10}, {XKB_KEY_F11, 11}, {XKB_KEY_F12, 12},
    {XKB_KEY_Left, GLUT_KEY_LEFT}, {XKB_KEY_Up, GLUT_KEY_UP}, {XKB_KEY_Right, GLUT_KEY_RIGHT},
    {XKB_KEY_Down, GLUT_KEY_DOWN}, {XKB_KEY_Page_Up, 104}, {XKB_KEY_Page_Down, 105},
    {XKB_KEY_Home, 106}, {XKB_KEY_End, 107}, {XKB_KEY_Insert, 108},
    {XKB_KEY_KP_Left, GLUT_KEY_LEFT}, {XKB_KEY_KP_Up, GLUT_KEY_UP},
    {XKB_KEY_KP_Right, GLUT_KEY_RIGHT}, {XKB_KEY_KP_Down, GLUT_KEY_DOWN},
};

void windowPressed(double x, double y, uint32_t serial) {
    if (menuOnLeftButton) openMenu(x, y, serial);
}

void windowKey(uint32_t keysym, int x, int y) {
    if (specialCallback == nullptr) return;
    for (const auto& special : specialKeys) {
        if (special.keysym == keysym) {
            specialCallback(special.key, x, y);
            return;
        }
    }
}

}  // namespace

void wayland_glutInit(int* argc, char** argv) {
    (void)argc;
    (void)argv;  // the toolkit interprets no option
    client();
}

void wayland_glutInitDisplayMode(unsigned int mode) {
    (void)mode;  // every window has RGB colour, a back buffer and a depth buffer
}

int wayland_glutCreateWindow(const char* title) {
    createWindow(title != nullptr ? title : "", {windowPressed, windowKey});
    // From here on a start beside this one finds the window.
    holdCopySocket();
    releaseStartLock();
    return 1;
}

void wayland_glutDisplayFunc(void (*callback)(void)) {
    displayCallback = callback;
    redisplay = true;
}

void wayland_glutReshapeFunc(void (*callback)(int width, int height)) {
    reshapeCallback = callback;
}

void wayland_glutSpecialFunc(void (*callback)(int key, int x, int y)) {
    specialCallback = callback;
}

void wayland_glutIdleFunc(void (*callback)(void)) {
    idleCallback = callback;
}

int wayland_glutCreateMenu(void (*callback)(int value)) {
    setMenuCallback(callback);
    return 1;
}

void wayland_glutAddMenuEntry(const char* label, int value) {
    addMenuEntry(label, value);
}

void wayland_glutAttachMenu(int button) {
    if (button == GLUT_LEFT_BUTTON) menuOnLeftButton = true;
}

void wayland_glutMainLoop(void) {
    if (displayCallback == nullptr) fatalError("no display callback registered for window 1");
    for (;;) {
        if (handleEvents(copySocketDescriptor())) answerStartsBeside();
        if (windowNeedsDrawing()) redisplay = true;
        if (redisplay) {
            redisplay = false;
            int width, height;
            if (windowResized(&width, &height)) {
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
}

void wayland_glutSwapBuffers(void) {
    swapWindowBuffers();
}

void wayland_glutPostRedisplay(void) {
    redisplay = true;
}
