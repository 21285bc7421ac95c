// Residual-moveout analysis of synthetic common-image gathers (a Ricker reflector with a
// parabolic moveout, angles 0-45° over as many azimuths as the trace count asks): the analysis
// at one depth for 50, 200 and 1000 traces, and the shift arrays over 100 depths of a 200-trace
// gather. The spreading passes cost O(traces² × 29 × passes): the 1000-trace time is reported
// beside its growth bound from 200 traces (25×). As a floor for the correlation scan, the same
// number of window pairs (window 31 against every lag of ±20) is correlated with
// scipy.signal.correlate in bench/residualmoveout_peer.py, and the per-scan ratio reported.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "BenchSupport.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kSamples = 200;
constexpr double kDepthStep = 5;
constexpr int kWindow = 31;
constexpr int kLag = 20;

// Angles 0..45 by 5 (ten), azimuths spread evenly over the circle for the rest of the count.
std::shared_ptr<Gather> syntheticGather(int traces)
{
    auto gather = Gather::instance();
    gather->m_sampleCount = kSamples;
    gather->m_sampleInterval = static_cast<float>(kDepthStep);
    const int32_t sa = gather->m_dictionary->index("Trace", "Angle", DataType::Float64);
    const int32_t sz = gather->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
    const int azimuths = std::max(1, traces / 10);
    std::vector<float> values(kSamples);
    for (int t = 0; t < traces; ++t) {
        const double angle = (t % 10) * 5.0;
        const double azimuth = (t / 10) * 360.0 / azimuths;
        const double depth = 400 + 0.02 * angle * angle;
        for (int k = 0; k < kSamples; ++k) {
            const double x = 3.14159265 * 0.05 * (k - depth / kDepthStep);
            values[size_t(k)] = static_cast<float>((1 - 2 * x * x) * std::exp(-x * x));
        }
        auto trace = gather->appendTrace();
        trace->m_samples->insertArray(kSamples, values.data(), true);
        trace->m_sampleInterval = static_cast<float>(kDepthStep);
        trace->putHeader_Double(sa, angle);
        trace->putHeader_Double(sz, azimuth);
    }
    return gather;
}

std::map<int, double>& oneDepthSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

void BM_ResidualMoveout_OneDepth(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    auto gather = syntheticGather(traces);
    Image_Gather_Tools tools;
    tools.gather_prep(gather);
    for (auto _ : state) {
        const double seconds = bestOfThree(state, [&] {
            QuietStdout quiet;
            return secondsOf([&] { tools.compute_best_shifts(false, 0, 10, 80, kWindow, kLag, 0, 10); });
        });
        oneDepthSeconds()[traces] = seconds;
        state.counters["ms"] = seconds * 1000;
        state.counters["load1"] = load1();
        if (traces == 1000 && oneDepthSeconds().count(200)) {
            // Within the bound's growth: (1000 / 200)² = 25 times the 200-trace time.
            state.counters["growth_from_200"] = seconds / oneDepthSeconds()[200];
            state.counters["growth_bound"] = 25;
        }
    }
}

void BM_ResidualMoveout_ShiftArrays(benchmark::State& state)
{
    auto gather = syntheticGather(200);
    Image_Gather_Tools tools;
    tools.gather_prep(gather);
    std::vector<int> indices;
    for (int k = 0; k < 100; ++k)
        indices.push_back(30 + k);
    for (auto _ : state) {
        QuietStdout quiet;
        const double seconds =
            secondsOf([&] { tools.compute_shift_arrays(indices, 0, 10, kWindow, kLag, 0, 10); });
        state.SetIterationTime(seconds);
        state.counters["ms"] = seconds * 1000;
    }
}

// One scan (every lag of ±20 with a window of 31) per pair, against scipy's direct correlation.
void BM_ResidualMoveout_CorrelationScan(benchmark::State& state)
{
    constexpr int kPairs = 20000;
    auto gather = syntheticGather(200);
    Image_Gather_Tools tools;
    tools.m_maxLag = kLag;
    tools.m_window = kWindow;
    std::vector<std::shared_ptr<Array_Float_1D>> traces;
    for (int t = 0; t < gather->traceCount(); ++t)
        traces.push_back(gather->getTrace(t, false)->m_samples);
    for (auto _ : state) {
        double sink = 0;
        const double seconds = bestOfThree(state, [&] {
            return secondsOf([&] {
                for (int p = 0; p < kPairs; ++p)
                    sink += tools.compute_cross_correlation_array(traces[size_t(p % 200)], 60 + p % 40,
                                                                  traces[size_t((p * 7) % 200)], 60 + p % 40);
            });
        });
        benchmark::DoNotOptimize(sink);
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("residualmoveout_peer.py"), "time", std::to_string(kPairs),
                      std::to_string(kWindow), std::to_string(kLag)},
                     "ResidualMoveout", out);
        const auto peer = peerValues(out);
        const double peerSeconds = peer.count("seconds") ? peer.at("seconds") : 0;
        state.counters["us_per_scan"] = seconds / kPairs * 1e6;
        state.counters["scipy_us_per_scan"] = peerSeconds / kPairs * 1e6;
        state.counters["ratio"] = peerSeconds > 0 ? seconds / peerSeconds : 0;
    }
}

} // namespace

BENCHMARK(BM_ResidualMoveout_OneDepth)->Arg(50)->Arg(200)->Arg(1000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidualMoveout_ShiftArrays)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidualMoveout_CorrelationScan)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
