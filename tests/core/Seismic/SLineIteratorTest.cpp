/*
 * Runs SLineIterator against SEG-Y files generated in temporary directories and compares the
 * results with values worked out by hand. The export tests send a generated file through
 * exportSegy and check the output bytes, the progress text and the refusals. The shot-line tests
 * let LineFiles write three matching files, the traces, the header map and the parse store, whose
 * paths the iterator takes at construction; get and getNpz then read a line from them. Many calls
 * run inside capture so that their output can be inspected, and thrownBy turns failures thrown as
 * C strings into text.
 */
#include "Seismic/SLineIterator.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

// The expected file is the input's own bytes with three words replaced, so a change anywhere else
// in the output fails the comparison.
TEST(SLineIteratorExport, CopiesTracesAndSetsOneWord)
{
    for (const bool big : {true, false}) {
        TempDir dir;
        SegyFixture f;
        f.bigEndian = big;
        f.traces = 10;
        f.samplesWord = 8;
        // Gives each trace a different number in the word the export targets; a trace without an
        // entry in values must keep it, for example 1002 in trace 2. The local fixture makes put32
        // use the byte order of the file.
        f.header = [big](int t, std::vector<unsigned char>& h) {
            SegyFixture w;
            w.bigEndian = big;
            w.put32(h, 232, 1000 + t);
        };
        const std::string in = (dir / "in.sgy").string();
        const std::string out = (dir / "out.sgy").string();
        f.write(in);
        const std::map<long, float> values = {{1, 12.5f}, {4, -3.0f}, {9, 12.5f}};
        const auto got = capture([&] { SLineIterator::exportSegy(in, "", out, "Value", 232, 4, true, values); });
        EXPECT_EQ(got.reports, 0);
        // Ten traces in blocks of four are read as 4, 4 and 2, so the last block starts at 8 and
        // gathers 2.
        EXPECT_TRUE(got.printed("saving 0/10... gathered 4 traces")) << got.out;
        EXPECT_TRUE(got.printed("saving 8/10... gathered 2 traces"));

        Bytes want = f.bytes();
        // 12.5f is 0x41480000 in IEEE form; the little-endian file holds the same four bytes
        // reversed.
        const Bytes word = big ? Bytes{0x41, 0x48, 0x00, 0x00} : Bytes{0x00, 0x00, 0x48, 0x41};
        for (int t : {1, 9})
            std::copy(word.begin(), word.end(), want.begin() + long(f.firstTrace() + t * f.bytesPerTrace() + 232));
        // put32 takes an integer, so the float's bits are copied over, giving 0xC0400000.
        // Converting the value would store the integer -3 instead.
        const float minus3 = -3.0f;
        uint32_t bits;
        std::memcpy(&bits, &minus3, 4);
        f.put32(want, size_t(f.firstTrace() + 4 * f.bytesPerTrace() + 232), int32_t(bits));
        EXPECT_TRUE(readBytes(out) == want) << (big ? "big-endian" : "little-endian");

        // Read back through a map with the IEEE entry.
        auto segy = Segy::instance();
        segy->setFileName(out);
        auto map = SegyDictionary::instance();
        map->add("Trace", "Value", 232, DataType::FloatIEEE, DataType::FloatIEEE, 1, 0);
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, false, true, 0, 10, false), 10);
        const int32_t slot = gather->m_dictionary->index_if_exists("Trace", "Value");
        ASSERT_GE(slot, 0);
        EXPECT_EQ(gather->getTrace(1, false)->getHeader_Double(slot), 12.5);
        EXPECT_EQ(gather->getTrace(4, false)->getHeader_Double(slot), -3.0);
    }
}

// A refused export reports once and touches neither file, whereas an input that cannot be opened
// throws a C string.
TEST(SLineIteratorExport, Refusals)
{
    TempDir dir;
    SegyFixture f;
    f.traces = 3;
    const std::string in = (dir / "in.sgy").string();
    f.write(in);
    // The link has a different path text but leads to the input, so comparing the two names as
    // strings would not detect the clash.
    std::filesystem::create_symlink(in, dir / "link.sgy");
    const Bytes before = readBytes(in);
    struct Case {
        const char* name;
        std::string out;
        int offset;
        int block;
    };
    // A four-byte word fits a 240-byte trace header up to offset 236; 237 would need a byte at
    // index 240.
    const Case cases[] = {
        {"same file", in, 232, 4},
        {"link to the input", (dir / "link.sgy").string(), 232, 4},
        {"offset 237", (dir / "a.sgy").string(), 237, 4},
        {"offset -1", (dir / "b.sgy").string(), -1, 4},
        {"block 0", (dir / "c.sgy").string(), 232, 0},
    };
    for (const auto& c : cases) {
        // The first two outputs exist before the call and the others do not, so the check is that
        // existence is unchanged.
        const bool existed = std::filesystem::exists(c.out);
        const auto got = capture([&] { SLineIterator::exportSegy(in, "", c.out, "Value", c.offset, c.block, false, {{0, 1.0f}}); });
        EXPECT_EQ(got.reports, 1) << c.name;
        EXPECT_EQ(std::filesystem::exists(c.out), existed) << c.name;
        EXPECT_TRUE(readBytes(in) == before) << c.name;
    }
    const char* thrown = nullptr;
    capture([&] {
        try {
            SLineIterator::exportSegy((dir / "missing.sgy").string(), "", (dir / "d.sgy").string(), "V", 0, 1, false, {});
        } catch (const char* text) {
            thrown = text;
        }
    });
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(thrown, "m_segy->fileOkay() == false");
}

// ---- shot lines ------------------------------------------------------------------------------------

#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Seismic/ShotParser.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <cmath>
#include <fstream>

namespace {

// Four traces of one shot at X = 0 into receiver line 2, stations 13, 11, 12, 10 (X = 100 ×
// station), 1000 samples at 2 ms, Pick_User 520 at bytes 233-236 when asked.
struct LineFiles {
    // Members are initialised in declaration order, so dir has to stay ahead of the paths built
    // from it.
    TempDir dir;
    std::string segy = (dir / "line.sgy").string();
    std::string map = (dir / "map.csv").string();
    std::string parse = (dir / "parse.dat").string();
    SegyFixture file;

    // The SEG-Y file and the map are written first, because the parse file is derived by reading
    // those traces back through the same dictionary.
    LineFiles(bool withPick, bool trendLocation)
    {
        const int stations[4] = {13, 11, 12, 10};
        file = stationFile(4, 1000, [](int) { return 0; }, [stations](int t) { return stations[t]; }, 0, 0);
        file.intervalWord = 2000;
        // Each trace gets its own frequency and a shift of t, which leaves the normalisation a
        // mean and a scale to remove.
        file.sample = [](int t, int k) { return std::sin(0.01 * k * (t + 1)) * 50 + t; };
        // The header function made by stationFile is copied before being replaced, so the new one
        // can call it and then add the pick.
        auto inner = file.header;
        file.header = [inner, withPick](int t, std::vector<unsigned char>& h) {
            inner(t, h);
            if (withPick)
                SegyFixture().put32(h, 232, 520);
        };
        file.write(segy);
        auto dictionary = defaultMap();
        if (withPick)
            dictionary->add(WG::Trace, WG::Pick_User, 232, DataType::Int32, DataType::Float64, 1, 0);
        dictionary->saveCSV(map);

        // The parse file as the geometry parser writes it.
        auto reader = Segy::instance();
        reader->setFileName(segy);
        auto gather = Gather::instance();
        reader->sequentialEnsemble(gather, dictionary, false, true, 0, 4, false);
        ShotParser parser;
        parser.addGather(gather);
        auto parserBuffer = Buffer::instance(0);
        parser.serialize(parserBuffer);
        MoveoutTrendData trend;
        // The location lies at 500, midway between the shot at 0 and the station 10 receiver at
        // 1000, and holds time 500 for offset 1000. Without the flag the trend is stored with no
        // locations.
        if (trendLocation) {
            auto location = std::make_shared<MoveoutTrendData_Location>();
            location->m_x = 500;
            location->m_y = 0;
            location->add(1000, 500);
            trend.m_locations.push_back(location);
        }
        auto trendBuffer = Buffer::instance(0);
        trend.serialize(trendBuffer);
        auto store = DataStore::instance();
        store->buffer_put("ShotParser", parserBuffer);
        store->buffer_put("MoveoutTrend", trendBuffer);
        QuandorFileSystem::singleton().dataStore_save(parse, store);
    }
};

// Runs f and returns the C string it throws, or an empty string if it throws nothing, so a
// comparison with an expected message also fails when no exception comes. The catch sits inside
// the callable, so the exception does not pass through capture.
template <typename F>
std::string thrownBy(F&& f)
{
    std::string text;
    capture([&] {
        try {
            f();
        } catch (const char* t) {
            text = t;
        }
    });
    return text;
}

} // namespace

TEST(SLineIterator, UnwindowedTracesSortedAndNormalised)
{
    LineFiles files(false, true);
    SLineIterator it(files.segy, files.map, files.parse, false);
    EXPECT_EQ(it.m_totalLines, 1);
    EXPECT_EQ(it.samplesPerTrace, 500);
    ASSERT_EQ(it.getNumTraces(0), 4);
    std::vector<float> data(4 * 500);
    std::vector<long> counters(4);
    std::vector<float> offsets(4), picks(4), moveouts(4);
    capture([&] { it.get(0, data.data(), counters.data(), offsets.data(), picks.data(), moveouts.data()); });
    // Counters are file positions in station order: stations 10, 11, 12 and 13 were written as
    // traces 3, 1, 2 and 0.
    EXPECT_EQ(counters, (std::vector<long>{3, 1, 2, 0}));
    for (int i = 0; i < 4; ++i) {
        double sum = 0, squares = 0;
        for (int k = 0; k < 500; ++k)
            sum += data[size_t(i * 500 + k)];
        const double mean = sum / 500;
        for (int k = 0; k < 500; ++k)
            squares += (data[size_t(i * 500 + k)] - mean) * (data[size_t(i * 500 + k)] - mean);
        EXPECT_NEAR(mean, 0, 1e-4);
        // The deviation uses n - 1 = 499. Traces scaled by the n = 500 form would give about
        // 1.0010015 here, just outside the tolerance.
        EXPECT_NEAR(std::sqrt(squares / 499), 1, 1e-3);
        // Picks are in output samples of 4 ms, since 2000 ms of input become 500 samples. Without
        // a pick column the result is -9999 / 4.
        EXPECT_EQ(picks[size_t(i)], -2499.75f);
    }
    EXPECT_NEAR(offsets[0], 1000, 1e-6);

    EXPECT_EQ(thrownBy([&] { it.get(0, nullptr, counters.data(), nullptr, nullptr, nullptr); }), "traceData == nullptr");
    EXPECT_EQ(thrownBy([&] { it.get(0, data.data(), nullptr, nullptr, nullptr, nullptr); }), "counters == nullptr");
    // Out of range, getNumTraces answers 0 while get and getNpz throw.
    EXPECT_EQ(it.getNumTraces(1), 0);
    EXPECT_EQ(it.getNumTraces(-1), 0);
    EXPECT_EQ(thrownBy([&] { it.get(1, data.data(), counters.data(), nullptr, nullptr, nullptr); }), "k out of range");
    EXPECT_EQ(thrownBy([&] { it.getNpz(-1); }), "k out of range");
    EXPECT_EQ(thrownBy([&] { SLineIterator missing(files.segy + ".none", files.map, files.parse, false); }),
              "m_segy->fileOkay() == false");
}

TEST(SLineIterator, WindowedAroundTheTrend)
{
    LineFiles files(true, true);
    SLineIterator it(files.segy, files.map, files.parse, true);
    EXPECT_EQ(it.samplesPerTrace, 200);
    std::vector<float> data(4 * 200);
    std::vector<long> counters(4);
    std::vector<float> offsets(4), picks(4), moveouts(4);
    capture([&] { it.get(0, data.data(), counters.data(), offsets.data(), picks.data(), moveouts.data()); });
    // The trace at 1000 m: trend time 500, window from 200 ms.
    EXPECT_EQ(counters[0], 3);
    EXPECT_NEAR(moveouts[0], 200, 1e-4);
    // The pick counts samples from the window start: (520 - 200) / 4 = 80.
    EXPECT_NEAR(picks[0], 80, 1e-4);

    // Without trend locations construction still succeeds; the failure comes from get.
    LineFiles bare(true, false);
    SLineIterator noTrend(bare.segy, bare.map, bare.parse, true);
    EXPECT_EQ(thrownBy([&] { noTrend.get(0, data.data(), counters.data(), nullptr, nullptr, nullptr); }),
              "samplesPerTrace != gather->getTrace(0)->array_polarity()->length())");
}

// Needs /usr/bin/python3 with numpy, which acts as an independent reader of the archive.
TEST(SLineIterator, NpzLoadsWithNumpy)
{
    LineFiles files(true, true);
    SLineIterator it(files.segy, files.map, files.parse, false);
    std::string npz;
    capture([&] { npz = it.getNpz(0); });
    const std::string path = (files.dir / "line.npz").string();
    {
        // The archive may contain zero bytes and line-end bytes, hence binary mode. The enclosing
        // block closes the stream, so the data is on disk before Python opens it.
        std::ofstream out(path, std::ios::binary);
        out << npz;
    }
    const std::string script =
        "import numpy, zipfile, sys\n"
        "names = zipfile.ZipFile(sys.argv[1]).namelist()\n"
        "a = numpy.load(sys.argv[1])\n"
        "print(','.join(names))\n"
        "for n in ['traceData','moveoutData','counters','offsets','moveouts','picks']:\n"
        "    print(n, a[n].dtype.str, a[n].shape)\n"
        "print(list(a['counters']), float(a['picks'][0]), float(a['moveouts'][0]))\n";
    int status = -1;
    const std::string printed = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    ASSERT_EQ(status, 0) << printed;
    // Both views are in the archive although the iterator was built unwindowed: 500 samples per
    // trace in traceData, 200 in moveoutData. The first pick is 520 / 4 = 130, counted from time
    // zero, and the window starts at 200 ms.
    EXPECT_EQ(printed, "traceData.npy,moveoutData.npy,counters.npy,offsets.npy,moveouts.npy,picks.npy\n"
                       "traceData <f4 (4, 500)\n"
                       "moveoutData <f4 (4, 200)\n"
                       "counters <i8 (4,)\n"
                       "offsets <f4 (4,)\n"
                       "moveouts <f4 (4,)\n"
                       "picks <f4 (4,)\n"
                       "[3, 1, 2, 0] 130.0 200.0\n");
}
