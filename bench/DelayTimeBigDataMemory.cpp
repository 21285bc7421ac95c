// The peak resident memory of the large-merge delay-time job ("Perform standard delay time
// analysis" at the window's defaults) run the way a window launches it: the execution data
// saved, then a process of its own that does what the job runner does (the runner's launch over
// those data), its processor count set to 1, 4 or 15. The job learns that count from the
// system's thread count alone (neither an environment variable nor the CPU affinity moves it),
// so the child sets it where the job reads it and is also bound to as many processors when the
// machine has them. Each row's figure is the child's own peak (its rusage after it ended),
// forked from a parent that holds no merge, no model and no picks: the merge is built, and
// the model made, in children of their own.
//
// Two surveys of shot and receiver lines, one refractor with a delay time and a velocity that
// vary along and across the lines, every pick exact:
//   rows:80000   100 lines of 400 stations (25 m apart, lines 200 m apart) and as many shots
//                between them, each shot recorded by the 25 nearest stations of its line:
//                80,000 shot and station rows, 10^6 picks;
//   rows:1000000 1000 lines of 500 stations and shots (lines 100 m apart), 5 stations a shot:
//                10^6 rows, 2.5 * 10^6 picks.
// QUANDOR_BENCH_DT_MEMORY_DIVISOR (default 1) divides the number of lines, for a quick check
// that the program works; its figures are then not the ones above.
//
// Counters: peak_rss_MiB (the analysis process's peak), parent_rss_MiB (what the child shared
// with its parent when it started), rows, picks, success (1 when the run ended "Success"), and
// the run's wall time as the row's time. The program names nothing the job changed after
// 940078a1, so it measures the job before and after alike.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/Job_Launch.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"

#include "../tests/common/ReferenceLineMerge.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

struct Survey {
    int lines = 0, points = 0, tracesPerShot = 0;
    double lineSpacing = 0;
    int64_t rows() const { return 2 * static_cast<int64_t>(lines) * points; }
    int64_t picks() const { return static_cast<int64_t>(lines) * points * tracesPerShot; }
};

constexpr double kPointSpacing = 25;

int divisor()
{
    const char* text = std::getenv("QUANDOR_BENCH_DT_MEMORY_DIVISOR");
    return text ? std::max(1, std::atoi(text)) : 1;
}

Survey survey(int64_t rows)
{
    Survey s = rows >= 1000000 ? Survey{1000, 500, 5, 100} : Survey{100, 400, 25, 200};
    s.lines = std::max(1, s.lines / divisor());
    return s;
}

// The true delay time (ms) at a point and the refractor velocity between two points (their
// mean), so that every pick is t = Ds + Dr + 2000 x / (Vs + Vr).
double delay(double x, double y)
{
    return 8 + 2 * std::sin(x / 700) + 1.5 * std::cos(y / 900);
}
double velocity(double x, double y)
{
    return 2500 + 200 * std::sin(x / 3000) + 100 * std::cos(y / 4000);
}

// The shot gather of shot `point` on `line`: sitting half a station east of its station, it is
// recorded by the tracesPerShot nearest stations of its line (a window kept inside the line).
std::shared_ptr<Gather> shotGather(const Survey& s, int line, int point)
{
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    const double y = s.lineSpacing * line;
    const double sx = kPointSpacing * point + 0.5 * kPointSpacing;
    const int first = std::clamp(point - s.tracesPerShot / 2 + 1, 0, std::max(0, s.points - s.tracesPerShot));
    const int64_t shotId = static_cast<int64_t>(line) * s.points + point + 1;
    for (int k = 0; k < s.tracesPerShot && first + k < s.points; ++k) {
        const int station = first + k;
        const double rx = kPointSpacing * station;
        auto t = g->appendTrace();
        const int64_t stationId = static_cast<int64_t>(line) * s.points + station + 1;
        for (const auto& [plane, id, lineNumber, pointNumber, x] :
             {std::tuple{std::string("Shot"), shotId, 1000 + line, point + 1, sx},
              std::tuple{std::string("Station"), stationId, 5000 + line, station + 1, rx}}) {
            t->putHeader_Int64(d.index(plane, plane + "ID", DataType::Int64), id);
            t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), lineNumber);
            t->putHeader_Int64(d.index(plane, "PointNumber", DataType::Int64), pointNumber);
            t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
            t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), x);
            t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), y);
        }
        const double offset = std::fabs(rx - sx);
        const double time = delay(sx, y) + delay(rx, y) + 2000 * offset / (velocity(sx, y) + velocity(rx, y));
        t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), offset);
        t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), time);
    }
    return g;
}

// The dataset, the merge "M" and the delay-time model "start" under root; false when a step failed.
bool buildSurvey(const Survey& s, const std::string& root)
{
    const std::string dataset = root + "/Datasets/A";
    std::filesystem::create_directories(root + "/Datasets");
    {
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", false);
        if (!b.ready())
            return false;
        for (int line = 0; line < s.lines; ++line)
            for (int point = 0; point < s.points; ++point)
                b.add_gather(shotGather(s, line, point));
        b.finish();
    }
    MergeBuilder_SeismicDataset builder;
    builder.datasets = {dataset};
    if (!builder.build("M", root))
        return false;
    auto merge = std::make_shared<Program_Merge>("M", root);
    if (!merge->valid())
        return false;
    const std::string folder = merge->path_sub("DelayTime") + "/start";
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    const double width = kPointSpacing * s.points, height = s.lineSpacing * std::max(1, s.lines - 1);
    grid->set(-100, -100, 100, 0, static_cast<int32_t>(width / 100) + 3, static_cast<int32_t>(height / 100) + 3);
    auto model = std::make_shared<Model_DT>(folder, "start", merge->geometry_Shot(), merge->geometry_Station(), grid);
    auto branch = std::make_shared<Branch>();
    auto location = std::make_shared<BranchLocation>(0.5 * width, 0.5 * height);
    location->m_enabled->put(1, true);
    location->m_minOffsets->put(uint64_t{1}, 0.0f);
    location->m_maxOffsets->put(uint64_t{1}, 2000.0f);
    location->m_velocities->put(uint64_t{1}, 2500.0f);
    location->m_delayTimes->put(uint64_t{1}, 8.0f);
    branch->m_list.push_back(location);
    model->branch_set(branch);
    model->geom_columnInit("Velocity_0", 800);
    model->m_options->value_putDouble("WaterVelocity", 1501);
    model->save_all();
    return true;
}

// Runs `body` in a child process with its standard output off; the child's exit status (-1 when
// it did not end by itself) and its rusage. The child ends with _exit, so that nothing of the
// parent's (the bench folder) is cleaned up by it.
template <class Body>
int inChild(Body&& body, rusage& usage)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        QuietStdout quiet;
        const int status = body();
        std::fflush(stdout);
        _exit(status);
    }
    int status = 0;
    usage = rusage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The merge of a survey size, built once (in a child) and kept for the rows after.
const std::string& surveyRoot(int64_t rows, bool& ok)
{
    static std::map<int64_t, std::pair<std::string, bool>> built;
    auto found = built.find(rows);
    if (found == built.end()) {
        const std::string root = folder().file("dtmemory_" + std::to_string(rows));
        bool made = false;
        if (!root.empty()) {
            std::filesystem::create_directories(root);
            rusage usage{};
            made = inChild(
                       [&] {
                           setenv("QUANDOR_HOME", root.c_str(), 1);
                           QuandorAppData::singleton().path_SetQuandorData(root);
                           return buildSurvey(survey(rows), root) ? 0 : 1;
                       },
                       usage)
                == 0;
        }
        found = built.emplace(rows, std::pair{root, made}).first;
    }
    ok = found->second.second;
    return found->second.first;
}

void analysisPeak(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    const int processors = static_cast<int>(state.range(1));
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    bool ok = false;
    const std::string root = surveyRoot(rows, ok);
    if (!ok) {
        state.SkipWithError("the survey's merge was not built");
        return;
    }
    setenv("QUANDOR_HOME", root.c_str(), 1);
    double peak = 0, parent = 0;
    int status = -1;
    for (auto _ : state) {
        // A fresh model for each run: the one the merge child made, copied over the last run's.
        const std::filesystem::path models = std::filesystem::path(root) / "Merges" / "M" / "DelayTime";
        const std::filesystem::path start = models / "start", run = models / "run";
        std::error_code ec;
        std::filesystem::remove_all(run, ec);
        std::filesystem::copy(start, run, std::filesystem::copy_options::recursive, ec);
        if (ec) {
            // Another layout of the merge's folders: the model is found through the merge in a child.
            rusage usage{};
            inChild(
                [&] {
                    QuandorAppData::singleton().path_SetQuandorData(root);
                    auto merge = std::make_shared<Program_Merge>("M", root);
                    const std::string from = merge->delayTime_path("start"), to = merge->delayTime_path("run");
                    std::error_code e;
                    std::filesystem::remove_all(to, e);
                    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, e);
                    return e ? 1 : 0;
                },
                usage);
        }
        QuandorAppData::singleton().path_SetQuandorData(root);
        {
            QuietStdout quiet;
            // The options of the window's standard analysis as its dialog first shows them.
            QuandorAppData::singleton().executionData_Save(QuandorTest::ReferenceLineMerge(root, root, "M").standardOptions("run"));
        }
        parent = statusMegabytes("VmRSS");
        rusage usage{};
        const auto started = std::chrono::steady_clock::now();
        status = inChild(
            [&] {
                cpu_set_t all;
                if (sched_getaffinity(0, sizeof all, &all) == 0 && CPU_COUNT(&all) >= processors) {
                    cpu_set_t some;
                    CPU_ZERO(&some);
                    for (int c = 0, taken = 0; c < CPU_SETSIZE && taken < processors; ++c)
                        if (CPU_ISSET(c, &all)) {
                            CPU_SET(c, &some);
                            ++taken;
                        }
                    sched_setaffinity(0, sizeof some, &some);
                }
                Tools_System::override_maxThreads(processors);
                int argc = 1;
                char name[] = "Quandor_SingleCPU";
                char* argv[] = {name, nullptr};
                QCoreApplication application(argc, argv);
                std::setlocale(LC_NUMERIC, "C");
                std::setlocale(LC_TIME, "C");
                Job_Launch launch;
                return launch.exitStatus();
            },
            usage);
        state.SetIterationTime(secondsSince(started));
        peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peak_rss_MiB"] = peak;
    state.counters["parent_rss_MiB"] = parent;
    state.counters["rows"] = static_cast<double>(survey(rows).rows());
    state.counters["picks"] = static_cast<double>(survey(rows).picks());
    state.counters["success"] = status == 0 ? 1 : 0;
    state.counters["load1"] = load1();
    if (status != 0)
        state.SkipWithError("the analysis did not end \"Success\"");
}

} // namespace

BENCHMARK(analysisPeak)
    ->Name("DelayTimeBigDataMemory/analysisPeak")
    ->ArgNames({"rows", "processors"})
    ->Args({80000, 1})
    ->Args({80000, 4})
    ->Args({80000, 15})
    ->Args({1000000, 1})
    ->Args({1000000, 4})
    ->Args({1000000, 15})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
