/*
 * Runs the forward computation on small models and holds its grids against closed forms, direct
 * sums, a NumPy peer and its own results on other thread counts. A test builds a model in a
 * temporary folder, sets density, acquisition elevation and the mask kept in "Txx", and calls the
 * computation with a suffix. It then reads the results from grids named component, underscore,
 * suffix, so runs with different suffixes stand side by side in one model. The mask and inputs
 * must be in place before the call, and the last argument decides whether history and grids also
 * reach the folder.
 */
#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"

#include "Capture.h"
#include "FileContents.h"
#include "GravityFixture.h"
#include "TestSupport.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>

using namespace Velmora;
using GravityTest::ModelFixture;
using GravityTest::ModelSetup;
using QuandorTest::capture;

namespace {

// Model lengths are multiplied by this before they meet kG. Tz grows in proportion to it, so the
// 1e-12 checks need these very digits: 0.3048 would be off by about 1.2e-5.
constexpr double kFeet = 0.30480370641307;
constexpr double kG = 6.674e-11;

// The order matters: SmallSharesOfOneSetOfArrays lays the grids end to end in this order and finds
// Tz as block 2.
const char* const kComponents[9] = {"Tx", "Ty", "Tz", "Txx", "Txy", "Txz", "Tyy", "Tyz", "Tzz"};

// A model of 100 ft layers under a flat surface and acquisition elevation of 1000, density 0,
// computed at the nodes given valid in "Txx".
ModelSetup layered(int n, int numBuffer)
{
    ModelSetup s;
    s.numX = s.numY = n;
    s.numZ = 10;
    // With ratio 1, the 10 layers between 1000 and 0 are equally thick and count downwards, so
    // layer k is centred at 950 - 100 * k.
    s.ratio = 1;
    s.numBuffer = numBuffer;
    return s;
}

// Wipes the whole density volume and the old mask, so a test must call it before putting its own
// cells.
void prepare(GravityModel& m, const std::vector<std::pair<int, int>>& nodes)
{
    m.volume_get("Density")->clear(0.0f);
    m.grid_get("AcquisitionElevation")->m_values->clear(1000.0);
    auto mask = m.grid_get("Txx")->m_valid;
    mask->clear(false);
    for (const auto& [i, j] : nodes)
        mask->put(i, j, true);
}

std::vector<std::pair<int, int>> allNodes(int n)
{
    std::vector<std::pair<int, int>> nodes;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            nodes.emplace_back(i, j);
    return nodes;
}

// Gives the value alone; a test that needs to know whether the node was computed asks valid(i, j)
// as well.
double at(GravityModel& m, const std::string& grid, int i, int j)
{
    return m.grid_get(grid)->m_values->get(i, j);
}

} // namespace

// One cell holds all the mass, so every grid must equal the field of a single point at that cell's
// centre.
TEST(GravityForward, SingleCellIsAPointMass)
{
    ModelFixture f(layered(12, 4));
    auto& m = *f.model;
    prepare(m, allNodes(12));
    m.volume_get("Density")->put(5, 5, 2, 1.0f);
    const auto c = capture([&] { m.computeForward_Integration("fwd", 4, "Density", false); });
    EXPECT_EQ(c.reports, 0);

    const double h = m.volume_get("PrismHeight")->get(5, 5, 2);
    const double centre = m.volume_get("PrismCenterZ")->get(5, 5, 2);
    // Layer 2 reaches from 800 down to 700, which puts the centre 250 below the acquisition
    // elevation.
    EXPECT_NEAR(centre, 750.0, 1e-3);
    const double cell = 100 * kFeet;
    const double mass = 1.0 * 1000 * (h * kFeet * cell * cell);
    const double d = (1000 - centre) * kFeet;
    // Tz is negative for mass beneath a node, since z is the cell centre minus the elevation.
    // Checking a ratio against 1 makes the tolerance relative, whatever the size of the value.
    EXPECT_NEAR(at(m, "Tz_fwd", 5, 5) / (-kG * mass / (d * d) * 100000), 1.0, 1e-12);
    EXPECT_NEAR(at(m, "Tzz_fwd", 5, 5) / (2 * kG * mass / (d * d * d) * 1e9), 1.0, 1e-12);
    // Straight above the mass x and y are 0, so Txx and Tyy are each minus half of Tzz. Tzz is
    // positive here and can scale the tolerance.
    EXPECT_NEAR(at(m, "Txx_fwd", 5, 5), -at(m, "Tzz_fwd", 5, 5) / 2, 1e-12 * at(m, "Tzz_fwd", 5, 5));
    EXPECT_NEAR(at(m, "Tyy_fwd", 5, 5), -at(m, "Tzz_fwd", 5, 5) / 2, 1e-12 * at(m, "Tzz_fwd", 5, 5));
    EXPECT_EQ(at(m, "Tx_fwd", 5, 5), 0);
    EXPECT_EQ(at(m, "Ty_fwd", 5, 5), 0);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            const double xx = at(m, "Txx_fwd", i, j), yy = at(m, "Tyy_fwd", i, j), zz = at(m, "Tzz_fwd", i, j);
            const double largest = std::max({std::fabs(xx), std::fabs(yy), std::fabs(zz)});
            // Outside the mass the three second derivatives sum to zero. Nodes out of reach hold 0
            // in all three, so the bound is 0 too and the comparison must allow equality.
            EXPECT_LE(std::fabs(xx + yy + zz), 1e-9 * largest) << i << " " << j;
            // A node of the mask becomes valid even when no mass lies within its radius, as at (0,
            // 0), five rows from the cell with a radius of 4.
            EXPECT_TRUE(m.grid_get("Tz_fwd")->valid(i, j));
        }
    // Nodes beyond the radius see nothing; nodes inside see the cell off-centre.
    EXPECT_EQ(at(m, "Tz_fwd", 0, 0), 0);
    EXPECT_GT(at(m, "Tx_fwd", 7, 5), 0); // x is the node minus the cell
    EXPECT_FALSE(std::filesystem::exists(f.path + "/History.txt"));
}

TEST(GravityForward, PrismBlockMatchesNagy)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    ModelFixture f(layered(41, 40));
    auto& m = *f.model;
    // Above the middle of the block, above its corner cell, and outside it. The farthest block row
    // from a node is 13 away (29 to 16), so the radius of 40 takes in the whole block for each.
    const std::vector<std::pair<int, int>> nodes = {{20, 20}, {16, 16}, {29, 20}};
    prepare(m, nodes);
    auto density = m.volume_get("Density");
    for (int i = 16; i <= 24; ++i)
        for (int j = 16; j <= 24; ++j)
            for (int k = 1; k <= 3; ++k)
                density->put(i, j, k, 1.0f);
    capture([&] { m.computeForward_Integration("fwd", 40, "Density", false); });

    // Nagy's closed form of a prism's vertical attraction, in NumPy apart from the library.
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(QUANDOR_SOURCE_DIR) + "/bench/gravity_forward_peer.py",
                                     "nagy"};
    for (const auto& [r, c] : nodes) {
        // The block's edges as seen from the node, then its top and bottom depth and its density.
        // Nodes sit at cell centres, hence the extra 50: for row 29 the block runs from -1350 to
        // -450. Layers 1 to 3 lie 100 to 400 below the node.
        for (double v : {((16 - r) * 100 - 50) * kFeet, ((24 - r) * 100 + 50) * kFeet, ((16 - c) * 100 - 50) * kFeet,
                         ((24 - c) * 100 + 50) * kFeet, 100 * kFeet, 400 * kFeet, 1000.0}) {
            std::ostringstream text;
            // 17 significant digits carry a double through text unchanged.
            text.precision(17);
            text << v;
            argv.push_back(text.str());
        }
    }
    int status = -1;
    std::istringstream out(QuandorTest::runProgram(argv, &status));
    if (status != 0)
        GTEST_SKIP() << "NumPy is not available to /usr/bin/python3";
    for (const auto& [r, c] : nodes) {
        std::string word;
        double nagy = 0;
        ASSERT_TRUE(out >> word >> nagy);
        ASSERT_EQ(word, "nagy");
        const double tz = at(m, "Tz_fwd", r, c);
        EXPECT_LT(tz, 0);
        // The peer gives a positive attraction, so the sign is turned. The tolerance is 0.2
        // percent because the model sums cells as point masses while Nagy's form integrates the
        // solid prism.
        EXPECT_NEAR(-tz / nagy, 1.0, 0.002) << r << " " << c << " model " << tz << " Nagy " << nagy;
    }
}

TEST(GravityForward, SharesAndThreads)
{
    ModelFixture f(layered(12, 4));
    auto& m = *f.model;
    struct Case {
        int valid, threads;
        std::vector<size_t> sizes;
    };
    // The share count need not match the threads asked for: 16 nodes for 4 threads come as two
    // shares. A share may be empty, and a mask without valid nodes still yields one empty share.
    for (const Case& k : std::vector<Case>{{10, 2, {10, 0}}, {16, 4, {9, 7}}, {0, 3, {0}}}) {
        auto mask = Array_Bool_2D::instance(12, 12);
        // Fills row by row: n = 13 lands on (1, 1).
        for (int n = 0; n < k.valid; ++n)
            mask->put(n / 12, n % 12, true);
        std::vector<size_t> sizes;
        for (const auto& share : GravityComputation::shares(&m, 4, "Density", mask, k.threads))
            sizes.push_back(share->m_nodes.size());
        EXPECT_EQ(sizes, k.sizes) << k.valid;
    }

    prepare(m, allNodes(12));
    auto density = m.volume_get("Density");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            for (int k = 0; k < 10; ++k)
                density->put(i, j, k, static_cast<float>(1.5 + 0.01 * ((i * 7 + j * 3 + k * 5) % 23)));
    {
        ThreadOverride one(1);
        capture([&] { m.computeForward_Integration("one", 4, "Density", false); });
    }
    {
        ThreadOverride many(15);
        capture([&] { m.computeForward_Integration("many", 4, "Density", false); });
    }
    // Exact equality, with no tolerance: a node's value must not depend on how the nodes were
    // divided among threads.
    for (const char* c : kComponents)
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                ASSERT_EQ(at(m, std::string(c) + "_one", i, j), at(m, std::string(c) + "_many", i, j)) << c;

    // Volumes of other sizes: one report, nothing computed.
    m.m_volumes["Small"] = std::make_shared<Array_Float_3D>(3, 3, 3);
    // The volume is 3 x 3 x 3 while the model is 12 x 12 x 10.
    const auto bad = capture([&] { m.computeForward_Integration("bad", 4, "Small", false); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_EQ(m.m_grids.count("Tz_bad"), 0u);

    // A cell centre exactly at the acquisition elevation under its node is passed over.
    m.grid_get("AcquisitionElevation")->m_values->put(5, 5, m.volume_get("PrismCenterZ")->get(5, 5, 0));
    // For cell (5, 5, 0) x, y and z are now all 0, and dividing by the cube of the distance would
    // spoil the node's whole sum with a NaN.
    capture([&] { m.computeForward_Integration("zero", 4, "Density", false); });
    for (const char* c : kComponents)
        EXPECT_TRUE(std::isfinite(at(m, std::string(c) + "_zero", 5, 5))) << c;
}

// A forward computation is cut into many small shares, which the runner's threads take in turn,
// all writing into one set of result arrays, each share at its own nodes only: every valid node
// is in exactly one share, and the grids are the same bytes on any thread count.
TEST(GravityForward, SmallSharesOfOneSetOfArrays)
{
    ModelFixture f(layered(12, 4));
    auto& m = *f.model;
    std::vector<std::pair<int, int>> nodes; // rows of different lengths
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            if ((i * 5 + j * 3) % 7 != 0)
                nodes.emplace_back(i, j);
    prepare(m, nodes);
    auto density = m.volume_get("Density");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            for (int k = 0; k < 10; ++k)
                density->put(i, j, k, static_cast<float>(1.7 + 0.013 * ((i * 11 + j * 5 + k * 3) % 29)));

    auto mask = m.grid_get("Txx")->m_valid;
    const auto shares = GravityComputation::shares(&m, 4, "Density", mask, 3 * GravityComputation::SharesPerThread);
    ASSERT_GT(shares.size(), 3u);
    // Counts rather than flags, so that a node handed to two shares shows up as 2.
    std::vector<int> seen(144, 0);
    for (const auto& share : shares) {
        // Compares the addresses of the arrays, not their contents: no share has run yet, so equal
        // contents would prove nothing.
        for (auto array : {&GravityComputation::m_tzArray, &GravityComputation::m_txArray,
                           &GravityComputation::m_tzzArray, &GravityComputation::m_phiArray})
            EXPECT_EQ((share.get()->*array).get(), (shares.front().get()->*array).get());
        for (const auto& [i, j] : share->m_nodes)
            ++seen[static_cast<size_t>(i * 12 + j)];
    }
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            EXPECT_EQ(seen[static_cast<size_t>(i * 12 + j)], mask->get(i, j) ? 1 : 0) << i << " " << j;

    // Bit patterns are compared because == on doubles takes -0.0 for 0.0 and never finds a NaN
    // equal to itself.
    const auto bits = [&](const std::string& suffix) {
        std::vector<uint64_t> out;
        for (const char* c : kComponents) {
            auto values = m.grid_get(std::string(c) + "_" + suffix)->m_values;
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12; ++j) {
                    const double v = values->get(i, j);
                    uint64_t b = 0;
                    std::memcpy(&b, &v, sizeof b);
                    out.push_back(b);
                }
        }
        return out;
    };
    std::vector<std::vector<uint64_t>> results;
    for (int threads : {1, 2, 3, 15}) {
        ThreadOverride override(threads);
        // A suffix of its own keeps each run from replacing "Txx", whose mask the next run reads.
        const std::string suffix = "t" + std::to_string(threads);
        capture([&] { m.computeForward_Integration(suffix, 4, "Density", false); });
        results.push_back(bits(suffix));
    }
    // Guards against grids that agree only because they are all zero. Node (5, 5) is in the mask:
    // 5 * 5 + 5 * 3 = 40, which leaves 5 when divided by 7.
    EXPECT_NE(results[0][static_cast<size_t>(2 * 144 + 5 * 12 + 5)], 0u); // Tz at a computed node
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_TRUE(results[k] == results[0]) << "thread count #" << k;
}

TEST(GravityForward, RecordingWritesHistoryAndGrids)
{
    ModelSetup s = layered(12, 80);
    ModelFixture f(s);
    auto& m = *f.model;
    prepare(m, allNodes(12));
    m.volume_get("Density")->put(4, 6, 3, 2.0f);
    // With "Txx" from prepare and "Tzz" from here, the test makes two measured grids valid, and
    // the history below has a correlation line for just these two.
    auto measured = m.grid_get("Tzz");
    measured->m_valid->clear(true);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            measured->m_values->put(i, j, i * j);
    // The radius asked for is 200 but the model's buffer is 80; the history must name the radius
    // after this limit, 80.
    const auto c = capture([&] { m.computeForward_Integration("fwd", 200, "Density"); });
    EXPECT_TRUE(c.printed("GravityModel::computeForward_Integration call finishForward"));
    EXPECT_TRUE(c.printed("GravityModel::computeForward_Integration call save"));

    const auto lines = QuandorTest::fileLines(f.path + "/History.txt");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[2], "Forward computation - integrate to compute Tij");
    EXPECT_EQ(lines[3], "Input density field: Density");
    EXPECT_EQ(lines[4], "Integration radius in nodes: 80");
    // rfind from position 0 matches a prefix only, which leaves the computed number after it open.
    EXPECT_EQ(lines[5].rfind("Average windowed cross-correlation of Txx and Txx_fwd = ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6].rfind("Average windowed cross-correlation of Tzz and Tzz_fwd = ", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7].rfind("Forward computation time (millisec): ", 0), 0u);
    auto reopened = f.reopen();
    EXPECT_EQ(reopened->m_grids.count("Tzz_fwd"), 1u);
    EXPECT_EQ(reopened->grid_get("Tzz_fwd")->m_values->get(4, 6), m.grid_get("Tzz_fwd")->m_values->get(4, 6));

    // Recording off: nothing written, both lines printed.
    const auto grids = QuandorTest::readBytes(f.path + "/grids.data");
    const auto history = QuandorTest::readBytes(f.path + "/History.txt");
    const auto quiet = capture([&] { m.computeForward_Integration("off", 3, "Density", false); });
    EXPECT_TRUE(quiet.printed("GravityModel::computeForward_Integration call finishForward"));
    EXPECT_TRUE(quiet.printed("GravityModel::computeForward_Integration call save"));
    EXPECT_EQ(QuandorTest::readBytes(f.path + "/grids.data"), grids);
    EXPECT_EQ(QuandorTest::readBytes(f.path + "/History.txt"), history);
    // The history in memory must stay as it was too, since the next recorded run adds to it.
    EXPECT_EQ(m.m_history.size(), 8u);

    // An empty suffix replaces the measured grids and compares each with itself.
    capture([&] { m.computeForward_Integration("", 4, "Density"); });
    // The radii differ, 4 here and 3 for "off", yet the values agree: the only mass lies in the
    // column right under node (4, 6), within both. Before this run the grid held 4 * 6 = 24 there.
    EXPECT_EQ(m.m_grids.at("Tzz")->m_values->get(4, 6), m.grid_get("Tzz_off")->m_values->get(4, 6));
    // All nine components have a line now, where the first run gave two, because the run itself
    // has put valid grids under the measured names.
    for (const char* comp : kComponents) {
        const std::string text = std::string("Average windowed cross-correlation of ") + comp + " and " + comp + " = ";
        bool found = false;
        for (const std::string& line : m.m_history)
            found = found || line.rfind(text, 0) == 0;
        EXPECT_TRUE(found) << comp;
    }

    // The derivative form records as well and prints neither line.
    const auto deriv = capture([&] { m.computeForward_Derivatives("d", 4, "Density"); });
    EXPECT_FALSE(deriv.printed("GravityModel::computeForward_Integration call save"));
    const auto after = QuandorTest::fileLines(f.path + "/History.txt");
    EXPECT_NE(std::find(after.begin(), after.end(), "Forward computation - use derivatives to compute Tij"),
              after.end());
}

TEST(GravityForward, TiltedAcquisitionUsesTheNodesElevation)
{
    ModelFixture f(layered(12, 4));
    auto& m = *f.model;
    prepare(m, {{5, 5}});
    auto acquisition = m.grid_get("AcquisitionElevation")->m_values;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            acquisition->put(i, j, 1000 + 3.0 * i + 2.0 * j);
    auto density = m.volume_get("Density");
    density->clear(2.0f);
    capture([&] { m.computeForward_Integration("t", 4, "Density", false); });

    // 1025, the elevation at the computed node. Cell (1, 1) has 1005 above it, so a computation
    // that took the elevation over each cell would give another sum.
    const double e = 1000 + 3.0 * 5 + 2.0 * 5;
    const double cell = 100 * kFeet;
    double tz = 0;
    // Radius 4 around node 5 means rows and columns 1 to 9 inclusive. The window is square: its
    // corner cells count as well.
    for (int i = 1; i <= 9; ++i)
        for (int j = 1; j <= 9; ++j)
            for (int k = 0; k < 10; ++k) {
                // Node minus cell for x and y, but cell minus node for z below.
                const double x = (5 - i) * cell, y = (5 - j) * cell;
                const double z = (m.volume_get("PrismCenterZ")->get(i, j, k) - e) * kFeet;
                const double mass = 2.0 * 1000 * (m.volume_get("PrismHeight")->get(i, j, k) * kFeet * cell * cell);
                const double r2 = x * x + y * y + z * z;
                tz += z * kG * mass / (std::sqrt(r2) * r2);
            }
    EXPECT_NEAR(at(m, "Tz_t", 5, 5) / (tz * 100000), 1.0, 1e-12);
}

TEST(GravityForward, SyntheticModel)
{
    ModelSetup s = layered(40, 3);
    ModelFixture f(s);
    auto& m = *f.model;
    // Only the mask matters from this call: synthetic_create sets density and acquisition
    // elevation anew, as the 2.0 and 2000 below show, and computes at the nodes already valid.
    prepare(m, {{3, 3}, {25, 5}, {30, 30}});
    capture([&] { m.synthetic_create(); });
    auto density = m.volume_get("Density");
    EXPECT_EQ(density->get(0, 0, 0), 2.0f);
    EXPECT_EQ(density->get(25, 5, 3), 1.5f);
    EXPECT_EQ(density->get(5, 25, 9), 1.5f);
    EXPECT_EQ(density->get(25, 25, 9), 2.0f);
    EXPECT_EQ(at(m, "AcquisitionElevation", 7, 9), 2000.0);
    EXPECT_LT(at(m, "Tz", 3, 3), 0);
    EXPECT_TRUE(m.grid_get("Tzz")->valid(25, 5));
    // The neighbour of a computed node, outside the mask, must stay invalid.
    EXPECT_FALSE(m.grid_get("Tzz")->valid(26, 5));
    // The test saves nothing itself, so what the reopened model holds was written by
    // synthetic_create.
    auto reopened = f.reopen();
    EXPECT_EQ(reopened->volume_get("Density")->get(25, 5, 3), 1.5f);
    EXPECT_EQ(reopened->grid_get("Tz")->m_values->get(3, 3), at(m, "Tz", 3, 3));
}
