// One pass of the AANS tomography job on 100 × 100 covered nodes at 25, 40 levels of 10,
// v = 1500 + 0.8 depth and 10^5 picks (offsets 100 … 2400, fixed seed). The pick pass on 1, 4, 8
// and 15 workers with one copy each, then four workers per copy: picks per second, E(N) =
// T(1) / (N · T(N)), E_cpu, the lock-wait share and the one-minute load. The job's other steps
// are timed as the job prints them: copy the slowness into 8 copies, merge their sums, update
// the slowness, smooth horizontally and vertically, force the increase with depth.

#include "AansCommon.h"
#include "PickPassFigures.h"

#include "AANS/Tools_AANS.h"
#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <benchmark/benchmark.h>


using namespace Velmora;
using namespace QuandorBench;

namespace {

struct Setup {
    std::shared_ptr<AANS_Model> model = aansModel(100, 25, 40, 10);
    std::vector<AansPick> picks = aansPicks(*model, 100000, 100, 2400, 5);
};

Setup& setup()
{
    static Setup s;
    return s;
}

OneThreadReference g_oneThread;

void BM_AansJobPickPass(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int perCopy = static_cast<int>(state.range(1));
    auto& model = *setup().model;
    std::vector<std::shared_ptr<AANS_Model>> copies;
    for (int c = 0; c < (threads + perCopy - 1) / perCopy; ++c)
        copies.push_back(model.clone(true));
    model.threeD_serialize_list_clear();
    std::vector<std::shared_ptr<AANS_Profile>> profiles;
    for (int t = 0; t < threads; ++t)
        profiles.push_back(model.profile_create(false));
    const double radius = 3 * model.m_modelGrid->m_nodeSpacingH;
    const double load = load1();
    aansPickPass(copies, profiles, setup().picks, threads, radius, true);
    std::vector<double> pass, share, cpu;
    for (auto _ : state) {
        const AansPassTimes t = aansPickPass(copies, profiles, setup().picks, threads, radius, true);
        pass.push_back(t.pass);
        share.push_back(t.lockWait / (threads * t.pass));
        cpu.push_back(t.cpu);
        state.SetIterationTime(t.pass);
    }
    if (perCopy == 1)
        passFigures(state, g_oneThread, threads, setup().picks.size(), pass, cpu);
    state.counters["lock_wait_share"] = median(share);
    state.counters["load1"] = load;
}

void BM_AansJobSteps(benchmark::State& state)
{
    auto& model = *setup().model;
    AANS_Model* m = &model;
    std::vector<std::shared_ptr<AANS_Model>> copies;
    for (int c = 0; c < 8; ++c)
        copies.push_back(model.clone(true));
    model.threeD_serialize_list_clear();
    std::map<std::string, std::vector<double>> steps;
    for (auto _ : state) {
        QuietStdout quiet;
        steps["copy"].push_back(secondsOf([&] {
            for (auto& c : copies) {
                c->threeD_Get("Slowness")->copy_sparse(model.threeD_Get("Slowness"));
                c->analysis_ClearSums(true);
            }
        }));
        steps["merge"].push_back(secondsOf([&] {
            model.analysis_ClearSums(true);
            for (auto& c : copies)
                model.analysis_AddSums(c, true, false);
        }));
        steps["update"].push_back(secondsOf([&] { Tools_AANS::update_slowness(m, 66, true); }));
        steps["smooth_horz"].push_back(
            secondsOf([&] { Tools_AANS::update_smooth_horz(m, 5, 2, "Slowness", "Count"); }));
        steps["smooth_v"].push_back(secondsOf([&] { Tools_AANS::update_SmoothV(m, "Slowness", 1, 1, 0.2f); }));
        steps["force_increase"].push_back(secondsOf([&] { Tools_AANS::update_forceIncrease(m, 1.005f, 1); }));
    }
    for (const auto& [name, times] : steps)
        state.counters[name + "_s"] = median(times);
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_AansJobPickPass)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({15, 1})
    ->Args({4, 4})
    ->Args({8, 4})
    ->Args({16, 4})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AansJobSteps)->Iterations(3)->Unit(benchmark::kMillisecond);
