// The CMP sort records: fillTraceList and saveListToFile over 10^6 traces of 500 samples in
// batches of 10^4 traces (one temporary file each), then every temporary file read back with
// CMPSort_TempFile in blocks of 10^4 records. Reports records/s of each step; the in-memory sort
// of a batch is O(n log n).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/Sort/CMPSort.h"
#include "Job/Sort/CMPSort_TempFile.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// 100 batches of 10000 traces give the 10⁶ records that the fill and save rates are based on.
constexpr int kBatches = 100;
constexpr int kTraces = 10000;
constexpr int kSamples = 500;

// Builds batch b the same way on every run: the seed is b + 1, and all traces of the batch carry
// the same samples, while their positions differ.
std::shared_ptr<Gather> batch(int b)
{
    const auto values = randomValues(kSamples, unsigned(b + 1));
    auto g = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, kSamples);
    auto& d = *g->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t offset = d.index("Trace", "Offset", DataType::Float64);
    for (int i = 0; i < kTraces; ++i) {
        auto t = g->appendTrace();
        // Scatters the shots over x 0 to 9999 and y 0 to 4999, so records do not arrive in
        // position order. In batch 0, trace 1 lies at (7919, 31) and trace 2 at (5838, 62). As
        // 7919 and 10000 share no factor, no x repeats within a batch.
        const double x = double((i * 7919 + b * 104729) % 10000), y = double((i * 31 + b) % 5000);
        t->putHeader_Double(sx, x);
        t->putHeader_Double(sy, y);
        t->putHeader_Double(rx, x + 100);
        t->putHeader_Double(ry, y + 50);
        // The station lies 100 and 50 away from the shot, a distance of 111.8, rounded here to
        // 112.
        t->putHeader_Double(offset, 112);
        t->m_samples->insertArray(kSamples, values.data(), true);
    }
    return g;
}

void BM_CmpSortRecords(benchmark::State& state)
{
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    const std::string dir = folder().file("cmpsort");
    std::filesystem::create_directories(dir);
    std::vector<std::shared_ptr<Gather>> gathers;
    for (int b = 0; b < kBatches; ++b)
        gathers.push_back(batch(b));
    double fillSeconds = 0, saveSeconds = 0, readSeconds = 0;
    uint64_t readRecords = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        CMPSort job(true);
        job.m_grid = std::make_shared<Grid3D>();
        auto x = std::make_shared<Bounds>(), y = std::make_shared<Bounds>();
        // The bounds must hold shots and stations alike. The farthest station is at (9999 + 100,
        // 4999 + 50) = (10099, 5049), just inside 10100 by 5050.
        x->expand(0);
        x->expand(10100);
        y->expand(0);
        y->expand(5050);
        job.m_grid->create(25, x, y);
        job.m_samples = kSamples;
        // With 500 samples this is 1056. The reader below is given the same value, since both
        // sides must agree on where a record ends.
        job.m_recordSize = 56 + 2 * kSamples;
        // Starting from zero in each iteration makes the counters describe the last one, which is
        // why records is not multiplied by the iteration count.
        fillSeconds = saveSeconds = readSeconds = 0;
        readRecords = 0;
        for (int b = 0; b < kBatches; ++b) {
            // The job works on a copy, so the prepared gathers stay as built. Cloning is outside
            // both timed steps.
            auto copy = gathers[size_t(b)]->clone();
            fillSeconds += secondsOf([&] { job.fillTraceList(copy); });
            saveSeconds += secondsOf([&] { job.saveListToFile(dir + "/temp_" + std::to_string(b) + ".bin"); });
        }
        // Opening each file is part of the read time, as the reader is constructed inside the
        // timed call.
        readSeconds = secondsOf([&] {
            for (int b = 0; b < kBatches; ++b) {
                CMPSort_TempFile file(dir + "/temp_" + std::to_string(b) + ".bin", kSamples, kTraces, 10000, job.m_recordSize, false);
                // A newly opened file already stands on its first record if it has one, so the
                // count comes before the step forward. The read rate uses this count, not the
                // expected 10⁶.
                while (file.m_hasRecord) {
                    ++readRecords;
                    file.goToNextTrace();
                }
            }
        });
        state.SetIterationTime(fillSeconds + saveSeconds + readSeconds);
    }
    const double records = double(kBatches) * kTraces;
    state.counters["fill_records/s"] = fillSeconds > 0 ? records / fillSeconds : 0;
    state.counters["save_records/s"] = saveSeconds > 0 ? records / saveSeconds : 0;
    state.counters["read_records/s"] = readSeconds > 0 ? double(readRecords) / readSeconds : 0;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_CmpSortRecords)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
