// The velocity picker's renderables: semblance cells and their bounds, pick circles and lines on
// the two kinds of panel, and the analysis locations on the map.

#include "PlotHarness.h"

#include "Graphics/PR_PickLocation.h"
#include "Graphics/PR_Semblance.h"
#include "Graphics/PR_VelocityLocations.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Velocity/PickCollection.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Runs both drawing passes at one chosen level, base first and overlay on top, because
// PR_PickLocation draws differently at 1000, at 1001 and at other levels. The image takes its size
// from the viewport, so the pixels probed in the tests are the viewport's own coordinates.
QImage paintLevel(PRInterface& r, std::shared_ptr<Viewport2D> v, std::shared_ptr<Painter_ColorArray> colors,
                  int level, const std::string& name)
{
    QImage image(v->m_Width, v->m_Height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved and returned.
        QPainter p(&image);
        r.pri_RenderBase(p, v, colors, level);
        r.pri_RenderOverlay(p, v, colors, level);
    }
    image.save(QString::fromStdString((outputFolder() / (name + ".png")).string()), "PNG");
    return image;
}

// Each pair is time first, velocity second, as pick_add takes them; on the semblance panel the
// velocity becomes x and the time y.
std::shared_ptr<PickLocation> locationWithPicks(double x, double y, std::vector<std::pair<double, double>> picks)
{
    auto location = std::make_shared<PickLocation>(x, y, 0, 4, 100);
    for (const auto& [t, v] : picks)
        location->list_get("Velocity")->pick_add(t, v, 5);
    return location;
}

} // namespace

TEST(VelocityRenderables, SemblanceCellsFillEveryCellAndBoundsReachOneStepPast)
{
    auto image = Array_Float_2D::instance(3, 4);
    // Every cell gets its own value, 0 to 11, so a colour tells which cell was painted and the
    // colour bounds must come out as exactly 0 and 11.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            image->m_data[i][j] = float(i * 4 + j);
    // Columns start at 2000 in steps of 500, rows at 100 in steps of 10. The last column is at
    // 3000 and the last row at 130; one step more on each side gives 1500 to 3500 and 90 to 140.
    PR_Semblance r(image, 100, 10, 2000, 500);
    auto x = std::make_shared<Bounds>(), y = std::make_shared<Bounds>(), c = std::make_shared<Bounds>();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 1500);
    EXPECT_DOUBLE_EQ(x->m_max, 3500);
    EXPECT_DOUBLE_EQ(y->m_min, 90);
    EXPECT_DOUBLE_EQ(y->m_max, 140);
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 0);
    EXPECT_DOUBLE_EQ(c->m_max, 11);

    // 0.04 px per velocity unit: a step of 500 is 20 px, 10 ms at 2 px/ms is 20 px.
    auto colors = std::make_shared<Painter_ColorArray>(20);
    lockColours(*colors, 12, 0, 11);
    auto v = manualViewport(0.04, -60, 2, -180, 80, 120);
    const QImage img = paintLevel(r, v, colors, 0, "SemblanceCells");
    // Cell (1, 2) is centred at (2500, 120) -> pixel (40, 60), 21 px wide.
    bool drawn = false;
    // Cell (1, 2) holds 1 · 4 + 2 = 6, hence the brush for 6.0. Pixel (20, 60) below is the centre
    // of cell (0, 2), which holds 2.
    EXPECT_EQ(img.pixelColor(40, 60), colors->brush(6.0, &drawn)->color());
    EXPECT_NE(img.pixelColor(40, 60), QColor(Qt::white));
    EXPECT_NE(img.pixelColor(40, 60), img.pixelColor(20, 60)) << "neighbouring cells of other values";

    // A step smaller than a pixel still fills one pixel per cell.
    auto tiny = manualViewport(0.0008, 0, 0.04, 0, 20, 20);
    // A cell is 500 · 0.0008 = 0.4 px wide and 10 · 0.04 = 0.4 px high here. Several cells share
    // pixel (0, 0), so the check asks only that it is not white, not for a certain colour.
    PR_Semblance small(image, 0, 10, 0, 500);
    const QImage dots = paintLevel(small, tiny, colors, 0, "SemblanceSubPixel");
    EXPECT_NE(dots.pixelColor(0, 0), QColor(Qt::white));
}

TEST(VelocityRenderables, PickCirclesOnSemblanceAndLinesOnGather)
{
    auto location = locationWithPicks(0, 0, {{100, 2000}, {300, 3000}});
    PR_PickLocation r;
    r.m_location = location;
    auto v = manualViewport(0.05, 0, 0.5, 0, 200, 200);
    // With x = 0.05 · velocity and y = 0.5 · time, pick (100, 2000) lands on pixel (100, 50) and
    // pick (300, 3000) on (150, 150). Halfway between them, velocity 2500 at time 200 gives (125,
    // 100), which only the connecting line can reach.
    const QImage semb = paintLevel(r, v, nullptr, 1000, "PickCirclesSemblance");
    EXPECT_EQ(semb.pixelColor(100, 50), QColor(0, 0, 0)) << "circle at (2000, 100)";
    EXPECT_EQ(semb.pixelColor(150, 150), QColor(0, 0, 0)) << "circle at (3000, 300)";
    EXPECT_EQ(semb.pixelColor(125, 100), QColor(0, 0, 0)) << "function line halfway";
    EXPECT_EQ(semb.pixelColor(20, 150), QColor(Qt::white));

    // On the gather a pick is a horizontal line at its time, whatever its velocity: rows 50 and
    // 150 are green near both sides, while row 100, between the picks, stays white.
    const QImage gather = paintLevel(r, v, nullptr, 1001, "PickLinesGather");
    EXPECT_EQ(gather.pixelColor(10, 50), QColor(0, 255, 0));
    EXPECT_EQ(gather.pixelColor(190, 150), QColor(0, 255, 0));
    EXPECT_EQ(gather.pixelColor(100, 100), QColor(Qt::white));
    EXPECT_EQ(paintLevel(r, v, nullptr, 0, "PickOtherLevel").pixelColor(100, 50), QColor(Qt::white));

    // Sizes as stored back: 8 -> 9, 2 -> 5, 40 -> 35.
    for (const auto& [in, out] : {std::pair{8, 9}, std::pair{2, 5}, std::pair{40, 35}}) {
        // Painting itself changes m_circleSize, so it is set anew in each round. Even 8 becomes
        // odd 9, 2 is raised to 5 and 40 is cut to 35.
        r.m_circleSize = in;
        paintLevel(r, v, nullptr, 1000, "PickCircleSize");
        EXPECT_EQ(r.m_circleSize, out) << in;
    }

    // A list the location lacks is added empty and nothing is drawn.
    PR_PickLocation other;
    // Both renderables share one location, so the list that painting adds can be seen through it
    // afterwards. The picks in "Velocity" must not show up under the other list name.
    other.m_location = location;
    other.m_listName = "Eta";
    const QImage none = paintLevel(other, v, nullptr, 1000, "PickOtherList");
    EXPECT_TRUE(location->list_exists("Eta"));
    EXPECT_EQ(none.pixelColor(100, 50), QColor(Qt::white));
}

TEST(VelocityRenderables, LocationsOnTheMapWithTheSelectedOneLast)
{
    // The collection starts empty, so the location_get calls below create the three locations as
    // they look them up.
    auto collection = std::make_shared<PickCollection>(0, 4, 100);
    auto picked = collection->location_get(1000, 1000, 1);
    picked->list_get("Velocity")->pick_add(100, 2000, 5);
    auto empty = collection->location_get(3000, 1000, 1);
    auto selected = collection->location_get(2000, 3000, 1);
    PR_VelocityLocations r;
    r.m_collection = collection;
    r.m_currentLocation = selected;
    auto x = std::make_shared<Bounds>(), y = std::make_shared<Bounds>();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 1000);
    EXPECT_DOUBLE_EQ(x->m_max, 3000);
    EXPECT_DOUBLE_EQ(y->m_max, 3000);

    // The locations fall on pixels (50, 50), (150, 50) and (100, 150) in the order they were made.
    auto v = manualViewport(0.05, 0, 0.05, 0, 200, 200);
    const QImage img = paintLevel(r, v, nullptr, 1000, "VelocityLocations");
    EXPECT_EQ(img.pixelColor(50 + 5, 50), QColor(100, 255, 255));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(100, 255, 255)) << "picked location has no dot";
    EXPECT_EQ(img.pixelColor(150, 50), QColor(Qt::darkGray)) << "dot of the location without picks";
    EXPECT_EQ(img.pixelColor(100, 150), QColor(255, 0, 255));
    // Painting the map has to look for picks without creating the list, unlike PR_PickLocation,
    // which adds the list it misses.
    EXPECT_FALSE(empty->list_exists("Velocity")) << "drawing adds no list";

    for (const auto& [in, out] : {std::pair{8, 13}, std::pair{14, 15}, std::pair{36, 35}}) {
        // The smallest size on the map is larger than for pick circles: 8 is raised to 13 here. 14
        // becomes 15 and 36 is cut to 35.
        r.m_circleSize = in;
        paintLevel(r, v, nullptr, 1000, "VelocityLocationSize");
        EXPECT_EQ(r.m_circleSize, out) << in;
    }
}
