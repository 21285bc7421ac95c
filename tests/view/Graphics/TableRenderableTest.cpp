// The table renderable: markers, bounds, colours and kills, the moved-position overlay, picking,
// and the station map of a merge as a user sees it.

#include "Mouse.h"
#include "PlotHarness.h"
#include "Shared/Base/DataTypeTools.h"
#include "SyntheticMergeFixture.h"

#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_Table.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Five rows at x = 10, 20, … 50, y = 10, elevations 1 … 5, "Killed" all 0.
std::shared_ptr<Table> fiveRows()
{
    auto t = Table::instance("Station", 5);
    // Easting has to stay the first column created: the tests below write it as column 0.
    const auto e = t->column_index("Easting", DataType::Float64);
    const auto n = t->column_index("Northing", DataType::Float64);
    const auto z = t->column_index("Elevation", DataType::Float64);
    const auto k = t->column_index("Killed", DataType::Int32);
    for (size_t i = 0; i < 5; ++i) {
        t->putDouble(i, e, 10.0 * double(i + 1));
        t->putDouble(i, n, 10);
        t->putDouble(i, z, double(i + 1));
        t->putInt32(i, k, 0);
    }
    return t;
}

// One pixel per world unit, y up: world (x, y) at pixel (x, 40 − y) of 100 × 80.
std::shared_ptr<Viewport2D> unitView()
{
    // The y scale is negative because pixel rows count downwards. All of fiveRows() lands on pixel
    // row 30 (−10 + 40), at pixel columns 10 to 50.
    return manualViewport(1, 0, -1, 40, 100, 80);
}

} // namespace

TEST(PR_Table, MarkerSizesAreNormalisedAndStoredBack)
{
    auto t = fiveRows();
    // Leaves row 2 alone in the picture. The rows are 10 pixels apart, so markers of 25 pixels
    // would run into each other and spoil the pixel count.
    for (size_t i : {0, 1, 3, 4})
        t->putDouble(i, 0, -99999999);
    auto colours = lockedColours(10, 0, 10);
    // Even sizes go up to the next odd one, which gives the marker a centre pixel, and 30 is cut
    // to the limit of 25. Painting stores the new size, so it has to come before the check.
    for (auto [given, stored] : std::vector<std::pair<int, int>>{{4, 5}, {2, 3}, {30, 25}}) {
        PR_Table r(t);
        r.m_markerSize = given;
        const QImage img = paintDirect(r, unitView(), colours, "Marker" + std::to_string(given));
        EXPECT_EQ(r.m_markerSize, stored);
        // The marker of row 2 (30, 10) → pixel (30, 30): a black square of the stored side.
        const int h = stored / 2;
        // The counted area is two pixels wider than the marker on each side, so a marker drawn too
        // large fails as well. For 5, h is 2 and the area covers pixels 26 to 34, with 25 black
        // ones expected.
        EXPECT_EQ(countColour(img, QRect(30 - h - 2, 30 - h - 2, stored + 4, stored + 4), Qt::black),
                  stored * stored)
            << given;
        EXPECT_EQ(img.pixelColor(30 - h, 30 - h), QColor(Qt::black));
    }
}

TEST(PR_Table, SkippedAndHiddenRowsAreNeitherDrawnNorPicked)
{
    auto t = fiveRows();
    t->putDouble(0, 0, -99999999); // at m_minX exactly: not drawn, not bounded
    t->putDouble(4, 0, 500);       // outside the visible window
    PR_Table r(t);
    auto x = Bounds::instance(), y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 20);
    // Row 4 is outside the window but still counts in the world bounds, which don't depend on what
    // is visible.
    EXPECT_DOUBLE_EQ(x->m_max, 500);
    paintDirect(r, unitView(), lockedColours(10, 0, 10), "Skipped");
    EXPECT_FALSE(r.m_drawn->get(0));
    EXPECT_FALSE(r.m_drawn->get(4));
    // The placeholder pixel of a row that was not drawn.
    EXPECT_EQ(r.m_pixelX->getInt32(4), -999999);
    EXPECT_EQ(r.m_pixelY->getInt32(4), -999999);
    EXPECT_TRUE(r.m_drawn->get(1));
    EXPECT_EQ(r.m_pixelX->getInt32(1), 20);
    EXPECT_EQ(r.m_pixelY->getInt32(1), 30);
    // Near the hidden row's would-be place, the nearest drawn row is row 3 (at 40).
    EXPECT_EQ(r.getNearest(99, 30), 3);
}

TEST(PR_Table, NearestRowByPixelDistance)
{
    auto t = fiveRows();
    PR_Table r(t);
    // getNearest() works on the pixels stored by the last paint, so a paint has to come first, and
    // again after the table changes further down.
    paintDirect(r, unitView(), lockedColours(10, 0, 10), "Nearest");
    // Rows 1 (20) and 2 (30) lie 5 px from 25: the lower row wins.
    EXPECT_EQ(r.getNearest(25, 30), 1);
    EXPECT_EQ(r.getNearest(31, 29), 2);

    // Only one drawn row, 1500 right and 600 below: |dx| + |dy| = 2100 > 2000.
    for (int i = 0; i < 5; ++i)
        if (i != 2)
            t->putDouble(size_t(i), 0, -99999999);
    paintDirect(r, unitView(), lockedColours(10, 0, 10), "NearestFar");
    EXPECT_EQ(r.getNearest(30 + 1500, 30 + 600), -9999);
    // 1000 + 600 = 1600 is within the limit, so a row far from the pointer is still found.
    EXPECT_EQ(r.getNearest(30 + 1000, 30 + 600), 2);
    // Without a table the answer is the same −9999 as for no row in reach.
    PR_Table none;
    EXPECT_EQ(none.getNearest(0, 0), -9999);
}

TEST(PR_Table, KilledRowsHiddenUnlessTheyAreTheColour)
{
    auto t = fiveRows();
    t->putInt32(2, t->column_indexIfValid("Killed", -1), 1);
    auto colours = lockedColours(10, 0, 10);
    PR_Table r(t);
    paintDirect(r, unitView(), colours, "Killed");
    EXPECT_FALSE(r.m_drawn->get(2));
    EXPECT_TRUE(r.m_drawn->get(3));

    r.m_colorByColumn = true;
    r.m_colorColumn = "Killed";
    // Both values of the column, 0 and 1, must lie inside the locked range, or there would be no
    // brush to compare with.
    colours->setLockRange(0, 2);
    const QImage img = paintDirect(r, unitView(), colours, "KilledColoured");
    EXPECT_TRUE(r.m_drawn->get(2));
    bool drawn = false;
    EXPECT_EQ(img.pixelColor(30, 30), colours->brush(1.0, &drawn)->color());
    EXPECT_EQ(img.pixelColor(40, 30), colours->brush(0.0, &drawn)->color());
}

TEST(PR_Table, ColourRangeEndsAndMinimumValue)
{
    auto t = fiveRows();
    auto colours = lockedColours(10, 2, 4); // rows 0 (1) and 4 (5) lie outside
    PR_Table r(t);
    // m_colorColumn keeps its default here, and the results below need that to be the elevation, 1
    // to 5.
    r.m_colorByColumn = true;
    QImage img = paintDirect(r, unitView(), colours, "ColourRange");
    EXPECT_FALSE(r.m_drawn->get(0));
    EXPECT_FALSE(r.m_drawn->get(4));
    EXPECT_EQ(img.pixelColor(50, 30), QColor(Qt::white));

    r.m_ignoreColorRange = true;
    img = paintDirect(r, unitView(), colours, "ColourRangeIgnored");
    // With the range ignored, values outside it take the nearest end colour: 5 lies above 4 and
    // gets the last, 1 lies below 2 and gets the first.
    EXPECT_EQ(img.pixelColor(50, 30), colours->m_Colors.back());
    EXPECT_EQ(img.pixelColor(10, 30), colours->m_Colors.front());

    // A value equal to the minimum is painted but not counted in the colour bounds.
    r.m_minColorValue = 1;
    auto c = Bounds::instance();
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 2);
    paintDirect(r, unitView(), colours, "ColourMinimum");
    EXPECT_TRUE(r.m_drawn->get(0));
    // Now row 0's value of 1 is below the minimum and the row is dropped, even though
    // m_ignoreColorRange is still on.
    r.m_minColorValue = 1.5;
    paintDirect(r, unitView(), colours, "ColourMinimumAbove");
    EXPECT_FALSE(r.m_drawn->get(0));
}

TEST(PR_Table, MovedOverlayNeverChangesTheTable)
{
    auto t = fiveRows();
    PR_Table r(t);
    r.m_drawMoved = true;
    const size_t columns = t->column_count();
    // The last two arguments leave out the base and draw the overlay. Uncoloured markers are black
    // too and would add to the black pixels counted here.
    QImage img = paintDirect(r, unitView(), lockedColours(10, 0, 10), "MovedMissing", false, true);
    // The initial positions are missing from this table, and looking for them must not create
    // their columns.
    EXPECT_EQ(t->column_count(), columns);
    EXPECT_EQ(countColour(img, img.rect(), Qt::black), 0);

    // With the initial positions, row 1 moved 1 m up gets one line; the others none.
    const auto e0 = t->column_index("Easting_Initial", DataType::Float64);
    const auto n0 = t->column_index("Northing_Initial", DataType::Float64);
    for (size_t i = 0; i < 5; ++i) {
        t->putDouble(i, e0, 10.0 * double(i + 1));
        t->putDouble(i, n0, 10);
    }
    // Row 1 is now at northing 10 and started at 9, so its line runs from pixel row 30 to 40 − 9 =
    // 31: two black pixels. In the other rows both positions agree.
    t->putDouble(1, n0, 9);
    std::ostringstream out;
    // The overlay prints the line it draws. The old buffer goes back before anything can leave the
    // test, or std::cout would keep pointing at a destroyed one.
    auto* old = std::cout.rdbuf(out.rdbuf());
    img = paintDirect(r, unitView(), lockedColours(10, 0, 10), "MovedLine", false, true);
    std::cout.rdbuf(old);
    EXPECT_EQ(img.pixelColor(20, 30), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(20, 31), QColor(Qt::black));
    EXPECT_EQ(countColour(img, img.rect(), Qt::black), 2);
    EXPECT_NE(out.str().find("PR_Table::pri_RenderOverlay  n 1 x1 20 y1 10 x2 20 y2 9"), std::string::npos) << out.str();
}

TEST(PR_Table, StationMapOfAMergeAsAUserSeesIt)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    auto stations = fixture.merge->geometry_Station();
    auto shots = fixture.merge->geometry_Shot();
    ASSERT_GT(stations->row_count(), 10u);
    const size_t stationColumns = stations->column_count();

    ShownPlot plot(400, 340);
    auto shotMap = PR_Table::geom(shots);
    auto stationMap = PR_Table::geom(stations);
    stationMap->m_colorByColumn = true;
    stationMap->m_colorColumn = "Elevation";
    plot.add(shotMap, 0);
    plot.add(stationMap, 1);
    auto clicks = MouseClickUIH::instance();
    plot.frame.addUIH(clicks);
    plot.fit();
    // Painting fills m_drawn, m_pixelX and m_pixelY, which the search below reads.
    const QImage img = plot.grab("StationMap");

    // The first row whose pixel no lower row shares, well inside the plot.
    long row = -1;
    QPoint at;
    for (long i = 5; i < long(stations->row_count()) && row < 0; ++i) {
        if (!stationMap->m_drawn->get(int(i)))
            continue;
        const QPoint p(stationMap->m_pixelX->getInt32(i), stationMap->m_pixelY->getInt32(i));
        // On a tie getNearest() gives the lower row, so a pixel shared with one would make the
        // last pick return that row instead.
        bool shared = false;
        for (long j = 0; j < i; ++j)
            shared |= stationMap->m_drawn->get(int(j)) && stationMap->m_pixelX->getInt32(j) == p.x() &&
                      stationMap->m_pixelY->getInt32(j) == p.y();
        if (!shared) {
            row = i;
            at = p;
        }
    }
    ASSERT_GE(row, 0);
    const double elevation = stations->getDouble(size_t(row), stations->column_indexIfValid("Elevation", -1));
    bool drawn = false;
    const QColor expected = plot.frame.m_colorArray->brush(elevation, &drawn)->color();
    EXPECT_TRUE(drawn);
    // Stored pixels count from the plot area, while the grabbed image covers more, hence the added
    // origin. The click below goes to the painter widget itself and needs no shift.
    EXPECT_EQ(img.pixelColor(plot.plotOrigin() + at), expected);
    // Black is the marker colour without a colour column, so this rules out a match by default.
    EXPECT_NE(expected, QColor(Qt::black));

    click(plot.frame.m_painter, at, Qt::LeftButton);
    EXPECT_EQ(clicks->m_PixelX, at.x());
    EXPECT_EQ(clicks->m_PixelY, at.y());
    EXPECT_EQ(stationMap->getNearest(clicks->m_PixelX, clicks->m_PixelY), row);
    EXPECT_EQ(stations->column_count(), stationColumns);
}
