// The SEG-Y import job against segyio on the same file, side by side in one run: a shot-sorted
// IBM file of 100 shots × 1000 traces × 1000 samples (about 420 MB) made with segyio
// (bench/segyimport_peer.py), read from the page cache. The header scan (the reader's sort scan
// of one file) is compared with segyio reading the same key words of every trace
// (f.attributes(byte)[:]); the whole import (scan, every shot read, the dataset written and the
// merge built) with segyio reading every trace (f.trace.raw[:]). Targets: scan within 2×,
// import within 3×; MB/s of each is reported.

#include "Job/SegyImportHDF5.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 100;
constexpr int kTraces = 1000;
constexpr int kSamples = 1000;

std::string peerScript()
{
    return QuandorBench::peerScript("segyimport_peer.py");
}

// The file and the map, made once per process in the scratch folder.
struct Input {
    Input()
    {
        // Events of the job go to a loopback port that nobody reads.
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        path = folder().file("import.sgy");
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript(), "make", path, std::to_string(kShots), std::to_string(kTraces),
                      std::to_string(kSamples)},
                     "SegyImport", out);
        bytes = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
        auto map = SegyDictionary::instance();
        map->addPrestack();
        dictionary = folder().file("prestack.csv");
        map->saveCSV(dictionary);
        root = folder().file("root");
        std::filesystem::create_directories(root);
        warmFile(path);
    }
    std::map<std::string, double> peer()
    {
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript(), "time", path}, "SegyImport", out);
        return peerValues(out);
    }
    std::string path;
    std::string dictionary;
    std::string root;
    uint64_t bytes = 0;
};

Input& input()
{
    static Input one;
    return one;
}

void report(benchmark::State& state, double seconds, double peerSeconds, double bytes)
{
    state.counters["MB_per_s"] = bytes / MB / seconds;
    state.counters["segyio_MB_per_s"] = peerSeconds > 0 ? bytes / MB / peerSeconds : 0;
    state.counters["ratio"] = peerSeconds > 0 ? seconds / peerSeconds : 0;
}

void BM_SegyImport_HeaderScan(benchmark::State& state)
{
    Input& in = input();
    if (in.bytes == 0) {
        state.SkipWithError("no test file (python3-segyio missing?)");
        return;
    }
    for (auto _ : state) {
        auto segy = Segy::instance();
        segy->setFileName(in.path);
        auto map = SegyDictionary::instance();
        map->readCSV(in.dictionary);
        const auto start = std::chrono::steady_clock::now();
        segy->generate_sort_information_prep(true, map, true);
        segy->generate_sort_information();
        const double seconds = secondsSince(start);
        if (!segy->m_shotSorted || segy->m_shotStart.size() != kShots)
            state.SkipWithError("scan did not find the shots");
        const auto peer = in.peer();
        state.SetIterationTime(seconds);
        report(state, seconds, peer.count("scan_seconds") ? peer.at("scan_seconds") : 0, double(in.bytes));
    }
}

void BM_SegyImport_WholeImport(benchmark::State& state)
{
    Input& in = input();
    if (in.bytes == 0) {
        state.SkipWithError("no test file (python3-segyio missing?)");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        const std::string merge = "bench" + std::to_string(run++);
        auto options = DataStore::instance();
        options->list_put("Files", {in.path});
        options->value_put("leMergeName", merge);
        options->value_put("cmbQuandorData", in.root);
        options->value_put("Dictionary", in.dictionary);
        double seconds = 0;
        {
            SegyImportHDF5 job;
            const auto start = std::chrono::steady_clock::now();
            job.execute(options);
            seconds = secondsSince(start);
            if (job.status_Get("Result") == "Failed")
                state.SkipWithError("import failed");
        }
        std::filesystem::remove_all(in.root + "/SeismicDatasets");
        std::filesystem::remove_all(in.root + "/Merges");
        const auto peer = in.peer();
        state.SetIterationTime(seconds);
        report(state, seconds, peer.count("read_seconds") ? peer.at("read_seconds") : 0, double(in.bytes));
    }
}

} // namespace

BENCHMARK(BM_SegyImport_HeaderScan)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyImport_WholeImport)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
