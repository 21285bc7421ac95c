// Moveout trends on gathers.
// - ApplyShifts: MoveoutTrend_Azimuth::applyShifts with 20 locations of 200 observations and all
//   three position sources, O(traces × sources × locations × observations); traces/s reported.
// - Window: MoveoutTrendData::createWindowedGather on traces of 2000 samples at 2 ms cut to 200
//   samples at 4 ms, O(samples) per trace; traces/s reported. bench/moveouttrend_peer.py fits
//   and evaluates SciPy's CubicSpline per trace on the same traces and output times and prints
//   the ratio (throughput only: the end rules differ).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace Velmora;

namespace {

// Shots and stations spread over 10 km; samples are the same smooth series the peer script makes.
std::shared_ptr<Gather> gatherOf(int traces, int samples, bool withSamples)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0, 10000);
    for (int i = 0; i < traces; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(sx, u(gen));
        t->putHeader_Double(sy, u(gen));
        t->putHeader_Double(rx, u(gen));
        t->putHeader_Double(ry, u(gen));
        if (withSamples) {
            auto a = Array_Float_1D::instance(static_cast<uint64_t>(samples));
            for (int k = 0; k < samples; ++k)
                a->put(static_cast<uint64_t>(k), static_cast<float>(std::sin(0.01 * k + i)));
            t->insertArray(a);
            t->m_sampleInterval = 2.0f;
        }
    }
    return g;
}

void ApplyShifts(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    MoveoutTrend_Azimuth trend;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int l = 0; l < 20; ++l) {
        auto location = trend.add(500.0 * l, 500.0 * l, 1);
        for (int e = 0; e < 200; ++e) {
            const double offset = 100 + 9000 * u(gen);
            location->add(offset, 3.14159 * u(gen), offset / 2.5 + 20 * u(gen));
        }
    }
    auto g = gatherOf(traces, 0, false);
    for (auto _ : state)
        trend.applyShifts(g, true, true, true);
    state.SetItemsProcessed(state.iterations() * traces);
}

void Window(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    MoveoutTrendData trend;
    auto location = trend.add(5000, 5000, 1);
    location->add(1000, 400);
    location->add(8000, 2500);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = gatherOf(traces, 2000, true);
        state.ResumeTiming();
        trend.createWindowedGather(g, -300, 4, 200);
        benchmark::DoNotOptimize(g->getTrace(0, false)->m_samples->get(0));
    }
    state.SetItemsProcessed(state.iterations() * traces);
}

} // namespace

BENCHMARK(ApplyShifts)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(Window)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
