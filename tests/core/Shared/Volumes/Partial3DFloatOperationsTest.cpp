/*
 * Checks the operations that work on a whole Partial3D_Float: smoothing, per-sample rules, gap
 * filling, noise and plane extraction. Smoothing is compared with references that sum over the
 * window around each column; they read the volume, so they have to be built before the in-place
 * smoothing overwrites it. The other tests run an operation inside capture and compare the
 * reported messages as well as the resulting samples. An absent column is a state of its own
 * throughout: helpers skip it, and many tests check that an operation neither creates nor drops
 * columns.
 */
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Volume = std::shared_ptr<Partial3D_Float>;

// The result of extract is ignored, so an absent column comes back as zeros and looks like a
// column of zeros. Callers that need the difference ask valid or validCount as well.
std::vector<float> column(const Volume& v, int i, int j)
{
    std::vector<float> out(static_cast<size_t>(v->size3()));
    v->extract(i, j, out.data());
    return out;
}

// A volume of random samples in [lo, hi) with about a quarter of its columns absent.
Volume randomVolume(int n1, int n2, int n3, unsigned seed, float lo = 1, float hi = 5)
{
    // The generator is seeded from the argument, so a failing case can be repeated from its seed
    // within the same build. The default range keeps samples at 1 or above, which keeps weighted
    // means away from 0.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    std::bernoulli_distribution present(0.75);
    auto v = Partial3D_Float::instance(n1, n2, n3);
    std::vector<float> c(static_cast<size_t>(n3));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            // An absent column uses up one draw and no samples, so the presence pattern and the
            // sample values both depend on the loop order.
            if (!present(gen))
                continue;
            for (auto& x : c)
                x = u(gen);
            // The buffer is overwritten for the next column, so this relies on insert taking a
            // copy of the samples.
            v->insert(i, j, c.data());
        }
    return v;
}

// The depth of the volume is the number of samples given. The sample list must therefore match the
// depth of the volume it is combined with.
Volume oneColumn(int n1, int n2, int i, int j, const std::vector<float>& samples)
{
    auto v = Partial3D_Float::instance(n1, n2, static_cast<int>(samples.size()));
    v->insert(i, j, samples.data());
    return v;
}

void expectClose(const Volume& got, const std::vector<std::vector<std::vector<double>>>& want, double relative,
                 const std::string& label)
{
    for (int i = 0; i < got->size1(); ++i)
        for (int j = 0; j < got->size2(); ++j) {
            // Presence is checked before the samples, because an empty entry of want has no
            // element k to compare with.
            EXPECT_EQ(got->valid(i, j), !want[i][j].empty()) << label << " " << i << " " << j;
            if (want[i][j].empty())
                continue;
            const auto c = column(got, i, j);
            for (int k = 0; k < got->size3(); ++k)
                EXPECT_NEAR(c[k], want[i][j][k], relative * std::max(1.0, std::fabs(want[i][j][k])))
                    << label << " " << i << " " << j << " " << k;
        }
}

// ---------------------------------------------------------------------------------------------
// Brute-force references, straight from the sums: every window cell visited.

using Reference = std::vector<std::vector<std::vector<double>>>;

// term(i', j', k, k') is the weight of sample k' of column (i', j') in sample k of the target;
// zero where the column does not enter.
Reference bruteForce(const Volume& v, int window, double eps,
                     const std::function<double(int, int, int, int, int, int)>& term)
{
    // The cost grows with the window area and with the square of the depth, since each target
    // sample visits each source sample of the window. The volumes compared this way have to stay
    // small.
    const int n1 = v->size1(), n2 = v->size2(), n3 = v->size3();
    // Entries start as empty vectors and get samples just where the volume has a column, which is
    // the marker expectClose looks for.
    Reference out(n1, std::vector<std::vector<double>>(n2));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            if (!v->valid(i, j))
                continue;
            out[i][j].assign(n3, 0.0);
            for (int k = 0; k < n3; ++k) {
                // Starting the weight sum at eps turns a window without any weight into 0 / eps =
                // 0 instead of a NaN.
                double sum = 0, wsum = eps;
                // The window is cut off at the grid edges, not mirrored or padded. Cells near an
                // edge are averaged over fewer columns.
                for (int a = std::max(0, i - window); a <= std::min(n1 - 1, i + window); ++a)
                    for (int b = std::max(0, j - window); b <= std::min(n2 - 1, j + window); ++b) {
                        // An absent neighbour adds to neither sum, so the remaining weights are
                        // renormalised and the gap does not pull the mean towards 0.
                        if (!v->valid(a, b))
                            continue;
                        for (int kk = 0; kk < n3; ++kk) {
                            const double t = term(i, j, a, b, k, kk);
                            if (t == 0)
                                continue;
                            sum += t * v->get(a, b, kk);
                            wsum += t;
                        }
                    }
                // Results go to a separate array, so every target is computed from original
                // samples. Writing back into the volume would feed smoothed values into later
                // targets.
                out[i][j][k] = sum / wsum;
            }
        }
    return out;
}

// The weight falls to about one half at distance a: decay(3, 3) = exp(-0.69) = 0.502 and decay(3,
// 6) = 0.252. With a = 0 the divisor is raised to 1, so distance 1 still weighs 0.502. The value
// is rounded to float before it is used in the double sums.
double decay(int a, int d)
{
    return static_cast<float>(std::exp(-0.69 * d / std::max(a, 1)));
}

// Slices are independent, because a source sample counts just when k equals kk. The lateral weight
// is the product of one decay per axis. The window is 2a + 2 columns each way: 4 for a = 1, where
// the weight along one axis is down to 0.063, and 8 for a = 3, which covers the whole 6 x 7 grid
// used below.
Reference smoothReference(const Volume& v, int a)
{
    return bruteForce(v, 2 * a + 2, 1e-10, [a](int i, int j, int ii, int jj, int k, int kk) {
        return k == kk ? decay(a, std::abs(ii - i)) * decay(a, std::abs(jj - j)) : 0.0;
    });
}

// Here the lateral weight is a Gaussian of the distance, multiplied by the neighbour's own entry
// in w. The radius is clamped to 1..100, so a = 0 gives the same result as a = 1.
Reference weightedReference(const Volume& v, int a, const std::shared_ptr<Array_Float_2D>& w, bool square)
{
    const int e = std::clamp(a, 1, 100);
    // The maximum is taken over the whole weight array, including cells where the volume has no
    // column.
    double m = -1e30;
    for (int i = 0; i < w->m_length1; ++i)
        for (int j = 0; j < w->m_length2; ++j)
            m = std::max<double>(m, w->m_data[i][j]);
    return bruteForce(v, e + 3, 1e-10, [&](int i, int j, int ii, int jj, int k, int kk) {
        if (k != kk)
            return 0.0;
        // The Gaussian drops to one fifth at distance e: for e = 3 and a squared distance of 9 it
        // is exp(-log 5) = 0.2. The integer distance is multiplied by the double logarithm before
        // the division by e * e, so nothing is truncated.
        const double g = std::exp(-((ii - i) * (ii - i) + (jj - j) * (jj - j)) * std::log(5.0) / (e * e));
        // Negative weights count as 0. Dividing by the maximum cancels out between sum and wsum
        // except against eps, so it affects the result just where weights are tiny.
        const double c = std::max<double>(w->m_data[ii][jj], 0) / (m + 1e-5);
        return g * (square ? c * c : c);
    });
}

// Combines the lateral decay of smoothReference with a vertical weight over at most b samples each
// way. A null weight volume means no further weighting; otherwise each source sample is also
// scaled by the weight sample at the same place.
Reference hzReference(const Volume& v, int a, int b, const Volume& weight)
{
    return bruteForce(v, 2 * a + 2, 1e-12, [&](int i, int j, int ii, int jj, int k, int kk) {
        if (std::abs(kk - k) > b)
            return 0.0;
        // The vertical factor is 1 in the same slice and 0.5 / 1.5 = 1/3 one slice away. With b =
        // 0 just the same slice is left, with factor 1, and the sum becomes that of the plain
        // smoothing apart from eps.
        double t = decay(a, std::abs(ii - i)) * decay(a, std::abs(jj - j)) * 0.5 / (std::abs(kk - k) + 0.5);
        if (weight) {
            // A neighbour without a weight column is left out altogether. Asking valid first also
            // avoids get, which reports a missing column.
            if (!weight->valid(ii, jj))
                return 0.0;
            t *= weight->get(ii, jj, kk);
        }
        return t;
    });
}

// ---------------------------------------------------------------------------------------------
// Smoothing

TEST(Partial3DFloatOperations, SmoothingsEqualTheirSums)
{
    // Each randomVolume call takes a new seed, so presence pattern and samples differ between the
    // cases.
    unsigned seed = 1;
    for (int a : {0, 1, 3}) {
        auto v = randomVolume(6, 7, 5, seed++);
        // The reference has to come before the smoothing, which replaces the samples of v in
        // place. The same order holds in each block below.
        auto want = smoothReference(v, a);
        v->smooth(a, 0);
        expectClose(v, want, 1e-5, "smooth " + std::to_string(a));

        for (bool square : {false, true}) {
            v = randomVolume(6, 7, 5, seed++);
            auto w = Array_Float_2D::instance(6, 7);
            std::mt19937 gen(seed);
            // About one weight in five is negative (0.5 of a range of 2.5), so the cut at 0 is
            // exercised together with the normal case.
            std::uniform_real_distribution<float> u(-0.5f, 2.0f);
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 7; ++j)
                    w->m_data[i][j] = u(gen);
            // The loop wrote to m_data directly, so the flag has to be set by hand before smooth
            // looks for the largest weight.
            w->m_rangeStale = true;
            want = weightedReference(v, a, w, square);
            v->smooth(a, 0, w, square);
            expectClose(v, want, 1e-5, "weighted " + std::to_string(a) + (square ? " square" : ""));
        }

        for (int b : {0, 2}) {
            v = randomVolume(6, 7, 5, seed++);
            want = hzReference(v, a, b, nullptr);
            v->smooth_hz(a, b);
            expectClose(v, want, 1e-5, "hz " + std::to_string(a) + " " + std::to_string(b));

            v = randomVolume(6, 7, 5, seed++);
            // The weight volume has gaps of its own, drawn from another seed, so some columns
            // present in v have no weight column. All weights present are positive.
            auto weight = randomVolume(6, 7, 5, seed++, 0.1f, 3.0f);
            want = hzReference(v, a, b, weight);
            v->smooth_hzw(a, b, weight);
            expectClose(v, want, 1e-5, "hzw " + std::to_string(a) + " " + std::to_string(b));
        }
    }
}

// With a single column the lateral weights cancel out, so plain smoothing must return the samples
// unchanged and any error in the normalisation shows up directly.
TEST(Partial3DFloatOperations, SmoothingOneColumn)
{
    const std::vector<float> samples = {1, 2, 4, 8, 16};
    auto v = oneColumn(4, 4, 1, 2, samples);
    v->smooth(2, 0);
    // Smoothing must not spread the column into the absent cells around it.
    EXPECT_EQ(v->validCount(), 1);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(v->get(1, 2, k), samples[k], 1e-6 * samples[k]);

    // Vertical weights 1, 1/3, 1/5 over two samples each side.
    v = oneColumn(4, 4, 1, 2, samples);
    // The vertical window is cut at both ends and the weights renormalised. For k = 0 the result
    // is (1 + 2/3 + 4/5) / (1 + 1/3 + 1/5) = 1.609.
    v->smooth_hz(0, 2);
    EXPECT_EQ(v->validCount(), 1);
    const double w[3] = {1, 1.0 / 3, 1.0 / 5};
    for (int k = 0; k < 5; ++k) {
        double sum = 0, wsum = 0;
        for (int kk = std::max(0, k - 2); kk <= std::min(4, k + 2); ++kk) {
            sum += w[std::abs(kk - k)] * samples[kk];
            wsum += w[std::abs(kk - k)];
        }
        EXPECT_NEAR(v->get(1, 2, k), sum / wsum, 1e-5) << k;
    }
}

// A weight array that cannot be used is reported once, and the volume is then smoothed without
// weights instead of being left alone. The comparison is exact, so the fallback has to give the
// same bits as a direct unweighted call.
TEST(Partial3DFloatOperations, WeightedSmoothingRefusesBadWeights)
{
    auto base = randomVolume(5, 6, 3, 11);
    auto unweighted = base->clone();
    unweighted->smooth(1, 0); // a = 0 is clamped to 1

    struct Case {
        const char* name;
        std::shared_ptr<Array_Float_2D> weight;
        const char* message;
    };
    // Every entry becomes -1, so the largest weight is below 0 and there is nothing to normalise
    // by.
    auto zero = Array_Float_2D::instance(5, 6);
    zero->clear(-1);
    // The size case is the transposed shape: it has the same 30 cells, so a check of the cell
    // count alone would let it pass.
    const std::vector<Case> cases = {
        {"null", nullptr, "weight.get() == nullptr"},
        {"size", Array_Float_2D::instance(6, 5), "weight->length1() != m_length1 || weight->length2() != m_length2"},
        {"not positive", zero, "maxWeight <= 0"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh clone, since smooth changes the volume it is called on.
        auto v = base->clone();
        const auto out = capture([&] { v->smooth(0, 0, c.weight, false); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{c.message}) << c.name;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 6; ++j)
                EXPECT_EQ(column(v, i, j), column(unweighted, i, j)) << c.name;
    }

    // A column whose window holds only weights of 0 or less becomes 0.
    auto v = Partial3D_Float::instance(12, 1, 2);
    const float a[2] = {5, 6};
    v->insert(0, 0, a);
    v->insert(11, 0, a);
    // Just entry 11 is set; the test relies on the others not being positive. Columns 0 and 11 lie
    // 11 apart, beyond the window of a = 1, so column 0 finds no weight at all while column 11
    // averages over itself.
    auto w = Array_Float_2D::instance(12, 1);
    w->m_data[11][0] = 1;
    w->m_rangeStale = true;
    v->smooth(1, 0, w, true);
    EXPECT_EQ(column(v, 0, 0), std::vector<float>({0, 0}));
    EXPECT_NEAR(v->get(11, 0, 0), 5, 1e-4);
}

// ---------------------------------------------------------------------------------------------
// Cell rules

TEST(Partial3DFloatOperations, CellRules)
{
    // Each row runs one step on a 2 x 2 volume whose single column (0, 0) holds four samples. It
    // gives that column before and after and the exact list of messages; an empty list means the
    // step must stay silent.
    struct Case {
        const char* name;
        std::function<void(const Volume&)> step;
        std::vector<float> before; // the column (0, 0)
        std::vector<float> after;
        std::vector<std::string> messages;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Builds the second operand with the same sizes and the same single column. In the blend row
    // its amounts 0.25, 2, -1 and NaN turn 0, 1, 2, 3 into 0 + 0.25 * 4 = 1, a full 4 (amount held
    // at 1), 2 (held at 0) and 3 (NaN leaves the sample).
    auto other = [](std::vector<float> c) { return oneColumn(2, 2, 0, 0, c); };
    // The length is passed apart from the samples because arrays shorter than 10 are given 10
    // elements; p must not be longer than the array. In the constrain rows 10 allows 10 / 1.1 to
    // 10 * 1.1, so 5 becomes 9.09 and 20 becomes 11. A negative percentage copies the profile.
    // 2000 acts with a factor of 11, not 21: 0.05 is raised to 1/11 and 20 lowered to 11.
    auto profile = [](std::vector<float> p, uint64_t length) {
        auto a = Array_Float_1D::instance(length);
        std::copy(p.begin(), p.end(), a->m_data);
        return a;
    };
    // When the bounds are crossed, as in (5, 1), limit ends at the second argument and clip at the
    // first. The scalar ramp multiplies by 1 at index 0 up to 4 at index 3; with both indices at 2
    // there is no span and the samples stay. The conversion gives 1000 / x for positive samples (2
    // becomes 500) and leaves 0 and -3. An index out of range is ignored silently by clear_index3
    // but reported by put_index3.
    const std::vector<Case> cases = {
        {"blend", [&](const Volume& v) { v->blend(other({4, 4, 4, 4}), other({0.25f, 2, -1, nan})); },
         {0, 1, 2, 3}, {1, 4, 2, 3}, {}},
        {"add_sparse", [&](const Volume& v) { v->add_sparse(other({1, 2, 3, 4}), 2); }, {1, 1, 1, 1}, {3, 5, 7, 9}, {}},
        {"min_sparse", [&](const Volume& v) { v->min_sparse(other({0, 2, 0, 5})); }, {1, 1, 1, 1}, {0, 1, 0, 1}, {}},
        {"max_sparse", [&](const Volume& v) { v->max_sparse(other({0, 2, 0, 5})); }, {1, 1, 1, 1}, {1, 2, 1, 5}, {}},
        {"copy_sparse", [&](const Volume& v) { v->copy_sparse(other({0, 2, 0, 5})); }, {1, 1, 1, 1}, {0, 2, 0, 5}, {}},
        {"constrain 10", [&](const Volume& v) { v->constrainUsingArray1D(profile({10, 10, 10, 10}, 10), 10); },
         {5, 10.5f, 20, 9.5f}, {10 / 1.1f, 10.5f, 11, 9.5f}, {}},
        {"constrain -5", [&](const Volume& v) { v->constrainUsingArray1D(profile({1, 2, 3, 4}, 10), -5); },
         {5, 10.5f, 20, 9.5f}, {1, 2, 3, 4}, {}},
        {"constrain 2000", [&](const Volume& v) { v->constrainUsingArray1D(profile({1, 1, 1, 1}, 10), 2000); },
         {0.05f, 0.5f, 20, 10}, {0.09090909f, 0.5f, 11, 10}, {}},
        {"constrain length", [&](const Volume& v) { v->constrainUsingArray1D(profile({1}, 11), 10); },
         {5, 5, 5, 5}, {5, 5, 5, 5}, {"Bad lengths"}},
        {"constrain null", [&](const Volume& v) { v->constrainUsingArray1D(nullptr, 10); }, {5, 5, 5, 5}, {5, 5, 5, 5}, {"Bad array"}},
        {"setFromArray1D", [&](const Volume& v) { v->setFromArray1D(profile({1, 2, 3, 4}, 10)); }, {5, 5, 5, 5}, {1, 2, 3, 4}, {}},
        {"insert profile", [&](const Volume& v) { v->insert(profile({1, 2, 3, 4}, 4)); }, {5, 5, 5, 5}, {1, 2, 3, 4}, {}},
        {"insert masked", [&](const Volume& v) {
             // Just the marked samples 1 and 3 take the profile's values 2 and 4; the others keep
             // 5.
             auto m = Array_Bool_1D::instance(4);
             m->put(1, true);
             m->put(3, true);
             v->insert(profile({1, 2, 3, 4}, 4), m);
         }, {5, 5, 5, 5}, {5, 2, 5, 4}, {}},
        {"scalar refused", [&](const Volume& v) { v->scalar(2, 1, 2, 3); }, {1, 1, 1, 1}, {1, 1, 1, 1}, {}},
        {"scalar ramp", [&](const Volume& v) { v->scalar(0, 1, 3, 4); }, {1, 1, 1, 1}, {1, 2, 3, 4}, {}},
        {"limit", [&](const Volume& v) { v->limit(5, 1); }, {0, 3, 9, -2}, {1, 1, 1, 1}, {}},
        {"clip", [&](const Volume& v) { v->clip(5, 1); }, {0, 3, 9, -2}, {5, 5, 5, 5}, {}},
        {"limit in order", [&](const Volume& v) { v->limit(1, 5); }, {0, 3, 9, -2}, {1, 3, 5, 1}, {}},
        {"conversion", [&](const Volume& v) { v->conversion_SlownessVel(); }, {2, 0, -3, 4}, {500, 0, -3, 250}, {}},
        {"clear value", [&](const Volume& v) { v->clear(7.0f); }, {2, 0, -3, 4}, {7, 7, 7, 7}, {}},
        {"clear ramp", [&](const Volume& v) { v->clear(1.0f, 4.0f); }, {2, 0, -3, 4}, {1, 2, 3, 4}, {}},
        {"clear_index3 bad", [&](const Volume& v) { v->clear_index3(4, 9); }, {2, 0, -3, 4}, {2, 0, -3, 4}, {}},
        {"put_index3", [&](const Volume& v) { v->put_index3(1, 9); }, {2, 0, -3, 4}, {2, 9, -3, 4}, {}},
        {"put_index3 bad", [&](const Volume& v) { v->put_index3(9, 9); }, {2, 0, -3, 4}, {2, 0, -3, 4}, {"index3"}},
    };
    // The volume is built anew for each row, so the rows do not depend on each other and can be
    // reordered.
    for (const auto& c : cases) {
        auto v = oneColumn(2, 2, 0, 0, c.before);
        const auto out = capture([&] { c.step(v); });
        EXPECT_EQ(out.messages(), c.messages) << c.name;
        const auto got = column(v, 0, 0);
        // Compared within a few units in the last place, since bounds such as 10 / 1.1f are not
        // exact. The fixed count of 4 means every row has to give four samples.
        for (size_t k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(got[k], c.after[k]) << c.name << " " << k;
        // None of the steps may add a column to the three absent cells or remove the present one.
        EXPECT_EQ(v->validCount(), 1) << c.name;
    }
}

// Covers what happens at (1, 1), where the second volume has no column: blend and four of the
// sparse operations report it, while add_sparse_both_valid passes over it in silence.
TEST(Partial3DFloatOperations, SecondVolumeMissingAColumn)
{
    // This volume has (0, 0) and (1, 1); the other only (0, 0).
    auto make = [] {
        auto v = Partial3D_Float::instance(2, 2, 2);
        const float c[2] = {1, 1};
        v->insert(0, 0, c);
        v->insert(1, 1, c);
        return v;
    };
    auto a = oneColumn(2, 2, 0, 0, {5, 5});
    auto full = make();

    auto v = make();
    auto out = capture([&] { v->blend(a, full); });
    // The text is compared letter for letter, so it has to stay as the operation spells it. Column
    // (0, 0) is still blended, with amount 1 from full, to 1 + 1 * (5 - 1) = 5.
    EXPECT_EQ(out.messages(), std::vector<std::string>{"input noy valid"});
    EXPECT_EQ(column(v, 0, 0), std::vector<float>({5, 5}));
    EXPECT_EQ(column(v, 1, 1), std::vector<float>({1, 1}));

    // The steps hold a by reference, so a must outlive this list. All four operations are expected
    // to give the same message and the same printed line, which names add_sparse even for the
    // other three.
    const std::vector<std::function<void(const Volume&)>> strict = {
        [&](const Volume& x) { x->add_sparse(a, 1); }, [&](const Volume& x) { x->min_sparse(a); },
        [&](const Volume& x) { x->max_sparse(a); }, [&](const Volume& x) { x->copy_sparse(a); }};
    for (const auto& step : strict) {
        v = make();
        out = capture([&] { step(v); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"bad valid"});
        EXPECT_TRUE(out.printed("Sparse::add_sparse HUGE ERROR"));
    }
    // Where both volumes have the column the result is 1 + 2 * 5 = 11; (1, 1) keeps its samples
    // and nothing is reported.
    v = make();
    out = capture([&] { v->add_sparse_both_valid(a, 2); });
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(column(v, 0, 0), std::vector<float>({11, 11}));
    EXPECT_EQ(column(v, 1, 1), std::vector<float>({1, 1}));
}

// An array asked for 5 elements has 10, so constrainUsingArray1D must accept a length of 10 for a
// column of 5 samples, and still refuse a length that is neither.
TEST(Partial3DFloatOperations, ProfilesOfShortColumnsUseTheFirstOfTenElements)
{
    auto v = oneColumn(2, 2, 1, 1, {1, 2, 3, 4, 5});
    auto p = Array_Float_1D::instance(5);
    // An assertion that stops the test, because the loop below writes ten elements straight into
    // m_data.
    ASSERT_EQ(p->length(), 10u);
    for (int k = 0; k < 10; ++k)
        p->m_data[k] = 3;
    auto out = capture([&] { v->constrainUsingArray1D(p, 10); });
    EXPECT_EQ(out.reports, 0);
    // After this call the length no longer suits a five-sample column, and the constrain call that
    // passed before is refused.
    p->confirm_length(7);
    out = capture([&] { v->constrainUsingArray1D(p, 10); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"Bad lengths"});
}

TEST(Partial3DFloatOperations, RampOfOneSampleAndDiagnostics)
{
    auto v = oneColumn(1, 1, 0, 0, {9});
    // A ramp over one sample has no span to divide by; the result must be the start value 2.
    v->clear(0, 0, 2.0f, 5.0f);
    EXPECT_EQ(v->get(0, 0, 0), 2.0f);

    // The two samples that are not finite are counted and replaced by 0. The second call therefore
    // finds nothing and prints nothing, and the range printed afterwards is 0 - 4, so these steps
    // depend on their order.
    auto w = oneColumn(2, 1, 0, 0, {1, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 4});
    const auto out = capture([&] { w->checkForCrap("L", 0); });
    EXPECT_EQ(out.out, " Partial3D::checkForCrap ERRORS  L       num invalid values 2\n");
    EXPECT_EQ(column(w, 0, 0), std::vector<float>({1, 0, 0, 4}));
    EXPECT_EQ(capture([&] { w->checkForCrap("L", 0); }).out, "");

    const auto ranges = capture([&] { w->printRanges("R"); });
    EXPECT_EQ(ranges.out, "Sparse::printRanges R  0 - 4\n");
    // In a 3 x 3 volume the middle column is (1, 1), the one filled here; one line is printed per
    // sample.
    auto mid = oneColumn(3, 3, 1, 1, {1.5f, 2});
    EXPECT_EQ(capture([&] { mid->print_mid_point("M"); }).out,
              "Partial3D_Float::print_mid_point  M n3 0 1.5\nPartial3D_Float::print_mid_point  M n3 1 2\n");
}

// ---------------------------------------------------------------------------------------------
// Gap filling

TEST(Partial3DFloatOperations, InterpolateFillsUnknownValidColumnsSliceBySlice)
{
    auto v = Partial3D_Float::instance(5, 5, 2);
    // Both known columns hold the same values, so the fill at (2, 2) must be 10 and 20 whatever
    // weights the interpolation uses.
    const float known[2] = {10, 20};
    const float other[2] = {-1, -1};
    v->insert(0, 0, known);
    v->insert(4, 4, known);
    // This column exists but is not marked in the mask, so its -1 samples count as unknown and are
    // to be replaced.
    v->insert(2, 2, other);
    auto mask = Array_Bool_2D::instance(5, 5);
    mask->put(0, 0, true);
    mask->put(4, 4, true);
    mask->put(1, 3, true); // no column there: cleared
    const auto out = capture([&] { v->interpolate(mask); });
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(out.out, "Sparse::interpolate 0\nSparse::interpolate 1\n");
    EXPECT_FALSE(mask->get(1, 3));
    EXPECT_TRUE(mask->get(0, 0));
    // Gaps are filled just in columns that exist; the 22 absent cells stay absent.
    EXPECT_EQ(v->validCount(), 3);
    EXPECT_EQ(column(v, 0, 0), std::vector<float>({10, 20}));
    EXPECT_NEAR(v->get(2, 2, 0), 10, 1e-4);
    EXPECT_NEAR(v->get(2, 2, 1), 20, 1e-4);

    // A mask marking no existing column changes nothing and prints nothing.
    auto none = Array_Bool_2D::instance(5, 5);
    none->put(3, 3, true);
    auto before = v->clone();
    EXPECT_EQ(capture([&] { v->interpolate(none); }).out, "");
    EXPECT_EQ(column(v, 2, 2), column(before, 2, 2));

    // A mask of other dimensions is refused once, whatever the column length.
    for (int n3 : {1, 30}) {
        // Depths 1 and 30 both expect a single message, which shows that the mask is checked once
        // and not again for every slice.
        auto w = Partial3D_Float::instance(5, 5, n3);
        std::vector<float> c(n3, 1.0f);
        w->insert(1, 1, c.data());
        auto wrong = Array_Bool_2D::instance(5, 4);
        wrong->put(1, 1, true);
        const auto refused = capture([&] { w->interpolate(wrong); });
        EXPECT_EQ(refused.messages(), std::vector<std::string>{"bad mask"});
        EXPECT_TRUE(wrong->get(1, 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Noise

TEST(Partial3DFloatOperations, NoiseGeneratorMatchesTheStandardOne)
{
    // A generator seeded with 1 and multiplier 16807, as std::minstd_rand0, must give this value
    // on its 10000th draw. Any slip in the modular arithmetic would show up here.
    Partial3D_Float::NormalDeviates g;
    int64_t x = 0;
    for (int n = 0; n < 10000; ++n)
        x = g.next();
    EXPECT_EQ(x, 1043618065);

    // A new object is needed, since g has already advanced by 10000 draws. The six values fix the
    // order of the deviates as well as their size.
    Partial3D_Float::NormalDeviates d;
    const double first[6] = {-0.12196578414159691, -1.0868180442613573, 0.6842899437965548,
                             -1.075189149518029,   0.03326947642049239, 0.7448355977227824};
    for (double want : first)
        EXPECT_NEAR(d.deviate(), want, 1e-15);

#if defined(__GLIBCXX__)
    // How std::normal_distribution turns engine output into deviates is left to each library, so
    // the bit-for-bit comparison is limited to libstdc++.
    std::minstd_rand0 engine;
    std::normal_distribution<double> normal;
    Partial3D_Float::NormalDeviates mine;
    for (int n = 0; n < 10000; ++n) {
        const double a = normal(engine);
        const double b = mine.deviate();
        // Comparing bytes is stricter than ==, as it also tells -0.0 from 0.0. The assertion stops
        // at the first difference, because the two streams would not agree again in a useful way.
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << n;
    }
#endif
}

TEST(Partial3DFloatOperations, NoiseIsTheSameForEqualVolumes)
{
    auto v = Partial3D_Float::instance(2, 2, 6);
    const std::vector<float> zeros(6, 0.0f);
    v->insert(0, 0, zeros.data());
    v->insert(1, 0, zeros.data());
    // Cloned before any noise is added, so both volumes start from equal samples.
    auto w = v->clone();
    v->noise(2, -100, 100);
    w->noise(2, -100, 100);
    // Each call of noise starts the deviates afresh, and the columns share one stream: (0, 0)
    // takes the first six and (1, 0) the next six. The absent (0, 1) between them takes none, or
    // the second loop would not match. That is why d is not reset between the loops.
    Partial3D_Float::NormalDeviates d;
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(v->get(0, 0, k), static_cast<float>(2 * d.deviate()));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(v->get(1, 0, k), static_cast<float>(2 * d.deviate()));
    EXPECT_EQ(column(v, 0, 0), column(w, 0, 0));
    EXPECT_EQ(column(v, 1, 0), column(w, 1, 0));
    EXPECT_FALSE(v->valid(0, 1));

    // Bounds: with a tiny range every sample is held inside it; with sigma 1 and a column of
    // 20000 samples some deviates pass 3 sigma but none the 5 sigma clamp.
    auto big = Partial3D_Float::instance(1, 1, 20000);
    std::vector<float> c(20000, 0.0f);
    big->insert(0, 0, c.data());
    // The clone has to be taken before the first noise call, so that both columns are pure noise
    // on zeros.
    auto bounded = big->clone();
    big->noise(1, -100, 100);
    bounded->noise(1, -0.5f, 0.25f);
    float largest = 0;
    for (float x : column(big, 0, 0))
        largest = std::max(largest, std::fabs(x));
    // Of 20000 normal deviates about 54 are expected beyond 3 sigma, so a stream that is cut too
    // early would fail here.
    EXPECT_GT(largest, 3.0f);
    EXPECT_LE(largest, 5.0f);
    for (float x : column(bounded, 0, 0)) {
        EXPECT_GE(x, -0.5f);
        EXPECT_LE(x, 0.25f);
    }
    // The first deviate beyond 5 sigma is number 2643390 (5.043...): it is held at 5 sigma.
    constexpr int first = 2643390;
    // One sample longer than first, so that index first, counted from 0, is the deviate that
    // exceeds the clamp.
    auto longColumn = Partial3D_Float::instance(1, 1, first + 1);
    const std::vector<float> flat(first + 1, 0.0f);
    longColumn->insert(0, 0, flat.data());
    longColumn->noise(2, -100, 100);
    Partial3D_Float::NormalDeviates all;
    // After the loop this holds deviate first - 1, and the next call gives the one beyond 5 sigma.
    // The column must hold 2 * 5 = 10 for that one and the unclamped 2 * before for its neighbour.
    double before = 0;
    for (int n = 0; n < first; ++n)
        before = all.deviate();
    EXPECT_GT(all.deviate(), 5.0);
    EXPECT_EQ(longColumn->get(0, 0, first), 10.0f);
    EXPECT_EQ(longColumn->get(0, 0, first - 1), static_cast<float>(2 * before));

    // The bounds of -1 and 1 are far wider than 5 sigma = 0.005 here, so the sigma clamp has to
    // scale with sigma.
    auto clamped = Partial3D_Float::instance(1, 1, 1);
    const float zero = 0;
    clamped->insert(0, 0, &zero);
    clamped->noise(1e-3f, -1, 1);
    EXPECT_LE(std::fabs(clamped->get(0, 0, 0)), 5e-3f);
}

// ---------------------------------------------------------------------------------------------
// Planes

TEST(Partial3DFloatOperations, PlaneExtractionFillsFirstThenChecksSizes)
{
    // The three sizes differ, so a plane with swapped axes cannot pass. Plane 1 fixes the first
    // index and is 6 x 3, plane 2 fixes the second and is 4 x 3, plane 3 fixes the third and is 4
    // x 6.
    auto v = Partial3D_Float::instance(4, 6, 3);
    const float a[3] = {1, 2, 3};
    const float b[3] = {4, 5, 6};
    v->insert(1, 2, a);
    v->insert(3, 2, b);
    v->insert(1, 5, b);

    // Masks of the required length or, below 10, of 10 elements.
    auto p1 = Array_Float_2D::instance(6, 3);
    auto m1 = std::make_shared<Array_Bool_1D>(6);
    // The last argument is the value given to cells without a column: row 0 of p1 reads -1, while
    // rows 2 and 5 hold the columns (1, 2) and (1, 5).
    EXPECT_EQ(capture([&] { v->extractPlane1(1, p1, m1, -1); }).reports, 0);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(m1->get(j), j == 2 || j == 5) << j;
    EXPECT_EQ(p1->m_data[2][2], 3.0f);
    EXPECT_EQ(p1->m_data[5][0], 4.0f);
    EXPECT_EQ(p1->m_data[0][0], -1.0f);

    auto p2 = Array_Float_2D::instance(4, 3);
    auto m2 = std::make_shared<Array_Bool_1D>(4);
    EXPECT_EQ(capture([&] { v->extractPlane2(2, p2, m2, 0); }).reports, 0);
    EXPECT_TRUE(m2->get(1));
    EXPECT_TRUE(m2->get(3));
    EXPECT_FALSE(m2->get(0));
    EXPECT_EQ(p2->m_data[3][1], 5.0f);

    auto p3 = Array_Float_2D::instance(4, 6);
    auto m3 = Array_Bool_2D::instance(4, 6);
    v->extractPlane3(1, p3, m3, 0);
    EXPECT_EQ(p3->m_data[1][2], 2.0f);
    EXPECT_EQ(p3->m_data[1][5], 5.0f);
    EXPECT_TRUE(m3->get(3, 2));
    EXPECT_FALSE(m3->get(0, 0));

    // A refused extraction still fills the plane with the given value, so each row names the plane
    // to inspect afterwards; it is null where no plane was passed.
    struct Case {
        const char* name;
        std::function<void()> step;
        const char* message;
        std::shared_ptr<Array_Float_2D> plane;
    };
    // Each wrong array differs from the required shape in one length that its row checks, and bad
    // has the right shape for plane 1. The mask of 11 is neither the required 6 nor the 10 given
    // to short arrays.
    auto wrong1 = Array_Float_2D::instance(5, 3);
    auto wrong2 = Array_Float_2D::instance(6, 4);
    auto wrong3 = Array_Float_2D::instance(3, 3);
    auto wrong4 = Array_Float_2D::instance(4, 5);
    auto shortMask = std::make_shared<Array_Bool_1D>(11);
    auto bad = Array_Float_2D::instance(6, 3);
    const std::vector<Case> cases = {
        {"plane1 rows", [&] { v->extractPlane1(1, wrong1, m1, 7); }, "array->length1() != m_length2", wrong1},
        {"plane1 mask", [&] { v->extractPlane1(1, bad, shortMask, 7); }, "array->length1() != m_length2", bad},
        {"plane1 depth", [&] { v->extractPlane1(1, wrong2, m1, 7); }, "array->length2() != m_length3", wrong2},
        {"plane1 index", [&] { v->extractPlane1(4, bad, m1, 7); }, "", bad},
        {"plane2 rows", [&] { v->extractPlane2(0, wrong3, m2, 7); }, "array->length1() != m_length1", wrong3},
        {"plane2 index", [&] { v->extractPlane2(-1, p2, m2, 7); }, "", p2},
        {"plane3 rows", [&] { v->extractPlane3(0, wrong3, m3, 7); }, "array->length1() != m_length1", wrong3},
        {"plane3 columns", [&] { v->extractPlane3(0, wrong4, m3, 7); }, "array->length2() != m_length2", wrong4},
        {"plane3 index", [&] { v->extractPlane3(3, p3, m3, 7); }, "", p3},
        {"no plane", [&] { v->extractPlane3(0, nullptr, m3, 7); }, "", nullptr},
    };
    // These calls overwrite p2 and p3 with 7, so the checks on their contents above have to come
    // first.
    for (const auto& c : cases) {
        const auto out = capture(c.step);
        EXPECT_EQ(out.messages(), std::vector<std::string>{c.message}) << c.name;
        if (!c.plane)
            continue;
        for (int i = 0; i < c.plane->m_length1; ++i)
            for (int j = 0; j < c.plane->m_length2; ++j)
                EXPECT_EQ(c.plane->m_data[i][j], 7.0f) << c.name;
    }
    // Both entries were true after the successful extractions, so the refused calls must have
    // cleared the masks as well as the planes.
    EXPECT_FALSE(m1->get(2));
    EXPECT_FALSE(m3->get(3, 2));
}

} // namespace
