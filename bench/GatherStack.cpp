// Gather::stack and Gather::binned_stacked of 10,000 and 20,000 traces × 4,000 samples: the time
// should grow with the trace count (20,000 at most 2.2 × 10,000).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "BenchSupport.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Both benchmarks fetch a gather of the requested trace count before timing starts, then repeat
// one stacking call on it. The gather is kept between calls, but asking for another size drops the
// old one and builds anew.
constexpr int kSamples = 4000;

std::shared_ptr<Gather> gather(int traces)
{
    static std::map<int, std::shared_ptr<Gather>> made;
    auto& g = made[traces];
    if (g)
        return g;
    // Clearing also destroys the empty entry that g refers to, so g must not be used after this;
    // the lookup below makes a new entry.
    made.clear(); // one gather in memory at a time
    auto& fresh = made[traces];
    fresh = Gather::instance();
    const int32_t offset = fresh->m_dictionary->index("Trace", "Offset", DataType::Float64);
    const auto values = randomValues(kSamples, 3);
    for (int t = 0; t < traces; ++t) {
        auto trace = fresh->appendTrace();
        trace->m_samples->insertArray(kSamples, values.data(), true);
        trace->m_sampleInterval = 2;
        // Start times cycle through 0 to 6, so traces do not all begin together, and the odd ones
        // are no multiple of the interval 2.
        trace->m_initialTime0 = float(t % 7);
        // Offsets run from 0 to 999 and repeat, so 10,000 traces hold each value ten times.
        trace->putHeader_Double(offset, double(t % 1000));
    }
    return fresh;
}

void BM_stack(benchmark::State& state)
{
    auto g = gather(int(state.range(0)));
    // The 2 and kSamples match the interval and length given to the traces.
    for (auto _ : state)
        benchmark::DoNotOptimize(g->stack(0, 2, kSamples));
    state.counters["traces"] = double(state.range(0));
}

void BM_binned_stacked(benchmark::State& state)
{
    auto g = gather(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(g->binned_stacked(0, 1000, 25, 0, 2, kSamples));
    state.counters["traces"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_stack)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_binned_stacked)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
