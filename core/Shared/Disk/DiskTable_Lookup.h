#pragma once

#include "Shared/Tables/Table_IdMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;

// The rows of one ID column as runs: ID to first row and ID to row count. A lookup is either
// complete (every ID occupies one run of consecutive rows) or empty, never partial: an ID met
// again after other IDs empties it for good, and its readers then scan the table instead.
// Both halves are sorted (ID, value) arrays read as ordered maps: a lookup read from its file
// takes one allocation per half, filled in stored order, since every table a merge opens reads
// two of them.
class DiskTable_Lookup {
public:
    using Runs = Table_IdMapOf<int64_t>;

    DiskTable_Lookup() = default;

    void add(int64_t id, int64_t row);
    // What add(ids[i], firstRow + i) for every i does, in ID order whatever order the IDs come
    // in (one add of an ID below the last moves every entry after it). The line add would print
    // is handed back in `line` instead, with the row it was met at as the result; -1 when none.
    int64_t addRows(const std::vector<int64_t>& ids, int64_t firstRow, std::string& line);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    void unserialize(const std::shared_ptr<Buffer>& buffer);
    void read(const std::string& path);
    void save(const std::string& path) const;

    // The run of an ID; false when the lookup does not know it.
    bool find(int64_t id, int64_t& firstRow, int64_t& count) const;
    // Whether every run lies inside rows 0 .. rows - 1.
    bool runsWithin(int64_t rows) const;
    // Empties the lookup for good, as an ID met out of its run does.
    void drop();

    static constexpr int32_t Magic = 1893773;
    static constexpr int32_t Version = 1000;

    Runs m_firstRow;
    Runs m_rowCount;
    bool m_contiguous = true;

private:
    // The run the last add extended, so that the next row of the same ID costs no search. Any
    // insertion moves the entries, but every add that inserts sets it anew.
    // add, the line it prints handed back: true when the row broke the lookup.
    bool addOne(int64_t id, int64_t row, std::string& line);
    // The line add prints when an ID is met out of its run.
    static std::string brokenRunLine(int64_t id, int64_t first, int64_t count, int64_t row);

    int64_t* m_lastCount = nullptr;
    int64_t m_lastId = 0;
    int64_t m_lastFirst = 0;
};

} // namespace Velmora
