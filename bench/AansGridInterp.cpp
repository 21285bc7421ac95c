// update_InterpolateUsingGrid on an AANS model of 300 × 300 nodes with 150 levels ("Slowness"
// against the guide grid "InterpolationLevel", counts that leave about a third of each layer
// weakly sampled), with the runner capped at 1 and at 15 threads; the model is restored
// between runs, outside the timing. Counters: seconds (median of three after a warm-up),
// E(15) = T(1) / (15 · T(15)), E_cpu from the process's processor time, the resident peak
// above the model (bounded by the cap × one gap-filling grid, not by the levels), and the
// load. BM_AansGridInterpLayers times every layer alone on one thread and reports the slowest
// layer against the mean, which bounds E(15) when the layers differ.

#include "AansCommon.h"
#include "BenchSupport.h"

#include "AANS/AANS_InterpolateUsingGrid_Thread.h"
#include "AANS/Tools_AANS.h"
#include "Shared/Base/BoundedRunner.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;
constexpr int kLevels = 150;

struct Setup {
    std::shared_ptr<AANS_Model> model;
    std::shared_ptr<Partial3D_Float> original;
    Setup()
    {
        model = aansModel(kNodes, 25, kLevels, 10);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> count(0, 300);
        auto c = model->threeD_Get("Count");
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                if (float* column = c->m_pData[i][j])
                    for (int k = 0; k < kLevels; ++k)
                        column[k] = count(rng) * (1.0f - 0.5f * k / kLevels);
        for (const char* name : {"Change", "Error", "InterpolationMethod"})
            model->threeD_Get(name);
        auto guide = model->grid_get("InterpolationLevel");
        guide->clear(0.0f);
        for (int i = 100; i < 140; ++i)
            for (int j = 50; j < 250; ++j)
                guide->put(i, j, 1.0f);
        original = model->threeD_Get("Slowness")->clone();
    }
    void restore() { model->threeD_Get("Slowness")->copy_sparse(original); }
};

Setup& setup()
{
    static Setup s;
    return s;
}

OneThreadReference g_one;

void BM_AansGridInterp(benchmark::State& state)
{
    const int cap = static_cast<int>(state.range(0));
    if (!capRunner(state, cap))
        return;
    Setup& s = setup();
    const double load = load1();
    const auto run = [&] {
        QuietStdout quiet;
        Tools_AANS::update_InterpolateUsingGrid(s.model.get(), "Slowness", "InterpolationLevel", false, false);
    };
    run();
    double peakAbove = 0;
    double t = 0, cpu = 0;
    medianOfThree(state, t, cpu, [&] {
        s.restore();
        const double resident = statusMegabytes("VmRSS");
        resetResidentPeak();
        const CallTimes times = timedCall(run);
        peakAbove = std::max(peakAbove, statusMegabytes("VmHWM") - resident);
        return times;
    });
    BoundedRunner::setCap(0);
    scalingFigures(state, g_one, cap, t, cpu);
    state.counters["s"] = t;
    state.counters["peak_above_model_MB"] = peakAbove;
    // One gap-filling grid: the interpolator's sums, weights and marks, the mask and the result.
    state.counters["one_layer_grid_MB"] = kNodes * kNodes * (4.0 * 4 + 2) / (1024.0 * 1024.0);
    state.counters["load1"] = load;
}

void BM_AansGridInterpLayers(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<double> layer(kLevels, 0);
    for (auto _ : state) {
        s.restore();
        QuietStdout quiet;
        for (int k = 0; k < kLevels; ++k) {
            AANS_InterpolateUsingGrid_Thread worker(k, s.model.get(), "Slowness", "InterpolationLevel", false, false);
            layer[static_cast<size_t>(k)] = secondsOf([&] { worker.run(); });
        }
        double sum = 0;
        for (const double v : layer)
            sum += v;
        state.SetIterationTime(sum);
    }
    double sum = 0, slowest = 0;
    for (const double v : layer) {
        sum += v;
        slowest = std::max(slowest, v);
    }
    const double mean = sum / kLevels;
    state.counters["slowest_layer_ms"] = 1e3 * slowest;
    state.counters["mean_layer_ms"] = 1e3 * mean;
    state.counters["slowest_over_mean"] = slowest / mean;
    // With 150 layers on 15 threads, 10 rounds: the imbalance alone bounds E(15) near this.
    state.counters["E15_bound_by_imbalance"] = sum / (15 * std::max(slowest, sum / 15));
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_AansGridInterp)->Arg(1)->Arg(15)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AansGridInterpLayers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
