/*
 * Produces stacks for the profiles of a collection by dealing them out to parallel
 * ProfileStack_Thread workers. Names, merge, collection folder, velocity analysis and processing
 * sequence are checked first, and the first failure ends the job before a worker exists. The
 * export tables are built next, because each worker takes clones of the merge's tables. Workers
 * that received no profile are never started.
 */
#include "Job/Stack/GenerateProfileStacks.h"

#include "Job/Stack/ProfileStack_Thread.h"
#include "Job/WorkerSequence.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Velocity/VelocityManager.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

namespace Velmora {

GenerateProfileStacks::GenerateProfileStacks(bool flag)
    : Job_Base(flag)
{
}

int GenerateProfileStacks::workerCount()
{
    // Leaves one of the system's threads free, but never goes below one worker: 8 gives 7, and 1
    // gives 1.
    return std::max(1, Tools_System::maxThreads() - 1);
}

// Deals round-robin, so list lengths differ by at most one: 5 profiles over 3 workers give the
// positions 0 and 3, 1 and 4, and 2. A worker count below 1 still yields one list, which keeps the
// modulo from dividing by zero.
std::vector<std::vector<std::string>> GenerateProfileStacks::deal(const std::vector<std::string>& profiles, int workers)
{
    std::vector<std::vector<std::string>> lists(static_cast<size_t>(std::max(1, workers)));
    size_t cursor = 0;
    for (const std::string& name : profiles) {
        lists[cursor].push_back(name);
        cursor = (cursor + 1) % lists.size();
    }
    return lists;
}

void GenerateProfileStacks::run()
{
    m_options->printContents("GenerateProfileStacks::run() ", true);
    const std::string collection = m_options->value_get("ProfileCollectionName", "");
    status_SetMap("JobName", "Generate stacks");
    status_SetMap("ProfileCollectionName", collection);
    status_SetMap("Merge_Name", m_options->value_get("Merge_Name", ""));
    status_Current("Scanning input");
    const std::string prefix = m_options->value_get("leName", "prefix");
    if (!QuandorFileSystem::name_valid(collection)) {
        status_Fail("bad profile collection name: " + collection);
        return;
    }
    // The prefix is tested inside a complete stack name, with NOSTATICS as the sample, since it is
    // the composed name that has to be valid.
    if (!QuandorFileSystem::name_valid(ProfileStack_Thread::stackName(prefix, "NOSTATICS"))) {
        status_Fail("bad stack name prefix: " + prefix);
        return;
    }
    auto merge = merge_fromOptions(m_options, [this](const std::string& reason) { status_Fail(reason); });
    if (!merge)
        return;
    auto& fs = QuandorFileSystem::singleton();
    const std::string collectionPath = merge->path_ProfileCollections() + "/" + collection;
    if (!fs.path_exists(collectionPath)) {
        std::cout << "GenerateProfileStacks::run() ERROR proCollPath " << collectionPath << std::endl;
        status_Fail("profile collection missing: " + collectionPath);
        return;
    }
    const double minOffset = m_options->value_getDouble_Range("leMinOff", 0.0, 0.0, 100000.0);
    const double maxOffset = m_options->value_getDouble_Range("leMaxOff", 20000.0, 0.0, 100000.0);
    const std::string velocityName = m_options->value_get("Velocity", "");
    auto velocity = merge->velocity_get(velocityName);
    if (!velocity) {
        status_Fail("velocity analysis cannot be opened: " + velocityName);
        return;
    }
    const std::string picksPath = velocity->m_picksPath;
    std::cout << "GenerateProfileStacks::run() velPickFileName " << picksPath << std::endl;

    // Must come before the worker loop, which reads the merge's temporary tables and statics
    // descriptions.
    merge->statics_BuildExportTables();
    auto shared = std::make_shared<StreamSharedData>();
    shared->m_merge = merge;
    // A sequence that does not read whole would stack with part of the user's processing.
    const bool hasStream = m_options->buffer_exists("Stream");
    // Each call builds a new sequence, so workers do not share one, though all of them refer to
    // the same shared data and merge. The first call below serves only to test that the stream can
    // be read.
    auto sequenceOf = [&] { return workerSequence(shared, hasStream ? m_options->buffer_get("Stream") : nullptr, false); };
    if (hasStream && !sequenceOf()->readOk()) {
        status_Fail("the processing sequence \"Stream\" cannot be read");
        return;
    }

    const int count = workerCount();
    std::cout << "GenerateProfileStacks::run() numThreads " << count << std::endl;
    std::vector<std::string> profiles;
    // A subfolder counts as a profile only if it holds bins.data. If none does, the lists stay
    // empty and the job ends without starting a worker.
    for (const std::string& sub : fs.subdirs(collectionPath))
        if (fs.file_exists(collectionPath + "/" + sub + "/bins.data"))
            profiles.push_back(sub);
    const auto lists = deal(profiles, count);
    for (size_t w = 0; w < lists.size(); ++w)
        for (const std::string& name : lists[w])
            std::cout << "GenerateProfileStacks::run()  " << " indexThread " << w << " binFileName "
                      << collectionPath + "/" + name + "/bins.data" << std::endl;
    // The remainder is the position where the dealing stopped: 5 profiles over 3 lists print 2.
    std::cout << "GenerateProfileStacks::run() indexThread " << profiles.size() % lists.size() << std::endl;

    std::vector<std::unique_ptr<ProfileStack_Thread>> workers;
    for (int w = 0; w < count; ++w) {
        auto worker = std::make_unique<ProfileStack_Thread>();
        worker->m_index = w;
        worker->m_collectionPath = collectionPath;
        worker->m_prefix = prefix;
        worker->m_picksPath = picksPath;
        worker->m_sequence = sequenceOf();
        worker->m_minOffset = minOffset;
        worker->m_maxOffset = maxOffset;
        // Every worker gets its own clone, so no table is shared between threads. The geometry
        // table steps in when the merge has no temporary one; the station table follows the same
        // rule.
        worker->m_shotTable = merge->m_tempShotTable ? merge->m_tempShotTable->clone() : merge->geometry_Shot()->clone();
        worker->m_stationTable =
            merge->m_tempStationTable ? merge->m_tempStationTable->clone() : merge->geometry_Station()->clone();
        worker->m_legend = merge->m_staticsDescriptions;
        worker->m_profiles = lists[static_cast<size_t>(w)];
        workers.push_back(std::move(worker));
    }
    // Every worker with profiles on a thread of its own; the starts are spread 40 ms apart.
    std::vector<ProfileStack_Thread*> busy;
    // These are borrowed pointers; the workers vector keeps ownership and outlives the run. With 3
    // profiles and 7 workers, 3 entries remain.
    for (auto& worker : workers)
        if (!worker->m_profiles.empty())
            busy.push_back(worker.get());
    const auto started = static_cast<int32_t>(busy.size());
    // Task count and thread count are equal, so no worker waits for another to finish.
    BoundedRunner::run(started, started, [&](int32_t k) {
        // The wait happens inside the worker's own task and grows with its index: the first starts
        // at once, the fourth after 120 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(40) * k);
        busy[static_cast<size_t>(k)]->run();
    });
}

} // namespace Velmora
