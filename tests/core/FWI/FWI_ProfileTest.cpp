// The acoustic profile modeller: grid sizes and buffers, storage kept between builds, the surface
// index, flat layers, the time counter and recording, and a plane-layer arrival time.

#include "Capture.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "FWI/FWI_Profile.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A profile of `columns` columns (a line of (columns − 2)·size) with `nodes` nodes each, its
// columns filled by the caller's rules.
std::shared_ptr<AANS_Profile> layProfile(int columns, int nodes, float top, float size,
                                         const std::function<float(int c)>& elevation,
                                         const std::function<float(int c, int k)>& slowness)
{
    auto profile = AANS_Profile::instance(nodes, top, size, false);
    profile->setEndPoints(0, 0, double(columns - 2) * size, 0);
    // The column count follows from the end points, so setEndPoints comes first and the loop
    // trusts NumColumnsUsed, not the requested number.
    for (int c = 0; c < profile->NumColumnsUsed; ++c) {
        auto& column = *profile->ColumnList[size_t(c)];
        column.Elevation = elevation(c);
        for (int k = 0; k < nodes; ++k)
            column.Slowness->m_data[k] = slowness(c, k);
    }
    return profile;
}

// Slowness rises from 0.5 to 0.8 down the four nodes. The first column reaches the top at 100; the
// others lie half a node spacing lower.
std::shared_ptr<AANS_Profile> smallProfile()
{
    return layProfile(3, 4, 100, 10, [](int c) { return c == 0 ? 100.0f : 95.0f; },
                      [](int, int k) { return 0.5f + 0.1f * float(k); });
}

} // namespace

TEST(FWI_Profile, BuildSizesBuffersAndTaper)
{
    auto profile = smallProfile();
    ASSERT_EQ(profile->NumColumnsUsed, 3);
    // The requested buffer is held between 10 and 100 nodes. The taper has one weight per buffer
    // node, from 1.0 at the first to 0.85 at the last.
    const std::pair<int, int> buffers[] = {{0, 10}, {5, 10}, {10, 10}, {40, 40}, {150, 100}};
    for (const auto& [asked, used] : buffers) {
        FWI_Profile fwi;
        fwi.buildProfile_AANS(profile, 2, asked);
        ASSERT_TRUE(fwi.m_valid) << asked;
        EXPECT_EQ(fwi.m_buffer, used) << asked;
        ASSERT_EQ(fwi.m_taperWeights->m_length, uint64_t(used));
        EXPECT_FLOAT_EQ(fwi.m_taperWeights->m_data[0], 1.0f);
        EXPECT_FLOAT_EQ(fwi.m_taperWeights->m_data[used - 1], 0.85f);
    }

    FWI_Profile fwi;
    const Captured printed = capture([&] { fwi.buildProfile_AANS(profile, 2, 10); });
    // Splitting by 2 turns 3 columns into (3 − 1) · 2 + 1 = 5 nodes and 4 depth nodes into 7; a
    // buffer of 10 on both sides makes 25 and 27. The allocation has 100 more columns in x and
    // nothing extra in z.
    EXPECT_EQ(fwi.m_numNodesX_model, 5);
    EXPECT_EQ(fwi.m_numNodesZ_model, 7);
    EXPECT_EQ(fwi.m_numNodesX_withbuffer, 25);
    EXPECT_EQ(fwi.m_numNodesZ_withbuffer, 27);
    EXPECT_EQ(fwi.m_numNodesX_alloc, 125);
    EXPECT_EQ(fwi.m_numNodesZ_alloc, 27);
    // The maximum indices are inclusive: 10 + 5 − 1 = 14 and 10 + 7 − 1 = 16.
    EXPECT_EQ(fwi.m_modelIndex_minx, 10);
    EXPECT_EQ(fwi.m_modelIndex_maxx, 14);
    EXPECT_EQ(fwi.m_modelIndex_minz, 10);
    EXPECT_EQ(fwi.m_modelIndex_maxz, 16);
    // Index 0 lies ten buffer nodes above the top, at 100 + 10 · 5 = 150, and z falls as the index
    // grows, down to 20 at index 26.
    EXPECT_FLOAT_EQ(fwi.m_size, 5);
    EXPECT_FLOAT_EQ(fwi.m_maximumZ, 150);
    EXPECT_FLOAT_EQ(fwi.m_minimumZ, 150 - 26 * 5);
    EXPECT_TRUE(printed.printed("FWI_Profile::buildProfile_AANS  MaximumZ 150 Size 5 buffer 10")) << printed.out;
    EXPECT_TRUE(printed.printed("FWI_Profile::buildProfile_AANS  numProX 3 m_numNodesX_model 5 m_numNodesX_withbuffer 25 "
                                "Model_index_minx 10 Model_index_maxx 14"));
    EXPECT_TRUE(printed.printed("FWI_Profile::buildProfile_AANS  numProZ 4 m_numNodesZ_model 7 m_numNodesZ_withbuffer 27 "
                                "Model_index_minz 10 Model_index_maxz 16"));
    EXPECT_EQ(printed.reports, 0);

    // Velocity: 1000 / blended slowness inside, edge values copied into the buffers.
    auto v = fwi.array_f2d_get(FWI::Velocity);
    // Grid node (10, 10) is the first column's top node. Index 11 is halfway between slownesses
    // 0.5 and 0.6; blending slowness gives 1000 / 0.55 ≈ 1818, while blending velocity would give
    // about 1833.
    EXPECT_FLOAT_EQ(v->get(10, 10), 1000 / 0.5f);
    EXPECT_FLOAT_EQ(v->get(10, 11), 1000 / 0.55f);
    EXPECT_FLOAT_EQ(v->get(0, 0), 1000 / 0.5f);
    EXPECT_FLOAT_EQ(v->get(24, 26), 1000 / 0.8f);
    EXPECT_FLOAT_EQ(v->get(12, 0), v->get(12, 10));

    // Surface: the column at the top elevation lies one node below the top model node; the
    // elevation between columns is blended.
    auto elevation = fwi.array_f1d_get(FWI::Elevation);
    auto surface = fwi.array_i1d_get(FWI::ElevationIndex);
    // Elevation 100 is at index (150 − 100) / 5 = 10, and the surface index is one more. Elevation
    // 95 gives 11 + 1 = 12. Buffer columns take the edge column's value.
    EXPECT_EQ(surface->m_data[10], 11);
    EXPECT_EQ(surface->m_data[0], 11);
    EXPECT_FLOAT_EQ(elevation->m_data[11], 97.5f);
    EXPECT_EQ(surface->m_data[12], 12);

    // The same sizes again keep the storage; a larger buffer renews it.
    const auto before = v.get();
    fwi.buildProfile_AANS(profile, 2, 10);
    EXPECT_EQ(fwi.array_f2d_get(FWI::Velocity).get(), before);
    // v still owns the old array, so its address cannot be reused for the new one and comparing
    // pointers is reliable.
    fwi.buildProfile_AANS(profile, 2, 20);
    EXPECT_NE(fwi.array_f2d_get(FWI::Velocity).get(), before);

    // A null profile: not valid, nothing else.
    fwi.buildProfile_AANS(nullptr, 2, 10);
    EXPECT_FALSE(fwi.m_valid);
    EXPECT_EQ(fwi.m_profile, nullptr);
}

TEST(FWI_Profile, FlatLayers)
{
    FWI_Profile fwi;
    fwi.buildProfile_AANS(layProfile(6, 40, 100, 10, [](int) { return 90.0f; }, [](int, int) { return 0.5f; }), 1, 10);
    ASSERT_TRUE(fwi.m_valid);
    // synthetic replaces both the velocities and the ground at 90: the surface moves to index 10,
    // elevation 100. With nodes 10 apart, a thickness of 300 fills indices 10 to 39, and 3000 runs
    // from 40 to the bottom.
    fwi.synthetic({300, 300}, {1000, 3000});
    auto v = fwi.array_f2d_get(FWI::Velocity);
    auto surface = fwi.array_i1d_get(FWI::ElevationIndex);
    // A buffer column, a model column and the last allocated one: the layers must cover the full
    // allocated width.
    for (int x : {0, 12, fwi.m_numNodesX_alloc - 1}) {
        EXPECT_EQ(surface->m_data[x], 10) << x;
        EXPECT_FLOAT_EQ(fwi.array_f1d_get(FWI::Elevation)->m_data[x], 100) << x;
        EXPECT_FLOAT_EQ(v->get(x, 10), 1000) << x;
        EXPECT_FLOAT_EQ(v->get(x, 39), 1000) << x;
        EXPECT_FLOAT_EQ(v->get(x, 40), 3000) << x;
        EXPECT_FLOAT_EQ(v->get(x, fwi.m_numNodesZ_alloc - 1), 3000) << x;
    }
    EXPECT_EQ(fwi.m_currentSampleIndex, -100);

    // Too few velocities or no thickness: one report, nothing changed.
    const Captured c = capture([&] {
        fwi.synthetic({100, 100}, {500});
        fwi.synthetic({}, {500});
    });
    EXPECT_EQ(c.reports, 2);
    EXPECT_FLOAT_EQ(v->get(5, 20), 1000);
}

TEST(FWI_Profile, ZeroSlownessGivesAFiniteVelocityAndOneReport)
{
    // A zero slowness would divide 1000 by zero. Column 2 lacks its top three nodes and column 3
    // one deeper node; four bad nodes still make a single report.
    auto profile = layProfile(5, 6, 100, 10, [](int) { return 100.0f; },
                              [](int c, int k) { return (c == 2 && k < 3) || (c == 3 && k == 4) ? 0.0f : 0.5f; });
    FWI_Profile fwi;
    const Captured c = capture([&] { fwi.buildProfile_AANS(profile, 1, 10); });
    EXPECT_EQ(c.reports, 1) << c.out;
    ASSERT_TRUE(fwi.m_valid);
    auto v = fwi.array_f2d_get(FWI::Velocity);
    for (int x = 0; x < fwi.m_numNodesX_withbuffer; ++x)
        for (int z = 0; z < fwi.m_numNodesZ_withbuffer; ++z)
            ASSERT_TRUE(std::isfinite(v->get(x, z)) && v->get(x, z) > 0) << x << " " << z;
    // Without splitting, a grid index is the profile index plus the buffer of 10, so (12, 10) is
    // column 2, node 0.
    EXPECT_FLOAT_EQ(v->get(12, 10), 2000); // from below: nothing above it
    EXPECT_FLOAT_EQ(v->get(13, 14), 2000); // from above

    // With no usable slowness there is nothing to fill from, and the object that was valid before
    // must become invalid.
    auto none = layProfile(4, 4, 100, 10, [](int) { return 100.0f; }, [](int, int) { return 0.0f; });
    const Captured n = capture([&] { fwi.buildProfile_AANS(none, 1, 10); });
    EXPECT_EQ(n.reports, 1);
    EXPECT_FALSE(fwi.m_valid);
}

TEST(FWI_Profile, TimeCounterRecordingAndGather)
{
    FWI_Profile fwi;
    EXPECT_FLOAT_EQ(fwi.m_dt, 0.001f);
    EXPECT_FLOAT_EQ(fwi.m_frequency, 10);
    fwi.buildProfile_AANS(layProfile(12, 20, 100, 10, [](int) { return 100.0f; }, [](int, int) { return 0.5f; }), 1, 10);
    ASSERT_TRUE(fwi.m_valid);
    // Starting 100 samples, or 0.1 s, early gives the source pulse room to rise before its peak at
    // time zero.
    EXPECT_EQ(fwi.m_currentSampleIndex, -100);
    EXPECT_EQ(fwi.gather(10000, 10, 2)->traceCount(), 0);

    // 0.05 s at 0.001 s per sample is 50 steps, so two calls bring the counter from −100 to 0.
    const Captured timed = capture([&] { fwi.wave_propagate(0.05f); });
    EXPECT_EQ(fwi.m_currentSampleIndex, -50);
    EXPECT_TRUE(timed.out.find("FWI_Profile::wave_propagate, millisec = ") != std::string::npos) << timed.out;
    fwi.wave_propagate(0.05f);
    EXPECT_EQ(fwi.m_currentSampleIndex, 0);
    // Nothing before time zero is recorded, though the source has been firing.
    EXPECT_EQ(fwi.m_seismic->min(), 0);
    EXPECT_EQ(fwi.m_seismic->max(), 0);
    EXPECT_NE(fwi.array_f2d_get(FWI::Waveform_p_zero)->max(), 0);

    for (int i = 0; i < 20; ++i)
        fwi.wave_step();
    EXPECT_EQ(fwi.m_currentSampleIndex, 20);
    EXPECT_EQ(fwi.gather(10000, 10, 2)->traceCount(), 0);
    for (int i = 0; i < 30; ++i)
        fwi.wave_step();
    std::shared_ptr<Gather> g;
    const Captured line = capture([&] { g = fwi.gather(0, 20, 2); });
    // A spacing of 20 over nodes 10 apart takes every second column, and a time step of 2 keeps 25
    // of 50 samples. Trace 1 is therefore grid column 10 + 2 = 12 at offset 20, and its sample 3
    // is recorded sample 6.
    ASSERT_EQ(g->traceCount(), 6); // x 0, 2, …, 10 of 11 model columns
    auto trace = g->m_traceList[1];
    EXPECT_EQ(trace->m_samples->m_length, 25u);
    EXPECT_FLOAT_EQ(trace->m_sampleInterval, 2);
    EXPECT_DOUBLE_EQ(trace->getHeader_Double(g->m_dictionary->index("Trace", "Offset", DataType::Float64)), 20);
    EXPECT_FLOAT_EQ(trace->m_samples->m_data[3], fwi.m_seismic->get(12, 6));
    EXPECT_TRUE(line.out.find("FWI_Profile::gather  CurrentSampleIndex 50 skip_x 2 skip_t 2 digi 2 sampleCount 25 minv ")
                != std::string::npos) << line.out;

    // Reset must clear the recording and the wavefields along with the counter, or old waves would
    // run on into the next run.
    fwi.wave_reset();
    EXPECT_EQ(fwi.m_currentSampleIndex, -100);
    EXPECT_EQ(fwi.m_seismic->max(), 0);
    EXPECT_EQ(fwi.array_f2d_get(FWI::Waveform_q_plus)->max(), 0);
}

TEST(FWI_Profile, DirectArrivalTravelsAtTheLayerVelocity)
{
    FWI_Profile fwi;
    auto profile = layProfile(301, 81, 100, 10, [](int) { return 100.0f; }, [](int, int) { return 0.5f; });
    ASSERT_EQ(profile->NumColumnsUsed, 301);
    fwi.buildProfile_AANS(profile, 1, 10);
    ASSERT_TRUE(fwi.m_valid);
    // The layer is thicker than the 900 from the surface to the grid's lowest node, so no
    // interface sends back a reflection.
    fwi.synthetic({1000}, {2000});
    fwi.m_frequency = 10;
    fwi.m_dt = 0.001f;
    fwi.wave_reset();
    // The counter starts at −0.1 s, so 800 steps end at 0.7 s, past the 0.5 s needed to reach
    // offset 1000.
    fwi.wave_propagate(0.8f);
    auto g = fwi.gather(10000, 10, 1);
    const int32_t offsetSlot = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    auto peakTime = [&](double distance) {
        for (int i = 0; i < g->traceCount(); ++i) {
            auto t = g->m_traceList[size_t(i)];
            if (std::fabs(t->getHeader_Double(offsetSlot) - distance) > 1e-6)
                continue;
            int best = 0;
            // The largest absolute sample is the peak, so a pulse of either sign counts; on a tie
            // the earlier one stays.
            for (uint64_t k = 0; k < t->m_samples->m_length; ++k)
                if (std::fabs(t->m_samples->m_data[k]) > std::fabs(t->m_samples->m_data[best]))
                    best = int(k);
            return best * double(t->m_sampleInterval) / 1000.0;
        }
        // No trace has this offset; −1 lies outside the tolerance of each expected time.
        return -1.0;
    };
    const double t200 = peakTime(200), t500 = peakTime(500), t1000 = peakTime(1000);
    EXPECT_NEAR(t200, 0.1, 0.005);
    EXPECT_NEAR(t500, 0.25, 0.005);
    EXPECT_NEAR(t1000, 0.5, 0.005);
    // A delay common to both offsets cancels in the difference. An error of two samples passes
    // (500 / 0.252 ≈ 1984), three fail (500 / 0.253 ≈ 1976).
    EXPECT_NEAR(500 / (t1000 - t500), 2000, 20);
}

TEST(FWI_Profile, WaveStepGivesTheValuesOfThePassesOneByOne)
{
    // An uneven surface and velocities that vary, built twice (storage kept from the first
    // build): after every step the four wavefields equal, bit for bit, the passes done node by
    // node in their plain order.
    FWI_Profile fwi;
    fwi.buildProfile_AANS(layProfile(30, 24, 100, 10, [](int c) { return 100.0f - 3.0f * float(c % 5); },
                                     [](int c, int k) { return 0.6f - 0.004f * float(k) - 0.002f * float(c % 7); }),
                          1, 10);
    fwi.buildProfile_AANS(layProfile(20, 16, 100, 10, [](int c) { return 100.0f - 4.0f * float(c % 3); },
                                     [](int c, int k) { return 0.5f - 0.005f * float(k) - 0.003f * float(c % 4); }),
                          1, 8);
    ASSERT_TRUE(fwi.m_valid);
    fwi.m_dt = 0.002f;
    fwi.m_frequency = 25;
    fwi.wave_reset();

    using Grid = std::vector<std::vector<float>>;
    // Copies the full allocation, not just the used nodes, so the comparison also catches stray
    // writes outside them.
    const auto grid = [](const std::shared_ptr<Array_Float_2D>& a) {
        Grid g(size_t(a->m_length1));
        for (int32_t i = 0; i < a->m_length1; ++i)
            g[size_t(i)].assign(a->m_data[i], a->m_data[i] + a->m_length2);
        return g;
    };
    Grid p = grid(fwi.array_f2d_get(FWI::Waveform_p_zero)), pPlus = grid(fwi.array_f2d_get(FWI::Waveform_p_plus));
    Grid qMinus = grid(fwi.array_f2d_get(FWI::Waveform_q_minus)), qPlus = grid(fwi.array_f2d_get(FWI::Waveform_q_plus));
    const Grid v = grid(fwi.array_f2d_get(FWI::Velocity));
    auto surface = fwi.array_i1d_get(FWI::ElevationIndex);
    // The requested buffer of 8 was raised to 10, so f has to come from m_buffer.
    const int32_t X = fwi.m_numNodesX_withbuffer, Z = fwi.m_numNodesZ_withbuffer, f = fwi.m_buffer;
    const int32_t length1 = int32_t(p.size()), length2 = int32_t(p[0].size());
    ASSERT_GE(length1, X);
    ASSERT_GE(length2, Z);
    const float* w = fwi.m_taperWeights->m_data;
    const auto clip = [](Grid& g, float lo, float hi) {
        for (auto& row : g)
            for (float& x : row) {
                if (x < lo)
                    x = lo;
                if (x > hi)
                    x = hi;
            }
    };
    // Weight w[0] = 1.0 applies next to the model and w[f − 1] = 0.85 at the outer edge. The first
    // loop stays within the model columns and the second covers the full height at the sides, so
    // corner nodes are multiplied once, not twice.
    const auto taper = [&](Grid& g) {
        for (int32_t x = fwi.m_modelIndex_minx; x <= fwi.m_modelIndex_maxx; ++x)
            for (int32_t n = 1; n <= f; ++n) {
                g[size_t(x)][size_t(fwi.m_modelIndex_minz - n)] *= w[n - 1];
                g[size_t(x)][size_t(fwi.m_modelIndex_maxz + n)] *= w[n - 1];
            }
        for (int32_t z = 0; z < fwi.m_numNodesZ_alloc; ++z)
            for (int32_t n = 1; n <= f; ++n) {
                g[size_t(fwi.m_modelIndex_minx - n)][size_t(z)] *= w[n - 1];
                g[size_t(fwi.m_modelIndex_maxx + n)][size_t(z)] *= w[n - 1];
            }
    };
    // Clears the nodes above the surface index; the surface node itself keeps its value.
    const auto air = [&](Grid& g) {
        for (int32_t x = 0; x < X; ++x)
            for (int32_t z = 0; z < std::min(surface->m_data[x], length2); ++z)
                g[size_t(x)][size_t(z)] = 0;
    };
    // Smooths in z alone, with weights that sum to 1: a lone 4 becomes 1, 2, 1. The copy c is
    // needed because each node must read its upper neighbour's old value. The first and last rows
    // stay as they are.
    const auto smooth = [&](Grid& g) {
        for (int32_t x = 0; x < X; ++x) {
            const std::vector<float> c = g[size_t(x)];
            for (int32_t z = 1; z < length2 - 1; ++z)
                g[size_t(x)][size_t(z)] = 0.25f * c[size_t(z - 1)] + 0.5f * c[size_t(z)] + 0.25f * c[size_t(z + 1)];
        }
    };
    int largest = 0;
    for (int step = 0; step < 160; ++step) {
        clip(qPlus, -2000, 2000);
        clip(qMinus, -2000, 2000);
        clip(pPlus, -200, 200);
        clip(p, -200, 200);
        // Taken before fwi.wave_step() moves the counter on, so both sides compute the source for
        // the same time.
        const float t = float(fwi.m_currentSampleIndex) * fwi.m_dt;
        const float wt = 6.28318f * fwi.m_frequency;
        const float a = wt * wt * t * t;
        const int32_t sx = fwi.m_modelIndex_minx;
        // A Ricker pulse: at t = 0, a is 0 and the value is the peak, 100. It overwrites p at the
        // surface node of the first model column instead of adding to it.
        p[size_t(sx)][size_t(std::clamp(surface->m_data[sx], 0, fwi.m_numNodesZ_alloc - 1))] =
            std::exp(-0.25f * a) * 100.0f * (1.0f - 0.5f * a);
        const float h2 = fwi.m_size * fwi.m_size, dt = fwi.m_dt;
        // The stencil reaches two nodes each way, so the two outermost rows and columns are not
        // updated.
        for (int32_t x = 2; x <= X - 3; ++x)
            for (int32_t z = 2; z <= Z - 3; ++z) {
                const auto P = [&](int32_t i, int32_t k) { return p[size_t(i)][size_t(k)]; };
                // Fourth-order Laplacian. Its weights sum to zero (16/3 − 1/3 − 5), so a constant
                // field gives no change. Keep the grouping: float addition in another order can
                // change the last bits.
                const float L = 1.3333334f * (P(x - 1, z) + P(x + 1, z) + P(x, z - 1) + P(x, z + 1)) +
                    -0.083333336f * (P(x - 2, z) + P(x + 2, z) + P(x, z - 2) + P(x, z + 2)) - 5.0f * P(x, z);
                const float vel = v[size_t(x)][size_t(z)];
                // q is advanced first, and p then uses the new q. P reads the old p, which stays
                // untouched until the whole grid is done.
                qPlus[size_t(x)][size_t(z)] = qMinus[size_t(x)][size_t(z)] + (L / h2) * vel * vel * dt;
                pPlus[size_t(x)][size_t(z)] = P(x, z) + qPlus[size_t(x)][size_t(z)] * dt;
            }
        // Copying comes before the taper, so damping reaches just p and qMinus, the fields the
        // next step starts from; pPlus and qPlus stay undamped.
        p = pPlus;
        qMinus = qPlus;
        taper(p);
        taper(qMinus);
        // Air is cleared before smoothing, so smoothing carries a quarter of the surface value
        // into the node above. Swapping the two passes would leave that node zero.
        for (Grid* g : {&qPlus, &qMinus, &pPlus, &p})
            air(*g);
        for (Grid* g : {&qPlus, &qMinus, &pPlus, &p})
            smooth(*g);

        fwi.wave_step();
        const std::pair<const std::string*, const Grid*> fields[] = {{&FWI::Waveform_p_zero, &p},
            {&FWI::Waveform_p_plus, &pPlus}, {&FWI::Waveform_q_minus, &qMinus}, {&FWI::Waveform_q_plus, &qPlus}};
        for (const auto& [name, expected] : fields)
            ASSERT_EQ(grid(fwi.array_f2d_get(*name)), *expected) << *name << " step " << step;
        for (const auto& row : p)
            for (float x : row)
                largest = std::max(largest, int(std::fabs(x)));
    }
    // Two all-zero runs would also agree. int() truncates, so p must have reached a magnitude of
    // at least 1 somewhere.
    EXPECT_GT(largest, 0);
}
