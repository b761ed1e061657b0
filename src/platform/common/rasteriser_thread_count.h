// How many threads Mesa's software rasteriser (llvmpipe) should draw a full-screen window with,
// for the platforms that tell it (rasteriser_threads.cpp in the Linux and the Windows folder).
//
// llvmpipe cuts every frame into tiles of 64 x 64 pixels and, unless told otherwise, starts one
// rasteriser thread for each core the process may run on. A handheld's screen is small: at
// 240 x 320 a frame is 20 tiles, and spread over every core of a large machine each thread gets
// one or two, so that waking the threads and waiting for the slowest costs more than the drawing
// they share. On 15 cores five threads, four tiles each, drew about a fifth more frames a second
// than a thread a core for about two thirds of the CPU time; three drew no more frames than a
// thread a core. Large frames have work enough for every core. So the rasteriser gets one thread
// for every four tiles of the screen, at least two, and never more than the cores.
#ifndef OSTREL_PLATFORM_COMMON_RASTERISER_THREAD_COUNT_H
#define OSTREL_PLATFORM_COMMON_RASTERISER_THREAD_COUNT_H

// 0 where Mesa's own choice stands: a screen of no size, or one core, where Mesa draws on the
// program's own thread.
inline int rasteriserThreadCount(int screenWidth, int screenHeight, int cores) {
    const int tileSide = 64;
    const int tilesPerThread = 4;
    if (screenWidth <= 0 || screenHeight <= 0 || cores <= 1) return 0;
    const long tiles = static_cast<long>((screenWidth + tileSide - 1) / tileSide) *
                       ((screenHeight + tileSide - 1) / tileSide);
    const long wanted = (tiles + tilesPerThread - 1) / tilesPerThread;
    return static_cast<int>(wanted < 2 ? 2 : (wanted > cores ? cores : wanted));
}

#endif
