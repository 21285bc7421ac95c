// Tomography sections along a line: AANS node columns and VNS node columns.

#include "Capture.h"
#include "PlotHarness.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/PR_AANS_Profile.h"
#include "Graphics/PR_TomoCellProfile.h"
#include "Graphics/PR_VNS_Profile_Base.h"
#include "Refraction/Model_Base.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "VNS/TomoCellProfile.h"
#include "VNS/VNS_Profile_Base.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Columns of n nodes from elevation 100 down at spacing s; node values from the function; the
// surface at 95 (node 1 the first below it).
std::shared_ptr<AANS_Profile> aans(int columns, int n, float s, const std::function<float(int, int)>& value)
{
    // Columns the constructor may have made are dropped, so that the list holds just those built
    // here.
    auto p = std::make_shared<AANS_Profile>(n, 100.0f, s, false);
    p->ColumnList.clear();
    for (int i = 0; i < columns; ++i) {
        auto c = std::make_shared<AANS_Column>(i, n, 100.0f, s, false);
        auto a = c->data_get("Value");
        for (int j = 0; j < n; ++j)
            a->m_data[j] = value(i, j);
        c->Elevation = 95;
        // True for spacings above 5: with 10 node 1 is at 90, but with 4 it would be at 96, above
        // the surface.
        c->LowerIndex = 1;
        p->ColumnList.push_back(c);
    }
    // The totals are set by hand and must agree with the columns: 3 columns of 4 nodes at spacing
    // 10 give an Offset of 20 and a MinimumZ of 70.
    p->NumColumnsUsed = columns;
    p->MaximumZ = 100;
    p->MinimumZ = 100 - (n - 1) * s;
    p->Offset = (columns - 1) * s;
    p->ShotZ = 95;
    p->ReceiverZ = 95;
    return p;
}

// Columns 0 … last at spacing s along x from (0, 0); nodes at 100 − 10 j.
std::shared_ptr<VNS_Profile_Base> vns(int last, int n, double s, const std::function<float(int, int)>& value)
{
    auto p = std::make_shared<VNS_Profile_Base>(s, n, 1);
    p->Valid = true;
    // The last valid column is inclusive, so the arrays hold last + 1 entries: 2 means three
    // columns.
    p->MaxValidX = last;
    p->Data["Elevation"] = Array_Float_1D::instance(static_cast<uint64_t>(last + 1));
    p->wx = Array_Double_1D::instance(static_cast<uint64_t>(last + 1));
    p->wy = Array_Double_1D::instance(static_cast<uint64_t>(last + 1));
    for (int c = 0; c <= last; ++c) {
        // The line lies on the x axis, so a point's distance from it is simply its y and its
        // distance along is its x.
        p->wx->put(c, c * s);
        p->wy->put(c, 0);
    }
    auto a = p->model_get("Velocity");
    auto z = p->model_get("NodeZ");
    for (int c = 0; c <= last; ++c)
        for (int j = 0; j < n; ++j) {
            a->m_data[c][j] = value(c, j);
            z->m_data[c][j] = static_cast<float>(100 - 10 * j);
        }
    return p;
}

} // namespace

TEST(TomoProfileRenderables, AansBoundsLogScaleSurfaceAndDetails)
{
    PR_AANS_Profile r;
    r.m_attribute = "Value";
    // Node 2 of each column gets a value far below the others, to tell small values from large
    // ones on the log scale.
    r.m_profile = aans(3, 4, 10, [](int, int j) { return j == 2 ? 0.005f : 100.0f; });
    auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    // The columns stand at 0, 10 and 20 and the nodes go from 100 down to 70. The margin is one
    // cell at the left, top and bottom but two at the right: 20 + 2 × 10 = 40.
    EXPECT_DOUBLE_EQ(x->m_min, -10);
    EXPECT_DOUBLE_EQ(x->m_max, 40);
    EXPECT_DOUBLE_EQ(y->m_max, 110);
    EXPECT_DOUBLE_EQ(y->m_min, 60);
    r.m_logScale = true;
    r.pri_ColorBounds(c, 0);
    // The lower end is 0, not log10(0.005), about −2.3, although the drawing below shows those
    // nodes at −2. The upper end is log10(100) = 2.
    EXPECT_DOUBLE_EQ(c->m_min, 0);
    EXPECT_DOUBLE_EQ(c->m_max, 2);

    // 20 pixels a cell: node squares and crosses; node 0 lies above the surface.
    auto colours = lockedColours(4, -2.5, 2.5);
    // Column 1 lands at pixel x 60 and node 2 at pixel y 80. The samples are taken 5 pixels off a
    // node's centre: still within its 20-pixel cell, but clear of the black square and cross.
    const auto v = manualViewport(2, 40, -2, 240, 200, 200);
    const QImage big = paintDirect(r, v, colours, "aans_profile");
    bool drawn = false;
    // Four colours over −2.5 to 2.5 are 1.25 wide each, so −2 falls into the first and 2 into the
    // last, and the two can't be confused.
    const QColor low = colours->brush(-2.0, &drawn)->color();
    const QColor high = colours->brush(2.0, &drawn)->color();
    // Node 2 of column 1 (x 10, z 80): the colour of log10(0.01).
    expectColor(big, QPoint(static_cast<int>(10 * 2 + 40) + 5, static_cast<int>(80 * -2 + 240) + 5), low);
    expectColor(big, QPoint(static_cast<int>(10 * 2 + 40) + 5, static_cast<int>(90 * -2 + 240) + 5), high);
    // Node 0 (above the surface) is not coloured; its square is drawn.
    expectColor(big, QPoint(static_cast<int>(10 * 2 + 40) + 5, static_cast<int>(100 * -2 + 240) - 5), QColor(Qt::white));
    expectColor(big, QPoint(static_cast<int>(10 * 2 + 40), static_cast<int>(100 * -2 + 240)), QColor(Qt::black));
    // The pixel that was white must now be coloured. It is at y 35, above node 0 at 40 and well
    // away from the surface line at 95 × −2 + 240 = 50.
    r.m_drawAboveSurface = true;
    const QImage above = paintDirect(r, v, colours, "aans_profile_above");
    expectColor(above, QPoint(static_cast<int>(10 * 2 + 40) + 5, static_cast<int>(100 * -2 + 240) - 5), high);

    // 12 pixels or less: no squares, no crosses, only the surface line is black.
    const auto small = manualViewport(1.1, 40, -1.1, 150, 200, 200);
    const QImage tiny = paintDirect(r, small, colours, "aans_profile_small");
    expectColor(tiny, QPoint(static_cast<int>(10 * 1.1 + 40), static_cast<int>(80 * -1.1 + 150)), low);
}

TEST(TomoProfileRenderables, VnsSlicesSingleNodeAndLocations)
{
    PR_VNS_Profile_Base r;
    r.m_profile = vns(2, 2, 10, [](int, int j) { return j == 0 ? 1000.0f : 2000.0f; });
    auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -10);
    EXPECT_DOUBLE_EQ(x->m_max, 40);
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 1000);
    EXPECT_DOUBLE_EQ(c->m_max, 2000);

    // Each colour covers 125, and neighbouring slices differ by 250, so no two slices share a
    // colour.
    auto colours = lockedColours(8, 1000, 2000);
    // 100 → 90 over 40 pixels: slices of 10 pixels.
    const auto v = manualViewport(4, 60, -4, 420, 200, 80);
    const QImage image = paintDirect(r, v, colours, "vns_profile");
    bool drawn = false;
    // The middle value of each slice: slice 1 runs from 1250 to 1500 and is drawn as 1375.
    const double slices[4] = {1125, 1375, 1625, 1875};
    // Samples column 1 (x 10, pixel 100) at the middle of each slice: 1.25 below the top for the
    // first, then 2.5 further each time, at pixel rows 25, 35, 45 and 55.
    for (int k = 0; k < 4; ++k)
        expectColor(image, QPoint(100, static_cast<int>((100 - 2.5 * k - 1.25) * -4 + 420)),
                    colours->brush(slices[k], &drawn)->color());

    // One node a column: nothing to fill.
    PR_VNS_Profile_Base single;
    single.m_profile = vns(2, 1, 10, [](int, int) { return 1500.0f; });
    const QImage none = paintDirect(single, v, colours, "vns_profile_single");
    EXPECT_EQ(countColour(none, QColor(Qt::white)), none.width() * none.height());

    // Projections: beside the line by 52.7, before the start, at both ends; ends too close.
    EXPECT_NEAR(r.distanceFromLine(10, 52.7), 52.7, 1e-9);
    EXPECT_EQ(static_cast<int>(r.m_distanceFromLine), 52);
    // distanceFromLine() returns the distance and leaves the rest in members, so they have to be
    // read before the next call.
    EXPECT_NEAR(r.m_distanceAlong, 10, 1e-9);
    r.distanceFromLine(-1, 0);
    // m_t is the fraction of the line's length, here 20: −1 gives −0.05, which lies before the
    // start, and 20 gives 1.
    EXPECT_LT(r.m_t, 0);
    r.distanceFromLine(20, 0);
    EXPECT_DOUBLE_EQ(r.m_t, 1);
    r.distanceFromLine(0, 5);
    EXPECT_DOUBLE_EQ(r.m_t, 0);
    // Marked locations: beside the line and at the far end, not before the start.
    auto model = std::make_shared<Model_Base>();
    for (const auto& [name, lx, ly] : std::vector<std::tuple<std::string, double, double>>{
             {"A", 10, 52.7}, {"B", -1, 0}, {"C", 20, 0}}) {
        auto l = std::make_shared<Location>();
        l->m_name = name;
        l->m_x = lx;
        l->m_y = ly;
        model->location_add(l);
    }
    r.m_model = model;
    r.m_showLocations = true;
    const QImage marked = paintDirect(r, v, colours, "vns_profile_locations");
    // Markers are white. Pixel row 30 is z 97.5, inside the coloured section, so white at 100 (A)
    // and 140 (C) comes from a marker. B would be at pixel 56, but its m_t is negative, and the
    // section's colour stays.
    expectColor(marked, QPoint(100, 30), QColor(Qt::white));
    expectColor(marked, QPoint(140, 30), QColor(Qt::white));
    EXPECT_NE(marked.pixelColor(56, 30), QColor(Qt::white));

    PR_VNS_Profile_Base shortLine;
    // The line is only 0.02 long, too short to project on. The distance is then taken to its
    // start, 5 for the point (3, 4), and m_t is set to 1000000 in place of a fraction.
    shortLine.m_profile = vns(2, 2, 0.01, [](int, int) { return 1500.0f; });
    EXPECT_NEAR(shortLine.distanceFromLine(3, 4), 5, 1e-9);
    EXPECT_EQ(shortLine.m_t, 1000000);
}

TEST(TomoProfileRenderables, CellsLinksAndGridOnlyWhenLarge)
{
    PR_TomoCellProfile r;
    // 4 cells along, 3 rows, top 30, cell size 10, 2 nodes an edge; slowness 0.5 → velocity 2000.
    r.m_profile = std::make_shared<TomoCellProfile>(4, 3, 30, 10, 2);
    r.m_profile->data_clear("Slowness", 0.5);
    auto x = Bounds::instance(), y = Bounds::instance(), c = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    // Four cells of 10 end at 40, with one cell of margin on both sides this time.
    EXPECT_DOUBLE_EQ(x->m_min, -10);
    EXPECT_DOUBLE_EQ(x->m_max, 50);
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 2000);
    EXPECT_DOUBLE_EQ(c->m_max, 2000);
    // One link: node 2 of horizontal edge 1 to node 0 of vertical edge 1.
    r.m_profile->FromTypeH->m_data[1][2] = 1;
    r.m_profile->FromNodeH->m_data[1][2] = 0;
    r.m_profile->FromLineH->m_data[1][2] = 1;
    // A type of −1 stands for no link. The second pair of loops skips [1][2], or it would wipe out
    // the link just set.
    for (int e = 0; e < r.m_profile->FromTypeV->m_length1; ++e)
        for (int k = 0; k < r.m_profile->FromTypeV->m_length2; ++k)
            r.m_profile->FromTypeV->m_data[e][k] = -1;
    for (int e = 0; e < r.m_profile->FromTypeH->m_length1; ++e)
        for (int i = 0; i < r.m_profile->FromTypeH->m_length2; ++i)
            if (!(e == 1 && i == 2))
                r.m_profile->FromTypeH->m_data[e][i] = -1;
    auto colours = lockedColours(4, 1000, 3000);
    // A cell is 30 pixels here and 15 in the second picture, so the size at which grid and links
    // appear lies between the two.
    const QImage big = paintDirect(r, manualViewport(3, 40, -3, 120, 200, 140), colours, "cell_profile");
    EXPECT_GT(countColour(big, QColor(222, 222, 222)), 100);
    EXPECT_GT(countColour(big, QColor(Qt::black)), 5);
    const QImage small = paintDirect(r, manualViewport(1.5, 40, -1.5, 80, 200, 140), colours, "cell_profile_small");
    EXPECT_EQ(countColour(small, QColor(222, 222, 222)), 0);
    EXPECT_EQ(countColour(small, QColor(Qt::black)), 0);
    bool drawn = false;
    // Pixel (55, 50), a corner shared by cells, where a grid line would run if it were drawn.
    expectColor(small, QPoint(static_cast<int>(10 * 1.5 + 40), static_cast<int>(20 * -1.5 + 80)),
                colours->brush(2000.0, &drawn)->color());

    // Another attribute is drawn only when the profile holds it.
    r.m_attribute = "Missing";
    auto none = Bounds::instance();
    r.pri_ColorBounds(none, 0);
    // A missing attribute adds nothing, so the fresh bounds stay invalid.
    EXPECT_FALSE(none->m_valid);
}
