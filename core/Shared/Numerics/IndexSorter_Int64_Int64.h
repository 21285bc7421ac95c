#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

// Entries of (key 1, key 2, index) in three parallel columns, sorted ascending by key 1 and
// then key 2 with an own quicksort or bubble sort. Index faults are counted and reported; the
// operation goes on.
class IndexSorter_Int64_Int64 {
public:
    explicit IndexSorter_Int64_Int64(unsigned long length);

    // At least 3 entries.
    void setLength(unsigned long length);
    void set(unsigned long e, long key1, long key2, long index);

    void quicksort(bool verbose);
    void quicksort(unsigned long left, unsigned long right);
    uint64_t partition(unsigned long left, unsigned long right);
    bool lessThanOrEqualToPivot(unsigned long e);
    bool greaterThanPivot(unsigned long e);
    void swapall(unsigned long a, unsigned long b);
    void bubblesort(bool verbose);
    // Prints the first entry out of order, if any.
    void check();
    // Sorts ten million entries of random keys.
    void test();

    std::vector<int64_t> m_key1;
    std::vector<int64_t> m_key2;
    std::vector<int64_t> m_index;
    int64_t m_pivotKey1 = 0;
    int64_t m_pivotKey2 = 0;
    uint64_t m_length = 0;
    uint64_t m_left = 0;
    uint64_t m_right = 0;
    uint64_t m_badIndexCount = 0;
    uint64_t m_partitionCount = 0;

private:
    bool badIndex(unsigned long e);
};

} // namespace Velmora
