/*
 * Checks which traces and bytes the Segy subset writers copy, and how its block reader resamples
 * and scales samples. Each test writes a synthetic SegyFixture file into a temporary folder, opens
 * it as a Segy, runs an operation and compares the result with values computed from the same
 * fixture. Runs inside capture also yield the error report count and the printed text, which
 * several tests check. The resampler tests go through blockRead, which passes its settings in
 * public members of the Segy and leaves the results in other members.
 */
#include "Seismic/Segy.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Geometry/Polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Writes the fixture to disk before handing its path to a new Segy. A test that needs two inputs
// in one folder at once must pass a different name, since the default one would overwrite the
// first file.
std::shared_ptr<Segy> openFile(const TempDir& dir, const SegyFixture& f, const std::string& name = "in.sgy")
{
    const std::string path = (dir / name).string();
    f.write(path);
    auto segy = Segy::instance();
    segy->setFileName(path);
    return segy;
}

// 1000 traces carrying 1 … 1000 at bytes 25-28.
SegyFixture numbered(bool bigEndian, int traces = 1000)
{
    SegyFixture f;
    f.bigEndian = bigEndian;
    f.traces = traces;
    f.samplesWord = 6;
    // The lambda captures only the byte order, by value, so it stays valid after this function
    // returns and the fixture is copied. The scratch fixture w serves just to encode the word in
    // that order. Offset 24 is zero-based, and trace 0 holds 1.
    f.header = [bigEndian](int t, std::vector<unsigned char>& h) {
        SegyFixture w;
        w.bigEndian = bigEndian;
        w.put32(h, 24, t + 1);
    };
    return f;
}

// The input's bytes before trace 0 and the chosen traces, as the subset must hold them.
Bytes expectedSubset(const SegyFixture& f, const std::vector<int>& traces)
{
    // fileHeaders includes any extended text records, so the subset is expected to carry them over
    // unchanged too.
    Bytes out = f.fileHeaders();
    for (int t : traces) {
        const Bytes tr = f.traceBytes(t);
        out.insert(out.end(), tr.begin(), tr.end());
    }
    return out;
}

// Both ends are included: range(0, 719) has 720 entries. The clamp to 0 keeps a reversed range
// from turning a negative length into a huge size_t.
std::vector<int> range(int first, int last)
{
    std::vector<int> v(static_cast<size_t>(std::max(0, last - first + 1)));
    std::iota(v.begin(), v.end(), first);
    return v;
}

} // namespace

TEST(SegySubset, FilteredKeepsHeaderAndTraceBytes)
{
    struct Case {
        const char* name;
        bool bigEndian;
        int extended;
    };
    for (const Case c : {Case{"big-endian", true, 0}, Case{"little-endian", false, 0}, Case{"extended text", true, 2}}) {
        TempDir dir;
        SegyFixture f = numbered(c.bigEndian);
        f.extendedHeaders = c.extended;
        auto segy = openFile(dir, f);
        ASSERT_TRUE(segy->fileOkay()) << c.name;
        const std::string out = (dir / "out.sgy").string();
        // The bounds 1 and 720 are inclusive header values, not trace indices; as trace t holds t
        // + 1, they select traces 0 to 719.
        const auto got = capture([&] { segy->createFilteredSubset(out, 24, 1, 720); });
        EXPECT_EQ(got.reports, 0) << c.name;
        EXPECT_TRUE(readBytes(out) == expectedSubset(f, range(0, 719))) << c.name;
        // The progress line names 50000 although the file has only 1000 traces: the index advances
        // by whole blocks, while tracesRead gives the real count.
        EXPECT_TRUE(got.printed("Segy::createFilteredSubset traceIndex 50000  totalValid 720")) << got.out;
        EXPECT_TRUE(got.printed("Segy::createFilteredSubset tracesRead 1000")) << got.out;
        EXPECT_TRUE(got.printed("Segy::createFilteredSubset totalValid 720")) << got.out;
        if (c.extended) {
            // Two extended text records push the first trace to 3600 + 2 · 3200 = 10000.
            EXPECT_EQ(f.firstTrace(), 10000);
        }
    }
}

TEST(SegySubset, EmptyRangeAndBlocksOfManyTraces)
{
    TempDir dir;
    SegyFixture f = numbered(true);
    auto segy = openFile(dir, f);
    const std::string out = (dir / "none.sgy").string();
    // A reversed range matches no trace, yet the output is still created and holds just the file
    // headers.
    capture([&] { segy->createFilteredSubset(out, 24, 800, 700); });
    EXPECT_TRUE(readBytes(out) == f.fileHeaders());

    SegyFixture many = numbered(true, 120000);
    // With no samples a trace is only its 240-byte header, which keeps a 120000-trace file below
    // 29 MB.
    many.samplesWord = 0;
    auto big = openFile(dir, many, "many.sgy");
    ASSERT_TRUE(big->fileOkay());
    const std::string odd = (dir / "odd.sgy").string();
    // All matches lie in the third block of 50000, so the running total stays 0 for two progress
    // lines and then reaches 20000.
    const auto got = capture([&] { big->createFilteredSubset(odd, 24, 100001, 120000); });
    EXPECT_TRUE(got.printed("Segy::createFilteredSubset traceIndex 50000  totalValid 0")) << got.out;
    EXPECT_TRUE(got.printed("Segy::createFilteredSubset traceIndex 100000  totalValid 0"));
    EXPECT_TRUE(got.printed("Segy::createFilteredSubset traceIndex 150000  totalValid 20000"));
    EXPECT_TRUE(got.printed("Segy::createFilteredSubset tracesRead 120000"));
    EXPECT_EQ(std::filesystem::file_size(odd), uint64_t(3600 + 20000 * 240));
}

// Has segyio, an independent reader, open the subset, so that the check does not rest on Segy
// reading its own output.
TEST(SegySubset, SegyioReadsAnIbmSubset)
{
    TempDir dir;
    SegyFixture f = numbered(true, 50);
    f.samplesWord = 20;
    auto segy = openFile(dir, f);
    const std::string out = (dir / "sub.sgy").string();
    capture([&] { segy->createFilteredSubset(out, 24, 11, 40); });
    const std::string script = "import segyio,sys\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True) as s:\n"
                               "    print(s.tracecount, len(s.samples), repr(float(s.trace[0][3])))\n";
    int status = -1;
    const std::string printed = runProgram({"/usr/bin/python3", "-c", script, out}, &status);
    ASSERT_EQ(status, 0) << printed;
    std::ostringstream want;
    // Values 11 to 40 give 30 traces, and the subset's trace 0 is the input's trace 10. Its sample
    // 3 is (370 + 15 - 20) · 0.125 = 45.625, which IBM floats hold exactly and both Python and the
    // stream print alike.
    want << "30 20 " << f.sample(10, 3) << "\n";
    EXPECT_EQ(printed, want.str());
}

TEST(SegySubset, PolygonNeedsShotAndStationInside)
{
    TempDir dir;
    // Shot X = 100·shot, station X = 100·station; Y words are 0.
    SegyFixture f = stationFile(6, 4, [](int t) { return t; }, [](int t) { return t < 3 ? t : 50; }, 0, 0);
    auto segy = openFile(dir, f);
    ASSERT_TRUE(segy->fileOkay());
    auto polygon = std::make_shared<Polygon>();
    // The rectangle takes X from -50 to 1000. All six shots fall inside (X 0 to 500), so traces 3
    // to 5 are dropped for their station alone, at X 5000.
    for (auto [x, y] : {std::pair{-50.0, -50.0}, {1000.0, -50.0}, {1000.0, 50.0}, {-50.0, 50.0}})
        polygon->add(x, y);
    const std::string out = (dir / "poly.sgy").string();
    const auto got = capture([&] { segy->createSubsetUsingPolygon(defaultMap(), out, polygon); });
    EXPECT_EQ(got.reports, 0);
    EXPECT_TRUE(readBytes(out) == expectedSubset(f, {0, 1, 2})) << got.out;
    EXPECT_TRUE(got.printed("Segy::createSubsetUsingPolygon totalValid 3"));

    // Two points enclose no area, so the call must end before it creates the output.
    auto line = std::make_shared<Polygon>();
    line->add(0, 0);
    line->add(1, 1);
    const std::string none = (dir / "none.sgy").string();
    segy->createSubsetUsingPolygon(defaultMap(), none, line);
    EXPECT_FALSE(std::filesystem::exists(none));
    // This map has a filter word but no shot or station entries to test against the polygon; again
    // no file may appear.
    auto plain = SegyDictionary::instance();
    plain->add("Trace", "Filter", 24, DataType::Int32, DataType::Int32, 1, 0);
    segy->createSubsetUsingPolygon(plain, none, polygon);
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(SegySubset, RefusalsCreateNothing)
{
    TempDir dir;
    SegyFixture f = numbered(true, 20);
    auto segy = openFile(dir, f);
    const std::string input = (dir / "in.sgy").string();
    // Both links reach the input under another name, so comparing path strings would not detect
    // that the output is the input.
    std::filesystem::create_hard_link(input, dir / "hard.sgy");
    std::filesystem::create_symlink(input, dir / "soft.sgy");
    const Bytes before = readBytes(input);

    struct Case {
        const char* name;
        std::string out;
        int offset;
        int reports;
    };
    // The filter word is four bytes long, so at offset 237 it would run past the 240-byte trace
    // header. The last case fails because its parent folder is never created.
    const Case cases[] = {
        {"same path", input, 24, 1},
        {"hard link", (dir / "hard.sgy").string(), 24, 1},
        {"symbolic link", (dir / "soft.sgy").string(), 24, 1},
        {"offset -1", (dir / "a.sgy").string(), -1, 1},
        {"offset 237", (dir / "b.sgy").string(), 237, 1},
        {"unwritable folder", (dir / "missing" / "c.sgy").string(), 24, 1},
    };
    for (const auto& c : cases) {
        // The first three outputs exist beforehand, so the test asks that existence is unchanged
        // rather than that the file is absent.
        const bool existed = std::filesystem::exists(c.out);
        const auto got = capture([&] { segy->createFilteredSubset(c.out, c.offset, 1, 10); });
        EXPECT_EQ(got.reports, c.reports) << c.name;
        EXPECT_EQ(std::filesystem::exists(c.out), existed) << c.name;
        EXPECT_TRUE(readBytes(input) == before) << c.name;
    }
    // Offset 236 is the last int32 of the header.
    capture([&] { segy->createFilteredSubset((dir / "last.sgy").string(), 236, 0, 0); });
    EXPECT_TRUE(std::filesystem::exists(dir / "last.sgy"));

    // A Segy that was never given a file name does nothing and stays silent: no report, no text,
    // no output.
    auto closed = Segy::instance();
    const auto got = capture([&] { closed->createFilteredSubset((dir / "d.sgy").string(), 24, 1, 10); });
    EXPECT_EQ(got.reports, 0);
    EXPECT_TRUE(got.out.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "d.sgy"));
}

// ---- trace block resampler ------------------------------------------------------------------------

namespace {

// Takes the sample count from the first trace, so the list must not be empty and the other traces
// need at least that length. Format 5 stores the floats without loss. Each call rewrites in.sgy in
// the folder, so finish reading one Segy before making the next from the same folder.
std::shared_ptr<Segy> ieeeFile(const TempDir& dir, std::vector<std::vector<float>> traces, int intervalUs)
{
    SegyFixture f;
    f.format = 5;
    f.traces = static_cast<int>(traces.size());
    f.samplesWord = static_cast<int>(traces[0].size());
    f.intervalWord = intervalUs;
    f.sample = [traces](int t, int k) { return double(traces[size_t(t)][size_t(k)]); };
    return openFile(dir, f);
}

// Reads all traces as one block, with count samples per trace every interval milliseconds. The
// members must be set before hdf5_read, which takes no arguments and here fills the block from the
// SEG-Y file.
void blockRead(Segy& segy, int64_t count, float interval, bool int16 = false, bool normalize = false)
{
    segy.m_blockStart = 0;
    segy.m_blockCount = segy.m_traceCount;
    segy.m_resampleCount = count;
    segy.m_resampleInterval = interval;
    segy.m_scaleToInt16 = int16;
    segy.m_normalizeBlock = normalize;
    segy.hdf5_read();
}

} // namespace

TEST(SegyBlockResampler, LinearResampleRangeAndCodes)
{
    TempDir dir;
    auto segy = ieeeFile(dir, {{0, 2, 4, 6}}, 2000);
    // Input samples lie at 0, 2, 4 and 6 ms, so the output at 1 ms is halfway between 0 and 2.
    // Five outputs end at 4 ms, and the maximum is therefore 4, taken from the resampled values
    // and not from the input's 6.
    auto got = capture([&] { blockRead(*segy, 5, 1.0f); });
    EXPECT_EQ(got.reports, 0);
    EXPECT_EQ(segy->m_blockSamples, (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_EQ(segy->m_blockMinimum, 0.0f);
    EXPECT_EQ(segy->m_blockMaximum, 4.0f);

    auto flat = ieeeFile(dir, {{2.5f, 2.5f, 2.5f}, {2.5f, 2.5f, 2.5f}}, 2000);
    blockRead(*flat, 3, 2.0f);
    // A constant block gets its range widened by 1e-5 on each side, so minimum and maximum never
    // coincide here.
    EXPECT_FLOAT_EQ(flat->m_blockMinimum, 2.5f - 1e-5f);
    EXPECT_FLOAT_EQ(flat->m_blockMaximum, 2.5f + 1e-5f);

    auto coded = ieeeFile(dir, {{-1, 1, 3}}, 4000);
    blockRead(*coded, 3, 4.0f, true);
    // The block's range -1 to 3 maps linearly onto -30000 to 30000, which puts the midpoint 1 at
    // code 0.
    EXPECT_EQ(coded->m_blockInt16, (std::vector<int16_t>{-30000, 0, 30000}));

    // Reuses the same object on purpose: a zero count must clear the samples, codes and range left
    // by the previous read.
    blockRead(*coded, 0, 4.0f, true);
    EXPECT_TRUE(coded->m_blockSamples.empty());
    EXPECT_TRUE(coded->m_blockInt16.empty());
    EXPECT_EQ(coded->m_blockMinimum, 0.0f);
    EXPECT_EQ(coded->m_blockMaximum, 0.0f);
}

TEST(SegyBlockResampler, NormalisedShortAndNaNTraces)
{
    TempDir dir;
    // The mean absolute values are 1.5 and 0.5. Both must become 10, so each trace needs its own
    // factor, about 6.67 and 20.
    auto segy = ieeeFile(dir, {{1, -2, 3, 0}, {0.5f, 0.5f, -0.5f, 0.5f}}, 2000);
    blockRead(*segy, 4, 2.0f, false, true);
    ASSERT_EQ(segy->m_blockSamples.size(), 8u);
    for (int t = 0; t < 2; ++t) {
        double sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += std::fabs(segy->m_blockSamples[size_t(t * 4 + k)]);
        EXPECT_NEAR(sum / 4, 10.0, 1e-4);
    }

    auto shortTraces = ieeeFile(dir, {{1, 2, 3, 4}, {5, 6, 7, 8}}, 2000);
    // Each trace has four of the seven samples asked for. The rest is filled with zeros trace by
    // trace, and the two short traces together give a single report.
    const auto got = capture([&] { blockRead(*shortTraces, 7, 2.0f); });
    EXPECT_EQ(got.reports, 1);
    EXPECT_EQ(shortTraces->m_blockSamples, (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0}));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto withNaN = ieeeFile(dir, {{1, nan, 3}}, 2000);
    // NaN must not enter the range, which stays 1 to 3, and it is coded as 0, the same code the
    // midpoint 2 would get.
    capture([&] { blockRead(*withNaN, 3, 2.0f, true); });
    EXPECT_EQ(withNaN->m_blockMinimum, 1.0f);
    EXPECT_EQ(withNaN->m_blockMaximum, 3.0f);
    ASSERT_EQ(withNaN->m_blockInt16.size(), 3u);
    EXPECT_EQ(withNaN->m_blockInt16[1], 0);
    EXPECT_EQ(withNaN->m_blockInt16[2], 30000);
}
