/*
 * Bubble sort over shared elements, run from the back so that an element just appended to a sorted
 * list reaches its place in the first pass.
 */
#include "Shared/Numerics/NaiveSort.h"

#include <tuple>
#include <utility>

namespace Velmora {

void NaiveSort::add(long key1, long key2, long key3, long payload)
{
    m_elements.push_back(std::make_shared<NaiveSortElement>(key1, key2, key3, payload));
    sort();
}

void NaiveSort::sort()
{
    // Needed before the loop: size() - 1 would wrap around on an empty list.
    if (m_elements.size() < 2)
        return;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t e = m_elements.size() - 1; e >= 1; --e) {
            const auto& a = *m_elements[e];
            const auto& b = *m_elements[e - 1];
            // The strict comparison leaves equal keys in the order they were added and lets the
            // loop end.
            if (std::tie(a.m_key1, a.m_key2, a.m_key3) < std::tie(b.m_key1, b.m_key2, b.m_key3)) {
                std::swap(m_elements[e], m_elements[e - 1]);
                swapped = true;
            }
        }
    }
}

} // namespace Velmora
