// One copy at a time on a Wayland compositor, which shows no client another's windows: the
// running copy holds a socket named after the window class in the user's session, a start looks
// for it there, and asks through it for the running window to come forward, which that copy does
// itself through xdg_activation_v1.
#ifndef OSTREL_WAYLAND_INSTANCE_H
#define OSTREL_WAYLAND_INSTANCE_H

// The start lock of the user's session, shared by X11 and Wayland starts: held from the look for
// a running copy until this copy's window can be found, so that starts at the same moment make
// one copy. Waits a bounded time for a copy that is starting; false when it cannot be had.
bool lockSessionStart();
void unlockSessionStart();

// A connection to the running copy's socket, or -1 when no copy of this user holds one.
int connectToRunningCopy();

// Asks the running copy on that connection to come forward, with the activation token this
// start was given, if any, and closes the connection.
void askToComeForward(int connection);

// This copy's window exists: it holds the socket from now on, and lets the start lock go.
void holdInstanceSocket();

// The socket's descriptor for the toolkit's loop to watch, or -1.
int instanceDescriptor();

// Answers the starts that asked for the window: each brings it (and a box over it) forward.
void answerStartsBeside();

#endif
