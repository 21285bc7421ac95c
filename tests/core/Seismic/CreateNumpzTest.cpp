/*
 * Checks the .npz archive and the CSV of header columns that CreateNumpz produces, by comparing a
 * full text listing of the archive's arrays with expected names, types, shapes and values. Gathers
 * come from one helper whose values are simple sums, so each expected number can be worked out by
 * hand. The constructor already writes the CSV and the first gather, append adds further gathers
 * or text, and done adds the closing index arrays. The later tests cover short traces, text
 * entries and paths that cannot be written, where a failure must stick and be reported once.
 */
#include "Seismic/CreateNumpz.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"

#include "Capture.h"
#include "FileContents.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A gather of `traces` traces of `samples` samples with three header slots; sample k of trace t
// is base + 10 t + k, headers are easting base + t, index t and the odd-named column 0.5.
std::shared_ptr<Gather> makeGather(int traces, int samples, float base)
{
    auto dictionary = std::make_shared<GatherDictionary>();
    const int easting = dictionary->index("Shot", "Easting", DataType::Float64);
    const int index = dictionary->index("Trace", "IndexInFile", DataType::Int32);
    // The comma and quotes force the CSV writer to quote this field and double its inner quotes,
    // which a plain name would not exercise.
    const int odd = dictionary->index("Trace", "Odd,\"Name\"", DataType::FloatIEEE);
    auto gather = Gather::instance(nullptr, dictionary, 0.0f, 2.0f, samples);
    for (int t = 0; t < traces; ++t) {
        auto trace = gather->appendTrace();
        std::vector<float> values(static_cast<size_t>(samples));
        for (int k = 0; k < samples; ++k)
            values[static_cast<size_t>(k)] = base + 10.0f * t + k;
        trace->insertArray(values.size(), values.data(), true);
        trace->putHeader_Double(easting, base + t);
        trace->putHeader_Int32(index, t);
        trace->putHeader_Double(odd, 0.5);
        // This shift is what the archive holds as time0, so a second trace gives 0.25; the 2.0
        // passed to Gather::instance comes back as digi.
        trace->m_timeShift = 0.25f * t;
        trace->polarity_set(-1); // stored samples are exported, never the flipped ones
    }
    return gather;
}

} // namespace

// Follows two gathers of different trace counts through constructor, append and done, then checks
// the writer's counters, its printed summary, the archive and the CSV.
TEST(CreateNumpzTest, GathersBecomeArraysWithCountAndIds)
{
    QuandorTest::TempDir dir;
    const std::string npz = (dir / "shots_1.npz").string();
    const std::string csv = (dir / "shots.csv").string();

    // An older archive of the same name is replaced, not extended.
    ASSERT_TRUE(CreateNumpz::create_test(npz));

    const std::string out = capture([&] {
                                // The constructor stores this gather under ID 1000, so one append
                                // is enough to bring m_gather_index to 2. The totals are 2 + 1 = 3
                                // traces and 2 x 3 + 1 x 3 = 9 samples.
                                CreateNumpz writer(npz, csv, makeGather(2, 3, 100.0f), 1000);
                                EXPECT_TRUE(writer.append(makeGather(1, 3, 200.0f), true, 1001));
                                EXPECT_TRUE(writer.done());
                                EXPECT_EQ(writer.m_headerCount, 3);
                                EXPECT_EQ(writer.m_gather_index, 2);
                                EXPECT_EQ(writer.m_totalTraces, 3);
                                EXPECT_EQ(writer.m_totalSamples, 9);
                                EXPECT_EQ(writer.m_listId, (std::vector<int64_t>{1000, 1001}));
                                EXPECT_FALSE(writer.failed());
                            }).out;
    EXPECT_NE(out.find(" CreateNumpz::done()  TotalSamples  9  TotalTraces 3 m_gather_index  2   2\n"),
              std::string::npos);

    // Array names carry the gather's ID, and the two index arrays come last because done writes
    // them. Each header row is one trace in column order: trace 1 of the first gather gives 100 +
    // 1, index 1 and 0.5. The count.npy and ld.npy of the older archive must not show up.
    EXPECT_EQ(describeArchive(npz),
              "testzip None\n"
              "names data_1000.npy,time0_1000.npy,digi_1000.npy,header_1000.npy,"
              "data_1001.npy,time0_1001.npy,digi_1001.npy,header_1001.npy,count.npy,list_id.npy\n"
              "data_1000 <f4 (2, 3) [100.0, 101.0, 102.0, 110.0, 111.0, 112.0]\n"
              "time0_1000 <f8 (2,) [0.0, 0.25]\n"
              "digi_1000 <f8 (2,) [2.0, 2.0]\n"
              "header_1000 <f8 (2, 3) [100.0, 0.0, 0.5, 101.0, 1.0, 0.5]\n"
              "data_1001 <f4 (1, 3) [200.0, 201.0, 202.0]\n"
              "time0_1001 <f8 (1,) [0.0]\n"
              "digi_1001 <f8 (1,) [2.0]\n"
              "header_1001 <f8 (1, 3) [200.0, 0.0, 0.5]\n"
              "count <i4 (1,) [2]\n"
              "list_id <i8 (2,) [1000, 1001]\n");
    // Float64 and FloatIEEE columns are both listed as float, while Int32 is listed as int.
    EXPECT_EQ(readFile(csv), "Shot,Easting,float\nTrace,IndexInFile,int\nTrace,\"Odd,\"\"Name\"\"\",float\n");
}

TEST(CreateNumpzTest, ShortTracesArePaddedWithOneReport)
{
    QuandorTest::TempDir dir;
    const std::string npz = (dir / "a.npz").string();
    auto gather = makeGather(3, 4, 0.0f);
    float first[2] = {7.0f, 8.0f};
    float second[1] = {9.0f};
    // Inserting replaces the trace's samples, leaving lengths 2, 1 and 4 in a gather that was
    // created for 4 samples.
    gather->m_traceList[0]->insertArray(2, first, true);
    gather->m_traceList[1]->insertArray(1, second, true);
    // Declared outside the capture so that the writer is still alive when its state is checked
    // afterwards.
    std::unique_ptr<CreateNumpz> writer;
    const auto reports =
        capture([&] { writer = std::make_unique<CreateNumpz>(npz, (dir / "a.csv").string(), gather, 5); }).messages();
    // Two traces are short, yet the message comes once for the gather, and padding does not count
    // as a failure.
    EXPECT_EQ(reports, std::vector<std::string>{"Bad index"});
    EXPECT_FALSE(writer->failed());
    const std::string out = describeArchive(npz);
    EXPECT_NE(out.find("data_5 <f4 (3, 4) [7.0, 8.0, 0.0, 0.0, 9.0, 0.0, 0.0, 0.0, 20.0, 21.0, 22.0, 23.0]\n"),
              std::string::npos)
        << out;
    // Without done the archive has no index arrays.
    EXPECT_EQ(out.find("count"), std::string::npos);
}

TEST(CreateNumpzTest, TextArraysAndSelfTest)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "t.npz").string();
    ASSERT_TRUE(CreateNumpz::create_test(path));
    EXPECT_EQ(describeArchive(path), "testzip None\n"
                              "names count.npy,ld.npy\n"
                              "count <i4 (1,) [3000]\n"
                              "ld <f8 (10,) [100.0, 101.0, 102.0, 103.0, 104.0, 105.0, 106.0, 107.0, 108.0, 109.0]\n");

    const std::string npz = (dir / "g.npz").string();
    CreateNumpz writer(npz, (dir / "g.csv").string(), makeGather(1, 2, 0.0f), 1);
    EXPECT_TRUE(writer.append("note", "line 1, \"two\""));
    const std::string out = describeArchive(npz);
    EXPECT_NE(out.find("note <U13 (1,) ['line 1, \"two\"']\n"), std::string::npos) << out;
}

TEST(CreateNumpzTest, AFailedWriteStopsWithOneReport)
{
    QuandorTest::TempDir dir;
    // This folder is never created, so opening any file below it fails.
    const std::string missing = (dir / "missing").string();
    {
        std::unique_ptr<CreateNumpz> writer;
        auto reports = capture([&] {
            writer = std::make_unique<CreateNumpz>(missing + "/a.npz", (dir / "a.csv").string(),
                                                   makeGather(2, 2, 0.0f), 1000);
            // The constructor has already failed and reported, so each later call must return
            // false without a second report and without counting a gather.
            EXPECT_FALSE(writer->append(makeGather(2, 2, 0.0f), true, 1001));
            EXPECT_FALSE(writer->append("x", "y"));
            EXPECT_FALSE(writer->done());
        }).messages();
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(writer->failed());
        EXPECT_EQ(writer->m_gather_index, 0);
    }
    {
        // A CSV that cannot be written leaves the archive unwritten.
        const std::string npz = (dir / "b.npz").string();
        std::unique_ptr<CreateNumpz> writer;
        auto reports = capture([&] {
            writer = std::make_unique<CreateNumpz>(npz, missing + "/b.csv", makeGather(2, 2, 0.0f), 1000);
        }).messages();
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_TRUE(writer->failed());
        EXPECT_FALSE(std::filesystem::exists(npz));
    }
}
