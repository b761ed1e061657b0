/* A library with thread-local storage of its own, loaded with dlopen: the C library gives each
 * thread its block of it from malloc on the thread's first use, as it does for Mesa's driver. */
static __thread void* slot;

void** threadLocalSlot(void) {
    return &slot;
}
