/*
 * Runs the synthetic pick jobs for VNS and AANS models on a fixture merge and checks which stored
 * picks they change. The tests take a map of picks by shot and station ID, send options through
 * the runner and take the map again. The map is read through a newly opened merge, so it shows
 * what the job left on disk and not what the fixture's merge object holds. Traces the model can
 * predict get new times, while traces outside the model and killed shots keep their picks. Runs
 * that fail must leave the picks as they were.
 */
#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

using namespace Velmora;
using namespace QuandorTest;

#ifdef QUANDOR_RUNNER
namespace {

// The model name is not checked here, so tests can pass one that does not exist. The refusal test
// also turns these options into an AANS run by replacing the class name.
std::shared_ptr<DataStore> syntheticOptions(const VnsJobFixture& f, const std::string& model)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "TomoVNSJob_SyntheticPick");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("ModelName_VNS", model);
    return o;
}

// Every (shot ID, station ID) pick of the merge as it is on disk now, gathers in the merge's order.
std::map<std::pair<int64_t, int64_t>, double> picksOnDisk(const VnsJobFixture& f)
{
    std::map<std::pair<int64_t, int64_t>, double> picks;
    capture([&] {
        auto merge = std::make_shared<Program_Merge>(f.merge->mergeName, f.merge->root);
        const std::string sort = merge->m_orderPrimary;
        // The merge's primary order decides which table lists the gathers; anything but "Station"
        // falls to the shots. The same word builds the ID column name, so "Station" reads
        // "StationID".
        auto rows = sort == "Station" ? merge->geometry_Station() : merge->geometry_Shot();
        const auto id = static_cast<size_t>(rows->column_index(sort + "ID", DataType::Int32));
        for (size_t r = 0; r < rows->row_count(); ++r) {
            auto g = Gather::instance();
            merge->gather(g, static_cast<long>(rows->getInt64(r, id)), false, sort);
            auto& d = *g->m_dictionary;
            // Header positions are looked up anew for each gather, from that gather's own
            // dictionary.
            const int32_t s = d.index("Shot", "ShotID", DataType::Int64), st = d.index("Station", "StationID", DataType::Int64);
            const int32_t p = d.index("Trace", "Pick_User", DataType::Float64);
            for (int t = 0; t < g->traceCount(); ++t) {
                auto trace = g->getTrace(t, false);
                // A pair met twice would keep the last pick, so the map's size counts distinct
                // pairs and not traces.
                picks[{trace->getHeader_Int64(s), trace->getHeader_Int64(st)}] = trace->getHeader_Double(p);
            }
        }
    });
    return picks;
}

// Gathers the comments of all events in the order they arrived.
std::vector<std::string> comments(const RunnerResult& r)
{
    std::vector<std::string> all;
    for (const auto& e : r.events)
        if (auto data = e ? e->tree_get("JobData") : nullptr)
            for (const auto& c : data->list_get("Comments"))
                all.push_back(c);
    return all;
}

// A single event with Result "Failed" is enough, wherever it stands among the events.
bool endedFailed(const RunnerResult& r)
{
    for (const auto& e : r.events)
        if (auto data = e ? e->tree_get("JobData") : nullptr)
            if (data->value_get("Result", "") == "Failed")
                return true;
    return false;
}

} // namespace

TEST(TomoVNSJobSyntheticPick, PredictedPicksRoundTripAndUncoveredTracesKeepTheirPicks)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    // A model covering only the south-west part of the survey.
    f.createModel("small", 1.0, 20, 24);
    // Taken after the small model is made, so a later difference comes from the job alone.
    const auto before = picksOnDisk(f);
    ASSERT_GT(before.size(), 1000u);

    EventReader reader;
    RunnerResult r = f.run(syntheticOptions(f, "small"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("TomoVNSJob_SyntheticPick::run() 0  "), std::string::npos);
    // The two blanks after the number keep 10 from matching 100.
    EXPECT_NE(r.out.find("TomoVNSJob_SyntheticPick::run() 10  "), std::string::npos);
    const auto small = picksOnDisk(f);
    ASSERT_EQ(small.size(), before.size());
    int kept = 0, changed = 0;
    for (const auto& [key, pick] : small) {
        EXPECT_GT(pick, 0) << key.first << " " << key.second;
        // Exact comparison is intended: a trace the model does not cover must not be rewritten,
        // not even with a rounded copy of its own pick.
        if (pick == before.at(key))
            ++kept;
        else {
            ++changed;
            EXPECT_NEAR(pick, before.at(key), 10) << key.first << " " << key.second;
        }
    }
    // Both counts must be large, since the model covers only part of the survey; a job that
    // changed all picks or none would fail.
    EXPECT_GT(kept, 100);
    EXPECT_GT(changed, 100);
    // The report of zero traces without a predicted time must be absent here, because some traces
    // do lie outside the model.
    EXPECT_EQ(r.out.find("traces without a predicted time 0\n"), std::string::npos);

    // Picks of the model, then the model's error on them.
    r = f.run(syntheticOptions(f, "m1"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    // The stored picks are now m1's own predictions, so computing its error on them should give
    // almost nothing.
    auto o = f.options(6);
    o->value_put("JustComputeError", "1");
    r = f.run(o, reader);
    ASSERT_EQ(r.status, 0) << r.out;
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = f.merge->merge->vns_get("m1", true); });
    ASSERT_TRUE(m);
    // The default of 99 makes a missing UpdateError fail the check.
    EXPECT_LT(m->m_options->value_getDouble("UpdateError", 99), 1.0);
}

// Tries a missing VNS model, a missing merge and a missing AANS model in turn. The picks are
// compared once at the end, which covers all three runs.
TEST(TomoVNSJobSyntheticPick, AMissingModelOrMergeChangesNoPick)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    const auto before = picksOnDisk(f);
    EventReader reader;
    RunnerResult r = f.run(syntheticOptions(f, "nothing"), reader);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(endedFailed(r));
    EXPECT_NE(r.out.find("has no VNS model \"nothing\""), std::string::npos);
    // The model name is one that exists, so the failure comes from the merge name.
    auto o = syntheticOptions(f, "m1");
    o->value_put("Merge_Name", "nomerge");
    r = f.run(o, reader);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(endedFailed(r));
    auto aans = syntheticOptions(f, "m1");
    aans->value_put("ClassName", "AANS_Job_SyntheticPick");
    aans->value_put("ModelName_AANS", "nothing");
    r = f.run(aans, reader);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(endedFailed(r));
    EXPECT_NE(r.out.find("has no AANS model \"nothing\""), std::string::npos);
    EXPECT_EQ(picksOnDisk(f), before);
}

TEST(TomoVNSJobSyntheticPick, KilledShotsKeepTheirPicks)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    const auto before = picksOnDisk(f);
    EventReader reader;
    // The kill is made through the fixture's merge, and the job has to find it in the merge it
    // opens by name.
    capture([&] { f.merge->merge->geometry_kill_shot(1, true); });
    RunnerResult r = f.run(syntheticOptions(f, "m1"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto after = picksOnDisk(f);
    int changed = 0;
    for (const auto& [key, pick] : after) {
        // The first part of the key is the shot ID, so this picks out the killed shot's traces.
        if (key.first == 1)
            EXPECT_EQ(pick, before.at(key)) << key.second;
        else
            changed += pick != before.at(key);
    }
    EXPECT_GT(changed, 100);

    // Every shot killed: no gather read, no pick changed, a finished run that says so.
    std::vector<int64_t> all;
    auto shots = f.merge->merge->geometry_Shot();
    const auto id = static_cast<size_t>(shots->column_index("ShotID", DataType::Int32));
    for (size_t row = 0; row < shots->row_count(); ++row)
        all.push_back(shots->getInt64(row, id));
    capture([&] { f.merge->merge->geometry_kill_shots(all, true); });
    r = f.run(syntheticOptions(f, "small_none"), reader);
    EXPECT_EQ(r.status, 1); // a missing model fails before the table is read
    r = f.run(syntheticOptions(f, "m1"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    // Compared with the picks after the first run, which had already changed those of the live
    // shots.
    EXPECT_EQ(picksOnDisk(f), after);
    const auto said = comments(r);
    EXPECT_NE(std::find(said.begin(), said.end(), "no live gather"), said.end());
    // Not even the progress line of row 0 may appear, which shows that the loop over gathers did
    // no work.
    EXPECT_EQ(r.out.find("TomoVNSJob_SyntheticPick::run() 0 "), std::string::npos);
}

TEST(TomoVNSJobSyntheticPick, AStationOrderedMergeIsWorkedStationByStation)
{
    VnsJobFixture f(1.0, 41, 24, true);
    ASSERT_TRUE(f.ok()) << f.merge->built.out;
    // The rest of the test means nothing unless the fixture really built a station-ordered merge,
    // so the order is asserted first.
    ASSERT_EQ(f.merge->merge->m_orderPrimary, "Station");
    const auto before = picksOnDisk(f);
    ASSERT_GT(before.size(), 1000u);
    EventReader reader;
    const RunnerResult r = f.run(syntheticOptions(f, "m1"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    // Station rows 0, 10, 20, … print their progress, 289 of them.
    EXPECT_NE(r.out.find("TomoVNSJob_SyntheticPick::run() 280  "), std::string::npos);
    const auto after = picksOnDisk(f);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (const auto& [key, pick] : after) {
        // The comparison adds 1 for a changed pick and 0 for an equal one.
        changed += pick != before.at(key);
        EXPECT_NEAR(pick, before.at(key), 10);
    }
    // More than half of the picks must change, so working only a few of the station gathers would
    // not pass.
    EXPECT_GT(changed, static_cast<int>(before.size()) / 2);
}

TEST(AansJobSyntheticPick, TwoRunsLeaveTheSamePicksAndUncoveredTracesKeepTheirs)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 20);
    const auto before = picksOnDisk(f);
    auto o = DataStore::instance();
    o->value_put("ClassName", "AANS_Job_SyntheticPick");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("ModelName_AANS", "a1");
    EventReader reader;
    RunnerResult r = f.run(o, reader);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto first = picksOnDisk(f);
    int kept = 0, changed = 0;
    for (const auto& [key, pick] : first) {
        EXPECT_GT(pick, 0);
        if (pick == before.at(key))
            ++kept;
        else
            ++changed;
    }
    // As in the VNS test, both groups must be present: traces that a1 predicts and traces it
    // leaves alone.
    EXPECT_GT(kept, 100);
    EXPECT_GT(changed, 100);
    r = f.run(o, reader);
    ASSERT_EQ(r.status, 0) << r.out;
    // The second run starts from picks the first one wrote and must still give identical values,
    // so predictions may not depend on the stored picks.
    EXPECT_EQ(picksOnDisk(f), first);
}

#endif
