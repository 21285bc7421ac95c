/*
 * Checks the stored prestack record byte by byte, the scaling of samples to 16-bit codes, the read
 * back, and the refusal of damaged or unidentifiable input. Gathers come from idGather, go through
 * prestack_gather_compression into a Buffer, and are compared either as raw bytes or after
 * prestack_gather_extract. A record is a 20-byte header followed by one block per trace, made of
 * 20 bytes of time, range and IDs and then two bytes per sample. The buffer must be rewound to
 * position 0 between writing and extracting.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "GatherFixtures.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces of the given samples with shot and station IDs in the trace table.
std::shared_ptr<Gather> idGather(const std::vector<std::vector<float>>& traces, float interval = 2)
{
    std::vector<std::vector<double>> rows;
    for (size_t i = 0; i < traces.size(); ++i)
        rows.push_back({double(11 + i), double(100 + i)});
    // Trace i gets shot ID 11 + i and station ID 100 + i; the expected bytes and columns below
    // rely on these numbers.
    auto g = headerGather({{"Trace", "ShotID"}, {"Trace", "StationID"}}, rows);
    for (size_t i = 0; i < traces.size(); ++i) {
        auto t = g->getTrace(int(i), false);
        setSamples(t, traces[i]);
        t->m_sampleInterval = interval;
    }
    return g;
}

// Copies the value in host byte order, as lef and le16 do, so the expected bytes are little-endian
// on a little-endian machine.
Bytes le32(int32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

Bytes lef(float v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

Bytes le16(int16_t v)
{
    Bytes b(2);
    std::memcpy(b.data(), &v, 2);
    return b;
}

// Skips the record header, the earlier trace blocks and this trace's own 20 bytes. For trace 1,
// sample 2 of 4 the offset is 20 + 28 + 20 + 4 = 72.
int16_t storedSample(const Bytes& bytes, size_t trace, size_t sample, size_t samples)
{
    int16_t v;
    std::memcpy(&v, bytes.data() + 20 + trace * (20 + 2 * samples) + 20 + 2 * sample, 2);
    return v;
}

} // namespace

// Two traces of four samples take 20 + 2 * (20 + 8) = 76 bytes.
TEST(PrestackRecord, BytesOfTheStoredGatherRecord)
{
    auto g = idGather({{1, 0.3f, -0.5f, 0}, {0, 0, 0, 0}});
    g->getTrace(0, false)->m_initialTime0 = 6;
    g->getTrace(0, false)->m_timeShift = 1.5;
    auto buffer = Buffer::instance(8);
    g->prestack_gather_compression(buffer, "Shot");
    const Bytes bytes = written(buffer);
    ASSERT_EQ(bytes.size(), 76u);
    // Five little-endian words: magic 82827736, version 1000, 2 traces, 4 samples and the sample
    // interval 2.0f.
    const Bytes head{0xd8, 0xd9, 0xef, 0x04, 0xe8, 0x03, 0x00, 0x00, 0x02, 0x00,
                     0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40};
    // The stored time is the initial time plus the shift, 6 + 1.5 = 7.5. The largest magnitude is
    // 1, so the scale is 32000 and 0.3 becomes 9600. The all-zero second trace still gets a full
    // block with its IDs.
    Bytes expected = head;
    for (auto part : {lef(7.5f), lef(1), lef(-0.5f), le32(11), le32(100), le16(32000), le16(9600), le16(-16000),
                      le16(0), lef(0), lef(0), lef(0), le32(12), le32(101), le16(0), le16(0), le16(0), le16(0)})
        append(expected, part);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(g->m_dictionary->index_if_exists("Shot", "ShotID") >= 0, true);
}

// The largest magnitude A in a trace maps to 32000, with A held at no less than 1e-6. For 5e-7 the
// scale is therefore 32000 / 1e-6, which gives 16000 and not 32000. Codes are cut toward zero, so
// 1e-5 beside a 1 gives 0.32 and is stored as 0.
TEST(PrestackRecord, Scaling)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<float> samples;
        size_t index;
        int16_t stored;
    } cases[] = {
        {{1, 0.3f, -0.5f, 0}, 1, 9600},
        {{1, 0.3f, -0.5f, 0}, 2, -16000},
        {{1, 0.3f, -0.5f, 0}, 0, 32000},
        {{5e-7f, 0, 0, 0}, 0, 16000},
        {{1, 1e-5f, 0, 0}, 1, 0}, // below A / 32000
        {{0, 0, 0, 0}, 0, 0},
        {{1, nan, 0, 0}, 1, 0},
        {{1, inf, 0, 0}, 1, 0},
    };
    for (const auto& c : cases) {
        auto buffer = Buffer::instance(8);
        idGather({c.samples})->prestack_gather_compression(buffer, "Shot");
        EXPECT_EQ(storedSample(written(buffer), 0, c.index, 4), c.stored) << c.samples[c.index];
    }
    // The reader has to apply the same 1e-6 floor as the writer: 16000 * 1e-6 / 32000 gives 5e-7
    // back, whereas scaling by the stored maximum would give half of it.
    auto buffer = Buffer::instance(8);
    idGather({{5e-7f, 0, 0, 0}})->prestack_gather_compression(buffer, "Shot");
    buffer->m_position = 0;
    auto back = Gather::prestack_gather_extract(buffer);
    EXPECT_FLOAT_EQ(back->getTrace(0, false)->m_samples->m_data[0], 5e-7f);
}

// A refused gather must leave the buffer position at 0, so that no partial record, not even a
// header, is left behind.
TEST(PrestackRecord, WritesNothingWithoutAnID)
{
    auto g = idGather({{1, 2, 3, 4}});
    const int32_t slot = g->m_dictionary->index_if_exists("Trace", "ShotID");
    g->getTrace(0, false)->putHeader_Int64(slot, -1);
    auto buffer = Buffer::instance(8);
    const auto c = capture([&] { g->prestack_gather_compression(buffer, "Shot"); });
    EXPECT_TRUE(c.printed("SqliteShared::gather_table_append index_id " + std::to_string(slot)));
    EXPECT_TRUE(c.printed("SqliteShared::gather_table_append id -1"));
    EXPECT_EQ(buffer->m_position, 0u);
    // A kind with no matching ID column is told apart from a bad ID value: the message gives index
    // -9999 and no slot number.
    const auto missing = capture([&] { g->prestack_gather_compression(buffer, "Station2"); });
    EXPECT_TRUE(missing.printed("SqliteShared::gather_table_append index_id -9999"));
    // A one-letter kind and a gather without traces are skipped silently, with neither a message
    // nor a byte written.
    for (auto [gather, kind] : {std::pair{idGather({{1, 2, 3, 4}}), std::string("S")},
                                std::pair{Gather::instance(), std::string("Shot")}}) {
        // The init-captures are needed because C++17 does not let a lambda capture structured
        // bindings by their plain names.
        const auto quiet = capture([&, &gather = gather, &kind = kind] { gather->prestack_gather_compression(buffer, kind); });
        EXPECT_TRUE(quiet.out.empty());
        EXPECT_EQ(buffer->m_position, 0u);
    }
}

// Each trace's block as the record was written sample by sample: the range as one chain of
// comparisons from the array's start values, codes of each sample times the scale in the int16
// range, else 0. Kept as the reference for the lanes and the shared coding loop.
Bytes referenceBlock(const std::vector<float>& x, size_t S, float time0, int32_t shot, int32_t station)
{
    // A NaN fails both comparisons and leaves the range alone, so a trace of NaNs keeps -1e20 as
    // maximum and 1e20 as minimum. The two tests are independent because the first sample can be
    // both the largest and the smallest.
    float maximum = -1e20f, minimum = 1e20f;
    for (const float v : x) {
        if (v > maximum)
            maximum = v;
        if (v < minimum)
            minimum = v;
    }
    // Either end of the range may have the larger magnitude. The floor avoids a division by zero
    // for a trace of zeros.
    float a = std::max(std::fabs(maximum), std::fabs(minimum));
    a = a < 1e-6f ? 1e-6f : a;
    // An infinite range makes the scale 0: finite samples then give 0, and infinity times 0 is
    // NaN, which the range test below also turns into 0.
    const float scale = 32000.0f / a;
    Bytes block;
    for (auto part : {lef(time0), lef(maximum), lef(minimum), le32(shot), le32(station)})
        append(block, part);
    // S is the record's sample count, so a shorter trace is padded with zeros and a longer one is
    // cut.
    for (size_t i = 0; i < S; ++i) {
        const float v = i < x.size() ? x[i] * scale : 0.0f;
        // The cast truncates toward zero, so values just past -32768 or 32767 still fit. The test
        // comes before the cast because converting NaN or an out-of-range float to an integer is
        // undefined.
        append(block, le16((v > -32768.5f && v < 32767.5f) ? static_cast<int16_t>(v) : 0));
    }
    return block;
}

// Compares whole blocks with referenceBlock for inputs where a vectorised range search could
// differ from a plain loop: signed zeros, NaN, infinities, values beyond the start values, and
// unequal lengths.
TEST(PrestackRecord, RangesAndCodesAsSampleBySample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> traces;
    std::vector<float> wave(1000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = 250.0f * std::sin(0.037f * float(i)) * std::exp(-0.002f * float(i));
    traces.push_back(wave);
    // Signed zeros as the largest or smallest value, in either order, in the lanes or the tail.
    for (const float first : {0.0f, -0.0f}) {
        // 0.0 and -0.0 compare equal, so a strict comparison keeps whichever came first. The byte
        // comparison sees the sign bit, so picking the other zero would fail.
        std::vector<float> zeros(70, -1.0f);
        zeros[3] = first;
        zeros[40] = -first;
        zeros[69] = first;
        traces.push_back(zeros);
        std::vector<float> positive(70, 2.0f);
        positive[5] = -first;
        positive[66] = first;
        traces.push_back(positive);
    }
    traces.push_back(std::vector<float>(1000, nan));                  // no number: the start values
    traces.push_back({1e30f, -3e25f, 5, nan, 7});                     // beyond the start values
    // The maximum stays at -1e20 while the minimum becomes -1e30, so A is 1e30 and the samples are
    // stored as about -32000.
    traces.push_back(std::vector<float>(40, -1e30f));                 // all below the start maximum
    traces.push_back({1, inf, -2, -inf, 0.5f});                       // infinite: everything 0
    traces.push_back({3e-7f, -2e-7f, 1e-45f, 0});                     // below the least scale
    std::vector<float> longer(1200, 0.25f);
    longer[1100] = 900.0f; // beyond the record's sample count: in the range, not in the codes
    traces.push_back(longer);

    auto g = idGather(traces);
    auto buffer = Buffer::instance(8);
    g->prestack_gather_compression(buffer, "Shot");
    const Bytes bytes = written(buffer);
    // The first trace's 1000 samples set the length expected for all blocks, although the last
    // trace holds 1200.
    const size_t S = wave.size();
    // The header is copied from the output, so only the trace blocks are compared here. The min
    // keeps the copy inside an output that is too short.
    Bytes expected(bytes.begin(), bytes.begin() + std::min<size_t>(20, bytes.size()));
    for (size_t t = 0; t < traces.size(); ++t)
        append(expected, referenceBlock(traces[t], S, g->getTrace(int(t), false)->getCurrentTime0(), int32_t(11 + t),
                                        int32_t(100 + t)));
    // Must stop the test on a mismatch, since the loop below steps through both arrays by the same
    // offsets.
    ASSERT_EQ(bytes.size(), expected.size());
    for (size_t t = 0; t < traces.size(); ++t) {
        const size_t at = 20 + t * (20 + 2 * S);
        EXPECT_TRUE(std::equal(bytes.begin() + at, bytes.begin() + at + 20 + 2 * S, expected.begin() + at)) << t;
        // The trace keeps the range found, as its own max() and min() would have left it.
        auto& samples = *g->getTrace(int(t), false)->m_samples;
        EXPECT_FALSE(samples.m_rangeStale) << t;
        const float keptMax = samples.m_max, keptMin = samples.m_min;
        // Marking the range stale makes max() and min() work it out again from the samples, for
        // comparison with what writing left behind. memcmp also tells the two zeros apart.
        samples.m_rangeStale = true;
        const float freshMax = samples.max(), freshMin = samples.min();
        EXPECT_EQ(std::memcmp(&keptMax, &freshMax, 4), 0) << t;
        EXPECT_EQ(std::memcmp(&keptMin, &freshMin, 4), 0) << t;
    }
}

TEST(PrestackRecord, ReadsBack)
{
    std::vector<float> first, shorter;
    for (int i = 0; i < 200; ++i)
        first.push_back(std::sin(0.1f * float(i)) * 3);
    // With 50 samples against 200 in the first trace, this one shows the zero padding: sample 49
    // is the last real value and sample 50 reads as 0.
    shorter.assign(50, 1.0f);
    auto g = idGather({first, shorter}, 4);
    g->getTrace(1, false)->m_initialTime0 = 12;
    auto buffer = Buffer::instance(8);
    EXPECT_EQ(capture([&] { g->prestack_gather_compression(buffer, "Shot"); }).reports, 0);
    buffer->m_position = 0;
    auto back = Gather::prestack_gather_extract(buffer);
    ASSERT_EQ(back->traceCount(), 2);
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& e : back->m_dictionary->m_list) {
        names.emplace_back(e->m_tableName, e->m_columnName);
        EXPECT_EQ(e->m_dataType, DataType::Int64);
    }
    // Extraction offers each ID twice, under Trace and under its own table, and the order of the
    // columns is fixed as well.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{
                         {"Trace", "ShotID"}, {"Trace", "StationID"}, {"Shot", "ShotID"}, {"Station", "StationID"}}));
    EXPECT_EQ(column(*back, "Shot", "ShotID"), (std::vector<double>{11, 12}));
    EXPECT_EQ(column(*back, "Trace", "StationID"), (std::vector<double>{100, 101}));
    EXPECT_EQ(column(*back, "Station", "StationID"), (std::vector<double>{100, 101}));
    EXPECT_FLOAT_EQ(back->getTrace(1, false)->getCurrentTime0(), 12);
    EXPECT_FLOAT_EQ(back->m_sampleInterval, 4);
    auto t0 = back->getTrace(0, false);
    // One code step is A / 32000 with A just under 3, and truncation loses less than one step.
    for (int i = 0; i < 200; ++i)
        EXPECT_NEAR(t0->m_samples->m_data[i], first[size_t(i)], 3.0 / 32000) << i;
    auto t1 = back->getTrace(1, false);
    EXPECT_EQ(t1->m_samples->m_data[49], 1.0f);
    EXPECT_EQ(t1->m_samples->m_data[50], 0.0f);
}

// Damaged input gives a printed line and an empty gather, not a null pointer, so callers can go on
// to ask for the trace count.
TEST(PrestackRecord, DamagedRecords)
{
    // Builds only the 20 header bytes, rewound for reading; no trace block follows.
    auto header = [](int32_t magic, int32_t version, int32_t n, int32_t s) {
        auto b = Buffer::instance(8);
        b->putInt32(magic);
        b->putInt32(version);
        b->putInt32(n);
        b->putInt32(s);
        b->putFloatIEEE(3);
        b->m_position = 0;
        return b;
    };
    // Zero traces is a valid record, and its sample count and interval are still taken over.
    auto empty = Gather::prestack_gather_extract(header(82827736, 1000, 0, 7));
    EXPECT_EQ(empty->traceCount(), 0);
    EXPECT_EQ(empty->m_sampleCount, 7);
    EXPECT_FLOAT_EQ(empty->m_sampleInterval, 3);
    const struct {
        int32_t magic, version, n, s;
        const char* line;
    } cases[] = {
        {1, 1000, 1, 4, "Gather::prestack_gather_extract bad magic"},
        {82827736, 1001, 1, 4, "Gather::prestack_gather_extract bad version"},
        {82827736, 1000, 2147483647, 4, "Gather::prestack_gather_extract bad count"},
        {82827736, 1000, 1, -4, "Gather::prestack_gather_extract bad count"},
        {82827736, 1000, 1, 4, "Gather::prestack_gather_extract bad count"}, // cut: no block follows
    };
    // The counts are checked against the bytes present: one trace of 4 samples needs 28 bytes
    // after the header, and there are none. A count of 2147483647 is refused in the same way.
    for (const auto& c : cases) {
        std::shared_ptr<Gather> g;
        const auto out = capture([&] { g = Gather::prestack_gather_extract(header(c.magic, c.version, c.n, c.s)); });
        EXPECT_TRUE(out.printed(c.line)) << c.line;
        EXPECT_EQ(out.reports, 0);
        EXPECT_EQ(g->traceCount(), 0);
    }
    EXPECT_EQ(Gather::prestack_gather_extract(nullptr)->traceCount(), 0);
}
