// Merge gathers: a merge of 3 datasets over 20 shots of 2000 traces × 1500 samples, each shot
// recorded in three parts (every third channel in one dataset), so that each merge gather is one
// positioned record read per connection. Program_Merge::gather per shot, split into load, merge
// and update as the merge's timing table reports, beside segyio (bench/merge_gather_peer.py)
// reading the same 2000 traces per shot from a SEG-Y file of the same sample count, page cache
// warm. The read system calls per gather (from /proc/self/io) are reported for information.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "../tests/common/ShotLineGather.h"
#include "../tests/core/ProgramLogic/MergeTables.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// The SEG-Y file and the arguments of the segyio script are sized from these same constants, so a
// change here keeps both sides reading equal gathers.
constexpr int kDatasets = 3;
constexpr int kShots = 20;
constexpr int kTraces = 2000;
constexpr int kSamples = 1500;

// The read system calls of this process so far.
int64_t readCalls()
{
    // Each line of the file is a name and a number, so the stream is read in pairs until the
    // wanted name turns up. The count covers the whole process, reads by other threads included,
    // so only the difference between two calls is of use. Where the file can't be opened the
    // result is 0, and the differences are 0 too.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return 0;
}

// Dataset d's part of shot s: channels d, d + 3, ... of line 2.
std::shared_ptr<Gather> shotPart(int s, int d)
{
    QuandorTest::ShotLineGather g;
    std::vector<float> samples(kSamples);
    // Stepping by kDatasets deals the channels out without overlap: for 2000 traces, parts 0 and 1
    // get 667 each and part 2 gets 666, which together make up the full shot.
    for (int c = d; c < kTraces; c += kDatasets) {
        // Frequency and amplitude repeat every 16 channels: c = 17 gives 0.02 radians a sample and
        // a peak of 101.
        for (int k = 0; k < kSamples; ++k)
            samples[size_t(k)] = float(std::sin(0.01 * k * (1 + (c % 16))) * (100.0 + c % 16));
        g.add(1 + s, 250.0 * s, 0, 1 + c, 5.0 * c, 100, samples.data(), samples.size(), 2);
    }
    return g.gather();
}

// Everything the timed loop needs, built once on disk. The members are initialised in the order
// they are declared, so root has to stay ahead of project, which is derived from it.
struct Fixture {
    std::string root = QuandorBench::folder().file("root");
    std::string project = root + "/project";
    std::shared_ptr<Program_Merge> merge;
    std::vector<int64_t> shotIDs;
    std::string segy = QuandorBench::folder().file("shots.sgy");
    double peerSecondsPerShot = 0;

    Fixture()
    {
        std::filesystem::create_directories(root + "/data");
        // Both variables are overwritten before the first call into the library here, so that
        // whatever reads them from now on finds the bench folder and not the user's own home.
        setenv("HOME", root.c_str(), 1);
        setenv("QUANDOR_HOME", (root + "/data").c_str(), 1);
        auto& files = QuandorFileSystem::singleton();
        std::vector<std::string> datasets;
        for (int d = 0; d < kDatasets; ++d) {
            datasets.push_back(root + "/ds" + std::to_string(d));
            SeismicDatasetBuilder b(datasets.back(), "Shot", "Meters", true);
            // Every dataset holds all 20 shots under the same shot numbers, 1 to 20; only the
            // channels differ.
            for (int s = 0; s < kShots; ++s)
                b.add_gather(shotPart(s, d));
            b.finish();
        }
        // The merge as the builder leaves it: tables, description and one connection file per dataset.
        const std::string path = QuandorTest::writeMergeTables(project, "M", datasets);
        auto description = DataStore::instance();
        description->value_put("DatasetMethod", "DatasetMethod_Seismic");
        files.dataStore_save(path + "/Description.file", description);
        std::filesystem::create_directories(path + "/Seismic_DatasetConnections");
        for (int d = 0; d < kDatasets; ++d) {
            auto c = DataStore::instance();
            // The ID is written twice, in the store and in the file name, and the two must agree:
            // 1000, 1001 and 1002 for the three datasets.
            c->value_putInt64("ConnectionID", 1000 + d);
            c->value_put("Path", datasets[size_t(d)]);
            c->value_put("Order", "Shot");
            files.dataStore_save(path + "/Seismic_DatasetConnections/id_" + std::to_string(1000 + d) + ".connection",
                                 c);
        }
        // Constructed only now, when the tables, the description and the connection files are all
        // on disk.
        merge = std::make_shared<Program_Merge>("M", project);
        // The IDs to gather are taken from the merge's own shot table rather than assumed from the
        // shot numbers.
        auto table = merge->geometry_Shot();
        const auto id = static_cast<size_t>(table->column_indexIfValid("ShotID", -1));
        for (size_t r = 0; r < table->row_count(); ++r)
            shotIDs.push_back(table->getInt64(r, id));

        // 20 × 2000 = 40,000 traces in one file.
        QuandorBench::writeSegyBenchFile(segy, int64_t(kShots) * kTraces, kSamples, kTraces, 0);
        QuandorBench::warmFile(segy);
        const std::string script =
            QuandorBench::peerScript("merge_gather_peer.py");
        std::string text;
        // If the script fails, peerSecondsPerShot stays 0, which the report takes as "no peer
        // figure".
        if (QuandorBench::runForOutput({"/usr/bin/python3", script, segy, std::to_string(kShots),
                                        std::to_string(kTraces)},
                                       "MergeGather", text))
            peerSecondsPerShot = QuandorBench::peerValues(text)["shot"];
    }
};

Fixture& fixture()
{
    // Built on the first call, ahead of the timed loop, and kept for later calls, so the set-up is
    // never part of a measured time.
    static Fixture f;
    return f;
}

void BM_MergeGather(benchmark::State& state)
{
    auto& f = fixture();
    // Zero means that no pass has been timed yet.
    double best = 0;
    int64_t traces = 0;
    int64_t load = 0, mergeMs = 0, update = 0, reads = 0, gathers = 0;
    for (auto _ : state) {
        // One iteration is a pass over all shots. The span also takes in the creation of each
        // Gather and the two readCalls around it.
        const auto begin = std::chrono::steady_clock::now();
        for (const int64_t id : f.shotIDs) {
            auto g = Gather::instance();
            const int64_t before = readCalls();
            f.merge->gather(g, static_cast<long>(id), true, "Shot");
            reads += readCalls() - before;
            traces += g->traceCount();
            // The three times are picked up straight after each gather and summed, to be averaged
            // over all gathers below.
            load += f.merge->m_timeLoad;
            mergeMs += f.merge->m_timeMerge;
            update += f.merge->m_timeUpdate;
            ++gathers;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        best = best == 0 ? seconds : std::min(best, seconds);
        // The benchmark's own time column is therefore per pass, not per gather.
        state.SetIterationTime(seconds);
    }
    // The fastest pass divided by its shots: 0.4 s over 20 shots would give 20 ms. The load, merge
    // and update figures are means over all passes, so they need not add up to this one.
    const double perShot = best / double(f.shotIDs.size());
    state.counters["ms_per_gather"] = 1000 * perShot;
    state.counters["traces_per_gather"] = gathers ? double(traces) / double(gathers) : 0;
    state.counters["load_ms"] = gathers ? double(load) / double(gathers) : 0;
    state.counters["merge_ms"] = gathers ? double(mergeMs) / double(gathers) : 0;
    state.counters["update_ms"] = gathers ? double(update) / double(gathers) : 0;
    state.counters["reads_per_gather"] = gathers ? double(reads) / double(gathers) : 0;
    state.counters["peer_ms"] = 1000 * f.peerSecondsPerShot;
    // Above 1 the merge is slower than segyio; 0 means there was nothing to compare with.
    state.counters["ratio"] = f.peerSecondsPerShot > 0 ? perShot / f.peerSecondsPerShot : 0;
    std::cout << "MergeGather: " << 1000 * perShot << " ms per gather of " << kTraces << " traces (load "
              << state.counters["load_ms"].value << ", merge " << state.counters["merge_ms"].value << ", update "
              << state.counters["update_ms"].value << " ms), segyio " << 1000 * f.peerSecondsPerShot
              << " ms, ratio " << state.counters["ratio"].value << ", read calls per gather "
              << state.counters["reads_per_gather"].value << std::endl;
}
// UseManualTime makes the benchmark take the seconds given to SetIterationTime. The fixed three
// passes make 60 gathers in all.
BENCHMARK(BM_MergeGather)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
