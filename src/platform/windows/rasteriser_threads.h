// The number of threads Mesa's software rasteriser draws with when the program runs under wine,
// chosen by the screen and the cores.
#ifndef OSTREL_PLATFORM_WINDOWS_RASTERISER_THREADS_H
#define OSTREL_PLATFORM_WINDOWS_RASTERISER_THREADS_H

#include <windows.h>

// Under wine, unless the user has set LP_NUM_THREADS, starts the GL driver of the window's device
// context with the threads for a full-screen window of that size; to be called before the
// process's first pixel format call. Elsewhere it does nothing: the GL is the vendor's.
void chooseRasteriserThreads(HDC deviceContext, int screenWidth, int screenHeight);

#endif
