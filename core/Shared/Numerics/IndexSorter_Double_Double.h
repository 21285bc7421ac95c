#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class IndexSorter_Double_Double_Entry {
public:
    IndexSorter_Double_Double_Entry() = default;
    IndexSorter_Double_Double_Entry(double key1, double key2, int64_t index)
        : m_key1(key1)
        , m_key2(key2)
        , m_index(index)
    {
    }
    double m_key1 = 0;
    double m_key2 = 0;
    int64_t m_index = 0;
};

// The orderings of the two-key sorter: by key 1, then key 2, ascending or descending. Both are
// strict weak orders: numbers first (in the direction asked), then NaN keys, then null entries.
bool sortISDD_ascend(const std::shared_ptr<IndexSorter_Double_Double_Entry>& a,
                     const std::shared_ptr<IndexSorter_Double_Double_Entry>& b);
bool sortISDD_descend(const std::shared_ptr<IndexSorter_Double_Double_Entry>& a,
                      const std::shared_ptr<IndexSorter_Double_Double_Entry>& b);

// Row indices sorted by two double keys. The caller fills m_entries; equal keys keep no
// particular order.
class IndexSorter_Double_Double {
public:
    explicit IndexSorter_Double_Double(long n);

    void sort(bool ascending);
    void check() {}
    // Sorts a million entries of random keys.
    void test();

    std::vector<std::shared_ptr<IndexSorter_Double_Double_Entry>> m_entries;
};

} // namespace Velmora
