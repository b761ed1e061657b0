// The GLUT calls of the program on the KMS toolkit: one window, the whole screen.
//
// The loop is GLUT's: each pass handles all input, finished flips and starts beside this one
// without waiting for any, draws the frame when a redisplay is pending (reshape first, at the
// first frame: the screen's size never changes), then calls idle; it never sleeps, and the
// only wait is a frame's for the flip before it, at the screen's refresh. Keys map to GLUT's
// special keys by the table every toolkit shares (special_keys.h; xkbcommon's keysyms are X's),
// so Up and the application buttons (F1 to F4) mean the same everywhere.
#include "kms_toolkit.h"

#include <poll.h>

#include "display.h"
#include "frame.h"
#include "glut_callbacks.h"
#include "input.h"
#include "own_window.h"
#include "seat.h"
#include "menu.h"
#include "start_lock.h"
#include "toolkit_error.h"

namespace {

bool reshaped = false;

void windowPressed(int x, int y) {
    if (menuOnLeftButton()) openMenu(x, y);
}

void windowReleased(int, int) {}

// The screen's size never changes: the first frame's is the only new one.
bool firstFrame(int* width, int* height) {
    if (reshaped) return false;
    reshaped = true;
    const Display& d = display();
    *width = d.width;
    *height = d.height;
    return true;
}

// One look at everything the loop watches, waiting for nothing; while the seat is away (another
// virtual terminal shows), a wait for it to come back, answering the starts beside meanwhile.
void handleEvents() {
    do {
        pollfd ready[4] = {{inputDescriptor(), POLLIN, 0}, {frameDescriptor(), POLLIN, 0},
                           {copySocketDescriptor(), POLLIN, 0}, {seatDescriptor(), POLLIN, 0}};
        const int count = poll(ready, 4, seatActive() ? 0 : -1);
        if (count > 0 && (ready[0].revents & POLLIN)) handleInput();
        if (count > 0 && (ready[1].revents & POLLIN)) handleFrameEvents();
        if (count > 0 && (ready[2].revents & POLLIN)) answerStartsBeside();
        // Every pass: libseat keeps what it read while it waited for an answer (a switch of
        // terminal asked for by a key), which then leaves its descriptor with nothing to read.
        handleSeat();
    } while (!seatActive());
}

// Another virtual terminal takes the screen: no flip may be left waiting, and the devices go.
void seatAway() {
    finishFrames();
    suspendInput();
}

// Back: the devices come again, and the next frame takes the screen by a mode set.
void seatBack() {
    resumeInput();
    frameReplaced();
}

}  // namespace

// The input goes back to the window (when the menu or a box closes).
void takeWindowInput() {
    setInputTarget({windowPressed, windowReleased, windowSpecialKey});
}

void kms_glutInit(int* argc, char** argv) {
    (void)argc;
    (void)argv;  // the toolkit interprets no option
    display();
}

int kms_glutCreateWindow(const char* title) {
    (void)title;  // no title shows on the console
    const Display& d = display();
    createFrame();
    startInput(d.width, d.height);
    setSeatHandlers(seatAway, seatBack);
    takeWindowInput();
    // From here on a start beside this one finds the window.
    holdCopySocket();
    releaseStartLock();
    return 1;
}

void kms_glutMainLoop(void) {
    if (!displayCallbackKept()) kmsFatalError("no display callback registered for window 1");
    for (;;) {
        handleEvents();
        drawAndIdle(firstFrame);
    }
}

void kms_glutSwapBuffers(void) {
    showFrame();
}
