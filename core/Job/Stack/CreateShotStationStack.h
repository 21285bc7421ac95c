#pragma once

// The job registered as "CreateShotStationStack": every trace of a merge, on its refractor branch
// of a delay-time model, processed, flattened on the model's predicted first break and summed
// per shot and per station into one stack manager per branch ("<leName>_branch_<b>" under the
// model's "ShotStationStacks"). The primary-sort rows are cut into contiguous blocks, one per
// worker (a job object of this class on its own thread with its own merge, model and sequence);
// the workers' sums are added into the job's managers and saved. A missing model, or one
// without a valid branch, ends "Failed" with no manager folder.

#include "Job/Job_Base.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class Model_DT;
class Program_Merge;
class ShotStationStackManager;
class StreamItemSequence;
class StreamSharedData;
class Table;

class CreateShotStationStack : public Job_Base {
public:
    explicit CreateShotStationStack(bool flag = true);
    void run() override;
    std::string processDescription() override { return "Create shot/station stacks"; }

    void run_merge();
    void run_thread();
    // One manager per valid branch from the options and this object's model; in folder (the
    // model's stack folder) or in memory when folder is empty.
    void prepareStackManagers(const std::string& folder);

    // Rows per worker: trunc(rows / workers) + 1.
    static int64_t blockSize(int64_t rows, int32_t workers);

    std::shared_ptr<Model_DT> CurrentModel;
    std::shared_ptr<Program_Merge> CurrentProject;
    std::shared_ptr<DataStore> CurrentTree;
    int32_t m_index = 0;
    Job_Base* m_parent = nullptr;
    std::shared_ptr<StreamSharedData> m_shared;
    std::shared_ptr<StreamItemSequence> m_sequence;
    std::map<int32_t, std::shared_ptr<ShotStationStackManager>> m_managers;
    int64_t m_timeRead = 0;
    int64_t m_timeProcess = 0;
    int64_t m_timeStack = 0;
    int64_t m_traceCount = 0;
    int64_t m_firstRow = 0;
    int64_t m_blockSize = 0;
    int64_t m_tableRows = 0;
    std::shared_ptr<Table> m_table;
};

} // namespace Velmora
