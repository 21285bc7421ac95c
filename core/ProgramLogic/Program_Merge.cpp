#include "ProgramLogic/Program_Merge.h"

#include "AANS/AANS_Model.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/PickModData.h"
#include "Gather/StreamBatchPickData.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/PDS_Connection.h"
#include "ProgramLogic/Seismic_Connection.h"
#include "Refraction/Model_Base.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Bounds.h"
#include "Shared/Buffer.h"
#include "Shared/CrudeRayCoverage.h"
#include "Shared/DPM.h"
#include "Shared/DataStore.h"
#include "Shared/DiskTable.h"
#include "Shared/Errors.h"
#include "Shared/GridExtents.h"
#include "Shared/IColumn.h"
#include "Shared/Line.h"
#include "Shared/Location.h"
#include "Shared/ModelGrid.h"
#include "Shared/Polygon.h"
#include "Shared/QuandorAppData.h"
#include "Shared/QuandorFileSystem.h"
#include "Shared/Table.h"
#include "Shared/TableFileManager.h"
#include "VNS/TomoVNS.h"
#include "Gravity/date_time.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_merge";
const char* const kDescription = "Description.file";

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// A file that holds something: the side records treat an empty file as a missing one.
bool file_hasData(const std::string& path)
{
    return qfs().file_exists(path) && qfs().file_length(path) > 0;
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

} // namespace

std::function<void()> Program_Merge::s_connectionLoadHook;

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

    m_path = DPM::merge_path(projectPath, name);
    if (m_path.empty())
        return;
    m_valid = true;
    m_shotTableFile = TableFileManager::instance(path_sub("ShotTable"), "Shot");
    m_stationTableFile = TableFileManager::instance(path_sub("StationTable"), "Station");

    const std::string gridPath = m_path + "/ModelGrid";
    if (file_hasData(gridPath)) {
        m_grid->read(gridPath);
        m_grid->exportCSV(m_path + "/grid.csv");
    }

    m_description = description;
    if (m_description->buffer_exists("RangeX"))
        m_rangeX = m_description->buffer_Bounds_get("RangeX");
    if (m_description->buffer_exists("RangeY"))
        m_rangeY = m_description->buffer_Bounds_get("RangeY");
    m_datasetMethod = m_description->value_get("DatasetMethod", "DatasetMethod_Standard");

    connector_read();

    bool allStation = true;
    for (const auto& connection : m_connections)
        if (!connection->m_loaded || connection->m_order != "Station")
            allStation = false;
    m_orderPrimary = (m_connections.empty() || allStation) ? "Station" : "Shot";

    m_moveoutTrend = std::make_shared<MoveoutTrendData>();
    m_moveoutTrendAzimuth = std::make_shared<MoveoutTrend_Azimuth>();
    moveoutTrend_Read();

    m_tempLine = QuandorAppData::singleton().line_getTemp();
    m_orderSecondary = m_orderPrimary == "Station" ? "Shot" : "Station";

    location_read();
    history_read();
    m_pickModHistory = pickModHistory();
}

Program_Merge::Program_Merge(const std::string& name, const std::string& projectPath,
                             const std::string& datasetMethod, bool created)
{
    init_members(name, projectPath);
    m_created = created;
    m_datasetMethod = datasetMethod;

    m_path = DPM::merge_path(projectPath, name);
    if (m_path.empty())
        return;
    m_valid = true;
    m_shotTableFile = TableFileManager::instance(path_sub("ShotTable"), "Shot");
    m_stationTableFile = TableFileManager::instance(path_sub("StationTable"), "Station");

    m_moveoutTrend = std::make_shared<MoveoutTrendData>();
    m_moveoutTrendAzimuth = std::make_shared<MoveoutTrend_Azimuth>();

    m_description = DataStore::instance();
    m_description->value_put("Time", date_time());
    m_description->value_put("DatasetMethod", m_datasetMethod);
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
    auto merge = std::make_shared<Program_Merge>(name, projectPath);
    if (!merge->valid())
        return nullptr;
    return merge;
}

// ---- description and grid -------------------------------------------------------------------------

void Program_Merge::dataStore_Save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_valid)
        return;
    m_grid->save(m_path + "/ModelGrid");
    qfs().dataStore_save(m_path + "/" + kDescription, m_description);
}

double Program_Merge::defaultNodeSpacing()
{
    return m_description->value_get("Units", "Feet") == "Meters" ? 25.0 : 100.0;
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
    m_grid->save(m_path + "/ModelGrid");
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
    m_description->buffer_Bounds_put("RangeX", m_rangeX);
    m_description->buffer_Bounds_put("RangeY", m_rangeY);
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
    table->prepMapID();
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

void Program_Merge::geometry_columnSave(const std::string& column)
{
    auto shots = geometry_Shot();
    auto stations = geometry_Station();
    if (m_shotTableFile)
        m_shotTableFile->column_save(shots, column, true);
    if (m_stationTableFile)
        m_stationTableFile->column_save(stations, column, true);
}

std::shared_ptr<Table> Program_Merge::geometry_OrderTable()
{
    return m_orderPrimary == "Station" ? geometry_Station() : geometry_Shot();
}

// ---- operations kept for the interface ----------------------------------------------------------------

void Program_Merge::setForceReadBuffer() {}

void Program_Merge::trace_setForceReadBuffer() {}

void Program_Merge::gather_save_probability_picks(const std::shared_ptr<Gather>&) {}

void Program_Merge::trace_kill(std::vector<std::pair<int64_t, int64_t>>&, bool) {}

void Program_Merge::launch_pickKill(const std::shared_ptr<DataStore>&) {}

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

    std::vector<std::thread> threads;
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
        } else if (store->value_exists("ConnectionID")) {
            // Two connections with one ID would write each other's traces.
            const int64_t id = store->value_getInt64("ConnectionID", 1000);
            if (!ids.insert(id).second) {
                Errors::handle("duplicate ConnectionID " + std::to_string(id) + ": " + path, __LINE__, kSource);
                load = false;
            }
        }
        std::shared_ptr<Base_Connection> connection;
        if (seismic)
            connection = std::make_shared<Seismic_Connection>(shots, stations, store);
        else
            connection = std::make_shared<PDS_Connection>(shots, stations, store);
        m_connections.push_back(connection);
        if (load) {
            threads.emplace_back([connection] {
                if (s_connectionLoadHook)
                    s_connectionLoadHook();
                connection->threaded_load();
            });
        }
        m_connected = true;
    }
    for (auto& thread : threads)
        thread.join();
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
    return !path.empty() && qfs().path_exists(path);
}

std::vector<std::string> Program_Merge::model_list(const std::string& kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> names;
    const std::string folder = path_sub(kind);
    if (folder.empty())
        return names;
    for (const auto& name : qfs().subdirs(folder))
        if (file_hasData(folder + "/" + name + "/" + kDescription))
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

std::shared_ptr<Model_DT> Program_Merge::delayTime(const std::string& name, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!delayTime_exists(name))
        return nullptr;
    if (reload || m_delayTimeModels.find(name) == m_delayTimeModels.end())
        m_delayTimeModels[name] = std::make_shared<Model_DT>(delayTime_path(name), geometry_Shot(), geometry_Station());
    auto model = m_delayTimeModels[name];
    location_CopyToModel(model);
    model->geom_merge_project_tables();
    return model;
}

std::shared_ptr<AANS_Model> Program_Merge::aans_get(const std::string& name, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!aans_exists(name))
        return nullptr;
    const std::string path = aans_path(name);
    if (reload || m_aansModels.find(name) == m_aansModels.end())
        m_aansModels[name] = AANS_Model::instance(path, geometry_Shot(), geometry_Station());
    if (!m_aansModels[name])
        m_aansModels[name] = AANS_Model::instance(path, geometry_Shot(), geometry_Station());
    auto model = m_aansModels[name];
    if (model)
        model->geom_merge_project_tables();
    return model;
}

std::shared_ptr<TomoVNS> Program_Merge::vns_get(const std::string& name, bool reload)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!vns_exists(name))
        return nullptr;
    const std::string path = vns_path(name);
    if (reload || m_vnsModels.find(name) == m_vnsModels.end())
        m_vnsModels[name] = TomoVNS::instance(path, geometry_Shot(), geometry_Station());
    if (!m_vnsModels[name])
        m_vnsModels[name] = TomoVNS::instance(path, geometry_Shot(), geometry_Station());
    auto model = m_vnsModels[name];
    if (model) {
        location_CopyToModel(model);
        model->location_reloadAttributes();
        model->geom_merge_project_tables();
    }
    return model;
}

bool Program_Merge::delayTime_isOpen(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_delayTimeModels.find(name) != m_delayTimeModels.end();
}

void Program_Merge::delayTime_delete(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!model_name_ok(name, __LINE__))
        return;
    m_delayTimeModels.erase(name);
    const std::string folder = path_dt();
    if (folder.empty())
        return;
    // Only a model folder strictly inside "DelayTime" is ever removed.
    const std::filesystem::path kindFolder = std::filesystem::path(folder).lexically_normal();
    const std::filesystem::path model = (kindFolder / name).lexically_normal();
    if (model.parent_path() != kindFolder || model.filename() != name) {
        Errors::handle("refusing to delete \"" + model.string() + "\"", __LINE__, kSource);
        return;
    }
    qfs().path_removeAll(model.string());
}

std::shared_ptr<VelocityManager> Program_Merge::velocity_get(const std::string& name)
{
    // Seam: velocity analyses come with the issue "Stacks and velocity analysis"; until then the
    // folder is made and no analysis is opened.
    velocity_path(name);
    return nullptr;
}

void Program_Merge::velocity_create(const std::string& name, float, float, int)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Seam: see velocity_get; the options store is written by the velocity analysis itself.
    velocity_path(name);
}

std::shared_ptr<Stack_Old> Program_Merge::stack_get(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Seam: stacks come with the issue "Stacks and velocity analysis"; until then the folder is
    // made and no stack is opened.
    stack_path(name);
    return nullptr;
}

void Program_Merge::geom_update_all_models()
{
    for (const auto& entry : m_aansModels)
        if (entry.second)
            entry.second->geom_merge_project_tables();
    for (const auto& entry : m_vnsModels)
        if (entry.second)
            entry.second->geom_merge_project_tables();
    for (const auto& entry : m_delayTimeModels)
        if (entry.second)
            entry.second->geom_merge_project_tables();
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
    if (m_valid && file_hasData(path))
        table = qfs().table_read(path);
    if (!table)
        table = Table::instance("PickModHistory");
    m_pickModHistory = table;
    m_pickModHistoryName = table->column_index("Name", IColumn::TypeText);
    m_pickModHistoryAction = table->column_index("Action", IColumn::TypeText);
    m_pickModHistoryFile = table->column_index("File", IColumn::TypeText);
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
    if (m_valid)
        m_tempPolygon->saveCSV(m_path + "/polygon.csv");
}

void Program_Merge::polygon_temp_reload()
{
    m_tempPolygon = std::make_shared<Polygon>();
    const std::string path = m_path + "/polygon.csv";
    if (m_valid && file_hasData(path))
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
    if (file_hasData(trendPath)) {
        auto buffer = qfs().buffer_read_file(trendPath);
        if (buffer) {
            buffer->m_position = 0;
            m_moveoutTrend = std::make_shared<MoveoutTrendData>(buffer);
        }
    }
    const std::string azimuthPath = m_path + "/MoveoutTrend_Azimuth";
    if (file_hasData(azimuthPath)) {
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
        qfs().buffer_save(m_path + "/MoveoutTrend", buffer, false);
    }
    if (m_moveoutTrendAzimuth) {
        auto buffer = Buffer::instance(200);
        m_moveoutTrendAzimuth->serialize(buffer);
        qfs().buffer_save(m_path + "/MoveoutTrend_Azimuth", buffer, false);
    }
    emit signal_trend_modified();
}

std::shared_ptr<CrudeRayCoverage> Program_Merge::crudeRayCoverage_get()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_crudeRayCoverage)
        return m_crudeRayCoverage;
    const std::string path = m_path + "/CrudeRayCover";
    if (m_valid && file_hasData(path)) {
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

// ---- gathers, picks and analysis extraction ----

void Program_Merge::gather(std::shared_ptr<Gather>, long, bool, const std::string&) {}

void Program_Merge::gather_merge_picks(std::shared_ptr<Gather>, const std::string&, bool) {}

void Program_Merge::appendBatchPicks(const std::shared_ptr<StreamBatchPickData>&) {}

std::vector<std::string> Program_Merge::trace_pickVersions()
{
    return {};
}

std::shared_ptr<Table> Program_Merge::gather_load_time_table()
{
    return Table::instance("table");
}

std::vector<std::string> Program_Merge::dxdy_list()
{
    return {};
}

std::shared_ptr<DeltaX_DeltaY_Sort_Map> Program_Merge::dxdy_map(const std::string&)
{
    return nullptr;
}

std::shared_ptr<Gather> Program_Merge::dxdy_gather(double, double, const std::string&)
{
    return std::make_shared<Gather>();
}

bool Program_Merge::connector_check_logic()
{
    return true;
}

void Program_Merge::gather_sparse(const std::shared_ptr<Gather>&, double, double) {}

void Program_Merge::disk_table_dt(std::vector<std::shared_ptr<DiskTable>>&, const std::string&, const std::string&,
                                  const std::shared_ptr<Model_DT>&)
{
}

void Program_Merge::disk_table_tomo(std::vector<std::shared_ptr<DiskTable>>&, const std::string&,
                                    const std::string&, long, double, double,
                                    const std::vector<std::pair<std::string, int>>&,
                                    const std::shared_ptr<Model_Base>&)
{
}

void Program_Merge::rayPath_Prep(const std::shared_ptr<GridExtents>&) {}

void Program_Merge::rayPath_Clear() {}

// ---- end of gathers, picks and analysis extraction ----

} // namespace Velmora
