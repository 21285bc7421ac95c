// The cost of one wait of the long-lived pool: a round of 64 empty tasks and wait_for_tasks, in
// microseconds per round (the Time column), beside BoundedRunner::run of the same 64 tasks,
// which starts and joins its threads on every call. Both on the machine's thread count and on 4.

#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/ThreadPool.h"
#include "Shared/Base/Tools_System.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTasks = 64;

int threadsOf(benchmark::State& state)
{
    return state.range(0) > 0 ? static_cast<int>(state.range(0)) : std::max(1, Tools_System::maxThreads());
}

void BM_ThreadPool_Round(benchmark::State& state)
{
    const int threads = threadsOf(state);
    ThreadPool pool(threads);
    for (auto _ : state) {
        for (int k = 0; k < kTasks; ++k)
            pool.submit([] {});
        pool.wait_for_tasks();
    }
    state.counters["threads"] = threads;
    state.counters["load1"] = load1();
}
BENCHMARK(BM_ThreadPool_Round)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ThreadPool_BoundedRunner(benchmark::State& state)
{
    const int threads = threadsOf(state);
    for (auto _ : state)
        BoundedRunner::run(kTasks, threads, [](int32_t) {});
    state.counters["threads"] = threads;
    state.counters["load1"] = load1();
}
BENCHMARK(BM_ThreadPool_BoundedRunner)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
