/* Loaded with LD_PRELOAD into the program (or the floor program) by bench/run.sh: notes when the
 * start-up reaches each toolkit and GL call it passes and counts buffer swaps, without changing
 * a thing the program does. At exit it appends one line of key=value pairs to $PROBE_OUT:
 * times in microseconds since $PROBE_T0 (the launch, in seconds of the real-time clock, as
 * bash's EPOCHREALTIME gives it), swaps, and CPU time (all threads, Mesa's rasteriser included)
 * at exit and at the first and the last swap, so that the frames' own CPU time leaves the
 * start-up and the exit out. scripts/run.sh records the program's
 * frames with it (see Capture, below).
 *
 * It also counts Mesa's presents: the image Mesa's software GLX puts on the window at the end of
 * every swap (presents, first_present, last_present and the CPU time at those two). They count
 * the frames of a program whose swaps the probe cannot see, the Windows build under wine, whose
 * X driver reaches glXSwapBuffers through a handle of its own. Under wine the probe sits in every
 * process of the session; with $PROBE_DRAWN_ONLY set, only a process that presented a frame
 * writes its line, and the first present also makes the $PROBE_FIRST_FRAME marker.
 *
 * rasteriser_threads is the number of Mesa's rasteriser threads (named llvmpipe-N) at the first
 * frame, present or swap.
 *
 * For the start on the console's display it also notes when EGL's first context became current
 * (context_ready) and the time spent compiling keymaps (keymap_time, xkbcommon) and taking a
 * seat's input devices (seat_time, libinput), so that a first frame can be split into its
 * steps. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

typedef void* Display_;
typedef unsigned long Drawable_;

static double t0;
static double loaded, initStart, initEnd, createStart, createEnd, firstSwap, lastSwap;
static double uploads[2], uploadTime;
static double cpuFirstSwap, cpuLastSwap;
static long swaps, uploadCount;
static double firstPresent, lastPresent, cpuFirstPresent, cpuLastPresent;
static long presents;
static long rasteriserThreads = -1;
static double contextReady, keymapTime, seatTime;

/* The threads of this process whose name begins with "llvmpipe-". */
static long countRasteriserThreads(void) {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == NULL) return -1;
    long count = 0;
    struct dirent* task;
    while ((task = readdir(tasks)) != NULL) {
        if (task->d_name[0] == '.') continue;
        char path[300], name[64] = "";
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
        FILE* comm = fopen(path, "r");
        if (comm == NULL) continue;
        if (fgets(name, sizeof name, comm) != NULL && strncmp(name, "llvmpipe-", 9) == 0) ++count;
        fclose(comm);
    }
    closedir(tasks);
    return count;
}
static const char* captureFolder;  /* where captured frames go, or NULL */
static void captureFrame(void);
static void finishCapture(void);

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

/* CPU time of the whole process, every thread, in microseconds. */
static double cpuTime(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
}

/* library: where the function is when it is not in the program's own scope, as with the Wayland
 * toolkit, a module whose libraries (EGL) are loaded for it alone; NULL for none. */
static void* nextIn(const char* name, const char* library) {
    void* f = dlsym(RTLD_NEXT, name);
    if (f == NULL && library != NULL) {
        void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
        if (loaded != NULL) f = dlsym(loaded, name);
    }
    if (f == NULL) {
        fprintf(stderr, "frame_probe: no %s\n", name);
        abort();
    }
    return f;
}

static void* next(const char* name) {
    return nextIn(name, NULL);
}

/* The line also gives the number of shared objects mapped at exit and, with $PROBE_OBJECTS set,
 * at the first frame (-1 without): the distinct files in /proc/self/maps whose name has ".so" in
 * it, the probe itself not counted. */
static long objectsAtFirstFrame = -1;

static long mappedObjects(void) {
    Dl_info self;
    char probe[4096] = "";
    if (dladdr((void*)mappedObjects, &self) != 0 && realpath(self.dli_fname, probe) == NULL) {
        probe[0] = '\0';
    }
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == NULL) return -1;
    static char seen[512][256];
    long count = 0;
    char line[1024];
    while (fgets(line, sizeof line, maps) != NULL) {
        char* path = strchr(line, '/');
        if (path == NULL || strstr(path, ".so") == NULL) continue;
        path[strcspn(path, "\n")] = '\0';
        if (strcmp(path, probe) == 0) continue;
        long i = 0;
        while (i < count && strncmp(seen[i], path, sizeof seen[i] - 1) != 0) ++i;
        if (i < count || count == 512) continue;
        snprintf(seen[count++], sizeof seen[0], "%s", path);
    }
    fclose(maps);
    return count;
}

__attribute__((constructor)) static void start(void) {
    const char* launch = getenv("PROBE_T0");
    t0 = launch ? atof(launch) * 1e6 : now();
    loaded = now();
    captureFolder = getenv("PROBE_CAPTURE");
}

__attribute__((destructor)) static void finish(void) {
    finishCapture();
    const char* path = getenv("PROBE_OUT");
    if (path == NULL) return;
    if (getenv("PROBE_DRAWN_ONLY") != NULL && presents == 0) return;
    FILE* out = fopen(path, "a");
    if (out == NULL) return;
    const double cpu = cpuTime();
    fprintf(out,
            "loaded=%.1f init_start=%.1f init_end=%.1f create_start=%.1f create_end=%.1f "
            "upload_end=%.1f upload_time=%.1f first_swap=%.1f last_swap=%.1f swaps=%ld cpu=%.1f "
            "cpu_first_swap=%.1f cpu_last_swap=%.1f objects_first_frame=%ld objects_exit=%ld "
            "presents=%ld first_present=%.1f last_present=%.1f cpu_first_present=%.1f "
            "cpu_last_present=%.1f rasteriser_threads=%ld context_ready=%.1f keymap_time=%.1f "
            "seat_time=%.1f\n",
            loaded - t0, initStart - t0, initEnd - t0, createStart - t0, createEnd - t0,
            uploadCount >= 2 ? uploads[1] - t0 : 0.0, uploadTime, firstSwap - t0, lastSwap - t0,
            swaps, cpu, cpuFirstSwap, cpuLastSwap, objectsAtFirstFrame, mappedObjects(), presents,
            presents > 0 ? firstPresent - t0 : 0.0, presents > 0 ? lastPresent - t0 : 0.0,
            cpuFirstPresent, cpuLastPresent, rasteriserThreads, contextReady > 0 ? contextReady - t0 : 0.0,
            keymapTime, seatTime);
    fclose(out);
}

void glutInit(int* argc, char** argv) {
    static void (*real)(int*, char**);
    if (!real) real = (void (*)(int*, char**))next("glutInit");
    initStart = now();
    real(argc, argv);
    initEnd = now();
}

int glutCreateWindow(const char* title) {
    static int (*real)(const char*);
    if (!real) real = (int (*)(const char*))next("glutCreateWindow");
    createStart = now();
    const int window = real(title);
    createEnd = now();
    return window;
}

void glTexImage2D(unsigned target, int level, int internal, int width, int height, int border,
                  unsigned format, unsigned type, const void* pixels) {
    static void (*real)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    if (!real) real = (void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*))next("glTexImage2D");
    const double begin = now();
    real(target, level, internal, width, height, border, format, type, pixels);
    const double end = now();
    uploadTime += end - begin;
    if (uploadCount < 2) uploads[uploadCount] = end;
    ++uploadCount;
}

static void markFirstFrame(void) {
    if (rasteriserThreads < 0) rasteriserThreads = countRasteriserThreads();
    const char* marker = getenv("PROBE_FIRST_FRAME");
    if (marker != NULL) {
        FILE* f = fopen(marker, "w");
        if (f) fclose(f);
    }
}

/* One buffer swap of the program's: its time, and the first frame's marker. */
static void swapped(void) {
    lastSwap = now();
    cpuLastSwap = cpuTime();
    if (swaps++ == 0) {
        firstSwap = lastSwap;
        cpuFirstSwap = cpuLastSwap;
        if (getenv("PROBE_OBJECTS") != NULL) objectsAtFirstFrame = mappedObjects();
        markFirstFrame();
    }
}

void glXSwapBuffers(Display_ display, Drawable_ drawable) {
    static void (*real)(Display_, Drawable_);
    if (!real) real = (void (*)(Display_, Drawable_))next("glXSwapBuffers");
    if (captureFolder != NULL) captureFrame();
    real(display, drawable);
    swapped();
}

/* The Wayland toolkit swaps through EGL, and once before the program draws, to show its window
 * black as it is created: a swap counts once something was drawn. */
static int drawn;

void glDrawArrays(unsigned mode, int first, int count) {
    static void (*real)(unsigned, int, int);
    if (!real) real = (void (*)(unsigned, int, int))next("glDrawArrays");
    drawn = 1;
    real(mode, first, count);
}

/* The first context made current through EGL: the display, its driver and the context are there. */
unsigned eglMakeCurrent(void* display, void* draw, void* read, void* context) {
    static unsigned (*real)(void*, void*, void*, void*);
    if (!real) real = (unsigned (*)(void*, void*, void*, void*))nextIn("eglMakeCurrent", "libEGL.so.1");
    const unsigned result = real(display, draw, read, context);
    if (result && context != NULL && contextReady == 0) contextReady = now();
    return result;
}

/* The KMS toolkit's input: a keymap compiled from xkb-data's rules, and udev's seat taken by
 * libinput, which opens and sorts out every input device. Both live in the toolkit's module. */
void* xkb_keymap_new_from_names(void* context, const void* names, int flags) {
    static void* (*real)(void*, const void*, int);
    if (!real) real = (void* (*)(void*, const void*, int))nextIn("xkb_keymap_new_from_names", "libxkbcommon.so.0");
    const double begin = now();
    void* keymap = real(context, names, flags);
    keymapTime += now() - begin;
    return keymap;
}

int libinput_udev_assign_seat(void* input, const char* seat) {
    static int (*real)(void*, const char*);
    if (!real) real = (int (*)(void*, const char*))nextIn("libinput_udev_assign_seat", "libinput.so.10");
    const double begin = now();
    const int result = real(input, seat);
    seatTime += now() - begin;
    return result;
}

unsigned eglSwapBuffers(void* display, void* surface) {
    static unsigned (*real)(void*, void*);
    if (!real) real = (unsigned (*)(void*, void*))nextIn("eglSwapBuffers", "libEGL.so.1");
    if (drawn && captureFolder != NULL) captureFrame();
    const unsigned result = real(display, surface);
    if (drawn) swapped();
    return result;
}

/* --- Mesa's presents -------------------------------------------------------------------------
 * Mesa's software GLX ends a swap by putting the back buffer's image on the window, through the
 * shared-memory extension where the server has it. Only the puts made from Mesa's GLX count:
 * under wine the X driver puts the windows' own pictures through the same calls. */

static int fromMesa(const void* caller) {
    /* A swap puts from one place: the answer for the last caller is kept. */
    static const void* lastCaller;
    static int lastAnswer;
    if (caller == lastCaller) return lastAnswer;
    Dl_info info;
    lastAnswer = dladdr(caller, &info) != 0 && info.dli_fname != NULL &&
                 strstr(info.dli_fname, "libGLX_mesa") != NULL;
    lastCaller = caller;
    return lastAnswer;
}

static void notePresent(const void* caller) {
    if (!fromMesa(caller)) return;
    lastPresent = now();
    cpuLastPresent = cpuTime();
    if (presents++ == 0) {
        firstPresent = lastPresent;
        cpuFirstPresent = cpuLastPresent;
        if (getenv("PROBE_DRAWN_ONLY") != NULL) markFirstFrame();
    }
}

int XShmPutImage(Display_ display, Drawable_ drawable, void* gc, void* image, int srcX, int srcY,
                 int dstX, int dstY, unsigned width, unsigned height, int sendEvent) {
    static int (*real)(Display_, Drawable_, void*, void*, int, int, int, int, unsigned, unsigned, int);
    if (!real) real = (int (*)(Display_, Drawable_, void*, void*, int, int, int, int, unsigned, unsigned, int))next("XShmPutImage");
    const int result = real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
    notePresent(__builtin_return_address(0));
    return result;
}

int XPutImage(Display_ display, Drawable_ drawable, void* gc, void* image, int srcX, int srcY,
              int dstX, int dstY, unsigned width, unsigned height) {
    static int (*real)(Display_, Drawable_, void*, void*, int, int, int, int, unsigned, unsigned);
    if (!real) real = (int (*)(Display_, Drawable_, void*, void*, int, int, int, int, unsigned, unsigned))next("XPutImage");
    const int result = real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height);
    notePresent(__builtin_return_address(0));
    return result;
}

/* --- Capture -------------------------------------------------------------------------------
 * scripts/run.sh records the program with the probe: with $PROBE_CAPTURE naming a folder, each
 * frame is read back from the back buffer just before its swap, and at exit the last ten (a full
 * cycle of the overlay's scroll) are written there as frame-0.ppm, the oldest, to frame-9.ppm:
 * the frames exactly as the program drew them, one after the other, however fast it draws. */

enum { KEPT_FRAMES = 10 };

struct Frame {
    int width, height;
    unsigned char* rgba; /* bottom row first, as glReadPixels gives it */
};

static struct Frame ring[KEPT_FRAMES];
static long captured;

/* Called with the frame complete in the back buffer, before it is shown. */
static void captureFrame(void) {
    static void (*getIntegers)(unsigned, int*);
    static void (*readPixels)(int, int, int, int, unsigned, unsigned, void*);
    if (!getIntegers) getIntegers = (void (*)(unsigned, int*))next("glGetIntegerv");
    if (!readPixels) readPixels = (void (*)(int, int, int, int, unsigned, unsigned, void*))next("glReadPixels");
    enum { VIEWPORT = 0x0BA2, RGBA = 0x1908, UNSIGNED_BYTE = 0x1401 };
    int viewport[4] = {0, 0, 0, 0};
    getIntegers(VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) return;
    struct Frame* frame = &ring[captured % KEPT_FRAMES];
    if (frame->width != viewport[2] || frame->height != viewport[3]) {
        free(frame->rgba);
        frame->width = viewport[2];
        frame->height = viewport[3];
        frame->rgba = malloc((size_t)frame->width * (size_t)frame->height * 4);
        if (frame->rgba == NULL) abort();
    }
    readPixels(viewport[0], viewport[1], frame->width, frame->height, RGBA, UNSIGNED_BYTE, frame->rgba);
    ++captured;
}

/* Binary PPM, top row first. */
static int writeFrame(const struct Frame* frame, const char* path) {
    FILE* out = fopen(path, "wb");
    if (out == NULL) return 0;
    fprintf(out, "P6\n%d %d\n255\n", frame->width, frame->height);
    const size_t width = (size_t)frame->width;
    unsigned char* row = malloc(width * 3);
    if (row == NULL) abort();
    for (int y = frame->height - 1; y >= 0; --y) {
        const unsigned char* in = frame->rgba + (size_t)y * width * 4;
        for (size_t x = 0; x < width; ++x) memcpy(row + x * 3, in + x * 4, 3);
        fwrite(row, 3, width, out);
    }
    free(row);
    const int written = !ferror(out);
    return fclose(out) == 0 && written;
}

static void finishCapture(void) {
    if (captureFolder == NULL) return;
    const long kept = captured < KEPT_FRAMES ? captured : KEPT_FRAMES;
    for (long i = 0; i < kept; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/frame-%ld.ppm", captureFolder, i);
        if (!writeFrame(&ring[(captured - kept + i) % KEPT_FRAMES], path)) {
            fprintf(stderr, "frame_probe: cannot write %s\n", path);
        }
    }
    for (long i = 0; i < KEPT_FRAMES; ++i) free(ring[i].rgba);
}
