// How many threads Mesa's software rasteriser draws with when the program runs under wine.
//
// Under wine, opengl32 is the host's Mesa, and on a machine without a GPU its llvmpipe starts a
// rasteriser thread for each core, which a small screen cannot use (the number that can is
// common/rasteriser_thread_count.h, as on Linux). Mesa takes the number from LP_NUM_THREADS in the
// host's environment, which a Windows program cannot change (SetEnvironmentVariable changes only
// the Windows one), or else counts the cores its process's main thread may run on. It counts
// once, when the GL driver starts, which is the process's first pixel format call; its threads
// take the cores of the thread that starts it and keep them, since wine's server, which moves
// only the threads it knows, never moves them.
//
// So the driver is started here by a thread of its own that may run on every core, while the
// main thread waits on as many cores as the rasteriser should have threads; then the main thread
// gets its cores back. The rasteriser's threads run wherever the system puts them, as they would
// by themselves. A user's own LP_NUM_THREADS, which wine copies into the program's environment at
// start, is left to Mesa. On Windows itself nothing of this runs: the GL is the graphics
// vendor's, which has its own way.
#include "rasteriser_threads.h"

#include "rasteriser_thread_count.h"
#include "under_wine.h"

namespace {

int coresIn(DWORD_PTR mask) {
    int count = 0;
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

// The first `count` cores of the mask.
DWORD_PTR firstCores(DWORD_PTR mask, int count) {
    DWORD_PTR chosen = 0;
    for (; mask != 0 && count > 0; --count) {
        const DWORD_PTR lowest = mask & (~mask + 1);
        chosen |= lowest;
        mask &= ~lowest;
    }
    return chosen;
}

// Any call on a window's device context that asks about pixel formats starts the GL driver.
DWORD WINAPI startDriver(void* deviceContext) {
    PIXELFORMATDESCRIPTOR format;
    DescribePixelFormat(static_cast<HDC>(deviceContext), 1, sizeof format, &format);
    return 0;
}

}  // namespace

void chooseRasteriserThreads(HDC deviceContext, int screenWidth, int screenHeight) {
    if (!underWine()) return;
    if (GetEnvironmentVariableW(L"LP_NUM_THREADS", NULL, 0) != 0) return;
    DWORD_PTR processCores = 0;
    DWORD_PTR systemCores = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processCores, &systemCores)) return;
    const int cores = coresIn(processCores);
    const int threads = rasteriserThreadCount(screenWidth, screenHeight, cores);
    // Mesa's own choice is a thread a core.
    if (threads == 0 || threads >= cores) return;
    // Made before the main thread gives up cores, so that it has them all, as the rasteriser's
    // threads it makes will.
    HANDLE starter = CreateThread(NULL, 0, startDriver, deviceContext, CREATE_SUSPENDED, NULL);
    if (starter == NULL) return;
    SetThreadAffinityMask(starter, processCores);
    const DWORD_PTR mainCores = SetThreadAffinityMask(GetCurrentThread(),
                                                      firstCores(processCores, threads));
    ResumeThread(starter);
    WaitForSingleObject(starter, INFINITE);
    CloseHandle(starter);
    if (mainCores != 0) SetThreadAffinityMask(GetCurrentThread(), mainCores);
}
