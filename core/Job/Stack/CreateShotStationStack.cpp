/*
 * Stacks the traces of a merge per shot and per station, one stack manager per refractor branch,
 * by splitting the primary-sort rows over parallel workers. The job object checks names, project
 * and model, then creates the target managers in the model's folder and one worker of the same
 * class per thread, each with its own clones and in-memory managers. Workers read, process and
 * flatten their gathers and append them to their own managers. Only after the threads have run are
 * these sums merged into the job's managers, and saving comes last, if nothing has failed.
 */
#include "Job/Stack/CreateShotStationStack.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Job/WorkerSequence.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Stack/ShotStationStackManager.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"

#include <iostream>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Job/Stack/createstack";

int32_t validBranches(const std::shared_ptr<Model_DT>& model)
{
    return model && model->m_branch ? model->m_branch->maxValidBranch() : 0;
}

std::string managerName(const std::shared_ptr<DataStore>& options, int32_t branch)
{
    return options->value_get("leName", "Stackname") + "_branch_" + std::to_string(branch);
}

} // namespace

CreateShotStationStack::CreateShotStationStack(bool flag)
    : Job_Base(flag)
{
}

int64_t CreateShotStationStack::blockSize(int64_t rows, int32_t workers)
{
    // The added 1 makes workers * block exceed the row count, so no remainder row is lost. With
    // 100 rows and 4 workers the block is 26, the starts are 0, 26, 52 and 78, and the last worker
    // gets 22 rows. With 8 rows the block is 3 and the fourth worker starts at 9, past the end,
    // and does nothing.
    return rows / std::max(1, workers) + 1;
}

// Reads CurrentTree and CurrentModel, so both must be set first. The job and its workers both
// build their managers here from equal options and cloned models, which gives them matching branch
// keys and time ranges for the later merge.
void CreateShotStationStack::prepareStackManagers(const std::string& folder)
{
    m_managers.clear();
    const float minTime = static_cast<float>(CurrentTree->value_getDouble_Range("leMinTime", 0.0, -4000.0, 0.0));
    const float maxTime = static_cast<float>(CurrentTree->value_getDouble_Range("leMaxTime", 0.0, 0.0, 4000.0));
    const float digi = static_cast<float>(CurrentTree->value_getDouble_Range("leDigi", 4.0, 2.0, 8.0));
    // Branch numbers start at 1. A null model counts as 0 branches, so the body never dereferences
    // it.
    for (int32_t b = 1; b <= validBranches(CurrentModel); ++b)
        m_managers[b] = std::make_shared<ShotStationStackManager>(CurrentModel->m_shotTable, CurrentModel->m_stationTable,
                                                                  folder, managerName(CurrentTree, b), minTime, maxTime,
                                                                  digi, b);
}

void CreateShotStationStack::run()
{
    ElapsedTimer timer;
    status_SetMap("JobName", "Shot/Station Stacks");
    status_Current("Scanning files");
    const std::string modelName = m_options->value_get("ModelName_DelayTime", "");
    // Branch 1 stands in for all branches, since the names differ only in the trailing number.
    if (!QuandorFileSystem::name_valid(managerName(m_options, 1))) {
        status_Fail("bad stack name: " + managerName(m_options, 1));
        return;
    }
    CurrentProject = merge_fromOptions(m_options, [this](const std::string& reason) { status_Fail(reason); });
    if (!CurrentProject)
        return;
    // An invalid or unknown name leaves CurrentModel unset, and the null test below turns that
    // into a failed status.
    if (QuandorFileSystem::name_valid(modelName) && CurrentProject->delayTime_exists(modelName))
        CurrentModel = CurrentProject->delayTime(modelName, false);
    // run_merge and prepareStackManagers read their options through CurrentTree, so it has to
    // point at the job's options before they are called.
    CurrentTree = m_options;
    Errors::ok(CurrentModel != nullptr, "CurrentModel.get() != nullptr", 153, kSource);
    if (!CurrentModel) {
        status_Fail("delay-time model cannot be opened: " + modelName + withReason(CurrentProject->model_refusal()));
        return;
    }
    if (validBranches(CurrentModel) < 1) {
        status_Fail("delay-time model " + modelName + " has no valid refractor branch: no stacks");
        return;
    }
    // run_merge returns nothing and reports trouble through the status alone, hence the test
    // before anything is saved.
    run_merge();
    if (status_IsFailed())
        return;
    for (auto& [branch, manager] : m_managers)
        manager->save();
    status_SetMap("Result", "Success");
    std::cout << "SHOT STATION STACK TIME sec = " << timer.time_sec() << std::endl;
}

void CreateShotStationStack::run_merge()
{
    const std::string folder = CurrentModel->path_sub("ShotStationStacks");
    if (folder.empty()) {
        status_Fail("the model has no folder for its stacks");
        return;
    }
    prepareStackManagers(folder);
    const int32_t count = CurrentTree->value_getInt32_Range("leThreads", 4, 2, 32);
    // The table chosen here sets what one row means, a station gather or a shot gather. Its name
    // later supplies both the ID column and the sort order for reading.
    const bool byStation = CurrentProject->m_orderPrimary == "Station";
    auto table = byStation ? CurrentProject->geometry_Station() : CurrentProject->geometry_Shot();
    const int64_t block = blockSize(static_cast<int64_t>(table->row_count()), count);
    const bool hasStream = CurrentTree->buffer_exists("Stream");
    auto stream = hasStream ? CurrentTree->buffer_get("Stream") : nullptr;
    const std::string name = CurrentTree->value_get("Merge_Name", "");
    const std::string root = CurrentTree->value_get("QuandorPath", "");

    std::vector<std::unique_ptr<CreateShotStationStack>> workers;
    for (int32_t i = 0; i < count; ++i) {
        auto worker = std::make_unique<CreateShotStationStack>(false);
        worker->m_table = table->clone_justGeometry();
        // Blocks are contiguous and do not overlap, so no gather is summed twice.
        worker->m_firstRow = i * block;
        worker->m_blockSize = block;
        worker->m_tableRows = static_cast<int64_t>(worker->m_table->row_count());
        worker->m_index = i;
        // A raw pointer is enough because the workers are local to this call and end before the
        // job object does.
        worker->m_parent = this;
        worker->CurrentProject = Program_Merge::instance(name, root);
        worker->CurrentTree = CurrentTree->clone();
        worker->m_options = worker->CurrentTree;
        worker->CurrentModel = CurrentModel->clone();
        worker->m_shared = std::make_shared<StreamSharedData>();
        worker->m_shared->m_merge = worker->CurrentProject;
        worker->m_sequence = workerSequence(worker->m_shared, stream, true);
        workers.push_back(std::move(worker));
    }
    status_Current("Threaded stacking");
    // The merge below reads the workers' managers without a lock, so it depends on this call
    // returning only when every worker has ended.
    BoundedRunner::run(count, count, [&](int32_t k) { workers[static_cast<size_t>(k)]->run_thread(); });
    status_Current("Merge stacks");
    for (const auto& worker : workers)
        for (auto& [branch, manager] : m_managers) {
            auto it = worker->m_managers.find(branch);
            Errors::ok(it != worker->m_managers.end(), "No map", 232, kSource);
            if (it != worker->m_managers.end())
                manager->merge_childStack(it->second);
        }
}

void CreateShotStationStack::run_thread()
{
    // A worker that leaves here has no managers, which the lookup by branch in run_merge would
    // notice.
    if (!CurrentProject || !CurrentModel || !m_table)
        return;
    m_table->prepMapID();
    const auto idColumn = static_cast<size_t>(m_table->column_index(m_table->name() + "ID", DataType::Int64));
    const std::string order = m_table->name();
    // The empty folder keeps this worker's sums in memory; only the job's own managers belong to
    // the model's folder.
    prepareStackManagers("");
    auto branch = CurrentModel->m_branch;
    auto gather = Gather::instance();
    m_timeRead = m_timeProcess = m_timeStack = m_traceCount = 0;
    ElapsedTimer timer;
    // Two limits apply: the block length, and the table end, which cuts the last block short.
    for (int64_t done = 0, r = m_firstRow; done < m_blockSize && r < m_tableRows; ++done, ++r) {
        // Worker 0 alone reports, and its share of its own block stands for the whole job. With a
        // block of 26 it reports 0, about 38 and about 77 percent.
        if (done % 10 == 0 && m_index == 0) {
            if (m_parent)
                m_parent->status_Percent(static_cast<double>(done) * 100.0 / static_cast<double>(m_blockSize));
            std::cout << "CreateShotStationStack::run_thread() " << " row " << r << " GatherCount " << m_blockSize
                      << " TotalTime_Read " << m_timeRead / 1000 << " TotalTime_Process " << m_timeProcess / 1000
                      << " TotalTime_Stack " << m_timeStack / 1000 << " TotalTraces " << m_traceCount << std::endl;
        }
        // The result is dropped so that the progress output above is not counted as reading time.
        timer.time_micro(true);
        const int64_t id = m_table->getInt64(static_cast<size_t>(r), idColumn);
        // One gather object serves all rows, so the previous row's traces must go first.
        gather->clearTraces();
        CurrentProject->gather(gather, static_cast<long>(id), true, order);
        m_timeRead += timer.time_micro(true);

        CurrentModel->m_shotTable->updateGather(gather, true, true, false);
        CurrentModel->m_stationTable->updateGather(gather, true, true, false);
        // The branch must be set before the filter that tests it. The range from 0.5 takes in
        // branch 1 and up but not 0, which has no manager.
        branch->setBranch(gather);
        gather->filter("Trace", "Branch", 0.5, 100);
        auto processed = m_sequence->processGather(gather);
        m_traceCount += processed->traceCount();
        // Order matters from here: the prediction is written to the header PredictedDelayTime, and
        // the shift then reads it. The factor -1.0 turns a prediction of 850 into a shift of -850,
        // which flattens the first breaks.
        Tools_Gather::computeOffsetAndAzimuth(processed, false);
        CurrentModel->gather_predict_time(processed, "PredictedDelayTime", true, true, true, true, 2, 2);
        Tools_Gather::applyTimeShift(processed, "Trace", "PredictedDelayTime", -1.0);
        processed->polarity_prep_traces();
        m_timeProcess += timer.time_micro(true);

        // Each manager receives the same processed gather, together with its own branch number.
        for (auto& [b, manager] : m_managers)
            manager->append(processed, b);
        m_timeStack += timer.time_micro(true);
    }
}

} // namespace Velmora
