// Searching the X window tree. Window managers put their own windows between the root and a
// client, as deep as they like (IceWM nests a client three levels down), so every search walks
// the whole tree.
#ifndef OSTREL_PLATFORM_X11_WINDOW_TREE_H
#define OSTREL_PLATFORM_X11_WINDOW_TREE_H

#include <X11/Xlib.h>

#include <functional>
#include <vector>

// The first window below the root, nearest the root first, for which found holds; 0 if none.
Window findWindow(Display* display, const std::function<bool(Window)>& found);

// Every window below the root for which wanted holds.
std::vector<Window> findWindows(Display* display, const std::function<bool(Window)>& wanted);

#endif
