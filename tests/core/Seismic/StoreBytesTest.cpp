// The trace stores written and read in whole blocks: the files hold the bytes the trace-by-trace
// code wrote, and the traces read back are the ones it decoded (both kept in tests/data/golden).

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Seismic/BrenlowCompressed.h"
#include "Seismic/GatherStorageManager.h"
#include "Seismic/TensorSeismic.h"
#include "Shared/Numerics/TraceCoding.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include "Capture.h"
#include "FileContents.h"
#include "GoldenFile.h"
#include "RecordBytes.h"
#include "TestSupport.h"
#include "TraceStoreFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces of n samples with a peak that differs per trace, a time zero, and the shot, station and
// pick headers every store asks for; trace 3 is shorter and one sample is not finite.
std::shared_ptr<Gather> gatherOf(int64_t shot, int traces, int n)
{
    std::vector<TraceSpec> specs;
    for (int t = 0; t < traces; ++t) {
        TraceSpec spec;
        spec.ints[{"Shot", "ShotID"}] = shot;
        spec.ints[{"Shot", "LineNumber"}] = 4;
        spec.ints[{"Shot", "PointNumber"}] = shot;
        spec.ints[{"Shot", "PointIndex"}] = 1;
        spec.ints[{"Station", "StationID"}] = 500 + t;
        spec.doubles[{"Trace", "Pick_User"}] = 10.5 + t;
        const int length = t == 3 ? n - 5 : n;
        for (int s = 0; s < length; ++s)
            spec.samples.push_back((1.0f + static_cast<float>(t)) *
                                   std::sin(0.37f * static_cast<float>(s) + static_cast<float>(shot + t)));
        if (t == 1)
            spec.samples[7] = std::numeric_limits<float>::infinity();
        spec.time0 = 2.0f * static_cast<float>(t);
        specs.push_back(spec);
    }
    return makeGather(specs);
}

// What a reader gave: per trace its sample count and samples, interval and time zero, then the
// named int64 and double headers, as bytes.
std::string decoded(const std::shared_ptr<Gather>& gather, const std::vector<std::pair<std::string, std::string>>& ints,
                    const std::vector<std::pair<std::string, std::string>>& doubles)
{
    std::string out;
    for (int t = 0; t < gather->traceCount(); ++t) {
        auto trace = gather->getTrace(t, false);
        const uint64_t n = trace->m_samples ? trace->m_samples->length() : 0;
        out += bytesOf(&n, 1);
        if (n > 0)
            out += bytesOf(trace->m_samples->m_data, n);
        out += bytesOf(&trace->m_sampleInterval, 1);
        out += bytesOf(&trace->m_initialTime0, 1);
        for (const auto& [table, column] : ints) {
            const int64_t v = gather->headerInt64(t, table, column);
            out += bytesOf(&v, 1);
        }
        for (const auto& [table, column] : doubles) {
            const double v = gather->headerDouble(t, table, column);
            out += bytesOf(&v, 1);
        }
    }
    return out;
}

} // namespace

TEST(StoreBytes, TensorStoreFileAndItsTraces)
{
    TempDir dir;
    const std::string path = dir.str() + "/t.seismic";
    capture([&] {
        TensorSeismic store(path, 1001, 2.0f, 37);
        store.appendEnsemble(gatherOf(1, 6, 37));
        store.appendEnsemble(gatherOf(2, 4, 45));
        store.finishAppendingEnsembles();
    });
    EXPECT_TRUE(sameAsGolden("tensor_store.bin", readFile(path)));

    std::unique_ptr<TensorSeismic> store;
    capture([&] { store = std::make_unique<TensorSeismic>(path); });
    ASSERT_TRUE(store->m_valid);
    // Consecutive indices read as one block, scattered ones trace by trace; traces of another
    // length get arrays of the store's, traces of its length are decoded in place.
    std::string all;
    for (const std::vector<int64_t>& counters :
         std::vector<std::vector<int64_t>>{{2, 3, 4, 5, 6}, {9, 0, 7}, {1, 2}}) {
        std::vector<TraceSpec> specs;
        for (const int64_t c : counters) {
            TraceSpec spec;
            spec.ints[{"Trace", "Counter"}] = c;
            spec.samples.assign(c == 1 ? 37 : 10, 99.0f);
            specs.push_back(spec);
        }
        auto gather = makeGather(specs);
        capture([&] { store->addSeismic(gather); });
        all += decoded(gather, {{"Trace", "Counter"}}, {});
    }
    EXPECT_TRUE(sameAsGolden("tensor_traces.bin", all));
}

TEST(StoreBytes, GatherStorageFilesAndGathers)
{
    for (const int32_t mode : {2, 4}) {
        TempDir dir;
        std::string all;
        {
            GatherStorageManager store(dir.str(), "Shot", mode, false);
            store.append_gather(gatherOf(3, 5, 30));
            store.append_gather(gatherOf(1, 2, 12));
            store.append_gather(gatherOf(2, 4, 41));
            store.add_header_entry("Trace", "Extra", DataType::Float64);
            store.save_lookup();
            for (const int64_t id : {1, 2, 3}) {
                auto gather = store.gather(id, true);
                ASSERT_TRUE(gather);
                all += decoded(gather, {{"Station", "StationID"}, {"Shot", "ShotID"}},
                               {{"Trace", "Pick_User"}, {"Trace", "Extra"}});
            }
            auto headers = store.gather(2, false);
            all += decoded(headers, {{"Station", "StationID"}}, {{"Trace", "Pick_User"}});
        }
        const std::string name = "gather_storage_" + std::to_string(mode);
        EXPECT_TRUE(sameAsGolden(name + ".bin", folderImage(dir.str()))) << mode;
        EXPECT_TRUE(sameAsGolden(name + "_gathers.bin", all)) << mode;
    }
}

TEST(StoreBytes, CompressedSamplesDecodeAsTheFormulaSays)
{
    // Windows of 16, 37 and 100 samples (a vector's width, and neither a multiple of it), scales of every
    // kind; each sample is its byte times 125 / scale, the floor for a scale that gives none.
    TempDir dir;
    for (const int32_t perWindow : {16, 37, 100}) {
        const int32_t windows = 5;
        const int64_t traces = 23;
        const uint64_t bytesPerTrace = 4 + windows * (4 + static_cast<uint64_t>(perWindow));
        Bytes file(100 + bytesPerTrace * traces, 0);
        const int32_t header[5] = {BrenlowCompressed::Magic, BrenlowCompressed::Version, 0, perWindow, windows};
        std::memcpy(file.data(), header, sizeof header);
        const float interval = 2.0f;
        std::memcpy(file.data() + 8, &interval, 4);
        std::mt19937 random(static_cast<unsigned>(perWindow));
        const float scales[] = {125.0f, 3.5f, -2.0f, 0.0f, 1e30f, std::nanf("")};
        for (uint64_t at = 100; at < file.size(); ++at)
            file[at] = static_cast<unsigned char>(random());
        for (int64_t t = 0; t < traces; ++t)
            for (int32_t w = 0; w < windows; ++w) {
                const float s = scales[static_cast<size_t>(t * windows + w) % 6];
                uint32_t bits;
                std::memcpy(&bits, &s, 4);
                unsigned char* p = file.data() + 100 + t * bytesPerTrace + 4 + w * (4 + perWindow);
                for (int k = 0; k < 4; ++k)
                    p[k] = static_cast<unsigned char>(bits >> (24 - 8 * k));
            }
        const std::string path = dir.str() + "/c" + std::to_string(perWindow);
        writeBytes(path, file);
        std::unique_ptr<BrenlowCompressed> reader;
        capture([&] { reader = std::make_unique<BrenlowCompressed>(path); });
        ASSERT_EQ(reader->m_traceCount, traces);
        // At every vector width the processor has.
        for (const int bits : {128, 256, 512}) {
            if (trace_useCodingBits(bits) != bits)
                continue;
            for (const int64_t t : {0, 5, 22, 1, 21}) {
                ASSERT_TRUE(reader->load_data(t));
                for (int32_t w = 0; w < windows; ++w) {
                    const float s = scales[static_cast<size_t>(t * windows + w) % 6];
                    float f = 125.0f / s;
                    if (!(f > 1e-20f) || !std::isfinite(f))
                        f = 1e-20f;
                    const unsigned char* p = file.data() + 100 + t * bytesPerTrace + 8 + w * (4 + perWindow);
                    for (int32_t k = 0; k < perWindow; ++k)
                        ASSERT_EQ(reader->m_samples->m_data[w * perWindow + k],
                                  static_cast<float>(static_cast<int8_t>(p[k])) * f)
                            << bits << " " << t << " " << w << " " << k;
                }
            }
        }
        trace_useCodingBits(512);
    }
}

// A gather's records read in one span where they lie together and one by one where a header
// record went far beyond them: the gathers read back the same either way.
TEST(StoreBytes, GatherStorageRecordsApartReadAsRecordsTogether)
{
    const std::vector<std::pair<std::string, std::string>> ints = {{"Station", "StationID"}, {"Shot", "ShotID"}};
    const std::vector<std::pair<std::string, std::string>> doubles = {{"Trace", "Pick_User"}, {"Trace", "Extra"}};
    for (const int32_t mode : {2, 4}) {
        auto read = [&](const std::vector<std::pair<int64_t, int>>& gathers, int64_t id) {
            TempDir dir;
            GatherStorageManager store(dir.str(), "Shot", mode, false);
            for (const auto& [shot, samples] : gathers)
                store.append_gather(gatherOf(shot, 40, samples));
            store.add_header_entry("Trace", "Extra", DataType::Float64);
            auto gather = store.gather(id, true);
            return gather ? decoded(gather, ints, doubles) : std::string();
        };
        // Shot 1's extra header lies beyond shot 3's samples, far more than a span would bridge.
        const std::string apart = read({{1, 30}, {3, 3000}}, 1);
        EXPECT_FALSE(apart.empty());
        EXPECT_EQ(apart, read({{1, 30}}, 1)) << mode;
        EXPECT_EQ(read({{1, 30}, {3, 3000}}, 3), read({{3, 3000}}, 3)) << mode;
    }
}
