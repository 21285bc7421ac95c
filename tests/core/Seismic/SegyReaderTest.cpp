/*
 * Runs the Segy reader over files that SegyFixture builds in a temporary directory and compares
 * what comes back with independent references: segyio in a Python process, the Buffer codec, or
 * the fixture's own bytes. The usual path is to describe a file in the fixture, write it, open it
 * with setFileName, and then read traces into a Gather, raw bytes into a Buffer, or header
 * listings and ranges into Tables. sequentialEnsemble fills a gather by position in the file, and
 * populateEnsemble later re-reads the same traces by the index stored in their headers. Several
 * tests change the file or the gather between calls, so the order of steps within a test matters,
 * while the tests themselves share no files.
 */
#include "Seismic/Segy.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <streambuf>

#include <fcntl.h>
#include <sstream>
#include <unistd.h>

using namespace Velmora;
using QuandorTest::SegyFixture;

namespace {

// The reader comes back whether or not the file opened, so callers check fileOkay() themselves.
// With the default name, a second call in the same directory writes f.sgy again, so a reader from
// an earlier pass of a loop should no longer be in use by then.
std::shared_ptr<Segy> openFixture(const QuandorTest::TempDir& dir, const SegyFixture& f, const std::string& name = "f.sgy")
{
    const std::string path = (dir / name).string();
    f.write(path);
    auto segy = Segy::instance();
    segy->setFileName(path);
    return segy;
}

// Comparing patterns instead of values makes -0 differ from +0 and lets a NaN match an identical
// NaN, neither of which a float comparison would do.
uint32_t bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// One file for segyio: its path, byte order, the traces to read and, for IBM files of 32768 or more
// samples, that count (segyio 1.8 takes the binary-header sample count as a signed word and stops
// on such files; they are cut into traces here and converted by segyio's own IBM codec, and segyio
// reads their interval from a copy of the file headers and first trace header declaring 1 sample).
struct SegyioAsk {
    // Must not contain '|': the script splits each argument at that character and unpacks exactly
    // four fields.
    std::string path;
    bool little;
    // Must not be empty, since the script would then try to convert an empty string to an integer
    // and stop. Indexes count from 0.
    std::vector<int64_t> traces;
    // 0 lets segyio open the file itself; any other value is the number of 4-byte samples per
    // trace used to cut the file by hand. That second way takes the first trace to start at byte
    // 3600, so it cannot be combined with extended headers.
    int longSamples = 0;
};

// Per file: the trace count, the sample interval in milliseconds (segyio.tools.dt / 1000), then one
// line of float32 bit patterns per asked trace. One interpreter for all files keeps the test fast.
std::vector<std::vector<std::string>> segyioTraces(const std::vector<SegyioAsk>& asks)
{
    // In the cut-by-hand branch, the '.head' copy is 3840 header bytes plus one 4-byte zero
    // sample. The sample counts at offsets 3220 (binary header, 3200 + 20) and 3714 (trace header,
    // 3600 + 114) are both set to 1, so that file and count agree. Trace i begins at 3600 + i *
    // size and its samples 240 bytes later. Little-endian words are reversed first, because the
    // IBM conversion is given big-endian words. show() prints eight hex digits per sample with
    // single spaces, which ourBits must match exactly.
    const char* script =
        "import sys, numpy, segyio\n"
        "from segyio import _segyio\n"
        "segyio._segyio = _segyio\n"
        "def show(a):\n"
        "    print(' '.join('%08x' % v for v in numpy.asarray(a).astype(numpy.float32).view(numpy.uint32)))\n"
        "for ask in sys.argv[1:]:\n"
        "    path, endian, n, wanted = ask.split('|')\n"
        "    n = int(n)\n"
        "    wanted = [int(i) for i in wanted.split(',')]\n"
        "    print('FILE')\n"
        "    if n == 0:\n"
        "        with segyio.open(path, ignore_geometry=True, endian=endian) as f:\n"
        "            print(f.tracecount)\n"
        "            print(repr(segyio.tools.dt(f) / 1000))\n"
        "            for i in wanted:\n"
        "                show(f.trace[i])\n"
        "        continue\n"
        "    raw = numpy.fromfile(path, dtype=numpy.uint8)\n"
        "    size = 240 + 4 * n\n"
        "    print((raw.size - 3600) // size)\n"
        "    head = numpy.concatenate([raw[:3840], numpy.zeros(4, numpy.uint8)])\n"
        "    head[3220:3222] = head[3714:3716] = [0, 1] if endian == 'big' else [1, 0]\n"
        "    head.tofile(path + '.head')\n"
        "    with segyio.open(path + '.head', ignore_geometry=True, endian=endian) as f:\n"
        "        print(repr(segyio.tools.dt(f) / 1000))\n"
        "    for i in wanted:\n"
        "        b = raw[3600 + i * size + 240:3600 + (i + 1) * size].reshape(-1, 4)\n"
        "        if endian == 'little':\n"
        "            b = b[:, ::-1]\n"
        "        words = numpy.ascontiguousarray(b).view(numpy.uint32).ravel().copy()\n"
        "        show(segyio.tools.native(words, format=1))\n";
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    for (const auto& ask : asks) {
        std::string wanted;
        for (auto t : ask.traces)
            wanted += (wanted.empty() ? "" : ",") + std::to_string(t);
        // One argument per file; for example a big-endian file of 7 traces gives
        // "<path>|big|0|0,3,6". The order of the fields must stay as the script unpacks them.
        argv.push_back(ask.path + "|" + (ask.little ? "little" : "big") + "|" + std::to_string(ask.longSamples) + "|"
                       + wanted);
    }
    int status = -1;
    std::istringstream out(QuandorTest::runProgram(argv, &status));
    // A non-fatal check, because an ASSERT macro cannot be used in a function that returns a
    // value. After a failure the output so far is still parsed, and the caller's size checks stop
    // the test.
    EXPECT_EQ(status, 0);
    std::vector<std::vector<std::string>> files;
    // Output is grouped by the FILE marker, and anything printed before the first marker is
    // dropped. Within a group, entry 0 is the trace count, entry 1 the interval and entry 2 onward
    // the asked traces.
    for (std::string line; std::getline(out, line);) {
        if (line == "FILE")
            files.emplace_back();
        else if (!files.empty())
            files.back().push_back(line);
    }
    return files;
}

// Produces the same text as the script's show(), so whole traces compare as strings. m_data is
// indexed directly, so samples must not exceed the trace's length; the caller asserts that first.
// The longest word is a space, eight digits and the terminator, 10 of the 16 bytes.
std::string ourBits(const std::shared_ptr<Trace>& trace, int samples)
{
    std::string s;
    char word[16];
    for (int k = 0; k < samples; ++k) {
        std::snprintf(word, sizeof word, "%s%08x", k ? " " : "", bits(trace->m_samples->m_data[k]));
        s += word;
    }
    return s;
}

} // namespace

// Before any file is named, the queries must already give usable empty answers, and the error text
// must tell this state apart from a file that failed to open.
TEST(SegyReader, NewReaderIsClosedWithFileNameNotSet)
{
    Segy segy;
    EXPECT_FALSE(segy.fileOkay());
    EXPECT_EQ(segy.m_errorText, "File name not set");
    EXPECT_EQ(segy.traceCount(), 0);
    EXPECT_TRUE(segy.ebcdicStringList().empty());
}

// Walks the outcomes of setFileName in turn: length, then header parsing, then sample format, then
// the number of whole traces. The error text differs between the stages, so it is checked as well
// as the open state.
TEST(SegyReader, OpeningTable)
{
    QuandorTest::TempDir dir;
    SegyFixture base;
    // With no traces the fixture gives just the 3200-byte text header and the 400-byte binary
    // header, 3600 bytes, which is the length the first two cases sit on either side of.
    base.traces = 0;
    const auto header = base.bytes();
    ASSERT_EQ(header.size(), 3600u);

    {   // 3600 bytes: too short, closed, empty error text
        const std::string path = (dir / "short.sgy").string();
        QuandorTest::writeBytes(path, header);
        Segy segy;
        const auto c = QuandorTest::capture([&] { segy.setFileName(path); });
        EXPECT_TRUE(c.printed("Segy::setFileName ERROR " + path));
        EXPECT_TRUE(c.has("File too short"));
        EXPECT_FALSE(segy.fileOkay());
        EXPECT_EQ(segy.m_errorText, "");
    }
    {   // 3601 bytes: open with no traces
        auto bytes = header;
        // One byte past the headers is enough to open, yet holds no whole trace, so the count
        // rounds down to 0.
        bytes.push_back(0);
        const std::string path = (dir / "one.sgy").string();
        QuandorTest::writeBytes(path, bytes);
        Segy segy;
        segy.setFileName(path);
        EXPECT_TRUE(segy.fileOkay());
        EXPECT_EQ(segy.traceCount(), 0);
    }
    // Codes 0 and 10 lie just outside the range the reader accepts as a format code, so the header
    // counts as unparsed. Both byte orders are tried because the failure must not depend on which
    // one the file uses.
    for (int format : {0, 10}) {
        for (bool big : {true, false}) {
            SegyFixture f;
            f.format = format;
            f.bigEndian = big;
            Segy segy;
            const std::string path = (dir / "bad.sgy").string();
            f.write(path);
            const auto c = QuandorTest::capture([&] { segy.setFileName(path); });
            EXPECT_FALSE(segy.fileOkay()) << format << big;
            EXPECT_EQ(segy.m_errorText, "Failed to correctly parse header bytes");
            EXPECT_TRUE(c.has("Failed to correctly parse header bytes"));
        }
    }
    // These codes parse, unlike 0 and 10, but their samples cannot be read, so the message names
    // the code instead of blaming the header bytes.
    for (int format : {4, 6, 7, 9}) {
        SegyFixture f;
        f.format = format;
        // Even codes are written big-endian and odd ones little-endian, so 4 and 6 cover one order
        // and 7 and 9 the other without a second loop.
        f.bigEndian = format % 2 == 0;
        Segy segy;
        const std::string path = (dir / "unsupported.sgy").string();
        f.write(path);
        const auto c = QuandorTest::capture([&] { segy.setFileName(path); });
        EXPECT_FALSE(segy.fileOkay());
        EXPECT_EQ(segy.m_errorText, "Unsupported sample format " + std::to_string(format));
        EXPECT_TRUE(c.has(segy.m_errorText));
    }
    {   // a partial trailing trace is not counted
        SegyFixture f;
        f.traces = 5;
        // One byte short of a sixth trace, the largest remainder possible: any rounding up would
        // give 6 instead of 5.
        f.trailing.assign(static_cast<size_t>(f.bytesPerTrace() - 1), 7);
        auto segy = openFixture(dir, f);
        ASSERT_TRUE(segy->fileOkay());
        EXPECT_EQ(segy->traceCount(), 5);
        auto gather = Gather::instance();
        EXPECT_EQ(segy->sequentialEnsemble(gather, nullptr, true, false, 0, 100, false), 5);
    }
}

TEST(SegyReader, BinaryHeaderListingAndInterval)
{
    QuandorTest::TempDir dir;
    for (bool big : {true, false}) {
        SegyFixture f;
        f.bigEndian = big;
        // 40000 does not fit a signed 16-bit word. The reader must take it as unsigned, 40000 /
        // 1000 = 40 ms, while the header listing shows the signed reading, 40000 - 65536 = -25536.
        f.intervalWord = 40000;
        auto segy = openFixture(dir, f);
        ASSERT_TRUE(segy->fileOkay());
        EXPECT_EQ(segy->m_swap, big);
        EXPECT_FLOAT_EQ(segy->m_sampleInterval, 40.0f);
        EXPECT_EQ(segy->m_samplesPerTrace, 4);
        EXPECT_EQ(segy->m_formatCode, 1);
        EXPECT_EQ(segy->m_units, 1);
        auto& table = *segy->m_headerTable;
        EXPECT_EQ(table.name(), "Header");
        ASSERT_EQ(table.row_count(), 9u);
        // Positions count from 1 within the binary header, so the interval at offset 16 is listed
        // as byte 17, the samples per trace as 21 and the format code as 25. They are compared as
        // strings because the Byte column is text.
        const std::vector<std::string> bytes{"1", "5", "9", "13", "17", "21", "25", "29", "55"};
        const std::vector<std::string> values{"17", "2", "0", "24", "-25536", "4", "1", "1", "1"};
        const auto byteColumn = static_cast<size_t>(table.column_indexIfValid("Byte", -1));
        const auto valueColumn = static_cast<size_t>(table.column_indexIfValid("Value", -1));
        const auto descriptionColumn = static_cast<size_t>(table.column_indexIfValid("Description", -1));
        for (size_t r = 0; r < 9; ++r) {
            EXPECT_EQ(table.getString(r, byteColumn), bytes[r]);
            EXPECT_EQ(table.getString(r, valueColumn), values[r]);
        }
        EXPECT_EQ(table.getString(4, descriptionColumn), "Sample interval (micro)");
        EXPECT_EQ(table.column_datatype(byteColumn), DataType::Text);
    }
}

// Every sample of the first, a middle and the last trace equals what segyio reads, bit for bit.
TEST(SegyReader, SamplesAgreeWithSegyio)
{
    QuandorTest::TempDir dir;
    struct Case {
        int format;
        int samples;
        int extended;
    };
    std::vector<Case> cases;
    for (int format : {1, 2, 3, 5, 8})
        cases.push_back({format, 13, 0});
    // 40000 samples exceed 32767, so a reader taking the count as signed would fail here. This is
    // the case that needs longSamples.
    cases.push_back({1, 40000, 0});
    // Two extended text headers push the first trace to 3600 + 2 * 3200 = 10000, in an IBM and in
    // an IEEE file.
    cases.push_back({1, 11, 2});
    cases.push_back({5, 11, 2});
    struct Opened {
        std::string name;
        std::shared_ptr<Segy> segy;
        int traces;
        int samples;
        std::vector<int64_t> wanted;
    };
    // opened and asks grow together, one entry per file, so a reference group can be matched to
    // its reader by position. A push to one without the other would shift every later comparison.
    std::vector<Opened> opened;
    std::vector<SegyioAsk> asks;
    for (const auto& c : cases) {
        for (bool big : {true, false}) {
            SegyFixture f;
            f.format = c.format;
            f.bigEndian = big;
            f.samplesWord = c.samples;
            f.extendedHeaders = c.extended;
            // The 40000-sample files get 3 traces instead of 7, which is still enough for distinct
            // first, middle and last traces.
            f.traces = c.samples > 1000 ? 3 : 7;
            // Intervals of several sizes, each exact in binary; segyio takes the word as signed.
            f.intervalWord = 250 * (1 + static_cast<int>(opened.size() % 9));
            // Signed values of several magnitudes; IBM words take them truncated.
            f.sample = [&](int t, int k) {
                // The remainder is 0 to 200, so v runs from -37 to 37 in steps of 0.37. Mixing 131
                // * t with 17 * k makes a wrong trace or a shifted sample show up as a mismatch.
                const double v = ((t * 131 + k * 17) % 201 - 100) * 0.37;
                // Format 8 stores signed bytes, and v * 3 stays within 111 either way, so it fits.
                // The other formats are scaled by 1, 11, 21, 31 or 41, reaching at most 1517,
                // which fits a 16-bit integer too.
                return c.format == 8 ? std::fmod(v * 3, 120.0) : v * (1 + (k % 5) * 10);
            };
            // The name holds everything that varies, as in "s5_11_2l" for format 5, 11 samples, 2
            // extended headers, little-endian. The names must differ because the files are all
            // kept until segyio has read them.
            const std::string name = "s" + std::to_string(c.format) + "_" + std::to_string(c.samples) + "_"
                                     + std::to_string(c.extended) + (big ? "b" : "l");
            auto segy = openFixture(dir, f, name + ".sgy");
            ASSERT_TRUE(segy->fileOkay()) << name;
            EXPECT_EQ(segy->m_firstTraceByte, 3600 + 3200 * c.extended);
            EXPECT_FLOAT_EQ(segy->m_sampleInterval, f.intervalWord / 1000.0f);
            EXPECT_EQ(segy->traceCount(), f.traces);
            // With 7 traces this is 0, 3 and 6; with 3 traces it is 0, 1 and 2.
            const std::vector<int64_t> wanted{0, f.traces / 2, f.traces - 1};
            opened.push_back({name, segy, f.traces, c.samples, wanted});
            // The limit is 32768 because segyio reads the sample count as signed; shorter files go
            // through its normal open.
            asks.push_back({(dir / (name + ".sgy")).string(), !big, wanted, c.samples >= 32768 ? c.samples : 0});
        }
    }
    // Runs after the loop, when the files exist, so that one Python process serves them all.
    const auto reference = segyioTraces(asks);
    ASSERT_EQ(reference.size(), opened.size());
    for (size_t r = 0; r < opened.size(); ++r) {
        const auto& o = opened[r];
        // Trace count, interval and three traces. This must be fatal, since the lines below index
        // into the group.
        ASSERT_EQ(reference[r].size(), 5u) << o.name;
        EXPECT_EQ(reference[r][0], std::to_string(o.traces)) << o.name;
        // Exact equality is fair here: the interval words are 250 to 2250 in steps of 250, so in
        // milliseconds they are multiples of 0.25, which a float holds exactly.
        EXPECT_EQ(o.segy->m_sampleInterval, std::stof(reference[r][1])) << o.name;
        auto gather = Gather::instance();
        ASSERT_EQ(o.segy->sequentialEnsemble(gather, nullptr, true, false, 0, o.traces, false), o.traces);
        for (size_t i = 0; i < o.wanted.size(); ++i) {
            // The run started at trace 0 and took the whole file, so a position in the gather is
            // also an index in the file.
            auto trace = gather->getTrace(static_cast<int>(o.wanted[i]), false);
            ASSERT_EQ(trace->m_samples->length(), static_cast<uint64_t>(o.samples));
            EXPECT_EQ(ourBits(trace, o.samples), reference[r][i + 2]) << o.name << " trace " << o.wanted[i];
        }
    }
}

TEST(SegyReader, ExtendedHeaderCountThatDoesNotFitClosesTheReader)
{
    QuandorTest::TempDir dir;
    // -1 is no usable count, and 5 would put the first trace at 3600 + 5 * 3200 = 19600, far
    // beyond the end of this small two-trace file.
    for (int n : {-1, 5}) {
        SegyFixture f;
        f.extendedHeaders = 0;
        f.traces = 2;
        auto bytes = f.bytes();
        // The count is patched into the finished bytes, at offset 304 of the binary header.
        // Setting it in the fixture instead would not give a count that disagrees with the file's
        // length.
        f.put16(bytes, 3200 + 304, n);
        const std::string path = (dir / "ext.sgy").string();
        QuandorTest::writeBytes(path, bytes);
        Segy segy;
        QuandorTest::capture([&] { segy.setFileName(path); });
        EXPECT_FALSE(segy.fileOkay()) << n;
        // Just the presence of a message is required, so its wording may change without touching
        // this test.
        EXPECT_FALSE(segy.m_errorText.empty());
    }
}

// In the sequentialEnsemble calls, the first flag after the map asks for samples and the second
// for mapped headers; the first trace and the count follow. The same gather serves every call
// within a pass, so each result also shows that the run before it left nothing behind.
TEST(SegyReader, RunsOfTraces)
{
    QuandorTest::TempDir dir;
    for (bool big : {true, false}) {
        SegyFixture f;
        f.bigEndian = big;
        f.traces = 10;
        // The value identifies the trace it came from: 500 plus the file index, at offset 8
        // counted from 0, the same offset the map entry uses.
        f.header = [&f](int t, std::vector<unsigned char>& h) { f.put32(h, 8, 500 + t); };
        auto segy = openFixture(dir, f);
        ASSERT_TRUE(segy->fileOkay());
        auto gather = Gather::instance();

        // without a map only the two run headers exist
        ASSERT_EQ(segy->sequentialEnsemble(gather, nullptr, true, true, -3, 4, false), 4);
        // The run above asked for first trace -3 and count 4. The start is raised to 0 and the
        // count is not reduced for it, so the indexes are 0 to 3.
        EXPECT_EQ(gather->m_dictionary->m_list.size(), 2u);
        // The slots are looked up once and used for the later runs too, so a run that binds more
        // headers must leave these two where they are.
        const int32_t number = gather->m_dictionary->index_if_exists(WG::Trace, WG::TraceNumber);
        const int32_t index = gather->m_dictionary->index_if_exists(WG::Trace, WG::IndexInFile);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(gather->getTrace(i, false)->getHeader_Int32(number), i + 1);
            EXPECT_EQ(gather->getTrace(i, false)->getHeader_Int32(index), i);
        }

        // a count beyond the end is cut; TraceNumber restarts at 1
        auto map = SegyDictionary::instance();
        map->add("Shot", "PointIndex", 8, DataType::Int32, DataType::Int32, 0, 0);
        // Ten traces from index 7 leave 7, 8 and 9, so the 100 asked for becomes 3. IndexInFile
        // keeps the position in the file while TraceNumber counts within the run.
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 7, 100, false), 3);
        const int32_t field = gather->m_dictionary->index_if_exists(WG::Shot, WG::PointIndex);
        ASSERT_GE(field, 0);
        for (int i = 0; i < 3; ++i) {
            auto trace = gather->getTrace(i, false);
            EXPECT_EQ(trace->getHeader_Int32(number), i + 1);
            EXPECT_EQ(trace->getHeader_Int32(index), 7 + i);
            EXPECT_EQ(trace->getHeader_Int32(field), 507 + i);
            EXPECT_FLOAT_EQ(trace->m_samples->get(uint64_t(1)), static_cast<float>(f.sample(7 + i, 1)));
            EXPECT_FLOAT_EQ(trace->m_sampleInterval, 4.0f);
        }
        // headers not mapped when asked so
        segy->sequentialEnsemble(gather, map, true, false, 0, 2, false);
        // The same trace position held 507 after the previous run. Reading 0 shows that headers
        // are cleared when not mapped, not merely left unread.
        EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(field), 0);

        // first at or past the end: no traces
        EXPECT_EQ(segy->sequentialEnsemble(gather, map, true, true, 10, 5, false), 0);
        // The gather held two traces a moment ago; an empty run must empty it as well as return 0.
        EXPECT_EQ(gather->traceCount(), 0);
        EXPECT_EQ(segy->sequentialEnsemble(nullptr, map, true, true, 0, 5, false), 0);

        // refill: re-read by IndexInFile, skipping indexes outside the file
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 2, 3, false), 3);
        // 99 and -1 are marks that the file does not contain, so what survives below was not
        // re-read.
        for (int i = 0; i < 3; ++i) {
            gather->getTrace(i, false)->m_samples->clear(99.0f);
            gather->getTrace(i, false)->putHeader_Int32(field, -1);
        }
        // With ten traces, 10 is the first index past the end, -1 lies before the start and 9 is
        // the last valid one, so both edges are tested on either side.
        gather->getTrace(1, false)->putHeader_Int32(index, 10);
        gather->getTrace(2, false)->putHeader_Int32(index, -1);
        gather->getTrace(0, false)->putHeader_Int32(index, 9);
        // The refill goes by the index in each header, not by the trace's place in the gather:
        // position 0 was read from trace 2 and must now hold trace 9.
        segy->populateEnsemble(gather, map);
        EXPECT_FLOAT_EQ(gather->getTrace(0, false)->m_samples->get(uint64_t(2)), static_cast<float>(f.sample(9, 2)));
        EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(field), 509);
        EXPECT_FLOAT_EQ(gather->getTrace(1, false)->m_samples->get(uint64_t(2)), 99.0f);
        EXPECT_EQ(gather->getTrace(2, false)->getHeader_Int32(field), -1);
    }
}

TEST(SegyReader, SparesAreReusedWithoutStaleState)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.traces = 6;
    auto segy = openFixture(dir, f);
    auto gather = Gather::instance();
    ASSERT_EQ(segy->sequentialEnsemble(gather, nullptr, true, false, 0, 6, false), 6);
    // Holding the pointer lets the test prove below that the very same object is reused, and look
    // at its state directly.
    auto held = gather->getTrace(0, false);
    // From here to the header write, each kind of state a trace carries is given a value that is
    // not its default, so anything left uncleared by the reuse is visible.
    held->m_timeShift = 3.0f;
    held->m_polarity = -1;
    held->flag_put("Killed", true);
    // Written by number and not through a dictionary lookup, so clearing just the named run
    // headers would not remove it.
    held->putHeader_Double(40, 12.5);
    // A shorter run without samples: two of the six traces are in use, and the other four stay in
    // m_traceList as spares.
    ASSERT_EQ(segy->sequentialEnsemble(gather, nullptr, false, false, 3, 2, false), 2);
    EXPECT_EQ(gather->m_traceList.size(), 6u); // no new traces made
    EXPECT_EQ(gather->getTrace(0, false).get(), held.get());
    EXPECT_EQ(held->m_timeShift, 0.0f);
    EXPECT_EQ(held->m_polarity, 1);
    EXPECT_FALSE(held->flag_get("Killed", false));
    EXPECT_EQ(held->getHeader_Double(40), 0.0);
    EXPECT_EQ(held->m_samples->get(uint64_t(0)), 0.0f); // samples not read: zeros, not trace 0's
}

TEST(SegyReader, HeaderOnlyFiles)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    // With no samples a trace is its 240-byte header alone, so the trace size must not become 0,
    // which the trace count would be divided by.
    f.samplesWord = 0;
    f.traces = 4;
    f.header = [&f](int t, std::vector<unsigned char>& h) { f.put32(h, 8, 70 + t); };
    auto segy = openFixture(dir, f);
    ASSERT_TRUE(segy->fileOkay());
    EXPECT_EQ(segy->m_bytesPerTrace, 240);
    EXPECT_EQ(segy->traceCount(), 4);
    auto map = SegyDictionary::instance();
    map->add("Shot", "PointIndex", 8, DataType::Int32, DataType::Int32, 0, 0);
    auto gather = Gather::instance();
    ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 0, 10, false), 4);
    const int32_t field = gather->m_dictionary->index_if_exists(WG::Shot, WG::PointIndex);
    EXPECT_EQ(gather->getTrace(3, false)->getHeader_Int32(field), 73);
    // refill stops after binding: a new map entry gets its slot, nothing is read
    gather->getTrace(0, false)->putHeader_Int32(field, -5);
    // Added after the run, so the gather's dictionary has no slot for it yet. The refill must bind
    // it first even though it then reads nothing.
    map->add("Trace", "Counter", 0, DataType::Int32, DataType::Int32, 0, 0);
    segy->populateEnsemble(gather, map);
    EXPECT_TRUE(gather->m_dictionary->exists(WG::Trace, WG::Counter));
    // -5 was written by the test. Getting 73 - 3 = 70 back would mean that the header had been
    // read again.
    EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(field), -5);
}

TEST(SegyReader, SamplesPerTraceAboveSignedRange)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    // Format 3 has 2-byte samples, so the trace size follows a different path from the 4-byte
    // formats when the count is above 32767.
    f.format = 3;
    f.samplesWord = 40000;
    f.traces = 2;
    auto segy = openFixture(dir, f);
    ASSERT_TRUE(segy->fileOkay());
    EXPECT_EQ(segy->m_samplesPerTrace, 40000);
    EXPECT_EQ(segy->traceCount(), 2);
    const auto& table = *segy->m_headerTable;
    // Row 5 is the samples word: 40000 - 65536 = -25536. The listing and m_samplesPerTrace
    // therefore disagree on purpose.
    EXPECT_EQ(const_cast<Table&>(table).getString(5, 2), "-25536"); // the listing keeps the raw word
}

TEST(SegyReader, TracesBeyondFourGiB)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.samplesWord = 1000;
    f.traces = 0;
    const std::string path = (dir / "big.sgy").string();
    const int64_t bpt = f.bytesPerTrace();
    // A trace is 240 + 4 * 1000 = 4240 bytes, which gives 1012983 traces. The last one, index
    // 1012982, starts 79984 bytes past 4 GiB, so an offset kept in 32 bits would wrap round to a
    // place near the start of the file.
    const int64_t traces = ((int64_t(1) << 32) + 20 * bpt) / bpt;
    const int64_t last = traces - 1;
    ASSERT_GT(3600 + last * bpt, int64_t(1) << 32);
    {
        // Taken while the fixture still describes an empty file. Just the headers and one trace
        // are written; the rest is a hole that reads as zeros, so no 4 GiB have to be built in
        // memory or written.
        const auto head = f.fileHeaders();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        // Extends the file to its full length, which the reader derives its trace count from.
        ASSERT_EQ(::ftruncate(fd, 3600 + traces * bpt), 0);
        f.header = [&f](int, std::vector<unsigned char>& h) { f.put32(h, 8, 4242); };
        f.sample = [](int, int k) { return k * 0.5 - 7; };
        // The two generators ignore the trace number, so trace 0 of the fixture can stand as the
        // last trace of the file and be compared again at the end.
        const auto trace = f.traceBytes(0);
        ASSERT_EQ(::pwrite(fd, trace.data(), trace.size(), 3600 + last * bpt), static_cast<ssize_t>(trace.size()));
        ::close(fd);
    }
    Segy segy;
    segy.setFileName(path);
    ASSERT_TRUE(segy.fileOkay());
    EXPECT_EQ(segy.traceCount(), traces);
    auto map = SegyDictionary::instance();
    map->add("Shot", "PointIndex", 8, DataType::Int32, DataType::Int32, 0, 0);
    auto gather = Gather::instance();
    // Asking for 5 at the last index gives 1. A wrapped offset would land in the zero-filled part
    // and give header 0 instead of 4242.
    ASSERT_EQ(segy.sequentialEnsemble(gather, map, true, true, last, 5, false), 1);
    const int32_t field = gather->m_dictionary->index_if_exists(WG::Shot, WG::PointIndex);
    EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(field), 4242);
    // Sample 999 is 499.5 - 7 = 492.5, which both IBM and IEEE single precision hold exactly, so
    // plain equality is enough.
    EXPECT_EQ(gather->getTrace(0, false)->m_samples->get(uint64_t(999)), 999 * 0.5f - 7);
    EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int64(gather->m_dictionary->index_if_exists(WG::Trace, WG::IndexInFile)), last);

    // Samples and header are wiped first, so the values checked after the refill can come from
    // nowhere but the file.
    gather->getTrace(0, false)->m_samples->clear(0.0f);
    gather->getTrace(0, false)->putHeader_Int32(field, 0);
    segy.populateEnsemble(gather, map);
    EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int32(field), 4242);
    EXPECT_EQ(gather->getTrace(0, false)->m_samples->get(uint64_t(3)), 3 * 0.5f - 7);

    // Starts at 4 bytes; fillBuffer has to enlarge it to hold the trace, since bpt bytes are
    // compared below.
    auto buffer = Buffer::instance(4);
    ASSERT_EQ(segy.fillBuffer(buffer, static_cast<int>(last), 3), 1);
    EXPECT_EQ(std::vector<unsigned char>(buffer->m_array, buffer->m_array + bpt), f.traceBytes(0));
}

TEST(SegyReader, RawTraceHeaderTables)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.traces = 3;
    f.header = [&f](int t, std::vector<unsigned char>& h) {
        // Offset 72 appears as row 72, because the tables have a row for each byte offset, and
        // adds 1000 per trace so that swapped columns are noticed.
        f.put32(h, 72, 1000 * (t + 1));
        // 238 is the last offset at which a 2-byte word still fits in the 240-byte header.
        f.put16(h, 238, -t);
    };
    auto segy = openFixture(dir, f);
    // The rows are the offsets at which a word fits: 240 - 2 + 1 = 239 for two bytes and 240 - 4 +
    // 1 = 237 for four. The 8-byte kinds are not offered and give a table with neither rows nor
    // columns.
    const std::vector<std::pair<int, uint64_t>> kinds{{DataType::Int16, 239},     {DataType::Int32, 237}, {DataType::FloatIEEE, 237},
                                                       {DataType::FloatIBM, 237}, {DataType::Int64, 0},   {DataType::Float64, 0}};
    for (const auto& [kind, rows] : kinds) {
        auto table = segy->rawTraceHeaders(0, 5, kind);
        EXPECT_EQ(table->name(), "Trace");
        EXPECT_EQ(table->row_count(), rows) << kind;
        if (rows == 0) {
            EXPECT_EQ(table->column_count(), 0u);
            continue;
        }
        // Five traces were asked for and the file has three, so the listing has three trace
        // columns after the labels.
        ASSERT_EQ(table->column_count(), 4u) << kind; // Bytes and traces 1..3
        EXPECT_EQ(table->column_name(1), "1");
        EXPECT_EQ(table->column_name(3), "3");
        EXPECT_EQ(table->getString(0, 0), kind == 2 ? "1-2" : "1-4");
        EXPECT_EQ(table->column_datatype(size_t(1)), kind <= 2 ? 1 : 4);
    }
    // Trace arguments count from 0 and column names from 1, so starting at 1 gives columns "2" and
    // "3".
    auto ints = segy->rawTraceHeaders(1, 2, DataType::Int32);
    EXPECT_EQ(ints->column_name(1), "2");
    EXPECT_EQ(ints->getInt32(72, 1), 2000);
    EXPECT_EQ(ints->getInt32(72, 2), 3000);
    auto shorts = segy->rawTraceHeaders(0, 3, DataType::Int16);
    EXPECT_EQ(shorts->getInt32(238, 3), -2);
    EXPECT_EQ(shorts->getString(238, 0), "239-240");

    Segy closed;
    EXPECT_EQ(closed.rawTraceHeaders(0, 3, DataType::Int32)->row_count(), 0u);

    // A range far beyond the file lists the file's traces and reads no more than they take, as
    // this process's read calls and bytes show.
    // Read in one call, whose own count and bytes are then taken off as measured.
    const auto readsSoFar = [] {
        // Zero-filled, and the read below leaves the last byte alone, so at most 1023 bytes are
        // taken in a single call. More than one call would make the cost of measuring uncertain.
        char text[1024] = {};
        const int fd = open("/proc/self/io", O_RDONLY);
        const ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
        if (fd >= 0)
            close(fd);
        std::istringstream io(std::string(text, got > 0 ? static_cast<size_t>(got) : 0));
        std::string key;
        int64_t value = 0;
        // -1 stays when the counters cannot be read, and the loop below then fails on its first
        // assertion instead of comparing meaningless numbers.
        std::pair<int64_t, int64_t> callsBytes{-1, -1};
        while (io >> key >> value) {
            if (key == "syscr:")
                callsBytes.first = value;
            else if (key == "rchar:")
                callsBytes.second = value;
        }
        return callsBytes;
    };
    // Two measurements with nothing between them: their difference is what one measurement itself
    // adds to the counters, and it is subtracted from each result below.
    const auto idle0 = readsSoFar();
    const auto idle1 = readsSoFar();
    const int64_t ownCalls = idle1.first - idle0.first;
    const int64_t ownBytes = idle1.second - idle0.second + 16; // a few more digits at most
    const int64_t fileBytes = static_cast<int64_t>(std::filesystem::file_size(dir / "f.sgy"));
    const int maxInt = std::numeric_limits<int>::max();
    struct Range {
        int first;
        int count;
        size_t columns;
        // Three traces with two reads each make 6. It is 0 for a range that starts beyond the
        // file, where no read is justified.
        int64_t maxReads; // a read and an end-of-file read per trace, at most
    };
    // The million first: a reader that walks the whole range fails here instead of running on.
    const Range ranges[] = {{0, 1000000, 4, 6}, {-5, maxInt, 4, 6}, {maxInt, maxInt, 1, 0}};
    // With -5 and the largest int, the listing still starts at trace 1 and has all three columns.
    // With the largest int twice, first plus count does not fit an int, so the range has to be cut
    // without forming that sum in 32 bits; just the label column is left.
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.first) + " " + std::to_string(r.count));
        const auto before = readsSoFar();
        ASSERT_GE(before.first, 0);
        const auto table = segy->rawTraceHeaders(r.first, r.count, DataType::Int32);
        const auto after = readsSoFar();
        EXPECT_EQ(table->column_count(), r.columns);
        // Fatal, so that a reader walking too far stops the test at the first range and does not
        // go on to the one with the largest count.
        ASSERT_LE(after.first - before.first - ownCalls, r.maxReads);
        EXPECT_LE(after.second - before.second - ownBytes, r.maxReads * fileBytes);
    }
}

// Traces cut off after the reader opened: one report per listing, not one per short trace.
TEST(SegyReader, RawTraceHeadersReportShortReadsOnce)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.traces = 5;
    f.header = [&f](int t, std::vector<unsigned char>& h) { f.put32(h, 72, 1000 * (t + 1)); };
    auto segy = openFixture(dir, f);
    // The count is fixed at opening. The reader still believes in 5 traces after the truncation
    // below, which is what makes it run into short reads.
    ASSERT_EQ(segy->traceCount(), 5);
    // Trace 1 keeps 100 bytes of its header; traces 2 to 4 are gone.
    ASSERT_EQ(::truncate((dir / "f.sgy").c_str(), static_cast<off_t>(f.firstTrace() + f.bytesPerTrace() + 100)), 0);
    std::shared_ptr<Table> table;
    const auto c = QuandorTest::capture([&] { table = segy->rawTraceHeaders(0, 5, DataType::Int32); });
    // Four of the five headers cannot be read in full, yet a single report is expected; the
    // listing keeps the one trace that came before the cut.
    EXPECT_EQ(c.reports, 1);
    EXPECT_EQ(c.count("Failed to read bytes"), 1);
    ASSERT_EQ(table->column_count(), 2u); // Bytes and trace 1
    EXPECT_EQ(table->column_name(1), "1");
    EXPECT_EQ(table->getInt32(72, 1), 1000);
}

TEST(SegyReader, RangeTables)
{
    QuandorTest::TempDir dir;
    // Both byte orders: the IBM words of a little-endian file are little-endian too.
    for (bool big : {true, false}) {
        SegyFixture f;
        f.bigEndian = big;
        f.traces = 3;
        // Lowest, highest and middle value in that order, so neither the first nor the last trace
        // holds the maximum. Both extremes lie outside the 16-bit range.
        const int32_t words[] = {-70000, 123456, 5};
        f.header = [&](int t, std::vector<unsigned char>& h) {
            f.put32(h, 20, words[t]);
            // Gives -300, 100 and 500 for the three traces.
            f.put16(h, 100, static_cast<int16_t>(-300 + 400 * t));
            // Gives 0, -2.5 and 1.5, which IBM format holds exactly, so the ranges can be compared
            // as doubles without tolerance.
            f.put(h, 200, QuandorTest::SegyFixture::ibm(t == 1 ? -2.5 : 0.75 * t), 4);
        };
        auto segy = openFixture(dir, f);
        // A count of 0 scans nothing but must still create the four tables with their labels and
        // zero ranges, so they can be used before a scan.
        segy->rangetable_create(0);
        const std::vector<std::pair<std::shared_ptr<Table>, uint64_t>> tables{
            {segy->m_rangeInt16, 239}, {segy->m_rangeInt32, 237}, {segy->m_rangeFloatIBM, 237}, {segy->m_rangeFloatIEEE, 237}};
        for (const auto& [table, rows] : tables) {
            ASSERT_TRUE(table);
            EXPECT_EQ(table->row_count(), rows);
            EXPECT_EQ(table->getString(rows - 1, 0), rows == 239 ? "239-240" : "237-240");
            EXPECT_EQ(table->getInt32(5, 1), 0);
        }
        EXPECT_EQ(segy->m_rangeInt16->name(), "RangeTable_Int16");
        EXPECT_EQ(segy->m_rangeFloatIEEE->name(), "RangeTable_FloatIEEE");

        // The 100 asked for is cut to the file's 3 before the progress line is printed. In the
        // checks below, column 1 is the lowest value and column 2 the highest.
        const auto c = QuandorTest::capture([&] { segy->rangetable_create(100); });
        EXPECT_TRUE(c.printed("Segy::rangetable_create 0 of 3"));
        EXPECT_EQ(segy->m_rangeInt32->getInt32(20, 1), -70000);
        EXPECT_EQ(segy->m_rangeInt32->getInt32(20, 2), 123456);
        EXPECT_EQ(segy->m_rangeInt16->getInt32(100, 1), -300);
        EXPECT_EQ(segy->m_rangeInt16->getInt32(100, 2), 500);
        EXPECT_DOUBLE_EQ(segy->m_rangeFloatIBM->getDouble(200, 1), -2.5);
        EXPECT_DOUBLE_EQ(segy->m_rangeFloatIBM->getDouble(200, 2), 1.5);
        EXPECT_EQ(segy->m_rangeInt32->column_datatype(size_t(1)), DataType::Int32);
        EXPECT_EQ(segy->m_rangeFloatIBM->column_datatype(size_t(1)), DataType::Float64);
    }
}

namespace {

// The range tables as a word-by-word reading of the headers gives them: each trace header read
// through a Buffer of the file's byte order, every reading widened in double or int32.
struct RangeReference {
    // The index is the byte offset in the trace header, the same as the row in the tables: 239
    // offsets for 2-byte words and 237 for 4-byte words.
    std::vector<int32_t> lo16 = std::vector<int32_t>(239), hi16 = std::vector<int32_t>(239);
    std::vector<int32_t> lo32 = std::vector<int32_t>(237), hi32 = std::vector<int32_t>(237);
    std::vector<double> loIBM = std::vector<double>(237), hiIBM = std::vector<double>(237);
    std::vector<double> loIEEE = std::vector<double>(237), hiIEEE = std::vector<double>(237);
    // False until the first header is in; until then the zeros in the vectors are placeholders,
    // not readings.
    bool any = false;

    // The argument order of min and max decides the special cases: if v is a NaN, or a zero of the
    // other sign, the old value stays, and a NaN taken from the first header is never replaced.
    // The comparison is bit for bit, so the scan has to settle these cases in the same way.
    template <class T> void widen(T& lo, T& hi, T v)
    {
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
    }

    void add(const unsigned char* bytes, bool big)
    {
        auto header = Buffer::instance(240);
        header->m_swap = big;
        std::memcpy(header->m_array, bytes, 240);
        // Every offset is read, aligned or not, since the range tables list overlapping words.
        for (size_t p = 0; p < 237; ++p) {
            uint32_t little;
            std::memcpy(&little, bytes + p, 4);
            // A little-endian word can be loaded as it stands and handed to floatFromIBM, while a
            // big-endian one goes through the Buffer, which puts its bytes in order.
            const float ibm = big ? header->getFloatIBM(p) : Buffer::floatFromIBM(little);
            widen(loIEEE[p], hiIEEE[p], static_cast<double>(header->getFloatIEEE(p)));
            widen(loIBM[p], hiIBM[p], static_cast<double>(ibm));
            widen(lo32[p], hi32[p], header->getInt32(p));
        }
        for (size_t p = 0; p < 239; ++p)
            widen(lo16[p], hi16[p], static_cast<int32_t>(header->getInt16(p)));
        // Set after both loops, so each word of the first header replaces its placeholder. Set any
        // earlier, the remaining words would be widened from 0, and a field that is always
        // positive would show a minimum of 0.
        any = true;
    }

    // Where the tables differ from the reference (doubles compared bit for bit), or "".
    std::string differences(const Segy& segy) const
    {
        std::ostringstream out;
        // Bit patterns, so that a NaN agrees with the same NaN and a -0 in place of +0 is
        // reported.
        const auto bitsOf = [](double v) {
            uint64_t b;
            std::memcpy(&b, &v, 8);
            return b;
        };
        for (size_t p = 0; p < 239; ++p)
            if (segy.m_rangeInt16->getInt32(p, 1) != lo16[p] || segy.m_rangeInt16->getInt32(p, 2) != hi16[p])
                out << "int16 at " << p << "; ";
        for (size_t p = 0; p < 237; ++p) {
            if (segy.m_rangeInt32->getInt32(p, 1) != lo32[p] || segy.m_rangeInt32->getInt32(p, 2) != hi32[p])
                out << "int32 at " << p << "; ";
            if (bitsOf(segy.m_rangeFloatIBM->getDouble(p, 1)) != bitsOf(loIBM[p])
                || bitsOf(segy.m_rangeFloatIBM->getDouble(p, 2)) != bitsOf(hiIBM[p]))
                out << "IBM at " << p << "; ";
            if (bitsOf(segy.m_rangeFloatIEEE->getDouble(p, 1)) != bitsOf(loIEEE[p])
                || bitsOf(segy.m_rangeFloatIEEE->getDouble(p, 2)) != bitsOf(hiIEEE[p]))
                out << "IEEE at " << p << "; ";
        }
        return out.str();
    }
};

// Headers of random bytes, with words planted that the readings treat apart: IBM zero with the
// sign bit, the largest and smallest IBM magnitudes, IEEE NaN, infinity and -0. The random bytes
// stay below 0x60 but for the sign bit, so that no word they make is an IBM overflow or an IEEE
// NaN: the extremes over many traces stay particular finite values, which a wrong reading moves.
void randomHeaders(SegyFixture& f, unsigned seed)
{
    // The function kept in f refers back to f, so the fixture must not be copied and outlived by
    // its copy; a copy would still write through the original.
    f.header = [&f, seed](int t, std::vector<unsigned char>& h) {
        // Seeded from the seed and the trace number alone, so a trace gets the same bytes each
        // time it is generated. The test builds the bytes once for the reference and again for the
        // file, and the two must agree.
        std::mt19937 random(seed * 100003u + static_cast<unsigned>(t));
        for (size_t i = 0; i < 240; ++i) {
            // 0 to 95 stay as they are, 0x00 to 0x5F; 96 to 191 move up by 32 to 0x80 to 0xDF. For
            // example 100 becomes 132, or 0x84, which is 0x04 with the sign bit set.
            const unsigned byte = random() % 192;
            h[i] = static_cast<unsigned char>(byte < 96 ? byte : byte + 32);
        }
        const uint32_t planted[] = {0x80000000u, 0x7FFFFFFFu, 0x00000001u, 0x80000001u, 0x7FC00001u,
                                    0x7F800000u, 0xFF800000u, 0x3B000000u, 0x00FFFFFFu, 0x21100000u};
        // Offsets run from 0 to 232, so four bytes always fit. 233 and the ten planted words have
        // no common factor, so the pairing of word and offset repeats only after 2330 traces.
        const size_t at = static_cast<size_t>(t) % 233;
        f.put(h, at, planted[static_cast<size_t>(t) % std::size(planted)], 4);
    };
}

} // namespace

// The scan reads short traces whole in blocks and long ones header by header; either way, in
// both byte orders, over a trace count that is no multiple of a block, and from a file cut short
// after it was opened, its tables are the word-by-word reading of the headers it could read.
TEST(SegyReader, RangeTablesAreTheWordByWordReading)
{
    QuandorTest::TempDir dir;
    struct Case {
        int samples;
        int traces;
    };
    // 256 bytes a trace: 4096 traces a block; 8640 bytes: each header read alone.
    const Case cases[] = {{4, 2 * 4096 + 123}, {2100, 301}};
    for (bool big : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + " endian, " + std::to_string(c.samples) + " samples");
            SegyFixture f;
            f.bigEndian = big;
            f.samplesWord = c.samples;
            f.traces = c.traces;
            f.sample = [](int, int k) { return 0.5 * k; };
            randomHeaders(f, big ? 1 : 2);
            // Makes sure that the two cases fall on either side of the reader's limit. If the
            // constant changes, the test fails here and does not quietly cover one way of reading
            // twice.
            ASSERT_EQ(f.bytesPerTrace() <= Segy::RangeScanWholeTraceBytes, c.samples == 4);
            // The reference is taken from memory, as the file itself is cut short further down.
            const auto bytes = f.bytes();
            auto segy = openFixture(dir, f);
            ASSERT_EQ(segy->traceCount(), c.traces);
            const auto headerOf = [&](int t) { return bytes.data() + f.firstTrace() + t * f.bytesPerTrace(); };

            const auto whole = QuandorTest::capture([&] { segy->rangetable_create(c.traces); });
            EXPECT_EQ(whole.reports, 0);
            EXPECT_TRUE(whole.printed("Segy::rangetable_create 0 of " + std::to_string(c.traces)));
            RangeReference all;
            for (int t = 0; t < c.traces; ++t)
                all.add(headerOf(t), big);
            EXPECT_EQ(all.differences(*segy), "");
            // The reader's own header buffer must end up holding the last trace scanned, whichever
            // way the scan read it.
            EXPECT_EQ(std::vector<unsigned char>(segy->m_traceHeader->m_array, segy->m_traceHeader->m_array + 240),
                      std::vector<unsigned char>(headerOf(c.traces - 1), headerOf(c.traces - 1) + 240));

            // Fewer traces than the file holds: only those. One trace gives each word's own reading.
            for (const int count : {1, 2, 5, c.traces / 2}) {
                // The previous scan covered more traces and had wider ranges, so a scan that does
                // not start afresh fails here.
                QuandorTest::capture([&] { segy->rangetable_create(count); });
                RangeReference first;
                for (int t = 0; t < count; ++t)
                    first.add(headerOf(t), big);
                EXPECT_EQ(first.differences(*segy), "") << count << " traces";
            }

            // Cut after opening: the last trace keeps its header and loses samples (still read),
            // or the one before it loses part of its header (left out, as the traces after it).
            const int64_t last = f.firstTrace() + int64_t(c.traces - 1) * f.bytesPerTrace();
            // The longer end comes first, so the second truncate shortens the file further; the
            // other way round it would extend the file with zeros. For 8315 traces the first cut
            // leaves 8315 readable headers and the second leaves 8313.
            for (const int64_t end : {last + 240 + 3, last - f.bytesPerTrace() + 100}) {
                ASSERT_EQ(::truncate((dir / "f.sgy").c_str(), static_cast<off_t>(end)), 0);
                const auto cut = QuandorTest::capture([&] { segy->rangetable_create(c.traces); });
                // Unlike the raw header listing, the scan treats a file that has become shorter as
                // an early end and reports nothing.
                EXPECT_EQ(cut.reports, 0);
                RangeReference read;
                // A header counts only when all of its 240 bytes lie before the cut, whether or
                // not its samples do.
                for (int t = 0; f.firstTrace() + t * f.bytesPerTrace() + 240 <= end; ++t)
                    read.add(headerOf(t), big);
                EXPECT_EQ(read.differences(*segy), "") << "file cut at " << end;
            }
        }
    }
}

namespace {

// Passes standard output on and sets the flag once a given line has been written.
class FlagOnLine : public std::streambuf {
public:
    FlagOnLine(std::streambuf* next, std::atomic<bool>& flag, std::string line)
        : m_next(next), m_flag(flag), m_line(std::move(line))
    {
    }
    // Everything written so far, kept so the test can compare the complete output.
    std::string m_text;

protected:
    // No buffer area is ever set, so the default streambuf sends each character through here and
    // the flag is raised at the exact moment the line ends, not at some later flush.
    int overflow(int c) override
    {
        if (c == EOF)
            return c;
        m_text += static_cast<char>(c);
        // Checked at line ends. The text must be at least the line plus its newline long,
        // otherwise the start position would wrap below zero.
        if (c == '\n' && m_text.size() >= m_line.size() + 1
            && m_text.compare(m_text.size() - m_line.size() - 1, m_line.size(), m_line) == 0)
            m_flag = true;
        return m_next->sputc(static_cast<char>(c));
    }

private:
    // Not owned; it and the flag must outlive this object.
    std::streambuf* m_next;
    std::atomic<bool>& m_flag;
    std::string m_line;
};

} // namespace

// A stop asked for while the scan is inside a block: the scan ends at the next trace, writes no
// ranges, and leaves the header of the last trace it read in the reader.
TEST(SegyReader, RangeScanStopsAtTheNextTraceInsideABlock)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    // Two blocks cover traces 0 to 8191, so trace 10000 is number 1808 of the third block, well
    // away from either edge.
    f.traces = 12345; // 4096 traces a block: trace 10000 lies inside the third
    f.sample = [](int, int k) { return 0.5 * k; };
    f.header = [&f](int t, std::vector<unsigned char>& h) { f.put32(h, 20, 1000 + t); };
    const auto bytes = f.bytes();
    auto segy = openFixture(dir, f);
    ASSERT_EQ(segy->traceCount(), f.traces);
    std::atomic<bool> stop{false};
    // The scan's own progress line raises the flag on the scanning thread, so the stop arrives at
    // a known trace without timing or a second thread.
    FlagOnLine out(std::cout.rdbuf(), stop, "Segy::rangetable_create 10000 of 12345");
    std::streambuf* const previous = std::cout.rdbuf(&out);
    segy->rangetable_create(f.traces, &stop);
    // Put back straight after the scan and before any check: std::cout must not keep pointing at
    // out once it is gone, nor should test messages end up in the recorded text.
    std::cout.rdbuf(previous);
    EXPECT_TRUE(stop.load());
    EXPECT_EQ(out.m_text, "Segy::rangetable_create 0 of 12345\nSegy::rangetable_create 10000 of 12345\n");
    // The scan had read about 10000 headers by then, yet the tables must show zeros and not a
    // partial range.
    for (uint64_t p : {0u, 20u, 236u}) {
        EXPECT_EQ(segy->m_rangeInt32->getInt32(p, 1), 0) << p;
        EXPECT_EQ(segy->m_rangeInt32->getInt32(p, 2), 0) << p;
    }
    // Trace 10000 was read when the flag went up, and trace 10001 must not have been.
    EXPECT_EQ(segy->m_traceHeader->getInt32(20), 1000 + 10000);
    const unsigned char* header10000 = bytes.data() + f.firstTrace() + 10000 * f.bytesPerTrace();
    EXPECT_EQ(std::vector<unsigned char>(segy->m_traceHeader->m_array, segy->m_traceHeader->m_array + 240),
              std::vector<unsigned char>(header10000, header10000 + 240));

    // Without the stop, the whole file.
    stop = false;
    // The same reader must be able to scan again after a stop, from the first trace and with full
    // ranges.
    QuandorTest::capture([&] { segy->rangetable_create(f.traces, &stop); });
    EXPECT_EQ(segy->m_rangeInt32->getInt32(20, 1), 1000);
    EXPECT_EQ(segy->m_rangeInt32->getInt32(20, 2), 1000 + 12344);
}

TEST(SegyReader, FillBufferGivesTheFileBytes)
{
    QuandorTest::TempDir dir;
    for (bool big : {true, false}) {
        SegyFixture f;
        f.bigEndian = big;
        f.traces = 5;
        const auto file = f.bytes();
        auto segy = openFixture(dir, f);
        // Deliberately too small, so the first fill has to enlarge it.
        auto buffer = Buffer::instance(4);
        ASSERT_EQ(segy->fillBuffer(buffer, 1, 3), 3);
        const auto begin = file.begin() + 3600 + f.bytesPerTrace();
        EXPECT_EQ(std::vector<unsigned char>(buffer->m_array, buffer->m_array + 3 * f.bytesPerTrace()),
                  std::vector<unsigned char>(begin, begin + 3 * f.bytesPerTrace()));
        // Traces 3 and 4 are all that remain of the ten asked for.
        EXPECT_EQ(segy->fillBuffer(buffer, 3, 10), 2);  // cut at the end
        EXPECT_EQ(segy->fillBuffer(buffer, -2, 0), 1);  // first 0, one trace
        EXPECT_EQ(segy->fillBuffer(buffer, 5, 1), 0);
        const auto c = QuandorTest::capture([&] { EXPECT_EQ(segy->fillBuffer(nullptr, 0, 1), 0); });
        EXPECT_TRUE(c.has("buffer.get() == nullptr"));
    }
}

TEST(SegyReader, TextHeaderLines)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    auto bytes = f.bytes();
    // Lines are 80 bytes, so offset 170 is the eleventh character of the third line.
    bytes[80 * 2 + 10] = 0x00; // NUL in line 3
    const std::string path = (dir / "t.sgy").string();
    QuandorTest::writeBytes(path, bytes);
    Segy segy;
    segy.setFileName(path);
    const auto lines = segy.ebcdicStringList();
    ASSERT_EQ(lines.size(), 40u);
    // The text is 15 characters, padded to 80: trailing blanks are kept, and a blank line is 80
    // spaces, not an empty string.
    EXPECT_EQ(lines[0], "C 1 CLIENT TEST" + std::string(65, ' '));
    EXPECT_EQ(lines[1], std::string(80, ' '));
    // The line ends at the NUL, leaving the 10 characters before it, and is not padded back to 80.
    EXPECT_EQ(lines[2], std::string(10, ' '));
    // the raw copy stays EBCDIC
    EXPECT_EQ(segy.m_textRaw->m_array[0], 0xC3);
    EXPECT_EQ(segy.m_textAscii->m_array[0], 'C');
}

TEST(SegyReader, LargeRunsAreReadInBoundedSlices)
{
    // 1030 traces of 65535 samples need about 270 MB: more than one block, so the run is read in
    // two slices. The file is sparse; only the planted headers hold data.
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.samplesWord = 65535;
    const int64_t bpt = f.bytesPerTrace();
    const int64_t traces = 1030;
    // Keeps the test meaningful: if the block limit were raised above this run, it would fit one
    // read and the slicing would not be exercised.
    ASSERT_GT(traces * bpt, Segy::MaxBlockBytes);
    const std::string path = (dir / "long.sgy").string();
    {
        const auto head = f.fileHeaders();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        ASSERT_EQ(::ftruncate(fd, 3600 + traces * bpt), 0);
        for (int64_t t : {0, 1022, 1023, 1024, 1029}) {
            std::vector<unsigned char> h(240, 0);
            // The value follows from the file index, so a slice read from the wrong place gives
            // another number or the 0 of the hole.
            f.put32(h, 8, static_cast<int32_t>(t + 100));
            ASSERT_EQ(::pwrite(fd, h.data(), h.size(), 3600 + t * bpt), 240);
        }
        ::close(fd);
    }
    auto segy = Segy::instance();
    segy->setFileName(path);
    ASSERT_TRUE(segy->fileOkay());
    EXPECT_EQ(segy->m_samplesPerTrace, 65535);
    auto map = SegyDictionary::instance();
    map->add("Shot", "PointIndex", 8, DataType::Int32, DataType::Int32, 0, 0);
    auto gather = Gather::instance();
    // Samples are not asked for, so the gather need not take data for 1030 long traces.
    ASSERT_EQ(segy->sequentialEnsemble(gather, map, false, true, 0, traces, false), traces);
    const int32_t field = gather->m_dictionary->index_if_exists(WG::Shot, WG::PointIndex);
    const int32_t index = gather->m_dictionary->index_if_exists(WG::Trace, WG::IndexInFile);
    for (int t : {0, 1022, 1023, 1024, 1029}) {
        EXPECT_EQ(gather->getTrace(t, false)->getHeader_Int32(field), t + 100) << t;
        EXPECT_EQ(gather->getTrace(t, false)->getHeader_Int32(index), t);
    }
    // Trace 1025 lies in the hole between planted headers; a value here would have leaked from a
    // neighbouring trace.
    EXPECT_EQ(gather->getTrace(1025, false)->getHeader_Int32(field), 0);
    // Bounds the reader's memory for the run; the 1000 bytes allow for a little slack in the
    // buffer's length.
    EXPECT_LE(static_cast<int64_t>(segy->m_blockBuffer->length()), Segy::MaxBlockBytes + 1000);
}

// Edge words of the IBM format decode as the Buffer codec decodes them: signed zeros, fractions
// with leading zero digits, overflow, and values below the float range.
TEST(SegyReader, IbmEdgeWordsMatchTheBufferCodec)
{
    // The first eight words lie in the exponent range decoded four at a time, the rest do not.
    const std::vector<uint32_t> words{0xC1000000, 0x40000001, 0x3F0FFFFF, 0xC2640000, 0x41100000, 0x45ABCDEF,
                                      0x27000001, 0x60FFFFFF, 0x00000000, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF,
                                      0x61100000, 0x00100000, 0x80000001, 0x21FFFFFF, 0x22123456, 0x1E800000,
                                      0x4000000F};
    QuandorTest::TempDir dir;
    for (bool big : {true, false}) {
        SegyFixture f;
        f.bigEndian = big;
        // There are 19 words, no multiple of four, so decoding in groups of four leaves a tail of
        // three.
        f.samplesWord = static_cast<int>(words.size());
        f.traces = 1;
        auto bytes = f.bytes();
        for (size_t k = 0; k < words.size(); ++k)
            f.put(bytes, 3600 + 240 + 4 * k, words[k], 4);
        const std::string path = (dir / "ibm.sgy").string();
        QuandorTest::writeBytes(path, bytes);
        Segy segy;
        segy.setFileName(path);
        auto gather = Gather::instance();
        ASSERT_EQ(segy.sequentialEnsemble(gather, nullptr, true, false, 0, 1, false), 1);
        auto codec = Buffer::instance(4);
        for (size_t k = 0; k < words.size(); ++k) {
            // The codec gets the most significant byte first for either file order: 0xC2640000
            // goes in as C2 64 00 00, which is -100. One reference thus serves both files.
            for (int b = 0; b < 4; ++b)
                codec->m_array[b] = static_cast<unsigned char>(words[k] >> (24 - 8 * b));
            // Compared as patterns, since the words include both zeros and extremes whose sign
            // must survive.
            EXPECT_EQ(bits(gather->getTrace(0, false)->m_samples->m_data[k]), bits(codec->getFloatIBM(uint64_t(0))))
                << std::hex << words[k] << (big ? " big" : " little");
        }
    }
}
