#pragma once

// One job run in this process as the runner runs it (execute with the options), with its
// printed lines, its datagrams and the last status it sent.

#include "Job/Job_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

struct JobRun {
    std::string result;
    std::vector<std::string> comments;
    std::vector<std::shared_ptr<Velmora::DataStore>> events;
    Captured out;

    std::vector<std::shared_ptr<Velmora::DataStore>> ofType(const std::string& type) const
    {
        return eventsOfType(events, type);
    }
    // "Percent" of every job update, in order.
    std::vector<std::string> percents() const
    {
        std::vector<std::string> list;
        for (const auto& e : ofType("Event_JobUpdate"))
            list.push_back(e->tree_get("JobData")->value_get("Percent", ""));
        return list;
    }
    bool commented(const std::string& part) const
    {
        for (const std::string& c : comments)
            if (c.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// The job is made by make, run with execute(options) and destroyed before the datagrams are read;
// inspect sees it after the run.
template <class T>
JobRun runHere(const std::shared_ptr<Velmora::DataStore>& options, const std::function<void(T&)>& inspect = nullptr)
{
    EventReader reader;
    EXPECT_TRUE(reader.m_bound);
    JobRun run;
    run.out = capture([&] {
        T job(true);
        job.execute(options);
        run.result = job.status_Get("Result");
        if (inspect)
            inspect(job);
    });
    run.events = decodeEvents(reader.drain());
    if (!run.events.empty() && run.events.back())
        run.comments = run.events.back()->tree_get("JobData")->list_get("Comments");
    return run;
}

// The merge of that name, opened quietly; null when it does not open.
inline std::shared_ptr<Velmora::Program_Merge> openMerge(const std::string& name, const std::string& root)
{
    std::shared_ptr<Velmora::Program_Merge> merge;
    capture([&] { merge = Velmora::Program_Merge::instance(name, root); });
    return merge;
}

// A dataset folder's "information" store; null when it is missing or damaged.
inline std::shared_ptr<Velmora::DataStore> information(const std::filesystem::path& dataset)
{
    bool damaged = false;
    return Velmora::QuandorFileSystem::singleton().dataStore_readChecked((dataset / "information").string(), damaged);
}

} // namespace QuandorTest
