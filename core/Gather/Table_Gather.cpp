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

// One column of the exchange: where it goes in the traces and how its cells are read.
struct ColumnSlot {
    IColumn* column;
    int32_t type;
    int32_t slot;
};

// Copies the columns' cells of one row into their header slots of the trace, by each column's
// own type: int32 and int64 keep their type, every other type goes in as double (text through the
// column's own conversion).
void copyRowToTrace(const std::vector<ColumnSlot>& columns, uint64_t row, Trace& trace)
{
    for (const ColumnSlot& c : columns) {
        if (c.type == DataType::Int32)
            trace.putHeader_Int32(c.slot, c.column->getInt32(row));
        else if (c.type == DataType::Int64)
            trace.putHeader_Int64(c.slot, c.column->getInt64(row));
        else
            trace.putHeader_Double(c.slot, c.column->getDouble(row));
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

// Each trace in use whose ID header finds a row gets TempTableRow set to its row (Missing on the
// others) and the columns copied in, trace by trace while its header row is in cache: every trace
// hears the same puts in the same order as column after column would give it. unmatched hears the
// ID of each trace left out.
template <typename Rows, typename Unmatched>
void matchAndCopy(Gather& gather, int32_t idSlot, const Rows& rows,
                  const std::vector<ColumnSlot>& columns, Unmatched unmatched)
{
    const int traceCount = gather.traceCount();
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
        copyRowToTrace(columns, found->second, *trace);
    }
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

    // Slots resolved once per column, in column order, before any trace is touched; the timing
    // lines keep the order of the steps they always named.
    if (timing)
        timer.milli("Table::updateGather b", true);
    std::vector<ColumnSlot> columns;
    columns.reserve(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        IColumn& column = *m_columns[c];
        const int32_t type = column.dataType();
        if (!geometry && isGeometryColumn(column.m_name))
            continue;
        if (timing)
            timer.milli("Table::updateGather col " + column.m_name, true);
        columns.push_back({&column, type, dictionary.index(m_name, column.m_name, type)});
    }

    // Each trace's row is found once and its columns copied at once.
    matchAndCopy(*gather, idSlot, m_mapID, columns, [this](int64_t id) {
        std::cout << "Table::updateGather ERROR trace->TempTableRow " << m_name << " " << id << std::endl;
    });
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

    if (timing)
        timer.milli("Table::update_gather_lower_case b", true);
    std::vector<ColumnSlot> columns;
    columns.reserve(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        IColumn& column = *m_columns[c];
        const int32_t type = column.dataType();
        columns.push_back({&column, type, dictionary.index(m_name, column.m_name, type)});
    }
    matchAndCopy(*gather, idSlot, rows, columns, [](int64_t) {});
    if (timing)
        printTotals(timer, "Table::update_gather_lower_case", m_columns.size(), gather->traceCount());
}

} // namespace Velmora
