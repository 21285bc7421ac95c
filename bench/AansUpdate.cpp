// The slowness update, both smoothings (the job's arguments) and the velocity increase on
// 300 x 300 x 100 nodes, with the layer runner capped at 1 and at 15 threads side by side.

#include "AansCommon.h"

#include "AANS/Tools_AANS.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Tools_System.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

std::shared_ptr<AANS_Model>& model()
{
    static auto m = [] {
        auto made = aansModel(300, 25, 100, 10);
        made->threeD_Get("Count")->clear(1.0f);
        made->threeD_Get("Weight")->clear(1.0f);
        made->threeD_Get("Change")->clear(1.01f);
        made->threeD_Get("Error")->clear(0.5f);
        return made;
    }();
    return m;
}

void withCap(benchmark::State& state)
{
    const int cap = static_cast<int>(state.range(0));
    if (cap > Tools_System::maxThreads())
        state.SkipWithError("more threads than the machine has");
    BoundedRunner::setCap(cap);
}

void BM_UpdateSlowness(benchmark::State& state)
{
    for (auto _ : state)
        Tools_AANS::update_slowness(model().get(), 66, false);
}

void BM_ForceIncrease(benchmark::State& state)
{
    for (auto _ : state)
        Tools_AANS::update_forceIncrease(model().get(), 1.005f, 1);
}

void BM_SmoothHorz(benchmark::State& state)
{
    withCap(state);
    for (auto _ : state)
        Tools_AANS::update_smooth_horz(model().get(), 5, 2, "Slowness", "Count");
    BoundedRunner::setCap(0);
}

void BM_SmoothV(benchmark::State& state)
{
    withCap(state);
    for (auto _ : state)
        Tools_AANS::update_SmoothV(model().get(), "Slowness", 1, 1, 0.2f);
    BoundedRunner::setCap(0);
}

} // namespace

BENCHMARK(BM_UpdateSlowness)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ForceIncrease)->Unit(benchmark::kMillisecond)->Iterations(3);
// Processor time of the whole process, so that bench/run-scaling sets the workers' CPU efficiency beside E(N).
BENCHMARK(BM_SmoothHorz)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(2);
BENCHMARK(BM_SmoothV)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(2);
