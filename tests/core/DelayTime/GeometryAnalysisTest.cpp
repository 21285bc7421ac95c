/*
 * Tests how DelayTimeGeometryAnalysis finds the true position of a shot or station from its picks.
 * The fixture supplies gathers with picks computed for a known position, analysis attaches gather
 * and model, and recompute fills in the results. Recorded, initial and estimated positions are
 * kept apart: the move compares the first two, the shift leads from the recorded to the estimated
 * one. At least five usable picks are needed in every pass. Success is told by m_valid, because
 * m_message keeps an earlier failure.
 */
#include "DelayTime/DelayTimeGeometryAnalysis.h"

#include "Capture.h"
#include "GeometryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using namespace GeometryFixture;

namespace {

// n exact picks for a point truly at 1500, alternating west and east of it.
std::vector<Rec> opposingPairs(int n)
{
    std::vector<Rec> recs;
    for (int i = 0; i < n; ++i) {
        // Gives 1200, 1800, 900, 2100, 600 and so on, stepping 300 further out with each pair. An
        // odd n leaves the last western pick without a partner.
        const double x = i % 2 ? 1500 + 300.0 * (i / 2 + 1) : 1500 - 300.0 * (i / 2 + 1);
        recs.push_back({x, 0, exactPick(x, 1500)});
    }
    return recs;
}

// Only attaches the input. The tests call recompute themselves, so they can change fields such as
// m_pickName first.
std::shared_ptr<DelayTimeGeometryAnalysis> analysis(const std::shared_ptr<Gather>& g,
                                                    const std::shared_ptr<Model_DT>& m)
{
    auto a = std::make_shared<DelayTimeGeometryAnalysis>();
    a->m_gather = g;
    a->m_model = m;
    return a;
}

// Misfits are checked as well as the totals, since a division by a zero velocity would show up
// there first.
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
    // The same picks are solved once with the point as station and once as shot, so the result
    // must not depend on which side moved.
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
        // The move is recorded minus initial, 1530 - 1500 = 30. The shift comes from the picks and
        // points back, so it has the opposite sign.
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
    // With one trace carrying another station number, the traces no longer share a station. They
    // do not share a shot either, so no single point can be analysed.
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
        {"no far delays", pointGather("Station", 1500, 0, recs, PointOptions::without("Shot.DelayTime_1")), m,
         "Pick_User", "Invalid delay time solution"},
        {"no own velocities", pointGather("Station", 1500, 0, recs, PointOptions::without("Station.Velocity_1")), m,
         "Pick_User", "Invalid delay time solution"},
        {"four picks", pointGather("Station", 1500, 0, opposingPairs(4)), m, "Pick_User", "Not enough valid picks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = analysis(c.gather, c.model);
        a->m_pickName = c.pickName;
        // Stale results are planted before the call, so a failing recompute must reset both the
        // shift and the valid flag.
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
    // Four picks fail and five succeed, which fixes the minimum at five.
    a->m_gather = pointGather("Station", 1500, 0, opposingPairs(5));
    a->recompute();
    EXPECT_TRUE(a->m_valid);
    EXPECT_EQ(a->m_message, "Not enough valid picks");
}

TEST(GeometryAnalysis, ExactPicksInOpposingPairsGiveNoShift)
{
    // Five picks leave one without an opposite partner and six are balanced. Exact picks have no
    // misfit at either count, so the shift stays 0 both times.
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
    // The move comes from the coordinates alone. The picks were computed for 1512, where the point
    // is recorded, so they ask for no shift.
    EXPECT_DOUBLE_EQ(a->m_movedX, 12);
    EXPECT_NEAR(a->m_shiftX, 0, 1e-9);
}

TEST(GeometryAnalysis, PicksBelowTenMillisecondsAndZeroVelocitiesAreNotUsed)
{
    auto m = model(branch1(150, 2000));
    // The limit is inclusive: 9.99 is dropped and 10.0 counts as the seventh pick.
    // computeDelayTime_NotGridded differs, as it leaves out a pick of exactly 10 ms.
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
    // One far end without a velocity leaves 5 of 6 picks, just enough. The negative velocity set
    // further down takes out another and the analysis fails with 4.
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
    // Offsets from 1530 are 230, 530, 630, 730 and 470, all above 225. From 1500 the first becomes
    // 200 and drops out, leaving four picks.
    for (double x : {1300.0, 1000.0, 900.0, 800.0, 2000.0})
        recs.push_back({x, 0, exactPick(x, 1500)});
    auto a = analysis(pointGather("Station", 1530, 0, recs), model(branch1(225, 2000)));
    a->recompute();
    EXPECT_FALSE(a->m_valid);
    EXPECT_EQ(a->m_message, "Not enough valid picks");
    // m_initialCount keeps the count at the recorded position, while m_usedCount follows the
    // latest pass.
    EXPECT_EQ(a->m_initialCount, 5);
    EXPECT_EQ(a->m_usedCount, 4);
    // Unlike a failure before the first pass, which resets the shift to 0, this one keeps the -30
    // already found. Callers must therefore check m_valid before using the shift.
    EXPECT_NEAR(a->m_shiftX, -30, 1e-6);
    EXPECT_NEAR(a->m_estimateX, 1500, 1e-6);
}
