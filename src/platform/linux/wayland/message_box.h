// The toolkit's modal message box, for a system with no X server: a toplevel whose parent is the
// program's window, titled with the caption, showing the text and an OK button.
#ifndef OSTREL_WAYLAND_MESSAGE_BOX_H
#define OSTREL_WAYLAND_MESSAGE_BOX_H

// The toolkit's box (toolkit_calls.h), caption and text in UTF-8: it shows the box and returns
// once it is answered (a tap or click on OK, Enter, Escape, or the compositor's close), or at
// once when no box can be shown (no connection to a compositor, or a lost one).
void showToolkitBox(const char* caption, const char* text);

#endif
