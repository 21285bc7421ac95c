// Azimuthal anisotropy: the node fit on nodes with all 90 bins; the branch fit on 10^4 solved
// nodes; the per-layer solve of the model on 15 and 150 layers of 2,000 nodes beside each layer
// solved alone in the same run, with the most solving threads seen alive; and the branch's
// first-pass accumulation (path_prep and binning) of 10^6 observations, with variants of path
// length and lattice size that show the cost per path sample and per lattice size.

#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"
#include "Refraction/AnisotropyNode.h"
#include "Refraction/AnisotropyNode_Layer.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/Tools_System.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

using Clock = std::chrono::steady_clock;
using QuandorBench::secondsSince;

// All 90 bins of a node, a 4 % pattern whose direction and weights vary with n.
void fillAllBins(AnisotropyNode& node, int32_t n)
{
    double* sums = node.m_binSums->data();
    double* weights = node.m_binWeights->data();
    for (int32_t k = 0; k < 90; ++k) {
        const double a = k * AnisotropyNode::Pi / 90.0;
        const double w = 1.0 + 0.1 * ((k + n) % 7);
        sums[k] = w * (1.0 + 0.04 * std::cos(2.0 * (a - 0.01 * n)));
        weights[k] = w;
        node.m_binUsed->put(k, true);
    }
}

// ---- AnisotropyNode::update_finish -----------------------------------------------------------

// Nodes with every one of the 90 bins filled: the full 90 × 30 × 90 search per node.
void BM_AnisotropyNode_UpdateFinish(benchmark::State& state)
{
    constexpr int32_t nodes = 64;
    std::vector<std::shared_ptr<AnisotropyNode>> list;
    for (int32_t n = 0; n < nodes; ++n)
        list.push_back(std::make_shared<AnisotropyNode>());
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t n = 0; n < nodes; ++n) {
            list[n]->update_prep();
            fillAllBins(*list[n], n);
        }
        state.ResumeTiming();
        for (auto& node : list)
            node->update_finish(10.0);
        benchmark::DoNotOptimize(list.front()->m_magnitude);
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnisotropyNode_UpdateFinish)->Unit(benchmark::kMillisecond);

// ---- DelayTime_Grid_AnisotropyNode_Branch::update_finish_azimuth -------------------------------

// A 498 × 498 grid of spacing 25 under a lattice of spacing 125: exactly 100 × 100 nodes.
std::shared_ptr<ModelGrid> branchGrid(int32_t n)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 25, 0, n, n);
    return grid;
}

// Every node with 90 bins of weight 3 holding ratios near 1 with a 4 % pattern: all are solved
// (90 used bins spanning 89, equal folds above the threshold), so each runs the whole
// 50 × 30 × 90 search.
void fillBranchBins(DelayTime_Grid_AnisotropyNode_Branch& branch)
{
    for (auto& [key, node] : branch.m_nodes) {
        double* sums = node->m_binSums->data();
        double* weights = node->m_binWeights->data();
        const double phase = 0.001 * (key.first * 31 + key.second * 17);
        for (int32_t b = 0; b < 90; ++b) {
            weights[b] = 3.0;
            sums[b] = 3.0 * (1.0 + 0.04 * std::cos(2.0 * (b * 3.14159 / 90.0 - phase)));
        }
    }
}

void BM_AnisotropyBranch_UpdateFinishAzimuth(benchmark::State& state)
{
    DelayTime_Grid_AnisotropyNode_Branch branch(branchGrid(498), 1, 125.0);
    const auto nodes = static_cast<double>(branch.m_nodes.size());
    int64_t solved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillBranchBins(branch);
        state.ResumeTiming();
        {
            QuandorBench::QuietStdout quiet;
            branch.update_finish_azimuth();
        }
        state.PauseTiming();
        solved = 0;
        for (const auto& [key, node] : branch.m_nodes)
            solved += node->m_solved ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    state.counters["solved"] = static_cast<double>(solved);
    state.counters["nodes/s"] = benchmark::Counter(nodes * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnisotropyBranch_UpdateFinishAzimuth)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Model_Base::anisotropy_compute_update_finish --------------------------------------------

constexpr int32_t kLayerNodesX = 50;
constexpr int32_t kLayerNodesY = 40; // 2,000 nodes a layer

// Solving threads alive now and the most seen at once, counted by the model's solve hook.
std::atomic<int32_t> g_solving{0};
std::atomic<int32_t> g_mostSolving{0};

// The longest single-layer solve inside the model's run (microseconds), from the same hook:
// against the layer solved alone it separates the slowdown of each thread under a full machine
// from the cost of scheduling the layers.
std::atomic<int64_t> g_longestInRun{0};
thread_local Clock::time_point t_solveStart;

void countSolvers(bool entering)
{
    if (!entering) {
        const auto micros = static_cast<int64_t>(1e6 * secondsSince(t_solveStart));
        int64_t longest = g_longestInRun.load();
        while (micros > longest && !g_longestInRun.compare_exchange_weak(longest, micros)) {
        }
        --g_solving;
        return;
    }
    t_solveStart = Clock::now();
    const int32_t now = ++g_solving;
    int32_t most = g_mostSolving.load();
    while (now > most && !g_mostSolving.compare_exchange_weak(most, now)) {
    }
}

std::shared_ptr<Model_Base> layeredModel(int32_t layers)
{
    auto model = std::make_shared<Model_Base>();
    model->m_modelGrid = std::make_shared<ModelGrid>();
    model->m_modelGrid->set(0, 0, 10, 0, 5 * kLayerNodesX, 5 * kLayerNodesY);
    for (int32_t l = 0; l < layers; ++l) {
        auto layer = model->anisotropy_compute_layer(l);
        for (int32_t i = 0; i < kLayerNodesX; ++i)
            for (int32_t j = 0; j < kLayerNodesY; ++j)
                layer->node_index(i, j);
    }
    return model;
}

// Refills every node's bins (a solve overwrites the sums of its fitted bins).
void refill(const std::shared_ptr<AnisotropyNode_Layer>& layer)
{
    int32_t n = layer->m_layer;
    for (auto& [key, node] : layer->m_nodes)
        fillAllBins(*node, n++);
}

void refill(Model_Base& model)
{
    for (int32_t l : model.anisotropy_compute_layer_list())
        refill(model.anisotropy_compute_layer(l));
}

// Wall time of the whole solve of a model, its bins refilled first (not timed).
double solveAll(Model_Base& model)
{
    refill(model);
    const auto start = Clock::now();
    model.anisotropy_compute_update_finish(7.0);
    return secondsSince(start);
}

// Each iteration: every one of the 15 layers (the argument) solved alone on this thread, then
// all solved together by the model; 8 layers show the same on a half-filled machine. The
// reported time is the model's wall time; "ratio" is that over the slowest single layer of the
// same iteration (target at most 1.4); "slowest_in_run_ms" is the longest layer inside the
// model's run.
void BM_ModelAnisotropy_Layers(benchmark::State& state)
{
    const auto model = layeredModel(static_cast<int32_t>(state.range(0)));
    Model_Base::s_anisotropySolveHook = countSolvers;
    g_mostSolving = 0;
    double ratioSum = 0.0;
    double slowestSum = 0.0;
    double inRunSum = 0.0;
    for (auto _ : state) {
        double slowest = 0.0;
        for (int32_t l : model->anisotropy_compute_layer_list()) {
            const auto layer = model->anisotropy_compute_layer(l);
            refill(layer);
            const auto start = Clock::now();
            layer->update_thread();
            slowest = std::max(slowest, secondsSince(start));
        }
        g_longestInRun = 0;
        const double all = solveAll(*model);
        state.SetIterationTime(all);
        inRunSum += 1e-6 * static_cast<double>(g_longestInRun.load());
        slowestSum += slowest;
        ratioSum += all / slowest;
    }
    Model_Base::s_anisotropySolveHook = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["slowest_alone_ms"] = 1000.0 * slowestSum / n;
    state.counters["slowest_in_run_ms"] = 1000.0 * inRunSum / n;
    state.counters["ratio"] = ratioSum / n;
    state.counters["cap"] = BoundedRunner::cap();
    state.counters["maxThreads"] = Tools_System::maxThreads();
    state.counters["most_solving"] = g_mostSolving.load();
}
BENCHMARK(BM_ModelAnisotropy_Layers)->Arg(15)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Each iteration: the 15-layer model, then the 150-layer model. The reported time is the
// 150-layer wall time; "ratio" is that over the 15-layer time of the same iteration (target at
// most 11), "most_solving" the most solving threads alive at once (never above "cap").
void BM_ModelAnisotropy_150Layers(benchmark::State& state)
{
    const auto small = layeredModel(15);
    const auto large = layeredModel(150);
    Model_Base::s_anisotropySolveHook = countSolvers;
    g_mostSolving = 0;
    double ratioSum = 0.0;
    double smallSum = 0.0;
    for (auto _ : state) {
        const double t15 = solveAll(*small);
        const double t150 = solveAll(*large);
        state.SetIterationTime(t150);
        smallSum += t15;
        ratioSum += t150 / t15;
    }
    Model_Base::s_anisotropySolveHook = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["t15_ms"] = 1000.0 * smallSum / n;
    state.counters["ratio"] = ratioSum / n;
    state.counters["cap"] = BoundedRunner::cap();
    state.counters["maxThreads"] = Tools_System::maxThreads();
    state.counters["most_solving"] = g_mostSolving.load();
}
BENCHMARK(BM_ModelAnisotropy_150Layers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ---- DelayTime_Grid_AnisotropyNode_Branch::update_add_pass_1 -----------------------------------

struct Observation {
    double x1, y1, x2, y2, time;
};

// Paths of lengths uniform in [shortest, longest] inside the grid, at random directions, with
// times within 50 ms of the isotropic 2400 m/s prediction (all within the first pass's 110 ms).
std::vector<Observation> observations(int64_t count, double extent, double shortest, double longest)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> position(0.0, extent);
    std::uniform_real_distribution<double> length(shortest, longest);
    std::uniform_real_distribution<double> direction(-3.14159265358979, 3.14159265358979);
    std::uniform_real_distribution<double> noise(-50.0, 50.0);
    std::vector<Observation> list;
    list.reserve(static_cast<size_t>(count));
    while (static_cast<int64_t>(list.size()) < count) {
        const double x1 = position(rng), y1 = position(rng);
        const double l = length(rng), a = direction(rng);
        const double x2 = x1 + l * std::cos(a), y2 = y1 + l * std::sin(a);
        if (x2 < 0.0 || y2 < 0.0 || x2 > extent || y2 > extent)
            continue;
        list.push_back({x1, y1, x2, y2, 1000.0 * l / 2400.0 + noise(rng)});
    }
    return list;
}

// Args: grid nodes a side (spacing 25, lattice spacing 125), shortest and longest path in
// metres, observations. "samples" is the mean number of path samples per observation (n + 8).
void BM_AnisotropyBranch_Pass1(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    const auto shortest = static_cast<double>(state.range(1));
    const auto longest = static_cast<double>(state.range(2));
    const int64_t count = state.range(3);
    constexpr double spacing = 125.0;
    DelayTime_Grid_AnisotropyNode_Branch branch(branchGrid(side), 1, spacing);
    auto velocity = Array_Float_2D::instance(side, side);
    velocity->clear(2400.0f);
    branch.velocity_prep(velocity);
    const double extent = 25.0 * (side - 1);
    const auto list = observations(count, extent, shortest, longest);
    double samples = 0.0;
    for (const auto& o : list)
        samples += ModelGrid::truncate(std::hypot(o.x2 - o.x1, o.y2 - o.y1) / spacing) + 8;
    samples /= static_cast<double>(count);
    const size_t nodes = branch.m_nodes.size();
    for (auto _ : state) {
        state.PauseTiming();
        branch.update_prep();
        state.ResumeTiming();
        for (const auto& o : list)
            branch.update_add_pass_1(o.x1, o.y1, o.x2, o.y2, o.time);
    }
    // The observations that crossed more than two nodes and were binned.
    state.counters["used"] = branch.m_errorCount;
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["grown"] = static_cast<double>(branch.m_nodes.size() - nodes);
    state.counters["samples"] = samples;
    state.counters["obs/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["samples/s"] = benchmark::Counter(samples * count, benchmark::Counter::kIsIterationInvariantRate);
}
// The figure asked for: 10^6 observations of 200 to 3000 m over 400 × 400 (81 × 81 nodes).
BENCHMARK(BM_AnisotropyBranch_Pass1)->Args({400, 200, 3000, 1000000})->Unit(benchmark::kMillisecond)->Iterations(2);
// Path length at a fixed lattice: the time per observation should follow the samples.
BENCHMARK(BM_AnisotropyBranch_Pass1)
    ->Args({400, 500, 500, 200000})
    ->Args({400, 1000, 1000, 200000})
    ->Args({400, 2000, 2000, 200000})
    ->Args({400, 4000, 4000, 200000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
// Lattice size at fixed path lengths (21², 81², 321² nodes): the time per sample should grow
// with log nodes only.
BENCHMARK(BM_AnisotropyBranch_Pass1)
    ->Args({100, 200, 2000, 200000})
    ->Args({400, 200, 2000, 200000})
    ->Args({1600, 200, 2000, 200000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The ordered-map lookups alone: node_world at every sample point of the same paths as
// path_prep takes them, on the three lattice sizes above; "ns/lookup" against log nodes shows
// what the lattice size costs per sample.
void BM_AnisotropyBranch_Lookups(benchmark::State& state)
{
    const auto side = static_cast<int32_t>(state.range(0));
    constexpr double spacing = 125.0;
    DelayTime_Grid_AnisotropyNode_Branch branch(branchGrid(side), 1, spacing);
    const auto list = observations(200000, 25.0 * (side - 1), 200, 2000);
    int64_t lookups = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const auto& o : list) {
            const double angle = std::atan2(o.y2 - o.y1, o.x2 - o.x1);
            const double length = std::hypot(o.x2 - o.x1, o.y2 - o.y1);
            const int32_t n = ModelGrid::truncate(length / spacing);
            const double step = length / (n + 7);
            const double c = std::cos(angle), sn = std::sin(angle);
            for (int32_t k = 0; k <= n + 7; ++k) {
                const double along = (k + 0.5) * step;
                benchmark::DoNotOptimize(branch.node_world(o.x1 + along * c, o.y1 + along * sn).get());
            }
            lookups += n + 8;
        }
        seconds += secondsSince(start);
    }
    state.counters["nodes"] = static_cast<double>(branch.m_nodes.size());
    state.counters["log2_nodes"] = std::log2(static_cast<double>(branch.m_nodes.size()));
    state.counters["ns/lookup"] = 1e9 * seconds / static_cast<double>(lookups);
}
BENCHMARK(BM_AnisotropyBranch_Lookups)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
