// The dataset trace stores against plain POSIX I/O of the same bytes, in the same run: the tensor
// store's appends and block reads, the gather storage files, the compressed-seismic reader, and
// the time and peak memory of the offset-vector sort and the sparse CMP store.
// Every file lives in a private temporary folder that is removed at exit.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/BrenlowCompressed.h"
#include "Seismic/DXDY_Sort.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Seismic/GatherStorageManager.h"
#include "Seismic/SparseCMPGatherManager.h"
#include "Seismic/TensorSeismic.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FileWrapper.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// A gather of traces × samples with the headers every store asks for.
std::shared_ptr<Gather> benchGather(int traces, int samples)
{
    auto gather = Gather::instance(nullptr, nullptr, 0.0f, 2.0f, samples);
    auto d = gather->m_dictionary;
    // The slots are looked up once here and then used by position in the trace loop, so the order
    // of both lists has to match the putHeader calls below.
    const int32_t slots[] = {d->index("Trace", "Counter", DataType::Int64),       d->index("Shot", "ShotID", DataType::Int64),
                             d->index("Station", "StationID", DataType::Int64),   d->index("Trace", "ShotID", DataType::Int64),
                             d->index("Trace", "StationID", DataType::Int64),     d->index("Shot", "LineNumber", DataType::Int64),
                             d->index("Shot", "PointNumber", DataType::Int64),    d->index("Shot", "PointIndex", DataType::Int64)};
    const int32_t coords[] = {d->index("Shot", "Easting", DataType::Float64), d->index("Shot", "Northing", DataType::Float64),
                              d->index("Station", "Easting", DataType::Float64), d->index("Station", "Northing", DataType::Float64),
                              d->index("Trace", "Pick_User", DataType::Float64)};
    const auto values = randomValues(static_cast<size_t>(samples), 7);
    for (int t = 0; t < traces; ++t) {
        auto trace = gather->appendTrace();
        trace->m_sampleInterval = 2.0f;
        float* s = trace->m_samples->m_data;
        // Each trace is the same random series rotated by its index, so traces differ without new
        // random draws. With 1000 samples, sample 998 of trace 3 takes values[1].
        for (int i = 0; i < samples; ++i)
            s[i] = values[static_cast<size_t>((i + t) % samples)];
        trace->putHeader_Int64(slots[0], t);
        trace->putHeader_Int64(slots[1], 1);
        // The station ID is written to the Station header and again to the Trace header, as the
        // shot ID is, so both views of a trace name the same pair.
        trace->putHeader_Int64(slots[2], 1000 + t);
        trace->putHeader_Int64(slots[3], 1);
        trace->putHeader_Int64(slots[4], 1000 + t);
        trace->putHeader_Int64(slots[5], 1);
        trace->putHeader_Int64(slots[6], 1);
        trace->putHeader_Int64(slots[7], 1);
        trace->putHeader_Double(coords[0], 0);
        trace->putHeader_Double(coords[1], 0);
        // Offset vectors over 20 x 20 bins of 25.
        trace->putHeader_Double(coords[2], 25.0 * (t % 20) - 250);
        // The shot sits at (0, 0), so the station position is itself the offset vector. Trace 45
        // gets x = 25 · 5 - 250 = -125 and y = 25 · 2 - 250 = -200. The pattern repeats after 400
        // traces, so a gather of 1000 puts two or three traces in each bin.
        trace->putHeader_Double(coords[3], 25.0 * ((t / 20) % 20) - 250);
        trace->putHeader_Double(coords[4], 100 + t);
    }
    return gather;
}

// Repeats write() until all bytes are out, since one call may take only part of them. A negative
// or zero result ends it with false, and a size of 0 succeeds without a call.
bool posixAppend(int fd, const unsigned char* bytes, uint64_t size)
{
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// Reads at an explicit offset and so leaves the descriptor's file position alone. pread() returns
// 0 at the end of the file, so a file too short for the whole block gives false rather than a
// partly filled buffer reported as good.
bool posixPread(int fd, unsigned char* bytes, uint64_t size, uint64_t offset)
{
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// For comparison only: the plain reads followed by what any reader of the codes must do, turning
// every record's int16 codes into floats in a fresh array per trace.
double plainReadAndDecodeMs(const std::string& path, uint64_t first, uint64_t blockBytes, int blocks,
                            uint64_t recordBytes, uint64_t codeOffset, uint64_t samples)
{
    const auto start = Clock::now();
    std::vector<unsigned char> block(blockBytes);
    std::vector<std::unique_ptr<float[]>> traces;
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (int b = 0; b < blocks; ++b) {
        if (!posixPread(fd, block.data(), blockBytes, first + blockBytes * static_cast<uint64_t>(b)))
            break;
        // Steps over whole records only; the bound keeps a trailing partial record from being
        // decoded past the block's end.
        for (uint64_t r = 0; r + recordBytes <= blockBytes; r += recordBytes) {
            auto out = std::make_unique<float[]>(samples);
            for (uint64_t i = 0; i < samples; ++i) {
                int16_t code;
                // Copies the two bytes instead of casting the pointer, which keeps the access
                // valid at any alignment. With 2100-byte records and codes starting at byte 100,
                // the first code of record 1 is at byte 2200.
                std::memcpy(&code, block.data() + r + codeOffset + 2 * i, 2);
                out[i] = static_cast<float>(code) * 0.5f;
            }
            traces.push_back(std::move(out));
        }
        // A gather's traces are released before the next is read, as readers do.
        benchmark::DoNotOptimize(traces.data());
        // Frees the sample arrays but keeps the vector's capacity, so later blocks pay for the
        // arrays and not for growing the list again.
        traces.clear();
    }
    ::close(fd);
    benchmark::DoNotOptimize(traces.data());
    return 1000.0 * std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kTensorGathers = 100;
constexpr int kTensorTraces = 1000;
constexpr int kTensorSamples = 1000;

// appendEnsemble of 100 gathers of 1000 x 1000 against plain writes of the same record bytes.
void BM_TensorAppend(benchmark::State& state)
{
    QuietStdout quiet;
    auto gather = benchGather(kTensorTraces, kTensorSamples);
    const std::string layerPath = folder().file("tensor.seismic");
    const std::string plainPath = folder().file("tensor_posix.bin");
    // A record takes two bytes per sample plus 100 more, here 2100 bytes, so one pass over 100
    // gathers of 1000 traces moves 210,000,000 bytes.
    const uint64_t R = 2 * kTensorSamples + 100;
    std::vector<unsigned char> records(R * kTensorTraces, 1);
    sideBySide(
        state, R * kTensorTraces * kTensorGathers,
        [&] {
            // The store is created, finished and destroyed within the callable, so the work of
            // opening and closing it belongs to the pass, as open() and close() do on the plain
            // side.
            TensorSeismic store(layerPath, 1001, 2.0f, kTensorSamples);
            for (int g = 0; g < kTensorGathers; ++g)
                store.appendEnsemble(gather);
            store.finishAppendingEnsembles();
        },
        [&] {
            // O_TRUNC empties the file left by the previous pass, so each pass writes the full
            // length from the start. The 1000 header bytes come first, which is the offset at
            // which BM_TensorRead expects the records to begin.
            const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            std::vector<unsigned char> header(1000, 0);
            bool ok = posixAppend(fd, header.data(), header.size());
            for (int g = 0; g < kTensorGathers && ok; ++g)
                ok = posixAppend(fd, records.data(), records.size());
            ::close(fd);
            if (!ok)
                state.SkipWithError("write failed");
        });
}
BENCHMARK(BM_TensorAppend)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// addSeismic of every gather (consecutive blocks) against plain preads of the same bytes.
void BM_TensorRead(benchmark::State& state)
{
    QuietStdout quiet;
    const std::string path = folder().file("tensor_read.seismic");
    {
        // The inner scope destroys the writing store before the same path is opened for reading
        // below.
        auto gather = benchGather(kTensorTraces, kTensorSamples);
        TensorSeismic store(path, 1001, 2.0f, kTensorSamples);
        for (int g = 0; g < kTensorGathers; ++g)
            store.appendEnsemble(gather);
        store.finishAppendingEnsembles();
    }
    TensorSeismic store(path);
    std::vector<std::shared_ptr<Gather>> gathers;
    for (int g = 0; g < kTensorGathers; ++g) {
        // The gathers start with only 10 samples per trace because the store supplies the samples;
        // what matters here are the headers.
        auto gather = benchGather(kTensorTraces, 10);
        // Numbers the traces of gather g from g · 1000 upwards in steps of 1, so each gather asks
        // for one unbroken run of the store: gather 7 asks for traces 7000 to 7999.
        gather->setHeaderInt64("Trace", "Counter", static_cast<int64_t>(g) * kTensorTraces, 1);
        gathers.push_back(gather);
    }
    const uint64_t R = 2 * kTensorSamples + 100;
    std::vector<unsigned char> block(R * kTensorTraces);
    sideBySide(
        state, R * kTensorTraces * kTensorGathers,
        [&] {
            for (auto& gather : gathers)
                store.addSeismic(gather);
        },
        [&] {
            const int fd = ::open(path.c_str(), O_RDONLY);
            bool ok = true;
            // Skips the 1000-byte file header and g whole gathers of 2,100,000 bytes; gather 2
            // starts at byte 4,201,000.
            for (int g = 0; g < kTensorGathers && ok; ++g)
                ok = posixPread(fd, block.data(), block.size(), 1000 + R * kTensorTraces * static_cast<uint64_t>(g));
            ::close(fd);
            benchmark::DoNotOptimize(block.data());
            if (!ok)
                state.SkipWithError("read failed");
        });

    // Runs after the side-by-side passes and uses the same file, so this figure adds the decoding
    // cost that the plain preads leave out.
    state.counters["posix_decode_ms"] =
        plainReadAndDecodeMs(path, 1000, R * kTensorTraces, kTensorGathers, R, 100, kTensorSamples);
    // The first timed pass gives every trace an array of the store's length; later passes decode
    // into those arrays. One more such pass, for information.
    {
        const auto begin = Clock::now();
        for (auto& gather : gathers)
            store.addSeismic(gather);
        state.counters["decode_in_place_ms"] = 1000.0 * std::chrono::duration<double>(Clock::now() - begin).count();
    }

    // Single-trace reads through one open file, for information.
    auto file = std::make_shared<FileWrapper>(path);
    auto trace = gathers[0]->getTrace(0, false);
    const auto start = Clock::now();
    const int64_t reads = 20000;
    for (int64_t i = 0; i < reads; ++i)
        store.readTrace((i * 7919) % store.m_traceCount, file, trace);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["readTrace_per_s"] = static_cast<double>(reads) / seconds;
    std::remove(path.c_str());
}
BENCHMARK(BM_TensorRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

constexpr int kStoredGathers = 500;
constexpr int kStoredTraces = 240;
constexpr int kStoredSamples = 2000;

// append_gather and gather(ID, true) of 500 gathers of 240 x 2000 against plain writes and reads.
void BM_GatherStorage(benchmark::State& state)
{
    QuietStdout quiet;
    auto gather = benchGather(kStoredTraces, kStoredSamples);
    // Each trace counts 8 bytes plus two per sample, 4008 here, which makes 961,920 bytes per
    // gather and 480,960,000 per pass.
    const uint64_t perGather = static_cast<uint64_t>(kStoredTraces) * (8 + 2 * kStoredSamples);
    std::vector<unsigned char> bytes(perGather, 3);
    // Argument 1 measures reading and argument 0 writing; both callables below branch on this
    // flag.
    const bool reading = state.range(0) == 1;
    const std::string plainPath = folder().file("gsm_posix.bin");
    int round = 0;
    std::unique_ptr<GatherStorageManager> store;
    // Builds a complete store in dir and leaves it in the outer store pointer, so the read case
    // can query it afterwards and the write case can release it.
    const auto fill = [&](const std::string& dir) {
        std::filesystem::create_directories(dir);
        store = std::make_unique<GatherStorageManager>(dir, "Shot", 2, false);
        for (int g = 0; g < kStoredGathers; ++g) {
            // The step of 0 gives all traces of the gather the same ShotID g. The one gather is
            // thus stored under 500 different IDs, the same 0 to 499 that the read pass asks for.
            gather->setHeaderInt64("Shot", "ShotID", g, 0);
            store->append_gather(gather);
        }
        // The lookup is saved once, after the last append, so that it covers all the gathers.
        store->save_lookup();
    };
    // Reading needs both files to exist beforehand, so they are written here, ahead of the
    // side-by-side passes.
    if (reading) {
        fill(folder().file("gsm_read"));
        const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        for (int g = 0; g < kStoredGathers; ++g)
            posixAppend(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
    sideBySide(
        state, perGather * kStoredGathers,
        [&] {
            if (reading) {
                for (int g = 0; g < kStoredGathers; ++g)
                    benchmark::DoNotOptimize(store->gather(g, true));
            } else {
                // The round number gives each write pass a new folder, gsm_0, then gsm_1 and so
                // on, so no pass appends to an earlier store. The manager is released before its
                // folder is deleted.
                const std::string dir = folder().file("gsm_" + std::to_string(round++));
                fill(dir);
                store.reset();
                std::filesystem::remove_all(dir);
            }
        },
        [&] {
            if (reading) {
                const int fd = ::open(plainPath.c_str(), O_RDONLY);
                bool ok = true;
                for (int g = 0; g < kStoredGathers && ok; ++g)
                    ok = posixPread(fd, bytes.data(), bytes.size(), perGather * static_cast<uint64_t>(g));
                ::close(fd);
                if (!ok)
                    state.SkipWithError("read failed");
            } else {
                const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                bool ok = true;
                for (int g = 0; g < kStoredGathers && ok; ++g)
                    ok = posixAppend(fd, bytes.data(), bytes.size());
                ::close(fd);
                if (!ok)
                    state.SkipWithError("write failed");
            }
        });
    // Only the read case has a finished plain file to decode. Its records are 4008 bytes long,
    // with the codes starting at byte 8.
    if (reading)
        state.counters["posix_decode_ms"] = plainReadAndDecodeMs(plainPath, 0, perGather, kStoredGathers,
                                                                 8 + 2 * kStoredSamples, 8, kStoredSamples);
    store.reset();
    std::filesystem::remove_all(folder().file("gsm_read"));
    std::remove(plainPath.c_str());
}
BENCHMARK(BM_GatherStorage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// load_data over 100,000 traces of 1000 samples in order, against one plain read of the file.
void BM_BrenlowCompressed(benchmark::State& state)
{
    QuietStdout quiet;
    const std::string path = folder().file("brenlow.bin");
    const int64_t traces = 100000;
    const int32_t perWindow = 100, windows = 10;
    // A trace takes 4 bytes plus ten windows of 4 + 100 bytes, 1044 in all, and holds 10 · 100 =
    // 1000 samples.
    const uint64_t bytesPerTrace = 4 + windows * (4 + perWindow);
    {
        // The image of about 104 MB lives only in this scope, so its memory is given back before
        // the reader is opened.
        std::vector<unsigned char> file(100 + bytesPerTrace * traces, 5);
        const int32_t header[5] = {420024, 1000, 0, perWindow, windows};
        std::memcpy(file.data(), header, sizeof header);
        const float interval = 2.0f;
        // The sample interval is a float at byte 8, the place of the third integer, whose 0 only
        // holds the position. This copy has to follow the one above, which would otherwise
        // overwrite it.
        std::memcpy(file.data() + 8, &interval, 4);
        posixWrite(path, file.data(), file.size());
    }
    BrenlowCompressed reader(path);
    sideBySide(
        state, bytesPerTrace * traces,
        [&] {
            for (int64_t t = 0; t < traces; ++t)
                if (!reader.load_data(t))
                    state.SkipWithError("load failed");
            benchmark::DoNotOptimize(reader.m_samples->m_data);
        },
        [&] {
            // Expects the full file length, the 100 header bytes included, so a short read is
            // reported as an error.
            if (posixRead(path) != 100 + bytesPerTrace * traces)
                state.SkipWithError("read failed");
        });
    std::remove(path.c_str());
}
BENCHMARK(BM_BrenlowCompressed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Staging and building an offset-vector sort of 200,000 traces of 500 samples over 20 x 20 bins.
void BM_OffsetVectorSort(benchmark::State& state)
{
    QuietStdout quiet;
    auto gather = benchGather(1000, 500);
    double stagingSeconds = 0, buildSeconds = 0;
    for (auto _ : state) {
        const std::string staging = folder().file("dxdy_staging");
        const std::string sortFolder = folder().file("dxdy_sort");
        std::filesystem::create_directories(staging);
        auto start = Clock::now();
        auto store = std::make_shared<DeltaX_DeltaY_Sort_Manager>("bench", staging, 25, 1000, true);
        for (int g = 0; g < 200; ++g)
            store->append(gather);
        // Flushing after the last append and before the clock stops puts the remaining writes into
        // the staging time and completes the staged data before build() uses it.
        store->flush(0);
        stagingSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        {
            // The sort is destroyed at the end of this scope, before the clock is read, so any
            // work it does on closing counts as build time.
            DXDY_Sort sort(sortFolder, true);
            sort.build(store);
        }
        buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Reports the two phases only; creating the staging folder and deleting both folders are
        // left out of the manual time.
        state.SetIterationTime(stagingSeconds + buildSeconds);
        std::filesystem::remove_all(staging);
        std::filesystem::remove_all(sortFolder);
    }
    state.counters["staging_s"] = stagingSeconds;
    state.counters["build_s"] = buildSeconds;
    state.counters["peak_rss_MB"] = peakResidentMB();
}
BENCHMARK(BM_OffsetVectorSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Appending 200 gathers of 1000 traces to a sparse store with a radius that keeps them all near
// one centre, then saving.
void BM_SparseCMP(benchmark::State& state)
{
    QuietStdout quiet;
    auto options = DataStore::instance();
    // The headers put all mid-points between -125 and 112.5 on both axes, far closer to the origin
    // than this radius.
    options->value_putDouble("Sparse_Radius", 2000);
    options->value_putDouble("Sparse_CenterSpacing", 100);
    double appendSeconds = 0, saveSeconds = 0;
    int64_t kept = 0;
    for (auto _ : state) {
        const std::string dir = folder().file("sparse");
        std::filesystem::create_directories(dir);
        SparseCMPGatherManager store(dir, options);
        appendSeconds = 0;
        for (int g = 0; g < 200; ++g) {
            // Each append gets a newly built gather, made before the clock starts so that
            // generating it does not count as append time.
            auto gather = benchGather(1000, 1000);
            const auto begin = Clock::now();
            store.append(gather);
            appendSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
        }
        kept = 0;
        // Adds up the fold counts over all entries and offset ranges, which gives the number of
        // traces the store holds. It stands between the two timed phases and belongs to neither.
        for (const auto& entry : store.m_fold)
            for (int32_t v = 0; v < store.m_offsetRanges; ++v)
                kept += entry.second->m_data[v];
        const auto start = Clock::now();
        store.save();
        saveSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(appendSeconds + saveSeconds);
        std::filesystem::remove_all(dir);
    }
    state.counters["append_s"] = appendSeconds;
    state.counters["save_s"] = saveSeconds;
    state.counters["kept_traces"] = static_cast<double>(kept);
    state.counters["peak_rss_MB"] = peakResidentMB();
}
BENCHMARK(BM_SparseCMP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
