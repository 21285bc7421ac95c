// Delay-time classes: branch assignment, predicted times, gridded travel times and the velocity
// update on worker instances, the coarse grid's sample accumulation and fits, and the per-gather
// delay-time solution. Surveys are built in memory by the benchmark.

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "DelayTimeCommon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using QuandorBench::delayTimeBranches;

namespace {

// A shot gather of n traces with positions, per-refractor headers of three branches and picks.
std::shared_ptr<Gather> shotGather(int n, int seed)
{
    // The generator is seeded from the argument, so the same n and seed give the same gather on
    // every run.
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> pos(0, 12500);
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    // The two declarators are initialised in order, so sx takes the first draw and sy the second.
    const double sx = pos(rng), sy = pos(rng);
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        // Stations run along the easting in steps of 6 with the shot in the middle: for n = 500, i
        // = 0 lies at sx - 1500, i = 250 at sx and i = 499 at sx + 1494. The northing is shifted
        // by 0 to 125, so even the middle trace rarely has a zero offset.
        const double rx = sx + (i - n / 2) * 6.0, ry = sy + pos(rng) * 0.01;
        for (const char* plane : {"Shot", "Station"}) {
            t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), 1);
            t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
        }
        // Line and point index are the same for all traces; the shot is told apart by its seed and
        // the station by its trace index.
        t->putHeader_Int64(d.index("Shot", "PointNumber", DataType::Int64), seed);
        t->putHeader_Int64(d.index("Station", "PointNumber", DataType::Int64), i);
        t->putHeader_Double(d.index("Shot", "Easting", DataType::Float64), sx);
        t->putHeader_Double(d.index("Shot", "Northing", DataType::Float64), sy);
        t->putHeader_Double(d.index("Station", "Easting", DataType::Float64), rx);
        t->putHeader_Double(d.index("Station", "Northing", DataType::Float64), ry);
        const double offset = std::hypot(rx - sx, ry - sy);
        t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), offset);
        // The pick is linear in offset: an offset of 1500 gives 30 + 750 = 780.
        t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), 30 + offset / 2);
        // Refractors count from 1, and the number is part of the header name: b = 2 writes
        // DelayTime_2 = 20 and Velocity_2 = 3000 on both planes.
        for (int b = 1; b <= 3; ++b)
            for (const char* plane : {"Shot", "Station"}) {
                t->putHeader_Double(d.index(plane, "DelayTime_" + std::to_string(b), DataType::Float64), 10.0 * b);
                t->putHeader_Double(d.index(plane, "Velocity_" + std::to_string(b), DataType::Float64), 1500.0 * b);
            }
    }
    return g;
}

void BM_SetBranch(benchmark::State& state)
{
    auto b = delayTimeBranches(50);
    auto g = shotGather(500, 7);
    // The same gather goes through every iteration, so what one call leaves in it is there for the
    // next.
    for (auto _ : state)
        b->setBranch(g);
    // The 500 must match the trace count given to shotGather, or the rate is no longer traces per
    // second.
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_SetBranch)->Unit(benchmark::kMillisecond);

void BM_PredictTime(benchmark::State& state)
{
    // Both tables are made with zero rows; the delay times and velocities this setup provides are
    // those shotGather wrote into the trace headers.
    auto model = std::make_shared<Model_DT>(Table::instance("Shot", 0), Table::instance("Station", 0),
                                            std::make_shared<ModelGrid>(), delayTimeBranches(50));
    auto g = shotGather(500, 7);
    for (auto _ : state)
        model->gather_predict_time(g, "PredictedDelayTime", true, true, true, false, 0, 0);
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PredictTime)->Unit(benchmark::kMillisecond);

std::shared_ptr<DelayTime_Grid> field()
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 25, 0, 500, 500);
    auto f = DelayTime_Grid::instance(grid, nullptr, nullptr, 1);
    // One constant velocity fills refractor 1, the index that the benchmarks using this grid pass.
    f->array_get(1, "Velocity")->clear(2400.0f);
    return f;
}

struct Path {
    double x1, y1, x2, y2;
};

std::vector<Path> paths(size_t n)
{
    std::mt19937 rng(3);
    // Starts within 3000 to 9500 and lengths up to 3000 keep both ends between 0 and 12500, which
    // is 25 × 500 from field(). Widening either range could send paths past that.
    std::uniform_real_distribution<double> pos(3000, 9500), len(200, 3000), ang(0, 6.283);
    std::vector<Path> list(n);
    for (auto& p : list) {
        const double l = len(rng), a = ang(rng);
        p = {pos(rng), pos(rng), 0, 0};
        p.x2 = p.x1 + l * std::cos(a);
        p.y2 = p.y1 + l * std::sin(a);
    }
    return list;
}

void BM_TimeNoAnisotropy(benchmark::State& state)
{
    auto f = field();
    const auto list = paths(100000);
    size_t k = 0;
    for (auto _ : state) {
        // Paths are drawn beforehand and reused in a cycle, so random number generation stays out
        // of the timing.
        const auto& p = list[k++ % list.size()];
        benchmark::DoNotOptimize(f->time_no_anisotropy(1, p.x1, p.y1, p.x2, p.y2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimeNoAnisotropy);

void BM_UpdateAddError(benchmark::State& state)
{
    auto f = field();
    // Preparation runs once, untimed, and the iterations then follow one another without another
    // prep, unlike the worker passes below.
    f->velocity_update_prep();
    const auto list = paths(100000);
    size_t k = 0;
    for (auto _ : state) {
        const auto& p = list[k++ % list.size()];
        benchmark::DoNotOptimize(f->velocity_update_add_error(1, p.x1, p.y1, p.x2, p.y2, 700, 20));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateAddError);

// One update pass over the picks on W worker instances, merged into the job's instance as the
// gridded job merges them.
void BM_UpdatePassWorkers(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const auto list = paths(200000);
    auto job = field();
    // Each worker has a grid of its own, so the threads add without locks; they share only the
    // path list, which they read.
    std::vector<std::shared_ptr<DelayTime_Grid>> pool;
    for (int w = 0; w < workers; ++w)
        pool.push_back(field());
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // w is captured by value because the loop changes it while threads run; the references
        // stay valid because all threads are joined within the iteration.
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                auto& f = pool[static_cast<size_t>(w)];
                f->velocity_update_prep();
                // Paths are dealt out in turn: with 4 workers, worker 1 takes 1, 5, 9 and so on,
                // so each path is handled once.
                for (size_t i = static_cast<size_t>(w); i < list.size(); i += static_cast<size_t>(workers))
                    f->velocity_update_add_error(1, list[i].x1, list[i].y1, list[i].x2, list[i].y2, 700, 20);
            });
        // The joins must precede the merge, which reads the arrays the workers write. Starting,
        // joining and merging are all timed, and the merge grows with the worker count.
        for (auto& t : threads)
            t.join();
        job->velocity_update_prep();
        // Every sum the gridded job adds after its workers' pass, as it adds them.
        for (const std::string& name : DelayTime_Grid::accumulatorNames())
            for (const auto& f : pool)
                job->array_get(1, name)->add(f->array_get(1, name), 1.0f);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_UpdatePassWorkers)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

std::shared_ptr<VelocityGrid_DT> coarse(double cell)
{
    auto t = Table::instance("Shot", 2);
    const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    // Row 1 sits at 9920 on both axes for a cell of 10, beyond the largest sample position of 9900
    // used below.
    t->putDouble(1, e, cell * 992);
    t->putDouble(1, n, cell * 992);
    return VelocityGrid_DT::instance(t, nullptr, cell, 1, 0);
}

void BM_CrudeAdd(benchmark::State& state)
{
    auto g = coarse(10);
    g->crude_clear();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(0, 9900), off(200, 3000);
    std::vector<std::array<double, 3>> samples(1 << 16);
    for (auto& s : samples)
        s = {pos(rng), pos(rng), off(rng)};
    size_t k = 0;
    for (auto _ : state) {
        // The mask stands in for a modulo and needs a power-of-two sample count: with 65536
        // samples, k = 65536 wraps to 0.
        const auto& s = samples[k++ & (samples.size() - 1)];
        g->crude_add(s[0], s[1], s[2], 20 + s[2] / 2.4);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrudeAdd);

void BM_CrudeFinish(benchmark::State& state)
{
    auto g = coarse(10);
    g->crude_clear();
    std::mt19937 rng(5);
    // Positions cover about 990 × 990 cells of size 10, so 15,000,000 samples come to about 15.3
    // per cell.
    std::uniform_real_distribution<double> pos(0, 9900), off(200, 3000);
    // About 15 samples per cell, so that most cells get a fit.
    for (int i = 0; i < 15000000; ++i) {
        // The offset is kept in a variable because the time must be computed from the same draw:
        // 2400 gives 20 + 1000 = 1020.
        const double o = off(rng);
        g->crude_add(pos(rng), pos(rng), o, 20 + o / 2.4);
    }
    // The fill is outside the loop, so each iteration finishes the grid again without new samples.
    for (auto _ : state)
        g->crude_finish();
    state.counters["cells"] = static_cast<double>(g->m_nx) * g->m_ny;
}
// A fixed iteration count keeps the library from rerunning the function, and its long fill, to
// find one.
BENCHMARK(BM_CrudeFinish)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ComputeDelayTimeNotGridded(benchmark::State& state)
{
    auto b = delayTimeBranches(50);
    std::vector<std::shared_ptr<Gather>> gathers;
    // Seeds 1 to 20 give different gathers; the loop below rotates through them and returns to the
    // first at iteration 21.
    for (int i = 0; i < 20; ++i)
        gathers.push_back(shotGather(500, i + 1));
    DelayTimeMath math;
    size_t k = 0;
    for (auto _ : state)
        math.computeDelayTime_NotGridded(gathers[k++ % gathers.size()], b, "Pick_User");
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ComputeDelayTimeNotGridded)->Unit(benchmark::kMillisecond);

} // namespace
