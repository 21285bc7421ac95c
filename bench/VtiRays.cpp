// VTI ray tracing: populate of a 500 × 500 section and 10⁴ rays fired through it (O(nx + nz)
// each, no allocation); Gather_VTI::fire of a 300-trace gather on the bounded workers against one
// thread per profile in the same run (target: at least as fast); and the tomography statistics
// Image_Math::compute for 100, 1000 and 5000 samples (O(n²/2) pairs). No packaged program traces
// rays in VTI media, so the bounds are the targets.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Gather_VTI.h"
#include "Imaging/Image_Math.h"
#include "Imaging/Profile_VTI.h"
#include "Imaging/Trace_VTI.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"

#include "../tests/core/Imaging/VtiSource.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr double kCell = 10;

// The sources: velocity rising with depth and mild anisotropy, on bins of one cell.
struct Source : ImagingTest::VtiSource {
    Source(int ni, int nc, int depth)
        : VtiSource(ni, nc, depth, [](int k) { return 1800 + 2.0 * k; }, 0.08, 0.04)
    {
    }
    std::shared_ptr<Grid3D> grid = ImagingTest::axisGrid(kCell);
};

void BM_VtiRays_Populate(benchmark::State& state)
{
    Source src(510, 3, 500);
    Profile_VTI p(0, 0, kCell, 500, 500, src.grid, false);
    src.attach(p, 0, 1);
    for (auto _ : state) {
        const double seconds = bestOfThree(state, [&] { return secondsOf([&] { p.populate(); }); });
        state.counters["ms"] = seconds * 1000;
    }
}

void BM_VtiRays_Fire(benchmark::State& state)
{
    constexpr int kRays = 10000;
    Source src(510, 3, 500);
    Profile_VTI p(0, 0, kCell, 500, 500, src.grid, false);
    src.attach(p, 0, 1);
    p.populate();
    for (auto _ : state) {
        double sink = 0;
        const double seconds = bestOfThree(state, [&] {
            return secondsOf([&] {
                for (int r = 0; r < kRays; ++r) {
                    p.m_startAngle = 0.01 + 1.2 * (r % 100) / 100.0;
                    p.m_depthOffset = 500 + 40.0 * (r % 100);
                    p.fire();
                    sink += p.m_totalTime;
                }
            });
        });
        benchmark::DoNotOptimize(sink);
        state.counters["us_per_ray"] = seconds / kRays * 1e6;
    }
}

// A 300-trace image gather (angles 0-45°, 30 azimuths) with profiles sampled from the source.
struct RayGather {
    Source src{160, 160, 200};
    Gather_VTI rays{0, kCell, 200, 220, src.grid};
    std::shared_ptr<Gather> gather = Gather::instance();

    RayGather()
    {
        gather->m_sampleCount = 200;
        gather->m_sampleInterval = static_cast<float>(kCell);
        const int32_t sa = gather->m_dictionary->index("Trace", "Angle", DataType::Float64);
        const int32_t sz = gather->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
        for (int t = 0; t < 300; ++t) {
            auto trace = gather->appendTrace();
            trace->m_sampleInterval = static_cast<float>(kCell);
            trace->putHeader_Double(sa, (t % 10) * 4.5);
            trace->putHeader_Double(sz, (t / 10) * 12.0);
        }
        rays.prep_gather(gather);
        for (const auto& p : rays.m_profiles) {
            src.attach(*p, 80, 80);
            p->populate();
        }
    }
};

void BM_VtiRays_GatherFire(benchmark::State& state)
{
    RayGather g;
    for (auto _ : state) {
        const double bounded = bestOfThree(state, [&] { return secondsOf([&] { g.rays.fire(60, true); }); });
        // The earlier form: one thread per profile, all started before any is joined.
        double perProfile = 1e300;
        for (int r = 0; r < 3; ++r)
            perProfile = std::min(perProfile, secondsOf([&] {
                std::vector<std::thread> threads;
                for (const auto& t : g.rays.m_traces) {
                    for (Profile_VTI* p : {t->m_profile.get(), t->m_profileOpposite.get()}) {
                        p->m_startAngle = t->m_angle;
                        p->m_depthOffset = 60 * kCell;
                        threads.emplace_back([p] { p->fire(); });
                    }
                }
                for (auto& th : threads)
                    th.join();
            }));
        state.counters["bounded_ms"] = bounded * 1000;
        state.counters["thread_per_profile_ms"] = perProfile * 1000;
        state.counters["ratio"] = bounded / perProfile;
        state.counters["load1"] = load1();
    }
}

void BM_VtiRays_ImageMath(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Image_Math math;
    for (int i = 0; i < n; ++i)
        math.add(0.01 + 0.7 * i / n, 400 + 5 * std::sin(i), 0.5 + 0.5 * ((i * 7) % 10) / 10.0, 0.0005, 1);
    for (auto _ : state) {
        const double seconds = bestOfThree(state, [&] { return secondsOf([&] { math.compute(); }); });
        state.counters["ms"] = seconds * 1000;
        state.counters["ns_per_pair"] = seconds / (0.5 * n * n) * 1e9;
    }
}

} // namespace

BENCHMARK(BM_VtiRays_Populate)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtiRays_Fire)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtiRays_GatherFire)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtiRays_ImageMath)->Arg(100)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);
