// The program's window on the compositor.
//
// The window asks to be full screen before its first commit, so a compositor that honours it
// gives the first configure at the output's size and the first frame is drawn full screen; it
// asks again whenever a configure shows it active but not full screen (a compositor that dropped
// the state when another window was focused). The compositor sizes it in logical units; the
// buffer has that size times the scale of the output the window is on, so the picture has the
// panel's own pixels, and reshape gets the buffer's size. Full screen on an output whose true
// scale is no whole number, the buffer is the panel's mode itself (as the output is turned),
// shown through the viewport at the window's logical size.
//
// Where the compositor has no way to activate a window (a kiosk shell, which shows only the
// newest window), the window is brought forward by making it a new toplevel of the same surface:
// to the compositor it is the newest window.
#include "window.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <wayland-egl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixed_function_context.h"
#include "input.h"
#include "rasteriser_threads.h"
#include "surface_scale.h"
#include "toolkit_class.h"

namespace {

struct State {
    SurfaceScale* scaled = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_egl_window* eglWindow = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    // The size the compositor last asked for in logical units (0: its choice is ours), and
    // whether the window is active and full screen in that configure.
    int askedWidth = 0, askedHeight = 0;
    bool activated = false, fullScreen = false;
    bool configured = false;
    int width = 0, height = 0;              // logical
    int pixelWidth = 0, pixelHeight = 0;    // the buffer's
    bool resized = true, needsDrawing = false;
    bool shown = false;  // a buffer was committed
    WindowInput input = {nullptr, nullptr};
    std::string title;
} window;

// The output the window is on: the first it entered, else the only one, else the first.
Output* windowOutput() {
    const Client& c = client();
    if (!window.scaled->entered.empty()) {
        Output* entered = outputOf(window.scaled->entered.front());
        if (entered != nullptr) return entered;
    }
    return c.outputs.empty() ? nullptr : c.outputs.front();
}

// The size of the output, in logical units, for a compositor that leaves the size to us.
void outputSize(int* width, int* height) {
    *width = 640;
    *height = 480;
    const Output* output = windowOutput();
    if (output == nullptr || output->width <= 0) return;
    logicalSize(*output, width, height);
}

// The buffer's size: the panel's own mode where the window covers an output whose true scale is
// fractional and the compositor says no scale of its own, which the scale's rounding could miss
// by a pixel; else the logical size at the scale.
void bufferSize(int* pixelWidth, int* pixelHeight) {
    *pixelWidth = pixelsFor(*window.scaled, window.width);
    *pixelHeight = pixelsFor(*window.scaled, window.height);
    const Output* output = windowOutput();
    if (output == nullptr || window.scaled->viewport == nullptr || window.scaled->preferred > 0 ||
        window.scaled->shownAt == 0 || scaleIn120ths(*window.scaled) != output->shownAt) {
        return;
    }
    int logicalWidth, logicalHeight;
    logicalSize(*output, &logicalWidth, &logicalHeight);
    if (output->logicalWidth == 0) {
        // Without the compositor's layout, the full-screen size it gave is the logical size.
        logicalWidth = window.width;
        logicalHeight = window.height;
    }
    if (window.width != logicalWidth || window.height != logicalHeight) return;
    panelSize(*output, pixelWidth, pixelHeight);
}

// The buffer follows the logical size and the scale; the change takes effect with the next
// swap, which commits the new buffer with its scale.
void fitBuffer() {
    int pixelWidth, pixelHeight;
    bufferSize(&pixelWidth, &pixelHeight);
    describeBuffer(*window.scaled, window.width, window.height);
    if (pixelWidth == window.pixelWidth && pixelHeight == window.pixelHeight) return;
    window.pixelWidth = pixelWidth;
    window.pixelHeight = pixelHeight;
    if (window.eglWindow != nullptr) wl_egl_window_resize(window.eglWindow, pixelWidth, pixelHeight, 0, 0);
    window.resized = true;
    window.needsDrawing = true;
}

void scaleChanged(void*) {
    if (window.configured) fitBuffer();
}

void toplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array* states) {
    window.askedWidth = width;
    window.askedHeight = height;
    window.activated = false;
    window.fullScreen = false;
    const uint32_t* state;
    for (state = static_cast<const uint32_t*>(states->data);
         reinterpret_cast<const char*>(state) < static_cast<const char*>(states->data) + states->size;
         ++state) {
        if (*state == XDG_TOPLEVEL_STATE_ACTIVATED) window.activated = true;
        if (*state == XDG_TOPLEVEL_STATE_FULLSCREEN) window.fullScreen = true;
    }
}

// The window manager's close: the program ends as it does on every platform when its window
// is closed.
void toplevelClose(void*, xdg_toplevel*) {
    std::exit(0);
}

// Bounds and capabilities come only at versions above the one bound.
void toplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

// Listeners are filled by name: a member a newer libwayland adds stays null, and its event is
// never sent, as it belongs to a version above the one bound.
const xdg_toplevel_listener toplevelListener = [] {
    xdg_toplevel_listener events = {};
    events.configure = toplevelConfigure;
    events.close = toplevelClose;
    events.configure_bounds = toplevelBounds;
    events.wm_capabilities = toplevelCapabilities;
    return events;
}();

void surfaceConfigure(void*, xdg_surface* shellSurface, uint32_t serial) {
    xdg_surface_ack_configure(shellSurface, serial);
    if (window.activated && !window.fullScreen) xdg_toplevel_set_fullscreen(window.toplevel, nullptr);
    int width = window.askedWidth, height = window.askedHeight;
    if (width <= 0 || height <= 0) outputSize(&width, &height);
    window.width = width;
    window.height = height;
    window.configured = true;
    // A full-screen size is the output's logical size, which with its mode gives its true scale.
    Output* output = windowOutput();
    if (window.fullScreen && window.askedWidth > 0 && output != nullptr && output->logicalWidth == 0) {
        noteShownSize(output, width, height);
        followOutputChanges();
    }
    fitBuffer();
    window.needsDrawing = true;
}

const xdg_surface_listener shellSurfaceListener = [] {
    xdg_surface_listener events = {};
    events.configure = surfaceConfigure;
    return events;
}();

void press(void*, double x, double y, uint32_t serial) {
    if (window.input.press != nullptr) window.input.press(x, y, serial);
}

void key(void*, uint32_t keysym, double x, double y) {
    const int scale = scaleIn120ths(*window.scaled);
    if (window.input.key != nullptr) {
        window.input.key(keysym, static_cast<int>(x * scale / 120), static_cast<int>(y * scale / 120));
    }
}

// A configuration with the display mode's RGB colour and depth buffer, one without alpha first:
// the window is opaque, and an alpha channel would let the compositor blend it with what lies
// behind.
const EGLint wantedConfig[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RED_SIZE, 1, EGL_GREEN_SIZE, 1,
                               EGL_BLUE_SIZE, 1, EGL_DEPTH_SIZE, 1, EGL_NONE};

int opaqueFirst(EGLDisplay display, EGLConfig config) {
    EGLint alpha = 0;
    eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
    return alpha == 0 ? 1 : 0;
}

void createContext() {
    // Mesa reads its thread count when EGL loads its driver: the largest output is the most a
    // full-screen window of this program can cover.
    int width = 0, height = 0;
    for (const Output* output : client().outputs) {
        if (output->width * output->height > width * height) {
            width = output->width;
            height = output->height;
        }
    }
    if (width > 0) chooseRasteriserThreads(width, height);
    window.eglDisplay = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(client().display));
    if (window.eglDisplay == EGL_NO_DISPLAY || !eglInitialize(window.eglDisplay, nullptr, nullptr)) {
        fatalError("failed to initialise EGL on the Wayland display");
    }
    const FixedFunctionContext made =
        createFixedFunctionContext(window.eglDisplay, wantedConfig, opaqueFirst);
    if (made.context == EGL_NO_CONTEXT) {
        fatalError("failed to create an OpenGL ES 1.1 or OpenGL context with RGB colour and a "
                   "depth buffer");
    }
    const EGLConfig config = made.config;
    const EGLContext context = made.context;
    window.eglWindow = wl_egl_window_create(window.scaled->surface, window.pixelWidth, window.pixelHeight);
    if (window.eglWindow == nullptr) fatalError("failed to create the window's EGL window");
    window.eglSurface = eglCreateWindowSurface(window.eglDisplay, config,
                                               reinterpret_cast<EGLNativeWindowType>(window.eglWindow),
                                               nullptr);
    if (window.eglSurface == EGL_NO_SURFACE) fatalError("failed to create the window's EGL surface");
    if (!eglMakeCurrent(window.eglDisplay, window.eglSurface, window.eglSurface, context)) {
        fatalError("failed to make the OpenGL context current");
    }
    // The loop never waits for the compositor's frame callback: each pass draws when it must.
    eglSwapInterval(window.eglDisplay, 0);
}

// The surface's toplevel, asking to be full screen from its first commit, which the compositor
// answers with a configure.
void makeToplevel() {
    Client& c = client();
    window.shellSurface = xdg_wm_base_get_xdg_surface(c.shell, window.scaled->surface);
    xdg_surface_add_listener(window.shellSurface, &shellSurfaceListener, nullptr);
    window.toplevel = xdg_surface_get_toplevel(window.shellSurface);
    xdg_toplevel_add_listener(window.toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_title(window.toplevel, window.title.c_str());
    xdg_toplevel_set_app_id(window.toplevel, toolkitClass);
    xdg_toplevel_set_fullscreen(window.toplevel, nullptr);
    wl_surface_commit(window.scaled->surface);
}

}  // namespace

void createWindow(const char* title, const WindowInput& input) {
    Client& c = client();
    window.input = input;
    window.title = title;
    window.scaled = createScaledSurface(scaleChanged, nullptr);
    makeToplevel();
    while (!window.configured) handleEvents(-1, true);

    // The whole window is opaque, whatever the configuration's alpha.
    wl_region* opaque = wl_compositor_create_region(c.compositor);
    wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_set_opaque_region(window.scaled->surface, opaque);
    wl_region_destroy(opaque);
    createContext();
    // The window is on the screen when glutCreateWindow returns, black until the program draws:
    // a compositor shows a surface only once it has a buffer, and a box the program shows before
    // its first frame belongs to a window that is there.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    swapWindowBuffers();
    addInputTarget({window.scaled->surface, nullptr, press, nullptr, key});
}

bool windowResized(int* width, int* height) {
    if (!window.resized) return false;
    window.resized = false;
    *width = window.pixelWidth;
    *height = window.pixelHeight;
    return true;
}

bool windowNeedsDrawing() {
    const bool needed = window.needsDrawing;
    window.needsDrawing = false;
    return needed;
}

void swapWindowBuffers() {
    // A toplevel made again is shown with its first buffer after its first configure.
    if (!window.configured) return;
    if (eglSwapBuffers(window.eglDisplay, window.eglSurface)) window.shown = true;
}

void showWindowAgain() {
    if (window.toplevel == nullptr) return;
    xdg_toplevel_destroy(window.toplevel);
    xdg_surface_destroy(window.shellSurface);
    // A surface becomes a toplevel again only without a buffer.
    wl_surface_attach(window.scaled->surface, nullptr, 0, 0);
    wl_surface_commit(window.scaled->surface);
    window.configured = false;
    window.shown = false;
    makeToplevel();
}

wl_surface* windowSurface() {
    return window.scaled != nullptr ? window.scaled->surface : nullptr;
}

xdg_surface* windowShellSurface() {
    return window.shellSurface;
}

// phoc 0.24 goes down when a client with a toplevel whose parent never had a buffer goes away.
xdg_toplevel* windowToplevel() {
    return window.shown ? window.toplevel : nullptr;
}

int windowScale() {
    return window.scaled != nullptr ? scaleIn120ths(*window.scaled) : 120;
}
