#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velmora {

// An ID → value lookup: (ID, value) pairs sorted by ID in one array, found by halving. It reads
// as the std::map it stands for (find, at, count, operator[], iteration in ID order, comparison
// with a std::map) but takes one allocation, not one per entry: every dataset a merge opens maps
// its tables, its connections' IDs and its disk-table lookups, and the tree's node allocations
// were most of that time.
template <typename Mapped>
class Table_IdMapOf {
public:
    using key_type = int64_t;
    using mapped_type = Mapped;
    using value_type = std::pair<int64_t, Mapped>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    Table_IdMapOf() = default;
    // As a std::map made from the list: of a repeated ID the first pair stands.
    Table_IdMapOf(std::initializer_list<value_type> list) { *this = list; }
    Table_IdMapOf& operator=(std::initializer_list<value_type> list)
    {
        std::vector<value_type> pairs(list);
        sortKeepingOne(pairs, false);
        m_pairs = std::move(pairs);
        return *this;
    }

    // Replaces the contents by pairs in the order they were stored: what assigning them one by
    // one through operator[] leaves, the later value of a repeated ID standing.
    void assign_stored(std::vector<value_type> pairs)
    {
        sortKeepingOne(pairs, true);
        m_pairs = std::move(pairs);
    }

    iterator begin() { return m_pairs.begin(); }
    iterator end() { return m_pairs.end(); }
    const_iterator begin() const { return m_pairs.begin(); }
    const_iterator end() const { return m_pairs.end(); }

    iterator find(int64_t id)
    {
        const auto it = lowerBound(id);
        return it != m_pairs.end() && it->first == id ? it : m_pairs.end();
    }
    const_iterator find(int64_t id) const { return const_cast<Table_IdMapOf*>(this)->find(id); }
    // As find(id), looked at `hint` first: a walk over IDs in increasing order passes the pair
    // after the last one found and skips the halving.
    const_iterator find(int64_t id, const_iterator hint) const
    {
        return hint != end() && hint->first == id ? hint : find(id);
    }
    size_t count(int64_t id) const { return find(id) == end() ? 0 : 1; }
    // The row of the ID; std::out_of_range when it is not mapped.
    const Mapped& at(int64_t id) const
    {
        const auto it = find(id);
        if (it == end())
            throw std::out_of_range("Table_IdMap::at");
        return it->second;
    }
    // The ID's row, made 0 when it was not mapped.
    Mapped& operator[](int64_t id)
    {
        auto it = lowerBound(id);
        if (it == m_pairs.end() || it->first != id)
            it = m_pairs.insert(it, {id, 0});
        return it->second;
    }
    size_t erase(int64_t id)
    {
        const auto it = find(id);
        if (it == end())
            return 0;
        m_pairs.erase(it);
        return 1;
    }
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    // Empty, its array freed (rows added one by one empty the map each time).
    void clear()
    {
        if (m_pairs.capacity() > 0)
            std::vector<value_type>().swap(m_pairs);
    }

    bool operator==(const Table_IdMapOf& other) const { return m_pairs == other.m_pairs; }
    bool operator==(const std::map<int64_t, Mapped>& other) const
    {
        return m_pairs.size() == other.size() &&
               std::equal(m_pairs.begin(), m_pairs.end(), other.begin(), [](const value_type& a, const auto& b) {
                   return a.first == b.first && a.second == b.second;
               });
    }

private:
    // Sorted by ID, one pair per ID: the last of a run of equal IDs when `last`, else the first.
    // IDs mostly come in increasing order, with nothing to sort.
    static void sortKeepingOne(std::vector<value_type>& pairs, bool last)
    {
        const auto strictly = [](const value_type& a, const value_type& b) { return a.first >= b.first; };
        if (std::adjacent_find(pairs.begin(), pairs.end(), strictly) == pairs.end())
            return;
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const value_type& a, const value_type& b) { return a.first < b.first; });
        size_t kept = 0;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const bool runEnds = i + 1 == pairs.size() || pairs[i + 1].first != pairs[i].first;
            const bool runStarts = i == 0 || pairs[i - 1].first != pairs[i].first;
            if (last ? runEnds : runStarts)
                pairs[kept++] = pairs[i];
        }
        pairs.resize(kept);
    }

    iterator lowerBound(int64_t id)
    {
        return std::lower_bound(m_pairs.begin(), m_pairs.end(), id,
                                [](const value_type& p, int64_t k) { return p.first < k; });
    }

    std::vector<value_type> m_pairs;
};

// A table's ID → row lookup.
using Table_IdMap = Table_IdMapOf<uint64_t>;

} // namespace Velmora
