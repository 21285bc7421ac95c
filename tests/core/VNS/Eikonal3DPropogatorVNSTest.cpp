#include "VNS/Eikonal3DPropogatorVNS.h"

#include "Capture.h"
#include "FastMarchingFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using QuandorTest::capture;

namespace {

// A block of nx x ny flat columns, node k at elevation -10 k, every column marked.
struct Block {
    int nx, ny, nz;
    std::vector<float> z, s, t;
    std::vector<float*> zc, sc, tc;
    std::vector<float**> zp, sp, tp;
    std::unique_ptr<bool[]> maskData;
    std::vector<bool*> mask;

    Block(int nx_, int ny_, int nz_, const std::function<float(double)>& slowness)
        : nx(nx_), ny(ny_), nz(nz_), maskData(new bool[static_cast<size_t>(nx_ * ny_)])
    {
        const size_t n = static_cast<size_t>(nx) * ny * nz;
        z.resize(n);
        s.resize(n);
        t.assign(n, -1.0f);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                for (int k = 0; k < nz; ++k) {
                    z[index(i, j, k)] = static_cast<float>(-10.0 * k);
                    s[index(i, j, k)] = slowness(10.0 * k);
                }
                zc.push_back(&z[index(i, j, 0)]);
                sc.push_back(&s[index(i, j, 0)]);
                tc.push_back(&t[index(i, j, 0)]);
                maskData[static_cast<size_t>(i * ny + j)] = true;
            }
        for (int i = 0; i < nx; ++i) {
            zp.push_back(&zc[static_cast<size_t>(i * ny)]);
            sp.push_back(&sc[static_cast<size_t>(i * ny)]);
            tp.push_back(&tc[static_cast<size_t>(i * ny)]);
            mask.push_back(&maskData[static_cast<size_t>(i * ny)]);
        }
    }
    size_t index(int i, int j, int k) const { return (static_cast<size_t>(i) * ny + j) * nz + k; }
    float time(int i, int j, int k) const { return t[index(i, j, k)]; }

    bool fire(Eikonal3DPropogatorVNS& solver, float sx, float sy, float sz, int imin, int imax, int jmin, int jmax)
    {
        return solver.fireShot(zp.data(), sp.data(), tp.data(), mask.data(), 10.0, nx, ny, nz, sx, sy, sz, imin, imax,
                               jmin, jmax);
    }
    bool fire(Eikonal3DPropogatorVNS& solver, float sx, float sy, float sz)
    {
        return fire(solver, sx, sy, sz, 0, nx - 1, 0, ny - 1);
    }
};

} // namespace

TEST(Eikonal3DPropogatorVNS, WeightsAndNearestNodes)
{
    double w0 = 0, rest = 0;
    Eikonal3DPropogatorVNS::getWeights(-10, -20, 5, 2, w0, rest);
    EXPECT_NEAR(w0, 0.15, 1e-12);
    EXPECT_NEAR(rest, (-4.0 * 5 + 2) / 20.0, 1e-12);

    const float column[5] = {0, -10, -20, -30, -40};
    EXPECT_EQ(Eikonal3DPropogatorVNS::nearestNode(column, 5, 3), 0);
    EXPECT_EQ(Eikonal3DPropogatorVNS::nearestNode(column, 5, -5), 0) << "a tie keeps the upper node";
    EXPECT_EQ(Eikonal3DPropogatorVNS::nearestNode(column, 5, -22), 2);
    EXPECT_EQ(Eikonal3DPropogatorVNS::nearestNode(column, 5, -100), 4);
    EXPECT_EQ(Eikonal3DPropogatorVNS::nearestNode(column, 1, -100), 0);
}

TEST(Eikonal3DPropogatorVNS, HomogeneousSeedsAndFullFreeze)
{
    Block b(9, 9, 6, [](double) { return 1.0f; });
    Eikonal3DPropogatorVNS solver;
    ASSERT_TRUE(b.fire(solver, 4, 4, -3));
    EXPECT_FLOAT_EQ(b.time(4, 4, 0), 3.0f);
    EXPECT_FLOAT_EQ(b.time(4, 4, 1), 7.0f);
    EXPECT_FLOAT_EQ(b.time(5, 4, 0), static_cast<float>(std::sqrt(109.0)));
    EXPECT_FLOAT_EQ(b.time(5, 5, 0), static_cast<float>(std::sqrt(209.0)));
    EXPECT_FLOAT_EQ(b.time(3, 5, 1), static_cast<float>(std::sqrt(249.0)));
    EXPECT_EQ(solver.m_freezeCounter, 9 * 9 * 6 - 1);
    EXPECT_EQ(solver.m_heap.Count, 0);
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 6; ++k) {
                ASSERT_EQ(solver.m_grid[i][j][k].State, Eikonal3DPropogatorVNS::Known);
                ASSERT_FLOAT_EQ(b.time(i, j, k), static_cast<float>(solver.m_grid[i][j][k].Time));
            }

    // A walk from a far node ends at the source level with a time below 20.
    const auto path = solver.setReceiver(8, 8, 5);
    ASSERT_GE(path.size(), 2u);
    EXPECT_LT(path.back().Time, 20.0);
    EXPECT_LE(path.back().k, 1);
    for (size_t n = 1; n < path.size(); ++n)
        EXPECT_LT(path[n].Time, path[n - 1].Time);
    // The path member keeps earlier walks.
    EXPECT_EQ(solver.setReceiver(4, 4, 0).size(), path.size() + 1);
}

TEST(Eikonal3DPropogatorVNS, OffsetColumnDistance)
{
    Block b(2, 1, 3, [](double) { return 1.0f; });
    for (int k = 0; k < 3; ++k)
        b.z[b.index(1, 0, k)] -= 4.0f; // column 1 lies 4 lower
    Eikonal3DPropogatorVNS solver;
    ASSERT_TRUE(b.fire(solver, 0, 0, 0));
    // Node (1, 0, 0) is a seed at its straight distance; (0, 0, 2) takes the vertical time.
    EXPECT_FLOAT_EQ(b.time(1, 0, 0), static_cast<float>(std::sqrt(116.0)));
    EXPECT_FLOAT_EQ(b.time(0, 0, 2), 20.0f);
}

TEST(Eikonal3DPropogatorVNS, ConstantAndTwoLayerAccuracy)
{
    const int n = 41;
    const double h = 10.0;
    const double H = (n / 4 + 0.5) * h;
    const double s1 = 1.0, s2 = 1.0 / 3.0;
    const double root = std::sqrt(s1 * s1 - s2 * s2);
    for (bool layered : {false, true}) {
        Block b(n, n, n, [&](double z) { return static_cast<float>(layered && z >= H ? s2 : s1); });
        Eikonal3DPropogatorVNS solver;
        ASSERT_TRUE(b.fire(solver, 20, 20, 0));
        double worst = 0, sum = 0, below = 0;
        int count = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const double x = std::hypot((i - 20) * h, (j - 20) * h), z = k * h;
                    const double r = std::hypot(x, z);
                    if (r <= 10 * h || (layered && z >= H))
                        continue;
                    double exact = r * s1;
                    if (layered && x >= (2 * H - z) * s2 / root)
                        exact = std::min(exact, x * s2 + (2 * H - z) * root);
                    const double err = (b.time(i, j, k) - exact) / exact;
                    worst = std::max(worst, std::fabs(err));
                    below = std::min(below, err);
                    sum += std::fabs(err);
                    ++count;
                }
        const double mean = sum / count;
        RecordProperty(layered ? "layered_worst" : "constant_worst", std::to_string(worst));
        RecordProperty(layered ? "layered_mean" : "constant_mean", std::to_string(mean));
        EXPECT_LT(worst, 0.04) << layered;
        EXPECT_LT(mean, layered ? 0.023 : 0.013) << layered;
        if (!layered) {
            EXPECT_GT(below, -0.002) << "no time lies clearly below the straight distance";
        }
    }
}

TEST(Eikonal3DPropogatorVNS, GuardsAndNarrowWindows)
{
    // A window one column wide: only the vertical axis and the j axis are usable.
    Block b(5, 5, 4, [](double) { return 1.0f; });
    Eikonal3DPropogatorVNS narrow;
    ASSERT_TRUE(b.fire(narrow, 2, 2, 0, 2, 2, 0, 4));
    EXPECT_FLOAT_EQ(b.time(2, 4, 0), 20.0f);
    EXPECT_FLOAT_EQ(b.time(2, 2, 3), 30.0f);
    EXPECT_FLOAT_EQ(b.time(0, 0, 0), -1.0f) << "outside the window nothing is written";

    // One node per column: no seeds below the source, every nearest index 0.
    Block flat(5, 5, 1, [](double) { return 1.0f; });
    Eikonal3DPropogatorVNS single;
    ASSERT_TRUE(flat.fire(single, 2, 2, 0));
    EXPECT_FLOAT_EQ(flat.time(2, 2, 0), 0.0f);
    EXPECT_FLOAT_EQ(flat.time(4, 2, 0), 20.0f);
    EXPECT_GT(flat.time(4, 4, 0), 0.0f);
    EXPECT_EQ(single.m_grid[3][3][0].NearIp, 0);

    // A marked column without slowness, a source outside the window and an unmarked source
    // column are refused before anything is written.
    Block bad(4, 4, 3, [](double) { return 1.0f; });
    Eikonal3DPropogatorVNS solver;
    bad.sc[static_cast<size_t>(1 * 4 + 2)] = nullptr;
    auto c = capture([&] { EXPECT_FALSE(bad.fire(solver, 0, 0, 0)); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("slow[i][j] != 0"));
    bad.sc[static_cast<size_t>(1 * 4 + 2)] = &bad.s[bad.index(1, 2, 0)];
    c = capture([&] { EXPECT_FALSE(bad.fire(solver, 3, 3, 0, 0, 2, 0, 2)); });
    EXPECT_EQ(c.reports, 1);
    bad.maskData[0] = false;
    c = capture([&] { EXPECT_FALSE(bad.fire(solver, 0, 0, 0)); });
    EXPECT_EQ(c.reports, 1);
    for (float t : bad.t)
        EXPECT_EQ(t, -1.0f);

    // A walk that cannot meet its stop rule (source time 20 or more) ends at the source.
    Block deep(4, 4, 6, [](double) { return 1.0f; });
    Eikonal3DPropogatorVNS far;
    ASSERT_TRUE(deep.fire(far, 1, 1, 100));
    const auto path = far.setReceiver(3, 3, 5);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back().i, 1);
    EXPECT_EQ(path.back().j, 1);
    EXPECT_EQ(path.back().k, 0);
}

TEST(Eikonal3DPropogatorVNS, DuplicateSeedIsFrozenTwice)
{
    // The columns i = 2 lie 10 higher, so the node of column (2, j) nearest to the source level
    // is node 1: the seeds of steps 1 and 6 (and their two diagonals) are the same vertices.
    Block b(3, 3, 4, [](double) { return 1.0f; });
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 4; ++k)
            b.z[b.index(2, j, k)] += 10.0f;
    Eikonal3DPropogatorVNS solver;
    ASSERT_TRUE(b.fire(solver, 1, 1, 0));
    EXPECT_EQ(solver.m_grid[1][1][0].NearIp, 1);
    EXPECT_EQ(solver.m_freezeCounter, 3 * 3 * 4 - 1 + 3);
    EXPECT_EQ(solver.m_heap.Count, 0);
    EXPECT_FLOAT_EQ(b.time(2, 1, 1), 10.0f);
    EXPECT_FLOAT_EQ(b.time(2, 2, 1), static_cast<float>(std::sqrt(200.0)));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(solver.m_grid[i][j][k].State, Eikonal3DPropogatorVNS::Known);

    // Without the shift every vertex is frozen once.
    Block flat(3, 3, 4, [](double) { return 1.0f; });
    Eikonal3DPropogatorVNS once;
    ASSERT_TRUE(flat.fire(once, 1, 1, 0));
    EXPECT_EQ(once.m_freezeCounter, 3 * 3 * 4 - 1);
}

TEST(Eikonal3DPropogatorVNS, TiesTakeThePlusSideAndTheNodeBelow)
{
    // Around v = (2, 2, 2) the + side of each axis lies at another distance than the − side
    // (column (3, 2) and column (2, 3) 5 lower, node (2, 2, 3) 5 lower), so which of two equal
    // neighbour times is used shows in the result.
    Block b(5, 5, 5, [](double) { return 1.0f; });
    for (int k = 0; k < 5; ++k) {
        b.z[b.index(3, 2, k)] -= 5.0f;
        b.z[b.index(2, 3, k)] -= 5.0f;
    }
    b.z[b.index(2, 2, 3)] -= 5.0f;
    Eikonal3DPropogatorVNS solver;
    ASSERT_TRUE(b.fire(solver, 0, 0, 0));
    const auto solve = [&](double iPlus, double iMinus, double jPlus, double jMinus, double below, double above) {
        for (auto& plane : solver.m_grid)
            for (auto& column : plane)
                for (auto& v : column)
                    v.Time = 1.7976931348623157e308;
        const Vertex& v = solver.m_grid[2][2][2];
        solver.m_grid[3][2][v.NearIp].Time = iPlus;
        solver.m_grid[1][2][v.NearIm].Time = iMinus;
        solver.m_grid[2][3][v.NearJp].Time = jPlus;
        solver.m_grid[2][1][v.NearJm].Time = jMinus;
        solver.m_grid[2][2][3].Time = below;
        solver.m_grid[2][2][1].Time = above;
        return solver.EikonalTimeSolverVNS(v);
    };
    const double e = 1e-7;
    struct Case {
        const char* axis;
        double tie, plus, minus;
    };
    const Case cases[] = {
        {"i", solve(5, 5, 8, 8, 8, 8), solve(5, 5 + e, 8, 8, 8, 8), solve(5 + e, 5, 8, 8, 8, 8)},
        {"j", solve(8, 8, 5, 5, 8, 8), solve(8, 8, 5, 5 + e, 8, 8), solve(8, 8, 5 + e, 5, 8, 8)},
        {"k", solve(8, 8, 8, 8, 5, 5), solve(8, 8, 8, 8, 5, 5 + e), solve(8, 8, 8, 8, 5 + e, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.tie, c.plus, 1e-5) << c.axis;
        EXPECT_GT(std::fabs(c.tie - c.minus), 1e-3) << c.axis;
    }
}

namespace {

// What the walk down a column finds, worked out another way: the distances of all the nodes to z
// (in float, as the solver keeps them), and the first node from the top whose next one is not
// nearer. In a falling column that is the nearest node (the upper one of two equally near); in a
// column that rises again it is the end of the first falling run for a node below that end; in a
// column whose nodes lie closer than a float distance resolves, the first node whose distance
// stops falling.
int32_t firstNodeNotFollowedByANearer(const float* column, int32_t nz, float z)
{
    std::vector<float> distance(static_cast<size_t>(nz));
    for (int32_t k = 0; k < nz; ++k)
        distance[static_cast<size_t>(k)] = std::fabs(column[k] - z);
    const auto stop = std::adjacent_find(distance.begin(), distance.end(),
                                         [](float here, float next) { return !(next < here); });
    return stop == distance.end() ? nz - 1 : static_cast<int32_t>(stop - distance.begin());
}

} // namespace

TEST(Eikonal3DPropogatorVNS, NearestLinksMatchTheWalkDownEachColumn)
{
    // Columns offset and unevenly spaced (the bisection), one with nearly equal elevations and
    // one that rises again (the walk), and two columns half a node apart, so that every node of
    // one lies exactly between two of the other (the tie rule): every link is the first node of the
    // neighbour column, from the top, that no nearer node follows.
    Block b(5, 4, 30, [](double) { return 1.0f; });
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            float at = 3.7f * static_cast<float>((i * 5 + j * 3) % 7);
            for (int k = 0; k < 30; ++k) {
                b.z[b.index(i, j, k)] = at;
                at -= 2.0f + static_cast<float>((i + 2 * j + 3 * k) % 9);
            }
        }
    for (int k = 0; k < 30; ++k) {
        b.z[b.index(2, 2, k)] = 1000.0f - 1e-4f * static_cast<float>(k);
        b.z[b.index(0, 3, k)] = -10.0f * static_cast<float>(k);
        b.z[b.index(1, 3, k)] = -10.0f * static_cast<float>(k) - 5.0f;
    }
    b.z[b.index(3, 1, 12)] = b.z[b.index(3, 1, 8)];
    Eikonal3DPropogatorVNS solver;
    ASSERT_TRUE(b.fire(solver, 1, 1, 0));
    int ties = 0, pastTheRun = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 30; ++k) {
                const Vertex& v = solver.m_grid[i][j][k];
                const float z = b.z[b.index(i, j, k)];
                const auto expected = [&](int ci, int cj) {
                    const float* c = &b.z[b.index(ci, cj, 0)];
                    const int32_t n = firstNodeNotFollowedByANearer(c, 30, z);
                    ties += n + 1 < 30 && std::fabs(c[n + 1] - z) == std::fabs(c[n] - z) ? 1 : 0;
                    pastTheRun += ci == 3 && cj == 1 && n == 11 && z < c[11] - 20 ? 1 : 0;
                    return n;
                };
                if (i > 0) {
                    ASSERT_EQ(v.NearIm, expected(i - 1, j)) << i << " " << j << " " << k;
                }
                if (i < 4) {
                    ASSERT_EQ(v.NearIp, expected(i + 1, j)) << i << " " << j << " " << k;
                }
                if (j > 0) {
                    ASSERT_EQ(v.NearJm, expected(i, j - 1)) << i << " " << j << " " << k;
                }
                if (j < 3) {
                    ASSERT_EQ(v.NearJp, expected(i, j + 1)) << i << " " << j << " " << k;
                }
            }
    // The cases the data is there for did occur.
    EXPECT_GE(ties, 50);
    EXPECT_GT(pastTheRun, 0) << "a node far below the run's end still links to the run's last node";
}

TEST(Eikonal3DPropogatorVNS, TimeFieldsKeepTheirBits)
{
    // Uneven topography and node spacing, a slowness that changes in all three directions,
    // columns left out of the mask and a window short of the block: the bytes of every time
    // field (untouched cells included) and the count of frozen nodes, as the solver with one
    // allocation per column gave them. A change of layout must not move a single bit.
    struct Case {
        int nx, ny, nz;
        float sx, sy;
        int imin, imax, jmin, jmax;
        uint64_t hash;
        int32_t frozen;
    };
    const Case cases[] = {
        {23, 19, 17, 7.3f, 9.6f, 1, 21, 0, 18, 3112291869012567373ull, 6258},
        {12, 31, 9, 0.0f, 30.0f, 0, 11, 0, 30, 10176728567109824308ull, 3097},
    };
    for (const Case& c : cases) {
        Block b(c.nx, c.ny, c.nz, [](double) { return 1.0f; });
        for (int i = 0; i < c.nx; ++i)
            for (int j = 0; j < c.ny; ++j) {
                const float top = 15.0f * std::sin(0.37f * i) + 9.0f * std::cos(0.23f * j) + 0.5f * i;
                float z = top;
                for (int k = 0; k < c.nz; ++k) {
                    b.z[b.index(i, j, k)] = z;
                    z -= 6.0f + 0.8f * static_cast<float>((i * 7 + j * 3 + k * 5) % 9);
                    b.s[b.index(i, j, k)] = 1.0f / (800.0f + 40.0f * k + 3.0f * i - 2.0f * j
                                                    + (k > c.nz / 2 ? 900.0f : 0.0f));
                }
                b.maskData[static_cast<size_t>(i * c.ny + j)] = (i * 5 + j * 11) % 13 != 4;
            }
        b.maskData[static_cast<size_t>(static_cast<int>(c.sx + 0.5f) * c.ny + static_cast<int>(c.sy + 0.5f))] = true;
        Eikonal3DPropogatorVNS solver;
        const float sz = b.z[b.index(static_cast<int>(c.sx + 0.5f), static_cast<int>(c.sy + 0.5f), 0)] - 1.0f;
        ASSERT_TRUE(b.fire(solver, c.sx, c.sy, sz, c.imin, c.imax, c.jmin, c.jmax));
        uint64_t hash = 1469598103934665603ull;
        for (float t : b.t) {
            uint32_t bits = 0;
            std::memcpy(&bits, &t, 4);
            for (int byte = 0; byte < 4; ++byte) {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
        EXPECT_EQ(hash, c.hash) << c.nx << " x " << c.ny << " x " << c.nz;
        EXPECT_EQ(solver.m_freezeCounter, c.frozen) << c.nx << " x " << c.ny << " x " << c.nz;
        // A second shot on the same solver (the grid is reused) gives the same bytes.
        std::vector<float> first = b.t;
        std::fill(b.t.begin(), b.t.end(), -1.0f);
        ASSERT_TRUE(b.fire(solver, c.sx, c.sy, sz, c.imin, c.imax, c.jmin, c.jmax));
        EXPECT_EQ(std::memcmp(first.data(), b.t.data(), first.size() * 4), 0);
    }
}

TEST(Eikonal3DPropogatorVNS, TimeFieldsOfEachModelKeepTheirBits)
{
    // Constant, graded and rough slowness in flat columns and in columns with their own tops and
    // node intervals with a few left out of the mask, a source inside and one in the corner, and
    // a cube shot from its centre (equal times all round): the time field bytes and the freeze
    // count as the solver gave them before its heap was reworked and its lines fetched ahead.
    struct Case {
        QuandorTest::FieldModel model;
        bool uneven;
        int nx, ny, nz;
        float sx, sy;
        uint64_t hash;
    };
    using QuandorTest::FieldModel;
    const Case cases[] = {
        {FieldModel::Constant, false, 13, 11, 9, 6.0f, 5.0f, 9531698917139329011ull},
        {FieldModel::Constant, false, 13, 11, 9, 0.0f, 0.0f, 4511392346860787617ull},
        {FieldModel::Constant, true, 13, 11, 9, 6.0f, 5.0f, 16111255700812430771ull},
        {FieldModel::Constant, true, 13, 11, 9, 0.0f, 0.0f, 9978475857555685161ull},
        {FieldModel::Graded, false, 13, 11, 9, 6.0f, 5.0f, 15249101742483532253ull},
        {FieldModel::Graded, false, 13, 11, 9, 0.0f, 0.0f, 13207771483480853881ull},
        {FieldModel::Graded, true, 13, 11, 9, 6.0f, 5.0f, 10845631373678481082ull},
        {FieldModel::Graded, true, 13, 11, 9, 0.0f, 0.0f, 15283811812756935847ull},
        {FieldModel::Rough, false, 13, 11, 9, 6.0f, 5.0f, 13345570088397963894ull},
        {FieldModel::Rough, false, 13, 11, 9, 0.0f, 0.0f, 16441999158450180828ull},
        {FieldModel::Rough, true, 13, 11, 9, 6.0f, 5.0f, 7445951907577954907ull},
        {FieldModel::Rough, true, 13, 11, 9, 0.0f, 0.0f, 1748707555858578194ull},
        {FieldModel::Constant, false, 21, 21, 21, 10.0f, 10.0f, 17574049397674291626ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuandorTest::blockField(c.model, c.uneven, c.nx, c.ny, c.nz, c.sx, c.sy), c.hash)
            << static_cast<int>(c.model) << " " << c.uneven << " source " << c.sx << " " << c.sy;
}

TEST(Eikonal3DPropogatorVNS, RecordsFollowTheLastShotAndHugeBlocksAreRefused)
{
    // The vertex records are filled from the solver's arrays when first read after a shot: read
    // after a first shot, then after a second one from another source, they hold that shot's
    // times and states, and an edit made between the shots is gone.
    Block b(6, 5, 4, [](double z) { return z > 15 ? 0.5f : 1.0f; });
    Eikonal3DPropogatorVNS solver;
    ASSERT_TRUE(b.fire(solver, 1, 1, 0));
    EXPECT_FLOAT_EQ(static_cast<float>(solver.m_grid[5][4][3].Time), b.time(5, 4, 3));
    solver.m_grid[5][4][3].Time = -7.0;
    ASSERT_TRUE(b.fire(solver, 4, 3, 0));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 4; ++k) {
                const Vertex& v = solver.m_grid[i][j][k];
                ASSERT_EQ(static_cast<float>(v.Time), b.time(i, j, k)) << i << " " << j << " " << k;
                ASSERT_EQ(v.State, Eikonal3DPropogatorVNS::Known);
                ASSERT_EQ(v.i * 100 + v.j * 10 + v.k, i * 100 + j * 10 + k);
                ASSERT_EQ(v.Slowness, k * 10.0 > 15 ? 0.5 : 1.0);
            }

    // Nodes are named by 32-bit indices: a column of 2^30 nodes is refused before a single
    // array is read or written.
    auto c = capture([&] {
        EXPECT_FALSE(solver.fireShot(b.zp.data(), b.sp.data(), b.tp.data(), b.mask.data(), 10.0, 6, 5, 1 << 30, 1, 1,
                                     0, 0, 5, 0, 4));
    });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("Eikonal3DPropogatorVNS::fireShot block too large"));
}
