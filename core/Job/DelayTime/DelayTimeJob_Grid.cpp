/*
 * Solves a merge's picks for shot and station delay times and for gridded refractor velocities,
 * branch by branch, and saves the result in a delay-time model. The picks are cut into one slice
 * per worker on the scratch disk; each pass copies the current solution to the workers, runs them
 * in parallel and merges their sums into the parent's arrays, where the update is made. A velocity
 * travels from the job grid to the model's grid, then the shot and station tables, then the
 * wrappers that hold the working arrays, and these copies must be made in that order. A crude
 * velocity pass comes first, then delay-time and velocity passes alternate while the misfit does
 * not rise, with anisotropy solved last when asked for. Failures are reported through one path,
 * and the model's files take effect together at the final commit.
 */
#include "Job/DelayTime/DelayTimeJob_Grid.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_Grid_Thread.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {

const char* const kTitle = "Delay time analysis";

} // namespace

DelayTimeJob_Grid::DelayTimeJob_Grid(bool flag)
    : Job_Base(flag)
{
}

DelayTimeJob_Grid::~DelayTimeJob_Grid() = default;

std::string DelayTimeJob_Grid::processDescription()
{
    return kTitle;
}

// The same number sets the threads and the pick slices, since each worker keeps one slice for the
// whole run.
int32_t DelayTimeJob_Grid::workerCount(int processors)
{
    return delayTimeJob_workerCount(processors);
}

void DelayTimeJob_Grid::sliceRows(int64_t rows, int32_t workers, int32_t worker, int64_t& first, int64_t& count)
{
    delayTimeJob_sliceRows(rows, workers, worker, first, count);
}

// Only reports: it neither stops the run nor drops the workers, so each caller returns right after
// it. Before the merge is opened there are no trace counts to ask for, hence the empty hint; the
// -1 leaves the count of usable picks out of the hint.
void DelayTimeJob_Grid::fail(const std::string& failure)
{
    // A version the user did not pick in explains a failure best: said before the failure.
    const std::string hint = m_merge ? delayTimeJob_pickVersionHint(-1, m_pickName, m_merge->analysis_traces(),
                                                                    m_merge->analysis_unpicked())
                                     : std::string();
    const std::string reason = hint.empty() ? failure : hint + " " + failure;
    std::cout << "DelayTimeJob_Grid::run " << reason << std::endl;
    status_AddComment(reason);
    status_SetMap(Job_Strings::Result, Job_Strings::Failed);
    status_Current(reason);
}

// Everything that can refuse the run is checked before the solve, except the commit at the end.
// The result becomes "Success" only after that commit; every early return goes through fail()
// first.
void DelayTimeJob_Grid::run()
{
    // 1. Title and velocity limits.
    status_SetJob(kTitle);
    m_velocityLimits = delayTimeJob_velocityLimits(m_options);

    // 2. Merge and model.
    const std::string mergeName = m_options->value_get(Job_Strings::Merge_Name, "");
    const std::string dataRoot = m_options->value_get(Job_Strings::QuandorPath, "");
    const std::string modelName = m_options->value_get(WG::ModelName_DelayTime, "");
    m_useAnisotropy = m_options->value_getBool("chkUseAnis", false);
    if (mergeName.empty() || dataRoot.empty()) {
        fail("No merge named for the delay-time analysis");
        return;
    }
    m_merge = std::make_shared<Program_Merge>(mergeName, dataRoot);
    if (!m_merge->valid()) {
        fail("The merge \"" + mergeName + "\" could not be opened" + withReason(m_merge->refusal()));
        return;
    }
    // An empty model name skips the lookup and ends in the same refusal as a model that was not
    // found. The branch is tested too, because everything below dereferences it.
    m_model = modelName.empty() ? nullptr : m_merge->delayTime(modelName, false);
    if (!m_model || !m_model->m_branch) {
        fail("The merge \"" + mergeName + "\" has no delay-time model \"" + modelName + "\""
             + withReason(m_merge->model_refusal()));
        return;
    }
    m_branch = m_model->m_branch;
    // Branches are numbered from 1, so every loop over them runs from 1 to this count inclusive.
    m_branchCount = m_branch->maxValidBranch();

    // 3. History.
    m_model->history_add("Begin analysis ", true, true, false);
    m_model->history_add("Using gridded velocities", false, false, false);
    m_model->history_add("---Experimental big data code---", false, false, false);

    // 4. Pick version and branch locations.
    m_pickName = m_options->value_get(WG::Pick_Name, "Pick_User");
    delayTimeJob_prepBranchLocations(m_options, *m_branch, *m_merge);

    // 5. Water velocity, compression and smoothing.
    m_waterVelocity = m_model->m_options->value_getDouble(WG::WaterVelocity, 5000);
    std::cout << "DelayTimeJob_Grid::run() m_waterVelocity = " << m_waterVelocity << std::endl;
    // Method 1 compresses linearly and 2 nonlinearly; any other value leaves the range as it is.
    // The choice applies to the first two velocity passes, not to the crude one, which asks for
    // method 2 itself.
    m_compressionMethod = m_options->value_getInt32("comboCompression", 0);
    m_compressAfterGradient = m_options->value_getBool("chkCompressAfterGrad", true);
    m_linearCompression = m_options->value_getDouble_Range("leLinearCompression", 2, 1, 20);
    m_nonlinearCompression = m_options->value_getDouble_Range("leNonlinearCompression", 1, 1, 20);
    const double raypathFold = m_options->value_getDouble_Range("leRaypathFold", 20, 1, 90);
    m_smoothPercent = m_options->value_getDouble_Range("leSmoothPercent", 100, 10, 1000);
    m_smoothRadius = m_options->value_getDouble_Range("leSmoothRadius", 2000, 500, 30000);
    m_smoothMethod = m_options->value_getInt32_Range("combo_smooth_method", 0, 0, 1);

    // 6. Anisotropy widens the bins.
    if (m_useAnisotropy) {
        m_model->history_add("Computing anisotropic velocity", false, false, false);
        // An anisotropic run uses at least 60 percent: a setting of 30 becomes 60 and one of 100
        // stays. It changes the bins only when they follow the percent; with smoothing method 1
        // they follow the radius.
        m_smoothPercent = std::max(60.0, m_smoothPercent);
    }

    // 7. Compression history.
    delayTimeJob_historyCompression(*m_model, m_compressionMethod, static_cast<float>(m_linearCompression),
                                    static_cast<float>(m_nonlinearCompression), m_compressAfterGradient);

    // 8. Bin size and fold history.
    const std::string smoothing =
        m_smoothMethod == 0
            ? delayTimeJob_format("Refractor smooth percent: %f", static_cast<float>(m_smoothPercent))
            : delayTimeJob_format("Refractor smooth radius (ft/m): %f", static_cast<float>(m_smoothRadius));
    m_model->history_add(smoothing, false, false, false);
    m_model->history_add("Minimum fold " + std::to_string(delayTimeJob_minFold(m_options)), false, false, false);

    // 9. Tables, grid, interpolator and working arrays.
    m_shotTable = m_model->m_shotTable;
    m_stationTable = m_model->m_stationTable;
    std::cout << "DelayTimeJob_Grid::run m_shotTable " << m_shotTable->row_count() << std::endl;
    std::cout << "DelayTimeJob_Grid::run m_stationTable " << m_stationTable->row_count() << std::endl;
    // Cloned from the model's grid without its arrays, so the job's arrays share the model grid's
    // layout and can be put into the model directly.
    m_grid = DelayTime_Grid::instance(m_model->m_modelGrid->clone_no_arrays(), m_shotTable, m_stationTable,
                                      m_branchCount);
    m_geometryInterpolator = Interpolator_Geometry::instance(1000, m_shotTable, m_stationTable);
    // The wrappers hold working arrays beside the tables. A change on one side reaches the other
    // only through copyFromDataToTable or copyFromTableToData, so the order of those calls decides
    // which values survive.
    m_shotWrapper = DTJ_Wrapper::instance(m_shotTable, m_branchCount);
    m_stationWrapper = DTJ_Wrapper::instance(m_stationTable, m_branchCount);

    // 10. Workers and their picks. Without a single pick every pass would mark every row
    // unsolved and save that over the model.
    status_Current("Prepare picks");
    const int64_t prepared = prepDatasetTables();
    // Tested before the count: a scratch failure also returns 0 picks, and would otherwise be
    // reported as a merge without picks.
    if (!m_scratchRefusal.empty()) {
        m_threads.clear();
        fail(m_scratchRefusal);
        return;
    }
    if (prepared < 1) {
        m_threads.clear();
        fail("No pick of \"" + m_pickName + "\" in the merge \"" + mergeName + "\" for the delay-time analysis");
        return;
    }
    // Nothing is solved for a model that cannot be saved.
    if (const std::string refusal = delayTimeJob_saveRefusal(*m_model, modelName); !refusal.empty()) {
        m_threads.clear();
        fail(refusal);
        return;
    }

    // 11. Per branch: limits history, coarse bins, anisotropy nodes.
    const double mergeSpacing = m_merge->grid_get()->nodeSpacingH();
    const double modelSpacing = m_model->m_modelGrid->nodeSpacingH();
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        delayTimeJob_historyVelocityLimits(*m_model, *m_velocityLimits, b);
        // Three merge cells are the least bin and 1200 the most, and the cap wins over both. With
        // a merge spacing of 25 the base is 75; a largest offset of 4000 at 100 percent gives 4000
        // * 0.01 * 100 * 0.1 = 400, so the bin is 400. An offset of 15000 would give 1500, cut to
        // 1200. By radius, 2000 gives 100.
        const double base = 3 * mergeSpacing;
        const double s = m_smoothMethod == 1 ? 0.05 * m_smoothRadius
                                             : m_branch->maxOffset(b) * 0.01 * m_smoothPercent * 0.1;
        const double binSize = std::min(1200.0, std::max(base, s));
        std::cout << "DelayTimeJob_Grid::run binSize " << b << "  " << binSize << std::endl;
        m_anisotropyBranches[b] = std::make_shared<DelayTime_Grid_AnisotropyNode_Branch>(
            m_model->m_modelGrid->clone_no_arrays(), b, 5 * modelSpacing);
        m_crudeGrids[b] = VelocityGrid_DT::instance(m_shotTable, m_stationTable, binSize, b, 0);
        // Each worker gets grids of its own to fill without locks. They take the same bin size and
        // node spacing as the parent's, into which they are later merged.
        for (const auto& worker : m_threads) {
            worker->m_crudeGrids[b] =
                VelocityGrid_DT::instance(worker->m_shotTableCopy, worker->m_stationTableCopy, binSize, b, 0);
            worker->m_anisotropyBranches[b] = std::make_shared<DelayTime_Grid_AnisotropyNode_Branch>(
                m_model->m_modelGrid->clone_no_arrays(), b, 5 * modelSpacing);
        }
    }

    // 12. The anisotropy grids exist, at zero, whether or not they are solved.
    delayTimeJob_clearAnisotropyGrids(*m_model, m_branchCount);

    // 13. The schedule.
    computeCrudeVelocities(2);
    computeDT(12, false);
    // The largest velocity change of a pass, as a ratio: velocityGridUpdate turns 1.07 into 7
    // percent. Passes beyond the third reuse the last entry.
    const double maxRatios[3] = {1.07, 1.06, 1.06};
    const float weightScales[3] = {50, 25, 20};
    // A sweep does two jobs: it measures the misfit and leaves in the grid the sums the next
    // velocityGridUpdate needs. The sweep that judges one pass therefore also prepares the next:
    // scale 50 comes before the first update, 25 after it, and 20 after every later one.
    double misfit = velocityGridSweep(weightScales[0]);
    for (int k = 0; k < kMostVelocityPasses; ++k) {
        // Past the three scheduled passes, further passes as the last one while they still lower
        // the misfit by a noticeable part: each pass moves the velocities only part of the way,
        // and three leave them short of what the picks say.
        if (k >= 3 && m_lastPassGain < kPassGainToGoOn)
            break;
        // Taken before the update, which changes the velocity array in place and overwrites the
        // tables' velocities.
        const KeptPass before = keepPass();
        velocityGridUpdate(maxRatios[std::min(k, 2)], raypathFold);
        if (k < 2)
            compressAndSyncVelocities(m_compressionMethod);
        // The halving may take a factor below 1, which widens the range; kept as the method has it.
        if (k < 3) {
            // Halved after the pass has used them: a linear factor of 2 acts as 2 in the first
            // pass and as 1 in the second. Later passes do not compress.
            m_linearCompression *= 0.5;
            m_nonlinearCompression *= 0.5;
        }
        computeDT(12, false);
        // The update, its compression and the delay times solved for it can together leave the
        // picks' misfit higher than before (the compression pulls a real gradient towards the
        // mean): such a pass is taken back whole and the velocity passes end there.
        const double after = velocityGridSweep(weightScales[std::min(k + 1, 2)]);
        // An equal misfit keeps the pass; only a rise takes it back.
        if (after > misfit) {
            std::cout << "DelayTimeJob_Grid::run velocity-grid pass " << k + 1 << " raised the misfit from " << misfit
                      << " to " << after << ": its velocities are taken back" << std::endl;
            takeBackPass(before);
            // Measured for the log only, since no velocity update follows the break.
            const double kept = velocityGridSweep(weightScales[2]);
            std::cout << "DelayTimeJob_Grid::run misfit after the take-back " << kept << std::endl;
            break;
        }
        // The part of the misfit this pass removed: from 8.0 to 7.6 is 0.05. It is first consulted
        // before the fourth pass, so the gain of the third decides whether there is one. A misfit
        // of 0 counts as no gain, which avoids dividing by it.
        m_lastPassGain = misfit > 0 ? (misfit - after) / misfit : 0;
        misfit = after;
    }
    if (m_useAnisotropy) {
        // The second round solves the azimuths again on the delay times that the first round's
        // anisotropy produced; each round ends with delay times that take the new anisotropy into
        // account.
        for (int pass = 0; pass < 2; ++pass) {
            compute_azimuth(true);
            for (int32_t b = 1; b <= m_branchCount; ++b) {
                // Azimuth and percent also go to the tables, because they are saved as columns
                // further down. The fold stays a grid of the model.
                m_model->grid_put(delayTimeJob_name(DT_Key::Anisotropy_Azimuth, b), m_grid->array_get(b, "Azimuth"));
                m_model->grid_put(delayTimeJob_name(DT_Key::Anisotropy_Percent, b), m_grid->array_get(b, "Magnitude"));
                m_model->grid_put(delayTimeJob_name(DT_Key::Anisotropy_Fold, b), m_grid->array_get(b, "Fold"));
                m_model->grid_CopyToTable(delayTimeJob_name(DT_Key::Anisotropy_Azimuth, b), 0, m_shotTable, false);
                m_model->grid_CopyToTable(delayTimeJob_name(DT_Key::Anisotropy_Azimuth, b), 0, m_stationTable, false);
                m_model->grid_CopyToTable(delayTimeJob_name(DT_Key::Anisotropy_Percent, b), 0, m_shotTable, false);
                m_model->grid_CopyToTable(delayTimeJob_name(DT_Key::Anisotropy_Percent, b), 0, m_stationTable, false);
            }
            computeDT(12, true);
        }
    }

    // 14. Options and the model's own files.
    // The history, the description with its flags and the columns take effect as one set.
    m_model->save_setBegin();
    // Set after the save set is opened and before save_base, so that the description is written
    // with these flags.
    m_model->m_options->value_putBool(WG::Analysis_UseGrid, true);
    m_model->m_options->value_putBool(WG::Analysis_Anisotropy, m_useAnisotropy);
    m_model->save_base();

    // 15. Columns.
    delayTimeJob_saveColumns(*m_model, m_branchCount);
    if (m_useAnisotropy)
        for (int32_t b = 1; b <= m_branchCount; ++b) {
            m_model->geom_columnSave(delayTimeJob_name(DT_Key::Anisotropy_Percent, b));
            m_model->geom_columnSave(delayTimeJob_name(DT_Key::Anisotropy_Azimuth, b));
        }

    // 16. Flags and the result.
    m_model->option_bool_set("SolutionDirty", false);
    m_model->option_bool_set("ModelDirty", true);
    // On a refused commit the reason goes into the failure and the result stays failed.
    if (std::string reason; !m_model->save_setCommit(reason)) {
        fail(delayTimeJob_saveFailure(*m_model, modelName, reason));
        return;
    }
    status_SetMap(Job_Strings::Result, "Success");
}

// ---- workers and pick slices ---------------------------------------------------------------------------

int64_t DelayTimeJob_Grid::prepDatasetTables()
{
    // Extracts the picks to scratch tables, then builds every worker with its slice and its own
    // copies of all it writes to. Returns the number of rows the workers hold; when
    // m_scratchRefusal is set, that reason counts and not the number.
    ElapsedTimer timer;
    std::vector<std::shared_ptr<DiskTable>> tables;
    m_merge->disk_table_dt(tables, "", m_pickName, m_model);
    std::cout << "DelayTimeJob_Grid::prepDatasetTables disk_table_dt " << timer.time() << std::endl;
    m_scratchRefusal = delayTimeJob_scratchRefusal(*m_merge, tables);
    if (!m_scratchRefusal.empty())
        return 0;

    // The parents' ID maps are made ready before the tables are cloned for the workers below.
    m_shotTable->prepMapID();
    m_stationTable->prepMapID();

    const int32_t workers = workerCount(Tools_System::maxThreads());
    int64_t total = 0;
    for (int32_t i = 0; i < workers; ++i) {
        auto worker = std::make_shared<DelayTimeJob_Grid_Thread>();
        // A worker without its slice would leave its picks out of the solution: the run ends.
        std::string failure;
        worker->m_scratchPath = QuandorAppData::singleton().path_TempDisk(&failure);
        // Keeps the first reason. The loop goes on to build the remaining workers, and run() ends
        // on the refusal before any of them is started.
        if (worker->m_scratchPath.empty() && m_scratchRefusal.empty())
            m_scratchRefusal = "No scratch folder for the delay time workers: " + failure;
        if (!worker->m_scratchPath.empty()) {
            worker->m_picks = DiskTable::instance(worker->m_scratchPath, true);
            delayTimeJob_addPickColumns(*worker->m_picks);
            // Each table is cut on its own, and worker i's share of every one is appended to a
            // single slice. A null table is skipped, as is an empty share, which arises when a
            // table has fewer rows than there are workers.
            for (const auto& table : tables) {
                if (!table)
                    continue;
                int64_t first = 0;
                int64_t count = 0;
                sliceRows(table->m_totalRows, workers, i, first, count);
                if (count < 1)
                    continue;
                worker->m_picks->construct_addTable(table->table_sequential(first, count, false, false));
            }
            // Checked once the whole slice is written and before its columns are read back, so
            // that an incomplete slice ends the run with the disk's reason.
            if (m_scratchRefusal.empty())
                m_scratchRefusal = delayTimeJob_scratchRefusal({worker->m_picks});
            worker->prepPickColumns();
        }
        total += worker->m_rowCount;
        std::cout << "DelayTimeJob_Grid::prepDatasetTables worker " << i << " rows " << worker->m_rowCount << " "
                  << timer.time() << std::endl;

        // Branch, tables, grid and wrappers are the worker's own: the threads share no array they
        // write to, and their results reach the parent only when the pass adds them up.
        worker->m_branch = m_branch->clone();
        worker->m_pickName = m_pickName;
        worker->m_branchCount = m_branchCount;
        worker->m_shotTableCopy = m_shotTable->clone();
        worker->m_stationTableCopy = m_stationTable->clone();
        worker->m_grid = DelayTime_Grid::instance(m_model->m_modelGrid->clone_no_arrays(), worker->m_shotTableCopy,
                                                  worker->m_stationTableCopy, m_branchCount);
        const int32_t branches = worker->m_branch->maxValidBranch();
        worker->m_shotWrapper = DTJ_Wrapper::instance(worker->m_shotTableCopy, branches);
        worker->m_stationWrapper = DTJ_Wrapper::instance(worker->m_stationTableCopy, branches);
        m_threads.push_back(worker);
    }
    return total;
}

// The worker's wrappers stand on cloned tables, so what the parent has solved reaches them only
// through this copy. Each pass except the crude one, which has no solution yet to pass on, makes
// it before the threads start.
void DelayTimeJob_Grid::copySolutionToWorker(DelayTimeJob_Grid_Thread& worker)
{
    for (int32_t key : {0, 1}) {
        worker.m_shotWrapper->copyDataFromParent(key, m_shotWrapper);
        worker.m_stationWrapper->copyDataFromParent(key, m_stationWrapper);
    }
}

// Does nothing for a branch whose limits are not applied, or when there is no array. Callers clip
// after smoothing or compressing, so that the limits have the last word on the velocity.
void DelayTimeJob_Grid::clipToLimits(int32_t branch, const std::shared_ptr<Array_Float_2D>& velocity)
{
    const auto limits = m_velocityLimits->get(branch);
    if (limits->Apply && velocity)
        velocity->clip(static_cast<float>(limits->Minimum), static_cast<float>(limits->Maximum));
}

// ---- delay times ---------------------------------------------------------------------------------------

void DelayTimeJob_Grid::computeDT(int iterations, bool useAnisotropy)
{
    // Solves the delay times for fixed velocities: in each iteration the workers sum over their
    // picks, the parent adds the sums and then makes the damped update. The final values go to the
    // tables and to the model's grids.
    status_Current("Compute DT ");
    // Every pass starts from 1 ms everywhere.
    delayTimeJob_startDelayTimePass(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    const int32_t minFold = delayTimeJob_minFold(m_options);

    double avg = 0;
    for (int k = 1; k <= iterations; ++k) {
        // The workers' sums are added to these arrays below, so without clearing them each
        // iteration would count the earlier ones again.
        m_shotWrapper->clearSums();
        m_stationWrapper->clearSums();
        // The weight scale tightens as the solution settles: 200 / 2 = 100 in the first iteration,
        // and 200 / 13, about 15.4, in the twelfth.
        const double C = 200.0 / (k + 1);
        const bool last = k == iterations;
        // Runs for every worker before the first thread starts, so the parent's arrays are not
        // read by one thread while another works on them. It belongs inside the loop because each
        // iteration changes the parent's delay times.
        const auto prepare = [&](DelayTimeJob_Grid_Thread& worker) {
            worker.m_weightScale = C;
            worker.m_waterVelocity = m_waterVelocity;
            worker.m_anisotropicTimes = useAnisotropy;
            worker.m_lastIteration = last;
            copySolutionToWorker(worker);
            for (int32_t b = 1; b <= m_branchCount; ++b)
                for (const char* array : {"Velocity", "Azimuth", "Magnitude"})
                    worker.m_grid->array_get(b, array)->copy_from(m_grid->array_get(b, array));
        };
        delayTimeJob_runWorkers(m_pool, m_threads, &DelayTimeJob_Grid_Thread::computeDT, prepare);

        double sumError = 0;
        double pickCount = 0;
        // All threads are done here, so the sums are merged one worker at a time on the calling
        // thread.
        for (const auto& worker : m_threads) {
            sumError += worker->m_sumError;
            pickCount += worker->m_pickCount;
            for (int32_t key : {6, 7, 8, 10}) {
                worker->m_shotWrapper->addDataToParent(key, m_shotWrapper);
                worker->m_stationWrapper->addDataToParent(key, m_stationWrapper);
            }
            // These further sums are merged once, in the iteration the workers were told is the
            // last; the finishing step below needs them before it computes the geometry errors.
            if (last)
                for (int32_t key : {15, 16, 17}) {
                    worker->m_shotWrapper->addDataToParent(key, m_shotWrapper);
                    worker->m_stationWrapper->addDataToParent(key, m_stationWrapper);
                }
        }
        // The small term keeps the division finite without picks, where the average is 0. A sum of
        // 1200 over 300 picks gives practically 4.
        avg = sumError / (1e-4 + pickCount);
        std::cout << "DelayTimeJob_Grid::computeDT " << " iter " << k << " avg " << avg << std::endl;
        // Recorded in every iteration, each replacing the one before, so the model ends up with
        // the last.
        delayTimeJob_recordUpdate(*m_model, avg);
        delayTimeJob_finishDelayTimeIteration(*m_shotWrapper, *m_stationWrapper, *m_geometryInterpolator,
                                              m_branchCount, minFold, k == 1, last);
    }
    m_model->history_add(delayTimeJob_format("Delay time update: %f", static_cast<float>(avg)), false, false,
                         false);
    computeDelayTimeGrids();
}

// The tables must be written first, because the model's delay-time grids are made from the tables
// and not from the working arrays.
void DelayTimeJob_Grid::computeDelayTimeGrids()
{
    m_stationWrapper->copyFromDataToTable();
    m_shotWrapper->copyFromDataToTable();
    delayTimeJob_delayTimeGrids(*m_model, m_branchCount);
}

// ---- velocities ----------------------------------------------------------------------------------------

void DelayTimeJob_Grid::computeCrudeVelocities(int compressionMethod)
{
    // Gives the run its starting velocities and delay times, straight from the picks. They go from
    // the crude grids to the tables, from there to the wrappers and the job grid, and are then
    // compressed and passed round again.
    status_Current("Compute grid velocities");
    // Nothing to prepare: no solution exists yet that the workers would need.
    delayTimeJob_runWorkers(m_pool, m_threads, &DelayTimeJob_Grid_Thread::computeCrudeVelocities,
                            [](DelayTimeJob_Grid_Thread&) {});
    // All parent grids are emptied before any worker's is added; crude_finish may run only once
    // every slice is in, or cells would be finished from part of their picks.
    for (int32_t b = 1; b <= m_branchCount; ++b)
        m_crudeGrids[b]->crude_clear();
    for (const auto& worker : m_threads)
        for (int32_t b = 1; b <= m_branchCount; ++b)
            m_crudeGrids[b]->crude_add(worker->m_crudeGrids[b]);
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const auto& crude = m_crudeGrids[b];
        crude->crude_finish();
        const auto limits = m_velocityLimits->get(b);
        if (limits->Apply)
            crude->get("Velocity")->clip(limits->Minimum, limits->Maximum);
        crude->copyToTable_Velocity(m_shotTable);
        crude->copyToTable_Velocity(m_stationTable);
        crude->copyToTable_DelayTime(m_shotTable);
        crude->copyToTable_DelayTime(m_stationTable);
    }
    // The wrappers still hold what they had before the crude pass, so they are read again from the
    // tables just filled.
    m_stationWrapper->copyFromTableToData();
    m_shotWrapper->copyFromTableToData();
    m_stationTable->column_printrange(delayTimeJob_name(DT_Key::Velocity, 1));
    m_shotTable->column_printrange(delayTimeJob_name(DT_Key::Velocity, 1));
    m_grid->array_create_velocity_from_tables();
    compressAndSyncVelocities(compressionMethod);
    // Deeper refractors faster: raises only the wrappers, which the next pass reloads from the
    // tables, as the method has it.
    m_shotWrapper->force_increase(DT_Key::Velocity, 1.0);
    m_stationWrapper->force_increase(DT_Key::Velocity, 1.0);
}

// One sweep and its update in a row, with no comparison of misfits; run() calls the two halves
// itself so that it can judge each pass.
void DelayTimeJob_Grid::computeV_Grid(double maxRatio, double raypathFold, float weightScale)
{
    velocityGridSweep(weightScale);
    velocityGridUpdate(maxRatio, raypathFold);
}

// Runs the workers over their picks with the current velocities and delay times, adds their
// accumulators to the job grid and returns the mean misfit. The velocities stay as they are;
// velocityGridUpdate changes them.
double DelayTimeJob_Grid::velocityGridSweep(float weightScale)
{
    const auto prepare = [&](DelayTimeJob_Grid_Thread& worker) {
        worker.m_waterVelocity = m_waterVelocity;
        worker.m_weightScale = weightScale;
        copySolutionToWorker(worker);
        for (int32_t b = 1; b <= m_branchCount; ++b)
            worker.m_grid->array_get(b, "Velocity")->copy_from(m_grid->array_get(b, "Velocity"));
    };
    delayTimeJob_runWorkers(m_pool, m_threads, &DelayTimeJob_Grid_Thread::computeV_Grid, prepare);
    // Must come before the workers' accumulators are added to the grid, which it readies to
    // receive them.
    m_grid->velocity_update_prep();
    double sumError = 0;
    double pickCount = 0;
    for (const auto& worker : m_threads) {
        sumError += worker->m_sumError;
        pickCount += worker->m_pickCount;
    }
    // Divided as in computeDT: without picks the misfit is 0 rather than undefined.
    const double error = sumError / (1e-4 + pickCount);
    for (int32_t b = 1; b <= m_branchCount; ++b)
        for (const auto& worker : m_threads)
            for (const std::string& array : DelayTime_Grid::accumulatorNames())
                m_grid->array_get(b, array)->add(worker->m_grid->array_get(b, array), 1.0f);
    std::cout << "DelayTimeJob_Grid::computeV_Grid " << " error " << error << std::endl;
    return error;
}

// Needs the sums of a velocityGridSweep made since the last update. The ratio is handed on as a
// percentage: 100 * 1.06 - 100 = 6.
void DelayTimeJob_Grid::velocityGridUpdate(double maxRatio, double raypathFold)
{
    m_grid->velocity_update_finish(100 * maxRatio - 100, raypathFold);
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        auto velocity = m_grid->array_get(b, "Velocity");
        // The summed weights steer the smoothing. Clipping follows it, so the velocities that
        // reach the model and the tables lie within the limits applied.
        velocity->smooth(m_grid->array_get(b, "SumW"), 2, 0.5f);
        clipToLimits(b, velocity);
        m_model->grid_put("GridAnalysis_Error_" + std::to_string(b), m_grid->array_get(b, "Error"));
        m_model->grid_put("GridAnalysis_SumW_" + std::to_string(b), m_grid->array_get(b, "SumW"));
        m_model->grid_put("GridAnalysis_VelUpdateRatio_" + std::to_string(b), m_grid->array_get(b, "VelUpdateRatio"));
        m_model->grid_put(delayTimeJob_name(DT_Key::Velocity, b), velocity);
        // The tables now hold the new velocity but the wrappers do not: they read it back in
        // compressAndSyncVelocities or at the start of the next delay-time pass.
        m_model->grid_CopyToTable(delayTimeJob_name(DT_Key::Velocity, b), 0, m_shotTable, false);
        m_model->grid_CopyToTable(delayTimeJob_name(DT_Key::Velocity, b), 0, m_stationTable, false);
    }
}

namespace {

// The job-grid arrays put back when a pass is undone. An array that velocityGridUpdate newly
// changes has to be listed here too, or it would keep the values of the rejected pass.
const char* const kPassArrays[] = {"Velocity", "Error", "SumW", "VelUpdateRatio"};

// The names must match those velocityGridUpdate puts into the model, letter for letter; otherwise
// a grid of a rejected pass would stay there.
std::vector<std::string> passModelGrids(int32_t branch)
{
    const std::string b = std::to_string(branch);
    return {delayTimeJob_name(DT_Key::Velocity, branch), "GridAnalysis_Error_" + b, "GridAnalysis_SumW_" + b,
            "GridAnalysis_VelUpdateRatio_" + b};
}

} // namespace

// Takes clones and not pointers, because smoothing, clipping and compressing work on the velocity
// array in place. Delay times are not kept: takeBackPass solves them again.
DelayTimeJob_Grid::KeptPass DelayTimeJob_Grid::keepPass()
{
    KeptPass kept;
    kept.columns = delayTimeJob_keepVelocities(*m_shotTable, *m_stationTable, m_branchCount);
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        for (const char* name : kPassArrays)
            kept.arrays[{b, name}] = m_grid->array_get(b, name)->clone();
        // A null entry records that the model had no such grid, so that undoing the pass removes
        // it instead of leaving it behind.
        for (const std::string& name : passModelGrids(b))
            kept.modelGrids[name] = m_model->grid_exists(name) ? m_model->grid_get(name)->clone() : nullptr;
    }
    return kept;
}

// Restores tables, job grid and model grids to their state in keepPass, then the wrappers, and
// last the delay times, which depend on all of these.
void DelayTimeJob_Grid::takeBackPass(const KeptPass& kept)
{
    m_model->history_add("Velocity pass taken back: it raised the misfit", false, false, false);
    delayTimeJob_restoreVelocities(kept.columns, *m_shotTable, *m_stationTable);
    for (const auto& [key, array] : kept.arrays)
        m_grid->array_put(array, key.first, key.second);
    for (const auto& [name, grid] : kept.modelGrids) {
        if (grid)
            m_model->grid_put(name, grid);
        else
            m_model->grid_remove(name);
    }
    // The velocity lives in three places that agree: the model grid is the job grid's array itself.
    for (int32_t b = 1; b <= m_branchCount; ++b)
        m_model->grid_put(delayTimeJob_name(DT_Key::Velocity, b), m_grid->array_get(b, "Velocity"));
    // The wrappers' velocities give the next pass its corrections, so they are read back first.
    m_stationWrapper->copyFromTableToData();
    m_shotWrapper->copyFromTableToData();
    // Starts again from 1 ms like any pass, so nothing of the rejected pass's delay times enters
    // the result.
    computeDT(12, false);
}

// Carries the grid velocities to the model, the tables and the wrappers, compressing them on the
// way. With a method other than 1 or 2 the clipping and all the copies still take place.
void DelayTimeJob_Grid::compressAndSyncVelocities(int compressionMethod)
{
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        auto velocity = m_grid->array_get(b, "Velocity");
        velocity->computeRanges();
        std::cout << "compressAndSyncVelocities  - before " << " min " << velocity->min() << "   max "
                  << velocity->max() << std::endl;
        if (compressionMethod == 1)
            velocity->compress_range_linear(static_cast<float>(m_linearCompression));
        else if (compressionMethod == 2)
            velocity->compress_range_nonlinear(static_cast<float>(m_nonlinearCompression));
        // After the compression, which moves values and could carry some across a limit.
        clipToLimits(b, velocity);
        velocity->computeRanges();
        std::cout << "compressAndSyncVelocities  - after " << " min " << velocity->min() << "   max "
                  << velocity->max() << std::endl;
        m_model->grid_put(delayTimeJob_name(DT_Key::Velocity, b), velocity);
    }
    // Every branch's grid to the tables at once, after all of them are compressed.
    m_grid->array_copy_velocity_to_tables();
    // Read back before force_increase, since the reading would overwrite the raised values. The
    // increase stays in the wrappers; the tables keep the velocities of the grid.
    m_stationWrapper->copyFromTableToData();
    m_shotWrapper->copyFromTableToData();
    m_shotWrapper->force_increase(DT_Key::Velocity, 1.0);
    m_stationWrapper->force_increase(DT_Key::Velocity, 1.0);
}

// ---- anisotropy ----------------------------------------------------------------------------------------

void DelayTimeJob_Grid::compute_azimuth(bool firstPass)
{
    // Solves anisotropy on coarse nodes from the current velocities and delay times, then spreads
    // it over the job grid. Unlike computeDT it does not reset the delay times, which it needs as
    // they stand.
    status_Current("Compute azimuth ");
    // The corrections come first and the arrays are read again after them, in the same order as at
    // the start of a delay-time pass.
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    m_stationWrapper->copyFromTableToData();
    m_shotWrapper->copyFromTableToData();
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        // The parent's nodes take the velocity first, so that the copies handed to the workers
        // already contain it.
        m_anisotropyBranches[b]->velocity_prep(m_grid->array_get(b, "Velocity"));
        for (const auto& worker : m_threads)
            worker->m_anisotropyBranches[b]->copy_data_from_parent(m_anisotropyBranches[b]);
    }
    for (const auto& worker : m_threads)
        copySolutionToWorker(*worker);
    const auto prepare = [&](DelayTimeJob_Grid_Thread& worker) {
        worker.m_firstPass = firstPass;
        for (int32_t b = 1; b <= m_branchCount; ++b)
            worker.m_anisotropyBranches[b]->copy_data_from_parent(m_anisotropyBranches[b]);
    };
    delayTimeJob_runWorkers(m_pool, m_threads, &DelayTimeJob_Grid_Thread::compute_azimuth, prepare);
    // For each branch the node set is readied, given every worker's sums and only then solved;
    // finishing earlier would leave out the picks of the remaining slices.
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const auto& node = m_anisotropyBranches[b];
        node->update_prep();
        for (const auto& worker : m_threads)
            node->update_otherobject(worker->m_anisotropyBranches[b]);
        node->update_finish_azimuth();
        node->error_print();
    }
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const auto& node = m_anisotropyBranches[b];
        // The nodes lie five model cells apart, so their values are interpolated to fill the finer
        // job grid.
        node->interpolate(m_grid->array_get(b, "Azimuth"), m_grid->array_get(b, "Magnitude"));
        node->fold_get(m_grid->array_get(b, "Fold"));
        // Only the magnitude is smoothed. Azimuths are angles, and a plain average fails where
        // they wrap: 359 and 1 degrees would give 180.
        m_grid->array_get(b, "Magnitude")->smooth(2);
    }
}

} // namespace Velmora
