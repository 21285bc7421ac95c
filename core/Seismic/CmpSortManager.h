#pragma once

#include <cstdint>
#include <utility>

namespace Velmora {

// Home of the CMP sort job's temporary trace files; it holds nothing itself.
class CmpSortManager {
public:
    CmpSortManager() = default;
};

// Orders (key, value) pairs by their key, ascending.
bool trace_sort_func(const std::pair<uint64_t, uint64_t>& a, const std::pair<uint64_t, uint64_t>& b);

} // namespace Velmora
