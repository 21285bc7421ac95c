// The elastic modeller's whole propagation (step_all) on 1001 × 401 nodes, 10 m apart, maximum
// velocity 1250 (about 1000 steps), on pools of 1, 2, 4, 8 and 15 threads: steps per second and
// E(N) = T(1) / (N·T(N)), and beside it E_cpu = CPU(1) / CPU(N) from the process's processor
// time (what the workers spend, waiting included, against one thread's). Beside them the numpy
// peer of the same passes (bench/elastic2d_peer.py, run by /usr/bin/python3) on the same grid.

#include "Elastic/Elastic2D.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

OneThreadReference g_oneThread;

std::shared_ptr<Elastic2D> benchModel()
{
    QuietStdout quiet;
    // 9200 + 4·200 = 10000 m wide, 3800 + 200 m deep: 1001 × 401 nodes.
    auto m = std::make_shared<Elastic2D>(9200, 3800, 200, 10, 20, 10, 1250, 2.0, 0.004, 0.25, 1.0);
    auto d = Elastic2D_NodeDefinition::instance(12);
    d->set_simple(400, 700, 3800);
    for (auto& node : d->m_nodes)
        node->m_values[3] = 2000;
    m->update_velocity_using_node_definition(d, 1.0);
    return m;
}

void BM_Elastic2D_StepAll(benchmark::State& state)
{
    const int pool = static_cast<int>(state.range(0));
    auto m = benchModel();
    m->m_test_pool_size = pool;
    const int steps = static_cast<int>((m->m_propagation_time + m->m_time0) / m->m_dt);
    CallTimes times;
    for (auto _ : state) {
        times = timedCall([&] { m->step_all(); });
        state.SetIterationTime(times.wall);
    }
    state.counters["steps"] = steps;
    state.counters["steps_per_second"] = steps / times.wall;
    state.counters["workers"] = m->m_thread_count;
    scalingFigures(state, g_oneThread, pool, times.wall, times.cpu);
    state.counters["load1"] = load1();
}
BENCHMARK(BM_Elastic2D_StepAll)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Elastic2D_NumpyPeer(benchmark::State& state)
{
    peerStepsPerSecond(state, {"/usr/bin/python3", peerScript("elastic2d_peer.py"), "1001", "401", "100"}, "Elastic2D");
}
BENCHMARK(BM_Elastic2D_NumpyPeer)->Iterations(1)->UseManualTime();

} // namespace
