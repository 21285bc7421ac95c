// Automatic first-break pickers on a synthetic gather of 1000 and 2000 traces x 2000 samples at
// 1 ms. Each picker is linear in traces x samples (the Hilbert envelope T N log N), so the
// 2000-trace time should stay within about 2.2 times the 1000-trace time. The two cheapest
// passes also run at 4000 traces: their 1000-trace gather still fits the cache, so the step from
// 2000 to 4000 shows their growth better.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

constexpr int kSamples = 2000;
constexpr int kLines = 10;

float ricker(double tauMs)
{
    const double a = M_PI * 40.0 * tauMs / 1000.0;
    return static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
}

double arrivalOf(int i, int traces)
{
    // Linear moveout along each receiver line, from 150 to 650 ms.
    const int perLine = traces / kLines;
    return 150.0 + 500.0 * (i % perLine) / perLine;
}

// One shot into kLines receiver lines; each trace a 40 Hz Ricker arrival over weak noise,
// with offsets, line and point headers and a user pick near the arrival (every 25th an outlier).
std::shared_ptr<Gather> makeGather(int traces)
{
    auto gather = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, kSamples);
    auto& dict = *gather->m_dictionary;
    const int shotLine = dict.index("Shot", "LineNumber", DataType::Int64);
    const int shotPoint = dict.index("Shot", "PointNumber", DataType::Int64);
    const int shotIndex = dict.index("Shot", "PointIndex", DataType::Int64);
    const int line = dict.index("Station", "LineNumber", DataType::Int64);
    const int point = dict.index("Station", "PointNumber", DataType::Int64);
    const int offset = dict.index("Trace", "Offset", DataType::Float64);
    const int pick = dict.index("Trace", "Pick_User", DataType::Float64);
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<float> s(kSamples);
    const int perLine = traces / kLines;
    for (int i = 0; i < traces; ++i) {
        const double arrival = arrivalOf(i, traces);
        for (int k = 0; k < kSamples; ++k)
            s[static_cast<size_t>(k)] = ricker(k - arrival) + noise(gen);
        auto trace = gather->appendTrace();
        trace->insertArray(kSamples, s.data(), true);
        trace->putHeader_Int64(shotLine, 1);
        trace->putHeader_Int64(shotPoint, 1);
        trace->putHeader_Int64(shotIndex, 1);
        trace->putHeader_Int64(line, 1 + i / perLine);
        trace->putHeader_Int64(point, i % perLine);
        trace->putHeader_Double(offset, 10.0 * (i % perLine + 1));
        trace->putHeader_Double(pick, arrival + (i % 25 == 0 ? 60.0 : 2.0));
    }
    return gather;
}

std::shared_ptr<Gather> gatherOf(int traces)
{
    static std::map<int, std::shared_ptr<Gather>> cache;
    auto& gather = cache[traces];
    if (!gather)
        gather = makeGather(traces);
    return gather;
}

// Restores the user picks that the kill and re-pick passes change, outside the timed loop.
void resetPicks(benchmark::State& state, const std::shared_ptr<Gather>& gather)
{
    state.PauseTiming();
    const int slot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    const int traces = gather->traceCount();
    for (int i = 0; i < traces; ++i) {
        auto trace = gather->getTrace(i, false);
        trace->putHeader_Double(slot, arrivalOf(i, traces) + (i % 25 == 0 ? 60.0 : 2.0));
    }
    state.ResumeTiming();
}

void BM_Threshold(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state)
        benchmark::DoNotOptimize(picker.makeThresholdPicks(gather, "Trace", "Pick_Threshhold", 0.5f, PickEvent::Peak));
}

void BM_NearestTime(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            picker.makeNearestTimePicks(gather, "Pick_NearestTime", 300.0f, PickEvent::Peak, false));
}

void BM_Snap(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state)
        benchmark::DoNotOptimize(picker.snapToEvent(gather, "Pick_User", "Pick_Time", PickEvent::Peak, 0.0, false));
}

void BM_EnergyOnset(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state)
        benchmark::DoNotOptimize(picker.makeEnergyOnsetPicks(gather, "Pick_User", "Pick_Time", -100.0, 200.0, false,
                                                             0.3, false));
}

void BM_EnergyOnsetHilbert(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state)
        benchmark::DoNotOptimize(picker.makeEnergyOnsetPicks(gather, "Pick_User", "Pick_Time", -100.0, 200.0, false,
                                                             0.3, true));
}

void BM_AmplitudeOnset(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state)
        benchmark::DoNotOptimize(picker.makeAmplitudeOnsetPicks(gather, "Pick_AmplitudeOnset", 0.3));
}

void BM_STALTA(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state) {
        resetPicks(state, gather);
        benchmark::DoNotOptimize(picker.killPicksUsingSTALTA(gather, "Pick_User", 40.0, 100.0, 1.0));
    }
}

void BM_MinimizeDeviations(benchmark::State& state)
{
    auto gather = gatherOf(static_cast<int>(state.range(0)));
    Picker picker;
    for (auto _ : state) {
        resetPicks(state, gather);
        picker.minimizeDeviations(gather, "Pick_User", PickEvent::Peak, 15.0);
    }
}

} // namespace

BENCHMARK(BM_Threshold)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestTime)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snap)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnergyOnset)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnergyOnsetHilbert)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmplitudeOnset)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_STALTA)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimizeDeviations)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
