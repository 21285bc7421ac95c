// The map location renderables: merge locations, sparse locations, gather geometry, the dx/dy
// sort map and vertical profiles.

#include "PlotHarness.h"
#include "Shared/Base/DataTypeTools.h"
#include "ShotLineGather.h"
#include "SyntheticMergeFixture.h"

#include "Graphics/PR_DeltaX_DeltaY_Sort_Map.h"
#include "Graphics/PR_Gather_Map.h"
#include "Graphics/PR_Location_Map.h"
#include "Graphics/PR_SparseLocations.h"
#include "Graphics/PR_VerticalProfile_Location.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(PR_DeltaX_DeltaY_Sort_Map, CellsAreSquaresOfTheXScale)
{
    auto sort = DeltaX_DeltaY_Sort_Map::instance(25);
    // Cells are keyed by signed indices and lie at index × 25: {1, 1} is centred on (25, 25) and
    // {-2, 0} on (-50, 0).
    sort->m_map[{1, 1}] = 5;
    sort->m_map[{-2, 0}] = 1;
    PR_DeltaX_DeltaY_Sort_Map r(sort);
    // Ten colours over 0 to 10 give one colour per count, so count 5 takes colour 5 and count 1
    // takes colour 1.
    auto colours = lockedColours(10, 0, 10);
    // x scale 0.5 and y scale −2: the square is 13 × 13 all the same.
    const QImage img = paintDirect(r, manualViewport(0.5, 100, -2, 100), colours, "SortMap");
    const QColor five = colours->m_Colors[5];
    EXPECT_EQ(countColour(img, img.rect(), five), 13 * 13);
    // The centre is (112, 50), from 25 × 0.5 + 100 = 112.5 truncated and 25 × -2 + 100. Six pixels
    // either side give columns 106 to 118, so cx + 13 is the first one outside.
    const int cx = int(25 * 0.5 + 100) - 6, cy = int(25 * -2.0 + 100) - 6;
    EXPECT_EQ(img.pixelColor(cx, cy), five);
    EXPECT_EQ(img.pixelColor(cx + 12, cy + 12), five);
    EXPECT_EQ(img.pixelColor(cx + 13, cy), QColor(Qt::white));
    // The other cell is centred on column 75 and row 100, well apart from the first, so neither
    // square hides part of the other.
    EXPECT_EQ(countColour(img, img.rect(), colours->m_Colors[1]), 13 * 13);
    auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    r.pri_ColorBounds(c, 0);
    // The bounds reach one full cell beyond the outermost centres: -50 - 25 = -75 and 25 + 25 =
    // 50.
    EXPECT_DOUBLE_EQ(x->m_min, -75);
    EXPECT_DOUBLE_EQ(x->m_max, 50);
    EXPECT_DOUBLE_EQ(c->m_max, 5);
}

TEST(PR_Location_Map, LabelledSquaresOfTheMergeLocations)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    fixture.merge->location_add(50, 50, "Alpha");
    PR_Location_Map r(fixture.merge);
    const QImage img = paintDirect(r, manualViewport(1, 0, -1, 150), nullptr, "Locations");
    // The 9 × 9 square around (50, 100), the name up and right of it.
    EXPECT_EQ(countColour(img, QRect(45, 95, 11, 11), Qt::black), 81);
    EXPECT_EQ(img.pixelColor(46, 96), QColor(Qt::black));
    // The columns counted start at 56, right of the square's last column 54, so only the text
    // contributes. Lightness is compared because smoothed glyph edges are not pure black.
    int darkAbove = 0, darkBelow = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 56; x < 66; ++x) // "Al": no descender
            if (img.pixelColor(x, y).lightness() < 128)
                (y <= 96 ? darkAbove : darkBelow)++;
    EXPECT_GT(darkAbove, 10);
    EXPECT_EQ(darkBelow, 0); // the baseline at y 96

    // A renderable without a merge must paint without failing and leave the 200 × 200 image white.
    PR_Location_Map none(nullptr);
    const QImage empty = paintDirect(none, manualViewport(1, 0, -1, 150), nullptr, "LocationsNone");
    EXPECT_EQ(countColour(empty, empty.rect(), Qt::white), 200 * 200);
}

TEST(PR_SparseLocations, CirclesOnlyWithBothColumns)
{
    auto t = Table::instance("Sparse", 1);
    t->putDouble(0, size_t(t->column_index("Easting", DataType::Float64)), 100);
    // The same renderable is painted before and after Northing exists. It has to look for its
    // columns at each paint, since nothing tells it that the table has changed.
    PR_SparseLocations r(t);
    QImage img = paintDirect(r, manualViewport(1, 0, -1, 150), nullptr, "SparseMissing");
    EXPECT_EQ(countColour(img, img.rect(), Qt::white), 200 * 200);
    t->putDouble(0, size_t(t->column_index("Northing", DataType::Float64)), 50);
    img = paintDirect(r, manualViewport(1, 0, -1, 150), nullptr, "Sparse");
    // The centre is (100, 100), from -50 + 150 down. The left edge of the circle may round to
    // column 95 or 96, so either is accepted.
    EXPECT_EQ(img.pixelColor(95, 100).lightness() < 128 || img.pixelColor(96, 100).lightness() < 128, true);
    EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::white)); // the default brush leaves it open
}

TEST(PR_Gather_Map, ShotsAndStationsWithMissingCoordinatesCounted)
{
    ShotLineGather line;
    float samples[4] = {0, 0, 0, 0};
    line.add(1, 20, 30, 5, 80, 30, samples, 4, 4);
    PR_Gather_Map r(line.gather());
    ShownPlot plot(300, 260, false);
    plot.add(std::make_shared<PR_Gather_Map>(line.gather()));
    // The fit sets the scales that pixel() uses, so it must come before the positions are asked
    // for. Those are relative to the plot area, hence the added origin.
    plot.fit();
    const QImage img = plot.grab("GatherMap");
    const QPoint shot = plot.plotOrigin() + plot.pixel(20, 30), station = plot.plotOrigin() + plot.pixel(80, 30);
    // A red pixel on the diagonal shows the shot mark reaching into its corner; the station mark
    // is probed straight to the right and straight above.
    EXPECT_EQ(img.pixelColor(shot + QPoint(4, 4)), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(station + QPoint(4, 0)), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(station + QPoint(0, -4)), QColor(0, 0, 255));

    // Without station headers the stations stand at (−9999, −9999), in the bounds too.
    auto shotsOnly = Gather::instance();
    auto& d = *shotsOnly->m_dictionary;
    // Only shot columns are declared and no station headers exist. The x range therefore runs from
    // the missing value -9999 to the shot at 20.
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    auto t = shotsOnly->appendTrace();
    t->putHeader_Double(sx, 20);
    t->putHeader_Double(sy, 30);
    PR_Gather_Map bare(shotsOnly);
    auto x = Bounds::instance(), y = Bounds::instance();
    bare.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -9999);
    EXPECT_DOUBLE_EQ(x->m_max, 20);
    EXPECT_DOUBLE_EQ(y->m_min, -9999);
}

TEST(PR_VerticalProfile_Location, DepthAxisAndMissingArrays)
{
    auto p = std::make_shared<VerticalProfile_Location>(0, 0, 100, 3);
    PR_VerticalProfile_Location r;
    r.m_location = p;
    auto x = Bounds::instance(), y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid);
    EXPECT_EQ(countColour(paintDirect(r, manualViewport(0.1, 0, 1, 0), nullptr, "ProfileMissing"), QRect(0, 0, 200, 200),
                          Qt::white),
              200 * 200);
    // Neither the bounds nor the paint may create arrays while looking for them. array_get makes
    // one on demand, so using it for the check would leave empty arrays in the location.
    EXPECT_TRUE(p->m_arrays.empty());

    auto e = p->array_get("Elevation"), v = p->array_get("Velocity");
    const float elevations[3] = {100, 90, 80}, velocities[3] = {1000, 1500, 1500};
    for (int i = 0; i < 3; ++i) {
        e->put(uint64_t(i), elevations[i]);
        v->put(uint64_t(i), velocities[i]);
    }
    // With the elevation axis off, y is depth: elevations 100, 90 and 80 become 0, 10 and 20.
    r.m_elevationAxis = false;
    x = Bounds::instance();
    y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(y->m_min, 0);
    EXPECT_DOUBLE_EQ(y->m_max, 20);
    EXPECT_DOUBLE_EQ(x->m_max, 1500);
    // Velocity / 10 across, depth × 2 down: the last segment is vertical at x 150 from y 20 to 40.
    const QImage img = paintDirect(r, manualViewport(0.1, 0, 2, 0), nullptr, "ProfileDepth");
    EXPECT_EQ(img.pixelColor(150, 30), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(150, 39), QColor(Qt::black));
    // The line ends at depth 20, row 40, so row 44 below it stays white.
    EXPECT_EQ(img.pixelColor(150, 44), QColor(Qt::white));
}
