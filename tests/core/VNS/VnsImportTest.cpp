/*
 * Checks how values from outside are brought into a VNS model: from a point interpolator by level
 * or by depth, from a volume of traces, and from table columns into a two-dimensional grid. Most
 * sources are constant or simple ramps, so the expected node follows from the conversion alone:
 * "Velocity" is stored as slowness, 1000 / v, and other names take the value as it is. The helper
 * `target` fills the arrays with 9, which marks a node that was not written. The last test
 * compares one thread with fifteen and then recomputes the scattered import in numpy.
 */
#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"

#include "VnsLevels.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Exact node elevations 100 − 10·k, the slowness 9 everywhere, column (2, 2) dropped from the
// coverage while the arrays still hold it.
std::shared_ptr<TomoVNS> target(const std::string& path, int levels = 3)
{
    // An empty path makes a model without a folder, for the cases that check memory only.
    if (!path.empty())
        fs::create_directories(path);
    auto m = vnsModel(path, 6, 5, levelDepths(levels));
    fillArray(*m, "NodeZ", [](int, int, int k) { return 100.0f - 10.0f * k; });
    fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
    fillArray(*m, "Other", [](int, int, int) { return 9.0f; });
    // Must come after the arrays are filled: column (2, 2) then holds 9 but is uncovered, so an
    // import that ignored the coverage would show there.
    m->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false)->put(2, 2, false);
    return m;
}

// An interpolator holding one value at every node of a like model.
std::shared_ptr<Interpolator3D> source(float value)
{
    auto m = vnsModel("", 6, 5, levelDepths(3));
    // With one value everywhere, distance weights cancel and the expected result does not depend
    // on where the nodes lie.
    fillArray(*m, "Values", [&](int, int, int) { return value; });
    return m->interpolator_3D("Values");
}

} // namespace

TEST(VnsImport, InterpolateByLayers)
{
    TempDir dir;
    auto m = target((dir / "vns").string());
    const auto v2000 = source(2000);
    const auto v50 = source(50);
    const auto v77 = source(77);
    // The range -3..99 is cut to the levels that exist, 0..2, and a velocity of 2000 becomes 1000
    // / 2000 = 0.5.
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Velocity", v2000, -3, 99); });
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at(*m, "Slowness", 3, 2, k), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 1), 9.0f); // uncovered
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Velocity", v50, 1, 1); });
    // 1000 / 50 would be 20; velocities under 100 give the limit of 10 instead.
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 1), 10.0f);
    // Level 0 is outside the range 1..1 and keeps the result of the first import.
    EXPECT_NEAR(at(*m, "Slowness", 3, 2, 0), 0.5f, 1e-5);

    // Other names take the value; an empty interpolator gives its default 2.
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Other", v50, 0, 1); });
    EXPECT_NEAR(at(*m, "Other", 3, 2, 1), 50.0f, 1e-3);
    EXPECT_FLOAT_EQ(at(*m, "Other", 3, 2, 2), 9.0f);
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Other", std::make_shared<Interpolator3D>(10, 5, 2), 2, 2); });
    EXPECT_FLOAT_EQ(at(*m, "Other", 3, 2, 2), 2.0f);

    // Top above bottom writes nothing but saves.
    fs::remove(dir / "vns" / "threed.data");
    // The file was removed just before, so finding it again below proves the save.
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Other", v77, 2, 1); });
    EXPECT_FLOAT_EQ(at(*m, "Other", 3, 2, 2), 2.0f);
    EXPECT_TRUE(fs::exists(dir / "vns" / "threed.data"));
}

TEST(VnsImport, InterpolateByDepth)
{
    struct Case {
        bool above, below;
        double depth;
        bool written[3];
    };
    // The levels lie at depths 0, 10 and 20. "Above 10" writes 0 and 10 and "below 0" writes all
    // three, so a node exactly at the limit counts on either side; "below 15" leaves only the
    // level at 20.
    for (const Case& t : {Case{false, true, 0, {true, true, true}}, Case{true, false, 0, {true, false, false}},
                          Case{true, false, 10, {true, true, false}}, Case{false, true, 15, {false, false, true}}}) {
        auto m = target("");
        const auto five = source(5);
        capture([&] { Tools_VNS::interpolate3D(m.get(), "Other", five, t.above, t.below, t.depth); });
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(at(*m, "Other", 3, 2, k), t.written[k] ? 5.0f : 9.0f, 1e-4)
                << t.above << t.below << t.depth << " " << k;
        EXPECT_FLOAT_EQ(at(*m, "Other", 2, 2, 0), 9.0f);
    }
    auto m = target("");
    const auto five = source(5);
    // Called without flags or depth, the defaults must reach the deepest level too.
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Other", five); });
    EXPECT_NEAR(at(*m, "Other", 3, 2, 2), 5.0f, 1e-4);
}

namespace {

// Traces at every inner node: samples from top 100 every 10, value 1000 + 10·k (or 0).
std::shared_ptr<InterpSegy3D> volume(int samples, bool zero = false)
{
    // Samples start at the top node and share its spacing of 10, so sample k falls on node k and
    // no vertical interpolation blurs the expected 1000 + 10·k.
    auto segy = std::make_shared<InterpSegy3D>(10, 20, 10);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            auto s = Array_Float_1D::instance(static_cast<uint64_t>(samples));
            s->confirm_length(static_cast<uint64_t>(samples));
            for (int k = 0; k < samples; ++k)
                s->put(static_cast<uint64_t>(k), zero ? 0.0f : 1000.0f + 10.0f * k);
            segy->add(s, 10.0 * i, 10.0 * j, 100, 10);
        }
    return segy;
}

} // namespace

TEST(VnsImport, SegyVolumeLayers)
{
    auto m = target("", 6);
    const auto eight = volume(8);
    const auto zeros = volume(8, true);
    // Eight samples reach past the model's six levels, so each level has a sample of its own.
    capture([&] { Tools_VNS::interpSegy3D(m.get(), "Velocity", eight, 0, 0, 5, 0); });
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(at(*m, "Slowness", 3, 2, k), 1000.0f / (1000.0f + 10.0f * k), 1e-4) << k;
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 0), 9.0f);
    EXPECT_FLOAT_EQ(m->grid_get("InterpFold")->m_data[1][1], 0.0f);

    // Last below first: the first layer alone; a value of 0 keeps the slowness.
    fillArray(*m, "Slowness", [](int, int, int) { return 9.0f; });
    capture([&] { Tools_VNS::interpSegy3D(m.get(), "Velocity", eight, 3, 0, 1, 0); });
    // Layer 3 holds 1030. Its neighbours 2 and 4 keep their 9, which shows that a reversed range
    // is neither swapped nor ignored.
    EXPECT_NEAR(at(*m, "Slowness", 3, 2, 3), 1000.0f / 1030.0f, 1e-4);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 2), 9.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 4), 9.0f);
    auto c = capture([&] { Tools_VNS::interpSegy3D(m.get(), "Velocity", zeros, 0, 0, 5, 0); });
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 0), 9.0f);
    // A velocity of 0 has no slowness, so the node is kept and counted. 30 columns less the 2
    // uncovered by the fixture and the one dropped in `target` leave 27, times 6 levels = 162.
    EXPECT_NE(c.out.find("Tools_VNS::interpSegy3D nodes left unchanged (unusable input) 162\n"), std::string::npos);
    capture([&] { Tools_VNS::interpSegy3D(m.get(), "Other", zeros, 0, 0, 5, 0); });
    // No reciprocal is taken for other names, so here 0 is a usable value and is written.
    EXPECT_FLOAT_EQ(at(*m, "Other", 3, 2, 0), 0.0f);
}

TEST(VnsImport, SegyLayersAreTheSameForAnyThreadCap)
{
    // The cap must be in place during the import and lasts until the lambda returns. 70 samples
    // cover all 64 levels, and comparing bytes leaves no tolerance for a result that depends on
    // how the work is shared out.
    auto run = [](int cap) {
        auto m = target("", 64);
        const auto seventy = volume(70);
        CapOverride override(cap);
        capture([&] { Tools_VNS::interpSegy3D(m.get(), "Velocity", seventy, 0, 0, 63, 0); });
        return bytesOf(m->threeD_Get("Slowness"));
    };
    const auto one = run(1);
    EXPECT_EQ(one, run(15));
}

TEST(VnsImport, TableColumnIntoATwoDimensionalGrid)
{
    auto m = target("");
    for (const auto& t : {m->m_shotTable, m->m_stationTable}) {
        const auto c = t->column_index("Thickness", DataType::Float64);
        for (size_t r = 0; r < t->m_rowCount; ++r)
            t->putDouble(r, c, 7.0);
    }
    // A null model has to be accepted without a crash; there is nothing else to check.
    Tools_VNS::twoD_InterpolateUsingTables(nullptr, "Thickness");
    capture([&] { Tools_VNS::twoD_InterpolateUsingTables(m, "Thickness"); });
    ASSERT_TRUE(m->grid_exists("Thickness"));
    // The opposite corners of the grid are read, because the result must fill the whole grid and
    // not just the nodes near table rows.
    EXPECT_NEAR(m->grid_get("Thickness")->m_data[0][0], 7.0f, 1e-5);
    EXPECT_NEAR(m->grid_get("Thickness")->m_data[5][4], 7.0f, 1e-5);
}

namespace {

// Scattered velocities over a model of 40 × 40 columns of 40 levels (node elevations 100 − 10·k),
// read into "Slowness" with `threads` threads; the points' (x, y, z, v) in `points`.
std::shared_ptr<TomoVNS> scatteredImport(int threads, std::vector<std::array<double, 4>>& points)
{
    auto m = vnsModel("", 40, 40, levelDepths(40));
    fillArray(*m, "NodeZ", [](int, int, int k) { return 100.0f - 10.0f * k; });
    // A fixed seed gives both runs the same points; otherwise the two models could not be compared
    // bit for bit.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> across(0, 390), down(-300, 100), speed(1500, 4000);
    auto interpolator = std::make_shared<Interpolator3D>(50, 25, 10);
    // The caller passes one vector to both runs, so the points of the first run must go before the
    // second adds its own.
    points.clear();
    for (int n = 0; n < 200; ++n) {
        // The braces fix the order of the four draws from left to right, so x, y, z and v come
        // from the generator in the same order in each run.
        const std::array<double, 4> p{across(random), across(random), down(random), speed(random)};
        interpolator->add(p[0], p[1], p[2], p[3]);
        points.push_back(p);
    }
    // Held by pointers declared outside the branches, so that the chosen override is still in
    // force when the import runs.
    std::unique_ptr<CapOverride> one;
    std::unique_ptr<ThreadOverride> many;
    if (threads == 1)
        one = std::make_unique<CapOverride>(1);
    else
        many = std::make_unique<ThreadOverride>(threads);
    capture([&] { Tools_VNS::interpolate3D(m.get(), "Velocity", interpolator, 0, 39); });
    return m;
}

} // namespace

// The columns of a scattered-point import are shared out among threads: one thread and fifteen
// give the same nodes bit for bit, and both the distance-weighted average numpy works out from
// the points (all of them within reach of every node, so that the first square answers).
TEST(VnsImport, ScatteredPointsGiveTheSameNodesOnOneAndOnFifteenThreadsAndTheWeightedAverage)
{
    std::vector<std::array<double, 4>> points;
    const auto single = scatteredImport(1, points);
    const auto shared = scatteredImport(15, points);
    const auto a = single->threeD_Get("Slowness");
    const auto b = shared->threeD_Get("Slowness");
    int64_t columns = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            // Both models must lack the same columns. This is asserted, not just expected, since
            // memcmp below would otherwise be given a null pointer.
            ASSERT_EQ(a->m_pData[i][j] == nullptr, b->m_pData[i][j] == nullptr);
            if (!a->m_pData[i][j])
                continue;
            ++columns;
            EXPECT_EQ(std::memcmp(a->m_pData[i][j], b->m_pData[i][j], 40 * sizeof(float)), 0) << i << " " << j;
        }
    // 1600 columns less the two uncovered ones; the count also shows that the loop did compare
    // something.
    EXPECT_EQ(columns, 40 * 40 - 2);

    TempDir dir;
    const std::string pointsFile = (dir / "points.txt").string(), nodesFile = (dir / "nodes.txt").string();
    {
        std::ofstream out(pointsFile);
        // 17 digits bring a double back exactly, and 9 do so for the floats in the nodes file, so
        // writing them as text adds no error.
        out.precision(17);
        // The points are written in the order they were added. That matters because a bin is
        // placed at its first sample, and the script finds that sample by reading from the top.
        for (const auto& p : points)
            out << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << "\n";
        std::ofstream nodes(nodesFile);
        nodes.precision(9);
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                if (const float* c = a->m_pData[i][j])
                    for (int k = 0; k < 40; ++k)
                        nodes << 10 * i << " " << 10 * j << " " << 100 - 10 * k << " " << c[k] << "\n";
    }
    // A sample stands at its bin's location (bins of 50, placed where their first sample lies);
    // m = 1 / (1 + d² / r²) with r = 2 · 25, each sample weighted m / (1 + (Δz / 10)²).
    const std::string script = "import sys, numpy as np\n"
                               "p = np.loadtxt(sys.argv[1]); n = np.loadtxt(sys.argv[2])\n"
                               "first = {}\n"
                               "for x, y, z, v in p:\n"
                               "    first.setdefault((np.trunc(x / 50 + 0.5), np.trunc(y / 50 + 0.5)), (x, y))\n"
                               "at = np.array([first[(np.trunc(x / 50 + 0.5), np.trunc(y / 50 + 0.5))] for x, y, z, v in p])\n"
                               "r2 = 50.0 ** 2\n"
                               "d2 = (n[:, None, 0] - at[None, :, 0]) ** 2 + (n[:, None, 1] - at[None, :, 1]) ** 2\n"
                               "w = 1 / (1 + d2 / r2) / (1 + ((n[:, None, 2] - p[None, :, 2]) / 10) ** 2)\n"
                               "v = (w * p[None, :, 3]).sum(1) / w.sum(1)\n"
                               "s = np.where(v < 100, 10, 1000 / v).astype(np.float32)\n"
                               "print(len(n), np.max(np.abs(s - n[:, 3].astype(np.float32)) / s))\n";
    // The script repeats the import's conversion as well, 10 for a velocity under 100 and 1000 / v
    // otherwise, and rounds to 32-bit floats before comparing. It prints the number of nodes and
    // the largest relative difference.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, pointsFile, nodesFile}, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    int64_t nodes = 0;
    // Starts at a failing value: with empty output nothing is read, `nodes` stays 0 and this stays
    // 1, and both checks below fail.
    double worst = 1;
    in >> nodes >> worst;
    // 1598 columns of 40 levels make 63920 nodes, so none was lost on the way to the script.
    EXPECT_EQ(nodes, columns * 40) << out;
    EXPECT_LT(worst, 2e-6) << out;
}
