// DominantFrequency_V2 at n = 500 and 2000 (about 600·n per trace: the 2000-sample time within 5
// times the 500-sample time); applyAGC at n = 4000 with windows 10 and 1000 (running sums: about
// the same time); CrossCorrelation at n = 2000, M = 50; Radon_Linear::forward at 200 velocities
// × 1000 intercept times over 240 traces.

#include "BenchSupport.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/CrossCorrelation.h"
#include "Gather/DominantFrequency_V2.h"
#include "Shared/Numerics/MathTools.h"
#include "Gather/Radon_Linear.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

using namespace Velmora;

namespace {

// Times four trace routines on synthetic samples that are built before the timed loops. wave()
// supplies a cosine of 0.39 radians per sample with added noise to the dominant-frequency, gain
// and correlation benchmarks, while the Radon benchmark fills a gather of its own. Each benchmark
// keeps one worker object across its iterations and hands a result to DoNotOptimize, which stops
// the compiler from dropping the work.
std::shared_ptr<Array_Float_1D> wave(int n)
{
    auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
    a->confirm_length(static_cast<uint64_t>(n));
    const auto noise = QuandorBench::randomValues(static_cast<size_t>(n), 3);
    for (int i = 0; i < n; ++i)
        a->m_data[i] = static_cast<float>(std::cos(i * 0.39 + 0.5) + 0.3 * noise[static_cast<size_t>(i)]);
    return a;
}

void DominantFrequency(benchmark::State& state)
{
    auto trace = wave(static_cast<int>(state.range(0)));
    DominantFrequency_V2 df;
    for (auto _ : state) {
        df.computeDominantFrequency(trace);
        benchmark::DoNotOptimize(df.m_optimumFrequency);
    }
}

void AGC(benchmark::State& state)
{
    auto source = wave(4000);
    auto trace = wave(4000);
    MathTools tools;
    for (auto _ : state) {
        // Restores the input first, because the gain is applied to trace itself and the next
        // iteration would otherwise start from samples already scaled. The copy is timed too, at
        // the same cost for both window lengths.
        std::copy_n(source->m_data, 4000, trace->m_data);
        tools.applyAGC(trace, static_cast<int32_t>(state.range(0)));
        benchmark::DoNotOptimize(trace->m_data[100]);
    }
}

void Correlation(benchmark::State& state)
{
    auto a = wave(2000);
    auto b = wave(2000);
    CrossCorrelation cc;
    for (auto _ : state) {
        cc.computeCrossCorrelation(a, b, 50);
        benchmark::DoNotOptimize(cc.m_shift);
    }
}

void RadonForward(benchmark::State& state)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 1, 1500);
    const int32_t slot = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    // The trace index sets both the offset, 0 to 2390 in steps of 10, and the phase of the sine.
    for (int j = 0; j < 240; ++j) {
        auto trace = g->appendTrace();
        trace->putHeader_Double(slot, 10.0 * j);
        trace->m_samples->confirm_length(1500);
        for (int i = 0; i < 1500; ++i)
            trace->m_samples->m_data[i] = static_cast<float>(std::sin(i * 0.1 + j));
    }
    Radon_Linear radon;
    radon.insert_gather(g);
    for (auto _ : state) {
        // Asks for 1000 intercept times from 0 to 999 and 200 velocities from 500 to 5000, a panel
        // of 200,000 cells. The gather inserted above serves every iteration.
        radon.forward(0, 999, 1000, 500, 5000, 200);
        benchmark::DoNotOptimize(radon.m_panel.get());
    }
}

} // namespace

BENCHMARK(DominantFrequency)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(AGC)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Correlation)->Unit(benchmark::kMicrosecond);
BENCHMARK(RadonForward)->Unit(benchmark::kMillisecond)->Iterations(1);
