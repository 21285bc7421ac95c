#include "ProgramLogic/Base_Connection.h"

#include "DelayTime/Branch.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Disk/PickJournal.h"
#include "ProgramLogic/Iterator_ChildDiskTable.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/CpuRelax.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_connection";

} // namespace

Base_Connection::Base_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations,
                                 std::shared_ptr<DataStore> store)
{
    // The ID maps are built on copies, so that loading never adds rows to the merge's tables.
    m_store = store ? store->clone() : DataStore::instance();
    m_merge_shot_table = shots ? shots->clone() : Table::instance("Shot");
    m_merge_station_table = stations ? stations->clone() : Table::instance("Station");
}

Base_Connection::~Base_Connection() = default;

void Base_Connection::dxdy_threaded_gather()
{
    m_dxdy_gather = dxdy_gather(m_dxdy_dx, m_dxdy_dy, m_dxdy_name);
}

bool Base_Connection::load_dataset(std::string& path, std::shared_ptr<Table>& shots,
                                   std::shared_ptr<Table>& stations, std::shared_ptr<DiskTable>& traces)
{
    auto& files = QuandorFileSystem::singleton();
    m_line_shift_shot = m_store->value_getInt64(WG::LineShiftShot, 0);
    m_line_shift_station = m_store->value_getInt64(WG::LineShiftStation, 0);
    path = m_store->value_get(WG::Path, "");
    m_order = m_store->value_get(WG::Order, "");
    // Two connections sharing the default ID would write each other's traces into their own
    // trace tables: a file without an ID is not loaded.
    if (!m_store->value_exists(WG::ConnectionID)) {
        Errors::handle("connection without ConnectionID: " + path, __LINE__, kSource);
        return false;
    }
    m_connection_id = m_store->value_getInt32(WG::ConnectionID, 1000);
    if (!files.path_exists(path)) {
        Errors::handle("path_exists", __LINE__, kSource);
        return false;
    }
    for (const char* name : {"/shot.bin", "/station.bin", "/TraceTable/info"}) {
        if (!files.file_exists(path + name)) {
            Errors::handle(std::string("dataset folder without ") + (name + 1) + ": " + path, __LINE__, kSource);
            return false;
        }
    }
    shots = files.table_read(path + "/shot.bin");
    stations = files.table_read(path + "/station.bin");
    if (!shots || !stations) {
        Errors::handle("unreadable dataset geometry: " + path, __LINE__, kSource);
        return false;
    }
    // A repeated ID leaves a table without lookup: the dataset is refused before it is joined.
    for (const auto& table : {shots, stations}) {
        std::string refusal;
        if (!table->prepMapID_checked(refusal)) {
            m_refusal = "dataset " + path + ": " + refusal;
            return false;
        }
    }
    // The ID lookups of both tables are made by the maps' own check (checkStuff), once each.
    m_station_map = Program_Connection_Table::instance(m_merge_station_table, stations,
                                                       static_cast<int32_t>(m_line_shift_station));
    m_shot_map = Program_Connection_Table::instance(m_merge_shot_table, shots, static_cast<int32_t>(m_line_shift_shot));
    traces = DiskTable::instance(path + "/TraceTable", false);
    // A table left half written that could not be made whole is not read as if it were.
    if (!traces->m_refusal.empty()) {
        m_refusal = "dataset " + path + ": " + traces->m_refusal;
        return false;
    }
    m_trace_count = traces->m_totalRows;
    // A dataset without a coverage file simply has no coverage.
    auto coverage = files.file_exists(path + "/coverage.buffer") ? files.buffer_read_file(path + "/coverage.buffer")
                                                                 : std::shared_ptr<Buffer>();
    if (coverage) {
        coverage->m_position = 0;
        m_coverage = std::make_shared<CrudeRayCoverage>(coverage);
    } else {
        m_coverage = std::make_shared<CrudeRayCoverage>(0.0);
    }
    m_merge_shot_table.reset();
    m_merge_station_table.reset();
    return true;
}

void Base_Connection::load_trace_rows(const std::shared_ptr<DiskTable>& traces)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_tt_table = Table::instance("Trace");
    if (!m_loaded || m_tt_last_row < m_tt_first_row)
        return;
    traces->table_sequential(m_tt_table, m_tt_first_row, m_tt_last_row - m_tt_first_row + 1,
                             static_cast<int32_t>(m_tt_step), m_tt_columns, true, true);
}

std::vector<std::string> Base_Connection::pick_columns(const std::shared_ptr<DiskTable>& traces)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_loaded)
        return {};
    return traces->column_list(true);
}

std::vector<std::string> Base_Connection::all_columns(const std::shared_ptr<DiskTable>& traces)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_loaded || !traces)
        return {};
    return traces->column_list(false);
}

std::shared_ptr<DiskTable> Base_Connection::trace_table_reopened()
{
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto traces = trace_table();
        if (!m_loaded || !traces)
            return nullptr;
        folder = traces->m_folder;
    }
    return DiskTable::instance(folder, false);
}

void Base_Connection::reload_trace_table(std::shared_ptr<DiskTable>& traces, const std::shared_ptr<DiskTable>& reopened)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Opened with the mutexes let go: the table may have been replaced meanwhile.
    if (!m_loaded || !traces || !reopened || reopened->m_folder != traces->m_folder)
        return;
    if (!reopened->m_valid) {
        Errors::handle("trace table does not open again: " + traces->m_folder +
                           (!reopened->m_refusal.empty() ? " (" + reopened->m_refusal + ")" : std::string()),
                       __LINE__, kSource);
        return;
    }
    traces = reopened;
    m_trace_count = traces->m_totalRows;
    load_trace_rows(traces);
}

namespace {

// Why a table takes no value of a column it lacks: the column left out at its opening (a
// stopped import's picks that cannot be put back here) says so, as the opening does.
std::string missingColumn(DiskTable& traces, const std::string& name)
{
    std::lock_guard<DiskTable::Mutex> lock(traces.m_mutex);
    if (!traces.m_leftOut.empty() && traces.m_leftOut == name)
        return traces.m_leftOutReason;
    return "The trace table " + traces.m_folder + " has no column \"" + name + "\"";
}

// Why a table whose stopped write was not settled takes no value now.
std::string unsettled(DiskTable& traces)
{
    // Under the write's own lock of the table (its caller's) the stopped write cannot be put back
    // from here: a writer that takes no lock stopped in it meanwhile.
    if (FolderLock::threadHolds() && PickJournal::leftIn(traces.m_folder))
        return "The trace table " + traces.m_folder +
               " holds picks a stopped pick import left, to be put back before anything else is written into it";
    std::lock_guard<DiskTable::Mutex> lock(traces.m_mutex);
    return traces.m_refusal.empty() ? "The trace table " + traces.m_folder + " cannot be read" : traces.m_refusal;
}

// The table reads its window from the file again at its next use: rows that another process
// wrote since it was read show, and a write does not put back the rest of the window as it was
// read then.
void forgetWindow(DiskTable& traces)
{
    std::lock_guard<DiskTable::Mutex> lock(traces.m_mutex);
    if (traces.m_bufferDirty)
        traces.saveCurrentBuffer();
    traces.m_reloadBuffer = true;
}

} // namespace

void Base_Connection::read_stored_picks(const std::shared_ptr<DiskTable>& table,
                                        const std::shared_ptr<Gather>& gather, const std::string& name,
                                        std::vector<double>& stored)
{
    // A reload of the table replaces the member under the mutex: the read keeps the table it began with.
    std::shared_ptr<DiskTable> traces;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        traces = table;
    }
    if (!m_loaded || !gather || !traces || !traces->column_exists(name))
        return;
    auto& d = *gather->m_dictionary;
    if (!d.exists("Trace", "Counter") || !d.exists("Trace", "ConnectionID"))
        return;
    const int32_t counterSlot = d.index("Trace", "Counter", DataType::Int64);
    const int32_t connectionSlot = d.index("Trace", "ConnectionID", DataType::Int64);
    bool holdsOne = false;
    for (int i = 0; i < gather->traceCount() && !holdsOne; ++i)
        holdsOne = gather->getTrace(i, false)->getHeader_Int64(connectionSlot) == m_connection_id;
    if (!holdsOne)
        return;
    // Held before the mutex: the hold waits for a writer and settles what a stopped import left
    // half written, and the cells read under it do neither. Where it reads nothing (the settling
    // refused, or a write this thread may not wait for) no pick is read.
    const DiskTable::ReadHold hold(*traces);
    if (hold.readsNothing())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t column = traces->column_index(name);
    forgetWindow(*traces);
    for (int i = 0; i < gather->traceCount() && i < static_cast<int>(stored.size()); ++i) {
        auto trace = gather->getTrace(i, false);
        if (trace->getHeader_Int64(connectionSlot) != m_connection_id)
            continue;
        const int64_t row = trace->getHeader_Int64(counterSlot);
        if (row >= 0 && row < traces->m_totalRows)
            stored[static_cast<size_t>(i)] = traces->getFloat(row, column);
    }
}

std::vector<int> Base_Connection::write_picks(const std::shared_ptr<DiskTable>& traces,
                                              const std::shared_ptr<Gather>& gather, const std::string& name,
                                              std::string* refusal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<int> written;
    if (!m_loaded || !gather || !traces)
        return written;
    if (!traces->column_exists(name)) {
        if (refusal)
            *refusal = missingColumn(*traces, name);
        return written;
    }
    auto& d = *gather->m_dictionary;
    if (!d.exists("Trace", name) || !d.exists("Trace", "Counter") || !d.exists("Trace", "ConnectionID"))
        return written;
    const int32_t counterSlot = d.index("Trace", "Counter", DataType::Int64);
    const int32_t pickSlot = d.index("Trace", name, DataType::FloatIEEE);
    const int32_t connectionSlot = d.index("Trace", "ConnectionID", DataType::Int64);
    const int32_t column = traces->column_index(name);
    // A column that a stopped import left half written is settled before it is written.
    if (!traces->settleJournal()) {
        if (refusal)
            *refusal = unsettled(*traces);
        return written;
    }
    // Only the flagged picks are this write's: the rest of the window is taken from the file.
    forgetWindow(*traces);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace->flag_get("PickModified", false) || trace->getHeader_Int64(connectionSlot) != m_connection_id)
            continue;
        const int64_t row = trace->getHeader_Int64(counterSlot);
        if (row < 0 || row >= traces->m_totalRows)
            continue;
        traces->putFloat(row, column, static_cast<float>(trace->getHeader_Double(pickSlot)));
        written.push_back(i);
    }
    traces->saveCurrentBuffer();
    return written;
}

std::string Base_Connection::write_batch_picks(const std::shared_ptr<DiskTable>& traces,
                                               const std::shared_ptr<StreamBatchPickData_File>& picks)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_loaded || !picks || !traces)
        return {};
    // Values that find no column would be dropped without a word: the caller says why (a kill
    // key, a batch run, a trace-table job), met at every such write, so it is no serious error.
    if (!picks->Map.empty() && !traces->column_exists(picks->PickName))
        return missingColumn(*traces, picks->PickName);
    if (!traces->settleJournal())
        return unsettled(*traces);
    traces->merge_picks(picks, false, std::to_string(m_connection_id));
    return {};
}

bool Base_Connection::child_of(int64_t id, const std::string& order, int64_t& child)
{
    if (!m_loaded || m_order != order || (order != "Shot" && order != "Station"))
        return false;
    const auto& map = order == "Shot" ? m_shot_map : m_station_map;
    if (!map)
        return false;
    // The map is only read once built: found here, without its lock.
    const auto it = map->m_parent_to_child.find(id);
    if (it == map->m_parent_to_child.end())
        return false;
    child = it->second;
    return true;
}

void Base_Connection::load_gather_from(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_part_gather = Gather::instance();
    m_request_child_id = -999;
    const std::string order = m_request_order;
    int64_t child = 0;
    if (!child_of(m_request_id, order, child))
        return;
    m_request_child_id = child;
    m_part_gather = gather((order == "Shot" ? shots : stations)->getRow(child), true, order);
}

std::shared_ptr<Gather> Base_Connection::part_gather_from(const std::shared_ptr<Table>& shots,
                                                          const std::shared_ptr<Table>& stations, int64_t id,
                                                          const std::string& order)
{
    // No lock: what this reads is only read once the connection is loaded (see the header).
    int64_t child = 0;
    if (!child_of(id, order, child))
        return Gather::instance();
    return gather((order == "Shot" ? shots : stations)->getRow(child), true, order);
}

bool Base_Connection::gather_id(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
                                int64_t row, const std::string& order, int64_t& id)
{
    if (!m_loaded || m_order != order || (order != "Shot" && order != "Station"))
        return false;
    const auto& table = order == "Shot" ? shots : stations;
    const int32_t col = table->column_indexIfValid(order + "ID", -1);
    if (row < 0 || row >= static_cast<int64_t>(table->row_count()) || col < 0)
        return false;
    // Read as int32: the dataset builder keyed its gather lookups by the int32 value.
    id = static_cast<int32_t>(table->getInt64(static_cast<size_t>(row), static_cast<size_t>(col)));
    return true;
}

void Base_Connection::stamp_and_convert(const std::shared_ptr<Gather>& gather, bool convert)
{
    if (!gather || gather->traceCount() == 0)
        return;
    gather->setHeaderInt64("Trace", "ConnectionID", m_connection_id, 0);
    if (convert) {
        // Each conversion holds its map's lock throughout, and the workers of one merge share the
        // maps: one that meets another's hold spins before it sleeps, then converts under it.
        for (const auto* map : {&m_shot_map, &m_station_map}) {
            const auto hold = lockWatching((*map)->m_mutex);
            (*map)->convertID_ChildToParent(gather);
        }
    }
}

void Base_Connection::extract_analysis(const std::shared_ptr<DiskTable>& traces, bool delayTime)
{
    // Scratch tables remove their folder once released.
    m_analysis_table = DiskTable::instance(m_analysis_folder, true);
    std::vector<std::pair<std::string, int32_t>> columns{{"ShotRow", DataType::Int32}, {"StationRow", DataType::Int32}};
    if (delayTime)
        columns.emplace_back("Branch", 1);
    for (const char* name : {"Offset", "Azimuth", "Pick"})
        columns.emplace_back(name, 4);
    auto chunk = Table::instance("Trace");
    std::vector<size_t> col;
    for (const auto& [name, type] : columns) {
        m_analysis_table->construct_addColumn(name, type);
        col.push_back(static_cast<size_t>(chunk->column_index(name, type)));
    }
    m_analysis_table->construct_finishedAddingColumns();
    m_analysis_traces = 0;
    m_analysis_unpicked = 0;
    if (!m_loaded || !traces || (delayTime && !m_analysis_branch)) {
        m_analysis_table->saveInfo();
        return;
    }
    // getBranch keeps its results in the object and the connections extract side by side.
    const auto branches = delayTime ? m_analysis_branch->clone() : std::shared_ptr<Branch>();
    const int64_t decimation = std::max<int64_t>(1, m_analysis_decimation);
    const int64_t chunkRows = std::max<int64_t>(1, m_analysis_chunk_rows);
    auto it = Iterator_ChildDiskTable::instance(m_analysis_shot_table, m_analysis_station_table, traces,
                                                m_analysis_pick);
    it->m_shotConnection = m_shot_map;
    it->m_stationConnection = m_station_map;
    while (it->next()) {
        const double pick = it->m_pick;
        ++m_analysis_traces;
        m_analysis_unpicked += pick > 0 ? 0 : 1;
        if (!(pick > 10))
            continue;
        const double dx = it->m_stationX - it->m_shotX;
        const double dy = it->m_stationY - it->m_shotY;
        const double offset = std::sqrt(dx * dx + dy * dy);
        int32_t branch = 0;
        if (delayTime) {
            branch = branches->getBranch((it->m_shotX + it->m_stationX) / 2, (it->m_shotY + it->m_stationY) / 2,
                                                  offset);
            if (branch <= 0)
                continue;
        } else {
            if (!(offset >= m_analysis_min_offset && offset < m_analysis_max_offset))
                continue;
            if (it->m_row % decimation != 0 && !(offset < 0.25 * m_analysis_max_offset))
                continue;
        }
        const auto r = static_cast<size_t>(chunk->row_add());
        size_t k = 0;
        chunk->putInt64(r, col[k++], it->m_shotRow);
        chunk->putInt64(r, col[k++], it->m_stationRow);
        if (delayTime)
            chunk->putInt64(r, col[k++], branch);
        chunk->putDouble(r, col[k++], offset);
        chunk->putDouble(r, col[k++], std::atan2(dy, dx));
        chunk->putDouble(r, col[k++], pick);
        if (static_cast<int64_t>(chunk->row_count()) > chunkRows) {
            m_analysis_table->construct_addTable(chunk);
            chunk = chunk->clone_justColumns();
        }
    }
    if (chunk->row_count() > 0)
        m_analysis_table->construct_addTable(chunk);
    m_analysis_table->saveInfo();
}

} // namespace Velmora
