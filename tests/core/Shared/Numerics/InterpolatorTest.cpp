#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// An array holding exactly the given samples (arrays shorter than 10 are made longer, so the
// length is set after filling).
std::shared_ptr<Array_Float_1D> samples(const std::vector<float>& values)
{
    auto a = Array_Float_1D::instance(values.size());
    std::copy(values.begin(), values.end(), a->m_data);
    a->m_length = values.size();
    return a;
}

std::vector<float> indices(const std::vector<std::shared_ptr<AI_Extrema>>& list)
{
    std::vector<float> out;
    for (const auto& e : list)
        out.push_back(e->Index);
    return out;
}

struct ValueCase {
    std::vector<float> input;
    float x0;
    float dx;
    float x;
    float expected;
};

} // namespace

TEST(Interpolator, LinearValues)
{
    const std::vector<float> ramp = {0, 10, 20, 30};
    const std::vector<ValueCase> cases = {
        {ramp, 0, 1, 0.5f, 5},   {ramp, 0, 1, 1.5f, 15}, {ramp, 0, 1, 2.5f, 20}, // flat last interval
        {ramp, 0, 1, 3, 30},     {ramp, 0, 1, 100, 30},  {ramp, 0, 1, -1, 0},
        {ramp, 0, 1, kNaN, 0},   {ramp, 0, 1, 1e30f, 30}, {ramp, 0, 1, -1e30f, 0},
        {{7, 8, 9, 10}, 100, 2, 101, 7.5f},
    };
    LinearArrayInterpolator1D linear;
    for (const auto& c : cases) {
        linear.prepareInput(samples(c.input), c.x0, c.dx);
        EXPECT_FLOAT_EQ(linear.interpolate(c.x), c.expected) << "x " << c.x;
    }
}

TEST(Interpolator, CubicValuesAndDerivatives)
{
    const std::vector<float> line = {0, 10, 20, 30, 40};
    const std::vector<float> square = {0, 1, 4, 9, 16};
    const std::vector<ValueCase> cases = {
        {line, 0, 1, 1.5f, 15},     {line, 0, 1, 3.5f, 35},     {line, 0, 1, 0, 0},
        {line, 0, 1, 4, 0},         {line, 0, 1, kNaN, 0},      {line, 0, 1, 1e30f, 0},
        {square, 0, 1, 1.5f, 2.25f}, {square, 0, 1, 2.5f, 6.25f}, // interior cubics follow the parabola
        {square, 0, 1, 0.5f, 0.5f},  {square, 0, 1, 3.5f, 12.5f}, // first and last intervals are lines
        {square, 10, 0.5f, 10.75f, 2.25f},
    };
    CubicArrayInterpolator1D cubic;
    for (const auto& c : cases) {
        cubic.prepareInput(samples(c.input), c.x0, c.dx);
        EXPECT_NEAR(cubic.interpolate(c.x), c.expected, 1e-5) << "x " << c.x;
    }

    cubic.prepareInput(samples(square), 0, 1);
    EXPECT_NEAR(cubic.derivative_1(1.5f), 3, 1e-5);
    EXPECT_NEAR(cubic.derivative_2(1.5f), 2, 1e-5);
    // Outside the domain: the end slopes, and no curvature.
    EXPECT_FLOAT_EQ(cubic.derivative_1(-1), 1);
    EXPECT_FLOAT_EQ(cubic.derivative_1(kNaN), 1);
    EXPECT_FLOAT_EQ(cubic.derivative_1(4), 7);
    EXPECT_FLOAT_EQ(cubic.derivative_2(0), 0);
    EXPECT_FLOAT_EQ(cubic.derivative_2(4), 0);
}

TEST(Interpolator, PreparationStepAndRejectedInput)
{
    LinearArrayInterpolator1D linear;
    linear.prepareInput(samples({1, 2, 3, 4}), 0, 0);
    EXPECT_FLOAT_EQ(linear.m_dx, 5e-6f);
    EXPECT_FLOAT_EQ(linear.m_dxInverse, 200000.0f);
    EXPECT_TRUE(linear.m_prepared);
    EXPECT_FLOAT_EQ(linear.m_indexLimit, 2.999f);

    struct Case {
        std::shared_ptr<Array_Float_1D> array;
        std::string report;
    };
    auto empty = Array_Float_1D::instance(10);
    empty->m_length = 0;
    const std::vector<Case> cases = {
        {nullptr, "array.get() == nullptr"},
        {empty, "input == 0"},
        {samples({1, 2, 3}), "len < 4"},
    };
    for (const auto& c : cases) {
        LinearArrayInterpolator1D li;
        CubicArrayInterpolator1D cu;
        li.prepareInput(samples({5, 6, 7, 8}), 0, 1); // a failed preparation undoes an earlier one
        cu.prepareInput(samples({5, 6, 7, 8}), 0, 1);
        const Captured out = capture([&] {
            li.prepareInput(c.array, 0, 1);
            cu.prepareInput(c.array, 0, 1);
        });
        EXPECT_EQ(out.messages(), std::vector<std::string>(2, c.report));
        EXPECT_FALSE(li.m_prepared);
        EXPECT_FALSE(cu.m_prepared);
        for (float x : {-1.0f, 0.0f, 1.5f, 2.0f, 10.0f}) {
            EXPECT_EQ(li.interpolate(x), 0);
            EXPECT_EQ(cu.interpolate(x), 0);
            EXPECT_EQ(cu.derivative_1(x), 0);
            EXPECT_EQ(cu.derivative_2(x), 0);
        }
    }
}

TEST(Interpolator, StatisticsReuseAndSampleChanges)
{
    CubicArrayInterpolator1D cubic;
    auto source = samples({2, -9, 6, 8});
    cubic.prepareInput(source, 0, 1);
    EXPECT_FLOAT_EQ(cubic.m_inputMax, 8);
    EXPECT_FLOAT_EQ(cubic.m_inputMin, -9);
    EXPECT_FLOAT_EQ(cubic.m_inputRange, 17);
    EXPECT_FLOAT_EQ(cubic.m_inputAbsMax, 9);

    // Same length: the sample copy and the coefficients are reused; the copy is independent.
    const float* input = cubic.m_input;
    const float* a = cubic.m_a;
    cubic.prepareInput(samples({2, 4, 6, 8}), 0, 1);
    EXPECT_EQ(cubic.m_input, input);
    EXPECT_EQ(cubic.m_a, a);
    source->m_data[0] = 1000;
    EXPECT_FLOAT_EQ(cubic.m_input[0], 2);

    cubic.divide(2);
    EXPECT_EQ(std::vector<float>(cubic.m_input, cubic.m_input + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(cubic.m_inputMax, 8);
    EXPECT_NEAR(cubic.interpolate(1.5f), 2.5f, 1e-6); // coefficients follow the samples
    cubic.divide(0);
    EXPECT_EQ(std::vector<float>(cubic.m_input, cubic.m_input + 4), (std::vector<float>{1, 2, 3, 4}));

    cubic.setInput(7);
    EXPECT_NEAR(cubic.interpolate(1.5f), 7, 1e-6);
    EXPECT_FLOAT_EQ(cubic.m_inputMin, -9 + 11); // statistics stay as prepared

    // Another length reallocates, and the coefficient arrays follow it.
    cubic.prepareInput(samples({0, 1, 4, 9, 16, 25}), 0, 1);
    EXPECT_EQ(cubic.m_length, 6);
    EXPECT_EQ(cubic.m_coefficientCount, 6);
    EXPECT_NEAR(cubic.interpolate(3.5f), 12.25f, 1e-5);

    cubic.free();
    EXPECT_EQ(cubic.m_coefficientCount, 0);
    EXPECT_EQ(cubic.m_a, nullptr);

    LinearArrayInterpolator1D fresh;
    fresh.divide(2);
    fresh.setInput(1);
    EXPECT_EQ(fresh.m_input, nullptr);
}

TEST(Interpolator, ResamplingOntoAnOutputArray)
{
    LinearArrayInterpolator1D linear;
    linear.prepareInput(samples({0, 10, 20, 30}), 0, 1);
    auto out = samples({-1, -1, -1, -1});
    linear.interpolate(out, 0.5f, 1);
    EXPECT_EQ(std::vector<float>(out->m_data, out->m_data + 4), (std::vector<float>{5, 15, 20, 30}));

    LinearArrayInterpolator1D unprepared;
    unprepared.interpolate(out, 0.5f, 1);
    EXPECT_EQ(std::vector<float>(out->m_data, out->m_data + 4), (std::vector<float>(4, 0)));
    unprepared.interpolate(nullptr, 0, 1); // nothing to fill
}

TEST(Interpolator, NonFiniteValuesReportedOncePerPreparation)
{
    const float inf = std::numeric_limits<float>::infinity();
    LinearArrayInterpolator1D linear;
    linear.prepareInput(samples({1, inf, -inf, 4, 5}), 0, 1);
    Captured out = capture([&] {
        for (int k = 0; k < 200; ++k) {
            linear.interpolate(0.5f);
            linear.interpolate(1.5f);
        }
    });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"isinf"});
    EXPECT_TRUE(std::isinf(linear.interpolate(0.5f)));
    EXPECT_TRUE(std::isnan(linear.interpolate(1.5f)));

    // A new preparation may report again.
    linear.prepareInput(samples({1, kNaN, 3, 4, 5}), 0, 1);
    out = capture([&] { linear.interpolate(0.5f); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"isnan"});
}

TEST(Interpolator, LinearExtremaSearch)
{
    LinearArrayInterpolator1D linear;
    linear.prepareInput(samples({1, 0, 1, 0, 1}), 0, 1);
    linear.computeExtrema(false);
    const std::vector<float> maxima = indices(linear.m_maxima);
    ASSERT_EQ(maxima.size(), 3u);
    EXPECT_FLOAT_EQ(maxima[0], 0.0001f);
    EXPECT_FLOAT_EQ(maxima[1], 3.999f);
    EXPECT_FLOAT_EQ(maxima[2], 2);
    EXPECT_EQ(indices(linear.m_minima), (std::vector<float>{1, 3}));
    for (const auto* list : {&linear.m_minima, &linear.m_maxima})
        for (const auto& e : *list)
            EXPECT_EQ(e->Derivative, 0);

    // The vertex of an asymmetric peak lies off the sample; a start minimum is at 0.001.
    linear.prepareInput(samples({0, 2, 3, 0}), 0, 1);
    linear.computeMinima(false);
    ASSERT_EQ(linear.m_minima.size(), 2u);
    EXPECT_FLOAT_EQ(linear.m_minima[0]->Index, 0.001f);
    ASSERT_EQ(linear.m_maxima.size(), 1u);
    // L 2, M 3, R 0: B = -1, C = -2, delta = -0.25, value 3 + 0.25 - 0.125.
    EXPECT_FLOAT_EQ(linear.m_maxima[0]->Index, 1.75f);
    EXPECT_FLOAT_EQ(linear.m_maxima[0]->Value, 3.125f);

    // Constant samples, and an unprepared interpolator, give empty lists.
    linear.prepareInput(samples({4, 4, 4, 4}), 0, 1);
    linear.computeExtrema(false);
    EXPECT_TRUE(linear.m_minima.empty());
    EXPECT_TRUE(linear.m_maxima.empty());
    LinearArrayInterpolator1D unprepared;
    unprepared.computeExtrema(false);
    EXPECT_TRUE(unprepared.m_maxima.empty());
}

TEST(Interpolator, CubicMinimaSearches)
{
    CubicArrayInterpolator1D cubic;
    cubic.prepareInput(samples({3, 1, 0, 1, 3}), 0, 1);
    cubic.computeMinima(false);
    ASSERT_EQ(cubic.m_minima.size(), 1u);
    EXPECT_FLOAT_EQ(cubic.m_minima[0]->Index, 2);
    EXPECT_FLOAT_EQ(cubic.m_minima[0]->Value, 0);
    EXPECT_EQ(cubic.m_minimumIndices, std::vector<float>{2});

    // Rising start and falling end are minima at 0 and at the index limit.
    cubic.prepareInput(samples({0, 4, 1, 2, 6, 5}), 0, 1);
    cubic.computeMinima(false);
    ASSERT_EQ(cubic.m_minimumIndices.size(), 3u);
    EXPECT_FLOAT_EQ(cubic.m_minimumIndices[0], 0);
    EXPECT_FLOAT_EQ(cubic.m_minimumIndices[1], 4.999f);
    // L 4, M 1, R 2: B = -1, C = 2, delta = 0.25, value 1 - 0.25 + 0.125.
    EXPECT_FLOAT_EQ(cubic.m_minimumIndices[2], 2.25f);
    EXPECT_FLOAT_EQ(cubic.m_minima[2]->Value, 0.875f);

    // The second form takes every upward-curved sample, candidate or not: sample 3 (1, 2, 6)
    // gives B = 2.5, C = 1.5 and the position 3 - 5/6.
    const std::vector<float> v2 = cubic.computeMinima_V2(false);
    EXPECT_EQ(v2, cubic.m_minimumIndices);
    ASSERT_EQ(v2.size(), 4u);
    EXPECT_FLOAT_EQ(v2[2], 2.25f);
    EXPECT_FLOAT_EQ(v2[3], 3.0f - 2.5f / 3.0f);
    EXPECT_FLOAT_EQ(cubic.m_minima[3]->Value, static_cast<float>(2 - 2.5 * 2.5 / 3 + 1.5 * 2.5 * 2.5 / 9));
    // Nearly straight stretches put the vertex far away: far before its sample it is clamped
    // to the start (samples 1 and 3 here, after the start minimum), far after it (5 or more
    // samples) it is dropped.
    cubic.prepareInput(samples({0, 5, 10.01f, 15, 20}), 0, 1);
    EXPECT_EQ(cubic.computeMinima_V2(false), (std::vector<float>{0, 0, 0}));
    EXPECT_NEAR(cubic.m_minima[1]->Value, 0, 1e-5);    // t = -1
    EXPECT_NEAR(cubic.m_minima[2]->Value, 0.06f, 1e-4); // t = -3
    cubic.prepareInput(samples({20, 15, 10.01f, 5, 0}), 0, 1);
    EXPECT_EQ(cubic.computeMinima_V2(false), (std::vector<float>{3.999f}));

    CubicArrayInterpolator1D unprepared;
    const Captured out = capture([&] {
        unprepared.computeMinima(false);
        EXPECT_TRUE(unprepared.computeMinima_V2(false).empty());
    });
    EXPECT_EQ(out.messages(), (std::vector<std::string>{"input not prep", "input not prep"}));
    EXPECT_TRUE(unprepared.m_minima.empty());
}

TEST(Interpolator, CubicExtremaFindsSineTurningPoints)
{
    // sin(k) sampled at the integers: the turning points lie at pi/2 + m*pi.
    const int n = 40;
    std::vector<float> values(n);
    for (int k = 0; k < n; ++k)
        values[k] = static_cast<float>(std::sin(k));
    CubicArrayInterpolator1D cubic;
    cubic.prepareInput(samples(values), 0, 1);
    Captured out = capture([&] { cubic.computeExtrema(false); });
    EXPECT_TRUE(out.out.empty());

    auto nearTurn = [](float index, bool maximum) {
        const double m = (index - M_PI / 2) / M_PI;
        const long k = std::lround(m);
        return std::fabs(m - k) * M_PI < 0.1 && ((k % 2 == 0) == maximum);
    };
    // Start and end first (sin rises at 0: a start minimum; sin(39) > sin(38): an end maximum),
    // then the interior ones in scan order, each near a turning point.
    // Maxima come from slope roots only: the one at 33 - 0.013 lies on no interval's root and
    // is missed, while the minimum at 11 - 0.0044, missed the same way, is found from the
    // parabola through the samples.
    ASSERT_EQ(cubic.m_minima.size(), 7u);
    ASSERT_EQ(cubic.m_maxima.size(), 6u);
    EXPECT_FLOAT_EQ(cubic.m_minima[0]->Index, 0.001f);
    EXPECT_FLOAT_EQ(cubic.m_maxima[0]->Index, 38.999f);
    EXPECT_NEAR(cubic.m_minima[2]->Index, 10.9959f, 1e-4);
    for (bool maximum : {false, true}) {
        const auto& list = maximum ? cubic.m_maxima : cubic.m_minima;
        for (size_t k = 1; k < list.size(); ++k) {
            EXPECT_TRUE(nearTurn(list[k]->Index, maximum)) << list[k]->Index;
            EXPECT_NEAR(list[k]->Value, maximum ? 1 : -1, 0.03);
            // Slope roots are flat; a vertex found from the samples is nearly so.
            EXPECT_NEAR(list[k]->Derivative, 0, 0.1);
            if (k > 1) {
                EXPECT_GT(list[k]->Index, list[k - 1]->Index);
            }
        }
    }

    // The verbose form prints three lines per interval.
    out = capture([&] { cubic.computeExtrema(true); });
    EXPECT_EQ(std::count(out.out.begin(), out.out.end(), '\n'), 3 * (n - 2));
    EXPECT_EQ(out.out.rfind("CAI::computeExtrema()  n 1 m_a[n] ", 0), 0u);

    out = capture([] { CubicArrayInterpolator1D::testExtrema(30); });
    EXPECT_NE(out.out.find("CubicArrayInterpolator1D::testExtrema minima:   e->Index  "), std::string::npos);
    EXPECT_NE(out.out.find("CubicArrayInterpolator1D::testExtrema actual m = 4.71239\n"), std::string::npos);
    EXPECT_TRUE(out.messages().empty());
}
