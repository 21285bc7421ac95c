#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Gather;
class ShotStationStackManager;
class Table;

// An ID map of a connection: (key, value) pairs sorted by key in one array, found by halving.
// It reads as the std::map it stands for (find, at, count, iteration in key order, comparison
// with a std::map) but takes one allocation, not one per ID: a merge opens a map per dataset
// and table, each as long as the table. assign_last() builds it at once from pairs in the order
// they were set, the last of a repeated key standing as after map[key] = value.
class Connection_IdMap {
public:
    using key_type = int64_t;
    using mapped_type = int64_t;
    using value_type = std::pair<int64_t, int64_t>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    Connection_IdMap() = default;
    // As a std::map made from the list: of a repeated key the first pair stands.
    Connection_IdMap(std::initializer_list<value_type> list);
    Connection_IdMap& operator=(std::initializer_list<value_type> list);

    // Replaces the contents by these pairs, taken in order as map[key] = value would.
    void assign_last(std::vector<value_type> pairs);

    const_iterator begin() const { return m_pairs.begin(); }
    const_iterator end() const { return m_pairs.end(); }
    const_iterator find(int64_t key) const;
    // As find(key), looked at `hint` first: a walk over keys in increasing order passes the
    // pair after the last one found and skips the halving.
    const_iterator find(int64_t key, const_iterator hint) const
    {
        return hint != end() && hint->first == key ? hint : find(key);
    }
    size_t count(int64_t key) const { return find(key) == end() ? 0 : 1; }
    // The value of the key; std::out_of_range when it is not mapped.
    const int64_t& at(int64_t key) const;
    // The key's value, made 0 when it was not mapped.
    int64_t& operator[](int64_t key);
    size_t erase(int64_t key);
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    void clear() { m_pairs.clear(); }

    bool operator==(const Connection_IdMap& other) const { return m_pairs == other.m_pairs; }
    bool operator==(const std::map<int64_t, int64_t>& other) const;

private:
    std::vector<value_type> m_pairs;
};

// The parent rows by line, point and point index: one open-addressed array, at most two thirds
// full. Of a triple put twice the later row stands; rows are never negative (none is kept).
class Connection_PointIndex {
public:
    void clear();
    // Empty, its array freed.
    void release();
    void reserve(size_t count);
    void put(int64_t line, int64_t point, int64_t index, int64_t row);
    // The row of the triple, or null.
    const int64_t* find(int64_t line, int64_t point, int64_t index) const;
    // Asks for the line where a look-up of the triple starts, a few look-ups ahead: the slots
    // are scattered and the joins' time went on waiting for them.
    void prefetch(int64_t line, int64_t point, int64_t index) const;
    size_t size() const { return m_count; }

private:
    struct Slot {
        int64_t line = 0;
        int64_t point = 0;
        int64_t index = 0;
        // Below 0 for a free slot.
        int64_t row = -1;
    };
    size_t slotOf(int64_t line, int64_t point, int64_t index) const;
    void grow(size_t slots);

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// Joins a dataset's shot or station table (the child) to the merge's table (the parent) by line,
// point and point index, the child's lines shifted first. Matching points share one parent row;
// other child points become new parent rows with new IDs. The ID maps it leaves behind translate
// dataset IDs into merge rows and IDs; they are only read once the constructor has run. They
// are gathered while the child's rows are walked and sorted once at the end (Connection_IdMap);
// the result is the one of setting them one by one in an ordered map.
class Program_Connection_Table {
public:
    Program_Connection_Table(std::shared_ptr<Table> parent, std::shared_ptr<Table> child, int32_t lineShift);
    Program_Connection_Table(std::shared_ptr<Table> parent, std::shared_ptr<Table> child);
    // A dry run: only the position conflicts are looked for (merge_test).
    Program_Connection_Table(std::shared_ptr<Table> parent, std::shared_ptr<Table> child, int32_t lineShift,
                             bool test);
    ~Program_Connection_Table();

    Program_Connection_Table(const Program_Connection_Table&) = delete;
    Program_Connection_Table& operator=(const Program_Connection_Table&) = delete;

    static std::shared_ptr<Program_Connection_Table> instance(std::shared_ptr<Table> parent,
                                                              std::shared_ptr<Table> child, int32_t lineShift);

    void merge(const std::shared_ptr<Table>& parent, const std::shared_ptr<Table>& child, int64_t lineShift);
    void merge_test(const std::shared_ptr<Table>& parent, const std::shared_ptr<Table>& child, int64_t lineShift);
    void prepParentLPI(const std::shared_ptr<Table>& parent);
    // A fresh "Conflicts" table with its four columns.
    void prepConflicts();
    // One conflicts row: a matched point and the distance between its two positions.
    void conflict_add(int64_t line, int64_t point, int64_t index, double dx, double dy);
    void checkStuff(const std::shared_ptr<Table>& parent);

    // The dataset ID of a merge ID; -9999 (reported) when it is not mapped.
    int64_t childFromParent(long parentID);
    void convertID_ChildToParent(const std::shared_ptr<Gather>& gather);
    // Returns the number of rows whose ID is not mapped (they keep their dataset ID).
    int64_t convertID_ChildToParent(const std::shared_ptr<Table>& table);
    void convertID_ChildToParent(const std::shared_ptr<ShotStationStackManager>& manager);

    static constexpr int64_t MaxTestConflicts = 10000;

    std::recursive_mutex m_mutex;
    int64_t m_next_id = 1000;
    std::shared_ptr<Table> m_child;
    std::string m_table_name;
    int64_t m_line_shift = 0;
    Connection_PointIndex m_parent_lpi;
    Connection_IdMap m_child_to_row;
    Connection_IdMap m_parent_to_child;
    Connection_IdMap m_child_to_parent;
    bool m_test = false;
    std::shared_ptr<Table> m_conflicts;
    // The parent row the join gave each child row (-1 when none), for the check that follows;
    // like the point index, emptied once the check is done.
    std::vector<int64_t> m_join_rows;
    int64_t m_colConflictLine = -1;
    int64_t m_colConflictPoint = -1;
    int64_t m_colConflictIndex = -1;
    int64_t m_colConflictError = -1;
};

} // namespace Velmora
