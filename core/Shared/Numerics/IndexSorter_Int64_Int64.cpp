/*
 * Sorts three parallel columns in place, moving key 1, key 2 and index together so that each row
 * stays whole. setLength sizes the columns, set fills them, and either sort then orders the full
 * length. The quicksort passes ranges to partition, which leaves one row in its final place, and
 * finishes with check.
 */
#include "Shared/Numerics/IndexSorter_Int64_Int64.h"

#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace Velmora {

namespace {
const char* const kSource = "Shared/sort";
}

IndexSorter_Int64_Int64::IndexSorter_Int64_Int64(unsigned long length)
{
    setLength(length);
}

void IndexSorter_Int64_Int64::setLength(unsigned long length)
{
    // With at least 3 rows, m_length - 1 in quicksort cannot wrap around. All rows take part in a
    // sort, so a row that set never fills is ordered as keys (0, 0).
    m_length = std::max<uint64_t>(length, 3);
    m_key1.assign(m_length, 0);
    m_key2.assign(m_length, 0);
    m_index.assign(m_length, 0);
}

void IndexSorter_Int64_Int64::set(unsigned long e, long key1, long key2, long index)
{
    if (e >= m_length) {
        Errors::handle("bad index", __LINE__, kSource);
        return;
    }
    m_key1[e] = key1;
    m_key2[e] = key2;
    m_index[e] = index;
}

bool IndexSorter_Int64_Int64::badIndex(unsigned long e)
{
    if (e < m_length)
        return false;
    // quicksort(bool) resets this count, so after a sort it covers that sort alone.
    ++m_badIndexCount;
    Errors::handle("Bad index", __LINE__, kSource);
    return true;
}

void IndexSorter_Int64_Int64::swapall(unsigned long a, unsigned long b)
{
    if (badIndex(a) || badIndex(b))
        return;
    std::swap(m_key1[a], m_key1[b]);
    std::swap(m_key2[a], m_key2[b]);
    std::swap(m_index[a], m_index[b]);
}

bool IndexSorter_Int64_Int64::lessThanOrEqualToPivot(unsigned long e)
{
    if (badIndex(e))
        return false;
    // Key 2 decides only when key 1 equals the pivot's. For a valid row this is the exact opposite
    // of greaterThanPivot; for a bad index both return false.
    return m_key1[e] < m_pivotKey1 || (m_key1[e] == m_pivotKey1 && m_key2[e] <= m_pivotKey2);
}

bool IndexSorter_Int64_Int64::greaterThanPivot(unsigned long e)
{
    if (badIndex(e))
        return false;
    return m_key1[e] > m_pivotKey1 || (m_key1[e] == m_pivotKey1 && m_key2[e] > m_pivotKey2);
}

uint64_t IndexSorter_Int64_Int64::partition(unsigned long left, unsigned long right)
{
    if (badIndex(left) || badIndex(right) || right < left)
        return left;
    // Taking half the distance avoids the overflow that left + right could cause.
    const uint64_t middle = left + (right - left) / 2;
    m_pivotKey1 = m_key1[middle];
    m_pivotKey2 = m_key2[middle];
    // Parks the pivot row at left, outside the scanned range, until its final place is known.
    swapall(middle, left);
    // left and right are checked above and the scans stay between them: the comparisons and
    // swaps below are those of lessThanOrEqualToPivot, greaterThanPivot and swapall without
    // their index checks.
    int64_t* k1 = m_key1.data();
    int64_t* k2 = m_key2.data();
    int64_t* ix = m_index.data();
    const int64_t p1 = m_pivotKey1;
    const int64_t p2 = m_pivotKey2;
    uint64_t i = left + 1;
    uint64_t j = right;
    // Example on key 1 with 7 3 5 9 1: the pivot 5 is parked, giving 5 3 7 9 1. The scans stop at
    // 7 and 1 and swap them, giving 5 3 1 9 7, then cross with i = 3 and j = 2. The last swap
    // gives 1 3 5 9 7 and returns 2.
    while (i <= j) {
        while (i <= j && (k1[i] < p1 || (k1[i] == p1 && k2[i] <= p2)))
            ++i;
        // The i <= j test comes first in both scans: it keeps i from passing right and j from
        // dropping below left, where the column reads would leave the range.
        while (i <= j && (k1[j] > p1 || (k1[j] == p1 && k2[j] > p2)))
            --j;
        if (i < j) {
            std::swap(k1[i], k1[j]);
            std::swap(k2[i], k2[j]);
            std::swap(ix[i], ix[j]);
        }
    }
    m_left = i;
    m_right = j;
    // Row i - 1 is the last one not greater than the pivot, so it may move to left. If nothing
    // else was that small, i - 1 is left and the swap changes nothing.
    swapall(i - 1, left);
    return i - 1;
}

void IndexSorter_Int64_Int64::quicksort(unsigned long left, unsigned long right)
{
    // Recurse into the smaller side and loop on the larger: the same partitions in the same
    // order of sizes, with a stack depth of at most log2(length) even on runs of equal keys.
    while (left < right) {
        if (left >= m_length || right >= m_length) {
            ++m_badIndexCount;
            std::ostringstream line;
            line << "IndexSorter_Int64_Int64::quicksort BAD INDEX  " << " Count " << m_length << " left " << left
                 << " right " << right << " QuickSortLevel " << m_partitionCount;
            Errors::printLine(line.str());
            Errors::handle("Bad index", __LINE__, kSource);
            return;
        }
        ++m_partitionCount;
        const uint64_t p = partition(left, right);
        // An empty side must be skipped: with p = 0, p - 1 would wrap to a huge unsigned value.
        const bool hasLeft = p > left;
        const bool hasRight = p < right;
        const uint64_t leftSize = hasLeft ? p - left : 0;
        const uint64_t rightSize = hasRight ? right - p : 0;
        // For the range 0 to 9 with p = 2, the sides hold 2 and 7 rows: 0 to 1 is sorted by
        // recursion, then the loop goes on with 3 to 9.
        if (leftSize <= rightSize) {
            if (hasLeft)
                quicksort(left, p - 1);
            if (!hasRight)
                return;
            left = p + 1;
        } else {
            if (hasRight)
                quicksort(p + 1, right);
            right = p - 1;
        }
    }
}

void IndexSorter_Int64_Int64::quicksort(bool verbose)
{
    if (verbose)
        ElapsedTimer::singleton().m_start = ElapsedTimer::now();
    m_badIndexCount = 0;
    m_partitionCount = 0;
    quicksort(0, m_length - 1);
    check();
}

void IndexSorter_Int64_Int64::bubblesort(bool verbose)
{
    ElapsedTimer::singleton().m_start = ElapsedTimer::now();
    bool swapped = true;
    // Passes repeat until one makes no swap. Rows with equal keys are never swapped, which keeps
    // their order and lets the loop end.
    while (swapped) {
        swapped = false;
        for (uint64_t e = 1; e < m_length; ++e) {
            if (m_key1[e] < m_key1[e - 1] || (m_key1[e] == m_key1[e - 1] && m_key2[e] < m_key2[e - 1])) {
                swapall(e - 1, e);
                swapped = true;
            }
        }
    }
    if (verbose)
        ElapsedTimer::singleton().micro("IndexSorter_Double_Double::bubblesort", false);
}

void IndexSorter_Int64_Int64::check()
{
    // Adding 1 to e rather than subtracting 1 from m_length avoids unsigned wraparound at length
    // 0.
    for (uint64_t e = 0; e + 1 < m_length; ++e) {
        if (m_key1[e + 1] < m_key1[e]) {
            std::ostringstream line;
            line << "IndexSorter::check() ERROR Key1 " << e << "  " << m_key1[e] << "  " << m_key1[e + 1];
            Errors::printLine(line.str());
            return;
        }
        if (m_key1[e + 1] == m_key1[e] && m_key2[e + 1] < m_key2[e]) {
            std::ostringstream line;
            line << "IndexSorter::check() ERROR Key 2 " << e << "  " << m_key2[e] << "  " << m_key2[e + 1];
            Errors::printLine(line.str());
            return;
        }
    }
}

void IndexSorter_Int64_Int64::test()
{
    // Discards the rows held so far.
    setLength(10000000);
    for (uint64_t e = 0; e < m_length; ++e) {
        m_key1[e] = std::rand() % 10000;
        m_key2[e] = std::rand() % 10000;
        m_index[e] = static_cast<int64_t>(e);
    }
    quicksort(true);
    check();
}

} // namespace Velmora
