#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/IColumn.h"

#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The table's exchange with gathers, beside the gather it names.

namespace Velmora {

// ---- exchange with gathers ------------------------------------------------------------------------

namespace {

// Columns that the exchange leaves out when the caller keeps the gather's own geometry. Compared
// exactly: "easting" is an ordinary column.
bool isGeometryColumn(const std::string& name)
{
    static const std::set<std::string> names = {WG::Easting,    WG::Northing, WG::Elevation,
                                                 WG::LineNumber, WG::PointNumber, WG::PointIndex,
                                                 WG::Uphole,     WG::Depth,    WG::WaterDepth};
    return names.count(name) != 0;
}

// Copies one column into one header slot of the matched traces, by the column's own type: int32
// and int64 keep their type, every other type goes in as double (text through the column's own
// conversion).
void copyColumnToTraces(IColumn& column, int32_t type, int32_t slot, const std::vector<std::shared_ptr<Trace>>& traces)
{
    for (const auto& trace : traces) {
        const uint64_t row = static_cast<uint64_t>(trace->TempTableRow);
        if (type == DataType::Int32)
            trace->putHeader_Int32(slot, column.getInt32(row));
        else if (type == DataType::Int64)
            trace->putHeader_Int64(slot, column.getInt64(row));
        else
            trace->putHeader_Double(slot, column.getDouble(row));
    }
}

// The slot of the ID header through which the rows are matched to traces, or -1 when the gather
// (on the given side) or the table lacks the ID; who names the caller in the reports.
int32_t matchingIdSlot(const Table& table, GatherDictionary& dictionary, const std::string& side,
                       const std::string& idName, const std::string& who, bool report)
{
    if (!dictionary.exists(side, idName)) {
        if (report)
            std::cout << who << " no gather colNameID " << idName << std::endl;
        return -1;
    }
    if (!table.column_exists(idName)) {
        if (report)
            std::cout << who << " no table colNameID " << idName << std::endl;
        return -1;
    }
    return dictionary.index(side, idName, DataType::Int32);
}

// The traces in use whose ID header finds a row, each with TempTableRow set to its row (Missing
// on the others); unmatched hears the ID of each trace left out.
template <typename Unmatched>
std::vector<std::shared_ptr<Trace>> matchTraces(Gather& gather, int32_t idSlot,
                                                const std::map<int64_t, uint64_t>& rows, Unmatched unmatched)
{
    const int traceCount = gather.traceCount();
    std::vector<std::shared_ptr<Trace>> matched;
    matched.reserve(static_cast<size_t>(traceCount));
    for (int i = 0; i < traceCount; ++i) {
        auto trace = gather.getTrace(i, false);
        trace->TempTableRow = Gather::Missing;
        const int64_t id = trace->getHeader_Int64(idSlot);
        const auto found = rows.find(id);
        if (found == rows.end()) {
            unmatched(id);
            continue;
        }
        trace->TempTableRow = static_cast<int64_t>(found->second);
        matched.push_back(trace);
    }
    return matched;
}

void printTotals(ElapsedTimer& timer, const std::string& who, size_t columns, int traces)
{
    timer.milli(who + " c", true);
    std::cout << who << "  " << " total " << 0 << " column_count() " << columns << " gather->traceCount() "
              << traces << std::endl;
}

} // namespace

void Table::updateGather(std::shared_ptr<Gather> gather, bool geometry, bool report, bool timing)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather || gather->traceCount() <= 0)
        return;

    ElapsedTimer timer;
    const std::string idName = m_name + "ID";
    GatherDictionary& dictionary = *gather->m_dictionary;
    const int32_t idSlot = matchingIdSlot(*this, dictionary, m_name, idName, "Table::updateGather", report);
    if (idSlot < 0)
        return;
    if (m_mapID.size() != m_rowCount)
        prepMapID();
    if (timing)
        timer.milli("Table::updateGather a", true);

    // Each trace's row is found once; the columns are then copied over the matched traces.
    const auto matched = matchTraces(*gather, idSlot, m_mapID, [this](int64_t id) {
        std::cout << "Table::updateGather ERROR trace->TempTableRow " << m_name << " " << id << std::endl;
    });
    if (timing)
        timer.milli("Table::updateGather b", true);

    for (size_t c = 0; c < m_columns.size(); ++c) {
        IColumn& column = *m_columns[c];
        const int32_t type = column.dataType();
        const std::string& name = column.m_name;
        if (!geometry && isGeometryColumn(name))
            continue;
        if (timing)
            timer.milli("Table::updateGather col " + name, true);
        // Resolved once per column, not once per cell.
        const int32_t slot = dictionary.index(m_name, name, type);
        copyColumnToTraces(column, type, slot, matched);
    }
    if (timing)
        printTotals(timer, "Table::updateGather", m_columns.size(), gather->traceCount());
}

void Table::update_gather_lower_case(std::shared_ptr<Gather> gather, bool /*geometry*/, bool report, bool timing)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather || gather->traceCount() <= 0)
        return;

    ElapsedTimer timer;
    const std::string idName = m_name + "ID";
    GatherDictionary& dictionary = *gather->m_dictionary;
    // Matched through the trace table's copy of the ID.
    const int32_t idSlot =
        matchingIdSlot(*this, dictionary, WG::Trace, idName, "Table::update_gather_lower_case", report);
    if (idSlot < 0)
        return;

    // A map of its own, row by row: of a repeated ID the later row stands, without a report.
    IColumn& idColumn = *m_columns[static_cast<size_t>(column_indexIfValid(idName, -1))];
    std::map<int64_t, uint64_t> rows;
    for (uint64_t r = 0; r < m_rowCount; ++r)
        rows[idColumn.getInt64(r)] = r;
    if (timing)
        timer.milli("Table::update_gather_lower_case a", true);

    const auto matched = matchTraces(*gather, idSlot, rows, [](int64_t) {});
    if (timing)
        timer.milli("Table::update_gather_lower_case b", true);

    for (size_t c = 0; c < m_columns.size(); ++c) {
        IColumn& column = *m_columns[c];
        const int32_t type = column.dataType();
        const int32_t slot = dictionary.index(m_name, column.m_name, type);
        copyColumnToTraces(column, type, slot, matched);
    }
    if (timing)
        printTotals(timer, "Table::update_gather_lower_case", m_columns.size(), gather->traceCount());
}

} // namespace Velmora
