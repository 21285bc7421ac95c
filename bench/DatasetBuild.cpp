// A dataset folder of 100 shot gathers × 1000 traces × 1000 samples written through
// SeismicDatasetBuilder (add_gather per gather, then finish) into a scratch folder: gathers/s,
// MB/s written, and the share of the time that starting and joining the eight coverage threads
// of every add_gather costs, and (timed again on their own, each record whole on one thread) the shares of the compressed records
// and of the coverage workers, and the share of finish and of the disk flushes of its durable saves. Beside it, in the same run, numpy (bench/datasetbuild_peer.py)
// scales the same float32 traces to int16 with one factor per trace and writes them with tofile.
// Making the synthetic gathers is not timed on either side. QUANDOR_BENCH_DATASET_SHOTS sets
// another shot count; QUANDOR_BENCH_DATASET_PARTS the most parts a record is compressed in (1:
// each record whole, on the calling thread).
// Both sides get memory just freed: on a virtual machine a page the guest has not used for a
// while costs far more to fill (here about 2 ms per MB) than one just given back, and the peer,
// run after the build's folder and staging buffer are freed, always had those (as many as the
// folder's bytes for its page cache, and more). So a scratch file of twice the folder's size
// (page cache and the staged records) is written and removed before the build too, untimed;
// QUANDOR_BENCH_DATASET_COLD=1 leaves that out. The gathers are all made before that (about
// 0.5 GB), and the parts timed on their own after the build: made between the gathers, they
// stretched the build over a second or more, and pages freed that long ago may be cold again
// (the guest hands free pages back to the host after a while), so the records' writes met
// cold pages or warm ones by chance.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Gather/Gather_Iterator.h"
#include "ProgramLogic/CrudeRayCoverage_Builder.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/CrudeRayCoverage.h"

#include "../tests/common/ShotLineGather.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 1000;
constexpr int kSamples = 1000;

int shots()
{
    const char* text = std::getenv("QUANDOR_BENCH_DATASET_SHOTS");
    const int v = text ? std::atoi(text) : 0;
    return v > 0 ? v : 100;
}

int32_t recordParts()
{
    const char* text = std::getenv("QUANDOR_BENCH_DATASET_PARTS");
    const int v = text ? std::atoi(text) : 0;
    return v > 0 ? v : 8;
}

// Trace t of every shot: a decaying sine whose frequency and amplitude vary with t and the shot,
// the same formula as the peer's.
void fillSamples(std::vector<float>& samples, int s, int t)
{
    const double f = 0.01 * (1 + (t + s) % 16);
    const double a = 100.0 + (t * 7 + s) % 1000;
    for (int k = 0; k < kSamples; ++k)
        samples[size_t(k)] = float(a * std::sin(f * k) * std::exp(-0.002 * k));
}

// Shot s on line 1 at x = 25 s; stations of line 2 every 12.5 m.
std::shared_ptr<Gather> makeShot(int s)
{
    QuandorTest::ShotLineGather g;
    std::vector<float> samples(kSamples);
    for (int t = 0; t < kTraces; ++t) {
        fillSamples(samples, s, t);
        g.add(1000 + s, 25.0 * s, 100, 1 + t, 12.5 * t, 0, samples.data(), samples.size(), 1);
    }
    return g.gather();
}

// Two parts of add_gather timed again on their own, outside the build, so that the report can
// say where the time goes: the compressed record, and the rays through eight coverage workers.
void partsOf(const std::shared_ptr<Gather>& g, double& compress, double& cover)
{
    static auto record = Buffer::instance(200000);
    record->m_position = 0;
    auto start = Clock::now();
    g->prestack_gather_compression(record, "Shot");
    compress += secondsSince(start);

    static std::vector<std::shared_ptr<CrudeRayCoverage_Builder>> workers = [] {
        std::vector<std::shared_ptr<CrudeRayCoverage_Builder>> w;
        for (int i = 0; i < 8; ++i)
            w.push_back(std::make_shared<CrudeRayCoverage_Builder>(std::make_shared<CrudeRayCoverage>(40.0)));
        return w;
    }();
    start = Clock::now();
    Gather_Iterator it(g);
    while (it.next()) {
        auto& w = *workers[static_cast<size_t>(it.m_index % 8)];
        w.m_shotX.push_back(it.m_shotX);
        w.m_shotY.push_back(it.m_shotY);
        w.m_stationX.push_back(it.m_stationX);
        w.m_stationY.push_back(it.m_stationY);
    }
    std::vector<std::thread> threads;
    for (auto& w : workers)
        threads.emplace_back([w] { w->update(); });
    for (auto& t : threads)
        t.join();
    cover += secondsSince(start);
}

// Writes and removes a file of that many bytes, so that the next writer gets pages just freed.
void warmPageCache(const std::string& path, uint64_t bytes)
{
    std::vector<unsigned char> block(uint64_t(1) << 20, 1);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return;
    for (uint64_t done = 0; done < bytes; done += block.size())
        if (::write(fd, block.data(), block.size()) <= 0)
            break;
    ::close(fd);
    std::filesystem::remove(path);
}

// Seconds the file layer has spent so far flushing replaced files and their folders to the disk
// (the durable saves of the trace-table info, the geometry tables and the "information" store).
double flushSeconds()
{
    auto& files = QuandorFileSystem::singleton();
    std::lock_guard<std::mutex> lock(files.m_statisticsMutex);
    int64_t micro = 0;
    for (const char* label : {"file_replace (flush file)", "file_replace (flush folder)"}) {
        const auto found = files.m_statistics.find(label);
        if (found != files.m_statistics.end() && found->second)
            micro += found->second->m_totalTime;
    }
    return 1e-6 * static_cast<double>(micro);
}

// The peer's "<name> <value>" lines.
std::map<std::string, double> runPeer(const std::string& out)
{
    const std::string script = QuandorBench::peerScript("datasetbuild_peer.py");
    std::string text;
    if (!runForOutput({"/usr/bin/python3", script, out, std::to_string(shots()), std::to_string(kTraces),
                       std::to_string(kSamples)},
                      "DatasetBuild", text))
        return {};
    return peerValues(text);
}

void BM_DatasetBuild(benchmark::State& state)
{
    const int n = shots();
    for (auto _ : state) {
        const std::string path = folder().file("dataset");
        std::filesystem::remove_all(path);
        std::vector<std::shared_ptr<Gather>> gathers;
        for (int s = 0; s < n; ++s)
            gathers.push_back(makeShot(s));
        const char* cold = std::getenv("QUANDOR_BENCH_DATASET_COLD");
        if (!(cold && std::string(cold) == "1"))
            warmPageCache(folder().file("warm"), 2 * (uint64_t(n) * kTraces * (2 * kSamples + 20)) + (uint64_t(8) << 20));
        double build = 0, compress = 0, cover = 0, finish = 0;
        int64_t parted = 0;
        const double flushedBefore = flushSeconds();
        {
            SeismicDatasetBuilder builder(path, "Shot", "Meters", true);
            builder.m_compressParts = recordParts();
            for (const auto& g : gathers) {
                const auto start = Clock::now();
                builder.add_gather(g);
                build += secondsSince(start);
            }
            const auto start = Clock::now();
            builder.finish();
            finish = secondsSince(start);
            build += finish;
            parted = builder.m_partedRecords;
        }
        const double flushed = flushSeconds() - flushedBefore;
        const uint64_t bytes = folderBytes(path);
        for (const auto& g : gathers)
            partsOf(g, compress, cover);
        gathers.clear();

        // What starting and joining eight threads per gather costs, with the rays left out.
        const auto threadStart = Clock::now();
        for (int s = 0; s < n; ++s) {
            std::vector<std::thread> threads;
            for (int w = 0; w < 8; ++w)
                threads.emplace_back([] {});
            for (auto& t : threads)
                t.join();
        }
        const double threadSeconds = secondsSince(threadStart);
        std::filesystem::remove_all(path);

        const auto peer = runPeer(folder().file("peer.int16"));
        const double peerSeconds = peer.count("seconds") ? peer.at("seconds") : 0;
        state.SetIterationTime(build);
        state.counters["gathers_per_s"] = n / build;
        state.counters["MB_written"] = double(bytes) / MB;
        state.counters["MB_per_s"] = double(bytes) / MB / build;
        state.counters["thread_start_share"] = threadSeconds / build;
        state.counters["finish_share"] = finish / build;
        state.counters["disk_flush_share"] = flushed / build;
        state.counters["compress_share"] = compress / build;
        state.counters["records_in_parts"] = double(parted);
        state.counters["coverage_share"] = cover / build;
        state.counters["peer_ms"] = 1000 * peerSeconds;
        state.counters["peer_MB_per_s"] = peerSeconds > 0 ? peer.at("bytes") / MB / peerSeconds : 0;
        state.counters["ratio"] = peerSeconds > 0 ? build / peerSeconds : 0;
        // Beside it, the peer with its file flushed to the disk, as the dataset's files are.
        const double flushedPeer = peer.count("flushed_seconds") ? peer.at("flushed_seconds") : 0;
        state.counters["peer_flushed_ms"] = 1000 * flushedPeer;
        state.counters["flushed_peer_ratio"] = flushedPeer > 0 ? build / flushedPeer : 0;
    }
}

} // namespace

BENCHMARK(BM_DatasetBuild)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
