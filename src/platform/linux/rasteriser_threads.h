// The number of threads Mesa's software rasteriser draws with, chosen by the screen and the cores.
#ifndef OSTREL_PLATFORM_RASTERISER_THREADS_H
#define OSTREL_PLATFORM_RASTERISER_THREADS_H

// Sets LP_NUM_THREADS for a full-screen window of that size, unless the user has set it; to be
// called before the process's first GL display connection.
void chooseRasteriserThreads(int screenWidth, int screenHeight);

#endif
