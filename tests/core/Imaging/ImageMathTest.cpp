// The tomography statistics accumulator: the sample threshold, a flat reflector seen at many
// angles, degenerate inputs and reuse.

#include "Imaging/Image_Math.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;

namespace {

// Adds n samples at one depth and one slowness of 1/2000. With angles on they are 0.01, 0.02 and
// so on, otherwise all 0.
void fill(Image_Math& m, int n, double depth, bool angles, double weight)
{
    for (int i = 0; i < n; ++i)
        m.add(angles ? 0.01 * (i + 1) : 0.0, depth, weight, 1.0 / 2000.0, 7.0);
}

} // namespace

TEST(ImageMath, ThresholdFlatReflectorAndDegenerateInputs)
{
    // The threshold is 40 samples: 39 are refused here and 40 accepted below. The 123 set
    // beforehand shows that a refused compute leaves earlier results as they were.
    Image_Math few;
    fill(few, 39, 500, true, 1.0);
    few.m_predictedDepth = 123;
    EXPECT_FALSE(few.compute());
    EXPECT_EQ(few.m_pairCount, 0);
    EXPECT_EQ(few.m_predictedDepth, 123);

    Image_Math m;
    fill(m, 40, 500, true, 0.8);
    ASSERT_TRUE(m.compute());
    EXPECT_GT(m.m_pairCount, 0);
    EXPECT_NEAR(m.m_predictedDepth, 500, 1e-6);
    EXPECT_NEAR(m.m_ratio, 1.0, 1e-9);
    EXPECT_NEAR(m.m_weightMean, 0.8, 1e-9);
    // This mean divides by the count plus one, 25.6 / 41 = 0.624, while the plain weight mean
    // above is exact to 1e-9.
    EXPECT_NEAR(m.m_weightSquaredMean, 40 * 0.64 / 41, 1e-12);
    EXPECT_NEAR(1.0 / m.m_slownessMean, 2000, 1e-3);
    // The divisor is the pair count plus 0.01, so the mean lies slightly under 500: with 100 pairs
    // it would be 50000 / 100.01 = 499.95.
    EXPECT_NEAR(m.m_pickMean, 500 * m.m_pairCount / (m.m_pairCount + 0.01), 1e-9);

    // Enough samples, but with a single angle no two of them form a pair, so there is nothing to
    // solve from.
    Image_Math flat;
    fill(flat, 40, 500, false, 1.0);
    EXPECT_FALSE(flat.compute());
    EXPECT_EQ(flat.m_pairCount, 0);
    EXPECT_EQ(flat.m_predictedDepth, 0);

    Image_Math weightless;
    fill(weightless, 40, 500, true, 0.0);
    EXPECT_FALSE(weightless.compute());

    // Past the initial length the lists grow.
    Image_Math many;
    fill(many, 5600, 300, true, 1.0);
    EXPECT_EQ(many.m_count, 5600);
    // Index 5599 is the last one added, so growth must keep the order and lose nothing at the end.
    EXPECT_EQ(many.m_pick->get(5599), 300);
}

TEST(ImageMath, ReuseEqualsNewAccumulator)
{
    Image_Math reused;
    fill(reused, 60, 800, true, 0.3);
    reused.compute();
    // Setting the two counters to zero is the whole reset. The old lists and results stay in the
    // object, and must not leak into the next compute.
    reused.m_count = 0;
    reused.m_pairCount = 0;
    for (int i = 0; i < 50; ++i)
        reused.add(0.02 * i + 0.05, 400 + 3 * std::sin(i), 0.5 + 0.01 * i, 0.001 * (1 + 0.01 * i), 1);
    Image_Math fresh;
    for (int i = 0; i < 50; ++i)
        fresh.add(0.02 * i + 0.05, 400 + 3 * std::sin(i), 0.5 + 0.01 * i, 0.001 * (1 + 0.01 * i), 1);
    EXPECT_EQ(reused.compute(), fresh.compute());
    // Compared exactly, without a tolerance: the same samples in the same order must give the same
    // bits.
    EXPECT_EQ(reused.m_predictedDepth, fresh.m_predictedDepth);
    EXPECT_EQ(reused.m_ratio, fresh.m_ratio);
    EXPECT_EQ(reused.m_pairCount, fresh.m_pairCount);
    EXPECT_EQ(reused.m_depthDifference, fresh.m_depthDifference);
    EXPECT_EQ(reused.m_weightSquaredMean, fresh.m_weightSquaredMean);
}
