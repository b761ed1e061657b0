// A small Wayland compositor of the test's own, for what no compositor from Debian can do here:
// a touch screen, an output whose mode, scale and turn a test chooses and changes while a client
// runs, and a record of what the client asked for. It offers what the program's toolkit uses
// (xdg-shell, wl_shm, one output, a seat with touch, and as asked a pointer and keyboard,
// wp_viewporter, wp_fractional_scale_v1, zxdg_output_v1 and xdg_activation_v1) and sends real
// input events; it keeps a copy of each surface's latest buffer, so a test can see what the
// program drew at which scale, and what its menu and boxes asked for. It runs in the test's own
// thread, while the test waits (serveUntil).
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
    // The size and scale of its first buffer.
    int firstBufferWidth = 0, firstBufferHeight = 0, firstBufferScale = 1;
    // A toplevel's title, its smallest and largest size (0: none said), whether it named a
    // parent, and how many times the surface was given a toplevel or popup role.
    std::string title;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool hasParent = false;
    int roles = 0;
    int framesInRole = 0;  // commits with a buffer since its latest role
};

// What the compositor offers, and its one output. The output has width x height logical units,
// says the integer scale scale, and has a mode of modeWidth x modeHeight pixels (0: the logical
// size times the scale) before its transform (a wl_output transform: 1 is turned by 90 degrees);
// it lists a larger mode too that is not the current one, as a real panel's output does.
struct TouchCompositorSettings {
    int width = 240, height = 320;
    int scale = 1;
    int modeWidth = 0, modeHeight = 0;
    int transform = 0;
    // wp_fractional_scale_v1 with this preferred scale in 120ths (and wp_viewporter); 0: none.
    int fractionalScale = 0;
    bool viewporter = false;
    // zxdg_output_manager_v1, which gives the output's logical size.
    bool outputLayout = false;
    bool activation = false;
    // A pointer and a keyboard beside the touch screen.
    bool pointerAndKeyboard = false;
    // The first configure of a toplevel leaves the size to the client (0x0), as sway and cage
    // do; the full-screen one follows its first buffer.
    bool firstConfigureEmpty = false;
};

// A start's activation request as the compositor took it: the token, and the title of the
// surface it named.
struct ActivationSeen {
    std::string token, title;
};

// An activation token a client asked for: its application id, the serial it named (0 for none)
// and the title of its surface.
struct TokenRequestSeen {
    std::string appId, title;
    uint32_t serial = 0;
};

class TouchCompositor {
public:
    // One output of width x height logical units at that integer scale; with a fractional scale
    // (in 120ths, 0 for none), wp_fractional_scale_v1 and wp_viewporter too, the fractional one
    // preferred for every surface.
    TouchCompositor(int width, int height, int scale, int fractionalScale = 0);
    explicit TouchCompositor(const TouchCompositorSettings& settings);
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

    // Configures the latest toplevel again, at the output's size (or at width x height logical
    // units), with these states.
    void configureToplevel(bool fullScreen, bool activated, int width = 0, int height = 0);
    // Asks the latest toplevel to close, as a user's close does.
    void closeToplevel();

    // The output says a new integer scale (its mode that times its logical size); a new
    // preferred fractional scale in 120ths for every surface.
    void setOutputScale(int scale);
    void setFractionalScale(int scale);

    // What clients asked of xdg_activation_v1, in order.
    const std::vector<ActivationSeen>& activations() const;
    const std::vector<TokenRequestSeen>& tokenRequests() const;

    // A touch point's down and up at (x, y) of the latest surface with that role, in its
    // logical units; the serial of the down. 0 when there is no such surface or no touch.
    uint32_t tap(const std::string& role, double x, double y);
    // A touch point's down at (x, y), its motion to (toX, toY) and its up there.
    uint32_t swipe(const std::string& role, double x, double y, double toX, double toY);

    // The pointer on the latest surface of that role at (x, y), and a press and release of that
    // button (a Linux input code: BTN_LEFT, BTN_RIGHT); the press's serial, 0 without a pointer.
    uint32_t click(const std::string& role, double x, double y, uint32_t button);
    // A key (a Linux input code: KEY_UP, KEY_ENTER) pressed, and released unless held, with the
    // keyboard's focus on the latest toplevel; false without a keyboard.
    bool key(uint32_t code, bool held = false);

    struct State;

private:
    std::unique_ptr<State> state_;
};

#endif
