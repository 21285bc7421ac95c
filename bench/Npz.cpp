// The in-memory NPZ codec on the archive a neural picking request carries: a gather of 2000
// traces x 1500 samples ("trace", float32) and its eight per-trace vectors, packed with
// numpy::add_to_npz and loaded with numpy::npz_load; milliseconds per archive. Peer in the same
// run (bench/npz_peer.py): numpy.savez into a BytesIO and numpy.load of those bytes. Target:
// within 2x of the peer each way (counters "peer_seconds", ours the benchmark's time). Appending
// k entries costs their bytes plus k copies of the directory; loading copies each entry at most
// twice. The load average is printed beside the figures.

#include "Shared/Base/numpy.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr size_t kTraces = 2000;
constexpr size_t kSamples = 1500;

std::vector<char> pack()
{
    static const std::vector<float> matrix = randomValues(kTraces * kSamples, 5);
    static const std::vector<float> offsets(kTraces, 25.0f);
    static const std::vector<int64_t> keys(kTraces, 1000);
    std::vector<char> npz;
    numpy::add_to_npz(npz, "trace", matrix.data(), {kTraces, kSamples});
    numpy::add_to_npz(npz, "offset", offsets.data(), {kTraces});
    for (const char* name :
         {"counter", "shotLine", "shotPoint", "shotIndex", "recieverLine", "recieverPoint", "recieverIndex"})
        numpy::add_to_npz(npz, name, keys.data(), {kTraces});
    return npz;
}

double peerSeconds(const std::string& name)
{
    static const std::map<std::string, double> seconds = [] {
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("npz_peer.py"), std::to_string(kTraces), std::to_string(kSamples)},
                     "bench_Npz", out);
        return peerValues(out);
    }();
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0 : it->second;
}

} // namespace

static void BM_NpzPack(benchmark::State& state)
{
    for (auto _ : state)
        bestOfThree(state, [] { return secondsOf([] { benchmark::DoNotOptimize(pack()); }); });
    state.counters["peer_seconds"] = peerSeconds("savez");
    state.counters["load1"] = load1();
}
BENCHMARK(BM_NpzPack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_NpzLoad(benchmark::State& state)
{
    const std::vector<char> npz = pack();
    for (auto _ : state)
        bestOfThree(state, [&] { return secondsOf([&] { benchmark::DoNotOptimize(numpy::npz_load(npz)); }); });
    state.counters["peer_seconds"] = peerSeconds("load");
    state.counters["load1"] = load1();
}
BENCHMARK(BM_NpzLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
