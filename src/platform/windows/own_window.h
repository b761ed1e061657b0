// What the toolkit and the OS services share about the process's own window.
//
// The toolkit makes the window and remembers it here once it is on the screen; the message
// boxes take it as their owner, so that they stay above it and come forward with it, as a box
// on the device belongs to its program. Until then this process's start holds the start lock
// (start_lock.h), and another start waits in its lookup for this window. The running copy
// answers the come-forward message by taking the foreground itself, which Windows may allow it
// when it refuses the copy that asked.
#ifndef OSTREL_PLATFORM_WINDOWS_OWN_WINDOW_H
#define OSTREL_PLATFORM_WINDOWS_OWN_WINDOW_H

#include <windows.h>

// The top-level window this process's toolkit made, or NULL before it has made one.
// Remembering it lets the start lock go: a start waiting for it now finds it.
void rememberOwnWindow(HWND window);
HWND ownWindow();

// The toolkit makes no window after all (a fatal error): the start lock goes before the
// toolkit's box, so that a start beside it does not wait while the box is up.
void abandonOwnWindow();

// A message every window of the class "GLUT|ES" understands: it makes itself the foreground
// window (with its last active pop-up, when wParam is not 0) and answers whether Windows let it.
UINT comeForwardMessage();

#endif
