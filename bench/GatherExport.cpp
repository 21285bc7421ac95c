// Tools_Gather::export_numpy of a 10,000 × 2,000 float32 gather, and for information
// exportNumpy_2D and exportBinary_Basic1 of the same gather. gather_export_peer.py runs the first
// beside numpy.save of the same array into the same folder (QUANDOR_BENCH_DIR when set).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "BenchFiles.h"
#include "BenchSupport.h"
#include "Shared/Base/DataTypeTools.h"

#include <cstdlib>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Three benchmarks write the same in-memory gather to disk, each through a different export call
// and to its own file name. The gather is built once on first use and then shared, and the target
// folder comes from the environment or falls back to the benchmark's own folder. Each benchmark
// writes its file once before timing, so the timed writes replace an existing file.
constexpr int kTraces = 10000;
constexpr int kSamples = 2000;

std::shared_ptr<Gather> gather()
{
    // The benchmark library may call a function several times while it settles the iteration
    // count; the static keeps those calls from rebuilding 10,000 traces.
    static std::shared_ptr<Gather> made = [] {
        auto g = Gather::instance();
        auto& d = *g->m_dictionary;
        const int32_t line = d.index("Station", "LineNumber", DataType::Int64);
        const int32_t point = d.index("Station", "PointNumber", DataType::Int64);
        const int32_t counter = d.index("Trace", "Counter", DataType::Int64);
        // One set of values serves every trace, so traces differ in their headers but not in their
        // samples.
        const auto values = randomValues(kSamples, 11);
        for (int t = 0; t < kTraces; ++t) {
            auto trace = g->appendTrace();
            trace->m_samples->insertArray(kSamples, values.data(), true);
            trace->putHeader_Int64(line, t / 100);
            trace->putHeader_Int64(point, t % 100);
            trace->putHeader_Int64(counter, t);
        }
        return g;
    }();
    return made;
}

std::string target(const std::string& name)
{
    const char* dir = std::getenv("QUANDOR_BENCH_DIR");
    // A variable that is set but empty counts as unset; otherwise the path would start at the root
    // folder.
    return dir && *dir ? std::string(dir) + "/" + name : folder().file(name);
}

void BM_export_numpy(benchmark::State& state)
{
    auto g = gather();
    const std::string path = target("export_numpy.npy");
    Tools_Gather::export_numpy(g, path); // untimed first write
    for (auto _ : state)
        Tools_Gather::export_numpy(g, path);
    // Counts sample data alone, 10,000 × 2,000 × 4 = 80,000,000 bytes per write, without headers
    // or any file overhead.
    state.SetBytesProcessed(state.iterations() * int64_t(kTraces) * kSamples * 4);
}

void BM_exportNumpy_2D(benchmark::State& state)
{
    auto g = gather();
    const std::string path = target("export_2d.npy");
    Tools_Gather::exportNumpy_2D(g, path, 1);
    for (auto _ : state)
        Tools_Gather::exportNumpy_2D(g, path, 1);
    state.SetBytesProcessed(state.iterations() * int64_t(kTraces) * kSamples * 4);
}

void BM_exportBinary_Basic1(benchmark::State& state)
{
    auto g = gather();
    const std::string path = target("export.basic1");
    Tools_Gather::exportBinary_Basic1(g, path);
    for (auto _ : state)
        Tools_Gather::exportBinary_Basic1(g, path);
    state.SetBytesProcessed(state.iterations() * int64_t(kTraces) * kSamples * 4);
}

} // namespace

BENCHMARK(BM_export_numpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_exportNumpy_2D)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_exportBinary_Basic1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
