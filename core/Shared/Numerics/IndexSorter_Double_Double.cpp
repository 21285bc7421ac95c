/*
 * Sorts shared entry pointers by two keys through one comparison, before, which both public
 * orderings call with a fixed direction. The pointers move and the entries themselves stay
 * unchanged.
 */
#include "Shared/Numerics/IndexSorter_Double_Double.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora {

namespace {

// -1, 0 or 1 for a before, tied with or after b on one key: numbers in the asked direction,
// NaN after every number.
int compareKey(double a, double b, bool ascending)
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // Decided before the direction is looked at, so NaN stays last in a descending sort too.
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    if (a == b)
        return 0;
    return (ascending ? a < b : a > b) ? -1 : 1;
}

bool before(const std::shared_ptr<IndexSorter_Double_Double_Entry>& a,
            const std::shared_ptr<IndexSorter_Double_Double_Entry>& b, bool ascending)
{
    // Two nulls give false both ways and count as tied, as std::sort requires.
    if (!a || !b)
        return a && !b; // null entries after everything
    const int first = compareKey(a->m_key1, b->m_key1, ascending);
    if (first != 0)
        return first < 0;
    // The direction applies to both keys: descending puts (7, 0) before (5, 3) before (5, 1).
    return compareKey(a->m_key2, b->m_key2, ascending) < 0;
}

} // namespace

bool sortISDD_ascend(const std::shared_ptr<IndexSorter_Double_Double_Entry>& a,
                     const std::shared_ptr<IndexSorter_Double_Double_Entry>& b)
{
    return before(a, b, true);
}

bool sortISDD_descend(const std::shared_ptr<IndexSorter_Double_Double_Entry>& a,
                      const std::shared_ptr<IndexSorter_Double_Double_Entry>& b)
{
    return before(a, b, false);
}

IndexSorter_Double_Double::IndexSorter_Double_Double(long) {}

void IndexSorter_Double_Double::sort(bool ascending)
{
    std::sort(m_entries.begin(), m_entries.end(), ascending ? sortISDD_ascend : sortISDD_descend);
}

void IndexSorter_Double_Double::test()
{
    // New indices continue from the current size, since the random entries are appended to
    // whatever is already held.
    const int64_t start = static_cast<int64_t>(m_entries.size());
    for (int64_t e = 0; e < 1000000; ++e)
        m_entries.push_back(std::make_shared<IndexSorter_Double_Double_Entry>(
            static_cast<double>(std::rand() % 10000), static_cast<double>(std::rand() % 10000), start + e));
    sort(true);
    check();
}

} // namespace Velmora
