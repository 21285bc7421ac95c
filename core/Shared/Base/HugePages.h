#pragma once

// Backs the 2 MB-aligned interior of a large array with huge pages where the system offers them
// (transparent huge pages on request). Meant for fresh memory not yet touched, about to be
// filled: it then takes a fault every 2 MB rather than every 4 KB. Only a hint: the bytes are
// the same either way, and nothing is done for an array under 4 MB.

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace Velmora {

// The huge page size these blocks are aligned to and advised in.
constexpr uint64_t HugePageBytes = uint64_t(2) << 20;

inline void adviseHugePages(void* p, uint64_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr uint64_t huge = HugePageBytes;
    if (!p || n < 2 * huge)
        return;
    const auto start = (reinterpret_cast<uintptr_t>(p) + huge - 1) / huge * huge;
    const auto end = (reinterpret_cast<uintptr_t>(p) + n) / huge * huge;
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

// A block of at least one byte for std::free: one of 4 MB or more aligned to 2 MB, rounded up to
// whole huge pages and advised as above. Throws std::bad_alloc when there is no memory.
inline void* allocateHugeBacked(uint64_t bytes)
{
    constexpr uint64_t huge = HugePageBytes;
    void* block = nullptr;
    if (bytes >= 2 * huge) {
        const uint64_t rounded = (bytes + huge - 1) / huge * huge;
        if (posix_memalign(&block, huge, rounded) != 0)
            block = nullptr;
        adviseHugePages(block, rounded);
    } else {
        block = std::malloc(bytes > 0 ? bytes : 1);
    }
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace Velmora
