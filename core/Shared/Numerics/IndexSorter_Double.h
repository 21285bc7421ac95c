#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Velmora {

// Row indices sorted by one double key, the index breaking ties. The caller fills m_entries.
class IndexSorter_Double {
public:
    explicit IndexSorter_Double(long n);

    // Ascending by key, then by index, whatever the flag; NaN keys after all numbers.
    void sort(bool ascending);

    std::vector<std::pair<double, int64_t>> m_entries;
};

} // namespace Velmora
