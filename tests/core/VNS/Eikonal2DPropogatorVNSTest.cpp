/*
 * Checks a solver that marches travel times over columns of nodes with their own elevations, using
 * analytic times, link positions and stored hashes. ProfileGrid owns the elevation, slowness and
 * time tables and lends them to fireShot as column pointers; the solver writes its times into that
 * table, where score compares them with an exact solution. Counters, heap and vertices are read
 * from the solver after the shot. In ProfileGrid elevations are negative downward from a top at 0,
 * while the slowness and exact functions take positive depth.
 */
#include "VNS/Eikonal2DPropogatorVNS.h"

#include "Capture.h"
#include "FastMarchingFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Row tables [column][row] over flat columns: node r at elevation top - r * dz.
struct ProfileGrid {
    int columns, rows;
    // z holds elevations, s slowness and t times. t starts at zero, so any other value in it was
    // written by the solver.
    std::vector<std::vector<float>> z, s, t;
    // These point into the columns above and stay valid while those vectors are neither resized
    // nor replaced. A copied ProfileGrid would still point into the original's columns, so hand it
    // on by reference.
    std::vector<float*> zr, sr, tr;

    ProfileGrid(int columns_, int rows_, double dz, const std::function<float(double)>& slowness)
        : columns(columns_), rows(rows_)
    {
        z.assign(columns, std::vector<float>(rows));
        s = z;
        t = z;
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r) {
                z[c][r] = static_cast<float>(-r * dz);
                s[c][r] = slowness(r * dz);
            }
        for (int c = 0; c < columns; ++c) {
            zr.push_back(z[c].data());
            sr.push_back(s[c].data());
            tr.push_back(t[c].data());
        }
    }

    // spacing is the distance between columns; the distances between rows come from the z table.
    void fire(Eikonal2DPropogatorVNS& solver, double spacing, float shot)
    {
        solver.fireShot(zr.data(), sr.data(), tr.data(), spacing, columns, rows, shot);
    }
};

struct ErrorStats {
    double worst = 0.0, mean = 0.0;
    int count = 0;
};

// h serves as both column and row distance, so the grid must have been built with dz equal to h,
// and fired before it is scored.
ErrorStats score(const ProfileGrid& g, double h, const std::function<double(double, double)>& exact,
                 const std::function<bool(double)>& counted)
{
    ErrorStats s;
    double sum = 0.0;
    for (int c = 0; c < g.columns; ++c)
        for (int r = 0; r < g.rows; ++r) {
            const double x = c * h, depth = r * h;
            if (std::hypot(x, depth) <= 20 * h || !counted(depth))
                continue;
            const double e = exact(x, depth);
            // The skip above keeps e away from zero. A node left at 999999 would show up here as a
            // huge worst error.
            const double err = std::fabs(g.t[c][r] - e) / e;
            s.worst = std::max(s.worst, err);
            sum += err;
            ++s.count;
        }
    s.mean = s.count ? sum / s.count : 0.0;
    return s;
}

} // namespace

TEST(Eikonal2DPropogatorVNS, GetWeightsOnEqualSpacing)
{
    for (double h : {10.0, 12.0, 0.5}) {
        double a = 0.0, b = 0.0;
        // The weights write the one-sided second-order slope (3 * T - 4 * T1 + T2) / (2 * h) as a
        // * T + b, with T1 = 7 at the near node and T2 = 3 at the far one. For h = 10 that gives a
        // = 0.15 and b = -1.25.
        Eikonal2DPropogatorVNS::getWeights(-h, -2 * h, 7.0, 3.0, a, b);
        EXPECT_NEAR(a, 3.0 / (2 * h), 1e-12);
        EXPECT_NEAR(b, (-4.0 * 7.0 + 3.0) / (2 * h), 1e-12);
    }
}

TEST(Eikonal2DPropogatorVNS, ConstantMediumEveryVertexKnownAndAccurate)
{
    ProfileGrid g(200, 200, 10.0, [](double) { return 1.0f; });
    Eikonal2DPropogatorVNS solver;
    g.fire(solver, 10.0, 0.0f);
    // The count leaves out four nodes: 39,996 of 40,000 here, and 296 of 300 in the 20 x 15 grid
    // below.
    EXPECT_EQ(solver.IterationCount, 200 * 200 - 4);
    EXPECT_GT(solver.SecondOrderCount, 0);
    EXPECT_EQ(solver.Heap.Count, 0);
    // ASSERT stops the test at the first unfinished vertex instead of printing up to 40,000
    // failures.
    for (const auto& column : solver.Vertices)
        for (const auto& v : column)
            ASSERT_EQ(v.State, Eikonal2DPropogatorVNS::Known);
    EXPECT_FLOAT_EQ(g.t[0][0], 0.0f);
    EXPECT_FLOAT_EQ(g.t[0][1], 10.0f);
    EXPECT_FLOAT_EQ(g.t[1][1], static_cast<float>(std::sqrt(200.0)));

    const ErrorStats s = score(g, 10.0, [](double x, double z) { return std::hypot(x, z); },
                               [](double) { return true; });
    RecordProperty("worst", std::to_string(s.worst));
    RecordProperty("mean", std::to_string(s.mean));
    // 4.5 times tighter than the 0.045 asked of Eikonal2DPropagator for the same medium and grid
    // size.
    EXPECT_LT(s.worst, 0.01);
    EXPECT_LT(s.mean, 0.001);
}

TEST(Eikonal2DPropogatorVNS, TwoLayerAccuracyInTheUpperLayer)
{
    const int n = 200;
    // The added half row puts the boundary at 505, between nodes at 500 and 510, so the layer of a
    // node never hangs on a comparison of equal numbers.
    const double H = (n / 4 + 0.5) * 10.0;
    const double s1 = 1.0, s2 = 1.0 / 3.0;
    const double root = std::sqrt(s1 * s1 - s2 * s2);
    ProfileGrid g(n, n, 10.0, [&](double z) { return static_cast<float>(z < H ? s1 : s2); });
    Eikonal2DPropogatorVNS solver;
    g.fire(solver, 10.0, 0.0f);
    const ErrorStats s = score(
        g, 10.0,
        [&](double x, double z) {
            double t = std::hypot(x, z) * s1;
            // Short of the critical distance no refracted wave arrives, so its formula must not be
            // used there. At x = 1990 and z = 0 the direct time is 1990 and the refracted one
            // 663.3 + 952.2, about 1615.6, so the minimum picks the latter.
            if (x >= (2 * H - z) * s2 / root)
                t = std::min(t, x * s2 + (2 * H - z) * root);
            return t;
        },
        [&](double z) { return z < H; });
    EXPECT_GT(s.count, 5000);
    RecordProperty("worst", std::to_string(s.worst));
    RecordProperty("mean", std::to_string(s.mean));
    EXPECT_LT(s.worst, 0.01);
    EXPECT_LT(s.mean, 0.0015);
}

TEST(Eikonal2DPropogatorVNS, SpacingIsTruncatedAndShotBelowTheSourceRow)
{
    ProfileGrid a(20, 15, 12.0, [](double) { return 0.5f; });
    ProfileGrid b(20, 15, 12.0, [](double) { return 0.5f; });
    Eikonal2DPropogatorVNS first, second;
    // Both grids have rows 12 apart, so 12.7 cut to 12 must give the same times as 12.0; the
    // tables are compared without a tolerance.
    a.fire(first, 12.7, -30.0f);
    b.fire(second, 12.0, -30.0f);
    EXPECT_EQ(first.GridSpacing, 12);
    EXPECT_EQ(a.t, b.t);

    // Shot between rows 2 and 3, nearer to 3: the source node lies below the shot (case B).
    EXPECT_FLOAT_EQ(a.t[0][3], 0.5f * 6.0f);
    // Rows 2 and 3 lie at -24 and -36, both 6 from the shot at -30, so both get 0.5 * 6 = 3.
    EXPECT_FLOAT_EQ(a.t[0][2], 0.5f * 6.0f);
    EXPECT_EQ(first.IterationCount, 20 * 15 - 4);
}

TEST(Eikonal2DPropogatorVNS, SmallGridsAndASourceAtTheBottomStayInside)
{
    ProfileGrid tiny(2, 5, 10.0, [](double) { return 1.0f; });
    Eikonal2DPropogatorVNS solver;
    // With two columns no times are computed, yet the table is filled with 999999 rather than left
    // at its starting zeros.
    tiny.fire(solver, 10.0, 0.0f);
    for (const auto& column : tiny.t)
        for (float t : column)
            EXPECT_EQ(t, 999999.0f);

    ProfileGrid flat(5, 2, 10.0, [](double) { return 1.0f; });
    Eikonal2DPropogatorVNS other;
    flat.fire(other, 10.0, 0.0f);
    EXPECT_EQ(flat.t[4][1], 999999.0f);

    // A shot below the last node: pattern vertices below the grid are left out.
    ProfileGrid deep(6, 5, 10.0, [](double) { return 1.0f; });
    Eikonal2DPropogatorVNS bottom;
    deep.fire(bottom, 10.0, -100.0f);
    // The last node is at -40 and the shot 60 below it: the time counts from the shot's own
    // elevation, not from one moved up to the grid.
    EXPECT_FLOAT_EQ(deep.t[0][4], 60.0f);
    for (const auto& column : bottom.Vertices)
        for (const auto& v : column)
            EXPECT_EQ(v.State, Eikonal2DPropogatorVNS::Known);
    // The straight distance from the shot to this corner is hypot(50, 100) = 111.8, so 200 is a
    // loose bound that tells a reached node from one at 999999.
    EXPECT_LT(deep.t[5][0], 200.0f);
}

TEST(Eikonal2DPropogatorVNS, LeftLinksFollowTheWalkFromTheBottom)
{
    // Columns of uneven, strictly falling elevations (the fast search), one with a repeated
    // elevation and one with a NaN (the plain walk): every link must be where the walk from the
    // bottom node stops.
    const int columns = 6, rows = 40;
    std::vector<std::vector<float>> z(columns, std::vector<float>(rows));
    for (int c = 0; c < columns; ++c) {
        // Tops of 100, 103 and 106 and steps of 1 to 5 put neighbouring columns out of line, so
        // the nearest node on the left need not be in the same row.
        float at = 100.0f + 3.0f * static_cast<float>(c % 3);
        for (int r = 0; r < rows; ++r) {
            z[c][r] = at;
            at -= 1.0f + static_cast<float>((r * 7 + c * 3) % 5);
        }
    }
    // With rows 9 and 10 equal, a walk up column 3 gains nothing at row 9 and stops at row 10,
    // even for a target higher up.
    z[3][10] = z[3][9];
    // Column 5 is the last, so the NaN acts only as a target: no comparison with it is true, and
    // its link stays on the bottom row, 39.
    z[5][20] = std::nanf("");
    std::vector<std::vector<float>> s(columns, std::vector<float>(rows, 1.0f)), t = s;
    std::vector<float*> zr, sr, tr;
    for (int c = 0; c < columns; ++c) {
        zr.push_back(z[c].data());
        sr.push_back(s[c].data());
        tr.push_back(t[c].data());
    }
    Eikonal2DPropogatorVNS solver;
    capture([&] { solver.fireShot(zr.data(), sr.data(), tr.data(), 10.0, columns, rows, 100.0f); });
    for (int c = 1; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            int best = rows - 1;
            double bestDistance = std::fabs(static_cast<double>(z[c - 1][best]) - z[c][r]);
            for (int q = rows - 2; q >= 0; --q) {
                const double d = std::fabs(static_cast<double>(z[c - 1][q]) - z[c][r]);
                // Written as "not less" because a NaN distance must end the walk, which "greater
                // or equal" would not do. Equal distances end it too and keep the lower node.
                if (!(d < bestDistance))
                    break;
                best = q;
                bestDistance = d;
            }
            ASSERT_EQ(solver.Vertices[c][r].LeftLink, &solver.Vertices[c - 1][best]) << c << " " << r;
        }
}

TEST(Eikonal2DPropogatorVNS, TimeFieldsOfEachModelKeepTheirBits)
{
    // Constant, graded and rough slowness on flat columns and on columns with their own tops,
    // uneven node intervals and one bump, two shot depths, and a square symmetric grid: the time
    // field bytes and the iteration and second-order counts as the solver gave them before its
    // heap, weights and nearest-node search were reworked.
    struct Case {
        QuandorTest::FieldModel model;
        bool uneven;
        int columns, rows;
        float shot;
        uint64_t hash;
    };
    using QuandorTest::FieldModel;
    const Case cases[] = {
        {FieldModel::Constant, false, 41, 33, 0.0f, 13234277931541457881ull},
        {FieldModel::Constant, false, 41, 33, -47.5f, 10871488883289727675ull},
        {FieldModel::Constant, true, 41, 33, 0.0f, 3170523094954602764ull},
        {FieldModel::Constant, true, 41, 33, -47.5f, 2428134471529930921ull},
        {FieldModel::Graded, false, 41, 33, 0.0f, 17955389103957660938ull},
        {FieldModel::Graded, false, 41, 33, -47.5f, 649405788915517221ull},
        {FieldModel::Graded, true, 41, 33, 0.0f, 3725420875454269986ull},
        {FieldModel::Graded, true, 41, 33, -47.5f, 2207523391940557808ull},
        {FieldModel::Rough, false, 41, 33, 0.0f, 7895844920788307144ull},
        {FieldModel::Rough, false, 41, 33, -47.5f, 17196572430437420968ull},
        {FieldModel::Rough, true, 41, 33, 0.0f, 15327488531620417175ull},
        {FieldModel::Rough, true, 41, 33, -47.5f, 6618346121688402002ull},
        {FieldModel::Constant, false, 40, 40, 0.0f, 2916827674661683892ull},
    };
    // The message leaves out the grid size, so the first and the last case print the same text;
    // the expected hash tells them apart.
    for (const Case& c : cases)
        EXPECT_EQ(QuandorTest::profileField(c.model, c.uneven, c.columns, c.rows, c.shot), c.hash)
            << static_cast<int>(c.model) << " " << c.uneven << " shot " << c.shot;
}
