/*
 * Runs the tomography as repeated passes of pick workers over copies of one model. prepModels()
 * sizes and builds the copies and workers and hands out the picks; run() then repeats the same
 * cycle: refresh the copies, run the workers, merge their sums into m_tomo, derive means and
 * grids, update the slowness, post-process and save. The copies and the workers' tables only
 * collect sums, while m_tomo alone receives the updates and is copied again for the next pass. A
 * step that fails reports through fail() and run() returns.
 */
#include "Job/TomoAANS/AANS_Job_CPU.h"

#include "AANS/AANS_Model.h"
#include "AANS/Tools_AANS.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/TomoAANS/AANS_Job_Model.h"
#include "Job/TomoVNS/TomoJob_Base.h"
#include "Job/TomoVNS/TomoJob_Settings.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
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

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace Velmora {

namespace {

// The model arrays that are added up over the ranks; prepModels() fetches the same four before it
// measures and clones the model.
const char* const kSums[4] = {"Count", "Weight", "Change", "Error"};

} // namespace

AANS_Job_CPU::AANS_Job_CPU(bool flag)
    : Job_Base(flag)
{
}

// Workers first: their pick tables remove their scratch folders.
AANS_Job_CPU::~AANS_Job_CPU()
{
    // The workers hold shared pointers to the copies, so a copy's memory is released only once
    // both lists are cleared.
    m_workers.clear();
    m_models.clear();
}

std::string AANS_Job_CPU::processDescription()
{
    return "AANS analysis";
}

void AANS_Job_CPU::fail(const std::string& reason)
{
    std::cout << "AANS_Job_CPU::run " << reason << std::endl;
    // Drops the workers and what they hold. Nothing here stops run(), so the caller has to return
    // after a failure.
    m_workers.clear();
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

// ---- rules -------------------------------------------------------------------------------------

TomoVNSJob_Sizing AANS_Job_CPU::sizing(int32_t threads, int64_t totalMB, int64_t modelMB)
{
    return TomoVNSJob_CPU::sizing(threads, totalMB, modelMB, 4);
}

AANS_Job_Pass AANS_Job_CPU::pass(int32_t p) const
{
    const int32_t n = m_iterations;
    AANS_Job_Pass s;
    // Halves with each pass down to a floor: 1000, 500, 250, then 200 from p = 3 on. Capping the
    // exponent at 30 keeps the power small in long runs.
    s.tolerance = std::max(1000.0 / std::pow(2.0, std::min(p, 30)), 200.0);
    // The first five passes use 66, as does every pass of a run with blending; otherwise 60
    // applies from p = 5 on.
    s.percent = (m_useBlend || p <= 4) ? 66 : 60;
    // The pass with p = n changes nothing. With 12 iterations, passes 0 to 11 update the model and
    // pass 12 measures what the last update achieved.
    s.apply = !m_justComputeError && p < n;
    // The first five passes smooth with fixed radii, whatever m_smooth says. Later passes use the
    // user's radius, where 1 gives 4 and 1, or keep the defaults of AANS_Job_Pass when smoothing
    // is off.
    if (p <= 4) {
        s.smoothHMax = 5;
        s.smoothHMin = 2;
    } else if (m_smooth) {
        s.smoothHMax = m_smoothRadius + 3;
        s.smoothHMin = m_smoothRadius;
    }
    // Starts after a third of the run, at pass 5 at the latest: n = 12 gives p = 4, n = 30 gives p
    // = 5, and n = 2 starts at once. With m_smoothV off a weak smoothing of radius 1 and strength
    // 0.1 remains.
    if (p >= std::min(n / 3, 5)) {
        s.smoothVRadius = m_smoothV ? m_smoothVRadius : 1;
        s.smoothVStrength = m_smoothV ? m_smoothVStrength : 0.1f;
    }
    // The forced increase begins at pass 4 at the latest, so with n = 30 it starts one pass before
    // the vertical settings above.
    if (p >= std::min(n / 3, 4)) {
        s.increase = m_forceIncrease;
        s.increaseFactor = m_increaseFactor;
        s.increaseLayer = m_increaseLayer;
    }
    return s;
}

// ---- run ---------------------------------------------------------------------------------------

void AANS_Job_CPU::run()
{
    // 1.–3. Settings, status, copies and workers, then the output model: a run refused on the
    // way leaves no model behind.
    const auto refuse = [this](const std::string& reason) { fail(reason); };
    if (!prep(m_options, refuse))
        return;
    status_SetMap("JobName", "AANS tomography");
    status_Current("Prep models and picks");
    if (!prepModels() || !tomoSettings_outputMake(*this, *m_tomo, refuse))
        return;

    // 4. Edge stabilisation and weighting.
    const bool edge = m_options->value_getBool("chkEdgeStabilization", false);
    if (edge)
        m_tomo->history_add("Edge stabilization selected", false, false, false);
    const bool weightDepthSq = m_options->value_getBool("radWeightDepthSq", true);
    const bool weightDepth = m_options->value_getBool("radWeightDepth", false);
    const bool weightVelSq = m_options->value_getBool("radWeightVelSq", false);
    // The text follows a precedence: squared depth, linear depth, velocity, then offset. Should
    // several flags be set, only the first is named, while the workers receive all three as read.
    m_tomo->history_add(weightDepthSq ? "Depth-index weighting - squared"
                        : weightDepth ? "Depth-index weighting - linear"
                        : weightVelSq ? "Node velocity weighting - inverse square"
                                      : "Offset weighting (no depth)",
                        false, false, false);

    // 5. Timer, check.
    ElapsedTimer jobTimer;
    m_tomo->checkAllData();

    AANS_Model* model = m_tomo.get();
    const int32_t n = m_iterations;
    // Three horizontal node spacings, so 50 gives 150; a model without a grid gives 0. The workers
    // get it as m_offsetScale.
    const double radius = 3 * (m_tomo->m_modelGrid ? m_tomo->m_modelGrid->nodeSpacingH() : 0);
    for (int32_t p = 0; p <= n; ++p) {
        // 1. Step and percentage.
        std::cout << "\n\n" << std::endl;
        ElapsedTimer timer;
        const std::string iterationText = TomoJob_Base::format("Iteration %d of %d", p + 1, n);
        status_Current(iterationText);
        // Counts finished passes: with n = 12, p = 3 shows 25, and 100 is reached as the closing
        // pass begins.
        status_Percent(p * 100.0 / n);
        const AANS_Job_Pass settings = pass(p);

        // 3. Fresh copies.
        tomoSettings_refreshCopies(m_models, *m_tomo, m_experiment);
        timer.sec("Time to Copy models", true);

        // 2., 4. One pass of every worker; an unfinished pass is neither merged nor saved.
        delayTimeJob_runWorkers(m_workers, &AANS_Job_Model::run_AANS, [&](AANS_Job_Model& w) {
            // Only the tolerance and the pass number differ from pass to pass; the other values
            // are the same each time.
            w.m_residualTolerance = settings.tolerance;
            w.m_offsetScale = radius;
            w.m_pass = p;
            w.m_weightDepth = weightDepth;
            w.m_weightDepthSq = weightDepthSq;
            w.m_weightVelSq = weightVelSq;
        });
        std::cout << "AANS_Job_CPU::run() threads joined" << std::endl;
        if (!workersFinished()) {
            fail("A pick worker did not finish its pass in iteration " + std::to_string(p + 1));
            return;
        }
        timer.sec("Time to run threads", true);

        // 5. Merge.
        std::cout << "AANS_Job_CPU::run() begin merge" << std::endl;
        // m_tomo still holds the sums of the previous pass, which would otherwise be counted
        // again.
        m_tomo->analysis_ClearSums(m_experiment);
        // Goes by copy and not by worker, since workers can share a copy and its sums would then
        // be added more than once.
        for (const auto& copy : m_models)
            m_tomo->analysis_AddSums(copy, m_experiment, false);
        // The shot and station tables belong to one worker each, so these are added worker by
        // worker.
        for (const auto& w : m_workers)
            m_tomo->analysis_AddSums_Geom(w->m_shotTable, w->m_stationTable);
        // Has to come after the local merge and before any mean is formed: sums and counts of
        // different ranks can be added, their means cannot.
        if (m_reduceSum)
            reduceOverRanks();
        m_tomo->checkAllData();
        timer.sec("Time to add sums", true);

        // 6. Figures of merit.
        m_lastError = m_tomo->m_analysisSumAbsResidual / m_tomo->m_analysisCount;
        // Both figures describe the model the workers have just used, before this pass updates it.
        // The effect of update p therefore shows only in pass p + 1.
        m_lastResidual = m_tomo->m_analysisSumWeightedResidual / m_tomo->m_analysisSumWeight;
        const std::string iterLine = TomoJob_Base::format("Iter %d, Err = %0.3f, Resid = %0.3f, %s", p + 1,
                                                          m_lastError, m_lastResidual, jobTimer.time().c_str());
        // An evaluation run leaves no iteration line in the history; its timer line carries the
        // plain iteration text instead.
        if (!m_justComputeError)
            m_tomo->history_add(iterLine, false, false, false);
        jobTimer.sec(m_justComputeError ? iterationText : iterLine, false);
        delayTimeJob_recordUpdate(*m_tomo, m_lastError);

        // 7.–8. Statistics and their grids.
        updateTable(m_tomo->m_shotTable);
        updateTable(m_tomo->m_stationTable);
        // The grids need the means that updateTable() has just written; before that these columns
        // held sums.
        m_tomo->grid_CreateFromTables("AANS_Error", 0, 500);
        m_tomo->grid_CreateFromTables("AANS_Residual", -500, 500);
        m_tomo->grid_CreateFromTables("AANS_ResidualGS", -500, 500);
        m_tomo->grid_CreateFromTables("AANS_DirectVelocity", "AANS_DirectVelocity_Count", 500, 19000);
        // Smoothed before it is copied back, so both tables are handed the smoothed velocities and
        // not their rows' own means.
        m_tomo->grid_get("AANS_DirectVelocity")->smooth(1);
        m_tomo->grid_CopyToTable("AANS_DirectVelocity", 2000, m_tomo->m_shotTable, false);
        m_tomo->grid_CopyToTable("AANS_DirectVelocity", 2000, m_tomo->m_stationTable, false);
        timer.sec("Time to update tables, create grids", true);

        // 9. Slowness update (not applied in the evaluation pass).
        Tools_AANS::update_slowness(model, settings.percent, settings.apply);
        timer.sec("Time to update slowness", true);

        // 10. Post-processing.
        if (settings.apply)
            postProcess(settings, p, edge, timer);

        // 11.–14. Save and vertical profiles.
        std::cout << "AANS_Job_CPU::run() before save" << std::endl;
        Table::range_print(m_tomo->m_shotTable, nullptr, "AANS_Residual", "AANS_Job_CPU::run() shot ");
        Table::range_print(m_tomo->m_stationTable, nullptr, "AANS_Residual", "AANS_Job_CPU::run() station ");
        // Each pass saves to the same m_newPath, so a run that is cut short can leave the result
        // of its last saved pass.
        if (m_writer) {
            if (!saveModel())
                return;
            timer.sec("Time to saveModel", true);
            // The profile name counts passes from 0, while the status and history count from 1:
            // Iter_0 belongs to iteration 1.
            Tools_AANS::verticalProfile_Create(model, TomoJob_Base::format("H_2000_Iter_%d", p), 120, 2000.0);
        }
        std::cout << "AANS_Job_CPU::run() after all done" << std::endl;
        Table::range_print(m_tomo->m_shotTable, nullptr, "AANS_Residual", "AANS_Job_CPU::run() shot ");
        Table::range_print(m_tomo->m_stationTable, nullptr, "AANS_Residual", "AANS_Job_CPU::run() station ");
        // Without updates a further pass would only measure the same model again.
        if (m_justComputeError)
            break;
    }
    m_options->value_get("Merge_Name", "");
}

bool AANS_Job_CPU::workersFinished()
{
    // The reduction is passed along so that the answer can take in the other ranks; a rank that
    // stopped alone would be absent from the next reduction.
    return tomoSettings_workersFinished(m_workers, m_reduceSum);
}

void AANS_Job_CPU::reduceOverRanks()
{
    // Plain pointers are enough for the length of the call, as m_tomo keeps the arrays alive. The
    // lists carry no names, so ranks can match their entries only by position, and the order of
    // building matters.
    std::vector<Partial3D_Float*> arrays;
    for (const char* name : kSums)
        arrays.push_back(m_tomo->threeD_Get(name).get());
    if (m_experiment)
        for (const auto& [key, array] : m_tomo->m_decimated)
            arrays.push_back(array.get());
    std::vector<std::pair<Table*, size_t>> columns;
    // Holds only columns that are still sums or counts at this point. AANS_DirectVelocity is left
    // out because updateTable() derives it afterwards from its sum and count.
    for (const auto& table : {m_tomo->m_shotTable, m_tomo->m_stationTable})
        for (const char* name : {"AANS_DirectVelocity_Sum", "AANS_DirectVelocity_Count", "AANS_Weight", "AANS_Count",
                                 "AANS_Residual", "AANS_Error"})
            columns.emplace_back(table.get(), static_cast<size_t>(table->column_index(name, DataType::Float64)));
    // The four totals go along with the arrays, since run() computes the error and residual of the
    // pass from them.
    tomoSettings_reduce(arrays,
                        {&m_tomo->m_analysisCount, &m_tomo->m_analysisSumWeight,
                         &m_tomo->m_analysisSumWeightedResidual, &m_tomo->m_analysisSumAbsResidual},
                        columns, m_reduceSum);
}

void AANS_Job_CPU::clampSlowness()
{
    // Slowness is 1000 divided by velocity, so the limits change places: a maximum of 20000 gives
    // the lower bound 0.05 and a minimum of 2000 the upper bound 0.5.
    m_tomo->threeD_Get("Slowness")->limit(1000.0f / static_cast<float>(m_maxVelocity),
                                          1000.0f / static_cast<float>(m_minVelocity));
}

void AANS_Job_CPU::postProcess(const AANS_Job_Pass& settings, int32_t p, bool edge, ElapsedTimer& timer)
{
    AANS_Model* model = m_tomo.get();
    const int32_t n = m_iterations;
    // The methods noted by the pass before are cleared first. The last argument is true only with
    // edge stabilisation on and early in the run: for n = 12 in passes 0 to 5, for n = 6 in passes
    // 0 to 2.
    if (m_interpolate) {
        m_tomo->threeD_Get("InterpolationMethod")->clear(0.0f);
        Tools_AANS::update_InterpolateUsingGrid(model, "Slowness", "InterpolationLevel", true,
                                                p < std::min(n / 2, 6) && edge);
        timer.sec("Time to update_InterpolateUsingGrid", true);
    }
    m_tomo->setWaterVelocity();
    m_tomo->setAirSlowness(1.02f);
    if (settings.smoothHMax > 0 || settings.smoothHMin > 0)
        Tools_AANS::update_smooth_horz(model, settings.smoothHMax, settings.smoothHMin, "Slowness", "Count");
    timer.sec("Time to update_smooth_horz", true);
    // Smoothing mixes neighbouring nodes, so water and air are set again before the constraint and
    // the blend work on the slowness.
    m_tomo->setWaterVelocity();
    m_tomo->setAirSlowness(1.02f);
    if (m_shallowConstrain)
        m_tomo->constrainUsingDirectArrivals(m_shallowMaxDepth);
    // The option alone is not enough: without both the input and the weighting volume the blend is
    // skipped.
    if (m_useBlend && m_blendInput && m_blendFunction)
        m_tomo->threeD_Get("Slowness")->blend(m_blendInput, m_blendFunction);
    // Brings the result of constraint and blend back into the velocity limits, so the vertical
    // smoothing does not spread values from outside them.
    clampSlowness();
    Tools_AANS::update_SmoothV(model, "Slowness", settings.smoothVRadius, 1, settings.smoothVStrength);
    if (m_smoothV || p < std::min(n / 3, 5))
        timer.sec("Time to update_SmoothV", true);
    // Follows the vertical smoothing, which could otherwise level out the increase forced here.
    if (settings.increase) {
        Tools_AANS::update_forceIncrease(model, settings.increaseFactor, settings.increaseLayer);
        timer.sec("Time to update_forceIncrease", true);
    }
    m_tomo->setWaterVelocity();
    m_tomo->setAirSlowness(1.02f);
    // The last change to the slowness before the save, so the limits hold for what is written.
    clampSlowness();
}

bool AANS_Job_CPU::saveModel()
{
    m_tomo->threeD_serialize_list_clear();
    std::string reason;
    if (m_tomo->saveToPath(m_newPath, false, reason))
        return true;
    // The failure is reported here, so run() only has to return.
    fail(m_tomo->save_jobFailure("The AANS model " + m_newName,
                                 "The AANS model could not be saved into " + m_newPath + ": " + reason));
    return false;
}

// ---- copies, workers, picks --------------------------------------------------------------------

bool AANS_Job_CPU::prepModels()
{
    // 1.–2. Sum arrays, model and geometry sizes.
    for (const char* name : kSums)
        m_tomo->threeD_Get(name);
    // Measured after the sum arrays were fetched, so that they count as well. The added 1 rounds
    // up, 300.4 MB to 301, and keeps a small model from being sized as 0.
    const int64_t modelMB = m_tomo->memory() / (1 << 20) + 1;
    auto shotGeometry = m_tomo->m_shotTable->clone_justGeometry();
    auto stationGeometry = m_tomo->m_stationTable->clone_justGeometry();
    auto buffer = Buffer::instance(100000);
    shotGeometry->serialize(buffer);
    stationGeometry->serialize(buffer);
    // Serialised only to learn the size, which is printed below; the sizing itself goes by the
    // model.
    const int64_t geometryMB = static_cast<int64_t>(buffer->m_position) / (1 << 20) + 1;

    // 3.–7. Threads, memory, sizing.
    const int32_t threads = TomoVNSJob_CPU::threadsPerMachine(
        m_options->value_getInt32_Range("leMaxThreads", 64, 4, 256), Tools_System::maxThreads());
    m_tomo->history_add(TomoJob_Base::format("Number of threads per machine: %d", threads), false, false, false);
    const int64_t totalMB = Tools_System::megabytes();
    // Settles how many copies there are and how many workers share one; the loops below rely on
    // both numbers matching.
    const TomoVNSJob_Sizing size = sizing(threads, totalMB, modelMB);
    std::cout << "AANS_Job_CPU::prepModels() " << " geometrySizeMB " << geometryMB << " modelSizeMB " << modelMB
              << " totalMem " << totalMB << " nthreads " << threads << std::endl;
    std::cout << "AANS_Job_CPU::prepModels() " << " modelCount " << size.copies << " numThreadsPerModel "
              << size.threadsPerCopy << " totalThreads " << size.workers << std::endl;
    std::cout << "AANS_Job_CPU::prepModels() " << "  m_tomo->shotTable()->row_count() "
              << m_tomo->m_shotTable->row_count() << std::endl;
    std::cout << "AANS_Job_CPU::prepModels() " << "  m_tomo->stationTable()->row_count() "
              << m_tomo->m_stationTable->row_count() << std::endl;

    // Offsets, decimation, exclusion.
    const double minOffset = m_options->value_getDouble_Range("leMinOff", 0, 0, 20000);
    const double maxOffset = m_options->value_getDouble_Range("leMaxOff", 20000, 0, 200000);
    const int32_t decimation = m_options->value_getInt32_Range("leDecimation", 1, 1, 100);
    const double excludeMin = m_options->value_getDouble_Range("leExcludeMinOff", 0, 0, 200000);
    const double excludeMax = m_options->value_getDouble_Range("leExcludeMaxOff", 20000, 0, 200000);
    const bool exclude = m_options->value_getBool("chkExcludeOffset", false);
    const bool fast = m_options->value_getBool("chkFastSweep", false);
    m_tomo->history_add(fast ? "Fast propagation used" : "Fast propagation NOT used", false, false, false);
    m_tomo->history_add(TomoJob_Base::format("Offset range: %d to %d", static_cast<int>(minOffset + 0.5),
                                             static_cast<int>(maxOffset + 0.5)),
                        false, false, false);
    m_tomo->history_add(TomoJob_Base::format("Pick decimation: %d", decimation), false, false, false);
    if (exclude)
        m_tomo->history_add(TomoJob_Base::format("Exclude picks in range range: %d to %d",
                                                 static_cast<int>(excludeMin), static_cast<int>(excludeMax)),
                            false, false, false);

    // Copies and workers; consecutive workers share a copy for their fills, and sum into any.
    m_models.clear();
    // All copies have to exist before the first worker, because each worker is given the whole
    // list.
    for (int32_t c = 0; c < size.copies; ++c)
        m_models.push_back(m_tomo->clone(true));
    m_workers.clear();
    for (int32_t w = 0; w < size.workers; ++w) {
        auto worker = std::make_shared<AANS_Job_Model>(fast);
        worker->m_index = w;
        // Groups neighbouring workers: with 3 per copy, workers 0 to 2 take copy 0 and workers 3
        // to 5 take copy 1.
        const int32_t c = w / size.threadsPerCopy;
        Errors::ok(c < size.copies, "modelIndex", __LINE__, "AANS_Job_CPU.cpp");
        // The index is held inside the list even if the check above lets execution go on.
        worker->m_model = m_models[static_cast<size_t>(std::min(c, size.copies - 1))];
        worker->m_copies = m_models;
        // True when no other worker has this copy as its m_model.
        worker->m_homeAlone = size.threadsPerCopy == 1;
        // A worker sums into its own tables, so the threads need no lock for them; run() adds them
        // up after the threads have joined.
        worker->m_shotTable = shotGeometry->clone();
        worker->m_stationTable = stationGeometry->clone();
        worker->m_directMaxOffset = m_shallowMaxOffset;
        worker->m_experiment = m_experiment;
        worker->m_minOffset = minOffset;
        worker->m_maxOffset = maxOffset;
        worker->m_decimation = decimation;
        worker->m_excludeMinOffset = excludeMin;
        worker->m_excludeMaxOffset = excludeMax;
        worker->m_excludeOffset = exclude;
        m_workers.push_back(worker);
    }

    // Pick version and shift (stored, not applied).
    const std::string pickName = m_options->value_get("Pick_Name", "Pick_User");
    m_tomo->history_add("Pick version = " + pickName, false, false, false);
    const float shift = static_cast<float>(m_options->value_getDouble_Range("lePickShift", 0, -1000, 1000));
    m_tomo->history_add(TomoJob_Base::format("Pick shift = %f", static_cast<double>(shift)), false, false, false);
    m_tomo->m_options->value_putDouble("AnalysisPickShift", shift);

    // Extraction, one temporary table per connection.
    std::vector<std::shared_ptr<DiskTable>> tables;
    // Decimation and offset range go to the extraction as well as to the workers. The excluded
    // offsets go to the workers alone, so such picks still count in the total below.
    m_merge->disk_table_tomo(tables, "", pickName, decimation, minOffset, maxOffset,
                             {{"Pick_TomoPredicted", DataType::FloatIEEE}}, m_tomo);
    if (!m_merge->analysis_refusal().empty()) {
        fail(m_merge->analysis_refusal());
        return false;
    }
    int64_t total = 0;
    // An entry of the list can be null and then adds nothing.
    for (const auto& t : tables)
        if (t)
            total += t->m_totalRows;
    if (total < 1) {
        // A column left out at the opening is no empty one: the reason is what the user can act on.
        const std::string leftOut = m_merge->traceTables_leftOut(pickName);
        fail("No picks \"" + pickName + "\" extracted from the merge \"" + m_merge->m_name + "\""
             + (leftOut.empty() ? "" : ": " + leftOut));
        return false;
    }

    // Shares: a contiguous block of every connection's rows per worker.
    if (std::string failure; !tomoSettings_sharePicks(m_workers, tables, m_rankCount, m_rank, pickName, failure)) {
        fail("No scratch folder for the pick workers: " + failure);
        return false;
    }
    // From here each worker has its model copy, tables, limits and share of the picks, which run()
    // needs before the first pass.
    return true;
}

} // namespace Velmora
