// Run by leak_check_test with the sanitizer settings every test runs with; its exit is the leak
// check's. It loads a library with thread-local storage (its one argument) and has the C library
// give a thread its block of it where the sanitizer runtime of GCC 12 misreads such a block,
// 16 bytes past the start of a page: there it takes the allocator's own header before the block
// for the header of an old C library, and scans a range made up from it. The block holds the only
// pointer to one allocation, which the check must find reachable; another allocation is dropped,
// which the check must report.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const uintptr_t pageSize = 4096;
const uintptr_t misreadOffset = 16;  // the size of that old header
const int tries = 8;
const size_t spacerLimit = 4096;

typedef void** (*SlotFunction)(void);

// Blocks of the thread-local block's size, made to move the next one along the page. They stay
// reachable from here.
void* spacers[spacerLimit];
size_t spacerCount = 0;

struct Try {
    SlotFunction slot;
    int done[2];  // a pipe: one byte once the block is made
    uintptr_t block;
};

// In a thread of its own, so that every try gets a new block. The allocator hands out blocks of
// one size at a steady stride, so it takes blocks until the next would start at the misread
// offset, then has the C library make the thread-local block. A thread whose block came out
// there waits for the end of the process, so that the leak check meets it.
void* placeBlock(void* argument) {
    Try* attempt = static_cast<Try*>(argument);
    uintptr_t previous = 0;
    while (spacerCount < spacerLimit) {
        void* spacer = std::malloc(sizeof(void*));
        spacers[spacerCount++] = spacer;
        const uintptr_t at = reinterpret_cast<uintptr_t>(spacer);
        if (previous != 0 && (at + (at - previous)) % pageSize == misreadOffset) break;
        previous = at;
    }
    void** slot = attempt->slot();  // the thread's first use: its block is made now
    attempt->block = reinterpret_cast<uintptr_t>(slot);
    const bool placed = attempt->block % pageSize == misreadOffset;
    if (placed) *slot = std::malloc(24);
    const char byte = 1;
    if (write(attempt->done[1], &byte, 1) != 1) std::abort();
    while (placed) pause();
    return nullptr;
}

// Made in a function of its own, so that the report names it.
__attribute__((noinline)) void dropBlock() {
    void* volatile dropped = std::malloc(40);
    dropped = nullptr;
    (void)dropped;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: leak_check_program LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    Try attempt;
    attempt.slot = reinterpret_cast<SlotFunction>(dlsym(library, "threadLocalSlot"));
    if (attempt.slot == nullptr || pipe(attempt.done) != 0) {
        std::fprintf(stderr, "no threadLocalSlot in %s, or no pipe\n", argv[1]);
        return 2;
    }
    bool placed = false;
    for (int i = 0; i < tries && !placed; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, placeBlock, &attempt) != 0) {
            std::fprintf(stderr, "pthread_create failed\n");
            return 2;
        }
        char byte;
        if (read(attempt.done[0], &byte, 1) != 1) {
            std::fprintf(stderr, "no word from the thread\n");
            return 2;
        }
        placed = attempt.block % pageSize == misreadOffset;
        std::fprintf(stderr, "thread-local block at %#lx%s\n",
                     static_cast<unsigned long>(attempt.block),
                     placed ? ", 16 bytes past a page" : "");
        if (!placed && pthread_join(thread, nullptr) != 0) {
            std::fprintf(stderr, "pthread_join failed\n");
            return 2;
        }
    }
    if (!placed) {
        std::fprintf(stderr, "no try put the thread-local block 16 bytes past a page\n");
        return 3;
    }
    dropBlock();
    return 0;
}
