// The X11 toolkit's fatal error: freeglut's errors and the toolkit's own show the toolkit's box
// and end the process with exit code 1, where freeglut would carry on after its error callback
// returns, and crash.
#ifndef OSTREL_PLATFORM_X11_FATAL_ERROR_H
#define OSTREL_PLATFORM_X11_FATAL_ERROR_H

#include <cstdarg>

// freeglut's error callback (glutInitErrorFunc): the message, made as printf makes it, in the
// toolkit's box; then exit code 1.
[[noreturn]] void showFatalError(const char* format, va_list arguments);

// The toolkit's fatal error with that text (UTF-8): its box, then exit code 1.
[[noreturn]] void fatalError(const char* text);

#endif
