/*
 * Builds small gathers whose header values are chosen by hand, registers them with ShotParser and
 * compares its shot and line tables with values worked out on paper. The record layout is checked
 * both ways: serialize() must give the bytes int64Record() builds, and a parser constructed from a
 * buffer must give the same tables. Records with one thing wrong must leave an empty parser and
 * one report. The last test exports a gather as npz and lets numpy read it, so it needs
 * /usr/bin/python3 with numpy.
 */
#include "Seismic/ShotParser.h"

#include "Capture.h"
#include "FileContents.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include "Shared/Arrays/Array_Float_1D.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct TraceKeys {
    int64_t shotPoint;
    int64_t stationLine;
    int64_t indexInFile;
};

// A gather with Shot/PointNumber, Station/LineNumber and Trace/IndexInFile (and, when asked,
// Shot/LineNumber 7); missing headers are simply not made.
std::shared_ptr<Gather> makeGather(const std::vector<TraceKeys>& traces, bool shotLine = true, bool index = true,
                                   bool shotPoint = true)
{
    auto gather = Gather::instance();
    GatherDictionary& d = *gather->m_dictionary;
    // An index of -1 stands for a header that was not asked for; the loop below tests it before
    // writing, so such a header is absent from the gather's dictionary and not merely zero.
    const int32_t point = shotPoint ? d.index(WG::Shot, WG::PointNumber, DataType::Int64) : -1;
    const int32_t line = shotLine ? d.index(WG::Shot, WG::LineNumber, DataType::Int64) : -1;
    const int32_t station = d.index(WG::Station, WG::LineNumber, DataType::Int64);
    const int32_t file = index ? d.index(WG::Trace, WG::IndexInFile, DataType::Int64) : -1;
    for (const auto& k : traces) {
        auto t = gather->appendTrace();
        if (point >= 0)
            t->putHeader_Int64(point, k.shotPoint);
        if (line >= 0)
            t->putHeader_Int64(line, 7);
        t->putHeader_Int64(station, k.stationLine);
        if (file >= 0)
            t->putHeader_Int64(file, k.indexInFile);
    }
    return gather;
}

// Eight head bytes, then each value as eight bytes with the lowest byte first. The shift works on
// uint64_t so that negative values also split into plain bytes.
Bytes int64Record(const std::vector<int64_t>& values)
{
    Bytes out = {0xb2, 0x57, 0x87, 0x02, 0x01, 0x00, 0x00, 0x00};
    for (int64_t v : values)
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<unsigned char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xff));
    return out;
}

std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    auto b = Buffer::instance(0);
    b->putBytes(bytes.data(), bytes.size());
    // putBytes() leaves the position behind the last byte, so it goes back to 0 for the reader to
    // start at the head.
    b->m_position = 0;
    return b;
}

} // namespace

TEST(ShotParser, ShotLinesPrefixSumsAndRecord)
{
    ShotParser parser;
    // Shot 100 into lines 12 (traces 0, 1) and 11 (trace 2); shot 200 into line 11 (trace 3),
    // registered over two blocks.
    parser.addGather(makeGather({{100, 12, 0}, {100, 12, 1}}));
    // Shot 100 comes back here with a new line, so this call must extend the existing shot and add
    // only shot 200 as a new one.
    parser.addGather(makeGather({{100, 11, 2}, {200, 11, 3}}));
    EXPECT_EQ(parser.m_shotTotal, 2);
    // Lines stay in the order they were first met: 12 comes before 11 for shot 100.
    EXPECT_EQ(parser.ShotLineID, (std::vector<std::vector<int64_t>>{{12, 11}, {11}}));
    EXPECT_EQ(parser.totalLines(), 3);
    // Each entry counts the lines of the shots before it: none before shot 100, two before shot
    // 200.
    EXPECT_EQ(parser.ShotLinePrefixSum(), (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(parser.ShotLineLookupMap[0].at(12), (std::vector<int64_t>{0, 1}));

    auto buffer = Buffer::instance(0);
    parser.serialize(buffer);
    const Bytes want = int64Record({2, 2, 12, 2, 0, 1, 11, 1, 2, 1, 11, 1, 3});
    EXPECT_EQ(want.size(), 112u);
    EXPECT_TRUE(written(buffer) == want);

    buffer->m_position = 0;
    ShotParser back(buffer);
    EXPECT_EQ(back.ShotLineID, parser.ShotLineID);
    EXPECT_EQ(back.ShotLineLookupMap, parser.ShotLineLookupMap);
    EXPECT_EQ(back.m_shotTotal, 2);
    // Read from a record: no shot keys, so no more registering.
    const auto got = capture([&] { back.addGather(makeGather({{300, 1, 9}})); });
    EXPECT_EQ(got.reports, 1);
    EXPECT_EQ(back.totalLines(), 3);
}

TEST(ShotParser, DamagedRecordsGiveAnEmptyParser)
{
    const Bytes good = int64Record({2, 2, 12, 2, 0, 1, 11, 1, 2, 1, 11, 1, 3});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The magic fills bytes 0 to 3 and the version bytes 4 to 7, so each copy spoils just one of
    // them.
    Bytes magic = good;
    magic[0] = 0;
    Bytes version = good;
    version[4] = 2;
    const Case cases[] = {
        {"magic", magic, "bad magic"},
        {"version", version, "bad version"},
        {"shot count", int64Record({int64_t(1) << 40}), nullptr},
        {"line count", int64Record({1, int64_t(1) << 40}), nullptr},
        {"trace count", int64Record({1, 1, 11, int64_t(1) << 40}), nullptr},
        {"cut short", Bytes(good.begin(), good.end() - 8), nullptr},
        {"repeated line", int64Record({1, 2, 11, 0, 11, 0}), nullptr},
    };
    for (const auto& c : cases) {
        std::shared_ptr<ShotParser> parser;
        const auto got = capture([&] { parser = std::make_shared<ShotParser>(bufferOf(c.bytes)); });
        EXPECT_EQ(got.reports, 1) << c.name;
        if (c.message) {
            EXPECT_EQ(got.messages(), std::vector<std::string>{c.message}) << c.name;
        }
        // Shots decoded before the damage was met must be gone too: the cut record is sound up to
        // its final value.
        EXPECT_EQ(parser->totalLines(), 0) << c.name;
        EXPECT_TRUE(parser->ShotLineID.empty()) << c.name;
        EXPECT_TRUE(parser->ShotLineLookupMap.empty()) << c.name;
    }
}

TEST(ShotParser, GathersWithoutKeys)
{
    ShotParser parser;
    // Without Shot/LineNumber every shot key takes line 1.
    parser.addGather(makeGather({{5, 3, 0}, {5, 3, 1}}, false));
    EXPECT_EQ(parser.m_shotTotal, 1);
    EXPECT_TRUE(parser.m_shotKeys->contains(1, 5, 1));

    struct Case {
        std::shared_ptr<Gather> gather;
        const char* line;
    };
    // The gathers that lack a header carry shot point 6, which is new to the parser, so
    // registering one by mistake would raise m_shotTotal from 1 to 2.
    const Case cases[] = {
        {nullptr, "segy_iterator: gather.get() == nullptr"},
        {makeGather({{6, 3, 2}}, true, true, false), "segy_iterator: gather->headerExists(WG::Shot, WG::PointNumber) == false"},
        {makeGather({{6, 3, 2}}, true, false), "segy_iterator: bad index_indexInFile < 0"},
    };
    for (const auto& c : cases) {
        const auto got = capture([&] { parser.addGather(c.gather); });
        EXPECT_TRUE(got.printed(c.line)) << got.out;
        EXPECT_EQ(parser.m_shotTotal, 1);
        EXPECT_EQ(parser.totalLines(), 1);
    }
}

TEST(ShotParser, NpzRowsOfShortTracesArePadded)
{
    auto gather = makeGather({{1, 2, 7}, {1, 2, 8}});
    gather->setAxis(0, 4);
    gather->getTrace(0, false)->insertArray(Array_Float_1D::instance(20));
    gather->getTrace(1, false)->insertArray(Array_Float_1D::instance(12));
    // Adding t keeps every sample of trace 1 at 1 or more, so zeros from column 12 on can only be
    // padding.
    for (int t = 0; t < 2; ++t) {
        auto trace = gather->getTrace(t, false);
        trace->m_sampleInterval = 4;
        for (uint64_t k = 0; k < trace->m_samples->m_length; ++k)
            trace->m_samples->m_data[k] = float(k % 3) + t;
    }
    const std::vector<char> npz = ShotParser::gatherToNpz(gather, nullptr);
    TempDir dir;
    const std::string path = (dir / "short.npz").string();
    writeBytes(path, Bytes(npz.begin(), npz.end()));
    // Rows are as wide as the longest trace, 20 samples, and the counters are the IndexInFile
    // values 7 and 8.
    const std::string script = "import numpy, sys\n"
                               "a = numpy.load(sys.argv[1])\n"
                               "t, m = a['traceData'], a['moveoutData']\n"
                               "print(t.shape, m.shape, bool((t[1, 12:] == 0).all()), bool((m[0, 20:] == 0).all()),\n"
                               "      bool((t[1, :12] != 0).any()), list(a['counters']), float(a['picks'][0]))\n";
    // Starts as a failure, so a program that never ran cannot pass the check below.
    int status = -1;
    const std::string printed = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_EQ(printed, "(2, 20) (2, 200) True True True [7, 8] -2499.75\n");
}
