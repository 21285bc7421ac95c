// Well renderables (sonic velocities against depth, wells of a collection on a map with their
// selection) and the wave-propagation profile's cells, surface and model box.

#include "Capture.h"
#include "PlotHarness.h"
#include "TestSupport.h"

#include "FWI/FWI_Profile.h"
#include "Graphics/PR_FWI_Profile.h"
#include "Graphics/PR_WellCollection.h"
#include "Graphics/PR_WellCurve_ComputeVel.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tables/Table.h"
#include "WellLog/WellLogCollection.h"
#include "WellLog/WellLogCurve.h"
#include "WellLog/WellLogParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A curve of exactly these samples; NaN marks an invalid one.
std::shared_ptr<WellLogCurve> curve(const std::string& name, const std::vector<double>& values)
{
    auto c = std::make_shared<WellLogCurve>(int32_t(values.size()), name, "", "", "");
    for (size_t i = 0; i < values.size(); ++i) {
        // An invalid sample gets both a negative placeholder and a false flag, so it has a number
        // in Values that must not be taken for a reading.
        c->Values->m_data[i] = std::isnan(values[i]) ? -999.25 : values[i];
        c->ValueValid->m_data[i] = !std::isnan(values[i]);
    }
    return c;
}

// Makes a parser without reading a file: only Curves is filled, and the other fields keep their
// defaults.
std::shared_ptr<WellLogParser> parser(std::vector<std::shared_ptr<WellLogCurve>> curves)
{
    auto p = std::make_shared<WellLogParser>();
    p->Curves = std::move(curves);
    return p;
}

// Gives the first n velocities with −1 for each invalid sample. The mark cannot be mistaken for a
// result, as a valid velocity comes from a positive transit time and a positive factor.
std::vector<double> velocities(const PR_WellCurve_ComputeVel& r, size_t n)
{
    std::vector<double> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(r.m_velocityValid->m_data[i] ? r.m_velocity->m_data[i] : -1);
    return v;
}

// A small log with three depth rows, which the selection test below finds again as a SampleCount
// of 3.
const char* const kLas = R"(~Version information
 VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0
 WRAP.   NO  : ONE LINE PER DEPTH STEP
~Well information
 STRT.M      100.0  : START DEPTH
 STOP.M      102.0  : STOP DEPTH
 STEP.M      1.0    : STEP
 NULL.       -999.25 : NULL VALUE
 WELLX.M     500.0  : X
 WELLY.M     600.0  : Y
 UWI.        W1     : UNIQUE WELL ID
~Curve information
 DEPT.M             : DEPTH
 DT.US/M            : SONIC
~A  DEPTH  DT
100.0  400.0
101.0  500.0
102.0  250.0
)";

} // namespace

TEST(WellCurveComputeVel, VelocitiesFromTransitTimesAndTheirSmoothing)
{
    const double nan = std::nan("");
    // 100 and 200 µs per unit at factor 1e6: 10000 and 5000; a value of 0 or below, or a depth
    // that is not valid, leaves its sample out.
    PR_WellCurve_ComputeVel r(parser({curve("DEPT", {10, 20, 30, nan, 50}), curve("DT", {100, 200, 0, 300, -4})}),
                              "DT", 1e6, 0);
    ASSERT_TRUE(r.m_ok);
    // The third sample fails for its value 0, the fourth for its depth although its 300 is fine,
    // the fifth for −4.
    EXPECT_EQ(velocities(r, 5), (std::vector<double>{10000, 5000, -1, -1, -1}));
    EXPECT_EQ(r.m_penWidth, 1);
    // The colour starts out invalid, so the drawing tests below set m_color before they paint.
    EXPECT_FALSE(r.m_color.isValid());
    auto x = std::make_shared<Bounds>(), y = std::make_shared<Bounds>();
    r.pri_WorldBounds(x, y, 0);
    // Only valid samples count towards the bounds: the deepest is 20, although the depth curve
    // goes on to 50.
    EXPECT_DOUBLE_EQ(x->m_min, 5000);
    EXPECT_DOUBLE_EQ(x->m_max, 10000);
    EXPECT_DOUBLE_EQ(y->m_max, 20);

    // Half width 1 over 1000, 2000, 3000: (5/6·1000 + 2000 + 5/6·3000) / (8/3) in the middle.
    PR_WellCurve_ComputeVel s(parser({curve("DEPT", {1, 2, 3}), curve("DT", {6000, 3000, 2000})}), "DT", 6e6, 1);
    // The factor 6e6 turns 6000, 3000 and 2000 into the velocities 1000, 2000 and 3000.
    ASSERT_TRUE(s.m_ok);
    EXPECT_NEAR(s.m_velocity->m_data[1], 2000, 1e-9);
    // The first sample has a neighbour on one side only, and the weights are summed over what is
    // there: (1000 + 5/6 · 2000) / (11/6) = 1454.545.
    EXPECT_NEAR(s.m_velocity->m_data[0], (1000 + 5.0 / 6 * 2000) / (1 + 5.0 / 6), 1e-9);
    EXPECT_NEAR(s.m_velocity->m_data[0], 1454.545, 1e-3);

    // "dept" is no depth; one positive value is no curve; the last of a repeated name counts;
    // "DEPT" may be its own curve.
    EXPECT_FALSE(PR_WellCurve_ComputeVel(parser({curve("dept", {1, 2}), curve("DT", {1, 2})}), "DT", 1, 0).m_ok);
    // Of 0, 5 and −1 only the 5 is usable, and a single point makes no line.
    EXPECT_FALSE(PR_WellCurve_ComputeVel(parser({curve("DEPT", {1, 2, 3}), curve("DT", {0, 5, -1})}), "DT", 1, 0).m_ok);
    EXPECT_FALSE(PR_WellCurve_ComputeVel(nullptr, "DT", 1, 0).m_ok);
    EXPECT_FALSE(PR_WellCurve_ComputeVel(parser({curve("DEPT", {1, 2})}), "GR", 1, 0).m_ok);
    // With factor 8 the later DT curve {4, 8} gives 2 and 1; the earlier one would have given 8
    // and 4.
    PR_WellCurve_ComputeVel last(parser({curve("DEPT", {1, 2}), curve("DT", {1, 2}), curve("DT", {4, 8})}), "DT", 8, 0);
    EXPECT_EQ(velocities(last, 2), (std::vector<double>{2, 1}));
    // The same samples serve as depth and as transit time: 8 / 2 = 4 and 8 / 4 = 2.
    PR_WellCurve_ComputeVel self(parser({curve("DEPT", {2, 4})}), "DEPT", 8, 0);
    EXPECT_EQ(velocities(self, 2), (std::vector<double>{4, 2}));

    // Drawn as a polyline with a gap at the invalid sample; a curve that is not ready draws nothing.
    PR_WellCurve_ComputeVel g(parser({curve("DEPT", {10, 20, 30, 40, 50}), curve("DT", {1, 1, nan, 1, 0.5})}), "DT",
                              100, 0);
    g.m_color = QColor(200, 0, 0);
    g.m_penWidth = 3;
    auto v = manualViewport(1, 0, 2, 0, 300, 120);
    // Velocity runs along x at 1 px per unit and depth down y at 2 px per unit. Depths 10 to 20
    // cover rows 20 to 40 at x = 100; row 70 is depth 35, between the invalid sample and the next
    // valid one. From depth 40 to 50 the velocity rises from 100 to 200, so the line's middle is
    // at (150, 90).
    const QImage image = paintDirect(g, v, nullptr, "WellVelocity");
    EXPECT_EQ(image.pixelColor(100, 30), QColor(200, 0, 0)) << "segment 10 … 20";
    EXPECT_EQ(image.pixelColor(100, 70), QColor(Qt::white)) << "gap across sample 30";
    EXPECT_EQ(image.pixelColor(150, 90), QColor(200, 0, 0)) << "segment 40 … 50 from 100 to 200";
    PR_WellCurve_ComputeVel none(parser({curve("dept", {1, 2})}), "dept", 1, 0);
    none.m_color = QColor(200, 0, 0);
    const QImage empty = paintDirect(none, v, nullptr, "WellVelocityNone");
    // The first sample would land on this pixel if it were drawn: velocity 1 / 1 at x 1, depth 1
    // at y 2.
    EXPECT_EQ(empty.pixelColor(1, 2), QColor(Qt::white));
}

TEST(WellCollection, ShownWellsFilterAndSelection)
{
    TempDir dir;
    std::ofstream(dir / "w1.las") << kLas;
    std::ofstream(dir / "bad.las") << "not a log\n";
    std::shared_ptr<WellLogCollection> collection;
    capture([&] { collection = std::make_shared<WellLogCollection>((dir / "wells").string()); });
    // A reference into the collection's own table, so the rows added here and the columns dropped
    // at the end are what the renderable sees.
    auto& t = *collection->LasFiles;
    struct Row {
        double x, y;
        const char* curves;
        std::string file;
    };
    // Rows 1 and 2 each have one coordinate at 0. Row 3 has a blank after the comma in its curve
    // list and a file that does not parse. Rows 0 and 4 share a good file, and lie equally far
    // from (600, 600).
    const std::vector<Row> rows = {{500, 600, "DEPT,DT", (dir / "w1.las").string()},
                                   {0, 700, "DEPT,DT", ""},
                                   {800, 0, "DT", ""},
                                   {900, 600, "DEPT, GR", (dir / "bad.las").string()},
                                   {700, 600, "DEPT,DT", (dir / "w1.las").string()}};
    for (const Row& r : rows) {
        const auto row = static_cast<size_t>(t.row_add());
        t.putString(row, size_t(collection->m_lasEasting), std::to_string(r.x));
        t.putString(row, size_t(collection->m_lasNorthing), std::to_string(r.y));
        t.putString(row, size_t(collection->m_lasCurves), r.curves);
        t.putString(row, size_t(collection->m_lasFileName), r.file);
    }

    PR_WellCollection wells;
    // ok() does more than answer: it also brings m_rows up to date with the collection and the
    // filter. Hence the new call after each change below, before m_rows is read.
    EXPECT_FALSE(wells.ok()) << "no collection";
    // −9999 stands for no selection, and a failed selection returns to it.
    EXPECT_EQ(wells.m_selectedRow, -9999);
    wells.m_collection = collection;
    // Wells at 0 are never shown.
    ASSERT_TRUE(wells.ok());
    // One coordinate at 0 is enough to leave a well out, so rows 1 and 2 are missing.
    EXPECT_EQ(wells.m_rows, (std::vector<long>{0, 3, 4}));
    wells.m_filterByCurves = true;
    ASSERT_TRUE(wells.ok()) << "an empty list shows every placed well";
    EXPECT_EQ(wells.m_rows, (std::vector<long>{0, 3, 4}));
    wells.m_requiredCurves = {"GR"};
    ASSERT_TRUE(wells.ok());
    // The blank before GR in "DEPT, GR" does not hinder the match.
    EXPECT_EQ(wells.m_rows, (std::vector<long>{3}));
    wells.m_requiredCurves = {"dt"};
    // No well is left once the filter has run, and ok() is false for an empty result too.
    EXPECT_FALSE(wells.ok()) << "names match exactly";
    wells.m_requiredCurves = {"DT", "XX"};
    ASSERT_TRUE(wells.ok());
    // One of the required curves is enough: rows 0 and 4 have DT, and no row has XX.
    EXPECT_EQ(wells.m_rows, (std::vector<long>{0, 4}));
    auto x = std::make_shared<Bounds>(), y = std::make_shared<Bounds>();
    wells.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 500);
    // The well at 900 is filtered out and does not stretch the bounds.
    EXPECT_DOUBLE_EQ(x->m_max, 700);

    // The nearest shown well; of two at the same distance the earlier row; its log is parsed.
    Captured c = capture([&] { EXPECT_TRUE(wells.selectWell(600, 600)); });
    // Rows 0 and 4 are both 100 away from (600, 600), at 500 and 700, and row 0 wins the tie.
    EXPECT_EQ(wells.m_selectedRow, 0);
    EXPECT_DOUBLE_EQ(wells.m_selectedX, 500);
    ASSERT_TRUE(wells.m_selectedParser);
    EXPECT_TRUE(wells.m_selectedParser->Valid);
    EXPECT_EQ(wells.m_selectedParser->SampleCount, 3);
    capture([&] { EXPECT_TRUE(wells.selectWell(690, 590)); });
    EXPECT_EQ(wells.m_selectedRow, 4);

    auto v = manualViewport(0.2, 0, -0.2, 200, 200, 200);
    // A well at (x, y) is drawn at pixel (0.2 · x, 200 − 0.2 · y), so 700, 500 and 900 along
    // northing 600 become columns 140, 100 and 180 of row 80.
    const QImage image = paintDirect(wells, v, nullptr, "Wells");
    EXPECT_EQ(image.pixelColor(140, 80), QColor(255, 0, 0)) << "selected well at (700, 600)";
    EXPECT_EQ(image.pixelColor(140 + 2, 80), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(100, 80), QColor(0, 255, 255)) << "the other shown well";
    EXPECT_NE(image.pixelColor(100 + 4, 80), QColor(0, 255, 255)) << "smaller";
    EXPECT_EQ(image.pixelColor(180, 80), QColor(Qt::white)) << "filtered out";

    // A file that does not parse resets the selection.
    wells.m_requiredCurves = {"GR"};
    // Called for its effect on m_rows, not for its answer: row 3, with the file that does not
    // parse, becomes the only well to choose from.
    wells.ok();
    c = capture([&] { EXPECT_FALSE(wells.selectWell(900, 600)); });
    // The earlier selection of row 4 must not survive a failed one, so both the row and the parser
    // are cleared.
    EXPECT_EQ(wells.m_selectedRow, -9999);
    EXPECT_FALSE(wells.m_selectedParser);

    // With the filter on, the table must have "Curves"; without the filter it need not.
    t.column_drop("Curves");
    wells.m_requiredCurves.clear();
    // The required list is empty, which showed every placed well before, yet the missing column
    // alone makes ok() false while the filter is on.
    EXPECT_FALSE(wells.ok());
    wells.m_filterByCurves = false;
    EXPECT_TRUE(wells.ok());
    t.column_drop("FileName");
    // The well at (500, 600) is still shown, but without a file name there is no log to load, so
    // the selection fails.
    EXPECT_FALSE(wells.selectWell(500, 600)) << "no file column";
}

TEST(FWIProfileRenderable, BoundsCellsSurfaceAndModelBox)
{
    auto profile = std::make_shared<FWI_Profile>();
    PR_FWI_Profile r;
    EXPECT_EQ(r.m_arrayName, "Velocity");
    EXPECT_FALSE(r.m_symmetric);
    auto x = std::make_shared<Bounds>(), y = std::make_shared<Bounds>(), c = std::make_shared<Bounds>();
    // No profile is set yet, and the bounds must simply stay invalid.
    r.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid);

    // 200 columns, buffer 20, spacing 5: x from −105 to 900. Set but not built: nothing.
    profile->m_size = 5;
    // Column i lies at (i − 20) · 5, so the nodes run from −100 to 895. The bounds add one spacing
    // on each side, which gives −105 and 900.
    profile->m_buffer = 20;
    profile->m_numNodesX_withbuffer = profile->m_numNodesX_alloc = 200;
    profile->m_numNodesZ_withbuffer = profile->m_numNodesZ_alloc = 60;
    profile->m_maximumZ = 1000;
    // 60 rows have 59 steps of 5 between them, so the lowest node is at 705 and the lower bound at
    // 700.
    profile->m_minimumZ = 1000 - 59 * 5;
    r.m_profile = profile;
    r.pri_WorldBounds(x, y, 0);
    r.pri_ColorBounds(c, 0);
    EXPECT_FALSE(x->m_valid);
    EXPECT_FALSE(c->m_valid);
    // The sizes are already in place; this flag alone decides whether the profile gives any
    // bounds.
    profile->m_valid = true;
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -105);
    EXPECT_DOUBLE_EQ(x->m_max, 900);
    EXPECT_DOUBLE_EQ(y->m_max, 1005);
    EXPECT_DOUBLE_EQ(y->m_min, 1000 - 59 * 5 - 5);

    // Values 300 … 4000, symmetric: −4000 … 4000.
    auto velocity = profile->array_f2d_get("Velocity");
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 60; ++j)
            velocity->m_data[i][j] = 300 + float(j) * 3700 / 59;
    r.pri_ColorBounds(c, 0);
    EXPECT_NEAR(c->m_min, 300, 1e-3);
    EXPECT_NEAR(c->m_max, 4000, 1e-3);
    r.m_symmetric = true;
    auto s = std::make_shared<Bounds>();
    r.pri_ColorBounds(s, 0);
    // The larger magnitude, 4000, is mirrored about zero, so the lower end is −4000 although no
    // value is negative.
    EXPECT_NEAR(s->m_min, -4000, 1e-3);
    EXPECT_NEAR(s->m_max, 4000, 1e-3);

    // A small profile drawn by hand: 10 × 8 nodes of 10 units, buffer 2, the model columns 2 … 7
    // and rows 0 … 5; one node outside the colour range.
    auto small = std::make_shared<FWI_Profile>();
    small->m_valid = true;
    small->m_size = 10;
    small->m_buffer = 2;
    small->m_numNodesX_withbuffer = small->m_numNodesX_alloc = 10;
    small->m_numNodesZ_withbuffer = small->m_numNodesZ_alloc = 8;
    small->m_maximumZ = 100;
    small->m_minimumZ = 30;
    small->m_modelIndex_minx = 2;
    small->m_modelIndex_maxx = 7;
    small->m_modelIndex_minz = 0;
    small->m_modelIndex_maxz = 5;
    auto cells = small->array_f2d_get("Velocity");
    // The value depends on the row only, from 1000 in row 0 to 1700 in row 7, which is just the
    // range the colours are locked to below.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 8; ++j)
            cells->m_data[i][j] = 1000 + 100 * float(j);
    // Far above the locked range: this node has to be skipped, not painted in the last colour.
    cells->m_data[7][6] = 99999;
    auto surface = small->array_f1d_get("Elevation");
    for (int i = 0; i < 10; ++i)
        surface->m_data[i] = 95;
    PR_FWI_Profile p;
    p.m_profile = small;
    // x from −30 to 80 over 220 px (2 px per unit, column i at 2·(10(i − 2)) + 60), z up.
    auto v = manualViewport(2, 60, -2, 220, 220, 200);
    auto colors = lockedColours(20, 1000, 1700);
    const QImage image = paintDirect(p, v, colors, "FwiProfile");
    bool drawn = false;
    // Node (3, 2) centred at (10, 80) → pixel (80, 60), a 21 × 21 cell from (70, 50).
    EXPECT_EQ(image.pixelColor(74, 56), colors->brush(1200.0, &drawn)->color());
    // Node (7, 6) is at (50, 40), which is pixel (160, 140). The probe lies inside its cell but
    // off the centre.
    EXPECT_EQ(image.pixelColor(155, 135), QColor(Qt::white)) << "node (7, 6) outside the colours";
    // Height 95 maps to 95 · −2 + 220 = row 30.
    EXPECT_EQ(image.pixelColor(140, 30), QColor(0, 0, 0)) << "surface at 95";
    // Box: left edge at x of column 2 − 5 → pixel 50, right at column 7 + 5 → 170.
    EXPECT_EQ(image.pixelColor(50, 100), QColor(0, 0, 0));
    // Column 7 is at (7 − 2) · 10 = 50; with 5 more, 55 · 2 + 60 = 170.
    EXPECT_EQ(image.pixelColor(170, 100), QColor(0, 0, 0));
    // Model row 0 is at 100 and row 5 at 100 − 5 · 10 = 50, so the two edges are expected at pixel
    // rows 30 and 110.
    const int top = int((100 - 5) * -2.0 + 220), bottom = int((50 + 5) * -2.0 + 220);
    EXPECT_EQ(image.pixelColor(100, top), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(100, bottom), QColor(0, 0, 0));
}
