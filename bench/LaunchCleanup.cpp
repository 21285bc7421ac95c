// The clean-up every job launch runs before the job (RunLeftovers::removeDead on the data root),
// on a root as a season of work leaves it: 100 datasets with their trace tables, 100 merges with
// a model each, and 10^5 job-history files in twelve month folders. Two rows:
//   BM_LaunchCleanup_NothingLeft    nothing of a dead run to remove, the cost paid before every
//                                   small export;
//   BM_LaunchCleanup_OneKilledRun   a run killed (kill -9, untimed) while it replaced files in a
//                                   dataset's trace table, a model, a merge and its scratch
//                                   folder: the clean-up that removes its three temporaries and
//                                   its scratch folder with the fourth ("removed" counts them: 4
//                                   when all were found).
// The root is made once, and cleaned once before the first timing. The program uses only calls
// that earlier versions of the clean-up have too, so that it measures them unchanged.
// Target: the launch's clean-up with nothing left within 10 ms.

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

constexpr int kDatasets = 100;
constexpr int kHistoryFiles = 100000;

void touch(const std::string& path, const std::string& text = std::string())
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (!text.empty() && ::write(fd, text.data(), text.size()) < 0) {
        // An empty file serves the listing as well.
    }
    ::close(fd);
}

class SeasonRoot {
public:
    static SeasonRoot& get()
    {
        static SeasonRoot root;
        return root;
    }

    std::string root;
    std::vector<std::string> traceTables, models, merges;

private:
    SeasonRoot()
    {
        root = m_folder.file("QuandorData");
        if (root.empty())
            return;
        const std::string months[] = {"January", "February", "March", "April", "May", "June", "July",
                                      "August", "September", "October", "November", "December"};
        for (int m = 0; m < 12; ++m) {
            fs::create_directories(root + "/JobFiles/" + months[m] + "_2025");
            fs::create_directories(root + "/JobDetails/" + months[m] + "_2025");
        }
        for (int k = 0; k < kHistoryFiles; ++k) {
            const std::string month = months[k % 12] + "_2025";
            const std::string stem = "DelayTimeJob_" + std::to_string(k / 3600 % 28 + 1) + "_" + std::to_string(k % 3600);
            touch(root + (k % 2 == 0 ? "/JobFiles/" : "/JobDetails/") + month + "/" + stem + ".txt", "summary");
        }
        for (int d = 0; d < kDatasets; ++d) {
            const std::string dataset = root + "/SeismicDatasets/segy_import_line" + std::to_string(d);
            fs::create_directories(dataset + "/TraceTable");
            for (const char* name : {"ShotGathers.data", "ShotGathers.lookup_offset", "ShotGathers.lookup_count",
                                     "shot.csv", "station.csv", "shot.bin", "station.bin", "coverage.buffer",
                                     "information", "history.txt"})
                touch(dataset + "/" + name, "dataset");
            for (const char* name : {"info", "data", "lookup"})
                touch(dataset + "/TraceTable/" + name, "table");
            traceTables.push_back(dataset + "/TraceTable");

            const std::string merge = root + "/Merges/line" + std::to_string(d);
            const std::string model = merge + "/DelayTime/model";
            for (const char* folder : {"/ShotTable", "/StationTable", "/Seismic_DatasetConnections", "/Flows"})
                fs::create_directories(merge + folder);
            fs::create_directories(model);
            touch(merge + "/Description.file", "merge");
            touch(merge + "/Seismic_DatasetConnections/id_1000.connection", "connection");
            for (const char* name : {"Velocity_Station", "Depth_Station", "Description.file", "History.tbl"})
                touch(model + "/" + name, "model");
            merges.push_back(merge);
            models.push_back(model);
        }
        fs::create_directories(root + "/ScratchDisk");
    }

    QuandorBench::BenchFolder m_folder;
};

// One clean-up before the first timing: what a root's first launch does once.
void cleanOnce(const SeasonRoot& season)
{
    static bool cleaned = false;
    if (cleaned)
        return;
    QuandorBench::QuietStdout quiet;
    RunLeftovers::removeDead(season.root);
    cleaned = true;
}

// A run in a forked child that takes a scratch folder and starts replacing one file of each kind
// of folder (trace table, model, merge, scratch), writing half of each; it is killed once it says
// so on a pipe. false when the child did not get there.
bool leaveAKilledRun(const SeasonRoot& season, int k)
{
    int report[2];
    if (pipe(report) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(report[0]);
        const std::string scratch = season.root + "/ScratchDisk/temp_" + QuandorFileSystem::run_token() + "_1000";
        ::mkdir(scratch.c_str(), 0777);
        touch(scratch + "/picks.bin", "scratch");
        const size_t at = static_cast<size_t>(k % kDatasets);
        const std::vector<std::string> targets = {season.traceTables[at] + "/info", season.models[at] + "/Velocity_Station",
                                                  season.merges[at] + "/Description.file", scratch + "/picks.bin"};
        QuandorFileSystem::singleton().files_replace(targets, [&](size_t i, const std::string& temporary) {
            touch(temporary, "half");
            if (i + 1 == targets.size()) {
                (void)!::write(report[1], "x", 1);
                for (;;)
                    ::pause();
            }
            return true;
        });
        std::_Exit(0);
    }
    ::close(report[1]);
    char byte = 0;
    const bool reached = ::read(report[0], &byte, 1) == 1;
    ::close(report[0]);
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return reached;
}

// The timed clean-ups, each after a killed run's leftovers (made untimed) where killOne is set.
void timeCleanups(benchmark::State& state, bool killOne)
{
    SeasonRoot& season = SeasonRoot::get();
    if (season.root.empty()) {
        state.SkipWithError("no folder for the data root");
        return;
    }
    cleanOnce(season);
    QuandorBench::QuietStdout quiet;
    int64_t removed = 0;
    int k = 0;
    for (auto _ : state) {
        if (killOne) {
            state.PauseTiming();
            const bool left = leaveAKilledRun(season, k++);
            state.ResumeTiming();
            if (!left) {
                state.SkipWithError("the run to kill did not start its replacements");
                break;
            }
        }
        const RunLeftovers::Removed r = RunLeftovers::removeDead(season.root);
        removed += r.scratchFolders + r.temporaries + r.datasets;
    }
    state.counters["removed"] = benchmark::Counter(static_cast<double>(removed), benchmark::Counter::kAvgIterations);
}

void BM_LaunchCleanup_NothingLeft(benchmark::State& state)
{
    timeCleanups(state, false);
}
BENCHMARK(BM_LaunchCleanup_NothingLeft)->Unit(benchmark::kMillisecond);

void BM_LaunchCleanup_OneKilledRun(benchmark::State& state)
{
    timeCleanups(state, true);
}
BENCHMARK(BM_LaunchCleanup_OneKilledRun)->Unit(benchmark::kMillisecond);

} // namespace
