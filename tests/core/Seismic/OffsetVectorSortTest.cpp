/*
 * These tests follow traces through a sort by offset vector, from bin numbers to a finished
 * folder. DeltaX_DeltaY_Sort_Manager bins each trace by the x and y distance from shot to station,
 * counts it in a fold map and stages it in one file per x index. DXDY_Sort then turns a staging
 * store into a folder of data blocks with a lookup, from which single bins are read back. Many
 * checks compare exact bytes, so a change to a record layout has to be made here as well. The last
 * test covers small pieces of the CMP sort.
 */
#include "Seismic/CMPSort_Trace.h"
#include "Seismic/CmpSortManager.h"
#include "Seismic/DXDY_Sort.h"
#include "Seismic/DeltaX_DeltaY_Sort_GatherIndexX.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Seismic/DeltaX_DeltaY_Sort_Trace.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"
#include "TraceStoreFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One trace whose offset vector is (dx, dy): the shot at (1000, 2000), the station beside it.
TraceSpec offsetTrace(double dx, double dy, int64_t counter, std::vector<float> samples, float interval = 2.0f)
{
    // The shot is fixed, so the offset vector depends on the station alone. Shot and station IDs
    // are the counter plus 100 and plus 200, so counter 14 gives 114 and 214, and a trace can be
    // recognised by any of the three.
    TraceSpec spec;
    spec.doubles[{"Shot", "Easting"}] = 1000;
    spec.doubles[{"Shot", "Northing"}] = 2000;
    spec.doubles[{"Station", "Easting"}] = 1000 + dx;
    spec.doubles[{"Station", "Northing"}] = 2000 + dy;
    spec.ints[{"Trace", "Counter"}] = counter;
    spec.ints[{"Trace", "ShotID"}] = 100 + counter;
    spec.ints[{"Trace", "StationID"}] = 200 + counter;
    spec.samples = std::move(samples);
    spec.interval = interval;
    return spec;
}

std::vector<float> ramp(int n, float peak, int seed)
{
    // The seed shifts the phase, so traces with different seeds hold different samples and a
    // mix-up between them shows. No sample exceeds the peak in size.
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = peak * std::sin(0.1f * static_cast<float>(i + seed));
    return v;
}

} // namespace

TEST(OffsetVectorSort, BinsAndKeys)
{
    // Bins are centred on multiples of the bin size, and halves round away from zero: 37.5 / 25 =
    // 1.5 gives 2, -12.5 / 25 = -0.5 gives -1, and 12.4 / 25 = 0.496 gives 0.
    struct Case {
        double d;
        int32_t index;
    } cases[] = {{37.5, 2}, {-37.5, -2}, {12.4, 0}, {-12.5, -1}, {12.5, 1}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DeltaX_DeltaY_Sort_Map::binIndex(c.d, 25), c.index) << c.d;

    DeltaX_DeltaY_Sort_Map map(25);
    // The x index fills the low 32 bits and the y index the high ones. Here x is -1, which is
    // FFFFFFFF, and y is 50 / 25 = 2. The call also leaves both indices in m_lastX and m_lastY.
    EXPECT_EQ(static_cast<uint64_t>(map.key(-12.5, 50.0)), 0x00000002FFFFFFFFull);
    EXPECT_EQ(map.m_lastX, -1);
    EXPECT_EQ(map.m_lastY, 2);

    TempDir dir;
    DeltaX_DeltaY_Sort_Manager zero("s", dir.str(), 0, 500, true);
    // The manager keeps the bin size 0 it was given, while its map uses 1, so there is no division
    // by zero. With bins of 1, 2.6 goes to 3 and -2.6 to -3.
    EXPECT_EQ(zero.m_binSize, 0);
    EXPECT_EQ(zero.m_map->m_binSize, 1);
    zero.m_map->append(2.6, -2.6);
    EXPECT_EQ(zero.m_map->m_lastX, 3);
    EXPECT_EQ(zero.m_map->m_lastY, -3);
}

TEST(OffsetVectorSort, FoldMapRecordMergeAndBounds)
{
    DeltaX_DeltaY_Sort_Map map(25);
    map.append(75.0, 0.0);   // (3, 0)
    map.append(75.0, 0.0);   // (3, 0)
    map.append(125.0, 25.0); // (5, 1)
    // After the 8 leading bytes come the bin size as a double and the number of cells. Each cell
    // then takes 16 bytes: x index, y index and a 64-bit fold, in ascending order of index.
    Bytes expected = {0x39, 0xB0, 0x0B, 0x00, 0xE8, 0x03, 0x00, 0x00};
    put<double>(expected, 25.0);
    put<int32_t>(expected, 2);
    put<int32_t>(expected, 3);
    put<int32_t>(expected, 0);
    put<int64_t>(expected, 2);
    put<int32_t>(expected, 5);
    put<int32_t>(expected, 1);
    put<int64_t>(expected, 1);
    EXPECT_EQ(recordOf(map), expected);

    // The bin size 1 is chosen to differ from the record, so the 25 checked below can only have
    // come from reading it.
    DeltaX_DeltaY_Sort_Map back(1);
    auto buffer = Buffer::instance(expected.size());
    buffer->putBytes(expected.data(), expected.size());
    // Reading starts at m_position, so it is set back to the first byte after the buffer has been
    // filled.
    buffer->m_position = 0;
    ASSERT_TRUE(back.deserialize(buffer));
    EXPECT_EQ(back.m_binSize, 25);
    EXPECT_EQ(back.m_map, map.m_map);
    EXPECT_EQ(back.m_minX, 0); // extents always include 0
    EXPECT_EQ(back.m_maxX, 5);
    EXPECT_EQ(back.m_minY, 0);
    EXPECT_EQ(back.m_maxY, 1);

    auto other = DeltaX_DeltaY_Sort_Map::instance(50);
    other->append(0.0, 0.0);
    auto merged = std::make_shared<DeltaX_DeltaY_Sort_Map>(25);
    merged->append(75.0, 0.0);
    merged->append(other);
    // A map with another bin size is not merged, because its indices stand for other distances.
    // The cell (0, 0) of the 50 map must not appear here.
    EXPECT_EQ(merged->m_map.size(), 1u);
    auto same = DeltaX_DeltaY_Sort_Map::instance(25);
    same->append(75.0, 0.0);
    same->append(-50.0, 0.0);
    merged->append(same);
    // With equal bin sizes the folds add up cell by cell, so (3, 0) goes from 1 to 2. Cells that
    // were missing, such as (-2, 0), are taken over and widen the extents.
    EXPECT_EQ((merged->m_map[{3, 0}]), 2);
    EXPECT_EQ((merged->m_map[{-2, 0}]), 1);
    EXPECT_EQ(merged->m_minX, -2);
    EXPECT_EQ(merged->m_maxX, 3);

    auto bounds = Bounds::instance();
    map.boundsX(bounds);
    // The lower bound comes from the smallest occupied x index, 3. An extent that includes 0 would
    // give (0 - 1) * 25 = -25 instead.
    EXPECT_DOUBLE_EQ(bounds->m_min, 50.0);  // (3 - 1) * 25
    EXPECT_DOUBLE_EQ(bounds->m_max, 150.0); // (5 + 1) * 25

    // A damaged record leaves an empty map and one report.
    poke(*buffer, 16, 1000000);
    // Byte 16 holds the cell count, behind the 8 leading bytes and the 8-byte bin size. A million
    // cells of 16 bytes cannot fit in this 52-byte record.
    buffer->m_position = 0;
    const auto c = capture([&] { EXPECT_FALSE(back.deserialize(buffer)); });
    EXPECT_EQ(c.reports, 1);
    // The cells read successfully earlier are gone too, so a failed read does not leave old counts
    // behind.
    EXPECT_TRUE(back.m_map.empty());
}

TEST(OffsetVectorSort, StagingRecordsAndColumnFiles)
{
    DeltaX_DeltaY_Sort_Trace record(7, 11, 12, 2, -1, floatArray({1000.0f, -500.0f, 250.5f, 0, 0, 0, 0, 0, 0, 0}));
    Bytes expected = {0x5D, 0xBA, 0x2A, 0x00, 0xE8, 0x03, 0x00, 0x00};
    put<int64_t>(expected, 7);
    put<int32_t>(expected, 11);
    put<int32_t>(expected, 12);
    put<int32_t>(expected, 2);
    put<int32_t>(expected, -1);
    put<int32_t>(expected, 10);
    append(expected, {0x00, 0x00, 0x00, 0x42});
    // Samples are stored as 16-bit codes scaled so that the largest magnitude becomes 32000. The
    // peak is 1000, so the factor is 32, and -500 becomes -16000 and 250.5 becomes 8016.
    for (int16_t code : {32000, -16000, 8016, 0, 0, 0, 0, 0, 0, 0})
        put<int16_t>(expected, code);
    EXPECT_EQ(recordOf(record), expected);
    // The fixed part takes 40 bytes: 8 leading bytes, an 8-byte ID, five 4-byte integers and the
    // 4-byte scale. 500 samples of 2 bytes bring it to 1040.
    EXPECT_EQ(DeltaX_DeltaY_Sort_Trace(1, 1, 1, 0, 0, floatArray(ramp(500, 3, 0))).recordLength(), 1040u);

    TempDir dir;
    auto store = std::make_shared<DeltaX_DeltaY_Sort_Manager>("s", dir.str(), 25, 1000, true);
    // 1000 traces at ix 2 and one at ix -3 stay pending.
    std::vector<TraceSpec> traces;
    for (int i = 0; i < 1000; ++i)
        traces.push_back(offsetTrace(50.0, 0.0, i, ramp(20, 1.0f, i)));
    traces.push_back(offsetTrace(-75.0, 10.0, 5000, ramp(20, 1.0f, 1)));
    store->append(makeGather(traces));
    // File names carry the x index plus 1000000, which keeps negative indices free of a minus
    // sign: 2 gives 1000002 and -3 gives 999997.
    const std::string plus2 = dir.str() + "/IndexX_1000002.data";
    const std::string minus3 = dir.str() + "/IndexX_999997.data";
    EXPECT_FALSE(std::filesystem::exists(plus2));
    EXPECT_FALSE(std::filesystem::exists(minus3));
    // 40 fixed bytes plus 20 samples of 2 bytes.
    EXPECT_EQ(store->m_bytesPerTrace, 80);

    // One more trace at ix 2 passes the threshold.
    store->append(makeGather({offsetTrace(50.0, 0.0, 1000, ramp(20, 1.0f, 3))}));
    // Exactly 1000 pending traces do not trigger a write, but 1001 do, and then the whole column
    // goes to disk. Columns are judged separately, so ix -3 with its single trace still waits.
    EXPECT_EQ(std::filesystem::file_size(plus2), 1001u * 80u);
    EXPECT_FALSE(std::filesystem::exists(minus3));
    // A limit of 0 writes out every column that has something pending. Without this call the trace
    // at ix -3 would not reach its file.
    store->flush(0);
    EXPECT_EQ(std::filesystem::file_size(minus3), 80u);
    EXPECT_TRUE(store->index_x_exists(-3));
    EXPECT_FALSE(store->index_x_exists(0));
    EXPECT_EQ(store->m_traceCount, 1002);
    // The fold map counts traces as they are appended and does not depend on when the files are
    // written.
    EXPECT_EQ((store->m_map->m_map[{2, 0}]), 1001);
    EXPECT_EQ(store->m_minIndexX, -3);
    EXPECT_EQ(store->m_maxIndexX, 2);

    auto column = store->index_x_gather(-3);
    ASSERT_TRUE(column);
    ASSERT_EQ(column->m_sorted.size(), 1u);
    EXPECT_EQ(column->m_sorted[0]->m_id, 5000);
    // The trace has dy = 10, and 10 / 25 = 0.4 rounds to bin 0.
    EXPECT_EQ(column->m_sorted[0]->m_iy, 0);
}

TEST(OffsetVectorSort, StagingRefusesIncompleteGathersAndReadOnlyStores)
{
    TempDir dir;
    auto lacking = offsetTrace(50.0, 0.0, 1, ramp(20, 1.0f, 0));
    // Without a station ID the trace could not be identified later, so the gather is refused and
    // nothing is counted.
    lacking.ints.erase({"Trace", "StationID"});
    DeltaX_DeltaY_Sort_Manager store("s", dir.str(), 25, 1000, true);
    store.append(makeGather({lacking}));
    EXPECT_EQ(store.m_traceCount, 0);

    DeltaX_DeltaY_Sort_Manager readOnly("s", dir.str(), 25, 1000, false);
    readOnly.append(makeGather({offsetTrace(50.0, 0.0, 1, ramp(20, 1.0f, 0))}));
    EXPECT_EQ(readOnly.m_traceCount, 0);

    // The folder "none" is never created, and the store does not create it by itself.
    DeltaX_DeltaY_Sort_Manager missing("s", dir.str() + "/none", 25, 1000, true);
    missing.append(makeGather({offsetTrace(50.0, 0.0, 1, ramp(20, 1.0f, 0))}));
    EXPECT_EQ(missing.m_traceCount, 0);
    store.flush(0);
    // An empty folder shows that the refused gathers left nothing pending for flush to write, and
    // that neither of the other two stores created a file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(OffsetVectorSortDeathTest, MixedSamplingEndsTheProcess)
{
    TempDir dir;
    // The mismatch ends the whole process, so each block runs in a child. gtest matches the
    // message against the child's stderr, which is why dup2 first redirects stdout there.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            DeltaX_DeltaY_Sort_Manager store("s", dir.str(), 25, 1000, true);
            store.append(makeGather({offsetTrace(50.0, 0.0, 1, ramp(1500, 1.0f, 0))}));
            store.append(makeGather({offsetTrace(50.0, 0.0, 2, ramp(1000, 1.0f, 0))}));
        },
        testing::ExitedWithCode(1), "MESSAGE: sampPerTrace != m_samplesPerTrace");
    // Both traces have 100 samples, so the check of the sample count passes and the interval is
    // what differs. A deviation of 0.02 is already too much, even inside one gather.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            DeltaX_DeltaY_Sort_Manager store("s", dir.str(), 25, 1000, true);
            store.append(makeGather({offsetTrace(50.0, 0.0, 1, ramp(100, 1.0f, 0), 2.0f),
                                     offsetTrace(50.0, 0.0, 2, ramp(100, 1.0f, 0), 2.02f)}));
        },
        testing::ExitedWithCode(1), "MESSAGE: digi != m_sampleInterval");
}

namespace {

// A staging store of 500-sample traces at ix -3, 0 and 3, fed and handed to the builder.
struct SortFixture {
    // The folder must be declared first, since the two paths below are initialised from it and
    // members are initialised in order of declaration.
    TempDir dir;
    std::string staging = dir.str() + "/staging";
    std::string sort = dir.str() + "/sort";
    std::shared_ptr<DeltaX_DeltaY_Sort_Manager> store;
    std::vector<TraceSpec> traces;

    SortFixture()
    {
        // Only the staging folder is made here. The sort folder is left for the builder to create.
        std::filesystem::create_directory(staging);
        store = std::make_shared<DeltaX_DeltaY_Sort_Manager>("s", staging, 25, 1000, true);
        // The loops give 12 traces, two per bin, with counters 10 to 21. Index 4 is the first
        // trace of bin (0, 0) and index 10 the first of bin (3, 1), and later tests rely on these
        // positions.
        const double dxs[] = {-75.0, 0.0, 75.0};
        const double dys[] = {0.0, 25.0};
        int64_t counter = 10;
        for (const double dx : dxs)
            for (const double dy : dys)
                for (int k = 0; k < 2; ++k) {
                    traces.push_back(offsetTrace(dx, dy, counter, ramp(500, 10.0f + counter, counter)));
                    ++counter;
                }
        store->append(makeGather(traces));
    }

    bool build()
    {
        // A new sorter is opened for every call, so calling build() twice also tests how an
        // existing folder is treated.
        DXDY_Sort sorter(sort, true);
        return sorter.build(store);
    }
};

} // namespace

TEST(OffsetVectorSort, SortFolderLayout)
{
    SortFixture f;
    ASSERT_TRUE(f.build());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.sort))
        names.push_back(e.path().filename().string());
    // The directory iterator returns entries in no defined order, so the names are sorted before
    // the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data_minus_3", "data_plus_3", "data_zero", "description",
                                               "fold_map", "lookup"}));

    // Two bins per column, each 24 + 2 x 1032 bytes.
    const Bytes data = readBytes(f.sort + "/data_minus_3");
    // A block starts with three 64-bit values: x index, y index and trace count. A trace takes
    // 1032 bytes: three 64-bit IDs, a double scale and 500 samples of 2 bytes.
    ASSERT_EQ(data.size(), 2u * (24u + 2u * 1032u));
    Bytes head;
    put<int64_t>(head, -3);
    put<int64_t>(head, 0);
    put<int64_t>(head, 2);
    put<int64_t>(head, 10);
    put<int64_t>(head, 110);
    put<int64_t>(head, 210);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 48), head);

    Bytes lookup = {0x8E, 0xF7, 0x6E, 0x00, 0xE8, 0x03, 0x00, 0x00};
    put<int32_t>(lookup, 6);
    for (const int32_t ix : {-3, 0, 3})
        for (const int32_t iy : {0, 1}) {
            // Each entry takes 24 bytes: the two indices, the block length and the block's
            // position in its column file. The second bin of a column starts at 2088, directly
            // behind the first.
            put<int32_t>(lookup, ix);
            put<int32_t>(lookup, iy);
            put<int64_t>(lookup, 24 + 2 * 1032);
            put<int64_t>(lookup, iy == 0 ? 0 : 24 + 2 * 1032);
        }
    EXPECT_EQ(readBytes(f.sort + "/lookup"), lookup);
    // The fold map is carried over from the staging store byte for byte.
    EXPECT_EQ(readBytes(f.sort + "/fold_map"), recordOf(*f.store->m_map));

    auto description = QuandorFileSystem::singleton().dataStore_read(f.sort + "/description");
    EXPECT_EQ(description->value_getInt32("BinSize", 0), 25);
    EXPECT_EQ(description->value_getInt32("MaxOffset", 0), 1000);
    EXPECT_EQ(description->value_getInt32("MinIndexX", 0), -3);
    EXPECT_EQ(description->value_getInt32("MaxIndexX", 0), 3);
    // The expected value is 0, so the fallback is 9. With 0 as fallback, a missing key would go
    // unnoticed.
    EXPECT_EQ(description->value_getInt32("MinIndexY", 9), 0);
    EXPECT_EQ(description->value_getInt32("MaxIndexY", 0), 1);
    EXPECT_EQ(description->value_getInt32("SamplesPerTrace", 0), 500);
    EXPECT_DOUBLE_EQ(description->value_getDouble("SampleInterval", 0), 2.0);

    // Independent reading of the lookup and the first trace's samples.
    const std::string script = "import struct,sys\n"
                               "d=open(sys.argv[1]+'/lookup','rb').read()\n"
                               "m,v,n=struct.unpack_from('<iii',d,0)\n"
                               "e=[struct.unpack_from('<iiqq',d,12+24*i) for i in range(n)]\n"
                               "b=open(sys.argv[1]+'/data_zero','rb').read()\n"
                               "ix,iy,c=struct.unpack_from('<qqq',b,e[2][3])\n"
                               "t,s,st,sc=struct.unpack_from('<qqqd',b,e[2][3]+24)\n"
                               "x=struct.unpack_from('<500h',b,e[2][3]+56)\n"
                               "print(m,v,n,ix,iy,c,t,s,st,round(x[5]/sc,3))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, f.sort}, &status);
    // Trace 4 has counter 14, hence 114 and 214 in the expected line. Sample 5 is divided by the
    // stored scale and rounded to three decimals on both sides, because the 16-bit codes are not
    // exact.
    const float expected = f.traces[4].samples[5];
    char line[200];
    std::snprintf(line, sizeof line, "7272334 1000 6 0 0 2 14 114 214 %.3f\n", std::round(expected * 1000) / 1000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, line);
}

TEST(OffsetVectorSort, SortFolderReadsBinsBack)
{
    SortFixture f;
    ASSERT_TRUE(f.build());
    DXDY_Sort sort(f.sort, false);
    EXPECT_EQ(sort.m_binSize, 25);
    // The opened folder must return the same folds as the staging store from which it was built.
    EXPECT_EQ(sort.m_foldMap->m_map, f.store->m_map->m_map);

    auto bin = sort.gather(3, 1);
    ASSERT_EQ(bin->traceCount(), 2);
    for (int t = 0; t < 2; ++t) {
        const TraceSpec& in = f.traces[static_cast<size_t>(10 + t)];
        EXPECT_EQ(bin->headerInt64(t, "Trace", "Counter"), in.ints.at({"Trace", "Counter"}));
        EXPECT_EQ(bin->headerInt64(t, "Trace", "ShotID"), in.ints.at({"Trace", "ShotID"}));
        EXPECT_EQ(bin->headerInt64(t, "Trace", "StationID"), in.ints.at({"Trace", "StationID"}));
        auto trace = bin->getTrace(t, false);
        EXPECT_FLOAT_EQ(trace->m_sampleInterval, 2.0f);
        ASSERT_EQ(trace->m_samples->length(), 500u);
        // The tolerance is peak / 32000, one step of a 16-bit code whose largest value is 32000.
        // With a peak of about 30 that is roughly 0.001.
        float peak = 0;
        for (float v : in.samples)
            peak = std::max(peak, std::fabs(v));
        for (size_t s = 0; s < 500; ++s)
            EXPECT_NEAR(trace->m_samples->m_data[s], in.samples[s], peak / 32000) << s;
    }
    // A bin without traces gives an empty gather and not a null pointer, whether only the y index
    // is unknown, as here, or the whole column, as in the next line.
    EXPECT_EQ(sort.gather(3, 7)->traceCount(), 0);
    EXPECT_EQ(sort.gather(9, 0)->traceCount(), 0);
}

TEST(OffsetVectorSort, SortFolderReplacedOrRefused)
{
    SortFixture f;
    ASSERT_TRUE(f.build());
    const Bytes lookup = readBytes(f.sort + "/lookup");
    // A folder that holds nothing but the files of an earlier build may be replaced, and the same
    // input gives the same bytes.
    ASSERT_TRUE(f.build());
    EXPECT_EQ(readBytes(f.sort + "/lookup"), lookup);

    // One file that does not belong to a sort is enough to have the folder refused. The refusal
    // must come before anything is deleted, so both this file and the old lookup have to survive.
    writeText(f.sort + "/survey.txt", "keep me");
    const auto c = capture([&] { EXPECT_FALSE(f.build()); });
    EXPECT_EQ(c.reports, 2); // the refusal, then nothing to build
    EXPECT_EQ(readFile(f.sort + "/survey.txt"), "keep me");
    EXPECT_EQ(readBytes(f.sort + "/lookup"), lookup);

    // The root folder must never be taken as a target that could be emptied.
    const auto root = capture([&] { DXDY_Sort refused("/", true); EXPECT_FALSE(refused.m_ready); });
    EXPECT_EQ(root.reports, 1);
    // "a" does not exist, so "b" has no parent folder. The sorter creates at most the last folder
    // of a path.
    const auto orphan = capture([&] { DXDY_Sort refused(f.dir.str() + "/a/b", true); EXPECT_FALSE(refused.m_ready); });
    EXPECT_EQ(orphan.reports, 1);
}

TEST(OffsetVectorSort, DamagedLookupAndBlocks)
{
    SortFixture f;
    ASSERT_TRUE(f.build());
    const std::string lookupPath = f.sort + "/lookup";
    Bytes lookup = readBytes(lookupPath);

    Bytes foreign = lookup;
    // A wrong leading value is reported but does not stop the reading. The entries behind it are
    // intact, so the bin is still found with its 2 traces.
    foreign[0] = 0x11;
    writeBytes(lookupPath, foreign);
    auto c = capture([&] {
        DXDY_Sort sort(f.sort, false);
        EXPECT_EQ(sort.gather(0, 1)->traceCount(), 2);
    });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"bad magic"});

    Bytes counted = lookup;
    const int32_t huge = 100000000;
    // The entry count lies at byte 8. A hundred million entries of 24 bytes cannot fit in a file
    // of 156 bytes, so the lookup stays empty after one report and the bin comes back without
    // traces.
    std::memcpy(counted.data() + 8, &huge, 4);
    writeBytes(lookupPath, counted);
    c = capture([&] {
        DXDY_Sort sort(f.sort, false);
        EXPECT_EQ(sort.gather(0, 1)->traceCount(), 0);
    });
    EXPECT_EQ(c.reports, 1);

    // The block of (0, 0) claims 1000 traces in its 2-trace length.
    writeBytes(lookupPath, lookup);
    std::vector<unsigned char> data = readBytes(f.sort + "/data_zero");
    const int64_t many = 1000;
    // Byte 16 of the first block is its trace count. 1000 traces would need 24 + 1000 * 1032 =
    // 1032024 bytes, but the lookup gives the block 2088.
    std::memcpy(data.data() + 16, &many, 8);
    writeBytes(f.sort + "/data_zero", data);
    c = capture([&] {
        DXDY_Sort sort(f.sort, false);
        EXPECT_EQ(sort.gather(0, 0)->traceCount(), 0);
        // The neighbouring block has its own lookup entry and stays readable, so the damage costs
        // one bin and not the whole column.
        EXPECT_EQ(sort.gather(0, 1)->traceCount(), 2);
    });
    EXPECT_EQ(c.reports, 1);
}

TEST(OffsetVectorSort, OpenedStagingStores)
{
    TempDir dir;
    // This constructor opens a store for reading. The folder has no description yet, so all values
    // stay at zero and the store reports that no files exist.
    DeltaX_DeltaY_Sort_Manager bare("s", dir.str());
    EXPECT_FALSE(bare.m_writable);
    EXPECT_FALSE(bare.m_filesExist);
    EXPECT_EQ(bare.m_minIndexX, 0);
    EXPECT_EQ(bare.m_maxIndexY, 0);
    EXPECT_EQ(bare.m_samplesPerTrace, 0);
    EXPECT_TRUE(bare.m_map->m_map.empty());

    DeltaX_DeltaY_Sort_Map map(25);
    map.append(50.0, -25.0);
    ASSERT_TRUE(map.save(dir.str() + "/map"));
    EXPECT_EQ(readBytes(dir.str() + "/map"), recordOf(map));
    auto description = DataStore::instance();
    // The keys are spelled like the members they fill, so renaming a key would cut the link to
    // stored descriptions.
    description->value_putInt32("m_minIndexX", -4);
    description->value_putInt32("m_samplesPerTrace", 250);
    description->value_putDouble("m_sampleInterval", 1.0);
    QuandorFileSystem::singleton().dataStore_save(dir.str() + "/description", description);
    auto opened = std::make_shared<DeltaX_DeltaY_Sort_Manager>("s", dir.str());
    EXPECT_TRUE(opened->m_filesExist);
    EXPECT_EQ(opened->m_minIndexX, -4);
    EXPECT_EQ(opened->m_samplesPerTrace, 250);
    EXPECT_FLOAT_EQ(opened->m_sampleInterval, 1.0f);
    EXPECT_EQ(opened->m_map->m_map, map.m_map);

    // Fold counts of another opened store are added; a writable store takes none.
    bare.m_map->m_binSize = 25;
    bare.append(opened);
    EXPECT_EQ(bare.m_map->m_map, map.m_map);
    DeltaX_DeltaY_Sort_Manager writable("s", dir.str(), 25, 100, true);
    writable.append(opened);
    // The folder already holds a saved map, yet the writable store starts with an empty one, and
    // it stays empty after the append.
    EXPECT_TRUE(writable.m_map->m_map.empty());
}

TEST(OffsetVectorSort, CmpSortPieces)
{
    CMPSort_Trace trace(500);
    // 56 bytes of header come before 500 samples of 2 bytes. The loop below checks that a new
    // record is zero throughout.
    EXPECT_EQ(trace.m_buffer->length(), 56u + 1000u);
    for (uint64_t i = 0; i < trace.m_buffer->length(); ++i)
        ASSERT_EQ(trace.m_buffer->m_array[i], 0);
    std::vector<std::pair<uint64_t, uint64_t>> pairs = {{5, 0}, {1, 1}, {3, 2}};
    std::sort(pairs.begin(), pairs.end(), trace_sort_func);
    // The order is ascending by the first value, so 1, 3, 5 brings the second values into the
    // order 1, 2, 0.
    EXPECT_EQ(pairs.front().second, 1u);
    EXPECT_EQ(pairs.back().second, 0u);
    CmpSortManager manager;
    (void)manager;
}
