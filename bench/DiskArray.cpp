// A DiskArray_Float of 5·10^7 elements (200 MB): a full put pass, then a full get pass, each window
// loaded once and written once per pass, beside plain pwrite / pread of the same bytes over a
// file in the same state, in the same run, and numpy tofile and fromfile of the same file
// (bench/diskarray_peer.py).

#include "Shared/Disk/DiskArray_Float.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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

// The plain peer of a put pass: the same values, ready in memory, written over a file that the
// array's own constructor has just made, as the put pass writes over its file (no truncation,
// the same pages in the page cache), with plain pwrite calls.
void plainWriteOver(const std::string& path, const std::vector<float>& values)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    const uint64_t size = values.size() * sizeof(float);
    for (uint64_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
}

// The plain peer of a get pass: the whole file read into memory and summed.
double plainReadSum(const std::string& path, std::vector<float>& values)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    auto* bytes = reinterpret_cast<unsigned char*>(values.data());
    const uint64_t size = values.size() * sizeof(float);
    for (uint64_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    double sum = 0;
    for (const float v : values)
        sum += v;
    return sum;
}

// Each iteration: a fresh array and a fresh peer file made by the same constructor, the put pass
// and the plain write over the peer file in alternating order, then the get pass and the plain
// read. The ratios are against the plain steps of the same run; numpy's best of three (a file
// truncated and written anew, in another process) is printed beside them.
void BM_PutThenGet(benchmark::State& state)
{
    std::vector<float> values(kLength);
    for (uint64_t i = 0; i < kLength; ++i)
        values[i] = static_cast<float>(i);
    std::vector<float> readBack(kLength);
    double put = 0, get = 0, plainPut = 0, plainGet = 0;
    int64_t putLoads = 0, putWrites = 0, getLoads = 0, getWrites = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const double before = put + get;
        DiskArray_Float a(folder().file(""), "array.bin", true, kLength);
        DiskArray_Float peer(folder().file(""), "plain.bin", true, kLength);
        const int64_t loads0 = a.m_loads;
        for (int step = 0; step < 2; ++step) {
            const auto start = Clock::now();
            if ((step == 0) == oursFirst) {
                for (uint64_t i = 0; i < kLength; ++i)
                    a.put(i, static_cast<float>(i));
                a.get(0); // the last window goes back to the file
                put += std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                plainWriteOver(peer.m_path, values);
                plainPut += std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        const int64_t loads1 = a.m_loads;
        const int64_t writes1 = a.m_writes;
        putLoads += loads1 - loads0;
        putWrites += writes1;
        double sum = 0;
        for (int step = 0; step < 2; ++step) {
            const auto start = Clock::now();
            if ((step == 0) == oursFirst) {
                for (uint64_t i = 0; i < kLength; ++i)
                    sum += a.get(i);
                get += std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                sum += plainReadSum(peer.m_path, readBack);
                plainGet += std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        benchmark::DoNotOptimize(sum);
        getLoads += a.m_loads - loads1;
        getWrites += a.m_writes - writes1;
        oursFirst = !oursFirst;
        state.SetIterationTime(put + get - before);
    }
    const double n = static_cast<double>(state.iterations());
    double load[1] = {-1};
    if (getloadavg(load, 1) != 1)
        load[0] = -1;
    state.counters["load1"] = load[0];
    state.counters["put_ms"] = 1000 * put / n;
    state.counters["get_ms"] = 1000 * get / n;
    state.counters["plain_put_ms"] = 1000 * plainPut / n;
    state.counters["plain_get_ms"] = 1000 * plainGet / n;
    state.counters["put_ratio"] = put / plainPut;
    state.counters["get_ratio"] = get / plainGet;
    state.counters["numpy_put_ms"] = 1000 * peerSeconds("put");
    state.counters["numpy_get_ms"] = 1000 * peerSeconds("get");
    state.counters["numpy_put_ratio"] = put / n / peerSeconds("put");
    state.counters["numpy_get_ratio"] = get / n / peerSeconds("get");
    state.counters["put_loads"] = static_cast<double>(putLoads) / n;
    state.counters["put_writes"] = static_cast<double>(putWrites) / n;
    state.counters["get_loads"] = static_cast<double>(getLoads) / n;
    state.counters["get_writes"] = static_cast<double>(getWrites) / n;
}

} // namespace

BENCHMARK(BM_PutThenGet)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
