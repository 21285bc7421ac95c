/*
 * Checks the forward gravity computation of the layered model by running it on small fixtures and
 * reading back the result grids, the history lines and the saved files. The helpers set up a
 * model, mark its measured nodes and fill its densities; a test then calls computeForward with a
 * suffix, radius and volume name and looks at the grids named component plus suffix. Expected
 * values come from closed-form point masses, from the first-generation model and from a NumPy sum.
 * Thread-count tests hold a ThreadOverride in scope around the run and compare the outcomes. The
 * set-up order matters, because measureAt resets the acquisition elevation and the "Txx" mask.
 */
#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelV2Computer.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Gravity/GravityModelV2_Volume.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"

#include "Capture.h"
#include "FileContents.h"
#include "GravityModelV2Fixture.h"
#include "PointMassSums.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velmora;
using GravityTest::LayeredFixture;
using GravityTest::LayeredSetup;
using QuandorTest::capture;

namespace {

// Metres per foot as the expected values use it. It is not exactly 0.3048, and the relative
// difference of about 1e-5 is far above the 1e-12 tolerance of the point-mass test, so a rounder
// factor here would make that test fail.
constexpr double kFeet = 0.30480370641307;
constexpr double kG = 6.674e-11;

// The order is a contract: firstNames in the first-generation comparison and the nine columns of
// the NumPy sums are indexed with the same c. The first entry must stay "tz" for the bit-pattern
// test, which reads its values at the front of the vector.
const char* const kComponents[9] = {"tz", "tx", "ty", "txx", "tyy", "tzz", "txy", "txz", "tyz"};

// A 12 × 12-node model of six layers (two of each block size) under a surface at 1000.
LayeredSetup small(int n = 12)
{
    LayeredSetup s;
    s.numX = s.numY = n;
    s.numZ = 6;
    // index2 and index4 are the first layers with blocks of 2 and 4 nodes, so layers 0-1 have
    // block size 1, layers 2-3 size 2 and layers 4-5 size 4. The values of n used here are
    // multiples of 4, so the largest blocks tile the grid evenly.
    s.index2 = 2;
    s.index4 = 4;
    s.surface = [](int, int) { return 1000.0; };
    return s;
}

// Every node valid in "txx" (or those of the list), the acquisition elevation at 1100.
void measureAt(GravityModelV2& m, const std::vector<std::pair<int, int>>& nodes = {})
{
    m.grid_get("AcquisitionElevation")->m_values->clear(1100.0);
    auto mask = m.grid_get("Txx")->m_valid;
    // An empty list clears the mask to true, a non-empty one clears it to false before its nodes
    // are marked. "No nodes at all" can therefore not be asked for through this helper; a test
    // that wants it must clear the mask afterwards.
    mask->clear(nodes.empty());
    for (const auto& [i, j] : nodes)
        mask->put(i, j, true);
}

// A density that differs from cell to cell.
void varyDensity(GravityModelV2& m)
{
    auto density = m.volume_get("Density");
    for (size_t k = 0; k < density->m_layers.size(); ++k) {
        // Layers are walked by their own lengths because a layer of larger blocks has fewer cells.
        // Densities run from 1.50 to 1.72: cell (2, 3) of layer 1 gives 14 + 9 + 5 = 28, 28 % 23 =
        // 5, hence 1.55.
        auto& layer = *density->m_layers[k];
        for (int i = 0; i < layer.m_length1; ++i)
            for (int j = 0; j < layer.m_length2; ++j)
                layer.m_data[i][j] = 1.5 + 0.01 * static_cast<double>((i * 7 + j * 3 + static_cast<int>(k) * 5) % 23);
    }
}

double at(GravityModelV2& m, const std::string& grid, int i, int j)
{
    return m.grid_get(grid)->m_values->get(i, j);
}

bool startsWith(const std::string& line, const std::string& text)
{
    // Searching backwards from position 0 can match nowhere else, so this is a prefix test that
    // does not scan the line.
    return line.rfind(text, 0) == 0;
}

int linesStartingWith(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, text); }));
}

} // namespace

TEST(GravityForwardV2, RadiusHistoryAndSaves)
{
    LayeredFixture f(small());
    auto& m = *f.model;
    measureAt(m);
    varyDensity(m);
    // "Tzz" gets a full mask and varied values so that it is compared as well as "Txx", whose mask
    // measureAt filled. These two give the two correlation lines expected in the history.
    auto tzz = m.grid_get("Tzz");
    tzz->m_valid->clear(true);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            tzz->m_values->put(i, j, i * j);
    const auto c = capture([&] { m.computeForward("fwd", 200, "Density"); });
    EXPECT_EQ(c.reports, 0) << c.out;

    const auto lines = QuandorTest::fileLines(f.path + "/History.txt");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[2], "Forward computation");
    EXPECT_EQ(lines[3], "Input density field: Density");
    // The run was asked for a radius of 200 and the history records 80, so the line shows the
    // limited radius, not the argument. The limit is not the grid size, which is 12 nodes here.
    EXPECT_EQ(lines[4], "Integration radius in nodes: 80");
    EXPECT_TRUE(startsWith(lines[5], "Average windowed cross-correlation of txx and txx_fwd = ")) << lines[5];
    EXPECT_TRUE(startsWith(lines[6], "Average windowed cross-correlation of tzz and tzz_fwd = ")) << lines[6];
    EXPECT_TRUE(startsWith(lines[7], "Forward computation time (millisec): "));
    auto reopened = f.reopen();
    EXPECT_EQ(reopened->m_grids.count("tzz_fwd"), 1u);
    // Exact equality: the reopened grid must return the very double that the model in memory
    // holds, so the save may not round.
    EXPECT_EQ(at(*reopened, "tzz_fwd", 4, 6), at(m, "tzz_fwd", 4, 6));
}

TEST(GravityForwardV2, SharesOfTheMeasuredNodes)
{
    struct Case {
        int n, nodes, threads;
        std::vector<size_t> sizes;
    };
    // The sizes follow from parts = threads - 1, at least 1, and a share size of nodes / parts +
    // 5. For 10000 nodes and 8 threads that is 10000 / 7 + 5 = 1433, six full shares and 1402 left
    // over. For 20 nodes and 5 threads it is 20 / 4 + 5 = 10, which fills two shares exactly and
    // leaves a trailing empty one.
    const std::vector<Case> cases = {
        {100, 10000, 8, {1433, 1433, 1433, 1433, 1433, 1433, 1402}},
        {12, 20, 5, {10, 10, 0}},
        {12, 20, 1, {20}},
        {12, 20, 0, {20}},
    };
    for (const Case& k : cases) {
        LayeredSetup s = small(k.n);
        // With three layers index4 is past the last one, so the largest block here is 2 nodes
        // wide.
        s.numZ = 3;
        LayeredFixture f(s);
        auto& m = *f.model;
        std::vector<std::pair<int, int>> nodes;
        // Nodes are numbered along j first: with n = 12, v = 13 becomes node (1, 1).
        for (int v = 0; v < k.nodes; ++v)
            nodes.emplace_back(v / k.n, v % k.n);
        measureAt(m, nodes);
        // Declared before forward_workers because the split into shares depends on the thread
        // count in force at that call.
        ThreadOverride threads(k.threads);
        std::vector<size_t> sizes;
        for (const auto& worker : m.forward_workers(4, "Density"))
            sizes.push_back(worker->m_nodes.size());
        EXPECT_EQ(sizes, k.sizes) << k.nodes << " nodes, " << k.threads << " threads";
    }
}

TEST(GravityForwardV2, SameGridsForAnyThreadCount)
{
    LayeredFixture f(small());
    auto& m = *f.model;
    measureAt(m);
    varyDensity(m);
    {
        ThreadOverride one(1);
        capture([&] { m.computeForward("one", 4, "Density"); });
    }
    {
        ThreadOverride many(15);
        capture([&] { m.computeForward("many", 4, "Density"); });
    }
    // Floating-point addition is not associative, so sums put together differently could differ in
    // their last bits. Comparing with ASSERT_EQ instead of a tolerance demands that a node's
    // result does not depend on the share it falls in.
    for (const char* c : kComponents)
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                ASSERT_EQ(at(m, std::string(c) + "_one", i, j), at(m, std::string(c) + "_many", i, j)) << c;

    // Volumes whose layers do not cover the nodes: one report, nothing computed or written.
    m.m_volumes["Small"] = std::make_shared<GravityModelV2_Volume>("Small");
    // The history length is taken before the rejected run. Together with the absent "tz_bad" grid
    // it shows that the volume is refused before any output grid or history line is made.
    const auto history = m.m_history.size();
    const auto bad = capture([&] { m.computeForward("bad", 4, "Small"); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_EQ(m.m_grids.count("tz_bad"), 0u);
    EXPECT_EQ(m.m_history.size(), history);
}

TEST(GravityForwardV2, OneCellIsAPointMass)
{
    LayeredFixture f(small());
    auto& m = *f.model;
    measureAt(m, {{5, 5}});
    // All layers are emptied before the one cell is set, so that the field at the node comes from
    // a single mass and has a closed form.
    for (auto& layer : m.volume_get("Density")->m_layers)
        layer->clear(0.0);
    m.volume_get("Density")->m_layers[0]->put(5, 5, 1.0);
    m.volume_get("PrismHeight")->m_layers[0]->put(5, 5, 1.0);
    // A centre that single precision holds exactly, 100 ft below the node.
    m.volume_get("PrismCenterZ")->m_layers[0]->put(5, 5, 995.0);
    // Comes after measureAt, which had set 1100. The cell centre at 995 is now exactly 100 ft
    // below the node and has no horizontal offset from it.
    m.grid_get("AcquisitionElevation")->m_values->clear(1095.0);
    const auto c = capture([&] { m.computeForward("fwd", 4, "Density"); });
    EXPECT_EQ(c.reports, 0) << c.out;

    const double d = 100 * kFeet;
    // Density 1.0 counts as 1000 kg/m³ and the cell is 100 ft × 100 ft × 1 ft. mass / d² is then
    // 1000 × kFeet, about 304.8, and mass / d³ is exactly 10 up to rounding.
    const double mass = 1000.0 * (1 * kFeet * d * d);
    // The factor 100000 turns m/s² into mGal; the result is about -0.00203. The sign is negative
    // because the vertical offset is mass centre minus observation elevation.
    EXPECT_NEAR(at(m, "tz_fwd", 5, 5), -kG * mass / (d * d) * 100000, 1e-12 * kG * mass / (d * d) * 100000);
    // The factor 1e9 turns 1/s² into Eötvös: 2 × 6.674e-11 × 10 × 1e9 = 1.3348.
    const double tzz = 2 * kG * mass / (d * d * d) * 1e9;
    EXPECT_NEAR(at(m, "tzz_fwd", 5, 5), tzz, 1e-12 * tzz);
    // Straight above a mass the two horizontal terms are each -G m / d³, about -0.6674 here, so
    // they are equal and cancel tzz. The offsets in x and y are zero, which is why tx and ty are
    // compared with exactly 0.
    EXPECT_DOUBLE_EQ(at(m, "txx_fwd", 5, 5), -at(m, "tzz_fwd", 5, 5) / 2);
    EXPECT_DOUBLE_EQ(at(m, "tyy_fwd", 5, 5), -at(m, "tzz_fwd", 5, 5) / 2);
    EXPECT_EQ(at(m, "tx_fwd", 5, 5), 0.0);
    EXPECT_EQ(at(m, "ty_fwd", 5, 5), 0.0);
}

TEST(GravityForwardV2, TensorTraceVanishes)
{
    LayeredSetup s = small();
    // The tilted surface gives the masses around a node different depths, so the trace cannot
    // vanish through symmetry alone. Its highest point is 900 + 110 = 1010, below the observation
    // elevation of 1100, which keeps every distance above zero.
    s.surface = [](int i, int j) { return 900.0 + 10 * i - 5 * j; };
    LayeredFixture f(s);
    auto& m = *f.model;
    measureAt(m);
    varyDensity(m);
    capture([&] { m.computeForward("fwd", 6, "Density"); });
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            double largest = 0;
            for (const char* c : {"txx", "tyy", "tzz", "txy", "txz", "tyz"})
                largest = std::max(largest, std::fabs(at(m, std::string(c) + "_fwd", i, j)));
            // Each point mass adds (3 r² - 3 r²) / r⁵ = 0 to the trace, so whatever is left is
            // rounding. That rounding grows with the terms that cancel, hence a bound relative to
            // the largest component at the node.
            const double trace = at(m, "txx_fwd", i, j) + at(m, "tyy_fwd", i, j) + at(m, "tzz_fwd", i, j);
            EXPECT_LE(std::fabs(trace), 1e-9 * largest) << i << " " << j;
        }
}

// The layered computation against the first generation and an independent NumPy sum over the
// same per-node cells: node (i, j) of layer k takes the cell (i / s, j / s) of block size s.
TEST(GravityForwardV2, MatchesTheFirstGenerationAndNumPy)
{
    constexpr int n = 16, nz = 6, radius = 5;
    LayeredSetup s = small(n);
    s.surface = [](int i, int j) { return 950.0 + 4 * i + 3 * j; };
    LayeredFixture f(s);
    auto& m = *f.model;
    // Includes the corner (0, 0) and the edge node (15, 2), where a radius of 5 reaches past the
    // grid and the window must be cut.
    measureAt(m, {{0, 0}, {3, 7}, {8, 8}, {15, 2}, {11, 14}});
    auto elevation = m.grid_get("AcquisitionElevation")->m_values;
    // Must follow measureAt, which clears the elevation to 1100. The slopes in i and j differ, so
    // swapped indices would show. The lowest value, 1085, is still above the highest surface
    // point, 1055.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            elevation->put(i, j, 1100 + 2 * i - j);
    varyDensity(m);
    capture([&] { m.computeForward("fwd", radius, "Density"); });

    std::shared_ptr<GravityModel> first;
    capture([&] {
        first = std::make_shared<GravityModel>("G", f.project->model_path("G"), 0, 0, 100, n, n, 80, 0, 3, nz,
                                               GravityTest::points({{150, 150, 1000}}), 1.0, false);
    });
    const char* names[3] = {"Density", "PrismCenterZ", "PrismHeight"};
    for (const char* name : names) {
        auto cells = first->volume_get(name);
        for (int k = 0; k < nz; ++k) {
            // Spreads each block cell over the nodes it covers: in layer 4, with b = 4, node (11,
            // 14) reads cell (2, 3). The cast to float gives the first generation the same
            // single-precision values that the layered computation works with.
            const int b = m.blockSize(k);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    cells->m_data[i][j][k] =
                        static_cast<float>(m.volume_get(name)->m_layers[static_cast<size_t>(k)]->get(i / b, j / b));
        }
    }
    first->grid_get("AcquisitionElevation")->m_values->copy_from(elevation);
    // Both models must compute the same five nodes, otherwise the comparison below would read
    // nodes that one of them left uncomputed.
    first->grid_get("Txx")->m_valid->copyFromOther(m.grid_get("txx")->m_valid);
    capture([&] { first->computeForward_Integration("fwd", radius, "Density", false); });
    const char* firstNames[9] = {"Tz", "Tx", "Ty", "Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"};
    std::vector<std::pair<int, int>> nodes = {{0, 0}, {3, 7}, {8, 8}, {15, 2}, {11, 14}};
    for (int c = 0; c < 9; ++c)
        for (const auto& [i, j] : nodes) {
            const double layered = at(m, std::string(kComponents[c]) + "_fwd", i, j);
            const double old = first->grid_get(std::string(firstNames[c]) + "_fwd")->m_values->get(i, j);
            // The tolerance is purely relative, so where the first generation gives exactly 0 the
            // layered value must be 0 too.
            EXPECT_NEAR(layered, old, 1e-12 * std::fabs(old)) << kComponents[c] << " " << i << " " << j;
        }

    // GTEST_SKIP leaves the test here, so the comparison with the first generation has already run
    // on machines without Python or NumPy.
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    QuandorTest::PointMassCells cells{n, n, nz, 100,
                                      [&](int i, int j, int k) {
                                          std::array<double, 3> v{};
                                          // Fills density, centre and height in the order of
                                          // names. They are read from the first model's float
                                          // cells, so the NumPy sum starts from the same rounded
                                          // inputs.
                                          for (size_t q = 0; q < 3; ++q)
                                              v[q] = first->volume_get(names[q])->m_data[i][j][k];
                                          return v;
                                      },
                                      [&](int i, int j) { return elevation->get(i, j); }};
    std::vector<std::array<double, 9>> sums;
    if (!QuandorTest::numpyPointMassSums(f.dir.str(), cells, nodes, radius, kFeet, sums))
        GTEST_SKIP() << "NumPy is not available to /usr/bin/python3";
    for (size_t p = 0; p < nodes.size(); ++p)
        for (size_t c = 0; c < 9; ++c) {
            const auto [i, j] = nodes[p];
            const double peer = sums[p][c];
            const double layered = at(m, std::string(kComponents[c]) + "_fwd", i, j);
            // The floor of 1e-3 stops the tolerance from shrinking to nothing for components near
            // zero; it never falls below 1e-12.
            EXPECT_NEAR(layered, peer, 1e-9 * std::max(std::fabs(peer), 1e-3)) << kComponents[c] << " " << i << " " << j;
        }
}

TEST(GravityForwardV2, NamesAndComparisons)
{
    LayeredFixture f(small());
    auto& m = *f.model;
    measureAt(m);
    varyDensity(m);
    // A comparison needs measured nodes in the component's own grid, so all six tensor masks are
    // filled to get six lines. The vector components tx, ty and tz must give none.
    for (const char* c : {"Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"})
        m.grid_get(c)->m_valid->clear(true);
    capture([&] { m.computeForward("Fwd", 4, "Density"); });
    // The suffix was passed as "Fwd" but the key is looked up as "txz_fwd": grids are stored under
    // lower-case names.
    EXPECT_EQ(m.m_grids.count("txz_fwd"), 1u);
    EXPECT_EQ(linesStartingWith(m.m_history, "Average windowed cross-correlation of "), 6);
    for (const char* c : {"tx", "ty", "tz"})
        EXPECT_EQ(linesStartingWith(m.m_history, std::string("Average windowed cross-correlation of ") + c + " "), 0);

    // An empty suffix replaces the measured grid and compares it with itself.
    const auto fwd = m.grid_get("tzz_fwd")->m_values->get(3, 3);
    capture([&] { m.computeForward("", 4, "Density"); });
    EXPECT_EQ(m.grid_get("tzz")->m_values->get(3, 3), fwd);
    // The first run's line reads "tzz and tzz_fwd = ", which does not match this prefix, so
    // exactly one line comes from the second run. A grid compared with itself correlates to 1.
    EXPECT_EQ(linesStartingWith(m.m_history, "Average windowed cross-correlation of tzz and tzz = 1.000000"), 1);
}

TEST(GravityForwardV2, ComparisonsOnManyThreadsKeepTheirOrderAndValues)
{
    LayeredFixture f(small());
    auto& m = *f.model;
    measureAt(m);
    varyDensity(m);
    // Measured grids unlike each other, so that every comparison gives its own figure.
    const char* measured[] = {"Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"};
    for (int c = 0; c < 6; ++c) {
        auto grid = m.grid_get(measured[c]);
        grid->m_valid->clear(true);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                grid->m_values->m_data[i][j] = std::sin(0.3 * (c + 1) * i) + std::cos(0.2 * j * (6 - c)) + 0.1 * i * j;
    }
    // Marks where this run's history starts, so that lines already present are not taken for its
    // comparisons.
    const size_t before = m.m_history.size();
    {
        ThreadOverride threads(6);
        capture([&] { m.computeForward("Fwd", 4, "Density"); });
    }
    std::vector<std::string> lines;
    for (size_t k = before; k < m.m_history.size(); ++k)
        if (startsWith(m.m_history[k], "Average windowed cross-correlation of "))
            lines.push_back(m.m_history[k]);
    // One comparison at a time after the run, in the order of the components.
    std::vector<std::string> want;
    std::vector<std::string> figures;
    for (const char* c : {"txx", "tyy", "tzz", "txy", "txz", "tyz"}) {
        auto xc = GravityModelV2_Grid::crossCorr(m.grid_get(c), m.grid_get(std::string(c) + "_fwd"), 5);
        xc->computeStatistics();
        char figure[64];
        // The average goes through float before it is printed with six decimals, as in the
        // expected history text; printing the double directly could change the last digit.
        std::snprintf(figure, sizeof figure, "%f", static_cast<double>(static_cast<float>(xc->m_average)));
        figures.push_back(figure);
        want.push_back(std::string("Average windowed cross-correlation of ") + c + " and " + c + "_fwd = " + figure);
    }
    EXPECT_EQ(lines, want);
    // std::unique drops only adjacent duplicates, so the figures are sorted first; want already
    // holds its own copies. If two figures were equal, a mix-up between those two components would
    // go unnoticed.
    std::sort(figures.begin(), figures.end());
    EXPECT_EQ(std::unique(figures.begin(), figures.end()), figures.end()) << "the fixture gives equal figures";
}

TEST(GravityForwardV2, NoMeasuredNodes)
{
    LayeredFixture f(small());
    auto& m = *f.model;
    measureAt(m, {});
    // Needed after measureAt, whose empty list marks every node as valid.
    m.grid_get("Txx")->m_valid->clear(false);
    const auto c = capture([&] { m.computeForward("fwd", 4, "Density"); });
    EXPECT_EQ(c.reports, 0) << c.out;
    for (const char* name : kComponents) {
        // The nine output grids must exist at full size even with nothing to compute, holding
        // zeros and no valid node.
        auto g = m.grid_get(std::string(name) + "_fwd");
        EXPECT_EQ(g->m_valid->percentTrue(), 0.0) << name;
        EXPECT_EQ(g->m_valid->m_length1, 12);
        EXPECT_EQ(g->m_values->get(3, 3), 0.0);
    }
    // The timing line comes last, so finding it at the end shows that the run went through to
    // completion.
    EXPECT_TRUE(startsWith(m.m_history.back(), "Forward computation time (millisec): "));
}

// The layered computation in many small shares, as the first generation cuts it: every share
// holds the one per-node view and the one set of result arrays, the shares hold the valid nodes
// once each in node order, and the grids are the same bytes on 1, 2, 3 and 8 threads.
TEST(GravityForwardV2, SmallSharesGiveTheSameBytesOnAnyThreadCount)
{
    constexpr int n = 16;
    LayeredSetup s = small(n);
    s.surface = [](int i, int j) { return 950.0 + 4 * i + 3 * j; };
    LayeredFixture f(s);
    auto& m = *f.model;
    std::vector<std::pair<int, int>> nodes; // rows of different lengths, so shares end mid-row
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if ((i * 5 + j * 3) % 7 != 0)
                nodes.emplace_back(i, j);
    measureAt(m, nodes);
    auto elevation = m.grid_get("AcquisitionElevation")->m_values;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            elevation->put(i, j, 1100 + 2 * i - j);
    varyDensity(m);

    const auto valid = static_cast<int64_t>(nodes.size());
    // With 219 valid nodes, 1 part gives a single share and 4 parts give 219 / 4 + 5 = 59 nodes
    // per share, that is 59, 59, 59 and 42. The last share is the remainder, so it is strictly
    // smaller than the others and may be empty.
    for (int parts : {1, 4, 3 * GravityComputation::SharesPerThread}) {
        const auto shares = m.forward_shares(4, "Density", parts);
        ASSERT_FALSE(shares.empty()) << parts;
        const auto per = static_cast<size_t>(valid / parts + 5);
        std::vector<std::pair<int, int>> seen;
        for (size_t k = 0; k < shares.size(); ++k) {
            const auto& share = *shares[k];
            if (k + 1 < shares.size())
                EXPECT_EQ(share.m_nodes.size(), per) << parts << " share " << k;
            else
                EXPECT_LT(share.m_nodes.size(), per) << parts;
            // The pointers are compared, not the contents: each share must refer to the first
            // share's arrays. Since the shares hold different nodes, they can write into one set
            // without a merge step.
            for (auto array : {&GravityModelV2Computer::m_outTx, &GravityModelV2Computer::m_outTz,
                               &GravityModelV2Computer::m_outTxy, &GravityModelV2Computer::m_outTzz})
                EXPECT_EQ((share.*array).get(), (shares.front().get()->*array).get()) << parts << " share " << k;
            for (auto view : {&GravityModelV2Computer::m_density, &GravityModelV2Computer::m_centerZ,
                              &GravityModelV2Computer::m_height})
                EXPECT_EQ((share.*view).get(), (shares.front().get()->*view).get()) << parts << " share " << k;
            for (const auto& [i, j] : share.m_nodes)
                seen.emplace_back(i, j);
        }
        // Joining the shares must give back the list exactly, which rules out dropped, repeated
        // and reordered nodes in one comparison.
        EXPECT_EQ(seen, nodes) << parts;
        EXPECT_EQ(shares.size(), nodes.size() / per + 1) << parts;
    }

    // Packs each node as two words, the raw bits of the value and then its mark. Raw bits tell
    // -0.0 from 0.0, and equal NaN patterns match, neither of which == on doubles does.
    const auto bits = [&](const std::string& suffix) {
        std::vector<uint64_t> out;
        for (const char* c : kComponents) {
            auto grid = m.grid_get(std::string(c) + "_" + suffix);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const double v = grid->m_values->get(i, j);
                    uint64_t b = 0;
                    std::memcpy(&b, &v, sizeof b);
                    out.push_back(b);
                    out.push_back(grid->m_valid->get(i, j) ? 1 : 0);
                }
        }
        return out;
    };
    std::vector<std::vector<uint64_t>> results;
    for (int threads : {1, 2, 3, 8}) {
        ThreadOverride override(threads);
        const std::string suffix = "t" + std::to_string(threads);
        const auto c = capture([&] { m.computeForward(suffix, 4, "Density"); });
        EXPECT_EQ(c.reports, 0) << threads << " threads: " << c.out;
        results.push_back(bits(suffix));
    }
    // Tz at a computed node and its mark: the grids hold results, not zeros.
    EXPECT_NE(results[0][2 * (5 * n + 6)], 0u);
    EXPECT_EQ(results[0][2 * (5 * n + 6) + 1], 1u);
    EXPECT_EQ(results[0][2 * (0 * n + 0) + 1], 0u); // (0, 0) is not measured: filled, not computed
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_TRUE(results[k] == results[0]) << "thread count #" << k;
}

// A few cells of density in a layer of each block size: at every measured node and on any
// thread count, the grids are the closed-form field of the point masses those cells put under
// each node of their block, T_ab = G m (3 a b − r² δ_ab) / r⁵ over the offset a = observation
// node minus mass (vertical: the mass's centre minus the observation elevation).
TEST(GravityForwardV2, PointMassesOnAnyThreadCount)
{
    constexpr int n = 16, radius = 5;
    LayeredFixture f(small(n));
    auto& m = *f.model;
    measureAt(m);
    for (auto& layer : m.volume_get("Density")->m_layers)
        layer->clear(0.0);
    struct Cell {
        int layer, bi, bj;
        double rho;
    };
    const std::vector<Cell> cells = {{0, 3, 4, 1.0}, {1, 12, 2, 0.7}, {2, 4, 4, 0.5}, {4, 1, 2, 0.8}, {5, 3, 0, 1.3}};
    for (const Cell& c : cells)
        m.volume_get("Density")->m_layers[static_cast<size_t>(c.layer)]->put(c.bi, c.bj, c.rho);

    // The point masses: one per node of each cell's block, at the cell's centre elevation.
    struct Mass {
        int i, j;
        double z, gm;
    };
    const double d = 100 * kFeet;
    std::vector<Mass> masses;
    for (const Cell& c : cells) {
        const int b = m.blockSize(c.layer);
        const double centre = m.volume_get("PrismCenterZ")->m_layers[static_cast<size_t>(c.layer)]->get(c.bi, c.bj);
        const double height = m.volume_get("PrismHeight")->m_layers[static_cast<size_t>(c.layer)]->get(c.bi, c.bj);
        // The per-node cells are single precision.
        const double z = static_cast<float>(centre);
        const double h = static_cast<float>(height);
        const double rho = static_cast<float>(c.rho);
        // A block cell acts as one mass per covered node, each with a 100 ft square footprint
        // whatever the block size. Cell (4, 4) of layer 2 covers nodes 8 to 9 in both directions
        // and gives four masses.
        for (int i = c.bi * b; i < (c.bi + 1) * b; ++i)
            for (int j = c.bj * b; j < (c.bj + 1) * b; ++j)
                masses.push_back({i, j, z, kG * rho * 1000.0 * h * kFeet * d * d});
    }
    ASSERT_EQ(masses.size(), 1u + 1 + 4 + 16 + 16);

    const char* vector3[3] = {"tx", "ty", "tz"};
    // The tensor is symmetric, so mirrored entries share a grid name and the checks below visit
    // only v >= u.
    const char* tensor[3][3] = {{"txx", "txy", "txz"}, {"txy", "tyy", "tyz"}, {"txz", "tyz", "tzz"}};
    for (int threads : {1, 2, 3, 8}) {
        ThreadOverride override(threads);
        const std::string suffix = "t" + std::to_string(threads);
        const auto c = capture([&] { m.computeForward(suffix, radius, "Density"); });
        EXPECT_EQ(c.reports, 0) << threads << " threads: " << c.out;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) {
                double g[3] = {0, 0, 0};
                double t[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
                for (const Mass& p : masses) {
                    // The radius cuts a square window, not a circle: the mass at (3, 4) counts at
                    // node (8, 9), 5 away in both directions, but not at (9, 4).
                    if (std::abs(p.i - x) > radius || std::abs(p.j - y) > radius)
                        continue;
                    const double a[3] = {(x - p.i) * d, (y - p.j) * d, (p.z - 1100.0) * kFeet};
                    const double r = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
                    for (int u = 0; u < 3; ++u) {
                        g[u] += p.gm * a[u] / (r * r * r) * 1e5;
                        for (int v = 0; v < 3; ++v)
                            t[u][v] += p.gm * (3 * a[u] * a[v] - (u == v ? r * r : 0.0)) / std::pow(r, 5) * 1e9;
                    }
                }
                // Scaled by the largest component at the node, since one that nearly cancels still
                // carries the rounding of its terms. At (15, 15) no mass is within the window, so
                // both tolerances are 0 and the grids must hold exactly 0.
                double gLargest = 0, tLargest = 0;
                for (int u = 0; u < 3; ++u) {
                    gLargest = std::max(gLargest, std::fabs(g[u]));
                    for (int v = 0; v < 3; ++v)
                        tLargest = std::max(tLargest, std::fabs(t[u][v]));
                }
                for (int u = 0; u < 3; ++u) {
                    EXPECT_NEAR(at(m, std::string(vector3[u]) + "_" + suffix, x, y), g[u], 1e-10 * gLargest)
                        << threads << " threads " << vector3[u] << " " << x << " " << y;
                    for (int v = u; v < 3; ++v)
                        EXPECT_NEAR(at(m, std::string(tensor[u][v]) + "_" + suffix, x, y), t[u][v], 1e-10 * tLargest)
                            << threads << " threads " << tensor[u][v] << " " << x << " " << y;
                }
            }
    }
    EXPECT_LT(at(m, "tz_t1", 4, 5), 0.0); // the masses lie below the observation elevation
}
