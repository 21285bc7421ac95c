/*
 * Checks the weight curves and the peak envelope of Tools_Array against values worked out
 * independently. The curve tests recompute every element from a closed formula, while the envelope
 * tests use hand-worked arrays and a slow reference that searches outwards from each sample.
 * Inputs go in through floats() and results come back through elements(), which follows m_length.
 * An envelope call changes its input, since both end samples become 0, and leaves its work arrays
 * in the Tools_Array object, so several tests reuse one object on purpose to see what carries over
 * between calls.
 */
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Tools_Array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

std::shared_ptr<Array_Float_1D> floats(const std::vector<float>& values)
{
    auto a = Array_Float_1D::instance(values.size());
    a->insertArray(values.size(), values.data(), true);
    return a;
}

// Copies m_length elements, so a comparison against the result also checks the logical length of
// the array, which can be below the size it was created with.
std::vector<float> elements(const std::shared_ptr<Array_Float_1D>& a)
{
    return std::vector<float>(a->m_data, a->m_data + a->m_length);
}

// The size check comes first because the loop indexes both vectors. A failed ASSERT returns from
// this helper alone; the calling test carries on.
void expectNear(const std::vector<float>& actual, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "element " << k;
}

// The envelope as the definition reads: for each non-peak sample, search outwards for the
// nearest peaks and interpolate between their absolute values.
std::vector<float> referenceEnvelope(std::vector<float> x, bool squared)
{
    // Needs at least one sample, because n - 1 would wrap around for an empty vector. x is a
    // by-value copy, so zeroing its ends leaves the caller's data alone.
    const size_t n = x.size();
    x[0] = 0;
    x[n - 1] = 0;
    std::vector<float> a(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = std::fabs(x[i]);
    std::vector<bool> peak(n, false);
    // Both ends count as peaks whatever their neighbours hold. This is what stops the two outward
    // searches below from running off the array.
    peak[0] = peak[n - 1] = true;
    for (size_t i = 1; i + 1 < n; ++i)
        peak[i] = a[i] >= a[i - 1] && a[i] >= a[i + 1];
    std::vector<float> env(n, 0);
    for (size_t j = 1; j + 1 < n; ++j) {
        if (peak[j]) {
            env[j] = a[j];
            continue;
        }
        size_t p = j, q = j;
        while (!peak[p])
            --p;
        while (!peak[q])
            ++q;
        // j is not a peak, so p < j < q and the divisor is at least 2. With peaks 3 at index 2 and
        // 2 at index 5, index 3 gives 1 * (2 - 3) / 3 + 3 = 2.6667. The random test compares
        // floats exactly, so reordering this arithmetic may change the rounding and break it.
        const float v = float(j - p) * (a[q] - a[p]) / float(q - p) + a[p];
        // Squaring touches interpolated samples alone; peaks were stored unsquared above.
        env[j] = squared ? v * v : v;
    }
    return env;
}

} // namespace

TEST(Tools_ArrayCurves, WeightCurves)
{
    struct Case {
        const char* name;
        std::shared_ptr<Array_Float_1D> curve;
        uint64_t length;
        std::function<double(double)> weight;
    };
    const double ln2 = std::log(2.0);
    // The lengths are the sum of the first two arguments, but at least 10: decay(20, 30) has 50
    // elements, decay(3, 1) has 10 rather than 4. A first argument of 0 gives the same curve as 1.
    // decay uses the rounded constant 0.69, whereas decay_exp uses the full ln 2, so the two
    // cannot share an expected formula.
    const std::vector<Case> cases = {
        {"decay(3, 1)", Tools_Array::decay(3, 1), 10, [](double i) { return std::exp(-0.23 * i); }},
        {"decay(0, 0)", Tools_Array::decay(0, 0), 10, [](double i) { return std::exp(-0.69 * i); }},
        {"decay(20, 30)", Tools_Array::decay(20, 30), 50, [](double i) { return std::exp(-0.69 * i / 20); }},
        {"decay_exp(0, 5, 0.1)", Tools_Array::decay_exp(0, 5, 0.1f), 10,
         [&](double i) { return std::max(0.1, std::exp(-i * ln2)); }},
        {"decay_exp(1, 5, 0.1)", Tools_Array::decay_exp(1, 5, 0.1f), 10,
         [&](double i) { return std::max(0.1, std::exp(-i * ln2)); }},
        {"decay_exp(4, 20, 0)", Tools_Array::decay_exp(4, 20, 0), 24, [&](double i) { return std::exp(-i * ln2 / 4); }},
        {"decay_min(10, 10, 0)", Tools_Array::decay_min(10, 10, 0), 20,
         [](double i) { return std::exp(-2 * (i / 10) * (i / 10)); }},
        {"decay_min(2, 10, 0.3)", Tools_Array::decay_min(2, 10, 0.3f), 12,
         [](double i) { return std::max(0.3, std::exp(-2 * (i / 2) * (i / 2))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.curve->m_length, c.length);
        for (uint64_t i = 0; i < c.length; ++i)
            EXPECT_FLOAT_EQ(c.curve->m_data[i], static_cast<float>(c.weight(double(i)))) << i;
    }
    // Halves at each step until 0.0625 would fall below the floor of 0.1, which then holds to the
    // end.
    EXPECT_EQ(elements(Tools_Array::decay_exp(0, 5, 0.1f)),
              (std::vector<float>{1, 0.5f, 0.25f, 0.125f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}));
    EXPECT_FLOAT_EQ(Tools_Array::decay_min(10, 10, 0)->m_data[10], std::exp(-2.0f));
}

TEST(Tools_ArrayCurves, SquareWeightGrid)
{
    struct Case {
        int32_t size;
        float floor;
        int32_t side;
        float usedFloor;
    };
    // The side is the size held between 10 and 100, and a floor of 0 or less is replaced by 0.01.
    for (const Case& c : std::vector<Case>{{5, 0, 10, 0.01f}, {30, 0.2f, 30, 0.2f}, {500, -1, 100, 0.01f}}) {
        SCOPED_TRACE(c.size);
        auto grid = Tools_Array::decay2d(c.size, c.floor);
        ASSERT_EQ(grid->m_length1, c.side);
        ASSERT_EQ(grid->m_length2, c.side);
        for (int32_t j = 0; j < c.side; ++j) {
            for (int32_t k = 0; k < c.side; ++k) {
                // Row 0 is all ones, which also avoids dividing by j = 0. In the other rows the
                // weight halves every j columns, so row 2, column 4 is 0.25.
                const float expected =
                    j == 0 ? 1.0f : std::max(c.usedFloor, float(std::exp(-0.6931471805599453 * k / j)));
                EXPECT_FLOAT_EQ(grid->get(j, k), expected) << j << " " << k;
            }
        }
    }
    auto grid = Tools_Array::decay2d(5, 0);
    EXPECT_FLOAT_EQ(grid->get(2, 4), 0.25f);
}

TEST(Tools_ArrayEnvelope, JoinsThePeaksOfTheAbsoluteValues)
{
    Tools_Array tools;
    auto input = floats({0, 1, -3, 1, 0, 2, 1, 0.5f, 0.2f, 7});
    auto env = tools.envelope(input, false);
    // The peaks are 0, 3, 2 and 0 at indices 0, 2, 5 and 9. The last 7 is zeroed before the
    // search, so the envelope falls from 2 to 0 over four steps of 0.5.
    expectNear(elements(env), {0, 1.5, 3, 2.6667, 2.3333, 2, 1.5, 1, 0.5, 0}, 1e-4);
    EXPECT_EQ(input->m_data[9], 0); // the caller's array loses its ends
    std::vector<bool> peaks(tools.m_isPeak->m_data, tools.m_isPeak->m_data + 10);
    EXPECT_EQ(peaks, (std::vector<bool>{true, false, true, false, false, true, false, false, false, true}));

    auto squared = tools.envelope(floats({0, 1, -3, 1, 0, 2, 1, 0.5f, 0.2f, 7}), true);
    // Peaks 3 and 2 stay as they are while the samples between them are squared, such as 2.6667 to
    // 7.1111.
    expectNear(elements(squared), {0, 2.25, 3, 7.1111, 5.4444, 2, 2.25, 1, 0.25, 0}, 1e-4);
    expectNear(elements(env), {0, 1.5, 3, 2.6667, 2.3333, 2, 1.5, 1, 0.5, 0}, 1e-4); // results are fresh

    // An element equal to both neighbours is a peak: the envelope drops to it.
    auto dip = tools.envelope(floats({0, 5, 0, 0, 0, 5, 1, 0, 0, 4}), false);
    // With the final 4 zeroed, index 8 equals both neighbours and becomes a peak at 0, so the
    // descent from 5 ends there instead of at index 9.
    expectNear(elements(dip), {0, 5, 2.5, 0, 2.5, 5, 3.3333, 1.6667, 0, 0}, 1e-4);

    auto ends = floats({-8, 1, 1, 1, 1, 1, 1, 1, 1, -8});
    tools.envelope(ends, false);
    EXPECT_EQ(ends->m_data[0], 0);
    EXPECT_EQ(ends->m_data[9], 0);
}

TEST(Tools_ArrayEnvelope, MatchesTheDefinitionOnRandomTraces)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(-4, 4); // few levels: plateaus and ties are common
    Tools_Array tools;
    for (int trial = 0; trial < 20; ++trial) {
        // Lengths cycle through 200, 201 and 202, so the shared work arrays must also cope with a
        // size that changes between trials.
        std::vector<float> x(200 + trial % 3);
        for (auto& v : x)
            v = trial % 2 ? float(level(random)) : float(level(random)) * 0.37f;
        for (bool squared : {false, true}) {
            // floats(x) builds a new array for each pass, so the zeroed ends do not reach x or the
            // second pass.
            const auto env = tools.envelope(floats(x), squared);
            EXPECT_EQ(elements(env), referenceEnvelope(x, squared)) << trial << " " << squared;
        }
    }
}

TEST(Tools_ArrayEnvelope, WorkArraysFollowTheInputLength)
{
    Tools_Array tools;
    EXPECT_EQ(tools.m_absolute->m_length, 10u);
    tools.envelope(floats(std::vector<float>(100, 1)), false);
    auto absolute = tools.m_absolute.get();
    auto envelope = tools.m_envelope.get();
    auto isPeak = tools.m_isPeak.get();
    tools.envelope(floats(std::vector<float>(200, 1)), false);
    EXPECT_NE(tools.m_absolute.get(), absolute);
    EXPECT_EQ(tools.m_absolute->m_length, 200u);
    EXPECT_EQ(tools.m_isPeak->m_length, 200u);
    absolute = tools.m_absolute.get();
    envelope = tools.m_envelope.get();
    isPeak = tools.m_isPeak.get();
    // Same length but other values: the work arrays must be kept, not allocated again.
    tools.envelope(floats(std::vector<float>(200, 2)), false);
    EXPECT_EQ(tools.m_absolute.get(), absolute);
    EXPECT_EQ(tools.m_envelope.get(), envelope);
    EXPECT_EQ(tools.m_isPeak.get(), isPeak);
}

TEST(Tools_ArrayEnvelope, NullAndShortInputs)
{
    Tools_Array tools;
    auto none = tools.envelope(nullptr, false);
    EXPECT_EQ(none->m_length, 10u);

    // Two samples: both are ends, so all is zero.
    auto two = Array_Float_1D::instance(10);
    const float v2[] = {3, -4};
    // Sets the logical length to 2 although the array was created with 10, which is why
    // elements(two) has two entries while the envelope has ten.
    two->insertArray(2, v2, true);
    auto env2 = tools.envelope(two, false);
    EXPECT_EQ(elements(env2), std::vector<float>(10, 0));
    EXPECT_EQ(elements(two), (std::vector<float>{0, 0}));

    // Shorter than the array minimum: the result is padded with zeros, never stale values.
    tools.envelope(floats(std::vector<float>(10, 9)), false);
    auto five = Array_Float_1D::instance(10);
    const float v5[] = {0, 2, 0, 4, 0};
    five->insertArray(5, v5, true);
    auto env5 = tools.envelope(five, false);
    EXPECT_EQ(elements(env5), (std::vector<float>{0, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
}
