/*
 * Builds a geometry table from the trace headers of gathers, with one row per distinct combination
 * of line, point number and point index. Registering a gather finds or creates the rows and writes
 * their IDs into the traces; a later pass reads these IDs back to count the fold and widen the
 * offset range of the row. A gather therefore has to be registered before it is counted. The
 * table, the key map and the index from ID to row describe the same rows and are reset together. A
 * small helper at the end stores positions as runs of consecutive numbers.
 */
#include "Seismic/GeometryExtraction.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velmora {

namespace {

const char* const kSource = "Shared/geometryextraction";

} // namespace

// The ID column takes its name from the table, so "Shot" gives "ShotID". Both names must be set
// before clear runs, because it builds the table from them.
GeometryExtraction::GeometryExtraction(const std::string& table)
    : m_tableName(table), m_idColumnName(table + "ID")
{
    clear();
}

GeometryExtraction::~GeometryExtraction() = default;

std::shared_ptr<GeometryExtraction> GeometryExtraction::instance(const std::string& table)
{
    return std::make_shared<GeometryExtraction>(table);
}

// Starts an empty table and looks up the column numbers again, since they belong to the new table.
// IDs start over at FirstID, so IDs written into gathers before a clear no longer belong to the
// rows they meant.
void GeometryExtraction::clear()
{
    m_table = Table::instance(m_tableName, 0);
    m_colID = static_cast<int32_t>(m_table->column_index(m_idColumnName, DataType::Int64));
    m_colLineNumber = static_cast<int32_t>(m_table->column_index(WG::LineNumber, DataType::Int64));
    m_colPointNumber = static_cast<int32_t>(m_table->column_index(WG::PointNumber, DataType::Int64));
    m_colPointIndex = static_cast<int32_t>(m_table->column_index(WG::PointIndex, DataType::Int64));
    m_colFold = static_cast<int32_t>(m_table->column_index(WG::Fold, DataType::Int64));
    m_colMinOffset = static_cast<int32_t>(m_table->column_index(WG::MinOffset, DataType::FloatIEEE));
    m_colMaxOffset = static_cast<int32_t>(m_table->column_index(WG::MaxOffset, DataType::FloatIEEE));
    m_keyMap = std::make_shared<Map_Cascade_3>();
    // Has to be emptied with the table: an old entry would point to a row that the new table does
    // not have.
    m_idIndex.clear();
    m_nextID = FirstID;
}

bool GeometryExtraction::isFixedColumn(const std::string& name) const
{
    // The table finds columns without regard to case, so a header "fold" is the Fold column.
    for (const std::string* fixed : {&m_idColumnName, &WG::LineNumber, &WG::PointNumber, &WG::PointIndex,
                                     &WG::Fold, &WG::MinOffset, &WG::MaxOffset}) {
        if (Tools_Strings::compareIgnoreCase(name, *fixed))
            return true;
    }
    return false;
}

// Gives the traces of a gather the ID of their table row, adding a row for each key not seen
// before. Only the rows and IDs are made here; fold and offsets stay at their start values until
// one of the statistics methods runs. A gather without a point number for this table is left
// untouched.
void GeometryExtraction::addGather(const std::shared_ptr<Gather>& gather, bool verbose)
{
    if (!gather)
        return;
    auto& dictionary = gather->m_dictionary;
    const int32_t slotPoint = dictionary->index_if_exists(m_tableName, WG::PointNumber);
    if (slotPoint < 0)
        return;

    if (verbose)
        std::printf("GeometryExtraction::addGather ENTER %s traces %d rows %llu\n", m_tableName.c_str(),
                    gather->traceCount(), static_cast<unsigned long long>(m_table->row_count()));

    // The ID goes into two header columns, one under Trace and one under this table. The
    // statistics methods read the second.
    const int32_t slotTraceID = dictionary->index(WG::Trace, m_idColumnName, DataType::Int64);
    const int32_t slotTableID = dictionary->index(m_tableName, m_idColumnName, DataType::Int64);
    // Line and point index are optional, so their slots may be negative; the loop then uses 1 in
    // their place.
    const int32_t slotLine = dictionary->index_if_exists(m_tableName, WG::LineNumber);
    const int32_t slotIndex = dictionary->index_if_exists(m_tableName, WG::PointIndex);

    // The further header words of this table travel with each new row. The fixed columns are
    // left out: a gather that once received a geometry table carries its Fold and offsets,
    // which would otherwise seed the new counts.
    std::vector<std::shared_ptr<GatherDictionaryEntry>> extras;
    for (const auto& entry : dictionary->tableEntryList(m_tableName)) {
        if (entry && !isFixedColumn(entry->m_columnName))
            extras.push_back(entry);
    }

    // The key of the trace before and its ID: the traces of a gather share their shot (or
    // station), so most keys are the last one again and need no lookup.
    bool haveLast = false;
    int64_t lastLine = 0, lastPoint = 0, lastIndex = 0, lastID = 0;
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        // With only a point number of 1207 the key becomes (1, 1207, 1), so such traces still
        // share one row.
        const int64_t line = slotLine >= 0 ? trace->getHeader_Int64(slotLine) : 1;
        const int64_t point = trace->getHeader_Int64(slotPoint);
        const int64_t index = slotIndex >= 0 ? trace->getHeader_Int64(slotIndex) : 1;

        int64_t id = 0;
        const int64_t* known = nullptr;
        bool sound = true;
        if (haveLast && line == lastLine && point == lastPoint && index == lastIndex) {
            id = lastID;
        } else if ((known = m_keyMap->find(line, point, index)) != nullptr) {
            id = *known;
            // A key and its row are registered together, so a known ID without a row means that
            // the two maps no longer agree.
            if (m_idIndex.find(static_cast<int32_t>(id)) == m_idIndex.end()) {
                // Reported for every trace of that key, as before: not taken as the last key.
                Errors::handle("Map id bad???", __LINE__, kSource);
                sound = false;
            }
        } else {
            if (verbose)
                std::printf("GeometryExtraction::addGather NEW ROW\n");
            const int64_t row = m_table->row_add();
            id = m_nextID;
            // IDs count from FirstID and are not row numbers, so countTrace needs this index to
            // get from one to the other.
            m_idIndex[m_nextID] = static_cast<int32_t>(row);
            m_table->putInt64(row, m_colID, id);
            m_table->putInt64(row, m_colLineNumber, line);
            m_table->putInt64(row, m_colPointNumber, point);
            m_table->putInt64(row, m_colPointIndex, index);
            // Start values for countTrace: the fold counts up from 0, the minimum offset comes
            // down from NewRowMinOffset and the maximum rises from 0. A row whose traces are never
            // counted with an offset keeps both offset values.
            m_table->putInt64(row, m_colFold, 0);
            m_table->putFloat(row, m_colMinOffset, static_cast<float>(NewRowMinOffset));
            m_table->putFloat(row, m_colMaxOffset, 0.0f);
            for (const auto& entry : extras) {
                // The extra columns are filled from the first trace that brings a new key. Later
                // traces with the same key do not change them, even if their headers differ.
                const int64_t col = m_table->column_index(entry->m_columnName, entry->m_dataType);
                if (entry->m_dataType == DataType::Int32)
                    m_table->putInt32(row, col, trace->getHeader_Int32(entry->m_index));
                else if (entry->m_dataType == DataType::Int64)
                    m_table->putInt64(row, col, trace->getHeader_Int64(entry->m_index));
                else
                    m_table->putDouble(row, col, trace->getHeader_Double(entry->m_index));
            }
            m_keyMap->put(line, point, index, m_nextID);
            if (verbose)
                std::printf("GeometryExtraction::addGather added row, set map %lld m_nextID %d m_idColumnName %s"
                            " line %lld point %lld index %lld\n",
                            static_cast<long long>(row), m_nextID, m_idColumnName.c_str(),
                            static_cast<long long>(line), static_cast<long long>(point),
                            static_cast<long long>(index));
            // Advanced only after the row, the index and the key map have all taken the current
            // value.
            ++m_nextID;
        }
        haveLast = sound;
        lastLine = line;
        lastPoint = point;
        lastIndex = index;
        lastID = id;

        trace->putHeader_Int64(slotTraceID, id);
        trace->putHeader_Int64(slotTableID, id);
        if (verbose && i < 10)
            std::printf("GeometryExtraction::addGather, set header: trace %d id %lld\n", i,
                        static_cast<long long>(id));
    }
}

// Adds the traces of a registered gather to the fold and offset range of their rows, with offsets
// taken from the Trace header. The first unknown ID ends the call, while the traces before it stay
// counted. Counting the same gather twice doubles its share of the fold.
void GeometryExtraction::updateStatistics(const std::shared_ptr<Gather>& gather)
{
    if (!gather)
        return;
    auto& dictionary = gather->m_dictionary;
    const int32_t slotID = dictionary->index_if_exists(m_tableName, m_idColumnName);
    if (slotID < 0)
        return;
    const int32_t slotOffset = dictionary->index_if_exists(WG::Trace, WG::Offset);

    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        // Without an offset column 0 is used, and it enters the minimum and maximum like any other
        // offset.
        const double offset = slotOffset >= 0 ? trace->getHeader_Double(slotOffset) : 0.0;
        if (!countTrace(trace->getHeader_Int32(slotID), offset, true))
            return;
    }
}

// Adds one trace to its row. An unknown ID is reported and returns false, which updateStatistics
// takes as the sign to stop.
bool GeometryExtraction::countTrace(int32_t id, double offset, bool withOffset)
{
    const auto found = m_idIndex.find(id);
    if (found == m_idIndex.end()) {
        Errors::handle("Bad id", __LINE__, kSource);
        return false;
    }
    const size_t row = static_cast<size_t>(found->second);
    m_table->putInt64(row, m_colFold, m_table->getInt64(row, m_colFold) + 1);
    // When the caller has no real offset only the fold grows, so a made-up 0 does not pull the
    // minimum down.
    if (!withOffset)
        return true;
    const double maxOffset = m_table->getFloat(row, m_colMaxOffset);
    const double minOffset = m_table->getFloat(row, m_colMinOffset);
    // For a row with minimum 250 and maximum 900, an offset of 1200 raises the maximum to 1200 and
    // one of 100 lowers the minimum to 100. The maximum starts at 0, so negative offsets never
    // change it.
    m_table->putFloat(row, m_colMaxOffset, static_cast<float>(std::max(maxOffset, offset)));
    m_table->putFloat(row, m_colMinOffset, static_cast<float>(std::min(minOffset, offset)));
    return true;
}

// Counts like updateStatistics but works out the offsets from the shot and station coordinates.
// Both methods raise the fold, so a gather should go through only one of them. The trace list is
// walked directly without taking the gather's lock, so the caller must make sure that no one
// changes it meanwhile.
void GeometryExtraction::updateStatisticsFromPositions(const Gather& gather)
{
    const auto& dictionary = gather.m_dictionary;
    if (!dictionary)
        return;
    // Only a gather addGather registered carries this table's IDs.
    const int32_t slotID = dictionary->index_if_exists(m_tableName, m_idColumnName);
    // The point number is the column addGather insists on, so a gather without it was skipped
    // there and is skipped here too.
    if (slotID < 0 || dictionary->index_if_exists(m_tableName, WG::PointNumber) < 0)
        return;
    const int32_t sx = dictionary->index_if_exists(WG::Shot, WG::Easting);
    const int32_t sy = dictionary->index_if_exists(WG::Shot, WG::Northing);
    const int32_t rx = dictionary->index_if_exists(WG::Station, WG::Easting);
    const int32_t ry = dictionary->index_if_exists(WG::Station, WG::Northing);
    // One missing coordinate column is enough to do without offsets; the traces then count only
    // towards the fold.
    const bool positions = sx >= 0 && sy >= 0 && rx >= 0 && ry >= 0;
    const auto count = static_cast<int>(gather.m_traceList.size());
    for (int i = 0; i < count; ++i) {
        Trace* trace = gather.m_traceList[static_cast<size_t>(i)].get();
        if (!trace)
            continue;
        double offset = 0;
        if (positions) {
            const double dx = trace->getHeader_Double(rx) - trace->getHeader_Double(sx);
            const double dy = trace->getHeader_Double(ry) - trace->getHeader_Double(sy);
            // The small term keeps the result above 0: a shot and station at the same place give
            // 0.01, while differences of 300 and 400 still give practically 500.
            offset = std::sqrt(dx * dx + dy * dy + 0.0001);
        }
        // An ID this table never gave (a trace addGather could not register) is left out
        // silently: the builder meets it once per trace.
        const int32_t id = trace->getHeader_Int32(slotID);
        // Tested before the call because countTrace would report an unknown ID.
        if (m_idIndex.count(id))
            countTrace(id, offset, positions);
    }
}

// ---- GeomExtract_Lookup -------------------------------------------------------------------------

GeomExtract_Lookup::GeomExtract_Lookup(int32_t id, int64_t position) : m_id(id)
{
    // The first position starts a run of length 1, which append can then extend.
    m_list.emplace_back(position, 1);
}

// Extends the last run if the position follows directly on it, otherwise starts a new one.
// Positions 10, 11, 12 and 40 become a run of 3 from 10 and a run of 1 from 40. Only the last run
// is looked at, so positions should come in rising order to stay compact; a repeated position
// starts a run of its own.
void GeomExtract_Lookup::append(int64_t position)
{
    if (!m_list.empty()) {
        auto& last = m_list.back();
        if (position == last.m_position + last.m_length) {
            ++last.m_length;
            return;
        }
    }
    m_list.emplace_back(position, 1);
}

// Adds up the run lengths, which gives the number of positions taken in, repeated ones included.
// The runs 10 to 12 and 40 give 4.
int64_t GeomExtract_Lookup::total() const
{
    int64_t sum = 0;
    for (const auto& entry : m_list)
        sum += entry.m_length;
    return sum;
}

} // namespace Velmora
