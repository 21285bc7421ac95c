// The VNS and the AANS tomography jobs as the distributed worker (ZVK_MPI) runs them under mpirun
// on loopback ranks of this machine, on one synthetic merge and its models written once: stations
// every 50 over a square of side 3000 √QUANDOR_TOMO_MPI_SCALE (default 1; a small value for a
// quick check), shots every 200, a pick at every offset 100 … 1500 of the medium
// v = 1500 + 0.8 depth, models of nodes every 50 from 100 outside the square, starting 10 % slow.
// - Scaling/<job>/ranks:N, N = 1, 2, 4: four pick threads per rank (the least either job takes,
//   so the 4-rank run has 16 pick threads on this machine's 15 cores; the model steps between
//   the passes take every core on each rank, as the jobs do), 6 iterations. The time
//   per iteration is the steady-clock interval between rank 0's successive "Iter" lines as they
//   arrive (the start-up and the picks' extraction left out); E = T(1 rank) / (N · T(N)) against
//   the 1-rank run of the same job; E_cpu = CPU(1) / CPU(N) over the whole runs (every process
//   of mpirun); bytes_per_rank_per_iteration from the worker's traffic line (the job's sums a rank
//   posts per pass; the largest rank's). Target: E(4) at least 0.7.
// - Traffic/<job>/model:M/picks:P on 2 ranks: the bytes per rank per iteration at two model sizes
//   (M = 2: twice the levels) and two pick counts (P = 2: every pick, P = 1: the jobs' pick
//   decimation 2, about half of them) over the same geometry; "ratio" is the bytes against model:1/picks:1 of the same job:
//   the traffic grows with the model, not with the picks.
// Every run is started as the worker is started on this machine (Open MPI over TCP on loopback),
// with --bind-to none so that the threads of a rank are not held to one core.

#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

using namespace Velmora;
using namespace QuandorBench;

namespace {

enum class Job { Vns, Aans };

constexpr int kThreadsPerRank = 4;
constexpr int kIterations = 6;
constexpr double kStationStep = 50;
constexpr double kShotStep = 200;
constexpr double kMinOffset = 100;
constexpr double kMaxOffset = 1500;
// The jobs' largest offset: every pick lies below it.
constexpr double kLargestOffset = kMaxOffset + 1;
constexpr double kNodeSpacing = 50;
constexpr double kMargin = 100;
constexpr double kSurface = 100;
constexpr double kDepth = 480;
// Levels of the two model sizes; the AANS models' level spacing follows from kDepth.
constexpr int kLevels[2] = {24, 48};

// The medium of every pick: v = V0 + G · depth.
constexpr double kV0 = 1500;
constexpr double kG = 0.8;
double pickTime(double offset)
{
    return 1000 * std::acosh(1 + kG * kG * offset * offset / (2 * kV0 * kV0)) / kG;
}
float slowness(double depth)
{
    return static_cast<float>(1000 / (kV0 + kG * depth));
}

double scale()
{
    const char* env = std::getenv("QUANDOR_TOMO_MPI_SCALE");
    const double s = env ? std::atof(env) : 1.0;
    return s > 0 ? std::min(s, 4.0) : 1.0;
}

// ---- the fixture ----------------------------------------------------------------------------------

struct Fixture {
    bool ok = false;
    std::string why;
    std::string root;
    std::string vnsFolder;
    std::string aansFolder;
    int nodesX = 0;
    int64_t picks = 0;     // every trace
    int64_t halfPicks = 0; // the picks the jobs take at decimation 2 (kHalf)
    int64_t shots = 0;
    int64_t stations = 0;

    std::string model(Job job, int size) const
    {
        return std::string(job == Job::Vns ? "vns_" : "aans_") + std::to_string(size);
    }
    int64_t nodes(int size) const { return int64_t{nodesX} * nodesX * kLevels[size - 1]; }
};

struct Point {
    double x;
    double y;
    int line;
    int point;
};

// Shot gather s: a trace at every station 100 … 1500 away with its "Pick_User". At decimation 2
// the extraction takes every trace nearer than a quarter of the largest offset and every other
// trace of the dataset beyond: about half of them.
std::shared_ptr<Gather> shotGather(const Point& shot, int s, const std::vector<Point>& stations, int64_t& trace,
                                   Fixture& f)
{
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    struct Slots {
        int32_t id, line, point, index, x, y, z;
    };
    Slots slot[2];
    const char* planes[2] = {"Shot", "Station"};
    for (int p = 0; p < 2; ++p) {
        const std::string plane = planes[p];
        slot[p] = {d.index(plane, plane + "ID", DataType::Int64),      d.index(plane, "LineNumber", DataType::Int64),
                    d.index(plane, "PointNumber", DataType::Int64),     d.index(plane, "PointIndex", DataType::Int64),
                    d.index(plane, "Easting", DataType::Float64),       d.index(plane, "Northing", DataType::Float64),
                    d.index(plane, "Elevation", DataType::Float64)};
    }
    const int32_t offsetSlot = d.index("Trace", "Offset", DataType::Float64);
    const int32_t pickSlot = d.index("Trace", "Pick_User", DataType::Float64);
    for (size_t r = 0; r < stations.size(); ++r) {
        const Point& station = stations[r];
        const double offset = std::hypot(station.x - shot.x, station.y - shot.y);
        if (offset < kMinOffset || offset > kMaxOffset)
            continue;
        auto t = g->appendTrace();
        for (int p = 0; p < 2; ++p) {
            const Point& at = p == 0 ? shot : station;
            t->putHeader_Int64(slot[p].id, p == 0 ? s + 1 : static_cast<int64_t>(r) + 1);
            t->putHeader_Int64(slot[p].line, at.line);
            t->putHeader_Int64(slot[p].point, at.point);
            t->putHeader_Int64(slot[p].index, 1);
            t->putHeader_Double(slot[p].x, at.x);
            t->putHeader_Double(slot[p].y, at.y);
            t->putHeader_Double(slot[p].z, kSurface);
        }
        const double time = pickTime(offset);
        t->putHeader_Double(offsetSlot, offset);
        t->putHeader_Double(pickSlot, time);
        ++f.picks;
        f.halfPicks += trace % 2 == 0 || offset < 0.25 * kLargestOffset;
        ++trace;
    }
    return g;
}

std::shared_ptr<ModelGrid> coveredGrid(int nodes)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-kMargin, -kMargin, kNodeSpacing, 0, nodes, nodes);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    return grid;
}

// A VNS model of the merge, its slowness 1.1 times the medium's, saved.
void vnsModel(const std::string& folder, const std::string& name, int nodes, int levels,
              const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    auto depths = Array_Float_1D::instance(static_cast<uint64_t>(levels));
    depths->confirm_length(static_cast<uint64_t>(levels));
    for (int k = 0; k < levels; ++k)
        depths->put(static_cast<uint64_t>(k), static_cast<float>(kDepth * k / (levels - 1)));
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(path);
    auto m = std::make_shared<TomoVNS>(path, name, shots, stations, coveredGrid(nodes), depths);
    auto s = m->threeD_Get("Slowness");
    auto z = m->threeD_Get("NodeZ");
    for (int i = 0; i < nodes; ++i)
        for (int j = 0; j < nodes; ++j)
            for (int k = 0; k < levels; ++k)
                s->put(i, j, k, 1.1f * slowness(z->get(i, j, 0) - z->get(i, j, k)));
    m->save_base();
    m->threeD_save();
}

// An AANS model of the merge: `levels` levels down to kDepth below the surface, slowness 1.1
// times the medium's, saved.
void aansModel(const std::string& folder, const std::string& name, int nodes, int levels,
               const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations)
{
    const double step = kDepth / (levels - 1);
    const std::string path = folder + "/" + name;
    std::filesystem::create_directories(path);
    auto m = std::make_shared<AANS_Model>(path, name, shots, stations, coveredGrid(nodes), levels, kSurface + 2 * step,
                                          step);
    auto s = m->threeD_Get("Slowness");
    for (int i = 0; i < s->size1(); ++i)
        for (int j = 0; j < s->size2(); ++j)
            if (s->valid(i, j))
                for (int k = 0; k < s->size3(); ++k)
                    s->put(i, j, k, 1.1f * slowness(step * k));
    m->threeD_save();
}

Fixture build()
{
    Fixture f;
    f.root = folder().file("tomo_mpi");
    if (f.root.empty()) {
        f.why = "no benchmark folder";
        return f;
    }
    const double side = std::max(600.0, kStationStep * std::round(3000 * std::sqrt(scale()) / kStationStep));
    std::vector<Point> stations, shots;
    const int stationCount = static_cast<int>(side / kStationStep) + 1;
    for (int j = 0; j < stationCount; ++j)
        for (int i = 0; i < stationCount; ++i)
            stations.push_back({kStationStep * i, kStationStep * j, j + 1, i + 1});
    const int shotCount = static_cast<int>((side - kShotStep / 2) / kShotStep) + 1;
    for (int j = 0; j < shotCount; ++j)
        for (int i = 0; i < shotCount; ++i)
            shots.push_back({kShotStep / 2 + kShotStep * i, kShotStep / 2 + kShotStep * j, j + 1, i + 1});
    f.nodesX = static_cast<int>(std::ceil((side + 2 * kMargin) / kNodeSpacing)) + 1;

    QuietStdout quiet;
    std::filesystem::create_directories(f.root + "/datasets");
    QuandorAppData::singleton().path_SetQuandorData(f.root);
    const std::string dataset = f.root + "/datasets/survey";
    {
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", false);
        int64_t trace = 0;
        for (size_t s = 0; s < shots.size(); ++s)
            b.add_gather(shotGather(shots[s], static_cast<int>(s), stations, trace, f));
        b.finish();
    }
    MergeBuilder_SeismicDataset merger;
    merger.datasets = {dataset};
    if (!merger.build("M", f.root)) {
        f.why = "the merge was not built";
        return f;
    }
    auto merge = std::make_shared<Program_Merge>("M", f.root);
    if (!merge->valid()) {
        f.why = "the merge does not open";
        return f;
    }
    const auto shotTable = merge->geometry_Shot();
    const auto stationTable = merge->geometry_Station();
    f.shots = static_cast<int64_t>(shotTable->row_count());
    f.stations = static_cast<int64_t>(stationTable->row_count());
    f.vnsFolder = merge->path_sub("VNS");
    f.aansFolder = merge->path_sub("AANS");
    for (int size = 1; size <= 2; ++size) {
        vnsModel(f.vnsFolder, f.model(Job::Vns, size), f.nodesX, kLevels[size - 1], shotTable, stationTable);
        aansModel(f.aansFolder, f.model(Job::Aans, size), f.nodesX, kLevels[size - 1], shotTable, stationTable);
    }
    f.ok = true;
    return f;
}

const Fixture& fixture()
{
    static const Fixture f = build();
    return f;
}

// ---- one run under mpirun -----------------------------------------------------------------------

struct RankTraffic {
    long long bytes = 0;
    long long calls = 0;
    long long sumBytes = 0;
    long long sums = 0;
};

struct MpiRun {
    int status = -1;
    double seconds = 0;
    double cpu = 0;
    // When each of rank 0's "Iter" lines arrived, seconds after the start.
    std::vector<double> iterations;
    std::map<int, RankTraffic> traffic;
    std::deque<std::string> tail;

    double perIteration() const
    {
        const size_t n = iterations.size();
        return n < 2 ? 0 : (iterations.back() - iterations.front()) / static_cast<double>(n - 1);
    }
    // The job's sums of the rank that posted the most, per pass (one "Iter" line a pass).
    double sumBytesPerIteration() const
    {
        long long most = 0;
        for (const auto& [rank, t] : traffic)
            most = std::max(most, t.sumBytes);
        return iterations.empty() ? 0 : static_cast<double>(most) / static_cast<double>(iterations.size());
    }
    // What else a rank posted over the whole run: the worker's own agreement.
    double controlBytes() const
    {
        long long most = 0;
        for (const auto& [rank, t] : traffic)
            most = std::max(most, t.bytes - t.sumBytes);
        return static_cast<double>(most);
    }
    bool usable(int ranks) const
    {
        return status == 0 && iterations.size() >= 2 && static_cast<int>(traffic.size()) == ranks;
    }
};

#if defined(QUANDOR_ZVK_MPI) && defined(QUANDOR_MPIEXEC)
// A line of mpirun --tag-output, "[job,rank]<stdout>:text": the rank and the text (-1 and the
// line itself when it carries no tag).
std::pair<int, std::string> untag(const std::string& line)
{
    const size_t comma = line.find(',');
    const size_t close = line.find(']');
    const size_t text = line.find(">:");
    if (line.empty() || line[0] != '[' || comma == std::string::npos || close == std::string::npos ||
        text == std::string::npos || comma > close || text < close)
        return {-1, line};
    return {std::atoi(line.c_str() + comma + 1), line.substr(text + 2)};
}

void takeLine(MpiRun& run, const std::string& line, double at)
{
    const auto [rank, text] = untag(line);
    if (rank == 0 && text.rfind("Iter ", 0) == 0 && text.find(", Err = ") != std::string::npos)
        run.iterations.push_back(at);
    int from = -1, of = 0;
    RankTraffic t;
    if (std::sscanf(text.c_str(),
                    "ZVK_MPI traffic: rank %d of %d sent %lld bytes in %lld calls, the job's sums %lld bytes in "
                    "%lld reductions",
                    &from, &of, &t.bytes, &t.calls, &t.sumBytes, &t.sums) == 6)
        run.traffic[from] = t;
    run.tail.push_back(line);
    if (run.tail.size() > 30)
        run.tail.pop_front();
}

double childrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The worker on `ranks` loopback ranks reading the job saved in the data root; what it printed is
// read as it comes, each line stamped with its arrival.
MpiRun mpiRun(int ranks, const std::string& root)
{
    MpiRun run;
    std::vector<std::string> args = {QUANDOR_MPIEXEC, "--oversubscribe", "--bind-to", "none", "--tag-output", "--mca",
                                     "btl", "self,tcp", "--mca", "btl_tcp_if_include", "lo", "--mca",
                                     "oob_tcp_if_include", "lo"};
    if (::geteuid() == 0)
        args.push_back("--allow-run-as-root");
    for (const std::string& a : {std::string("-np"), std::to_string(ranks), std::string(QUANDOR_ZVK_MPI)})
        args.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int ends[2];
    if (pipe(ends) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    setenv("QUANDOR_HOME", root.c_str(), 1);
    const double cpuBefore = childrenCpu();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        run.tail.push_back(std::string("cannot start ") + argv[0]);
        return run;
    }
    std::string pending;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = read(ends[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const double at = secondsSince(start);
        pending.append(chunk, static_cast<size_t>(n));
        size_t from = 0;
        for (size_t end; (end = pending.find('\n', from)) != std::string::npos; from = end + 1)
            takeLine(run, pending.substr(from, end - from), at);
        pending.erase(0, from);
    }
    if (!pending.empty())
        takeLine(run, pending, secondsSince(start));
    close(ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.seconds = secondsSince(start);
    run.cpu = childrenCpu() - cpuBefore;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
#endif

// The job as its window stores it for a run on the cluster, into a fresh output model.
MpiRun runJob(Job job, int ranks, const std::string& model, int decimation)
{
    const Fixture& f = fixture();
    const std::string out = "out_" + model;
    auto o = DataStore::instance();
    if (job == Job::Vns) {
        o->value_put("ClassName", "TomoVNSJob_CPU");
        o->value_put("ProcessMPI", "ProcessMPI_VNS");
        o->value_put("TomoType", "VNS");
        o->value_put("ModelName_VNS", model);
    } else {
        o->value_put("ClassName", "AANS_Job_CPU");
        o->value_put("ProcessMPI", "ProcessMPI_AANS");
        o->value_put("ModelName_AANS", model);
    }
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", f.root);
    o->value_put("leName", out);
    o->value_put("leIterations", std::to_string(kIterations));
    o->value_put("Pick_Name", "Pick_User");
    o->value_put("leMaxOff", std::to_string(static_cast<int>(kLargestOffset)));
    o->value_put("leDecimation", std::to_string(decimation));
    o->value_put("leMaxThreads", std::to_string(kThreadsPerRank));
    // The medium starts at 1500, below the jobs' default lowest velocity.
    o->value_put("leMinVel", "1000");
    {
        QuietStdout quiet;
        QuandorFileSystem::singleton().dataStore_save(f.root + "/zvk_mpi.data", o);
    }
#if defined(QUANDOR_ZVK_MPI) && defined(QUANDOR_MPIEXEC)
    MpiRun run = mpiRun(ranks, f.root);
#else
    (void)ranks;
    MpiRun run;
    run.tail.push_back("built without MPI: no ZVK_MPI");
#endif
    std::error_code error;
    std::filesystem::remove_all((job == Job::Vns ? f.vnsFolder : f.aansFolder) + "/" + out, error);
    return run;
}

// A run that cannot be measured skips the benchmark with the end of what it printed.
bool measurable(benchmark::State& state, const MpiRun& run, int ranks)
{
    if (run.usable(ranks))
        return true;
    std::fprintf(stderr, "TomoMpi: run on %d ranks ended with status %d, %zu iterations, %zu traffic lines:\n", ranks,
                 run.status, run.iterations.size(), run.traffic.size());
    for (const auto& line : run.tail)
        std::fprintf(stderr, "  %s\n", line.c_str());
    state.SkipWithError("the run under mpirun gave no figure");
    return false;
}

bool fixtureReady(benchmark::State& state)
{
    if (fixture().ok)
        return true;
    state.SkipWithError(("no fixture: " + fixture().why).c_str());
    return false;
}

struct OneRank {
    double perIteration = 0;
    double cpu = 0;
};
std::map<Job, OneRank> g_oneRank;
std::map<Job, double> g_smallestTraffic;

void Scaling(benchmark::State& state, Job job)
{
    const int ranks = static_cast<int>(state.range(0));
    if (!fixtureReady(state))
        return;
    const Fixture& f = fixture();
    const double load = load1();
    MpiRun run;
    bool ok = true;
    for (auto _ : state) {
        run = runJob(job, ranks, f.model(job, 1), 1);
        if (!(ok = measurable(state, run, ranks)))
            break;
        state.SetIterationTime(run.perIteration());
    }
    if (!ok)
        return;
    if (ranks == 1)
        g_oneRank[job] = {run.perIteration(), run.cpu};
    const auto one = g_oneRank.find(job);
    if (one != g_oneRank.end() && one->second.perIteration > 0) {
        state.counters["E"] = one->second.perIteration / (ranks * run.perIteration());
        state.counters["E_cpu"] = run.cpu > 0 ? one->second.cpu / run.cpu : 0;
    }
    state.counters["ranks"] = ranks;
    state.counters["threads_per_rank"] = kThreadsPerRank;
    state.counters["iteration_s"] = run.perIteration();
    state.counters["run_s"] = run.seconds;
    state.counters["run_cpu_s"] = run.cpu;
    state.counters["bytes_per_rank_per_iteration"] = run.sumBytesPerIteration();
    state.counters["control_bytes_per_rank"] = run.controlBytes();
    state.counters["picks"] = static_cast<double>(f.picks);
    state.counters["nodes"] = static_cast<double>(f.nodes(1));
    state.counters["load1"] = load;
}

void Traffic(benchmark::State& state, Job job)
{
    constexpr int kRanks = 2;
    const int size = static_cast<int>(state.range(0));
    const bool everyTrace = state.range(1) == 2;
    if (!fixtureReady(state))
        return;
    const Fixture& f = fixture();
    const double load = load1();
    MpiRun run;
    bool ok = true;
    for (auto _ : state) {
        run = runJob(job, kRanks, f.model(job, size), everyTrace ? 1 : 2);
        if (!(ok = measurable(state, run, kRanks)))
            break;
        state.SetIterationTime(run.perIteration());
    }
    if (!ok)
        return;
    const double bytes = run.sumBytesPerIteration();
    if (size == 1 && !everyTrace)
        g_smallestTraffic[job] = bytes;
    const auto smallest = g_smallestTraffic.find(job);
    if (smallest != g_smallestTraffic.end() && smallest->second > 0)
        state.counters["ratio"] = bytes / smallest->second;
    state.counters["bytes_per_rank_per_iteration"] = bytes;
    state.counters["control_bytes_per_rank"] = run.controlBytes();
    state.counters["nodes"] = static_cast<double>(f.nodes(size));
    state.counters["picks"] = static_cast<double>(everyTrace ? f.picks : f.halfPicks);
    state.counters["shots_and_stations"] = static_cast<double>(f.shots + f.stations);
    state.counters["iteration_s"] = run.perIteration();
    state.counters["load1"] = load;
}

} // namespace

// 1, 2 and 4 ranks; for the traffic, two model sizes by two pick counts. One run each: a run
// is a whole job under mpirun.
static void rankCounts(benchmark::internal::Benchmark* b)
{
    b->ArgName("ranks")->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

static void modelsAndPicks(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"model", "picks"})
        ->Args({1, 1})
        ->Args({1, 2})
        ->Args({2, 1})
        ->Args({2, 2})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Scaling, Vns, Job::Vns)->Apply(rankCounts);
BENCHMARK_CAPTURE(Scaling, Aans, Job::Aans)->Apply(rankCounts);
BENCHMARK_CAPTURE(Traffic, Vns, Job::Vns)->Apply(modelsAndPicks);
BENCHMARK_CAPTURE(Traffic, Aans, Job::Aans)->Apply(modelsAndPicks);
