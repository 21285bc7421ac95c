// Files marked as revision 2 move their traces with layout words of the binary header; each is
// read here beside the same traces in a plain revision-1 file.

#include "Seismic/Segy.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "Shared/Base/DataTypeTools.h"
#include "ReferenceLine.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace Velmora;
using QuandorTest::defaultMap;
using QuandorTest::SegyFixture;

namespace {

// Traces with mapped words that differ per trace (shot and station pairs, coordinates with
// their scalar, elevation) and samples that differ per trace and sample.
SegyFixture plainFile(int traces, int samples, bool big = true)
{
    // The fields set here shape the binary header and the size of each trace. Tests take the
    // result as a base and then change revision fields, so samples and mapped words stay
    // comparable with a plain file of the same arguments.
    SegyFixture f;
    f.bigEndian = big;
    f.traces = traces;
    f.samplesWord = samples;
    // The callback gets a trace number and the raw header bytes, but no byte order, so a second
    // fixture is made inside it to write the words. It holds its own copy of big and no reference
    // to f, so it stays valid when the fixture is copied or returned.
    f.header = [big](int t, std::vector<unsigned char>& h) {
        SegyFixture w;
        w.bigEndian = big;
        // Integer division puts 13 traces under one number: traces 0 to 12 get 500 and traces 13
        // to 24 get 501. The sort test relies on this step at trace 13.
        w.put32(h, 8, 500 + t / 13);
        // Negative scalars are divisors in SEG-Y. With -10 the elevation 12345 stands for 1234.5,
        // and with -100 the coordinate 50012345 stands for 500123.45, so a scalar read from the
        // wrong place shows up as a wrong mapped value.
        w.put16(h, 68, -10);
        w.put16(h, 70, -100);
        w.put32(h, 40, 12345 + 7 * t);
        w.put32(h, 44, 9870 - t);
        w.put32(h, 72, 50012345 + 100 * (t / 13));
        w.put32(h, 76, 600123456);
        w.put32(h, 80, 50000000 + 250 * t);
        w.put32(h, 84, 600100000 - t);
        w.put32(h, 180, 7000 + t / 13);
        w.put32(h, 184, 9000 + t);
    };
    return f;
}

// Writes the fixture to the temporary directory and opens it with a new reader, while output is
// captured. The result may be a refused file, so callers check fileOkay themselves. The same name
// gives the same path: keep names apart while an earlier reader is still to be used.
std::shared_ptr<Segy> open(const QuandorTest::TempDir& dir, const SegyFixture& f, const std::string& name,
                           QuandorTest::Captured* captured = nullptr)
{
    const std::string path = (dir / name).string();
    f.write(path);
    auto segy = Segy::instance();
    const auto c = QuandorTest::capture([&] { segy->setFileName(path); });
    // The capture is made in either case, which keeps expected error text out of the test log; it
    // is handed out when the caller asks for it.
    if (captured)
        *captured = c;
    return segy;
}

// Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals
// itself when its bits agree. The copy through memcpy avoids the undefined behaviour of a pointer
// cast.
uint32_t bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// Both readers give the same traces: count, sampling, every sample bit for bit and every mapped
// header word, through the block reader and through the refill by index.
void expectEqualReads(const std::shared_ptr<Segy>& plain, const std::shared_ptr<Segy>& other, const std::string& what)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with its next step. The text in what tells which call failed.
    ASSERT_TRUE(plain->fileOkay()) << what << " " << plain->m_errorText;
    ASSERT_TRUE(other->fileOkay()) << what << " " << other->m_errorText;
    ASSERT_EQ(other->traceCount(), plain->traceCount()) << what;
    EXPECT_EQ(other->m_samplesPerTrace, plain->m_samplesPerTrace) << what;
    EXPECT_EQ(other->m_sampleInterval, plain->m_sampleInterval) << what;
    const auto n = plain->traceCount();

    auto a = Gather::instance();
    auto b = Gather::instance();
    // The returned count must be n for both readers. Otherwise the loops below would ask for
    // traces that were not delivered.
    ASSERT_EQ(plain->sequentialEnsemble(a, defaultMap(), true, true, 0, n, false), n) << what;
    ASSERT_EQ(other->sequentialEnsemble(b, defaultMap(), true, true, 0, n, false), n) << what;
    // The refill by index reads each trace apart.
    auto refilled = Gather::instance();
    other->sequentialEnsemble(refilled, defaultMap(), false, true, 0, n, false);
    // Dropping the sample arrays makes sure that the samples compared below come from
    // populateEnsemble; a trace it misses keeps a null pointer and fails the check in the loop.
    for (int i = 0; i < refilled->traceCount(); ++i)
        refilled->getTrace(i, false)->m_samples.reset();
    other->populateEnsemble(refilled, defaultMap());

    for (const auto& gather : {b, refilled}) {
        for (int i = 0; i < n; ++i) {
            auto ta = a->getTrace(i, false);
            auto tb = gather->getTrace(i, false);
            ASSERT_TRUE(tb->m_samples) << what << " trace " << i;
            ASSERT_EQ(tb->m_samples->length(), ta->m_samples->length()) << what;
            // ASSERT ends the comparison at the first differing sample, so a wrong trace offset
            // gives one message instead of one for every sample.
            for (uint64_t k = 0; k < ta->m_samples->length(); ++k)
                ASSERT_EQ(bits(tb->m_samples->m_data[k]), bits(ta->m_samples->m_data[k])) << what << " trace " << i
                                                                                           << " sample " << k;
            for (const auto& slot : a->m_dictionary->m_list) {
                // The dictionary list can hold empty slots, which have no names to look up.
                if (!slot)
                    continue;
                // Slots are matched by table and column name, since the two gathers have separate
                // dictionaries and an index in one need not hold in the other. The lookup runs
                // from the plain gather, so a column present just in the other gather is not
                // noticed.
                const int32_t other = gather->m_dictionary->index_if_exists(slot->m_tableName, slot->m_columnName);
                ASSERT_GE(other, 0) << slot->m_columnName;
                EXPECT_EQ(tb->getHeader_Double(other), ta->getHeader_Double(slot->m_index))
                    << what << " trace " << i << " " << slot->m_tableName << " " << slot->m_columnName;
            }
        }
    }
}

} // namespace

TEST(SegyRevision2, TraceHeaderExtensionsAreSkipped)
{
    QuandorTest::TempDir dir;
    // Each byte order gets its own file suffix, and the plain file is written in the same order as
    // the files it is compared with.
    for (bool big : {true, false}) {
        const std::string order = big ? "b" : "l";
        auto plain = open(dir, plainFile(25, 50, big), "plain" + order + ".sgy");

        SegyFixture one = plainFile(25, 50, big);
        one.revisionMajor = 2;
        one.traceExtensions = 1;
        expectEqualReads(plain, open(dir, one, "one" + order + ".sgy"), "one extension " + order);

        SegyFixture two = plainFile(25, 50, big);
        two.revisionMajor = 2;
        two.traceExtensions = 2;
        // An extended textual header together with the trace extensions checks that the two shifts
        // add up: one moves the first trace, the other widens each trace.
        two.extendedHeaders = 1;
        auto second = open(dir, two, "two" + order + ".sgy");
        expectEqualReads(plain, second, "two extensions " + order);

        // A trace that leaves its own count 0 states nothing: the binary header's count holds.
        SegyFixture unstated = two;
        // The copy keeps the layout with two extensions and changes the count stated in the traces
        // themselves.
        unstated.perTraceExtensions = 0;
        expectEqualReads(plain, open(dir, unstated, "unstated" + order + ".sgy"), "unstated count " + order);
        // The fixed headers take 3200 + 400 = 3600 bytes and the one extended textual header 3200
        // more, so the first trace starts at 6800. Each trace takes 720 bytes of headers and 200
        // of samples, 920 in all.
        EXPECT_EQ(second->m_firstTraceByte, 3600 + 3200);
        EXPECT_EQ(second->m_bytesPerTrace, 3 * 240 + 4 * 50);

        // Listings read the standard header of each trace.
        const auto listed = second->rawTraceHeaders(0, 25, DataType::Int32);
        const auto wanted = plain->rawTraceHeaders(0, 25, DataType::Int32);
        // 25 traces give 26 columns. The trace columns start at 1, which is why the loop below
        // skips column 0.
        ASSERT_EQ(listed->column_count(), 26u);
        for (size_t column = 1; column < 26; ++column)
            for (uint64_t row : {8u, 72u, 180u})
                EXPECT_EQ(listed->getString(row, column), wanted->getString(row, column)) << row << " " << column;
    }
}

// The sort scan walks the trace headers separately from the ensemble reads, so its step over
// extended traces gets a test of its own.
TEST(SegyRevision2, SortScanOverExtendedTraces)
{
    QuandorTest::TempDir dir;
    auto plain = open(dir, plainFile(25, 50), "plain.sgy");
    SegyFixture f = plainFile(25, 50);
    f.revisionMajor = 2;
    f.traceExtensions = 1;
    auto extended = open(dir, f, "ext.sgy");
    ASSERT_TRUE(extended->fileOkay()) << extended->m_errorText;
    for (const auto& segy : {plain, extended}) {
        QuandorTest::capture([&] {
            // The prep call comes first on the same reader, and both files get the same arguments,
            // so differing results can come from the layout alone.
            segy->generate_sort_information_prep(true, defaultMap(), true);
            segy->generate_sort_information();
        });
    }
    EXPECT_TRUE(plain->m_shotSorted);
    // These literal starts anchor the test: the shot number changes at trace 13. Without them, two
    // scans that were wrong in the same way would still agree in the comparisons that follow.
    EXPECT_EQ(plain->m_shotStart, (std::vector<int64_t>{0, 13}));
    EXPECT_EQ(extended->m_shotSorted, plain->m_shotSorted);
    EXPECT_EQ(extended->m_shotStart, plain->m_shotStart);
    EXPECT_EQ(extended->m_shotTraceCount, plain->m_shotTraceCount);
    EXPECT_EQ(extended->m_stationStart, plain->m_stationStart);
    EXPECT_EQ(extended->m_stationTraceCount, plain->m_stationTraceCount);
}

TEST(SegyRevision2, ExtendedSampleCount)
{
    QuandorTest::TempDir dir;
    for (bool big : {true, false}) {
        const std::string order = big ? "b" : "l";
        auto plain = open(dir, plainFile(5, 4, big), "plain" + order + ".sgy");
        // Both 16-bit counts are wrong for traces of 4 samples: 7 is a believable value and 65527
        // would be -9 as a signed number. The reader must take 4 from the extended word in either
        // case.
        for (int word : {7, 65527}) {
            SegyFixture f = plainFile(5, word, big);
            // This test sets the byte order word and leaves the revision number at the fixture's
            // default.
            f.byteOrderWord = true;
            f.extendedSamples = 4;
            auto segy = open(dir, f, "x" + std::to_string(word) + order + ".sgy");
            ASSERT_TRUE(segy->fileOkay()) << segy->m_errorText;
            EXPECT_EQ(segy->m_samplesPerTrace, 4);
            EXPECT_EQ(segy->traceCount(), 5);
            expectEqualReads(plain, segy, "extended count over " + std::to_string(word) + order);
        }
    }

    // A revision-1 file keeps its 16-bit count whatever the revision-2 words hold.
    SegyFixture old = plainFile(5, 4);
    old.revisionMajor = 1;
    auto bytes = old.bytes();
    // The word is patched after the bytes are made, so the traces keep 4 samples and 240 + 16 =
    // 256 bytes. If the 9 were believed, a trace would take 276 bytes and the 1280 bytes of trace
    // data would not divide evenly.
    old.put32(bytes, 3200 + 68, 9);
    // Extension, first-trace and trailer words of revision 2: garbage here.
    old.put32(bytes, 3200 + 306, 1);
    // 8000 lies past the end of this file of 3600 + 5 * 256 = 4880 bytes, so a reader that
    // honoured the word could not deliver the traces.
    old.put(bytes, 3200 + 320, 8000, 8);
    old.put32(bytes, 3200 + 328, 1);
    const std::string path = (dir / "rev1.sgy").string();
    QuandorTest::writeBytes(path, bytes);
    auto rev1 = Segy::instance();
    rev1->setFileName(path);
    EXPECT_FALSE(rev1->m_revision2);
    expectEqualReads(open(dir, plainFile(5, 4), "plain.sgy"), rev1, "revision 1");
}

TEST(SegyRevision2, ByteOrderWordDecides)
{
    QuandorTest::TempDir dir;
    // The word says big-endian, but the format code is written little-endian: the word wins,
    // so the code does not parse.
    SegyFixture f = plainFile(3, 4, false);
    auto bytes = f.bytes();
    // These four bytes spell 0x01020304 with the highest byte first, the mark of a big-endian
    // file. They are copied as they stand, because the fixture would write the number in its own
    // little-endian order.
    const unsigned char big[] = {1, 2, 3, 4};
    std::memcpy(&bytes[3200 + 96], big, 4);
    const std::string path = (dir / "word.sgy").string();
    QuandorTest::writeBytes(path, bytes);
    Segy segy;
    const auto c = QuandorTest::capture([&] { segy.setFileName(path); });
    // Read in the wrong order, a small code turns into a large one: a 1 stored as the bytes 01 00
    // reads as 256.
    EXPECT_FALSE(segy.fileOkay());
    EXPECT_TRUE(c.has("Failed to correctly parse header bytes"));
}

TEST(SegyRevision2, ExtendedSampleInterval)
{
    QuandorTest::TempDir dir;
    // The word and the extended value are in microseconds, the expected interval in milliseconds:
    // 250.0 gives 0.25 and 4000 gives 4.0.
    struct Case {
        int word;
        double extended;
        float interval;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A positive, finite extended value wins over the word, even when the word is 0. Negative, NaN
    // and infinite values fall back to the word. Infinity needs its own case because it would pass
    // a plain test for being above zero.
    for (const Case& c : std::vector<Case>{{0, 250.0, 0.25f}, {4000, 125.5, 0.1255f}, {4000, -250.0, 4.0f},
                                           {4000, nan, 4.0f}, {4000, inf, 4.0f}}) {
        for (bool big : {true, false}) {
            SegyFixture f = plainFile(3, 4, big);
            f.revisionMajor = 2;
            f.intervalWord = c.word;
            f.extendedInterval = c.extended;
            auto segy = open(dir, f, "i.sgy");
            ASSERT_TRUE(segy->fileOkay()) << segy->m_errorText;
            EXPECT_FLOAT_EQ(segy->m_sampleInterval, c.interval) << c.extended << big;
        }
    }
}

TEST(SegyRevision2, FirstTraceOffset)
{
    QuandorTest::TempDir dir;
    auto plain = open(dir, plainFile(5, 10), "plain.sgy");
    SegyFixture f = plainFile(5, 10);
    f.revisionMajor = 2;
    // Without this word the traces would start at 3600. The fixture moves the data to 8000 as
    // well, leaving a gap that must not be read as traces.
    f.firstTraceOffset = 8000;
    auto moved = open(dir, f, "moved.sgy");
    EXPECT_EQ(moved->m_firstTraceByte, 8000);
    expectEqualReads(plain, moved, "first trace at 8000");

    // Beyond the file, and inside the textual headers.
    const int64_t size = static_cast<int64_t>(f.bytes().size());
    // The files built below have 3600 + 3200 + 5 * 280 = 8200 bytes, so the size of the moved
    // file, 9400, is past their end. 3000 falls in the first textual header and 3700 in the
    // extended one, which spans 3600 to 6799.
    for (uint64_t offset : {uint64_t(size), uint64_t(1) << 40, uint64_t(3000), uint64_t(3600 + 100)}) {
        SegyFixture bad = plainFile(5, 10);
        bad.revisionMajor = 2;
        bad.extendedHeaders = 1;
        auto bytes = bad.bytes();
        // The 8-byte offset is overwritten after the layout is made, so the traces stay in place
        // and the word alone is wrong.
        bad.put(bytes, 3200 + 320, offset, 8);
        const std::string path = (dir / "bad.sgy").string();
        QuandorTest::writeBytes(path, bytes);
        Segy segy;
        const auto c = QuandorTest::capture([&] { segy.setFileName(path); });
        EXPECT_FALSE(segy.fileOkay()) << offset;
        EXPECT_EQ(segy.m_errorText, "Bad first trace offset " + std::to_string(offset));
        EXPECT_TRUE(c.has("Bad first trace offset " + std::to_string(offset)));
        auto gather = Gather::instance();
        // After the refusal a read must deliver 0 traces, though the file does hold five good
        // ones.
        EXPECT_EQ(segy.sequentialEnsemble(gather, defaultMap(), true, true, 0, 5, false), 0);
    }
}

TEST(SegyRevision2, VariableTextualHeaders)
{
    QuandorTest::TempDir dir;
    auto plain = open(dir, plainFile(5, 10), "plain.sgy");
    // The end stanza must be recognised whatever its letter case.
    for (const std::string stanza : {"((SEG: EndText))", "((seg: endtext))"}) {
        SegyFixture f = plainFile(5, 10);
        f.revisionMajor = 2;
        // A count of -1 means that the number of records is not stated: the reader has to look
        // through the 3200-byte records for the end stanza. Here it is in the second, so the
        // traces start at 3600 + 6400 = 10000.
        f.extendedHeaders = -1;
        f.textRecords = {"((SEG: Text  ))", stanza};
        auto segy = open(dir, f, "var.sgy");
        EXPECT_EQ(segy->m_firstTraceByte, 3600 + 2 * 3200);
        expectEqualReads(plain, segy, "variable textual headers " + stanza);
    }

    // The stanza in ASCII.
    SegyFixture ascii = plainFile(5, 10);
    ascii.revisionMajor = 2;
    ascii.extendedHeaders = -1;
    // The record reserves 3200 bytes in the file; its start is then overwritten with the stanza in
    // plain ASCII.
    ascii.textRecords = {"PLAIN"};
    auto bytes = ascii.bytes();
    const char* stanza = "((SEG: EndText))";
    // The stanza is exactly 16 characters long, so the closing zero of the C string is not copied.
    std::memcpy(&bytes[3600], stanza, 16);
    const std::string path = (dir / "ascii.sgy").string();
    QuandorTest::writeBytes(path, bytes);
    auto segy = Segy::instance();
    segy->setFileName(path);
    EXPECT_EQ(segy->m_firstTraceByte, 3600 + 3200);
    expectEqualReads(plain, segy, "ASCII stanza");

    // No end stanza: refused as a count of -1 always was.
    SegyFixture none = plainFile(5, 10);
    none.revisionMajor = 2;
    none.extendedHeaders = -1;
    none.textRecords = {"ONE", "TWO"};
    QuandorTest::Captured c;
    auto refused = open(dir, none, "none.sgy", &c);
    EXPECT_FALSE(refused->fileOkay());
    EXPECT_EQ(refused->m_errorText, "Bad count of extended textual headers -1");
}

TEST(SegyRevision2, TrailerRecordsAreNotTraces)
{
    QuandorTest::TempDir dir;
    auto plain = open(dir, plainFile(5, 10), "plain.sgy");
    SegyFixture f = plainFile(5, 10);
    f.revisionMajor = 2;
    // The trailer adds a 3200-byte record behind the last trace, which must be taken off the file
    // size before traces are counted.
    f.trailerRecords = 1;
    auto segy = open(dir, f, "trailer.sgy");
    EXPECT_EQ(segy->traceCount(), 5);
    expectEqualReads(plain, segy, "one trailer");

    // Without the mark of revision 2 the word is not read: the trailer holds more whole traces.
    f.revisionMajor = 1;
    auto old = open(dir, f, "old.sgy");
    // A trace takes 240 + 40 = 280 bytes, so the 3200 bytes of trailer pass for 11 whole traces
    // with 120 bytes left over, and the count becomes 16.
    EXPECT_EQ(old->traceCount(), 5 + 3200 / f.bytesPerTrace());
}

TEST(SegyRevision2, UnsupportedFormatsAreNamed)
{
    QuandorTest::TempDir dir;
    for (int format : {10, 11, 12, 15, 16}) {
        for (bool big : {true, false}) {
            SegyFixture f = plainFile(3, 4, big);
            f.format = format;
            f.revisionMajor = 2;
            // Little-endian files carry the byte order word and big-endian ones do not, so the
            // format code must be read correctly with and without that word.
            f.byteOrderWord = !big; // marked either way
            QuandorTest::Captured c;
            auto segy = open(dir, f, "fmt.sgy", &c);
            EXPECT_FALSE(segy->fileOkay()) << format << big;
            // The message must name the code itself. A code read in the wrong byte order would
            // give another number or the general parse error.
            EXPECT_EQ(segy->m_errorText, "Unsupported sample format " + std::to_string(format)) << big;
            EXPECT_TRUE(c.has("Unsupported sample format " + std::to_string(format)));
        }
    }
}

TEST(SegyRevision2, LayoutWordsThatCannotHoldAreRefused)
{
    QuandorTest::TempDir dir;
    using Bytes = std::vector<unsigned char>;
    struct Case {
        std::string name;
        std::function<void(SegyFixture&)> change;    // before the bytes are made
        std::function<void(SegyFixture&, Bytes&)> patch; // words only declared, not laid out
        std::string message;
    };
    auto none = [](SegyFixture&, Bytes&) {};
    // The sample case sets traces to 0 because one trace of 4000000000 samples would need 16 GB;
    // 100 loose bytes stand behind the headers instead. That count exceeds a signed 32-bit
    // integer, so the message also shows that it did not wrap to -294967296. Five trailers would
    // need 16000 bytes in a file of 4368.
    const std::vector<Case> cases = {
        {"per-trace extension count", [](SegyFixture& f) { f.traceExtensions = 1, f.perTraceExtensions = 2; }, none,
         "Variable trace header extensions are not supported"},
        {"negative extensions", [](SegyFixture&) {}, [](SegyFixture& f, Bytes& b) { f.put32(b, 3200 + 306, -1); },
         "Bad count of trace header extensions -1"},
        {"negative trailers", [](SegyFixture&) {}, [](SegyFixture& f, Bytes& b) { f.put32(b, 3200 + 328, -2); },
         "Bad count of data trailers -2"},
        {"trailers beyond the file", [](SegyFixture&) {}, [](SegyFixture& f, Bytes& b) { f.put32(b, 3200 + 328, 5); },
         "Bad count of data trailers 5"},
        {"samples beyond the file",
         [](SegyFixture& f) { f.extendedSamples = 4000000000u, f.traces = 0, f.trailing.assign(100, 0); }, none,
         "Bad samples per trace 4000000000"},
    };
    for (const auto& c : cases) {
        SegyFixture f = plainFile(3, 4);
        f.revisionMajor = 2;
        // The order matters: change must run before the bytes are made so that the layout follows
        // it, and patch after, so that the header contradicts the layout.
        c.change(f);
        auto bytes = f.bytes();
        c.patch(f, bytes);
        const std::string path = (dir / "bad.sgy").string();
        QuandorTest::writeBytes(path, bytes);
        Segy segy;
        const auto captured = QuandorTest::capture([&] { segy.setFileName(path); });
        EXPECT_FALSE(segy.fileOkay()) << c.name;
        EXPECT_EQ(segy.m_errorText, c.message) << c.name;
        EXPECT_TRUE(captured.has(c.message)) << c.name;
    }
}

namespace {

// The public test files beside the project; empty when they are not there.
std::string referenceSegy(const std::string& name)
{
    return QuandorTest::referenceData("segy/" + name);
}

} // namespace

// Writers that keep the extension count in the first 16-bit word of 3507-3510 (the second word
// zero) are read with that count when it divides the traces exactly; one that fits neither way
// is refused, never read as a good, empty file.
TEST(SegyRevision2, SixteenBitExtensionCount)
{
    QuandorTest::TempDir dir;
    using Bytes = std::vector<unsigned char>;
    for (bool big : {true, false}) {
        const std::string order = big ? "b" : "l";
        auto plain = open(dir, plainFile(25, 50, big), "plain" + order + ".sgy");
        // In a little-endian file the 16-bit word in 3507-3508 reads the same as the 32-bit one.
        for (int count : {1, 2}) {
            // A little-endian count of 1 is stored as 01 00 00 00 and gives 1 at either width, so
            // there is nothing to tell apart.
            if (!big)
                break;
            SegyFixture f = plainFile(25, 50, big);
            f.revisionMajor = 2;
            f.traceExtensions = count;
            Bytes bytes = f.bytes();
            const size_t word = 3200 + 306;
            // The fixture has written the count as 32 bits. Clearing all four bytes first leaves
            // just the 16-bit word: a count of 1 becomes 00 01 00 00, which reads as 65536 in 32
            // bits.
            std::fill(bytes.begin() + word, bytes.begin() + word + 4, 0);
            f.put16(bytes, word, count);
            const std::string path = (dir / ("short" + order + std::to_string(count) + ".sgy")).string();
            QuandorTest::writeBytes(path, bytes);
            auto segy = Segy::instance();
            const auto captured = QuandorTest::capture([&] { segy->setFileName(path); });
            // The fallback is a note in the output and not a reported error, so both are checked:
            // no reports, and the text that names the count used.
            EXPECT_EQ(captured.reports, 0) << captured.out;
            EXPECT_EQ(segy->m_traceHeaderExtensions, count);
            EXPECT_NE(captured.out.find("read as the 16-bit count " + std::to_string(count)), std::string::npos)
                << captured.out;
            expectEqualReads(plain, segy, "16-bit count " + std::to_string(count) + " " + order);
        }

        // Three extensions in the first 16-bit word over traces laid out with one: no reading fits
        // (in a little-endian file the word read as 32 bits holds three times 65536).
        SegyFixture f = plainFile(25, 50, big);
        f.revisionMajor = 2;
        f.traceExtensions = 1;
        Bytes bytes = f.bytes();
        const size_t word = 3200 + 306;
        std::fill(bytes.begin() + word, bytes.begin() + word + 4, 0);
        // Either position makes the 32-bit value 196608. The 25 traces of 680 bytes fill 17000
        // bytes; with three extensions a trace would take 1160 bytes, which does not divide them.
        f.put16(bytes, big ? word : word + 2, 3);
        const std::string path = (dir / ("neither" + order + ".sgy")).string();
        QuandorTest::writeBytes(path, bytes);
        Segy segy;
        const auto captured = QuandorTest::capture([&] { segy.setFileName(path); });
        EXPECT_FALSE(segy.fileOkay());
        EXPECT_EQ(segy.traceCount(), 0);
        // The message quotes the 32-bit reading in both byte orders, and the size of the whole
        // file, headers included.
        const std::string message = "Bad count of trace header extensions " + std::to_string(196608)
                                    + ": a file of " + std::to_string(bytes.size()) + " bytes holds no whole trace";
        EXPECT_EQ(segy.m_errorText, message);
        EXPECT_TRUE(captured.has(message)) << captured.out;
    }
}

TEST(SegyRevision2, PublicFilesWithTraceHeaderExtensions)
{
    struct File {
        const char* name;
        int64_t traces;
        int32_t extensions;
    };
    for (const File& file : {File{"trace-header-extension1.sgy", 6, 1}, File{"rotated-small-rev2.sgy", 25, 1},
                             File{"trace-header-extensions.sgy", 2, 2}}) {
        const std::string path = referenceSegy(file.name);
        // The skip returns from the test at the first file that is not found, so the files after
        // it in the list are not checked either.
        if (path.empty())
            GTEST_SKIP() << "public SEG-Y test files not found beside the project";
        auto segy = Segy::instance();
        const auto captured = QuandorTest::capture([&] { segy->setFileName(path); });
        ASSERT_TRUE(segy->fileOkay()) << file.name << " " << segy->m_errorText;
        EXPECT_EQ(captured.reports, 0) << captured.out;
        EXPECT_EQ(segy->traceCount(), file.traces) << file.name;
        EXPECT_EQ(segy->m_traceHeaderExtensions, file.extensions) << file.name;
        // The first trace offset and the whole traces must account for the file to its last byte;
        // a wrong extension count would leave a remainder.
        EXPECT_EQ(segy->m_firstTraceByte + segy->traceCount() * segy->m_bytesPerTrace, segy->m_fileSize) << file.name;
        // Trace for trace: the samples read are the IBM words found where the layout puts them.
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, defaultMap(), true, true, 0, file.traces, false), file.traces);
        const auto bytes = QuandorTest::readBytes(path);
        for (int t = 0; t < file.traces; ++t) {
            const auto trace = gather->getTrace(t, false);
            ASSERT_TRUE(trace->m_samples);
            ASSERT_EQ(trace->m_samples->length(), static_cast<uint64_t>(segy->m_samplesPerTrace));
            for (int k = 0; k < segy->m_samplesPerTrace; ++k) {
                // The address is computed from the reader's own layout fields, while the bytes
                // come from a separate read of the file, so the samples are checked against a
                // second decoding.
                const size_t at = static_cast<size_t>(segy->m_firstTraceByte + t * segy->m_bytesPerTrace
                                                      + segy->m_traceHeaderLength + 4 * k);
                // The words are big-endian. Each byte is widened to unsigned before the shift,
                // since a byte of 128 or more shifted by 24 would not fit a signed int.
                const uint32_t w = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16
                                   | uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
                const double fraction = double(w & 0xFFFFFF) / 16777216.0;
                // An IBM float has a sign bit, a 7-bit power of 16 with an offset of 64, and a
                // 24-bit fraction. For 0xC2640000 the fraction is 0.390625 and the exponent 66 -
                // 64 = 2, so the value is -0.390625 * 256 = -100.
                const double value = ((w >> 31) ? -1.0 : 1.0) * fraction * std::pow(16.0, int((w >> 24) & 0x7F) - 64);
                // The comparison allows a few units in the last place, because the reader may
                // round the conversion to float differently from this calculation in double.
                EXPECT_FLOAT_EQ(trace->m_samples->m_data[k], static_cast<float>(value))
                    << file.name << " trace " << t << " sample " << k;
            }
        }
    }
}
