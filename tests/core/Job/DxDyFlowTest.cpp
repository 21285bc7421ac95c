// The dx/dy flow job: the division of the sort's x-index range, and its set-up on a sort made by
// the dx/dy sort job, launched as a window launches it.

#include "Job/DxDyFlow.h"
#include "Job/DxDySort.h"
#include "Shared/Base/DataStore.h"

#include "JobMergeFixture.h"
#include "JobRunHere.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(DxDyFlow, PlanDividesTheColumns)
{
    using Shares = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(DxDyFlow::plan(0, 9, 4), (Shares{{0, 3}, {3, 3}, {6, 3}, {9, 3}}));
    EXPECT_EQ(DxDyFlow::plan(0, 7, 4), (Shares{{0, 2}, {2, 2}, {4, 2}, {6, 2}}));
    EXPECT_EQ(DxDyFlow::plan(-3, -1, 1), (Shares{{-3, 3}}));
    EXPECT_TRUE(DxDyFlow::plan(0, -1, 4).empty());
}

TEST(DxDyFlow, RunsOnASortAsAWindowLaunchesIt)
{
    JobMerge f(3, 4, 10);
    auto sort = DataStore::instance();
    sort->value_put("Merge_Name", "M");
    sort->value_put("QuandorPath", f.root);
    ASSERT_EQ(runHere<DxDySort>(sort).result, "");

    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto o = DataStore::instance();
    o->value_put("ClassName", "DxDyFlow");
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", f.root);
    o->value_put("SortName", "Offset_20000_BinSize_100");
    o->value_put("SortPath", f.root + "/Datasets/A/DX_DY_Sorts/binsize_100____offset_20000");
    o->value_putInt32("ThreadCount", 4);
    const RunnerResult run = runRunner(o, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    const auto types = eventTypes(run.events);
    std::vector<std::string> expected(7, "Event_JobUpdate");
    expected.push_back("Event_JobFinished");
    expected.push_back("Event_JobUpdate");
    EXPECT_EQ(types, expected) << run.out;
    ASSERT_FALSE(run.events.empty());
    EXPECT_NE(run.events.back()->tree_get("JobData")->value_get("Result", ""), "Failed");
    // A merge without moveout trends adds no "Trend".
    EXPECT_FALSE(run.events[7]->buffer_exists("Trend"));

    // "ThreadCount" 200 gives 128 workers, each with its last word.
    auto many = o->clone();
    many->value_putInt32("ThreadCount", 200);
    const JobRun crowded = runHere<DxDyFlow>(many);
    EXPECT_EQ(crowded.result, "") << crowded.out.out;
    EXPECT_EQ(crowded.ofType("Event_JobUpdate").size(), 3u + 128u + 1u);

    // A folder without a sort description: failed, no worker.
    auto missing = o->clone();
    missing->value_put("SortPath", f.root + "/nowhere");
    missing->value_putInt32("ThreadCount", 200);
    const JobRun refused = runHere<DxDyFlow>(missing);
    EXPECT_EQ(refused.result, "Failed");
    EXPECT_EQ(refused.ofType("Event_JobUpdate").size(), 4u) << refused.out.out;
}
