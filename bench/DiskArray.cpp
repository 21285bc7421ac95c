// A DiskArray_Float of 5·10^7 elements (200 MB): a full put pass, then a full get pass, each window
// loaded once and written once per pass, beside numpy tofile and fromfile of the same file
// (bench/diskarray_peer.py) in the same run.

#include "Shared/Disk/DiskArray_Float.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr uint64_t kLength = 50000000;

double peerSeconds(const std::string& name)
{
    static const std::map<std::string, double> seconds = [] {
        std::map<std::string, double> out;
        const std::string script = QuandorBench::peerScript("diskarray_peer.py");
        std::vector<std::string> args = {"/usr/bin/python3", script, folder().file("peer.bin"), std::to_string(kLength)};
        std::string text;
        if (!runForOutput(std::move(args), "DiskArray", text))
            return out;
        std::istringstream lines(text);
        std::string key;
        double s;
        while (lines >> key >> s)
            out[key] = s;
        std::filesystem::remove(folder().file("peer.bin"));
        return out;
    }();
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0 : it->second;
}

void BM_PutThenGet(benchmark::State& state)
{
    for (auto _ : state) {
        DiskArray_Float a(folder().file(""), "array.bin", true, kLength);
        const int64_t loads0 = a.m_loads;
        auto start = Clock::now();
        for (uint64_t i = 0; i < kLength; ++i)
            a.put(i, static_cast<float>(i));
        a.get(0); // the last window goes back to the file
        const double put = std::chrono::duration<double>(Clock::now() - start).count();
        const int64_t loads1 = a.m_loads;
        const int64_t writes1 = a.m_writes;
        start = Clock::now();
        double sum = 0;
        for (uint64_t i = 0; i < kLength; ++i)
            sum += a.get(i);
        benchmark::DoNotOptimize(sum);
        const double get = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(put + get);
        state.counters["put_ms"] = 1000 * put;
        state.counters["get_ms"] = 1000 * get;
        state.counters["peer_put_ms"] = 1000 * peerSeconds("put");
        state.counters["peer_get_ms"] = 1000 * peerSeconds("get");
        state.counters["put_ratio"] = put / peerSeconds("put");
        state.counters["get_ratio"] = get / peerSeconds("get");
        state.counters["put_loads"] = static_cast<double>(loads1 - loads0);
        state.counters["put_writes"] = static_cast<double>(writes1);
        state.counters["get_loads"] = static_cast<double>(a.m_loads - loads1);
        state.counters["get_writes"] = static_cast<double>(a.m_writes - writes1);
    }
}

} // namespace

BENCHMARK(BM_PutThenGet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
