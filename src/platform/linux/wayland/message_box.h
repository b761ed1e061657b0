// The toolkit's modal message box, for a system with no X server: a toplevel whose parent is the
// program's window, titled with the caption, showing the text and an OK button.
#ifndef OSTREL_WAYLAND_MESSAGE_BOX_H
#define OSTREL_WAYLAND_MESSAGE_BOX_H

#include <string>

// Shows the box and returns once it is answered (a tap or click on OK, Enter, Escape, or the
// compositor's close). False, at once, when no box can be shown (the connection is lost).
bool showMessageBox(const std::string& caption, const std::string& text);

// The box on the screen now, or nullptr: a start beside this one brings it forward too.
struct wl_surface* messageBoxSurface();

#endif
