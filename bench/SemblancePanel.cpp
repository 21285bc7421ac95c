// The velocity picker's semblance panel: VelPick_Analysis_VelocitySemblance::performAnalysis at
// "NumVel" 10, 100 and 1000 (velocities 1500 … 3500) over binned gathers of 50 and 400 traces ×
// 1000 samples at 4 ms (the gather of CmpGatherBench.h), O(velocities × traces × samples); beside
// it the same moveout and semblance sums by NumPy/SciPy (bench/velocityscan_peer.py) in the same
// run. Reported: the panel (best of three), the peer, their ratio, the load average. Target: at
// least as fast as the peer at 100 velocities × 400 traces.

#include "Graphics/Painter_VerticalWidgets.h"
#include "Shared/Base/DataStore.h"
#include "Velocity/PickCollection.h"
#include "Velocity/VelPick_Analysis_VelocitySemblance.h"
#include "Velocity/VelocityManager.h"

#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "CmpGatherBench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kSamples = 1000;
constexpr float kDigi = 4.0f;
constexpr double kMinVel = 1500, kMaxVel = 3500;

void BM_SemblancePanel(benchmark::State& state)
{
    const int velocities = int(state.range(0));
    const int traces = int(state.range(1));
    const std::string folder = std::filesystem::temp_directory_path() / "quandor-bench-semblance-panel";
    std::filesystem::create_directories(folder);
    auto analysis = std::make_shared<VelocityManager>("bench", folder);
    Painter_VerticalWidgets plot(2);
    auto panel = VelPick_Analysis_VelocitySemblance::instance(&plot, 1, analysis, nullptr, nullptr,
                                                             analysis->m_options->tree_get("Panel_1"), 0, kDigi,
                                                             kSamples);
    auto& o = *panel->m_options;
    o.value_put("MinVel", std::to_string(kMinVel));
    o.value_put("MaxVel", std::to_string(kMaxVel));
    o.value_put("NumVel", std::to_string(velocities));
    o.value_put("Window", "11");
    panel->setPickLocation(analysis->m_picks->location_get(0, 0, 1));
    panel->setBinnedGather(cmpGather(traces, kSamples, kDigi));
    panel->performAnalysis(); // moveout workers made before timing
    const double dv = (kMaxVel - kMinVel) / (velocities - 1);
    for (auto _ : state) {
        const double load = load1();
        double seconds = 0;
        {
            QuietStdout quiet;
            seconds = bestOfThree(state, [&] { return secondsOf([&] { panel->performAnalysis(); }); });
        }
        std::string text;
        double peer = 0;
        if (runForOutput({"/usr/bin/python3", peerScript("velocityscan_peer.py"), std::to_string(traces),
                          std::to_string(kSamples), std::to_string(kDigi), std::to_string(velocities),
                          std::to_string(kMinVel), std::to_string(dv)},
                         "SemblancePanel", text))
            peer = peerValues(text)["panel_seconds"];
        state.counters["panel_ms"] = 1000 * seconds;
        state.counters["peer_ms"] = 1000 * peer;
        state.counters["ratio_panel_to_peer"] = peer > 0 ? seconds / peer : 0;
        state.counters["load1"] = load;
    }
}

} // namespace

BENCHMARK(BM_SemblancePanel)
    ->ArgsProduct({{10, 100, 1000}, {50, 400}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
