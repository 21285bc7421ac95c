/*
 * Runs the iterative VNS inversion: workers trace picks through the current slowness, and the sums
 * they collect correct it for the next round. prepModels makes the model copies and workers and
 * shares out the picks; run then repeats refresh, pick pass, merge, statistics, slowness update,
 * post-processing and save. Workers collect into model copies and into tables of their own, and
 * mergePass brings both together in m_tomo, over all ranks when m_reduceSum is set. Errors go
 * through fail, after which the run returns. run_GPU is a second loop that starts no workers
 * itself.
 */
#include "Job/TomoVNS/TomoVNSJob_CPU.h"

#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/TomoVNS/TomoJob_Settings.h"
#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/AnisotropyNode.h"
#include "Refraction/AnisotropyNode_Layer.h"
#include "Refraction/Anisotropy_Interpolator_Thread.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <thread>

namespace Velmora {

namespace {

// These lists fix the order in which reduceOverRanks packs its values. The packed numbers carry no
// names, so every rank has to use the same order.
const char* const kSums[4] = {"Weight", "Change", "Count", "Error"};
const char* const kSlopeSums[6] = {"VNS_SumXX", "VNS_SumX", "VNS_SumD", "VNS_SumXD", "VNS_SumW", "VNS_SlopeFold"};
// Per-row sums of the shot and station tables. prepModels puts these columns into the templates
// before cloning, so each worker's tables have them from the start.
const char* const kTableSums[4] = {"VNS_Weight", "VNS_Count", "VNS_Residual", "VNS_Error"};

} // namespace

TomoVNSJob_CPU::TomoVNSJob_CPU(bool flag)
    : Job_Base(flag)
{
}

// Workers first: their pick tables remove their scratch folders.
TomoVNSJob_CPU::~TomoVNSJob_CPU()
{
    m_workers.clear();
    m_models.clear();
}

std::string TomoVNSJob_CPU::processDescription()
{
    return "VNS analysis";
}

// Reports the reason and marks the job as failed but stops nothing, so the caller has to return
// right after it. It also releases the workers; the model copies stay until the next prepModels or
// the destructor.
void TomoVNSJob_CPU::fail(const std::string& reason)
{
    std::cout << "TomoVNSJob_CPU::run " << reason << std::endl;
    m_workers.clear();
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

// ---- rules -------------------------------------------------------------------------------------

int32_t TomoVNSJob_CPU::threadsPerMachine(int32_t maxThreadsOption, int hardwareThreads)
{
    // The hardware count caps the option, and the floor of 2 is applied last so that it wins.
    // Option 64 gives 16 on 16 hardware threads and 2 on a single one.
    int32_t t = std::clamp(maxThreadsOption, 4, 256);
    t = std::min(t, 256);
    t = std::min(t, hardwareThreads);
    return std::max(t, 2);
}

// Gives the model copies a third of the memory and divides the threads among them. With 16
// threads, 48000 MB and a model of 2000 MB, 8 copies fit and each gets 2 threads. At 3000 MB only
// 5 fit; rounding up gives each 4 unless maxPerCopy is lower, so 20 workers run on 16 threads.
TomoVNSJob_Sizing TomoVNSJob_CPU::sizing(int32_t threads, int64_t totalMB, int64_t modelMB, int32_t maxPerCopy)
{
    const int32_t t = std::max(1, threads);
    const int64_t fit = (totalMB / 3) / std::max<int64_t>(1, modelMB);
    TomoVNSJob_Sizing s;
    if (fit < 1) {
        // The run cannot do without a copy, so one is made even when the budget is too small for
        // it.
        s.copies = 1;
        s.threadsPerCopy = std::min(t, maxPerCopy);
    } else if (fit >= t) {
        // One copy per thread is the most that can be used, so further memory changes nothing, and
        // no two workers share a copy.
        s.copies = t;
        s.threadsPerCopy = 1;
    } else {
        s.copies = static_cast<int32_t>(fit);
        s.threadsPerCopy = static_cast<int32_t>(std::min<int64_t>((t + fit - 1) / fit, maxPerCopy));
    }
    s.workers = s.copies * s.threadsPerCopy;
    return s;
}

TomoVNSJob_Update TomoVNSJob_CPU::slopeSchedule(int32_t i, int32_t n)
{
    // i counts from 0. Slope updates fall on even iterations from 8 on, and the last three are
    // kept for ratio updates: n = 12 has one at 8, n = 16 has them at 8, 10 and 12, and n = 11 or
    // fewer has none.
    return (i >= 8 && i < n - 3 && i % 2 == 0) ? TomoVNSJob_Update::Slope : TomoVNSJob_Update::Ratio;
}

std::pair<int32_t, int32_t> TomoVNSJob_CPU::horizontalSmoothing(int32_t i) const
{
    // The cases are in order of precedence. Anisotropy fixes the radii for the whole run, and the
    // first five iterations are smoothed even with m_smooth off. After that a radius of 1 gives
    // {4, 1}, while {0, 0} makes postProcess skip the step.
    if (m_computeAnis)
        return {9, 6};
    if (i <= 4)
        return {5, 2};
    if (m_smooth)
        return {m_smoothRadius + 3, m_smoothRadius};
    return {0, 0};
}

std::pair<int32_t, float> TomoVNSJob_CPU::verticalSmoothing(int32_t i) const
{
    // The early phase lasts a third of the run but at most five iterations: i = 0 to 3 for 12
    // iterations, 0 to 4 from 15 on. Later, switching m_smoothV off still leaves a light smoothing
    // of radius 1 and weight 0.1.
    if (i < std::min(m_iterations / 3, 5))
        return {1, 0.2f};
    if (m_smoothV)
        return {m_smoothVRadius, m_smoothVStrength};
    return {1, 0.1f};
}

void TomoVNSJob_CPU::pickShare(int64_t rows, int32_t ranks, int32_t rank, int32_t workers, int32_t worker,
                               int64_t& first, int64_t& count)
{
    // Slices twice, first the rows among the ranks, then this rank's block among its workers. The
    // second slice counts from the start of the block, hence the final addition: if the rank
    // starts at row 500 and the worker at 200 within it, first becomes 700.
    int64_t rankFirst = 0;
    int64_t rankCount = 0;
    delayTimeJob_sliceRows(rows, ranks, rank, rankFirst, rankCount);
    delayTimeJob_sliceRows(rankCount, workers, worker, first, count);
    first += rankFirst;
}

int32_t TomoVNSJob_CPU::htiLayersPerThread(int32_t layers, int threads)
{
    // Rounds up so that the blocks together cover every layer. 50 layers on 16 threads give 4:
    // twelve full blocks, one with 2 layers left and three past the end.
    const int32_t t = std::max(1, threads);
    return layers / t + (layers % t ? 1 : 0);
}

// ---- run ---------------------------------------------------------------------------------------

void TomoVNSJob_CPU::run()
{
    // 1.–4. Status, settings, copies and workers, then the output model: a run refused on the
    // way leaves no model behind.
    status_SetMap("JobName", "VNS tomography");
    status_Current("Prep picks");
    const auto refuse = [this](const std::string& reason) { fail(reason); };
    if (!prep(m_options, refuse))
        return;
    if (!prepModels() || !tomoSettings_outputMake(*this, *m_tomo, refuse))
        return;

    // 5.–7. Weighting and anisotropy history.
    const bool weightDepth = m_options->value_getBool("radWeightDepth", false);
    const bool weightDepthSq = m_options->value_getBool("radWeightDepthSq", true);
    // If both depth options are set, the history names the squared one.
    m_tomo->history_add(weightDepthSq  ? "Depth-index weighting - squared"
                        : weightDepth  ? "Depth-index weighting - linear"
                                       : "Offset weighting (no depth)",
                        false, false, false);
    const bool edge = m_options->value_getBool("chkEdgeStabilization", false);
    if (edge)
        m_tomo->history_add("Edge stabilization selected", false, false, false);
    if (m_computeAnis)
        m_tomo->history_add(format("HTI anisotropy, max = %f, smooth %d, %d", m_maxAnis, m_anisSmoothH, m_anisSmoothV),
                            false, false, false);

    // 8. Iterations.
    ElapsedTimer timer;
    // Counts the anisotropy computations. pickPass receives k > 0, so passes ignore anisotropy
    // until hti_compute has run.
    int k = 0;
    const int32_t n = m_iterations;
    TomoVNS* model = m_tomo.get();
    for (int32_t i = 0; i < n; ++i) {
        std::cout << "\n\n" << std::endl;
        // Anisotropy is computed once, just before the last pass, so only that pass uses it. An
        // error-only run has n = 1, which makes its single iteration the last one as well.
        if (m_computeAnis && i == n - 1) {
            status_Current("Computing anisotropy");
            hti_compute(k);
            ++k;
        }
        const std::string iterationText = format("Iteration %d of %d", i + 1, n);
        status_Current(iterationText);
        status_Percent(i * 100.0 / n);

        // 9.4.–9.6. Fresh copies, then one pass of every worker.
        refreshCopies();
        pickPass(k > 0, weightDepth, weightDepthSq);

        // 9.7. An unfinished pass is neither merged nor saved.
        if (!workersFinished()) {
            // In a distributed run the unfinished workers are summed over the ranks, so one of
            // them makes every rank leave here together. Otherwise the others would go on into the
            // sums of mergePass without a partner.
            fail("A pick worker did not finish its pass in iteration " + std::to_string(i + 1));
            return;
        }

        // 9.8. Merge.
        mergePass();

        // 9.9.–9.11. Figures of merit.
        m_lastError = m_tomo->m_errorSumAbs / m_tomo->m_errorCount;
        // The error is an unweighted mean of absolute values, the residual a weighted mean that
        // keeps its sign, so positive and negative misfits can cancel in the residual but not in
        // the error.
        m_lastResidual = m_tomo->m_errorSumWeighted / m_tomo->m_errorSumWeight;
        const std::string iterLine =
            format("Iter %d, Err = %0.3f, Resid = %0.3f, %s", i + 1, m_lastError, m_lastResidual, timer.time().c_str());
        if (!m_justComputeError)
            m_tomo->history_add(iterLine, false, false, false);
        timer.sec(m_justComputeError ? iterationText : iterLine, false);
        delayTimeJob_recordUpdate(*m_tomo, m_lastError);

        // 9.12.–9.13. Statistics and their grids.
        computeResidualGS();
        // Both tables must hold fresh sums from mergePass here, as updateTable divides in place.
        // The grids below are made from the resulting means, so they come after it.
        updateTable(m_tomo->m_shotTable);
        updateTable(m_tomo->m_stationTable);
        m_tomo->grid_CreateFromTables("VNS_Error", 0, 500);
        m_tomo->grid_CreateFromTables("VNS_Residual", -500, 500);
        m_tomo->grid_CreateFromTables("VNS_ResidualGS", -500, 500);

        // 9.14.–9.15. Slowness update and post-processing.
        updateSlowness(i);
        if (!m_justComputeError)
            postProcess(i, edge, timer);

        // 9.16.–9.17. Save, vertical profiles.
        if (m_writer) {
            // saveModel has already reported the failure through fail, so returning is enough.
            if (!saveModel())
                return;
            Tools_VNS::verticalProfile_Create(model, format("H_2000_Iter_%d", i), 2000);
        }
        if (m_justComputeError)
            break;
    }
}

// Has to precede every pass. The copies would otherwise keep tracing through the old slowness, and
// sums left from the last pass would be merged a second time.
void TomoVNSJob_CPU::refreshCopies()
{
    tomoSettings_refreshCopies(m_models, *m_tomo, m_experiment);
}

// The lambda hands each worker the choices of this pass. Anisotropy can change from one iteration
// to the next, so prepModels cannot set it for good.
void TomoVNSJob_CPU::pickPass(bool anisotropy, bool weightDepth, bool weightDepthSq)
{
    if (!m_compVNS)
        return;
    delayTimeJob_runWorkers(m_workers, &TomoVNSJob_CPU_Model::run_VNS, [&](TomoVNSJob_CPU_Model& w) {
        w.m_weightDepth = weightDepth;
        w.m_weightDepthSq = weightDepthSq;
        w.m_useAnisotropy = anisotropy;
    });
}

// m_tomo's sums are cleared first because everything after that adds to them. Copies are walked
// through m_models, not through the workers: a copy shared by 4 workers would otherwise count four
// times. The tables belong to one worker each and are walked by worker. The ranks are summed last,
// when the local totals are complete.
void TomoVNSJob_CPU::mergePass()
{
    m_tomo->analysis_ClearSums(m_experiment);
    for (const auto& copy : m_models)
        m_tomo->analysis_AddSums(copy, m_experiment, false);
    for (const auto& w : m_workers)
        m_tomo->analysis_AddSums_Geom(w->m_shotTable, w->m_stationTable);
    if (m_reduceSum)
        reduceOverRanks();
}

void TomoVNSJob_CPU::updateSlowness(int32_t i)
{
    TomoVNS* model = m_tomo.get();
    // 66 applies to the first five iterations, and to the whole run when blending is on.
    const double percent = (m_useBlend || i <= 4) ? 66 : 60;
    if (m_experiment && slopeSchedule(i, m_iterations) == TomoVNSJob_Update::Slope) {
        // A slope iteration passes false here and leaves the rest to update_slope, while a ratio
        // iteration passes true unless only the error is wanted.
        Tools_VNS::update_slowness(model, percent, false);
        if (!m_justComputeError)
            Tools_VNS::update_slope(model);
    } else {
        Tools_VNS::update_slowness(model, percent, !m_justComputeError);
    }
}

// The order of steps shapes the result. Limits are applied after interpolation and horizontal
// smoothing, so vertical smoothing and the forced increase start from bounded values. The water
// velocity is set before the smoothing and again at the end, because the steps between work on the
// whole slowness array.
void TomoVNSJob_CPU::postProcess(int32_t i, bool edge, ElapsedTimer& timer)
{
    TomoVNS* model = m_tomo.get();
    if (m_interpolate) {
        // Edge stabilization is confined to the first half of the run and at most six iterations:
        // i = 0 to 5 for 12 iterations, 0 to 2 for 6.
        Tools_VNS::update_InterpolateUsingGrid(model, "Slowness", "InterpolationLevel", true,
                                               edge && i < std::min(m_iterations / 2, 6));
        timer.milli("TomoVNSJob_CPU::run interpolation ", true);
    }
    m_tomo->setWaterVelocity();
    const auto [r1, r2] = horizontalSmoothing(i);
    if (r1 > 0 || r2 > 0) {
        Tools_VNS::update_smooth_horz(model, r1, r2, "Slowness", "Count");
        timer.milli("TomoVNSJob_CPU::run horizontal smoothing ", true);
    }
    // Slowness is 1000 divided by velocity, so the bounds swap: the highest velocity gives the
    // lowest slowness. 2000 becomes 0.5 and 19400 about 0.0515.
    const float low = 1000.0f / static_cast<float>(m_maxVelocity);
    const float high = 1000.0f / static_cast<float>(m_minVelocity);
    m_tomo->threeD_Get("Slowness")->limit(low, high);
    const auto [radius, weight] = verticalSmoothing(i);
    Tools_VNS::update_SmoothV(model, "Slowness", radius, 1, weight);
    timer.milli("TomoVNSJob_CPU::run vertical smoothing ", true);
    if (m_forceIncrease)
        Tools_VNS::update_forceIncrease(model, m_increaseFactor, m_increaseLayer);
    // m_blendInput was cloned from the slowness during prep, so every iteration is blended with
    // the start model and not with the result of the previous one.
    if (m_blendInput && m_blendFunction)
        m_tomo->threeD_Get("Slowness")->blend(m_blendInput, m_blendFunction);
    m_tomo->setWaterVelocity();
}

bool TomoVNSJob_CPU::workersFinished()
{
    return tomoSettings_workersFinished(m_workers, m_reduceSum);
}

void TomoVNSJob_CPU::reduceOverRanks()
{
    // One fixed order on every rank: the node sums over the covered columns, the slope sums,
    // the four statistics, then the statistic columns of shots and stations.
    std::vector<Partial3D_Float*> arrays;
    // Each rank must append the same arrays with the same covered columns. The values are added by
    // position, so one differing column would shift everything behind it.
    for (const char* name : kSums)
        arrays.push_back(m_tomo->threeD_Get(name).get());
    // The slope sums lengthen the packed vector, so m_experiment has to be equal on all ranks.
    if (m_experiment)
        for (const char* name : kSlopeSums)
            arrays.push_back(m_tomo->decimated_get(m_tomo->m_decimation, name).get());
    std::vector<std::pair<Table*, size_t>> columns;
    for (const auto& table : {m_tomo->m_shotTable, m_tomo->m_stationTable})
        for (const char* name : kTableSums)
            columns.emplace_back(table.get(), static_cast<size_t>(table->column_index(name, DataType::Float64)));

    // The statistics are passed by address because the sums are written back in place. Every rank
    // then derives the same error and slowness from m_tomo.
    tomoSettings_reduce(arrays,
                        {&m_tomo->m_errorCount, &m_tomo->m_errorSumWeight, &m_tomo->m_errorSumWeighted,
                         &m_tomo->m_errorSumAbs},
                        columns, m_reduceSum);
}

// Reports its own failure, so a caller only has to return on false. In an error-only run m_newPath
// is the source model's path, and the source itself is saved.
bool TomoVNSJob_CPU::saveModel()
{
    // A list left over from making the worker copies would limit the save to a few arrays.
    m_tomo->threeD_serialize_list_clear();
    std::string reason;
    if (m_tomo->saveToPath(m_newPath, false, reason))
        return true;
    fail(m_tomo->save_jobFailure("The VNS model " + m_newName,
                                 "The VNS model could not be saved into " + m_newPath + ": " + reason));
    return false;
}

void TomoVNSJob_CPU::computeResidualGS() {}

void TomoVNSJob_CPU::updateHTI() {}

// ---- copies, workers, picks --------------------------------------------------------------------

bool TomoVNSJob_CPU::prepModels()
{
    // 1.–3. Sum arrays, model size, statistic templates.
    for (const char* name : kSums)
        m_tomo->threeD_Get(name);
    // The + 1 makes even a small model count: 300 KB is taken as 1 MB, and 1.5 MB as 2.
    const int64_t modelMB = m_tomo->memory() / (1 << 20) + 1;
    // The templates take only the geometry, then gain the sum columns. Each worker gets a clone of
    // its own, so workers can add to the same shot or station row without locking.
    auto shotTemplate = m_tomo->m_shotTable->clone_justGeometry();
    auto stationTemplate = m_tomo->m_stationTable->clone_justGeometry();
    for (const auto& t : {shotTemplate, stationTemplate})
        for (const char* name : kTableSums)
            t->column_index(name, DataType::Float64);
    // The templates are serialized just to learn their size for the console line; sizing counts
    // the model copies alone.
    auto buffer = Buffer::instance(100000);
    shotTemplate->serialize(buffer);
    stationTemplate->serialize(buffer);
    const int64_t geometryMB = static_cast<int64_t>(buffer->m_position) / (1 << 20) + 1;

    // 4.–8. Memory, threads, sizing.
    const int64_t totalMB = Tools_System::megabytes();
    const int32_t threads =
        threadsPerMachine(m_options->value_getInt32_Range("leMaxThreads", 64, 4, 256), Tools_System::maxThreads());
    m_tomo->history_add(format("Number of threads per machine: %d", threads), false, false, false);
    std::cout << "TomoVNSJob_CPU::prepModels() " << " geometrySizeMB " << geometryMB << " modelSizeMB " << modelMB
              << " totalMem " << totalMB << " nthreads " << threads << std::endl;
    const TomoVNSJob_Sizing size = sizing(threads, totalMB, modelMB);
    std::cout << "TomoVNSJob_CPU::prepModels() " << " modelCount " << size.copies << " numThreadsPerModel "
              << size.threadsPerCopy << " totalThreads " << size.workers << std::endl;
    std::cout << "TomoVNSJob_CPU::prepModels() " << "  m_tomo->shotTable()->row_count() "
              << m_tomo->m_shotTable->row_count() << std::endl;
    std::cout << "TomoVNSJob_CPU::prepModels() " << "  m_tomo->stationTable()->row_count() "
              << m_tomo->m_stationTable->row_count() << std::endl;

    // 9. Offsets, decimation, exclusion.
    const double minOffset = m_options->value_getDouble_Range("leMinOff", 0, 0, 20000);
    const double maxOffset = m_options->value_getDouble_Range("leMaxOff", 20000, 0, 200000);
    const int32_t decimation = m_options->value_getInt32_Range("leDecimation", 1, 1, 100);
    const double excludeMin = m_options->value_getDouble_Range("leExcludeMinOff", 0, 0, 200000);
    const double excludeMax = m_options->value_getDouble_Range("leExcludeMaxOff", 20000, 0, 200000);
    const bool exclude = m_options->value_getBool("chkExcludeOffset", false);
    m_tomo->history_add(format("Offset range: %d to %d", static_cast<int>(std::lround(minOffset)),
                                  static_cast<int>(std::lround(maxOffset))),
                        false, false, false);
    m_tomo->history_add(format("Pick decimation: %d", decimation), false, false, false);
    if (exclude)
        m_tomo->history_add(format("Exclude picks in range range: %d to %d", static_cast<int>(excludeMin),
                                      static_cast<int>(excludeMax)),
                            false, false, false);

    // 10.–11. Copies and workers; consecutive workers share a copy.
    m_models.clear();
    for (int32_t c = 0; c < size.copies; ++c)
        m_models.push_back(m_tomo->clone(true));
    m_workers.clear();
    for (int32_t w = 0; w < size.workers; ++w) {
        auto worker = std::make_shared<TomoVNSJob_CPU_Model>();
        worker->m_excludeOffset = exclude;
        worker->m_excludeMaxOffset = excludeMax;
        worker->m_excludeMinOffset = excludeMin;
        worker->m_experiment = m_experiment;
        worker->m_minOffset = minOffset;
        worker->m_decimation = decimation;
        worker->m_maxOffset = maxOffset;
        worker->m_index = w;
        // With 2 threads per copy, workers 0 and 1 get copy 0, and 14 and 15 get copy 7. sizing
        // makes workers the product of copies and threads per copy, so the quotient stays below
        // size.copies.
        const int32_t c = w / size.threadsPerCopy;
        Errors::ok(c < size.copies, "modelIndex", __LINE__, "TomoVNSJob_CPU.cpp");
        worker->m_model = m_models[static_cast<size_t>(std::min(c, size.copies - 1))];
        worker->m_copies = m_models;
        worker->m_shotTable = shotTemplate->clone();
        worker->m_stationTable = stationTemplate->clone();
        worker->m_highRes = m_highRes;
        m_workers.push_back(worker);
    }

    // 12.–13. Pick version and shift (stored, not applied).
    m_pickName = m_options->value_get("Pick_Name", "Pick_User");
    std::cout << "TomoVNSJob_CPU::prepModels() Pick version = " << m_pickName << std::endl;
    m_tomo->history_add("Pick version = " + m_pickName, false, false, false);
    const float shift = static_cast<float>(m_options->value_getDouble_Range("lePickShift", 0, -1000, 1000));
    m_tomo->history_add(format("Pick shift = %f", static_cast<double>(shift)), false, false, false);
    m_tomo->m_options->value_putDouble("AnalysisPickShift", shift);

    // 14. Extraction, one temporary table per connection.
    std::vector<std::shared_ptr<DiskTable>> tables;
    m_merge->disk_table_tomo(tables, "", m_pickName, decimation, minOffset, maxOffset, {{"Pick_TomoPredicted", 4}},
                             m_tomo);
    // Tested before the rows are counted, so that a refused extraction is reported with its own
    // cause and not as a lack of picks.
    if (!m_merge->analysis_refusal().empty()) {
        fail(m_merge->analysis_refusal());
        return false;
    }
    int64_t total = 0;
    for (const auto& t : tables)
        if (t)
            total += t->m_totalRows;
    // The test looks at all connections together, so an empty connection, or a worker left with an
    // empty share, does not stop the run.
    if (total < 1) {
        // A column left out at the opening is no empty one: the reason is what the user can act on.
        const std::string leftOut = m_merge->traceTables_leftOut(m_pickName);
        fail("No picks \"" + m_pickName + "\" extracted from the merge \"" + m_merge->m_name + "\""
             + (leftOut.empty() ? "" : ": " + leftOut));
        return false;
    }

    // 15. Shares: this rank's block of every connection, split among its workers.
    if (std::string failure; !tomoSettings_sharePicks(m_workers, tables, m_rankCount, m_rank, m_pickName, failure)) {
        // fail also drops the workers, and with them the scratch folders already made for the
        // earlier ones.
        fail("No scratch folder for the pick workers: " + failure);
        return false;
    }
    return true;
}

// ---- anisotropy --------------------------------------------------------------------------------

void TomoVNSJob_CPU::hti_compute(int /*passCount*/)
{
    // 1.–2. Zeroed arrays, handed to every copy.
    m_tomo->threeD_Get("Anisotropy_Azimuth")->clear(0.0f);
    m_tomo->threeD_Get("Anisotropy_Percent")->clear(0.0f);
    // Used twice: first it hands out the zeroed arrays, so that the workers' step starts without
    // older anisotropy, and at the end it hands out the finished ones for the coming pick pass.
    const auto toCopies = [this] {
        for (const auto& copy : m_models) {
            copy->threeD_Get("Anisotropy_Percent")->copy_sparse(m_tomo->threeD_Get("Anisotropy_Percent"));
            copy->threeD_Get("Anisotropy_Azimuth")->copy_sparse(m_tomo->threeD_Get("Anisotropy_Azimuth"));
        }
    };
    toCopies();

    // 3. The workers' own step.
    delayTimeJob_runWorkers(m_workers, &TomoVNSJob_CPU_Model::run_HTI,
                            [](TomoVNSJob_CPU_Model& w) { w.m_useAnisotropy = true; });
    std::cout << "TomoVNSJob_CPU::hti_compute threads done " << std::endl;

    // 4.–5. The layers of every copy into the model's (and over the ranks), then solved.
    for (const auto& copy : m_models)
        m_tomo->anisotropy_compute_add_other_layers(copy);
    // The ranks must be summed between adding the copies' layers and solving. Earlier, the local
    // bins would be incomplete; later, each rank would have solved from its own observations only.
    if (m_reduceSum)
        reduceAnisotropyOverRanks();
    m_tomo->anisotropy_compute_update_finish(7.0);

    // 6.–7. Interpolation into the nodes, one block of depth layers per thread.
    const int threads = std::max(1, Tools_System::maxThreads());
    const auto azimuth = m_tomo->threeD_Get("Anisotropy_Azimuth");
    const auto percent = m_tomo->threeD_Get("Anisotropy_Percent");
    const int32_t layers = percent->size3();
    const int32_t block = htiLayersPerThread(layers, threads);
    std::cout << "TomoVNSJob_CPU::hti_compute  " << " num_threads " << threads << " numz_per_thread " << block
              << " partial_mag->size3() " << layers << std::endl;
    std::vector<std::shared_ptr<Anisotropy_Interpolator_Thread>> interpolators;
    // The blocks do not overlap, so each thread has its own depth layers within the two volumes
    // they share.
    for (int t = 0; t < threads; ++t) {
        auto it = std::make_shared<Anisotropy_Interpolator_Thread>();
        it->m_model = m_tomo.get();
        it->m_firstLayer = t * block;
        it->m_layerCount = block;
        it->m_azimuthVolume = azimuth;
        it->m_percentVolume = percent;
        interpolators.push_back(it);
    }
    delayTimeJob_runWorkers(interpolators, &Anisotropy_Interpolator_Thread::run,
                            [](Anisotropy_Interpolator_Thread&) {});
    std::cout << "TomoVNSJob_CPU::hti_compute inerpolator threads done " << std::endl;

    // 8. The result to every copy.
    toCopies();
}

void TomoVNSJob_CPU::reduceAnisotropyOverRanks()
{
    // The ranks hold different lattice nodes, so the layout is fixed first: every level of the
    // model and the lattice nodes over the model grid's extent (one node wider on every side).
    // One sum tells which nodes hold observations on any rank, a second their bins. Every rank
    // then holds exactly the summed nodes.
    const ModelGrid& grid = *m_tomo->m_modelGrid;
    const int32_t levels = m_tomo->m_nodeCountZ;
    const double spacing = m_tomo->anisotropy_compute_layer(0)->m_nodeSpacing;
    // Without levels or a positive spacing there is no lattice to lay out. The negated comparison
    // also catches NaN.
    if (levels <= 0 || !(spacing > 0))
        return;
    // nodeX and nodeY each depend on both indices, so the extremes can lie at any corner; all four
    // are tried to get the bounding box.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const double i : {0.0, static_cast<double>(grid.m_nodeCountX - 1)})
        for (const double j : {0.0, static_cast<double>(grid.m_nodeCountY - 1)}) {
            x0 = std::min(x0, grid.nodeX(i, j));
            x1 = std::max(x1, grid.nodeX(i, j));
            y0 = std::min(y0, grid.nodeY(i, j));
            y1 = std::max(y1, grid.nodeY(i, j));
        }
    const int32_t i0 = AnisotropyNode::lattice_index(x0, spacing) - 1;
    const int32_t j0 = AnisotropyNode::lattice_index(y0, spacing) - 1;
    // The count includes both ends and the margin. Lattice indices 3 to 10 give i0 = 2 and ni =
    // 10, which covers 2 to 11.
    const int64_t ni = AnisotropyNode::lattice_index(x1, spacing) + 1 - i0 + 1;
    const int64_t nj = AnisotropyNode::lattice_index(y1, spacing) + 1 - j0 + 1;
    const int64_t perLevel = ni * nj;

    std::vector<double> filled(static_cast<size_t>(levels * perLevel), 0.0);
    // Numbers a lattice node across all levels, or gives -1 outside the extent. With ni = 10 and
    // nj = 8 a level has 80 slots, and z = 2, a = 3, b = 5 give 160 + 24 + 5 = 189. The loops
    // below undo this: 189 / 80 = 2, the remainder 29 / 8 = 3, and 29 % 8 = 5.
    const auto slot = [&](int32_t z, int32_t i, int32_t j) -> int64_t {
        const int64_t a = static_cast<int64_t>(i) - i0;
        const int64_t b = static_cast<int64_t>(j) - j0;
        return a < 0 || b < 0 || a >= ni || b >= nj ? -1 : z * perLevel + a * nj + b;
    };
    for (int32_t z = 0; z < levels; ++z)
        for (const auto& [key, node] : m_tomo->anisotropy_compute_layer(z)->m_nodes) {
            const int64_t at = slot(z, key.first, key.second);
            // Each used bin adds 1, so a node without used bins stays at 0 and is left out of the
            // rebuilt layers.
            if (at >= 0 && node)
                for (int32_t k = 0; k < AnisotropyNode::BinCount; ++k)
                    if (node->m_binUsed->get(k))
                        filled[static_cast<size_t>(at)] += 1;
        }
    m_reduceSum(filled);

    constexpr int32_t B = AnisotropyNode::BinCount;
    // Built from the summed counts and in slot order, so the list is the same on every rank. The
    // second sum therefore lines up without any exchange of node indices.
    std::vector<int64_t> active;
    for (int64_t at = 0; at < static_cast<int64_t>(filled.size()); ++at)
        if (filled[static_cast<size_t>(at)] > 0)
            active.push_back(at);
    // Each active node takes three runs of B values: bin sums, bin weights and used flags. Packing
    // active nodes alone keeps empty lattice slots out of the second sum.
    std::vector<double> bins(active.size() * 3 * B, 0.0);
    for (size_t n = 0; n < active.size(); ++n) {
        const int32_t z = static_cast<int32_t>(active[n] / perLevel);
        const int32_t i = static_cast<int32_t>(active[n] % perLevel / nj) + i0;
        const int32_t j = static_cast<int32_t>(active[n] % nj) + j0;
        auto& nodes = m_tomo->anisotropy_compute_layer(z)->m_nodes;
        const auto found = nodes.find({i, j});
        // A node that only other ranks observed keeps its zeros here. Its place must stay in the
        // vector, or the nodes behind it would be added to the wrong ones.
        if (found == nodes.end() || !found->second)
            continue;
        const AnisotropyNode& node = *found->second;
        double* out = bins.data() + n * 3 * B;
        for (int32_t k = 0; k < B; ++k) {
            out[k] = node.m_binSums->data()[k];
            out[B + k] = node.m_binWeights->data()[k];
            out[2 * B + k] = node.m_binUsed->get(k) ? 1.0 : 0.0;
        }
    }
    m_reduceSum(bins);

    // Must wait until the bins are packed, since packing reads these nodes. Clearing also removes
    // nodes that did not become active, which leaves the same set on every rank.
    for (int32_t z = 0; z < levels; ++z)
        m_tomo->anisotropy_compute_layer(z)->m_nodes.clear();
    for (size_t n = 0; n < active.size(); ++n) {
        const int32_t z = static_cast<int32_t>(active[n] / perLevel);
        const int32_t i = static_cast<int32_t>(active[n] % perLevel / nj) + i0;
        const int32_t j = static_cast<int32_t>(active[n] % nj) + j0;
        const auto node = m_tomo->anisotropy_compute_layer(z)->node_index(i, j);
        if (!node)
            continue;
        const double* in = bins.data() + n * 3 * B;
        for (int32_t k = 0; k < B; ++k) {
            node->m_binSums->data()[k] = in[k];
            node->m_binWeights->data()[k] = in[B + k];
            // The flags were summed as well, so a bin used on three ranks arrives as 3; anything
            // above 0 counts as used.
            node->m_binUsed->put(k, in[2 * B + k] > 0);
        }
    }
}

// ---- merge-only loop ---------------------------------------------------------------------------

void TomoVNSJob_CPU::run_GPU()
{
    const auto refuse = [this](const std::string& reason) { fail(reason); };
    if (!prep(m_options, refuse))
        return;
    if (!prepModels() || !tomoSettings_outputMake(*this, *m_tomo, refuse))
        return;
    ElapsedTimer timer;
    const int32_t n = m_iterations;
    TomoVNS* model = m_tomo.get();
    for (int32_t i = 0; i < n; ++i) {
        const std::string text = format("Iteration %d of %d", i + 1, n);
        // Copies are reached through the workers here, so a shared copy is refilled once per
        // worker with the same slowness.
        for (const auto& w : m_workers)
            if (w->m_model)
                w->m_model->threeD_Get("Slowness")->copy_sparse(m_tomo->threeD_Get("Slowness"));
        for (const auto& w : m_workers)
            if (!w->m_finished)
                return;
        std::cout << "TomoVNSJob_CPU::run_GPU() done, begin merge.." << std::endl;

        // A copy shared by several workers is added once per worker, as the outside tracer of
        // this variant expects.
        m_tomo->analysis_ClearSums(m_experiment);
        for (const auto& w : m_workers)
            m_tomo->analysis_AddSums(w->m_model, m_experiment, true);
        m_lastError = m_tomo->m_errorSumAbs / m_tomo->m_errorCount;
        m_lastResidual = m_tomo->m_errorSumWeighted / m_tomo->m_errorSumWeight;
        if (!m_justComputeError)
            m_tomo->history_add(format("Iter %d, Err = %0.3f, Resid = %0.3f, %s", i + 1, m_lastError,
                                          m_lastResidual, timer.time().c_str()),
                                false, false, false);
        timer.sec(text, false);

        updateTable(m_tomo->m_shotTable);
        updateTable(m_tomo->m_stationTable);
        m_tomo->grid_CreateFromTables("VNS_Error", 0, 500);
        m_tomo->grid_CreateFromTables("VNS_Residual", -500, 500);
        Tools_VNS::update_slowness(model, (m_useBlend || i < 5) ? 66 : 60, !m_justComputeError);

        if (!m_justComputeError) {
            if (i > 2) {
                // The older change has to move on first; in the reverse order both arrays would
                // end up with the newest one. The shift starts at i = 3.
                m_tomo->threeD_Copy("Change_m1", "Change_m2");
                m_tomo->threeD_Copy("Change", "Change_m1");
            }
            // Clipping covers the first quarter of the run: i = 0 to 2 for 12 iterations.
            if (i < n / 4)
                Tools_VNS::update_clipOnPlane(model, 50, "Slowness", "Count");
            // The first five iterations are smoothed with fixed radii even when m_smooth is off.
            // After that the setting decides, and with it off there is no horizontal smoothing.
            if (i <= 4)
                Tools_VNS::update_smooth_horz(model, 5, 4, "Slowness", "Count");
            else if (m_smooth)
                Tools_VNS::update_smooth_horz(model, 5, m_smoothRadius, "Slowness", "Count");
            if (m_experiment)
                Tools_VNS::update_slope(model);
            if (m_interpolate)
                Tools_VNS::update_InterpolateUsingGrid(model, "Slowness", "InterpolationLevel", true, false);
            if (m_hiFreq && i > 5)
                Tools_VNS::update_ComputeHiFreq(model, m_hiFreqPlane, 2, 50, -1, false);
            if (m_blendInput && m_blendFunction)
                m_tomo->threeD_Get("Slowness")->blend(m_blendInput, m_blendFunction);
            // Here the limits follow the blending, so blended values are bounded too, whereas
            // postProcess blends after limiting.
            m_tomo->threeD_Get("Slowness")->limit(1000.0f / static_cast<float>(m_maxVelocity),
                                                  1000.0f / static_cast<float>(m_minVelocity));
            // The first five iterations force the increase even when the setting is off.
            // update_encrispen can therefore run from i = 5 at the earliest, and only without a
            // forced increase.
            if (m_forceIncrease || i < 5)
                Tools_VNS::update_forceIncrease(model, m_increaseFactor, m_increaseLayer);
            else if (m_highRes)
                Tools_VNS::update_encrispen(model, 1.1f);
        }
        if (m_writer && !saveModel())
            return;
    }
}

void TomoVNSJob_CPU::prepGPUModel()
{
    // The packed blocks are the caller's to free; the job keeps them until it ends.
    auto slowness = m_tomo->threeD_Get("Slowness");
    auto nodeZ = m_tomo->threeD_Get("NodeZ");
    // The deleter has to be std::free, since the default delete does not match a block that is
    // released with free. The byte count is kept beside it because the raw block does not tell its
    // length.
    m_gpuSlowness.reset(slowness->createC(), std::free);
    m_gpuSlownessBytes = slowness->sizeC();
    m_gpuNodeZ.reset(nodeZ->createC(), std::free);
    m_gpuNodeZBytes = nodeZ->sizeC();
    slowness->getCIndices();
}

} // namespace Velmora
