// The three delay-time analyses on a disk that offers no locks, run by the job runner as a window
// starts them: the model's folder cannot be locked for its save, so each run ends "Failed" before
// its first pass, with the lock's own reason in its comment and its summary file, no error report,
// and the model folder as it was.

#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"

#include "FailedLaunch.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "JobTestSupport.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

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
        FailedLaunch launch(className);
        {
            const FailingLockCall noLocks(ENOLCK);
            launch.run();
        }
        const std::string reason = "The delay time model \"" + f.modelName +
                                   "\" cannot be saved, so the analysis did not run: could not lock the folder " +
                                   modelPath + ": its disk offers no locks (" + std::strerror(ENOLCK) + ")";
        EXPECT_EQ(launch.status, 1);
        EXPECT_EQ(launch.out.reports, 0) << launch.out.out.substr(0, 3000);

        // The window hears the reason, and no pass began.
        std::vector<std::string> comments;
        ASSERT_NO_FATAL_FAILURE(launch.expectFailed(comments));
        ASSERT_FALSE(comments.empty());
        EXPECT_EQ(comments.back(), reason);
        std::vector<std::string> steps;
        for (const auto& u : eventsOfType(launch.events, "Event_JobUpdate"))
            steps.push_back(u->tree_get("JobData")->value_get("Current", ""));
        EXPECT_NE(std::find(steps.begin(), steps.end(), "Prepare picks"), steps.end());
        for (const std::string& step : steps)
            EXPECT_NE(step.rfind("Compute", 0), 0u) << step;

        // And the summary file keeps it.
        ASSERT_NO_FATAL_FAILURE(launch.expectSummaryKeeps(reason));

        EXPECT_TRUE(folderFiles(modelPath) == before);
    }
}
