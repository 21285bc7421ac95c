/*
 * Solves shot and station delay times and refractor velocities from the first-break picks of a
 * merge and saves them into the merge's delay-time model as one set. run() opens the merge and
 * model, has prepTraceTable() gather the picks, refuses input that cannot give a solution, and
 * then alternates passes that update one unknown while the other is held. Each pass sweeps the
 * picks, sums weighted proposals per row and branch in the two wrappers, and applies them after
 * the sweep. Values live both in the wrappers and in table columns, so a step that changes one
 * side must be copied across before the other side is read. A refusal goes through fail(), which
 * releases the run's objects, so its caller must return at once.
 */
#include "Job/DelayTime/DelayTimeJob.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/HTI_Math.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Disk/Iterator_DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

constexpr const char* kTitle = "Delay time analysis";
constexpr double kPi = 3.14159265358979323846;

} // namespace

DelayTimeJob::DelayTimeJob(bool flag)
    : Job_Base(flag)
{
}

DelayTimeJob::~DelayTimeJob() = default;

std::string DelayTimeJob::processDescription()
{
    return kTitle;
}

void DelayTimeJob::prepRefractorTravelTime(bool, bool) {}

// The flat pick arrays are not touched here; prepTraceTable() empties them at the start of the
// next run. After this call the wrappers, tables, model and merge are null, so no pass may follow
// it.
void DelayTimeJob::releaseAll()
{
    m_traceIterator.reset();
    m_traceTable.reset();
    m_velocityGrids.clear();
    m_geometryInterpolator.reset();
    m_shotWrapper.reset();
    m_stationWrapper.reset();
    m_shotTable.reset();
    m_stationTable.reset();
    m_branch.reset();
    m_model.reset();
    m_merge.reset();
}

// The hint needs m_merge, so it is built before releaseAll() drops it. A null merge, as when the
// merge did not open, just leaves the hint out. Callers have to return right after this call,
// since the objects they were working on are gone.
void DelayTimeJob::fail(const std::string& failure)
{
    // A version the user did not pick in explains a failure best: said before the failure.
    const std::string hint = m_merge ? delayTimeJob_pickVersionHint(m_usablePicks, m_pickName, m_merge->analysis_traces(),
                                                                    m_merge->analysis_unpicked())
                                     : std::string();
    const std::string reason = hint.empty() ? failure : hint + " " + failure;
    std::cout << "DelayTimeJob::run " << reason << std::endl;
    // Nothing of the run reaches the disk: the model stays as it was, the scratch tables go.
    releaseAll();
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

// Keeps the count of a pass's picks without refractor velocity and says it when there are any.
void DelayTimeJob::noteNoVelocity(const char* pass, int64_t count)
{
    // The count is stored even when it is zero and nothing is printed, so m_lastNoVelocity
    // describes the latest pass and not an earlier one. The passes reset their counter in each
    // iteration, so what arrives here is the count of the last iteration, not a total.
    if (count > 0)
        std::cout << "DelayTimeJob::" << pass << " picks without refractor velocity " << count << std::endl;
    m_lastNoVelocity = count;
}

void DelayTimeJob::run()
{
    std::cout << "DelayTimeJob::run() " << std::endl;
    status_SetMap("JobName", kTitle);

    const std::string mergeName = m_options->value_get(WG::Merge_Name, "");
    const std::string dataRoot = m_options->value_get(WG::QuandorPath, "");
    const std::string modelName = m_options->value_get(WG::ModelName_DelayTime, "");
    const std::string mode = m_options->value_get(WG::DTA_Analysis, "DTA_Analysis_Sequence");
    const bool useGrids = m_options->value_getBool("chkUseGrids", false);
    const bool useAnis = m_options->value_getBool("chkUseAnis", false);

    std::string refusal;
    m_merge = Program_Merge::instance(mergeName, dataRoot, refusal);
    if (!m_merge || !m_merge->valid()) {
        fail("merge \"" + mergeName + "\" does not open in \"" + dataRoot + "\"" + withReason(refusal));
        return;
    }
    m_model = m_merge->delayTime(modelName, false);
    if (!m_model || !m_model->m_branch) {
        fail("merge \"" + mergeName + "\" has no delay-time model \"" + modelName + "\""
             + withReason(m_merge->model_refusal()));
        return;
    }
    m_branch = m_model->m_branch;
    // Branches count from 1, so the loops over branches run from 1 to m_branchCount inclusive. The
    // wrappers are sized with this number and prepTraceTable() drops picks above it, so it must be
    // set before both.
    m_branchCount = m_branch->maxValidBranch();

    m_model->history_add("Begin analysis ", true, true, false);

    m_pickName = m_options->value_get(WG::Pick_Name, "Pick_User");
    delayTimeJob_prepBranchLocations(m_options, *m_branch, *m_merge);

    // This one comes from the model's options, while the settings around it come from the job's
    // own options.
    m_waterVelocity = m_model->m_options->value_getDouble(WG::WaterVelocity, 5000);
    std::cout << "DelayTimeJob::run() m_waterVelocity = " << m_waterVelocity << std::endl;

    m_compressionMethod = m_options->value_getInt32("comboCompression", 0);
    m_compressAfterGradient = m_options->value_getBool("chkCompressAfterGrad", true);
    m_linearCompression = m_options->value_getDouble_Range("leLinearCompression", 2, 1, 20);
    m_nonlinearCompression = m_options->value_getDouble_Range("leNonlinearCompression", 1, 1, 20);
    // A percentage of each branch's maximum offset. compressAndSyncVelocities() multiplies it by
    // 0.01 to get the smoothing radius; the velocity grids below take a tenth of that radius as
    // their bin size.
    m_smoothPercent = m_options->value_getDouble_Range("leSmooth", 100, 10, 1000);
    delayTimeJob_historyCompression(*m_model, m_compressionMethod, m_linearCompression, m_nonlinearCompression,
                                    m_compressAfterGradient);
    m_model->history_add(delayTimeJob_format("Refractor smooth radius (ft/m): %f", m_smoothPercent),
                         false, false, false);
    m_model->history_add("Minimum fold " + std::to_string(delayTimeJob_minFold(m_options)), false, false, false);

    // These are the model's own tables, not copies. Columns written by the passes therefore change
    // the model in memory at once, and only the save at the end of run() makes them last.
    m_shotTable = m_model->m_shotTable;
    m_stationTable = m_model->m_stationTable;
    m_geometryInterpolator = Interpolator_Geometry::instance(500, m_shotTable, m_stationTable);
    m_shotWrapper = DTJ_Wrapper::instance(m_shotTable, m_branchCount);
    m_stationWrapper = DTJ_Wrapper::instance(m_stationTable, m_branchCount);
    std::cout << "DelayTimeJob::run m_shotTable " << m_shotTable->row_count() << std::endl;
    std::cout << "DelayTimeJob::run m_stationTable " << m_stationTable->row_count() << std::endl;

    status_Current("Prepare picks");
    prepTraceTable();
    // prepTraceTable() returns nothing and reports a failure through this text. It has to be
    // tested before the pick count, because an early return leaves the count at zero and the user
    // would be told that there are no picks.
    if (!m_scratchRefusal.empty()) {
        fail(m_scratchRefusal);
        return;
    }
    // Every pass would mark every row -9999 and the save would write that over the model.
    if (m_traceCount == 0) {
        fail("no pick of \"" + m_pickName + "\" in merge \"" + mergeName + "\"");
        return;
    }

    {
        // Rows that all stay below the minimum fold take no update: the run would save no solution.
        DelayTimeJob_PickFold fold(static_cast<int64_t>(m_shotTable->row_count()),
                                   static_cast<int64_t>(m_stationTable->row_count()));
        for (size_t i = 0; i < m_tracePick.size(); ++i)
            fold.add(m_traceShotRow[i], m_traceStationRow[i], m_traceBranch[i], m_branchCount, m_traceOffset[i],
                     m_tracePick[i]);
        // Stored before the refusal is tested, because fail() reads m_usablePicks for its hint.
        m_usablePicks = fold.usable();
        const std::string refusal = fold.refusal(delayTimeJob_minFold(m_options), m_pickName);
        if (!refusal.empty()) {
            fail(refusal);
            return;
        }
    }
    // Nothing is solved for a model that cannot be saved.
    if (const std::string refusal = delayTimeJob_saveRefusal(*m_model, modelName); !refusal.empty()) {
        fail(refusal);
        return;
    }

    const auto mergeGrid = m_merge->grid_get();
    const double spacing = mergeGrid ? mergeGrid->nodeSpacingH() : 0;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        // The bin is a tenth of the smoothing radius, but at least three grid nodes and at most
        // 1200. With a spacing of 50, a smoothing of 100 and a maximum offset of 8000 it is
        // max(150, 800) = 800; an offset of 20000 would give 2000 and is cut to 1200. Without a
        // merge grid the spacing is 0 and only the offset counts.
        const double binSize =
            std::min(1200.0, std::max(3 * spacing, 0.001 * m_smoothPercent * m_branch->maxOffset(b)));
        std::cout << "DelayTimeJob::run binSize " << b << "  " << binSize << std::endl;
        m_velocityGrids[b] = VelocityGrid_DT::instance(m_shotTable, m_stationTable, binSize, b, 0);
    }

    // A partial update of a model that holds no solution yet would end with nothing done.
    if (mode == "DTA_Analysis_JustV" || mode == "DTA_Analysis_JustDT") {
        const std::string refusal = delayTimeJob_partialUpdateRefusal(*m_shotTable, *m_stationTable, m_branchCount,
                                                                      mode == "DTA_Analysis_JustV", modelName);
        if (!refusal.empty()) {
            fail(refusal);
            return;
        }
    }

    const int method = m_compressionMethod;
    if (mode == "DTA_Analysis_JustV") {
        velocityOnlyAnalysis(method);
    } else if (mode == "DTA_Analysis_JustDT") {
        computeDT(14, false, false);
    } else if (mode == "DTA_Analysis_Sequence") {
        // Only the variant with grids and anisotropy calls computeAnisotropy() later, so the other
        // variants would otherwise carry over the anisotropy of an earlier run.
        delayTimeJob_clearAnisotropyGrids(*m_model, m_branchCount);
        if (!useGrids) {
            // A false return means that fail() has already reported the reason and released the
            // run's objects, so nothing is left to do but leave.
            if (!computeCrudeVelocities(method))
                return;
            // Delay times and velocities explain the same pick time, so each pass holds one and
            // updates the other. The delay-time pass after the loop comes last so that the delay
            // times are fitted to the final velocities.
            for (int k = 0; k < 2; ++k) {
                computeDT(12, false, false);
                computeV_UseShtStation(2, method);
                computeDT(12, false, false);
                computeV_Gradient(2, 0.7, method);
            }
            computeDT(12, false, false);
        } else if (useAnis) {
            if (!computeCrudeVelocities(method))
                return;
            for (int k = 1; k <= 3; ++k) {
                computeDT(16, true, true);
                computeV_Grid(method, true);
                computeAnisotropy();
                computeV_Grid(method, true);
                computeAnisotropy();
                if (k == 1)
                    computeV_Gradient(2, 0.7, method);
            }
            computeDT(16, true, true);
        } else {
            if (!computeCrudeVelocities(method))
                return;
            computeDT(12, false, false);
            computeV_UseShtStation(4, method);
            computeV_Gradient(2, 0.7, method);
            computeDT(12, false, false);
            for (int k = 0; k < 12; ++k) {
                computeV_Grid(method, false);
                // With a single iteration the first and the last iteration are the same one: the
                // weight scale stays at 200 / 2 = 100 in every round, and the geometry sums are
                // collected in every round as well.
                computeDT(1, true, false);
            }
        }
    }

    // The sequence starts from crude velocities: a solution still empty after it means no row
    // reached the minimum fold.
    if (mode == "DTA_Analysis_Sequence" || mode == "DTA_Analysis_JustDT") {
        const std::string empty = delayTimeJob_solutionRefusal(*m_shotTable, *m_stationTable, m_branchCount, m_usablePicks);
        if (!empty.empty()) {
            fail(empty);
            return;
        }
    }

    // The history, the description and the columns take effect as one set.
    m_model->save_setBegin();
    m_model->save_base();
    std::cout << "DelayTimeJob::run update sqlite" << std::endl;
    delayTimeJob_saveColumns(*m_model, m_branchCount);
    if (std::string reason; !m_model->save_setCommit(reason)) {
        // The message is put together from m_model before fail() is entered, which then lets the
        // model go.
        fail(delayTimeJob_saveFailure(*m_model, modelName, reason));
        return;
    }
    status_SetMap("Result", "Success");
    std::cout << "DelayTimeJob::run update sqlite done" << std::endl;
    // The scratch tables of the picks (ours and the merge's extraction tables, which its
    // connections hold) go now, not when the runner drops the job.
    m_traceIterator.reset();
    m_traceTable.reset();
    // The model, its tables, the wrappers and the velocity grids stay held after a success; a
    // failed run drops them too, through releaseAll().
    m_merge.reset();
}

// Keeps each usable pick twice: in flat arrays, which the crude, delay-time, standard and gradient
// passes sweep, and in a scratch disk table, which the iterator reads for computeV_Grid() and
// computeAnisotropy(). A failure is left in m_scratchRefusal for run() to report.
void DelayTimeJob::prepTraceTable()
{
    m_tracePick.clear();
    m_traceOffset.clear();
    m_traceAzimuth.clear();
    m_traceShotRow.clear();
    m_traceStationRow.clear();
    m_traceBranch.clear();
    m_traceCount = 0;
    m_traceIterator.reset();
    m_traceTable.reset();

    m_scratchRefusal.clear();
    std::vector<std::shared_ptr<DiskTable>> tables;
    m_merge->disk_table_dt(tables, "DelayTimeJob", m_pickName, m_model);
    m_scratchRefusal = delayTimeJob_scratchRefusal(*m_merge, tables);
    if (!m_scratchRefusal.empty())
        return;

    std::string failure;
    const std::string folder = QuandorAppData::singleton().path_TempDisk(&failure);
    if (folder.empty()) {
        m_scratchRefusal = "No scratch folder for the delay time analysis: " + failure;
        return;
    }
    m_traceTable = DiskTable::instance(folder, true);
    delayTimeJob_addPickColumns(*m_traceTable);

    const int64_t shotRows = static_cast<int64_t>(m_shotTable->row_count());
    const int64_t stationRows = static_cast<int64_t>(m_stationTable->row_count());
    int64_t dropped = 0;
    constexpr int64_t kChunk = 100000;
    for (const auto& source : tables) {
        if (!source)
            continue;
        // Reads the source in pieces so that only one chunk and its kept copy are in memory at a
        // time. A table of 250000 rows is read from 0, 100000 and 200000; the row loop goes by the
        // chunk's own row count because the last piece may be shorter.
        for (int64_t start = 0; start < source->m_totalRows; start += kChunk) {
            auto chunk = source->table_sequential(start, kChunk, true, false);
            const int64_t cShot = chunk->column_index("ShotRow", DataType::Int32);
            const int64_t cStation = chunk->column_index("StationRow", DataType::Int32);
            const int64_t cBranch = chunk->column_index("Branch", DataType::Int32);
            const int64_t cOffset = chunk->column_index("Offset", DataType::FloatIEEE);
            const int64_t cAzimuth = chunk->column_index("Azimuth", DataType::FloatIEEE);
            const int64_t cPick = chunk->column_index("Pick", DataType::FloatIEEE);
            auto kept = Table::instance("Trace");
            std::vector<int64_t> keptCol;
            // keptCol follows the order of delayTimeJob_pickColumns, and the puts below address it
            // by position: shot row, station row, branch, offset, azimuth, pick. Reordering that
            // list without changing these positions would store values under the wrong column.
            for (const auto& column : delayTimeJob_pickColumns)
                keptCol.push_back(kept->column_index(column.name, column.type));
            for (size_t r = 0; r < chunk->row_count(); ++r) {
                // A double holds every 32-bit integer exactly, so reading the row and branch
                // numbers this way loses nothing.
                const auto shot = static_cast<int32_t>(chunk->getDouble(r, static_cast<size_t>(cShot)));
                const auto station = static_cast<int32_t>(chunk->getDouble(r, static_cast<size_t>(cStation)));
                const auto branch = static_cast<int32_t>(chunk->getDouble(r, static_cast<size_t>(cBranch)));
                // The passes index the per-branch arrays and the tables by these directly.
                if (shot < 0 || shot >= shotRows || station < 0 || station >= stationRows || branch < 1
                    || branch > m_branchCount) {
                    // A dropped pick enters neither the arrays nor the scratch table, so both keep
                    // the same set and m_traceCount counts kept picks only.
                    ++dropped;
                    continue;
                }
                const double offset = chunk->getDouble(r, static_cast<size_t>(cOffset));
                const double azimuth = chunk->getDouble(r, static_cast<size_t>(cAzimuth));
                const double pick = chunk->getDouble(r, static_cast<size_t>(cPick));
                // The six arrays run in parallel: index i means the same pick in all of them.
                // Every kept pick must therefore add exactly one entry to each, or the later
                // sweeps would mix values of different picks.
                m_traceShotRow.push_back(shot);
                m_traceStationRow.push_back(station);
                m_traceBranch.push_back(branch);
                m_traceOffset.push_back(static_cast<float>(offset));
                m_traceAzimuth.push_back(static_cast<float>(azimuth));
                m_tracePick.push_back(static_cast<float>(pick));
                const auto k = static_cast<size_t>(kept->row_add());
                kept->putInt64(k, static_cast<size_t>(keptCol[0]), shot);
                kept->putInt64(k, static_cast<size_t>(keptCol[1]), station);
                kept->putInt64(k, static_cast<size_t>(keptCol[2]), branch);
                kept->putDouble(k, static_cast<size_t>(keptCol[3]), offset);
                kept->putDouble(k, static_cast<size_t>(keptCol[4]), azimuth);
                kept->putDouble(k, static_cast<size_t>(keptCol[5]), pick);
            }
            // A chunk whose rows were all dropped adds no empty part to the scratch table.
            if (kept->row_count() > 0)
                m_traceTable->construct_addTable(kept);
        }
    }
    m_traceTable->saveInfo();
    // A refusal found here does not end the method: the count is still set and the iterator still
    // made. run() tests the text first, before it uses either of them.
    m_scratchRefusal = delayTimeJob_scratchRefusal({m_traceTable});
    m_traceCount = static_cast<int64_t>(m_tracePick.size());
    if (dropped > 0)
        std::cout << "DelayTimeJob::prepTraceTable picks outside the tables or branches " << dropped << std::endl;
    std::cout << "DelayTimeJob::prepTraceTable m_traceCount " << m_traceCount << std::endl;

    // The iterator also gets the shot and station tables, since its users need the coordinates of
    // both ends of a pick and the scratch table holds only their row numbers.
    m_traceIterator = std::make_shared<Iterator_DiskTable>(m_shotTable, m_stationTable, m_traceTable, "Pick");
}

// ---- delay-time pass ---------------------------------------------------------------------------------

bool DelayTimeJob::computeDT(int iterations, bool fixedVelocity, bool)
{
    status_Current("Compute DT ");
    delayTimeJob_startDelayTimePass(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    const int32_t minFold = delayTimeJob_minFold(m_options);

    DTJ_Wrapper& s = *m_shotWrapper;
    DTJ_Wrapper& r = *m_stationWrapper;
    double avg = 0;
    int64_t noVelocity = 0;
    // The sweep reads the delay times but does not write them; new ones are formed from the sums
    // after all picks have been seen. Each iteration thus rests on the previous solution, and the
    // order of the picks does not matter apart from rounding.
    for (int it = 1; it <= iterations; ++it) {
        // Without clearing, the sums of the previous iteration, weighted at a wider scale and
        // based on older delay times, would enter the new averages.
        m_shotWrapper->clearSums();
        m_stationWrapper->clearSums();
        // The misfit at which a pick's weight falls to a quarter, in ms. It shrinks from 100 in
        // the first iteration to 50 in the third and about 15 in the twelfth, so a pick that is
        // 100 ms off goes from a weight of 0.25 to about 0.02: outliers matter early, when nothing
        // fits yet, and hardly at the end.
        const float m = 200.0F / static_cast<float>(it + 1);
        double errSum = 0;
        double errCount = 0.0001;
        noVelocity = 0;
        for (int64_t p = 0; p < m_traceCount; ++p) {
            const auto i = static_cast<size_t>(p);
            const int32_t b = m_traceBranch[i];
            const int32_t sr = m_traceShotRow[i];
            const int32_t rr = m_traceStationRow[i];
            // A pick is left out when either of its ends is killed, because it would otherwise
            // change the live row at its other end.
            if (b <= 0 || s.m_killedData[sr] || r.m_killedData[rr])
                continue;
            const float x = m_traceOffset[i];
            float V = 5000.0F;
            float tv = 0.0F;
            if (!fixedVelocity) {
                V = 0.5F * (s.m_data[DT_Key::Velocity][b][sr] + r.m_data[DT_Key::Velocity][b][rr]);
                // A velocity never solved (new or -9999 columns) gives no refractor time.
                if (!(V > 0)) {
                    // The test is written as a negated comparison so that a velocity that is not a
                    // number lands here as well.
                    ++noVelocity;
                    continue;
                }
                // Offset over velocity gives seconds and the factor 1000 turns them into ms, the
                // unit of the picks: 5000 at a velocity of 10000 is 500 ms.
                tv = 1000.0F * x / V;
            }
            const float t = delayTimeJob_correctedTime(s, r, sr, rr, m_tracePick[i]);
            const float ts = s.m_data[DT_Key::DelayTime][b][sr];
            const float tr = r.m_data[DT_Key::DelayTime][b][rr];
            // The misfit of the whole path, from the solution before this iteration. With delay
            // times of 90 and 80, a refractor time of 500 and a corrected pick of 700 it is |670 -
            // 700| = 30 ms, which at a scale of 100 gives a weight of (100 / 130) squared, about
            // 0.59.
            const float e = std::fabs(ts + tr + tv - t);
            const float w = (m / (e + m)) * (m / (e + m));
            // What is left for one end when the other end's delay time and the refractor time are
            // taken as right. In the same example the shot is offered 700 - 80 - 500 = 120 ms and
            // the station 700 - 90 - 500 = 110 ms.
            const float ps = t - tr - tv;
            const float pr = t - ts - tv;
            auto contribution = [w](float proposal) {
                // Limits the proposal to 1 to 2000 ms before it is weighted. A proposal of -15
                // counts as 1 ms with its full weight, so the pick still pulls the average down
                // instead of dropping out of it, and SumW stays the matching divisor.
                if (proposal <= 1.0F)
                    return w;
                if (proposal >= 2000.0F)
                    return w * 2000.0F;
                return w * proposal;
            };
            s.m_data[DT_Key::Count][b][sr] += 1.0F;
            s.m_data[DT_Key::SumW][b][sr] += w;
            s.m_data[DT_Key::SumDT][b][sr] += contribution(ps);
            s.m_data[DT_Key::SumErr][b][sr] += e;
            r.m_data[DT_Key::Count][b][rr] += 1.0F;
            r.m_data[DT_Key::SumW][b][rr] += w;
            r.m_data[DT_Key::SumDT][b][rr] += contribution(pr);
            r.m_data[DT_Key::SumErr][b][rr] += e;
            errSum += e;
            errCount += 1;
            if (it == iterations) {
                // The offset that the times call for minus the recorded one. Times of 700 - 80 -
                // 90 = 530 ms at a velocity of 10000 call for 5300, so a recorded 5000 gives a
                // difference of 300. It is gathered in the last iteration only, when the delay
                // times have settled.
                const float d = (t - tr - ts) * 0.001F * V - x;
                const float a = m_traceAzimuth[i];
                const float ca = std::cos(a);
                const float sa = std::sin(a);
                // All branches add to index 1, because a position error belongs to the row and not
                // to a branch. The station gets the difference along the azimuth and the shot gets
                // it with the opposite sign: moving either end away from the other lengthens the
                // offset.
                r.m_data[DT_Key::Geom1][1][rr] += ca * d;
                r.m_data[DT_Key::Geom2][1][rr] += sa * d;
                r.m_data[DT_Key::GeomN][1][rr] += 1.0F;
                s.m_data[DT_Key::Geom1][1][sr] -= ca * d;
                s.m_data[DT_Key::Geom2][1][sr] -= sa * d;
                s.m_data[DT_Key::GeomN][1][sr] += 1.0F;
            }
        }
        // When no pick was usable, errCount still has its tiny start value, which is below the
        // limit, and the average is reported as 0.
        avg = errCount > 0.001 ? errSum / errCount : 0;
        std::cout << "computeDT_UseShtStation iter " << it << " avg error " << avg << std::endl;
        delayTimeJob_recordUpdate(*m_model, avg);
        delayTimeJob_finishDelayTimeIteration(*m_shotWrapper, *m_stationWrapper, *m_geometryInterpolator,
                                              m_branchCount, minFold, it == 1, it == iterations);
    }
    noteNoVelocity("computeDT", noVelocity);
    m_model->history_add(delayTimeJob_format("Delay time update: %f", avg), false, false, false);
    computeDelayTimeGrids();
    return true;
}

// The grid step is given only the model, so the wrappers' results must be in the tables first. The
// same copy lets the next velocity pass find the new delay times: its reloadWrappers() would
// otherwise bring back the old ones.
void DelayTimeJob::computeDelayTimeGrids()
{
    m_stationWrapper->copyFromDataToTable();
    m_shotWrapper->copyFromDataToTable();
    delayTimeJob_delayTimeGrids(*m_model, m_branchCount);
}

// ---- velocity passes ---------------------------------------------------------------------------------

bool DelayTimeJob::computeCrudeVelocities(int compressionMethod)
{
    status_Current("Compute grid velocities");
    for (auto& [b, grid] : m_velocityGrids)
        grid->crude_clear();
    const auto sx = static_cast<size_t>(m_shotTable->column_index("Easting", DataType::Float64));
    const auto sy = static_cast<size_t>(m_shotTable->column_index("Northing", DataType::Float64));
    const auto rx = static_cast<size_t>(m_stationTable->column_index("Easting", DataType::Float64));
    const auto ry = static_cast<size_t>(m_stationTable->column_index("Northing", DataType::Float64));
    for (int64_t p = 0; p < m_traceCount; ++p) {
        const auto i = static_cast<size_t>(p);
        // Each branch has its own grid, so a pick only helps to fit the velocity and delay time of
        // its own branch.
        const auto found = m_velocityGrids.find(m_traceBranch[i]);
        if (found == m_velocityGrids.end())
            continue;
        const auto sr = static_cast<size_t>(m_traceShotRow[i]);
        const auto rr = static_cast<size_t>(m_traceStationRow[i]);
        const double x = m_traceOffset[i];
        const double t = m_tracePick[i];
        // The same offset and time are entered at the shot and again at the station, so the cells
        // around both ends are supported by the pick.
        found->second->crude_add(m_shotTable->getDouble(sr, sx), m_shotTable->getDouble(sr, sy), x, t);
        found->second->crude_add(m_stationTable->getDouble(rr, rx), m_stationTable->getDouble(rr, ry), x, t);
    }
    for (auto& [b, grid] : m_velocityGrids)
        grid->crude_finish();
    // Without a single fitted cell every velocity and delay time would end without a value.
    const std::string refusal = delayTimeJob_crudeRefusal(m_velocityGrids, m_usablePicks, m_pickName);
    if (!refusal.empty()) {
        fail(refusal);
        return false;
    }
    for (auto& [b, grid] : m_velocityGrids) {
        grid->copyToTable_Velocity(m_shotTable);
        grid->copyToTable_Velocity(m_stationTable);
        grid->copyToTable_DelayTime(m_shotTable);
        grid->copyToTable_DelayTime(m_stationTable);
    }
    // This must come before compressAndSyncVelocities(), which starts by writing the wrappers over
    // the tables. Without the reload the old wrapper values would replace the crude solution just
    // written.
    reloadWrappers();
    compressAndSyncVelocities(compressionMethod);
    return true;
}

namespace {

// Keeps one bad pick from pulling a row's average to an impossible velocity. A proposal of 18000 -
// 18500 = -500, for example, is counted as 1600.
float clampVelocity(float v)
{
    if (v <= 1600.0F)
        return 1600.0F;
    if (v >= 26000.0F)
        return 26000.0F;
    return v;
}

} // namespace

// One sweep of the standard velocity pass: the sums of every usable pick into the wrappers, read
// again from the tables first. The weighted mean misfit at the pass's weight scale m is returned;
// `firstScaleMisfit` gets it at the scale of the pass's first iteration, where every iteration
// can be compared with the others.
double DelayTimeJob::standardVelocitySweep(float m, double& firstScaleMisfit, int64_t& noVelocity)
{
    DTJ_Wrapper& s = *m_shotWrapper;
    DTJ_Wrapper& r = *m_stationWrapper;
    // The tables win here: anything a caller changed only in the wrappers is lost, so it has to be
    // copied to the tables before a sweep.
    reloadWrappers();
    m_shotWrapper->clearSums();
    m_stationWrapper->clearSums();
    // The scale of a pass's first iteration, kStandardScale / (1 + 1). In that iteration m equals
    // m1, so the returned average and the first-scale misfit are the same number.
    const float m1 = kStandardScale / 2;
    double errSum = 0;
    double errW = 0.01;
    double firstSum = 0;
    double firstW = 0.01;
    bool any = false;
    noVelocity = 0;
    for (int64_t p = 0; p < m_traceCount; ++p) {
        const auto i = static_cast<size_t>(p);
        const int32_t b = m_traceBranch[i];
        const int32_t sr = m_traceShotRow[i];
        const int32_t rr = m_traceStationRow[i];
        if (b <= 0 || s.m_killedData[sr] || r.m_killedData[rr])
            continue;
        const float t = delayTimeJob_correctedTime(s, r, sr, rr, m_tracePick[i]);
        const float ts = s.m_data[DT_Key::DelayTime][b][sr];
        const float tr = r.m_data[DT_Key::DelayTime][b][rr];
        const float refractor = t - ts - tr;
        // The refractor time is the divisor of the velocity below, so times of 5 ms or less,
        // negative ones and those that are not a number are left out; close to zero they would
        // give absurd velocities.
        if (!(refractor > 5.0F))
            continue;
        const float vs = s.m_data[DT_Key::Velocity][b][sr];
        const float vr = r.m_data[DT_Key::Velocity][b][rr];
        const float vMean = 0.5F * (vs + vr);
        if (!(vMean > 0)) {
            ++noVelocity;
            continue;
        }
        const float x = m_traceOffset[i];
        // Twice the apparent velocity, which is the sum the two end velocities should have. An
        // offset of 5000 in 500 ms gives 20000; with 9000 at the station the shot is offered
        // 11000, and with 10500 at the shot the station is offered 9500.
        const float va = 2000.0F * x / refractor;
        const float e = std::fabs(ts + tr + 1000.0F * x / vMean - t);
        const float w = (m / (m + e)) * (m / (m + e));
        s.m_data[DT_Key::Count][b][sr] += 1.0F;
        s.m_data[DT_Key::SumW][b][sr] += w;
        s.m_data[DT_Key::SumV][b][sr] += w * clampVelocity(va - vr);
        s.m_data[DT_Key::SumErr][b][sr] += e;
        r.m_data[DT_Key::Count][b][rr] += 1.0F;
        r.m_data[DT_Key::SumW][b][rr] += w;
        r.m_data[DT_Key::SumV][b][rr] += w * clampVelocity(va - vs);
        r.m_data[DT_Key::SumErr][b][rr] += e;
        errSum += e * w;
        errW += w;
        // The same misfit weighted at the fixed first scale. The returned average shrinks with m
        // even when no velocity changes, as large misfits lose weight, so it cannot tell whether
        // an update helped.
        const float w1 = (m1 / (m1 + e)) * (m1 / (m1 + e));
        firstSum += e * w1;
        firstW += w1;
        any = true;
    }
    // The start value of 0.01 in the divisors only guards the division; a sweep without a usable
    // pick reports 0 for both averages.
    firstScaleMisfit = any ? firstSum / firstW : 0;
    return any ? errSum / errW : 0;
}

// Each iteration first measures the velocities left by the iteration before, then either takes
// them back and stops or builds the next update from the same sums. The update of the last
// iteration is therefore not judged in this loop; velocityOnlyAnalysis() measures the end result
// itself.
bool DelayTimeJob::computeV_UseShtStation(int iterations, int compressionMethod)
{
    status_Current("Compute V ");
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    const int32_t minFold = delayTimeJob_minFold(m_options);

    double avg = 0;
    double misfit = 0;
    double previous = 0;
    double previousAvg = 0;
    int64_t noVelocity = 0;
    DelayTimeJob_VelocityColumns before;
    for (int it = 1; it <= iterations; ++it) {
        const float m = kStandardScale / static_cast<float>(it + 1);
        avg = standardVelocitySweep(m, misfit, noVelocity);
        std::cout << "computeV_UseShtStation iter " << it << " avg error " << avg << std::endl;
        // Kept as a member because velocityOnlyAnalysis() compares its final misfit with it after
        // this pass has returned.
        if (it == 1)
            m_startMisfit = misfit;
        // Each velocity moves towards the mean of its picks' velocities, which the delay times,
        // solved for the velocities before, bias: repeated, the update can raise the misfit it is
        // meant to lower. An update found to have raised it (at one weight scale for all
        // iterations) is taken back and the pass stops there.
        if (it > 1 && misfit > previous) {
            std::cout << "DelayTimeJob::computeV_UseShtStation update " << it - 1 << " raised the misfit from "
                      << previous << " to " << misfit << ": its velocities are taken back" << std::endl;
            delayTimeJob_restoreVelocities(before, *m_shotTable, *m_stationTable);
            // The restore works on the tables while the wrappers still hold the rejected
            // velocities. Without this reload compressAndSyncVelocities() below would write those
            // back over the restored columns.
            reloadWrappers();
            // The average now describes the velocities that are kept, so the history does not
            // report the rejected update.
            avg = previousAvg;
            break;
        }
        // Taken after the sweep and before the update, so the kept columns are exactly the
        // velocities that the misfit in previous was measured on.
        before = delayTimeJob_keepVelocities(*m_shotTable, *m_stationTable, m_branchCount);
        previous = misfit;
        previousAvg = avg;
        m_shotWrapper->updateV(minFold);
        m_stationWrapper->updateV(minFold);
        // The interpolator works on table columns by name. The updated velocities and counts must
        // be in the tables before it runs, and its result is read back into the wrappers branch by
        // branch.
        m_stationWrapper->copyFromDataToTable();
        m_shotWrapper->copyFromDataToTable();
        for (int32_t b = 1; b <= m_branchCount; ++b) {
            m_geometryInterpolator->interpolate(delayTimeJob_name(DT_Key::Velocity, b), 400, 24000, delayTimeJob_name(DT_Key::Count, b), minFold,
                                                1000000000);
            m_shotWrapper->copyFromTableToData(DT_Key::Velocity, b);
            m_stationWrapper->copyFromTableToData(DT_Key::Velocity, b);
        }
    }
    noteNoVelocity("computeV_UseShtStation", noVelocity);
    m_model->history_add(delayTimeJob_format("Standard velocity update error: %f", avg), false, false, false);
    compressAndSyncVelocities(compressionMethod);
    return true;
}

void DelayTimeJob::velocityOnlyAnalysis(int compressionMethod)
{
    // A separate copy from the one inside the pass, which is replaced in every iteration and can
    // only take back the last update.
    const auto start = delayTimeJob_keepVelocities(*m_shotTable, *m_stationTable, m_branchCount);
    computeV_UseShtStation(4, compressionMethod);
    // The pass ends in the smoothing at this job's radius, which need not be the one the delay
    // times were solved with: what it leaves is measured at the pass's first weight scale, and when
    // that is worse than where it started, the analysis ends where it started.
    double after = 0;
    int64_t noVelocity = 0;
    // Called only for its misfit: the sweep fills the sums but no update follows, so the
    // velocities stay as the pass left them. The scale is the one m_startMisfit was measured at,
    // otherwise the two could not be compared.
    standardVelocitySweep(kStandardScale / 2, after, noVelocity);
    if (after > m_startMisfit) {
        std::cout << "DelayTimeJob::run velocity-only analysis raised the misfit from " << m_startMisfit << " to "
                  << after << ": the velocities it started with are kept" << std::endl;
        delayTimeJob_restoreVelocities(start, *m_shotTable, *m_stationTable);
    }
    // After a restore the wrappers still hold the velocities read by the sweep, so they are read
    // again to agree with the tables.
    reloadWrappers();
}

// Unlike the standard pass it does not average proposed velocities: each pick hands its signed
// misfit to both ends through addGrad(), and updateGrad() turns the sums into a velocity change
// scaled by the damping. No update is taken back when the misfit rises.
bool DelayTimeJob::computeV_Gradient(int iterations, double damping, int compressionMethod)
{
    status_Current("Compute V (gradient)");
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    const int32_t minFold = delayTimeJob_minFold(m_options);

    DTJ_Wrapper& s = *m_shotWrapper;
    DTJ_Wrapper& r = *m_stationWrapper;
    double err = 0;
    int64_t noVelocity = 0;
    for (int it = 1; it <= iterations; ++it) {
        // Brings in the velocities that the interpolation at the end of the previous iteration
        // wrote to the tables.
        reloadWrappers();
        m_shotWrapper->clearSums();
        m_stationWrapper->clearSums();
        const double m = 200.0 / (it + 1);
        double errSum = 0;
        double errW = 0.01;
        bool any = false;
        noVelocity = 0;
        for (int64_t p = 0; p < m_traceCount; ++p) {
            const auto i = static_cast<size_t>(p);
            const int32_t b = m_traceBranch[i];
            if (b <= 0)
                continue;
            const int32_t sr = m_traceShotRow[i];
            const int32_t rr = m_traceStationRow[i];
            const float t = delayTimeJob_correctedTime(s, r, sr, rr, m_tracePick[i]);
            // The time left for the refractor after both delay times. The limit of 20 ms is
            // stricter than the 5 ms of the standard pass, so a pick may count there and not here.
            const float d = t - s.m_data[DT_Key::DelayTime][b][sr] - r.m_data[DT_Key::DelayTime][b][rr];
            if (!(d > 20.0F))
                continue;
            const float vMean = 0.5F * (s.m_data[DT_Key::Velocity][b][sr] + r.m_data[DT_Key::Velocity][b][rr]);
            if (!(vMean > 0)) {
                ++noVelocity;
                continue;
            }
            const double x = m_traceOffset[i];
            // Signed and in seconds: positive when the predicted time is too long, which means the
            // velocity is too low. With an offset of 5000, a mean velocity of 10000 and 530 ms
            // left it is (500 - 530) * 0.001 = -0.03, and a is its size in ms, 30.
            const double misfit = (1000.0 * x / vMean - d) * 0.001;
            const double a = 1000.0 * std::fabs(misfit);
            // The floor keeps badly fitting picks in play. At the second iteration's scale of
            // about 67 a misfit of 1000 ms would weigh about 0.004 and is raised to 0.01.
            const double w = std::max(0.01, (m / (m + a)) * (m / (m + a)));
            m_shotWrapper->addGrad(sr, b, misfit, a, w, x);
            m_stationWrapper->addGrad(rr, b, misfit, a, w, x);
            errSum += a * w;
            errW += w;
            any = true;
        }
        err = any ? errSum / errW : 0;
        m_shotWrapper->updateGrad(damping);
        m_stationWrapper->updateGrad(damping);
        m_stationWrapper->copyFromDataToTable();
        m_shotWrapper->copyFromDataToTable();
        for (int32_t b = 1; b <= m_branchCount; ++b)
            m_geometryInterpolator->interpolate(delayTimeJob_name(DT_Key::Velocity, b), 500, 22000, delayTimeJob_name(DT_Key::Count, b), minFold,
                                                100000000);
    }
    noteNoVelocity("computeV_Gradient", noVelocity);
    // Method 0 skips only the range compression; the smoothing and the exchange with the tables
    // still take place.
    compressAndSyncVelocities(m_compressAfterGradient ? compressionMethod : 0);
    m_model->history_add(delayTimeJob_format("Gradient velocity update error: %f", err), false, false, false);
    return true;
}

// Ends a velocity pass: wrappers to tables, optional range compression, smoothing per branch,
// tables back to wrappers. The caller's wrappers must be up to date, since the first step
// overwrites the tables with them.
void DelayTimeJob::compressAndSyncVelocities(int compressionMethod)
{
    m_stationWrapper->copyFromDataToTable();
    m_shotWrapper->copyFromDataToTable();
    if (compressionMethod == 1)
        compressRange_Linear(1, m_linearCompression);
    else if (compressionMethod == 2)
        compressRange_Nonlinear(1, m_nonlinearCompression);
    const double spacing = m_model->m_modelGrid ? m_model->m_modelGrid->nodeSpacingH() : 0;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        const double maxOffset = m_branch->maxOffset(b);
        const double radius = 0.01 * m_smoothPercent * maxOffset;
        // The bin is a tenth of the radius unless two grid nodes are larger. A smoothing of 100
        // and a maximum offset of 8000 give a radius of 8000, and with a spacing of 50 a bin of
        // max(100, 800) = 800.
        const double binSize = std::max(2 * spacing, 0.1 * radius);
        if (!(binSize > 0)) {
            // Reached when there is neither a grid spacing nor a radius. The half width below
            // divides by the bin size, so the branch is passed over and its velocities stay
            // unsmoothed.
            std::cout << "DelayTimeJob::compressAndSyncVelocities  b " << b << " no bin size (grid spacing "
                      << spacing << ")" << std::endl;
            continue;
        }
        // The number of bins that covers the radius, rounded down, plus one: 8000 / 800 + 1 = 11.
        // A coarser grid with a bin of 2000 would need 8000 / 2000 + 1 = 5.
        const int halfWidth = static_cast<int>(radius / binSize) + 1;
        std::cout << "DelayTimeJob::compressAndSyncVelocities " << " b " << b << " maxOffset " << maxOffset
                  << " smoothRadius " << radius << " binSize " << binSize << " smooth " << halfWidth << std::endl;
        // A temporary grid built from the velocities now in the tables, so it has to come after
        // the compression. The grids in m_velocityGrids are not involved.
        VelocityGrid_DT grid(m_shotTable, m_stationTable, binSize, b, halfWidth);
        grid.copyToTable_Velocity(m_shotTable);
        grid.copyToTable_Velocity(m_stationTable);
    }
    reloadWrappers();
}

// The edit goes through the model to the table columns, so the wrappers do not see it until they
// are reloaded.
void DelayTimeJob::compressRange_Linear(int attribute, double factor)
{
    for (int32_t b = 1; b <= m_branchCount; ++b)
        m_model->geomEdit_CompressRange(delayTimeJob_name(attribute, b), factor);
}

void DelayTimeJob::compressRange_Nonlinear(int attribute, double factor)
{
    for (int32_t b = 1; b <= m_branchCount; ++b)
        m_model->geomEdit_CompressRange_Nonlinear(delayTimeJob_name(attribute, b), factor);
}

// ---- velocity-grid and anisotropy passes ---------------------------------------------------------------

bool DelayTimeJob::computeV_Grid(int compressionMethod, bool)
{
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    for (auto& [b, grid] : m_velocityGrids)
        grid->clear();
    if (!m_traceIterator)
        return false;
    DTJ_Wrapper& s = *m_shotWrapper;
    DTJ_Wrapper& r = *m_stationWrapper;
    double errSum = 0;
    double count = 1e-10;
    // The iterator is shared with computeAnisotropy() and with earlier rounds, which leave it at
    // its end; without the restart this loop would see no picks.
    m_traceIterator->restart();
    while (m_traceIterator->next()) {
        const int32_t b = m_traceIterator->m_branch;
        const double t = m_traceIterator->m_pick;
        if (b < 1 || b > m_branchCount || !(t > 5))
            continue;
        const auto found = m_velocityGrids.find(b);
        if (found == m_velocityGrids.end())
            continue;
        const int32_t sr = m_traceIterator->m_shotRow;
        const int32_t rr = m_traceIterator->m_stationRow;
        if (sr < 0 || sr >= s.m_rowCount || rr < 0 || rr >= r.m_rowCount)
            continue;
        // Gives the travel time along the path and also sets that path for addError() below, which
        // is passed no coordinates. Both calls must be made for the same pick, with no other
        // prepPath() on this grid between them.
        const double tt = found->second->prepPath(m_traceIterator->m_shotX, m_traceIterator->m_shotY,
                                                  m_traceIterator->m_stationX, m_traceIterator->m_stationY);
        const double ts = s.m_data[DT_Key::DelayTime][b][sr];
        const double tr = r.m_data[DT_Key::DelayTime][b][rr];
        errSum += std::fabs(tt + ts + tr - t);
        count += 1;
        found->second->addError(t - ts - tr, 1.0);
    }
    if (compressionMethod == 1)
        for (auto& [b, grid] : m_velocityGrids)
            grid->compress_linear("Velocity", m_linearCompression);
    std::cout << "DelayTimeJob::computeV_Grid average error = " << errSum / count << std::endl;
    for (auto& [b, grid] : m_velocityGrids) {
        grid->finish(0.5, 5);
        grid->copyToTable_Velocity(m_shotTable);
        grid->copyToTable_Velocity(m_stationTable);
    }
    return true;
}

int32_t DelayTimeJob::anisotropySector(double azimuth)
{
    double a = azimuth;
    while (a < 0)
        a += kPi;
    while (a > kPi)
        a -= kPi;
    return std::clamp(static_cast<int32_t>(a * 30 / kPi), 0, 29);
}

// One point per full 300 of distance plus four, so short paths are sampled too: a distance of 1000
// gives 3 + 4 = 7 points.
int32_t DelayTimeJob::anisotropySampleCount(double distance)
{
    return static_cast<int32_t>(distance / 300) + 4;
}

// Spreads the apparent velocity of each pick over the coarse cells along the straight line from
// shot to station, sorted by azimuth sector, then fits each cell's velocity against azimuth and
// copies percent and azimuth to the nodes of the model grids, branch by branch.
bool DelayTimeJob::computeAnisotropy()
{
    delayTimeJob_corrections(*m_shotWrapper, *m_stationWrapper, m_waterVelocity);
    const auto modelGrid = m_model->m_modelGrid;
    if (!m_traceIterator || !modelGrid)
        return false;
    modelGrid->prepareCoordinateConversion();
    const int32_t nx = modelGrid->m_nodeCountX;
    const int32_t ny = modelGrid->m_nodeCountY;
    // A cell covers five by five nodes. The extra cell takes in the remainder, so node / 5 is in
    // range for every node: 101 nodes give 21 cells, and node 100 falls in cell 20.
    const int32_t cellsX = nx / 5 + 1;
    const int32_t cellsY = ny / 5 + 1;
    DTJ_Wrapper& s = *m_shotWrapper;
    DTJ_Wrapper& r = *m_stationWrapper;
    int64_t outside = 0;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        m_traceIterator->restart();
        auto sums = Partial3D_Float::instance(cellsX, cellsY, 30);
        auto counts = Partial3D_Float::instance(cellsX, cellsY, 30);
        while (m_traceIterator->next()) {
            if (m_traceIterator->m_branch != b)
                continue;
            const int32_t sr = m_traceIterator->m_shotRow;
            const int32_t rr = m_traceIterator->m_stationRow;
            if (sr < 0 || sr >= s.m_rowCount || rr < 0 || rr >= r.m_rowCount)
                continue;
            // The refractor time: the pick plus the water-bottom and uphole corrections of both
            // ends, minus both delay times. It becomes a divisor below, so values of 20 ms or less
            // are left out.
            const double tr = s.m_waterBottomCorrData[sr] + r.m_waterBottomCorrData[rr] + (m_traceIterator->m_pick + (s.m_upholeCorrData[sr] + r.m_upholeCorrData[rr]))
                - s.m_data[DT_Key::DelayTime][b][sr] - r.m_data[DT_Key::DelayTime][b][rr];
            if (!(tr > 20))
                continue;
            const double d = m_traceIterator->m_offset;
            const auto v = static_cast<float>(1000 * d / tr);
            // Takes the four fixed points off again; the loop below runs from 0 to k + 3 and so
            // visits the full sample count. For a distance of 1000, k is 3 and the seven points
            // lie at j / 6 of the way, both ends included.
            const int32_t k = anisotropySampleCount(d) - 4;
            const int32_t sector = anisotropySector(m_traceIterator->m_azimuth);
            const double x1 = m_traceIterator->m_shotX;
            const double y1 = m_traceIterator->m_shotY;
            const double x2 = m_traceIterator->m_stationX;
            const double y2 = m_traceIterator->m_stationY;
            for (int j = 0; j <= k + 3; ++j) {
                const double f = static_cast<double>(j) / (k + 3);
                modelGrid->setNearestIndices(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
                // Integer division rounds towards zero, so a node index of -3 would give cell 0.
                // That is why the test below looks for negative values in the node index and not
                // in the cell index.
                const int32_t ci = modelGrid->m_nearestIndexX / 5;
                const int32_t cj = modelGrid->m_nearestIndexY / 5;
                // Points beyond the cells are counted here instead of one report each.
                if (modelGrid->m_nearestIndexX < 0 || modelGrid->m_nearestIndexY < 0 || ci >= cellsX
                    || cj >= cellsY) {
                    ++outside;
                    continue;
                }
                sums->add_alloc(ci, cj, sector, v);
                counts->add_alloc(ci, cj, sector, 1.0F);
            }
        }
        auto percent = std::make_shared<Array_Float_2D>(cellsX, cellsY);
        auto azimuth = std::make_shared<Array_Float_2D>(cellsX, cellsY);
        HTI_Math hti(30);
        for (int32_t i = 0; i < cellsX; ++i)
            for (int32_t j = 0; j < cellsY; ++j) {
                const float* cellSums = sums->get(i, j);
                const float* cellCounts = counts->get(i, j);
                // Storage is made only where a sample was added, so a cell that no path crosses
                // has no data and is not fitted.
                if (!cellSums || !cellCounts)
                    continue;
                hti.clear();
                for (int32_t k = 0; k < 30; ++k)
                    hti.set(k, cellSums[k], cellCounts[k]);
                if (hti.compute()) {
                    percent->m_data[i][j] = static_cast<float>(hti.m_percent);
                    azimuth->m_data[i][j] = static_cast<float>(hti.m_phi);
                }
            }
        const std::string percentName = delayTimeJob_name(DT_Key::Anisotropy_Percent, b);
        const std::string azimuthName = delayTimeJob_name(DT_Key::Anisotropy_Azimuth, b);
        auto percentGrid = m_model->grid_get(percentName);
        auto azimuthGrid = m_model->grid_get(azimuthName);
        // A branch for which the model has no anisotropy grids is passed over, and the remaining
        // branches are still handled.
        if (!percentGrid || !azimuthGrid)
            continue;
        // The smaller of the two sizes bounds each loop, so a model grid whose size differs from
        // the node counts is neither overrun nor read past the coarse cells. Each block of five by
        // five nodes gets the value of its cell.
        for (int32_t i = 0; i < std::min(nx, percentGrid->m_length1); ++i)
            for (int32_t j = 0; j < std::min(ny, percentGrid->m_length2); ++j)
                percentGrid->m_data[i][j] = percent->m_data[i / 5][j / 5];
        for (int32_t i = 0; i < std::min(nx, azimuthGrid->m_length1); ++i)
            for (int32_t j = 0; j < std::min(ny, azimuthGrid->m_length2); ++j)
                azimuthGrid->m_data[i][j] = azimuth->m_data[i / 5][j / 5];
        // Only the percent is smoothed. An azimuth wraps around, and a plain average across the
        // wrap would give a direction that fits neither neighbour.
        percentGrid->smooth(4);
        m_model->grid_put(percentName, percentGrid);
        m_model->grid_put(azimuthName, azimuthGrid);
    }
    if (outside > 0)
        std::cout << "DelayTimeJob::computeAnisotropy samples outside the cells " << outside << std::endl;
    // Counts sample points, not picks, and adds up over all branches.
    m_lastOutsideCells = outside;
    return true;
}

// Replaces the wrappers' values with those of the tables. Changes made only in the wrappers are
// lost, so they must be copied out first.
void DelayTimeJob::reloadWrappers()
{
    m_stationWrapper->copyFromTableToData();
    m_shotWrapper->copyFromTableToData();
}

} // namespace Velmora
