#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<Bounds> range(double lo, double hi)
{
    auto b = Bounds::instance();
    b->expand(lo);
    b->expand(hi);
    return b;
}

template <typename Grid> void expectAll(const std::shared_ptr<Grid>& g, double value)
{
    for (int i = 0; i < g->m_length1; ++i)
        for (int j = 0; j < g->m_length2; ++j)
            ASSERT_NEAR(g->m_data[i][j], value, 1e-5) << i << "," << j;
}

std::shared_ptr<Table> rows(const std::vector<std::vector<double>>& xyKilledValue, bool withValue = true)
{
    auto t = Table::instance("Station");
    const auto cx = t->column_index("Easting", DataType::Float64);
    const auto cy = t->column_index("Northing", DataType::Float64);
    const auto ck = t->column_index("Killed", DataType::Int32);
    const auto cv = withValue ? t->column_index("V", DataType::Float64) : -1;
    for (const auto& r : xyKilledValue) {
        const auto row = t->row_add();
        t->putDouble(row, cx, r[0]);
        t->putDouble(row, cy, r[1]);
        t->putInt32(row, ck, static_cast<int32_t>(r[2]));
        if (withValue)
            t->putDouble(row, cv, r[3]);
    }
    return t;
}

} // namespace

TEST(GridInterpolators, OneDataCellFillsEverything)
{
    Interpolator_EmptyGrid single(7, 5);
    single.add(3, 2, 7, 2);
    expectAll(single.finish(3, true), 7);

    Interpolator_EmptyGrid_Double twice(12, 11);
    twice.add(0, 10, 7, 1);
    expectAll(twice.finish(2, true), 7);
    EXPECT_TRUE(twice.m_finished);

    Interpolator_SimpleGrid simple(10, range(0, 100), range(0, 50));
    simple.add(50, 20, 7, 1);
    expectAll(simple.finish(2, true), 7);
}

TEST(GridInterpolators, FiveByTwoPasses)
{
    Interpolator_EmptyGrid g(5, 2);
    for (int j = 0; j < 2; ++j) {
        g.add(0, j, 1, 1);
        g.add(4, j, 5, 1);
    }
    auto out = g.finish(2, false);
    const float expected[5] = {1, 1, 3, 5, 5};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_FLOAT_EQ(out->get(i, j), expected[i]) << i;
    // Rows 1 and 3 in the first pass (the far data row outside its window), row 2 in the
    // second, and a third that finds no empty cell.
    EXPECT_EQ(out->get(1, 0), 1);
    EXPECT_EQ(out->get(3, 1), 5);
    EXPECT_EQ(g.m_passes, 3);
    // The data mask holds the cells that had data; filled-in cells weigh 0.01.
    EXPECT_TRUE(g.m_dataMask->get(0, 0));
    EXPECT_FALSE(g.m_dataMask->get(2, 0));
    EXPECT_EQ(g.m_weights->get(1, 0), 0.01f);
    EXPECT_EQ(g.m_weights->get(0, 0), 1);

    // A second finish without clear: the data averages and 0 in every filled-in cell.
    auto again = g.finish(2, false);
    const float second[5] = {1, 0, 0, 0, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(again->get(i, 1), second[i]) << i;
}

TEST(GridInterpolators, AddSizesAndRadius)
{
    Interpolator_EmptyGrid g(1, 1);
    EXPECT_EQ(g.m_numX, 2);
    EXPECT_EQ(g.m_numY, 2);
    EXPECT_EQ(g.m_values->m_length1, 2);
    g.add(0, 0, 5, 0);
    g.add(1, 1, 5, -1);
    EXPECT_EQ(g.m_weights->get(0, 0), 0.01f);
    EXPECT_EQ(g.m_weights->get(1, 1), 0.01f);
    EXPECT_EQ(g.m_count, 2);
    g.add(-1, 0, 1, 1);
    g.add(2, 0, 1, 1);
    g.add(0, 2, 1, 1);
    EXPECT_EQ(g.m_count, 2);

    Interpolator_EmptyGrid_Double d(3, 3);
    EXPECT_EQ(d.m_numX, 10);
    EXPECT_EQ(d.m_numY, 10);
    d.add(0, 0, 5, 0);
    EXPECT_EQ(d.m_weights->get(0, 0), 1e-6);
    d.add(10, 0, 5, 1);
    EXPECT_EQ(d.m_count, 1);

    // A radius below 1 works as 1.
    auto make = [] {
        auto e = std::make_shared<Interpolator_EmptyGrid>(6, 4);
        e->add(0, 0, 2, 1);
        e->add(5, 3, 8, 3);
        return e;
    };
    auto one = make()->finish(1, true);
    for (int radius : {0, -3}) {
        auto other = make()->finish(radius, true);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_TRUE(std::isfinite(other->get(i, j)));
                EXPECT_EQ(other->get(i, j), one->get(i, j));
            }
    }

    // Nothing added: a copy of the zero sums.
    Interpolator_EmptyGrid empty(3, 3);
    expectAll(empty.finish(2, true), 0);
}

TEST(GridInterpolators, DoubleVariant)
{
    // A cell whose weight is 1e-8 or less counts as empty: no good cell, the sums come back.
    Interpolator_EmptyGrid_Double d(10, 10);
    d.add(2, 2, 4, 1);
    d.m_weights->m_data[2][2] = 1e-8;
    auto sums = d.finish(3, true);
    EXPECT_FALSE(d.m_finished);
    EXPECT_EQ(sums->get(2, 2), 4);
    EXPECT_EQ(sums->get(3, 3), 0);
    auto unsmoothed = d.finish_smooth(2, 3, false);
    EXPECT_FALSE(d.m_finished);
    EXPECT_EQ(unsmoothed->get(2, 2), 4);

    // Filled-in cells weigh 0.3 × the smallest data weight.
    Interpolator_EmptyGrid_Double e(10, 10);
    e.add(0, 0, 1, 2);
    e.add(9, 9, 3, 4);
    auto out = e.finish(4, true);
    EXPECT_TRUE(e.m_finished);
    // The front grows one cell per pass from both corners: nine passes reach (0, 9), a tenth finds no gap.
    EXPECT_EQ(e.m_passes, 10);
    EXPECT_EQ(out->get(0, 0), 1);
    EXPECT_EQ(out->get(9, 9), 3);
    EXPECT_DOUBLE_EQ(e.m_weights->get(5, 5), 0.6);
    EXPECT_GT(out->get(5, 5), 1);
    EXPECT_LT(out->get(5, 5), 3);

    // Smoothing with weights: the weighted window mean of the finished grid.
    Interpolator_EmptyGrid_Double s(10, 10);
    s.add(0, 0, 1, 2);
    s.add(9, 9, 3, 4);
    auto finished = s.finish(4, true);
    Interpolator_EmptyGrid_Double t(10, 10);
    t.add(0, 0, 1, 2);
    t.add(9, 9, 3, 4);
    auto smooth = t.finish_smooth(1, 4, true);
    double S = 0;
    double W = 0;
    for (int a = 0; a <= 1; ++a)
        for (int b = 0; b <= 1; ++b) {
            S += finished->get(a, b) * s.m_weights->get(a, b);
            W += s.m_weights->get(a, b);
        }
    EXPECT_NEAR(smooth->get(0, 0), S / (1e-10 + W), 1e-12);
}

TEST(GridInterpolators, SimpleGridShapeAndRefusals)
{
    Interpolator_SimpleGrid g(10, range(0, 100), range(0, 50));
    EXPECT_TRUE(g.m_valid);
    EXPECT_EQ(g.m_xMin, -30);
    EXPECT_EQ(g.m_yMin, -30);
    EXPECT_EQ(g.m_numX, 17);
    EXPECT_EQ(g.m_numY, 12);
    g.add(-30, 0, 1, 1);
    g.add(0, -30, 1, 1);
    EXPECT_EQ(g.m_count, 0);
    g.add(-29.9, -29.9, 1, 1);
    EXPECT_EQ(g.m_count, 1);
    EXPECT_TRUE(g.m_filled->get(0, 0));

    struct Case {
        const char* name;
        double bin;
        std::shared_ptr<Bounds> x;
        std::shared_ptr<Bounds> y;
        int64_t reports;
        bool printsNotValid;
    };
    const std::vector<Case> cases = {
        {"null range", 10, nullptr, range(0, 1), 0, false},
        {"invalid range", 10, Bounds::instance(), range(0, 1), 0, true},
        {"bin size 0", 0, range(0, 1), range(0, 1), 1, false},
        {"too many cells", 0.01, range(0, 1e6), range(0, 1e6), 1, false},
    };
    auto xs = Array_Double_1D::instance(1);
    auto ys = Array_Double_1D::instance(1);
    auto vs = Array_Double_1D::instance(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Interpolator_SimpleGrid> s;
        const auto cap = capture([&] { s = Interpolator_SimpleGrid::instance(c.bin, c.x, c.y); });
        EXPECT_EQ(cap.reports, c.reports);
        EXPECT_EQ(cap.printed("Interpolator_Geometry::Interpolator_Geometry NOT VALID"), c.printsNotValid);
        EXPECT_FALSE(s->m_valid);
        EXPECT_EQ(s->m_numX, 0);
        const auto later = capture([&] {
            s->add(0.5, 0.5, 1, 1);
            auto f = s->finish(2, true);
            EXPECT_EQ(f->m_length1, 1);
            EXPECT_EQ(f->get(0, 0), 0);
            auto d = s->direct_exponential(xs, ys, vs, 10);
            EXPECT_EQ(d->m_length1, 1);
            EXPECT_EQ(d->get(0, 0), 0);
        });
        EXPECT_EQ(later.reports, 0);
        EXPECT_EQ(s->m_count, 0);
    }
}

TEST(GridInterpolators, DirectExponential)
{
    Interpolator_SimpleGrid g(10, range(0, 40), range(0, 30));
    // The arrays hold at least two values: the same point twice is one point.
    auto xs = Array_Double_1D::instance(2);
    auto ys = Array_Double_1D::instance(2);
    auto vs = Array_Double_1D::instance(2);
    for (int k = 0; k < 2; ++k) {
        xs->put(k, 12);
        ys->put(k, 7);
        vs->put(k, 4.5);
    }
    expectAll(g.direct_exponential(xs, ys, vs, 25), 4.5);
    EXPECT_NEAR(g.m_weights->get(0, 0), 2 * std::exp(-std::sqrt(42.0 * 42 + 37 * 37) / 25), 1e-6);
    EXPECT_TRUE(g.m_filled->get(3, 3));
    expectAll(g.direct_exponential(nullptr, ys, vs, 25), 0);
}

TEST(GridInterpolators, TableGriddingAndMerge)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 10, 10);
    // Live, killed, at the origin (outside: u > 0 is required), outside the grid.
    auto table = rows({{21, 29, 0, 5}, {51, 61, 1, 8}, {0, 0, 0, 100}, {500, 5, 0, 100}});

    Interpolator_EmptyGrid g(10, 10);
    g.addTableGrid(table, grid, "V");
    EXPECT_EQ(g.m_count, 2);
    EXPECT_EQ(g.m_sums->get(2, 3), 5);
    EXPECT_EQ(g.m_sums->get(5, 6), 8);
    g.addTableGrid(table, grid.get(), "Missing");
    g.addTableGrid(nullptr, grid, "V");
    g.addTableGrid(table, std::shared_ptr<ModelGrid>(), "V");
    EXPECT_EQ(g.m_count, 2);

    Interpolator_EmptyGrid_Double d(10, 10);
    d.addTableGrid(table, grid, "V");
    EXPECT_EQ(d.m_count, 2);
    EXPECT_EQ(d.m_sums->get(5, 6), 8);

    // Without the column every row's node takes the clamped default.
    Interpolator_EmptyGrid c(10, 10);
    c.addTableGrid(rows({{21, 29, 0, 0}, {51, 61, 1, 0}}, false), grid, "V", 50, 0, 10);
    EXPECT_EQ(c.m_count, 2);
    EXPECT_EQ(c.m_sums->get(2, 3), 10);
    EXPECT_EQ(c.m_sums->get(5, 6), 10);

    // geometry() clears first.
    Interpolator_EmptyGrid geo(10, 10);
    geo.add(9, 9, 1000, 1);
    auto out = geo.geometry(grid, "V", table, rows({}), 10);
    EXPECT_EQ(geo.m_count, 2);
    EXPECT_EQ(out->get(2, 3), 5);
    EXPECT_FALSE(geo.m_dataMask->get(9, 9));

    // Merging: another size is refused; an equal size reproduces the weighted sums.
    Interpolator_EmptyGrid other(10, 10);
    other.add(1, 1, 3, 2);
    other.add(4, 4, -1, 0.5f);
    Interpolator_EmptyGrid small(5, 5);
    Interpolator_EmptyGrid target(10, 10);
    const auto cap = capture([&] {
        target.merge(std::make_shared<Interpolator_EmptyGrid>(5, 5));
        target.merge(nullptr);
    });
    EXPECT_EQ(cap.fileMessages(), std::vector<std::string>{"Shared/interpolators: numX/numY"});
    EXPECT_EQ(target.m_count, 0);
    auto shared = std::make_shared<Interpolator_EmptyGrid>(10, 10);
    shared->add(1, 1, 3, 2);
    shared->add(4, 4, -1, 0.5f);
    target.merge(shared);
    EXPECT_EQ(target.m_count, 2);
    EXPECT_FLOAT_EQ(target.m_sums->get(1, 1), other.m_sums->get(1, 1));
    EXPECT_FLOAT_EQ(target.m_weights->get(1, 1), 2);
    EXPECT_FLOAT_EQ(target.m_sums->get(4, 4), -0.5f);
    EXPECT_FLOAT_EQ(target.m_weights->get(4, 4), 0.5f);
}

// A caller that keeps one gap filler for grid after grid (clear, add, finish_inPlace) and may
// change the values grid it is handed must get, for each data set, the cells, passes and data
// mask of a gap filler made for that set alone; a data mask someone still holds keeps its cells.
TEST(GridInterpolators, KeptGapFillerGivesTheCellsOfAFreshOne)
{
    const auto bytes = [](const auto& g) {
        std::vector<unsigned char> b;
        for (int i = 0; i < g.m_length1; ++i) {
            const auto* row = reinterpret_cast<const unsigned char*>(g.m_data[i]);
            b.insert(b.end(), row, row + sizeof(g.m_data[0][0]) * static_cast<size_t>(g.m_length2));
        }
        return b;
    };
    constexpr int nx = 13;
    constexpr int ny = 9;
    struct Set {
        int every;     // one node in `every` has data: the others are gaps to fill
        bool weights;  // weighted gap filling
        int radius;
        bool zeroWeights;
    };
    // Dense, sparse (many passes), one node, none, zero weights, dense again.
    const Set sets[] = {{1, true, 10, false}, {7, false, 3, false}, {97, true, 10, false}, {0, true, 10, false},
                        {3, true, 5, true},   {2, false, 1, true},  {1, true, 10, false}};
    Interpolator_EmptyGrid kept(nx, ny);
    std::shared_ptr<Array_Bool_2D> heldMask;
    std::vector<unsigned char> heldBytes;
    int round = 0;
    for (const Set& s : sets) {
        ++round;
        Interpolator_EmptyGrid fresh(nx, ny);
        kept.clear();
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j) {
                const int n = i * ny + j;
                if (s.every == 0 || (n * 5 + round) % s.every != 0)
                    continue;
                const float v = 0.3f + 0.017f * static_cast<float>((i * 7 + j * 3 + round) % 23);
                const float w = s.zeroWeights && n % 2 ? 0.0f : 0.5f + static_cast<float>((i + j) % 4);
                fresh.add(i, j, v, w);
                kept.add(i, j, v, w);
                if (n % 3 == 0) { // a second value on some nodes
                    fresh.add(i, j, v * 2, w);
                    kept.add(i, j, v * 2, w);
                }
            }
        const auto expected = fresh.finish(s.radius, s.weights);
        const auto got = kept.finish_inPlace(s.radius, s.weights);
        ASSERT_EQ(got->m_length1, nx);
        ASSERT_EQ(got->m_length2, ny);
        EXPECT_EQ(bytes(*got), bytes(*expected)) << "set " << round;
        EXPECT_EQ(kept.m_passes, fresh.m_passes) << "set " << round;
        if (fresh.m_dataMask) {
            ASSERT_TRUE(kept.m_dataMask);
            EXPECT_EQ(bytes(*kept.m_dataMask), bytes(*fresh.m_dataMask)) << "set " << round;
        }
        // The caller may smooth the values grid in place: the next set must not see it.
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                got->m_data[i][j] = std::nanf("");
        if (heldMask) {
            EXPECT_EQ(bytes(*heldMask), heldBytes) << "set " << round;
            heldMask.reset();
        }
        if (round == 2) { // held across the next finish
            heldMask = kept.m_dataMask;
            heldBytes = bytes(*heldMask);
        }
    }
}
