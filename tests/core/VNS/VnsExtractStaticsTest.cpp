/*
 * Checks how a VNS model is read at a point and how statics are worked out from it. The first
 * tests compare extract and extract_depth with sums worked by hand, covering points off the grid,
 * next to uncovered nodes and above or below a column. The vertical-axis and time-to-depth cases
 * check how samples between nodes are weighted and how slowness adds up to time. The statics tests
 * run computeStatics on a table of worked rows, and then on the model's own two tables with the
 * result tied to a mean.
 */
#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

// Node elevations of the default fixture: 100, 90, 70 under every covered column.

TEST(VnsExtract, NamesOutsidePointsAndTheTopCorner)
{
    auto m = vnsModel("");
    // Column (2, 2) alone differs, so a result of 7 shows that this corner alone was used and a 3
    // would show another one.
    fillArray(*m, "Slowness", [](int i, int j, int) { return (i == 2 && j == 2) ? 7.0f : 3.0f; });
    auto out = list({0, 0, 0});
    // Not stored (Velocity is derived only): 0.1 and false.
    EXPECT_FLOAT_EQ(m->extract(21, 21, 95, "Velocity"), 0.1f);
    // An unknown name gives 0.1, while a known array without data at the point gives 0, so the two
    // failures can be told apart.
    EXPECT_FLOAT_EQ(m->extract(21, 21, 95, "Nothing"), 0.1f);
    EXPECT_FALSE(m->extract(21, 21, 100, 10, "Nothing", out));
    // Off the grid and next to the uncovered node (0, 0).
    EXPECT_FLOAT_EQ(m->extract(-5, 21, 95, "Slowness"), 0.0f);
    // Point (5, 5) lies in the cell whose first corner is node (0, 0). One uncovered corner is
    // enough to refuse the point, although its other corners could give a value.
    EXPECT_FLOAT_EQ(m->extract(5, 5, 95, "Slowness"), 0.0f);
    EXPECT_FALSE(m->extract(5, 5, 100, 10, "Slowness", out));
    EXPECT_FLOAT_EQ(m->extract_depth(5, 5, 3, "Slowness"), 0.0f);
    // Above or below the first corner's column: that corner alone decides.
    EXPECT_FLOAT_EQ(m->extract(21, 21, 150, "Slowness"), 7.0f);
    EXPECT_FLOAT_EQ(m->extract(21, 21, 10, "Slowness"), 7.0f);
    // Node (3, 3) is nearest to (29, 29), but the first corner is that of the cell, 29 / 10 cut
    // down to 2, so the answer is still the 7 of column (2, 2).
    EXPECT_FLOAT_EQ(m->extract(29, 29, 150, "Slowness"), 7.0f);
}

TEST(VnsExtract, WeightsFollowTheHandComputedSums)
{
    auto m = vnsModel("");
    const float values[3] = {1, 2, 4};
    fillArray(*m, "Slowness", [&](int, int, int k) { return values[k]; });
    // Every column alike: the lateral weights cancel and only the vertical ones count.
    const double z = 85;
    const double v = 0.5;
    const double nodes[3] = {100, 90, 70};
    double S = 0;
    double W = 1e-12;
    // A node's weight is the square of v / (distance + v). At 85 the distances are 15, 5 and 15,
    // the weights about 0.00104, 0.00826 and 0.00104, and the result about 2.10, close to the
    // value 2 of the nearest node.
    for (int k = 0; k < 3; ++k) {
        const double t = v / (std::fabs(z - nodes[k]) + v);
        S += t * t * values[k];
        W += t * t;
    }
    EXPECT_NEAR(m->extract(23, 27, z, "Slowness"), S / W, 1e-4);
    // Depth below the mean top node (100).
    EXPECT_NEAR(m->extract_depth(23, 27, 15, "Slowness"), S / W, 1e-4);

    // The profile: samples above and below the columns take the end values.
    auto out = list({0, 0, 0, 0});
    ASSERT_TRUE(m->extract(23, 27, 110, 25, "Slowness", out)); // 110, 85, 60, 35
    // 110 is above the top node at 100 and takes its 1; 60 and 35 are below the last node at 70
    // and take its 4.
    EXPECT_FLOAT_EQ(out->get(0), 1.0f);
    EXPECT_NEAR(out->get(1), S / W, 1e-4);
    EXPECT_FLOAT_EQ(out->get(2), 4.0f);
    EXPECT_FLOAT_EQ(out->get(3), 4.0f);
}

TEST(VnsExtract, MissingCornerColumnsAreReportedAndSkipped)
{
    auto m = vnsModel("");
    // An array that lacks the column (2, 2) although the grid covers it.
    auto partial = Partial3D_Float::instance(6, 5, 3);
    // The three levels hold one constant, so the weighted mean stays 5 however many corners take
    // part.
    const float five[3] = {5, 5, 5};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (!(i == 2 && j == 2))
                partial->insert(i, j, five);
    m->m_threeD["Partial"] = partial;
    float value = 0;
    auto c = capture([&] { value = m->extract(21, 21, 80, "Partial"); });
    // One report stands for the one missing corner. The other three still give the value, unlike a
    // corner the grid marks as uncovered, which refuses the point.
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("nodev != 0"));
    EXPECT_NEAR(value, 5.0f, 1e-5);

    // No corner left: 0 and false.
    m->m_threeD["Empty"] = Partial3D_Float::instance(6, 5, 3);
    auto out = list({9, 9});
    // Starts as true so that the false checked below must come from the call.
    bool ok = true;
    c = capture([&] {
        value = m->extract(21, 21, 80, "Empty");
        ok = m->extract(21, 21, 80, 5, "Empty", out);
    });
    // Four missing corners in each of the two calls make 8 reports.
    EXPECT_EQ(c.reports, 8);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FALSE(ok);
    // A failed profile leaves the caller's samples as they were.
    EXPECT_FLOAT_EQ(out->get(0), 9.0f);
}

TEST(VnsExtract, VerticalAxisAndTimeToDepth)
{
    auto m = vnsModel("");
    EXPECT_FALSE(m->verticalAxisInterpolation(nullptr, 0, 1, 5));
    ASSERT_TRUE(m->verticalAxisInterpolation(list({100, 90, 70}), 95, 10, 1));
    // The last argument is 1, yet the axis holds two samples, 95 and 85.
    ASSERT_EQ(m->m_axisZ->length(), 2u);
    EXPECT_FLOAT_EQ(m->m_axisZ->get(1), 85.0f);
    EXPECT_EQ(m->m_axisIndexBelow->m_data[0], 1);
    EXPECT_EQ(m->m_axisIndexAbove->m_data[0], 0);
    EXPECT_FLOAT_EQ(m->m_axisWeightAbove->m_data[0], 0.5f);
    EXPECT_EQ(m->m_axisIndexBelow->m_data[1], 2);
    // 85 lies between the nodes at 90 and 70. The nearer node weighs more: (85 - 70) / 20 = 0.75
    // for the one above, 0.25 for the one below.
    EXPECT_FLOAT_EQ(m->m_axisWeightAbove->m_data[1], 0.75f);
    EXPECT_FLOAT_EQ(m->m_axisWeightBelow->m_data[1], 0.25f);
    // Above the top and below the bottom: weight 1 on the end node.
    ASSERT_TRUE(m->verticalAxisInterpolation(list({100, 90, 70}), 120, 100, 2));
    EXPECT_EQ(m->m_axisIndexBelow->m_data[0], 0);
    EXPECT_FLOAT_EQ(m->m_axisWeightBelow->m_data[0], 1.0f);
    EXPECT_EQ(m->m_axisIndexAbove->m_data[1], 2);
    // Sample 1 is at 120 - 100 = 20, below the last node. Only the sum is checked, since both
    // indices may name the same end node.
    EXPECT_FLOAT_EQ(m->m_axisWeightAbove->m_data[1] + m->m_axisWeightBelow->m_data[1], 1.0f);

    fillArray(*m, "Slowness", [](int, int, int) { return 0.5f; });
    float time = -1;
    ASSERT_TRUE(m->computeTimeToDepth(23, 27, 100, time));
    // 100 deep at slowness 0.5 gives 50. The nodes span only 30, from 100 to 70, so the last value
    // has to carry on below them.
    EXPECT_NEAR(time, 50.0f, 1e-3);
    EXPECT_FALSE(m->computeTimeToDepth(5, 5, 100, time));
    // A failed call overwrites the earlier 50 with 0, so a caller cannot go on with an old time.
    EXPECT_FLOAT_EQ(time, 0.0f);
}

namespace {

// The first seven values go into table columns; `expected` is only compared with the result.
struct StaticsRow {
    double x, y, elevation, depth, intermediate, final, residual;
    double expected;
};

std::shared_ptr<Table> staticsTable(const std::vector<StaticsRow>& rows, bool residual)
{
    auto t = Table::instance("Station", rows.size());
    const auto cx = t->column_index("Easting", DataType::Float64);
    const auto cy = t->column_index("Northing", DataType::Float64);
    const auto ce = t->column_index("Elevation", DataType::Float64);
    const auto cd = t->column_index("Depth", DataType::Float64);
    const auto ci = t->column_index("Datum_Intermediate", DataType::Float64);
    const auto cf = t->column_index("Datum_Final", DataType::Float64);
    // column_index would create the column, so it is called only when the residual is wanted; -1
    // stands for no column in the loop below.
    const auto cr = residual ? t->column_index("VNS_Residual", DataType::Float64) : -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        t->putDouble(r, cx, rows[r].x);
        t->putDouble(r, cy, rows[r].y);
        t->putDouble(r, ce, rows[r].elevation);
        t->putDouble(r, cd, rows[r].depth);
        t->putDouble(r, ci, rows[r].intermediate);
        t->putDouble(r, cf, rows[r].final);
        if (cr >= 0)
            t->putDouble(r, cr, rows[r].residual);
    }
    return t;
}

} // namespace

TEST(VnsStatics, WorkedCasesAsOneTable)
{
    auto m = vnsModel("");
    fillArray(*m, "Slowness", [](int, int, int) { return 1.0f; });
    // Replacement 2000: (F − I)·1000 / 2000 = 5 ms at F − I = 10.
    const std::vector<StaticsRow> rows = {
        {21, 21, 100, -1, 90, 100, 0, -5},       // at the surface
        {21, 21, 100, 4, 90, 100, 0, -1},        // 6 ms below the source
        {21, 21, 100, 20000, 90, 100, 0, 9995},  // depth taken as 10000
        {21, 21, 100, 15000, 90, 100, 0, 9995},
        {21, 21, 100, -1, 110, 100, 0, 5},       // datum above the start: T negative
        {21, 21, 100, -1, 90, 100, 2, -6},       // residual 2 at factor −0.5
        {100, 100, 100, -1, 90, 100, 0, -9999},  // off the model
    };
    // The static is minus the time T from the start down to the intermediate datum, plus the
    // replacement term, plus factor times residual. Row 0: -10 + 5 = -5, its depth of -1 counting
    // as 0. Row 2: the start is 100 - 10000 = -9900, so T = -9990 and the static 9995. Row 4: T =
    // -10 and the term is -5, giving 5. Row 5: -5 - 0.5 · 2 = -6.
    auto t = staticsTable(rows, true);
    bool ok = false;
    auto c = capture([&] { ok = Tools_VNS::computeStatics(m.get(), t, "Stat", true, -0.5, 2000); });
    ASSERT_TRUE(ok);
    EXPECT_NE(c.out.find("Tools_VNS::computeStatics rows off the model 1"), std::string::npos);
    const auto cs = t->column_index("Stat", DataType::Float64);
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_NEAR(t->getDouble(r, cs), rows[r].expected, 0.05) << "row " << r;

    // Without the residual column the flag changes nothing and makes no column.
    auto plain = staticsTable({{21, 21, 100, -1, 90, 100, 0, -5}}, false);
    capture([&] { Tools_VNS::computeStatics(m.get(), plain, "Stat", true, -0.5, 2000); });
    EXPECT_FALSE(plain->column_exists("VNS_Residual"));
    EXPECT_NEAR(plain->getDouble(0, plain->column_index("Stat", DataType::Float64)), -5, 1e-3);

    // A replacement velocity of 0 is refused before anything changes.
    auto untouched = staticsTable({{21, 21, 100, -1, 90, 100, 0, 0}}, false);
    // Dividing by a replacement velocity of 0 has no result, so the refusal must come before the
    // output column is made; both overloads are checked for that.
    c = capture([&] { ok = Tools_VNS::computeStatics(m.get(), untouched, "Other", false, 1, 0); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(untouched->column_exists("Other"));
    c = capture([&] { ok = Tools_VNS::computeStatics(m.get(), "Other", true, 0, false, 1, 0); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(m->m_stationTable->column_exists("Other"));
}

TEST(VnsStatics, TieLeavesTheMeanOverLiveRowsAtTheValue)
{
    TempDir dir;
    auto m = vnsModel((dir / "vns").string());
    fillArray(*m, "Slowness", [](int, int, int) { return 1.0f; });
    bool ok = false;
    capture([&] { ok = Tools_VNS::computeStatics(m.get(), "Stat", true, 0, false, 1, 2000); });
    ASSERT_TRUE(ok);
    // The tie holds for both tables taken together, so one sum runs over both; the mean of a
    // single table may differ from 0.
    double sum = 0;
    int n = 0;
    for (const auto& t : {m->m_shotTable, m->m_stationTable}) {
        const auto cs = t->column_index("Stat", DataType::Float64);
        for (uint64_t r = 0; r < t->m_rowCount; ++r) {
            const double v = t->getDouble(r, cs);
            // Rows off the model hold -9999, which would swamp the mean; the range leaves them
            // out.
            if (v >= -999 && v <= 1999) {
                sum += v;
                ++n;
            }
        }
    }
    EXPECT_EQ(n, 6); // the row at (41, 35) of each table lies next to the uncovered corner
    EXPECT_NEAR(sum / n, 0.0, 1e-6);
}
