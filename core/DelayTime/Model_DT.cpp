#include "DelayTime/Model_DT.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DT_Strings.h"
#include "DelayTime/DelayTime_Grid.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/Buffer.h"
#include "Shared/DataStore.h"
#include "Shared/ModelGrid.h"
#include "Shared/QuandorFileSystem.h"
#include "Shared/Table.h"
#include "Shared/TableFileManager.h"

#include <iostream>
#include <mutex>

namespace Velmora {

namespace {
constexpr int32_t kKeys = 21;
constexpr int32_t kMaxBranch = 7;
} // namespace

Model_DT::Model_DT(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shots,
                   const std::shared_ptr<Table>& stations, const std::shared_ptr<ModelGrid>& grid)
    : Model_Base(path, name, shots, stations, grid)
{
    m_modelType = ModelType;
    m_branch = std::make_shared<Branch>();
    m_options->buffer_Branch_put("Branch", m_branch);
    save_base();
}

Model_DT::Model_DT(const std::string& path, const std::shared_ptr<Table>& shots,
                   const std::shared_ptr<Table>& stations)
    : Model_Base(path, shots, stations)
{
    m_modelType = ModelType;
    if (!m_options)
        m_options = DataStore::instance();
    // A model on a missing folder still gets an (empty) definition, never a null one.
    m_branch = std::make_shared<Branch>();
    if (m_hasFolder) {
        branch_read();
        geom_columnsDropUnused();
    }
}

Model_DT::Model_DT(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
                   const std::shared_ptr<ModelGrid>& grid, const std::shared_ptr<Branch>& branch)
    : Model_Base(std::string(), "Temporary", shots, stations, grid)
{
    m_modelType = ModelType;
    m_branch = branch ? branch : std::make_shared<Branch>();
    m_options->buffer_Branch_put("Branch", m_branch);
}

Model_DT::~Model_DT()
{
    m_branch.reset();
    m_velocityGrid.reset();
}

std::string Model_DT::modelFile(const std::string& name) const
{
    if (m_path.empty())
        return std::string();
    return m_path + "/" + name;
}

std::shared_ptr<Model_DT> Model_DT::clone()
{
    auto buffer = std::make_shared<Buffer>(0);
    std::shared_ptr<ModelGrid> grid;
    if (m_modelGrid) {
        m_modelGrid->serialize(buffer);
        buffer->m_position = 0;
        grid = std::make_shared<ModelGrid>(buffer);
    } else {
        grid = std::make_shared<ModelGrid>();
    }
    auto branch = m_branch->clone();
    auto stations = m_stationTable ? m_stationTable->clone() : nullptr;
    auto shots = m_shotTable ? m_shotTable->clone() : nullptr;
    return std::make_shared<Model_DT>(shots, stations, grid, branch);
}

void Model_DT::save_all()
{
    m_options->buffer_Branch_put("Branch", m_branch);
    save_base();
    branch_save();
}

// ---- branch definition --------------------------------------------------------------------------

void Model_DT::branch_read()
{
    const std::string path = modelFile("Branch.csv");
    if (!path.empty())
        m_branch->importCSV(path);
}

bool Model_DT::branch_save()
{
    // A model without a path (in memory, a clone) writes nothing anywhere.
    const std::string path = modelFile("Branch.csv");
    if (path.empty())
        return false;
    const bool written = m_branch->exportCSV(path);
    m_options->buffer_Branch_put("Branch", m_branch);
    dataStore_save();
    return written;
}

void Model_DT::branch_set(const std::shared_ptr<Branch>& branch)
{
    if (branch) {
        m_branch = branch;
        std::cout << "Model_DT::branch_set m_branch " << m_branch->m_list.size() << std::endl;
    }
    branch_save();
}

int32_t Model_DT::maxRefractorsModeled()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_shotTable || !m_stationTable)
        return 0;
    if (!m_shotTable->column_exists("Velocity_0") || !m_stationTable->column_exists("Velocity_0"))
        return 0;
    auto& names = DT_Strings::singleton();
    // The name table knows branches up to 7, so the count stops there.
    for (int32_t n = 1; n <= kMaxBranch; ++n) {
        const std::string elevation = names.name(4, n);
        const std::string velocity = names.name(1, n);
        for (const auto& table : {m_shotTable, m_stationTable})
            if (!table->column_exists(elevation) || !table->column_exists(velocity))
                return n - 1;
    }
    return kMaxBranch;
}

int32_t Model_DT::branch_GetMaxAnalysisBranch()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto analysis = m_options->tree_get("Analysis");
    if (analysis->value_exists("DTA_MaxAnalysisBranch"))
        return analysis->value_getInt32("DTA_MaxAnalysisBranch", 0);
    if (!m_shotTable)
        return 0;
    if (m_shotTable->column_exists("DelayTime_2") && m_shotTable->column_exists("Velocity_2"))
        return 2;
    if (m_shotTable->column_exists("DelayTime_1") && m_shotTable->column_exists("Velocity_1"))
        return 1;
    return 0;
}

// ---- columns, grids and the velocity field ------------------------------------------------------

bool Model_DT::geom_dropAllBranchColumns(int32_t branch)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (branch < 0 || branch > kMaxBranch)
        return false;
    auto& names = DT_Strings::singleton();
    for (int32_t key = 0; key < kKeys; ++key)
        grid_remove(names.name(key, branch));
    const std::string b = std::to_string(branch);
    for (const char* prefix : {"GridAnalysis_Error_", "GridAnalysis_SumW_", "GridAnalysis_VelUpdateRatio_"})
        grid_remove(prefix + b);
    bool dropped = false;
    for (int32_t key = 0; key < kKeys; ++key) {
        const std::string column = names.name(key, branch);
        if (m_shotTable && m_shotTable->column_drop(column)) {
            dropped = true;
            if (m_shotFiles)
                m_shotFiles->column_delete(column);
        }
        if (m_stationTable && m_stationTable->column_drop(column)) {
            dropped = true;
            if (m_stationFiles)
                m_stationFiles->column_delete(column);
        }
    }
    return dropped;
}

void Model_DT::geom_columnsDropUnused()
{
    const int32_t m = m_branch->maxValidBranch();
    std::cout << "Model_DT::geom_columnsDropUnused() maxValidBranch " << m << std::endl;
    bool dropped = false;
    for (int32_t b = m + 1; b <= kMaxBranch; ++b)
        dropped = geom_dropAllBranchColumns(b) || dropped;
    if (dropped)
        std::cout << "Model_DT::geom_columnsDropUnused() geom_regenerateSQL " << m << std::endl;
}

void Model_DT::grid_CreateAllBranchGrids()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t m = m_branch->maxValidBranch();
    if (m == 0)
        return;
    auto& names = DT_Strings::singleton();
    for (int32_t n = 0; n <= m; ++n) {
        grid_CreateFromTables(n == 0 ? std::string("Elevation") : names.name(4, n), -9999.0f, 99999.0f);
        grid_CreateFromTables(names.name(1, n), 100.0f, 99999.0f);
    }
    m_options->buffer_Branch_put("Branch", m_branch);
    save_base();
    branch_save();
}

void Model_DT::branch_ComputeGrids()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    geom_columnsDropUnused();
    if (!m_modelGrid)
        return;
    m_modelGrid->prepareCoordinateConversion();
    auto& names = DT_Strings::singleton();
    const int32_t m = m_branch->maxValidBranch();
    for (int32_t n = 1; n <= m; ++n) {
        auto delay = grid_get(names.name(0, n));
        auto velocity = grid_get(names.name(1, n));
        auto minOffset = grid_get(names.name(18, n));
        auto maxOffset = grid_get(names.name(19, n));
        for (int32_t i = 0; i < delay->m_length1; ++i)
            for (int32_t j = 0; j < delay->m_length2; ++j) {
                m_branch->interpolate(n, m_modelGrid->nodeX(i, j), m_modelGrid->nodeY(i, j));
                delay->put(i, j, static_cast<float>(m_branch->m_delayTime));
                velocity->put(i, j, static_cast<float>(m_branch->m_velocity));
                minOffset->put(i, j, static_cast<float>(m_branch->m_minOffset));
                maxOffset->put(i, j, static_cast<float>(m_branch->m_maxOffset));
            }
    }
    grid_save();
}

bool Model_DT::velocity_grid_update()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_options->value_getBool("Analysis_UseGrid", false);
}

bool Model_DT::velocity_grid_update_anis()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return velocity_grid_update() && m_options->value_getBool("Analysis_Anisotropy", false);
}

std::shared_ptr<DelayTime_Grid> Model_DT::velocity_grid()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_velocityGrid)
        return m_velocityGrid;
    const int32_t b = branch_GetMaxAnalysisBranch();
    auto buffer = std::make_shared<Buffer>(0);
    std::shared_ptr<ModelGrid> grid;
    if (m_modelGrid) {
        m_modelGrid->serialize_no_arrays(buffer);
        buffer->m_position = 0;
        grid = std::make_shared<ModelGrid>(buffer);
    } else {
        grid = std::make_shared<ModelGrid>();
    }
    m_velocityGrid = DelayTime_Grid::instance(grid, m_shotTable, m_stationTable, b);
    velocity_grid_reload_arrays();
    return m_velocityGrid;
}

void Model_DT::velocity_grid_reload_arrays()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto g = velocity_grid();
    g->m_arrays.clear();
    auto& names = DT_Strings::singleton();
    const int32_t m = m_branch->maxValidBranch();
    for (int32_t n = 1; n <= m; ++n) {
        if (grid_exists(names.name(1, n)))
            g->array_put(grid_get(names.name(1, n)), n, "Velocity");
        if (grid_exists(names.name(3, n)))
            g->array_put(grid_get(names.name(3, n)), n, "Azimuth");
        if (grid_exists(names.name(2, n)))
            g->array_put(grid_get(names.name(2, n)), n, "Magnitude");
    }
}

} // namespace Velmora
