/*
 * Checks a single AnisotropyNode: 90 azimuth bins of two degrees that gather weighted values, and
 * the search that fits a magnitude and a fast direction to them. Bins are filled directly through
 * fill, or through a one-node layer where the folding of azimuths is the subject. The order is
 * fill, merge if needed, then update_finish; that call replaces the sums of the fitted bins with
 * normalised averages, so update_prep must empty the bins before new values go in.
 */
#include "Refraction/AnisotropyNode.h"
#include "Refraction/AnisotropyNode_Layer.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include "AnisotropyPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

using AnisotropyPattern::kPi;

namespace {

// Files a value straight into bin k, as an owner's binning does.
void fill(AnisotropyNode& node, int32_t k, double value, double weight)
{
    // The sum holds value times weight, so the bin's average is sum over weight: 1.03 filed with
    // weights 1 and 3 gives 4.12 / 4. Repeated calls for the same bin accumulate.
    node.m_binSums->data()[k] += value * weight;
    node.m_binWeights->data()[k] += weight;
    node.m_binUsed->put(k, true);
}

// Bins 0, 3, ..., 87 of weight 2 holding scale · (1 + 0.04 · cos 2(a − 30°)).
void fillCosine(AnisotropyNode& node, double scale, int32_t first = 0, int32_t step = 3)
{
    for (int32_t k = first; k < 90; k += step)
        fill(node, k, AnisotropyPattern::cosineValue(k * kPi / 90.0, scale), 2.0);
}

TEST(AnisotropyNode, StartsEmptyAndUnsolved)
{
    AnisotropyNode node;
    for (int32_t k = 0; k < 90; ++k) {
        EXPECT_EQ(node.m_binSums->get(k), 0.0);
        EXPECT_EQ(node.m_binWeights->get(k), 0.0);
        EXPECT_FALSE(node.m_binUsed->get(k));
    }
    EXPECT_FALSE(node.m_solved);
    EXPECT_EQ(node.m_magnitude, 0.0f);
    EXPECT_EQ(node.m_azimuth, 0.0f);
}

TEST(AnisotropyNode, TooLittleCoverageStaysUnsolved)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, double>> bins; // bin, weight
    };
    const std::vector<Case> cases = {
        {"one bin, one observation", {{10, 1.0}}},
        {"one bin, many observations", {{10, 1.0}, {10, 3.0}, {10, 7.0}, {10, 0.5}}},
        {"weights 0.2 and 5", {{4, 0.2}, {50, 5.0}}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnisotropyNode node;
        // A previous fit must not survive an unsolved one.
        fillCosine(node, 1.0);
        node.update_finish(10.0);
        ASSERT_TRUE(node.m_solved);
        // update_prep clears the solved flag but leaves the magnitude and total weight of the last
        // fit, so the zeros expected below have to come from the second update_finish.
        node.update_prep();
        for (const auto& [k, w] : c.bins)
            fill(node, k, 1.03, w);
        node.update_finish(10.0);
        EXPECT_FALSE(node.m_solved);
        EXPECT_TRUE(node.m_usedBins.empty());
        EXPECT_EQ(node.m_coverage, 0.0);
        EXPECT_EQ(node.m_magnitude, 0.0f);
        EXPECT_EQ(node.m_azimuth, 0.0f);
        EXPECT_EQ(node.m_totalWeight, 0.0);
    }
}

TEST(AnisotropyNode, FitsGridSearchCandidates)
{
    struct Case {
        const char* name;
        double scale;
        double maximum;
        // Index of the expected magnitude among the 30 candidates, which run from 0 to the maximum
        // in steps of maximum / 29. For 4 % and a maximum of 20, 4 · 29 / 20 = 5.8, so step 6.
        int32_t magnitudeStep;
    };
    // The nearest candidates to 4 and 6 percent; the scaled case shows the bins are shifted to a
    // mean of 1, not divided by the mean.
    const std::vector<Case> cases = {
        {"4 percent", 1.0, 10.0, 12},
        {"values times 1.5", 1.5, 10.0, 17},
        {"maximum 20", 1.0, 20.0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnisotropyNode node;
        fillCosine(node, c.scale);
        node.update_finish(c.maximum);
        ASSERT_TRUE(node.m_solved);
        EXPECT_EQ(node.m_azimuth, static_cast<float>(15 * kPi / 90.0));
        EXPECT_EQ(node.m_magnitude, static_cast<float>(c.magnitudeStep * c.maximum / 29.0));
        // Coverage is the square of the share of bins taken: 30 of 90 gives 1/9, not 1/3.
        EXPECT_DOUBLE_EQ(node.m_coverage, (30.0 / 90.0) * (30.0 / 90.0));
        // Thirty bins of weight 2.
        EXPECT_DOUBLE_EQ(node.m_totalWeight, 60.0);
        ASSERT_EQ(node.m_usedBins.size(), 30u);
        EXPECT_EQ(node.m_usedBins.front(), 0);
        EXPECT_EQ(node.m_usedBins.back(), 87);
        // The fitted bins now hold their normalised averages.
        for (int32_t k = 0; k < 90; k += 3)
            EXPECT_NEAR(node.m_binSums->get(k),
                1.0 + 0.04 * c.scale * std::cos(2.0 * (k * kPi / 90.0 - 15.0 * kPi / 90.0)), 1e-6);
    }
}

// Every bin filled with 1 + m/100 · cos 2(a − φ) for a candidate of the search (φ = i · 2°,
// m = j · maximum / 29): the cosine over the full circle of bins averages to nothing, so the bins
// are left as they are and the fit is that candidate, whichever the direction and the maximum.
TEST(AnisotropyNode, RecoversAnExactCandidate)
{
    struct Case {
        int32_t i;
        int32_t j;
        double maximum;
    };
    // The rows take in the first and last direction (0 and 89) and the smallest nonzero and
    // largest magnitude step (1 and 29). As an example, {44, 15, 4} expects 88 degrees and 15 · 4
    // / 29 = 2.07 %.
    for (const Case& c : std::vector<Case>{{0, 29, 10}, {1, 1, 10}, {44, 15, 4}, {45, 29, 31}, {60, 3, 13},
                                           {89, 7, 25}}) {
        SCOPED_TRACE(std::to_string(c.i) + " " + std::to_string(c.j) + " " + std::to_string(c.maximum));
        const double phi = c.i * kPi / 90.0;
        const double m = c.j * c.maximum / 29.0;
        AnisotropyNode node;
        for (int32_t k = 0; k < 90; ++k)
            fill(node, k, 1.0 + 0.01 * m * std::cos(2.0 * (k * kPi / 90.0 - phi)), 1.0);
        node.update_finish(c.maximum);
        ASSERT_TRUE(node.m_solved);
        // Compared exactly: the result must be the candidate itself rounded to float, not a value
        // near it.
        EXPECT_EQ(node.m_azimuth, static_cast<float>(phi));
        EXPECT_EQ(node.m_magnitude, static_cast<float>(m));
    }
}

// Equal averages all become 1 after the shift to a mean of 1. Magnitude 0 fits them exactly in
// whichever direction, so the tie is settled by search order and the first direction, 0, is kept.
TEST(AnisotropyNode, EqualAveragesGiveTheFirstCandidate)
{
    AnisotropyNode node;
    for (int32_t k : {5, 20, 41, 77})
        fill(node, k, 1.2, 1.5);
    // Values left over from elsewhere, so that the zeros below are shown to be written by the fit.
    node.m_magnitude = 3.0f;
    node.m_azimuth = 1.0f;
    node.update_finish(10.0);
    ASSERT_TRUE(node.m_solved);
    EXPECT_EQ(node.m_magnitude, 0.0f);
    EXPECT_EQ(node.m_azimuth, 0.0f);
}

TEST(AnisotropyNode, CoverageAndUsedBinsFollowTheBinsTaken)
{
    AnisotropyNode node;
    fillCosine(node, 1.0, 0, 2);
    // A flagged bin at the weight limit is not taken.
    fill(node, 1, 1.0, 0.2);
    node.update_finish(10.0);
    ASSERT_TRUE(node.m_solved);
    EXPECT_EQ(node.m_usedBins.size(), 45u);
    // Every second bin makes 45 of 90, and the half squared is 0.25; bin 1 would have raised it.
    EXPECT_DOUBLE_EQ(node.m_coverage, 0.25);
    // The used bins are listed in rising order without repeats.
    for (size_t b = 1; b < node.m_usedBins.size(); ++b)
        EXPECT_LT(node.m_usedBins[b - 1], node.m_usedBins[b]);
}

// Merging adds sums and weights bin by bin and joins the used flags. Bins 0..29 come from the
// first half, 60..89 from the second, and 30..59 from both with half the weight each, so the
// result must match the node that was fed everything.
TEST(AnisotropyNode, MergedHalvesEqualOneNodeFedEverything)
{
    AnisotropyNode whole;
    AnisotropyNode first;
    auto second = std::make_shared<AnisotropyNode>();
    for (int32_t k = 0; k < 90; ++k) {
        const double v = 1.0 + 0.03 * std::cos(2.0 * (k * kPi / 90.0 - 0.7)) + 0.001 * (k % 7);
        // Weights run from 0.5 to 0.9, so even a halved one, at least 0.25, stays above the limit
        // of 0.2.
        const double w = 0.5 + 0.1 * (k % 5);
        fill(whole, k, v, w);
        // Bins 30..59 get observations from both halves.
        if (k < 60)
            fill(first, k, v, k < 30 ? w : w / 2);
        if (k >= 30)
            fill(*second, k, v, k < 60 ? w / 2 : w);
    }
    first.add_other_node(second);
    first.add_other_node(nullptr);
    for (int32_t k = 0; k < 90; ++k) {
        EXPECT_DOUBLE_EQ(first.m_binSums->get(k), whole.m_binSums->get(k)) << k;
        EXPECT_DOUBLE_EQ(first.m_binWeights->get(k), whole.m_binWeights->get(k)) << k;
        EXPECT_TRUE(first.m_binUsed->get(k));
    }
    // The fit comes after the comparison of the bins because it overwrites their sums.
    first.update_finish(10.0);
    whole.update_finish(10.0);
    EXPECT_EQ(first.m_solved, whole.m_solved);
    EXPECT_EQ(first.m_magnitude, whole.m_magnitude);
    EXPECT_EQ(first.m_azimuth, whole.m_azimuth);
    EXPECT_DOUBLE_EQ(first.m_totalWeight, whole.m_totalWeight);
    EXPECT_EQ(first.m_usedBins, whole.m_usedBins);
}

// update_prep readies a node for another round: bins, solved flag and coverage are reset, while
// lattice place, velocity, path length, magnitude and total weight stay.
TEST(AnisotropyNode, PrepEmptiesBinsAndKeepsPlaceAndLastFit)
{
    AnisotropyNode node;
    node.m_i = 4;
    node.m_j = -2;
    node.m_x = 200.0;
    node.m_y = -100.0;
    node.m_velocity = 2400.0f;
    node.m_pathLength = 37.0;
    fillCosine(node, 1.0);
    node.update_finish(10.0);
    const float magnitude = node.m_magnitude;
    node.update_prep();
    EXPECT_FALSE(node.m_solved);
    EXPECT_EQ(node.m_coverage, 0.0);
    for (int32_t k = 0; k < 90; ++k) {
        EXPECT_EQ(node.m_binSums->get(k), 0.0);
        EXPECT_EQ(node.m_binWeights->get(k), 0.0);
        EXPECT_FALSE(node.m_binUsed->get(k));
    }
    EXPECT_EQ(node.m_i, 4);
    EXPECT_EQ(node.m_j, -2);
    EXPECT_EQ(node.m_x, 200.0);
    EXPECT_EQ(node.m_y, -100.0);
    EXPECT_EQ(node.m_velocity, 2400.0f);
    EXPECT_EQ(node.m_pathLength, 37.0);
    EXPECT_EQ(node.m_magnitude, magnitude);
    EXPECT_DOUBLE_EQ(node.m_totalWeight, 60.0);
}

// The isotropic time is path over velocity times 1000: 100 / 2000 · 1000 = 50. The anisotropic one
// divides that by 1 + magnitude / 100 · cos 2(azimuth - fast direction), which is 1.05 along the
// fast direction and 0.95 across it.
TEST(AnisotropyNode, TimesAlongAndAcrossTheFastDirection)
{
    AnisotropyNode node;
    node.m_pathLength = 100.0;
    node.m_velocity = 2000.0f;
    node.m_magnitude = 5.0f;
    node.m_azimuth = 0.3f;
    node.compute_times(0.3f);
    EXPECT_DOUBLE_EQ(node.m_timeIsotropic, 50.0);
    EXPECT_NEAR(node.m_timeAnisotropic, 50.0 / 1.05, 1e-9);
    node.compute_times(0.3f + kPi / 2);
    EXPECT_NEAR(node.m_timeAnisotropic, 50.0 / 0.95, 1e-6);
    // Azimuths a half turn apart are the same direction.
    node.compute_times(0.3f + kPi);
    EXPECT_NEAR(node.m_timeAnisotropic, 50.0 / 1.05, 1e-6);

    // Zero velocity gives no time. Both results take the finite NoTime value, replacing the
    // earlier times, instead of an infinity that would spread through later sums.
    node.m_velocity = 0.0f;
    node.compute_times(0.3);
    EXPECT_EQ(node.m_timeIsotropic, AnisotropyNode::NoTime);
    EXPECT_EQ(node.m_timeAnisotropic, AnisotropyNode::NoTime);
    EXPECT_TRUE(std::isfinite(node.m_timeAnisotropic));
}

// An azimuth is folded into a half turn and rounded to the nearest two degrees. Rounding can give
// 90, one past the end, as for -0.01: folded it is 3.1316, or 89.7 bins, and 90.2 after adding
// 0.5. Such values are held at bin 89, not wrapped to 0.
TEST(AnisotropyNode, ObservationsFoldIntoTwoDegreeBins)
{
    struct Case {
        double azimuth;
        int32_t bin;
    };
    // 0.1 · 90 / 3.1415926 + 0.5 = 3.36; 3.14159 lies just below the folding constant.
    const std::vector<Case> cases = {
        {0.1, 3}, {0.1 + kPi, 3}, {0.1 - kPi, 3}, {0.1 + 4 * kPi, 3}, {3.14159, 89}, {kPi, 89},
        {0.0, 0}, {-0.01, 89}, {1.0 * kPi / 180.0, 1}, {0.99 * kPi / 180.0, 0}, {kPi / 2, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.azimuth);
        // A fresh layer for each azimuth, so the one bin in use can only come from this
        // observation.
        AnisotropyNode_Layer layer(nullptr, 0, 50.0);
        layer.update_add_pass_1(0.0, 0.0, c.azimuth, 1.02, 0.5);
        auto node = layer.node_index(0, 0);
        ASSERT_EQ(layer.m_nodes.size(), 1u);
        for (int32_t k = 0; k < 90; ++k) {
            EXPECT_EQ(node->m_binUsed->get(k), k == c.bin) << k;
            EXPECT_DOUBLE_EQ(node->m_binWeights->get(k), k == c.bin ? 0.5 : 0.0) << k;
            EXPECT_DOUBLE_EQ(node->m_binSums->get(k), k == c.bin ? 0.51 : 0.0) << k;
        }
    }
}

// Weights of zero and below count as 0.01, so both observations are kept: 0.01 + 0.01 = 0.02 of
// weight and 2 · 0.02 = 0.04 in the sum.
TEST(AnisotropyNode, ObservationWeightsAreRaisedToOneHundredth)
{
    AnisotropyNode_Layer layer(nullptr, 0, 50.0);
    layer.update_add_pass_1(0.0, 0.0, 0.1, 2.0, 0.0);
    layer.update_add_pass_1(0.0, 0.0, 0.1, 2.0, -5.0);
    // Azimuths without a direction are dropped rather than filed or folded for ever.
    layer.update_add_pass_1(0.0, 0.0, std::nan(""), 2.0, 1.0);
    layer.update_add_pass_1(0.0, 0.0, INFINITY, 2.0, 1.0);
    auto node = layer.node_index(0, 0);
    // The total over all bins shows that the two dropped azimuths were not filed elsewhere; either
    // would have added a weight of 1.
    double total = 0.0;
    for (int32_t k = 0; k < 90; ++k)
        total += node->m_binWeights->get(k);
    EXPECT_DOUBLE_EQ(total, 0.02);
    EXPECT_DOUBLE_EQ(node->m_binWeights->get(3), 0.02);
    EXPECT_DOUBLE_EQ(node->m_binSums->get(3), 0.04);
    EXPECT_TRUE(node->m_binUsed->get(3));
}

} // namespace
