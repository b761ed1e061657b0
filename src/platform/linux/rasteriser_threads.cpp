// How many threads Mesa's software rasteriser draws with.
//
// The number follows the screen and the cores (common/rasteriser_thread_count.h). Mesa reads it
// from LP_NUM_THREADS once, when its screen is made, so the platform sets it before the first
// GL display connection; a user's own LP_NUM_THREADS is left as it is.
#include "rasteriser_threads.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>

#include "rasteriser_thread_count.h"

namespace {

int usableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    const int count = CPU_COUNT(&cores);
    return count > 0 ? count : 1;
}

}  // namespace

void chooseRasteriserThreads(int screenWidth, int screenHeight) {
    if (std::getenv("LP_NUM_THREADS") != nullptr) return;
    const int threads = rasteriserThreadCount(screenWidth, screenHeight, usableCores());
    if (threads == 0) return;
    char value[16];
    std::snprintf(value, sizeof value, "%d", threads);
    setenv("LP_NUM_THREADS", value, 0);
}
