#include "ProgramLogic/Program_Merge.h"

#include "AANS/AANS_Model.h"
#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/PickModData.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/date_time.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/PDS_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Seismic_Connection.h"
#include "Refraction/Model_Base.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "VNS/VNS_ModelRead.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Base/CpuRelax.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Stack/Stack_Old.h"
#include "VNS/TomoVNS.h"
#include "Velocity/VelocityManager.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_merge";
const char* const kDescription = "Description.file";

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

std::string recordBytes(const std::shared_ptr<Buffer>& record)
{
    return record ? std::string(reinterpret_cast<const char*>(record->m_array), record->m_arrayLength) : std::string();
}

// The grid's record, as its file holds it.
std::shared_ptr<Buffer> gridRecord(ModelGrid& grid)
{
    auto record = Buffer::instance(100);
    grid.serialize(record);
    return record;
}

// The record written to path, replaced whole, unless saved (what path held when it was read or
// last written here) is the same and the file is still there; saved follows what the file holds.
void saveChanged(const std::string& path, const std::shared_ptr<Buffer>& record, std::string& saved)
{
    std::string bytes = recordBytes(record);
    if (bytes == saved && qfs().file_exists(path))
        return;
    if (qfs().buffer_save_replace(path, record, false))
        saved = std::move(bytes);
}

void register_metatypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<int64_t>("int64_t");
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<Program_Merge_IdList>("std::vector<int64_t>");
        qRegisterMetaType<Program_Merge_TraceList>("std::vector<std::pair<int64_t,int64_t>>");
        qRegisterMetaType<std::shared_ptr<PickModData>>("std::shared_ptr<PickModData>");
    });
}

// The bytes of a dataset's geometry files, which its load reads and joins: the measure of that
// load's work (0 for files that cannot be looked at).
int64_t geometryBytes(const std::string& dataset)
{
    int64_t sum = 0;
    for (const char* name : {"/shot.bin", "/station.bin"}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(dataset + name, error);
        if (!error)
            sum += static_cast<int64_t>(size);
    }
    return sum;
}

} // namespace

std::function<void()> Program_Merge::s_connectionLoadHook;
int64_t Program_Merge::s_loadBytesPerThread = Program_Merge::LoadBytesPerThread;

int32_t Program_Merge::loadThreads(int32_t loads, int64_t bytes)
{
    if (loads <= 1)
        return 1;
    return std::min(loads, BoundedRunner::capFor(bytes, std::max<int64_t>(1, s_loadBytesPerThread)));
}

// ---- construction -------------------------------------------------------------------------------

void Program_Merge::init_members(const std::string& name, const std::string& projectPath)
{
    register_metatypes();
    m_name = name;
    m_projectPath = projectPath;
    m_grid = std::make_shared<ModelGrid>();
    m_rangeX = Bounds::instance();
    m_rangeY = Bounds::instance();
    m_description = DataStore::instance();
    m_moveoutTrend = std::make_shared<MoveoutTrendData>();
    m_moveoutTrendAzimuth = std::make_shared<MoveoutTrend_Azimuth>();
}

bool Program_Merge::open_folder()
{
    m_path = DPM::merge_path(m_projectPath, m_name);
    if (m_path.empty())
        return false;
    m_valid = true;
    m_shotTableFile = TableFileManager::instance(path_sub("ShotTable"), "Shot");
    m_stationTableFile = TableFileManager::instance(path_sub("StationTable"), "Station");
    m_geometryWrites = ColumnSaveQueue::of(m_path);
    return true;
}

Program_Merge::Program_Merge(const std::string& name, const std::string& projectPath)
{
    init_members(name, projectPath);

    // The description is read before anything is made, so that a name without a merge leaves
    // no folder behind.
    std::shared_ptr<DataStore> description;
    std::string descriptionPath = projectPath + "/Merges/" + name + "/" + kDescription;
    if (!projectPath.empty() && QuandorFileSystem::name_valid(name)) {
        bool damaged = false;
        description = qfs().dataStore_readChecked(descriptionPath, damaged);
    }
    if (!description) {
        Errors::handle("no merge description: " + descriptionPath, __LINE__, kSource);
        return;
    }

    if (!open_folder())
        return;
    // Geometry that repeats an ID has no lookup: the merge is refused before anything is
    // written (the grid's text copy below, the description at the end).
    if (!geometry_idsUnique()) {
        m_valid = false;
        return;
    }

    m_description = description;
    m_savedDescription = recordBytes(qfs().dataStore_record(m_description));
    if (m_description->buffer_exists(WG::RangeX))
        m_rangeX = m_description->buffer_Bounds_get(WG::RangeX);
    if (m_description->buffer_exists(WG::RangeY))
        m_rangeY = m_description->buffer_Bounds_get(WG::RangeY);
    m_datasetMethod = m_description->value_get(WG::DatasetMethod, "DatasetMethod_Standard");

    connector_read();
    for (const auto& connection : m_connections) {
        if (connection && !connection->m_refusal.empty()) {
            m_refusal = "merge " + name + ": " + connection->m_refusal;
            Errors::handle(m_refusal, __LINE__, kSource);
            m_valid = false;
            return;
        }
    }

    const std::string gridPath = m_path + "/ModelGrid";
    if (qfs().file_exists(gridPath)) {
        m_grid->read(gridPath);
        m_savedGrid = recordBytes(gridRecord(*m_grid));
        m_grid->exportCSV(m_path + "/grid.csv");
    }

    bool allStation = true;
    for (const auto& connection : m_connections)
        if (!connection->m_loaded || connection->m_order != "Station")
            allStation = false;
    m_orderPrimary = (m_connections.empty() || allStation) ? "Station" : "Shot";

    moveoutTrend_Read();

    m_tempLine = QuandorAppData::singleton().line_getTemp();
    m_orderSecondary = m_orderPrimary == "Station" ? "Shot" : "Station";

    location_read();
    history_read();
    m_pickModHistory = pickModHistory();

    // A copy of a model, or a model's removal, that a killed run left half-made beside the
    // models under a hidden name goes at the merge's opening: nothing else lists it. So does a
    // backup of the tables that a killed build left beside them.
    for (const char* kind : {"DelayTime", "VNS", "AANS"})
        RunLeftovers::removeDeadIn(m_path + "/" + kind);
    RunLeftovers::removeDeadIn(m_path);
}

Program_Merge::Program_Merge(const std::string& name, const std::string& projectPath,
                             const std::string& datasetMethod, bool created)
{
    init_members(name, projectPath);
    m_created = created;
    m_datasetMethod = datasetMethod;

    if (!open_folder())
        return;

    m_description->value_put(WG::Time, date_time());
    m_description->value_put(WG::DatasetMethod, m_datasetMethod);
    dataStore_Save();

    m_tempLine = QuandorAppData::singleton().line_getTemp();
    m_pickModHistory = pickModHistory();
}

Program_Merge::~Program_Merge()
{
    if (!m_valid)
        return;
    std::cout << "Program_Merge::~Program_Merge() " << m_name << std::endl;
    dataStore_Save();
}

std::shared_ptr<Program_Merge> Program_Merge::instance(const std::string& name, const std::string& projectPath)
{
    std::string refusal;
    return instance(name, projectPath, refusal);
}

std::shared_ptr<Program_Merge> Program_Merge::instance(const std::string& name, const std::string& projectPath,
                                                       std::string& refusal)
{
    auto merge = std::make_shared<Program_Merge>(name, projectPath);
    refusal = merge->refusal();
    return merge->valid() ? merge : nullptr;
}

bool Program_Merge::geometry_idsUnique()
{
    for (const auto& [files, id] : {std::pair{m_shotTableFile, "ShotID"}, std::pair{m_stationTableFile, "StationID"}}) {
        if (!files || !files->column_on_disk(id))
            continue;
        auto ids = files->table_read(std::vector<std::string>{id});
        std::string refusal;
        if (ids && !ids->prepMapID_checked(refusal)) {
            m_refusal = "merge " + m_name + ": " + refusal;
            return false;
        }
    }
    return true;
}

// ---- description and grid -------------------------------------------------------------------------

void Program_Merge::dataStore_Save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    // Only what changed since it was read or last saved here is written: a job or a window that
    // only read the merge neither puts its own copy back over a save another process made
    // meanwhile nor writes on a disk it may only read. A file gone is written again.
    saveChanged(m_path + "/ModelGrid", gridRecord(*m_grid), m_savedGrid);
    saveChanged(m_path + "/" + kDescription, qfs().dataStore_record(m_description), m_savedDescription);
}

double Program_Merge::defaultNodeSpacing()
{
    return m_description->value_get(WG::Units, "Feet") == "Meters" ? 25.0 : 100.0;
}

std::shared_ptr<ModelGrid> Program_Merge::grid_get()
{
    if (static_cast<int64_t>(m_grid->m_nodeCountX) * m_grid->m_nodeCountY < 200)
        grid_autofit();
    return m_grid;
}

void Program_Merge::grid_autofit()
{
    if (!m_shotTable || !m_stationTable)
        return;
    std::vector<std::shared_ptr<Table>> tables{m_shotTable, m_stationTable};
    m_grid->autofit(tables);
    grid_save();
}

void Program_Merge::grid_save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    const auto record = gridRecord(*m_grid);
    if (qfs().buffer_save_replace(m_path + "/ModelGrid", record, false))
        m_savedGrid = recordBytes(record);
    m_grid->exportCSV(m_path + "/grid.csv");
}

// ---- survey range -----------------------------------------------------------------------------------

bool Program_Merge::range_Recompute()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Reset in place: callers of range_X and range_Y hold these very objects.
    for (const auto& range : {m_rangeX, m_rangeY}) {
        range->m_valid = false;
        range->m_min = 0;
        range->m_max = 0;
    }
    Table::ranges(geometry_Shot(), m_rangeX, m_rangeY);
    Table::ranges(geometry_Station(), m_rangeX, m_rangeY);
    m_description->buffer_Bounds_put(WG::RangeX, m_rangeX);
    m_description->buffer_Bounds_put(WG::RangeY, m_rangeY);
    dataStore_Save();
    return m_rangeX->m_valid && m_rangeY->m_valid;
}

std::shared_ptr<Bounds> Program_Merge::range_X()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_rangeX->m_valid)
        range_Recompute();
    return m_rangeX;
}

std::shared_ptr<Bounds> Program_Merge::range_Y()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_rangeY->m_valid)
        range_Recompute();
    return m_rangeY;
}

bool Program_Merge::range_Polygon(const std::shared_ptr<Polygon>& polygon)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!polygon)
        return false;
    if (!range_X()->m_valid || !range_Y()->m_valid)
        return false;
    return polygon->size() >= 3;
}

bool Program_Merge::range_LineSegment(double x1, double y1, double x2, double y2)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_rangeX->m_valid || !m_rangeY->m_valid)
        return false;
    return m_rangeX->m_min <= std::max(x1, x2) && m_rangeX->m_max >= std::min(x1, x2) &&
           m_rangeY->m_min <= std::max(y1, y2) && m_rangeY->m_max >= std::min(y1, y2);
}

bool Program_Merge::range_LineSegment(const std::shared_ptr<Line>& line)
{
    if (!line)
        return false;
    return range_LineSegment(line->m_x1, line->m_y1, line->m_x2, line->m_y2);
}

// ---- paths --------------------------------------------------------------------------------------------

std::string Program_Merge::path_sub(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_path.empty())
        return {};
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad folder name \"" + name + "\"", __LINE__, kSource);
        return {};
    }
    const std::string path = m_path + "/" + name;
    qfs().path_create(path);
    return path;
}

std::string Program_Merge::path_dt()
{
    return path_sub("DelayTime");
}

std::string Program_Merge::path_screenCaps()
{
    return path_sub("ScreenCaps");
}

std::string Program_Merge::path_aans()
{
    return path_sub("AANS");
}

std::string Program_Merge::path_vns()
{
    return path_sub("VNS");
}

std::string Program_Merge::path_ProfileCollections()
{
    return path_sub("ProfileCollections");
}

void Program_Merge::emit_ipc_selectShot(int64_t id)
{
    emit ipc_selectShot(m_name, id);
}

void Program_Merge::emit_ipc_selectStation(int64_t id)
{
    emit ipc_selectStation(m_name, id);
}

// ---- geometry tables ------------------------------------------------------------------------------------

std::shared_ptr<Table> Program_Merge::geometry_Shot()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_shotTable)
        geometry_reloadShot();
    return m_shotTable;
}

std::shared_ptr<Table> Program_Merge::geometry_Station()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_stationTable)
        geometry_reloadStation();
    return m_stationTable;
}

void Program_Merge::geometry_reloadShot()
{
    geometry_reloadTable(true);
}

void Program_Merge::geometry_reloadStation()
{
    geometry_reloadTable(false);
}

void Program_Merge::geometry_reloadTable(bool shot)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::shared_ptr<Table>& held = shot ? m_shotTable : m_stationTable;
    const std::shared_ptr<TableFileManager>& files = shot ? m_shotTableFile : m_stationTableFile;
    const char* tableName = shot ? "Shot" : "Station";
    held.reset();
    std::shared_ptr<Table> table;
    if (files && !files->column_list().empty())
        table = files->table_read();
    // A folder that lists no column holds no table: an empty one stands in, with nothing to fix.
    if (!table || table->column_count() == 0) {
        held = Table::instance(tableName);
        return;
    }
    // Looked at before the repairs below write anything: a table that repeats an ID (changed on
    // disk since the merge opened) is refused, and the merge goes on with an empty one.
    std::string refusal;
    if (!table->prepMapID_checked(refusal)) {
        held = Table::instance(tableName);
        return;
    }
    if (!table->column_exists_ignore_case("Easting_Initial") || !table->column_exists_ignore_case("Northing_Initial") ||
        !table->column_exists_ignore_case("Elevation_Initial")) {
        table->column_copydouble("Easting", "Easting_Initial");
        table->column_copydouble("Northing", "Northing_Initial");
        table->column_copydouble("Elevation", "Elevation_Initial");
        table->setColumn_Double("DistanceMoved", 0.0);
        table->setColumn_Double("DirectionMoved", 0.0);
        for (const char* column :
             {"Easting_Initial", "Northing_Initial", "Elevation_Initial", "DistanceMoved", "DirectionMoved"})
            files->column_save(table, column, true);
    }
    for (const char* column : {"WaterDepth", "Depth"}) {
        if (!table->column_exists_ignore_case(column)) {
            table->setColumn_Double(column, 0.0);
            files->column_save(table, column, true);
        }
    }
    held = table;
}

void Program_Merge::geometry_reload()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    geometry_reloadStation();
    geometry_reloadShot();
    if (m_shotTableFile) {
        m_shotTableFile->column_confirm_int32(m_shotTable, "Killed", 0);
        m_shotTableFile->column_confirm_int32(m_shotTable, "Polarity", 1);
    }
    if (m_stationTableFile) {
        m_stationTableFile->column_confirm_int32(m_stationTable, "Killed", 0);
        m_stationTableFile->column_confirm_int32(m_stationTable, "Polarity", 1);
    }
}

void Program_Merge::geometry_columnSave(const std::string& column, GeometryWrite* later)
{
    ColumnSaveQueue::Saves saves;
    for (const bool shot : {true, false})
        if (auto copy = geometry_columnCopy(shot, column); copy.files)
            saves.push_back(std::move(copy));
    geometry_saved(std::move(saves), later);
}

std::shared_ptr<ColumnSaveQueue> Program_Merge::geometry_writes()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A merge made another way than through its folder still keeps its edits in order.
    if (!m_geometryWrites)
        m_geometryWrites = ColumnSaveQueue::of(m_path);
    return m_geometryWrites;
}

Program_Merge::GeometryWrite Program_Merge::geometry_queue(ColumnSaveQueue::Saves saves)
{
    if (saves.empty())
        return nullptr;
    return geometry_writes()->queue(std::move(saves));
}

void Program_Merge::geometry_saved(ColumnSaveQueue::Saves saves, GeometryWrite* later)
{
    if (later)
        *later = geometry_queue(std::move(saves));
    else if (!saves.empty())
        geometry_writes()->writeOrLeave(std::move(saves));
}

void Program_Merge::geom_mergeInto(const std::shared_ptr<Model_Base>& model)
{
    ColumnSaveQueue::Saves saves;
    model->geom_merge_project_tables(saves);
    geometry_saved(std::move(saves), nullptr);
}

std::shared_ptr<Table> Program_Merge::geometry_OrderTable()
{
    return m_orderPrimary == "Station" ? geometry_Station() : geometry_Shot();
}

// ---- operations kept for the interface ----------------------------------------------------------------

void Program_Merge::setForceReadBuffer() {}

void Program_Merge::trace_setForceReadBuffer() {}

void Program_Merge::gather_save_probability_picks(const std::shared_ptr<Gather>&) {}


void Program_Merge::launch_pickKill(const std::shared_ptr<DataStore>&) {}

// ---- trace kills ----------------------------------------------------------------------------------

std::vector<std::pair<int64_t, int64_t>> Program_Merge::trace_kill(std::vector<std::pair<int64_t, int64_t>>& traces,
                                                                   bool killed, std::string* refusal)
{
    std::vector<std::pair<int64_t, int64_t>> written;
    {
        // The tables' locks first, then the merge's mutex (held with them).
        TraceWriteLocks held = traceTables_lockForWrite();
        if (held.wouldWait)
            return written;
        for (const auto& connection : m_connections) {
            if (!connection || !connection->m_loaded)
                continue;
            if (const auto table = connection->trace_table(); held.refuses(table)) {
                if (refusal && refusal->empty())
                    *refusal = held.refused[table->m_folder];
                continue;
            }
            const auto columns = connection->trace_columns();
            if (std::find(columns.begin(), columns.end(), WG::Killed) == columns.end())
                continue;
            auto rows = std::make_shared<StreamBatchPickData_File>();
            rows->PickName = WG::Killed;
            std::vector<std::pair<int64_t, int64_t>> mine;
            for (const auto& [id, row] : traces) {
                if (id != connection->m_connection_id || row < 0 || row >= connection->m_trace_count)
                    continue;
                if (rows->Map.empty())
                    rows->MinCounter = rows->MaxCounter = row;
                rows->MinCounter = std::min(rows->MinCounter, row);
                rows->MaxCounter = std::max(rows->MaxCounter, row);
                rows->Map[row] = killed ? 1.0f : 0.0f;
                mine.emplace_back(id, row);
            }
            if (rows->Map.empty())
                continue;
            // Only what reached the table counts as killed: the caller says the rest's reason.
            if (const std::string why = connection->update_trace_column(rows); !why.empty()) {
                Errors::printLine("Program_Merge: " + std::to_string(mine.size()) + " traces not " +
                                  (killed ? "killed" : "unkilled") + ": " + why);
                if (refusal && refusal->empty())
                    *refusal = why;
                continue;
            }
            held.wrote(connection->trace_table());
            written.insert(written.end(), mine.begin(), mine.end());
        }
    }
    if (!written.empty())
        emit signal_traces_killed(written, killed);
    return written;
}

bool Program_Merge::trace_columnExists(int64_t connectionID, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& connection : m_connections)
        if (connection && connection->m_connection_id == connectionID) {
            const auto columns = connection->trace_columns();
            return std::find(columns.begin(), columns.end(), column) != columns.end();
        }
    return false;
}

std::vector<std::string> Program_Merge::trace_columnsMissing(const std::vector<std::string>& names)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::vector<std::string>> tables;
    for (const auto& connection : m_connections)
        if (connection)
            tables.push_back(connection->trace_columns());
    std::vector<std::string> missing;
    for (const auto& name : names) {
        bool lacking = tables.empty();
        for (const auto& columns : tables)
            lacking = lacking || std::find(columns.begin(), columns.end(), name) == columns.end();
        if (lacking)
            missing.push_back(name);
    }
    return missing;
}

// ---- dataset connections ----------------------------------------------------------------------------------

void Program_Merge::connector_read()
{
    auto shots = geometry_Shot();
    auto stations = geometry_Station();
    m_connected = false;

    const bool seismic = m_datasetMethod == "DatasetMethod_Seismic";
    const bool pds = m_datasetMethod == "DatasetMethod_PDS";
    if (!seismic && !pds)
        return;

    const std::string folder = path_sub(seismic ? "Seismic_DatasetConnections" : "PDS_DatasetConnections");
    std::vector<std::string> files = qfs().files_qt(folder, "connection");
    std::sort(files.begin(), files.end());

    // The files are read first, so that the list has its final size before any thread fills
    // its place in it.
    std::vector<std::pair<std::shared_ptr<DataStore>, bool>> stores;
    std::set<int64_t> ids;
    for (const auto& file : files) {
        const std::string path = folder + "/" + file;
        bool damaged = false;
        std::shared_ptr<DataStore> store = qfs().dataStore_readChecked(path, damaged);
        bool load = true;
        if (!store) {
            // An unreadable file still takes its place in the list, as an unloaded connection.
            Errors::handle("unreadable connection file: " + path, __LINE__, kSource);
            store = DataStore::instance();
            load = false;
        } else if (store->value_exists(WG::ConnectionID)) {
            // Two connections with one ID would write each other's traces.
            const int64_t id = store->value_getInt64(WG::ConnectionID, 1000);
            if (!ids.insert(id).second) {
                Errors::handle("duplicate ConnectionID " + std::to_string(id) + ": " + path, __LINE__, kSource);
                load = false;
            }
        }
        stores.emplace_back(store, load);
    }

    const size_t first = m_connections.size();
    m_connections.resize(first + stores.size());
    std::vector<std::function<void()>> loads;
    int64_t work = 0;
    for (size_t k = 0; k < stores.size(); ++k) {
        const auto [store, load] = stores[k];
        std::shared_ptr<Base_Connection>* place = &m_connections[first + k];
        // Each loading thread also makes its connection: the copies of the tables are a good part
        // of the work.
        auto make = [place, seismic, shots, stations, store = store] {
            if (seismic)
                *place = std::make_shared<Seismic_Connection>(shots, stations, store);
            else
                *place = std::make_shared<PDS_Connection>(shots, stations, store);
        };
        if (load) {
            work += geometryBytes(store->value_get(WG::Path, ""));
            loads.emplace_back([place, make] {
                make();
                if (s_connectionLoadHook)
                    s_connectionLoadHook();
                (*place)->threaded_load();
            });
        } else {
            make();
        }
        m_connected = true;
    }
    // The loads share as many threads as their work is worth (see loadThreads): small datasets
    // load one after another on this thread, large ones each on a thread of its own.
    const auto count = static_cast<int32_t>(loads.size());
    BoundedRunner::run(count, loadThreads(count, work), [&](int32_t k) { loads[static_cast<size_t>(k)](); });
}

int Program_Merge::connector_count()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

std::shared_ptr<Base_Connection> Program_Merge::connector_get(int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_connections.size())) {
        Errors::handle("bad index", __LINE__, kSource);
        return nullptr;
    }
    return m_connections[static_cast<size_t>(index)];
}

// ---- model registry -----------------------------------------------------------------------------------------

bool Program_Merge::model_name_ok(const std::string& name, int line)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    Errors::handle("bad model name \"" + name + "\"", line, kSource);
    return false;
}

std::string Program_Merge::model_path(const std::string& kind, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!model_name_ok(name, __LINE__))
        return {};
    const std::string folder = path_sub(kind);
    if (folder.empty())
        return {};
    return folder + "/" + name;
}

bool Program_Merge::model_exists(const std::string& kind, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string path = model_path(kind, name);
    // A file of that name counts too.
    return !path.empty() && (qfs().path_exists(path) || qfs().file_exists(path));
}

std::vector<std::string> Program_Merge::model_list(const std::string& kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> names;
    const std::string folder = path_sub(kind);
    if (folder.empty())
        return names;
    for (const auto& name : qfs().subdirs(folder))
        if (qfs().file_exists(folder + "/" + name + "/" + kDescription))
            names.push_back(name);
    return names;
}

bool Program_Merge::delayTime_exists(const std::string& name)
{
    return model_exists("DelayTime", name);
}

bool Program_Merge::aans_exists(const std::string& name)
{
    return model_exists("AANS", name);
}

bool Program_Merge::vns_exists(const std::string& name)
{
    return model_exists("VNS", name);
}

bool Program_Merge::swi_exists(const std::string& name)
{
    return model_exists("SWI", name);
}

std::vector<std::string> Program_Merge::delayTime_list()
{
    return model_list("DelayTime");
}

std::vector<std::string> Program_Merge::aans_list()
{
    return model_list("AANS");
}

std::vector<std::string> Program_Merge::vns_list()
{
    return model_list("VNS");
}

std::vector<std::string> Program_Merge::swi_list()
{
    return model_list("SWI");
}

std::vector<std::string> Program_Merge::velocity_list()
{
    const std::string folder = path_sub("Velocity");
    return folder.empty() ? std::vector<std::string>() : qfs().subdirs(folder);
}

std::vector<std::string> Program_Merge::stack_list()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string folder = path_sub("Stacks");
    return folder.empty() ? std::vector<std::string>() : qfs().subdirs(folder);
}

int Program_Merge::delayTime_count()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(delayTime_list().size());
}

std::string Program_Merge::delayTime_path(const std::string& name)
{
    return model_path("DelayTime", name);
}

std::string Program_Merge::aans_path(const std::string& name)
{
    return model_path("AANS", name);
}

std::string Program_Merge::vns_path(const std::string& name)
{
    return model_path("VNS", name);
}

std::string Program_Merge::swi_path(const std::string& name)
{
    return model_path("SWI", name);
}

std::string Program_Merge::velocity_path(const std::string& name)
{
    const std::string path = model_path("Velocity", name);
    if (!path.empty())
        qfs().path_create(path);
    return path;
}

std::string Program_Merge::stack_path(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string path = model_path("Stacks", name);
    if (!path.empty())
        qfs().path_create(path);
    return path;
}

namespace {

// The cached model of that name, opened again when asked to or when an earlier opening failed.
// A model whose own tables were refused is not kept: null, with the refusal.
template <class Model>
std::shared_ptr<Model> cachedModel(std::map<std::string, std::shared_ptr<Model>>& cache, const std::string& name,
                                   const std::string& path, bool reload, const std::shared_ptr<Table>& shot,
                                   const std::shared_ptr<Table>& station, std::string& refusal)
{
    auto& slot = cache[name];
    if (reload || !slot)
        slot = Model::instance(path, shot, station);
    if (slot && !slot->m_refusal.empty()) {
        refusal = "model " + name + ": " + slot->m_refusal;
        cache.erase(name);
        return nullptr;
    }
    return slot;
}

} // namespace

std::shared_ptr<Model_DT> Program_Merge::delayTime(const std::string& name, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modelRefusal.clear();
    if (!delayTime_exists(name))
        return nullptr;
    if (reload || m_delayTimeModels.find(name) == m_delayTimeModels.end())
        m_delayTimeModels[name] = std::make_shared<Model_DT>(delayTime_path(name), geometry_Shot(), geometry_Station());
    auto model = m_delayTimeModels[name];
    if (!model->m_refusal.empty()) {
        m_modelRefusal = "model " + name + ": " + model->m_refusal;
        m_delayTimeModels.erase(name);
        return nullptr;
    }
    location_CopyToModel(model);
    geom_mergeInto(model);
    return model;
}

std::shared_ptr<AANS_Model> Program_Merge::aans_get(const std::string& name, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modelRefusal.clear();
    if (!aans_exists(name))
        return nullptr;
    auto model = cachedModel(m_aansModels, name, aans_path(name), reload, geometry_Shot(), geometry_Station(), m_modelRefusal);
    if (model)
        geom_mergeInto(model);
    return model;
}

Program_Merge::AansSource Program_Merge::aans_source(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    AansSource source;
    source.name = name;
    if (!aans_exists(name))
        return source;
    source.path = aans_path(name);
    source.shots = geometry_Shot();
    source.stations = geometry_Station();
    const auto held = m_aansModels.find(name);
    if (held != m_aansModels.end() && held->second && !held->second->m_folderStamp.empty() &&
        held->second->m_folderStamp == AANS_Model::folderStamp(source.path))
        source.held = held->second;
    return source;
}

std::shared_ptr<AANS_Model> Program_Merge::aans_read(const AansSource& source, std::string& refusal)
{
    refusal.clear();
    if (source.path.empty())
        return nullptr;
    auto model = AANS_Model::instance(source.path, source.shots, source.stations);
    if (!model->m_refusal.empty()) {
        refusal = "model " + source.name + ": " + model->m_refusal;
        return nullptr;
    }
    return model;
}

void Program_Merge::aans_install(const std::string& name, const std::shared_ptr<AANS_Model>& model)
{
    if (!model)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_aansModels[name] = model;
    // The merge may write the model's tables; what it writes is what the object holds, so the
    // stamp follows, unless something else wrote the folder since the model was read.
    const bool asRead = !model->m_folderStamp.empty() && model->m_folderStamp == AANS_Model::folderStamp(model->m_path);
    geom_mergeInto(model);
    if (asRead)
        model->m_folderStamp = AANS_Model::folderStamp(model->m_path);
}

std::string Program_Merge::model_refusal()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_modelRefusal;
}

std::shared_ptr<TomoVNS> Program_Merge::vns_get(const std::string& name, bool reload)
{
    const auto held = [&]() -> std::shared_ptr<TomoVNS> {
        const auto found = m_vnsModels.find(name);
        return found == m_vnsModels.end() ? nullptr : found->second;
    };
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_modelRefusal.clear();
        if (!vns_exists(name))
            return nullptr;
        if (reload || !held())
            path = vns_path(name);
    }
    // The read waits for the model folder's lock while another run writes it, and takes as long
    // as the model is large: the merge is let go meanwhile, so that no thread that needs it waits
    // behind the read. The read takes nothing of the merge; the project tables are the merge's
    // from when it is in. Freed, a read that is not taken goes after the merge is let go again.
    std::shared_ptr<TomoVNS> read;
    if (!path.empty())
        read = TomoVNS::instance(path, nullptr, nullptr);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Looked at again: another caller's opening may have got in while this one read, and then
    // its object is the one handed out (windows may draw from it already).
    auto model = held();
    if (read && (reload || !model)) {
        // An object made here is no window's read.
        m_vnsStamps.erase(name);
        if (!read->m_refusal.empty()) {
            m_modelRefusal = "model " + name + ": " + read->m_refusal;
            m_vnsModels.erase(name);
            return nullptr;
        }
        read->m_projectShotTable = geometry_Shot();
        read->m_projectStationTable = geometry_Station();
        m_vnsModels[name] = read;
        model = read;
    }
    if (!model)
        return nullptr;
    location_CopyToModel(model);
    // Under the merge's mutex the lists are written only where the folder is free: a folder held
    // by another run leaves them to a later opening, or to a window's read on its worker.
    model->location_reloadAttributes(TomoVNS::ListsWrite::Later);
    geom_mergeInto(model);
    return model;
}

std::shared_ptr<VNS_ModelRead> Program_Merge::vns_readPlan(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!vns_exists(name))
        return nullptr;
    const std::string path = vns_path(name);
    if (path.empty())
        return nullptr;
    // Copies: the read changes the tables it merges from (their ID maps) and must not meet a
    // change the interface thread makes to the merge's own meanwhile.
    const auto shots = geometry_Shot();
    const auto stations = geometry_Station();
    std::vector<std::shared_ptr<Location>> locations;
    for (const auto& location : m_locations)
        if (location)
            locations.push_back(location->clone());
    return std::make_shared<VNS_ModelRead>(name, path, shots ? shots->clone() : nullptr,
                                           stations ? stations->clone() : nullptr, std::move(locations));
}

void Program_Merge::vns_install(const std::string& name, const std::shared_ptr<TomoVNS>& model, const std::string& stamp)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!model)
        return;
    model->m_projectShotTable = geometry_Shot();
    model->m_projectStationTable = geometry_Station();
    m_vnsModels[name] = model;
    m_vnsStamps[name] = stamp;
    // The object's own copy follows its saves (Model_Base::save_setCommit), so that a window that
    // opens after an edit saved through it takes it as it is.
    model->m_folderStamp = stamp;
}

std::shared_ptr<TomoVNS> Program_Merge::vns_current(const std::string& name)
{
    std::shared_ptr<TomoVNS> model;
    std::string stamp;
    std::string path;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const auto found = m_vnsModels.find(name);
        const auto stamped = m_vnsStamps.find(name);
        if (found == m_vnsModels.end() || !found->second || stamped == m_vnsStamps.end() || stamped->second.empty())
            return nullptr;
        model = found->second;
        stamp = model->m_folderStamp;
        path = model->m_path;
    }
    return !stamp.empty() && VNS_ModelRead::stamp(path) == stamp ? model : nullptr;
}

bool Program_Merge::delayTime_isOpen(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_delayTimeModels.find(name) != m_delayTimeModels.end();
}

bool Program_Merge::delayTime_delete(const std::string& name, FolderRemoval::Refusal* refusal)
{
    FolderRemoval::Refusal refused;
    const auto refuse = [&](const std::string& why) {
        if (!why.empty())
            refused.why = why;
        if (refusal)
            *refusal = refused;
        return false;
    };
    const std::string notAModel = "the name is not that of a model folder inside DelayTime";
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!model_name_ok(name, __LINE__))
        return refuse(notAModel);
    const std::string folder = path_dt();
    if (folder.empty())
        return refuse("the merge has no folder");
    // Only a model folder strictly inside "DelayTime" is ever removed.
    const std::filesystem::path kindFolder = std::filesystem::path(folder).lexically_normal();
    const std::filesystem::path model = (kindFolder / name).lexically_normal();
    if (model.parent_path() != kindFolder || model.filename() != name) {
        Errors::handle("refusing to delete \"" + model.string() + "\"", __LINE__, kSource);
        return refuse(notAModel);
    }
    // A job that has the model open, or a reading of it, keeps it: nothing is waited for (the
    // removal takes no turn behind them), and the folder stays whole.
    if (!FolderRemoval::remove(model.string(), refused))
        return refuse({});
    m_delayTimeModels.erase(name);
    return true;
}

bool Program_Merge::delayTime_clone(const std::string& name, const std::string& newName,
                                    ModelFolderCopy::Refusal& refusal, const ModelFolderCopy::Progress& progress)
{
    refusal = ModelFolderCopy::Refusal();
    // Checked before a path is made of them, which would report a bad name.
    if (!QuandorFileSystem::name_valid(name) || !QuandorFileSystem::name_valid(newName)) {
        refusal.why = "Model name not valid";
        return false;
    }
    const std::string from = delayTime_path(name);
    const std::string to = delayTime_path(newName);
    if (from.empty() || to.empty()) {
        refusal.why = "the merge has no folder";
        return false;
    }
    const auto describe = [&](const std::string& built, std::string& why) {
        // The copy's description is the one it was copied with, under the new name.
        const std::string file = built + "/" + kDescription;
        bool damaged = false;
        const auto options = qfs().dataStore_readChecked(file, damaged);
        if (!options) {
            why = "the description of the model " + name + " could not be read";
            return false;
        }
        options->value_put(WG::Name, newName);
        options->value_put(WG::ModelName_DelayTime, newName);
        if (!qfs().buffer_save_replace(file, qfs().dataStore_record(options), false)) {
            why = "could not write " + file + ": " + std::strerror(errno);
            return false;
        }
        return true;
    };
    if (!ModelFolderCopy::copy(from, to, refusal, describe, progress))
        return false;
    // An object kept under the new name is of a model that stood there before.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_delayTimeModels.erase(newName);
    return true;
}

std::shared_ptr<VelocityManager> Program_Merge::velocity_get(const std::string& name)
{
    // A new analysis object on every call; a refused name (reported by velocity_path) gives null.
    const std::string path = velocity_path(name);
    if (path.empty())
        return nullptr;
    return std::make_shared<VelocityManager>(name, path);
}

void Program_Merge::velocity_create(const std::string& name, float timeZero, float sampleInterval, int sampleCount)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto manager = velocity_get(name);
    if (!manager)
        return;
    manager->m_options->value_putDouble("Time0", timeZero);
    manager->m_options->value_putDouble("Digi", sampleInterval);
    manager->m_options->value_putInt32("Count", sampleCount);
    manager->saveAll();
}

std::shared_ptr<Stack_Old> Program_Merge::stack_get(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A new volume object on every call; a refused name (reported by stack_path) gives null.
    const std::string path = stack_path(name);
    if (path.empty())
        return nullptr;
    return std::make_shared<Stack_Old>(path, m_shotTable, m_stationTable);
}

void Program_Merge::geom_update_all_models()
{
    ColumnSaveQueue::Saves saves;
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), nullptr);
}

void Program_Merge::geom_update_all_models(ColumnSaveQueue::Saves& saves)
{
    std::vector<std::shared_ptr<Model_Base>> models;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const auto& entry : m_aansModels)
            models.push_back(entry.second);
        for (const auto& entry : m_vnsModels)
            models.push_back(entry.second);
        for (const auto& entry : m_delayTimeModels)
            models.push_back(entry.second);
    }
    for (const auto& model : models)
        if (model)
            model->geom_merge_project_tables(saves);
}

void Program_Merge::location_CopyToModel(const std::shared_ptr<Model_Base>& model)
{
    if (!model)
        return;
    model->m_locations.clear();
    for (const auto& location : m_locations)
        if (location)
            model->location_add(location->clone());
}

// ---- side records ------------------------------------------------------------------------------------------

void Program_Merge::history_add(const std::string& text, bool date, bool blank, bool save)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (blank)
        m_history.push_back(" ");
    if (date)
        m_history.push_back(date_time());
    m_history.push_back(text);
    if (save)
        history_save();
}

void Program_Merge::history_add(const std::shared_ptr<DataStore>& store, const std::string& title, bool date,
                                bool blank, bool save)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!store)
        return;
    if (blank)
        m_history.push_back(" ");
    if (date)
        m_history.push_back(date_time());
    std::vector<std::string> lines;
    store->printContents(title, true, lines);
    m_history.insert(m_history.end(), lines.begin(), lines.end());
    if (save)
        history_save();
}

void Program_Merge::history_save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_path.empty() || !qfs().path_exists(m_path))
        return;
    qfs().ascii_save(m_path + "/History.txt", m_history);
}

std::vector<std::string> Program_Merge::history_read()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_history.clear();
    if (!m_path.empty() && qfs().path_exists(m_path) && qfs().file_exists(m_path + "/History.txt"))
        qfs().ascii_read(m_path + "/History.txt", m_history, false);
    return m_history;
}

std::shared_ptr<Table> Program_Merge::pickModHistory()
{
    const std::string path = m_path + "/PickModHistory.tbl";
    std::shared_ptr<Table> table;
    if (m_valid && qfs().file_exists(path))
        table = qfs().table_read(path);
    if (!table)
        table = Table::instance("PickModHistory");
    m_pickModHistory = table;
    m_pickModHistoryName = table->column_index("Name", DataType::Text);
    m_pickModHistoryAction = table->column_index("Action", DataType::Text);
    m_pickModHistoryFile = table->column_index("File", DataType::Text);
    return table;
}

void Program_Merge::pickModHistory_add(const std::string& name, const std::string& action, const std::string& file)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_pickModHistory || !m_valid)
        return;
    const auto row = static_cast<size_t>(m_pickModHistory->row_add());
    m_pickModHistory->putString(row, static_cast<size_t>(m_pickModHistoryName), name);
    m_pickModHistory->putString(row, static_cast<size_t>(m_pickModHistoryAction), action);
    m_pickModHistory->putString(row, static_cast<size_t>(m_pickModHistoryFile), file);
    qfs().table_save(m_path + "/PickModHistory.tbl", m_pickModHistory);
}

int Program_Merge::location_count()
{
    return static_cast<int>(m_locations.size());
}

std::shared_ptr<Location> Program_Merge::location_get(int index)
{
    if (index < 0 || index >= static_cast<int>(m_locations.size())) {
        Errors::handle("bad index", __LINE__, kSource);
        return std::make_shared<Location>();
    }
    return m_locations[static_cast<size_t>(index)];
}

void Program_Merge::location_add(double x, double y, const std::string& name)
{
    auto location = std::make_shared<Location>();
    location->m_x = x;
    location->m_y = y;
    location->m_name = name;
    m_locations.push_back(location);
    std::cout << "Program_Merge::location_add call location_save" << std::endl;
    location_save();
    std::cout << "Program_Merge::location_add done" << std::endl;
}

void Program_Merge::location_save()
{
    if (!m_valid)
        return;
    Location::save(m_path + "/locations", m_locations);
}

void Program_Merge::location_read()
{
    if (!m_valid)
        return;
    Location::read(m_path + "/locations", m_locations);
}

std::shared_ptr<Table> Program_Merge::sparse_locations()
{
    return Table::instance("Sparse");
}

void Program_Merge::polygon_temp_put(const std::shared_ptr<Polygon>& polygon)
{
    m_tempPolygon = polygon ? polygon : std::make_shared<Polygon>();
    if (!m_valid)
        return;
    // Jobs read the polygon while windows rewrite it: written beside it and renamed into place.
    const std::string target = m_path + "/polygon.csv";
    if (!qfs().file_replace(target, [&](const std::string& temporary) { return m_tempPolygon->saveCSV(temporary); }))
        std::cout << "Program_Merge::polygon_temp_put cannot replace " << target << std::endl;
}

void Program_Merge::polygon_temp_reload()
{
    m_tempPolygon = std::make_shared<Polygon>();
    const std::string path = m_path + "/polygon.csv";
    if (m_valid && qfs().file_exists(path))
        m_tempPolygon->readCSV(path);
}

std::shared_ptr<Polygon> Program_Merge::polygon_temp_get()
{
    if (!m_tempPolygon)
        polygon_temp_reload();
    return m_tempPolygon;
}

bool Program_Merge::polygon_temp_valid()
{
    return polygon_temp_get()->size() >= 3;
}

std::shared_ptr<DataStore> Program_Merge::statics_Options()
{
    std::shared_ptr<DataStore> store;
    if (m_valid) {
        const std::string path = m_path + "/StaticsOptions";
        bool damaged = false;
        store = qfs().dataStore_readChecked(path, damaged);
        if (damaged)
            Errors::handle("damaged statics options: " + path, __LINE__, kSource);
    }
    return store ? store : DataStore::instance();
}

void Program_Merge::statics_OptionsSave(const std::shared_ptr<DataStore>& options)
{
    if (!options || !m_valid)
        return;
    qfs().dataStore_save(m_path + "/StaticsOptions", options);
}

void Program_Merge::moveoutTrend_Read()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    const std::string trendPath = m_path + "/MoveoutTrend";
    if (qfs().file_exists(trendPath)) {
        auto buffer = qfs().buffer_read_file(trendPath);
        if (buffer) {
            buffer->m_position = 0;
            m_moveoutTrend = std::make_shared<MoveoutTrendData>(buffer);
        }
    }
    const std::string azimuthPath = m_path + "/MoveoutTrend_Azimuth";
    if (qfs().file_exists(azimuthPath)) {
        auto buffer = qfs().buffer_read_file(azimuthPath);
        if (buffer) {
            buffer->m_position = 0;
            m_moveoutTrendAzimuth = std::make_shared<MoveoutTrend_Azimuth>(buffer);
        }
    }
}

void Program_Merge::moveoutTrend_Save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    if (m_moveoutTrend) {
        auto buffer = Buffer::instance(200);
        m_moveoutTrend->serialize(buffer);
        qfs().buffer_save_replace(m_path + "/MoveoutTrend", buffer, false);
    }
    if (m_moveoutTrendAzimuth) {
        auto buffer = Buffer::instance(200);
        m_moveoutTrendAzimuth->serialize(buffer);
        qfs().buffer_save_replace(m_path + "/MoveoutTrend_Azimuth", buffer, false);
    }
    emit signal_trend_modified();
}

std::shared_ptr<CrudeRayCoverage> Program_Merge::crudeRayCoverage_get()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_crudeRayCoverage)
        return m_crudeRayCoverage;
    const std::string path = m_path + "/CrudeRayCover";
    if (m_valid && qfs().file_exists(path)) {
        auto buffer = qfs().buffer_read_file(path);
        if (buffer) {
            buffer->m_position = 0;
            m_crudeRayCoverage = std::make_shared<CrudeRayCoverage>(buffer);
        }
    }
    if (!m_crudeRayCoverage)
        m_crudeRayCoverage = std::make_shared<CrudeRayCoverage>(m_grid->nodeSpacingH());
    return m_crudeRayCoverage;
}

void Program_Merge::crudeRayCoverage_save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_crudeRayCoverage || !m_valid)
        return;
    auto buffer = Buffer::instance(100);
    m_crudeRayCoverage->serialize(buffer);
    qfs().buffer_save(m_path + "/CrudeRayCover", buffer, false);
}

// ---- gathers, picks and analysis extraction -------------------------------------------------------

namespace {

// The names that the connections list, each once, in the order they first appear.
std::vector<std::string> connectionNames(const std::vector<std::shared_ptr<Base_Connection>>& connections,
                                         std::vector<std::string> (Base_Connection::*list)())
{
    std::vector<std::string> names;
    for (const auto& connection : connections) {
        if (!connection)
            continue;
        for (const auto& name : (connection.get()->*list)())
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    }
    return names;
}

} // namespace

// One table's share of a gather's header update, as Table::updateGather(gather, true, true, false)
// makes it, in two steps: take() reads the table (the caller holds the merge lock; the table's own
// lock is taken as updateGather takes it) and apply() writes the gather without either lock. apply()
// makes the same dictionary slots in the same order and the same puts, so the gather comes out
// byte for byte as updateGather leaves it, provided that nothing else writes the gather between.
namespace {

class HeaderRows {
public:
    // Before any lock: the IDs the traces hold for a table of that name, so that take() need not
    // read them under the locks. Given up (take() reads them) where a read would grow a trace's
    // header array; otherwise reading changes nothing, and nothing writes the gather until apply().
    void readIds(Gather& gather, const std::string& side)
    {
        m_readSide.clear();
        const int traceCount = gather.traceCount();
        GatherDictionary& dictionary = *gather.m_dictionary;
        const std::string idName = side + "ID";
        if (traceCount <= 0 || !dictionary.exists(side, idName))
            return;
        const int32_t idSlot = dictionary.index(side, idName, DataType::Int32);
        m_readIds.resize(static_cast<size_t>(traceCount));
        for (int i = 0; i < traceCount; ++i) {
            Trace& trace = *gather.m_traceList[static_cast<size_t>(i)];
            if (idSlot < 0 || !trace.m_headers || static_cast<uint64_t>(idSlot) >= trace.m_headers->m_length)
                return;
            m_readIds[static_cast<size_t>(i)] = trace.getHeader_Int64(idSlot);
        }
        m_readSide = side;
    }

    void take(Table& table, Gather& gather)
    {
        std::lock_guard<std::recursive_mutex> lock(table.m_mutex);
        m_matched = false;
        m_message.clear();
        m_side = table.name();
        const int traceCount = gather.traceCount();
        if (traceCount <= 0)
            return;
        const std::string idName = m_side + "ID";
        GatherDictionary& dictionary = *gather.m_dictionary;
        if (!dictionary.exists(m_side, idName)) {
            m_message = "Table::updateGather no gather colNameID " + idName;
            return;
        }
        if (!table.column_exists(idName)) {
            m_message = "Table::updateGather no table colNameID " + idName;
            return;
        }
        // The slot exists: index() only finds it.
        const int32_t idSlot = dictionary.index(m_side, idName, DataType::Int32);
        if (table.m_mapID.size() != table.m_rowCount)
            table.prepMapID();
        m_matched = true;
        m_columns.clear();
        m_columns.reserve(table.m_columns.size());
        for (const auto& column : table.m_columns)
            m_columns.push_back({column->m_name, column->dataType(), column.get()});
        m_rows.assign(static_cast<size_t>(traceCount), Gather::Missing);
        m_at.assign(static_cast<size_t>(traceCount), 0);
        m_cells.clear();
        const bool idsRead = m_readSide == m_side && m_readIds.size() == static_cast<size_t>(traceCount);
        if (idsRead) {
            m_ids.swap(m_readIds);
            size_t runs = 0;
            for (size_t k = 0; k < m_ids.size(); ++k)
                runs += k == 0 || m_ids[k] != m_ids[k - 1];
            m_cells.reserve(runs * m_columns.size());
        } else {
            m_ids.assign(static_cast<size_t>(traceCount), 0);
        }
        // The lock is held for this copy: a row that several traces share (the shot row of a shot
        // gather) is found and copied once.
        int64_t lastId = 0;
        int64_t lastRow = Gather::Missing;
        size_t lastAt = 0;
        bool haveLast = false;
        for (int i = 0; i < traceCount; ++i) {
            const auto k = static_cast<size_t>(i);
            const int64_t id = idsRead ? m_ids[k] : gather.getTrace(i, false)->getHeader_Int64(idSlot);
            m_ids[k] = id;
            if (!haveLast || id != lastId) {
                haveLast = true;
                lastId = id;
                const auto found = table.m_mapID.find(id);
                lastRow = found == table.m_mapID.end() ? Gather::Missing : static_cast<int64_t>(found->second);
                if (lastRow != Gather::Missing) {
                    lastAt = m_cells.size();
                    const auto row = static_cast<uint64_t>(lastRow);
                    for (const Column& c : m_columns) {
                        Cell cell{};
                        if (c.type == DataType::Int32)
                            cell.i = c.column->getInt32(row);
                        else if (c.type == DataType::Int64)
                            cell.i = c.column->getInt64(row);
                        else
                            cell.d = c.column->getDouble(row);
                        m_cells.push_back(cell);
                    }
                }
            }
            m_rows[k] = lastRow;
            m_at[k] = lastAt;
        }
        // The column objects are the table's: apply() must not reach them.
        for (Column& c : m_columns)
            c.column = nullptr;
    }

    void apply(Gather& gather) const
    {
        if (!m_matched) {
            if (!m_message.empty())
                std::cout << m_message << std::endl;
            return;
        }
        GatherDictionary& dictionary = *gather.m_dictionary;
        std::vector<int32_t> slotOf;
        slotOf.reserve(m_columns.size());
        for (const Column& c : m_columns)
            slotOf.push_back(dictionary.index(m_side, c.name, c.type));
        // The values as the typed puts would store them, put in one pass per trace.
        std::vector<double> values(m_columns.size());
        const int traceCount = gather.traceCount();
        for (size_t i = 0; i < m_rows.size(); ++i) {
            Trace& trace = static_cast<int>(i) < traceCount ? *gather.m_traceList[i]
                                                            : *gather.getTrace(static_cast<int>(i), false);
            trace.TempTableRow = Gather::Missing;
            if (m_rows[i] == Gather::Missing) {
                std::cout << "Table::updateGather ERROR trace->TempTableRow " << m_side << " " << m_ids[i] << std::endl;
                continue;
            }
            trace.TempTableRow = m_rows[i];
            const Cell* cell = m_cells.data() + m_at[i];
            for (size_t c = 0; c < m_columns.size(); ++c, ++cell) {
                if (m_columns[c].type == DataType::Int32)
                    values[c] = static_cast<double>(static_cast<int32_t>(cell->i));
                else if (m_columns[c].type == DataType::Int64)
                    values[c] = static_cast<double>(cell->i);
                else
                    values[c] = cell->d;
            }
            trace.putHeader_Doubles(slotOf.data(), values.data(), values.size());
        }
    }

private:
    struct Column {
        std::string name;
        int32_t type;
        IColumn* column; // during take() only
    };
    union Cell {
        int64_t i;
        double d;
    };
    std::string m_side;
    bool m_matched = false;
    std::string m_message; // why the table gave nothing, printed by apply()
    std::vector<Column> m_columns;
    std::vector<int64_t> m_rows; // per trace: its row, or Missing
    std::vector<int64_t> m_ids;  // per trace: its ID
    std::vector<size_t> m_at;    // per matched trace: where its row's cells start
    std::vector<Cell> m_cells;   // per copied row, a cell per column
    std::string m_readSide;      // the table name readIds() read for; empty when it gave up
    std::vector<int64_t> m_readIds;
};

} // namespace

void Program_Merge::gather(std::shared_ptr<Gather> output, long id, bool flag, const std::string& order)
{
    (void)flag;
    ElapsedTimer total;
    ElapsedTimer step;
    // Only the connections that map the ID are asked, each on a thread of its own. The merge
    // lock covers the choice of connections and, after the reads, the copy of the merge's rows
    // that the headers need; the connections read their trace bytes, and the parts are merged and
    // their headers set on the caller's gather, without it, so other gathers of this merge proceed.
    const bool shot = order == "Shot";
    const bool station = order == "Station";
    std::vector<std::shared_ptr<Base_Connection>> requested;
    {
        // Both holds of a gather are short: a worker that meets another's spins before it sleeps.
        const auto lock = lockWatching(m_mutex);
        for (const auto& connection : m_connections) {
            if (!connection || (!shot && !station))
                continue;
            const auto& map = shot ? connection->m_shot_map : connection->m_station_map;
            if (!map || map->m_parent_to_child.find(id) == map->m_parent_to_child.end())
                continue;
            requested.push_back(connection);
        }
    }
    std::vector<std::shared_ptr<Gather>> parts(requested.size());
    const auto requestCount = static_cast<int32_t>(requested.size());
    // A caller that may not wait for a table (the interface thread) has these readers not wait
    // either (BoundedRunner carries its scope over).
    BoundedRunner::run(requestCount, requestCount, [&](int32_t k) {
        parts[static_cast<size_t>(k)] = requested[static_cast<size_t>(k)]->part_gather(id, order);
    });
    m_timeLoad = step.time_milli(true);

    // The parts are dropped after: the first may hand its traces over rather than be copied.
    if (output) {
        for (auto& part : parts)
            if (part && part->traceCount() > 0)
                output->merge_taking(std::move(part));
    }
    m_timeMerge = step.time_milli(true);

    gather_update_headers_unlocked(output);
    m_timeUpdate = step.time_milli(true);
    m_timeTotal = total.time_milli();
}

void Program_Merge::gather_update_headers_unlocked(const std::shared_ptr<Gather>& gather)
{
    if (!gather || gather->traceCount() < 1)
        return;
    HeaderRows shotRows;
    HeaderRows stationRows;
    shotRows.readIds(*gather, "Shot");
    stationRows.readIds(*gather, "Station");
    std::shared_ptr<Polygon> polygon;
    {
        const auto lock = lockWatching(m_mutex);
        const auto shots = geometry_Shot();
        const auto stations = geometry_Station();
        // Tables of one name would write the slots the other reads its IDs from: in turn, locked.
        if (Tools_Strings::compareIgnoreCase(shots->name(), stations->name())) {
            gather_update_headers(gather);
            return;
        }
        shotRows.take(*shots, *gather);
        stationRows.take(*stations, *gather);
        // contains() keeps its test in the object: each gather tests against a copy of its own.
        const auto temporary = polygon_temp_get();
        if (temporary && temporary->size() >= 3)
            polygon = std::make_shared<Polygon>(*temporary);
    }
    shotRows.apply(*gather);
    stationRows.apply(*gather);
    Tools_Gather::computeOffsetAndAzimuth(gather, false);
    Tools_Gather::set_polygon_flags(gather, polygon);
}

void Program_Merge::gather_update_headers(const std::shared_ptr<Gather>& gather)
{
    // An empty gather keeps its headers as they were.
    if (!gather || gather->traceCount() < 1)
        return;
    geometry_Shot()->updateGather(gather, true, true, false);
    geometry_Station()->updateGather(gather, true, true, false);
    Tools_Gather::computeOffsetAndAzimuth(gather, false);
    Tools_Gather::set_polygon_flags(gather, polygon_temp_get());
}

Program_Merge::TraceWriteLocks::TraceWriteLocks() = default;
Program_Merge::TraceWriteLocks::~TraceWriteLocks() = default;
Program_Merge::TraceWriteLocks::TraceWriteLocks(TraceWriteLocks&&) noexcept = default;

bool Program_Merge::TraceWriteLocks::refuses(const std::shared_ptr<DiskTable>& table) const
{
    return table && refused.count(table->m_folder) != 0;
}

void Program_Merge::TraceWriteLocks::wrote(const std::shared_ptr<DiskTable>& table)
{
    if (!table)
        return;
    if (const auto held = locks.find(table->m_folder); held != locks.end())
        held->second->wrote();
}

Program_Merge::TraceWriteLocks Program_Merge::traceTables_lockForWrite()
{
    // The lasting trace tables of the connections, in the order of their folders.
    const auto collect = [this] {
        std::vector<std::shared_ptr<DiskTable>> tables;
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const auto& connection : m_connections)
            if (auto table = connection ? connection->trace_table() : nullptr)
                if (!table->m_temporary && !table->m_folder.empty())
                    tables.push_back(table);
        FolderLock::sortForLocking(tables, [](const auto& t) { return t->m_folder; });
        return tables;
    };
    // Tables settled in this call: a journal met again is not settled again, the table is refused.
    std::map<std::string, std::string> settled;
    FolderLock::NoWait* const scope = FolderLock::NoWait::ofThisThread();
    for (;;) {
        TraceWriteLocks held;
        const std::vector<std::shared_ptr<DiskTable>> tables = collect();
        std::shared_ptr<DiskTable> stopped;
        for (const auto& table : tables) {
            const std::string& folder = table->m_folder;
            if (held.locks.count(folder) || held.refused.count(folder))
                continue;
            auto folderLock = std::make_unique<FolderLock>(folder);
            if (folderLock->wouldWait()) {
                held.locks.clear();
                held.refused.clear();
                held.wouldWait = true;
                return held;
            }
            // Its readers could meet the write half done, or another run write it meanwhile: a
            // table whose lock is not granted is refused, as an import refuses it.
            if (!folderLock->locked()) {
                held.refused.emplace(folder, folderLock->failure());
                continue;
            }
            // Under the lock no writer writes the table: a journal here is a stopped write's.
            if (PickJournal::leftIn(folder)) {
                if (const auto done = settled.find(folder); done != settled.end()) {
                    held.refused.emplace(folder, !done->second.empty() ? done->second
                                                                       : "The picks a stopped pick import wrote into " +
                                                                             folder + " could not be put back");
                    continue;
                }
                stopped = table;
                break;
            }
            held.locks.emplace(folder, std::move(folderLock));
        }
        if (stopped) {
            // Settled with nothing held, in the write's own folder order; then every lock again.
            held.locks.clear();
            const bool metBefore = scope && scope->metWriter();
            std::string& refusal = settled[stopped->m_folder];
            if (!stopped->settleJournal(true))
                refusal = stopped->m_refusal;
            // A settling that would have waited on a thread that may not: the save comes later.
            if (!refusal.empty() && scope && scope->writes() == FolderLock::NoWait::WritesToo && !metBefore &&
                scope->metWriter()) {
                held.wouldWait = true;
                held.refused.clear();
                return held;
            }
            continue;
        }
        // The merge's mutex, never waited for with the folders held: a reading of this process
        // that holds a table may need it before it lets go.
        std::unique_lock<std::recursive_mutex> merge(m_mutex, std::try_to_lock);
        if (!merge.owns_lock()) {
            held.locks.clear();
            const std::lock_guard<std::recursive_mutex> waitForIt(m_mutex);
            continue;
        }
        // The connections may have changed while the folders were locked.
        if (collect() != tables)
            continue;
        held.merge = std::move(merge);
        return held;
    }
}

bool Program_Merge::gather_merge_picks(std::shared_ptr<Gather> gather, const std::string& column, bool notify,
                                       std::string* refusal)
{
    if (!gather || gather->traceCount() < 1 || !gather->headerExists("Trace", "Counter") ||
        !gather->headerExists("Trace", column))
        return true;

    // Under every trace table's lock (traceTables_lockForWrite), taken before the merge's mutex;
    // where a lock would wait on a thread that may not, nothing is written now: the flags stay
    // for a later save.
    TraceWriteLocks held = traceTables_lockForWrite();
    if (held.wouldWait)
        return false;
    // The merge's mutex is held with the locks (held.merge).
    m_pickTimer.time_micro(true);

    const int count = gather->traceCount();
    std::vector<int> flagged;
    for (int i = 0; i < count; ++i)
        if (gather->getTrace(i, false)->flag_get("PickModified", false))
            flagged.push_back(i);
    // The record lists the flagged traces in gather order; those left unwritten leave it below.
    std::shared_ptr<PickModData> record;
    if (notify)
        record = std::make_shared<PickModData>(gather, column);

    std::vector<char> written(static_cast<size_t>(count), 0);
    // Why each dataset's table refused the write (its lock not granted, no such column, a stopped
    // write it cannot put back now), by connection ID: its traces stay unsaved for that reason,
    // which the user is told.
    std::map<int64_t, std::string> refusedBy;
    for (const auto& connection : m_connections) {
        if (!connection)
            continue;
        const auto table = connection->trace_table();
        if (held.refuses(table)) {
            refusedBy[connection->m_connection_id] = held.refused[table->m_folder];
            continue;
        }
        std::string refused;
        const std::vector<int> rows = connection->update_trace_column(gather, column, &refused);
        for (const int i : rows)
            if (i >= 0 && i < count)
                written[static_cast<size_t>(i)] = 1;
        if (!rows.empty())
            held.wrote(table);
        if (!refused.empty())
            refusedBy[connection->m_connection_id] = refused;
    }
    // Let go before the signal: its receivers read the picks again.
    held.locks.clear();
    m_timePickWrite = m_pickTimer.time_micro();

    // Only what reached a dataset loses its flag, so that nothing unwritten looks saved.
    const int32_t connectionSlot = gather->headerExists("Trace", "ConnectionID")
                                       ? gather->m_dictionary->index("Trace", "ConnectionID", DataType::Int64)
                                       : -1;
    int64_t unwritten = 0;
    std::string why;
    for (const int i : flagged) {
        auto trace = gather->getTrace(i, false);
        if (written[static_cast<size_t>(i)]) {
            trace->flag_put("PickModified", false);
            continue;
        }
        ++unwritten;
        const auto by = connectionSlot < 0 ? refusedBy.end() : refusedBy.find(trace->getHeader_Int64(connectionSlot));
        if (why.empty() && by != refusedBy.end())
            why = by->second;
    }
    // A refused save is the user's to hear (the window says it), met at every save of such a
    // merge: printed, not counted among the serious errors that end the process at their limit.
    if (unwritten > 0) {
        if (why.empty())
            why = "no trace table of the merge holds their traces";
        Errors::printLine("Program_Merge: picks of " + std::to_string(unwritten) + " traces not written back (" +
                          column + "): " + why);
        if (refusal)
            *refusal = why;
    }

    if (!notify)
        return true;
    if (record && record->size() == static_cast<int32_t>(flagged.size())) {
        size_t kept = 0;
        for (size_t k = 0; k < flagged.size(); ++k) {
            if (!written[static_cast<size_t>(flagged[k])])
                continue;
            record->m_shotIDs[kept] = record->m_shotIDs[k];
            record->m_stationIDs[kept] = record->m_stationIDs[k];
            record->m_picks[kept] = record->m_picks[k];
            ++kept;
        }
        record->m_shotIDs.resize(kept);
        record->m_stationIDs.resize(kept);
        record->m_picks.resize(kept);
    }
    emit signal_picks_modified(record);
    return true;
}

void Program_Merge::traces_reload()
{
    std::vector<std::shared_ptr<Base_Connection>> connections;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        connections = m_connections;
    }
    // Opened with the merge let go: an opening settles what a stopped pick write left, waiting
    // for that write's folders, and a thread that needs the merge meanwhile does not wait for it.
    std::vector<std::shared_ptr<DiskTable>> reopened;
    for (const auto& connection : connections)
        reopened.push_back(connection ? connection->trace_table_reopened() : nullptr);
    {
        // Held before the mutex: the rows read again under it neither wait for a writer nor settle.
        const DiskTable::ReadHolds held(reopened);
        // A table whose settling was refused reads nothing: its dataset keeps the rows it showed,
        // and the user is told why.
        if (!held.refusal().empty())
            Errors::printLine("Program_Merge: trace tables not read again: " + held.refusal());
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (size_t k = 0; k < connections.size(); ++k) {
            const auto& connection = connections[k];
            if (held.refuses(reopened[k].get()))
                continue;
            if (connection && std::find(m_connections.begin(), m_connections.end(), connection) != m_connections.end())
                connection->trace_table_reload(reopened[k]);
        }
    }
    emit signal_traces_reloaded();
}

std::vector<double> Program_Merge::gather_stored_picks(const std::shared_ptr<Gather>& gather,
                                                       const std::string& column)
{
    std::vector<std::shared_ptr<Base_Connection>> connections;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        connections = m_connections;
    }
    // Read with the merge let go: each connection's reading may wait for a writer, or settle.
    std::vector<double> stored(gather ? static_cast<size_t>(std::max(gather->traceCount(), 0)) : 0, -9999.0);
    for (const auto& connection : connections)
        if (connection)
            connection->stored_picks(gather, column, stored);
    return stored;
}

void Program_Merge::appendBatchPicks(const std::shared_ptr<StreamBatchPickData>& batch)
{
    if (!batch)
        return;
    // Under every trace table's lock, as a pick save: a reading of another run meets the batch
    // whole or not at all. The locks come before the merge's mutex.
    TraceWriteLocks held = traceTables_lockForWrite();
    if (held.wouldWait) {
        // A thread that may not wait holds no table here: nothing is written, as for a refused table.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_batchRefusal.empty() && !batch->Files.empty()) {
            m_batchRefusal = "picks not written: a trace table is held by another run";
            Errors::printLine("Program_Merge: batch " + m_batchRefusal);
        }
        batch->Files.clear();
        return;
    }
    // The merge's mutex is held with the locks (held.merge).
    for (const auto& connection : m_connections) {
        if (!connection)
            continue;
        const auto it = batch->Files.find(connection->m_connection_id);
        if (it == batch->Files.end() || !it->second)
            continue;
        const auto table = connection->trace_table();
        const std::string refused =
            held.refuses(table) ? held.refused[table->m_folder] : connection->update_trace_column(it->second);
        if (refused.empty()) {
            held.wrote(table);
            continue;
        }
        // The batch run fails with the first in its comment: printed once, not counted as a
        // serious error.
        if (m_batchRefusal.empty()) {
            m_batchRefusal = "picks of " + it->second->PickName + " not written: " + refused;
            Errors::printLine("Program_Merge: batch " + m_batchRefusal);
        }
    }
    // Handed over once: the same picks are never written twice.
    batch->Files.clear();
}

std::string Program_Merge::appendBatchPicks_refusal()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_batchRefusal;
}

std::vector<std::string> Program_Merge::trace_pickVersions()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto names = connectionNames(m_connections, &Base_Connection::pick_versions);
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<Table> Program_Merge::gather_load_time_table()
{
    // The timing values are atomic: read without the merge lock, so a running gather never blocks this.
    auto table = Table::instance("table");
    const auto process = static_cast<size_t>(table->column_index("Process", DataType::Text));
    const auto time = static_cast<size_t>(table->column_index("Time (ms)", DataType::Text));
    const std::pair<const char*, int64_t> rows[] = {{"Total time (wall clock)", m_timeTotal.load()},
                                                   {"Data load", m_timeLoad.load()},
                                                   {"Merge dataset gathers", m_timeMerge.load()},
                                                   {"Gather update time", m_timeUpdate.load()}};
    for (const auto& [name, value] : rows) {
        const auto r = static_cast<size_t>(table->row_add());
        table->putString(r, process, name);
        table->putString(r, time, std::to_string(value));
    }
    return table;
}

std::vector<std::string> Program_Merge::dxdy_list()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return connectionNames(m_connections, &Base_Connection::dxdy_list);
}

std::shared_ptr<DeltaX_DeltaY_Sort_Map> Program_Merge::dxdy_map(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::shared_ptr<DeltaX_DeltaY_Sort_Map> result;
    for (const auto& connection : m_connections) {
        if (!connection)
            continue;
        const auto map = connection->dxdy_map(name);
        if (!map)
            continue;
        if (!result) {
            // A copy: the connection's open sort keeps its own counts however often this is asked.
            result = DeltaX_DeltaY_Sort_Map::instance(map->m_binSize);
            result->append(map);
        } else if (map->m_binSize == result->m_binSize) {
            result->append(map);
        }
    }
    return result;
}

std::shared_ptr<Gather> Program_Merge::dxdy_gather(double dx, double dy, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<Base_Connection*> asked;
    for (const auto& connection : m_connections) {
        if (!connection)
            continue;
        connection->m_dxdy_name = name;
        connection->m_dxdy_dx = dx;
        connection->m_dxdy_dy = dy;
        asked.push_back(connection.get());
    }
    // One thread per connection.
    const auto count = static_cast<int32_t>(asked.size());
    BoundedRunner::run(count, count, [&](int32_t k) { asked[static_cast<size_t>(k)]->dxdy_threaded_gather(); });
    auto result = Gather::instance();
    for (const auto& connection : m_connections)
        if (connection)
            result->merge(connection->m_dxdy_gather);
    gather_update_headers(result);
    return result;
}

bool Program_Merge::connector_check_logic()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto shots = geometry_Shot();
    auto stations = geometry_Station();
    shots->prepMapID();
    stations->prepMapID();
    const int32_t idColumn = shots->column_indexIfValid("ShotID", -1);
    if (idColumn < 0)
        return true;
    for (size_t r = 0; r < shots->row_count(); ++r) {
        const int64_t shotID = shots->getInt64(r, static_cast<size_t>(idColumn));
        auto g = Gather::instance();
        gather(g, static_cast<long>(shotID), false, "Shot");
        auto& d = *g->m_dictionary;
        // xp, yp, xc, yc, the connection, the merge's and the dataset's station ID.
        const int32_t headerSlots[] = {d.index_if_exists("Station", "Easting"),
                                       d.index_if_exists("Station", "Northing"),
                                       d.index_if_exists("Station", "EastingDataset"),
                                       d.index_if_exists("Station", "NorthingDataset"),
                                       d.index_if_exists("Trace", "ConnectionID"),
                                       d.index_if_exists("Station", "StationID"),
                                       d.index_if_exists("Station", "StationID_Child")};
        for (int i = 0; i < g->traceCount(); ++i) {
            auto trace = g->getTrace(i, false);
            double v[7];
            for (int k = 0; k < 7; ++k)
                v[k] = headerSlots[k] < 0 ? -9999.0 : trace->getHeader_Double(headerSlots[k]);
            if (std::fabs(v[0] - v[2]) <= 10 && std::fabs(v[1] - v[3]) <= 10)
                continue;
            // The diagnostic stops at the first disagreeing trace and leaves the process running.
            const char* const label = "Program_Merge::connector_check_logic() ";
            std::cout << label << "parent_id " << shotID << "\n"
                      << label << "id_header_parent " << static_cast<int64_t>(v[5]) << "\n"
                      << label << "id_header_child " << static_cast<int64_t>(v[6]) << "\n"
                      << label << "hdr_conn " << static_cast<int64_t>(v[4]) << "\n"
                      << label << "xp " << v[0] << "\n"
                      << label << "yp " << v[1] << "\n"
                      << label << "xc " << v[2] << "\n"
                      << label << "yc " << v[3] << std::endl;
            return false;
        }
    }
    return true;
}

void Program_Merge::gather_sparse(const std::shared_ptr<Gather>&, double, double) {}

void Program_Merge::disk_table_dt(std::vector<std::shared_ptr<DiskTable>>& tables, const std::string& /*name*/,
                                  const std::string& pick, const std::shared_ptr<Model_DT>& model)
{
    if (m_connections.empty())
        return;
    if (!model || !model->m_branch) {
        Errors::handle("disk_table_dt without refractor branches", __LINE__, kSource);
        return;
    }
    analysis_extract(tables, pick, model, 1, 0, 0);
}

void Program_Merge::disk_table_tomo(std::vector<std::shared_ptr<DiskTable>>& tables, const std::string& /*name*/,
                                    const std::string& pick, long decimation, double minOffset, double maxOffset,
                                    const std::vector<std::pair<std::string, int>>& /*list*/,
                                    const std::shared_ptr<Model_Base>& /*model*/)
{
    analysis_extract(tables, pick, nullptr, decimation, minOffset, maxOffset);
}

std::shared_ptr<void> Program_Merge::traceTables_hold(std::string* refusal)
{
    std::vector<std::shared_ptr<DiskTable>> tables;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const auto& connection : m_connections)
            if (auto table = connection ? connection->trace_table() : nullptr)
                tables.push_back(table);
    }
    // Taken with the merge's mutex let go: a hold may wait for a writer, or settle.
    auto holds = std::make_shared<DiskTable::ReadHolds>(std::move(tables));
    if (refusal)
        *refusal = holds->refusal();
    return holds;
}

std::string Program_Merge::traceTables_leftOut(const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string reasons;
    for (const auto& connection : m_connections)
        if (auto table = connection ? connection->trace_table() : nullptr)
            if (!column.empty() && table->m_leftOut == column)
                reasons += (reasons.empty() ? "" : "; ") + table->m_leftOutReason;
    return reasons;
}

void Program_Merge::analysis_extract(std::vector<std::shared_ptr<DiskTable>>& tables, const std::string& pick,
                                     const std::shared_ptr<Model_DT>& delayTime, int64_t decimation, double minOffset,
                                     double maxOffset)
{
    m_analysisRefusal.clear();
    if (m_connections.empty())
        return;
    // Every dataset's picks of one state, whatever the order the extractions run in; without a
    // dataset's picks an analysis would solve from part of them, so a table that cannot be read
    // (a stopped import's picks not put back) gives none, and the job ends with why.
    std::string refusal;
    const auto held = traceTables_hold(&refusal);
    if (!refusal.empty()) {
        m_analysisTraces = 0;
        m_analysisUnpicked = 0;
        m_analysisRefusal = refusal;
        return;
    }
    std::vector<std::shared_ptr<Base_Connection>> started;
    for (const auto& connection : m_connections) {
        if (!connection)
            continue;
        {
            // Each connection gets its own copies: the extraction threads never touch the merge's tables.
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            connection->m_analysis_shot_table = geometry_Shot()->clone_justGeometry();
            connection->m_analysis_station_table = geometry_Station()->clone_justGeometry();
        }
        // Without its connection's picks an analysis would solve from part of them: none is
        // extracted, and the job ends with why.
        std::string failure;
        const std::string folder = QuandorAppData::singleton().path_TempDisk(&failure);
        if (folder.empty()) {
            // The folders made already for the others are still empty.
            for (const auto& made : started) {
                std::error_code ignored;
                std::filesystem::remove(made->m_analysis_folder, ignored);
                made->m_analysis_folder.clear();
            }
            m_analysisTraces = 0;
            m_analysisUnpicked = 0;
            m_analysisRefusal = "The picks could not be written to the scratch disk: " + failure;
            return;
        }
        connection->m_analysis_pick = pick;
        connection->m_analysis_folder = folder;
        if (delayTime) {
            connection->m_analysis_branch = delayTime->m_branch->clone();
        } else {
            connection->m_analysis_decimation = std::max<int64_t>(1, decimation);
            connection->m_analysis_min_offset = minOffset;
            connection->m_analysis_max_offset = maxOffset;
        }
        started.push_back(connection);
    }
    // One extraction thread per connection.
    const auto extract = delayTime ? &Base_Connection::analysis_disk_table_extract_dt
                                   : &Base_Connection::analysis_disk_table_extract_tomo;
    const auto count = static_cast<int32_t>(started.size());
    BoundedRunner::run(count, count, [&](int32_t k) { ((*started[static_cast<size_t>(k)]).*extract)(); });
    m_analysisTraces = 0;
    m_analysisUnpicked = 0;
    for (const auto& connection : started) {
        m_analysisTraces += connection->m_analysis_traces;
        m_analysisUnpicked += connection->m_analysis_unpicked;
        tables.push_back(connection->m_analysis_table);
        std::cout << "Program_Merge::disk_table_dt  "
                  << (connection->m_analysis_table ? connection->m_analysis_table->m_totalRows : 0) << std::endl;
    }
}

void Program_Merge::rayPath_Prep(const std::shared_ptr<GridExtents>& extents)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!extents) {
        Errors::handle("rayPath_Prep without grid extents", __LINE__, kSource);
        return;
    }
    std::cout << "Program_Merge::rayPath_Prep " << " ge->getSizeI() " << extents->m_binSizeU << " ge->countI() "
              << extents->m_countU << " ge->countC() " << extents->m_countV << std::endl;
    m_rayPathGrid = std::make_shared<ModelGrid>();
    m_rayPathGrid->set(extents->getOriginX(), extents->getOriginY(), extents->m_binSizeU, extents->m_angle,
                       extents->m_countU, extents->m_countV);
    m_rayPathGrid->arrayFloat2D_get("RayPath_MaxOffset", 0);
    m_rayPathGrid->arrayFloat2D_get("RayPath_MinOffset", 100000);
    m_rayPathGrid->arrayFloat2D_get("Fold", 0);

    m_rayPathShot = geometry_Shot();
    m_rayPathStation = geometry_Station();
    m_rayPathShotCopy = m_rayPathShot->clone();
    m_rayPathStationCopy = m_rayPathStation->clone();
    for (const auto& copy : {m_rayPathShotCopy, m_rayPathStationCopy}) {
        copy->column_cleardouble("Fold", 0);
        copy->column_cleardouble("MinOffset", 10000000);
        copy->column_cleardouble("MaxOffset", 0);
    }
    for (const auto& connection : m_connections)
        if (connection && connection->m_coverage)
            m_rayPathGrid->crude_cover_append(connection->m_coverage);
}

void Program_Merge::rayPath_Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_rayPathGrid.reset();
    m_rayPathShot.reset();
    m_rayPathShotCopy.reset();
    m_rayPathStation.reset();
    m_rayPathStationCopy.reset();
}

// ---- geometry editing ----------------------------------------------------------------------------------

namespace {

// The row of an ID through the table's map; -1 when the map does not hold it (or holds a row
// the table no longer has).
int64_t mappedRow(Table& table, int64_t id)
{
    const auto found = table.m_mapID.find(id);
    if (found == table.m_mapID.end() || found->second >= table.row_count())
        return -1;
    return static_cast<int64_t>(found->second);
}

// Kills, moves and gather updates: the map is rebuilt once when the ID is missing.
int64_t rowRebuildWhenMissing(const std::shared_ptr<Table>& table, int64_t id)
{
    if (!table)
        return -1;
    int64_t row = mappedRow(*table, id);
    if (row < 0) {
        table->prepMapID();
        row = mappedRow(*table, id);
    }
    return row;
}

// Flips and moves back: the map is rebuilt when its size no longer matches the rows.
int64_t rowRebuildWhenStale(const std::shared_ptr<Table>& table, int64_t id)
{
    if (!table)
        return -1;
    if (table->m_mapID.size() != table->row_count())
        table->prepMapID();
    return mappedRow(*table, id);
}

} // namespace

bool Program_Merge::geometry_tableColumnCopy(const std::shared_ptr<Table>& table, const std::string& column,
                                             ColumnSaveQueue::Saves& saves)
{
    if (!table)
        return false;
    const std::shared_ptr<TableFileManager>& files = table->name() == "Station" ? m_stationTableFile
                                                   : table->name() == "Shot"    ? m_shotTableFile
                                                                                : nullptr;
    if (!files)
        return false;
    saves.push_back(TableFileManager::ColumnCopy::of(files, table, column));
    return true;
}

bool Program_Merge::geometry_tableColumnSave(const std::shared_ptr<Table>& table, const std::string& column)
{
    ColumnSaveQueue::Saves saves;
    if (!geometry_tableColumnCopy(table, column, saves))
        return false;
    geometry_saved(std::move(saves), nullptr);
    return true;
}

void Program_Merge::geometry_moveShot(int64_t id, double easting, double northing, bool save, GeometryWrite* later)
{
    ColumnSaveQueue::Saves saves;
    if (geometry_move(geometry_Shot(), id, easting, northing, save, &saves) < 0)
        return;
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
    emit signal_shot_moved(id);
}

void Program_Merge::geometry_moveStation(int64_t id, double easting, double northing, bool save,
                                         GeometryWrite* later)
{
    ColumnSaveQueue::Saves saves;
    if (geometry_move(geometry_Station(), id, easting, northing, save, &saves) < 0)
        return;
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
    emit signal_station_moved(id);
}

int64_t Program_Merge::geometry_move(const std::shared_ptr<Table>& table, int64_t id, double easting,
                                     double northing, bool save, ColumnSaveQueue::Saves* saves)
{
    const int64_t row = rowRebuildWhenMissing(table, id);
    if (row < 0) {
        Errors::handle("Bad ID", __LINE__, kSource);
        return -9999;
    }
    const auto r = static_cast<size_t>(row);
    table->putDouble(r, static_cast<size_t>(table->column_index("Easting", DataType::Float64)), easting);
    table->putDouble(r, static_cast<size_t>(table->column_index("Northing", DataType::Float64)), northing);
    if (save) {
        ColumnSaveQueue::Saves copies;
        geometry_tableColumnCopy(table, "Easting", copies);
        geometry_tableColumnCopy(table, "Northing", copies);
        if (saves)
            std::move(copies.begin(), copies.end(), std::back_inserter(*saves));
        else
            geometry_saved(std::move(copies), nullptr);
    }
    return row;
}

void Program_Merge::geometry_moveShotToInitial(int64_t id)
{
    geometry_moveToInitial(true, id);
}

void Program_Merge::geometry_moveStationToInitial(int64_t id)
{
    geometry_moveToInitial(false, id);
}

void Program_Merge::geometry_moveToInitial(bool shot, int64_t id)
{
    auto table = shot ? geometry_Shot() : geometry_Station();
    const int64_t row = rowRebuildWhenStale(table, id);
    if (row < 0)
        return;
    const auto r = static_cast<size_t>(row);
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"Easting_Initial", "Easting"},
                                   std::pair<const char*, const char*>{"Northing_Initial", "Northing"}}) {
        const auto source = static_cast<size_t>(table->column_index(from, DataType::Float64));
        const auto target = static_cast<size_t>(table->column_index(to, DataType::Float64));
        table->putDouble(r, target, table->getDouble(r, source));
    }
    geometry_tableColumnSave(table, "Easting");
    geometry_tableColumnSave(table, "Northing");
    geometry_computeDistanceMoved();
    geom_update_all_models();
    if (shot)
        emit signal_shot_moved(id);
    else
        emit signal_station_moved(id);
}

void Program_Merge::geometry_moveAllToInitial()
{
    for (const auto& table : {geometry_Shot(), geometry_Station()}) {
        if (!table)
            continue;
        table->column_copydouble("Easting_Initial", "Easting");
        table->column_copydouble("Northing_Initial", "Northing");
    }
    geometry_columnSave("Easting");
    geometry_columnSave("Northing");
    geometry_computeDistanceMoved();
}

void Program_Merge::geometry_computeDistanceMoved()
{
    const std::vector<std::shared_ptr<Table>> tables{geometry_Shot(), geometry_Station()};
    for (const auto& table : tables) {
        if (!table)
            continue;
        const auto e0 = static_cast<size_t>(table->column_index("Easting_Initial", DataType::Float64));
        const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto n0 = static_cast<size_t>(table->column_index("Northing_Initial", DataType::Float64));
        const auto n = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const auto distance = static_cast<size_t>(table->column_index("DistanceMoved", DataType::Float64));
        const auto direction = static_cast<size_t>(table->column_index("DirectionMoved", DataType::Float64));
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double dx = table->getDouble(r, e) - table->getDouble(r, e0);
            const double dy = table->getDouble(r, n) - table->getDouble(r, n0);
            table->putDouble(r, distance, std::sqrt(dx * dx + dy * dy + 1e-20));
            // The stored directions were always made with this value of pi; keep them comparable.
            table->putDouble(r, direction, std::atan2(dy, dx) * 180.0 / 3.1415926);
        }
    }
    for (const auto& table : tables) {
        geometry_tableColumnSave(table, "DistanceMoved");
        geometry_tableColumnSave(table, "DirectionMoved");
    }
}

void Program_Merge::geometry_kill_shot(int64_t id, bool killed, GeometryWrite* later)
{
    geometry_kill_one(true, id, killed, later);
}

void Program_Merge::geometry_kill_station(int64_t id, bool killed, GeometryWrite* later)
{
    geometry_kill_one(false, id, killed, later);
}

void Program_Merge::geometry_kill_one(bool shot, int64_t id, bool killed, GeometryWrite* later)
{
    auto table = shot ? geometry_Shot() : geometry_Station();
    const int64_t row = rowRebuildWhenMissing(table, id);
    if (row < 0) {
        Errors::handle("Bad ID", __LINE__, kSource);
        return;
    }
    table->putInt32(static_cast<size_t>(row), static_cast<size_t>(table->column_index("Killed", DataType::Int32)),
                    killed ? 1 : 0);
    ColumnSaveQueue::Saves saves;
    geometry_tableColumnCopy(table, "Killed", saves);
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
    if (shot)
        emit signal_shot_killed(id, killed);
    else
        emit signal_station_killed(id, killed);
}

void Program_Merge::geometry_kill_shots(const std::vector<int64_t>& ids, bool killed, GeometryWrite* later)
{
    geometry_kill_list(true, ids, killed, later);
}

void Program_Merge::geometry_kill_stations(const std::vector<int64_t>& ids, bool killed, GeometryWrite* later)
{
    geometry_kill_list(false, ids, killed, later);
}

void Program_Merge::geometry_kill_list(bool shot, const std::vector<int64_t>& ids, bool killed, GeometryWrite* later)
{
    auto table = shot ? geometry_Shot() : geometry_Station();
    // Every ID is found before anything changes: a list with an unknown ID leaves the table,
    // the folder and the models as they were.
    std::vector<size_t> rows;
    rows.reserve(ids.size());
    for (const int64_t id : ids) {
        const int64_t row = rowRebuildWhenMissing(table, id);
        if (row < 0) {
            Errors::handle("Bad ID", __LINE__, kSource);
            return;
        }
        rows.push_back(static_cast<size_t>(row));
    }
    if (!table)
        return;
    const auto column = static_cast<size_t>(table->column_index("Killed", DataType::Int32));
    for (const size_t row : rows)
        table->putInt32(row, column, killed ? 1 : 0);
    if (!shot)
        std::cout << "Program_Merge::geometry_kill_stations() " << ids.size() << std::endl;
    ColumnSaveQueue::Saves saves;
    geometry_tableColumnCopy(table, "Killed", saves);
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
    if (shot)
        emit signal_shots_killed(ids, killed);
    else
        emit signal_stations_killed(ids, killed);
}

void Program_Merge::geometry_unkill_shots(GeometryWrite* later)
{
    geometry_unkill(true, later);
}

void Program_Merge::geometry_unkill_stations(GeometryWrite* later)
{
    geometry_unkill(false, later);
}

void Program_Merge::geometry_unkill(bool shot, GeometryWrite* later)
{
    ColumnSaveQueue::Saves saves;
    if (auto table = shot ? geometry_Shot() : geometry_Station()) {
        table->setColumn_Int32("Killed", 0);
        geometry_tableColumnCopy(table, "Killed", saves);
    }
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
    // Queued, the windows are told once the columns are written.
    if (!later)
        emit signal_database_modified();
}

TableFileManager::ColumnCopy Program_Merge::geometry_columnCopy(bool shot, const std::string& column)
{
    return TableFileManager::ColumnCopy::of(shot ? m_shotTableFile : m_stationTableFile,
                                            shot ? geometry_Shot() : geometry_Station(), column);
}

bool Program_Merge::geometry_flip_polarity(const std::shared_ptr<Table>& table, int64_t id,
                                           ColumnSaveQueue::Saves& saves)
{
    const int64_t row = rowRebuildWhenStale(table, id);
    if (row < 0)
        return false;
    // A missing column starts at the normal polarity, so that the first flip reverses it.
    table->polarity_confirm_exists();
    const auto column = static_cast<size_t>(table->column_index("Polarity", DataType::Int32));
    table->putInt32(static_cast<size_t>(row), column, -table->getInt32(static_cast<size_t>(row), column));
    geometry_tableColumnCopy(table, "Polarity", saves);
    return true;
}

void Program_Merge::geometry_flip_shot_polarity(int64_t id, GeometryWrite* later)
{
    ColumnSaveQueue::Saves saves;
    if (!geometry_flip_polarity(geometry_Shot(), id, saves))
        return;
    // Written in the call, the merge's column is on the disk before the windows are told.
    if (!later) {
        geometry_saved(std::move(saves), nullptr);
        saves.clear();
    }
    emit signal_shot_polarity_flipped(id);
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
}

void Program_Merge::geometry_flip_station_polarity(int64_t id, GeometryWrite* later)
{
    ColumnSaveQueue::Saves saves;
    if (!geometry_flip_polarity(geometry_Station(), id, saves))
        return;
    geom_update_all_models(saves);
    geometry_saved(std::move(saves), later);
    emit signal_station_polarity_flipped(id);
}

std::shared_ptr<Bounds> Program_Merge::geometry_range(const std::string& column, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto bounds = Bounds::instance();
    for (const auto& table : {geometry_Shot(), geometry_Station()}) {
        if (!table)
            continue;
        const int32_t c = table->column_indexIfValid(column, -1);
        if (c < 0)
            continue;
        const auto killed = static_cast<size_t>(table->column_index("Killed", DataType::Int32));
        for (uint64_t r = 0; r < table->row_count(); ++r)
            if (table->getInt32(r, killed) == 0)
                bounds->expand(table->getDouble(r, static_cast<size_t>(c)));
    }
    return bounds;
}

bool Program_Merge::gather_update_shot_moved(const std::shared_ptr<Gather>& gather, int64_t id)
{
    return gather_update_moved(true, gather, id);
}

bool Program_Merge::gather_update_station_moved(const std::shared_ptr<Gather>& gather, int64_t id)
{
    return gather_update_moved(false, gather, id);
}

bool Program_Merge::gather_update_moved(bool shot, const std::shared_ptr<Gather>& gather, int64_t id)
{
    const std::string kind = shot ? "Shot" : "Station";
    const std::string idName = kind + "ID";
    if (!gather || gather->traceCount() < 1 || !gather->m_dictionary->exists(kind, idName))
        return false;
    auto table = shot ? geometry_Shot() : geometry_Station();
    const int64_t row = rowRebuildWhenMissing(table, id);
    if (row < 0)
        return false;
    const int32_t e = table->column_indexIfValid("Easting", -1);
    const int32_t n = table->column_indexIfValid("Northing", -1);
    if (e < 0 || n < 0)
        return false;
    const double easting = table->getDouble(static_cast<size_t>(row), static_cast<size_t>(e));
    const double northing = table->getDouble(static_cast<size_t>(row), static_cast<size_t>(n));

    auto& dictionary = *gather->m_dictionary;
    const int32_t idSlot = dictionary.index_if_exists(kind, idName);
    const int32_t eSlot = dictionary.index(kind, "Easting", DataType::Float64);
    const int32_t nSlot = dictionary.index(kind, "Northing", DataType::Float64);
    bool changed = false;
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace || trace->getHeader_Int64(idSlot) != id)
            continue;
        trace->putHeader_Double(eSlot, easting);
        trace->putHeader_Double(nSlot, northing);
        changed = true;
    }
    if (!changed)
        return false;
    gather->computeOffsetAndAzimuth(false);
    return true;
}

} // namespace Velmora
