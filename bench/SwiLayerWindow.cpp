// The layer-model window's forward computation (compute(): 100 wavelengths × up to 200 scan
// velocities, five modes, the staircase plot) with 1, 3 and 6 layers: microseconds per
// computation, best of three runs of 20, and processor microseconds per computation (all
// threads). Target: under 16 ms at 6 layers, so that the sliders stay live (every slider step
// recomputes).

#include "BenchQtMain.h"
#include "BenchSupport.h"

#include "Graphics/ColorScaleManager.h"
#include "SWI/SWI_LayerWidget.h"

#include <QComboBox>
#include <QLabel>

#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

void BM_SwiLayerWindow_Compute(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    QuietStdout quiet;
    ColorScaleManager::singleton().generate_defaults();
    SWI_LayerWidget w;
    w.m_layerCount->setCurrentIndex(layers - 1);
    // A velocity increasing with depth, 400 ft/s a layer, over the 4000 ft/s half-space.
    for (int i = 0; i < 6; ++i)
        w.m_vsLabels[size_t(i)]->setText(QString::number(1200 + 400 * i));
    constexpr int Runs = 20;
    double best = 1e300;
    // The CPU column covers the whole iteration (three runs of 20); cpu_us_per_compute is the
    // process's processor time (every thread's) per computation over those runs.
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        best = bestOfThree(state, [&] {
            return secondsOf([&] {
                       for (int r = 0; r < Runs; ++r)
                           w.compute();
                   })
                   / Runs;
        });
        cpu = (processCpuSeconds() - cpuStart) / (3 * Runs);
    }
    state.counters["us_per_compute"] = 1e6 * best;
    state.counters["cpu_us_per_compute"] = 1e6 * cpu;
    state.counters["target_us"] = 16000;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiLayerWindow_Compute)->Arg(1)->Arg(3)->Arg(6)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
