// The first-break picking window's data paths, without the window: writing one edited gather's
// picks back into a merge of one or three connections (Program_Merge::gather_merge_picks), the
// chain that runs after each selection (dead-trace flags, offsets and azimuths, a deep copy, an
// empty stream, polarities), and applying a pick record to the three gathers of five open pickers
// (PickModData::update_gather). Each is reported per trace, so that linear growth shows as a flat
// figure across the sizes.
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/PickModData.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/QuandorAppData.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

constexpr int kMergeSamples = 16;

// One shot of `traces` stations (line 2), with samples and headers of a picking window's gather.
std::shared_ptr<Gather> shot(int first, int traces, int samples, bool pickUser)
{
    auto g = Gather::instance(nullptr, nullptr, 0.0f, 2.0f, samples);
    auto& d = *g->m_dictionary;
    const auto values = QuandorBench::randomValues(static_cast<size_t>(samples), 3);
    for (int i = 0; i < traces; ++i) {
        auto t = g->appendTrace();
        const int station = first + i;
        for (const auto& [plane, ln, pt, x, y] :
             {std::tuple{std::string("Shot"), 1, 10, -100.0, 0.0},
              std::tuple{std::string("Station"), 2, station + 1, 5.0 * station, 10.0}}) {
            t->putHeader_Double(d.index(plane, "LineNumber", DataType::Float64), ln);
            t->putHeader_Double(d.index(plane, "PointNumber", DataType::Float64), pt);
            t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), x);
            t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), y);
        }
        if (pickUser)
            t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), -9999);
        t->m_samples->insertArray(static_cast<uint64_t>(samples), values.data(), true);
    }
    return g;
}

// A merge "P" of one shot of `traces` traces split over `connections` datasets, under the bench
// folder; built once per shape.
std::shared_ptr<Program_Merge> merge(int traces, int connections)
{
    static std::map<std::pair<int, int>, std::shared_ptr<Program_Merge>> built;
    auto& m = built[{traces, connections}];
    if (m)
        return m;
    const std::string root = QuandorBench::folder().file("picking_" + std::to_string(traces) + "_"
                                                         + std::to_string(connections));
    if (root.empty())
        return nullptr;
    QuandorBench::QuietStdout quiet;
    std::filesystem::create_directories(root + "/Datasets");
    QuandorAppData::singleton().path_SetQuandorData(root);
    MergeBuilder_SeismicDataset builder;
    const int part = traces / connections;
    for (int c = 0; c < connections; ++c) {
        const std::string dataset = root + "/Datasets/D" + std::to_string(c);
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
        b.add_gather(shot(c * part, part, kMergeSamples, true));
        b.finish();
        builder.datasets.push_back(dataset);
    }
    if (!builder.build("P", root))
        return nullptr;
    m = Program_Merge::instance("P", root);
    return m;
}

// Every trace of the gather gets a new pick and the flag an edit sets.
void edit(const std::shared_ptr<Gather>& g, float value)
{
    const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    for (int i = 0; i < g->traceCount(); ++i) {
        auto t = g->getTrace(i, false);
        t->putHeader_Double(pick, value + 0.001 * i);
        t->flag_put(WG::PickModified, true);
    }
}

void BM_MergePicks(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    const int connections = static_cast<int>(state.range(1));
    auto m = merge(traces, connections);
    if (!m) {
        state.SkipWithError("no merge");
        return;
    }
    auto g = Gather::instance();
    {
        QuandorBench::QuietStdout quiet;
        m->gather(g, 1000, true, "Shot");
    }
    float value = 10;
    for (auto _ : state) {
        state.PauseTiming();
        edit(g, value += 1);
        state.ResumeTiming();
        QuandorBench::QuietStdout quiet;
        m->gather_merge_picks(g, "Pick_User", false);
    }
    state.counters["traces"] = g->traceCount();
    state.counters["us_per_trace"] =
        benchmark::Counter(double(g->traceCount()), benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergePicks)->Args({1000, 1})->Args({10000, 1})->Args({1000, 3})->Args({10000, 3})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectionChain(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    auto input = shot(0, traces, 500, true);
    auto shared = std::make_shared<StreamSharedData>();
    auto stream = std::make_shared<StreamItemSequence>();
    for (auto _ : state) {
        Tools_Gather::flagDeadTraces(input);
        Tools_Gather::computeOffsetAndAzimuth(input, false);
        auto shown = stream->processGather(input->clone());
        shown->polarity_prep_traces();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(double(traces) * 500, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SelectionChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PickRecordFivePickers(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    auto edited = shot(0, traces, 4, true);
    auto& d = *edited->m_dictionary;
    const int32_t shotID = d.index("Shot", "ShotID", DataType::Int64);
    const int32_t stationID = d.index("Station", "StationID", DataType::Int64);
    for (int i = 0; i < traces; ++i) {
        edited->getTrace(i, false)->putHeader_Int64(shotID, 1000);
        edited->getTrace(i, false)->putHeader_Int64(stationID, 1000 + i);
    }
    edit(edited, 50);
    auto record = std::make_shared<PickModData>(edited, "Pick_User");
    // Five pickers, each with an input, a group and a displayed gather of the same shot.
    std::vector<std::shared_ptr<Gather>> gathers;
    for (int k = 0; k < 15; ++k)
        gathers.push_back(edited->clone());
    for (auto _ : state)
        for (const auto& g : gathers)
            benchmark::DoNotOptimize(record->update_gather(g, "Pick_User"));
    state.counters["trace_windows_per_second"] =
        benchmark::Counter(double(traces) * 15, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PickRecordFivePickers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
