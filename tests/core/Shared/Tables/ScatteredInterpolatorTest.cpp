#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Tables/Table.h"

#include "BinSquareNearest.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

TEST(Interpolator2D, NearestSearchesSquares)
{
    Interpolator2D empty(1, 1);
    EXPECT_EQ(empty.nearest(0, 0), -9999);
    EXPECT_EQ(empty.inverse_square(0, 0, 10), -9999);

    // The first point lies in bin (1, 1), inside the first square; the closer second one in
    // bin (2, 0) is only reached by the square of half-width 3.
    Interpolator2D two(1, 1);
    two.add(1.49, 1.49, 10, 1);
    two.add(1.6, 0, 20, 1);
    EXPECT_EQ(two.nearest(0, 0), 10);
    EXPECT_NEAR(two.m_lastDistance, 2.98, 1e-12);

    // Ties: the first point met in (i, j) order wins.
    Interpolator2D ties(1, 1);
    ties.add(0, 1, 5, 1);
    ties.add(1, 0, 6, 1);
    EXPECT_EQ(ties.nearest(0, 0), 5); // bin (0, 1) comes before (1, 0)

    // Far queries: 50000 bins away are answered by the square search; 150000 are beyond it.
    Interpolator2D far(1, 1);
    far.add(0, 0, 3, 1);
    far.add(2, 1, 4, 1);
    EXPECT_EQ(far.nearest(50000, 0), 4);
    EXPECT_NEAR(far.m_lastDistance, 50000 - 2 + 1, 1e-9);
    EXPECT_EQ(far.nearest(-50000, 0), 3);
    EXPECT_EQ(far.nearest(150000, 0), -9999);
    // The first square already reaching the data: the same answer as from r = 1.
    EXPECT_EQ(far.nearest(7, 7), 4);

    // Positions that have no int32 bin are neither added nor answered.
    Interpolator2D nan(1, 1);
    nan.add(std::numeric_limits<double>::quiet_NaN(), 0, 1, 1);
    nan.add(1e300, 0, 1, 1);
    EXPECT_EQ(nan.m_count, 0);
    EXPECT_TRUE(nan.m_bins.empty());
    nan.add(0, 0, 1, 1);
    EXPECT_EQ(nan.nearest(std::numeric_limits<double>::quiet_NaN(), 0), -9999);

    Interpolator2D bad(1, 0);
    Captured c = capture([&] { bad = Interpolator2D(0, 0); });
    EXPECT_EQ(c.reports, 1);
    bad.add(1, 1, 1, 1);
    EXPECT_EQ(bad.m_count, 0);
    EXPECT_EQ(bad.nearest(1, 1), -9999);
}

TEST(Interpolator2D, InverseSquare)
{
    Interpolator2D same(10, 10);
    same.add(5, 5, 10, 1);
    same.add(5, 5, 40, 3);
    // Every point at the query: weights are the point weights.
    EXPECT_NEAR(same.inverse_square(5, 5, 7), (10 * 1 + 40 * 3) / 4.0, 1e-12);

    Interpolator2D spread(1, 1);
    const double r = 3;
    double s = 0, w = 1e-20;
    for (int i = 0; i < 4; ++i) {
        const double x = i * 2, y = i % 2, v = i * 10 + 1;
        spread.add(x, y, v, 1);
        const double q = r * r / ((x - 1) * (x - 1) + (y - 0) * (y - 0) + r * r);
        s += v * q * q;
        w += q * q;
    }
    EXPECT_NEAR(spread.inverse_square(1, 0, r), s / w, 1e-12);
    // Far away the first square already reaches the data: from (0, 5000) it holds all four
    // points; from (5000, 0) only the two nearest bins, and no larger square is allowed.
    s = 0, w = 1e-20;
    for (int i = 0; i < 4; ++i) {
        const double x = i * 2, y = i % 2, v = i * 10 + 1;
        const double q = r * r / (x * x + (y - 5000) * (y - 5000) + r * r);
        s += v * q * q;
        w += q * q;
    }
    EXPECT_NEAR(spread.inverse_square(0, 5000, r), s / w, 1e-9 * std::fabs(s / w));
    EXPECT_EQ(spread.inverse_square(5000, 0, r), -9999);

    // 21 occupied bins need 20 points: 20 of them bunched and one 1000 bins off never come
    // into one square of half-width ≤ 900 from a query beside the bunch... they do at once:
    // the bunch alone already gives 20 points.
    Interpolator2D bunch(1, 1);
    for (int i = 0; i < 20; ++i)
        bunch.add(i, 0, 1, 1);
    bunch.add(2000, 0, 100, 1);
    EXPECT_NEAR(bunch.inverse_square(10, 0, 1), 1, 1e-6);
    // With the far point needed (19 near points + 2 far bins) the half-width limit gives up.
    Interpolator2D limit(1, 1);
    for (int i = 0; i < 19; ++i)
        limit.add(i, 0, 1, 1);
    limit.add(2000, 0, 100, 1);
    limit.add(-2000, 0, 100, 1);
    EXPECT_EQ(limit.inverse_square(10, 0, 1), -9999);
}

TEST(Interpolator2D, TableInAndOut)
{
    auto t = Table::instance("Station", 3);
    const int64_t e = t->column_index("Easting", DataType::Float64);
    const int64_t n = t->column_index("Northing", DataType::Float64);
    const int64_t v = t->column_index("Static", DataType::Float64);
    const int64_t k = t->column_index("Killed", DataType::Int32);
    for (size_t r = 0; r < 3; ++r) {
        t->putDouble(r, e, 100.0 * r);
        t->putDouble(r, n, 0);
        t->putDouble(r, v, 10.0 + r);
        t->putInt32(r, k, r == 1 ? 1 : 0);
    }
    Interpolator2D interp(10, 10);
    interp.add(t, "Missing");
    EXPECT_EQ(interp.m_count, 0);
    interp.add(nullptr, "Static");
    interp.add(t, "Static");
    EXPECT_EQ(interp.m_count, 2);

    auto out = Table::instance("Shot", 3);
    const int64_t oe = out->column_index("Easting", DataType::Float64);
    out->column_index("Northing", DataType::Float64);
    const int64_t ok = out->column_index("Killed", DataType::Int32);
    for (size_t r = 0; r < 3; ++r) {
        out->putDouble(r, oe, 100.0 * r + 1);
        out->putInt32(r, ok, 1);
    }
    interp.extract(out, "Result");
    const int64_t res = out->column_index("Result", DataType::Float64);
    EXPECT_EQ(out->getDouble(0, res), 10);
    EXPECT_EQ(out->getDouble(1, res), 12); // killed rows are written too; 200 is nearer than 0
    EXPECT_EQ(out->getDouble(2, res), 12);
    interp.extract(nullptr, "Result");
}

// Many points against the search worked out point by point: on data that fill their bins (the
// packed bins) and on data spread so thinly that the bins stay in the map, on points added after
// queries, with queries beyond the data, on shared bins, equal points and equal distances.
TEST(Interpolator2D, NearestAgainstEveryPoint)
{
    struct Case {
        const char* name;
        double bin;
        double spread; // points in [0, spread)², except the far cluster
        double far;    // a second cluster this far off (0: none)
    };
    for (const Case& c : {Case{"packed", 100, 5000, 0}, Case{"coarse", 7, 300, 0}, Case{"sparse", 1, 60, 3.0e6}}) {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> place(0, c.spread);
        Interpolator2D interp(c.bin, c.bin);
        std::vector<BinPoint> points;
        const auto add = [&](double x, double y) {
            const double v = double(points.size());
            interp.add(x, y, v, 1);
            points.push_back({x, y, v});
        };
        const auto check = [&](int queries) {
            std::uniform_real_distribution<double> query(-0.3 * c.spread, 1.3 * c.spread);
            for (int k = 0; k < queries; ++k) {
                // Near either cluster; a few halfway between, beyond the search's reach.
                const double shift = k % 2 ? c.far : k % 100 == 0 ? c.far / 2 : 0;
                double x = query(random) + shift, y = query(random) + shift;
                // Whole numbers often: equal distances to several points.
                if (k % 3 == 0)
                    x = std::round(x), y = std::round(y);
                const BinAnswer want = binSquareNearest(points, c.bin, x, y);
                interp.m_lastDistance = 1e40;
                const double got = interp.nearest(x, y);
                ASSERT_EQ(got, want.value) << c.name << " " << x << " " << y;
                ASSERT_EQ(interp.m_lastDistance, want.distance) << c.name << " " << x << " " << y;
            }
        };
        for (int i = 0; i < 1500; ++i) {
            const double x = place(random), y = place(random);
            add(i % 4 ? x : std::round(x), i % 4 ? y : std::round(y));
            if (i % 50 == 0)
                add(x, y); // the same place twice: the first added wins
        }
        if (c.far > 0)
            for (int i = 0; i < 40; ++i)
                add(c.far + place(random), c.far + place(random));
        check(2000);
        // Points added after queries take part in the next ones: a few, then many.
        for (const int more : {20, 300}) {
            for (int i = 0; i < more; ++i)
                add(place(random) * 1.5, place(random) * 1.5);
            check(1000);
        }
    }
}

// A table's rows land in the bins as if added one by one: bins in (i, j) order, each with its
// points in row order after those already there; killed rows and positions without a bin left out.
TEST(Interpolator2D, TableRowsBinAsAddedOneByOne)
{
    auto t = Table::instance("Station", 0);
    const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto v = static_cast<size_t>(t->column_index("Static", DataType::Float64));
    const auto k = static_cast<size_t>(t->column_index("Killed", DataType::Int32));
    std::mt19937 random(4);
    std::uniform_int_distribution<int> place(-300, 300);
    for (int i = 0; i < 400; ++i) {
        const auto r = static_cast<size_t>(t->row_add());
        t->putDouble(r, e, i % 97 == 0 ? std::numeric_limits<double>::quiet_NaN() : place(random));
        t->putDouble(r, n, place(random));
        t->putDouble(r, v, i);
        t->putInt32(r, k, i % 13 == 0 ? 1 : 0);
    }
    Interpolator2D table(50, 50), rows(50, 50);
    for (auto* interp : {&table, &rows}) // points already there
        for (int i = 0; i < 30; ++i)
            interp->add(10.0 * i - 150, 7.0 * i - 100, -1 - i, 1);
    table.add(t, "Static");
    for (size_t r = 0; r < t->row_count(); ++r)
        if (t->getDouble(r, k) == 0)
            rows.add(t->getDouble(r, e), t->getDouble(r, n), t->getDouble(r, v), 1);
    EXPECT_EQ(table.m_count, rows.m_count);
    EXPECT_EQ(std::tie(table.m_ixMin, table.m_ixMax, table.m_iyMin, table.m_iyMax),
              std::tie(rows.m_ixMin, rows.m_ixMax, rows.m_iyMin, rows.m_iyMax));
    ASSERT_EQ(table.m_bins.size(), rows.m_bins.size());
    for (auto a = table.m_bins.begin(), b = rows.m_bins.begin(); a != table.m_bins.end(); ++a, ++b) {
        ASSERT_EQ(a->first, b->first);
        EXPECT_EQ(std::tie(a->second->m_ix, a->second->m_iy, a->second->m_x, a->second->m_y),
                  std::tie(b->second->m_ix, b->second->m_iy, b->second->m_x, b->second->m_y));
        ASSERT_EQ(a->second->m_points.size(), b->second->m_points.size());
        for (size_t p = 0; p < a->second->m_points.size(); ++p) {
            const auto& x = *a->second->m_points[p];
            const auto& y = *b->second->m_points[p];
            EXPECT_EQ(std::tie(x.m_x, x.m_y, x.m_value, x.m_weight), std::tie(y.m_x, y.m_y, y.m_value, y.m_weight));
        }
    }
}

TEST(Interpolator3D, WeightsAndDefaults)
{
    Interpolator3D interp(10, 100, 5);
    EXPECT_EQ(interp.interpolate(0, 0, 0, -1), -1);
    EXPECT_EQ(interp.closest(0, 0, 0, -2), -2);
    interp.add(0, 0, 0, 10);
    interp.add(0, 0, 10, 20);
    interp.add(3, 3, 20, 999); // same bin: joins the location at (0, 0)
    ASSERT_EQ(interp.m_locations.size(), 1u);
    EXPECT_EQ(interp.m_locations.begin()->second->m_x, 0);
    EXPECT_EQ(interp.m_locations.begin()->second->m_samples.size(), 3u);
    const double w1 = 1 / (1 + (10.0 / 5) * (10.0 / 5));
    const double w2 = 1 / (1 + (20.0 / 5) * (20.0 / 5));
    EXPECT_NEAR(interp.interpolate(0, 0, 0, -1), (10 + 20 * w1 + 999 * w2) / (1 + w1 + w2), 1e-12);

    // Two locations: horizontal weights from R = 2 × horizontal scale in the first square.
    Interpolator3D two(10, 100, 5);
    two.add(0, 0, 0, 1);
    two.add(100, 0, 0, 3);
    const double r = 200;
    const double m1 = 1 / (1 + (30.0 * 30) / (r * r));
    const double m2 = 1 / (1 + (70.0 * 70) / (r * r));
    EXPECT_NEAR(two.interpolate(30, 0, 0, -1), (1 * m1 + 3 * m2) / (m1 + m2), 1e-12);
    // A far query still ends.
    EXPECT_NE(two.interpolate(1e6, 0, 0, -1), -1);

    Interpolator3D flat(10, 0, 5);
    flat.add(0, 0, 0, 1);
    EXPECT_EQ(flat.interpolate(0, 0, 0, -7), -7);

    // closest: a vertical difference of 10 counts as 30.
    Interpolator3D near(10, 100, 5);
    near.add(0, 0, 10, 1); // D = 30² at the query (0, 0, 0)
    near.add(25, 0, 0, 2); // D = 25²
    EXPECT_EQ(near.closest(0, 0, 0, -1), 2);
    near.add(0, 0, 5, 3); // D = 15²
    EXPECT_EQ(near.closest(0, 0, 0, -1), 3);
    EXPECT_EQ(near.closest(1e7, 0, 0, -1), 2);
}
