#pragma once

// How a runner launch ended, as a window reads it from the datagrams: the options of the
// finished event (with "Result" when the job set one) and the comments of the last status.

#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"

#include "JobTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

struct RunnerOutcome {
    bool finished = false;
    std::string result;
    std::vector<std::string> comments;
};

#ifdef QUANDOR_RUNNER
// A launch while a fixture has pointed this process at a data root of its own: the runner reads
// its execution data from the data root it starts with, `home`.
inline RunnerResult runRunnerFrom(const std::string& home, const std::shared_ptr<Velmora::DataStore>& options,
                                  EventReader& reader)
{
    auto& appData = Velmora::QuandorAppData::singleton();
    const std::string current = appData.m_quandorPath;
    capture([&] { appData.path_SetQuandorData(home); });
    RunnerResult run = runRunner(options, reader);
    capture([&] { appData.path_SetQuandorData(current); });
    return run;
}
#endif

inline RunnerOutcome outcome(const RunnerResult& run)
{
    RunnerOutcome o;
    for (const auto& e : run.events) {
        if (!e)
            continue;
        auto data = e->tree_get("JobData");
        if (e->value_get("Event_Type", "") == "Event_JobFinished") {
            o.finished = true;
            o.result = data->value_get("Result", "");
        } else {
            o.comments = data->list_get("Comments");
        }
    }
    return o;
}

} // namespace QuandorTest
