// The azimuthal trend window's maps: a 50 km x 50 km merge area at grids 500 and 1000, with 100
// locations x 50 picks, sampled and gridded as one map of "Map plots" is (O(samples x locations
// x picks)); "seconds_per_map" is the figure. And a location change of the moveout trend window
// on 10^4 traces x 1000 samples: thinning, gain, stream copy and trend flattening (O(traces x
// samples)).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrendWidget.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Refraction/MoveoutTrend_Azimuth_Widget.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"

#include "BenchQtMain.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Measures the drawing work of two trend windows without showing them. trend() spreads 100
// locations evenly over the area, from 2500 to 47,500 on each axis, and gives each 50 picks with
// offsets from 100 to 9900 and random azimuths from a fixed seed; BM_TrendMap samples and grids
// that model. BM_TrendLocationChange instead sends a synthetic gather through reduction, shifts
// and linear moveout in the order its calls are written. main() starts the benchmarks through a
// helper that sets up Qt.
std::shared_ptr<MoveoutTrend_Azimuth> trend()
{
    auto t = std::make_shared<MoveoutTrend_Azimuth>();
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            auto location = t->add(2500 + 5000 * i, 2500 + 5000 * j, 10);
            for (int p = 0; p < 50; ++p) {
                const double offset = 100 + 200 * p;
                location->add(offset, u(gen) * 3.14159, 20 + offset / 2200);
            }
        }
    return t;
}

void BM_TrendMap(benchmark::State& state)
{
    // Static, so both grid sizes sample the same model and it is built only once.
    static auto t = trend();
    auto x = std::make_shared<Bounds>();
    x->expand(0);
    x->expand(50000);
    auto y = std::make_shared<Bounds>();
    y->expand(0);
    y->expand(50000);
    const double g = double(state.range(0));
    int samples = 0;
    for (auto _ : state) {
        // Each measurement covers sampling and the finishing of the grid together. The helper does
        // its own repeats, so the benchmark is registered with a single iteration. Halving the
        // grid size makes about four times as many samples.
        const double seconds = bestOfThree(state, [&] {
            return secondsOf([&] {
                auto grid = MoveoutTrend_Azimuth_Widget::sampleTrendMap(
                    g, x, y, [&](double px, double py) { return t->getTime(px, py, 5000, 0.5, true); }, samples);
                benchmark::DoNotOptimize(grid->finish(5, false));
            });
        });
        state.counters["seconds_per_map"] = seconds;
        state.counters["samples"] = samples;
        state.counters["load1"] = load1();
    }
}
BENCHMARK(BM_TrendMap)->Arg(500)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::shared_ptr<Gather> locationGather(int traces, int samples)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int distance = d.index("Trace", "Distance", DataType::Float64);
    const int offset = d.index("Trace", "Offset", DataType::Float64);
    std::vector<float> values(static_cast<size_t>(samples), 0.0f);
    for (int i = 0; i < traces; ++i) {
        auto t = g->appendTrace();
        for (int k = 0; k < samples; ++k)
            values[size_t(k)] = float(std::sin(0.05 * k + i) * (1 + k % 17));
        t->insertArray(values.size(), values.data(), true);
        t->m_sampleInterval = 1;
        // 37 and the 10,000 traces share no factor, so each multiple of 10 from 0 to 99,990 occurs
        // once but out of order; trace 271 gets 10 · 27 = 270.
        t->putHeader_Double(distance, 10.0 * ((i * 37) % traces));
        t->putHeader_Double(offset, 10.0 * ((i * 37) % traces));
    }
    return g;
}

void BM_TrendLocationChange(benchmark::State& state)
{
    auto location = std::make_shared<MoveoutTrendData_Location>();
    for (int p = 1; p <= 20; ++p)
        location->add(500.0 * p, 20 + 500.0 * p / 2200);
    for (auto _ : state) {
        // Building ten million samples is kept out of the timing, and each iteration starts from
        // an unprocessed gather.
        state.PauseTiming();
        auto input = locationGather(10000, 1000);
        state.ResumeTiming();
        auto reduced = MoveoutTrendWidget::reduceAndGain(input);
        auto shown = reduced->clone(); // the stream's input copy
        // The shifts and the moveout work on the clone, so the reduced gather keeps its own traces
        // as they were.
        location->applyShifts(shown);
        Tools_Gather::applyLMO(shown, 8000);
        benchmark::DoNotOptimize(shown);
    }
    // Counts the input traces, not those left after thinning, so the rate is in traces loaded per
    // second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TrendLocationChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
