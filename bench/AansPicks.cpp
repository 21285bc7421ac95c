// The pick pass of one AANS iteration on N threads, each with its own worker copy and profile,
// taking blocks of 64 picks from a shared counter; and the merge of the copies. Parallel
// efficiency E(N) = T(1) / (N T(N)) is read off the reported times side by side.

#include "AansCommon.h"

#include "Shared/Tools_System.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

using namespace Velmora;
using namespace QuandorBench;

namespace {

struct Setup {
    std::shared_ptr<AANS_Model> model = aansModel(300, 25, 60, 10);
    std::vector<AansPick> picks = aansPicks(*model, 30000, 100, 3000, 7);
};

Setup& setup()
{
    static Setup s;
    return s;
}

void pass(std::vector<std::shared_ptr<AANS_Model>>& copies, std::vector<std::shared_ptr<AANS_Profile>>& profiles,
          int threads)
{
    const auto& picks = setup().picks;
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            AANS_Model& m = *copies[t % copies.size()];
            for (size_t b = next.fetch_add(64); b < picks.size(); b = next.fetch_add(64))
                for (size_t n = b; n < std::min(b + 64, picks.size()); ++n)
                    aansPick(m, *profiles[t], profiles[t], picks[n], 75);
        });
    for (auto& t : pool)
        t.join();
}

void BM_AansPicks(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int copyCount = static_cast<int>(state.range(1));
    if (threads > Tools_System::maxThreads()) {
        state.SkipWithError("more threads than the machine has");
        return;
    }
    auto& model = *setup().model;
    std::vector<std::shared_ptr<AANS_Model>> copies;
    for (int c = 0; c < copyCount; ++c)
        copies.push_back(model.clone(true));
    model.threeD_serialize_list_clear();
    std::vector<std::shared_ptr<AANS_Profile>> profiles;
    for (int t = 0; t < threads; ++t)
        profiles.push_back(model.profile_create(true));
    pass(copies, profiles, threads); // warm-up: pools reach their size
    for (auto _ : state)
        pass(copies, profiles, threads);
    state.counters["picks_per_s"] =
        benchmark::Counter(static_cast<double>(setup().picks.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AansMerge(benchmark::State& state)
{
    auto& model = *setup().model;
    std::vector<std::shared_ptr<AANS_Model>> copies;
    for (int c = 0; c < state.range(0); ++c)
        copies.push_back(model.clone(true));
    model.threeD_serialize_list_clear();
    for (auto _ : state) {
        model.analysis_ClearSums(false);
        for (auto& c : copies)
            model.analysis_AddSums(c, false, false);
    }
}

} // namespace

BENCHMARK(BM_AansPicks)
    ->Args({1, 1})
    ->Args({2, 2})
    ->Args({4, 4})
    ->Args({8, 8})
    ->Args({15, 15})
    ->Args({15, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AansMerge)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
