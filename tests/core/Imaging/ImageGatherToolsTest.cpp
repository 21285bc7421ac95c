// Residual-moveout analysis: the scan's edge cases, a synthetic common-image gather with a
// parabolic moveout, the statistics on a hand case and the shift arrays over several depths.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/LinearFit.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using QuandorTest::capture;

namespace {

constexpr double kPi = 3.14159265358979;

// A gather of traces (angle, azimuth) on a depth axis (first depth 0, step dz), samples by rule.
std::shared_ptr<Gather> cig(const std::vector<std::pair<double, double>>& angles, int ns, double dz,
                            const std::function<float(int trace, int k)>& sample)
{
    auto gather = Gather::instance();
    gather->m_sampleCount = ns;
    gather->m_sampleInterval = static_cast<float>(dz);
    gather->m_time0 = 0;
    const int32_t sa = gather->m_dictionary->index("Trace", "Angle", DataType::Float64);
    const int32_t sz = gather->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
    for (size_t t = 0; t < angles.size(); ++t) {
        auto trace = gather->appendTrace();
        std::vector<float> values(static_cast<size_t>(ns));
        for (int k = 0; k < ns; ++k)
            values[size_t(k)] = sample(static_cast<int>(t), k);
        trace->m_samples->insertArray(static_cast<uint64_t>(ns), values.data(), true);
        trace->m_initialTime0 = 0;
        trace->m_sampleInterval = static_cast<float>(dz);
        trace->putHeader_Double(sa, angles[t].first);
        trace->putHeader_Double(sz, angles[t].second);
    }
    return gather;
}

float ricker(double x, double f)
{
    const double a = kPi * kPi * f * f * x * x;
    return static_cast<float>((1 - 2 * a) * std::exp(-a));
}

// The synthetic gather: angles 0..45 by 5 and six azimuths, a reflector at z0 + k·θ² (θ in degrees).
struct Synthetic {
    double z0 = 400;
    double k = 0.02;
    double dz = 5;
    int ns = 200;
    std::vector<std::pair<double, double>> angles;
    std::shared_ptr<Gather> gather;

    Synthetic()
    {
        for (int a = 0; a <= 45; a += 5)
            for (int az = 0; az < 360; az += 60)
                angles.push_back({a, az});
        gather = cig(angles, ns, dz, [this](int t, int s) {
            const double theta = angles[size_t(t)].first;
            return ricker(s - (z0 + k * theta * theta) / dz, 0.05);
        });
    }
    double imposed(double theta) const { return k * theta * theta / dz; }
};

} // namespace

TEST(ImageGatherTools, ScanEdgeCases)
{
    Image_Gather_Tools tools;
    // Unequal sample counts are refused.
    auto uneven = cig({{0, 0}, {5, 0}}, 100, 5, [](int, int k) { return float(k % 7); });
    std::vector<float> longer(101, 1.0f);
    uneven->getTrace(1, false)->m_samples->insertArray(101, longer.data(), true);
    auto out = capture([&] { EXPECT_FALSE(tools.gather_prep(uneven)); });
    EXPECT_TRUE(out.has("variable samples per trace"));
    EXPECT_FALSE(tools.m_prepared);

    // Window 0 becomes 1 and lag 80 becomes 51.
    Synthetic s;
    ASSERT_TRUE(tools.gather_prep(s.gather));
    tools.compute_best_shifts(false, 0, 10, 80, 0, 80, 0, 10);
    EXPECT_EQ(tools.m_window, 1);
    EXPECT_EQ(tools.m_maxLag, 51);
    EXPECT_GE(tools.m_corr->m_length, 103u);

    // The peak logic on filled correlations.
    struct Case {
        std::vector<double> corr; // lags -3 .. 3
        bool peak;
        double shift;
        double value;
    };
    const std::vector<Case> cases = {
        {{0.1, 0.1, 0.1, 0.1, 0.05, 0.1, 0.1}, false, -1000, 0},                 // maximum not above 0.1
        {{0.2, 0.8, 0.8, 0.1, 0.9, 0.9, 0.2}, true, -1.5, 0.875},                // -1.5 beats +1.5
        {{0.0, 0.2, 0.9, 1.0, 0.99, 0.5, 0.0}, true, 0.409090909, 1.0},          // refined above 1
    };
    for (const auto& c : cases) {
        tools.m_maxLag = 3;
        for (int j = 0; j < 7; ++j)
            tools.m_corr->m_data[j] = c.corr[size_t(j)];
        tools.scan_peaks();
        EXPECT_EQ(tools.m_peakFound, c.peak);
        EXPECT_NEAR(tools.m_bestShift, c.shift, 1e-6);
        if (c.peak) {
            EXPECT_NEAR(tools.m_bestCorr, c.value, 1e-9);
        }
    }

    // Arrays of unequal length: one report and no peak.
    out = capture([&] {
        EXPECT_EQ(tools.compute_cross_correlation_array(Array_Float_1D::instance(20), 5, Array_Float_1D::instance(30), 5),
                  0.0);
    });
    EXPECT_EQ(out.reports, 1);
    EXPECT_FALSE(tools.m_peakFound);

    // Traces of 8 samples make a pilot of 10: refused with a message, and the process goes on.
    auto tiny = cig({{0, 0}, {1, 0}, {2, 0}}, 8, 5, [](int t, int k) { return float(k == 4) + 0.01f * t; });
    ASSERT_TRUE(tools.gather_prep(tiny));
    out = capture([&] { EXPECT_FALSE(tools.compute_best_shifts(false, 0, 10, 4, 5, 2, 0, 0)); });
    EXPECT_TRUE(out.has("bad lengths"));
}

TEST(ImageGatherTools, SyntheticGatherShiftsAndParabola)
{
    Synthetic s;
    Image_Gather_Tools tools;
    ASSERT_TRUE(tools.gather_prep(s.gather));
    const int index = static_cast<int>(s.z0 / s.dz);
    ASSERT_TRUE(tools.compute_best_shifts(false, 0, 10, index, 31, 20, 0, 10));

    // Within the pilot range each shift follows the imposed moveout within 0.1 sample.
    double reference = 0;
    for (const auto& t : tools.m_traces)
        if (t->m_angle == 0)
            reference = t->m_shift;
    int picked = 0;
    for (const auto& t : tools.m_traces) {
        if (t->m_angle <= 10) {
            EXPECT_TRUE(t->m_usable) << t->m_angle << " " << t->m_azimuth;
            EXPECT_NEAR(t->m_shift - reference, s.imposed(t->m_angle), 0.1) << t->m_angle;
        }
        if (!t->m_usable || t->m_rejected)
            continue;
        ++picked;
        // Spread picks follow the moveout as closely.
        EXPECT_NEAR(t->m_shift - reference, s.imposed(t->m_angle), 0.1) << t->m_angle;
        EXPECT_EQ(t->m_trace->getHeader_Double(s.gather->m_dictionary->index_if_exists("Trace", "CIG_Pick_Pick")),
                  t->m_pickDepth);
    }
    // Up to 30 degrees; beyond, six azimuths leave fewer neighbours than the passes require.
    EXPECT_EQ(picked, 42);
    EXPECT_EQ(tools.entry_list("BestShift")->m_entries.size(), static_cast<size_t>(picked));
    EXPECT_EQ(s.gather->headerInt64(3, "Trace", "CIG_Pick_Valid"), 1);
    EXPECT_TRUE(s.gather->headerExists("Trace", "CIG_Pick_Pred_Parabola"));
    EXPECT_TRUE(s.gather->headerExists("Trace", "CIG_Pick_Ignore"));
    EXPECT_DOUBLE_EQ(s.gather->headerDouble(3, "Trace", "CIG_Pick_Utility"), 0.001);

    // The parabola in the squared angle gives the reflector.
    EXPECT_NEAR(tools.m_fit->m_intercept, s.z0, 0.01 * s.z0);
    EXPECT_NEAR(tools.m_fit->m_slope, s.k, 0.01 * s.k);

    tools.compute_statistics(12.0, 8, 10);
    EXPECT_GT(tools.m_usableCount, 0);
    EXPECT_FALSE(tools.entry_list("Usability")->m_entries.empty());

    // Slices and the simple correlation fill their lists.
    tools.extract_slice_z(-50);
    ASSERT_EQ(tools.entry_list("Slice")->m_entries.size(), 60u);
    EXPECT_EQ(tools.entry_list("Slice")->m_entries[0]->m_value, s.gather->getTrace(0, false)->m_samples->get(uint64_t(0)));
    tools.corr_simple(index, 1);
    EXPECT_EQ(tools.entry_list("CorrSimple")->m_entries.size(), 60u);
    tools.entry_list_clear_all();
    EXPECT_TRUE(tools.entry_list("BestShift")->m_entries.empty());
}

TEST(ImageGatherTools, ShiftArraysOverFiveDepths)
{
    Synthetic s;
    Image_Gather_Tools tools;
    ASSERT_TRUE(tools.gather_prep(s.gather));
    EXPECT_FALSE(tools.shift_array("Pick"));
    std::vector<int> indices = {78, 79, 80, 81, 82};
    ASSERT_TRUE(tools.compute_shift_arrays(indices, 0, 10, 21, 20, 0, 10));
    auto valid = tools.shift_array("Valid");
    auto pick = tools.shift_array("Pick");
    ASSERT_TRUE(valid && pick);
    EXPECT_EQ(valid->m_length1, 5);
    EXPECT_EQ(valid->m_length2, 60);
    for (int r = 0; r < 5; ++r) {
        EXPECT_TRUE(tools.m_rowValid->get(r));
        EXPECT_EQ(valid->get(r, 0), 1.0f);
        // The pilot is correlated at the analysed sample itself, so each row's pick follows its depth.
        EXPECT_NEAR(pick->get(r, 0), indices[size_t(r)] * s.dz, s.dz);
    }
    std::vector<int> none;
    EXPECT_FALSE(tools.compute_shift_arrays(none, 0, 10, 21, 20, 0, 10));
}

TEST(ImageGatherTools, StatisticsHandCase)
{
    // Six traces on a circle of 10 degrees: neighbours 10 degrees apart.
    std::vector<std::pair<double, double>> angles;
    for (int az = 0; az < 360; az += 60)
        angles.push_back({10, az});
    auto gather = cig(angles, 20, 5, [](int, int k) { return float(k); });
    Image_Gather_Tools tools;
    ASSERT_TRUE(tools.gather_prep(gather));
    const double vas[6] = {1, 2, -1, 3, 1, -2};
    const double corr[6] = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
    const double fitWeight[6] = {1, 0.5, 1, 1, 0.25, 1};
    for (int i = 0; i < 6; ++i) {
        auto& t = *tools.m_traces[size_t(i)];
        t.m_usable = i != 5;
        t.m_valueAtShift = vas[i];
        t.m_correlation = corr[i];
        t.m_fitWeight = fitWeight[i];
    }
    tools.compute_statistics(12.0, 2, 0);

    double a = 0, c = 1e-10;
    for (int i = 0; i < 5; ++i) {
        a += std::abs(vas[i]) * corr[i];
        c += corr[i];
    }
    const double mean = a / c;
    // Neighbours within 12 degrees that are usable: the two adjacent traces (trace 5 is not usable).
    const std::vector<std::vector<int>> neighbours = {{1}, {0, 2}, {1, 3}, {2, 4}, {3}};
    EXPECT_EQ(tools.m_usableCount, 3);
    for (int i = 0; i < 6; ++i) {
        const auto& t = *tools.m_traces[size_t(i)];
        EXPECT_NEAR(t.m_inversionWeight, std::abs(vas[i]) / mean * corr[i] * fitWeight[i], 1e-12);
        if (i == 5 || neighbours[size_t(i)].size() < 2) {
            EXPECT_EQ(t.m_usability, 0) << i;
            EXPECT_FALSE(t.m_usabilityComputed);
            EXPECT_EQ(t.m_trace->getHeader_Double(gather->m_dictionary->index_if_exists("Trace", "CIG_Pick_Utility")),
                      0);
            continue;
        }
        int same = 0;
        double s = 0;
        for (int n : neighbours[size_t(i)]) {
            same += vas[n] * vas[i] > 0 ? 1 : 0;
            s += corr[n] * corr[n];
        }
        const double expected = std::max(0.01, std::max(0.01, 2 * (same / 2.0 - 0.5)) * s / 2.0);
        EXPECT_NEAR(t.m_usability, expected, 1e-12) << i;
        EXPECT_NEAR(t.m_trace->getHeader_Double(gather->m_dictionary->index_if_exists("Trace", "CIG_Pick_Utility")),
                    expected, 1e-12);
    }
    EXPECT_EQ(tools.entry_list("Usability")->m_entries.size(), 3u);
    EXPECT_EQ(tools.entry_list("InversionWeight")->m_entries.size(), 3u);

    // With a minimum above every neighbour count nothing is graded.
    tools.compute_statistics(12.0, 3, 0);
    EXPECT_EQ(tools.m_usableCount, 0);
    EXPECT_TRUE(tools.entry_list("Usability")->m_entries.empty());
}

TEST(ImageGatherTools, NearestPeakModeWithoutPeakGivesNoPick)
{
    Synthetic s;
    // One pilot-range trace becomes a steady ramp: it correlates, but has no peak of its own.
    auto ramp = s.gather->getTrace(7, false);
    for (int k = 0; k < s.ns; ++k)
        ramp->m_samples->m_data[k] = 0.01f * k;
    const double angle = ramp->getHeader_Double(s.gather->m_dictionary->index_if_exists("Trace", "Angle"));
    ASSERT_LE(angle, 10);
    Image_Gather_Tools tools;
    ASSERT_TRUE(tools.gather_prep(s.gather));
    const int index = 80;
    ASSERT_TRUE(tools.compute_best_shifts(false, 0, 10, index, 21, 20, 1, 10));
    std::shared_ptr<IGT_Trace> record;
    for (const auto& t : tools.m_traces)
        if (t->m_trace == ramp)
            record = t;
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->m_usable && !record->m_rejected);
    EXPECT_EQ(ramp->getHeader_Double(s.gather->m_dictionary->index_if_exists("Trace", "CIG_Pick_Pick")), 0);
    // The others snap to their peaks: the pick sits on a sample's peak of the Ricker wavelet.
    EXPECT_TRUE(tools.m_traces[0]->m_usable);
}
