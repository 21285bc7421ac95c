// The gridded delay-time job's fork-join passes: 10^5 picks of an areal survey on a 200 x 200
// model grid, split over 1, 4, 8 and 15 workers as the job splits them (each worker with its own
// slice table on disk, table copies, working arrays and grid). One delay-time iteration and one
// velocity-grid pass per measurement; the counters give the resident memory after building the
// workers, which grows with the worker count (each worker holds table copies and grids).

#include "DelayTime/DelayTime_Grid.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob_Grid.h"
#include "Job/DelayTime/DelayTimeJob_Grid_Thread.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/DiskTable.h"
#include "Shared/ModelGrid.h"
#include "Shared/QuandorAppData.h"
#include "Shared/Table.h"
#include "Shared/Tools_System.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace Velmora;

namespace {

constexpr int64_t PickCount = 100000;

std::shared_ptr<Table> points(const std::string& name, int count, unsigned seed)
{
    auto table = std::make_shared<Table>(name, static_cast<uint64_t>(count));
    const auto id = static_cast<size_t>(table->column_index(name + "ID", 3));
    const auto x = static_cast<size_t>(table->column_index("Easting", 6));
    const auto y = static_cast<size_t>(table->column_index("Northing", 6));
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
    const auto s = static_cast<size_t>(t->column_index("ShotRow", 1));
    const auto r = static_cast<size_t>(t->column_index("StationRow", 1));
    const auto b = static_cast<size_t>(t->column_index("Branch", 1));
    const auto o = static_cast<size_t>(t->column_index("Offset", 4));
    const auto a = static_cast<size_t>(t->column_index("Azimuth", 4));
    const auto p = static_cast<size_t>(t->column_index("Pick", 4));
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
        for (const char* c : {"ShotRow", "StationRow", "Branch"})
            w->m_picks->construct_addColumn(c, 1);
        for (const char* c : {"Offset", "Azimuth", "Pick"})
            w->m_picks->construct_addColumn(c, 4);
        w->m_picks->construct_finishedAddingColumns();
        int64_t first = 0, rows = 0;
        DelayTimeJob_Grid::sliceRows(PickCount, count, i, first, rows);
        if (rows > 0) {
            auto slice = std::make_shared<Table>("Trace", static_cast<uint64_t>(rows));
            for (const char* c : {"ShotRow", "StationRow", "Branch"}) {
                const auto from = static_cast<size_t>(s.rows->column_index(c, 1));
                const auto to = static_cast<size_t>(slice->column_index(c, 1));
                for (int64_t k = 0; k < rows; ++k)
                    slice->putInt32(static_cast<size_t>(k), to, s.rows->getInt32(static_cast<size_t>(first + k), from));
            }
            for (const char* c : {"Offset", "Azimuth", "Pick"}) {
                const auto from = static_cast<size_t>(s.rows->column_index(c, 4));
                const auto to = static_cast<size_t>(slice->column_index(c, 4));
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

// "VmRSS:   12345 kB" as megabytes.
double residentMegabytes()
{
    const std::string line = Tools_System::memory_vmsrss();
    const size_t digit = line.find_first_of("0123456789");
    return digit == std::string::npos ? 0 : std::atof(line.c_str() + digit) / 1024.0;
}

template <class Body>
void forkJoin(const std::vector<std::shared_ptr<DelayTimeJob_Grid_Thread>>& list, Body body)
{
    std::vector<std::thread> threads;
    for (const auto& w : list)
        threads.emplace_back(body, w.get());
    for (auto& t : threads)
        t.join();
}

void pass(benchmark::State& state, void (DelayTimeJob_Grid_Thread::*body)())
{
    const auto list = workers(static_cast<int>(state.range(0)));
    for (auto _ : state)
        forkJoin(list, body);
    state.counters["picks/s"] = benchmark::Counter(static_cast<double>(PickCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss_MB"] = residentMegabytes();
}

void BM_GridDelayTimeIteration(benchmark::State& state)
{
    pass(state, &DelayTimeJob_Grid_Thread::computeDT);
}

void BM_GridVelocityPass(benchmark::State& state)
{
    pass(state, &DelayTimeJob_Grid_Thread::computeV_Grid);
}

} // namespace

BENCHMARK(BM_GridDelayTimeIteration)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GridVelocityPass)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
