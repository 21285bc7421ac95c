// Shot/station stacks: building from flattened gathers, storage, merging, gathers of stacks.

#include "Shared/Base/DataTypeTools.h"
#include "Stack/ShotStationStackManager.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Numerics/IndexSorter_Double_Double.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "LockWaiters.h"
#include "StackFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

double cell(Table& t, size_t row, const std::string& column)
{
    return t.getDouble(row, static_cast<size_t>(t.column_indexIfValid(column, -1)));
}

std::shared_ptr<ShotStationStackManager> smallManager(const std::string& folder, const std::string& name = "S")
{
    return std::make_shared<ShotStationStackManager>(sites("Shot", {{1, 0, 0}, {2, 100, 0}}),
                                                     sites("Station", {{11, 0, 0}, {12, 50, 0}, {13, 100, 0}}),
                                                     folder, name, -100, 500, 4, 1);
}

std::vector<float> ramp(int n, float scale)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<size_t>(k)] = scale * static_cast<float>(k);
    return v;
}

} // namespace

TEST(ShotStationStackManager, AppendSumsLiveTracesOfTheBranch)
{
    TempDir dir;
    auto m = smallManager(dir.str());
    EXPECT_EQ(m->m_sampleCount, 151);
    EXPECT_EQ(m->m_shotStacks->m_length2, 151);

    // A first append with nothing that qualifies prints the errors line.
    const Captured none = capture([&] { m->append(flatGather({{1, 11, 2, false, 1, 1, -100, 4, ramp(151, 1)}}), 1); });
    EXPECT_EQ(none.linesStartingWith("ShotStationStackManager::append errors, "), 1);

    const auto a = ramp(151, 1.0f);
    const auto b = ramp(151, 0.5f);
    const Captured out = capture([&] {
        m->append(flatGather({{1, 11, 1, false, 1, 1, -100, 4, a},
                              {1, 11, 1, false, 1, 1, -100, 4, b},
                              {1, 12, 1, true, 1, 1, -100, 4, a},   // killed
                              {2, 12, 2, false, 1, 1, -100, 4, a},  // other branch
                              {2, 99, 1, false, 1, 1, -100, 4, a},  // unknown station
                              {2, 13, 1, false, -1, 1, -100, 4, a}}), // reversed polarity
                  1);
    });
    EXPECT_EQ(out.linesStartingWith("ShotStationStackManager::append errors, "), 1);
    EXPECT_EQ(m->m_numAppended, 3);
    for (int j : {0, 10, 150}) {
        EXPECT_FLOAT_EQ(m->m_shotStacks->m_data[0][j], a[size_t(j)] + b[size_t(j)]) << j;
        EXPECT_FLOAT_EQ(m->m_stationStacks->m_data[0][j], a[size_t(j)] + b[size_t(j)]) << j;
        EXPECT_FLOAT_EQ(m->m_shotStacks->m_data[1][j], -a[size_t(j)]) << j;
        EXPECT_EQ(m->m_stationStacks->m_data[1][j], 0.0f) << j;
    }
    EXPECT_EQ(cell(*m->m_shotTable, 0, "StackFold"), 2);
    EXPECT_EQ(cell(*m->m_stationTable, 0, "StackFold"), 2);
    EXPECT_EQ(cell(*m->m_stationTable, 1, "StackFold"), 0);
    EXPECT_EQ(cell(*m->m_shotTable, 1, "StackFold"), 1);

    // Resampled linearly onto the stack axis, edge values held outside the trace.
    auto r = smallManager("");
    r->append(flatGather({{1, 11, 1, false, 1, 1, 0, 8, ramp(20, 1)}}), 1);
    EXPECT_FLOAT_EQ(r->m_shotStacks->m_data[0][0], 0.0f);   // -100 ms: before the trace
    EXPECT_FLOAT_EQ(r->m_shotStacks->m_data[0][27], 1.0f);  // 8 ms
    EXPECT_FLOAT_EQ(r->m_shotStacks->m_data[0][28], 1.5f);  // 12 ms
}

TEST(ShotStationStackManager, StorageOpeningAndTableFiles)
{
    TempDir dir;
    auto m = smallManager(dir.str(), "S_branch_1");
    const std::string folder = dir.str() + "/S_branch_1";
    const auto polarity = static_cast<size_t>(m->m_shotTable->column_index("Polarity", DataType::Int32));
    m->m_shotTable->putInt32(1, polarity, -1);
    m->append(flatGather({{2, 12, 1, false, 1, 1, -100, 4, ramp(151, 1)}}), 1);
    m->save();
    EXPECT_EQ(cell(*m->m_shotTable, 1, "Polarity_Old"), -1);
    EXPECT_EQ(cell(*m->m_shotTable, 1, "Polarity"), 1);
    EXPECT_GE(std::filesystem::file_size(folder + "/stacks.data"), 1000000u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/description"));

    ShotStationStackManager back(folder);
    EXPECT_EQ(back.m_sampleCount, 151);
    EXPECT_EQ(back.m_time0, -100);
    EXPECT_EQ(back.m_sampleInterval, 4);
    EXPECT_EQ(back.m_branch, 1);
    EXPECT_EQ(back.m_shotTable->row_count(), 2u);
    EXPECT_EQ(back.m_stationTable->row_count(), 3u);
    EXPECT_FLOAT_EQ(back.m_shotStacks->m_data[1][10], 10.0f);
    EXPECT_FLOAT_EQ(back.m_shotPilot->m_data[10], 10.0f);
    EXPECT_EQ(back.m_options->value_get("Name", ""), "S_branch_1");

    // A non-empty shot.table replaces the stored table; an empty one is ignored.
    const auto pick = static_cast<size_t>(back.m_shotTable->column_index("Pick_Stack", DataType::Float64));
    back.m_shotTable->putDouble(0, pick, 7.5);
    back.saveTables();
    EXPECT_EQ(cell(*ShotStationStackManager(folder).m_shotTable, 0, "Pick_Stack"), 7.5);
    writeText(folder + "/shot.table", "");
    EXPECT_EQ(cell(*ShotStationStackManager(folder).m_shotTable, 0, "Pick_Stack"), 0);

    // A folder argument of 2 characters or fewer writes nothing.
    for (const std::string shortFolder : {"", "a", "ab"}) {
        auto none = smallManager(shortFolder);
        EXPECT_TRUE(none->m_folder.empty());
        none->save();
        none->saveTables();
    }
    EXPECT_FALSE(std::filesystem::exists("S"));

    // A stack name that would not be one folder is refused: no folder, nothing written.
    std::shared_ptr<ShotStationStackManager> refused;
    const Captured bad = capture([&] { refused = smallManager(dir.str(), "../x"); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_TRUE(refused->m_folder.empty());
    refused->save();
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(ShotStationStackManager, DamagedStacksReadAsDamagedOrAsTheyAre)
{
    auto m = smallManager("");
    m->append(flatGather({{2, 12, 1, false, 1, 1, -100, 4, ramp(151, 1)}}), 1);
    auto buffer = Buffer::instance(16);
    m->serialize(buffer);
    const Bytes record = written(buffer);
    RecordKind kind{"stacks.data", record, damagedOrExactCheck(record, [](const Bytes& input) {
                        ShotStationStackManager back(bufferOf(input));
                        ReadBack r;
                        r.written = writtenBy(back);
                        back.computeCrossCorrelationPicks(10);
                        back.computeThresholdPicks(0.5, 0);
                        back.gather_shot_sort(back.sort_shot("ShotID", "Easting"), 0, 10);
                        return r;
                    }, RecordPlace::File)};
    // No damage ends the process: foreign records, unknown versions and repeated IDs are refused.
    sweepKind(kind, {});
}

// A shot table whose row count was damaged to more rows than its stacks (a table may count rows
// beyond its cells) is reported, and the stacks are not widened to that many rows of zeros for
// every later pass to walk: the record reads as empty.
TEST(ShotStationStackManager, ARowCountBeyondTheStacksGivesNoStacksOfThatManyRows)
{
    auto m = smallManager("");
    auto buffer = Buffer::instance(16);
    m->serialize(buffer);
    Bytes record = written(buffer);
    // The shot table's record: magic, version, the name "Shot" (int64 length), then the rows.
    const size_t rowsAt = 4 + 4 + 8 + 4;
    ASSERT_GT(record.size(), rowsAt + 8);
    ASSERT_EQ(std::string(record.begin() + 16, record.begin() + 20), "Shot");
    ASSERT_EQ(record[rowsAt], 2);
    for (const uint8_t second : {uint8_t{0xFF}, uint8_t{0x01}}) {
        Bytes damaged = record;
        damaged[rowsAt + 1] = second;
        std::shared_ptr<ShotStationStackManager> back;
        const Captured read = capture([&] { back = std::make_shared<ShotStationStackManager>(bufferOf(damaged)); });
        EXPECT_TRUE(read.has("ShotStationStackManager: stored stacks differ from the table's rows")) << read.out;
        EXPECT_EQ(back->m_shotTable->row_count(), 0u);
        EXPECT_EQ(back->m_shotStacks->m_length1, 1);
        EXPECT_EQ(back->m_stationStacks->m_length1, 1);
    }
}

namespace {

// A small stack folder as a save leaves it, and the bytes of its "stacks.data".
struct SavedStacks {
    // Where the shot table's row count stands in "stacks.data".
    static constexpr size_t RowsAt = 4 + 4 + 8 + 4;
    TempDir dir;
    std::string folder = dir.str() + "/S_branch_1";
    std::string data = folder + "/stacks.data";
    Bytes good;

    SavedStacks()
    {
        capture([&] { smallManager(dir.str(), "S_branch_1")->save(); });
        good = readBytes(data);
    }
};

} // namespace

// The same damage in a stack folder's "stacks.data": the folder reads as empty, and the damaged
// file is kept as "stacks.data.bad" before the next save writes new stacks in its place. An
// undamaged file is never moved.
TEST(ShotStationStackManager, ADamagedStacksFileIsKeptAsideBeforeTheNextSave)
{
    const SavedStacks saved;
    const std::string& folder = saved.folder;
    const std::string& data = saved.data;
    const auto& good = saved.good;
    const size_t rowsAt = SavedStacks::RowsAt;
    ASSERT_GT(good.size(), rowsAt + 8);
    ASSERT_EQ(good[rowsAt], 2);

    // Intact: read whole, nothing kept aside.
    {
        std::shared_ptr<ShotStationStackManager> back;
        const Captured read = capture([&] { back = std::make_shared<ShotStationStackManager>(folder); });
        EXPECT_FALSE(back->m_recordDamaged);
        EXPECT_EQ(back->m_shotTable->row_count(), 2u);
        EXPECT_FALSE(std::filesystem::exists(data + ".bad"));
        EXPECT_EQ(read.reports, 0) << read.out;
    }

    auto damaged = good;
    damaged[rowsAt + 1] = 0x01; // 258 shot rows against 2 stacks
    writeBytes(data, damaged);
    std::shared_ptr<ShotStationStackManager> back;
    const Captured read = capture([&] { back = std::make_shared<ShotStationStackManager>(folder); });
    EXPECT_TRUE(back->m_recordDamaged);
    EXPECT_EQ(back->m_shotTable->row_count(), 0u);
    EXPECT_TRUE(read.has("damaged stacks \"" + data + "\" kept as \"" + data + ".bad\"")) << read.out;
    ASSERT_TRUE(std::filesystem::exists(data + ".bad"));
    EXPECT_EQ(readBytes(data + ".bad"), damaged);

    // The save writes new stacks; the kept copy stays as it was.
    capture([&] { back->save(); });
    EXPECT_TRUE(std::filesystem::exists(data));
    EXPECT_NE(readBytes(data), damaged);
    EXPECT_EQ(readBytes(data + ".bad"), damaged);
    std::shared_ptr<ShotStationStackManager> again;
    capture([&] { again = std::make_shared<ShotStationStackManager>(folder); });
    EXPECT_FALSE(again->m_recordDamaged);
}

// Only the damaged file that was read goes aside, and earlier copies stay: a second damage goes
// to "stacks.data.bad2" beside the first one's "stacks.data.bad", and a good file that a save put
// in place while the damaged one was being read (the save holds the folder's lock, which the
// setting aside waits for) stays where it is, untouched.
TEST(ShotStationStackManager, OnlyTheDamagedFileThatWasReadGoesAsideAndEarlierCopiesStay)
{
    const SavedStacks saved;
    const std::string& folder = saved.folder;
    const std::string& data = saved.data;
    ASSERT_GT(saved.good.size(), SavedStacks::RowsAt + 8);
    // Two damages of the shot table's row count.
    auto damaged = saved.good;
    damaged[SavedStacks::RowsAt + 1] = 0x01;
    auto damagedAgain = saved.good;
    damagedAgain[SavedStacks::RowsAt + 2] = 0x01;
    const auto open = [&] {
        std::shared_ptr<ShotStationStackManager> back;
        const Captured read = capture([&] { back = std::make_shared<ShotStationStackManager>(folder); });
        EXPECT_TRUE(back->m_recordDamaged);
        return read;
    };

    writeBytes(data, damaged);
    EXPECT_TRUE(open().has("damaged stacks \"" + data + "\" kept as \"" + data + ".bad\""));
    writeBytes(data, damagedAgain);
    EXPECT_TRUE(open().has("damaged stacks \"" + data + "\" kept as \"" + data + ".bad2\""));
    EXPECT_EQ(readBytes(data + ".bad"), damaged);
    EXPECT_EQ(readBytes(data + ".bad2"), damagedAgain);
    EXPECT_FALSE(std::filesystem::exists(data));

    // A save replaces the damaged file while it is being read: the reader waits for the save's
    // lock to set it aside, and then finds another file there.
    std::filesystem::remove(data + ".bad");
    std::filesystem::remove(data + ".bad2");
    writeBytes(data, damaged);
    writeBytes(folder + "/saved", saved.good);
    auto saving = std::make_unique<FolderLock>(folder);
    ASSERT_TRUE(saving->locked());
    Captured read;
    std::thread reader([&] { read = open(); });
    ASSERT_TRUE(waitForLockWaiter(folder + "/" + FolderLock::FileName));
    std::filesystem::rename(folder + "/saved", data);
    saving.reset();
    reader.join();
    EXPECT_TRUE(read.has("damaged stacks \"" + data + "\" saved again meanwhile: the file there now stays")) << read.out;
    EXPECT_EQ(readBytes(data), saved.good);
    EXPECT_FALSE(std::filesystem::exists(data + ".bad"));
    std::shared_ptr<ShotStationStackManager> again;
    capture([&] { again = std::make_shared<ShotStationStackManager>(folder); });
    EXPECT_FALSE(again->m_recordDamaged);
    EXPECT_EQ(again->m_shotTable->row_count(), 2u);
}

// A stack folder whose tables repeat an ID (in "stacks.data" or in a table saved beside it) is
// refused by the checked opening, naming the table, the ID and both rows; the process goes on
// and the folder's files stay byte for byte as they were.
TEST(ShotStationStackManager, RepeatedIDsRefuseTheStackFolder)
{
    TempDir dir;
    const std::string folder = dir.str() + "/S_branch_1";
    std::shared_ptr<ShotStationStackManager> made;
    const Captured building = capture([&] {
        made = std::make_shared<ShotStationStackManager>(sites("Shot", {{1, 0, 0}, {2, 100, 0}}),
                                                         sites("Station", {{11, 0, 0}, {12, 50, 0}, {11, 100, 0}}),
                                                         dir.str(), "S_branch_1", -100, 500, 4, 1);
        made->save();
    });
    EXPECT_TRUE(building.has("mismatch: table Station repeats StationID 11 (rows 0 and 2)")) << building.out;
    const auto stored = folderTree(folder);
    ASSERT_TRUE(stored.count("stacks.data"));

    std::string refusal;
    std::shared_ptr<ShotStationStackManager> opened;
    capture([&] { opened = ShotStationStackManager::open(folder, refusal); });
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(refusal, "stack " + folder + ": table Station repeats StationID 11 (rows 0 and 2)");
    EXPECT_EQ(changedPaths(stored, folderTree(folder)), std::vector<std::string>{});

    // The unchecked opening lives too and says the same.
    std::shared_ptr<ShotStationStackManager> plain;
    capture([&] { plain = std::make_shared<ShotStationStackManager>(folder); });
    EXPECT_EQ(plain->m_refusal, "table Station repeats StationID 11 (rows 0 and 2)");

    // Good stacks with a shot table beside them that repeats an ID: refused the same way.
    TempDir other;
    const std::string good = other.str() + "/G_branch_1";
    capture([&] { smallManager(other.str(), "G_branch_1")->save(); });
    capture([&] { EXPECT_NE(ShotStationStackManager::open(good, refusal), nullptr); });
    EXPECT_EQ(refusal, "");
    capture([&] { QuandorFileSystem::singleton().table_save(good + "/shot.table", sites("Shot", {{4, 0, 0}, {4, 1, 0}})); });
    const auto before = folderTree(good);
    capture([&] { opened = ShotStationStackManager::open(good, refusal); });
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(refusal, "stack " + good + ": table Shot repeats ShotID 4 (rows 0 and 1)");
    EXPECT_EQ(changedPaths(before, folderTree(good)), std::vector<std::string>{});
}

TEST(ShotStationStackManager, MergeAddsFoldsAndStacks)
{
    auto main = smallManager("");
    auto child = smallManager("");
    main->append(flatGather({{1, 11, 1, false, 1, 1, -100, 4, ramp(151, 1)}}), 1);
    child->append(flatGather({{1, 11, 1, false, 1, 1, -100, 4, ramp(151, 2)}}), 1);
    // Row 1 of the child has fold 0 but samples: they are not added.
    child->m_shotStacks->m_data[1][5] = 99;
    main->merge_childStack(child);
    EXPECT_EQ(cell(*main->m_shotTable, 0, "StackFold"), 2);
    EXPECT_FLOAT_EQ(main->m_shotStacks->m_data[0][10], 30.0f);
    EXPECT_EQ(main->m_shotStacks->m_data[1][5], 0.0f);
    EXPECT_EQ(cell(*main->m_stationTable, 0, "StackFold"), 2);

    // A row this manager lacks is skipped, with one report.
    auto other = std::make_shared<ShotStationStackManager>(sites("Shot", {{1, 0, 0}, {77, 0, 0}, {78, 0, 0}}),
                                                           sites("Station", {{11, 0, 0}}), "", "S", -100, 500, 4, 1);
    other->append(flatGather({{77, 11, 1, false, 1, 1, -100, 4, ramp(151, 5)}}), 1);
    const Captured out = capture([&] { main->merge_childStack(other); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_FLOAT_EQ(main->m_shotStacks->m_data[0][10], 30.0f);
    EXPECT_EQ(cell(*main->m_shotTable, 0, "StackFold"), 2);
}

TEST(ShotStationStackManager, GathersOfStacksAndPicksBack)
{
    std::vector<Site> shots;
    for (int i = 0; i < 3000; ++i)
        shots.push_back({1000 + i, static_cast<double>(i), 0});
    ShotStationStackManager m(sites("Shot", shots), sites("Station", {{1, 0, 0}, {2, 0, 10}, {3, 100, 0}}), "", "S",
                              0, 40, 4, 1);
    auto sorter = m.sort_shot("Easting", "Northing");
    auto big = m.gather_shot_sort(sorter, 0, 3000);
    EXPECT_EQ(big->traceCount(), 2001);
    EXPECT_EQ(big->headerInt64(5, "Shot", "ShotID"), 1005);
    EXPECT_EQ(big->headerInt64(5, "Shot", "ShotRow"), 5);
    EXPECT_EQ(big->headerDouble(5, "Shot", "Easting"), 5);
    const Captured none = capture([&] { EXPECT_EQ(m.gather_shot_sort(nullptr, 0, 10)->traceCount(), 0); });
    EXPECT_TRUE(none.printed("ShotStationStackManager::gather_shot_sort nullptr"));

    const auto group = static_cast<size_t>(m.m_stationTable->column_index("Group", DataType::Int64));
    for (size_t r = 0; r < 3; ++r)
        m.m_stationTable->putInt64(r, group, r == 1 ? 5 : 4);
    auto grouped = m.gather_station_column("Group", "Northing", 4);
    EXPECT_EQ(grouped->traceCount(), 2);

    // Along a line from (0, 0) to (100, 0) at distance 10: the station at 10 off the line is out.
    auto line = std::make_shared<Line>(0, 0, 100, 0);
    auto along = m.gather_station_line(line, 10);
    ASSERT_EQ(along->traceCount(), 2);
    EXPECT_EQ(along->headerDouble(0, "Station", "Position"), 0);
    EXPECT_EQ(along->headerDouble(1, "Station", "Position"), 1000);
    EXPECT_EQ(m.gather_station_line(nullptr, 10)->traceCount(), 0);

    // Picks back: 900 is out of range and becomes 0 in the header and the table.
    auto g = m.gather_station_sort(m.sort_station("StationID", "StationID"), 0, 3);
    const int32_t slot = g->m_dictionary->index("Station", "Pick_Stack", DataType::Float64);
    g->getTrace(0, false)->putHeader_Double(slot, 900);
    g->getTrace(1, false)->putHeader_Double(slot, 12.5);
    m.update_station_picks(g, "Pick_Stack");
    EXPECT_EQ(g->getTrace(0, false)->getHeader_Double(slot), 0);
    EXPECT_EQ(cell(*m.m_stationTable, 0, "Pick_Stack"), 0);
    EXPECT_EQ(cell(*m.m_stationTable, 1, "Pick_Stack"), 12.5);
}
