#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class NaiveSortElement {
public:
    NaiveSortElement(long key1, long key2, long key3, long payload)
        : m_key1(key1)
        , m_key2(key2)
        , m_key3(key3)
        , m_payload(payload)
    {
    }
    int64_t m_key1 = 0;
    int64_t m_key2 = 0;
    int64_t m_key3 = 0;
    int64_t m_payload = 0; // carried along, never compared
};

// A short list kept sorted by (key 1, key 2, key 3) as elements are added: each add costs a
// full pass, so it suits only short lists.
class NaiveSort {
public:
    NaiveSort() = default;

    void add(long key1, long key2, long key3, long payload);
    void sort();

    std::vector<std::shared_ptr<NaiveSortElement>> m_elements;
};

} // namespace Velmora
