#include "Job/DelayTime/DelayTimeJob_BigData.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <stdexcept>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSequence = "DTA_Analysis_Sequence";
const char* const kJustDT = "DTA_Analysis_JustDT";
const char* const kJustV = "DTA_Analysis_JustV";

} // namespace

DelayTimeJob_BigData::DelayTimeJob_BigData(bool flag)
    : Job_Base(flag)
{
}

// Workers go first: their views point into the wrappers' arrays.
DelayTimeJob_BigData::~DelayTimeJob_BigData()
{
    m_threads.clear();
}

std::string DelayTimeJob_BigData::processDescription()
{
    return "Delay time analysis";
}

int32_t DelayTimeJob_BigData::workerCount(int processors)
{
    return delayTimeJob_workerCount(processors);
}

double DelayTimeJob_BigData::crudeBinSize(double mergeSpacing, int32_t smoothMethod, double maxOffset,
                                          double smoothPercent)
{
    const double base = 3 * mergeSpacing;
    if (smoothMethod == 1)
        return std::clamp(base, 0.02, 1200.0);
    return std::min(1200.0, std::max(base, maxOffset * smoothPercent * 0.01 * 0.1));
}

void DelayTimeJob_BigData::fail(const std::string& failure)
{
    // A version the user did not pick in explains a failure best: said before the failure.
    const std::string hint = m_merge ? delayTimeJob_pickVersionHint(m_usablePicks, m_pickName, m_merge->analysis_traces(),
                                                                    m_merge->analysis_unpicked())
                                     : std::string();
    const std::string reason = hint.empty() ? failure : hint + " " + failure;
    std::cout << "DelayTimeJob_BigData::run " << reason << std::endl;
    // The workers' scratch folders go now; nothing of the run is saved.
    m_threads.clear();
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

// ---- run ---------------------------------------------------------------------------------------

void DelayTimeJob_BigData::run()
{
    const std::shared_ptr<DataStore>& options = m_options;

    // 1. Velocity limits.
    m_velocityLimits = delayTimeJob_velocityLimits(options);
    for (int32_t b = 1; b <= 3; ++b) {
        auto e = m_velocityLimits->get(b);
        std::cout << " DelayTimeJob_BigData::run()  " << " b " << b << " e->Apply " << e->Apply << " e->Minimum "
                  << e->Minimum << " e->Maximum " << e->Maximum << std::endl;
    }

    // 2. Names. The mode is checked before anything is opened.
    status_SetJob("Delay time analysis");
    const std::string mergeName = options->value_get(WG::Merge_Name, "");
    const std::string path = options->value_get(WG::QuandorPath, "");
    const std::string modelName = options->value_get(WG::ModelName_DelayTime, "");
    m_analysis = options->value_get(WG::DTA_Analysis, kSequence);
    if (m_analysis != kSequence && m_analysis != kJustDT && m_analysis != kJustV) {
        fail("Unknown delay time analysis \"" + m_analysis + "\"");
        return;
    }

    // 3. Merge and model.
    m_merge = std::make_shared<Program_Merge>(mergeName, path);
    if (!m_merge->valid()) {
        fail("Merge \"" + mergeName + "\" could not be opened in \"" + path + "\"" + withReason(m_merge->refusal()));
        return;
    }
    m_model = m_merge->delayTime(modelName, false);
    if (!m_model) {
        fail("Merge \"" + mergeName + "\" has no delay time model \"" + modelName + "\""
             + withReason(m_merge->model_refusal()));
        return;
    }
    m_branch = m_model->m_branch;
    m_branchCount = m_branch ? m_branch->maxValidBranch() : 0;
    if (m_branchCount < 1) {
        fail("Delay time model \"" + modelName + "\" has no valid refractor branch");
        return;
    }

    // 4. History.
    m_model->history_add("Begin analysis ", true, true, false);
    m_model->history_add("Not using gridded velocities", false, false, false);

    // 5. Picks and branch locations.
    m_pickName = options->value_get(WG::Pick_Name, "Pick_User");
    delayTimeJob_prepBranchLocations(options, *m_branch, *m_merge);

    // 6. Options.
    m_waterVelocity = m_model->m_options->value_getDouble(WG::WaterVelocity, 5000);
    std::cout << "DelayTimeJob_BigData::run() m_waterVelocity = " << m_waterVelocity << std::endl;
    m_compressionMethod = options->value_getInt32("comboCompression", 0);
    m_compressAfterGradient = options->value_getBool("chkCompressAfterGrad", true);
    m_linearCompression = options->value_getDouble_Range("leLinearCompression", 2, 1, 20);
    m_nonlinearCompression = options->value_getDouble_Range("leNonlinearCompression", 1, 0.3, 20);
    m_smoothPercent = options->value_getDouble_Range("leSmoothPercent", 100, 10, 1000);
    m_smoothRadius = options->value_getDouble_Range("leSmoothRadius", 2000, 500, 30000);
    m_smoothMethod = options->value_getInt32_Range("combo_smooth_method", 0, 0, 1);
    // The velocity-only dialog asks for the refractor smoothing as a distance of its own
    // ("leSmooth"): it is the sequence's radius smoothing at that radius.
    if (m_analysis == kJustV && options->value_exists("leSmooth")) {
        m_smoothMethod = 1;
        m_smoothRadius = options->value_getDouble_Range("leSmooth", 1000, 500, 30000);
    }

    // 7. Compression history.
    delayTimeJob_historyCompression(*m_model, m_compressionMethod, static_cast<float>(m_linearCompression),
                                    static_cast<float>(m_nonlinearCompression), m_compressAfterGradient);

    // 8. Smoothing history.
    if (m_smoothMethod == 1)
        m_model->history_add(
            delayTimeJob_format("Refractor smooth radius (ft/m): %f", static_cast<float>(m_smoothRadius)), false, false, false);
    else
        m_model->history_add(
            delayTimeJob_format("Refractor smooth percent: %f", static_cast<float>(m_smoothPercent)), false, false, false);
    m_model->history_add("Minimum fold " + std::to_string(delayTimeJob_minFold(m_options)), false, false, false);

    // 9. Working arrays.
    m_shotTable = m_model->m_shotTable;
    m_stationTable = m_model->m_stationTable;
    m_shotWrapper = DT_TableWrapper_Merge::instance(m_shotTable, m_branchCount);
    m_stationWrapper = DT_TableWrapper_Merge::instance(m_stationTable, m_branchCount);
    std::cout << "DelayTimeJob_BigData::run m_shotTable " << m_shotTable->row_count() << std::endl;
    std::cout << "DelayTimeJob_BigData::run m_stationTable " << m_stationTable->row_count() << std::endl;

    // 10. Picks into the workers' tables.
    status_Current("Prepare picks");
    if (!prepDatasetTables())
        return;
    // Nothing is solved for a model that cannot be saved.
    if (const std::string refusal = delayTimeJob_saveRefusal(*m_model, modelName); !refusal.empty()) {
        fail(refusal);
        return;
    }

    // 11. Coarse grids and limits history.
    const double mergeSpacing = m_merge->grid_get() ? m_merge->grid_get()->nodeSpacingH() : 100;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        delayTimeJob_historyVelocityLimits(*m_model, *m_velocityLimits, b);
        const double binSize = crudeBinSize(mergeSpacing, m_smoothMethod, m_branch->maxOffset(b), m_smoothPercent);
        m_crudeGrids[b] = VelocityGrid_DT::instance(m_shotTable, m_stationTable, binSize, b, 0);
        for (auto& worker : m_threads)
            worker->m_crudeGrids[b] = VelocityGrid_DT::instance(m_shotTable, m_stationTable, binSize, b, 0);
    }

    // A partial update of a model that holds no solution yet would end with nothing done.
    if (m_analysis != kSequence) {
        const std::string refusal = delayTimeJob_partialUpdateRefusal(*m_shotTable, *m_stationTable, m_branchCount,
                                                                      m_analysis == kJustV, modelName);
        if (!refusal.empty()) {
            fail(refusal);
            return;
        }
    }

    // 12. The analysis.
    if (m_analysis == kJustV) {
        reloadWrappers();
        velocityOnlyAnalysis();
        if (m_failure.empty())
            leastSquaresPasses(DelayTimeJob_LeastSquares::Unknowns::Velocities);
    } else if (m_analysis == kJustDT) {
        reloadWrappers();
        computeDT(14);
        if (m_failure.empty())
            leastSquaresPasses(DelayTimeJob_LeastSquares::Unknowns::DelayTimes);
    } else {
        delayTimeJob_clearAnisotropyGrids(*m_model, m_branchCount);
        computeCrudeVelocities(m_compressionMethod);
        if (!m_failure.empty()) {
            fail(m_failure);
            return;
        }
        for (int round = 0; round < 2; ++round) {
            computeDT(14);
            computeV_UseShtStation(1, m_compressionMethod);
            computeDT(14);
            computeV_Gradient(1, 0.8, m_compressionMethod);
        }
        computeDT(16);
        if (m_failure.empty())
            leastSquaresPasses(DelayTimeJob_LeastSquares::Unknowns::Both);
        computeDelayTimeGrids();
    }
    if (m_failure.empty())
        qualityColumns();
    if (!m_failure.empty()) {
        fail(m_failure);
        return;
    }

    // The sequence starts from crude velocities, a delay-time update from the model's: a solution
    // still empty after it means no row reached the minimum fold.
    if (m_analysis != kJustV) {
        const std::string empty = delayTimeJob_solutionRefusal(*m_shotTable, *m_stationTable, m_branchCount, m_usablePicks);
        if (!empty.empty()) {
            fail(empty);
            return;
        }
    }

    // 13. Options and save. The history, the description with its flags and the columns take
    // effect as one set: a run killed on the way leaves the model as it was.
    m_model->save_setBegin();
    m_model->m_options->value_putBool(WG::Analysis_UseGrid, false);
    m_model->m_options->value_putBool(WG::Analysis_Anisotropy, false);
    m_model->save_base();
    std::cout << "DelayTimeJob::run save database" << std::endl;

    // 14. Columns.
    delayTimeJob_saveColumns(*m_model, m_branchCount);

    // 15. Flags and result.
    m_model->option_bool_set("SolutionDirty", false);
    m_model->option_bool_set("ModelDirty", true);
    if (std::string reason; !m_model->save_setCommit(reason)) {
        fail(delayTimeJob_saveFailure(*m_model, modelName, reason));
        return;
    }
    status_SetMap("Result", "Success");
    std::cout << "DelayTimeJob::run update save database done" << std::endl;
}

// ---- preparation -------------------------------------------------------------------------------

bool DelayTimeJob_BigData::prepDatasetTables()
{
    std::vector<std::shared_ptr<DiskTable>> tables;
    m_merge->disk_table_dt(tables, "", m_pickName, m_model);
    if (const std::string refusal = delayTimeJob_scratchRefusal(*m_merge, tables); !refusal.empty()) {
        fail(refusal);
        return false;
    }
    int64_t total = 0;
    for (const auto& t : tables)
        if (t)
            total += t->m_totalRows;
    if (total < 1) {
        // Every pass would mark every row without a solution and save that over the model.
        // A column left out at the opening is no empty one: the reason is what the user can act on.
        const std::string leftOut = m_merge->traceTables_leftOut(m_pickName);
        fail("No picks \"" + m_pickName + "\" in the merge \"" + m_merge->m_name + "\""
             + (leftOut.empty() ? "" : ": " + leftOut));
        return false;
    }

    m_shotTable->prepMapID();
    m_stationTable->prepMapID();

    DelayTimeJob_PickFold fold(static_cast<int64_t>(m_shotTable->row_count()),
                               static_cast<int64_t>(m_stationTable->row_count()));
    const int32_t workers = delayTimeJob_sliceCount(total);
    for (int32_t i = 0; i < workers; ++i) {
        auto worker = std::make_shared<DelayTimeJob_BigData_Thread>();
        std::string failure;
        worker->m_scratchPath = QuandorAppData::singleton().path_TempDisk(&failure);
        if (worker->m_scratchPath.empty()) {
            fail("No scratch folder for the delay time workers: " + failure);
            return false;
        }
        // Owned by the worker, which removes its folder; released before the worker goes.
        worker->m_picks = DiskTable::instance(worker->m_scratchPath, false);
        delayTimeJob_addPickColumns(*worker->m_picks);
        for (const auto& dataset : tables) {
            if (!dataset)
                continue;
            int64_t start = 0;
            int64_t count = 0;
            delayTimeJob_sliceRows(dataset->m_totalRows, workers, i, start, count);
            if (count < 1)
                continue;
            auto part = dataset->table_sequential(start, count, false, false);
            if (part && part->row_count() > 0) {
                tallyFold(*part, fold);
                worker->m_picks->construct_addTable(part);
            }
        }
        worker->m_picks->saveInfo();
        if (const std::string refusal = delayTimeJob_scratchRefusal({worker->m_picks}); !refusal.empty()) {
            fail(refusal);
            return false;
        }
        worker->prepColumns();
        worker->m_threadIndex = i;
        worker->m_branchCount = m_branchCount;
        worker->m_shotData = std::make_shared<DT_TableWrapper_Dataset>(m_shotWrapper.get());
        worker->m_stationData = std::make_shared<DT_TableWrapper_Dataset>(m_stationWrapper.get());
        if (s_workerPreparedForTest)
            s_workerPreparedForTest(*worker);
        m_threads.push_back(worker);
    }
    m_usablePicks = fold.usable();
    // Rows that all stay below the minimum fold take no update: the run would save no solution.
    const std::string refusal = fold.refusal(delayTimeJob_minFold(m_options), m_pickName);
    if (!refusal.empty()) {
        fail(refusal);
        return false;
    }
    return true;
}

void DelayTimeJob_BigData::tallyFold(Table& part, DelayTimeJob_PickFold& fold)
{
    const int32_t cShot = part.column_indexIfValid("ShotRow", -1);
    const int32_t cStation = part.column_indexIfValid("StationRow", -1);
    const int32_t cBranch = part.column_indexIfValid("Branch", -1);
    const int32_t cOffset = part.column_indexIfValid("Offset", -1);
    const int32_t cPick = part.column_indexIfValid("Pick", -1);
    if (cShot < 0 || cStation < 0 || cBranch < 0 || cOffset < 0 || cPick < 0)
        return;
    for (size_t r = 0; r < part.row_count(); ++r)
        fold.add(static_cast<int64_t>(part.getDouble(r, static_cast<size_t>(cShot))),
                 static_cast<int64_t>(part.getDouble(r, static_cast<size_t>(cStation))),
                 static_cast<int32_t>(part.getDouble(r, static_cast<size_t>(cBranch))), m_branchCount,
                 part.getDouble(r, static_cast<size_t>(cOffset)), part.getDouble(r, static_cast<size_t>(cPick)));
}

// ---- common steps ------------------------------------------------------------------------------

void DelayTimeJob_BigData::runSweep(DelayTimeJob_Pool& pool,
                                    const std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>>& workers,
                                    void (DelayTimeJob_BigData_Thread::*pass)(), DelayTimeJob_BigData_Rows& shotRows,
                                    DelayTimeJob_BigData_Rows& stationRows, int64_t unitsPerThread)
{
    using Records = DelayTimeJob_BigData_Records;
    // The crude pass reads positions: one packed copy for all workers, whose views all show the
    // job's wrappers (a worker whose views differ packs its own). The other passes keep values
    // and sums in the records of the thread they run on.
    const DelayTimeJob_BigData_Thread* first = workers.empty() ? nullptr : workers.front().get();
    const bool shared = pass == &DelayTimeJob_BigData_Thread::computeCrudeVelocities && first && first->m_shotData
        && first->m_stationData;
    if (shared) {
        shotRows.fill(*first->m_shotData);
        stationRows.fill(*first->m_stationData);
    }
    struct Forget {
        const std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>>& workers;
        DelayTimeJob_BigData_Rows &shots, &stations;
        // The copies and the threads' records are of this sweep only.
        ~Forget()
        {
            for (const auto& worker : workers) {
                worker->useRows(nullptr, nullptr);
                worker->useRecords(nullptr, nullptr);
            }
            shots.forget();
            stations.forget();
        }
    } forget{workers, shotRows, stationRows};
    // The threads come from the work: each worker's picks, and its shot and station rows, which
    // a pass walks whole to start and to end. A small merge runs its workers on fewer threads
    // than workers.
    int64_t work = 0;
    DelayTimeJob_BigData_Thread::Share share;
    for (const auto& worker : workers) {
        worker->useRows(shared ? &shotRows : nullptr, shared ? &stationRows : nullptr);
        work += std::max<int64_t>(worker->m_rowCount, 0);
        work += worker->m_shotData ? std::max(worker->m_shotData->m_rowCount, 0) : 0;
        work += worker->m_stationData ? std::max(worker->m_stationData->m_rowCount, 0) : 0;
        share.picks += std::max<int64_t>(worker->m_rowCount, 0);
    }
    const auto count = static_cast<int32_t>(workers.size());
    const int32_t threads = std::max(1, std::min(count, BoundedRunner::capFor(work, unitsPerThread)));
    shotRows.prepareThreads(threads);
    stationRows.prepareThreads(threads);
    // The workers whose views show the first one's wrappers keep their sums in the records of
    // the thread they run on; any other in records of its own.
    DT_TableWrapper_Merge* const shotParent = first && first->m_shotData ? first->m_shotData->m_parent : nullptr;
    DT_TableWrapper_Merge* const stationParent = first && first->m_stationData ? first->m_stationData->m_parent : nullptr;
    const auto sharesRecords = [&](const DelayTimeJob_BigData_Thread& worker) {
        return shotParent && stationParent && worker.m_shotData && worker.m_stationData
            && worker.m_shotData->m_parent == shotParent && worker.m_stationData->m_parent == stationParent;
    };
    std::vector<std::exception_ptr> failures(static_cast<size_t>(count));
    // Thread t takes workers t, t + threads, …, the same ones on every pass, so that its records
    // touch the same rows pass after pass; as each slice ends, its sums go into the thread's
    // integer sums of the sweep, which take them in any order to the same bits.
    for (int attempt = 0;; ++attempt) {
        share.generation = Records::newGeneration();
        pool.run(threads, [&](int32_t t) {
            for (int32_t k = t; k < count; k += threads) {
                DelayTimeJob_BigData_Thread& worker = *workers[static_cast<size_t>(k)];
                if (sharesRecords(worker))
                    worker.useRecords(&shotRows.records(t), &stationRows.records(t), &share);
                else
                    worker.useRecords(nullptr, nullptr, &share);
                // As the pool does for its tasks: every worker runs, the first exception goes on after.
                try {
                    (worker.*pass)();
                    if (!worker.addPassSums())
                        throw std::logic_error("the workers of one sweep keep different sums");
                } catch (...) {
                    failures[static_cast<size_t>(k)] = std::current_exception();
                }
            }
        });
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        // A slice's sum beyond its bound was taken at the bound: the sweep is made once more at
        // bounds that hold every one. Which those are follows from the picks and the values
        // alone, so the sums are the same on any thread count either way.
        bool beyond = false;
        const auto raise = [&](const Records* records) {
            if (!records)
                return;
            for (const Records::Target& target : records->layout().targets)
                if (records->beyond(target.sum) > 0 && target.slot >= 0 && target.slot < DT_TableWrapper_Merge::SumCount) {
                    double& least = share.leastBound[target.slot];
                    least = std::max(least, records->beyond(target.sum));
                    beyond = true;
                }
        };
        for (int32_t t = 0; t < threads; ++t)
            for (const Records* records : {&shotRows.records(t), &stationRows.records(t)})
                if (records->generation() == share.generation)
                    raise(records);
        for (const auto& worker : workers)
            if (!sharesRecords(*worker) && worker->passKeptSums()) {
                raise(worker->passRecords(true));
                raise(worker->passRecords(false));
            }
        if (!beyond || attempt > 0)
            break;
    }
    addSweepSums(pool, workers, share.generation, shotRows, stationRows, threads, unitsPerThread);
    // A worker whose views show other wrappers adds its own sums into them.
    for (const auto& worker : workers)
        if (!sharesRecords(*worker) && worker->passKeptSums() && worker->m_shotData->m_parent
            && worker->m_stationData->m_parent) {
            Records::addInto(*worker->m_shotData->m_parent, {worker->passRecords(true)}, 0, worker->m_shotData->m_rowCount);
            Records::addInto(*worker->m_stationData->m_parent, {worker->passRecords(false)}, 0,
                             worker->m_stationData->m_rowCount);
        }
}

void DelayTimeJob_BigData::addSweepSums(DelayTimeJob_Pool& pool,
                                        const std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>>& workers,
                                        uint64_t generation, DelayTimeJob_BigData_Rows& shotRows,
                                        DelayTimeJob_BigData_Rows& stationRows, int32_t threads, int64_t unitsPerThread)
{
    // The integer sums of the threads that took a worker with sums in this sweep.
    std::vector<const DelayTimeJob_BigData_Records*> shots, stations;
    for (int32_t t = 0; t < threads; ++t) {
        const DelayTimeJob_BigData_Records& s = shotRows.records(t);
        const DelayTimeJob_BigData_Records& r = stationRows.records(t);
        if (s.generation() == generation && r.generation() == generation && s.layout().sums > 0) {
            shots.push_back(&s);
            stations.push_back(&r);
        }
    }
    const DelayTimeJob_BigData_Thread* first = workers.empty() ? nullptr : workers.front().get();
    if (shots.empty() || !first || !first->m_shotData || !first->m_stationData || !first->m_shotData->m_parent
        || !first->m_stationData->m_parent)
        return;
    DT_TableWrapper_Merge& shotWrapper = *first->m_shotData->m_parent;
    DT_TableWrapper_Merge& stationWrapper = *first->m_stationData->m_parent;
    const int64_t shotCount = shots.front()->rows(), stationCount = stations.front()->rows();
    const int64_t work = (shotCount + stationCount) * std::max(shots.front()->branches(), 1)
        * shots.front()->layout().sums * static_cast<int64_t>(shots.size());
    // Rows shared out in blocks: with every thread's sums on every row, one thread alone would
    // keep the others idle for a good part of a pass.
    const auto adders = static_cast<int32_t>(std::max<int64_t>(
        1, std::min<int64_t>(BoundedRunner::capFor(work, unitsPerThread), std::max(shotCount, stationCount))));
    pool.run(adders, [&](int32_t a) {
        DelayTimeJob_BigData_Records::addInto(shotWrapper, shots, shotCount * a / adders, shotCount * (a + 1) / adders);
        DelayTimeJob_BigData_Records::addInto(stationWrapper, stations, stationCount * a / adders,
                                              stationCount * (a + 1) / adders);
    });
}

bool DelayTimeJob_BigData::sweep(void (DelayTimeJob_BigData_Thread::*pass)())
{
    runSweep(m_pool, m_threads, pass, m_shotRows, m_stationRows,
             s_leastWorkForTest > 0 ? s_leastWorkForTest : SweepUnitsPerThread);
    for (const auto& worker : m_threads)
        if (worker->m_failed && m_failure.empty())
            m_failure = worker->m_failure;
    return m_failure.empty();
}

void DelayTimeJob_BigData::lowFoldFill(Interpolator_Geometry& interpolator, int32_t attribute, double low,
                                       double high, int32_t fold)
{
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        interpolator.interpolate(delayTimeJob_name(attribute, b), low, high, delayTimeJob_name(DT_Key::Count, b), fold, 1e9);
        m_shotWrapper->copyFromTableToData_Value(attribute, b);
        m_stationWrapper->copyFromTableToData_Value(attribute, b);
    }
}

// ---- passes ------------------------------------------------------------------------------------

void DelayTimeJob_BigData::computeDT(int iterations)
{
    status_Current("Compute DT ");
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    const int32_t fold = delayTimeJob_minFold(m_options);
    m_shotWrapper->clearDT();
    m_stationWrapper->clearDT();
    const auto interpolator = Interpolator_Geometry::instance(1000, m_shotTable, m_stationTable);
    double average = 0;
    for (int k = 1; k <= iterations; ++k) {
        m_shotWrapper->clearSums();
        m_stationWrapper->clearSums();
        const bool last = k == iterations;
        for (auto& worker : m_threads) {
            worker->m_weightScale = dtWeightScale(k);
            worker->m_lastIteration = last;
        }
        // The sweep adds the workers' sums into the wrappers, the geometry sums too on the last.
        if (!sweep(&DelayTimeJob_BigData_Thread::computeDT))
            return;
        average = workerAverage("DelayTimeJob_BigData::computeDT");
        std::cout << "DelayTimeJob_BigData::computeDT " << " iter " << k << " avg " << average << std::endl;
        delayTimeJob_recordUpdate(*m_model, average);

        const double damping = k == 1 ? 0.5 : 0.9;
        m_stationWrapper->updateDT(fold, damping);
        m_shotWrapper->updateDT(fold, damping);

        if (last) {
            m_shotWrapper->updateGeomErr();
            m_stationWrapper->updateGeomErr();
        }

        balanceDelayTimes();
        m_stationWrapper->copyFromDataToTable();
        m_shotWrapper->copyFromDataToTable();
        lowFoldFill(*interpolator, DT_Key::DelayTime, 1, 10000, fold);
    }
    m_shotWrapper->copyFromDataToTable();
    m_stationWrapper->copyFromDataToTable();
    m_model->history_add(delayTimeJob_format("Delay time update: %f", static_cast<float>(average)),
                         false, false, false);
}

// The average pick error of the pass just swept; says how many picks had no velocity.
double DelayTimeJob_BigData::workerAverage(const char* caller)
{
    double error = 0, count = 1e-4;
    int64_t noVelocity = 0;
    for (const auto& worker : m_threads) {
        error += worker->m_sumError;
        count += worker->m_pickCount;
        noVelocity += worker->m_noVelocity;
    }
    if (noVelocity > 0)
        std::cout << caller << " picks without velocity " << noVelocity << std::endl;
    return m_threads.empty() ? 0 : error / count;
}

void DelayTimeJob_BigData::balanceDelayTimes()
{
    delayTimeJob_balanceDelayTimes(*m_shotWrapper, *m_stationWrapper, m_branchCount);
}

void DelayTimeJob_BigData::computeV_UseShtStation(int iterations, int compressionMethod)
{
    status_Current("Compute V ");
    print_avg_dt("DelayTimeJob_BigData::computeV_UseShtStation enter ");
    print_avg_vel("DelayTimeJob_BigData::computeV_UseShtStation enter ");
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    reloadWrappers();
    const int32_t fold = delayTimeJob_minFold(m_options);
    const auto interpolator = Interpolator_Geometry::instance(1000, m_shotTable, m_stationTable);
    double average = 0;
    double previous = 0;
    DelayTimeJob_VelocityColumns before;
    for (int k = 1; k <= iterations; ++k) {
        m_shotWrapper->clearSums();
        m_stationWrapper->clearSums();
        for (auto& worker : m_threads)
            worker->m_weightScale = 50;
        if (!sweep(&DelayTimeJob_BigData_Thread::computeV_UseShtStation))
            return;
        average = workerAverage("DelayTimeJob_BigData::computeV_UseShtStation");
        std::cout << "DelayTimeJob_BigData::computeV_UseShtStation " << " iter " << k << " avg " << average
                  << std::endl;
        delayTimeJob_recordUpdate(*m_model, average);
        if (k == 1)
            m_startMisfit = average;
        // This update moves each velocity towards the mean of its picks' velocities, which the delay
        // times, solved for the velocities before, bias: repeated, it can raise the misfit it is
        // meant to lower. An update found to have raised it is taken back and the pass stops there.
        if (k > 1 && average > previous) {
            std::cout << "DelayTimeJob_BigData::computeV_UseShtStation update " << k - 1 << " raised avg from "
                      << previous << " to " << average << ": its velocities are taken back" << std::endl;
            delayTimeJob_restoreVelocities(before, *m_shotTable, *m_stationTable);
            reloadWrappers();
            average = previous;
            delayTimeJob_recordUpdate(*m_model, average);
            break;
        }
        before = delayTimeJob_keepVelocities(*m_shotTable, *m_stationTable, m_branchCount);
        previous = average;
        m_shotWrapper->updateV(fold);
        m_stationWrapper->updateV(fold);
        m_stationWrapper->copyFromDataToTable();
        m_shotWrapper->copyFromDataToTable();
        print_avg_vel("DelayTimeJob_BigData::computeV_UseShtStation before low fold ");
        lowFoldFill(*interpolator, DT_Key::Velocity, 1, 30000, fold);
        print_avg_vel("DelayTimeJob_BigData::computeV_UseShtStation after low fold ");
    }
    m_model->history_add(delayTimeJob_format("Velocity update - standard: %f", static_cast<float>(average)),
                         false, false, false);
    compressAndSyncVelocities(compressionMethod);
}

void DelayTimeJob_BigData::velocityOnlyAnalysis()
{
    const auto start = delayTimeJob_keepVelocities(*m_shotTable, *m_stationTable, m_branchCount);
    computeV_UseShtStation(4, m_compressionMethod);
    if (!m_failure.empty())
        return;
    // The pass ends in the smoothing at the job's radius, which need not be the one the delay
    // times were solved with: what it leaves is measured as its iterations measured, and when that
    // is worse than where it started, the analysis ends where it started.
    const double before = m_startMisfit;
    const double after = standardVelocityMisfit();
    if (!m_failure.empty())
        return;
    if (after > before) {
        std::cout << "DelayTimeJob_BigData::run velocity-only analysis raised avg from " << before << " to "
                  << after << ": the velocities it started with are kept" << std::endl;
        delayTimeJob_restoreVelocities(start, *m_shotTable, *m_stationTable);
    }
    reloadWrappers();
    delayTimeJob_recordUpdate(*m_model, std::min(before, after));
}

double DelayTimeJob_BigData::standardVelocityMisfit()
{
    m_shotWrapper->clearSums();
    m_stationWrapper->clearSums();
    for (auto& worker : m_threads)
        worker->m_weightScale = 50;
    if (!sweep(&DelayTimeJob_BigData_Thread::computeV_UseShtStation))
        return 0;
    return workerAverage("DelayTimeJob_BigData::standardVelocityMisfit");
}

void DelayTimeJob_BigData::computeV_Gradient(int iterations, double factor, int compressionMethod)
{
    status_Current("Compute V ");
    print_avg_vel("DelayTimeJob_BigData::computeV_Gradient enter ");
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    reloadWrappers();
    const int32_t fold = delayTimeJob_minFold(m_options);
    const auto interpolator = Interpolator_Geometry::instance(1000, m_shotTable, m_stationTable);
    double average = 0;
    for (int k = 1; k <= iterations; ++k) {
        m_shotWrapper->clearSums();
        m_stationWrapper->clearSums();
        for (auto& worker : m_threads)
            worker->m_weightScale = 50;
        if (!sweep(&DelayTimeJob_BigData_Thread::computeV_Gradient))
            return;
        average = workerAverage("DelayTimeJob_BigData::computeV_Gradient");
        delayTimeJob_recordUpdate(*m_model, average);
        m_shotWrapper->updateGrad(factor);
        m_stationWrapper->updateGrad(factor);
        m_stationWrapper->copyFromDataToTable();
        m_shotWrapper->copyFromDataToTable();
        print_avg_vel("DelayTimeJob_BigData::computeV Gradient " + std::to_string(k));
        lowFoldFill(*interpolator, DT_Key::Velocity, 1, 30000, fold);
    }
    m_model->history_add(delayTimeJob_format("Velocity update - gradient: %f", static_cast<float>(average)),
                         false, false, false);
    compressAndSyncVelocities(m_compressAfterGradient ? compressionMethod : 0);
}

void DelayTimeJob_BigData::computeCrudeVelocities(int compressionMethod)
{
    status_Current("Compute grid velocities");
    if (!sweep(&DelayTimeJob_BigData_Thread::computeCrudeVelocities))
        return;
    for (auto& [b, grid] : m_crudeGrids)
        if (grid)
            grid->crude_clear();
    for (const auto& worker : m_threads)
        for (int32_t b = 1; b <= m_branchCount; ++b) {
            auto mine = m_crudeGrids[b];
            auto theirs = worker->m_crudeGrids[b];
            if (mine && theirs)
                mine->crude_add(theirs);
        }
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        auto grid = m_crudeGrids[b];
        if (!grid)
            continue;
        grid->crude_finish();
    }
    // Without a single fitted cell every velocity and delay time would end without a value.
    m_failure = delayTimeJob_crudeRefusal(m_crudeGrids, m_usablePicks, m_pickName);
    if (!m_failure.empty())
        return;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        auto grid = m_crudeGrids[b];
        if (!grid)
            continue;
        grid->copyToTable_Velocity(m_shotTable);
        grid->copyToTable_Velocity(m_stationTable);
        grid->copyToTable_DelayTime(m_shotTable);
        grid->copyToTable_DelayTime(m_stationTable);
    }
    reloadWrappers();
    compressAndSyncVelocities(compressionMethod);
}

void DelayTimeJob_BigData::compressAndSyncVelocities(int compressionMethod)
{
    m_stationWrapper->copyFromDataToTable();
    m_shotWrapper->copyFromDataToTable();
    std::cout << "DelayTimeJob_BigData::compressAndSyncVelocities compressMethod = " << compressionMethod << std::endl;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        if (compressionMethod == 1)
            m_model->geomEdit_CompressRange(delayTimeJob_name(DT_Key::Velocity, b), m_linearCompression);
        else if (compressionMethod == 2)
            m_model->geomEdit_CompressRange_Nonlinear(delayTimeJob_name(DT_Key::Velocity, b), m_nonlinearCompression);
    }
    const double modelSpacing = m_model->m_modelGrid ? m_model->m_modelGrid->nodeSpacingH() : 100;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const double radius = m_smoothMethod == 1 ? m_smoothRadius : m_smoothPercent * 0.01 * m_branch->maxOffset(b);
        const double cell = std::max(2 * modelSpacing, 0.03 * radius);
        const int32_t halfWidth = static_cast<int32_t>(radius / cell) + 1;
        auto grid = VelocityGrid_DT::instance(m_shotTable, m_stationTable, cell, b, halfWidth);
        if (!grid)
            continue;
        auto limits = m_velocityLimits->get(b);
        if (limits->Apply) {
            // The limits rounded to single precision, as the other velocity steps apply them.
            if (auto velocity = grid->get("Velocity"))
                velocity->clip(static_cast<float>(limits->Minimum), static_cast<float>(limits->Maximum));
            std::cout << "DelayTimeJob_BigData::compressAndSyncVelocities " << " b " << b << " vle->Minimum "
                      << limits->Minimum << " vle->Maximum " << limits->Maximum << std::endl;
        }
        grid->copyToTable_Velocity(m_shotTable);
        grid->copyToTable_Velocity(m_stationTable);
    }
    reloadWrappers();
}

// The method's steps move each value towards an estimate from its own picks and stop after a
// fixed count, well short of the equation's best fit where the velocity changes along the line
// or the picks are few; these passes carry on from where they left it.
void DelayTimeJob_BigData::leastSquaresPasses(DelayTimeJob_LeastSquares::Unknowns unknowns)
{
    status_Current("Least-squares update");
    if (!sweep(&DelayTimeJob_BigData_Thread::collectSolvePicks))
        return;
    // The sweeps' records are not needed again before the quality sweep: their memory is the
    // passes' meanwhile.
    m_shotRows.releaseRecords();
    m_stationRows.releaseRecords();
    std::vector<DelayTimeJob_LeastSquares::Slice> slices;
    for (const auto& worker : m_threads)
        slices.push_back(std::move(worker->m_solvePicks));
    DelayTimeJob_LeastSquares solver(m_pool, *m_shotWrapper, *m_stationWrapper, m_branchCount, std::move(slices),
                                     s_leastWorkForTest > 0 ? s_leastWorkForTest : DelayTimeJob_LeastSquares::BlockPicks);
    std::vector<double> low(static_cast<size_t>(m_branchCount) + 1, 0.0), high(low);
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        solver.setRadius(b, m_smoothMethod == 1 ? m_smoothRadius : m_smoothPercent * 0.01 * m_branch->maxOffset(b));
        auto limits = m_velocityLimits->get(b);
        if (limits && limits->Apply) {
            low[static_cast<size_t>(b)] = static_cast<float>(limits->Minimum);
            high[static_cast<size_t>(b)] = static_cast<float>(limits->Maximum);
        }
    }
    const int32_t fold = delayTimeJob_minFold(m_options);
    // Nine digits: a kept update lowers the robust misfit, however little, and the log shows it.
    const auto precision = std::cout.precision(9);
    {
        const DelayTimeJob_LeastSquares::Fit start = solver.measure();
        std::cout << "DelayTimeJob_BigData::leastSquares picks " << start.picks << " misfit " << start.robust << " rms "
                  << start.rms << std::endl;
    }
    // The threshold of the last step kept (0: none was), whose weighting the saved values show.
    double keptThreshold = 0;
    for (int k = 1; k <= kMostLeastSquaresPasses && s_leastSquaresPasses; ++k) {
        if (!solver.solveStep(unknowns, fold))
            break;
        // Each pass weighs the picks anew; its step is judged at its own threshold.
        const double misfit = solver.startMisfit();
        const KeptValues kept = keepValues();
        double after = misfit;
        bool lowered = false;
        for (double fraction = 1; fraction > 0.2 && !lowered; fraction *= 0.5) {
            solver.applyStep(fraction, low, high);
            after = solver.measure().robust;
            lowered = after < misfit;
            if (!lowered)
                restoreValues(kept);
        }
        if (!lowered) {
            std::cout << "DelayTimeJob_BigData::leastSquares update " << k << " raised the misfit from " << misfit
                      << " to " << after << ": undone" << std::endl;
            break;
        }
        keptThreshold = solver.measure().threshold;
        const double gain = (misfit - after) / misfit;
        std::cout << "DelayTimeJob_BigData::leastSquares pass " << k << " misfit " << after << " iterations "
                  << solver.lastIterations() << std::endl;
        if (gain < kLeastSquaresGainToGoOn)
            break;
    }
    std::cout.precision(precision);
    if (unknowns != DelayTimeJob_LeastSquares::Unknowns::Velocities)
        balanceDelayTimes();
    m_shotWrapper->copyFromDataToTable();
    m_stationWrapper->copyFromDataToTable();
    // The picks' misfits under the values saved, beside how many picks the weighting of the last
    // step kept took down; a step taken back weighted nothing that was saved.
    const DelayTimeJob_LeastSquares::Fit fit = keptThreshold > 0 ? solver.measureAt(keptThreshold) : solver.measure();
    char weighting[320] = "no weighted step kept";
    if (keptThreshold > 0)
        std::snprintf(weighting, sizeof weighting, "%lld of %lld picks weighted down, residual above %.2f ms",
                      static_cast<long long>(fit.weightedDown), static_cast<long long>(fit.picks), fit.threshold);
    char line[320];
    std::snprintf(line, sizeof line, "Least-squares update (RMS ms): %f; mean absolute misfit (ms): %f; %s", fit.rms,
                  fit.meanAbsolute, weighting);
    m_model->history_add(line, false, false, false);
    status_AddComment(line);
}

// The passes leave each row's error, fold and geometry error as their own last sweep found them,
// before the values that sweep led to, and before the least-squares passes: a pick check or a
// residual map would judge a model that was never saved. One more sweep measures the saved one.
void DelayTimeJob_BigData::qualityColumns()
{
    status_Current("Quality of the solution");
    reloadWrappers();
    m_shotWrapper->clearSums();
    m_stationWrapper->clearSums();
    if (!sweep(&DelayTimeJob_BigData_Thread::computeQuality))
        return;
    const double average = workerAverage("DelayTimeJob_BigData::qualityColumns");
    for (auto* w : {m_shotWrapper.get(), m_stationWrapper.get()}) {
        for (int32_t b = 1; b <= m_branchCount; ++b)
            for (int32_t r = 0; r < w->m_rowCount; ++r) {
                const double count = w->sum(DT_Sum::Count, b, r);
                w->value(DT_Key::Error, b, r) = static_cast<float>(count > 0 ? w->sum(DT_Sum::SumErr, b, r) / count : 0.0);
            }
        w->updateGeomErr();
        w->copyFromDataToTable();
    }
    std::cout << "DelayTimeJob_BigData::qualityColumns mean absolute misfit " << average << std::endl;
    delayTimeJob_recordUpdate(*m_model, m_analysis == kJustV ? standardVelocityMisfit() : average);
}

DelayTimeJob_BigData::KeptValues DelayTimeJob_BigData::keepValues() const
{
    KeptValues kept;
    for (const auto* w : {m_shotWrapper.get(), m_stationWrapper.get()})
        for (int32_t b = 1; b <= m_branchCount; ++b)
            for (const int32_t attribute : {DT_Key::DelayTime, DT_Key::Velocity}) {
                const float* values = w->m_valueData[attribute][b];
                kept.values.emplace_back(values, values + std::max(0, w->m_rowCount));
            }
    return kept;
}

void DelayTimeJob_BigData::restoreValues(const KeptValues& kept)
{
    size_t k = 0;
    for (auto* w : {m_shotWrapper.get(), m_stationWrapper.get()})
        for (int32_t b = 1; b <= m_branchCount; ++b)
            for (const int32_t attribute : {DT_Key::DelayTime, DT_Key::Velocity})
                std::copy(kept.values[k].begin(), kept.values[k].end(), w->m_valueData[attribute][b]), ++k;
}

void DelayTimeJob_BigData::computeDelayTimeGrids()
{
    m_stationWrapper->copyFromDataToTable();
    m_shotWrapper->copyFromDataToTable();
    for (int32_t b = 1; b <= m_branchCount; ++b)
        m_model->grid_CreateFromTables(delayTimeJob_name(DT_Key::Velocity, b), 1, 35000);
    delayTimeJob_delayTimeGrids(*m_model, m_branchCount);
}

void DelayTimeJob_BigData::print_avg_vel(const std::string& label)
{
    printAverages("print_avg_vel ", 1, label);
}

void DelayTimeJob_BigData::print_avg_dt(const std::string& label)
{
    printAverages("print_avg_dt ", 0, label);
}

// Average, minimum and maximum of one attribute over shots and stations, branch by branch.
void DelayTimeJob_BigData::printAverages(const char* prefix, int32_t attribute, const std::string& label)
{
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const std::string name = delayTimeJob_name(attribute, b);
        auto shot = m_shotTable->column_range(name, false);
        auto station = m_stationTable->column_range(name, false);
        std::cout << prefix << label << "  " << "   b " << b << "   SHOT (" << m_shotTable->column_average(name, false)
                  << ", " << shot->m_min << ", " << shot->m_max << ") =========  STATION ("
                  << m_stationTable->column_average(name, false) << ", " << station->m_min << ", " << station->m_max
                  << ")" << std::endl;
    }
}

void DelayTimeJob_BigData::reloadWrappers()
{
    m_stationWrapper->copyFromTableToData();
    m_shotWrapper->copyFromTableToData();
}

} // namespace Velmora
