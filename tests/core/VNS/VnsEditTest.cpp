/*
 * Checks edits of a VNS model's arrays: rebuilding one side of a polygon from the other, scaling
 * the slowness by travel-time residuals, replacing thinly covered or selected nodes by
 * interpolation, and averaging over levels. The tests build a small model, fill its arrays from a
 * formula, run the tool and then read nodes, grids, files or the lines that capture collected.
 * Where saving matters, the model has a folder and one node is changed in memory first, so that
 * the bytes of the array file tell whether the tool saved. Where nothing may change, the array is
 * compared as bytes, not node by node.
 */
#include "Shared/Base/DataTypeTools.h"
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "FileContents.h"
#include "TestPolygons.h"
#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Residuals in both tables: station row 0 gets `first`, every other row `rest`.
void residuals(TomoVNS& m, double first, double rest)
{
    // column_index adds the column where a table lacks it. The case that needs a model without
    // "VNS_Residual" therefore must not call this helper.
    for (const auto& t : {m.m_stationTable, m.m_shotTable}) {
        const auto c = t->column_index("VNS_Residual", DataType::Float64);
        // Row 0 is special in the station table alone; row 0 of the shot table gets `rest` like
        // the others.
        for (uint64_t r = 0; r < t->row_count(); ++r)
            t->putDouble(r, static_cast<size_t>(c), r == 0 && t == m.m_stationTable ? first : rest);
    }
}

} // namespace

// The two sides hold different constants, 7 inside and 2 outside. A side rebuilt from the other
// takes over the other's constant, so a node still showing its old value was not edited.
TEST(VnsPolygonEdit, EditedSideRebuiltFromTheOtherSide)
{
    auto m = vnsModel("", 12, 10, levelDepths(3));
    auto inner = rectangle(35, 35, 75, 65); // nodes 4..7 × 4..6
    const auto value = [](int i, int j, int) { return i >= 4 && i <= 7 && j >= 4 && j <= 6 ? 7.0f : 2.0f; };
    fillArray(*m, "Slowness", value);
    auto c = capture([&] { Tools_VNS::update_PolygonEdit(m.get(), true, false, inner, "Velocity", 0, 2); });
    // The call asks for "Velocity", but the edit works on the stored slowness, and the printed
    // name shows that switch.
    EXPECT_TRUE(c.printed("Tools_VNS::update_PolygonEdit  name Slowness"));
    // Nodes stand 10 apart, so the rectangle takes in x = 40, 50, 60, 70 and y = 40, 50, 60: 4 × 3
    // = 12 nodes to update at each of the levels 0 to 2.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(c.printed("VNS_PolygonEditThread::run  update count 12 z " + std::to_string(k))) << k;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 10; ++j)
            if (m->threeD_Get("Slowness")->valid(i, j)) {
                // Inner nodes must have gone from 7 to 2 and outer ones stayed at 2, so one
                // expected value serves both sides.
                EXPECT_NEAR(at(*m, "Slowness", i, j, 1), 2.0f, 1e-5) << i << " " << j;
            }

    // The outside flag rebuilds the outside from the inside; neither flag changes nothing.
    fillArray(*m, "Slowness", value);
    capture([&] { Tools_VNS::update_PolygonEdit(m.get(), false, true, inner, "Slowness", 1, 1); });
    EXPECT_NEAR(at(*m, "Slowness", 11, 0, 1), 7.0f, 1e-5);
    // Only level 1 was in the range 1..1, so the same outside node one level up keeps its 2.
    EXPECT_EQ(at(*m, "Slowness", 11, 0, 0), 2.0f);
    fillArray(*m, "Slowness", value);
    const auto before = bytesOf(m->threeD_Get("Slowness"));
    auto none = capture([&] { Tools_VNS::update_PolygonEdit(m.get(), false, false, inner, "Slowness", 0, 2); });
    EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), before);
    // With neither flag the worker still visits the level and prints its line, but it gathers no
    // node to interpolate from.
    EXPECT_TRUE(none.printed("VNS_PolygonEditThread::run  prep count 0 z 2"));
}

TEST(VnsPolygonEdit, EmptyPolygonReversedLevelsAndNoPolygon)
{
    // A real folder is needed: the later parts tell a save from no save by the bytes of
    // threed.data.
    TempDir dir;
    const std::string path = (dir / "m").string();
    std::filesystem::create_directories(path);
    auto m = vnsModel(path, 6, 5, levelDepths(4));
    fillArray(*m, "Slowness", [](int i, int j, int k) { return 0.5f + 0.01f * static_cast<float>(i + j + k); });
    m->threeD_save();

    // A polygon holding no node, inside flag: every covered node is kept, none edited.
    auto far = rectangle(1000, 1000, 1100, 1100);
    auto c = capture([&] { Tools_VNS::update_PolygonEdit(m.get(), true, false, far, "Slowness", 0, 3); });
    // Two of the 6 × 5 = 30 columns are uncovered, which leaves 28 nodes to interpolate from at
    // each level and none to update.
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(c.printed("VNS_PolygonEditThread::run  prep count 28 z " + std::to_string(k)));
        EXPECT_TRUE(c.printed("VNS_PolygonEditThread::run  update count 0 z " + std::to_string(k)));
    }

    // Bottom above top: no worker, the arrays are still saved.
    m->threeD_Get("Slowness")->put(2, 2, 1, 9.0f);
    // The 9 just put in is in memory only, so the file still holds the older value. It can differ
    // after the next call only if that call saves, even though no worker ran.
    const auto saved = readBytes(path + "/threed.data");
    ASSERT_FALSE(saved.empty());
    auto reversed = capture([&] { Tools_VNS::update_PolygonEdit(m.get(), true, false, far, "Slowness", 3, 1); });
    EXPECT_EQ(reversed.linesStartingWith("VNS_PolygonEditThread::run "), 0);
    const auto after = readBytes(path + "/threed.data");
    EXPECT_NE(after, saved);

    // Without a polygon: one line, nothing changed or saved.
    m->threeD_Get("Slowness")->put(2, 2, 1, 3.0f);
    // The 3 is again unsaved. If the call without a polygon went on to its save, the file would no
    // longer equal `after`.
    const auto before = bytesOf(m->threeD_Get("Slowness"));
    auto missing = capture([&] { Tools_VNS::update_PolygonEdit(m.get(), true, false, nullptr, "Slowness", 0, 3); });
    EXPECT_EQ(missing.linesStartingWith("Tools_VNS::update_PolygonEdit"), 1);
    EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), before);
    EXPECT_EQ(readBytes(path + "/threed.data"), after);
}

TEST(VnsResidualCorrection, RatiosAndLevels)
{
    // Slowness 1 over nodes 10 apart: tt = 20 through levels 0..2.
    auto make = [](int levels) {
        auto m = vnsModel("", 6, 5, levelDepths(levels));
        fillArray(*m, "Slowness", [](int, int, int) { return 1.0f; });
        return m;
    };
    {
        auto m = make(3);
        // One station row carries the whole correction, so the printed line can be worked out from
        // that single residual.
        residuals(*m, 25, 0);
        auto c = capture([&] { Tools_VNS::update_ComputeHiFreq(m.get(), 2, 0, 50, 1, true); });
        // The change is tt over better_tt: 20 / 28 = 0.714286. Adding the full residual would give
        // 20 + 25 = 45, so the expected 28 shows the new time held at 1.4 times the old one.
        EXPECT_TRUE(c.printed(" tt 20 better_tt 28 change 0.714286 resid 25")) << c.out;
        EXPECT_TRUE(m->grid_exists("ResidChange"));
    }
    {
        auto m = make(3);
        residuals(*m, -40, 0);
        auto c = capture([&] { Tools_VNS::update_ComputeHiFreq(m.get(), 2, 0, 50, 1, true); });
        // The residual of -40 enters as -25, and the new time stops at 15, three quarters of 20,
        // instead of falling to -5. The ratio is then 20 / 15 = 1.33333, which raises the
        // slowness.
        EXPECT_TRUE(c.printed(" tt 20 better_tt 15 change 1.33333 resid -25")) << c.out;
    }
    {
        // Zero residuals: ratio 1 everywhere, "ResidChange" 1000, the slowness kept.
        auto m = make(3);
        residuals(*m, 0, 0);
        capture([&] { Tools_VNS::update_ComputeHiFreq(m.get(), 2, 0, 50, 1, true); });
        auto resid = m->grid_get("ResidChange");
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 5; ++j) {
                EXPECT_NEAR(resid->m_data[i][j], 1000.0f, 1e-3) << i << " " << j;
                // "ResidChange" is checked at uncovered nodes too, but the slowness has no column
                // there to read.
                if (!m->threeD_Get("Slowness")->valid(i, j))
                    continue;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(at(*m, "Slowness", i, j, k), 1.0f, 1e-6);
            }
    }
    // levels 1 acts as 2, 40 on 20 levels as 19: the level below n keeps its slowness.
    struct Case {
        int levels;
        int nz;
        int n;
    };
    // `levels` is what the call asks for, `nz` what the model has and `n` the deepest level that
    // must change. Asking for 1 in a model of 6 changes levels down to 2, and asking for 40 in a
    // model of 20 stops at 19, the last index.
    for (const Case& t : {Case{1, 6, 2}, Case{40, 20, 19}, Case{3, 6, 3}}) {
        auto m = make(t.nz);
        residuals(*m, 10, 10);
        capture([&] { Tools_VNS::update_ComputeHiFreq(m.get(), t.levels, 0, 50, 1, true); });
        EXPECT_NE(at(*m, "Slowness", 2, 2, t.n), 1.0f) << t.levels;
        // For {40, 20, 19} the level below n would be 20, past the end of the column, so that case
        // has no such check.
        if (t.n + 1 < t.nz) {
            EXPECT_EQ(at(*m, "Slowness", 2, 2, t.n + 1), 1.0f) << t.levels;
        }
        // The surface is corrected most strongly (factor 1.5 against 0.2 at level n).
        EXPECT_LT(at(*m, "Slowness", 2, 2, 0), at(*m, "Slowness", 2, 2, t.n)) << t.levels;
    }
}

TEST(VnsResidualCorrection, NothingToCorrect)
{
    // No "VNS_Residual" column: model and files untouched.
    TempDir dir;
    const std::string path = (dir / "m").string();
    std::filesystem::create_directories(path);
    auto m = vnsModel(path, 6, 5, levelDepths(3));
    fillArray(*m, "Slowness", [](int, int, int) { return 1.0f; });
    m->threeD_save();
    // This value stays unsaved on purpose: a save by the call below would carry it into the file
    // and break the comparison with `saved`.
    m->threeD_Get("Slowness")->put(2, 2, 1, 3.0f);
    const auto saved = readBytes(path + "/threed.data");
    ASSERT_FALSE(saved.empty());
    const auto before = bytesOf(m->threeD_Get("Slowness"));
    capture([&] { Tools_VNS::update_ComputeHiFreq(m.get(), 2, 0, 50, 1, true); });
    EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), before);
    EXPECT_EQ(readBytes(path + "/threed.data"), saved);
    EXPECT_FALSE(m->grid_exists("ResidChange"));

    // Rows outside the grid and columns of zero vertical time contribute nothing.
    auto outside = vnsModel("", 6, 5, levelDepths(3));
    fillArray(*outside, "Slowness", [](int, int, int) { return 1.0f; });
    // The residuals are large enough to change the slowness if a row counted, so unchanged bytes
    // mean that the rows were skipped. An Easting of 5000 lies far beyond the last node at 50.
    residuals(*outside, 25, 25);
    for (const auto& t : {outside->m_stationTable, outside->m_shotTable})
        for (uint64_t r = 0; r < t->row_count(); ++r)
            t->putDouble(r, static_cast<size_t>(t->column_index("Easting", DataType::Float64)), 5000.0);
    const auto kept = bytesOf(outside->threeD_Get("Slowness"));
    capture([&] { Tools_VNS::update_ComputeHiFreq(outside.get(), 2, 0, 50, 1, true); });
    EXPECT_EQ(bytesOf(outside->threeD_Get("Slowness")), kept);

    auto flat = vnsModel("", 6, 5, levelDepths(3));
    fillArray(*flat, "Slowness", [](int, int, int) { return 1.0f; });
    // With all levels at elevation 100 a column has no thickness and hence no travel time, so
    // there is no tt to form a ratio with.
    fillArray(*flat, "NodeZ", [](int, int, int) { return 100.0f; });
    residuals(*flat, 25, 25);
    const auto flatBefore = bytesOf(flat->threeD_Get("Slowness"));
    capture([&] { Tools_VNS::update_ComputeHiFreq(flat.get(), 2, 0, 50, 1, true); });
    EXPECT_EQ(bytesOf(flat->threeD_Get("Slowness")), flatBefore);
}

TEST(VnsInterpolateUsingGrid, CountThresholdsPerLevel)
{
    // Levels 0, 1, 2 with largest counts 50, 250, 1000: thresholds 8, 25, 40.
    auto m = vnsModel("", 6, 5, levelDepths(3));
    // The probes sit 0.1 below and above each of the three thresholds, which pins a threshold down
    // to that gap. The largest probe, 40.1, stays under the smallest level maximum, 50, so the
    // probes do not alter the maxima.
    const float largest[3] = {50, 250, 1000};
    const float probes[6] = {7.9f, 8.1f, 24.9f, 25.1f, 39.9f, 40.1f};
    // The probes occupy nodes (1, 0) to (1, 4) and (2, 0) at each level; the other nodes hold the
    // level's largest count.
    fillArray(*m, "Count", [&](int i, int j, int k) { return i == 1 && j < 5 ? probes[j] : i == 2 && j == 0 ? probes[5] : largest[k]; });
    fillArray(*m, "Slowness", [](int i, int j, int) { return 0.5f + 0.01f * static_cast<float>(i + j); });
    // The result is not used. The call is there so that the grid exists, since a name without a
    // grid is refused, as "NoGrid" is in the next test.
    m->grid_get("InterpolationLevel");
    capture([&] { Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false); });
    const float thresholds[3] = {8, 25, 40};
    for (int k = 0; k < 3; ++k)
        for (int p = 0; p < 6; ++p) {
            const int i = p < 5 ? 1 : 2;
            const int j = p < 5 ? p : 0;
            // Method 2 marks a replaced node and 0 a kept one. At level 0 only 7.9 is below 8; at
            // level 1 the probes 7.9, 8.1 and 24.9 are below 25; at level 2 only 40.1 is kept.
            EXPECT_EQ(at(*m, "InterpolationMethod", i, j, k), probes[p] < thresholds[k] ? 2.0f : 0.0f) << k << " " << p;
        }
    // The replaced nodes lose their "Change" and "Error".
    fillArray(*m, "Change", [](int, int, int) { return 5.0f; });
    capture([&] { Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false); });
    // Node (1, 0) holds the probe 7.9, below the threshold of 8, so it is replaced and its
    // "Change" cleared. Node (3, 3) holds 50 and keeps its 5.
    EXPECT_EQ(at(*m, "Change", 1, 0, 0), 0.0f);
    EXPECT_EQ(at(*m, "Change", 3, 3, 0), 5.0f);
}

TEST(VnsInterpolateUsingGrid, SelectionFlattenAndBadNames)
{
    auto m = vnsModel("", 6, 5, levelDepths(2));
    fillArray(*m, "Count", [](int, int, int) { return 100.0f; });
    fillArray(*m, "Slowness", [](int i, int j, int k) { return 0.5f + 0.01f * static_cast<float>(i + 3 * j + k); });
    // Level 0 selected everywhere... by the grid, which holds one value per node for all levels:
    // so select all, and check level values are kept with method 1.
    auto selection = m->grid_get("InterpolationLevel");
    selection->clear(1.0f);
    const auto before = bytesOf(m->threeD_Get("Slowness"));
    capture([&] { Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, true); });
    EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), before);
    EXPECT_EQ(at(*m, "InterpolationMethod", 3, 2, 1), 1.0f);

    // One selected column: replaced by the interpolation; with flatten the level takes the
    // count-weighted mean of the values before the call.
    selection->clear(0.0f);
    selection->m_data[2][2] = 1;
    // The mean must be taken before the call, which overwrites the level. The counts are all 100,
    // so it equals the plain mean over the covered columns; the 1e-5 added to the count below must
    // match the tool's own sum.
    double sum = 0;
    double count = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (m->threeD_Get("Slowness")->valid(i, j)) {
                sum += 100.0 * at(*m, "Slowness", i, j, 0);
                count += 100;
            }
    capture([&] { Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, true); });
    EXPECT_NEAR(at(*m, "Slowness", 2, 2, 0), sum / (1e-5 + count), 1e-6);
    // Column (4, 1) was not selected, yet it takes the mean as well: flatten acts on the whole
    // level.
    EXPECT_NEAR(at(*m, "Slowness", 4, 1, 0), sum / (1e-5 + count), 1e-6);

    auto c = capture([&] {
        Tools_VNS::update_InterpolateUsingGrid(m.get(), "Nothing", "InterpolationLevel", true, false);
        // "Velocity" is refused here, unlike in update_PolygonEdit, which turns it into
        // "Slowness".
        Tools_VNS::update_InterpolateUsingGrid(m.get(), "Velocity", "InterpolationLevel", true, false);
        Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "NoGrid", true, false);
    });
    EXPECT_TRUE(c.printed("Tools_VNS::update_InterpolateUsingGrid bad name Nothing"));
    EXPECT_TRUE(c.printed("Tools_VNS::update_InterpolateUsingGrid bad name Velocity"));
    EXPECT_TRUE(c.printed("Tools_VNS::update_InterpolateUsingGrid bad interpName NoGrid"));
    // A refused grid name must not be created by the mere lookup.
    EXPECT_FALSE(m->grid_exists("NoGrid"));
}

TEST(VnsInterpolateUsingGrid, ComputeAverage)
{
    auto m = vnsModel("", 6, 5, levelDepths(6));
    fillArray(*m, "Slowness", [](int, int, int k) { return 0.1f * static_cast<float>(k + 1); });
    fillArray(*m, "Count", [](int, int, int) { return 1.0f; });
    Tools_VNS::computeAverage(m.get(), "Slowness", "Count", 0, 4);
    ASSERT_TRUE(m->grid_exists("AVG_Slowness_L_1_TO_5"));
    // Levels 0 to 4 hold 0.1 to 0.5, so the mean is 1.5 / 5 = 0.3; taking in level 5 would give
    // 0.35. The grid's name counts levels from 1, hence 1 to 5.
    EXPECT_NEAR(m->grid_get("AVG_Slowness_L_1_TO_5")->m_data[3][2], 0.3f, 1e-6);
    Tools_VNS::computeAverage(m.get(), "Slowness", "Count", 2, 2);
    Tools_VNS::computeAverage(m.get(), "Velocity", "Count", 0, 4);
    // A range of a single level makes no grid, and neither does a name with no stored array.
    EXPECT_FALSE(m->grid_exists("AVG_Slowness_L_3_TO_3"));
    EXPECT_FALSE(m->grid_exists("AVG_Velocity_L_1_TO_5"));
}
