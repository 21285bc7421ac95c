#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

using namespace Velmora;
using namespace QuandorTest;

#ifdef QUANDOR_RUNNER
namespace {

std::shared_ptr<DataStore> syntheticOptions(const VnsJobFixture& f, const std::string& model)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "TomoVNSJob_SyntheticPick");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("ModelName_VNS", model);
    return o;
}

// Every (shot ID, station ID) pick of the merge as it is on disk now.
std::map<std::pair<int64_t, int64_t>, double> picksOnDisk(const VnsJobFixture& f)
{
    std::map<std::pair<int64_t, int64_t>, double> picks;
    capture([&] {
        auto merge = std::make_shared<Program_Merge>(f.merge->mergeName, f.merge->root);
        auto shots = merge->geometry_Shot();
        const auto id = static_cast<size_t>(shots->column_index("ShotID", 1));
        for (size_t r = 0; r < shots->row_count(); ++r) {
            auto g = Gather::instance();
            merge->gather(g, static_cast<long>(shots->getInt64(r, id)), false, "Shot");
            auto& d = *g->m_dictionary;
            const int32_t s = d.index("Shot", "ShotID", 3), st = d.index("Station", "StationID", 3);
            const int32_t p = d.index("Trace", "Pick_User", 6);
            for (int t = 0; t < g->traceCount(); ++t) {
                auto trace = g->getTrace(t, false);
                picks[{trace->getHeader_Int64(s), trace->getHeader_Int64(st)}] = trace->getHeader_Double(p);
            }
        }
    });
    return picks;
}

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
    const auto before = picksOnDisk(f);
    ASSERT_GT(before.size(), 1000u);

    EventReader reader;
    RunnerResult r = f.run(syntheticOptions(f, "small"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("TomoVNSJob_SyntheticPick::run() 0  "), std::string::npos);
    EXPECT_NE(r.out.find("TomoVNSJob_SyntheticPick::run() 10  "), std::string::npos);
    const auto small = picksOnDisk(f);
    ASSERT_EQ(small.size(), before.size());
    int kept = 0, changed = 0;
    for (const auto& [key, pick] : small) {
        EXPECT_GT(pick, 0) << key.first << " " << key.second;
        if (pick == before.at(key))
            ++kept;
        else {
            ++changed;
            EXPECT_NEAR(pick, before.at(key), 10) << key.first << " " << key.second;
        }
    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(changed, 100);
    EXPECT_EQ(r.out.find("traces without a predicted time 0\n"), std::string::npos);

    // Picks of the model, then the model's error on them.
    r = f.run(syntheticOptions(f, "m1"), reader);
    ASSERT_EQ(r.status, 0) << r.out;
    auto o = f.options(6);
    o->value_put("JustComputeError", "1");
    r = f.run(o, reader);
    ASSERT_EQ(r.status, 0) << r.out;
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = f.merge->merge->vns_get("m1", true); });
    ASSERT_TRUE(m);
    EXPECT_LT(m->m_options->value_getDouble("UpdateError", 99), 1.0);
}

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

#endif
