/*
 * Reads one prestack SQLite file through the shared SqliteShared access object. Construction loads
 * the Shot and Station tables into memory, checks that their IDs are unique, records the ID ranges
 * and the trace count, and only then marks the object valid. The Trace table stays on disk: each
 * trace_table call builds a SELECT, optionally limited by counter range and decimation, and runs
 * it under m_mutex. Gathers need a valid object, since the shot and station tables held in memory
 * supply their geometry; the trace-table methods do not consult that flag.
 */
#include "Sqlite/Sqlite_Prestack.h"

#include "Gather/Gather.h"
#include "Gather/StreamBatchPickData.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteSupport.h"

#include <algorithm>

namespace Velmora {

namespace {

// Widens the caller's bounds to cover the IDs in the column. Both arguments are inputs as well as
// outputs: with a missing column or an empty table they keep the values they came in with, so the
// caller must initialise them.
void idRange(const std::shared_ptr<Table>& table, const std::string& column, int64_t& minimum, int64_t& maximum)
{
    if (!table->column_exists(column))
        return;
    const size_t c = static_cast<size_t>(table->column_index(column, DataType::Int64));
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        const int64_t id = table->getInt64(r, c);
        minimum = std::min(minimum, id);
        maximum = std::max(maximum, id);
    }
}

// Builds the closing condition of a query: decimation 10 with joiner " WHERE " gives " WHERE
// COUNTER % 10 = 0;". The text ends the statement, so nothing may be appended after it. The joiner
// depends on whether the query already has a WHERE.
std::string decimationPart(int decimation, const char* joiner)
{
    // One or less means every row, which also keeps zero and negative divisors out of the SQL.
    if (decimation <= 1)
        return std::string();
    return std::string(joiner) + "COUNTER % " + std::to_string(decimation) + " = 0;";
}

} // namespace

// Both tables start as named instances so that the members are set even when the constructor
// returns early.
Sqlite_Prestack::Sqlite_Prestack(const std::string& path)
    : m_path(path), m_shotTable(Table::instance("Shot")), m_stationTable(Table::instance("Station"))
{
    auto& sql = SqliteShared::singleton();
    // A file lacking one of the three tables leaves the object without m_valid set and without a
    // refusal text; m_refusal is filled only by the ID check below.
    if (!sql.hasTable(path, "Shot") || !sql.hasTable(path, "Station") || !sql.hasTable(path, "Trace"))
        return;
    ElapsedTimer timer;
    m_shotTable = sql.extractData(path, "Shot", "SELECT * From Shot");
    m_stationTable = sql.extractData(path, "Station", "SELECT * From Station");
    timer.milli("Sqlite_Prestack::Sqlite_Prestack geometry");
    // Gathers find their shot and station rows by ID: a file whose tables repeat one is not valid.
    for (const auto& table : {m_shotTable, m_stationTable}) {
        std::string refusal;
        if (!table->prepMapID_checked(refusal)) {
            m_refusal = path + ": " + refusal;
            return;
        }
    }
    idRange(m_shotTable, "ShotID", m_shotIDMin, m_shotIDMax);
    idRange(m_stationTable, "StationID", m_stationIDMin, m_stationIDMax);
    m_trace_count = sql.rowCount(path, "Trace");
    timer.milli("Sqlite_Prestack::Sqlite_Prestack m_trace_count");
    // Set last, so an early return above can never leave a partly loaded object marked valid.
    m_valid = true;
}

Sqlite_Prestack::~Sqlite_Prestack() = default;

// ---- trace table -------------------------------------------------------------------------------

std::string Sqlite_Prestack::selectPart(const std::vector<std::string>& columns) const
{
    // Needs at least one column: an empty list would give a SELECT with nothing between it and
    // FROM, which is why callers switch to "SELECT *" in that case.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? "," : "") + sqlite_quote(columns[i]);
    return sql + " FROM Trace";
}

// Takes no lock itself; the overload it forwards to does. The empty column list selects all
// columns.
std::shared_ptr<Table> Sqlite_Prestack::trace_table(int decimation)
{
    return trace_table(std::vector<std::string>(), decimation);
}

std::shared_ptr<Table> Sqlite_Prestack::trace_table(int decimation, int64_t first, int64_t last)
{
    return trace_table(std::vector<std::string>(), decimation, first, last);
}

std::shared_ptr<Table> Sqlite_Prestack::trace_table(const std::vector<std::string>& columns, int decimation)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string sql =
        (columns.empty() ? std::string("SELECT * FROM Trace") : selectPart(columns)) + decimationPart(decimation, " WHERE ");
    return SqliteShared::singleton().extractData(m_path, "Trace", sql);
}

// Both ends of the range are included. Decimation tests the counter's own value, not the position
// within the range: first 101, last 130 and decimation 10 return counters 110, 120 and 130, not
// 101, 111 and 121.
std::shared_ptr<Table> Sqlite_Prestack::trace_table(const std::vector<std::string>& columns, int decimation,
                                                    int64_t first, int64_t last)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string sql = (columns.empty() ? std::string("SELECT * FROM Trace") : selectPart(columns)) +
                            " WHERE Counter >= " + std::to_string(first) + " AND Counter <= " + std::to_string(last) +
                            decimationPart(decimation, " AND ");
    return SqliteShared::singleton().extractData(m_path, "Trace", sql);
}

std::vector<std::string> Sqlite_Prestack::trace_table_columns(const std::string& /*unused*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return SqliteShared::singleton().columns(m_path, "Trace");
}

void Sqlite_Prestack::trace_table_add_column(const std::string& name, int32_t type, bool /*unused*/,
                                             int32_t intDefault, float floatDefault)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The type decides which default is used: the three floating-point types take floatDefault and
    // go to a Float64 column, while any other type takes intDefault and the remaining default is
    // ignored.
    if (type == DataType::FloatIEEE || type == DataType::FloatIBM || type == DataType::Float64)
        SqliteShared::singleton().confirmColumn_Float64(m_path, "Trace", name, static_cast<double>(floatDefault));
    else
        SqliteShared::singleton().confirmColumn_Int(m_path, "Trace", name, intDefault);
}

bool Sqlite_Prestack::trace_table_update_column(std::shared_ptr<Gather> gather, const std::string& column,
                                                int32_t databaseID)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return SqliteShared::singleton().gather_update_trace_column(m_path, gather, column, databaseID);
}

void Sqlite_Prestack::trace_table_update_column(std::shared_ptr<StreamBatchPickData_File> /*picks*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
}

// ---- gathers -----------------------------------------------------------------------------------

std::shared_ptr<Gather> Sqlite_Prestack::gather(const std::string& kind, int64_t id, bool withSamples,
                                                bool withGeometry)
{
    if (!m_valid)
        return Gather::instance();
    auto& sql = SqliteShared::singleton();
    // Leaves before the geometry step, so withGeometry has an effect only when samples are
    // requested.
    if (!withSamples)
        return sql.gather_no_seismic(m_path, kind, static_cast<int32_t>(id));
    auto result = sql.gather_table_read(m_path, kind, static_cast<int32_t>(id));
    if (withGeometry) {
        m_shotTable->updateGather(result, true, true, false);
        m_stationTable->updateGather(result, true, true, false);
    }
    return result;
}

std::shared_ptr<Gather> Sqlite_Prestack::gather_shot(int64_t id, bool withSamples, bool withGeometry)
{
    return gather("Shot", id, withSamples, withGeometry);
}

std::shared_ptr<Gather> Sqlite_Prestack::gather_station(int64_t id, bool withSamples, bool withGeometry)
{
    return gather("Station", id, withSamples, withGeometry);
}

} // namespace Velmora
