// Header writing, information lines, tables, kill flags and grid positions of Tools_Gather.

#include "Gather/Tools_Gather.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <set>

namespace Velmora {

namespace {

// Calls fn(index, trace) for every trace in use, in gather order.
template <typename Fn>
void eachTrace(Gather& gather, Fn fn)
{
    // The count is read once, so fn must not add, remove or reorder traces.
    const int count = gather.traceCount();
    for (int n = 0; n < count; ++n)
        fn(n, gather.getTrace(n, false));
}

// Asks without requesting a slot. The copying and merging methods call it before index(), so that
// a gather without the source column is left as it was.
bool has(Gather& gather, const std::string& table, const std::string& column)
{
    return gather.m_dictionary->exists(table, column);
}

} // namespace

// ---- header writing and arithmetic ------------------------------------------------------------

void Tools_Gather::setHeader_Double(std::shared_ptr<Gather> gather, const std::string& table,
                                    const std::string& column, double value)
{
    if (!gather)
        return;
    // The slot is resolved once per call and then used for all traces, as slots belong to the
    // gather's dictionary and not to a single trace. The type asked for here has to match the put
    // call below.
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) { t->putHeader_Double(slot, value); });
}

void Tools_Gather::setHeader_Int64(std::shared_ptr<Gather> gather, const std::string& table,
                                   const std::string& column, int64_t value)
{
    if (!gather)
        return;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Int64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) { t->putHeader_Int64(slot, value); });
}

void Tools_Gather::setHeader_Int(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                                 int32_t value)
{
    if (!gather)
        return;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Int32);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) { t->putHeader_Int32(slot, value); });
}

void Tools_Gather::copyHeader_Int64(std::shared_ptr<Gather> gather, const std::string& fromTable,
                                    const std::string& fromColumn, const std::string& toTable,
                                    const std::string& toColumn)
{
    // Without the source column the target is left alone, neither requested nor filled with a
    // default.
    if (!gather || !has(*gather, fromTable, fromColumn))
        return;
    const int32_t from = gather->m_dictionary->index(fromTable, fromColumn, DataType::Int64);
    const int32_t to = gather->m_dictionary->index(toTable, toColumn, DataType::Int64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) { t->putHeader_Int64(to, t->getHeader_Int64(from)); });
}

void Tools_Gather::copyHeader_Float64(std::shared_ptr<Gather> gather, const std::string& fromTable,
                                      const std::string& fromColumn, const std::string& toTable,
                                      const std::string& toColumn)
{
    if (!gather || !has(*gather, fromTable, fromColumn))
        return;
    const int32_t from = gather->m_dictionary->index(fromTable, fromColumn, DataType::Float64);
    const int32_t to = gather->m_dictionary->index(toTable, toColumn, DataType::Float64);
    eachTrace(*gather,
              [&](int, const std::shared_ptr<Trace>& t) { t->putHeader_Double(to, t->getHeader_Double(from)); });
}

void Tools_Gather::copyHeader_Float64(std::shared_ptr<Gather> fromGather, std::shared_ptr<Gather> toGather,
                                      const std::string& table, const std::string& column)
{
    // Traces are paired by position and not by any ID, so both gathers must be in the same order.
    // Equal counts are all that is checked; with different counts nothing is copied.
    if (!fromGather || !toGather || fromGather->traceCount() != toGather->traceCount())
        return;
    const int32_t from = fromGather->m_dictionary->index(table, column, DataType::Float64);
    const int32_t to = toGather->m_dictionary->index(table, column, DataType::Float64);
    eachTrace(*fromGather, [&](int n, const std::shared_ptr<Trace>& t) {
        toGather->getTrace(n, false)->putHeader_Double(to, t->getHeader_Double(from));
    });
}

void Tools_Gather::subtractHeaders(std::shared_ptr<Gather> gather, const std::string& columnA,
                                   const std::string& columnB, const std::string& columnResult)
{
    if (!gather || !has(*gather, "Trace", columnA) || !has(*gather, "Trace", columnB))
        return;
    const int32_t a = gather->m_dictionary->index("Trace", columnA, DataType::Float64);
    const int32_t b = gather->m_dictionary->index("Trace", columnB, DataType::Float64);
    const int32_t r = gather->m_dictionary->index("Trace", columnResult, DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        // Both inputs are read before the result is written, so columnResult may name one of the
        // two input columns.
        t->putHeader_Double(r, t->getHeader_Double(a) - t->getHeader_Double(b));
    });
}

void Tools_Gather::addHeader(std::shared_ptr<Gather> gather, const std::string& table, const std::string& column,
                             double initial, const std::string& table1, const std::string& column1, double factor1,
                             double threshold1, const std::string& table2, const std::string& column2,
                             double factor2, double threshold2)
{
    if (!gather)
        return;
    // Written to all traces first, so a trace that fails a threshold below keeps the initial
    // value. For this reason the output column must not be one of the inputs: its values would be
    // gone before they are read.
    setHeader_Double(gather, table, column, initial);
    const int32_t s1 = gather->m_dictionary->index(table1, column1, DataType::Float64);
    const int32_t s2 = gather->m_dictionary->index(table2, column2, DataType::Float64);
    const int32_t out = gather->m_dictionary->index(table, column, DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const double x1 = t->getHeader_Double(s1);
        const double x2 = t->getHeader_Double(s2);
        // Both values must lie strictly above their thresholds. With thresholds of -9999 and
        // factors 1 and -1, the values 500 and 20 give 480, while a second value of -9999 leaves
        // the initial value in place. A NaN fails the comparison too.
        if (x1 > threshold1 && x2 > threshold2)
            t->putHeader_Double(out, factor2 * x2 + factor1 * x1);
    });
}

// ---- checks and information -------------------------------------------------------------------

bool Tools_Gather::confirmOffset(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return false;
    // An existing column is accepted as it stands and isn't recomputed, so code that moves shots
    // or stations has to call computeOffsetAndAzimuth itself.
    if (has(*gather, "Trace", "Offset"))
        return true;
    computeOffsetAndAzimuth(gather, false);
    // Asked again because the computation returns nothing; the column's presence is the sign that
    // it worked.
    return has(*gather, "Trace", "Offset");
}

bool Tools_Gather::confirmMidpoints(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return false;
    // Both columns are needed; if just one is there, the computation runs as if neither were.
    if (has(*gather, "Trace", "CdpX") && has(*gather, "Trace", "CdpY"))
        return true;
    computeOffsetAndAzimuth(gather, false);
    return has(*gather, "Trace", "CdpX") && has(*gather, "Trace", "CdpY");
}

void Tools_Gather::computeOffsetAndAzimuth(std::shared_ptr<Gather> gather, bool verbose)
{
    if (gather)
        gather->computeOffsetAndAzimuth(verbose);
}

void Tools_Gather::gather_info(std::shared_ptr<Gather> gather, const std::string& label)
{
    if (!gather) {
        Errors::printLine("Tools_Gather::gather_info nullptr - " + label);
        return;
    }
    if (gather->traceCount() == 0) {
        Errors::printLine("Tools_Gather::gather_info no traces - " + label);
        return;
    }
    // The order decides: a gather that passes the check for both tables is reported as a shot,
    // since the first match prints its line and returns.
    for (const char* table : {"Shot", "Station"}) {
        if (!confirSameLPI(gather, table, false))
            continue;
        const std::string idColumn = std::string(table) + "ID";
        const int32_t slot = gather->m_dictionary->index_if_exists(table, idColumn);
        // The ID comes from the first trace alone, and the "same" value printed next to it tells
        // whether it holds for the whole gather. Without an ID column the missing value is
        // printed, cut to 32 bits like any other ID.
        const int64_t id = slot < 0 ? Gather::Missing : gather->getTrace(0, false)->getHeader_Int64(slot);
        const int same = confirmHeaderSame_Int64(gather, table, idColumn, false) ? 1 : 0;
        std::string kind = std::string(table) == "Shot" ? "shot" : "station";
        // IDs print as 32-bit, as this line always has.
        Errors::printLine("Tools_Gather::gather_info " + kind + " --  id " +
                          std::to_string(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id)))) +
                          " n " + std::to_string(gather->traceCount()) + " same " + std::to_string(same) + " -- " +
                          label);
        return;
    }
    Errors::printLine("Tools_Gather::gather_info not shot/station -- " + label);
}

void Tools_Gather::printInfo_Branch(const std::string& label, std::shared_ptr<Gather> gather, int maxLines,
                                    int branch)
{
    if (!gather || !has(*gather, "Trace", "Branch"))
        return;
    const int32_t slot = gather->m_dictionary->index("Trace", "Branch", DataType::Int64);
    int lines = 0;
    const int count = gather->traceCount();
    // The limit counts printed lines and not traces, so the scan goes on past traces of other
    // branches until maxLines have matched. A limit of 0 prints nothing.
    for (int n = 0; n < count && lines < maxLines; ++n) {
        auto t = gather->getTrace(n, false);
        if (t->getHeader_Int64(slot) != branch)
            continue;
        float mn = 0, mx = 0;
        if (t->m_samples) {
            // m_min and m_max are read right after this call, so they describe the current
            // samples. A trace without samples prints 0 for both.
            t->m_samples->computeMinMax();
            mn = t->m_samples->m_min;
            mx = t->m_samples->m_max;
        }
        std::cout << "printInfo_Branch   " << label << branch << "   " << n << " shift = " << t->m_timeShift
                  << " min = " << mn << " max = " << mx << std::endl;
        ++lines;
    }
}

// Counts runs of equal line numbers in gather order, not distinct lines: 5, 5, 6, 5 gives 3. The
// result equals the number of lines only when the traces of each line lie together, as after a
// sort by line.
int32_t Tools_Gather::countReceiverLines(std::shared_ptr<Gather> gather)
{
    if (!gather || gather->traceCount() == 0)
        return 0;
    const int32_t slot = gather->m_dictionary->index("Station", "LineNumber", DataType::Int32);
    // Starts at 1 because the gather has at least one trace here, and that trace opens the first
    // run.
    int32_t runs = 1;
    int32_t previous = gather->getTrace(0, false)->getHeader_Int32(slot);
    eachTrace(*gather, [&](int n, const std::shared_ptr<Trace>& t) {
        const int32_t line = t->getHeader_Int32(slot);
        if (n > 0 && line != previous)
            ++runs;
        previous = line;
    });
    return runs;
}

// ---- tables -----------------------------------------------------------------------------------

std::shared_ptr<Table> Tools_Gather::createTable(std::shared_ptr<Gather> gather, const std::string& tableName)
{
    auto table = Table::instance(tableName);
    if (!gather)
        return table;
    const auto entries = gather->m_dictionary->tableEntryList(tableName);
    // Runs parallel to entries: columns[k] is the table column for entries[k], and the loop below
    // relies on that order.
    std::vector<size_t> columns;
    for (const auto& e : entries)
        columns.push_back(static_cast<size_t>(table->column_index(e->m_columnName, e->m_dataType)));
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const auto row = static_cast<size_t>(table->row_add());
        for (size_t k = 0; k < entries.size(); ++k) {
            // The entry's own index is the slot in the trace header, so no lookup by name is
            // needed for each trace.
            const int32_t slot = entries[k]->m_index;
            // The two integer types are copied as integers, since a 64-bit ID above 2^53 could
            // lose digits in a double. Any other type is read as a double.
            if (entries[k]->m_dataType == DataType::Int32)
                table->putInt32(row, columns[k], t->getHeader_Int32(slot));
            else if (entries[k]->m_dataType == DataType::Int64)
                table->putInt64(row, columns[k], t->getHeader_Int64(slot));
            else
                table->putDouble(row, columns[k], t->getHeader_Double(slot));
        }
    });
    return table;
}

// Lays the samples out with one column per trace and one row per sample number. Columns are named
// by position from "Trace 1", so they follow the gather's current order and not an ID.
std::shared_ptr<Table> Tools_Gather::createDataTable(std::shared_ptr<Gather> gather)
{
    auto table = Table::instance("Trace");
    if (!gather)
        return table;
    const int count = gather->traceCount();
    std::vector<size_t> columns;
    char name[32];
    for (int n = 1; n <= count; ++n) {
        std::snprintf(name, sizeof(name), "Trace %d", n);
        columns.push_back(static_cast<size_t>(table->column_index(name, DataType::Float64)));
    }
    // Has to run before array_polarity() is read below.
    gather->polarity_prep_traces();
    std::vector<std::shared_ptr<Array_Float_1D>> samples;
    // Starts at 1, so the table has a row even if there are no samples at all.
    uint64_t rows = 1;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        samples.push_back(t->array_polarity());
        rows = std::max<uint64_t>(rows, samples.back()->m_length);
    });
    for (uint64_t r = 0; r < rows; ++r) {
        const auto row = static_cast<size_t>(table->row_add());
        // The longest trace sets the number of rows, and all cells get the marker before the
        // samples go in. With traces of 3 and 5 samples there are 5 rows, and the last two cells
        // of the first column keep -999999.
        for (size_t c : columns)
            table->putDouble(row, c, -999999.0);
    }
    // The sample number serves as the row number, which relies on the table having had no rows
    // before the loop above. samples and columns share one order, as both were filled in gather
    // order.
    for (size_t l = 0; l < samples.size(); ++l)
        for (uint64_t m = 0; m < samples[l]->m_length; ++m)
            table->putDouble(static_cast<size_t>(m), columns[l], samples[l]->m_data[m]);
    return table;
}

std::shared_ptr<Table> Tools_Gather::createNewPickTable(std::shared_ptr<Gather> gather, const std::string& pickColumn)
{
    // A missing gather or column gives a table without columns or rows, never null, so callers
    // can't take null as a sign of failure.
    if (!gather || !has(*gather, "Trace", pickColumn) || !has(*gather, "Trace", "ShotID") ||
        !has(*gather, "Trace", "StationID"))
        return Table::instance("Trace");
    const int32_t pick = gather->m_dictionary->index("Trace", pickColumn, DataType::Float64);
    const int32_t shot = gather->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t station = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
    auto table = Table::instance("Trace");
    const auto cPick = static_cast<size_t>(table->column_index(pickColumn, DataType::Float64));
    const auto cShot = static_cast<size_t>(table->column_index("ShotID", DataType::Int64));
    const auto cStation = static_cast<size_t>(table->column_index("StationID", DataType::Int64));
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        // Only traces flagged as modified go into the table. The flag isn't cleared here, so a
        // second call lists the same traces again.
        if (!t->flag_get("PickModified", false))
            return;
        const auto row = static_cast<size_t>(table->row_add());
        table->putInt64(row, cShot, t->getHeader_Int64(shot));
        table->putInt64(row, cStation, t->getHeader_Int64(station));
        table->putDouble(row, cPick, t->getHeader_Double(pick));
    });
    return table;
}

void Tools_Gather::mergePicksFromTable(std::shared_ptr<Gather> gather, std::shared_ptr<Table> table,
                                       const std::string& pickColumn)
{
    if (!gather || !table || !has(*gather, "Trace", pickColumn) || !has(*gather, "Trace", "ShotID") ||
        !has(*gather, "Trace", "StationID"))
        return;
    const int32_t pick = gather->m_dictionary->index("Trace", pickColumn, DataType::Float64);
    const int32_t shot = gather->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t station = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
    const auto cPick = static_cast<size_t>(table->column_index(pickColumn, DataType::Float64));
    const auto cShot = static_cast<size_t>(table->column_index("ShotID", DataType::Int64));
    const auto cStation = static_cast<size_t>(table->column_index("StationID", DataType::Int64));
    // Keyed by shot and station together, because neither alone identifies a pick. If a pair
    // appears in several rows, the last row wins.
    std::map<std::pair<int64_t, int64_t>, double> picks;
    for (uint64_t r = 0; r < table->row_count(); ++r)
        picks[{table->getInt64(r, cShot), table->getInt64(r, cStation)}] = table->getDouble(r, cPick);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const auto found = picks.find({t->getHeader_Int64(shot), t->getHeader_Int64(station)});
        // Traces whose pair isn't in the table keep their present pick. If several traces share a
        // pair, they all receive the same value.
        if (found != picks.end())
            t->putHeader_Double(pick, found->second);
    });
}

void Tools_Gather::applyTimeShift(std::shared_ptr<Gather> gather, std::shared_ptr<Table> table,
                                  const std::string& column)
{
    if (!gather || !table)
        return;
    // The table's name selects the key: a table named "Shot" is matched through "ShotID", read
    // from the Shot headers of each trace. A table whose name fits no such header has no effect.
    const std::string idColumn = table->name() + "ID";
    if (!table->column_exists(idColumn) || !table->column_exists(column) || !has(*gather, table->name(), idColumn))
        return;
    // The ID map must be in place before the lookups below. It is rebuilt when its size differs
    // from the row count, as it does if the map was never made or rows were added since.
    if (table->m_mapID.size() != table->row_count())
        table->prepMapID();
    const auto valueColumn = static_cast<size_t>(table->column_index(column, DataType::Float64));
    const int32_t idSlot = gather->m_dictionary->index(table->name(), idColumn, DataType::Int32);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const int32_t id = t->getHeader_Int32(idSlot);
        // A trace whose ID isn't in the table stays unshifted; the test comes before getRow, so
        // that is called only with known IDs.
        if (table->m_mapID.find(id) == table->m_mapID.end())
            return;
        const int64_t row = table->getRow(id);
        if (row < 0)
            return;
        const double x = table->getDouble(static_cast<size_t>(row), valueColumn);
        // Values of -9999 or less count as missing, and a NaN fails the comparison as well, so
        // neither moves a trace.
        if (x > -9999)
            t->shiftTime0(static_cast<float>(x));
    });
}

// ---- kill flags and lists ---------------------------------------------------------------------

namespace {

// Serves shots and stations alike, as the ID column is the table name followed by "ID". If either
// column is missing, it returns before anything is written.
void setKilled(Gather& gather, const std::string& table, int64_t id, bool killed)
{
    const int32_t idSlot = gather.m_dictionary->index_if_exists(table, table + "ID");
    const int32_t killSlot = gather.m_dictionary->index_if_exists(table, "Killed");
    if (idSlot < 0 || killSlot < 0)
        return;
    eachTrace(gather, [&](int, const std::shared_ptr<Trace>& t) {
        // A shot or station header is repeated on each of its traces, so all traces with this ID
        // must be changed, not just the first.
        if (t->getHeader_Int64(idSlot) == id)
            t->putHeader_Int32(killSlot, killed ? 1 : 0);
    });
    // Runs after the loop, so that it works from the headers as they now stand.
    gather.prepareKilledFlags();
}

// Gives one entry per killed trace, in gather order: a killed shot with 48 traces appears 48
// times. Callers that want distinct IDs have to remove the repeats.
std::vector<int64_t> killedList(Gather& gather, const std::string& table)
{
    std::vector<int64_t> list;
    const int32_t idSlot = gather.m_dictionary->index_if_exists(table, table + "ID");
    const int32_t killSlot = gather.m_dictionary->index_if_exists(table, "Killed");
    if (idSlot < 0 || killSlot < 0)
        return list;
    eachTrace(gather, [&](int, const std::shared_ptr<Trace>& t) {
        if (t->getHeader_Int32(killSlot) != 0)
            list.push_back(t->getHeader_Int64(idSlot));
    });
    gather.prepareKilledFlags();
    return list;
}

} // namespace

void Tools_Gather::set_shot_killed(std::shared_ptr<Gather> gather, int64_t shotID, bool killed)
{
    if (gather)
        setKilled(*gather, "Shot", shotID, killed);
}

void Tools_Gather::set_station_killed(std::shared_ptr<Gather> gather, int64_t stationID, bool killed)
{
    if (gather)
        setKilled(*gather, "Station", stationID, killed);
}

void Tools_Gather::set_traces_killed(std::shared_ptr<Gather> gather, std::vector<std::pair<int64_t, int64_t>>& list,
                                     bool killed)
{
    if (!gather || list.empty())
        return;
    // The set makes the test per trace quick for long lists and drops repeated pairs. The caller's
    // list is only read, although it comes in as a non-const reference.
    const std::set<std::pair<int64_t, int64_t>> wanted(list.begin(), list.end());
    const int32_t connection = gather->m_dictionary->index_if_exists("Trace", "ConnectionID");
    const int32_t counter = gather->m_dictionary->index_if_exists("Trace", "Counter");
    if (connection < 0 || counter < 0)
        return;
    // A trace's own kill, as the trace table's "Killed" fills it: not its shot's, which would
    // count the shot as killed and hide the trace with the killed shots.
    const int32_t killSlot = gather->m_dictionary->index("Trace", "Killed", DataType::Int32);
    int written = 0;
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        // The pair order is connection first, counter second, and the caller's list must be built
        // the same way.
        if (wanted.count({t->getHeader_Int64(connection), t->getHeader_Int64(counter)}) == 0)
            return;
        t->putHeader_Int32(killSlot, killed ? 1 : 0);
        ++written;
    });
    // Reports the traces changed and not the pairs asked for, so 0 means that no trace matched.
    Errors::printLine("Tools_Gather::set_traces_killed " + std::to_string(written));
    gather->prepareKilledFlags();
}

std::vector<int64_t> Tools_Gather::shot_killed_list(std::shared_ptr<Gather> gather)
{
    return gather ? killedList(*gather, "Shot") : std::vector<int64_t>();
}

std::vector<int64_t> Tools_Gather::station_killed_list(std::shared_ptr<Gather> gather)
{
    return gather ? killedList(*gather, "Station") : std::vector<int64_t>();
}

// ---- flags and measures -----------------------------------------------------------------------

void Tools_Gather::set_polygon_flags(std::shared_ptr<Gather> gather, std::shared_ptr<Polygon> polygon)
{
    if (!gather)
        return;
    const char* tables[] = {"Shot", "Station", "Trace"};
    // Parallel to tables: 0 is the shot, 1 the station and 2 the trace, whose flag is taken at the
    // midpoint.
    int32_t slots[3];
    for (int k = 0; k < 3; ++k) {
        slots[k] = gather->m_dictionary->index(tables[k], "Polygon", DataType::Int32);
        // Clears old flags before the polygon is looked at, so a null polygon, or one with fewer
        // than three points, leaves all three flags at 0 and removes an earlier selection.
        gather->setHeaderInt64(tables[k], "Polygon", 0, 0);
    }
    if (!polygon || polygon->size() < 3)
        return;
    Gather_Iterator it(gather);
    while (it.next()) {
        // The three points are tested separately, so a trace may have its shot inside, its station
        // outside and its midpoint on either side.
        it.m_trace->putHeader_Int32(slots[0], polygon->contains(it.m_shotX, it.m_shotY) ? 1 : 0);
        it.m_trace->putHeader_Int32(slots[1], polygon->contains(it.m_stationX, it.m_stationY) ? 1 : 0);
        it.m_trace->putHeader_Int32(slots[2], polygon->contains(it.m_midX, it.m_midY) ? 1 : 0);
    }
}

void Tools_Gather::computePickQC(std::shared_ptr<Gather> gather, int window)
{
    if (!gather)
        return;
    // Sets the value for traces that are skipped later: without a usable pick or samples, WindowQC
    // stays 0. It also clears results of an earlier call.
    setHeader_Double(gather, "Trace", "WindowQC", 0);
    gather->polarity_prep_traces();
    if (!has(*gather, "Trace", "Pick_User"))
        return;
    const int32_t pickSlot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    const int32_t qcSlot = gather->m_dictionary->index("Trace", "WindowQC", DataType::Float64);
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const double p = t->getHeader_Double(pickSlot);
        // Written as a negation so that a NaN is rejected together with missing picks such as
        // -9999.
        if (!(p >= 1.0))
            return;
        // Turns the pick time into a sample position, and the added 0.5 makes the later truncation
        // round to the nearest sample. With a start time of 0 and an interval of 2, a pick at
        // 101.5 gives 51.25 and so sample 51.
        const double position = (p - static_cast<double>(t->getCurrentTime0())) /
                                    static_cast<double>(t->m_sampleInterval) +
                                0.5;
        auto s = t->array_polarity();
        const int64_t n = static_cast<int64_t>(s->m_length);
        if (n < 1)
            return;
        // Converting a double outside the int64 range is undefined, so the value is limited first;
        // 9.0e18 lies just below the int64 maximum of about 9.22e18. An infinite or NaN position,
        // as from a zero interval, becomes 0.
        int64_t c = std::isfinite(position) ? static_cast<int64_t>(std::clamp(position, -1.0, 9.0e18)) : 0;
        // A pick outside the trace is moved to its nearest end: in a trace of 500 samples,
        // position 900 becomes 499.
        c = std::clamp<int64_t>(c, 0, n - 1);
        // The window is cut at the ends of the trace. With c = 3 and a window of 10 it starts at
        // 0, so fewer samples lie before the pick than after it.
        const int64_t b = std::max<int64_t>(c - window, 0);
        const int64_t e = std::min<int64_t>(c + window, n - 1);
        // The tiny starting values keep the division below defined when all samples in the window
        // are 0.
        double before = 1e-25, all = 1e-20;
        for (int64_t k = b; k <= c; ++k)
            before += std::fabs(s->m_data[k]);
        for (int64_t k = b; k <= e; ++k)
            all += std::fabs(s->m_data[k]);
        // The share of absolute amplitude that lies after the pick; the pick's own sample counts
        // as before. Sums of 2 up to the pick and 10 in all give q = 0.8 and a result of 0.64.
        // Squaring lowers middling values more than those near 1.
        const double q = 1.0 - before / all;
        t->putHeader_Double(qcSlot, q * q);
    });
}

void Tools_Gather::computeGridData(std::shared_ptr<Gather> gather, std::shared_ptr<ModelGrid> grid,
                                   std::shared_ptr<CrudeRayCoverage> coverage, bool writeMidpoints)
{
    // All four coordinates are needed for a midpoint, so one missing column ends the call before
    // any output column is requested.
    if (!gather || !grid || !has(*gather, "Shot", "Easting") || !has(*gather, "Shot", "Northing") ||
        !has(*gather, "Station", "Easting") || !has(*gather, "Station", "Northing"))
        return;
    auto& d = *gather->m_dictionary;
    const int32_t sxSlot = d.index("Shot", "Easting", DataType::Float64), sySlot = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rxSlot = d.index("Station", "Easting", DataType::Float64), rySlot = d.index("Station", "Northing", DataType::Float64);
    const int32_t inSlot = d.index("Trace", "Inline", DataType::Int64), xlSlot = d.index("Trace", "Crossline", DataType::Int64);
    // Without writeMidpoints the slots are -1 and must not be used; the writes below stand behind
    // the same flag.
    const int32_t cxSlot = writeMidpoints ? d.index("Trace", "CdpX", DataType::Float64) : -1;
    const int32_t cySlot = writeMidpoints ? d.index("Trace", "CdpY", DataType::Float64) : -1;
    // Rotation by the grid angle and division by the node spacing are joined in one factor, worked
    // out once for all traces. The results below are therefore in node units.
    const double cosOver = std::cos(grid->m_angle) / grid->m_nodeSpacingH;
    const double sinOver = std::sin(grid->m_angle) / grid->m_nodeSpacingH;
    // A node index without a defined int32 conversion (not finite, out of range) is a missing value.
    const auto node = [](double v) -> int64_t {
        const double t = std::trunc(v);
        // The limits are tested on the double before the cast, as converting an out-of-range value
        // would be undefined. The caller stores the missing value like any other index.
        if (!std::isfinite(t) || t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
            return Gather::Missing;
        return static_cast<int32_t>(t);
    };
    eachTrace(*gather, [&](int, const std::shared_ptr<Trace>& t) {
        const double sx = t->getHeader_Double(sxSlot), sy = t->getHeader_Double(sySlot);
        const double rx = t->getHeader_Double(rxSlot), ry = t->getHeader_Double(rySlot);
        // A coordinate below 5 keeps the trace out of the coverage only; its inline and crossline
        // are still computed and stored.
        if (coverage && !(sx < 5) && !(sy < 5) && !(rx < 5) && !(ry < 5))
            coverage->add(sx, sy, rx, ry);
        const double mx = 0.5 * (sx + rx), my = 0.5 * (sy + ry);
        const double dx = mx - grid->m_originX, dy = my - grid->m_originY;
        // The offset from the grid origin is turned into grid axes, and the 0.5 rounds to the
        // nearest node. At angle 0 and a spacing of 25, dx = 60 gives 2.4 + 0.5 = 2.9 and so
        // inline 2, while dy = 40 gives 1.6 + 0.5 = 2.1 and so crossline 2.
        t->putHeader_Int64(inSlot, node(cosOver * dx + sinOver * dy + 0.5));
        t->putHeader_Int64(xlSlot, node(cosOver * dy - sinOver * dx + 0.5));
        if (writeMidpoints) {
            // Stores the true midpoint and not the position of the node it was rounded to.
            t->putHeader_Double(cxSlot, mx);
            t->putHeader_Double(cySlot, my);
        }
    });
}

} // namespace Velmora
