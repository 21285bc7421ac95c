// The gridded delay-time job's fork-join passes: 10^5 picks of an areal survey on a 200 x 200
// model grid, split over 1, 4, 8 and 15 workers as the job splits them (each worker with its own
// slice table on disk, table copies, working arrays and grid). One delay-time iteration and one
// velocity-grid pass per measurement; the counters give the resident memory after building the
// workers, which grows with the worker count (each worker holds table copies and grids).
// The first anisotropy pass is timed in two parts as the job runs it: the workers' accumulation
// (every pick's path through the lattice of anisotropy nodes, fork-join) and, on the job
// thread, the merge of the workers' bins, the fit of every node and the interpolation onto the
// model grid with the fold map.

#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"
#include "Refraction/AnisotropyNode.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_Grid.h"
#include "Job/DelayTime/DelayTimeJob_Grid_Thread.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace Velmora;

namespace {

constexpr int64_t PickCount = 100000;

std::shared_ptr<Table> points(const std::string& name, int count, unsigned seed)
{
    auto table = std::make_shared<Table>(name, static_cast<uint64_t>(count));
    const auto id = static_cast<size_t>(table->column_index(name + "ID", DataType::Int64));
    const auto x = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto y = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(200, 9800);
    for (size_t row = 0; row < static_cast<size_t>(count); ++row) {
        table->putInt64(row, id, static_cast<int64_t>(row + 1));
        table->putDouble(row, x, pos(rng));
        table->putDouble(row, y, pos(rng));
    }
    return table;
}

// The survey's picks as the extraction writes them: shot and station rows, branch 1, offset,
// azimuth and a head-wave time at 2400 with 20 ms of delay.
std::shared_ptr<Table> picks(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    auto t = std::make_shared<Table>("Trace", static_cast<uint64_t>(PickCount));
    const auto s = static_cast<size_t>(t->column_index("ShotRow", DataType::Int32));
    const auto r = static_cast<size_t>(t->column_index("StationRow", DataType::Int32));
    const auto b = static_cast<size_t>(t->column_index("Branch", DataType::Int32));
    const auto o = static_cast<size_t>(t->column_index("Offset", DataType::FloatIEEE));
    const auto a = static_cast<size_t>(t->column_index("Azimuth", DataType::FloatIEEE));
    const auto p = static_cast<size_t>(t->column_index("Pick", DataType::FloatIEEE));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> shot(0, static_cast<int>(shots->row_count()) - 1);
    std::uniform_int_distribution<int> station(0, static_cast<int>(stations->row_count()) - 1);
    for (size_t k = 0; k < static_cast<size_t>(PickCount); ++k) {
        const int sr = shot(rng), rr = station(rng);
        const double dx = stations->getDouble(static_cast<size_t>(rr), 1) - shots->getDouble(static_cast<size_t>(sr), 1);
        const double dy = stations->getDouble(static_cast<size_t>(rr), 2) - shots->getDouble(static_cast<size_t>(sr), 2);
        const double offset = std::hypot(dx, dy);
        t->putInt32(k, s, sr);
        t->putInt32(k, r, rr);
        t->putInt32(k, b, 1);
        t->putFloat(k, o, static_cast<float>(offset));
        t->putFloat(k, a, static_cast<float>(std::atan2(dy, dx)));
        t->putFloat(k, p, static_cast<float>(40 + 1000 * offset / 2400));
    }
    return t;
}

struct Survey {
    std::shared_ptr<ModelGrid> grid = std::make_shared<ModelGrid>();
    std::shared_ptr<Table> shots = points("Shot", 1000, 1);
    std::shared_ptr<Table> stations = points("Station", 5000, 2);
    std::shared_ptr<Table> rows;
    Survey()
    {
        grid->set(0, 0, 50, 0, 200, 200);
        rows = picks(shots, stations);
        const std::string root = QuandorBench::folder().file("data");
        std::filesystem::create_directories(root);
        QuandorAppData::singleton().path_SetQuandorData(root);
    }
};

Survey& survey()
{
    static Survey instance;
    return instance;
}

std::vector<std::shared_ptr<DelayTimeJob_Grid_Thread>> workers(int count)
{
    Survey& s = survey();
    std::vector<std::shared_ptr<DelayTimeJob_Grid_Thread>> list;
    for (int i = 0; i < count; ++i) {
        auto w = std::make_shared<DelayTimeJob_Grid_Thread>();
        w->m_scratchPath = QuandorAppData::singleton().path_TempDisk();
        w->m_picks = DiskTable::instance(w->m_scratchPath, true);
        delayTimeJob_addPickColumns(*w->m_picks);
        int64_t first = 0, rows = 0;
        DelayTimeJob_Grid::sliceRows(PickCount, count, i, first, rows);
        if (rows > 0) {
            auto slice = std::make_shared<Table>("Trace", static_cast<uint64_t>(rows));
            for (const char* c : {"ShotRow", "StationRow", "Branch"}) {
                const auto from = static_cast<size_t>(s.rows->column_index(c, DataType::Int32));
                const auto to = static_cast<size_t>(slice->column_index(c, DataType::Int32));
                for (int64_t k = 0; k < rows; ++k)
                    slice->putInt32(static_cast<size_t>(k), to, s.rows->getInt32(static_cast<size_t>(first + k), from));
            }
            for (const char* c : {"Offset", "Azimuth", "Pick"}) {
                const auto from = static_cast<size_t>(s.rows->column_index(c, DataType::FloatIEEE));
                const auto to = static_cast<size_t>(slice->column_index(c, DataType::FloatIEEE));
                for (int64_t k = 0; k < rows; ++k)
                    slice->putFloat(static_cast<size_t>(k), to, s.rows->getFloat(static_cast<size_t>(first + k), from));
            }
            w->m_picks->construct_addTable(slice);
        }
        w->prepPickColumns();
        w->m_branchCount = 1;
        w->m_shotTableCopy = s.shots->clone();
        w->m_stationTableCopy = s.stations->clone();
        w->m_grid = DelayTime_Grid::instance(s.grid->clone_no_arrays(), w->m_shotTableCopy, w->m_stationTableCopy, 1);
        w->m_grid->array_get(1, "Velocity")->clear(2400);
        w->m_shotWrapper = DTJ_Wrapper::instance(w->m_shotTableCopy, 1);
        w->m_stationWrapper = DTJ_Wrapper::instance(w->m_stationTableCopy, 1);
        w->m_weightScale = 100;
        list.push_back(w);
    }
    return list;
}

// One pass of every worker on threads kept from pass to pass, as the job runs them (one pool per
// worker count).
void forkJoin(const std::vector<std::shared_ptr<DelayTimeJob_Grid_Thread>>& list, void (DelayTimeJob_Grid_Thread::*body)())
{
    static std::map<size_t, std::unique_ptr<DelayTimeJob_Pool>> pools;
    auto& pool = pools[list.size()];
    if (!pool)
        pool = std::make_unique<DelayTimeJob_Pool>();
    delayTimeJob_runWorkers(*pool, list, body, [](DelayTimeJob_Grid_Thread&) {});
}

void pass(benchmark::State& state, void (DelayTimeJob_Grid_Thread::*body)())
{
    const auto list = workers(static_cast<int>(state.range(0)));
    for (auto _ : state)
        forkJoin(list, body);
    state.counters["picks/s"] = benchmark::Counter(static_cast<double>(PickCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_MB"] = QuandorBench::statusMegabytes("VmRSS");
}

void BM_GridDelayTimeIteration(benchmark::State& state)
{
    pass(state, &DelayTimeJob_Grid_Thread::computeDT);
}

void BM_GridVelocityPass(benchmark::State& state)
{
    pass(state, &DelayTimeJob_Grid_Thread::computeV_Grid);
}

// The job's anisotropy object of branch 1 and one per worker, as the job builds them (lattice
// spacing five model-grid spacings), the node velocities from the 2400 field handed down as
// DelayTimeJob_Grid::compute_azimuth hands them, and the workers set for the first pass.
std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>
anisotropyPrep(const std::vector<std::shared_ptr<DelayTimeJob_Grid_Thread>>& list)
{
    Survey& s = survey();
    const double spacing = 5 * s.grid->nodeSpacingH();
    auto parent = std::make_shared<DelayTime_Grid_AnisotropyNode_Branch>(s.grid->clone_no_arrays(), 1, spacing);
    parent->velocity_prep(list.front()->m_grid->array_get(1, "Velocity"));
    for (const auto& w : list) {
        auto own = std::make_shared<DelayTime_Grid_AnisotropyNode_Branch>(s.grid->clone_no_arrays(), 1, spacing);
        own->copy_data_from_parent(parent);
        w->m_anisotropyBranches[1] = own;
        w->m_firstPass = true;
    }
    return parent;
}

// The workers' accumulation of the first anisotropy pass (update_add_pass_1 for every pick).
void BM_GridAnisotropyPass(benchmark::State& state)
{
    const auto list = workers(static_cast<int>(state.range(0)));
    anisotropyPrep(list);
    // One untimed pass first: the first walk grows every worker's heap for its path sets.
    forkJoin(list, &DelayTimeJob_Grid_Thread::compute_azimuth);
    for (auto _ : state)
        forkJoin(list, &DelayTimeJob_Grid_Thread::compute_azimuth);
    state.counters["picks/s"] = benchmark::Counter(static_cast<double>(PickCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_MB"] = QuandorBench::statusMegabytes("VmRSS");
}

// The job-thread part of the pass after the workers joined, for the bins of that many workers:
// merge (update_prep, update_otherobject per worker), fit (update_finish_azimuth), and the
// interpolation (interpolate, fold_get, the magnitude smoothed with half-width 2). The time is
// their sum; the counters give each part and the lattice and solved node counts.
void BM_GridAnisotropyJobSide(benchmark::State& state)
{
    using QuandorBench::Clock;
    using QuandorBench::secondsSince;
    const auto list = workers(static_cast<int>(state.range(0)));
    const auto parent = anisotropyPrep(list);
    forkJoin(list, &DelayTimeJob_Grid_Thread::compute_azimuth);
    const auto& grid = *survey().grid;
    const auto azimuth = Array_Float_2D::instance(grid.m_nodeCountX, grid.m_nodeCountY);
    const auto magnitude = Array_Float_2D::instance(grid.m_nodeCountX, grid.m_nodeCountY);
    const auto fold = Array_Float_2D::instance(grid.m_nodeCountX, grid.m_nodeCountY);
    double merge = 0, fit = 0, interp = 0, planes = 0;
    int64_t solved = 0;
    for (auto _ : state) {
        QuandorBench::QuietStdout quiet;
        auto start = Clock::now();
        parent->update_prep();
        for (const auto& w : list)
            parent->update_otherobject(w->m_anisotropyBranches[1]);
        const double m = secondsSince(start);
        start = Clock::now();
        parent->update_finish_azimuth();
        parent->error_print();
        const double f = secondsSince(start);
        start = Clock::now();
        parent->interpolate(azimuth, magnitude);
        const double a = secondsSince(start);
        parent->fold_get(fold);
        magnitude->smooth(2);
        const double i = secondsSince(start);
        state.SetIterationTime(m + f + i);
        merge += m;
        fit += f;
        interp += i;
        planes += a;
    }
    for (const auto& [key, node] : parent->m_nodes)
        solved += node->m_solved ? 1 : 0;
    const double n = static_cast<double>(state.iterations());
    state.counters["merge_ms"] = 1000 * merge / n;
    state.counters["fit_ms"] = 1000 * fit / n;
    state.counters["interp_ms"] = 1000 * interp / n;
    // Of which the azimuth and magnitude planes (interpolate), the rest being the fold map.
    state.counters["planes_ms"] = 1000 * planes / n;
    state.counters["nodes"] = static_cast<double>(parent->m_nodes.size());
    state.counters["solved"] = static_cast<double>(solved);
}

} // namespace

// Processor time of the whole process, so that bench/run-scaling sets the workers' CPU efficiency beside E(N).
BENCHMARK(BM_GridDelayTimeIteration)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_GridVelocityPass)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_GridAnisotropyPass)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GridAnisotropyJobSide)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
