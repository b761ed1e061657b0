// The C runtime's multibyte conversions (wcstombs and friends) speak UTF-8 on this platform.
#ifndef OSTREL_PLATFORM_UTF8_LOCALE_H
#define OSTREL_PLATFORM_UTF8_LOCALE_H

void useUtf8Multibyte();

#endif
