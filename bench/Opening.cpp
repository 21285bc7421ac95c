// Opening a merge of 1, 4 and 16 datasets of 100000 trace rows and 10000 shots each: the
// connections load side by side, one thread each (each dataset's geometry is worth a thread), so
// the opening time should stay close to that of one dataset while there are cores for them.
// BM_OpeningCap opens 4 and 16 with the threads held to 1 … 15.

#include "../tests/common/ShotLineGather.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

using namespace Velmora;

namespace {

constexpr int kShots = 10000;
constexpr int kTracesPerShot = 10;
constexpr int kMaxDatasets = 16;

// Shot s on line 1 at point s, recorded by the ten stations of line 2 from point s on.
std::shared_ptr<Gather> shotGather(int s)
{
    QuandorTest::ShotLineGather g;
    for (int i = 0; i < kTracesPerShot; ++i) {
        float samples[4] = {1, -1, 0.5f, float(i)};
        g.add(s, 25.0 * s, 0, s + i, 25.0 * (s + i), 100, samples, 4, 2);
    }
    return g.gather();
}

std::string mergeName(int n)
{
    std::string name("M");
    name += std::to_string(n);
    return name;
}

// A project with one built dataset, copied to kMaxDatasets folders, and one merge per count
// whose tables are the dataset's own and whose connection files name the first n folders.
class Setup {
public:
    Setup()
    {
        m_project = QuandorBench::folder().file("project");
        namespace fs = std::filesystem;
        fs::create_directories(m_project + "/Datasets");
        const std::string first = m_project + "/Datasets/ds0";
        {
            SeismicDatasetBuilder builder(first, "Shot", "Meters", true);
            for (int s = 0; s < kShots; ++s)
                builder.add_gather(shotGather(s));
            builder.finish();
        }
        for (int k = 1; k < kMaxDatasets; ++k)
            fs::copy(first, m_project + "/Datasets/ds" + std::to_string(k), fs::copy_options::recursive);
        auto& qfs = QuandorFileSystem::singleton();
        auto shots = qfs.table_read(first + "/shot.bin");
        auto stations = qfs.table_read(first + "/station.bin");
        for (int n : {1, 4, 16}) {
            const std::string name = mergeName(n);
            { Program_Merge created(name, m_project, "DatasetMethod_Seismic", true); }
            const std::string merge = m_project + "/Merges/" + name;
            TableFileManager(merge + "/ShotTable", "Shot").table_save(shots);
            TableFileManager(merge + "/StationTable", "Station").table_save(stations);
            fs::create_directories(merge + "/Seismic_DatasetConnections");
            for (int k = 0; k < n; ++k) {
                auto store = DataStore::instance();
                store->value_put("Path", m_project + "/Datasets/ds" + std::to_string(k));
                store->value_put("Order", "Shot");
                store->value_putInt64("ConnectionID", 1000 + k);
                store->value_putInt64("LineShiftShot", 0);
                store->value_putInt64("LineShiftStation", 0);
                qfs.dataStore_save(merge + "/Seismic_DatasetConnections/id_" + std::to_string(1000 + k) + ".connection",
                                   store);
            }
        }
    }

    std::string m_project;
};

const Setup& setup()
{
    static Setup instance;
    return instance;
}

std::map<int, double> g_seconds;

void BM_Opening(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // Building the datasets prints a line per gather: keep it out of the figures.
    QuandorBench::QuietStdout quiet;
    const std::string project = setup().m_project;
    double total = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        const auto start = QuandorBench::Clock::now();
        {
            Program_Merge merge(mergeName(n), project);
            benchmark::DoNotOptimize(merge.connector_count());
            const auto seconds = std::chrono::duration<double>(QuandorBench::Clock::now() - start).count();
            state.SetIterationTime(seconds);
            total += seconds;
            ++iterations;
            if (merge.connector_count() != n)
                state.SkipWithError("connections missing");
        }
    }
    g_seconds[n] = total / static_cast<double>(iterations);
    state.counters["datasets"] = n;
    state.counters["trace_rows"] = static_cast<double>(n) * kShots * kTracesPerShot;
    if (g_seconds.count(1) && n != 1)
        state.counters["ratio_to_one"] = g_seconds[n] / g_seconds[1];
}

// The same openings with the loading threads held to at most cap (BoundedRunner::setCap): the
// thread count the opening picks from the work should be no slower than any smaller one.
void BM_OpeningCap(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto cap = static_cast<int32_t>(state.range(1));
    QuandorBench::QuietStdout quiet;
    const std::string project = setup().m_project;
    BoundedRunner::setCap(cap);
    for (auto _ : state) {
        const auto start = QuandorBench::Clock::now();
        Program_Merge merge(mergeName(n), project);
        benchmark::DoNotOptimize(merge.connector_count());
        state.SetIterationTime(std::chrono::duration<double>(QuandorBench::Clock::now() - start).count());
        if (merge.connector_count() != n)
            state.SkipWithError("connections missing");
    }
    BoundedRunner::setCap(0);
    state.counters["datasets"] = n;
    state.counters["cap"] = cap;
    state.counters["threads"] = std::min(cap, BoundedRunner::cap());
}

} // namespace

BENCHMARK(BM_OpeningCap)
    ->ArgsProduct({{4, 16}, {1, 2, 4, 8, 15}})
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Opening)->Arg(1)->Arg(4)->Arg(16)->Iterations(5)->MeasureProcessCPUTime()->UseManualTime()->Unit(benchmark::kMillisecond);
