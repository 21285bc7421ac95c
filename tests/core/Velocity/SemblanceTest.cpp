// Semblance of moved-out gathers, checked by hand-made rows and on a synthetic CMP gather.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Velocity/Moveout_Array.h"
#include "Velocity/Semblance.h"

#include "Capture.h"
#include "ThreadOverride.h"
#include "VelocityFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A moveout array whose output rows are set directly.
std::shared_ptr<Moveout_Array> rows(int n, const std::vector<std::vector<float>>& values, const std::vector<int>& mutes)
{
    auto a = std::make_shared<Moveout_Array>(0, 4, n);
    // Room for the rows has to be made before the loop writes into the arrays directly.
    a->output_ConfirmSize(static_cast<int>(values.size()));
    for (size_t r = 0; r < values.size(); ++r) {
        for (int j = 0; j < n; ++j)
            a->m_outputTraces->m_data[r][j] = values[r][static_cast<size_t>(j)];
        // An empty mute list means that the traces are live from sample 0.
        a->m_outputMute->put(static_cast<int>(r), mutes.empty() ? 0 : mutes[r]);
    }
    return a;
}

// The semblance (coherent over total energy) in double precision from the rows and mute indices.
std::vector<double> reference(Moveout_Array& a, int n, int window)
{
    const int h = Semblance::normalisedWindow(window) / 2;
    std::vector<double> s(n), s2(n), fold(n), out(n);
    // The mute sample itself counts as live, and a negative index is treated as 0.
    for (int r = 0; r < a.m_outputCount; ++r)
        for (int j = std::max(0, a.m_outputMute->get(r)); j < n; ++j) {
            const double v = a.m_outputTraces->m_data[r][j];
            s[j] += v;
            s2[j] += v * v;
            fold[j] += 1;
        }
    for (int j = 0; j < n; ++j) {
        double num = 0, den = 0;
        // The window reaches one sample further than h on both sides, so a length of 11 covers 13
        // samples, fewer at the ends of the trace.
        for (int k = std::max(j - h - 1, 0); k <= std::min(j + h + 1, n - 1); ++k)
            if (fold[k] > 0.5) {
                num += s[k] * s[k];
                den += s2[k];
            }
        // The fold limit applies to the centre sample j, while neighbours in the window need just
        // one live trace. Ten identical traces of value a give (10a)² / (10a²) = 10.
        out[j] = fold[j] >= 10 && den > 1e-10 ? num / den : 0;
    }
    return out;
}

} // namespace

TEST(Semblance, WindowLengthsAndBounds)
{
    // Even lengths go up to the next odd one and the result is held between 3 and 101, so 100
    // becomes 101 and 500 does too.
    const std::vector<std::pair<int, int>> windows = {{0, 3}, {3, 3}, {4, 5}, {11, 11}, {100, 101}, {500, 101}};
    for (auto [given, used] : windows)
        EXPECT_EQ(Semblance::normalisedWindow(given), used) << given;

    // w = 11 at sample 20 spans 14 … 26: one non-zero sample at 27 or 13 stays outside.
    const int n = 60;
    // Ten traces just meet the fold limit. A spike inside the window gives 10² / 10 = 10; outside
    // it the energy is 0 and the result is 0.
    for (int spike : {13, 14, 26, 27}) {
        std::vector<std::vector<float>> v(10, std::vector<float>(n, 0.0f));
        for (auto& row : v)
            row[static_cast<size_t>(spike)] = 1.0f;
        Semblance s(0, 4, n);
        auto out = s.compute(rows(n, v, {}), 11);
        EXPECT_EQ(out->m_data[20], (spike >= 14 && spike <= 26) ? 10.0f : 0.0f) << spike;
    }
    // At sample 0 the window covers 0 … 6.
    std::vector<std::vector<float>> v(10, std::vector<float>(n, 0.0f));
    for (auto& row : v)
        row[6] = 1.0f;
    Semblance s(0, 4, n);
    EXPECT_EQ(s.compute(rows(n, v, {}), 11)->m_data[0], 10.0f);
}

TEST(Semblance, FoldRulesAndMissingInput)
{
    const int n = 40;
    std::vector<float> same(n);
    for (int j = 0; j < n; ++j)
        same[static_cast<size_t>(j)] = std::sin(0.3f * static_cast<float>(j)) + 0.1f;
    Semblance s(0, 4, n);
    // Ten identical live traces give 10; nine give 0.
    auto ten = s.compute(rows(n, std::vector<std::vector<float>>(10, same), {}), 5);
    EXPECT_NEAR(ten->m_data[20], 10.0f, 1e-4);
    auto nine = s.compute(rows(n, std::vector<std::vector<float>>(9, same), {}), 5);
    EXPECT_EQ(nine->m_data[20], 0.0f);
    // One trace muted down to sample 30 drops the fold below 10 before it.
    auto muted = s.compute(rows(n, std::vector<std::vector<float>>(10, same), {0, 0, 0, 0, 0, 0, 0, 0, 0, 30}), 5);
    EXPECT_EQ(muted->m_data[20], 0.0f);
    // Length 5 at sample 35 covers 32 … 38, which lies wholly after the mute at 30, so the tenth
    // trace counts again.
    EXPECT_NEAR(muted->m_data[35], 10.0f, 1e-4);
    // Two traces: zeros.
    EXPECT_EQ(s.compute(rows(n, std::vector<std::vector<float>>(2, same), {}), 5)->m_data[20], 0.0f);

    // A missing moveout is reported, yet the caller still gets an array, filled with zeros.
    const Captured none = capture([&] { EXPECT_EQ(s.compute(nullptr, 5)->m_data[20], 0.0f); });
    EXPECT_TRUE(none.has("moveout.isNull()"));

    // Another sample count: read up to the shorter one, reported once.
    Semblance longer(0, 4, 80);
    const Captured other = capture([&] {
        auto out = longer.compute(rows(n, std::vector<std::vector<float>>(10, same), {}), 5);
        EXPECT_NEAR(out->m_data[20], 10.0f, 1e-4);
        EXPECT_EQ(out->m_data[60], 0.0f);
        // A second run with the same mismatch must not add a report.
        longer.compute(rows(n, std::vector<std::vector<float>>(10, same), {}), 5);
    });
    EXPECT_EQ(other.reports, 1);
}

TEST(Semblance, SyntheticHyperbolaPeaksAtItsVelocity)
{
    ThreadOverride threads(4);
    auto gather = hyperbolaGather();
    auto moveout = std::make_shared<Moveout_Array>(0, 4, 400);
    Semblance semblance(0, 4, 400);
    // Sample 200 at 4 ms is 800 ms, the time of the hyperbola at offset 0.
    const int at800 = 200;
    float bestAt800 = -1, bestVelocityAt800 = 0, foldAt800 = 0;
    float bestPanel = -1, bestPanelVelocity = 0;
    int bestPanelSample = 0;
    double worstRelative = 0;
    // Multiples of 25 are exact in float, so the scan reaches both 2000 and 3000 without rounding
    // drift.
    for (float v = 1500; v <= 3000; v += 25) {
        moveout->gather_ConstantVelocity(gather, 25, v);
        auto out = semblance.compute(moveout, 11);
        // The reference reads the rows of the current velocity, so it has to be computed before
        // the next pass overwrites them.
        const auto ref = reference(*moveout, 400, 11);
        for (int j = 0; j < 400; ++j) {
            const double d = std::fabs(out->m_data[j] - ref[static_cast<size_t>(j)]);
            // The floor of 1e-6 avoids a division by zero. Where the reference is 0, a difference
            // of 1e-9 or more already fails the limit of 1e-3.
            worstRelative = std::max(worstRelative, d / std::max(1e-6, std::fabs(ref[static_cast<size_t>(j)])));
            if (out->m_data[j] > bestPanel) {
                bestPanel = out->m_data[j];
                bestPanelVelocity = v;
                bestPanelSample = j;
            }
        }
        if (out->m_data[at800] > bestAt800) {
            bestAt800 = out->m_data[at800];
            bestVelocityAt800 = v;
            // m_fold belongs to the latest compute call, so it is saved together with the best
            // value.
            foldAt800 = semblance.m_fold->m_data[at800];
        }
    }
    EXPECT_NEAR(bestVelocityAt800, 2000, 25);
    // Perfectly aligned traces would reach the fold itself; a tenth is allowed for loss in the
    // moveout.
    EXPECT_GE(bestAt800, 0.9f * foldAt800);
    EXPECT_NEAR(bestPanelSample * 4.0, 800.0, 60.0);
    // The tolerance is two steps of the velocity scan.
    EXPECT_NEAR(bestPanelVelocity, 2000, 50);
    EXPECT_LT(worstRelative, 1e-3);
}
