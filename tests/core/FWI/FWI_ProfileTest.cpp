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

#include <cmath>
#include <functional>
#include <memory>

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
    for (int c = 0; c < profile->NumColumnsUsed; ++c) {
        auto& column = *profile->ColumnList[size_t(c)];
        column.Elevation = elevation(c);
        for (int k = 0; k < nodes; ++k)
            column.Slowness->m_data[k] = slowness(c, k);
    }
    return profile;
}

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
    EXPECT_EQ(fwi.m_numNodesX_model, 5);
    EXPECT_EQ(fwi.m_numNodesZ_model, 7);
    EXPECT_EQ(fwi.m_numNodesX_withbuffer, 25);
    EXPECT_EQ(fwi.m_numNodesZ_withbuffer, 27);
    EXPECT_EQ(fwi.m_numNodesX_alloc, 125);
    EXPECT_EQ(fwi.m_numNodesZ_alloc, 27);
    EXPECT_EQ(fwi.m_modelIndex_minx, 10);
    EXPECT_EQ(fwi.m_modelIndex_maxx, 14);
    EXPECT_EQ(fwi.m_modelIndex_minz, 10);
    EXPECT_EQ(fwi.m_modelIndex_maxz, 16);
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
    EXPECT_FLOAT_EQ(v->get(10, 10), 1000 / 0.5f);
    EXPECT_FLOAT_EQ(v->get(10, 11), 1000 / 0.55f);
    EXPECT_FLOAT_EQ(v->get(0, 0), 1000 / 0.5f);
    EXPECT_FLOAT_EQ(v->get(24, 26), 1000 / 0.8f);
    EXPECT_FLOAT_EQ(v->get(12, 0), v->get(12, 10));

    // Surface: the column at the top elevation lies one node below the top model node; the
    // elevation between columns is blended.
    auto elevation = fwi.array_f1d_get(FWI::Elevation);
    auto surface = fwi.array_i1d_get(FWI::ElevationIndex);
    EXPECT_EQ(surface->m_data[10], 11);
    EXPECT_EQ(surface->m_data[0], 11);
    EXPECT_FLOAT_EQ(elevation->m_data[11], 97.5f);
    EXPECT_EQ(surface->m_data[12], 12);

    // The same sizes again keep the storage; a larger buffer renews it.
    const auto before = v.get();
    fwi.buildProfile_AANS(profile, 2, 10);
    EXPECT_EQ(fwi.array_f2d_get(FWI::Velocity).get(), before);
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
    fwi.synthetic({300, 300}, {1000, 3000});
    auto v = fwi.array_f2d_get(FWI::Velocity);
    auto surface = fwi.array_i1d_get(FWI::ElevationIndex);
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
    EXPECT_FLOAT_EQ(v->get(12, 10), 2000); // from below: nothing above it
    EXPECT_FLOAT_EQ(v->get(13, 14), 2000); // from above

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
    EXPECT_EQ(fwi.m_currentSampleIndex, -100);
    EXPECT_EQ(fwi.gather(10000, 10, 2)->traceCount(), 0);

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
    ASSERT_EQ(g->traceCount(), 6); // x 0, 2, …, 10 of 11 model columns
    auto trace = g->m_traceList[1];
    EXPECT_EQ(trace->m_samples->m_length, 25u);
    EXPECT_FLOAT_EQ(trace->m_sampleInterval, 2);
    EXPECT_DOUBLE_EQ(trace->getHeader_Double(g->m_dictionary->index("Trace", "Offset", DataType::Float64)), 20);
    EXPECT_FLOAT_EQ(trace->m_samples->m_data[3], fwi.m_seismic->get(12, 6));
    EXPECT_TRUE(line.out.find("FWI_Profile::gather  CurrentSampleIndex 50 skip_x 2 skip_t 2 digi 2 sampleCount 25 minv ")
                != std::string::npos) << line.out;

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
    fwi.synthetic({1000}, {2000});
    fwi.m_frequency = 10;
    fwi.m_dt = 0.001f;
    fwi.wave_reset();
    fwi.wave_propagate(0.8f);
    auto g = fwi.gather(10000, 10, 1);
    const int32_t offsetSlot = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    auto peakTime = [&](double distance) {
        for (int i = 0; i < g->traceCount(); ++i) {
            auto t = g->m_traceList[size_t(i)];
            if (std::fabs(t->getHeader_Double(offsetSlot) - distance) > 1e-6)
                continue;
            int best = 0;
            for (uint64_t k = 0; k < t->m_samples->m_length; ++k)
                if (std::fabs(t->m_samples->m_data[k]) > std::fabs(t->m_samples->m_data[best]))
                    best = int(k);
            return best * double(t->m_sampleInterval) / 1000.0;
        }
        return -1.0;
    };
    const double t200 = peakTime(200), t500 = peakTime(500), t1000 = peakTime(1000);
    EXPECT_NEAR(t200, 0.1, 0.005);
    EXPECT_NEAR(t500, 0.25, 0.005);
    EXPECT_NEAR(t1000, 0.5, 0.005);
    EXPECT_NEAR(500 / (t1000 - t500), 2000, 20);
}
