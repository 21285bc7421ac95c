#pragma once

#include "Shared/Tables/Table_IdMap.h"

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

// An ID map of a connection, built at once from pairs in the order they were set
// (assign_stored), the last of a repeated key standing as after map[key] = value: a merge opens a
// map per dataset and table, each as long as the table.
using Connection_IdMap = Table_IdMapOf<int64_t>;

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
