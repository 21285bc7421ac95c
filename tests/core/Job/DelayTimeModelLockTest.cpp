// The three delay-time analyses on a disk that offers no locks, run by the job runner as a window
// starts them: the model's folder cannot be locked for its save, so each run ends "Failed" before
// its first pass, with the lock's own reason in its comment and its summary file, no error report,
// and the model folder as it was.

#include "Job/Job_Launch.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The summary files of a class in the month's job files folder.
std::set<std::string> summaries(const std::string& className)
{
    std::set<std::string> found;
    const std::string folder = QuandorAppData::singleton().path_JobFiles_Current();
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(className + "_", 0) == 0 && e.path().extension() == ".txt")
            found.insert(e.path().string());
    }
    return found;
}

} // namespace

TEST(DelayTimeModelLock, OnADiskWithoutLocksEachAnalysisSaysSoBeforeItSolves)
{
    for (const char* className : {"DelayTimeJob_BigData", "DelayTimeJob", "DelayTimeJob_Grid"}) {
        SCOPED_TRACE(className);
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        const std::string modelPath = f.modelPath();
        f.model.reset();
        const auto before = folderFiles(modelPath);
        auto options = f.options();
        options->value_put("ClassName", className);
        QuandorAppData::singleton().executionData_Save(options);
        const auto earlier = summaries(className);
        EventReader reader;
        reader.drain();
        int status = 0;
        Captured out;
        {
            const FailingLockCall noLocks(ENOLCK);
            out = capture([&] {
                Job_Launch launch;
                status = launch.exitStatus();
            });
        }
        const std::string reason = "The delay time model \"" + f.modelName +
                                   "\" cannot be saved, so the analysis did not run: could not lock the folder " +
                                   modelPath + ": its disk offers no locks (" + std::strerror(ENOLCK) + ")";
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out.reports, 0) << out.out.substr(0, 3000);

        // The window hears the reason, and no pass began.
        const auto events = decodeEvents(reader.drain());
        const auto finished = eventsOfType(events, "Event_JobFinished");
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0]->tree_get("JobData")->value_get("Result", ""), "Failed");
        const auto updates = eventsOfType(events, "Event_JobUpdate");
        ASSERT_FALSE(updates.empty());
        const auto comments = updates.back()->tree_get("JobData")->list_get("Comments");
        ASSERT_FALSE(comments.empty());
        EXPECT_EQ(comments.back(), reason);
        std::vector<std::string> steps;
        for (const auto& u : updates)
            steps.push_back(u->tree_get("JobData")->value_get("Current", ""));
        EXPECT_NE(std::find(steps.begin(), steps.end(), "Prepare picks"), steps.end());
        for (const std::string& step : steps)
            EXPECT_NE(step.rfind("Compute", 0), 0u) << step;

        // And the summary file keeps it.
        std::set<std::string> written;
        for (const std::string& s : summaries(className))
            if (!earlier.count(s))
                written.insert(s);
        ASSERT_EQ(written.size(), 1u);
        const auto lines = fileLines(*written.begin());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Comment: " + reason), lines.end());

        EXPECT_TRUE(folderFiles(modelPath) == before);
    }
}
