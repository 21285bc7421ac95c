// Profile stacks: one profile of 200 bins of 50 traces × 1,000 samples, prepared (headers, offset
// window, polarity, moveout with a 25 % stretch mute) and stacked by one worker, against 1, 4 and
// 8 statics versions; beside a numpy moveout with stretch mute and sum of the same sizes in the
// same run (target: within 3×). Seconds per profile; cost O(versions × traces × samples).

#include "Job/Stack/ProfileStack_Thread.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Stack/Profile.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Measures a stacking worker against a Python peer that does comparable work on arrays of the same
// sizes. The fixture writes one profile to disk and keeps the shot and station tables in memory;
// each pass then gives a new worker the folder and copies of the tables, times its run and starts
// the peer. These sizes feed both sides, so a change here keeps them comparable, but the peer's
// offsets, sample interval and velocity are written out in its script.
constexpr int kBins = 200;
constexpr int kTraces = 50;
constexpr int kSamples = 1000;
constexpr double kSpacing = 25;

// The script prints only the time of its moveout loop, so interpreter start and data generation do
// not count. At offset 1000 the sample at t0 = 0.5 s moves to 0.707 s, a stretch of 0.41, and is
// muted; at t0 = 1 s the stretch is 0.12 and it stays. Time zero gets a huge stretch to avoid a
// division by zero and is muted as well.
const char* const kPeer = R"PY(
import sys, time, numpy
bins, traces, n, dt = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), 0.002
rng = numpy.random.default_rng(7)
data = rng.uniform(-1, 1, size=(bins, traces, n)).astype(numpy.float32)
offsets = numpy.linspace(50, 2500, traces)
t0 = numpy.arange(n) * dt
start = time.perf_counter()
stack = numpy.zeros((bins, n), dtype=numpy.float32)
for b in range(bins):
    for i in range(traces):
        t = numpy.sqrt(t0 ** 2 + (offsets[i] / 2000.0) ** 2)
        stretch = numpy.where(t0 > 0, (t - t0) / numpy.maximum(t0, 1e-9), 1e9)
        moved = numpy.interp(t / dt, numpy.arange(n), data[b, i])
        moved[stretch > 0.25] = 0
        stack[b] += moved
print(time.perf_counter() - start)
)PY";

// The collection folder with one profile and the tables its traces name; statics columns
// "V_100" ... one per version.
struct Fixture {
    std::string collection;
    std::shared_ptr<Table> shots = Table::instance("Shot");
    std::shared_ptr<Table> stations = Table::instance("Station");
};

// The function-local static builds the data on the first call, and later passes and version counts
// share it.
const Fixture& fixture()
{
    static const Fixture made = [] {
        Fixture f;
        f.collection = folder().file("profiles");
        const std::string path = f.collection + "/Profile_1001";
        std::filesystem::create_directories(path);
        auto grid = std::make_shared<ModelGrid>();
        // 40 cells of 25 starting at -500 put the profile's line, northing 0, in the middle of the
        // grid; the 10 extra cells reach past its end at 5000.
        grid->set(0, -500, kSpacing, 0, kBins + 10, 40);
        QuietStdout quiet;
        Profile profile("Profile_1001", path, kSamples, 2.0f, 0.0f);
        profile.prepareBins_Points({{0, 0}, {kBins * kSpacing, 0}}, grid, kSpacing);
        const auto values = randomValues(kSamples, 7);
        Table& s = *f.shots;
        Table& r = *f.stations;
        const auto sid = static_cast<size_t>(s.column_index("ShotID", DataType::Int64));
        const auto rid = static_cast<size_t>(r.column_index("StationID", DataType::Int64));
        // Bounded by the bins really prepared, not by kBins, so each of them gets its traces.
        for (int b = 0; b < static_cast<int>(profile.m_bins.size()); ++b)
            for (int i = 0; i < kTraces; ++i) {
                // Unique from 1 and used for both shot and station: bin 2, trace 3 gives 104.
                const int id = b * kTraces + i + 1;
                // Half the offset, 25 for the first trace and 1250 for the last. Shot and station
                // lie this far either side of b * kSpacing, so the midpoint stays on the bin while
                // offsets run from 50 to 2500 as in the peer.
                const double half = (50.0 + 50.0 * i) / 2;
                const auto sr = static_cast<size_t>(s.row_add());
                s.putInt64(sr, sid, id);
                s.putDouble(sr, static_cast<size_t>(s.column_index("Easting", DataType::Float64)), b * kSpacing - half);
                s.putDouble(sr, static_cast<size_t>(s.column_index("Northing", DataType::Float64)), 0);
                const auto rr = static_cast<size_t>(r.row_add());
                r.putInt64(rr, rid, id);
                r.putDouble(rr, static_cast<size_t>(r.column_index("Easting", DataType::Float64)), b * kSpacing + half);
                r.putDouble(rr, static_cast<size_t>(r.column_index("Northing", DataType::Float64)), 0);
                auto samples = Array_Float_1D::instance(kSamples);
                std::copy(values.begin(), values.end(), samples->m_data);
                profile.m_bins[static_cast<size_t>(b)]->trace_add(id, id, samples);
            }
        for (int v = 0; v < 8; ++v)
            for (Table* t : {&s, &r})
                t->column_index("V_" + std::to_string(100 + v), DataType::Float64);
        // Must follow the trace loop: the worker receives only a path and a profile name, so it
        // depends on what is saved here.
        profile.bin_save();
        return f;
    }();
    return made;
}

void BM_ProfileStacks_vs_numpy(benchmark::State& state)
{
    const Fixture& f = fixture();
    const int versions = static_cast<int>(state.range(0));
    double seconds = 0, peer = 0;
    for (auto _ : state) {
        ProfileStack_Thread worker;
        worker.m_index = 1;
        worker.m_collectionPath = f.collection;
        worker.m_prefix = "bench" + std::to_string(versions);
        worker.m_profiles = {"Profile_1001"};
        // Copies keep whatever a run does to its tables out of the fixture that later passes use.
        worker.m_shotTable = f.shots->clone();
        worker.m_stationTable = f.stations->clone();
        for (int v = 0; v < versions; ++v)
            worker.m_legend["V_" + std::to_string(100 + v)] = "version" + std::to_string(v);
        // The clock starts after the tables are cloned and stops before the peer starts, so
        // neither counts as stacking time.
        const auto start = std::chrono::steady_clock::now();
        {
            QuietStdout quiet;
            worker.run();
        }
        const double s = secondsSince(start);
        seconds += s;
        state.SetIterationTime(s);
        std::string out;
        if (!runForOutput({"/usr/bin/python3", "-c", kPeer, std::to_string(kBins), std::to_string(kTraces),
                           std::to_string(kSamples)},
                          "bench_ProfileStacks", out)) {
            state.SkipWithError("numpy peer did not run");
            return;
        }
        peer += std::atof(out.c_str());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["s/profile"] = seconds / n;
    state.counters["numpy_s"] = peer / n;
    // The peer makes one stack whatever the version count, so with 8 versions this sets eight
    // stacks against one. A peer time of zero gives 0 instead of a division by zero.
    state.counters["ratio"] = peer > 0 ? seconds / peer : 0;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_ProfileStacks_vs_numpy)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
