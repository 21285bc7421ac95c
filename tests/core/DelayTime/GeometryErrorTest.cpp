/*
 * Checks the search that estimates where a shot or station really lies from its picks, both with
 * one velocity per path and through a velocity grid. Gathers come from the fixture with picks
 * computed exactly for a chosen true position, so every expected distance, delay and count follows
 * from plain arithmetic. Most tests call DelayTimeMath directly and read the results it leaves in
 * its members; the model test goes through Model_DT, which chooses the plane and the form itself.
 * One DelayTimeMath is often reused for several searches, so each call has to replace the results
 * of the one before.
 */
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_Grid.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include "Capture.h"
#include "GeometryFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using namespace QuandorTest;
using namespace GeometryFixture;

namespace {

// Holds the same branch 1 velocity at every node. Nodes are 50 m apart starting at -500, so node
// 10 lies at coordinate 0 and the line y = 0, where most paths run, falls on nodes. A velocity of
// 0 makes a grid through which no path has a time.
std::shared_ptr<DelayTime_Grid> uniformGrid(float velocity)
{
    auto mg = std::make_shared<ModelGrid>();
    mg->set(-500, -500, 50, 0, 90, 20);
    auto dt = DelayTime_Grid::instance(mg, nullptr, nullptr, 1);
    dt->array_get(1, "Velocity")->clear(velocity);
    return dt;
}

// Reads a header of trace i by table and column name. index_if_exists gives a negative index for
// an absent column, so ask only for headers the gather holds.
double header(const std::shared_ptr<Gather>& g, int i, const std::string& table, const std::string& name)
{
    return g->getTrace(i, false)->getHeader_Double(g->m_dictionary->index_if_exists(table, name));
}

// Covers the delays of all branches as well as the position, because a division by a zero velocity
// or a zero count could show up in just one of them. It is also called after failed searches,
// whose results must be finite too.
void expectFinite(const DelayTimeMath& m)
{
    EXPECT_TRUE(std::isfinite(m.m_estimatedX));
    EXPECT_TRUE(std::isfinite(m.m_estimatedY));
    EXPECT_TRUE(std::isfinite(m.m_geomDistance));
    EXPECT_TRUE(std::isfinite(m.m_geomAzimuth));
    for (const auto& [b, delay] : m.m_geomDelays)
        EXPECT_TRUE(std::isfinite(delay)) << b;
}

} // namespace

// Runs both forms on the same 30 m displacement. The shot at x = 1000 has a pick of 40 + 1000 *
// 500 / 2400 = 248.33 ms, while the recorded position 1530 predicts 260.83 ms. The pick is 12.5 ms
// early, which is 30 m at 2400 m/s, so the point has to move towards that shot.
TEST(GeometryError, MovedStationIsFoundByBothForms)
{
    auto recs = movedStationPicks();
    // Shots at 0 to 1300 and at 1700 to 3000 give 14 picks on each side. The counts below rely on
    // this number.
    ASSERT_EQ(recs.size(), 28u);
    auto branch = branch1(150, 2000);
    DelayTimeMath math;

    auto g = pointGather("Station", 1530, 0, recs);
    math.computeGeometryError_NotGridded(g, branch, "Station", "Pick_User");
    EXPECT_TRUE(math.m_geomValid);
    EXPECT_EQ(math.m_geomMessage, "");
    EXPECT_DOUBLE_EQ(math.m_originalX, 1530);
    EXPECT_NEAR(math.m_estimatedX, 1500, 0.5);
    EXPECT_NEAR(math.m_estimatedY, 0, 0.5);
    EXPECT_NEAR(math.m_geomDistance, 30, 0.5);
    // The move points along negative x, so the angle is pi or -pi depending on the sign of a tiny
    // y. fabs accepts both.
    EXPECT_NEAR(std::fabs(math.m_geomAzimuth), M_PI, 1e-6);
    // Each pick holds 40 ms besides the travel along the refractor. The shot's own 20 ms accounts
    // for half, which leaves 20 ms for the station.
    EXPECT_NEAR(math.m_geomDelays[1], 20, 0.01);
    EXPECT_EQ(math.m_usedCount, 28);
    // The misfit vectors at the recorded position: 30 m towards the west on both sides.
    ASSERT_EQ(math.m_initialCount, 28);
    ASSERT_EQ(math.m_initialList.size(), 28u);
    double sumDx = 0;
    for (const auto& e : math.m_initialList)
        sumDx += e->m_dx;
    EXPECT_LT(sumDx / 28, 0);
    // The pool no longer holds the gather's traces; the gather is unchanged.
    for (const auto& e : math.m_entries)
        EXPECT_EQ(e->m_trace, nullptr);
    EXPECT_DOUBLE_EQ(header(g, 0, "Station", "Easting"), 1530);

    // The corrections are zero, so the picks mean the same as before and the gridded form must
    // find the same point. Only the tolerances for azimuth and delay are wider.
    auto gc = pointGather("Station", 1530, 0, recs, PointOptions::withCorrections());
    math.computeGeometryError_Gridded(gc, uniformGrid(2400), false, branch, "Station", "Pick_User");
    EXPECT_TRUE(math.m_geomValid);
    EXPECT_EQ(math.m_geomMessage, "");
    EXPECT_NEAR(math.m_estimatedX, 1500, 0.5);
    EXPECT_NEAR(math.m_estimatedY, 0, 0.5);
    EXPECT_NEAR(math.m_geomDistance, 30, 0.5);
    EXPECT_NEAR(std::fabs(math.m_geomAzimuth), M_PI, 1e-3);
    EXPECT_NEAR(math.m_geomDelays[1], 20, 0.5);
}

TEST(GeometryError, SearchOutcomes)
{
    auto branch = branch1(150, 2000);
    // Builds n picks alternating left and right of 1500 with offsets growing by 300: 1200, 2100,
    // 600, 2700, 0 for n = 5. The first five lie within the branch's 150 to 2000 m. With n = 8 the
    // last two, at 2100 and 2400 m, do not, but the cases using 8 stop before any pick is counted.
    auto exact = [](int n) {
        std::vector<Rec> recs;
        for (int i = 0; i < n; ++i) {
            const double x = i % 2 ? 1500 + 300.0 * (i + 1) : 1500 - 300.0 * (i + 1);
            recs.push_back({x, 0, exactPick(x, 1500)});
        }
        return recs;
    };
    struct Case {
        const char* name;
        std::function<void(DelayTimeMath&)> call;
        bool valid;
        std::string message;
        int32_t used;
    };
    // Five usable picks are the smallest number that gives a result. With four the search fails
    // but still reports the 4 it found, whereas calls rejected for their input report 0. An empty
    // plane name fails without a message.
    const std::vector<Case> cases = {
        {"five usable picks", [&](DelayTimeMath& m) {
             m.computeGeometryError_NotGridded(pointGather("Station", 1500, 0, exact(5)), branch, "Station", "Pick_User");
         }, true, "", 5},
        {"four usable picks", [&](DelayTimeMath& m) {
             m.computeGeometryError_NotGridded(pointGather("Station", 1500, 0, exact(4)), branch, "Station", "Pick_User");
         }, false, "Not enough picks?", 4},
        {"four usable picks, gridded", [&](DelayTimeMath& m) {
             m.computeGeometryError_Gridded(pointGather("Station", 1500, 0, exact(4)), uniformGrid(2400), false, branch,
                                            "Station", "Pick_User");
         }, false, "Not enough picks?", 4},
        {"empty plane", [&](DelayTimeMath& m) {
             m.computeGeometryError_NotGridded(pointGather("Station", 1500, 0, exact(8)), branch, "", "Pick_User");
         }, false, "", 0},
        {"null grid", [&](DelayTimeMath& m) {
             m.computeGeometryError_Gridded(pointGather("Station", 1500, 0, exact(8)), nullptr, false, branch, "Station",
                                            "Pick_User");
         }, false, "Invalid velocity field", 0},
        {"null gather", [&](DelayTimeMath& m) {
             m.computeGeometryError_NotGridded(nullptr, branch, "Station", "Pick_User");
         }, false, "Invalid gather", 0},
        {"null gather, gridded", [&](DelayTimeMath& m) {
             m.computeGeometryError_Gridded(nullptr, uniformGrid(2400), false, branch, "Station", "Pick_User");
         }, false, "Invalid gather", 0},
        {"no pick header", [&](DelayTimeMath& m) {
             m.computeGeometryError_NotGridded(pointGather("Station", 1500, 0, exact(8)), branch, "Station", "Pick_Other");
         }, false, "Pick version not present", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DelayTimeMath m;
        // Results of an earlier search that every call resets.
        m.m_geomValid = true;
        // The stale values differ from every expected result, so a member that a call leaves alone
        // shows up as a mismatch, also on the paths that return early.
        m.m_geomMessage = "old";
        m.m_geomDistance = 77;
        m.m_geomAzimuth = 1;
        m.m_usedCount = 99;
        // A failed search tells its reason through m_geomMessage alone; it raises no report and
        // prints nothing.
        const auto out = capture([&] { c.call(m); });
        EXPECT_EQ(out.reports, 0);
        EXPECT_TRUE(out.out.empty()) << out.out;
        EXPECT_EQ(m.m_geomValid, c.valid);
        EXPECT_EQ(m.m_geomMessage, c.message);
        EXPECT_EQ(m.m_usedCount, c.used);
        if (!c.valid) {
            EXPECT_EQ(m.m_geomDistance, 0);
            EXPECT_EQ(m.m_geomAzimuth, 0);
        }
    }
}

// Twelve picks lie in four directions at three offsets, for example 40 + 125 = 165 ms at 300 m.
// They fit the recorded position exactly, so each misfit vector must be zero by itself and not
// merely cancel against the opposite one.
TEST(GeometryError, ExactOpposingPicksStayAtTheRecordedPosition)
{
    std::vector<Rec> recs;
    for (double offset : {300.0, 700.0, 1200.0}) {
        recs.push_back({1500 - offset, 0, 40 + 1000 * offset / 2400});
        recs.push_back({1500 + offset, 0, 40 + 1000 * offset / 2400});
        recs.push_back({1500, -offset, 40 + 1000 * offset / 2400});
        recs.push_back({1500, offset, 40 + 1000 * offset / 2400});
    }
    DelayTimeMath math;
    math.computeGeometryError_NotGridded(pointGather("Station", 1500, 0, recs), branch1(150, 2000), "Station",
                                         "Pick_User");
    EXPECT_TRUE(math.m_geomValid);
    EXPECT_NEAR(math.m_geomDistance, 0, 1e-9);
    EXPECT_NEAR(math.m_geomDelays[1], 20, 1e-9);
    for (const auto& e : math.m_initialList) {
        EXPECT_NEAR(e->m_dx, 0, 1e-9);
        EXPECT_NEAR(e->m_dy, 0, 1e-9);
    }
}

TEST(GeometryError, CorrectionsCountOnlyInTheGriddedForm)
{
    auto branch = branch1(150, 2000);
    auto recs = movedStationPicks();
    // The offset of 160 m is inside the branch's range, so only the time decides whether this pick
    // is used. Without corrections it is left out and 28 remain; once the 3 ms count it becomes
    // the 29th.
    recs.push_back({1500 - 160, 0, 8}); // 8 ms pick, 3 ms of corrections on its trace
    auto g = pointGather("Station", 1500, 0, recs, PointOptions::withCorrections());
    const int last = static_cast<int>(recs.size()) - 1;
    auto t = g->getTrace(last, false);
    // One correction sits on the shot and the other on the station, so the gridded form has to
    // take both points into account.
    t->putHeader_Double(g->m_dictionary->index_if_exists("Shot", "Correction_Uphole"), 1);
    t->putHeader_Double(g->m_dictionary->index_if_exists("Station", "Correction_WaterBottom"), 2);

    DelayTimeMath math;
    math.computeGeometryError_NotGridded(g, branch, "Station", "Pick_User");
    EXPECT_EQ(math.m_usedCount, 28);
    math.computeGeometryError_Gridded(g, uniformGrid(2400), false, branch, "Station", "Pick_User");
    EXPECT_EQ(math.m_usedCount, 29);
    expectFinite(math);
}

TEST(GeometryError, PathsWithoutVelocityOrTimeAreNotUsed)
{
    auto branch = branch1(150, 2000);
    auto recs = movedStationPicks();

    // A trace whose own velocity reads 0.
    auto g = pointGather("Station", 1530, 0, recs);
    // Only the station's velocity on the first trace is cleared; its shot keeps 2400. One zero end
    // is enough to drop the path, and the other 27 picks still agree on 1500.
    g->getTrace(0, false)->putHeader_Double(g->m_dictionary->index_if_exists("Station", "Velocity_1"), 0);
    DelayTimeMath math;
    math.computeGeometryError_NotGridded(g, branch, "Station", "Pick_User");
    EXPECT_TRUE(math.m_geomValid);
    EXPECT_EQ(math.m_usedCount, 27);
    EXPECT_EQ(math.m_initialCount, 27);
    EXPECT_NEAR(math.m_estimatedX, 1500, 0.5);
    expectFinite(math);

    // A grid node without velocity under the shot at x = 0: that path has no time.
    auto grid = uniformGrid(2400);
    // Node 10 lies at -500 + 10 * 50 = 0 in both directions, so the order of the two indices does
    // not matter here.
    grid->array_get(1, "Velocity")->m_data[10][10] = 0.0f; // node (0, 0)
    // Confirms the setup first: without NoTime for this path, the count of 27 below would prove
    // nothing about the grid.
    ASSERT_EQ(grid->time_no_anisotropy(1, 1500, 0, 0, 0), DelayTime_Grid::NoTime);
    // A fresh gather is needed because the earlier one has the cleared station velocity on its
    // first trace. The missing pick is then due to the grid alone.
    auto gc = pointGather("Station", 1530, 0, recs, PointOptions::withCorrections());
    math.computeGeometryError_Gridded(gc, grid, false, branch, "Station", "Pick_User");
    EXPECT_TRUE(math.m_geomValid);
    EXPECT_EQ(math.m_usedCount, 27);
    EXPECT_NEAR(math.m_estimatedX, 1500, 0.5);
    expectFinite(math);

    // No velocity anywhere: nothing is used and nothing becomes NaN.
    math.computeGeometryError_Gridded(gc, uniformGrid(0), false, branch, "Station", "Pick_User");
    EXPECT_FALSE(math.m_geomValid);
    EXPECT_EQ(math.m_geomMessage, "Not enough picks?");
    expectFinite(math);
}

// Follows the model's entry point, which returns whether the search succeeded and fills the
// caller's DelayTimeMath. The rejected calls come first, then the form without a grid, then the
// choice made by the option.
TEST(GeometryError, ModelRunsTheSearchForShotAndStationGathers)
{
    auto model = GeometryFixture::model(branch1(150, 2000));
    auto math = std::make_shared<DelayTimeMath>();
    auto recs = movedStationPicks();

    EXPECT_FALSE(model->geom_computeGeometryError(pointGather("Station", 1530, 0, recs), "Pick_User", nullptr));
    // Set to true so that the null gather is seen to clear the flag rather than leave an old
    // success standing.
    math->m_geomValid = true;
    EXPECT_FALSE(model->geom_computeGeometryError(nullptr, "Pick_User", math));
    EXPECT_FALSE(math->m_geomValid);
    EXPECT_FALSE(model->geom_computeGeometryError(pointGather("Station", 1530, 0, recs), "Pick_Other", math));

    // Neither the shot nor the station is the same on every trace.
    auto mixed = pointGather("Station", 1530, 0, recs);
    // The first trace now has station number 8 while the others keep 7, and the shots are numbered
    // from 100 upwards, so no common point is left to search for.
    mixed->getTrace(0, false)->putHeader_Int64(mixed->m_dictionary->index_if_exists("Station", "PointNumber"), 8);
    EXPECT_FALSE(model->geom_computeGeometryError(mixed, "Pick_User", math));

    auto noBranch = GeometryFixture::model(std::make_shared<Branch>());
    EXPECT_FALSE(noBranch->geom_computeGeometryError(pointGather("Station", 1530, 0, recs), "Pick_User", math));

    // Not gridded: the station's position is found and the correction headers exist.
    auto g = pointGather("Station", 1530, 0, recs);
    EXPECT_TRUE(model->geom_computeGeometryError(g, "Pick_User", math));
    EXPECT_NEAR(math->m_estimatedX, 1500, 0.5);
    // The gather was built without corrections, so these four columns were added to its dictionary
    // by the call.
    for (const auto& plane : {"Shot", "Station"})
        for (const auto& name : {"Correction_Uphole", "Correction_WaterBottom"})
            EXPECT_GE(g->m_dictionary->index_if_exists(plane, name), 0) << plane << " " << name;

    // A shot gather: the own point is the shot.
    auto shot = pointGather("Shot", 1530, 0, recs);
    EXPECT_TRUE(model->geom_computeGeometryError(shot, "Pick_User", math));
    EXPECT_NEAR(math->m_estimatedX, 1500, 0.5);

    // The velocity grid is used only with "Analysis_UseGrid": one without velocities finds nothing.
    model->m_velocityGrid = uniformGrid(0);
    EXPECT_TRUE(model->geom_computeGeometryError(pointGather("Station", 1530, 0, recs), "Pick_User", math));
    // The same model and grid now fail where the call before succeeded, so the option is read on
    // every call and not fixed when the grid is set.
    model->option_bool_set("Analysis_UseGrid", true);
    EXPECT_FALSE(model->geom_computeGeometryError(pointGather("Station", 1530, 0, recs), "Pick_User", math));
    EXPECT_EQ(math->m_geomMessage, "Not enough picks?");
    model->m_velocityGrid = uniformGrid(2400);
    EXPECT_TRUE(model->geom_computeGeometryError(pointGather("Station", 1530, 0, recs), "Pick_User", math));
    EXPECT_NEAR(math->m_estimatedX, 1500, 0.5);
}

// From 1530 the five offsets are 230, 530, 630, 730 and 470, all usable. From 1500 the first
// becomes 200, below 225, which leaves four, too few for another estimate. The search keeps 1500
// and stays valid instead of failing as it does when it starts with four.
TEST(GeometryError, LosingPicksInALaterPassKeepsThePreviousEstimate)
{
    // Five usable picks at the recorded position 1530; once the estimate reaches 1500 the shot
    // at 1300 falls below the branch's minimum offset of 225.
    std::vector<Rec> recs;
    for (double x : {1300.0, 1000.0, 900.0, 800.0, 2000.0})
        recs.push_back({x, 0, exactPick(x, 1500)});
    DelayTimeMath math;
    math.computeGeometryError_NotGridded(pointGather("Station", 1530, 0, recs), branch1(225, 2000), "Station",
                                         "Pick_User");
    EXPECT_TRUE(math.m_geomValid);
    EXPECT_EQ(math.m_geomMessage, "");
    // The initial count belongs to the recorded position and the used count to the last pass, so
    // the two may differ after a successful search.
    EXPECT_EQ(math.m_initialCount, 5);
    EXPECT_EQ(math.m_usedCount, 4);
    EXPECT_NEAR(math.m_estimatedX, 1500, 1e-6);
    EXPECT_NEAR(math.m_geomDistance, 30, 1e-6);
}
