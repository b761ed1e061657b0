// The KMS toolkit's fatal error: its box with that text (UTF-8), then exit code 1. Where the
// display cannot show a box yet, the box's line on standard error is all there is.
#ifndef OSTREL_KMS_TOOLKIT_ERROR_H
#define OSTREL_KMS_TOOLKIT_ERROR_H

[[noreturn]] void kmsFatalError(const char* text);

#endif
