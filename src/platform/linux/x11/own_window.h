// The process's own window on the X display: the toolkit says when it has made it, the message
// boxes belong to it, and a start beside this one waits for it, under the start lock
// (start_lock.h), which goes once the window exists or none will be made.
#ifndef OSTREL_PLATFORM_X11_OWN_WINDOW_H
#define OSTREL_PLATFORM_X11_OWN_WINDOW_H

// The toolkit has made its window, and the server knows its class: it is the owner of this
// process's boxes, and another start that waits for this one may now find it.
void setOwnWindow(unsigned long window);

// The toolkit will make no window (a fatal error): another start need not wait for one.
void abandonOwnWindow();

// The X id of the window the toolkit made, or 0 while it has made none.
unsigned long ownTopLevelWindow();

#endif
