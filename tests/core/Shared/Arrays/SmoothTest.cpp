/*
 * Compares the smoothing, filtering and gap filling of 2D grids with slow, direct versions of the
 * same rules. Test data lives in nested vectors of double; toFloat() turns it into a grid, the
 * operation changes that grid in place, and cellsOf() brings the result back for comparison.
 * operations() pairs smoothing calls with their references so that several tests can loop over
 * them. Results that add up in a different order are compared within a tolerance of about 1e-6 of
 * the data's size. Clamped, refused and unchanged cases are compared exactly, and the forms built
 * on window sums byte for byte.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/GridKernels.h"
#include "Shared/Base/Errors.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// ---------------------------------------------------------------------------------------------
// Brute-force references: every window cell visited, weights formed in float, sums in double.

using Cells = std::vector<std::vector<double>>;
using Flags = std::vector<std::vector<bool>>;

// Zero and negative half-widths count as 1. The upper limit depends on the operation: the
// references are given 300 for plain smoothing, 200 for the masked and weighted forms and 20 for
// the radius form.
int clampTo(int h, int largest)
{
    return h <= 1 ? 1 : std::min(h, largest);
}

// Entry k is the weight at distance k, for 0 to count inclusive. It falls to about one half at k =
// h, since exp(-0.69) is 0.502. The product with -0.69 is formed first, so k / h is no integer
// division.
std::vector<float> decayCurve(int h, int count)
{
    std::vector<float> w(count + 1);
    for (int k = 0; k <= count; ++k)
        w[k] = static_cast<float>(std::exp(-0.69 * k / h));
    return w;
}

// A bell curve with a floor of 0.05. At k = h the weight is exp(-2) = 0.135; at k = 2 * h the
// curve alone would give 0.0003, so the floor applies. Distant cells thus keep some influence,
// which matters where the radius is widened.
std::vector<float> decayMinCurve(int h, int count)
{
    std::vector<float> w(count + 1);
    for (int k = 0; k <= count; ++k) {
        // Without the cast this would be an integer division, and every distance below h would
        // count as 0.
        const double r = static_cast<double>(k) / h;
        w[k] = std::max(0.05f, static_cast<float>(std::exp(-2 * r * r)));
    }
    return w;
}

// The common rule over the clipped square window of half-size s around (i, j).
template <class Weight>
double windowAverage(const Cells& v, int i, int j, int s, Weight weight)
{
    const int n1 = static_cast<int>(v.size());
    const int n2 = static_cast<int>(v[0].size());
    double num = 0, den = 0;
    // Near an edge the window is cut off, not mirrored or padded. The missing cells are absent
    // from both sums, so the average stays normalised there.
    for (int ii = std::max(0, i - s); ii <= std::min(n1 - 1, i + s); ++ii) {
        for (int jj = std::max(0, j - s); jj <= std::min(n2 - 1, j + s); ++jj) {
            // The weight is rounded to float before it enters the double sums; keeping it in
            // double would change the last digits of the result.
            const float w = weight(ii, jj, std::abs(ii - i), std::abs(jj - j));
            num += static_cast<double>(w) * v[ii][jj];
            den += w;
        }
    }
    // The tiny term turns 0 / 0 into 0 when no cell in the window has weight. It is far too small
    // to alter a normal sum.
    return num / (1e-20 + den);
}

// The two masks play different parts: contributes says which cells may be read as sources,
// replaced says which cells get a new value. A null pointer means all cells. Sources come from v
// and results go to out, so a smoothed cell never feeds its neighbours.
Cells referenceSmooth(const Cells& v, int halfWidth, const Flags* contributes, const Flags* replaced, int largest)
{
    const int h = clampTo(halfWidth, largest);
    // Longer than needed: the window below reaches distance 2 * h, so the lookups stay inside the
    // curve.
    const auto w = decayCurve(h, 4 * h + 2);
    // Starting from a copy lets cells skipped by the replaced mask keep their values.
    Cells out = v;
    for (size_t i = 0; i < v.size(); ++i) {
        for (size_t j = 0; j < v[0].size(); ++j) {
            if (replaced && !(*replaced)[i][j])
                continue;
            out[i][j] = windowAverage(v, int(i), int(j), 2 * h, [&](int ii, int jj, int di, int dj) {
                if (contributes && !(*contributes)[ii][jj])
                    return 0.0f;
                return w[di] * w[dj];
            });
        }
    }
    return out;
}

// Cells with little weight look further out for support. The extra radius is the largest weight
// divided by the cell's own weight plus one, so it shrinks as the cell's weight grows.
Cells referenceRadius(const Cells& v, const Cells& weights, int halfWidth)
{
    float largest = -1e30f;
    for (const auto& row : weights)
        for (double g : row)
            largest = std::max(largest, static_cast<float>(g));
    // A weight grid with no entry of at least 0.01 leaves the values as they are, instead of
    // dividing by sums close to zero.
    if (largest < 0.01f)
        return v;
    const int h = clampTo(halfWidth, 20);
    // The widest window is 2 * h + 2 plus 20 extra cells, and the curve has to cover that
    // distance.
    const auto w = decayMinCurve(h, 2 * h + 2 + 20);
    Cells out = v;
    for (size_t i = 0; i < v.size(); ++i) {
        for (size_t j = 0; j < v[0].size(); ++j) {
            const float g = static_cast<float>(weights[i][j]);
            // With a largest weight of 8, a cell of weight 1 gets 8 / 2 = 4 extra cells and one of
            // weight 7 gets 1. Zero and negative weights take the full 8, which also keeps the
            // divisor above 1.
            const float e = g > 0 ? largest / (g + 1) : largest;
            const int extra = std::clamp(static_cast<int>(e), 0, 20);
            out[i][j] = windowAverage(v, int(i), int(j), 2 * h + 2 + extra, [&](int ii, int jj, int di, int dj) {
                // The source cell's weight is used as it stands, so a negative one subtracts from
                // both sums.
                return static_cast<float>(weights[ii][jj]) * w[di] * w[dj];
            });
        }
    }
    return out;
}

// A source cell counts by the logarithm of its weight times a falloff along each axis, plus a
// constant. The window reaches h cells, not 2 * h as in the plain smoothing.
Cells referenceWeighted(const Cells& v, const Cells& weights, int halfWidth, float minimumWeight)
{
    float largest = -1e30f;
    for (const auto& row : weights)
        for (double g : row)
            largest = std::max(largest, static_cast<float>(g));
    if (largest < 0.01f)
        return v;
    const int h = clampTo(halfWidth, 200);
    const float a = static_cast<float>(h);
    Cells out = v;
    for (size_t i = 0; i < v.size(); ++i) {
        for (size_t j = 0; j < v[0].size(); ++j) {
            out[i][j] = windowAverage(v, int(i), int(j), h, [&](int ii, int jj, int di, int dj) {
                // Raising the weight to at least 2 keeps the logarithm positive, at ln 2 = 0.693
                // or more, so zero and negative weights are allowed.
                const float l = static_cast<float>(std::log(std::max(weights[ii][jj], 2.0)));
                // Each axis factor is one half at distance h. For h = 3, di = 3, dj = 0, a weight
                // of 2 or less and a minimum of 0.1 this gives 0.693 * 0.5 + 0.1 = 0.447. The
                // minimum is added after the falloff, so it does not fade with distance.
                return l * a / (a + static_cast<float>(di)) * a / (a + static_cast<float>(dj)) + minimumWeight;
            });
        }
    }
    return out;
}

// Gap filling, literally pass by pass.
void referenceFill(Cells& v, Flags& valid)
{
    // Both arguments are changed in place. At least one cell must be valid on entry: with none, no
    // cell would touch a valid one and the loop would never end.
    const int n1 = static_cast<int>(v.size());
    const int n2 = static_cast<int>(v[0].size());
    int r = 3;
    bool pending = true;
    while (pending) {
        // The weight falls to one half at a distance of r / 4. In the first pass r is 3, so r2 is
        // 0.5625 and a direct neighbour weighs 0.5625 / 1.5625 = 0.36.
        const double r2 = (0.25 * r) * (0.25 * r);
        // Cells filled in this pass are noted here and become valid after the scan. Marking them
        // at once would let them feed later cells of the same pass and make the result depend on
        // the scan order.
        Flags work(n1, std::vector<bool>(n2, false));
        pending = false;
        for (int i = 0; i < n1; ++i) {
            for (int j = 0; j < n2; ++j) {
                if (valid[i][j])
                    continue;
                // Set even if the cell cannot be filled yet, so passes go on until one finds no
                // gap at all.
                pending = true;
                // A cell is filled once one of its eight neighbours is valid, so gaps close from
                // their rims inwards.
                bool touches = false;
                for (int ii = std::max(0, i - 1); ii <= std::min(n1 - 1, i + 1); ++ii)
                    for (int jj = std::max(0, j - 1); jj <= std::min(n2 - 1, j + 1); ++jj)
                        touches = touches || valid[ii][jj];
                if (!touches)
                    continue;
                work[i][j] = true;
                double num = 0, den = 0;
                for (int ii = std::max(0, i - r); ii <= std::min(n1 - 1, i + r); ++ii) {
                    for (int jj = std::max(0, j - r); jj <= std::min(n2 - 1, j + r); ++jj) {
                        if (!valid[ii][jj])
                            continue;
                        const double w = r2 / (r2 + (ii - i) * (ii - i) + (jj - j) * (jj - j));
                        num += w * v[ii][jj];
                        den += w;
                    }
                }
                // Writing in place is harmless here, because the cell stays invalid until the pass
                // ends and is not read as a source before that. The cast rounds as a float grid
                // would.
                v[i][j] = static_cast<float>(num / (1e-20 + den));
            }
        }
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j)
                if (work[i][j])
                    valid[i][j] = true;
        // The search radius grows by one with each pass, from 3 up to 20.
        r = std::min(r + 1, 20);
    }
}

// ---------------------------------------------------------------------------------------------
// Fixtures

Cells randomCells(int n1, int n2, unsigned seed, double lo = -10, double hi = 10)
{
    std::mt19937 gen(seed);
    // Drawn as float although stored as double, so toFloat() loses nothing and exact comparisons
    // with the original values hold.
    std::uniform_real_distribution<float> u(static_cast<float>(lo), static_cast<float>(hi));
    Cells c(n1, std::vector<double>(n2));
    for (auto& row : c)
        for (auto& x : row)
            x = u(gen);
    return c;
}

// The fraction is the chance of true for a single cell, so the share in a small grid only comes
// near it. The same seed gives the same flags.
Flags randomFlags(int n1, int n2, unsigned seed, double fraction)
{
    std::mt19937 gen(seed);
    std::bernoulli_distribution b(fraction);
    Flags f(n1, std::vector<bool>(n2));
    // Elements of vector<bool> are proxies and do not bind to auto&, so the inner loop goes by
    // index.
    for (auto& row : f)
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = b(gen);
    return f;
}

// Builds a new grid on each call, so an operation on it cannot change the cells it came from.
// There must be at least one row, since the width is taken from c[0].
std::shared_ptr<Array_Float_2D> toFloat(const Cells& c)
{
    auto g = Array_Float_2D::instance(static_cast<int32_t>(c.size()), static_cast<int32_t>(c[0].size()));
    for (size_t i = 0; i < c.size(); ++i)
        for (size_t j = 0; j < c[0].size(); ++j)
            g->m_data[i][j] = static_cast<float>(c[i][j]);
    return g;
}

std::shared_ptr<Array_Bool_2D> toMask(const Flags& f)
{
    auto m = Array_Bool_2D::instance(static_cast<int32_t>(f.size()), static_cast<int32_t>(f[0].size()));
    for (size_t i = 0; i < f.size(); ++i)
        for (size_t j = 0; j < f[0].size(); ++j)
            m->m_data[i][j] = f[i][j];
    return m;
}

// Float to double is exact, so comparing two results with EXPECT_EQ compares the stored floats
// themselves.
Cells cellsOf(const Array_Float_2D& g)
{
    Cells c(g.m_length1, std::vector<double>(g.m_length2));
    for (int i = 0; i < g.m_length1; ++i)
        for (int j = 0; j < g.m_length2; ++j)
            c[i][j] = g.m_data[i][j];
    return c;
}

// Keeps the full precision of a double grid, without a detour through float.
Cells cellsOf(const Array_Double_2D& g)
{
    Cells c(g.m_length1, std::vector<double>(g.m_length2));
    for (int i = 0; i < g.m_length1; ++i)
        for (int j = 0; j < g.m_length2; ++j)
            c[i][j] = g.m_data[i][j];
    return c;
}

// Gives the tolerances their scale: rounding errors grow with the size of the values, not with the
// result in one cell.
double largestMagnitude(const Cells& c)
{
    double m = 0;
    for (const auto& row : c)
        for (double x : row)
            m = std::max(m, std::fabs(x));
    return m;
}

// Walks the cells of a, so b must be at least as large.
double largestDifference(const Cells& a, const Cells& b)
{
    double m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[0].size(); ++j)
            m = std::max(m, std::fabs(a[i][j] - b[i][j]));
    return m;
}

// One smoothing operation: what it does to a grid, and its brute-force reference.
struct Operation {
    std::string name;
    // Makes its own grid from the cells and returns the result, leaving the input free for the
    // reference.
    std::function<Cells(const Cells&)> run;
    std::function<Cells(const Cells&)> reference;
};

// Pairs each call with a reference that has the same half-width and that operation's upper limit.
// The returned closures outlive the arguments, so they hold their own data: the weights by value,
// the mask through shared ownership.
std::vector<Operation> operations(const Flags& mask, const Cells& weights)
{
    // The references take the mask as a pointer that may be null. The closures capture kept next
    // to m although they use only m, because kept is what keeps the mask alive after this function
    // returns.
    const auto kept = std::make_shared<const Flags>(mask);
    const Flags* m = kept.get();
    return {
        {"smooth(2)", [](const Cells& c) { auto g = toFloat(c); g->smooth(2); return cellsOf(*g); },
         [](const Cells& c) { return referenceSmooth(c, 2, nullptr, nullptr, 300); }},
        {"smooth(5)", [](const Cells& c) { auto g = toFloat(c); g->smooth(5); return cellsOf(*g); },
         [](const Cells& c) { return referenceSmooth(c, 5, nullptr, nullptr, 300); }},
        {"double smooth(3)",
         [](const Cells& c) { auto g = toFloat(c)->clone_double(); g->smooth(3); return cellsOf(*g); },
         [](const Cells& c) { return referenceSmooth(c, 3, nullptr, nullptr, 300); }},
        {"smooth(2, mask)",
         [m, kept](const Cells& c) { auto g = toFloat(c); g->smooth(2, toMask(*m)); return cellsOf(*g); },
         [m, kept](const Cells& c) { return referenceSmooth(c, 2, m, m, 200); }},
        {"smooth_onlyFlagged(3, mask)",
         [m, kept](const Cells& c) { auto g = toFloat(c); g->smooth_onlyFlagged(3, toMask(*m)); return cellsOf(*g); },
         [m, kept](const Cells& c) { return referenceSmooth(c, 3, nullptr, m, 200); }},
        {"smooth_RadiusDependsOnWeight(weights, 1)",
         [weights](const Cells& c) {
             auto g = toFloat(c);
             g->smooth_RadiusDependsOnWeight(toFloat(weights), 1);
             return cellsOf(*g);
         },
         [weights](const Cells& c) { return referenceRadius(c, weights, 1); }},
        {"smooth(weights, 3, 0.1)",
         [weights](const Cells& c) { auto g = toFloat(c); g->smooth(toFloat(weights), 3, 0.1f); return cellsOf(*g); },
         [weights](const Cells& c) { return referenceWeighted(c, weights, 3, 0.1f); }},
        {"smooth(weights, 20, 0)",
         [weights](const Cells& c) { auto g = toFloat(c); g->smooth(toFloat(weights), 20, 0); return cellsOf(*g); },
         [weights](const Cells& c) { return referenceWeighted(c, weights, 20, 0); }},
    };
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Window smoothings

TEST(Smooth, EveryOperationMatchesItsBruteForceReference)
{
    // Several seeds, so that agreement does not hang on one lucky pattern of mask and weights.
    for (unsigned seed : {1u, 2u, 3u}) {
        const Cells values = randomCells(13, 17, seed);
        const Flags mask = randomFlags(13, 17, seed + 100, 0.5);
        // Weights spread over 0..8 with some at or below 0 so that per-cell radii differ.
        const Cells weights = randomCells(13, 17, seed + 200, -1, 8);
        for (const auto& op : operations(mask, weights)) {
            const Cells got = op.run(values);
            const Cells want = op.reference(values);
            // Equality is not asked for, since the grid code may add the same terms in another
            // order than the reference. With values up to 10 the allowed difference is at most
            // 1e-5.
            EXPECT_LE(largestDifference(got, want), 1e-6 * largestMagnitude(values)) << op.name << " seed " << seed;
        }
    }
}

// A normalised average of equal values is that value, whatever the weights or the mask. A window
// cut off at an edge without matching normalisation would show here.
TEST(Smooth, ConstantGridsStayConstant)
{
    const Cells constant(9, std::vector<double>(11, 4.5));
    const Cells weights = randomCells(9, 11, 7, 0.5, 9);
    for (const auto& op : operations(randomFlags(9, 11, 8, 0.4), weights)) {
        const Cells got = op.run(constant);
        // 1e-6 of the constant 4.5.
        EXPECT_LE(largestDifference(got, constant), 4.5e-6) << op.name;
    }
}

TEST(Smooth, HalfWidthsAreClamped)
{
    const Cells values = randomCells(12, 40, 11);
    // Each call starts again from the same values, so the runs differ in the half-width alone.
    auto run = [&](int h) { auto g = toFloat(values); g->smooth(h); return cellsOf(*g); };
    EXPECT_EQ(run(0), run(1));
    EXPECT_EQ(run(-5), run(1));
    // The limit itself is tested, not just a window larger than the grid: at distance 39 the
    // weight is 0.914 for h = 300 but would be 0.973 for h = 1000, so the results would differ
    // without it.
    EXPECT_EQ(run(1000), run(300));
    // Shows that the half-width matters at all; otherwise the equalities above would prove
    // nothing.
    EXPECT_NE(run(2), run(1));

    auto runDouble = [&](int h) { auto g = toFloat(values)->clone_double(); g->smooth(h); return cellsOf(*g); };
    EXPECT_EQ(runDouble(0), runDouble(1));
    EXPECT_EQ(runDouble(1000), runDouble(300));

    const Flags all(12, std::vector<bool>(40, true));
    auto runMasked = [&](int h) { auto g = toFloat(values); g->smooth(h, toMask(all)); return cellsOf(*g); };
    EXPECT_EQ(runMasked(0), runMasked(1));
    // The masked form stops at 200, lower than the 300 of the plain one.
    EXPECT_EQ(runMasked(5000), runMasked(200));
}

TEST(Smooth, MaskedForms)
{
    const Cells values = randomCells(10, 14, 21);
    const Flags none(10, std::vector<bool>(14, false));
    const Flags all(10, std::vector<bool>(14, true));

    // Here the mask decides both which cells are read and which are replaced.
    auto masked = [&](const Flags& f) { auto g = toFloat(values); g->smooth(4, toMask(f)); return cellsOf(*g); };
    // Here the mask decides only which cells are replaced; unflagged neighbours still count as
    // sources.
    auto flagged = [&](const Flags& f) {
        auto g = toFloat(values);
        g->smooth_onlyFlagged(4, toMask(f));
        return cellsOf(*g);
    };
    auto plain = toFloat(values);
    plain->smooth(4);
    const Cells smoothed = cellsOf(*plain);
    const double tolerance = 1e-6 * largestMagnitude(values);

    EXPECT_EQ(masked(none), cellsOf(*toFloat(values)));
    EXPECT_EQ(flagged(none), cellsOf(*toFloat(values)));
    EXPECT_LE(largestDifference(masked(all), smoothed), tolerance);
    EXPECT_LE(largestDifference(flagged(all), smoothed), tolerance);

    // One flagged cell: only it changes, to the full-window average.
    Flags one = none;
    // This tells the two forms apart: a lone flagged cell under smooth() with a mask would average
    // only itself and keep its value.
    one[6][3] = true;
    const Cells single = flagged(one);
    const Cells original = cellsOf(*toFloat(values));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 14; ++j)
            if (i != 6 || j != 3) {
                EXPECT_EQ(single[i][j], original[i][j]);
            }
    EXPECT_NEAR(single[6][3], smoothed[6][3], tolerance);
    EXPECT_NE(single[6][3], original[6][3]);

    // A null mask does nothing and reports nothing.
    auto g = toFloat(values);
    const Captured out = capture([&] {
        g->smooth(3, std::shared_ptr<Array_Bool_2D>());
        g->smooth_onlyFlagged(3, nullptr);
    });
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(cellsOf(*g), original);

    // A larger mask is read at the grid's positions; a smaller one for onlyFlagged covers
    // only its own positions.
    Flags wide(12, std::vector<bool>(20, true));
    auto big = toFloat(values);
    big->smooth(4, toMask(wide));
    EXPECT_LE(largestDifference(cellsOf(*big), smoothed), tolerance);
    auto part = toFloat(values);
    // A mask of three rows and two columns. (2, 1) is its last cell and gets smoothed, while (3,
    // 1) and (2, 2) lie one step outside it and must keep their values.
    part->smooth_onlyFlagged(4, toMask(Flags(3, std::vector<bool>(2, true))));
    const Cells partCells = cellsOf(*part);
    EXPECT_NEAR(partCells[2][1], smoothed[2][1], tolerance);
    EXPECT_EQ(partCells[3][1], original[3][1]);
    EXPECT_EQ(partCells[2][2], original[2][2]);
}

TEST(Smooth, WeightedForms)
{
    const Cells values = randomCells(8, 9, 31);
    const Cells original = cellsOf(*toFloat(values));
    // Below the limit of 0.01, so both weighted forms must leave the grid untouched.
    const Cells tiny(8, std::vector<double>(9, 0.005));

    auto radius = [&](const Cells& w) {
        auto g = toFloat(values);
        g->smooth_RadiusDependsOnWeight(toFloat(w), 3);
        return cellsOf(*g);
    };
    auto weighted = [&](const Cells& w, int h, float minimum) {
        auto g = toFloat(values);
        g->smooth(toFloat(w), h, minimum);
        return cellsOf(*g);
    };
    EXPECT_EQ(radius(tiny), original);
    EXPECT_EQ(weighted(tiny, 3, 0), original);

    // Weights up to 2 all count as ln 2: the result depends on the distances only.
    const Cells low = randomCells(8, 9, 32, -3, 2);
    const Cells ones(8, std::vector<double>(9, 1.0));
    // Exact equality is possible because all of these weights are raised to 2 before the
    // logarithm, which makes the inputs to the sums identical.
    EXPECT_EQ(weighted(low, 3, 0), weighted(ones, 3, 0));
    EXPECT_NE(weighted(ones, 3, 0), original);
}

namespace {

// The weighted smoothing as it was first built, on whole-grid window sums: the row-by-row form
// must give its bytes.
void weightedSmoothOnWholeGrids(Array_Float_2D& grid, const Array_Float_2D& weights, int h, float minimum)
{
    // Takes h as it is and has no early return for small weights, so callers pass a half-width
    // within the limits and weights that reach 0.01.
    const float a = static_cast<float>(h);
    std::vector<double> kernel(static_cast<size_t>(h) + 1);
    std::vector<double> box(static_cast<size_t>(h) + 1, 1.0);
    for (int k = 0; k <= h; ++k)
        kernel[k] = a / (a + static_cast<float>(k));
    const size_t n2 = static_cast<size_t>(grid.m_length2);
    const size_t cells = static_cast<size_t>(grid.m_length1) * n2;
    // The weight of a source cell is l * k1 * k2 + minimum, with k1 and k2 the axis factors. Its
    // sums therefore split into separate window sums: l times value and l alone under the falloff
    // kernel, and the plain values under a box of ones for the minimum's share.
    std::vector<double> logWeighted(cells), logWeight(cells), values(cells);
    for (int i = 0; i < grid.m_length1; ++i)
        for (size_t j = 0; j < n2; ++j) {
            const float g = weights.m_data[i][j];
            const float l = static_cast<float>(std::log(g > 2.0f ? static_cast<double>(g) : 2.0));
            logWeight[i * n2 + j] = l;
            logWeighted[i * n2 + j] = static_cast<double>(l) * grid.m_data[i][j];
            values[i * n2 + j] = grid.m_data[i][j];
        }
    const auto sums = GridKernels::windowSums(logWeighted, grid.m_length1, grid.m_length2, kernel, h);
    const auto weightSums = GridKernels::windowSums(logWeight, grid.m_length1, grid.m_length2, kernel, h);
    const auto boxSums = GridKernels::windowSums(values, grid.m_length1, grid.m_length2, box, h);
    // Under a box of ones these are the numbers of rows and columns that the cut-off window
    // covers. Their product is its cell count: 4 * 4 = 16 in the corner of a large grid with h =
    // 3.
    const auto rowCounts = GridKernels::axisWeightSums(grid.m_length1, box, h);
    const auto columnCounts = GridKernels::axisWeightSums(grid.m_length2, box, h);
    const double floorWeight = minimum;
    for (int i = 0; i < grid.m_length1; ++i)
        for (size_t j = 0; j < n2; ++j) {
            const size_t c = i * n2 + j;
            // Adds the minimum's share back: the minimum times the sum of the values above, and
            // the minimum times the number of cells below.
            const double numerator = sums[c] + floorWeight * boxSums[c];
            const double denominator = weightSums[c] + floorWeight * rowCounts[i] * columnCounts[j];
            // All window sums were taken from copies made earlier, so the grid can be overwritten
            // here.
            grid.m_data[i][j] = static_cast<float>(numerator / (1e-20 + denominator));
        }
}

// Stricter than comparing floats: 0 and -0 differ, and a NaN equals another with the same bits.
// Rows are copied one by one, so their placement in memory does not matter.
std::vector<unsigned char> bytesOf(const Array_Float_2D& g)
{
    std::vector<unsigned char> b;
    for (int i = 0; i < g.m_length1; ++i) {
        const auto* row = reinterpret_cast<const unsigned char*>(g.m_data[i]);
        b.insert(b.end(), row, row + sizeof(float) * static_cast<size_t>(g.m_length2));
    }
    return b;
}

} // namespace

// A caller smoothing grid after grid keeps one work memory: each grid must get the bytes of the
// whole-grid form and of work memory made for it alone, whatever size of grid the kept memory
// served before. It starts full of NaN, so a cell read before it is written shows.
TEST(Smooth, KeptWorkMemoryGivesTheBytesOfWholeGridSums)
{
    // Declared outside the loop so that a case finds what the previous one left behind.
    Array_Float_2D::SmoothScratch kept;
    kept.work.assign(100000, std::nan(""));
    struct Case {
        int n1, n2, h;
        float minimum;
    };
    // Larger, smaller, odd, one row or column, a half-width past the grid, the first size again.
    const Case cases[] = {{23, 17, 3, 0.1f}, {7, 31, 5, 0.1f}, {41, 40, 2, 0.0f}, {5, 3, 9, 0.5f}, {1, 12, 2, 0.1f},
                          {13, 1, 3, 0.1f},  {2, 2, 1, 0.1f},  {60, 7, 12, 0.1f}, {23, 17, 4, 0.1f}};
    unsigned seed = 70;
    // Three copies of the same values go through the whole-grid form, the form with its own work
    // memory and the form with the kept one. Both results have to match the first.
    for (const Case& c : cases) {
        const Cells values = randomCells(c.n1, c.n2, ++seed);
        Cells weights = randomCells(c.n1, c.n2, ++seed, -1, 9);
        // Zero and negative weights count as ln 2; one large weight keeps the grid above 0.01.
        for (int i = 0; i < c.n1; ++i)
            weights[i][static_cast<size_t>(i * 5 % c.n2)] = 0.0;
        // Must follow the loop, which has just set this very cell to 0 in row 0.
        weights[0][0] = 20.0;
        const auto w = toFloat(weights);
        auto expected = toFloat(values);
        auto fresh = toFloat(values);
        auto reused = toFloat(values);
        weightedSmoothOnWholeGrids(*expected, *w, c.h, c.minimum);
        fresh->smooth(w, c.h, c.minimum);
        reused->smooth(w, c.h, c.minimum, kept);
        EXPECT_EQ(bytesOf(*fresh), bytesOf(*expected)) << c.n1 << " x " << c.n2 << " h " << c.h;
        EXPECT_EQ(bytesOf(*reused), bytesOf(*expected)) << c.n1 << " x " << c.n2 << " h " << c.h;
        // The smoothing really changed the grid, so the equal bytes above are no accident of doing
        // nothing.
        EXPECT_NE(bytesOf(*expected), bytesOf(*toFloat(values))) << c.n1 << " x " << c.n2;
    }
    // The grid as its own weights: every input row is read before its output row is written.
    const Cells self = randomCells(19, 11, 99, 0, 30);
    auto expected = toFloat(self);
    auto grid = toFloat(self);
    // The weights are a separate copy here, because this form serves as the expected result and
    // shares nothing with the grid it changes.
    weightedSmoothOnWholeGrids(*expected, *toFloat(self), 3, 0.1f);
    grid->smooth(grid, 3, 0.1f, kept);
    EXPECT_EQ(bytesOf(*grid), bytesOf(*expected));
}

// The row-by-row window sums against the whole-grid ones, two grids at once, on work memory
// left over from other sizes; rows are asked for no sooner than the window needs them.
TEST(Smooth, RowByRowWindowSumsAreTheWholeGridOnes)
{
    std::vector<double> work(5000, std::nan(""));
    // Rows, columns and window half-size. The list includes single rows and columns, a window of
    // 40 on a 4 x 6 grid, and a half-size of 0, where the window is the cell alone.
    for (auto [n1, n2, s] : {std::tuple{9, 14, 3}, {30, 5, 7}, {1, 9, 2}, {8, 1, 3}, {4, 6, 40}, {17, 17, 0}}) {
        std::vector<double> w1(static_cast<size_t>(s) + 1), w2(static_cast<size_t>(s) + 1);
        for (int k = 0; k <= s; ++k) {
            // The two grids get different kernels, so mixing them up would change the sums.
            w1[static_cast<size_t>(k)] = 1.0 / (1.0 + k);
            w2[static_cast<size_t>(k)] = std::exp(-0.3 * k);
        }
        const Cells a = randomCells(n1, n2, 5 + n1), b = randomCells(n1, n2, 6 + n2);
        std::vector<double> fa, fb;
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j) {
                fa.push_back(a[i][j]);
                fb.push_back(b[i][j]);
            }
        const auto ea = GridKernels::windowSums(fa, n1, n2, w1, s);
        const auto eb = GridKernels::windowSums(fb, n1, n2, w2, s);
        // Filled with -1, so that a row that is never handed out does not pass by chance.
        std::vector<double> ga(fa.size(), -1), gb(fb.size(), -1);
        // nextIn counts the rows asked for so far, nextOut the rows handed out. Together they
        // check the order in which the two callbacks take turns.
        int nextIn = 0;
        int nextOut = 0;
        GridKernels::windowSumsByRow(
            n1, n2, {&w1, &w2}, s,
            [&](int32_t r, double* const* rows) {
                EXPECT_EQ(r, nextIn++);
                // Output row nextOut needs input up to nextOut + s. Asking for more would mean
                // that rows are held in memory too early.
                EXPECT_LE(r, nextOut + s);
                std::copy_n(&fa[static_cast<size_t>(r) * n2], n2, rows[0]);
                std::copy_n(&fb[static_cast<size_t>(r) * n2], n2, rows[1]);
            },
            [&](int32_t i, const double* const* sums) {
                EXPECT_EQ(i, nextOut++);
                // By the time row i is handed out, its whole window has been read. With 9 rows and
                // s = 3, row 0 needs 4 rows and row 6 needs all 9, as the window ends at the
                // grid's edge.
                EXPECT_GE(nextIn, std::min(n1, i + s + 1));
                std::copy_n(sums[0], n2, &ga[static_cast<size_t>(i) * n2]);
                std::copy_n(sums[1], n2, &gb[static_cast<size_t>(i) * n2]);
            },
            work);
        EXPECT_EQ(nextOut, n1);
        // Compares bits, not values within a tolerance, so the terms have to be added with the
        // same rounding in both forms.
        EXPECT_EQ(0, std::memcmp(ga.data(), ea.data(), ea.size() * sizeof(double))) << n1 << " x " << n2 << " s " << s;
        EXPECT_EQ(0, std::memcmp(gb.data(), eb.data(), eb.size() * sizeof(double))) << n1 << " x " << n2 << " s " << s;
    }
}

TEST(Smooth, RejectedWeightGridsAndMasksChangeNothing)
{
    const Cells values = randomCells(6, 7, 41);
    const Cells original = cellsOf(*toFloat(values));
    // One column too few for the 6 x 7 values; the mask below is one row short instead.
    auto smaller = Array_Float_2D::instance(6, 6);
    // Well above 0.01, so a refusal comes from the size and not from the rule for small weights.
    smaller->clear(5);
    auto smallMask = Array_Bool_2D::instance(5, 7);
    smallMask->clear(true);
    struct Case {
        std::string name;
        std::function<void(Array_Float_2D&)> op;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"null weights", [](Array_Float_2D& g) { g.smooth(std::shared_ptr<Array_Float_2D>(), 3, 0); }, "bad weight"},
        {"null radius weights", [](Array_Float_2D& g) { g.smooth_RadiusDependsOnWeight(nullptr, 3); }, "bad weight"},
        {"smaller weights", [&](Array_Float_2D& g) { g.smooth(smaller, 3, 0); }, "invalid weight"},
        {"smaller radius weights", [&](Array_Float_2D& g) { g.smooth_RadiusDependsOnWeight(smaller, 3); },
         "invalid weight"},
        {"smaller mask", [&](Array_Float_2D& g) { g.smooth(3, smallMask); }, "bad mask"},
    };
    for (const auto& c : cases) {
        auto g = toFloat(values);
        const Captured out = capture([&] { c.op(*g); });
        EXPECT_EQ(out.reports, 1) << c.name;
        EXPECT_NE(out.out.find("MESSAGE: " + c.message + "\n"), std::string::npos) << c.name;
        // A refusal must come before the first cell is written.
        EXPECT_EQ(cellsOf(*g), original) << c.name;
    }

    // A larger weight grid is used at the grid's positions, with the dimension reports.
    Cells wide = randomCells(7, 7, 42, 0, 6);
    // The first six rows of the larger weights, which are the part that lies over the grid.
    Cells inside(wide.begin(), wide.begin() + 6);
    auto g = toFloat(values);
    const Captured out = capture([&] { g->smooth(toFloat(wide), 2, 0.2f); });
    // The larger weight grid is reported but still used, unlike the smaller ones above.
    EXPECT_EQ(out.reports, 3);
    auto h = toFloat(values);
    h->smooth(toFloat(inside), 2, 0.2f);
    EXPECT_EQ(cellsOf(*g), cellsOf(*h));
}

TEST(Smooth, LargeGridMatchesTheReferenceAtCheckedCells)
{
    // The separable passes against the window definition on a grid wider than the window.
    const Cells values = randomCells(60, 90, 51);
    auto g = toFloat(values);
    g->smooth(12);
    const int h = 12;
    // Reaches exactly the window's half-size of 24.
    const auto w = decayCurve(h, 2 * h);
    // Two corners, a cell whose window lies wholly inside (rows 6 to 54, columns 21 to 69) and two
    // whose windows are cut off at an edge.
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {30, 45}, {59, 89}, {10, 80}, {55, 3}}) {
        const double want = windowAverage(values, i, j, 2 * h, [&](int, int, int di, int dj) { return w[di] * w[dj]; });
        EXPECT_NEAR(g->m_data[i][j], want, 1e-6 * 10) << i << " " << j;
    }
}

// ---------------------------------------------------------------------------------------------
// Row filter and windowed read

TEST(Smooth, RowFilter)
{
    // One pass weighs a cell and its two neighbours 1 : 2 : 1, so the 4 spreads to 1, 2, 1. Rows
    // are filtered apart from each other, as the constant second row shows.
    auto row = toFloat({{0, 0, 4, 0, 0}, {1, 1, 1, 1, 1}});
    row->smooth_axis2(1);
    EXPECT_EQ(cellsOf(*row), (Cells{{0, 1, 2, 1, 0}, {1, 1, 1, 1, 1}}));

    auto twice = toFloat({{0, 0, 4, 0, 0}});
    // The argument is the number of passes. The second one turns 0, 1, 2, 1, 0 into (1 + 4 + 1) /
    // 4 = 1.5 in the middle and 0.5 at the ends, the mean of an end cell and its neighbour.
    twice->smooth_axis2(2);
    EXPECT_EQ(cellsOf(*twice), (Cells{{0.5, 1, 1.5, 1, 0.5}}));

    // Exactly the row's cells are filtered: a constant row stays constant at its ends.
    auto constant = toFloat(Cells(3, std::vector<double>(5, 3.0)));
    constant->smooth_axis2(3);
    EXPECT_EQ(cellsOf(*constant), Cells(3, std::vector<double>(5, 3.0)));

    // With one cell per row there is no neighbour to mix in, and the cells above and below must
    // not take part.
    auto column = toFloat({{1}, {5}, {9}});
    column->smooth_axis2(50);
    EXPECT_EQ(cellsOf(*column), (Cells{{1}, {5}, {9}}));

    auto clamped = toFloat({{0, 0, 4, 0, 0}});
    // Zero passes count as one.
    clamped->smooth_axis2(0);
    EXPECT_EQ(cellsOf(*clamped), (Cells{{0, 1, 2, 1, 0}}));
}

TEST(Smooth, WindowedRead)
{
    auto g = toFloat(randomCells(5, 5, 61));
    EXPECT_FLOAT_EQ(g->get(2, 2, 0), g->m_data[2][2]);
    auto ones = toFloat(Cells(5, std::vector<double>(5, 1.0)));
    EXPECT_NEAR(ones->get(2, 2, 1), 1.0f, 1e-6);
    EXPECT_NEAR(ones->get(0, 4, 3), 1.0f, 1e-6);
    // A position outside the grid and a negative half-width both give 0.
    EXPECT_EQ(ones->get(100, 100, 1), 0.0f);
    EXPECT_EQ(ones->get(2, 2, -1), 0.0f);
    EXPECT_EQ(ones->get(2, 100, 1), 0.0f);

    // Weights 1 / (1 + |di| + |dj|) on the corner cell's clipped window.
    auto corner = toFloat({{4, 0}, {0, 1}});
    // The weights are 1, 1/2, 1/2 and 1/3, so the result is 4.333 / 2.333 = 1.857. Both zero cells
    // still count in the divisor.
    const double want = (1.0 * 4 + static_cast<float>(1.0 / 3.0) * 1) / (1 + 0.5 + 0.5 + static_cast<float>(1.0 / 3.0));
    EXPECT_NEAR(corner->get(0, 0, 1), want, 1e-6);
    // The largest int32 as half-width: adding it to a position must not overflow, and the window
    // is the whole 2 x 2 grid as before.
    EXPECT_NEAR(corner->get(0, 0, 2147483647), want, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Gap filling

TEST(Smooth, GapFillingGrowsOneRingPerPass)
{
    // Only the 7 is valid, and it takes four passes to reach the far end. The other numbers must
    // never enter an average: an average of sevens is 7, so any other result means that an invalid
    // cell was read.
    auto g = toFloat({{7, 100, -100, 50, 3}});
    Flags f = {{true, false, false, false, false}};
    auto mask = toMask(f);
    // Cleared first so that the check below sees the filling set it again.
    g->m_rangeStale = false;
    g->interpolate(mask);
    for (int j = 0; j < 5; ++j) {
        // The mask is updated along with the grid, so filled cells count as valid afterwards.
        EXPECT_TRUE(mask->m_data[0][j]);
        EXPECT_FLOAT_EQ(g->m_data[0][j], 7.0f);
    }
    EXPECT_TRUE(g->m_rangeStale);

    // Cells filled in one pass serve as sources only from the next: the reference follows the
    // passes literally, on grids with gaps wider than the radius.
    for (unsigned seed : {71u, 72u}) {
        Cells values = randomCells(23, 31, seed);
        Flags valid = randomFlags(23, 31, seed + 1, 0.03);
        // At 3 in 100 the flags could all come out false, and the reference needs one valid cell
        // to finish.
        valid[0][0] = true;
        auto grid = toFloat(values);
        auto m = toMask(valid);
        grid->interpolate(m);
        // Changes values and valid in place, so the grid and the mask have to be made from them
        // beforehand.
        referenceFill(values, valid);
        EXPECT_EQ(cellsOf(*grid), values);
    }
}

TEST(Smooth, GapFillingKeepsValidCellsAndStaysInRange)
{
    const Cells values = randomCells(30, 30, 81);
    const Flags valid = randomFlags(30, 30, 82, 0.2);
    auto g = toFloat(values);
    auto mask = toMask(valid);
    g->interpolate(mask);
    // The range is taken from the valid cells alone, not from the random numbers in the gaps.
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            if (valid[i][j]) {
                lo = std::min(lo, values[i][j]);
                hi = std::max(hi, values[i][j]);
            }
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 30; ++j) {
            EXPECT_TRUE(mask->m_data[i][j]);
            if (valid[i][j]) {
                EXPECT_EQ(g->m_data[i][j], static_cast<float>(values[i][j]));
            } else {
                // Fill weights are positive, so an average stays within the range of its sources.
                // Cells filled in earlier passes lie in that range too and cannot widen it.
                EXPECT_GE(g->m_data[i][j], lo);
                EXPECT_LE(g->m_data[i][j], hi);
            }
        }
    }
}

TEST(Smooth, GapFillingWithoutWorkChangesNothing)
{
    const Cells values = randomCells(4, 6, 91);
    const Cells original = cellsOf(*toFloat(values));

    auto g = toFloat(values);
    // No cell is valid, so there is nothing to fill from; the call has to return without a report
    // instead of searching on.
    auto none = Array_Bool_2D::instance(4, 6);
    Captured out = capture([&] {
        g->interpolate(none);
        g->interpolate(std::shared_ptr<Array_Bool_2D>());
    });
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(cellsOf(*g), original);
    EXPECT_EQ(none->percentTrue(), 0.0);

    // One row too few and one column too many. Gap filling wants a mask of exactly the grid's
    // size, unlike the smoothings, which accept a larger one.
    for (auto dims : std::vector<std::pair<int, int>>{{3, 6}, {4, 7}}) {
        auto other = Array_Bool_2D::instance(dims.first, dims.second);
        // One valid cell, so that the refusal cannot be confused with the quiet return for an
        // empty mask.
        other->put(0, 0, true);
        out = capture([&] { g->interpolate(other); });
        EXPECT_EQ(out.reports, 1);
        EXPECT_NE(out.out.find("MESSAGE: bad mask\n"), std::string::npos);
        EXPECT_EQ(cellsOf(*g), original);
        // This cell touches the valid corner and would be among the first to be filled, so it
        // shows that the refused mask was left alone as well.
        EXPECT_FALSE(other->get(1, 1));
    }
}
