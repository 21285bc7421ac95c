/*
 * Sorts the caller's (key, index) pairs in place with a comparator that orders NaN explicitly.
 */
#include "Shared/Numerics/IndexSorter_Double.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

IndexSorter_Double::IndexSorter_Double(long) {}

void IndexSorter_Double::sort(bool)
{
    std::sort(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
        const bool nanA = std::isnan(a.first);
        const bool nanB = std::isnan(b.first);
        // A plain < on NaN would break the strict weak order std::sort requires.
        if (nanA != nanB)
            return nanB;
        if (!nanA && a.first != b.first)
            return a.first < b.first;
        return a.second < b.second;
    });
}

} // namespace Velmora
