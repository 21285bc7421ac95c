/*
 * Checks SegyExporter byte by byte: small gathers are written through a header map and the file is
 * compared with expected values at fixed offsets. Constructing the exporter already writes 3600
 * bytes of textual and binary header, and appending a gather that fits adds one record per trace,
 * a 240-byte header followed by four bytes per sample. Trace i therefore starts at 3600 + i × (240
 * + 4 × samples), and the tests read the file after their last append. The closing tests read a
 * richer gather back through Segy and through segyio, so that reader and writer are not just
 * checked against each other.
 */
#include "Seismic/SegyExporter.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {


using namespace QuandorTest;

// Unsigned here, so negative words are compared as bit patterns, such as 0xFF9C for -100 or
// uint32_t(-7).
uint32_t be16(const Bytes& b, size_t at) { return (uint32_t(b.at(at)) << 8) | b.at(at + 1); }
uint32_t be32(const Bytes& b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
// The iterators are not range-checked as at() is, so callers assert the file size first.
Bytes slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

// Decodes the 3200 bytes of the textual header one for one, so a position in the result is the
// position in the file, and line n starts at 80 × (n - 1).
std::string asciiText(const Bytes& file)
{
    std::string text;
    for (size_t i = 0; i < 3200; ++i)
        text.push_back(char(Buffer::ASCII_From_EBCDIC[file.at(i)]));
    return text;
}

struct Slot {
    std::string table;
    std::string column;
    // Type of the column in the gather, which may differ from the type of the word the map gives
    // it in the file.
    int32_t type;
};

// Traces of n samples (sample k of trace i is values[i][k], or i + k / 8 when values is empty)
// and one header value per slot per trace.
std::shared_ptr<Gather> makeGather(int traces, int n, const std::vector<Slot>& slots,
                                   const std::vector<std::vector<double>>& headers,
                                   std::vector<std::vector<float>> values = {})
{
    auto gather = Gather::instance();
    // The gather keeps n as its sample count even when values holds longer or shorter traces. The
    // tests of mismatched lengths rely on this.
    gather->m_sampleCount = n;
    std::vector<int32_t> index;
    for (const auto& s : slots)
        index.push_back(gather->m_dictionary->index(s.table, s.column, s.type));
    for (int i = 0; i < traces; ++i) {
        auto trace = gather->appendTrace();
        std::vector<float> samples = values.empty() ? std::vector<float>() : values.at(size_t(i));
        // An empty entry inside values gets the same ramp as a trace without values.
        if (samples.empty())
            for (int k = 0; k < n; ++k)
                samples.push_back(float(i) + float(k) / 8.0f);
        trace->insertArray(samples.size(), samples.data(), true);
        // headers needs a row for each trace and a value for each slot, or at() throws. Without
        // slots the rows are not read at all.
        for (size_t s = 0; s < slots.size(); ++s)
            trace->putHeader_Double(index[s], headers.at(size_t(i)).at(s));
    }
    return gather;
}

std::string exporterPath(const QuandorTest::TempDir& dir, const std::string& name = "out.sgy")
{
    return (dir / name).string();
}

} // namespace

// ---- textual header ----------------------------------------------------------------------------

TEST(SegyExporter, TextHeaderListsTheMapAfterTheCallerLines)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {});
    ASSERT_TRUE(exporter.ready());
    const Bytes file = readBytes(exporterPath(dir));
    // The complete file header is on disk before a gather is appended.
    ASSERT_EQ(file.size(), 3600u);
    // Lines 1 and 2 are blank, as EBCDIC spaces.
    for (size_t i = 0; i < 160; ++i)
        ASSERT_EQ(file[i], 0x40) << i;
    const std::string text = asciiText(file);
    struct Place {
        size_t at;
        std::string text;
    };
    for (const Place& p : std::vector<Place>{{240, "Scalar    ElevationScalar     69"},
                                             {280, "Scalar    CoordinateScalar    71"},
                                             {320, "Shot      LineNumber          181"},
                                             {360, "Shot      PointNumber         181"},
                                             {720, "Station   Elevation           41"}})
        EXPECT_EQ(text.substr(p.at, p.text.size()), p.text) << p.at;
    // The 13th entry stands alone on line 10; everything after it is blank.
    EXPECT_EQ(text.substr(760), std::string(3200 - 760, ' '));
}

TEST(SegyExporter, CallerLinesMoveTheListingDown)
{
    QuandorTest::TempDir dir;
    const std::string longLine = std::string(85, 'x'); // runs on into the next line
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {"Line one", longLine, "Third"});
    const std::string text = asciiText(readBytes(exporterPath(dir)));
    EXPECT_EQ(text.substr(0, 160), std::string(160, ' '));
    EXPECT_EQ(text.substr(160, 8), "Line one");
    EXPECT_EQ(text.substr(240, 85), longLine.substr(0, 80) + "Third"); // overwritten where line 5 starts
    EXPECT_EQ(text.substr(400, 80), std::string(80, ' '));
    EXPECT_EQ(text.substr(480, 6), "Scalar");
    EXPECT_EQ(text.substr(480 + 30, 2), "69");
}

TEST(SegyExporter, ListingPastTheLastLineIsCutAtTheHeader)
{
    QuandorTest::TempDir dir;
    auto map = SegyDictionary::instance();
    for (int j = 0; j < 100; ++j)
        map->add("Trace", "Word" + std::to_string(j), 0, DataType::Int32, DataType::Int32, 0, 0);
    SegyExporter exporter(map, exporterPath(dir), 12, 2.0f, {});
    const Bytes file = readBytes(exporterPath(dir));
    ASSERT_EQ(file.size(), 3600u);
    const std::string text = asciiText(file);
    // Line 40 holds entries 72 and 73; the binary header follows untouched.
    EXPECT_EQ(text.substr(3120, 16), "Trace     Word72");
    EXPECT_EQ(text.substr(3160, 16), "Trace     Word73");
    // The first word of the binary header directly follows the text, so it would be the first to
    // suffer from a list that runs on.
    EXPECT_EQ(be32(file, 3200), 1000u);
}

// ---- binary header -----------------------------------------------------------------------------

TEST(SegyExporter, BinaryHeaderBytes)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 0.5f, {});
    const Bytes file = readBytes(exporterPath(dir));
    ASSERT_EQ(file.size(), 3600u);
    // Starting from zeros and comparing all 400 bytes also catches a value written where none
    // belongs. Offsets here count from the start of the binary header, at 3200 in the file.
    Bytes expected(400, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        expected[at] = uint8_t(v >> 8);
        expected[at + 1] = uint8_t(v);
    };
    // These are 32-bit fields, so 1000 sits in the lower half, two bytes further on.
    for (size_t at : {0u, 4u, 8u})
        put16(at + 2, 1000);
    for (size_t at : {12u, 14u, 24u, 26u, 54u})
        put16(at, 1);
    put16(28, 2);
    // The interval is stored in microseconds: 0.5 ms gives 500.
    put16(16, 500);
    put16(20, 12);
    put16(22, 12);
    EXPECT_EQ(slice(file, 3200, 400), expected);
}

TEST(SegyExporter, IntervalRoundingDiffersBetweenFileAndTraceHeaders)
{
    struct Case {
        float interval;
        uint32_t binary;
        uint32_t trace;
    };
    // 1.9995 ms is 1999.5 microseconds, which the binary header rounds to 2000 and the trace
    // header cuts to 1999. The other two are whole numbers of microseconds, so both places agree.
    for (const Case& c : {Case{0.5f, 500, 500}, Case{1.9995f, 2000, 1999}, Case{4.0f, 4000, 4000}}) {
        QuandorTest::TempDir dir;
        SegyExporter exporter(defaultMap(), exporterPath(dir), 12, c.interval, {});
        exporter.appendEnsemble(makeGather(1, 12, {}, {{}}));
        const Bytes file = readBytes(exporterPath(dir));
        ASSERT_EQ(file.size(), 3600u + 240 + 48) << c.interval;
        EXPECT_EQ(be16(file, 3216), c.binary) << c.interval;
        EXPECT_EQ(be16(file, 3600 + 116), c.trace) << c.interval;
    }
}

// ---- traces ------------------------------------------------------------------------------------

TEST(SegyExporter, TraceRecordBytes)
{
    QuandorTest::TempDir dir;
    auto map = SegyDictionary::instance();
    map->add("Trace", "Word32", 8, DataType::Int32, DataType::Int32, 0, 0);
    map->add("Trace", "Word16", 12, DataType::Int16, DataType::Int32, 0, 0);
    map->add("Trace", "WordIEEE", 16, DataType::FloatIEEE, DataType::Float64, 0, 0);
    map->add("Trace", "WordIBM", 20, DataType::FloatIBM, DataType::Float64, 0, 0);
    map->add("Shot", "Easting", 72, DataType::Int32, DataType::Float64, 0, 1); // no scalar is applied on writing
    map->add("Trace", "Clash", 114, DataType::Int16, DataType::Int32, 0, 0);   // overwritten by the sample count
    SegyExporter exporter(map, exporterPath(dir), 12, 2.0f, {});

    // "Unmapped" has no entry in the map and reaches no byte of the file. Polarity has none
    // either, but it still acts on the samples.
    const std::vector<Slot> slots = {{"Trace", "Word32", DataType::Int32},   {"Trace", "Word16", DataType::Int32},
                                     {"Trace", "WordIEEE", DataType::Float64}, {"Trace", "WordIBM", DataType::Float64},
                                     {"Shot", "Easting", DataType::Float64},   {"Trace", "Clash", DataType::Int32},
                                     {"Trace", "Unmapped", DataType::Int32},   {"Shot", "Polarity", DataType::Int32}};
    std::vector<float> ones(12, 1.0f);
    auto gather = makeGather(2, 12, slots,
                             {{5000000, -2, 3.25, -118.625, 2.5, 77, 9, 1}, {-7, 70000, 0, 1, -2.5, 77, 9, -1}},
                             {ones, ones});
    exporter.appendEnsemble(gather);
    const Bytes file = readBytes(exporterPath(dir));
    const size_t record = 240 + 4 * 12;
    ASSERT_EQ(file.size(), 3600 + 2 * record);

    const size_t t0 = 3600;
    // 5000000 is 0x4C4B40, stored with the highest byte first.
    EXPECT_EQ(slice(file, t0 + 8, 4), (Bytes{0x00, 0x4C, 0x4B, 0x40}));
    EXPECT_EQ(slice(file, t0 + 12, 2), (Bytes{0xFF, 0xFE}));
    EXPECT_EQ(slice(file, t0 + 16, 4), (Bytes{0x40, 0x50, 0x00, 0x00}));
    // -118.625 as an IBM float: 118.625 is 76.A in hexadecimal, so the fraction is 76A000 with the
    // exponent 16 to the power 2, stored as 64 + 2 = 0x42, and the sign bit makes it C2.
    EXPECT_EQ(slice(file, t0 + 20, 4), (Bytes{0xC2, 0x76, 0xA0, 0x00}));
    EXPECT_EQ(be32(file, t0 + 72), 3u); // 2.5 rounds half away from zero
    // The trace code falls back to 1 when the gather has no slot for it.
    EXPECT_EQ(be16(file, t0 + 28), 1u); // no trace-code slot
    // 12 and not the 77 of the "Clash" slot, so the sample count has to be written after the
    // mapped words.
    EXPECT_EQ(be16(file, t0 + 114), 12u);
    EXPECT_EQ(be16(file, t0 + 116), 2000u);
    // 1.0 as an IBM float is 1/16 × 16, hence the exponent byte 0x41 and the fraction 0x100000.
    EXPECT_EQ(slice(file, t0 + 240, 4), (Bytes{0x41, 0x10, 0x00, 0x00}));
    // Every header byte not written is 0.
    for (size_t b = 0; b < 240; ++b) {
        // In order: the four mapped words, the easting, the trace code, and the sample count with
        // the interval.
        const bool written = (b >= 8 && b < 24) || (b >= 72 && b < 76) || b == 28 || b == 29 || (b >= 114 && b < 118);
        if (!written) {
            EXPECT_EQ(file[t0 + b], 0) << b;
        }
    }

    const size_t t1 = t0 + record;
    EXPECT_EQ(be32(file, t1 + 8), uint32_t(-7));
    // This word is not clamped to its range: 70000 - 65536 = 4464 is stored.
    EXPECT_EQ(be16(file, t1 + 12), 70000u & 0xFFFF); // the low 16 bits
    EXPECT_EQ(slice(file, t1 + 16, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(slice(file, t1 + 20, 4), (Bytes{0x41, 0x10, 0x00, 0x00}));
    EXPECT_EQ(be32(file, t1 + 72), uint32_t(-3));
    // Shot polarity -1 flips the samples.
    for (size_t k = 0; k < 12; ++k)
        EXPECT_EQ(slice(file, t1 + 240 + 4 * k, 4), (Bytes{0xC1, 0x10, 0x00, 0x00})) << k;
}

TEST(SegyExporter, TraceCodeComesFromItsSlot)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {});
    exporter.appendEnsemble(makeGather(2, 12, {{"Trace", "TraceCode", DataType::Int32}}, {{2}, {3}}));
    // Only the exact names count.
    exporter.appendEnsemble(makeGather(1, 12, {{"trace", "tracecode", DataType::Int32}}, {{5}}));
    const Bytes file = readBytes(exporterPath(dir));
    const size_t record = 240 + 48;
    ASSERT_EQ(file.size(), 3600 + 3 * record);
    EXPECT_EQ(be16(file, 3600 + 28), 2u);
    EXPECT_EQ(be16(file, 3600 + record + 28), 3u);
    // The lower-case slot is ignored, so its 5 is lost and the trace gets the default 1.
    EXPECT_EQ(be16(file, 3600 + 2 * record + 28), 1u);
}

TEST(SegyExporter, LinePointPairsArePackedIntoOneWord)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {});
    const std::vector<Slot> slots = {{"Shot", "LineNumber", DataType::Int32},
                                     {"Shot", "PointNumber", DataType::Int32},
                                     {"Station", "LineNumber", DataType::Int32},
                                     {"Station", "PointNumber", DataType::Int32},
                                     {"Station", "Easting", DataType::Float64}};
    exporter.appendEnsemble(makeGather(2, 12, slots, {{1234, 567, 12, 34, 100}, {-1234, -567, 0, 5, 200}}));
    const Bytes file = readBytes(exporterPath(dir));
    const size_t t1 = 3600 + 240 + 48;
    EXPECT_EQ(be32(file, 3600 + 180), 1234567u);
    EXPECT_EQ(be32(file, 3600 + 184), 12034u);
    // The default map's coordinate scalar keeps centimetres.
    EXPECT_EQ(be32(file, 3600 + 80), 10000u);
    // -100 seen as an unsigned 16-bit word. With it the easting of 100 is stored as 10000.
    EXPECT_EQ(be16(file, 3600 + 70), 0xFF9Cu);
    EXPECT_EQ(be32(file, t1 + 180), uint32_t(-1234567));
    EXPECT_EQ(be32(file, t1 + 184), 5u);
}

TEST(SegyExporter, SlotsOnlyMatchEntriesOfTheSameLetterCase)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {});
    exporter.appendEnsemble(makeGather(1, 12, {{"shot", "easting", DataType::Float64}}, {{12345}}));
    const Bytes file = readBytes(exporterPath(dir));
    ASSERT_EQ(file.size(), 3600u + 288);
    // The trace is written all the same; the word for the shot's easting merely stays 0.
    EXPECT_EQ(be32(file, 3600 + 72), 0u);
}

TEST(SegyExporter, WordsOutsideTheTraceHeaderAreSkipped)
{
    QuandorTest::TempDir dir;
    auto map = SegyDictionary::instance();
    map->add("Trace", "Tail", 238, DataType::Int32, DataType::Int32, 0, 0); // would run 2 bytes into the samples
    // In the first trace this would hit the last bytes of the binary header, in the second the
    // last sample of the first trace.
    map->add("Trace", "Before", -4, DataType::Int32, DataType::Int32, 0, 0);
    // 238 + 2 = 240, so this word ends exactly with the header and must still be written.
    map->add("Trace", "Last16", 238, DataType::Int16, DataType::Int32, 0, 0);
    SegyExporter exporter(map, exporterPath(dir), 12, 2.0f, {});
    // Zero samples make a stray -1, which is four bytes of FF, visible in the comparison below.
    std::vector<float> zeros(12, 0.0f);
    exporter.appendEnsemble(makeGather(2, 12, {{"Trace", "Tail", DataType::Int32}, {"Trace", "Before", DataType::Int32},
                                               {"Trace", "Last16", DataType::Int32}},
                                       {{-1, -1, 7}, {-1, -1, 8}}, {zeros, zeros}));
    const Bytes file = readBytes(exporterPath(dir));
    ASSERT_EQ(file.size(), 3600u + 2 * 288);
    EXPECT_EQ(be16(file, 3600 + 238), 7u);
    EXPECT_EQ(be16(file, 3600 + 288 + 238), 8u);
    // Samples and the binary header are untouched.
    EXPECT_EQ(slice(file, 3600 + 240, 48), Bytes(48, 0));
    EXPECT_EQ(be32(file, 3200), 1000u);
}

TEST(SegyExporter, AppendsGrowTheFileByWholeTraces)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {});
    auto gather = makeGather(3, 12, {}, {{}, {}, {}});
    exporter.appendEnsemble(gather);
    exporter.appendEnsemble(gather);
    EXPECT_EQ(std::filesystem::file_size(exporterPath(dir)), 3600u + 2 * 3 * (240 + 4 * 12));
    // The counter starts at 1 and gives the number of the next trace: 1 + 2 × 3 = 7.
    EXPECT_EQ(exporter.m_traceCounter, 7);
}

TEST(SegyExporter, GathersThatDoNotFitAppendNothing)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 500, 2.0f, {});
    // No gather, one without traces, and one whose 10 samples do not match the file's 500 are all
    // passed over, and the exporter stays usable in between.
    exporter.appendEnsemble(nullptr);
    exporter.appendEnsemble(Gather::instance());
    exporter.appendEnsemble(makeGather(2, 10, {}, {{}, {}}));
    // Only the first trace is checked.
    std::vector<float> first(500, 1.0f);
    // The gather itself claims 500 samples and its second trace has them. The 10 samples of the
    // first trace are what rules it out.
    exporter.appendEnsemble(makeGather(2, 500, {}, {{}, {}}, {std::vector<float>(10, 1.0f), first}));
    EXPECT_EQ(std::filesystem::file_size(exporterPath(dir)), 3600u);
}

TEST(SegyExporter, ShorterLaterTracesArePaddedWithZeros)
{
    QuandorTest::TempDir dir;
    SegyExporter exporter(defaultMap(), exporterPath(dir), 12, 2.0f, {});
    // The gather and its first trace have the 12 samples of the file, so it is accepted although
    // the other traces have 3 and 20.
    exporter.appendEnsemble(makeGather(3, 12, {}, {{}, {}, {}},
                                       {std::vector<float>(12, 1.0f), std::vector<float>(3, 1.0f),
                                        std::vector<float>(20, 1.0f)}));
    const Bytes file = readBytes(exporterPath(dir));
    const size_t record = 288;
    ASSERT_EQ(file.size(), 3600 + 3 * record);
    const size_t s1 = 3600 + record + 240;
    // Byte 8 is the third sample, the last one the trace has. The nine missing samples make up the
    // 36 zero bytes after it.
    EXPECT_EQ(slice(file, s1 + 8, 4), (Bytes{0x41, 0x10, 0x00, 0x00}));
    EXPECT_EQ(slice(file, s1 + 12, 36), Bytes(36, 0));
    // A longer one is cut at the file's sample count (the file size above).
    EXPECT_EQ(slice(file, 3600 + 2 * record + 240 + 44, 4), (Bytes{0x41, 0x10, 0x00, 0x00}));
}

TEST(SegyExporter, RefusedFiles)
{
    QuandorTest::TempDir dir;
    {
        // Without a map the exporter refuses before it creates a file.
        SegyExporter exporter(nullptr, exporterPath(dir, "nomap.sgy"), 12, 2.0f, {});
        EXPECT_FALSE(exporter.ready());
        EXPECT_FALSE(std::filesystem::exists(dir / "nomap.sgy"));
    }
    struct Case {
        std::string path;
        int32_t samples;
        float interval;
    };
    // Sample count and interval go into unsigned 16-bit words, which end at 65535. 65536 samples
    // are one too many, and 65.6 ms is 65600 microseconds. NaN compares false with both ends of a
    // range, so a check for "too small or too large" would let it through. The last case names a
    // folder that does not exist, and it is not created.
    const std::vector<Case> cases = {
        {exporterPath(dir, "long.sgy"), 65536, 2.0f},  {exporterPath(dir, "neg.sgy"), -1, 2.0f},
        {exporterPath(dir, "slow.sgy"), 12, 65.6f},    {exporterPath(dir, "back.sgy"), 12, -1.0f},
        {exporterPath(dir, "nan.sgy"), 12, std::nanf("")}, {(dir / "missing" / "x.sgy").string(), 12, 2.0f}};
    for (const Case& c : cases) {
        // Declared outside the capture so that its state can be examined afterwards.
        std::shared_ptr<SegyExporter> exporter;
        const auto got = capture([&] {
            exporter = SegyExporter::instance(defaultMap(), c.path, c.samples, c.interval, {});
            // Appending to an exporter that is not ready must stay silent, or the count of one
            // report below would not hold.
            exporter->appendEnsemble(makeGather(1, 12, {}, {{}}));
        });
        EXPECT_FALSE(exporter->ready()) << c.path;
        EXPECT_EQ(got.reports, 1) << c.path;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

TEST(SegyExporter, SampleCountsAboveSignedRangeAreUnsignedWords)
{
    QuandorTest::TempDir dir;
    // 40000 is above 32767, so a reader that takes these words as signed would see a negative
    // count.
    SegyExporter exporter(defaultMap(), exporterPath(dir), 40000, 0.25f, {});
    ASSERT_TRUE(exporter.ready());
    exporter.appendEnsemble(makeGather(1, 40000, {}, {{}}));
    const Bytes file = readBytes(exporterPath(dir));
    ASSERT_EQ(file.size(), 3600u + 240 + 4 * 40000);
    EXPECT_EQ(be16(file, 3220), 40000u);
    EXPECT_EQ(be16(file, 3222), 40000u);
    EXPECT_EQ(be16(file, 3600 + 114), 40000u);
}

TEST(SegyExporter, AppendReportsAFileThatWentAway)
{
    QuandorTest::TempDir dir;
    const auto sub = dir / "sub";
    std::filesystem::create_directory(sub);
    SegyExporter exporter(defaultMap(), (sub / "x.sgy").string(), 12, 2.0f, {});
    ASSERT_TRUE(exporter.ready());
    // The exporter opens its file again for an append, so removing the folder after construction
    // makes the append fail although ready() was true.
    std::filesystem::remove_all(sub);
    // More appends than the report limit allows: one report, and the process goes on.
    auto gather = makeGather(1, 12, {}, {{}});
    const auto c = capture([&] {
        for (int i = 0; i < 150; ++i)
            exporter.appendEnsemble(gather);
    });
    EXPECT_EQ(c.reports, 1);
    EXPECT_EQ(c.count("Failed to open " + (sub / "x.sgy").string()), 1);
    // The counter still stands at its starting value, so traces that were not written are not
    // counted.
    EXPECT_EQ(exporter.m_traceCounter, 1);
    // A failed append does not bring the folder back.
    EXPECT_FALSE(std::filesystem::exists(sub));

    // The flag belongs to the exporter: another one reports its own failure.
    QuandorTest::TempDir other;
    const auto sub2 = other / "sub";
    std::filesystem::create_directory(sub2);
    SegyExporter second(defaultMap(), (sub2 / "x.sgy").string(), 12, 2.0f, {});
    std::filesystem::remove_all(sub2);
    EXPECT_EQ(capture([&] { second.appendEnsemble(gather); second.appendEnsemble(gather); }).reports, 1);
}

// ---- read back ---------------------------------------------------------------------------------

namespace {

// A gather carrying every kind of mapped word plus the default pairs and coordinates.
struct RoundTrip {
    std::shared_ptr<SegyDictionary> map;
    std::shared_ptr<Gather> gather;
    std::vector<Slot> slots;
    std::vector<std::vector<double>> headers;
    // Kept next to the gather, like slots and headers, as the values that the file is compared
    // with after reading.
    std::vector<std::vector<float>> samples;
};

RoundTrip roundTripFixture()
{
    RoundTrip f;
    f.map = defaultMap();
    // Bytes 200 to 215 take one word of each of the four kinds, added to the default entries.
    f.map->add("Trace", "Custom32", 200, DataType::Int32, DataType::Int32, 0, 0);
    f.map->add("Trace", "Custom16", 204, DataType::Int16, DataType::Int32, 0, 0);
    f.map->add("Trace", "CustomIEEE", 208, DataType::FloatIEEE, DataType::Float64, 0, 0);
    f.map->add("Trace", "CustomIBM", 212, DataType::FloatIBM, DataType::Float64, 0, 0);
    f.slots = {{"Shot", "LineNumber", DataType::Int32},    {"Shot", "PointNumber", DataType::Int32},  {"Station", "LineNumber", DataType::Int32},
               {"Station", "PointNumber", DataType::Int32}, {"Shot", "Easting", DataType::Float64},     {"Station", "Northing", DataType::Float64},
               {"Trace", "Custom32", DataType::Int32},      {"Trace", "Custom16", DataType::Int32},     {"Trace", "CustomIEEE", DataType::Float64},
               {"Trace", "CustomIBM", DataType::Float64}};
    const int n = 25;
    for (int i = 0; i < 5; ++i) {
        // The coordinates are whole numbers that fit an int32 even when multiplied by 100, and
        // line and point never have opposite signs, so packing and scaling lose nothing and the
        // reader can be held to exact equality.
        f.headers.push_back({double(100 + i), double(i * 7), -3.0, double(-i), 654321.0 + i, 5432100.0 - i,
                             double(-100000 * i), double(-300 + i), 0.1 * i + 1e-3, -987.654 * (i + 1)});
        std::vector<float> s;
        // The factor runs from 0.01 in the first trace to 100 in the last, so the samples cover
        // several IBM exponents.
        for (int k = 0; k < n; ++k)
            s.push_back(std::sin(0.3f * float(k + i)) * std::pow(10.0f, float(i - 2)));
        f.samples.push_back(s);
    }
    f.gather = makeGather(5, n, f.slots, f.headers, f.samples);
    return f;
}

bool near(double expected, double got, double relative)
{
    // The tolerance is relative, with a tiny floor so that an expected 0, such as the first
    // sample, does not make it vanish. In practice a 0 must come back as 0.
    return std::fabs(got - expected) <= relative * std::max(std::fabs(expected), 1e-30);
}

} // namespace

TEST(SegyExporter, RoundTripThroughTheReader)
{
    QuandorTest::TempDir dir;
    auto f = roundTripFixture();
    const std::string path = exporterPath(dir);
    SegyExporter exporter(f.map, path, 25, 1.5f, {"Round trip"});
    exporter.appendEnsemble(f.gather);

    auto segy = Segy::instance();
    segy->setFileName(path);
    ASSERT_TRUE(segy->fileOkay()) << segy->m_errorText;
    EXPECT_EQ(segy->traceCount(), 5);
    EXPECT_EQ(segy->m_samplesPerTrace, 25);
    EXPECT_FLOAT_EQ(segy->m_sampleInterval, 1.5f);
    auto back = Gather::instance();
    // Asks for 10 traces of a file with 5, so the return value also shows that the request is cut
    // at the end of the file.
    ASSERT_EQ(segy->sequentialEnsemble(back, f.map, true, true, 0, 10, false), 5);
    // An IBM float has a fraction of six hexadecimal digits, and the first may have three leading
    // zero bits. That leaves 21 significant bits of 24, so the relative error stays within 2 to
    // the power -20.
    const double ibm = std::ldexp(1.0, -20);
    for (int i = 0; i < 5; ++i) {
        auto trace = back->getTrace(i, false);
        for (size_t s = 0; s < f.slots.size(); ++s) {
            const int32_t slot = back->m_dictionary->index_if_exists(f.slots[s].table, f.slots[s].column);
            ASSERT_GE(slot, 0) << f.slots[s].column;
            const double want = f.headers[size_t(i)][s];
            const double got = trace->getHeader_Double(slot);
            // Each kind of word has its own precision: the IEEE word holds a float, so the
            // expected value is narrowed first, the IBM word needs the relative tolerance, and the
            // integer words must match exactly.
            if (f.slots[s].column == "CustomIEEE")
                EXPECT_FLOAT_EQ(float(got), float(want)) << i;
            else if (f.slots[s].column == "CustomIBM")
                EXPECT_TRUE(near(want, got, ibm)) << i << " " << want << " " << got;
            else
                EXPECT_EQ(got, want) << i << " " << f.slots[s].table << " " << f.slots[s].column;
        }
        // Fatal, because the loop below reads m_data by plain index.
        ASSERT_EQ(trace->m_samples->length(), 25u);
        for (size_t k = 0; k < 25; ++k)
            EXPECT_TRUE(near(f.samples[size_t(i)][k], trace->m_samples->m_data[k], ibm)) << i << " " << k;
    }
}

TEST(SegyExporter, SegyioAgreesWithTheWrittenFile)
{
    QuandorTest::TempDir dir;
    auto f = roundTripFixture();
    const std::string path = exporterPath(dir);
    SegyExporter exporter(f.map, path, 25, 1.5f, {});
    exporter.appendEnsemble(f.gather);

    // The first output line holds four file-wide numbers, then comes one line of samples per
    // trace. With ignore_geometry segyio does not look for an inline and crossline grid, which
    // this file lacks, and repr prints enough digits to get the same value back.
    const std::string script = R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    print(f.tracecount, int(f.format), f.bin[segyio.BinField.Interval],
          f.header[0][segyio.TraceField.TRACE_SAMPLE_COUNT])
    for t in f.trace:
        print(' '.join(repr(float(v)) for v in t))
)";
    int status = -1;
    const std::string out = QuandorTest::runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    int count = 0, format = 0, interval = 0, samples = 0;
    in >> count >> format >> interval >> samples;
    EXPECT_EQ(count, 5);
    // Format code 1 stands for IBM floating-point samples in the SEG-Y standard.
    EXPECT_EQ(format, 1);
    // 1.5 ms in microseconds.
    EXPECT_EQ(interval, 1500);
    EXPECT_EQ(samples, 25);
    const double ibm = std::ldexp(1.0, -20);
    for (size_t i = 0; i < 5; ++i)
        for (size_t k = 0; k < 25; ++k) {
            double v = 0;
            // Extraction skips blanks and line ends alike, so the numbers arrive trace by trace.
            // It is fatal because one missing value would shift all that follow.
            ASSERT_TRUE(in >> v) << i << " " << k;
            EXPECT_TRUE(near(f.samples[i][k], v, ibm)) << i << " " << k << " " << v;
        }
}
