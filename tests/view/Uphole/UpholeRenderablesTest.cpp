// The uphole renderables painted through a viewport set by hand, so that every circle, segment
// and step can be found at its pixel.

#include "UpholeFixture.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Uphole/PR_UpholeLocation_Time.h"
#include "Uphole/PR_UpholeLocation_VINT.h"
#include "Uphole/PR_UpholeSurveyLocations.h"

#include <gtest/gtest.h>

using namespace UpholeTest;

namespace {

// Paints the three uphole renderables into images through viewports whose scales and offsets are
// written out, then counts coloured pixels at positions worked out by hand. Each test hands a
// renderable its survey or location directly, checks the bounds it reports and paints it with
// paintDirect. Later steps change the data behind the same renderable and paint again, so a curve
// or circle left from the earlier state would show up in the counts.
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// The pairs are (depth, time), added in the order given; the one time fills both time arguments of
// add_depth_time.
std::shared_ptr<UpholeSurvey_Location> depthTime(const std::vector<std::pair<double, double>>& samples)
{
    auto l = std::make_shared<UpholeSurvey_Location>(0, 0, 0, "L", Uphole_Strings::UpholeType_DepthTime);
    for (const auto& [d, t] : samples)
        l->add_depth_time(d, t, t);
    return l;
}

// Pixels of the colour in the (2r+1)-square around a point.
int near(const QImage& image, QPoint at, const QColor& colour, int r = 1)
{
    // The default r of 1 lets a line or circle lie one pixel off the computed point. The larger
    // values serve the opposite claim, that a whole area holds none of the colour.
    return countColour(image, QRect(at.x() - r, at.y() - r, 2 * r + 1, 2 * r + 1), colour);
}

} // namespace

TEST(UpholeRenderables, SurveyLocationsAreBlackCirclesWithARedRingAroundTheSelectedOne)
{
    TempDir dir;
    auto survey = std::make_shared<UpholeSurvey>(dir.str(), "S");
    capture([&] {
        // Naming std::pair in the first element gives the list its element type; the other braces
        // convert to it.
        for (auto [x, y] : {std::pair{100.0, 100.0}, {200.0, 100.0}, {300.0, 200.0}})
            survey->add(x, y, 0, "h", Uphole_Strings::UpholeType_DepthTime);
    });
    // Index 1 is the second location, (200, 100).
    survey->selectLocation(1);
    PR_UpholeSurveyLocations r;
    r.m_survey = survey;
    auto x = Bounds::instance();
    auto y = Bounds::instance();
    capture([&] { r.pri_WorldBounds(x, y, 0); });
    // The bounds are the extremes of the three locations, with no margin added.
    EXPECT_EQ(x->m_min, 100);
    EXPECT_EQ(x->m_max, 300);
    EXPECT_EQ(y->m_max, 200);

    // World (x, y) → pixel (x, 300 - y).
    const QImage image = paintDirect(r, manualViewport(1, 0, -1, 300, 400, 300), nullptr, "locations");
    // The viewport's first four numbers are x scale, x offset, y scale and y offset: (100, 100)
    // lands at y = -1 × 100 + 300 = 200, and (300, 200) at y = 100.
    for (QPoint at : {QPoint(100, 200), QPoint(300, 100)}) {
        EXPECT_GT(near(image, at + QPoint(5, 0), kBlack), 0);
        EXPECT_GT(near(image, at + QPoint(0, -5), kBlack), 0);
        EXPECT_EQ(near(image, at, kBlack, 2), 0) << "no fill";
        // The square covers 4 to 8 pixels right of the centre, where a ring like that of the
        // selected location would have to pass.
        EXPECT_EQ(near(image, at + QPoint(6, 0), kRed, 2), 0);
    }
    const QPoint selected(200, 200);
    // Red is sought one pixel further out than black was. The 7 × 7 square without red at the
    // centre then tells a ring from a filled disc.
    EXPECT_GT(near(image, selected + QPoint(0, -6), kRed), 0);
    EXPECT_GT(near(image, selected + QPoint(-6, 0), kRed), 0);
    EXPECT_EQ(near(image, selected, kRed, 3), 0);

    // Without a selection only black circles; an empty survey or none draws nothing and leaves
    // the bounds as they were.
    survey->selectLocation(-1);
    EXPECT_EQ(countColour(paintDirect(r, manualViewport(1, 0, -1, 300, 400, 300), nullptr, "unselected"), kRed), 0);
    // The renderable shares this survey, so clearing the list here empties what it draws next.
    survey->m_locations.clear();
    auto empty = Bounds::instance();
    auto emptyY = Bounds::instance();
    capture([&] { r.pri_WorldBounds(empty, emptyY, 0); });
    EXPECT_FALSE(empty->m_valid);
    // Every pixel must be white, which rules out a stray mark of any colour and not just a black
    // one.
    EXPECT_EQ(countColour(paintDirect(r, manualViewport(1, 0, -1, 300, 400, 300), nullptr, "empty"), Qt::white),
              400 * 300);
}

TEST(UpholeRenderables, TimeDepthSamplesAndBoundsFromTheSurface)
{
    PR_UpholeLocation_Time r;
    r.m_location = depthTime({{0, 3}, {10, 5}, {20, 9}});
    auto x = Bounds::instance();
    auto y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    // The smallest sample time is 3, so this 0 cannot come from the samples.
    EXPECT_EQ(x->m_min, 0) << "time 0 is always in the plot";
    EXPECT_EQ(x->m_max, 9);
    EXPECT_EQ(y->m_min, 0);
    EXPECT_EQ(y->m_max, 20);
    // Time 0..10 → 50..250, depth 0..20 → 50..250 (down).
    const QImage image = paintDirect(r, manualViewport(20, 50, 10, 50, 300, 300), nullptr, "time-depth");
    // Times 3, 5 and 9 give x = 20 × time + 50 = 110, 150 and 230; depths 0, 10 and 20 give y =
    // 50, 150 and 250.
    for (QPoint at : {QPoint(110, 50), QPoint(150, 150), QPoint(230, 250)})
        EXPECT_GT(near(image, at + QPoint(2, 0), kBlack), 0);

    // A location without samples changes no bound and draws nothing.
    r.m_location = std::make_shared<UpholeSurvey_Location>(0, 0, 0, "V", Uphole_Strings::UpholeType_DepthVint);
    // Fresh bounds are needed: x and y above are already valid, and could not show that nothing
    // was added.
    auto ex = Bounds::instance();
    auto ey = Bounds::instance();
    r.pri_WorldBounds(ex, ey, 0);
    EXPECT_FALSE(ex->m_valid);
    EXPECT_FALSE(ey->m_valid);
    EXPECT_EQ(countColour(paintDirect(r, manualViewport(20, 50, 10, 50, 300, 300), nullptr, "no-samples"), kBlack), 0);
}

TEST(UpholeRenderables, StaircaseLeavesGapsAtInvalidVelocities)
{
    PR_UpholeLocation_VINT r;
    // Derived velocities 2000, 2000, -9999 (no time increase), 1000.
    r.m_location = depthTime({{0, 0}, {10, 5}, {20, 5}, {30, 15}});
    // The third sample goes 10 deeper in no time and gets the marker -9999, while its neighbours
    // give 10 / 5 × 1000 = 2000 and 10 / 10 × 1000 = 1000. Without this gap the pixel checks below
    // would prove nothing.
    ASSERT_EQ(r.m_location->v_int(2), -9999);
    auto x = Bounds::instance();
    auto y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    // The marker -9999 must stay out of the bounds, or it would be the minimum.
    EXPECT_EQ(x->m_min, 1000) << "a depth-time location starts at its smallest valid velocity";
    EXPECT_EQ(x->m_max, 2000);
    EXPECT_EQ(y->m_min, 0);

    // Velocity 0..3000 → 50..350, depth 0..30 → 50..350 (down).
    const QImage image = paintDirect(r, manualViewport(0.1, 50, 10, 50, 400, 400), nullptr, "staircase");
    // Velocity 2000 lies at x = 0.1 × 2000 + 50 = 250 and depths 0 to 10 at y 50 to 150. The
    // rectangle keeps 10 pixels clear of both ends, and 70 of its 80 rows are enough.
    EXPECT_GT(countColour(image, QRect(248, 60, 5, 80), kBlack), 70) << "2000 from depth 0 to 10";
    EXPECT_EQ(countColour(image, QRect(248, 160, 5, 180), kBlack), 0) << "nothing at 2000 below depth 10";
    EXPECT_GT(countColour(image, QRect(148, 260, 5, 80), kBlack), 70) << "1000 from depth 20 to 30";
    EXPECT_EQ(countColour(image, QRect(148, 60, 5, 180), kBlack), 0) << "nothing at 1000 above depth 20";
    // This area lies between the two verticals at x 150 and 250 and takes in y 150 and 250, the
    // depths where a connecting horizontal would run.
    EXPECT_EQ(countColour(image, QRect(160, 140, 80, 120), kBlack), 0) << "no step to or from the gap";
    EXPECT_EQ(countColour(image, kBlue), 0) << "no method-1 curve before it was computed";
}

TEST(UpholeRenderables, MethodOneCurveOnlyForDepthTimeAndOverTheShorterArray)
{
    auto location = depthTime({{0, 0}, {10, 5}, {20, 10}, {30, 15}});
    capture([&] { location->method1_computeArray(10, 20); });
    PR_UpholeLocation_VINT r;
    r.m_location = location;
    const QImage computed = paintDirect(r, manualViewport(0.1, 50, 10, 50, 400, 400), nullptr, "method1");
    EXPECT_GT(countColour(computed, kBlue), 30);

    // Fewer than three samples: an empty subtree, only the staircase.
    auto shallow = depthTime({{0, 0}, {10, 5}});
    capture([&] { shallow->method1_computeArray(10, 20); });
    // Were the subtree missing altogether, the picture would look the same and the case of a
    // subtree without a curve would go untested.
    ASSERT_TRUE(shallow->m_store->tree_exists(Uphole_Strings::CompMethod1));
    r.m_location = shallow;
    const QImage staircase = paintDirect(r, manualViewport(0.1, 50, 10, 50, 400, 400), nullptr, "shallow");
    EXPECT_EQ(countColour(staircase, kBlue), 0);
    EXPECT_GT(countColour(staircase, kBlack), 50);

    // A depth-interval-velocity location never shows the curve.
    auto vint = std::make_shared<UpholeSurvey_Location>(0, 0, 0, "V", Uphole_Strings::UpholeType_DepthVint);
    capture([&] {
        vint->add_depth_vint(10, 1000);
        vint->add_depth_vint(20, 2000);
        vint->add_depth_vint(30, 2500);
        // The computation is called here too, so a call left out cannot be the reason why no blue
        // appears.
        vint->method1_computeArray(10, 20);
    });
    r.m_location = vint;
    auto vx = Bounds::instance();
    auto vy = Bounds::instance();
    r.pri_WorldBounds(vx, vy, 0);
    EXPECT_EQ(vx->m_min, 0) << "entered velocities start the axis at 0";
    const QImage entered = paintDirect(r, manualViewport(0.1, 50, 10, 50, 400, 400), nullptr, "vint");
    EXPECT_EQ(countColour(entered, kBlue), 0);
    EXPECT_GT(countColour(entered, kBlack), 50);

    // A velocity array shorter than the depth array: drawn over its length, nothing read past it
    // (stored arrays hold at least ten values, so the short one has twelve).
    auto tree = location->m_store->tree_get(Uphole_Strings::CompMethod1);
    auto depth = Array_Double_1D::instance(30);
    auto vel = Array_Double_1D::instance(12);
    for (int k = 0; k < 30; ++k)
        depth->put(k, k);
    for (int k = 0; k < 12; ++k)
        vel->put(k, 1500);
    tree->buffer_DARR1_put(Uphole_Strings::CompMethod1_Depth, depth);
    tree->buffer_DARR1_put(Uphole_Strings::CompMethod1_Vel, vel);
    // Read back from the store, as a length padded there would remove the mismatch with the 30
    // depths.
    ASSERT_EQ(tree->buffer_DARR1_get(Uphole_Strings::CompMethod1_Vel)->length(), 12u);
    r.m_location = location;
    const QImage shorter = paintDirect(r, manualViewport(0.1, 50, 10, 50, 400, 400), nullptr, "shorter");
    // Velocity 1500 → x 200, depths 0..11 → y 50..160; the deeper depths have no velocity.
    EXPECT_GT(countColour(shorter, QRect(197, 55, 7, 100), kBlue), 80);
    // Row 170 is depth 12, the first without a velocity (10 × 12 + 50); the area spans the full
    // width, so a point drawn at some other velocity counts too.
    EXPECT_EQ(countColour(shorter, QRect(0, 170, 400, 230), kBlue), 0);
}
