// One copy at a time on the console: the running copy holds the same socket as a Wayland copy
// (wayland/copy_address.h), named after the window class in the user's session, where a start
// finds it. Nothing else shares the screen, so the running copy is already in front: it answers
// each start and goes on.
#ifndef OSTREL_KMS_OWN_WINDOW_H
#define OSTREL_KMS_OWN_WINDOW_H

// This copy's window exists: it holds the socket from now on.
void holdCopySocket();

// The socket's descriptor for the toolkit's loop to watch, or -1.
int copySocketDescriptor();

// Answers the starts that asked for the window.
void answerStartsBeside();

#endif
