// The message box. The program waits for it, as on the device: while it shows, the toolkit
// handles only what the compositor sends (the box's input, a close, a start beside this one that
// asks for the window) and the program's window is not drawn.
#include "message_box.h"

#include <algorithm>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "compositor.h"
#include "input.h"
#include "own_window.h"
#include "picture.h"
#include "surface_scale.h"
#include "toolkit_class.h"
#include "window.h"

namespace {

// Logical sizes: the margin, the font's dot, the space between lines, the widest box, the space
// it leaves on each side of a narrower output, the narrowest box, the OK button's size.
const int margin = 16;
const int dotSize = 2;
const int lineGap = 8;
const int widest = 440;
const int outputSide = 8;
const int narrowest = 200;
const int buttonWidth = 112;
const int buttonHeight = 44;

// Colours as 0xAARRGGBB: the face, the text, the button's face and edge.
const uint32_t faceColour = 0xFFF2F2F2;
const uint32_t textColour = 0xFF000000;
const uint32_t buttonColour = 0xFFDADADA;
const uint32_t edgeColour = 0xFF707070;

struct Box {
    SurfaceScale* scaled = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    Picture picture;
    std::vector<std::string> lines;
    std::string caption;
    int width = 0, height = 0;  // logical
    bool configured = false, answered = false, pressed = false;
} box;

// The text in lines that fit the box, broken at spaces where it can be.
std::vector<std::string> wrap(const std::string& text, size_t columns) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        while (paragraph.size() > columns) {
            size_t cut = paragraph.rfind(' ', columns);
            if (cut == std::string::npos || cut == 0) cut = columns;
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, paragraph[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(paragraph);
        start = end + 1;
    }
    return lines;
}

int lineHeight() {
    return textHeightInDots() * dotSize + lineGap;
}

// The widest box the output has room for, in logical units.
int widestBox() {
    int room = widest;
    for (const Output* output : client().outputs) {
        if (output->width > 0) room = std::min(room, output->width / std::max(1, output->scale) - 2 * outputSide);
    }
    return std::max(room, narrowest);
}

void layOut(const std::string& text) {
    const size_t columns = static_cast<size_t>((widestBox() - 2 * margin) / (glyphAdvanceDots() * dotSize));
    box.lines = wrap(text, columns);
    int textWidth = 0;
    for (const std::string& line : box.lines) textWidth = std::max(textWidth, textWidthInDots(line) * dotSize);
    box.width = std::max(buttonWidth, textWidth) + 2 * margin;
    box.width = std::min(std::max(box.width, narrowest), widestBox());
    box.height = margin + static_cast<int>(box.lines.size()) * lineHeight() + margin + buttonHeight + margin;
}

// The OK button, in logical units.
void buttonPlace(int* x, int* y) {
    *x = (box.width - buttonWidth) / 2;
    *y = box.height - margin - buttonHeight;
}

void draw() {
    if (!box.configured) return;
    const SurfaceScale& s = *box.scaled;
    destroyPicture(&box.picture);
    if (!createPicture(&box.picture, pixelsFor(s, box.width), pixelsFor(s, box.height))) return;
    const int dot = std::max(1, (dotSize * scaleIn120ths(s) + 60) / 120);
    const int edge = std::max(1, scaleIn120ths(s) / 120);
    fillRectangle(&box.picture, 0, 0, box.picture.width, box.picture.height, faceColour);
    for (size_t i = 0; i < box.lines.size(); ++i) {
        drawText(&box.picture, box.lines[i], pixelsFor(s, margin),
                 pixelsFor(s, margin + static_cast<int>(i) * lineHeight()), dot, textColour);
    }
    int x, y;
    buttonPlace(&x, &y);
    const int left = pixelsFor(s, x), top = pixelsFor(s, y);
    const int width = pixelsFor(s, buttonWidth), height = pixelsFor(s, buttonHeight);
    fillRectangle(&box.picture, left, top, width, height, edgeColour);
    fillRectangle(&box.picture, left + edge, top + edge, width - 2 * edge, height - 2 * edge, buttonColour);
    drawText(&box.picture, "OK", left + (width - textWidthInDots("OK") * dot) / 2,
             top + (height - textHeightInDots() * dot) / 2, dot, textColour);
    describeBuffer(s, box.width, box.height);
    wl_surface_attach(s.surface, box.picture.buffer, 0, 0);
    wl_surface_damage(s.surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(s.surface);
}

void scaleChanged(void*) {
    draw();
}

void toplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}

void toplevelClose(void*, xdg_toplevel*) {
    box.answered = true;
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

// The box becomes a window of the program's window (once that is on the screen) at its first
// configure, not before: cage 0.2 never configures a toplevel that comes with a parent.
void surfaceConfigure(void*, xdg_surface* shellSurface, uint32_t serial) {
    if (!box.configured && windowToplevel() != nullptr) {
        xdg_toplevel_set_parent(box.toplevel, windowToplevel());
    }
    xdg_surface_ack_configure(shellSurface, serial);
    box.configured = true;
    draw();
}

const xdg_surface_listener surfaceListener = [] {
    xdg_surface_listener events = {};
    events.configure = surfaceConfigure;
    return events;
}();

// The box's toplevel; its parent comes at its first configure (surfaceConfigure).
void makeToplevel() {
    Client& c = client();
    box.shellSurface = xdg_wm_base_get_xdg_surface(c.shell, box.scaled->surface);
    xdg_surface_add_listener(box.shellSurface, &surfaceListener, nullptr);
    box.toplevel = xdg_surface_get_toplevel(box.shellSurface);
    xdg_toplevel_add_listener(box.toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_title(box.toplevel, box.caption.c_str());
    xdg_toplevel_set_app_id(box.toplevel, toolkitClass);
    // A box has the size of what it says: tiling compositors float a window that cannot resize.
    xdg_toplevel_set_min_size(box.toplevel, box.width, box.height);
    xdg_toplevel_set_max_size(box.toplevel, box.width, box.height);
    wl_surface_commit(box.scaled->surface);
}

// Brings the box forward where the compositor cannot be asked to: it is made a new toplevel,
// drawn at its configure. A surface becomes a toplevel again only without a buffer.
void showAgain() {
    if (box.toplevel == nullptr) return;
    xdg_toplevel_destroy(box.toplevel);
    xdg_surface_destroy(box.shellSurface);
    wl_surface_attach(box.scaled->surface, nullptr, 0, 0);
    wl_surface_commit(box.scaled->surface);
    box.configured = false;
    makeToplevel();
}

bool onButton(double px, double py) {
    int x, y;
    buttonPlace(&x, &y);
    return px >= x && px < x + buttonWidth && py >= y && py < y + buttonHeight;
}

void press(void*, double x, double y, uint32_t) {
    box.pressed = onButton(x, y);
}

void release(void*, double x, double y) {
    if (box.pressed && onButton(x, y)) box.answered = true;
    box.pressed = false;
}

void key(void*, uint32_t keysym, double, double) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_Escape) {
        box.answered = true;
    }
}

}  // namespace

void showToolkitBox(const char* caption, const char* text) {
    Client* c = connectedClient();
    if (c == nullptr || c->lost || c->shell == nullptr || c->compositor == nullptr || c->shm == nullptr) {
        return;
    }
    layOut(text);
    box.caption = caption;
    box.scaled = createScaledSurface(scaleChanged, nullptr);
    makeToplevel();
    addInputTarget({box.scaled->surface, nullptr, press, release, key});
    while (!box.answered) {
        if (handleEvents(copySocketDescriptor(), true)) answerStartsBeside(box.scaled->surface, showAgain);
    }
    removeInputTarget(box.scaled->surface);
    xdg_toplevel_destroy(box.toplevel);
    xdg_surface_destroy(box.shellSurface);
    destroyScaledSurface(box.scaled);
    destroyPicture(&box.picture);
    box = Box();
    wl_display_flush(c->display);
}
