// Cross-correlation picks on shot/station stacks as the stack window asks for them: 10^4
// synthetic stacks of 150 samples, each the pilot wavelet shifted by a known lag, correlated with
// the pilot over every lag (O(stacks x samples x lags)). In the same run SciPy's
// signal.correlate on the same pairs (bench/stackpicking_peer.py); target within 3x of the peer.
// The recovered shifts are checked: "shifts_ok" is the share recovered within one sample.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Stack/ShotStationStackManager.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int Stacks = 10000, Samples = 150;
constexpr float Interval = 4, Time0 = -300;

int lagOf(int row)
{
    return (row * 7) % 21 - 10; // -10 .. 10 samples
}

float wavelet(int k, int lag)
{
    const double a = 3.14159265 * 25 * ((k - Samples / 2 - lag) * Interval) / 1000.0;
    return float((1 - 2 * a * a) * std::exp(-a * a));
}

struct Input {
    Input()
    {
        auto shots = Table::instance("Shot");
        const size_t id = size_t(shots->column_index("ShotID", DataType::Int64));
        for (int i = 0; i < Stacks; ++i)
            shots->putInt64(size_t(shots->row_add()), id, 1000 + i);
        auto stations = Table::instance("Station");
        const size_t sid = size_t(stations->column_index("StationID", DataType::Int64));
        stations->putInt64(size_t(stations->row_add()), sid, 1);
        stack = std::make_shared<ShotStationStackManager>(shots, stations, "", "bench", Time0,
                                                          Time0 + Interval * (Samples - 1), Interval, 1);
        std::vector<float> all(size_t(Stacks) * Samples), pilot(Samples);
        for (int i = 0; i < Stacks; ++i)
            for (int k = 0; k < Samples; ++k)
                all[size_t(i) * Samples + size_t(k)] = stack->m_shotStacks->m_data[i][k] = wavelet(k, lagOf(i));
        stack->m_shotPilot = Array_Float_1D::instance(Samples);
        for (int k = 0; k < Samples; ++k)
            pilot[size_t(k)] = stack->m_shotPilot->m_data[k] = wavelet(k, 0);
        stacksPath = folder().file("stacks.f4");
        pilotPath = folder().file("pilot.f4");
        posixWrite(stacksPath, reinterpret_cast<const unsigned char*>(all.data()), all.size() * 4);
        posixWrite(pilotPath, reinterpret_cast<const unsigned char*>(pilot.data()), pilot.size() * 4);
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("stackpicking_peer.py"), stacksPath, pilotPath,
                      std::to_string(Stacks), std::to_string(Samples)},
                     "StackPicking", out);
        const auto peer = peerValues(out);
        scipySeconds = peer.count("seconds") ? peer.at("seconds") : 0;
        scipyShiftsOk = peer.count("shifts_ok") ? peer.at("shifts_ok") : 0;
    }
    std::shared_ptr<ShotStationStackManager> stack;
    std::string stacksPath, pilotPath;
    double scipySeconds = 0;
    double scipyShiftsOk = 0;
};

void BM_StackCrossCorrelationPicks(benchmark::State& state)
{
    static Input in;
    for (auto _ : state) {
        // The corner of the lag weight: the window's initial "5", and 2000 where the weight no
        // longer favours small lags. The station side holds one stack.
        const double corner = double(state.range(0));
        const double seconds =
            bestOfThree(state, [&] { return secondsOf([&] { in.stack->computeCrossCorrelationPicks(corner); }); });
        auto& table = *in.stack->m_shotTable;
        const size_t pick = size_t(table.column_indexIfValid("Pick_CrossCorr", -1));
        int ok = 0;
        for (int i = 0; i < Stacks; ++i)
            ok += std::abs(table.getDouble(size_t(i), pick) - lagOf(i) * Interval) <= Interval ? 1 : 0;
        state.counters["shifts_ok"] = double(ok) / Stacks;
        state.counters["scipy_s"] = in.scipySeconds;
        state.counters["scipy_shifts_ok"] = in.scipyShiftsOk;
        state.counters["ratio"] = in.scipySeconds > 0 ? seconds / in.scipySeconds : 0;
        state.counters["load1"] = load1();
    }
}
BENCHMARK(BM_StackCrossCorrelationPicks)->Arg(5)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
