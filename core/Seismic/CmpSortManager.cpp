/*
 * Compares pairs by first alone, so equal keys rank as equivalent.
 */
#include "Seismic/CmpSortManager.h"

namespace Velmora {

bool trace_sort_func(const std::pair<uint64_t, uint64_t>& a, const std::pair<uint64_t, uint64_t>& b)
{
    return a.first < b.first;
}

} // namespace Velmora
