// sort_double and one Gather_Iterator pass over gathers of 100,000 traces (and 200,000, to show
// the growth: O(T log T) for the sort, O(T) for the pass).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace Velmora;

namespace {

// Traces with shot and station positions, elevations and an offset header in random order.
std::shared_ptr<Gather> makeGather(int traces)
{
    auto gather = Gather::instance();
    auto& dictionary = *gather->m_dictionary;
    // The header indices are looked up once here, which keeps name lookups out of the per-trace
    // loop.
    const int32_t offset = dictionary.index("Trace", "Offset", DataType::Float64);
    const int32_t shotX = dictionary.index("Shot", "Easting", DataType::Float64);
    const int32_t shotY = dictionary.index("Shot", "Northing", DataType::Float64);
    const int32_t shotZ = dictionary.index("Shot", "Elevation", DataType::Float64);
    const int32_t stationX = dictionary.index("Station", "Easting", DataType::Float64);
    const int32_t stationY = dictionary.index("Station", "Northing", DataType::Float64);
    const int32_t stationZ = dictionary.index("Station", "Elevation", DataType::Float64);
    const int32_t pick = dictionary.index("Trace", "Pick_User", DataType::Float64);
    // The fixed seed makes repeated calls with the same trace count produce the same gather, so
    // runs stay comparable.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(0.0, 5000.0);
    for (int t = 0; t < traces; ++t) {
        auto trace = gather->appendTrace();
        const double sx = position(random), sy = position(random);
        const double rx = position(random), ry = position(random);
        trace->putHeader_Double(shotX, sx);
        trace->putHeader_Double(shotY, sy);
        trace->putHeader_Double(shotZ, 100.0);
        trace->putHeader_Double(stationX, rx);
        trace->putHeader_Double(stationY, ry);
        trace->putHeader_Double(stationZ, 95.0);
        // Offset is derived from the positions just stored, so the header agrees with them: a shot
        // at (1000, 2000) and a station at (4000, 6000) give 5000. The largest possible value is
        // about 7071, the diagonal of the square.
        trace->putHeader_Double(offset, std::hypot(rx - sx, ry - sy));
        trace->putHeader_Double(pick, 50.0);
    }
    return gather;
}

void BM_SortDouble(benchmark::State& state)
{
    auto gather = makeGather(static_cast<int>(state.range(0)));
    // Created outside the loop so that successive iterations continue the sequence and sort
    // different permutations.
    std::mt19937 random(3);
    for (auto _ : state) {
        // The sort leaves m_traceList ordered, so without a new shuffle later iterations would
        // time the sorting of sorted input. The pause keeps the shuffle out of the result.
        state.PauseTiming();
        std::shuffle(gather->m_traceList.begin(), gather->m_traceList.end(), random);
        state.ResumeTiming();
        gather->sort_double("Trace", "Offset", true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_IteratorPass(benchmark::State& state)
{
    auto gather = makeGather(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A pass uses the iterator up, so each iteration needs a new one and its construction is
        // part of the measured time.
        Gather_Iterator iterator(gather);
        double sum = 0;
        while (iterator.next())
            sum += iterator.m_offset + iterator.m_azimuth;
        // Summing offset and azimuth and handing the sum over here keeps the compiler from
        // dropping the reads as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

// With T log T growth, doubling to 200,000 traces should take about 2 × 17.6 / 16.6 = 2.1 times as
// long; the linear pass should take 2 times.
BENCHMARK(BM_SortDouble)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IteratorPass)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
