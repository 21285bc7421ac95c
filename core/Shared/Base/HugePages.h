#pragma once

// Backs the 2 MB-aligned interior of a large array with huge pages where the system offers them
// (transparent huge pages on request). Meant for fresh memory not yet touched, about to be
// filled: it then takes a fault every 2 MB rather than every 4 KB. Only a hint: the bytes are
// the same either way, and nothing is done for an array under 4 MB.

#include <sys/mman.h>

#include <cstdint>

namespace Velmora {

inline void adviseHugePages(void* p, uint64_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr uint64_t huge = uint64_t(2) << 20;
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

} // namespace Velmora
