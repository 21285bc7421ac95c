// The worker sweeps of the large-merge delay-time job on a synthetic merge: 2000 shots, 20000
// stations, 10^6 picks of one branch (QUANDOR_BENCH_PICKS for another count), cut into one
// contiguous slice per worker as the job cuts them, run on threads kept from pass to pass as the
// job runs them, the shot and station rows packed before each pass as the job packs them. One
// iteration of each sweep with 1, 4, 8 and 15 workers; the counters give picks per second, peak
// RSS and the share of workers whose slice is kept in memory. One robust least-squares update of
// the analysis's last passes on the same picks beside them. And the peak resident memory of the
// analysis's sweeps with and without its least-squares passes (analysisMemory/1 and /0), each run
// alone in a process of its own, since the peak is the process's.
// The CPU column is the whole process's processor time, so bench/run-scaling can set the
// workers' own CPU efficiency beside E(N).
// The jobSweep and jobLeastSquaresStep rows run the picks as the job cuts them, sixteen slices,
// on a machine of 1 or 15 processors as the job sees it (the system's thread count set for the
// row): one sweep as the job makes it, its sums cleared before and the slices' sums added into
// the job's after (in the sweep itself, or by the job's separate add where the code has one), and
// one least-squares update. They name nothing the job changed after 940078a1, so they time the job
// before and after alike.

#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"
#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

constexpr int kShots = 2000;
constexpr int kStations = 20000;

int64_t pickCount()
{
    const char* text = std::getenv("QUANDOR_BENCH_PICKS");
    return text ? std::max<int64_t>(1000, std::atoll(text)) : 1000000;
}

struct Setup {
    std::shared_ptr<Table> shots, stations;
    std::shared_ptr<DT_TableWrapper_Merge> ws, wr;
    std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>> workers;
    // The workers' threads, kept across passes as the job keeps them, and the rows it packs.
    DelayTimeJob_Pool pool;
    DelayTimeJob_BigData_Rows shotRows, stationRows;
};

std::shared_ptr<Table> geometry(const char* name, int rows, double spacing)
{
    auto t = Table::instance(name, static_cast<size_t>(rows));
    const size_t e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const size_t n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const int perLine = 200;
    for (int r = 0; r < rows; ++r) {
        t->putDouble(static_cast<size_t>(r), e, spacing * (r % perLine));
        t->putDouble(static_cast<size_t>(r), n, 100.0 * (r / perLine));
    }
    return t;
}

// The merge and the workers' pick tables for w workers, made once per worker count.
Setup& setup(int w)
{
    static std::map<int, std::unique_ptr<Setup>> made;
    auto& slot = made[w];
    if (slot)
        return *slot;
    slot = std::make_unique<Setup>();
    Setup& s = *slot;
    s.shots = geometry("Shot", kShots, 125);
    s.stations = geometry("Station", kStations, 25);
    s.ws = DT_TableWrapper_Merge::instance(s.shots, 1);
    s.wr = DT_TableWrapper_Merge::instance(s.stations, 1);
    for (int r = 0; r < kShots; ++r) {
        s.ws->value(0, 1, r) = 20;
        s.ws->value(1, 1, r) = 2400;
    }
    for (int r = 0; r < kStations; ++r) {
        s.wr->value(0, 1, r) = 20;
        s.wr->value(1, 1, r) = 2400;
    }
    const int64_t picks = pickCount();
    const int64_t slice = picks / w + 1;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> shot(0, kShots - 1), station(0, kStations - 1);
    for (int i = 0; i < w; ++i) {
        auto worker = std::make_shared<DelayTimeJob_BigData_Thread>();
        std::string name = "w"; // built by appending: "w" + std::string trips GCC 12's -Wrestrict at -O3
        name += std::to_string(w) + "_" + std::to_string(i);
        worker->m_picks = DiskTable::instance(QuandorBench::folder().file(name), false);
        delayTimeJob_addPickColumns(*worker->m_picks);
        const int64_t begin = i * slice, end = std::min(picks, begin + slice);
        const int64_t chunk = 100000;
        for (int64_t at = begin; at < end; at += chunk) {
            const int64_t n = std::min(chunk, end - at);
            auto t = Table::instance("Trace", static_cast<size_t>(n));
            const size_t cs = static_cast<size_t>(t->column_index("ShotRow", DataType::Int32));
            const size_t cr = static_cast<size_t>(t->column_index("StationRow", DataType::Int32));
            const size_t cb = static_cast<size_t>(t->column_index("Branch", DataType::Int32));
            const size_t co = static_cast<size_t>(t->column_index("Offset", DataType::FloatIEEE));
            const size_t ca = static_cast<size_t>(t->column_index("Azimuth", DataType::FloatIEEE));
            const size_t cp = static_cast<size_t>(t->column_index("Pick", DataType::FloatIEEE));
            for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
                const int a = shot(random), b = station(random);
                const double dx = s.stations->getDouble(size_t(b), 0) - s.shots->getDouble(size_t(a), 0);
                const double dy = s.stations->getDouble(size_t(b), 1) - s.shots->getDouble(size_t(a), 1);
                const double x = std::sqrt(dx * dx + dy * dy);
                t->putInt32(r, cs, a);
                t->putInt32(r, cr, b);
                t->putInt32(r, cb, 1);
                t->putFloat(r, co, static_cast<float>(x));
                t->putFloat(r, ca, static_cast<float>(std::atan2(dy, dx)));
                t->putFloat(r, cp, static_cast<float>(40 + 1000 * x / 2400));
            }
            worker->m_picks->construct_addTable(t);
        }
        worker->m_picks->saveInfo();
        worker->prepColumns();
        worker->m_threadIndex = i;
        worker->m_branchCount = 1;
        worker->m_shotData = std::make_shared<DT_TableWrapper_Dataset>(s.ws.get());
        worker->m_stationData = std::make_shared<DT_TableWrapper_Dataset>(s.wr.get());
        worker->m_crudeGrids[1] = VelocityGrid_DT::instance(s.shots, s.stations, 300, 1, 0);
        s.workers.push_back(worker);
    }
    return s;
}

// The rate of every sweep row, a sweep an iteration, and the process's peak so far.
void sweepCounters(benchmark::State& state)
{
    state.counters["picks_per_s"] = benchmark::Counter(static_cast<double>(pickCount()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = QuandorBench::peakResidentMB();
}

// The picks the least-squares passes take, gathered by the workers on the given threads, a slice each.
std::vector<DelayTimeJob_LeastSquares::Slice> gatheredPicks(Setup& s, DelayTimeJob_Pool& pool)
{
    DelayTimeJob_BigData::runSweep(pool, s.workers, &DelayTimeJob_BigData_Thread::collectSolvePicks, s.shotRows,
                                   s.stationRows);
    std::vector<DelayTimeJob_LeastSquares::Slice> slices;
    for (const auto& worker : s.workers)
        slices.push_back(std::move(worker->m_solvePicks));
    return slices;
}

template <void (DelayTimeJob_BigData_Thread::*Pass)()>
void sweep(benchmark::State& state)
{
    Setup& s = setup(static_cast<int>(state.range(0)));
    for (auto _ : state)
        DelayTimeJob_BigData::runSweep(s.pool, s.workers, Pass, s.shotRows, s.stationRows);
    sweepCounters(state);
    // Workers whose slice is kept in memory after the first pass (the others stream it through
    // their window on every pass).
    double inMemory = 0;
    for (const auto& worker : s.workers)
        inMemory += worker->picksInMemory() ? 1 : 0;
    state.counters["picks_in_memory"] = inMemory / static_cast<double>(s.workers.size());
}

// One least-squares update of the standard analysis's last passes on the setup's picks, an
// iteration each, on the given threads: the picks gathered by the workers, the step of delay times
// and velocities solved (LSQR over the picks on the job's threads), applied and its misfit
// measured, from refractor velocities 4 % off.
void leastSquaresUpdates(benchmark::State& state, Setup& s, DelayTimeJob_Pool& pool)
{
    int32_t iterations = 0;
    for (auto _ : state) {
        for (const auto& [w, rows] : {std::pair{s.ws, kShots}, std::pair{s.wr, kStations}})
            for (int r = 0; r < rows; ++r) {
                w->value(0, 1, r) = 20;
                w->value(1, 1, r) = 2500;
            }
        DelayTimeJob_LeastSquares solver(pool, *s.ws, *s.wr, 1, gatheredPicks(s, pool));
        solver.setRadius(1, 1000);
        solver.solveStep(DelayTimeJob_LeastSquares::Unknowns::Both, 5);
        solver.applyStep(1, {}, {});
        benchmark::DoNotOptimize(solver.misfit());
        iterations = solver.lastIterations();
    }
    state.counters["picks_per_s"] = benchmark::Counter(static_cast<double>(pickCount()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["lsqr_iterations"] = iterations;
    state.counters["peak_rss_MiB"] = QuandorBench::peakResidentMB();
}

// The same with one worker a slice for state.range(0) workers.
void leastSquaresStep(benchmark::State& state)
{
    Setup& s = setup(static_cast<int>(state.range(0)));
    leastSquaresUpdates(state, s, s.pool);
}

// A delay-time sweep, then (passes = 1) the least-squares passes as the analysis ends with them:
// the picks gathered, three robust updates solved, applied and measured. The process's peak
// resident memory and that peak per pick; the passes' cost per pick is the difference of the two
// runs' peaks over the picks.
void analysisMemory(benchmark::State& state)
{
    const bool passes = state.range(0) != 0;
    Setup& s = setup(std::max(1, std::min(15, static_cast<int>(std::thread::hardware_concurrency()))));
    for (auto _ : state) {
        DelayTimeJob_BigData::runSweep(s.pool, s.workers, &DelayTimeJob_BigData_Thread::computeDT, s.shotRows,
                                       s.stationRows);
        if (!passes)
            continue;
        DelayTimeJob_LeastSquares solver(s.pool, *s.ws, *s.wr, 1, gatheredPicks(s, s.pool));
        solver.setRadius(1, 1000);
        for (int k = 0; k < 3 && solver.solveStep(DelayTimeJob_LeastSquares::Unknowns::Both, 5); ++k) {
            solver.applyStep(1, {}, {});
            benchmark::DoNotOptimize(solver.measure());
        }
    }
    const double peak = QuandorBench::peakResidentMB();
    state.counters["picks"] = static_cast<double>(pickCount());
    state.counters["peak_rss_MiB"] = peak;
    state.counters["peak_bytes_per_pick"] = peak * 1048576.0 / static_cast<double>(pickCount());
}

// The machine's processor count as the job sees it, for the life of the object.
struct Processors {
    explicit Processors(int n) { Tools_System::override_maxThreads(n); }
    ~Processors() { Tools_System::override_reset(); }
    Processors(const Processors&) = delete;
    Processors& operator=(const Processors&) = delete;
};

// A row's own threads, as a job keeps them for its run, over the setup's workers and wrappers.
struct JobThreads {
    explicit JobThreads(Setup& setup) : workers(setup.workers), ws(setup.ws), wr(setup.wr) {}
    DelayTimeJob_Pool pool;
    std::vector<std::shared_ptr<DelayTimeJob_BigData_Thread>>& workers;
    std::shared_ptr<DT_TableWrapper_Merge>& ws;
    std::shared_ptr<DT_TableWrapper_Merge>& wr;
};

// The slices' sums added into the job's as the job adds them after a sweep, where the code adds
// them apart from the sweep (where it adds them in the sweep, there is nothing left to add).
template <class Job, class S>
void addSumsAfterTheSweep(S& s, std::initializer_list<int32_t> sumSlots)
{
    if constexpr (requires { Job::addWorkerSums(s.pool, s.workers, sumSlots, *s.ws, *s.wr); })
        Job::addWorkerSums(s.pool, s.workers, sumSlots, *s.ws, *s.wr);
}

// The sums the job adds after each kind of sweep.
template <void (DelayTimeJob_BigData_Thread::*Pass)(), class S>
void addPassSums(S& s)
{
    using W = DelayTimeJob_BigData_Thread;
    if constexpr (Pass == &W::computeDT)
        addSumsAfterTheSweep<DelayTimeJob_BigData>(s, {DT_Sum::Count, DT_Sum::SumW, DT_Sum::SumDT, DT_Sum::SumErr});
    else if constexpr (Pass == &W::computeV_UseShtStation)
        addSumsAfterTheSweep<DelayTimeJob_BigData>(s, {DT_Sum::Count, DT_Sum::SumW, DT_Sum::SumV, DT_Sum::SumErr});
    else if constexpr (Pass == &W::computeV_Gradient)
        addSumsAfterTheSweep<DelayTimeJob_BigData>(s, {DT_Sum::SumV, DT_Sum::SumXV, DT_Sum::SumXX, DT_Sum::SumX,
                                                       DT_Sum::SumW, DT_Sum::SumErr, DT_Sum::Count});
}

// One sweep of the job over sixteen slices on state.range(0) processors.
template <void (DelayTimeJob_BigData_Thread::*Pass)()>
void jobSweep(benchmark::State& state)
{
    Setup& s = setup(delayTimeJob_sliceCount(pickCount()));
    const Processors processors(static_cast<int>(state.range(0)));
    // The threads a job of this many processors keeps, not those of the rows before.
    JobThreads job(s);
    for (auto _ : state) {
        s.ws->clearSums();
        s.wr->clearSums();
        DelayTimeJob_BigData::runSweep(job.pool, s.workers, Pass, s.shotRows, s.stationRows);
        addPassSums<Pass>(job);
    }
    sweepCounters(state);
    state.counters["slices"] = static_cast<double>(s.workers.size());
}

// One least-squares update of the standard analysis's last passes over sixteen slices on
// state.range(0) processors, on threads of its own as a job's.
void jobLeastSquaresStep(benchmark::State& state)
{
    Setup& s = setup(delayTimeJob_sliceCount(pickCount()));
    const Processors processors(static_cast<int>(state.range(0)));
    DelayTimeJob_Pool pool;
    leastSquaresUpdates(state, s, pool);
}

// How the rows are timed: the wall clock and the whole process's processor time, in ms.
void timedRows(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

// A sweep row, timed as above three times over, its aggregates alone reported.
void sweepRows(benchmark::internal::Benchmark* b)
{
    timedRows(b);
    b->Repetitions(3)->ReportAggregatesOnly(true);
}

// The job's rows: a machine of one processor and one of fifteen as the job sees it.
void processorRows(benchmark::internal::Benchmark* b)
{
    b->ArgName("processors")->Arg(1)->Arg(15);
}

} // namespace

BENCHMARK(jobLeastSquaresStep)
    ->Name("DelayTimeBigData/jobLeastSquaresStep")
    ->Apply(processorRows)
    ->Apply(timedRows)
    ->Iterations(1);

#define DT_JOB_SWEEP(pass)                                                                                        \
    BENCHMARK(jobSweep<&DelayTimeJob_BigData_Thread::pass>)                                                       \
        ->Name("DelayTimeBigData/jobSweep/" #pass)                                                                \
        ->Apply(processorRows)                                                                                    \
        ->Apply(sweepRows);

DT_JOB_SWEEP(computeDT)
DT_JOB_SWEEP(computeV_UseShtStation)
DT_JOB_SWEEP(computeV_Gradient)
DT_JOB_SWEEP(computeCrudeVelocities)

BENCHMARK(analysisMemory)
    ->Name("DelayTimeBigData/analysisMemory")
    ->ArgName("passes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(leastSquaresStep)
    ->Name("DelayTimeBigData/leastSquaresStep")
    ->Arg(1)
    ->Arg(8)
    ->Arg(15)
    ->Apply(timedRows)
    ->Iterations(1);

#define DT_SWEEP(pass)                                                                                            \
    BENCHMARK(sweep<&DelayTimeJob_BigData_Thread::pass>)                                                          \
        ->Name("DelayTimeBigData/" #pass)                                                                         \
        ->Arg(1)                                                                                                  \
        ->Arg(4)                                                                                                  \
        ->Arg(8)                                                                                                  \
        ->Arg(15)                                                                                                 \
        ->Apply(sweepRows);

DT_SWEEP(computeDT)
DT_SWEEP(computeV_UseShtStation)
DT_SWEEP(computeV_Gradient)
DT_SWEEP(computeCrudeVelocities)
