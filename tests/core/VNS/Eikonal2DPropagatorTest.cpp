/*
 * Checks a fast-marching solver for travel times on a regular grid against hand-worked values,
 * analytic times and stored hashes. A test builds the grid with Initialize, may then overwrite
 * node slowness, fires the shot, and reads times, states and parents straight from m_grid.
 * setReceiver comes after the shot, since it traces its path through the times and parents the
 * shot left. Indices are column first, then row downward, and elevations fall from the top by one
 * spacing a row.
 */
#include "VNS/Eikonal2DPropagator.h"

#include "Capture.h"
#include "FastMarchingFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Errors are relative, so 0.045 means 4.5 percent of the exact time; the three values stay zero
// when no node is scored.
struct ErrorStats {
    double worst = 0.0;
    double mean = 0.0;
    int count = 0;
};

// Runs an n x n grid at spacing 10 with the source on the top node of column 0 and scores the
// times against analytic ones over the nodes more than 20 spacings away.
template <typename Slowness, typename Exact, typename Counted>
ErrorStats accuracy(int n, Slowness slowness, Exact exact, Counted counted)
{
    const double h = 10.0;
    Eikonal2DPropagator solver;
    solver.Initialize(n, n);
    // Slowness goes in between Initialize, which creates the nodes, and fireShot, which turns it
    // into times. It varies with depth alone: row k gets the value at k * h.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            solver.m_grid[i][k].Slowness = slowness(k * h);
    solver.fireShot(0.0, 0.0, h);
    ErrorStats s;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const double x = i * h, z = k * h;
            // At h = 10 nodes within 200 of the source are skipped; at the source itself t is 0
            // and the relative error would divide by zero.
            if (std::hypot(x, z) <= 20 * h || !counted(z))
                continue;
            const double t = exact(x, z);
            const double err = std::fabs(solver.m_grid[i][k].Time - t) / t;
            s.worst = std::max(s.worst, err);
            sum += err;
            ++s.count;
        }
    }
    s.mean = s.count ? sum / s.count : 0.0;
    return s;
}

} // namespace

TEST(Eikonal2DPropagator, SeedsHoldATenthOfTheirDistances)
{
    Eikonal2DPropagator solver;
    solver.Initialize(6, 6);
    solver.fireShot(-3.0, 0.0, 10.0);
    // Rows 0 and 1 lie at 0 and -10, so the source at -3 is 3 and 7 away; in column 1 the
    // distances are sqrt(100 + 9) and sqrt(100 + 49).
    EXPECT_DOUBLE_EQ(solver.m_grid[0][0].Time, 0.3);
    EXPECT_DOUBLE_EQ(solver.m_grid[0][1].Time, 0.7);
    EXPECT_DOUBLE_EQ(solver.m_grid[1][0].Time, 0.1 * std::sqrt(109.0));
    EXPECT_DOUBLE_EQ(solver.m_grid[1][1].Time, 0.1 * std::sqrt(149.0));
    for (const auto& column : solver.m_grid)
        for (const auto& v : column)
            EXPECT_EQ(v.State, Eikonal2DPropagator::Known);
    // 35 for 36 nodes: the count ends one short of the node total, as it does for the 4 x 3 grid
    // further down (11 of 12).
    EXPECT_EQ(solver.m_counter, 6 * 6 - 1);
    EXPECT_EQ(solver.m_heap.Count, 0);
}

TEST(Eikonal2DPropagator, LocalUpdateRules)
{
    Eikonal2DPropagator solver;
    solver.Initialize(3, 3); // spacing 50 and slowness 0.1: l = 5
    auto& g = solver.m_grid;
    g[0][1].State = Eikonal2DPropagator::Known;
    g[0][1].Time = 2.0;
    EXPECT_DOUBLE_EQ(solver.EikonalTimeSolver(g[1][1]), 7.0) << "one-dimensional update l + a";
    EXPECT_EQ(g[1][1].Parent, &g[0][1]);

    g[1][0].State = Eikonal2DPropagator::Known;
    g[1][0].Time = 2.0;
    // Two known neighbours at right angles give (a + b + sqrt(2 * l * l - (a - b) * (a - b))) / 2;
    // with a = b = 2 and l = 5 that is (4 + 7.071) / 2 = 5.536, earlier than the one-sided 7.
    EXPECT_DOUBLE_EQ(solver.EikonalTimeSolver(g[1][1]), (4.0 + std::sqrt(2.0) * 5.0) / 2.0);
    EXPECT_EQ(g[1][1].Parent, &g[0][1]) << "ties keep the earliest direction";

    // Breaking the tie moves the parent to the earlier neighbour, although the other direction was
    // kept before.
    g[1][0].Time = 1.0;
    solver.EikonalTimeSolver(g[1][1]);
    EXPECT_EQ(g[1][1].Parent, &g[1][0]);

    // Far apart times fall back to the one-dimensional update from the earlier one.
    g[0][1].Time = 20.0;
    // Here a - b is 19 and 2 * 25 - 19 * 19 is negative, so the two-sided formula has no real
    // root; 1 + 5 = 6 remains.
    EXPECT_DOUBLE_EQ(solver.EikonalTimeSolver(g[1][1]), 6.0);
}

TEST(Eikonal2DPropagator, ReceiverCandidatesAndClamp)
{
    Eikonal2DPropagator solver;
    solver.Initialize(3, 5);
    solver.fireShot(0.0, 0.0, 10.0);
    for (auto& column : solver.m_grid)
        for (auto& v : column) {
            // With slowness 1 a candidate's time is its node time plus its distance to the
            // receiver. The 1000 keeps the nodes not set below from winning, and the null parents
            // end the path at the chosen node.
            v.Slowness = 1.0;
            v.Time = 1000.0;
            v.Parent = nullptr;
        }
    auto& g = solver.m_grid;
    // Four candidates tie at 100: 80 + 20 from [2][0], and 90 + 10 from [2][1], [2][3] and [1][2].
    g[2][0].Time = 80.0; // distance 20 from the receiver at node row 2
    g[2][1].Time = 90.0;
    g[2][3].Time = 90.0;
    g[1][2].Time = 90.0;
    solver.setReceiver(-20.0);
    EXPECT_DOUBLE_EQ(solver.m_receiverTime, 100.0);
    ASSERT_EQ(solver.m_path.size(), 1u);
    EXPECT_EQ(solver.m_path[0], std::make_pair(2, 0)) << "equal candidates keep the last column and the upper node";

    // 89 + 10 = 99 now beats the tie, so the path starts in the column before the last.
    g[1][2].Time = 89.0;
    solver.setReceiver(-20.0);
    EXPECT_DOUBLE_EQ(solver.m_receiverTime, 99.0);
    EXPECT_EQ(solver.m_path[0], std::make_pair(1, 2));

    // Above the top: clamped to top - 0.0001, node row 0.
    solver.setReceiver(500.0);
    EXPECT_DOUBLE_EQ(solver.m_receiverElevation, -0.0001);
    EXPECT_EQ(solver.m_path[0], std::make_pair(2, 0));
    EXPECT_NEAR(solver.m_receiverTime, 80.0 + 0.0001, 1e-9);
}

TEST(Eikonal2DPropagator, PathRunsBackToTheSourceNode)
{
    Eikonal2DPropagator solver;
    solver.Initialize(20, 15);
    solver.fireShot(-33.0, 0.0, 10.0); // source node row 3, the nearest
    solver.setReceiver(-90.0);
    ASSERT_GE(solver.m_path.size(), 2u);
    // Columns run from 0 to 19 and the receiver sits in the last, so the path begins there or one
    // column before.
    EXPECT_GE(solver.m_path.front().first, 18);
    EXPECT_EQ(solver.m_path.back(), std::make_pair(0, 3));
    EXPECT_EQ(solver.m_grid[0][3].Parent, nullptr);
    for (size_t n = 1; n < solver.m_path.size(); ++n) {
        const int step = std::abs(solver.m_path[n].first - solver.m_path[n - 1].first)
                         + std::abs(solver.m_path[n].second - solver.m_path[n - 1].second);
        EXPECT_GE(step, 1);
        EXPECT_LE(step, 2) << "each path step goes to a neighbour (a seed to the source diagonally)";
        const auto& a = solver.m_grid[solver.m_path[n - 1].first][solver.m_path[n - 1].second];
        const auto& b = solver.m_grid[solver.m_path[n].first][solver.m_path[n].second];
        // Strictly falling times rule out a loop in the parent links.
        EXPECT_LT(b.Time, a.Time);
    }
}

TEST(Eikonal2DPropagator, ConstantMediumAccuracy)
{
    const ErrorStats s = accuracy(
        200, [](double) { return 1.0; }, [](double x, double z) { return std::hypot(x, z); },
        [](double) { return true; });
    // Of 40,000 nodes, 335 lie within 20 spacings of the source, which leaves 39,665; the floor
    // guards against bounds that pass because hardly any node was scored.
    EXPECT_GT(s.count, 30000);
    RecordProperty("worst", std::to_string(s.worst));
    RecordProperty("mean", std::to_string(s.mean));
    EXPECT_LT(s.worst, 0.045);
    EXPECT_LT(s.mean, 0.009);

    // Along the source row the times are exact.
    Eikonal2DPropagator solver;
    solver.Initialize(200, 200);
    for (auto& column : solver.m_grid)
        for (auto& v : column)
            v.Slowness = 1.0;
    solver.fireShot(0.0, 0.0, 10.0);
    for (int i = 1; i < 200; ++i)
        EXPECT_NEAR(solver.m_grid[i][0].Time, i * 10.0, i * 10.0 * 1e-6) << i;
}

TEST(Eikonal2DPropagator, TwoLayerAccuracyInTheUpperLayer)
{
    const int n = 200;
    // n / 4 is 50, so H = 505 puts the layer boundary midway between rows 50 and 51 and no node
    // lies on it.
    const double H = (n / 4 + 0.5) * 10.0;
    const double s1 = 1.0, s2 = 1.0 / 3.0;
    const double root = std::sqrt(s1 * s1 - s2 * s2);
    const ErrorStats s = accuracy(
        n, [&](double z) { return z < H ? s1 : s2; },
        [&](double x, double z) {
            double t = std::hypot(x, z) * s1;
            // Past the critical distance the wave refracted along the faster lower layer competes
            // with the direct one. At z = 0 that distance is 1010 * 0.3536 = 357, but the
            // refracted time x / 3 + 952.2 becomes the smaller one just beyond x = 1428.
            if (x >= (2 * H - z) * s2 / root)
                t = std::min(t, x * s2 + (2 * H - z) * root);
            return t;
        },
        [&](double z) { return z < H; });
    EXPECT_GT(s.count, 5000);
    RecordProperty("worst", std::to_string(s.worst));
    RecordProperty("mean", std::to_string(s.mean));
    EXPECT_LT(s.worst, 0.045);
    EXPECT_LT(s.mean, 0.011);
}

TEST(Eikonal2DPropagator, MainLoopAndGuards)
{
    Eikonal2DPropagator solver;
    solver.Initialize(4, 3);
    // MainLoop runs here without fireShot, so the spacing is set by hand. At slowness 0.1 one step
    // costs 1, hence 3 and 2 at the ends of the two edges below.
    solver.m_spacing = 10.0;
    auto captured = capture([&] { solver.MainLoop(); });
    EXPECT_EQ(captured.out, "Eikonal2DPropagator::fireShot finished, counter is: 11\n");
    EXPECT_DOUBLE_EQ(solver.m_grid[3][0].Time, 3.0);
    EXPECT_DOUBLE_EQ(solver.m_grid[0][2].Time, 2.0);

    // FreezePrint on a small grid prints only the nodes that exist.
    solver.m_grid[0][0].Marked = true;
    solver.m_grid[0][2].Marked = true;
    solver.m_grid[1][1].State = Eikonal2DPropagator::Trial;
    solver.m_grid[2][2].State = Eikonal2DPropagator::Far;
    captured = capture([&] { solver.FreezePrint(); });
    // A printed line is one grid column: X for the marked first node, otherwise the state as a
    // number, 0 for Known, 1 for Trial and 2 for Far. The mark on [0][2] is expected to leave its
    // 0.
    EXPECT_EQ(captured.out, "X--0--0--\n0--1--0--\n0--0--2--\n0--0--0--\n");

    // Grids below 2 x 2 are refused and leave a solver that does nothing.
    Eikonal2DPropagator small;
    captured = capture([&] {
        small.Initialize(1, 5);
        small.fireShot(0.0, 0.0, 10.0);
        small.setReceiver(0.0);
        small.MainLoop();
        small.FreezePrint();
    });
    EXPECT_GE(captured.reports, 1);
    EXPECT_TRUE(small.m_path.empty());

    // A zero spacing is refused before any division by it.
    Eikonal2DPropagator zero;
    zero.Initialize(3, 3);
    captured = capture([&] { zero.fireShot(0.0, 0.0, 0.0); });
    EXPECT_GE(captured.reports, 1);
    // Far is the state before a shot, so the refusal has to come before any node is seeded.
    EXPECT_EQ(zero.m_grid[0][0].State, Eikonal2DPropagator::Far);

    // Initialize with another node count rebuilds the columns.
    Eikonal2DPropagator grow;
    grow.Initialize(3, 3);
    grow.Initialize(3, 7);
    for (const auto& column : grow.m_grid)
        EXPECT_EQ(column.size(), 7u);
    grow.fireShot(-5.0, 0.0, 10.0);
    EXPECT_EQ(grow.m_heap.Count, 0);
}

TEST(Eikonal2DPropagator, TimeFieldsOfEachModelKeepTheirBits)
{
    // Constant, graded and rough slowness, three source depths and a square grid whose constant
    // model is symmetric (equal times on both sides of the diagonal): times, states, parents and
    // the freeze count as the solver gave them before its heap and update loop were reworked.
    struct Case {
        QuandorTest::FieldModel model;
        int nx, nz;
        double source;
        uint64_t hash;
    };
    using QuandorTest::FieldModel;
    const Case cases[] = {
        {FieldModel::Constant, 37, 29, 0.0, 2573364250958824395ull},
        {FieldModel::Constant, 37, 29, -123.4, 9676260732339075648ull},
        {FieldModel::Constant, 37, 29, -333.0, 7377814382404850461ull},
        {FieldModel::Graded, 37, 29, 0.0, 9920501577621073862ull},
        {FieldModel::Graded, 37, 29, -123.4, 2004052545477594123ull},
        {FieldModel::Graded, 37, 29, -333.0, 9646201257503531567ull},
        {FieldModel::Rough, 37, 29, 0.0, 11011536175980153277ull},
        {FieldModel::Rough, 37, 29, -123.4, 5948426789111249434ull},
        {FieldModel::Rough, 37, 29, -333.0, 15550847705108536826ull},
        {FieldModel::Constant, 40, 40, 0.0, 686523958403514092ull},
    };
    // Hashes are compared for equality, so a change in rounding fails here even when it stays
    // within the error bounds of the tests above.
    for (const Case& c : cases)
        EXPECT_EQ(QuandorTest::plainField(c.model, c.nx, c.nz, c.source), c.hash)
            << static_cast<int>(c.model) << " " << c.nx << " x " << c.nz << " source " << c.source;
}
