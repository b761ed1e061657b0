// How many threads Mesa's software rasteriser draws with.
//
// llvmpipe cuts every frame into tiles of 64 x 64 pixels and, unless told otherwise, starts one
// rasteriser thread for each core the process may run on. A handheld's screen is small: at
// 240 x 320 a frame is 20 tiles, and spread over every core of a large machine each thread gets
// one or two, so that waking the threads and waiting for the slowest costs more than the drawing
// they share. On 15 cores five threads, four tiles each, drew about a fifth more frames a second
// than a thread a core for about two thirds of the CPU time; three drew no more frames than a
// thread a core. Large frames have work enough for every core. So the platform gives the
// rasteriser one thread for every four tiles of the screen, and never more than the cores. It
// must say so before Mesa's screen is made, which reads LP_NUM_THREADS once; a user's own
// LP_NUM_THREADS is left as it is.
#include "rasteriser_threads.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>

namespace {

const int tileSide = 64;
const int tilesPerThread = 4;

int usableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    const int count = CPU_COUNT(&cores);
    return count > 0 ? count : 1;
}

}  // namespace

void chooseRasteriserThreads(int screenWidth, int screenHeight) {
    if (std::getenv("LP_NUM_THREADS") != nullptr) return;
    if (screenWidth <= 0 || screenHeight <= 0) return;
    const long tiles = static_cast<long>((screenWidth + tileSide - 1) / tileSide) *
                       ((screenHeight + tileSide - 1) / tileSide);
    const long wanted = (tiles + tilesPerThread - 1) / tilesPerThread;
    const int cores = usableCores();
    // One core: Mesa draws on the program's own thread, as it does by itself.
    if (cores == 1) return;
    const long threads = wanted < 2 ? 2 : (wanted > cores ? cores : wanted);
    char value[16];
    std::snprintf(value, sizeof value, "%ld", threads);
    setenv("LP_NUM_THREADS", value, 0);
}
