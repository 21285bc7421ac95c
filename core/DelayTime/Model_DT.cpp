/*
 * Keeps a refraction model's branch definition, tables and grids together and derives predicted
 * times, refractor elevations, weathering velocities and vertical profiles from them. Predictions
 * put branches and corrections on a gather, then call predictOne per trace, which takes the
 * refractor time from the velocity grid or from the two end velocities. Elevations go through
 * prepColumns for a table, prepTemp for a row and computeThicknesses, which share member arrays
 * and so depend on that order. The mutex is locked again by methods that call one another, so it
 * has to stay recursive.
 */
#include "DelayTime/Model_DT.h"

#include "DelayTime/Branch.h"
#include "Shared/Base/DT_Strings.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Tools_UpholeCorrection.h"
#include "DelayTime/Tools_WaterBottomCorrection.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Refraction/ModelSaveSet.h"
#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/date_time_5.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>
#include <mutex>

namespace Velmora {

namespace {
// Highest branch number, used inclusively: loops over branches run up to and including 7.
constexpr int32_t kMaxBranch = 7;
// Marks a trace without a predicted time. It is compared with ==, so it must be passed on
// unchanged, with nothing added to it.
constexpr double kNoTime = -9999;
} // namespace

Model_DT::Model_DT(const std::string& path, const std::string& name, const std::shared_ptr<Table>& shots,
                   const std::shared_ptr<Table>& stations, const std::shared_ptr<ModelGrid>& grid)
    : Model_Base(path, name, shots, stations, grid)
{
    m_modelType = ModelType;
    m_branch = std::make_shared<Branch>();
    // The definition goes into the options before save_base, so that the options already hold it
    // when the model is saved.
    m_options->buffer_Branch_put(WG::Branch, m_branch);
    save_base();
}

Model_DT::Model_DT(const std::string& path, const std::shared_ptr<Table>& shots,
                   const std::shared_ptr<Table>& stations)
    : Model_Base(path, shots, stations, true)
{
    const OpeningScope opening(*this);
    m_modelType = ModelType;
    if (!m_options)
        m_options = DataStore::instance();
    // A model on a missing folder still gets an (empty) definition, never a null one.
    m_branch = std::make_shared<Branch>();
    if (m_hasFolder) {
        // The branch belongs to the same save as the tables: read under the opening's lock.
        branch_read();
        // A refused model is only looked at: nothing of it is dropped.
        if (m_refusal.empty())
            geom_columnsDropUnused();
    }
}

Model_DT::Model_DT(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
                   const std::shared_ptr<ModelGrid>& grid, const std::shared_ptr<Branch>& branch)
    : Model_Base(std::string(), "Temporary", shots, stations, grid)
{
    m_modelType = ModelType;
    // The caller's definition is shared, not copied: a later change through either pointer is seen
    // by both. clone() therefore passes a copy of its own.
    m_branch = branch ? branch : std::make_shared<Branch>();
    m_options->buffer_Branch_put(WG::Branch, m_branch);
}

Model_DT::~Model_DT()
{
    m_branch.reset();
    m_velocityGrid.reset();
}

std::string Model_DT::modelFile(const std::string& name) const
{
    // An empty result means a model held in memory only. Callers test for it before they read or
    // write.
    if (m_path.empty())
        return std::string();
    return m_path + "/" + name;
}

std::shared_ptr<Model_DT> Model_DT::clone()
{
    // The grid is copied by writing it to a buffer and reading it back. The position must return
    // to 0 in between, or the reading would start behind the data.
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
    // This constructor gives the copy an empty path, so its branch_save writes nothing and the
    // copy cannot touch the files of the model it came from.
    return std::make_shared<Model_DT>(shots, stations, grid, branch);
}

void Model_DT::save_all()
{
    m_options->buffer_Branch_put(WG::Branch, m_branch);
    // The branch goes with the tables and grids it starts: one save.
    save_within("the model", [this] {
        save_base();
        branch_save();
    });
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
    // A model without a path (in memory, a clone) writes nothing anywhere, nor one whose folder
    // was refused (its lock not taken) or is missing.
    if (!m_hasFolder || modelFile("Branch.csv").empty() || save_setFailed())
        return false;
    // The definition and the description that carries it as one save.
    bool written = false;
    // The lambda sets written by reference, because save_within reports on the save as a whole and
    // not on this one file.
    const bool saved = save_within("the branch definition", [&] {
        written = m_branch->exportCSV(write_path("Branch.csv"));
        write_done("Branch.csv", written);
        m_options->buffer_Branch_put(WG::Branch, m_branch);
        dataStore_save();
    });
    // Both are needed for success: the file was exported and the save that holds it went through.
    return written && saved;
}

void Model_DT::branch_set(const std::shared_ptr<Branch>& branch)
{
    // A null argument keeps the present definition, which is still saved below.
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
    // Velocity_0 is the velocity of the layer above the first refractor; without it in both tables
    // no refractor counts as modeled.
    if (!m_shotTable->column_exists("Velocity_0") || !m_stationTable->column_exists("Velocity_0"))
        return 0;
    auto& names = DT_Strings::singleton();
    // The name table knows branches up to 7, so the count stops there.
    for (int32_t n = 1; n <= kMaxBranch; ++n) {
        const std::string elevation = names.name(DT_Key::Elevation, n);
        const std::string velocity = names.name(DT_Key::Velocity, n);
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
    // A stored setting wins and is returned as it is, without a check against the columns. The
    // tests on the shot table below serve only models that have no such setting.
    if (analysis->value_exists(WG::DTA_MaxAnalysisBranch))
        return analysis->value_getInt32(WG::DTA_MaxAnalysisBranch, 0);
    if (!m_shotTable)
        return 0;
    // The higher branch is tested first, since a model with both branches would otherwise be
    // reported as 1.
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
    // Grids are removed first and do not affect the result, which tells only whether a table
    // column was dropped.
    for (int32_t key = 0; key < DT_Strings::KeyCount; ++key)
        grid_remove(names.name(key, branch));
    const std::string b = std::to_string(branch);
    for (const char* prefix : {"GridAnalysis_Error_", "GridAnalysis_SumW_", "GridAnalysis_VelUpdateRatio_"})
        grid_remove(prefix + b);
    bool dropped = false;
    // Both tables are tried for each key, because a column may exist in one of them only. A file
    // is deleted only after its column was really dropped.
    for (int32_t key = 0; key < DT_Strings::KeyCount; ++key) {
        const std::string column = names.name(key, branch);
        // The files go with the edit's save, or at once (at the opening: what its branch leaves unused).
        if (m_shotTable && m_shotTable->column_drop(column)) {
            dropped = true;
            files_columnDelete(m_shotFiles, column);
        }
        if (m_stationTable && m_stationTable->column_drop(column)) {
            dropped = true;
            files_columnDelete(m_stationFiles, column);
        }
    }
    return dropped;
}

void Model_DT::geom_columnsDropUnused()
{
    const int32_t m = m_branch->maxValidBranch();
    std::cout << "Model_DT::geom_columnsDropUnused() maxValidBranch " << m << std::endl;
    bool dropped = false;
    // The call stands to the left of the || on purpose: the other way round, the first successful
    // drop would short-circuit the rest. With m = 2, branches 3 to 7 are all visited.
    for (int32_t b = m + 1; b <= kMaxBranch; ++b)
        dropped = geom_dropAllBranchColumns(b) || dropped;
    if (dropped)
        std::cout << "Model_DT::geom_columnsDropUnused() geom_regenerateSQL " << m << std::endl;
}

void Model_DT::grid_CreateAllBranchGrids()
{
    grid_PutBranchGrids(grid_BranchGrids());
}

std::map<std::string, std::shared_ptr<Array_Float_2D>> Model_DT::grid_BranchGrids()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::map<std::string, std::shared_ptr<Array_Float_2D>> grids;
    const int32_t m = m_branch->maxValidBranch();
    auto& names = DT_Strings::singleton();
    // Starts at 0 so that the surface and the top layer are gridded as well. Without a valid
    // branch the condition fails at once and the map stays empty.
    for (int32_t n = 0; m > 0 && n <= m; ++n) {
        // The surface is stored under the plain name Elevation, so the name table is not asked for
        // branch 0 here, while the velocity of layer 0 does come from it.
        const std::string elevation = n == 0 ? std::string("Elevation") : names.name(DT_Key::Elevation, n);
        const std::string velocity = names.name(DT_Key::Velocity, n);
        grids[elevation] = grid_CreateFromTables_array(elevation, -9999.0f, 99999.0f);
        grids[velocity] = grid_CreateFromTables_array(velocity, 100.0f, 99999.0f);
    }
    return grids;
}

void Model_DT::grid_PutBranchGrids(const std::map<std::string, std::shared_ptr<Array_Float_2D>>& grids)
{
    // The mutex guards the grids as they are put, not the save: its commit may wait for the
    // folder's lock, and no thread may wait for a lock holding it.
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Leaves the whole method, not just the block: without a valid branch nothing is put and
        // nothing is saved.
        if (m_branch->maxValidBranch() == 0)
            return;
        for (const auto& [name, grid] : grids)
            grid_put(name, grid);
        m_options->buffer_Branch_put(WG::Branch, m_branch);
    }
    // Written under the mutex (the writes go into the set and wait for nothing); the commit, which
    // may wait for the folder, comes after the lambda, with the mutex let go.
    save_within("the branch grids", [this] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        save_base();
        branch_save();
    });
}

void Model_DT::branch_ComputeGrids()
{
    // As above: built and written under the mutex inside one set, so that the unused columns'
    // removals and the grids' save wait for the folder only at its commit, the mutex let go.
    save_within("the branch grids", [this] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Runs before the grid test, so unused columns are dropped even when there is no model
        // grid. The return below leaves only the lambda, and save_within still finishes the set.
        geom_columnsDropUnused();
        if (!m_modelGrid)
            return;
        m_modelGrid->prepareCoordinateConversion();
        auto& names = DT_Strings::singleton();
        const int32_t m = m_branch->maxValidBranch();
        for (int32_t n = 1; n <= m; ++n) {
            auto delay = grid_get(names.name(DT_Key::DelayTime, n));
            auto velocity = grid_get(names.name(DT_Key::Velocity, n));
            auto minOffset = grid_get(names.name(DT_Key::MinOffset, n));
            auto maxOffset = grid_get(names.name(DT_Key::MaxOffset, n));
            // The size of the delay grid drives the loops for all four arrays, so they must have
            // the same dimensions.
            for (int32_t i = 0; i < delay->m_length1; ++i)
                for (int32_t j = 0; j < delay->m_length2; ++j) {
                    // interpolate leaves its four results in members of the branch object, so they
                    // have to be read before the next call overwrites them. The mutex keeps other
                    // methods of this model that lock it from calling in between.
                    m_branch->interpolate(n, m_modelGrid->nodeX(i, j), m_modelGrid->nodeY(i, j));
                    delay->put(i, j, static_cast<float>(m_branch->m_delayTime));
                    velocity->put(i, j, static_cast<float>(m_branch->m_velocity));
                    minOffset->put(i, j, static_cast<float>(m_branch->m_minOffset));
                    maxOffset->put(i, j, static_cast<float>(m_branch->m_maxOffset));
                }
        }
        grid_save();
    });
}

bool Model_DT::velocity_grid_update()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_options->value_getBool(WG::Analysis_UseGrid, false);
}

bool Model_DT::velocity_grid_update_anis()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Anisotropy counts only together with the grid option; set on its own it has no effect. The
    // nested call locks the mutex a second time.
    return velocity_grid_update() && m_options->value_getBool(WG::Analysis_Anisotropy, false);
}

std::shared_ptr<DelayTime_Grid> Model_DT::velocity_grid()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Built on first use and then kept, so the analysis branch read below is the one that held at
    // that moment.
    if (m_velocityGrid)
        return m_velocityGrid;
    const int32_t b = branch_GetMaxAnalysisBranch();
    auto buffer = std::make_shared<Buffer>(0);
    std::shared_ptr<ModelGrid> grid;
    // The field works on its own copy of the grid geometry, made through a buffer without the
    // arrays. The arrays it needs are handed over by velocity_grid_reload_arrays.
    if (m_modelGrid) {
        m_modelGrid->serialize_no_arrays(buffer);
        buffer->m_position = 0;
        grid = std::make_shared<ModelGrid>(buffer);
    } else {
        grid = std::make_shared<ModelGrid>();
    }
    // The member must be set before the reload, which calls velocity_grid() itself: with the
    // member still null the two methods would call each other without end.
    m_velocityGrid = DelayTime_Grid::instance(grid, m_shotTable, m_stationTable, b);
    velocity_grid_reload_arrays();
    return m_velocityGrid;
}

void Model_DT::velocity_grid_reload_arrays()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto g = velocity_grid();
    // Cleared first, so that arrays of branches that are no longer valid, or whose grid has gone,
    // do not stay behind in the field.
    g->m_arrays.clear();
    auto& names = DT_Strings::singleton();
    const int32_t m = m_branch->maxValidBranch();
    // Branch 0 is left out because the field holds refractors only. A grid that does not exist is
    // passed over, so a branch may have a velocity but no azimuth or magnitude.
    for (int32_t n = 1; n <= m; ++n) {
        if (grid_exists(names.name(DT_Key::Velocity, n)))
            g->array_put(grid_get(names.name(DT_Key::Velocity, n)), n, "Velocity");
        if (grid_exists(names.name(DT_Key::Anisotropy_Azimuth, n)))
            g->array_put(grid_get(names.name(DT_Key::Anisotropy_Azimuth, n)), n, "Azimuth");
        if (grid_exists(names.name(DT_Key::Anisotropy_Percent, n)))
            g->array_put(grid_get(names.name(DT_Key::Anisotropy_Percent, n)), n, "Magnitude");
    }
}

// ---- predicted times and corrections ------------------------------------------------------------

double Model_DT::predictOne(Gather_Iterator& it, int32_t b, bool shotDelay, bool stationDelay, bool velocity,
                            bool anisotropy)
{
    const auto k = static_cast<size_t>(b);
    // The four corrections are subtracted whatever the flags say; the flags choose only the delay
    // times and the refractor time. Delays of 20 and 25 with corrections that sum to 5 give 40.
    double t = (shotDelay ? it.m_shotDelayTime[k] : 0.0) + (stationDelay ? it.m_stationDelayTime[k] : 0.0) -
               (it.m_shotUpholeCorrection + it.m_shotWaterBottomCorrection + it.m_stationUpholeCorrection +
                it.m_stationWaterBottomCorrection);
    if (!velocity)
        return t;
    if (velocity_grid_update()) {
        auto field = velocity_grid();
        // The anisotropic time needs both the caller's flag and the model's options; if either is
        // missing the isotropic one is used.
        const float time = anisotropy && velocity_grid_update_anis()
                               ? field->time_anisotropy(b, it.m_shotX, it.m_shotY, it.m_stationX, it.m_stationY)
                               : field->time_no_anisotropy(b, it.m_shotX, it.m_shotY, it.m_stationX, it.m_stationY);
        // The field's own marker is translated into kNoTime before anything is added, since a sum
        // with it would pass for a real time.
        if (time == DelayTime_Grid::NoTime)
            return kNoTime;
        return t + time;
    }
    // A zero average velocity has no travel time: the trace stays unpredicted.
    const double v = (it.m_shotVelocity[k] + it.m_stationVelocity[k]) * 0.5;
    if (!(v > 0))
        return kNoTime;
    const double dx = it.m_stationX - it.m_shotX;
    const double dy = it.m_stationY - it.m_shotY;
    // The factor 1000 turns seconds into milliseconds, the unit of the delay times. A distance of
    // 3000 at end velocities 5900 and 6100 averages to 6000 and adds 500, so a delay part of 40
    // gives 540.
    return t + 1000 * std::sqrt(dx * dx + dy * dy) / v;
}

void Model_DT::gather_predict_time(const std::shared_ptr<Gather>& gather, const std::string& header, bool shotDelay,
                                   bool stationDelay, bool velocity, bool anisotropy, int32_t upholeMethod,
                                   int32_t waterBottomMethod)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return;
    // With one valid branch every trace belongs to it, so neither the Branch header nor the
    // filling from other traces is needed.
    if (m_branch->maxValidBranch() == 1) {
        gather_predict_time_one_branch(gather, header, shotDelay, stationDelay, velocity, anisotropy, upholeMethod,
                                       waterBottomMethod);
        return;
    }
    // The branches and corrections must be on the gather before the loop, which reads both for
    // each trace.
    m_branch->setBranch(gather);
    gather_compute_corrections(gather, upholeMethod, waterBottomMethod);
    Gather_Iterator it(gather);
    const int32_t R = it.m_branchCount;
    if (R == 0)
        return;
    auto& d = *gather->m_dictionary;
    const int32_t slot = d.index("Trace", header, DataType::Float64);
    const int32_t branchSlot = d.index_if_exists("Trace", "Branch");
    const int count = gather->traceCount();
    // These arrays are indexed by the trace's place in the gather and keep what the second pass
    // needs: which traces were predicted, their times and the positions of both ends.
    std::vector<char> predicted(static_cast<size_t>(count), 0);
    std::vector<double> times(static_cast<size_t>(count), kNoTime);
    std::vector<double> sx(static_cast<size_t>(count)), sy(sx), rx(sx), ry(sx);
    bool anyPredicted = false;
    bool anyUnpredicted = false;
    // Every trace, killed ones included: the iterator without filters yields them all.
    while (it.next()) {
        const auto i = static_cast<size_t>(it.m_index);
        // Each trace starts as unpredicted, so an earlier run's time or flag cannot survive on a
        // trace that gets no time now.
        it.m_trace->flag_put("ShiftsOK", false);
        it.m_trace->putHeader_Double(slot, kNoTime);
        sx[i] = it.m_shotX;
        sy[i] = it.m_shotY;
        rx[i] = it.m_stationX;
        ry[i] = it.m_stationY;
        // Without a Branch header the number falls outside 1 to R, and the trace is left to the
        // second pass. The range test also protects the per-branch arrays that predictOne indexes.
        const int32_t b = branchSlot >= 0 ? it.m_trace->getHeader_Int32(branchSlot) : -9999;
        double t = kNoTime;
        if (b >= 1 && b <= R)
            t = predictOne(it, b, shotDelay, stationDelay, velocity, anisotropy);
        if (t == kNoTime) {
            anyUnpredicted = true;
            continue;
        }
        it.m_trace->putHeader_Double(slot, t);
        it.m_trace->flag_put("ShiftsOK", true);
        predicted[i] = 1;
        times[i] = t;
        anyPredicted = true;
    }
    // The second pass is skipped when there is no trace to fill or none to fill from. In the
    // latter case the traces keep kNoTime and a false ShiftsOK.
    if (!anyPredicted || !anyUnpredicted)
        return;
    const int32_t offsetSlot = d.index_if_exists("Trace", "Offset");
    auto offsetOf = [&](int i) {
        return offsetSlot >= 0 ? gather->getTrace(i, false)->getHeader_Double(offsetSlot) : 0.0;
    };
    // Fills each unpredicted trace with a weighted mean over the predicted ones. Filled values do
    // not enter times or predicted, so the result does not depend on the order of the traces. The
    // work grows with the square of the trace count.
    for (int j = 0; j < count; ++j) {
        if (predicted[static_cast<size_t>(j)])
            continue;
        const double oj = offsetOf(j);
        // The tiny start value keeps the division defined and is too small to matter beside normal
        // weights.
        double sumW = 0.00001;
        double sumV = 0;
        for (int k = 0; k < count; ++k) {
            if (!predicted[static_cast<size_t>(k)])
                continue;
            double v = times[static_cast<size_t>(k)];
            // A time that includes the refractor part grows with offset, so it is scaled to the
            // offset of the trace being filled: 500 at offset 990 becomes 500 * 500 / 1000 = 250
            // at offset 500. The 10 avoids a division by zero at zero offset. Delay times alone
            // are taken unscaled.
            if (velocity)
                v = v * oj / (offsetOf(k) + 10);
            const auto a = static_cast<size_t>(j), c = static_cast<size_t>(k);
            const double ds2 = (sx[a] - sx[c]) * (sx[a] - sx[c]) + (sy[a] - sy[c]) * (sy[a] - sy[c]);
            const double dr2 = (rx[a] - rx[c]) * (rx[a] - rx[c]) + (ry[a] - ry[c]) * (ry[a] - ry[c]);
            // The weight is 1 when both ends coincide and falls to 0.5 when the squared distances
            // of shots and stations sum to 1000. Values 100 and 130 with these weights give (100 +
            // 65) / 1.5 = 110.
            const double w = 1000 / (ds2 + dr2 + 1000);
            sumW += w;
            sumV += w * v;
        }
        auto trace = gather->getTrace(j, false);
        trace->putHeader_Double(slot, sumV / sumW);
        // Filled traces are flagged like predicted ones, so the flag does not tell the two apart.
        trace->flag_put("ShiftsOK", true);
    }
}

void Model_DT::gather_predict_time_one_branch(const std::shared_ptr<Gather>& gather, const std::string& header,
                                              bool shotDelay, bool stationDelay, bool velocity, bool anisotropy,
                                              int32_t upholeMethod, int32_t waterBottomMethod)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return;
    m_branch->setBranch(gather);
    gather_compute_corrections(gather, upholeMethod, waterBottomMethod);
    Gather_Iterator it(gather);
    if (it.m_branchCount == 0)
        return;
    const int32_t slot = gather->m_dictionary->index("Trace", header, DataType::Float64);
    while (it.next()) {
        // Branch 1 is used whatever the Branch header holds. A trace without a time keeps kNoTime
        // in the header and a false flag, as there is no second pass here.
        const double t = predictOne(it, 1, shotDelay, stationDelay, velocity, anisotropy);
        it.m_trace->putHeader_Double(slot, t);
        it.m_trace->flag_put("ShiftsOK", t != kNoTime);
    }
}

void Model_DT::gather_compute_corrections(const std::shared_ptr<Gather>& gather, int32_t upholeMethod,
                                          int32_t waterBottomMethod)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return;
    Tools_UpholeCorrection::compute(gather, upholeMethod, "Shot");
    Tools_UpholeCorrection::compute(gather, upholeMethod, "Station");
    // The water velocity is a model option, 5000 when it is not set, and the same value serves the
    // shot and the station side.
    const double vw = m_options->value_getDouble(WG::WaterVelocity, 5000);
    Tools_WaterBottomCorrection::compute(gather, waterBottomMethod, "Shot", vw);
    Tools_WaterBottomCorrection::compute(gather, waterBottomMethod, "Station", vw);
}

void Model_DT::gather_predicted_branch(const std::shared_ptr<Gather>& gather, const std::string& header)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return;
    auto& d = *gather->m_dictionary;
    const int32_t slot = d.index("Trace", header, DataType::Float64);
    const int count = gather->traceCount();
    // All traces are set to 0 first, so the early returns below leave a defined header and no
    // values from a former run.
    for (int i = 0; i < count; ++i)
        gather->getTrace(i, false)->putHeader_Double(slot, 0);
    const int32_t m = m_branch->maxValidBranch();
    if (m == 0)
        return;
    m_branch->setBranch(gather);
    const int32_t offset = d.index_if_exists("Trace", "Offset");
    const int32_t sxs = d.index_if_exists("Shot", "Easting");
    const int32_t sys = d.index_if_exists("Shot", "Northing");
    const int32_t rxs = d.index_if_exists("Station", "Easting");
    const int32_t rys = d.index_if_exists("Station", "Northing");
    if (offset < 0 || sxs < 0 || sys < 0 || rxs < 0 || rys < 0)
        return;
    // interpolate keeps its result inside the object, and the sums below need the values at both
    // ends at once, hence one copy for each end.
    auto atShot = m_branch->clone();
    auto atStation = m_branch->clone();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        const double o = trace->getHeader_Double(offset);
        const double x1 = trace->getHeader_Double(sxs), y1 = trace->getHeader_Double(sys);
        const double x2 = trace->getHeader_Double(rxs), y2 = trace->getHeader_Double(rys);
        atShot->interpolate(1, x1, y1);
        atStation->interpolate(1, x2, y2);
        // Branches without a positive velocity predict nothing; no infinity reaches the header.
        const double v1 = atShot->m_velocity + atStation->m_velocity;
        // The starting time uses half the average velocity of branch 1 and no delay: v1 is the sum
        // of two velocities, so 0.25 of it is half their mean. With 6000 at both ends and offset
        // 3000 this gives 3000 / 3000 * 1000 = 1000.
        double t = v1 > 0 ? 1000 * o / (v1 * 0.25) : HUGE_VAL;
        // The smallest time over all branches is kept, as on a first-arrival curve. At offset
        // 3000, velocity 6000 and two delays of 20, branch 1 gives 500 + 40 = 540 and replaces the
        // 1000.
        for (int32_t k = 1; k <= m; ++k) {
            atShot->interpolate(k, x1, y1);
            atStation->interpolate(k, x2, y2);
            const double v = atShot->m_velocity + atStation->m_velocity;
            if (v > 0)
                t = std::min(t, 1000 * o / (v * 0.5) + atShot->m_delayTime + atStation->m_delayTime);
        }
        // If no velocity was positive, t is still HUGE_VAL and the header gets 0.
        trace->putHeader_Double(slot, std::isfinite(t) ? t : 0.0);
    }
}

// ---- layers, refractor elevations, weathering velocity, vertical profiles ---------------------------

void Model_DT::prepColumns(const std::shared_ptr<Table>& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table)
        return;
    const int32_t m = m_branch->maxValidBranch();
    // Water depth is optional, so its column is asked for only if it exists; a negative index
    // tells prepTemp that there is none.
    m_colWaterDepth = table->column_exists("WaterDepth") ? table->column_index("WaterDepth", DataType::Float64) : -9999;
    auto& names = DT_Strings::singleton();
    m_colVelocity[0] = table->column_index("Velocity_0", DataType::Float64);
    m_colElevation[0] = table->column_index("Elevation", DataType::Float64);
    for (int32_t n = 1; n <= m; ++n) {
        const auto k = static_cast<size_t>(n);
        // The indices belong to this one table, so prepColumns has to run again before rows of
        // another table are read.
        m_colVelocity[k] = table->column_index(names.name(DT_Key::Velocity, n), DataType::Float64);
        m_colDelayTime[k] = table->column_index(names.name(DT_Key::DelayTime, n), DataType::Float64);
        m_colElevation[k] = table->column_index(names.name(DT_Key::Elevation, n), DataType::Float64);
    }
}

void Model_DT::prepTemp(const std::shared_ptr<Table>& table, uint64_t row)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A row out of range returns without touching the row members, which then still hold the
    // previous row.
    if (!table || row >= table->row_count())
        return;
    const int32_t m = m_branch->maxValidBranch();
    auto cell = [&](int64_t column) { return table->getDouble(row, static_cast<size_t>(column)); };
    m_rowElevation[0] = cell(m_colElevation[0]);
    m_rowVelocity[0] = cell(m_colVelocity[0]);
    // A missing water depth counts as 0, and a stored one is limited to 0 to 2000, so the water
    // bottom is never above the surface.
    m_rowWaterDepth = m_colWaterDepth >= 0 ? std::clamp(cell(m_colWaterDepth), 0.0, 2000.0) : 0.0;
    m_rowWaterBottom = m_rowElevation[0] - m_rowWaterDepth;
    for (int32_t n = 1; n <= m; ++n) {
        const auto k = static_cast<size_t>(n);
        // Forces each layer at least 2 below the one above it and each velocity at least 10
        // higher. Velocities 3000 and 2900 become 3000 and 3010, which gives velocityTerm the
        // increasing pair it needs.
        m_rowElevation[k] = std::min(m_rowElevation[k - 1] - 2, cell(m_colElevation[k]));
        m_rowVelocity[k] = std::max(m_rowVelocity[k - 1] + 10, cell(m_colVelocity[k]));
        m_rowDelayTime[k] = cell(m_colDelayTime[k]);
        // From branch 2 on the delay must exceed the previous one by at least 2: delays 30 and 25
        // become 30 and 32. The delay of branch 1 is taken as stored.
        if (n >= 2)
            m_rowDelayTime[k] = std::max(m_rowDelayTime[k], m_rowDelayTime[k - 1] + 2);
    }
}

// Delay in seconds per unit of thickness that layer i adds for a refractor of velocity j. For 3000
// over 5000 it is 4000 / 15000000, about 0.000267.
double Model_DT::velocityTerm(int32_t i, int32_t j)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const double vi = m_rowVelocity[static_cast<size_t>(i)];
    const double vj = m_rowVelocity[static_cast<size_t>(j)];
    // A zero upper velocity would divide by zero: it counts as a bad pair too.
    if (vi < vj && vi > 0)
        return std::sqrt(vj * vj - vi * vi) / (vi * vj);
    // During a run over whole tables only the first bad pair is reported, since one message per
    // row would flood the log; outside such a run each one is.
    if (!m_velocityTermBatch || !m_velocityTermReported)
        Errors::handle("Bad velocities", __LINE__, "DelayTime/delaytime");
    m_velocityTermReported = true;
    // A very large term instead of an error value: dividing by it gives a thickness near zero and
    // the calculation goes on.
    return 1000;
}

double Model_DT::computeThickness(int32_t k)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Layer k needs the values of branch k + 1, so the range ends one short of the last index
    // used, 19.
    if (k < 0 || k >= 19)
        return 0;
    const auto kk = static_cast<size_t>(k);
    double h = 0;
    if (k == 0) {
        // The delay is in milliseconds, hence 0.001. A delay of 20 with velocities 3000 and 5000
        // gives 0.02 / 0.000267 = 75.
        h = 0.001 * m_rowDelayTime[1] / velocityTerm(0, 1);
    } else {
        double s = 0;
        // Sums the delay, in milliseconds, that the layers above add for refractor k + 1. Their
        // thicknesses must already be in m_rowThickness, so layers are computed from the top down.
        for (int32_t i = 0; i < k; ++i)
            s += 1000 * m_rowThickness[static_cast<size_t>(i)] * velocityTerm(i, k + 1);
        // What remains of the delay belongs to layer k. With 60 of velocity 3000 above 4000 and a
        // refractor of 5000, the upper layer takes 16 of a delay of 40, and the other 24 give
        // 0.024 / 0.00015 = 160. If nothing remains, the thickness is 0.1.
        h = std::max(0.1, (m_rowDelayTime[kk + 1] - s) * 0.001 / velocityTerm(k, k + 1));
    }
    m_rowThickness[kk] = h;
    return h;
}

void Model_DT::computeThicknesses(int32_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Ascending order is required, because each thickness uses all those above it.
    for (int32_t k = 0; k < count; ++k)
        computeThickness(k);
}

void Model_DT::model_computeRefractorElevations()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t m = m_branch->maxValidBranch();
    if (m == 0 || !m_shotTable || !m_stationTable || !m_shotTable->column_exists("DelayTime_1") ||
        !m_stationTable->column_exists("DelayTime_1"))
        return;
    // Batch mode limits velocityTerm to one message for both tables together; it is switched off
    // after the loop so that later single calls report again.
    m_velocityTermBatch = true;
    m_velocityTermReported = false;
    m_tableList = {m_shotTable, m_stationTable};
    for (const auto& table : m_tableList) {
        prepColumns(table);
        table->column_index("Velocity_0", DataType::Float64);
        for (uint64_t row = 0; row < table->row_count(); ++row) {
            // Loads and limits the row's values first; the thicknesses then replace the elevations
            // that prepTemp read.
            prepTemp(table, row);
            computeThicknesses(m);
            // Depth is counted from the water bottom, as the water is not part of the first layer.
            // Surface 100, water depth 20 and a first thickness of 75 put refractor 1 at 80 - 75 =
            // 5.
            double z = m_rowWaterBottom;
            for (int32_t n = 1; n <= m; ++n) {
                const auto k = static_cast<size_t>(n);
                z -= m_rowThickness[k - 1];
                m_rowElevation[k] = z;
                table->putDouble(row, static_cast<size_t>(m_colElevation[k]), z);
            }
        }
    }
    m_velocityTermBatch = false;
    auto& names = DT_Strings::singleton();
    // Columns are saved once both tables are complete, one name per branch, rather than row by
    // row.
    for (int32_t n = 1; n <= m; ++n)
        geom_columnSave(names.name(DT_Key::Elevation, n));
}

void Model_DT::model_computeWeatheringVelocity()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_shotTable || !m_stationTable || !m_shotTable->column_exists("Elevation_1") ||
        !m_stationTable->column_exists("Elevation_1"))
        return;
    m_tableList = {m_shotTable, m_stationTable};
    for (const auto& table : m_tableList) {
        const auto c0 = static_cast<size_t>(table->column_index("Velocity_0", DataType::Float64));
        const auto c1 = static_cast<size_t>(table->column_index("Velocity_1", DataType::Float64));
        const auto cd = static_cast<size_t>(table->column_index("DelayTime_1", DataType::Float64));
        const auto ce = static_cast<size_t>(table->column_index("Elevation", DataType::Float64));
        const auto ce1 = static_cast<size_t>(table->column_index("Elevation_1", DataType::Float64));
        for (size_t row = 0; row < table->row_count(); ++row) {
            const double v1 = table->getDouble(row, c1);
            // At least 1, so that a refractor at or above the surface still gives a positive
            // thickness and root cannot be zero.
            const double h = std::max(1.0, table->getDouble(row, ce) - table->getDouble(row, ce1));
            const double t = table->getDouble(row, cd);
            // q is the squared delay in seconds; a delay below 1 ms is treated as 1 ms, which is
            // 0.000001 when squared.
            const double q = t < 1 ? 0.000001 : (0.001 * t) * (0.001 * t);
            const double root = std::sqrt(q * v1 * v1 + h * h);
            // The one-layer thickness formula solved for the upper velocity. With h = 75, a delay
            // of 20 and v1 = 5000, root is sqrt(100 * 100 + 75 * 75) = 125 and v0 is 3000, the
            // velocity from which computeThickness gets 75 again.
            const double v0 = v1 * h / root;
            // Keeps the result between 0.1 and 0.9 of v1, here 500 to 4500, so for a positive v1
            // the upper layer stays slower than the refractor, as velocityTerm requires.
            table->putDouble(row, c0, std::min(0.9 * v1, std::max(0.1 * v1, v0)));
        }
    }
    geom_clear_temp_arrays();
    geom_columnSave("Velocity_0");
}

bool Model_DT::verticalProfile_Create(const std::string& name, double spacing)
{
    // The name becomes part of a path.
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad profile collection name \"" + name + "\"", __LINE__, "DelayTime/delaytime");
        return false;
    }
    if (!(spacing > 0)) {
        Errors::handle("bad profile spacing", __LINE__, "DelayTime/delaytime");
        return false;
    }
    const int32_t m = m_branch->maxValidBranch();
    if (m == 0 || !m_shotTable || !m_stationTable || !m_modelGrid)
        return false;
    auto& names = DT_Strings::singleton();
    auto elevationName = [&](int32_t n) { return n == 0 ? std::string("Elevation") : names.name(DT_Key::Elevation, n); };
    for (int32_t n = 0; n <= m; ++n)
        if (!m_shotTable->column_exists(elevationName(n)) || !m_shotTable->column_exists(names.name(DT_Key::Velocity, n)))
            return false;
    // An empty folder name means there is nowhere to write, so the method gives up before any
    // profile is built.
    const std::string folder = path_sub("VerticalProfiles");
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + name;
    // Each of the m + 1 layers takes two samples, one for its top and one for its bottom, which
    // makes 2 * m + 2.
    VerticalProfile_Collection collection(name, path, 2 * m + 2, spacing);
    std::cout << "Model_DT::verticalProfile_Create " << path << std::endl;
    auto bx = std::make_shared<Bounds>();
    auto by = std::make_shared<Bounds>();
    Table::ranges(m_shotTable, bx, by);
    Table::ranges(m_stationTable, bx, by);
    // Without valid coordinates in the tables no profile is added, and the collection is saved
    // empty.
    if (bx->m_valid && by->m_valid) {
        m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
        m_modelGrid->prepareCoordinateConversion();
        // The cast cuts towards zero, so one step is added on each side to cover the whole range.
        // With spacing 100, a range of 1050 to 1990 runs from index 9 to 20, that is 900 to 2000.
        const auto i0 = static_cast<int64_t>(bx->m_min / spacing) - 1, i1 = static_cast<int64_t>(bx->m_max / spacing) + 1;
        const auto j0 = static_cast<int64_t>(by->m_min / spacing) - 1, j1 = static_cast<int64_t>(by->m_max / spacing) + 1;
        for (int64_t i = i0; i <= i1; ++i) {
            for (int64_t j = j0; j <= j1; ++j) {
                const double x = static_cast<double>(i) * spacing;
                const double y = static_cast<double>(j) * spacing;
                m_modelGrid->setWorldCoords(x, y);
                // Both flags are set by setWorldCoords for this point. The index range is a
                // rectangle, so points off the grid or without coverage have to be passed over
                // here.
                if (!m_modelGrid->m_inside || !m_modelGrid->m_covered)
                    continue;
                const float zs = grid_value("Elevation", x, y);
                auto profile = collection.add(x, y, zs);
                auto elevation = profile->array_get("Elevation");
                auto velocity = profile->array_get("Velocity");
                std::vector<float> e(static_cast<size_t>(m) + 1);
                for (int32_t k = 0; k <= m; ++k)
                    e[static_cast<size_t>(k)] = grid_value(elevationName(k), x, y);
                for (int32_t k = 0; k < m; ++k) {
                    elevation->put(static_cast<uint64_t>(2 * k), e[static_cast<size_t>(k)]);
                    elevation->put(static_cast<uint64_t>(2 * k + 1), e[static_cast<size_t>(k) + 1] - 0.01f);
                }
                const float em = e[static_cast<size_t>(m)];
                elevation->put(static_cast<uint64_t>(2 * m), em);
                // The last layer has no refractor below it, so it is made as thick as everything
                // above it: with the surface at 100 and em at 40 it ends at -20.
                elevation->put(static_cast<uint64_t>(2 * m + 1), em - (zs - em));
                // Velocity is constant within a layer, so both of its samples get the same value.
                for (int32_t k = 0; k <= m; ++k) {
                    const float v = grid_value(names.name(DT_Key::Velocity, k), x, y);
                    velocity->put(static_cast<uint64_t>(2 * k), v);
                    velocity->put(static_cast<uint64_t>(2 * k + 1), v);
                }
            }
        }
    }
    collection.save();
    return true;
}

void Model_DT::vertical_profiles_create()
{
    if (!m_modelGrid)
        return;
    // The profiles read their values from the grids, so these are rebuilt from the tables first.
    grid_CreateAllBranchGrids();
    vertical_profiles_write();
}

void Model_DT::vertical_profiles_write()
{
    if (!m_modelGrid)
        return;
    // One profile for every fifth grid node, written twice with the same content: under a fixed
    // name and under one made from the date and time.
    const double spacing = 5 * m_modelGrid->m_nodeSpacingH;
    verticalProfile_Create("Current", spacing);
    verticalProfile_Create(date_time_5(), spacing);
}

bool Model_DT::geom_computeGeometryError(const std::shared_ptr<Gather>& gather, const std::string& pickName,
                                         const std::shared_ptr<DelayTimeMath>& math)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!math)
        return false;
    // Cleared before the first early return that follows, so a caller who looks at the flag does
    // not take an earlier gather's result for this one.
    math->m_geomValid = false;
    const std::string plane = Tools_Gather::plane(gather);
    if (plane.empty())
        return false;
    if (!m_branch || m_branch->maxValidBranch() < 1 || gather->m_dictionary->index_if_exists("Trace", pickName) < 0)
        return false;
    // The corrections are computed before the search is called, on the same gather that is passed
    // to it.
    gather_compute_corrections(gather, 2, 2);
    if (velocity_grid_update())
        math->computeGeometryError_Gridded(gather, velocity_grid(), velocity_grid_update_anis(), m_branch, plane,
                                           pickName);
    else
        math->computeGeometryError_NotGridded(gather, m_branch, plane, pickName);
    return math->m_geomValid;
}

bool Model_DT::read_again(std::string& refusal)
{
    // A deleted model reads as nothing: the object keeps what it held, and nothing is made again.
    if (folder_deleted()) {
        refusal = "its folder " + m_path + " no longer exists: the model was deleted";
        return false;
    }
    // The folder's lock is kept until everything is read, so that no save comes in between.
    const auto settled = ModelSaveSet::settle(m_path, refusal);
    // settled must stay alive to the end of the method, since it holds the lock; a refusal returns
    // before any member has been changed.
    if (!refusal.empty())
        return false;
    read_base();
    // The branch and the save it all came from, so that the next edit is made over this save.
    branch_read();
    m_saveStamp = ModelSaveSet::stamp_read(m_path);
    // The reload comes last because it takes the number of valid branches from the new definition
    // and the arrays from the grids now held.
    velocity_grid_reload_arrays();
    return true;
}

} // namespace Velmora
