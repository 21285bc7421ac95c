/*
 * Checks the bytes a trace store writes and the traces it gives back, within the error of its
 * 16-bit samples. Stores are filled by appendEnsemble, completed by finishAppendingEnsembles, and
 * opened again by path alone for reading. A read starts from a gather whose Counter headers name
 * the wanted trace indices; its samples begin as 99, so an untouched trace can be told from a
 * filled one. The file is a 1000-byte header followed by records of 100 bytes plus two per sample,
 * and the tests find or damage bytes by offsets from that layout. capture() collects the printed
 * lines and error reports.
 */
#include "Seismic/TensorSeismic.h"
#include "Seismic/TensorSeismicTraceConnector.h"
#include "Seismic/TensorSeismic_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/FileWrapper.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"
#include "TraceStoreFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A negative shot leaves out the Shot and Station headers, which is how a test gets a trace
// without them. Otherwise the station is the shot plus 100, so mixing up the two fields would
// show.
TraceSpec tensorTrace(std::vector<float> samples, float interval = 2.0f, int64_t shot = -1)
{
    TraceSpec spec;
    spec.samples = std::move(samples);
    spec.interval = interval;
    if (shot >= 0) {
        spec.ints[{"Shot", "ShotID"}] = shot;
        spec.ints[{"Station", "StationID"}] = shot + 100;
    }
    return spec;
}

std::vector<float> wave(int n, int seed)
{
    std::vector<float> v(static_cast<size_t>(n));
    // The seed shifts the phase, so a trace read from the wrong index fails the comparison in
    // expectWave.
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = 5.0f * std::sin(0.3f * static_cast<float>(i) + static_cast<float>(seed));
    return v;
}

// A store of count 8-sample traces at 2 ms, trace i holding wave(8, i), finished and reopened.
std::unique_ptr<TensorSeismic> filledStore(const std::string& path, int count)
{
    {
        // The inner scope destroys the writing store before the path is opened again.
        // finishAppendingEnsembles has to run before that: without it the trace count in the
        // header stays 0, as RecordBytes shows.
        TensorSeismic store(path, 1001, 2.0f, 8);
        std::vector<TraceSpec> traces;
        for (int i = 0; i < count; ++i)
            traces.push_back(tensorTrace(wave(8, i), 2.0f, i));
        capture([&] {
            store.appendEnsemble(makeGather(traces));
            store.finishAppendingEnsembles();
        });
    }
    std::unique_ptr<TensorSeismic> store;
    capture([&] { store = std::make_unique<TensorSeismic>(path); });
    return store;
}

// A gather of traces carrying only the given Counters, with 10 samples of 99.
std::shared_ptr<Gather> counterGather(const std::vector<int64_t>& counters)
{
    std::vector<TraceSpec> traces;
    for (const int64_t c : counters) {
        TraceSpec spec;
        spec.ints[{"Trace", "Counter"}] = c;
        spec.samples.assign(10, 99.0f);
        traces.push_back(spec);
    }
    return makeGather(traces);
}

// Samples are stored as 16-bit integers scaled so that the peak becomes 30000, so one step is peak
// / 30000; the factor 1.001 leaves room for float rounding. A failed ASSERT here leaves this
// helper but not the test that called it.
void expectWave(const std::shared_ptr<Trace>& trace, int seed)
{
    const auto expected = wave(8, seed);
    ASSERT_EQ(trace->m_samples->length(), 8u);
    float peak = 0;
    // The peak skips sample 0, which comes back as 0; counting it could widen the tolerance for
    // the other samples.
    for (int j = 1; j < 8; ++j)
        peak = std::max(peak, std::fabs(expected[static_cast<size_t>(j)]));
    EXPECT_EQ(trace->m_samples->m_data[0], 0.0f); // sample 0 is not carried over
    for (size_t j = 1; j < 8; ++j)
        EXPECT_NEAR(trace->m_samples->m_data[j], expected[j], peak / 30000 * 1.001f) << j;
}

} // namespace

// The path already holds 5000 bytes, so creating the store must shrink the file to the 1000-byte
// header. Two gathers of 3 and 5 traces then make 8 records of 100 + 2 x 500 = 1100 bytes, and the
// file ends at 9800 bytes.
TEST(TensorSeismic, HeaderBytesAndAppends)
{
    TempDir dir;
    const std::string path = dir.str() + "/tensor.seismic";
    writeBytes(path, Bytes(5000, 0x77)); // an older, longer file
    std::unique_ptr<TensorSeismic> store;
    const auto c = capture([&] { store = std::make_unique<TensorSeismic>(path, 1001, 2.0f, 500); });
    EXPECT_TRUE(c.printed("TensorSeismic::saveFileHeader()   m_fileName  " + path
                          + "  m_numFileHeaderBytes  1000  length()  1000  length  1000"));
    Bytes expected = {0x2A, 0, 0, 0, 0xE9, 0x03, 0, 0, 0, 0, 0, 0x40, 0xF4, 0x01, 0, 0};
    append(expected, Bytes(8, 0));
    append(expected, {0xE9, 0x03, 0, 0, 0x64, 0, 0, 0});
    expected.resize(1000, 0);
    EXPECT_EQ(readBytes(path), expected);

    auto first = makeGather({tensorTrace(wave(500, 0)), tensorTrace(wave(500, 1)), tensorTrace(wave(500, 2))});
    std::vector<TraceSpec> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(tensorTrace(wave(500, i)));
    auto second = makeGather(five);
    capture([&] {
        store->appendEnsemble(first);
        store->appendEnsemble(second);
        store->finishAppendingEnsembles();
    });
    EXPECT_EQ(store->m_traceCount, 8);
    EXPECT_EQ(std::filesystem::file_size(path), 1000u + 8u * 1100u);
    int64_t count = 0;
    // The count is the 8-byte integer at offset 16, which was 0 when the header was first written.
    std::memcpy(&count, readBytes(path).data() + 16, 8);
    EXPECT_EQ(count, 8);
    // Appending writes the store index back into the gather's Counter headers, continuing after
    // the three traces of the first gather.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(second->headerInt64(i, "Trace", "Counter"), 3 + i);

    // Refused appends change nothing.
    const auto refused = capture([&] {
        store->appendEnsemble(nullptr);
        store->appendEnsemble(Gather::instance());
        // This version 1000 store refuses the ensemble, and a store opened by path alone is not
        // creating a file. Together with the null and the empty gather that makes four reports.
        TensorSeismic floats(dir.str() + "/floats", 1000, 2.0f, 10);
        floats.appendEnsemble(first);
        TensorSeismic reader(path);
        reader.appendEnsemble(first);
    });
    EXPECT_EQ(refused.reports, 4);
    EXPECT_TRUE(refused.has("ensemble.get() == nullptr"));
    EXPECT_TRUE(refused.has("ensemble->traceCount() < 1"));
    EXPECT_TRUE(refused.has("m_creatingNewFile == false"));
    EXPECT_EQ(std::filesystem::file_size(dir.str() + "/floats"), 1000u);
    EXPECT_EQ(std::filesystem::file_size(path), 1000u + 8u * 1100u);
}

// One record is built by hand and compared byte by byte. finishAppendingEnsembles is not called,
// so the records are in the file while the header still counts 0 traces, the fifth value in the
// script's output.
TEST(TensorSeismic, RecordBytes)
{
    TempDir dir;
    const std::string path = dir.str() + "/t";
    TensorSeismic store(path, 1001, 2.0f, 4);
    TraceSpec spec = tensorTrace({0.0f, 1.0f, -2.0f, 0.5f});
    spec.time0 = 10.0f;
    spec.ints[{"Shot", "ShotID"}] = 7;
    spec.ints[{"Station", "StationID"}] = 9;
    spec.ints[{"Trace", "Inline"}] = 3;
    spec.ints[{"Trace", "Crossline"}] = 4;
    auto gather = makeGather({spec});
    // The record must hold the shifted start time, 10 + 2 = 12, and not the initial one.
    gather->getTrace(0, false)->shiftTime0(2.0f);
    TraceSpec bare = tensorTrace({0, 0, 0, 0});
    capture([&] {
        store.appendEnsemble(gather);
        // The bare trace needs a gather of its own, because makeGather gives a trace the headers
        // of its neighbours too, and this one has to lack shot and station.
        store.appendEnsemble(makeGather({bare}));
    });

    Bytes record = {0x9B, 0x08, 0x56, 0x00};
    put<float>(record, 12.0f);
    // The scale is 30000 / peak; with a peak of 2.0 that is 15000.
    append(record, {0x00, 0x60, 0x6A, 0x46});
    put<float>(record, 2.0f);
    append(record, Bytes(16, 0));
    put<int64_t>(record, 7);
    put<int64_t>(record, 9);
    put<int32_t>(record, 3);
    put<int32_t>(record, 4);
    append(record, Bytes(4, 0));
    // The trace index, at offset 60 of the record.
    put<int64_t>(record, 0);
    record.resize(100, 0);
    // The samples 0, 1, -2 and 0.5 times 15000 give 0, 15000, -30000 and 7500, stored as
    // little-endian 16-bit integers.
    append(record, {0x00, 0x00, 0x98, 0x3A, 0xD0, 0x8A, 0x4C, 0x1D});
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 1000u + 2u * 108u);
    EXPECT_EQ(Bytes(file.begin() + 1000, file.begin() + 1108), record);

    // A zero trace without shot and station: scale 3e10, peak 1e-6, the missing marker, index 1.
    const unsigned char* zero = file.data() + 1108;
    float scale, peak;
    std::memcpy(&scale, zero + 8, 4);
    std::memcpy(&peak, zero + 12, 4);
    // The peak has a floor of 1e-6, so a trace of zeros does not lead to a division by zero: 30000
    // / 1e-6 = 3e10.
    EXPECT_FLOAT_EQ(scale, 3e10f);
    EXPECT_FLOAT_EQ(peak, 1e-6f);
    EXPECT_EQ(Bytes(zero + 32, zero + 40), Bytes({0xC1, 0xBD, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    int64_t index;
    std::memcpy(&index, zero + 60, 8);
    EXPECT_EQ(index, 1);

    // An independent reader of the header and the first record.
    const std::string script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "m,v,si,n,c,f,h=struct.unpack_from('<iifiqii',d,0)\n"
                               "r=2*n+h\n"
                               "mg,t0,sc,pk=struct.unpack_from('<ifff',d,1000)\n"
                               "s,st,il,xl=struct.unpack_from('<qqii',d,1032)\n"
                               "x=struct.unpack_from('<%dh'%n,d,1100)\n"
                               "print(m,v,si,n,c,f,h,r,mg,t0,sc,pk,s,st,il,xl,[a/sc for a in x])\n";
    int status = -1;
    // The script works out the record size as 2 x 4 + 100 = 108 from the header and divides the
    // stored integers by the scale, which gives these samples back exactly.
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "42 1001 2.0 4 0 1001 100 108 5638299 12.0 15000.0 2.0 7 9 3 4 [0.0, 1.0, -2.0, 0.5]\n");
}

// The store keeps 6 samples at 2 ms, while the three inputs come at 2, 1 and 2 / 1.5 ms, so the
// last two have to be resampled. Reading goes through a second store opened on the finished file.
TEST(TensorSeismic, NonFiniteSamplesAndResampling)
{
    TempDir dir;
    const std::string path = dir.str() + "/t";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> fine(20);
    for (int i = 0; i < 20; ++i)
        fine[static_cast<size_t>(i)] = static_cast<float>(i * i % 7) - 3.0f;
    {
        TensorSeismic store(path, 1001, 2.0f, 6);
        capture([&] {
            // NaN and infinity must become 0 and stay out of the peak, which is 2.0 here. An
            // infinite peak would make the scale 0 and wipe out the whole trace.
            store.appendEnsemble(makeGather({tensorTrace({0, 2.0f, nan, inf, -1.0f, 0}), tensorTrace(fine, 1.0f),
                                             tensorTrace(fine, 2.0f / 1.5f)}));
            store.finishAppendingEnsembles();
        });
    }
    TensorSeismic store(path);
    ASSERT_TRUE(store.m_valid);
    auto gather = counterGather({0, 1, 2});
    capture([&] { store.addSeismic(gather); });
    auto odd = gather->getTrace(0, false)->m_samples;
    EXPECT_NEAR(odd->m_data[1], 2.0f, 2.0f / 30000);
    EXPECT_EQ(odd->m_data[2], 0.0f);
    EXPECT_EQ(odd->m_data[3], 0.0f);
    EXPECT_NEAR(odd->m_data[4], -1.0f, 2.0f / 30000);

    // Twice as fine: the 1-2-1 sum, undivided, output 0 stays 0.
    auto halved = gather->getTrace(1, false)->m_samples;
    std::vector<float> sums(6, 0.0f);
    // For j = 1 the sum is fine[1] + 2 x fine[2] + fine[3] = -2 + 2 - 1 = -1. The weights add up
    // to 4 and are not divided out, so a constant input would come out four times as large.
    for (int j = 1; j < 6; ++j)
        sums[static_cast<size_t>(j)] = fine[static_cast<size_t>(2 * j - 1)] + 2 * fine[static_cast<size_t>(2 * j)]
            + fine[static_cast<size_t>(2 * j + 1)];
    float peak = 0;
    for (float v : sums)
        peak = std::max(peak, std::fabs(v));
    for (size_t j = 0; j < 6; ++j)
        EXPECT_NEAR(halved->m_data[j], sums[j], peak / 30000 * 1.001f) << j;

    // Ratio 1.5: linear interpolation at j x 1.5.
    auto linear = gather->getTrace(2, false)->m_samples;
    for (int j = 0; j < 6; ++j) {
        // For j = 1 the position is 1.5, halfway between samples 1 and 2: (-2 + 1) / 2 = -0.5.
        const float position = static_cast<float>(j) * 2.0f / (2.0f / 1.5f);
        const int k = static_cast<int>(position);
        const float w = position - static_cast<float>(k);
        const float expected = fine[static_cast<size_t>(k)] * (1 - w) + fine[static_cast<size_t>(k + 1)] * w;
        // No value in fine is larger in magnitude than 3, so an allowance based on 4 covers one
        // step of the stored integers.
        EXPECT_NEAR(linear->m_data[j], expected, 4.0f / 30000 * 1.01f) << j;
    }
}

TEST(TensorSeismic, AddSeismicBlocksAndSingleReads)
{
    TempDir dir;
    const std::string path = dir.str() + "/t";
    auto store = filledStore(path, 20);
    ASSERT_TRUE(store->m_valid);
    EXPECT_EQ(store->m_traceCount, 20);

    // The counters form an unbroken run once sorted, so one block read serves them, and the gather
    // comes back in the order 10, 11, 12.
    auto gather = counterGather({12, 10, 11});
    const auto c = capture([&] { store->addSeismic(gather); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_TRUE(store->m_consecutive);
    EXPECT_EQ(store->m_consective_startIndex, 10);
    EXPECT_EQ(store->m_consective_lastIndex, 19); // at least 10 records
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gather->headerInt64(i, "Trace", "Counter"), 10 + i);
        expectWave(gather->getTrace(i, false), 10 + i);
        EXPECT_FLOAT_EQ(gather->getTrace(i, false)->m_sampleInterval, 2.0f);
    }

    // Traces 3 and 12 are too far apart to count as a run, yet the gather is still sorted.
    auto spread = counterGather({12, 3});
    capture([&] { store->addSeismic(spread); });
    EXPECT_FALSE(store->m_consecutive);
    expectWave(spread->getTrace(0, false), 3);
    expectWave(spread->getTrace(1, false), 12);

    // Indices outside the store: printed, and those traces keep their samples.
    auto outside = counterGather({5, 40});
    const auto o = capture([&] { store->addSeismic(outside); });
    EXPECT_TRUE(o.printed("TensorSeismic::addSeismic num bad index = 1"));
    expectWave(outside->getTrace(0, false), 5);
    EXPECT_EQ(outside->getTrace(1, false)->m_samples->m_data[0], 99.0f);

    // A start beyond the store is pulled back to the last record, 19, and the block ends there.
    // The next request, 2 records from 3, is widened to ten: 3 to 12.
    ASSERT_TRUE(store->consective_read(100, 1));
    EXPECT_EQ(store->m_consective_startIndex, 19);
    EXPECT_EQ(store->m_consective_lastIndex, 19);
    ASSERT_TRUE(store->consective_read(3, 2));
    EXPECT_EQ(store->m_consective_startIndex, 3);
    EXPECT_EQ(store->m_consective_lastIndex, 12);

    // Single traces through one open file; an index outside the store is refused.
    auto file = std::make_shared<FileWrapper>(path);
    auto trace = counterGather({0})->getTrace(0, false);
    ASSERT_TRUE(store->readTrace(7, file, trace));
    expectWave(trace, 7);
    // The store holds indices 0 to 19, so 20 is the first one past the end.
    const auto r = capture([&] { EXPECT_FALSE(store->readTrace(20, file, trace)); });
    EXPECT_TRUE(r.printed("TensorSeismic::readTrace  index 20 m_traceCount 20"));
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(capture([&] { EXPECT_FALSE(store->readTrace(1, nullptr, trace)); }).messages(),
              std::vector<std::string>{"bad input"});

    // Records fetched by index and decoded later.
    std::vector<std::shared_ptr<TensorSeismic_Trace>> held;
    // Index 25 lies outside the store. It does not stop the other two from being read; its own
    // m_loaded just stays false.
    for (const int64_t index : {4, 17, 25}) {
        held.push_back(store->createTensorTrace());
        held.back()->m_index = index;
    }
    const auto p = capture([&] { store->populateTensorTraces(held); });
    EXPECT_TRUE(p.printed("TensorSeismic::populateTensorTraces totalRead 2"));
    EXPECT_FALSE(held[2]->m_loaded);
    ASSERT_TRUE(held[1]->m_loaded);
    auto decoded = counterGather({0})->getTrace(0, false);
    ASSERT_TRUE(held[1]->populateTrace(decoded));
    expectWave(decoded, 17);

    TensorSeismicTraceConnector connector("Trace", "Counter", 1, 2);
    EXPECT_EQ(connector.m_column, "Counter");
    EXPECT_EQ(connector.m_b, 2);
    // A record of this store takes 100 + 2 x 8 = 116 bytes, so 116 falls at offset 0 of trace 1.
    const auto t = capture([&] { store->test_input(); });
    EXPECT_TRUE(t.printed("test_input  index 116 trace_index 1 offset 0"));
}

// The damage is done to copies of one well-formed file of 12 traces, whose records take 116 bytes
// each. A refused header must clear m_valid; a damaged record must leave the store valid and the
// trace that asked for it as it was.
TEST(TensorSeismic, RefusedHeadersAndDamagedRecords)
{
    TempDir dir;
    const std::string path = dir.str() + "/t";
    filledStore(path, 12);
    const Bytes good = readBytes(path);

    Bytes wrongMagic = good;
    wrongMagic[0] = 43;
    Bytes wrongVersion = good;
    wrongVersion[4] = 0xEA; // 1002
    Bytes tooMany = good;
    // The header now claims 13 traces while the file has room for 12.
    tooMany[16] = 13;
    Bytes negative = good;
    // Turns the sample count at offset 12 into -1.
    std::memset(negative.data() + 12, 0xFF, 4);
    struct Case {
        std::string name;
        Bytes bytes;
        std::string message;
    } cases[] = {{"magic", wrongMagic, "magic != 42"},
                 {"version", wrongVersion, "bad version"},
                 {"count", tooMany, ""},
                 {"samples", negative, ""},
                 {"short", Bytes(good.begin(), good.begin() + 999), "Failed to open " + path}};
    // Where the expected message is empty, the case checks just the cleared m_valid and that
    // something was reported.
    for (const auto& c : cases) {
        writeBytes(path, c.bytes);
        std::unique_ptr<TensorSeismic> store;
        const auto captured = capture([&] { store = std::make_unique<TensorSeismic>(path); });
        EXPECT_FALSE(store->m_valid) << c.name;
        if (!c.message.empty()) {
            EXPECT_TRUE(captured.has(c.message)) << c.name << captured.out;
        }
        EXPECT_GE(captured.reports, 1) << c.name;
    }

    // Two damaged record magics: one report per addSeismic, false, the traces unchanged.
    Bytes damaged = good;
    // Record k starts at 1000 + k x 116 with its magic, so these two bytes belong to records 2 and
    // 3.
    damaged[1000 + 2 * 116] = 0;
    damaged[1000 + 3 * 116] = 0;
    writeBytes(path, damaged);
    TensorSeismic store(path);
    ASSERT_TRUE(store.m_valid);
    auto gather = counterGather({1, 2, 3});
    const auto c = capture([&] { store.addSeismic(gather); });
    EXPECT_EQ(c.count("bad magic"), 1);
    expectWave(gather->getTrace(0, false), 1);
    EXPECT_EQ(gather->getTrace(1, false)->m_samples->m_data[0], 99.0f);
    EXPECT_EQ(gather->getTrace(2, false)->m_samples->m_data[0], 99.0f);

    auto file = std::make_shared<FileWrapper>(path);
    auto trace = counterGather({0})->getTrace(0, false);
    EXPECT_EQ(capture([&] { EXPECT_FALSE(store.readTrace(2, file, trace)); }).count("bad magic"), 1);

    // A failed block read leaves no block; the next request reads again.
    writeBytes(path, Bytes(good.begin(), good.begin() + 1000 + 116));
    // The store counted 12 traces when it was opened, so it accepts the request; the file now has
    // one record, and the read itself fails.
    const auto f = capture([&] { EXPECT_FALSE(store.consective_read(0, 10)); });
    EXPECT_TRUE(f.has("failed to read " + path));
    EXPECT_EQ(store.m_consective_startIndex, -1);
    writeBytes(path, good);
    ASSERT_TRUE(store.consective_read(0, 10));
    EXPECT_EQ(store.m_consective_lastIndex, 9);

    // An empty store refuses block reads.
    TensorSeismic empty(dir.str() + "/empty", 1001, 2.0f, 8);
    capture([&] {});
    // With a count of 0 there is no last record to pull the start back to, so the request is
    // refused.
    TensorSeismic opened(dir.str() + "/empty");
    EXPECT_EQ(capture([&] { EXPECT_FALSE(opened.consective_read(0, 10)); }).messages(),
              std::vector<std::string>{"bad count"});
}

// The gather has no Counter headers, so addSeismic has no indices to look up and ends the process
// with code 1. A death test runs its statement in a child process, which keeps the test program
// alive.
TEST(TensorSeismicDeathTest, FillingWithoutCountersEndsTheProcess)
{
    TempDir dir;
    auto store = filledStore(dir.str() + "/t", 3);
    // The pattern is matched against stderr, so dup2 first points stdout there; a message printed
    // on stdout would otherwise be missed.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            store->addSeismic(makeGather({tensorTrace({1, 2, 3})}));
        },
        testing::ExitedWithCode(1), "MESSAGE: indexinfile not ok");
}
