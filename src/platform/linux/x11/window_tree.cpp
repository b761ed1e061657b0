// The X window tree, searched breadth first from the root (window_tree.h).
#include "window_tree.h"

#include <deque>

Window findWindow(Display* display, const std::function<bool(Window)>& found) {
    std::deque<Window> waiting(1, DefaultRootWindow(display));
    while (!waiting.empty()) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        const Status listed = XQueryTree(display, waiting.front(), &root, &parent, &children, &count);
        waiting.pop_front();
        // A window destroyed since it was queued gives zero here, provided the error handler in
        // force returns, and the search goes on without it.
        if (!listed) continue;
        Window match = 0;
        for (unsigned int i = 0; i < count && match == 0; ++i) {
            if (found(children[i])) match = children[i];
            // Joining the back of the queue puts children behind every window of their parent's
            // level, which keeps the order breadth first.
            waiting.push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
        if (match != 0) return match;
    }
    return 0;
}

std::vector<Window> findWindows(Display* display, const std::function<bool(Window)>& wanted) {
    std::vector<Window> windows;
    // Answering false even for a match keeps findWindow from stopping early.
    findWindow(display, [&](Window window) {
        if (wanted(window)) windows.push_back(window);
        return false;
    });
    return windows;
}
