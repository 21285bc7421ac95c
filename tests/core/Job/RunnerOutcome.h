#pragma once

// How a runner launch ended, as a window reads it from the datagrams: the options of the
// finished event (with "Result" when the job set one) and the comments of the last status.

#include "Shared/Base/DataStore.h"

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
