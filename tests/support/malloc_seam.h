// A seam on malloc and free for the objects linked with -Wl,--wrap=malloc,--wrap=free: it counts
// what the code under test allocates and can place each new block so that it ends right at an
// inaccessible page, where a read one byte past its end faults (inside GL too, where
// AddressSanitizer does not look).
#ifndef OSTREL_TESTS_MALLOC_SEAM_H
#define OSTREL_TESTS_MALLOC_SEAM_H

#include <cstddef>

namespace mallocSeam {
// Starts counting: blocks allocated from now on and not yet freed, and the largest request.
void track();
int liveBlocks();
size_t largestRequest();

// While on, every new block ends at a guard page.
void guardBlocks(bool on);

// A block of size bytes that ends at a guard page; release it with free().
void* guardedBlock(size_t size);
}  // namespace mallocSeam

#endif
