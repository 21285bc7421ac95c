#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class Map_Cascade_3;
class Table;

// Builds the shot or the station geometry of a survey while its traces are imported: one row
// per distinct (line, point, index) with an ID from 1000 upward in order of first appearance,
// written back into every trace, plus fold and offset range once the offsets are known.
// No lock: one thread uses an extractor at a time. Callers read the members directly.
class GeometryExtraction {
public:
    explicit GeometryExtraction(const std::string& table);
    ~GeometryExtraction();

    GeometryExtraction(const GeometryExtraction&) = delete;
    GeometryExtraction& operator=(const GeometryExtraction&) = delete;

    static std::shared_ptr<GeometryExtraction> instance(const std::string& table);

    // A new empty geometry table with its seven fixed columns, a new key map, IDs from 1000.
    void clear();
    // Registers every trace's (line, point, index) and writes the IDs into the traces.
    void addGather(const std::shared_ptr<Gather>& gather, bool verbose);
    // Adds every trace to the fold and offset range of its row.
    void updateStatistics(const std::shared_ptr<Gather>& gather);
    // The same with each trace's offset worked out from its shot and station positions as the
    // gathers' offsets are (horizontal, 0.01 at a shot on its station), written nowhere in the
    // gather: for a builder whose stored trace records must keep their headers. A gather without
    // those positions adds its fold alone.
    void updateStatisticsFromPositions(const Gather& gather);

    static constexpr int32_t FirstID = 1000;
    static constexpr double NewRowMinOffset = 1000000.0;

    std::string m_tableName;
    std::string m_idColumnName;
    std::shared_ptr<Table> m_table;
    // (line, point, index) -> ID.
    std::shared_ptr<Map_Cascade_3> m_keyMap;
    int32_t m_nextID = FirstID;

    // Column positions of the fixed columns.
    int32_t m_colID = -9999;
    int32_t m_colLineNumber = -9999;
    int32_t m_colPointNumber = -9999;
    int32_t m_colPointIndex = -9999;
    int32_t m_colFold = -9999;
    int32_t m_colMinOffset = -9999;
    int32_t m_colMaxOffset = -9999;

    // ID -> row of the geometry table.
    std::map<int32_t, int32_t> m_idIndex;

private:
    bool isFixedColumn(const std::string& name) const;
    // One trace of the row with that ID; false (reported) when no row has it.
    bool countTrace(int32_t id, double offset, bool withOffset);
};

// One run of consecutive positions: the first position and the number of positions.
class GeomExtract_LookupEntry {
public:
    GeomExtract_LookupEntry(int64_t position, int64_t length) : m_position(position), m_length(length) {}

    int64_t m_position = 0;
    int64_t m_length = 0;
};

// A run-length list of the positions that carry one ID.
class GeomExtract_Lookup {
public:
    GeomExtract_Lookup(int32_t id, int64_t position);

    // Lengthens the last run when the position follows it, else opens a new run.
    void append(int64_t position);
    // The number of positions held.
    int64_t total() const;

    int32_t m_id = 0;
    std::vector<GeomExtract_LookupEntry> m_list;
};

} // namespace Velmora
