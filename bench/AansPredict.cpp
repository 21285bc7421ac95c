// The two-dimensional predicted picks of one shot gather of 1000 traces sorted by offset
// (100 … 4000) through a 300 × 300 × 60 AANS model (spacing 25, levels of 10, v = 1500 + 0.8
// depth) holding 8 arrays, by AANS_GatherPredictThread with the runner capped at 1, 2, 4, 8 and
// 15 threads. Each run: one untimed warm-up, then the median of three timed calls. Counters:
// traces per second, E(N) = T(1) / (N · T(N)) against the one-thread run of this program,
// E_cpu = CPU(1) / CPU(N) from the process's processor time, the most threads alive at once
// beyond those before the call (at most the cap), and the one-minute load.
// BM_AansLayeredFit: the layered fit of a moveout trend with 75 nodes of 25 and the 556
// observations x = 125 … 14000 of v = 1500 + 0.5 depth (100 × one firing and one path trace per
// observation), in seconds.

#include "AansCommon.h"
#include "BenchSupport.h"

#include "AANS/AANS_GatherPredictThread.h"
#include "AANS/AANS_Profile_Test1D.h"
#include "Shared/Numerics/Tools_Math.h"
#include "Shared/Base/BoundedRunner.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

struct Setup {
    std::shared_ptr<AANS_Model> model;
    std::shared_ptr<Gather> gather;
    Setup()
    {
        model = aansModel(300, 25, 60, 10);
        // Eight arrays, as a model after some iterations holds them; the prediction fills all.
        for (const char* name : {"Count", "Weight", "Change", "Error", "BlendFunction", "NodeZ", "InterpolationMethod"})
            model->threeD_Get(name);
        const double centre = 150 * 25;
        gather = aansShotGather(centre, centre, 1000, 100, 4000, 5);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

OneThreadReference g_one;

void BM_AansPredict(benchmark::State& state)
{
    const int cap = static_cast<int>(state.range(0));
    if (!capRunner(state, cap))
        return;
    Setup& s = setup();
    const double load = load1();
    const auto predict = [&] {
        QuietStdout quiet;
        AANS_GatherPredictThread(s.model.get(), s.gather, "Predicted", false, false, false);
    };
    predict();
    int alive = 0;
    double t = 0, cpu = 0;
    medianOfThree(state, t, cpu, [&] {
        ThreadPeak peak;
        const CallTimes times = timedCall(predict);
        alive = std::max(alive, peak.added());
        return times;
    });
    BoundedRunner::setCap(0);
    scalingFigures(state, g_one, cap, t, cpu);
    state.counters["traces_per_s"] = 1000 / t;
    state.counters["threads_alive_max"] = alive;
    state.counters["load1"] = load;
}

void BM_AansLayeredFit(benchmark::State& state)
{
    for (auto _ : state) {
        AANS_Profile_Test1D fit(75, 25);
        fit.VelocityTop = 1500;
        fit.VelocityBottom = 8500;
        for (double x = 125; x <= 14000; x += 25)
            fit.Observations.emplace_back(x, Tools_Math::travelTime_V0_PlusKZ(x, 1500, 0.5, false));
        QuietStdout quiet;
        state.SetIterationTime(secondsOf([&] { fit.update(); }));
    }
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_AansLayeredFit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AansPredict)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
