/*
 * Serves malloc from the real allocator or, while guarding is on, from a separate mapping per
 * block, and counts blocks once tracking is on. A free looks the address up among those mappings,
 * then unmaps the block or passes it to the real free. Both switches start off.
 */
#include "malloc_seam.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <set>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

namespace {
bool guarding = false;
bool tracking = false;
int live = 0;
size_t largest = 0;

// Guarded blocks: where each mapping starts and how long it is, by the block's address.
struct Mapping {
    void* block;
    void* start;
    size_t length;
    bool operator<(const Mapping& other) const { return block < other.block; }
};
std::set<Mapping>& mappings() {
    // Never deleted, so that a free during static destruction at exit can still search it.
    static std::set<Mapping>* all = new std::set<Mapping>;
    return *all;
}
}  // namespace

namespace mallocSeam {
void track() {
    tracking = true;
    live = 0;
    largest = 0;
}
int liveBlocks() { return live; }
size_t largestRequest() { return largest; }
void guardBlocks(bool on) { guarding = on; }

void* guardedBlock(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size + page - 1) / page;
    // With 4096-byte pages, 5000 bytes take 2 data pages and 12288 bytes in all; the guard starts
    // at 8192 and the block at 8192 - 5000 = 3192.
    const size_t length = (dataPages + 1) * page;
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    uint8_t* guard = static_cast<uint8_t*>(start) + dataPages * page;
    mprotect(guard, page, PROT_NONE);
    void* block = guard - size;
    mappings().insert({block, start, length});
    return block;
}
}  // namespace mallocSeam

extern "C" void* __wrap_malloc(size_t size) {
    void* block = guarding ? mallocSeam::guardedBlock(size) : __real_malloc(size);
    if (tracking && block != nullptr) {
        ++live;
        if (size > largest) largest = size;
    }
    return block;
}

extern "C" void __wrap_free(void* block) {
    if (block == nullptr) return;
    if (tracking) --live;
    // Searched even with guarding off, since a guarded block may outlive the switch. Only the
    // address is compared; the other two values are fillers.
    auto found = mappings().find({block, nullptr, 0});
    if (found != mappings().end()) {
        munmap(found->start, found->length);
        mappings().erase(found);
        return;
    }
    __real_free(block);
}
