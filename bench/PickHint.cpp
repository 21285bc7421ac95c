// Pick prediction from learned user picks: one pass over the K learned entries per predicted
// trace, so the time grows as T × K. Runs T = K = 1000 and 4000; the 4000 case should take about
// 16 times the 1000 case. Counter: visits_per_s = T × K entry visits per second.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/PickHint.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace Velmora;

namespace {

// n traces on a spread of shots and receivers within a few weighting distances of each other,
// so that every learned entry is used (and its two exponentials taken) for every trace.
// The predicted gather is shifted by 12 units along x, so that no entry lies within 10 units
// of a trace at both ends and none is skipped.
std::shared_ptr<Gather> spread(int n, double shift, bool picked)
{
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64);
    const int32_t sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64);
    const int32_t ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t pick = picked ? d.index("Trace", "Pick_User", DataType::Float64) : -1;
    const int receivers = 50;
    for (int i = 0; i < n; ++i) {
        auto trace = gather->appendTrace();
        const double shotX = 25.0 * (i / receivers) + shift;
        const double receiverX = 12.5 * (i % receivers) + shift;
        trace->putHeader_Double(sx, shotX);
        trace->putHeader_Double(sy, 0.0);
        trace->putHeader_Double(rx, receiverX);
        trace->putHeader_Double(ry, 30.0);
        if (pick >= 0)
            trace->putHeader_Double(pick, 10.0 + 0.1 * std::abs(receiverX - shotX));
    }
    return gather;
}

void BM_PickHintPredict(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    PickHint hint;
    hint.m_distance = 400; // keeps the weights of the whole spread above underflow
    hint.prep(spread(n, 0.0, true));
    auto target = spread(n, 12.0, false);
    for (auto _ : state) {
        hint.predict(target);
        benchmark::ClobberMemory();
    }
    state.counters["visits_per_s"] = benchmark::Counter(static_cast<double>(n) * n * state.iterations(),
                                                        benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PickHintPredict)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
