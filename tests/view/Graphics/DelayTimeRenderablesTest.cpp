// The delay-time renderables: branch location marks, a location's branch bands and lines, and the
// model cross-section along a line.

#include "Capture.h"
#include "PlotHarness.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/PR_Branch.h"
#include "Graphics/PR_BranchLocation.h"
#include "Graphics/PR_DelayTimeProfile.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "RefractorBranch.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Enables just the given branch and fills its slot in each array. Offsets, velocity and delay time
// are read per branch, so all four must be set for the same index.
std::shared_ptr<BranchLocation> location(int branch, float minOffset, float maxOffset, float v, float dt)
{
    auto l = std::make_shared<BranchLocation>(0, 0);
    l->m_enabled->put(branch, true);
    l->m_minOffsets->put(static_cast<uint64_t>(branch), minOffset);
    l->m_maxOffsets->put(static_cast<uint64_t>(branch), maxOffset);
    l->m_velocities->put(static_cast<uint64_t>(branch), v);
    l->m_delayTimes->put(static_cast<uint64_t>(branch), dt);
    return l;
}

// A table of rows along y = 0 at the given x with the given columns.
std::shared_ptr<Table> table(const std::string& name, const std::vector<double>& xs,
                             const std::map<std::string, std::function<double(double)>>& columns)
{
    auto t = Table::instance(name, 0);
    // The id column takes its name from the table, such as "ShotID" for "Shot". The table starts
    // empty, so column_index() has to add the columns it is asked for.
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto x = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto y = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    for (size_t r = 0; r < xs.size(); ++r) {
        t->row_add();
        t->putInt64(r, id, static_cast<int64_t>(1000 + r));
        t->putDouble(r, x, xs[r]);
        t->putDouble(r, y, 0);
    }
    // These columns are added when the rows already exist, and each is then filled for every row
    // from its function of x.
    for (const auto& [c, f] : columns) {
        const auto col = static_cast<size_t>(t->column_index(c, DataType::Float64));
        for (size_t r = 0; r < xs.size(); ++r)
            t->putDouble(r, col, f(xs[r]));
    }
    return t;
}

// Builds flat layers: the surface at 100 and refractors at 80, 50 and 20. Leaving out column names
// creates a model with gaps. A name that isn't in the map would get an empty function, which
// throws once table() calls it.
std::shared_ptr<Model_DT> model(const std::vector<double>& xs, const std::vector<std::string>& columns)
{
    std::map<std::string, std::function<double(double)>> all = {
        {"Elevation", [](double) { return 100.0; }},  {"Velocity_0", [](double) { return 800.0; }},
        {"Elevation_1", [](double) { return 80.0; }}, {"Velocity_1", [](double) { return 2000.0; }},
        {"Elevation_2", [](double) { return 50.0; }}, {"Velocity_2", [](double) { return 3000.0; }},
        {"Elevation_3", [](double) { return 20.0; }}, {"Velocity_3", [](double) { return 4000.0; }}};
    std::map<std::string, std::function<double(double)>> chosen;
    for (const auto& c : columns)
        chosen[c] = all[c];
    auto grid = std::make_shared<ModelGrid>();
    // 600 by 10 nodes, 2 apart, from (0, -10): x reaches 1198 and y runs from -10 to 8, so the
    // rows along y = 0 lie inside.
    grid->set(0, -10, 2, 0, 600, 10);
    std::shared_ptr<Model_DT> m;
    // Callers capture what building prints.
    m = std::make_shared<Model_DT>(table("Shot", xs, chosen), table("Station", xs, chosen), grid, nullptr);
    return m;
}

// Includes the end value when the steps meet it: 0 to 998 gives 500 points. Steps of 2 are exact
// in doubles, so the comparison with the end is reliable.
std::vector<double> every2(double from, double to)
{
    std::vector<double> xs;
    for (double x = from; x <= to; x += 2)
        xs.push_back(x);
    return xs;
}

} // namespace

TEST(DelayTimeRenderables, BranchMarksAndCurrentLocation)
{
    PR_Branch r;
    r.m_branch = oneRefractorBranch(50, 50, 100, 500, 2000, 10);
    r.m_branch->m_list.push_back(std::make_shared<BranchLocation>(150, 50));
    r.m_currentLocation = std::make_shared<BranchLocation>(100, 150);
    r.m_showCurrent = true;
    // Scale 1 and offset 0 make world coordinates equal to pixels.
    const QImage image = paintDirect(r, manualViewport(1, 0, 1, 0), nullptr, "branch_marks");
    // Circle edges: left of each mark at px − 7.
    expectColor(image, QPoint(43, 50), QColor(0, 0, 255));
    expectColor(image, QPoint(143, 50), QColor(0, 0, 255));
    // The current location at x = 100 has its edge at 93, in green instead of blue.
    expectColor(image, QPoint(93, 150), QColor(0, 255, 0));
    // The centre stays white: the marks are outlines, not discs.
    expectColor(image, QPoint(50, 50), QColor(Qt::white));
    r.m_showCurrent = false;
    EXPECT_EQ(countColour(paintDirect(r, manualViewport(1, 0, 1, 0), nullptr, "branch_marks_nocurrent"),
                          QColor(0, 255, 0)),
              0);
}

TEST(DelayTimeRenderables, BranchLocationBandsLinesAndTimes)
{
    PR_BranchLocation r;
    r.m_location = location(4, 20, 180, 80, 10);
    // x: offset; y: time (ms) downwards.
    const auto v = manualViewport(1, 0, 0.08, 20);
    const QImage image = paintDirect(r, v, nullptr, "branch_location");
    // Row 190 is 2125 ms, far below the line, which is at 320 ms for offset 30; the pixel
    // therefore shows the pale band and not the stronger line colour.
    expectColor(image, QPoint(30, 190), QColor(255, 120, 255));
    EXPECT_GT(countColour(image, QColor(255, 0, 255)), 100);
    EXPECT_EQ(countColour(image, QColor(255, 120, 120)), 0);
    // V 80 is used as 100: t(180) = 1800 + 20 ms.
    EXPECT_DOUBLE_EQ(r.time(180, 80, 10), 1820);
    // 60 / 100 is 600 ms, plus 20 is 620, and 620 * 0.08 + 20 = 69.6, cut to row 69.
    const int y = static_cast<int>(r.time(60, 80, 10) * 0.08 + 20);
    expectColor(image, QPoint(60, y), QColor(255, 0, 255));

    r.m_reduce = true;
    r.m_reductionVelocity = 1000;
    // 1000 / 2000 is 500 ms plus 20; the reduction takes off 1000 / 1000 = 1000 ms, which leaves
    // -480.
    EXPECT_DOUBLE_EQ(r.time(1000, 2000, 10), -480);

    // With its only enabled branch switched off, the location draws neither band nor line.
    r.m_location->m_enabled->put(4, false);
    const QImage none = paintDirect(r, v, nullptr, "branch_location_disabled");
    EXPECT_EQ(countColour(none, QColor(Qt::white)), none.width() * none.height());
}

TEST(DelayTimeRenderables, ProfileLayersSpacingBottomAndPicture)
{
    PR_DelayTimeProfile r;
    // Building the model and computing the profile print messages; capture() keeps them out of the
    // test output.
    capture([&] {
        r.setModelDT(model(every2(0, 998), {"Elevation", "Velocity_0", "Elevation_1", "Velocity_1", "Elevation_2",
                                            "Velocity_2"}));
        r.setEndPoints(0, 0, 998, 0);
    });
    // The surface layer isn't counted, just the refractors.
    EXPECT_EQ(r.m_layerCount, 2);
    EXPECT_DOUBLE_EQ(r.m_spacing, 2);
    ASSERT_TRUE(r.m_computed);
    // Surface, two refractors, bottom 10 % of the range (100 − 50) below 50.
    EXPECT_NEAR(r.m_elevations->m_data[10][0], 100, 1e-9);
    EXPECT_NEAR(r.m_elevations->m_data[10][1], 80, 1e-9);
    EXPECT_NEAR(r.m_elevations->m_data[10][2], 50, 1e-9);
    EXPECT_NEAR(r.m_elevations->m_data[10][3], 45, 1e-9);
    EXPECT_NEAR(r.m_elevationBounds->m_min, 45, 1e-9);
    auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
    capture([&] { r.pri_WorldBounds(x, y, 0); });
    r.pri_ColorBounds(c, 0);
    // One spacing of 2 is added beyond each end of the line from 0 to 998.
    EXPECT_DOUBLE_EQ(x->m_min, -2);
    EXPECT_DOUBLE_EQ(x->m_max, 1000);
    EXPECT_DOUBLE_EQ(c->m_min, 800);
    EXPECT_DOUBLE_EQ(c->m_max, 3000);

    // The locked range encloses the three velocities 800, 2000 and 3000, so none of them falls on
    // its edge.
    auto colours = lockedColours(3, 700, 3100);
    // y: elevation 110 at the top row, 40 at the bottom one.
    const auto v = manualViewport(0.2, 0, -2, 220, 200, 140);
    const QImage image = paintDirect(r, v, colours, "delaytime_profile");
    bool drawn = false;
    const QColor weathering = colours->brush(800.0, &drawn)->color();
    const QColor deepest = colours->brush(3000.0, &drawn)->color();
    // Elevation 90 lies between the surface and the first refractor, at row 40. Further down, 48
    // lies between 50 and the bottom at 45, and 105 is above the surface, where nothing may be
    // painted.
    expectColor(image, QPoint(100, static_cast<int>(90 * -2 + 220)), weathering);
    expectColor(image, QPoint(100, static_cast<int>(48 * -2 + 220)), deepest);
    expectColor(image, QPoint(100, static_cast<int>(105 * -2 + 220)), QColor(Qt::white));
}

TEST(DelayTimeRenderables, ProfileGapsAndPointsBeyondTheRadius)
{
    // Refractor 2 missing, 3 present: the first layer reaches down to refractor 3.
    PR_DelayTimeProfile r;
    capture([&] {
        // The rows stop at 498 while the line runs on to 998, so its second half is far from any
        // data.
        r.setModelDT(model(every2(0, 498), {"Elevation", "Velocity_0", "Elevation_1", "Velocity_1", "Elevation_3",
                                            "Velocity_3"}));
        r.setEndPoints(0, 0, 998, 0);
    });
    // The count follows the highest refractor number, 3, even though number 2 has no columns.
    EXPECT_EQ(r.m_layerCount, 3);
    ASSERT_TRUE(r.m_computed);
    // The missing refractor takes elevation and velocity from the one above, which makes a layer
    // of no thickness between 80 and 80.
    EXPECT_NEAR(r.m_elevations->m_data[10][2], 80, 1e-9);
    EXPECT_NEAR(r.m_velocities->m_data[10][2], 2000, 1e-9);
    // 20 - 0.1 * (100 - 20) = 12.
    EXPECT_NEAR(r.m_elevationBounds->m_min, 20 - 0.1 * 80, 1e-9);
    auto colours = lockedColours(3, 700, 4100);
    const QImage image = paintDirect(r, manualViewport(0.2, 0, -2, 220, 200, 220), colours, "delaytime_profile_gap");
    // Column 50 is x = 250, within the rows. Elevation 50 is where the gap would show if the layer
    // above didn't reach down to 20.
    EXPECT_NE(image.pixelColor(50, static_cast<int>(50 * -2 + 220)), QColor(Qt::white));

    // Rows without a value anywhere (all killed): the interpolators answer -9999, which enters
    // neither range nor the bottom, and such cells are not painted.
    auto dead = model(every2(0, 498), {"Elevation", "Velocity_0", "Elevation_1", "Velocity_1"});
    for (const auto& t : {dead->m_shotTable, dead->m_stationTable}) {
        // The rows are marked before the model is handed over, since the profile is computed from
        // the tables at that time.
        const auto k = static_cast<size_t>(t->column_index("Killed", DataType::Int32));
        for (uint64_t row = 0; row < t->row_count(); ++row)
            t->putInt32(row, k, 1);
    }
    PR_DelayTimeProfile none;
    capture([&] {
        none.setModelDT(dead);
        none.setEndPoints(0, 0, 998, 0);
    });
    // The computation counts as done even when it found no values; the result is then filled with
    // NoData.
    ASSERT_TRUE(none.m_computed);
    EXPECT_EQ(none.m_elevations->m_data[10][0], PR_DelayTimeProfile::NoData);
    // Had -9999 entered the ranges, both would be valid and would stretch the plot and the
    // colours.
    EXPECT_FALSE(none.m_elevationBounds->m_valid);
    EXPECT_FALSE(none.m_velocityBounds->m_valid);
    const QImage blank = paintDirect(none, manualViewport(0.2, 0, -2, 220, 200, 220), colours, "delaytime_profile_nodata");
    EXPECT_EQ(countColour(blank, QColor(Qt::white)), blank.width() * blank.height());

    // Without end points nothing is computed or drawn.
    PR_DelayTimeProfile empty;
    capture([&] { empty.setModelDT(model(every2(0, 98), {"Elevation", "Velocity_0", "Elevation_1", "Velocity_1"})); });
    // A model alone isn't enough: the computation waits until the end points are set as well.
    EXPECT_FALSE(empty.m_computed);
}
