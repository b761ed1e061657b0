// The adaptation of freeglut to the toolkit the program was written for.
#ifndef OSTREL_PLATFORM_TOOLKIT_H
#define OSTREL_PLATFORM_TOOLKIT_H

// A fatal toolkit error shows the toolkit's own box and ends the process with exit code 1.
void installToolkitErrorHandler();

#endif
