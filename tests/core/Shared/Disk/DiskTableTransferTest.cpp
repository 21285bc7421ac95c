/*
 * Checks how rows and cells travel between a DiskTable and memory: out into Trace tables by row
 * list, stride or ID range, and back through column saves and pick merges from a gather or a
 * batch. Except for the test of distant rows, each test starts from tenRows, whose cells follow
 * from the row number, so expected values can be worked out by hand. The open table keeps a window
 * of rows in memory, so tests of writes also reopen the folder or compare the raw data file. Tests
 * share nothing, as each has its own temporary folder.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Lookup.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Ten rows: ShotID 5, 5, 5, 7, 7, 7, 7, 9, 9, 9; StationID = row; Pick_User = row / 2;
// Killed 1 in row 2 (when asked); Easting = 1000 + row.
std::shared_ptr<DiskTable> tenRows(const std::string& folder, bool killed, int64_t rows = 10)
{
    // Counter and Pick_NN have no column here although the disk table declares both. Counter still
    // reads back as the row number, which the tests rely on to identify rows.
    auto t = Table::instance("Trace");
    const auto cs = t->column_index("ShotID", DataType::Int32);
    const auto cr = t->column_index("StationID", DataType::Int32);
    const auto cp = t->column_index("Pick_User", DataType::FloatIEEE);
    const auto ck = t->column_index("Killed", DataType::Int32);
    const auto ce = t->column_index("Easting", DataType::Float64);
    const int shots[] = {5, 5, 5, 7, 7, 7, 7, 9, 9, 9};
    for (int64_t r = 0; r < rows; ++r) {
        const auto k = static_cast<size_t>(t->row_add());
        // The shot list has ten entries, so rows past the tenth get shot 11 instead of reading
        // beyond the array.
        t->putInt32(k, cs, r < 10 ? shots[r] : 11);
        t->putInt32(k, cr, static_cast<int32_t>(r));
        t->putFloat(k, cp, static_cast<float>(r) / 2);
        t->putInt32(k, ck, killed && r == 2 ? 1 : 0);
        t->putDouble(k, ce, 1000.0 + static_cast<double>(r));
    }
    {
        // The inner scope releases the building handle before the folder is opened again, so
        // callers get a table loaded from disk and not the one that wrote it. Columns are declared
        // before the rows are added, and their order fixes the byte layout the merge tests depend
        // on.
        auto d = DiskTable::instance(folder, false);
        d->construct_addColumn("ShotID", DataType::Int32);
        d->construct_addColumn("StationID", DataType::Int32);
        d->construct_addColumn("Pick_User", DataType::FloatIEEE);
        d->construct_addColumn("Counter", DataType::Int64);
        d->construct_addColumn("Killed", DataType::Int32);
        d->construct_addColumn("Easting", DataType::Float64);
        d->construct_addColumn("Pick_NN", DataType::FloatIEEE);
        d->construct_addTable(t);
        d->saveInfo();
        d->lookup_generate();
    }
    std::shared_ptr<DiskTable> d;
    capture([&] { d = DiskTable::instance(folder, false); });
    return d;
}

// Lists the disk row numbers a loaded table holds, in table order. The table must have an Int64
// Counter column, because the index is used without a check.
std::vector<int64_t> counters(const std::shared_ptr<Table>& t)
{
    std::vector<int64_t> v;
    const auto c = static_cast<size_t>(t->column_indexIfValid("Counter", -1));
    for (size_t r = 0; r < t->row_count(); ++r)
        v.push_back(t->getInt64(r, c));
    return v;
}

// Builds a gather with one trace per entry of rows. The other two vectors are read at the same
// positions and must be at least as long. Picks are 100 plus the position in the gather, not the
// disk row, so a value of 103 tells which trace it came from.
std::shared_ptr<Gather> pickGather(const std::vector<int64_t>& rows, const std::vector<bool>& modified,
                                   const std::vector<int64_t>& connections, bool withCounter = true)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    // Without a counter the dictionary never gets the Counter header, and the -1 is not used as an
    // index below.
    const int32_t counter = withCounter ? d.index("Trace", "Counter", DataType::Int64) : -1;
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    const int32_t connection = d.index("Trace", "ConnectionID", DataType::Int64);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto trace = g->appendTrace();
        if (withCounter)
            trace->putHeader_Double(counter, static_cast<double>(rows[i]));
        trace->putHeader_Double(pick, 100.0 + static_cast<double>(i));
        trace->putHeader_Double(connection, static_cast<double>(connections[i]));
        trace->flag_put("PickModified", modified[i]);
    }
    return g;
}

} // namespace

TEST(DiskTableTransfer, RowsByListIntoATraceTable)
{
    TempDir dir;
    auto d = tenRows(dir.str() + "/tt", true);
    // The list's order and its repeated row are both kept. The last argument decides whether
    // killed rows are returned.
    auto t = d->table({5, 2, 5}, true);
    EXPECT_EQ(t->name(), "Trace");
    EXPECT_EQ(counters(t), (std::vector<int64_t>{5, 2, 5}));
    for (const char* name : {"ShotID", "StationID", "Pick_User", "Killed", "Easting", "Pick_NN"})
        EXPECT_TRUE(t->column_exists(name)) << name;
    // Result row 1 is disk row 2, hence 1000 + 2; result row 0 is disk row 5, hence a pick of 5 /
    // 2.
    EXPECT_EQ(t->getDouble(1, static_cast<size_t>(t->column_indexIfValid("Easting", -1))), 1002.0);
    EXPECT_EQ(t->getFloat(0, static_cast<size_t>(t->column_indexIfValid("Pick_User", -1))), 2.5f);

    // Row 2 is the killed one, so it drops out with false and stays with true.
    EXPECT_EQ(counters(d->table({1, 2, 3}, false)), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(counters(d->table({1, 2, 3}, true)), (std::vector<int64_t>{1, 2, 3}));
    // With ten rows, -1 and 10 lie just outside either end. They are dropped without a report.
    Captured cap = capture([&] { EXPECT_EQ(counters(d->table({-1, 4, 10}, true)), (std::vector<int64_t>{4})); });
    EXPECT_EQ(cap.reports, 0);

    // Named columns (a repeated name counts once); a column not filled keeps its cells.
    auto target = Table::instance("Trace");
    const auto keep = target->column_index("Keep", DataType::FloatIEEE);
    for (int i = 0; i < 3; ++i)
        target->putFloat(static_cast<size_t>(target->row_add()), keep, 7.0f + static_cast<float>(i));
    // The target shrinks from three rows to the two requested. Pick_User becomes column 1 after
    // Keep, and row 8 supplies 8 / 2 = 4, while Keep still holds the 8 it had in its second row.
    d->table(target, {6, 8}, {"Pick_User", "Pick_User"}, false, true);
    EXPECT_EQ(target->row_count(), 2u);
    EXPECT_EQ(target->column_count(), 2u);
    EXPECT_EQ(target->getFloat(1, 1), 4.0f);
    EXPECT_EQ(target->getFloat(1, keep), 8.0f);

    // A null target is reported once and the call returns.
    cap = capture([&] { d->table(nullptr, {1}, {}, true, true); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Null table"}));
}

TEST(DiskTableTransfer, SequentialPopulateAndIdTransfers)
{
    TempDir dir;
    auto d = tenRows(dir.str() + "/tt", true);
    auto t = Table::instance("Trace");
    // Start 0, count 5, step 3 asks for rows 0, 3, 6, 9 and 12; the last is past the end, so four
    // rows come back.
    d->table_sequential(t, 0, 5, 3, {}, true, true);
    EXPECT_EQ(counters(t), (std::vector<int64_t>{0, 3, 6, 9}));
    // The same table is filled again, not appended to: only row 8 fits, since the next would be
    // 11.
    d->table_sequential(t, 8, 5, 3, {}, true, true);
    EXPECT_EQ(counters(t), (std::vector<int64_t>{8}));

    auto s = d->table_sequential(3, 4, true, false);
    EXPECT_EQ(s->column_name(0), "Counter");
    EXPECT_EQ(counters(s), (std::vector<int64_t>{3, 4, 5, 6}));

    // A refresh sees the disk's later edits.
    d->putFloat(4, d->column_index("Pick_User"), 99.0f);
    // The edit is saved first, then table_populate refreshes the rows named by the Counter cells.
    // Row 1 of s has Counter 4, so it picks up the 99.
    d->saveCurrentBuffer();
    d->table_populate(s, true);
    EXPECT_EQ(s->getFloat(1, static_cast<size_t>(s->column_indexIfValid("Pick_User", -1))), 99.0f);
    auto noCounter = Table::instance("Trace");
    noCounter->column_index("X", DataType::Int32);
    noCounter->row_add();
    // The refresh finds its disk rows through Counter, so a table without that column can only be
    // reported.
    Captured cap = capture([&] { d->table_populate(noCounter, true); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"WG::Counter not present"}));

    // One shot through the lookup (killed rows included), a range by scanning.
    EXPECT_EQ(counters(d->table_int64("ShotID", 5, 5, false, false)), (std::vector<int64_t>{0, 1, 2}));
    // The killed flag takes effect on the scan: false drops row 2 here, although the single-shot
    // call above returned it with the same flag.
    EXPECT_EQ(counters(d->table_int64("ShotID", 5, 7, false, false)), (std::vector<int64_t>{0, 1, 3, 4, 5, 6}));
    EXPECT_EQ(counters(d->table_int64("ShotID", 5, 7, true, false)), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
    // An unknown column yields an empty table, not a null pointer, so row_count can be called on
    // it.
    EXPECT_EQ(d->table_int64("Nope", 5, 5, true, false)->row_count(), 0u);
    // Stations 0..9 each once: the station lookup is complete; a missing ID scans.
    EXPECT_EQ(counters(d->table_int64("StationID", 4, 4, true, false)), (std::vector<int64_t>{4}));
    EXPECT_EQ(d->table_int64("StationID", 40, 40, true, false)->row_count(), 0u);
}

TEST(DiskTableTransfer, StationScanWhenTheLookupIsEmpty)
{
    TempDir dir;
    auto d = tenRows(dir.str() + "/tt", false);
    // Station 3 again in row 7: the station lookup goes empty and readers scan.
    d->putInt32(7, d->column_index("StationID"), 3);
    d->saveCurrentBuffer();
    // The lookup must be rebuilt after the edit, as the one made by tenRows was built while the
    // stations were still unique.
    capture([&] { d->lookup_generate(); });
    EXPECT_TRUE(d->lookup_station()->m_firstRow.empty());
    EXPECT_EQ(counters(d->table_int64("StationID", 3, 3, true, false)), (std::vector<int64_t>{3, 7}));
}

TEST(DiskTableTransfer, SaveColumnWritesRowsByCounter)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    {
        auto d = tenRows(folder, false);
        auto t = Table::instance("Trace");
        const auto c = t->column_index("Counter", DataType::Int64);
        const auto v = t->column_index("Pick_User", DataType::Float64);
        // Row 4 appears twice and -1 names no row. The values are 1.5, 2.5 and 3.5, so two writes
        // are counted and the later 3.5 is the one that stays.
        const int64_t rows[] = {4, -1, 4};
        for (int i = 0; i < 3; ++i) {
            const auto k = static_cast<size_t>(t->row_add());
            t->putInt64(k, c, rows[i]);
            t->putDouble(k, v, 1.5 + i);
        }
        Captured cap = capture([&] { d->table_save_column(t, "Pick_User"); });
        ASSERT_FALSE(cap.out.empty());
        // The search starts before the final newline, so it finds the break ahead of the last
        // line. With a single line, npos + 1 wraps to 0 and the whole text is taken.
        const std::string last = cap.out.substr(cap.out.rfind('\n', cap.out.size() - 2) + 1);
        EXPECT_EQ(last, "DiskTable::table_save_column  num 2\n");
    }
    auto d = DiskTable::instance(folder, false);
    EXPECT_EQ(d->getFloat(4, d->column_index("Pick_User")), 3.5f);
}

TEST(DiskTableTransfer, GatherPicksMergeAndReturn)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    {
        auto d = tenRows(folder, false);
        const int32_t pick = d->column_index("Pick_User");
        const std::vector<bool> modified{true, false, true, true};
        // Connection 2 accepts rows 0 and 3. Row 1 is not flagged as modified and row 2 belongs to
        // connection 1, so both keep their old picks of 0.5 and 1.
        d->merge_picks(pickGather({0, 1, 2, 3}, modified, {2, 2, 1, 2}), "Pick_User", 2);
        EXPECT_EQ(d->getFloat(0, pick), 100.0f);
        EXPECT_EQ(d->getFloat(2, pick), 1.0f);
        EXPECT_EQ(d->getFloat(3, pick), 103.0f);
        // A connection of -1 matches any connection, so row 2 is now written too; row 1 stays out
        // because the modified flag still applies.
        d->merge_picks(pickGather({0, 1, 2, 3}, modified, {2, 2, 1, 2}), "Pick_User", -1);
        EXPECT_EQ(d->getFloat(2, pick), 102.0f);
        EXPECT_EQ(d->getFloat(1, pick), 0.5f);
        // Without the Counter header a trace cannot be tied to a disk row, so row 5 keeps 2.5.
        d->merge_picks(pickGather({5}, {true}, {2}, false), "Pick_User", -1);
        EXPECT_EQ(d->getFloat(5, pick), 2.5f);
    }
    auto d = DiskTable::instance(folder, false);
    const int32_t pick = d->column_index("Pick_User");
    EXPECT_EQ(d->getFloat(0, pick), 100.0f);
    EXPECT_EQ(d->getFloat(2, pick), 102.0f);

    auto g = Gather::instance();
    const int32_t counter = g->m_dictionary->index("Trace", "Counter", DataType::Int64);
    for (int64_t r : {7, 2, 40}) {
        auto trace = g->appendTrace();
        trace->putHeader_Double(counter, static_cast<double>(r));
    }
    // The traces come back sorted by Counter, with Pick_User and Pick_NN headers added. Row 40
    // does not exist on disk, so its trace stays in the gather with the -9999 marker.
    d->gather_add_picks(g);
    ASSERT_TRUE(g->m_dictionary->exists("Trace", "Pick_NN"));
    const int32_t user = g->m_dictionary->index_if_exists("Trace", "Pick_User");
    std::vector<int64_t> order;
    std::vector<double> picks;
    for (int i = 0; i < g->traceCount(); ++i) {
        order.push_back(g->getTrace(i, false)->getHeader_Int64(counter));
        picks.push_back(g->getTrace(i, false)->getHeader_Double(user));
    }
    EXPECT_EQ(order, (std::vector<int64_t>{2, 7, 40}));
    EXPECT_EQ(picks, (std::vector<double>{102.0, 3.5, -9999.0}));
}

TEST(DiskTableTransfer, BatchMergeWritesOnlyItsCells)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    auto d = tenRows(folder, false);
    const auto before = readBytes(folder + "/data");
    auto batch = std::make_shared<StreamBatchPickData_File>();
    batch->PickName = "Pick_User";
    // Only row 3 lies in the table. The span -5 to 12 is clamped to rows 0 to 9 before the block
    // is read.
    batch->Map = {{-5, 1.0f}, {3, 2.0f}, {12, 3.0f}};
    Captured cap = capture([&] { d->merge_picks(batch, true, "test"); });
    EXPECT_EQ(cap.linesStartingWith("DiskTable::merge_picks test ---  row_min 0 row_max 9 row_count 10 "
                                    "picks->PickName Pick_User picks->Map.size() 3 Offset 8 Index 2 m_totalRows 10"),
              1);
    auto after = readBytes(folder + "/data");
    ASSERT_EQ(after.size(), before.size());
    // Bytes per row: 4 + 4 + 4 + 8 + 4 + 8 + 4 for the seven columns. Pick_User follows two Int32
    // columns and so starts at byte 8, which puts row 3's cell at bytes 116 to 119.
    const size_t width = 36;
    for (size_t i = 0; i < after.size(); ++i)
        if (i < 3 * width + 8 || i >= 3 * width + 12) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    float v;
    std::memcpy(&v, after.data() + 3 * width + 8, 4);
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(d->getFloat(3, 2), 2.0f); // the window sees the merged cell

    // The clamped span is again 0 to 9, but neither key falls inside it, so nothing is written and
    // the count of 0 is printed as an error.
    batch->Map = {{-5, 1.0f}, {20, 2.0f}};
    cap = capture([&] { d->merge_picks(batch, false, ""); });
    EXPECT_EQ(cap.out, "DiskTable::merge_picks ERROR  num_written 0\n");
    EXPECT_EQ(readBytes(folder + "/data"), after);

    // Both keys are past the end: the upper bound is clamped to 9 while the lower stays 12, giving
    // 9 - 12 + 1 = -2 rows, and the file must stay untouched.
    batch->Map = {{12, 1.0f}, {15, 2.0f}};
    cap = capture([&] { d->merge_picks(batch, false, ""); });
    EXPECT_EQ(cap.linesStartingWith("DiskTable::merge_picks ERROR  row_min 12 row_max 9 count -2 "
                                    "m_buffer_merge_picks_rows "),
              1);
    EXPECT_NE(cap.out.find(" m_totalRows 10\n"), std::string::npos);
    EXPECT_EQ(cap.reports, 0);
    EXPECT_EQ(readBytes(folder + "/data"), after);

    // A dirty window reaches the file before the merge, and the merge is not overwritten by it.
    d->putFloat(5, 2, 55.0f);
    batch->Map = {{6, 66.0f}};
    d->merge_picks(batch, false, "");
    // This edit dirties the window after the merge. Saving it must not put back an older copy of
    // row 6.
    d->putFloat(7, 2, 77.0f);
    d->saveCurrentBuffer();
    auto reopened = DiskTable::instance(folder, false);
    EXPECT_EQ(reopened->getFloat(5, 2), 55.0f);
    EXPECT_EQ(reopened->getFloat(6, 2), 66.0f);
    EXPECT_EQ(reopened->getFloat(7, 2), 77.0f);
}

TEST(DiskTableTransfer, BatchMergeOfDistantRowsUsesSmallBlocks)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    auto d = DiskTable::instance(folder, false);
    d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    auto t = Table::instance("Trace", 1000000);
    t->column_index("Pick_User", DataType::FloatIEEE);
    d->construct_addTable(t);
    d->saveInfo();
    auto batch = std::make_shared<StreamBatchPickData_File>();
    batch->PickName = "Pick_User";
    batch->Map = {{0, 1.5f}, {999999, 2.5f}};
    d->merge_picks(batch, false, "");
    // The keys span a million rows, yet the merge buffer holds only 1001, so memory does not grow
    // with the distance between picks.
    EXPECT_EQ(d->m_buffer_merge_picks_rows, 1001);
    auto bytes = readBytes(folder + "/data");
    ASSERT_EQ(bytes.size(), 4000000u);
    std::vector<unsigned char> expected(4000000, 0);
    const float a = 1.5f, b = 2.5f;
    std::memcpy(expected.data(), &a, 4);
    // The last row's cell starts at byte 3999996, the final four bytes of the file. Every other
    // byte must be zero.
    std::memcpy(expected.data() + 4 * 999999, &b, 4);
    EXPECT_EQ(bytes, expected);
}

TEST(DiskTableTransfer, BatchMergeWaitsForAnotherProcessLock)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    auto d = tenRows(folder, false);
    // A lockf lock belongs to a process and does not block its owner, so a forked child has to
    // hold it. The pipes fix the order: the child reports the lock, then waits for the parent's
    // go-ahead.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open((folder + "/data").c_str(), O_RDWR);
        // The descriptor is at offset 0 and a length of 0 reaches to the end, so the whole file is
        // locked. pwrite leaves the offset alone, so the unlock covers the same range.
        const bool locked = fd >= 0 && lockf(fd, F_LOCK, 0) == 0;
        (void)!write(toParent[1], locked ? "L" : "F", 1);
        char c;
        (void)!read(toChild[0], &c, 1);
        // Row 1's pick changes while the lock is held; the merge of row 3 must keep it.
        const float v = 11.0f;
        (void)!pwrite(fd, &v, 4, 36 + 8);
        lockf(fd, F_ULOCK, 0);
        // _exit skips destructors and exit handlers, so the child neither removes the parent's
        // temporary folder nor finishes the test run.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has answered; without this the merge could run before the lock is
    // taken.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    auto batch = std::make_shared<StreamBatchPickData_File>();
    batch->PickName = "Pick_User";
    batch->Map = {{0, 30.0f}, {3, 33.0f}}; // one block over rows 0 .. 3, row 1 among them
    (void)!write(toChild[1], "R", 1);
    d->merge_picks(batch, false, "");
    int status = 0;
    waitpid(child, &status, 0);
    auto reopened = DiskTable::instance(folder, false);
    // Row 1 would fall back to 0.5 if the merge had read its block before getting the lock and
    // then written it back.
    EXPECT_EQ(reopened->getFloat(1, 2), 11.0f);
    EXPECT_EQ(reopened->getFloat(0, 2), 30.0f);
    EXPECT_EQ(reopened->getFloat(3, 2), 33.0f);
}

TEST(DiskTableTransfer, VerboseLines)
{
    TempDir dir;
    auto d = tenRows(dir.str() + "/tt", false);
    d->m_verbose = true;
    // Row 12 is logged when it is looked at but has no line with a result row, and the final count
    // is 1. The seven columns include Counter.
    Captured cap = capture([&] { d->table({5, 12}, true); });
    EXPECT_EQ(cap.out, "DiskTable::table  list_dtc.size 7\n"
                       "DiskTable::table  counter 0 row 5 m_totalRows 10\n"
                       "DiskTable::table  counter 0 r 0 row 5 m_totalRows 10\n"
                       "DiskTable::table  counter 1 row 12 m_totalRows 10\n"
                       "DiskTable::table   t->row_count() 1  t->column_count() 7\n");
    // Equal bounds go through the lookup, which gives shot 5 as start 0 and count 3; differing
    // bounds scan the table.
    cap = capture([&] {
        d->table_int64("ShotID", 5, 5, true, true);
        d->table_int64("ShotID", 5, 7, true, true);
    });
    EXPECT_EQ(cap.linesStartingWith("DiskTable::table_int64  min==max 5 start 0 count 3 m_fileName_Data "
                                    + d->m_fileName_Data),
              1);
    EXPECT_EQ(cap.linesStartingWith("DiskTable::table_int64 no lookup  min 5 max 7 m_fileName_Data "
                                    + d->m_fileName_Data),
              1);
    EXPECT_TRUE(cap.printed("DiskTable::table_sequential ShotID  1  1  0  0"));
    EXPECT_TRUE(cap.printed("putInt32  n 0 row 0 r 0 getInt32 0 t->getInt32 0"));
}
