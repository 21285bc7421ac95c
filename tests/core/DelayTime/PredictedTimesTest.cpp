/*
 * Checks the corrections and predicted times that the delay time code writes into trace headers.
 * Helpers build gathers in memory from header maps and a model whose branches follow a simple
 * numeric pattern. The tests run one computation on a gather and read the result back from the
 * headers of the same traces, so later calls in a test overwrite or add to what earlier ones left.
 * Most expected values are worked out by hand from the velocities, delays and offsets set in the
 * helpers.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/Tools_UpholeCorrection.h"
#include "DelayTime/Tools_WaterBottomCorrection.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Headers = std::map<std::pair<std::string, std::string>, double>;

// A gather whose traces carry the given headers (all as doubles).
std::shared_ptr<Gather> gatherOf(const std::vector<Headers>& traces)
{
    auto gather = std::make_shared<Gather>();
    for (const auto& headers : traces) {
        auto trace = gather->appendTrace();
        // The dictionary belongs to the gather, so a key given to one trace is known for the
        // others too. Every value is registered as Float64, which is what header() reads back.
        for (const auto& [key, value] : headers)
            trace->putHeader_Double(gather->m_dictionary->index(key.first, key.second, DataType::Float64), value);
    }
    return gather;
}

double header(const std::shared_ptr<Gather>& g, int i, const std::string& table, const std::string& name)
{
    return g->getTrace(i, false)->getHeader_Double(g->m_dictionary->index_if_exists(table, name));
}

std::shared_ptr<Branch> branchesUpTo(int32_t count)
{
    auto b = std::make_shared<Branch>();
    auto loc = std::make_shared<BranchLocation>(0, 0);
    // Slots count from 1. Branch 1 covers offsets 0 to 500 with velocity 1000 and delay 10, branch
    // 2 covers 501 to 1000 with 2000 and 20; an offset above 500 times count lies in no branch.
    for (int32_t n = 1; n <= count; ++n) {
        loc->m_enabled->put(n, true);
        loc->m_minOffsets->put(static_cast<uint64_t>(n), n == 1 ? 0.0f : 500.0f * (n - 1) + 1);
        loc->m_maxOffsets->put(static_cast<uint64_t>(n), 500.0f * n);
        loc->m_velocities->put(static_cast<uint64_t>(n), 1000.0f * n);
        loc->m_delayTimes->put(static_cast<uint64_t>(n), 10.0f * n);
    }
    b->m_list.push_back(loc);
    return b;
}

std::shared_ptr<Model_DT> model(int32_t branches)
{
    return std::make_shared<Model_DT>(Table::instance("Shot", 0), Table::instance("Station", 0),
                                      std::make_shared<ModelGrid>(), branchesUpTo(branches));
}

// The header velocities (2000 and 4000) differ from those of branchesUpTo (1000 and 2000), so a
// predicted time shows which of the two sources it came from. Headers for two refractors are
// written even when the model has one branch.
Headers trace(double sx, double rx, double offset)
{
    Headers h;
    h[{"Shot", "Easting"}] = sx;
    h[{"Shot", "Northing"}] = 0;
    h[{"Station", "Easting"}] = rx;
    h[{"Station", "Northing"}] = 0;
    h[{"Trace", "Offset"}] = offset;
    for (int n = 1; n <= 2; ++n) {
        h[{"Shot", "DelayTime_" + std::to_string(n)}] = 10.0 * n;
        h[{"Station", "DelayTime_" + std::to_string(n)}] = 20.0 * n;
        h[{"Shot", "Velocity_" + std::to_string(n)}] = 2000.0 * n;
        h[{"Station", "Velocity_" + std::to_string(n)}] = 2000.0 * n;
    }
    h[{"Shot", "Uphole"}] = 3;
    return h;
}

} // namespace

TEST(PredictedTimes, UpholeCorrections)
{
    struct Case {
        double depth, delay, velocity;
        bool hasVelocity;
        double uphole;
        double expected;
    };
    // The first value equals 1000·10/1000·sqrt(1 − (1000/2000)²) = 8.660254. At depth 30 the same
    // sum gives 25.98, above the delay, and the delay of 20 is expected. Depth 0.5 expects 0.
    // Without a usable velocity, absent or 0, the uphole time itself is expected, with −5 raised
    // to 0.
    for (const Case c : {Case{10, 20, 2000, true, 5, 8.660254}, Case{30, 20, 2000, true, 5, 20},
                         Case{0.5, 20, 2000, true, 5, 0}, Case{10, 20, 0, false, 5, 5},
                         Case{10, 20, 0, false, -5, 0}, Case{10, 20, 0, true, 6, 6}}) {
        Headers h;
        h[{"Shot", "Depth"}] = c.depth;
        h[{"Shot", "DelayTime_1"}] = c.delay;
        h[{"Shot", "Uphole"}] = c.uphole;
        // Leaving the header out and storing 0 in it are separate cases; both must end at the
        // uphole time.
        if (c.hasVelocity)
            h[{"Shot", "Velocity_1"}] = c.velocity;
        auto g = gatherOf({h});
        Tools_UpholeCorrection::compute(g, 2, "Shot");
        EXPECT_NEAR(header(g, 0, "Shot", "Correction_Uphole"), c.expected, 1e-5) << c.depth << " " << c.velocity;
    }
    // A single trace with no headers must still receive a correction header, holding 0.
    auto g = gatherOf({{}});
    Tools_UpholeCorrection::compute(g, 0, "Station");
    EXPECT_EQ(header(g, 0, "Station", "Correction_Uphole"), 0);
}

TEST(PredictedTimes, WaterBottomCorrections)
{
    struct Case {
        int32_t method;
        double waterDepth, depth, vw;
        bool hasVelocity;
        double velocity, expected;
    };
    // Method 1 gives −1000·(30 − 10)/5000 = −4 whatever the refractor velocity. For method 2,
    // −5.5546372 equals −(1000·20/1500)·sqrt(1 − (1/1.1)²), which corresponds to a velocity of
    // 1650 and not the 1200 in the header. Without a velocity, method 2 expects the −4 of method
    // 1. A water depth of 0.5, or one equal to the depth, expects 0.
    for (const Case c : {Case{1, 30, 10, 5000, true, 2000, -4}, Case{2, 30, 10, 1500, true, 1200, -5.5546372},
                         Case{1, 0.5, 0, 5000, false, 0, 0}, Case{1, 10, 10, 5000, false, 0, 0},
                         Case{2, 30, 10, 5000, false, 0, -4}}) {
        Headers h;
        h[{"Shot", "Depth"}] = c.depth;
        h[{"Shot", "WaterDepth"}] = c.waterDepth;
        if (c.hasVelocity)
            h[{"Shot", "Velocity_1"}] = c.velocity;
        auto g = gatherOf({h});
        Tools_WaterBottomCorrection::compute(g, c.method, "Shot", c.vw);
        EXPECT_NEAR(header(g, 0, "Shot", "Correction_WaterBottom"), c.expected, 1e-5) << c.method << " " << c.vw;
    }
    Headers h;
    h[{"Station", "Depth"}] = 10;
    h[{"Station", "WaterDepth"}] = 30;
    auto g = gatherOf({h});
    // A water velocity of 0 cannot be divided by: one report is expected and the correction is
    // stored as 0.
    const auto cap = capture([&] { Tools_WaterBottomCorrection::compute(g, 1, "Station", 0); });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_EQ(header(g, 0, "Station", "Correction_WaterBottom"), 0);
}

TEST(PredictedTimes, BranchesFlagsAndInterpolatedTraces)
{
    auto m = model(2);
    // Offsets 300 (branch 1), 800 (branch 2), 1500 (no branch).
    auto g = gatherOf({trace(0, 300, 300), trace(0, 800, 800), trace(0, 1500, 1500)});
    m->gather_predict_time(g, "PredictedDelayTime", true, false, false, false, 1, 0);
    // Shot delay of the branch minus the shot's uphole correction of 3.
    EXPECT_NEAR(header(g, 1, "Trace", "PredictedDelayTime"), 20 - 3, 1e-9);
    EXPECT_NEAR(header(g, 0, "Trace", "PredictedDelayTime"), 10 - 3, 1e-9);
    // Offset 1500 lies in no branch, yet the trace counts as predicted because its time is
    // interpolated from the other two.
    EXPECT_TRUE(g->getTrace(2, false)->flag_get("ShiftsOK", false));

    // The same header is written again. This time the station delay and the offset over velocity
    // are included and the uphole correction of 3 is not, giving 180 for trace 0 and 260 for trace
    // 1.
    m->gather_predict_time(g, "PredictedDelayTime", true, true, true, false, 0, 0);
    const double t0 = 10 + 20 + 1000 * 300 / 2000.0;
    const double t1 = 20 + 40 + 1000 * 800 / 4000.0;
    EXPECT_NEAR(header(g, 0, "Trace", "PredictedDelayTime"), t0, 1e-9);
    EXPECT_NEAR(header(g, 1, "Trace", "PredictedDelayTime"), t1, 1e-9);
    // The branch-0 trace from the others, scaled by its offset over theirs plus 10.
    const double w0 = 1000 / (0 + 1200.0 * 1200 + 1000), w1 = 1000 / (0 + 700.0 * 700 + 1000);
    // The distances 1200 and 700 are 1500 − 300 and 1500 − 800. The nearer trace 1 therefore
    // weighs about three times as much as trace 0, and the result is about 578.
    const double expected = (w0 * t0 * 1500 / 310 + w1 * t1 * 1500 / 810) / (w0 + w1 + 0.00001);
    EXPECT_NEAR(header(g, 2, "Trace", "PredictedDelayTime"), expected, 1e-6);

    // No per-refractor headers: no header at all.
    Headers bare;
    bare[{"Shot", "Easting"}] = 0;
    auto plain = gatherOf({bare});
    m->gather_predict_time(plain, "PredictedDelayTime", true, true, true, false, 0, 0);
    EXPECT_LT(plain->m_dictionary->index_if_exists("Trace", "PredictedDelayTime"), 0);
}

TEST(PredictedTimes, OneBranchPredictsEveryTraceAndZeroVelocityStaysUnpredicted)
{
    auto m = model(1);
    // A killed trace is predicted like a live one: 10 + 20 + 1000·300/2000 = 180.
    auto killed = trace(0, 300, 300);
    killed[{"Trace", "Killed"}] = 1;
    auto slow = trace(0, 400, 400);
    slow[{"Shot", "Velocity_1"}] = 0;
    slow[{"Station", "Velocity_1"}] = 0;
    // With a single branch its offset range does not limit the prediction: 5000 is far beyond the
    // maximum of 500 and still gets 30 + 1000·5000/2000 = 2530.
    auto g = gatherOf({killed, trace(0, 5000, 5000), slow});
    m->gather_predict_time(g, "P", true, true, true, false, 0, 0);
    EXPECT_NEAR(header(g, 0, "Trace", "P"), 30 + 150, 1e-9);
    EXPECT_NEAR(header(g, 1, "Trace", "P"), 30 + 2500, 1e-9);
    EXPECT_TRUE(g->getTrace(0, false)->flag_get("ShiftsOK", false));
    EXPECT_TRUE(g->getTrace(1, false)->flag_get("ShiftsOK", false));
    EXPECT_EQ(header(g, 2, "Trace", "P"), -9999);
    // The second argument is the opposite of the expected result, here and in the two checks
    // above, so a flag that was never stored could not pass by echoing it.
    EXPECT_FALSE(g->getTrace(2, false)->flag_get("ShiftsOK", true));

    // The branch definition alone: the earliest of the branch lines.
    m->gather_predicted_branch(g, "B");
    // Start 1000·o/(2000·0.25) = 10000; branch 1: 1000·o/1000 + 10 + 10 = 5020.
    EXPECT_NEAR(header(g, 1, "Trace", "B"), 5020, 1e-9);
}

TEST(PredictedTimes, WaterVelocityOfZeroIsReportedOnce)
{
    auto m = model(2);
    // Here the zero velocity arrives through the model's options, not as an argument. The water is
    // 20 deeper than the shot, so the expected 0 comes from the velocity and not from equal
    // depths.
    m->m_options->value_putDouble("WaterVelocity", 0);
    auto h = trace(0, 300, 300);
    h[{"Shot", "Depth"}] = 10;
    h[{"Shot", "WaterDepth"}] = 30;
    auto g = gatherOf({h});
    const auto cap = capture([&] { m->gather_compute_corrections(g, 0, 1); });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_EQ(header(g, 0, "Shot", "Correction_WaterBottom"), 0);
}
