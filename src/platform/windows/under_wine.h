// Whether the program runs under wine rather than on Windows itself.
#ifndef OSTREL_PLATFORM_WINDOWS_UNDER_WINE_H
#define OSTREL_PLATFORM_WINDOWS_UNDER_WINE_H

bool underWine();

#endif
