// FindWindowW's find on Wayland, as SetForegroundWindow takes it up (find_window.cpp,
// foreground.cpp): the handle a running Wayland copy is given, and the connection to it.
#ifndef OSTREL_WAYLAND_FIND_WINDOW_H
#define OSTREL_WAYLAND_FIND_WINDOW_H

#include <windows.h>

// The handle FindWindowW gives for a Wayland copy: even, as every window handle is, and above
// every X window's (X ids have 29 bits).
const ULONG_PTR waylandCopy = 0xFFFFFFFEUL;

// The connection to the running copy the latest find found, handed over once; -1 for none.
int takeRunningCopy();

#endif
