#pragma once

// One launch of a job class in this process as the runner makes it (Job_Launch on the execution
// data saved before), for the tests of a launch that is to fail: its exit status and printed
// lines, what the window hears of the failure, and what the summary file it wrote keeps.

#include "Job/Job_Launch.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QuandorTest {

// The summary files of a class in the month's job files folder.
inline std::set<std::string> jobSummaries(const std::string& className)
{
    std::set<std::string> found;
    const std::string folder = Velmora::QuandorAppData::singleton().path_JobFiles_Current();
    if (!std::filesystem::exists(folder))
        return found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(className + "_", 0) == 0 && e.path().extension() == ".txt")
            found.insert(e.path().string());
    }
    return found;
}

class FailedLaunch {
public:
    // Made before the launch: the summary files and datagrams already there are not the launch's.
    explicit FailedLaunch(std::string className)
        : m_className(std::move(className))
        , m_earlier(jobSummaries(m_className))
    {
        m_reader.drain();
    }

    void run()
    {
        out = capture([&] {
            Velmora::Job_Launch launch;
            status = launch.exitStatus();
        });
        events = decodeEvents(m_reader.drain());
    }

    // The launch's one finished event says "Failed"; comments are those of its last job update.
    void expectFailed(std::vector<std::string>& comments) const
    {
        const auto finished = eventsOfType(events, "Event_JobFinished");
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0]->tree_get("JobData")->value_get("Result", ""), "Failed");
        const auto updates = eventsOfType(events, "Event_JobUpdate");
        ASSERT_FALSE(updates.empty());
        comments = updates.back()->tree_get("JobData")->list_get("Comments");
    }

    // The one summary file of the class that the launch wrote keeps the comment.
    void expectSummaryKeeps(const std::string& comment) const
    {
        std::set<std::string> written;
        for (const std::string& s : jobSummaries(m_className))
            if (!m_earlier.count(s))
                written.insert(s);
        ASSERT_EQ(written.size(), 1u);
        const auto lines = fileLines(*written.begin());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Comment: " + comment), lines.end());
    }

    int status = 0;
    Captured out;
    std::vector<std::shared_ptr<Velmora::DataStore>> events;

private:
    std::string m_className;
    std::set<std::string> m_earlier;
    EventReader m_reader;
};

} // namespace QuandorTest
