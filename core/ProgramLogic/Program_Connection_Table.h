#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Gather;
class Map_Cascade_3;
class ShotStationStackManager;
class Table;

// Joins a dataset's shot or station table (the child) to the merge's table (the parent) by line,
// point and point index, the child's lines shifted first. Matching points share one parent row;
// other child points become new parent rows with new IDs. The ID maps it leaves behind translate
// dataset IDs into merge rows and IDs; they are only read once the constructor has run.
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
    std::shared_ptr<Map_Cascade_3> m_parent_lpi;
    std::map<int64_t, int64_t> m_child_to_row;
    std::map<int64_t, int64_t> m_parent_to_child;
    std::map<int64_t, int64_t> m_child_to_parent;
    bool m_test = false;
    std::shared_ptr<Table> m_conflicts;
    int64_t m_colConflictLine = -1;
    int64_t m_colConflictPoint = -1;
    int64_t m_colConflictIndex = -1;
    int64_t m_colConflictError = -1;
};

} // namespace Velmora
