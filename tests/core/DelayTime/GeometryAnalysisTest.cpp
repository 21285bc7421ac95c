#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Array_Bool_1D.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/ModelGrid.h"
#include "Shared/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;

namespace {

constexpr int32_t kDouble = 6;
constexpr int32_t kInt64 = 3;

std::shared_ptr<Branch> branch1(double minOffset, double maxOffset)
{
    auto b = std::make_shared<Branch>();
    auto loc = std::make_shared<BranchLocation>(0, 0);
    loc->m_enabled->put(1, true);
    loc->m_minOffsets->put(uint64_t{1}, static_cast<float>(minOffset));
    loc->m_maxOffsets->put(uint64_t{1}, static_cast<float>(maxOffset));
    loc->m_velocities->put(uint64_t{1}, 2400.0f);
    loc->m_delayTimes->put(uint64_t{1}, 20.0f);
    b->m_list.push_back(loc);
    return b;
}

std::shared_ptr<Model_DT> model(const std::shared_ptr<Branch>& branch)
{
    return std::make_shared<Model_DT>(Table::instance("Shot", 0), Table::instance("Station", 0),
                                      std::make_shared<ModelGrid>(), branch);
}

struct Rec {
    double farX;
    double farY;
    double pick;
    double farVelocity = 2400;
};

// A gather of one own point (plane "Station" or "Shot") recorded at (ownX, ownY) with initial
// position (1500, 0), one trace per far point; every point holds "DelayTime_1" 20 and
// "Velocity_1" 2400 unless the record says otherwise. `skip` names one header left out.
std::shared_ptr<Gather> pointGather(const std::string& own, double ownX, double ownY, const std::vector<Rec>& recs,
                                    const std::string& skip = "")
{
    const std::string far = own == "Shot" ? "Station" : "Shot";
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    if (skip != "Trace.Pick_User")
        d.index("Trace", "Pick_User", kDouble);
    for (size_t i = 0; i < recs.size(); ++i) {
        auto t = g->appendTrace();
        auto put = [&](const std::string& table, const std::string& column, double v) {
            if (skip != table + "." + column)
                t->putHeader_Double(d.index(table, column, kDouble), v);
        };
        auto putInt = [&](const std::string& table, const std::string& column, int64_t v) {
            t->putHeader_Int64(d.index(table, column, kInt64), v);
        };
        putInt(own, "LineNumber", 1);
        putInt(own, "PointNumber", 7);
        putInt(own, "PointIndex", 1);
        putInt(own, own + "ID", 77);
        putInt(far, "LineNumber", 2);
        putInt(far, "PointNumber", static_cast<int64_t>(i) + 100);
        putInt(far, "PointIndex", 1);
        put(own, "Easting", ownX);
        put(own, "Northing", ownY);
        put(own, "Easting_Initial", 1500);
        put(own, "Northing_Initial", 0);
        put(far, "Easting", recs[i].farX);
        put(far, "Northing", recs[i].farY);
        put("Trace", "Pick_User", recs[i].pick);
        put(own, "DelayTime_1", 20);
        put(own, "Velocity_1", 2400);
        put(far, "DelayTime_1", 20);
        put(far, "Velocity_1", recs[i].farVelocity);
    }
    return g;
}

double exactPick(double farX, double trueX) { return 40 + 1000 * std::fabs(farX - trueX) / 2400; }

// The moved station: truly at (1500, 0), recorded at 1530; shots every 100 m on y = 0 at true
// offsets 200 .. 1500.
std::vector<Rec> movedStationPicks()
{
    std::vector<Rec> recs;
    for (int x = 0; x <= 3000; x += 100) {
        const double offset = std::fabs(x - 1500.0);
        if (offset >= 200 && offset <= 1500)
            recs.push_back({static_cast<double>(x), 0, exactPick(x, 1500)});
    }
    return recs;
}

// n exact picks for a point truly at 1500, alternating west and east of it.
std::vector<Rec> opposingPairs(int n)
{
    std::vector<Rec> recs;
    for (int i = 0; i < n; ++i) {
        const double x = i % 2 ? 1500 + 300.0 * (i / 2 + 1) : 1500 - 300.0 * (i / 2 + 1);
        recs.push_back({x, 0, exactPick(x, 1500)});
    }
    return recs;
}

std::shared_ptr<DelayTimeGeometryAnalysis> analysis(const std::shared_ptr<Gather>& g,
                                                    const std::shared_ptr<Model_DT>& m)
{
    auto a = std::make_shared<DelayTimeGeometryAnalysis>();
    a->m_gather = g;
    a->m_model = m;
    return a;
}

void expectFinite(const DelayTimeGeometryAnalysis& a)
{
    for (double v : {a.m_estimateX, a.m_estimateY, a.m_shiftX, a.m_shiftY})
        EXPECT_TRUE(std::isfinite(v));
    for (const auto& e : a.m_initialUsed) {
        EXPECT_TRUE(std::isfinite(e->m_misfitX));
        EXPECT_TRUE(std::isfinite(e->m_misfitY));
    }
}

} // namespace

TEST(GeometryAnalysis, StartsEmpty)
{
    DelayTimeGeometryAnalysis a;
    EXPECT_FALSE(a.m_valid);
    EXPECT_EQ(a.m_pickName, "Pick_User");
    EXPECT_EQ(a.m_message, "");
    EXPECT_EQ(a.m_usedCount, 0);
    EXPECT_TRUE(a.m_pool.empty());
    EXPECT_EQ(a.m_gather, nullptr);
    EXPECT_EQ(a.m_model, nullptr);
}

TEST(GeometryAnalysis, MovedStationAndShotAreFound)
{
    auto recs = movedStationPicks();
    ASSERT_EQ(recs.size(), 28u);
    auto m = model(branch1(150, 2000));
    for (const std::string own : {"Station", "Shot"}) {
        SCOPED_TRACE(own);
        auto a = analysis(pointGather(own, 1530, 0, recs), m);
        // The windows show the results; the analysis itself prints nothing.
        EXPECT_EQ(QuandorTest::capture([&] { a->recompute(); }).out, "");
        EXPECT_TRUE(a->m_valid);
        EXPECT_EQ(a->m_message, "");
        EXPECT_EQ(a->m_plane, own);
        EXPECT_EQ(a->m_otherPlane, own == "Shot" ? "Station" : "Shot");
        EXPECT_EQ(a->m_id, 77);
        EXPECT_DOUBLE_EQ(a->m_x, 1530);
        EXPECT_DOUBLE_EQ(a->m_initialX, 1500);
        EXPECT_DOUBLE_EQ(a->m_movedX, 30);
        EXPECT_DOUBLE_EQ(a->m_movedY, 0);
        EXPECT_NEAR(a->m_shiftX, -30, 0.5);
        EXPECT_NEAR(a->m_shiftY, 0, 0.5);
        EXPECT_NEAR(a->m_estimateX, 1500, 0.5);
        EXPECT_EQ(a->m_usedCount, 28);
        EXPECT_GE(a->m_pool.size(), 29u);
        // The misfit vectors at the recorded position all point 30 m west.
        ASSERT_EQ(a->m_initialCount, 28);
        ASSERT_EQ(a->m_initialUsed.size(), 28u);
        for (const auto& e : a->m_initialUsed) {
            EXPECT_NEAR(e->m_misfitX, -30, 1e-6);
            EXPECT_NEAR(e->m_misfitY, 0, 1e-6);
            EXPECT_EQ(e->m_branchNumber, 1);
            EXPECT_NE(e->m_trace, nullptr);
        }
    }
}

TEST(GeometryAnalysis, Messages)
{
    auto m = model(branch1(150, 2000));
    auto recs = opposingPairs(8);
    auto mixed = pointGather("Station", 1500, 0, recs);
    mixed->getTrace(0, false)->putHeader_Int64(mixed->m_dictionary->index_if_exists("Station", "PointNumber"), 8);
    struct Case {
        const char* name;
        std::shared_ptr<Gather> gather;
        std::shared_ptr<Model_DT> model;
        std::string pickName;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"null gather", nullptr, m, "Pick_User", "No valid gather"},
        {"gather without traces", std::make_shared<Gather>(), m, "Pick_User", "No valid gather"},
        {"null model", pointGather("Station", 1500, 0, recs), nullptr, "Pick_User", "No valid delay time model"},
        {"no valid branch", pointGather("Station", 1500, 0, recs), model(std::make_shared<Branch>()), "Pick_User",
         "Branch not valid"},
        {"neither shot nor station", mixed, m, "Pick_User", "Must be shot or station"},
        {"unknown pick", pointGather("Station", 1500, 0, recs), m, "Pick_Other", "Invalid pick name"},
        {"no far delays", pointGather("Station", 1500, 0, recs, "Shot.DelayTime_1"), m, "Pick_User",
         "Invalid delay time solution"},
        {"no own velocities", pointGather("Station", 1500, 0, recs, "Station.Velocity_1"), m, "Pick_User",
         "Invalid delay time solution"},
        {"four picks", pointGather("Station", 1500, 0, opposingPairs(4)), m, "Pick_User", "Not enough valid picks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = analysis(c.gather, c.model);
        a->m_pickName = c.pickName;
        a->m_shiftX = 5;
        a->m_valid = true;
        EXPECT_EQ(QuandorTest::capture([&] { a->recompute(); }).out, "");
        EXPECT_FALSE(a->m_valid);
        EXPECT_EQ(a->m_message, c.message);
        EXPECT_DOUBLE_EQ(a->m_shiftX, 0);
        expectFinite(*a);
    }

    // The last failure stays in the message after a later success.
    auto a = analysis(pointGather("Station", 1500, 0, opposingPairs(4)), m);
    a->recompute();
    a->m_gather = pointGather("Station", 1500, 0, opposingPairs(5));
    a->recompute();
    EXPECT_TRUE(a->m_valid);
    EXPECT_EQ(a->m_message, "Not enough valid picks");
}

TEST(GeometryAnalysis, ExactPicksInOpposingPairsGiveNoShift)
{
    for (int n : {5, 6}) {
        auto a = analysis(pointGather("Station", 1500, 0, opposingPairs(n)), model(branch1(150, 2000)));
        a->recompute();
        EXPECT_TRUE(a->m_valid) << n;
        EXPECT_EQ(a->m_usedCount, n);
        EXPECT_NEAR(a->m_shiftX, 0, 1e-9);
        EXPECT_NEAR(a->m_shiftY, 0, 1e-9);
        for (const auto& e : a->m_initialUsed) {
            EXPECT_NEAR(e->m_misfitX, 0, 1e-9);
            EXPECT_NEAR(e->m_misfitY, 0, 1e-9);
        }
    }
}

TEST(GeometryAnalysis, MovedPointShowsItsMoveWhateverThePicks)
{
    // Recorded 12 m east of its initial position; the picks put it right where it is recorded.
    std::vector<Rec> recs;
    for (double x : {300.0, 600.0, 900.0, 2100.0, 2400.0, 2700.0})
        recs.push_back({x, 0, exactPick(x, 1512)});
    auto a = analysis(pointGather("Station", 1512, 0, recs), model(branch1(150, 2000)));
    a->recompute();
    EXPECT_TRUE(a->m_valid);
    EXPECT_DOUBLE_EQ(a->m_movedX, 12);
    EXPECT_NEAR(a->m_shiftX, 0, 1e-9);
}

TEST(GeometryAnalysis, PicksBelowTenMillisecondsAndZeroVelocitiesAreNotUsed)
{
    auto m = model(branch1(150, 2000));
    for (double pick : {9.99, 10.0}) {
        auto recs = opposingPairs(6);
        recs.push_back({900, 0, pick});
        auto a = analysis(pointGather("Station", 1500, 0, recs), m);
        a->recompute();
        EXPECT_TRUE(a->m_valid) << pick;
        EXPECT_EQ(a->m_initialCount, pick < 10 ? 6 : 7) << pick;
    }

    // A far end without a velocity is left out; nothing becomes NaN or infinite.
    auto recs = opposingPairs(6);
    recs[0].farVelocity = 0;
    auto a = analysis(pointGather("Station", 1500, 0, recs), m);
    a->recompute();
    EXPECT_TRUE(a->m_valid);
    EXPECT_EQ(a->m_initialCount, 5);
    EXPECT_EQ(a->m_usedCount, 5);
    expectFinite(*a);
    recs[1].farVelocity = -1;
    a->m_gather = pointGather("Station", 1500, 0, recs);
    a->recompute();
    EXPECT_FALSE(a->m_valid);
    EXPECT_EQ(a->m_message, "Not enough valid picks");
    expectFinite(*a);
}

TEST(GeometryAnalysis, LosingAPickInALaterPassKeepsTheEarlierShift)
{
    // Five usable picks at the recorded position 1530; once the first pass has moved the estimate to
    // 1500 the shot at 1300 falls below the branch's minimum offset of 225.
    std::vector<Rec> recs;
    for (double x : {1300.0, 1000.0, 900.0, 800.0, 2000.0})
        recs.push_back({x, 0, exactPick(x, 1500)});
    auto a = analysis(pointGather("Station", 1530, 0, recs), model(branch1(225, 2000)));
    a->recompute();
    EXPECT_FALSE(a->m_valid);
    EXPECT_EQ(a->m_message, "Not enough valid picks");
    EXPECT_EQ(a->m_initialCount, 5);
    EXPECT_EQ(a->m_usedCount, 4);
    EXPECT_NEAR(a->m_shiftX, -30, 1e-6);
    EXPECT_NEAR(a->m_estimateX, 1500, 1e-6);
}
