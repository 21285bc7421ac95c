// The point-mass sums taken in runs of nodes against a plain loop over every node's own window:
// the same nine values bit for bit, whatever the run's length, its place against the edges and
// the radius, with cells on the observation point and gaps between runs, for models in feet and
// in metres.

#include "Gravity/GravityComputation.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

constexpr double kFeet = 0.30480370641307;
constexpr double kG = 6.674e-11;

// An irregular block of cells: sizes that fill no run evenly, densities, centres and heights
// drawn at random, and observation elevations of which some sit exactly on a cell centre.
struct Cells {
    static constexpr int NX = 13, NY = 37, NZ = 7;
    static constexpr double Size = 70;
    Array_Float_3D density{NX, NY, NZ}, centre{NX, NY, NZ}, height{NX, NY, NZ};
    std::shared_ptr<Array_Double_2D> elevation = Array_Double_2D::instance(NX, NY);
    Cells()
    {
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> rho(1.5f, 3.0f), mid(-400.0f, 900.0f), tall(1.0f, 250.0f);
        std::uniform_real_distribution<double> e(-200.0, 1200.0);
        for (int i = 0; i < NX; ++i)
            for (int j = 0; j < NY; ++j) {
                for (int k = 0; k < NZ; ++k) {
                    density.m_data[i][j][k] = (i + j + k) % 9 == 0 ? 0.0f : rho(gen);
                    centre.m_data[i][j][k] = mid(gen);
                    height.m_data[i][j][k] = tall(gen);
                }
                // Every fifth node observes at the centre of one of its own cells: that cell is skipped.
                elevation->m_data[i][j] = (i * NY + j) % 5 == 0 ? centre.m_data[i][j][(i + j) % NZ] : e(gen);
            }
    }
};

// The sum at one node in its plain order: cells by x, y, then layer; lengths are `unit` metres.
std::array<double, 9> plainSum(Cells& c, int x, int y, int radius, double unit)
{
    const double e = c.elevation->m_data[x][y];
    const double d = unit * Cells::Size;
    const double area = d * d;
    double t[9] = {};
    for (int i = std::max(x - radius, 0); i <= std::min(x + radius, Cells::NX - 1); ++i)
        for (int j = std::max(y - radius, 0); j <= std::min(y + radius, Cells::NY - 1); ++j)
            for (int k = 0; k < Cells::NZ; ++k) {
                const double dx = (x - i) * d, dy = (y - j) * d;
                const double dz = (c.centre.m_data[i][j][k] - e) * unit;
                const double r2 = dx * dx + dy * dy + dz * dz;
                if (r2 == 0)
                    continue;
                const double mass = c.density.m_data[i][j][k] * 1000.0 * (c.height.m_data[i][j][k] * unit * area);
                const double r = std::sqrt(r2);
                const double g1 = kG * mass / (r * r2);
                const double g5 = kG * mass / (r2 * r * r2);
                t[0] += dx * g1;
                t[1] += dy * g1;
                t[2] += dz * g1;
                t[3] += 3 * dx * dz * g5;
                t[4] += 3 * dy * dz * g5;
                t[5] += 3 * dx * dy * g5;
                t[6] += (2 * dx * dx - dy * dy - dz * dz) * g5;
                t[7] += (2 * dy * dy - dx * dx - dz * dz) * g5;
                t[8] += (2 * dz * dz - dx * dx - dy * dy) * g5;
            }
    return {t[0] * 1e5, t[1] * 1e5, t[2] * 1e5, t[3] * 1e9, t[4] * 1e9,
            t[5] * 1e9, t[6] * 1e9, t[7] * 1e9, t[8] * 1e9};
}

::testing::AssertionResult sameBits(const std::array<double, 9>& got, const std::array<double, 9>& want)
{
    for (size_t c = 0; c < 9; ++c)
        if (std::bit_cast<uint64_t>(got[c]) != std::bit_cast<uint64_t>(want[c]))
            return ::testing::AssertionFailure()
                   << "component " << c << ": " << got[c] << " against " << want[c] << " (differ by "
                   << got[c] - want[c] << ")";
    return ::testing::AssertionSuccess();
}

TEST(PointMassRun, EveryRunGivesThePlainSumsBitForBit)
{
    Cells c;
    const int full = GravityComputation::RunNodes;
    struct Case {
        int x, y0, n, radius;
    };
    const Case cases[] = {
        {6, 10, 1, 4},         // a lone node
        {6, 10, 2, 4},         // one pair
        {6, 11, 5, 4},         // odd length starting on an odd column
        {0, 0, full, 3},       // a full run at the corner
        {12, 37 - full, full, 6}, // a full run ending on the last column and row
        {3, 30, 7, 5},         // a run ending on the last column, windows cut by it
        {5, 2, 9, 0},          // radius 0: the node's own layers only
        {7, 4, 11, 40},        // a radius beyond the block: every cell for every node
        {9, 20, full - 1, 2},  // windows narrower than the run: the run's ends see different columns
        {4, 8, 3, -1},         // a negative radius sums nothing
    };
    // A model in feet, and one in metres, whose lengths are taken as they stand.
    for (const double unit : {kFeet, 1.0}) {
        auto laid = GravityComputation::pointMassCells(c.density, c.centre, c.height, Cells::Size, unit);
        ASSERT_TRUE(laid);
        for (const auto& k : cases) {
            std::vector<double> e;
            for (int p = 0; p < k.n; ++p)
                e.push_back(c.elevation->m_data[k.x][k.y0 + p]);
            std::vector<std::array<double, 9>> got(static_cast<size_t>(k.n));
            GravityComputation::pointMassRun(*laid, k.x, k.y0, k.n, k.radius, e.data(), got.data());
            for (int p = 0; p < k.n; ++p) {
                const auto want = plainSum(c, k.x, k.y0 + p, k.radius, unit);
                EXPECT_TRUE(sameBits(got[static_cast<size_t>(p)], want))
                    << "node (" << k.x << ", " << k.y0 + p << ") of the run at y " << k.y0 << ", length " << k.n
                    << ", radius " << k.radius << ", " << unit << " m per unit";
            }
        }
    }
    // The fixture does put an observation point on a cell centre (node (0, 0), its first layer).
    EXPECT_EQ(c.elevation->m_data[0][0], static_cast<double>(c.centre.m_data[0][0][0]));

    // Volumes that do not share their sizes are not laid out.
    Array_Float_3D shorter(Cells::NX, Cells::NY, Cells::NZ - 1);
    EXPECT_FALSE(GravityComputation::pointMassCells(c.density, shorter, c.height, Cells::Size, kFeet));
}

TEST(PointMassRun, ASharesNodesWithGapsAndTurnsGoToTheirCells)
{
    Cells c;
    auto laid = GravityComputation::pointMassCells(c.density, c.centre, c.height, Cells::Size, kFeet);
    ASSERT_TRUE(laid);
    // x outer and y inner as a share holds them, with gaps (a mask), a run longer than RunNodes
    // and runs that end at a row's end while the next row starts at column 0.
    std::vector<std::pair<int32_t, int32_t>> nodes;
    for (int i = 2; i < 6; ++i)
        for (int j = 0; j < Cells::NY; ++j)
            if ((i * 7 + j * 3) % 8 != 0 || i == 4)
                nodes.emplace_back(i, j);
    std::array<std::shared_ptr<Array_Double_2D>, 9> held;
    std::array<Array_Double_2D*, 9> arrays{};
    for (size_t a = 0; a < 9; ++a) {
        held[a] = Array_Double_2D::instance(Cells::NX, Cells::NY);
        held[a]->clear(-9999.0);
        arrays[a] = held[a].get();
    }
    std::array<double, 9> last{};
    const int radius = 5;
    GravityComputation::store_runs(nodes, arrays, *laid, radius, *c.elevation, last);
    std::vector<std::vector<bool>> listed(Cells::NX, std::vector<bool>(Cells::NY, false));
    for (const auto& [x, y] : nodes) {
        listed[static_cast<size_t>(x)][static_cast<size_t>(y)] = true;
        std::array<double, 9> got{};
        for (size_t a = 0; a < 9; ++a)
            got[a] = held[a]->m_data[x][y];
        EXPECT_TRUE(sameBits(got, plainSum(c, x, y, radius, kFeet))) << "node (" << x << ", " << y << ")";
    }
    EXPECT_TRUE(sameBits(last, plainSum(c, nodes.back().first, nodes.back().second, radius, kFeet)));
    // Cells of nodes not listed are left alone.
    for (int i = 0; i < Cells::NX; ++i)
        for (int j = 0; j < Cells::NY; ++j)
            if (!listed[static_cast<size_t>(i)][static_cast<size_t>(j)]) {
                for (size_t a = 0; a < 9; ++a)
                    ASSERT_EQ(held[a]->m_data[i][j], -9999.0) << i << ", " << j;
            }
}

} // namespace
