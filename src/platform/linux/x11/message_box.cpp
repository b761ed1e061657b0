// The modal box of MessageBoxW on X11 (message_box.cpp has written its line on standard error
// already): SDL's simple message box, with one OK button and the caption as its title.
//
// SDL is loaded at the first box, not linked: a normal start shows none, and SDL as Debian builds
// it brings about forty libraries the program does not link itself (38 here: audio, codecs,
// session) that would otherwise be mapped at every start, the single-instance one included.
//
// A box belongs to the program's window, as a box on the device belongs to its program: it is
// made transient for the window the toolkit made, so that window managers keep it above that
// window and bring it forward with it. SDL can only name a parent it knows, which takes its X11
// video driver.
//
// A box takes the keyboard itself once it shows: not every window manager gives it to a box of a
// window (fvwm3 gives none to a transient window as Debian configures it, and twm's focus follows
// the pointer, which may rest anywhere), and a box that Return does not close would wait for a
// click. SDL makes and runs the box through Xlib calls the toolkit takes over
// (xlib_calls.cpp), which tell this file of the box's window and its events.
//
// Nothing of a box may outlive the program. SDL shows its X11 box from a child process it forks,
// which has the program's X connections too: were the program ended while a box shows (SIGTERM
// to its pid), that child would keep the box and the program's window on the screen, and every
// later start would find the window and leave. So a child forked while a box shows is killed
// with the program. And SDL connects to the session bus as it starts (for input methods and the
// screen saver, neither of which a box needs): where no bus is named, D-Bus would start one for
// the display (dbus-launch), which stays until the X server ends.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "message_box.h"
#include "own_window.h"
#include "window_services.h"
#include "xlib_helpers.h"

namespace {

// SDL's functions, looked up by name in its versioned library, once; all or none.
struct Sdl {
    decltype(&SDL_SetHintWithPriority) setHintWithPriority = nullptr;
    decltype(&SDL_Init) init = nullptr;
    decltype(&SDL_EventState) eventState = nullptr;
    decltype(&SDL_CreateWindowFrom) createWindowFrom = nullptr;
    decltype(&SDL_DestroyWindow) destroyWindow = nullptr;
    decltype(&SDL_ShowSimpleMessageBox) showSimpleMessageBox = nullptr;
};

template <typename Function>
bool lookUp(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// The process that shows the boxes, and whether it is showing one now.
pid_t boxOwner = 0;
bool showingBox = false;
// The box's window while it shows, until the user acts on it; whether it has shown, and whether
// it has taken the keyboard back once.
Window box = 0;
bool boxExposed = false, boxRetook = false;

// Whether the keyboard's focus is on a window the window manager manages, or inside one.
bool focusIsOnAClient(Display* display) {
    Window focus = 0;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    const std::vector<unsigned long> clients =
        longProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
    while (focus > PointerRoot) {
        for (unsigned long client : clients) {
            if (client == focus) return true;
        }
        Window root, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        if (parent == root) return false;
        focus = parent;
    }
    return false;
}

// In the child SDL forks for a box: it goes when the program goes, or at once if it already has.
void tieBoxProcessToProgram() {
    if (!showingBox) return;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != boxOwner) _exit(1);
}

// SDL's start, with no session bus started for it: an address of no known transport stands in
// for a missing one while SDL connects, and goes again after.
int initialiseWithoutStartingABus(const Sdl& functions) {
    const char busVariable[] = "DBUS_SESSION_BUS_ADDRESS";
    const bool noBus = getenv(busVariable) == nullptr;
    if (noBus) setenv(busVariable, "disabled:", 1);
    const int result = functions.init(SDL_INIT_VIDEO);
    if (noBus) unsetenv(busVariable);
    return result;
}

// SDL with its video on the X display, or nullptr when either cannot be had.
const Sdl* sdl() {
    static const Sdl* const ready = []() -> const Sdl* {
        static Sdl functions;
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        if (!lookUp(library, "SDL_SetHintWithPriority", &functions.setHintWithPriority) ||
            !lookUp(library, "SDL_Init", &functions.init) ||
            !lookUp(library, "SDL_EventState", &functions.eventState) ||
            !lookUp(library, "SDL_CreateWindowFrom", &functions.createWindowFrom) ||
            !lookUp(library, "SDL_DestroyWindow", &functions.destroyWindow) ||
            !lookUp(library, "SDL_ShowSimpleMessageBox", &functions.showSimpleMessageBox)) {
            return nullptr;
        }
        // The boxes of a program that is not SDL's: X11 only, as the program's window is; Ctrl+C
        // and SIGTERM keep ending the process; the screen saver keeps its own counsel.
        functions.setHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        functions.setHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        functions.setHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
        if (initialiseWithoutStartingABus(functions) != 0) return nullptr;
        boxOwner = getpid();
        if (pthread_atfork(nullptr, nullptr, tieBoxProcessToProgram) != 0) return nullptr;
        // Nothing is to be dropped onto the program's window because a box was shown over it.
        functions.eventState(SDL_DROPFILE, SDL_DISABLE);
        functions.eventState(SDL_DROPTEXT, SDL_DISABLE);
        return &functions;
    }();
    return ready;
}

}  // namespace

void noteBoxWindow(Window window) {
    if (!showingBox) return;
    box = window;
    boxExposed = boxRetook = false;
}

void followBoxEvent(Display* display, const XEvent& event) {
    if (box == 0 || event.xany.window != box) return;
    if (event.type == KeyPress || event.type == ButtonPress) {
        box = 0;  // the user has it; it is theirs from now on
        return;
    }
    const bool exposed = event.type == Expose && !boxExposed;
    // A window manager may move the focus to none of its clients (fvwm3 to a window of its own)
    // as an earlier box goes, after this one took it: then it takes it back, once.
    bool lost = false;
    if (event.type == FocusOut && event.xfocus.mode == NotifyNormal && boxExposed && !boxRetook) {
        lost = !focusIsOnAClient(display);
        boxRetook = lost;
    }
    if (!exposed && !lost) return;
    boxExposed = true;
    // Exposed, it is viewable, unless the window manager took it down meanwhile.
    XErrorTrap trap(display);
    XSetInputFocus(display, box, RevertToParent, CurrentTime);
    trap.caught();
}

void x11ShowMessageBox(const char* caption, const char* text) {
    const Sdl* functions = sdl();
    if (functions == nullptr) return;

    const unsigned long window = ownTopLevelWindow();
    SDL_Window* parent = nullptr;
    if (window != 0) {
        parent = functions->createWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(window)));
    }
    // A box that cannot be shown has been said on standard error already.
    showingBox = true;
    functions->showSimpleMessageBox(0, caption, text, parent);
    showingBox = false;
    if (parent != nullptr) functions->destroyWindow(parent);
}
