// A small Wayland compositor of the test's own, for what no compositor from Debian can do here:
// a touch screen. It offers what the program's toolkit uses (xdg-shell, wl_shm, one output, a
// seat with touch) and sends real wl_touch events; it keeps a copy of each surface's latest
// buffer, so a test can see what the program drew at which scale, and what its menu asked for.
// It runs in the test's own thread, while the test waits (serveUntil).
#ifndef OSTREL_TESTS_TOUCH_COMPOSITOR_H
#define OSTREL_TESTS_TOUCH_COMPOSITOR_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a client's surface has shown: its role, its latest buffer (0xAARRGGBB, rows top first)
// with the buffer scale committed with it, and for a popup what its positioner asked for.
struct SurfaceSeen {
    std::string role;  // "toplevel", "popup" or "" before it has one
    int frames = 0;    // commits with a buffer
    int bufferWidth = 0, bufferHeight = 0, bufferScale = 1;
    std::vector<uint32_t> pixels;
    bool configured = false;
    // A popup's positioner: its size, and the anchor rectangle on its parent.
    int width = 0, height = 0, anchorX = 0, anchorY = 0, anchorWidth = 0, anchorHeight = 0;
    uint32_t grabSerial = 0;  // 0: no grab asked for
    // A toplevel's requests to be full screen.
    int fullScreenRequests = 0;
    // The viewport's destination committed with the latest buffer; -1 without one.
    int viewportWidth = -1, viewportHeight = -1;
};

class TouchCompositor {
public:
    // One output of width x height logical units at that integer scale; with a fractional scale
    // (in 120ths, 0 for none), wp_fractional_scale_v1 and wp_viewporter too, the fractional one
    // preferred for every surface.
    TouchCompositor(int width, int height, int scale, int fractionalScale = 0);
    ~TouchCompositor();
    TouchCompositor(const TouchCompositor&) = delete;
    TouchCompositor& operator=(const TouchCompositor&) = delete;

    bool ok() const;
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of it.
    std::vector<std::string> clientEnvironment() const;

    // Handles clients until condition holds (true) or the time is up (false).
    bool serveUntil(double seconds, const std::function<bool()>& condition);

    // The latest toplevel and popup surfaces that still exist; nullptr when there is none.
    const SurfaceSeen* toplevel() const;
    const SurfaceSeen* popup() const;

    // Configures the latest toplevel again, at the output's size, with these states.
    void configureToplevel(bool fullScreen, bool activated);

    // A touch point's down and up at (x, y) of the latest surface with that role, in its
    // logical units; the serial of the down. 0 when there is no such surface or no touch.
    uint32_t tap(const std::string& role, double x, double y);

    struct State;

private:
    std::unique_ptr<State> state_;
};

#endif
