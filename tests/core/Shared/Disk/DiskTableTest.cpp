/*
 * Exercises DiskTable, a table of fixed-width rows in a folder, by building small folders and
 * comparing what its calls return with the raw bytes of "data", "info" and the lookup files. The
 * first tests cover the format, column records, lookups, cell access through the one buffered
 * window, conversions, refusals and damaged files. Later ones share a table between threads, with
 * each written row carrying values that agree only if it was read whole, and compare ReadWindow
 * and table_sequential with the locked getters. Tables are built in a fixed order: add columns,
 * add rows, then saveInfo, without which a new instance cannot read them back.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/DiskTable_Lookup.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::map<int64_t, int64_t> asMap(const DiskTable_Lookup::Runs& runs)
{
    // Copies the runs into a map so that they can be compared with a literal one.
    return {runs.begin(), runs.end()};
}

// A source table of rows shot, station, pick, in that order of columns.
std::shared_ptr<Table> sourceTable(int64_t rows, int64_t firstRow = 0, int64_t rowsPerShot = 1000)
{
    // Values depend on the row's number in the whole table, so slices made with a growing firstRow
    // join without a seam. With 1000 rows a shot, row 15000 has shot 115, station 6 and pick 7500.
    // Halves of these row numbers are exact in a float, which lets the tests compare with ==.
    auto t = Table::instance("Trace");
    const auto cs = t->column_index("ShotID", DataType::Int32);
    const auto cr = t->column_index("StationID", DataType::Int32);
    const auto cp = t->column_index("Pick_User", DataType::FloatIEEE);
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t r = firstRow + i;
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt32(k, cs, static_cast<int32_t>(100 + r / rowsPerShot));
        t->putInt32(k, cr, static_cast<int32_t>(r % 7));
        t->putFloat(k, cp, static_cast<float>(r) * 0.5f);
    }
    return t;
}

// Columns ShotID, StationID, Pick_User and Counter (20 bytes a row) holding rows of sourceTable.
std::shared_ptr<DiskTable> makeTable(const std::string& folder, int64_t rows, int64_t rowsPerShot = 1000)
{
    auto d = DiskTable::instance(folder, false);
    d->construct_addColumn("ShotID", DataType::Int32);
    d->construct_addColumn("StationID", DataType::Int32);
    d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    // The source has no column of this name, so its cells hold the no-value -9999 until a test
    // writes them.
    d->construct_addColumn("Counter", DataType::Int64);
    d->construct_finishedAddingColumns();
    // Rows arrive in slices of at most 10000: a table of 25000 is appended as 10000, 10000 and
    // 5000.
    for (int64_t first = 0; first < rows; first += 10000)
        d->construct_addTable(sourceTable(std::min<int64_t>(10000, rows - first), first, rowsPerShot));
    // Stores the row count and the columns that a later instance on the same folder reads.
    d->saveInfo();
    return d;
}

template <typename T>
T at(const std::vector<unsigned char>& bytes, size_t position)
{
    // Copying the bytes allows a value at an unaligned position. The range is not checked, so
    // callers make sure of the size first.
    T v;
    std::memcpy(&v, bytes.data() + position, sizeof(T));
    return v;
}

} // namespace

// ---- folder format -------------------------------------------------------------------------------

TEST(DiskTable, FolderHoldsPackedRowsAndTheInfoStore)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    Captured cap = capture([&] { makeTable(folder, 5); });
    EXPECT_EQ(cap.reports, 0) << cap.out;

    const auto data = readBytes(folder + "/data");
    // Five rows of 4 + 4 + 4 + 8 bytes, with no header and no padding.
    ASSERT_EQ(data.size(), 100u);
    // Byte 68 is 3 * 20 for the rows before plus 8 for the two columns before.
    EXPECT_EQ(at<float>(data, 68), 1.5f); // row 3's Pick_User
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Bytes(data.begin() + r * 20 + 12, data.begin() + r * 20 + 20),
                  (Bytes{0xf1, 0xd8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(at<int32_t>(data, 4 * 20), 100);
    EXPECT_EQ(at<int32_t>(data, 4 * 20 + 4), 4);

    EXPECT_EQ(readBytes(folder + "/info").size(), 1000u);
    auto info = QuandorFileSystem::singleton().dataStore_read(folder + "/info");
    EXPECT_EQ(info->value_get("m_bytesPerRow"), "20");
    EXPECT_EQ(info->value_get("m_totalRows"), "5");
    auto dtc = info->buffer_get("DTC");
    // The buffer starts with the number of columns, and their records follow without gaps.
    EXPECT_EQ(dtc->getInt32(), 4);
    std::vector<uint64_t> sizes;
    for (int i = 0; i < 4; ++i) {
        const uint64_t before = dtc->m_position;
        // The constructor reads one record and leaves the position behind it, so the difference of
        // positions is the record's size.
        DiskTable_Column c(dtc);
        EXPECT_TRUE(c.m_recordOk);
        sizes.push_back(dtc->m_position - before);
    }
    // A record takes 40 bytes besides its name: "ShotID" with 6 letters gives 46, "StationID" with
    // 9 gives 49.
    EXPECT_EQ(sizes, (std::vector<uint64_t>{46, 49, 49, 47}));

    // A second instance knows the table only from its files, and it opens ready for use instead of
    // under construction.
    auto again = DiskTable::instance(folder, false);
    EXPECT_FALSE(again->m_constructing);
    EXPECT_EQ(again->m_totalRows, 5);
    ASSERT_EQ(again->column_count(), 4);
    const std::vector<std::pair<std::string, int64_t>> expected{
        {"ShotID", 0}, {"StationID", 4}, {"Pick_User", 8}, {"Counter", 12}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(again->column_get(i)->Name, expected[i].first);
        EXPECT_EQ(again->column_get(i)->Offset, expected[i].second);
    }

    // numpy reads the same rows through a structured dtype built from the column records.
    std::string names, formats, offsets;
    // Indexed by the column's type code, so the order of the entries matters; code 5 has none.
    const char* codes[] = {"", "<i4", "<i2", "<i8", "<f4", "", "<f8"};
    for (int i = 0; i < again->column_count(); ++i) {
        auto c = again->column_get(i);
        names += "'" + c->Name + "',";
        formats += std::string("'") + codes[c->Type] + "',";
        offsets += std::to_string(c->Offset) + ",";
    }
    // Offsets and item size are stated outright, so numpy adds no alignment of its own and the
    // test fails if a row is not laid out as the column records say.
    const std::string script = "import numpy as np\n"
                               "dt = np.dtype({'names':[" + names + "],'formats':[" + formats + "],'offsets':["
        + offsets + "],'itemsize':" + std::to_string(again->m_bytesPerRow) + "})\n"
        "a = np.fromfile('" + folder + "/data', dtype=dt)\n"
        "print(list(a['ShotID']), list(a['StationID']), [float(x) for x in a['Pick_User']], list(a['Counter']))\n";
    // Starts at a failing value, so a program that never ran cannot pass for one that ended well.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "[100, 100, 100, 100, 100] [0, 1, 2, 3, 4] [0.0, 0.5, 1.0, 1.5, 2.0] [-9999, -9999, -9999, -9999, "
                   "-9999]\n");
}

TEST(DiskTable, ColumnRecordsAndTypeCodes)
{
    DiskTable_Column easting("Easting", 2, 6, 12);
    auto b = Buffer::instance(10);
    easting.serialize(b);
    // After 16 bytes of header and the 7 letters of the name come type 6 in four bytes, offset 12
    // in eight, index 2 in four and width 8 in eight, which makes 47.
    EXPECT_EQ(written(b), (Bytes{0x30, 0x28, 0x09, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x07, 0x00,
                                 0x00, 0x00, 'E',  'a',  's',  't',  'i',  'n',  'g',  0x06, 0x00, 0x00, 0x00, 0x0c,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00}));
    // Writing left the position at the end of the record, so it has to go back before the record
    // can be read.
    b->m_position = 0;
    DiskTable_Column back(b);
    EXPECT_EQ(back.Name, "Easting");
    EXPECT_EQ(back.Type, DataType::Float64);
    EXPECT_EQ(back.Offset, 12);
    EXPECT_EQ(back.Index, 2);
    EXPECT_EQ(back.Width, 8);

    // Each entry is the code given, the code kept and the width. Code 0 becomes the two-byte type
    // 2, and the codes 5, 7 and 99 become the four-byte type 4.
    const std::vector<std::tuple<int, int, int>> codes{{0, 2, 2}, {2, 2, 2}, {1, 1, 4}, {3, 3, 8},
                                                       {4, 4, 4}, {5, 4, 4}, {6, 6, 8}, {7, 4, 4}, {99, 4, 4}};
    for (const auto& [given, stored, width] : codes) {
        DiskTable_Column c("x", 0, given, 0);
        EXPECT_EQ(c.Type, stored) << given;
        EXPECT_EQ(c.Width, width) << given;
    }

    // A bad magic or version is refused with one report and the record's fields are not read.
    auto bad = Buffer::instance(60);
    // One more than the magic 600112 that opens the record above.
    bad->putInt32(600113);
    bad->m_position = 0;
    Captured cap = capture([&] { EXPECT_FALSE(DiskTable_Column(bad).m_recordOk); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"magic"}));
    bad->m_position = 0;
    bad->putInt32(600112);
    // The magic is right this time, so the refusal comes from the version, which is 1000 in a good
    // record.
    bad->putInt32(999);
    bad->m_position = 0;
    cap = capture([&] { EXPECT_FALSE(DiskTable_Column(bad).m_recordOk); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"version"}));
}

TEST(DiskTable, LookupRecordsAndTheirFiles)
{
    TempDir dir;
    DiskTable_Lookup lookup;
    const int64_t ids[] = {5, 5, 5, 7, 7};
    for (int64_t r = 0; r < 5; ++r)
        lookup.add(ids[r], r);
    // ID 5 takes rows 0 to 2 and ID 7 rows 3 and 4.
    EXPECT_EQ(asMap(lookup.m_firstRow), (std::map<int64_t, int64_t>{{5, 0}, {7, 3}}));
    EXPECT_EQ(asMap(lookup.m_rowCount), (std::map<int64_t, int64_t>{{5, 3}, {7, 2}}));
    const std::string path = dir.str() + "/lookup";
    lookup.save(path);
    Bytes expected{0x8d, 0xe5, 0x1c, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0};
    // First rows come before counts, each as an ID and a value of eight little-endian bytes. Two
    // IDs make 16 + 2 * 32 = 80 bytes, and the file is filled with zeros up to 100.
    for (int64_t v : {5, 0, 7, 3, 5, 3, 7, 2})
        for (int i = 0; i < 8; ++i)
            expected.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
    expected.resize(100, 0);
    EXPECT_EQ(readBytes(path), expected);
    DiskTable_Lookup back;
    back.read(path);
    EXPECT_EQ(asMap(back.m_firstRow), asMap(lookup.m_firstRow));
    EXPECT_EQ(asMap(back.m_rowCount), asMap(lookup.m_rowCount));

    DiskTable_Lookup broken;
    Captured cap = capture([&] {
        broken.add(5, 0);
        broken.add(7, 1);
        // ID 5 has row 0 and would go on at row 1, so row 2 breaks the lookup. The row of ID 9
        // after it prints nothing and leaves no trace.
        broken.add(5, 2);
        broken.add(9, 3);
    });
    EXPECT_EQ(cap.out, "DiskTable_Lookup::add  id 5 current_row 0 current_count 1 next_row 1 row 2\n");
    EXPECT_EQ(cap.reports, 0);
    EXPECT_TRUE(broken.m_firstRow.empty());
    EXPECT_FALSE(broken.m_contiguous);
    broken.save(path);
    // A broken lookup is saved as a header with a count of 0, so its file exists but holds no
    // runs.
    Bytes empty{0x8d, 0xe5, 0x1c, 0x00, 0xe8, 0x03, 0x00, 0x00};
    empty.resize(100, 0);
    EXPECT_EQ(readBytes(path), empty);

    // A count whose pairs do not fit in the file reads as an empty lookup, with one report.
    auto bytes = readBytes(path);
    // Byte 8 is the lowest byte of the count. 200 entries would need 6400 bytes and 84 follow the
    // header.
    bytes[8] = 200;
    writeBytes(path, bytes);
    cap = capture([&] { back.read(path); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"bad length"}));
    // The lookup held two runs before this read, so it is emptied even when the new record is
    // refused.
    EXPECT_TRUE(back.m_firstRow.empty());
}

TEST(DiskTable, OpeningBuildsOrReadsTheLookups)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    // At 10 rows a shot, 25 rows give shots 100 and 101 ten rows each and shot 102 five. Stations
    // count modulo 7, so station 0 returns at row 7 and breaks that lookup.
    makeTable(folder, 25, 10)->lookup_generate();
    // Shots 100, 101, 102 in runs; stations repeat, so that lookup is empty but saved.
    EXPECT_EQ(readBytes(folder + "/lookup_station_newformat").size(), 100u);
    auto table = DiskTable::instance(folder, false);
    int64_t first = 0, count = 0;
    EXPECT_TRUE(table->lookup_shot()->find(101, first, count));
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(table->lookup_station()->m_firstRow.empty());

    // A zero-length lookup file counts as missing: the opening rebuilds both.
    writeBytes(folder + "/lookup_shot_newformat", {});
    std::filesystem::remove(folder + "/lookup_station_newformat");
    table = DiskTable::instance(folder, false);
    // Three runs fill 16 + 96 = 112 bytes, more than the 100 of a lookup without runs, so the
    // rebuilt file must hold them.
    EXPECT_GE(readBytes(folder + "/lookup_shot_newformat").size(), 16u + 3 * 32);
    EXPECT_TRUE(table->lookup_shot()->find(102, first, count));
    EXPECT_EQ(first, 20);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(std::filesystem::exists(folder + "/lookup_station_newformat"));

    // Without "StationID" no lookup file is written.
    const std::string plain = dir.str() + "/plain";
    auto p = DiskTable::instance(plain, false);
    p->construct_addColumn("ShotID", DataType::Int32);
    // The source's other columns have no place in this table and are left out.
    p->construct_addTable(sourceTable(4));
    p->saveInfo();
    auto reopened = DiskTable::instance(plain, false);
    EXPECT_FALSE(std::filesystem::exists(plain + "/lookup_shot_newformat"));
    EXPECT_TRUE(reopened->lookup_shot()->m_firstRow.empty());
}

// Generated lookups are those of the rows added one by one: the same files and the same lines,
// in row order, whichever lookup breaks first, over tables longer than one block of rows.
TEST(DiskTable, GeneratedLookupsAsTheAddsRowByRow)
{
    TempDir dir;
    struct Case {
        // The two functions give the shot and the station of a row, and so decide where each
        // lookup breaks.
        std::string name;
        int64_t rows;
        std::function<int32_t(int64_t)> shot, station;
    };
    // With shots of five rows, shot 100 returning at row 20 breaks its lookup, whose next row was
    // 5, and station 0 returning at row 30 breaks the other. In the last case the shots swing
    // around 7 in runs of three that do not repeat until shot 7 comes back at row 140000, while
    // the stations never repeat.
    const std::vector<Case> cases{
        {"shots break first", 40, [](int64_t r) { return r == 20 ? 100 : int32_t(100 + r / 5); },
         [](int64_t r) { return int32_t(r == 30 ? 0 : r); }},
        {"stations break first", 40, [](int64_t r) { return r == 30 ? 100 : int32_t(100 + r / 5); },
         [](int64_t r) { return int32_t(r == 20 ? 0 : r); }},
        {"both at one row", 40, [](int64_t r) { return r == 20 ? 100 : int32_t(100 + r / 5); },
         [](int64_t r) { return int32_t(r == 20 ? 0 : r); }},
        {"descending shots over blocks", 150000, [](int64_t r) { return int32_t(1000000 - r / 10); },
         [](int64_t r) { return int32_t(r % 11); }},
        {"a shot again past the first block", 150000,
         [](int64_t r) { return r == 140000 ? 7 : int32_t(7 + (r / 3) * ((r / 3) % 2 == 0 ? 1 : -1)); },
         [](int64_t r) { return int32_t(r); }},
    };
    for (const auto& c : cases) {
        // The place of the case in the list keeps the folders apart.
        const std::string folder = dir.str() + "/t" + std::to_string(&c - cases.data());
        auto d = makeTable(folder, c.rows);
        const int32_t cs = d->column_indexIfValid("ShotID"), cr = d->column_indexIfValid("StationID");
        for (int64_t r = 0; r < c.rows; ++r) {
            // The shots and stations that makeTable wrote are replaced by those of the case.
            d->putInt32(r, cs, c.shot(r));
            d->putInt32(r, cr, c.station(r));
        }
        // Puts change the window in memory, so the last edits reach the data file here.
        d->saveCurrentBuffer();
        DiskTable_Lookup shots, stations;
        // The shot is added before the station of the same row, which fixes the order of the two
        // lines when both lookups break at one row.
        const Captured want = capture([&] {
            for (int64_t r = 0; r < c.rows; ++r) {
                shots.add(c.shot(r), r);
                stations.add(c.station(r), r);
            }
        });
        const Captured got = capture([&] { d->lookup_generate(); });
        EXPECT_EQ(got.out, want.out) << c.name;
        // Saving the reference lookups too allows the files to be compared byte for byte, padding
        // included.
        shots.save(dir.str() + "/shots");
        stations.save(dir.str() + "/stations");
        EXPECT_EQ(readBytes(folder + "/lookup_shot_newformat"), readBytes(dir.str() + "/shots")) << c.name;
        EXPECT_EQ(readBytes(folder + "/lookup_station_newformat"), readBytes(dir.str() + "/stations")) << c.name;
    }
}

// ---- access ---------------------------------------------------------------------------------------

TEST(DiskTable, WindowMovesOnlyWhenAnAccessFallsOutside)
{
    TempDir dir;
    auto d = makeTable(dir.str() + "/tt", 25000);
    const int32_t pick = d->column_index("Pick_User");
    EXPECT_EQ(d->getFloat(24999, pick), 24999 * 0.5f);
    EXPECT_EQ(d->m_bufferReads, 1);
    // A window of 10000 rows from row 24999 would run past the end, so it is moved back to 25000 -
    // 10000.
    EXPECT_EQ(d->m_currentBufferRow, 15000);
    EXPECT_EQ(d->getFloat(3, pick), 1.5f);
    EXPECT_EQ(d->m_bufferReads, 2);
    // Here the window starts at the row asked for and reaches to row 10002, so the next read, at
    // its last row, needs no file access.
    EXPECT_EQ(d->m_currentBufferRow, 3);
    EXPECT_EQ(d->getFloat(10002, pick), 5001.0f);
    EXPECT_EQ(d->m_bufferReads, 2);

    d->putFloat(4, pick, 1.0f);
    d->putFloat(5, pick, 2.0f);
    // Puts only mark the window as changed. The writes wait until it has to move, and then both go
    // out at once.
    EXPECT_EQ(d->m_bufferWrites, 0);
    d->getFloat(20000, pick);
    EXPECT_EQ(d->m_bufferWrites, 1);
    EXPECT_EQ(d->m_bufferReads, 3);
    // Pick_User of row 5 lies at byte 5 * 20 + 8 = 108.
    EXPECT_EQ(at<float>(readBytes(dir.str() + "/tt/data"), 5 * 20 + 8), 2.0f);

    // The flag forces one more read although row 20000 is already in the window, and that read
    // clears it.
    d->m_reloadBuffer = true;
    d->getFloat(20000, pick);
    EXPECT_EQ(d->m_bufferReads, 4);
    EXPECT_FALSE(d->m_reloadBuffer);
}

TEST(DiskTable, SmallTableAndCellsOutsideTheTable)
{
    TempDir dir;
    auto d = makeTable(dir.str() + "/tt", 7);
    Captured cap = capture([&] {
        EXPECT_EQ(d->getInt32(0, 0), 100);
        EXPECT_EQ(d->getInt32(6, 1), 6);
        // A cell outside the table, by row or by column, reads as -9999 in the getter's type, and
        // a put there is ignored. Neither is reported.
        EXPECT_EQ(d->getFloat(-1, 2), -9999.0f);
        EXPECT_EQ(d->getFloat(7, 2), -9999.0f);
        EXPECT_EQ(d->getDouble(0, 4), -9999.0);
        EXPECT_EQ(d->getInt64(0, -1), -9999);
        d->putFloat(7, 2, 1.0f);
    });
    // The first access loads a window of 7 rows, 140 bytes, and prints this one line; the later
    // reads inside it print no more.
    EXPECT_EQ(cap.out, "DiskTable::prepRowCol LOW ROW COUNT:  row 0 m_currentBufferRow -10000000 m_totalRows 7 "
                       "m_bufferRows 7 flen 140 m_bytesPerRow 20\n");
    EXPECT_EQ(cap.reports, 0);
    // The put at row 7 must not mark the window as changed, or it would be written back for
    // nothing.
    EXPECT_FALSE(d->m_bufferDirty);
}

TEST(DiskTable, CellConversions)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    auto d = DiskTable::instance(folder, false);
    const int32_t i16 = d->construct_addColumn("A16", DataType::Int16);
    const int32_t i32 = d->construct_addColumn("A32", DataType::Int32);
    const int32_t i64 = d->construct_addColumn("A64", DataType::Int64);
    const int32_t f = d->construct_addColumn("AF", DataType::FloatIEEE);
    const int32_t g = d->construct_addColumn("AD", DataType::Float64);
    auto rows = Table::instance("Trace");
    // Rows without any columns are enough to give the disk table three rows for the puts below.
    for (int i = 0; i < 3; ++i)
        rows->row_add();
    d->construct_addTable(rows);
    d->saveInfo();

    // 70000 is 0x11170, and a 16-bit cell keeps the low half, 0x1170 or 4464, stored as 0x70 0x11.
    d->putInt32(0, i16, 70000);
    d->saveCurrentBuffer();
    auto data = readBytes(folder + "/data");
    EXPECT_EQ(data[0], 0x70);
    EXPECT_EQ(data[1], 0x11);
    EXPECT_EQ(d->getInt16(0, i16), 4464);
    // Reals lose their fraction towards zero, so -2.7 becomes -2 and not -3.
    d->putFloat(1, i16, -2.7f);
    EXPECT_EQ(d->getInt16(1, i16), -2);
    // Reading the 64-bit cell as 32 bits keeps the low half, which is the 5.
    d->putInt64(0, i64, (int64_t(1) << 32) + 5);
    EXPECT_EQ(d->getInt32(0, i64), 5);
    d->putDouble(0, g, 0.1);
    EXPECT_EQ(d->getFloat(0, g), 0.1f);
    d->putFloat(0, f, 1000.0f);
    EXPECT_EQ(d->getInt64(0, f), 1000);
    d->putFloat(2, f, -2.7f);
    EXPECT_EQ(d->getInt16(2, f), -2);
    // NaN has no integer value and becomes the no-value -9999; reals beyond the range, as in the
    // next puts, stop at the nearest limit.
    d->putFloat(0, i32, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(d->getInt32(0, i32), -9999);
    d->putDouble(1, i32, 1e12);
    EXPECT_EQ(d->getInt32(1, i32), 2147483647);
    d->putDouble(2, i32, -1e12);
    EXPECT_EQ(d->getInt32(2, i32), std::numeric_limits<int32_t>::min());
    d->putDouble(2, i16, 1e12); // saturates at the int32 limit, then its low 16 bits
    EXPECT_EQ(d->getInt16(2, i16), -1);
    d->putInt32(1, i32, -7);
    // A negative value keeps its sign when it is widened.
    EXPECT_EQ(d->getInt64(1, i32), -7);
    EXPECT_EQ(d->getDouble(1, i32), -7.0);
    d->saveCurrentBuffer();

    // A type code damaged in "/info": puts report "bad type", gets give -9999.
    auto info = QuandorFileSystem::singleton().dataStore_read(folder + "/info");
    auto dtc = info->buffer_get("DTC");
    const uint64_t typeAt = 4 + 16 + 3;  // first record: after count, header and name "A16"
    // Makes sure that the position really holds the type code of "A16" before it is overwritten.
    ASSERT_EQ(dtc->getInt32(typeAt), 2);
    dtc->m_position = typeAt;
    // A code read from a record is kept as it stands, unlike one given to the column constructor,
    // so 9 reaches the cell access.
    dtc->putInt32(9);
    dtc->m_position = dtc->m_arrayLength; // the store keeps a buffer up to its cursor
    QuandorFileSystem::singleton().dataStore_save(folder + "/info", info);
    auto damaged = DiskTable::instance(folder, false);
    // One bad column does not make the table invalid, and the column next to it still gives the -7
    // written above.
    ASSERT_TRUE(damaged->m_valid);
    Captured cap = capture([&] {
        damaged->putInt32(0, 0, 1);
        EXPECT_EQ(damaged->getInt32(0, 0), -9999);
        EXPECT_EQ(damaged->getFloat(0, 0), -9999.0f);
        EXPECT_EQ(damaged->getInt32(1, 1), -7);
    });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"bad type"}));
}

TEST(DiskTable, ConstructionRefusals)
{
    TempDir dir;
    auto d = makeTable(dir.str() + "/tt", 5);
    // A name already there is reported, and the index of the existing column is returned.
    Captured cap = capture([&] { EXPECT_EQ(d->construct_addColumn("ShotID", DataType::Int32), 0); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"exists"}));
    auto opened = DiskTable::instance(dir.str() + "/tt", false);
    cap = capture([&] {
        // A table opened from its files takes no more columns. The refusal returns -999, which is
        // not the no-value -9999.
        EXPECT_EQ(opened->construct_addColumn("New", DataType::Int32), -999);
        opened->construct_finishedAddingColumns();
    });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"m_constructing", "m_constructing"}));

    auto empty = DiskTable::instance(dir.str() + "/empty", false);
    // With no columns a row would have no width, so the construction cannot be finished.
    cap = capture([&] { empty->construct_finishedAddingColumns(); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad rows"}));

    std::shared_ptr<DiskTable> lost;
    // The parent folder does not exist either. The caller still gets an object, marked invalid,
    // and not a null pointer.
    cap = capture([&] { lost = DiskTable::instance(dir.str() + "/missing/parent/tt", false); });
    EXPECT_TRUE(cap.has("Bad path"));
    EXPECT_FALSE(lost->m_valid);
    cap = capture([&] {
        EXPECT_EQ(lost->construct_addColumn("X", DataType::Int32), -999);
        EXPECT_EQ(lost->getInt32(0, 0), -9999);
        EXPECT_FALSE(lost->prepRowCol(0, 0));
    });
    // The three calls on the invalid table give one report between them.
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"invalid"}));
}

TEST(DiskTable, ColumnEditsHoldAfterReopening)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    {
        auto d = makeTable(folder, 25000);
        d->column_setValue_int("StationID", 42);
        d->column_setValue_float("Pick_User", 2.5f);
        // Counter is a 64-bit integer column, so the copied 2.5 is stored as 2.
        d->column_copy_float("Pick_User", "Counter");
        EXPECT_EQ(d->m_bufferWrites, 9); // three passes of three windows
        Captured cap = capture([&] {
            d->column_setValue_int("Nope", 1);
            d->column_copy_float("Pick_User", "Nope");
            EXPECT_EQ(d->column_index("X"), -9999);
            EXPECT_EQ(d->column_indexIfValid("Y"), -9999);
        });
        // Four calls give three messages, because column_indexIfValid returns -9999 without a
        // report.
        EXPECT_EQ(cap.messages(), (std::vector<std::string>{"no column", "no column", "no column: X"}));
    }
    auto d = DiskTable::instance(folder, false);
    // The first and last rows and the two on either side of the border between windows at row
    // 10000.
    for (int64_t r : {0, 9999, 10000, 24999}) {
        EXPECT_EQ(d->getInt32(r, 1), 42);
        EXPECT_EQ(d->getFloat(r, 2), 2.5f);
        EXPECT_EQ(d->getInt64(r, 3), 2);
    }
}

TEST(DiskTable, ColumnListAndListUpdates)
{
    TempDir dir;
    auto d = DiskTable::instance(dir.str() + "/tt", false);
    for (const char* name : {"Pick_NN", "ShotID", "Pick_User", "PickZ", "pick_low", "Pick_A"})
        d->construct_addColumn(name, DataType::FloatIEEE);
    d->construct_addTable(sourceTable(10));
    // With true the list keeps the names that begin with "Pick", in byte order. "PickZ" comes
    // first because Z has a lower code than the underscore, and "pick_low" is left out for its
    // small letter.
    EXPECT_EQ(d->column_list(true), (std::vector<std::string>{"PickZ", "Pick_A", "Pick_NN", "Pick_User"}));
    EXPECT_EQ(d->column_list(false).size(), 6u);

    const int32_t c = d->column_index("Pick_User");
    std::vector<std::pair<int64_t, float>> list{{9, 1.0f}, {2, 3.0f}, {2, 1.0f}};
    // The caller's list itself is sorted, by row and then by value, and written in that order. Row
    // 2 gets 1 and then 3, so the largest value given for a row stands.
    d->column_updateWithList(c, list);
    EXPECT_EQ(list, (std::vector<std::pair<int64_t, float>>{{2, 1.0f}, {2, 3.0f}, {9, 1.0f}}));
    EXPECT_EQ(d->getFloat(2, c), 3.0f);
    EXPECT_EQ(d->getFloat(9, c), 1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with every number, which would upset an ordinary sort, so it is placed
    // after all numbers of its row. Row 3 is written as -1, 5 and NaN and ends as NaN.
    std::vector<std::pair<int64_t, float>> withNan{{3, nan}, {3, 5.0f}, {1, nan}, {3, -1.0f}};
    d->column_updateWithList(c, withNan);
    EXPECT_EQ(withNan[0].first, 1);
    EXPECT_EQ(withNan[1], (std::pair<int64_t, float>{3, -1.0f}));
    EXPECT_EQ(withNan[2], (std::pair<int64_t, float>{3, 5.0f}));
    EXPECT_TRUE(std::isnan(withNan[3].second));
    EXPECT_TRUE(std::isnan(d->getFloat(3, c)));
}

TEST(DiskTable, AppendsAndTheWindow)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    auto d = DiskTable::instance(folder, false);
    d->construct_addColumn("ShotID", DataType::Int32);
    d->construct_addColumn("StationID", DataType::Int32);
    d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    d->construct_addColumn("Counter", DataType::Int64);
    d->construct_addTable(sourceTable(3));
    EXPECT_EQ(readBytes(folder + "/data").size(), 60u);
    // Loads the window with the three rows there are, so the put below changes a cell held in
    // memory.
    EXPECT_EQ(d->getInt32(2, 1), 2);
    d->putInt32(1, 1, 55); // the window is dirty when the next rows arrive
    // The changed window has to be written out before the file grows, and then give way to one
    // that covers the new rows. Otherwise the 55 would be lost or rows 3 to 6 could not be read.
    d->construct_addTable(sourceTable(4, 3));
    EXPECT_EQ(d->m_totalRows, 7);
    const auto data = readBytes(folder + "/data");
    ASSERT_EQ(data.size(), 140u);
    EXPECT_EQ(at<int32_t>(data, 20 + 4), 55);
    for (int r = 0; r < 7; ++r)
        if (r != 1) {
            // Below row 7 the station equals the row's number, so a shifted or repeated row would
            // show.
            EXPECT_EQ(d->getInt32(r, 1), r);
        }
    EXPECT_EQ(d->getFloat(6, 2), 3.0f);
    EXPECT_EQ(d->getInt32(1, 1), 55);
}

TEST(DiskTable, DamagedFilesAreNeitherServedNorOverwritten)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    makeTable(folder, 30)->lookup_generate();
    auto d = DiskTable::instance(folder, false);
    auto bytes = readBytes(folder + "/data");
    // Leaves 10 of the 30 rows in the file while the open table still counts 30.
    bytes.resize(200);
    writeBytes(folder + "/data", bytes);
    // Row 3 itself is still in the file, but the window is read as a whole and its 600 bytes are
    // not there. The cell then reads as 0, not as -9999.
    Captured cap = capture([&] { EXPECT_EQ(d->getInt32(3, 1), 0); });
    EXPECT_EQ(cap.linesStartingWith("DiskTable::prepRowCol  row 3 maxRow 29 m_currentBufferRow 0 count 600"), 1);
    EXPECT_TRUE(cap.has("read error"));
    capture([&] {
        // A window that could not be read must not be written back, or its zeros would replace the
        // rows that the file still has.
        d->putInt32(3, 1, 77);
        d->saveCurrentBuffer();
    });
    EXPECT_EQ(readBytes(folder + "/data"), bytes);

    // A column that lies past the row width: one report, nothing read or written.
    auto info = QuandorFileSystem::singleton().dataStore_read(folder + "/info");
    // Counter starts at byte 12 and is 8 bytes wide, so it ends at 20, past a row of 16.
    info->value_putInt64("m_bytesPerRow", 16);
    QuandorFileSystem::singleton().dataStore_save(folder + "/info", info);
    std::shared_ptr<DiskTable> bad;
    cap = capture([&] { bad = DiskTable::instance(folder, false); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"bad info"}));
    EXPECT_FALSE(bad->m_valid);
    cap = capture([&] {
        bad->putInt32(0, 0, 1);
        EXPECT_EQ(bad->getInt32(0, 0), -9999);
    });
    // The failed opening was reported once, and later accesses are refused quietly.
    EXPECT_EQ(cap.reports, 0);
    EXPECT_EQ(readBytes(folder + "/data"), bytes);

    // "/info" without "DTC" opens with no columns.
    auto bare = DataStore::instance();
    bare->value_putInt64("m_totalRows", 10);
    // A row width of zero is accepted when there are no columns, but then no cell can be reached,
    // so prepRowCol answers false.
    bare->value_putInt64("m_bytesPerRow", 0);
    std::filesystem::create_directory(dir.str() + "/bare");
    QuandorFileSystem::singleton().dataStore_save(dir.str() + "/bare/info", bare);
    auto noColumns = DiskTable::instance(dir.str() + "/bare", false);
    EXPECT_TRUE(noColumns->m_valid);
    EXPECT_EQ(noColumns->column_count(), 0);
    EXPECT_FALSE(noColumns->prepRowCol(0, 0));
}

TEST(DiskTable, TemporaryTablesRemoveOnlyScratchFolders)
{
    TempDir dir;
    const std::string scratch = QuandorAppData::singleton().path_TempDisk();
    ASSERT_FALSE(scratch.empty());
    {
        // The true flag marks the table as temporary, and its folder goes when the last pointer to
        // it does, at the closing brace.
        auto t = DiskTable::instance(scratch, true);
        t->construct_addColumn("ShotID", DataType::Int32);
        t->construct_addTable(sourceTable(3));
        t->saveInfo();
    }
    EXPECT_FALSE(std::filesystem::exists(scratch));

    const std::string lasting = QuandorAppData::singleton().path_TempDisk();
    { makeTable(lasting, 3); }
    EXPECT_TRUE(std::filesystem::exists(lasting + "/data"));

    // A dataset's trace table opened with the flag stays whole.
    const std::string dataset = dir.str() + "/Dataset/TraceTable";
    std::filesystem::create_directories(dataset);
    makeTable(dataset, 3)->lookup_generate();
    const auto before = readBytes(dataset + "/data");
    Captured cap = capture([&] {
        // The flag alone is not enough: this folder lies outside the scratch area, so it is kept,
        // and ending the table gives one report.
        auto viewer = DiskTable::instance(dataset, true);
        EXPECT_EQ(viewer->m_totalRows, 3);
    });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_EQ(readBytes(dataset + "/data"), before);
    EXPECT_TRUE(std::filesystem::exists(dataset + "/info"));
    EXPECT_TRUE(std::filesystem::exists(dataset + "/lookup_shot_newformat"));
}

TEST(DiskTable, WorkerThreadsShareOneTable)
{
    TempDir dir;
    auto d = makeTable(dir.str() + "/tt", 40000);
    const int32_t pick = d->column_index("Pick_User");
    // Each thread counts in its own element of a vector that does not grow, so no lock is needed,
    // and the checks are left to the main thread.
    std::vector<int64_t> wrong(4, 0);
    std::vector<std::thread> pool;
    for (int k = 0; k < 4; ++k)
        pool.emplace_back([&, k] {
            // Interleaved rows move the one window back and forth between the threads.
            for (int64_t r = k; r < 40000; r += 4 * 7)
                if (d->getFloat(r, pick) != static_cast<float>(r) * 0.5f)
                    ++wrong[static_cast<size_t>(k)];
        });
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(wrong, (std::vector<int64_t>{0, 0, 0, 0}));
}

// A thread of this process that writes the table's folder takes the table's mutex under its
// exclusive lock; a cell read that meets that lock must not wait for it holding the mutex, or
// neither gets on. Run in a child, so that a deadlock ends with it.
TEST(DiskTable, ACellReadWaitingForAWriterOfThisProcessLetsTheWriterIn)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    makeTable(folder, 25000);
    SteppedChild child([&](const SteppedChild::Side& side) {
        auto t = DiskTable::instance(folder, false);
        const int32_t pick = t->column_index("Pick_User");
        // The numbers only rise, and they force the order: lock taken, then the read started and
        // seen waiting, then the write.
        std::atomic<int> stage{0}; // 1: the writer holds the folder, 2: the reader waits
        float read = 0;
        std::thread writer([&] {
            // The lock lasts until this thread's function returns, so it is held through the put
            // and the save.
            FolderLock writing(folder);
            if (!writing.exclusive())
                side.say('x');
            stage = 1;
            // The write must not begin before the reader waits, or the two would never meet.
            while (stage != 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t->putFloat(7, pick, 42.0f);
            t->saveCurrentBuffer();
            side.say('w');
        });
        while (stage != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Starts only when the folder is locked for certain, so the read has to wait for it.
        std::thread reader([&] { read = t->getFloat(5, pick); });
        side.say(waitForLockWaiter(folder + "/" + FolderLock::FileName, std::chrono::seconds(60)) ? 'q' : 'n');
        // Set even when no waiter was seen, so that the writer goes on and the child can end.
        stage = 2;
        writer.join();
        reader.join();
        // Row 5 still has its 2.5, and row 7 shows the written 42 once both threads are done.
        side.say(read == 2.5f && t->getFloat(7, pick) == 42.0f ? 'r' : 'e');
        return 0;
    });
    ASSERT_EQ(child.next(), 'q') << "the read did not wait for the writer's lock";
    // The wait is limited, because in a deadlock the child would never send its letter.
    const char written = child.next(10000);
    if (written != 'w') {
        child.kill(); // both stand still
        FAIL() << "the writer never got the table: the waiting read held its mutex";
    }
    EXPECT_EQ(child.next(), 'r') << "the read or the write gave another value";
    EXPECT_EQ(child.wait(), 0);
}

// ---- lock-free read windows ------------------------------------------------------------------------

TEST(DiskTableReadWindow, ReadsEveryCellAsTheLockedGettersDo)
{
    TempDir dir;
    const std::string folder = dir.str() + "/tt";
    auto d = DiskTable::instance(folder, false);
    // A braced list is evaluated from left to right, so columns[i] is column i; the loops below
    // use plain numbers on that ground.
    const int32_t columns[] = {d->construct_addColumn("A16", DataType::Int16),
                               d->construct_addColumn("A32", DataType::Int32),
                               d->construct_addColumn("A64", DataType::Int64),
                               d->construct_addColumn("AF", DataType::FloatIEEE),
                               d->construct_addColumn("AD", DataType::Float64)};
    const int64_t rows = 25000; // three windows of the table, more of a small read window
    for (int64_t first = 0; first < rows; first += 10000) {
        auto t = Table::instance("Trace");
        for (int64_t r = first; r < std::min(rows, first + 10000); ++r)
            t->row_add();
        d->construct_addTable(t);
    }
    d->saveInfo();
    // Values that the conversions treat differently: NaN, saturation, truncation, high bits.
    const double reals[] = {-2.7, 0.1, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN(), 70000.0, 1000.5};
    for (int64_t r = 0; r < rows; ++r)
        for (int32_t c : columns)
            d->putDouble(r, c, reals[(r + c) % 7] * (c == 2 ? double(int64_t(1) << 33) : 1.0));
    d->saveCurrentBuffer();
    // Unsaved changes in the table's own window are part of what a window reads.
    d->putInt64(rows - 3, columns[2], (int64_t(1) << 40) + 3);
    d->putFloat(rows - 2, columns[3], -0.0f);

    // Bits are compared instead of values, because NaN is unequal to itself and -0 equals 0. The
    // target starts as zero since a float fills half of it.
    auto bits = [](auto v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof v);
        return b;
    };
    // One size like the table's own window, one that does not divide the 25000 rows, and one that
    // must reload for each new row.
    for (int64_t capacity : {int64_t(10000), int64_t(777), int64_t(1)}) {
        DiskTable::ReadWindow w(*d, capacity);
        int64_t differ = 0;
        // Forward, then a few jumps back, and rows and columns outside the table.
        std::vector<int64_t> order;
        // With one row in the window every step is a reload, so this size takes each 97th row to
        // keep the test short.
        for (int64_t r = 0; r < rows; r += capacity == 1 ? 97 : 1)
            order.push_back(r);
        for (int64_t r : {int64_t(5), rows - 1, int64_t(12000), int64_t(-1), rows, rows + 100000})
            order.push_back(r);
        for (int64_t r : order)
            for (int32_t c : {0, 1, 2, 3, 4, -1, 5}) {
                differ += w.getInt16(r, c) != d->getInt16(r, c);
                differ += w.getInt32(r, c) != d->getInt32(r, c);
                differ += w.getInt64(r, c) != d->getInt64(r, c);
                differ += bits(w.getFloat(r, c)) != bits(d->getFloat(r, c));
                differ += bits(w.getDouble(r, c)) != bits(d->getDouble(r, c));
            }
        EXPECT_EQ(differ, 0) << "window of " << capacity << " rows";
    }
    // A window sees later changes only after a refresh.
    DiskTable::ReadWindow w(*d);
    const float before = w.getFloat(10, columns[3]);
    d->putFloat(10, columns[3], 123.0f);
    // The window works on its own copy of the rows, so the put, though made in this thread, stays
    // hidden until refresh drops the copy.
    EXPECT_EQ(w.getFloat(10, columns[3]), before);
    w.refresh();
    EXPECT_EQ(w.getFloat(10, columns[3]), 123.0f);
}

TEST(DiskTableReadWindow, WritersAndFifteenReadersNeverShowAHalfWrittenRow)
{
    TempDir dir;
    const int64_t rows = 30000;
    auto d = DiskTable::instance(dir.str() + "/tt", false);
    const int32_t cg = d->construct_addColumn("Generation", DataType::Int32);
    const int32_t cr = d->construct_addColumn("Row", DataType::Int64);
    const int32_t cf = d->construct_addColumn("Check", DataType::FloatIEEE);
    const int32_t cd = d->construct_addColumn("Sum", DataType::Float64);
    auto t = Table::instance("Trace");
    for (int64_t r = 0; r < rows; ++r)
        t->row_add();
    d->construct_addTable(t);
    d->saveInfo();
    // A row of generation g: each cell says g, so a row that mixes two generations is torn.
    auto writeRow = [&](int64_t r, int32_t g) {
        // One hold covers the four puts, so no window can be filled between them. For row 7 and
        // generation 21 the cells are 21, 7021, 21 and 24.5.
        std::lock_guard<DiskTable::Mutex> hold(d->m_mutex);
        d->putInt32(r, cg, g);
        d->putInt64(r, cr, r * 1000 + g);
        d->putFloat(r, cf, static_cast<float>(g));
        d->putDouble(r, cd, g + 0.5 * static_cast<double>(r));
    };
    for (int64_t r = 0; r < rows; ++r)
        writeRow(r, 0);
    d->saveCurrentBuffer();

    constexpr int kWriters = 2;
    constexpr int kReaders = 15;
    constexpr int kGenerations = 6;
    // Readers go on until this reaches kWriters, so they overlap with the whole of the writing.
    std::atomic<int> writersDone{0};
    std::atomic<int> readersStarted{0};
    std::vector<int64_t> torn(kReaders, 0), sweeps(kReaders, 0);
    std::vector<std::thread> pool;
    for (int k = 0; k < kReaders; ++k)
        pool.emplace_back([&, k] {
            // Window sizes run from 1000 to 10800 rows, so the readers reload at different places.
            DiskTable::ReadWindow w(*d, 1000 + 700 * k);
            readersStarted.fetch_add(1);
            // At least two sweeps, and on until both writers are done.
            for (int64_t sweep = 0; sweep < 2 || writersDone.load() < kWriters; ++sweep) {
                // Each reader starts at another row and wraps around, reading all rows once a
                // sweep.
                for (int64_t r = (k * 977) % rows, n = 0; n < rows; ++n, r = (r + 1) % rows) {
                    // The generation comes from the same copied rows as the three cells compared
                    // with it, so a mismatch means that the copy itself caught a row half written.
                    const int32_t g = w.getInt32(r, cg);
                    if (w.getInt64(r, cr) != r * 1000 + g || w.getFloat(r, cf) != static_cast<float>(g)
                        || w.getDouble(r, cd) != g + 0.5 * static_cast<double>(r))
                        ++torn[static_cast<size_t>(k)];
                }
                w.refresh();
                ++sweeps[static_cast<size_t>(k)];
            }
        });
    for (int k = 0; k < kWriters; ++k)
        pool.emplace_back([&, k] {
            // Writers start once every reader holds its window, so both run together.
            while (readersStarted.load() < kReaders)
                std::this_thread::yield();
            for (int32_t g = 1; g <= kGenerations; ++g) {
                // The writers step by 6 from rows 0 and 1, so they never share a row, and the
                // ending digit k of a generation tells which of them wrote it.
                for (int64_t r = k; r < rows; r += 3 * kWriters)
                    writeRow(r, g * 10 + k);
                // Saving at every second generation leaves some changes in the table's window for
                // a while, so readers meet rows both in memory and in the file.
                if (g % 2 == 0)
                    d->saveCurrentBuffer();
            }
            writersDone.fetch_add(1);
        });
    for (auto& thread : pool)
        thread.join();
    EXPECT_EQ(torn, std::vector<int64_t>(kReaders, 0));
    for (int64_t s : sweeps)
        EXPECT_GE(s, 2);
    // What the writers left reads the same through a window and through the locked getters.
    DiskTable::ReadWindow w(*d);
    int64_t differ = 0;
    for (int64_t r = 0; r < rows; ++r)
        differ += w.getInt64(r, cr) != d->getInt64(r, cr);
    EXPECT_EQ(differ, 0);
}

namespace {

// table_sequential(startRow, count, includeKilled, false) as it was read before the read windows:
// every cell through the locked getters, under one hold of the table's lock.
std::shared_ptr<Table> lockedSequential(DiskTable& d, int64_t startRow, int64_t count, bool includeKilled)
{
    // Held to the end so that all the rows belong to one state of the table.
    std::lock_guard<DiskTable::Mutex> hold(d.m_mutex);
    auto t = Table::instance("Trace", 0);
    // Created first, so it leads the columns of the result; it receives each row's number in the
    // disk table.
    const auto counter = static_cast<size_t>(t->column_index("Counter", DataType::Int64));
    std::vector<std::pair<std::shared_ptr<DiskTable_Column>, size_t>> taken;
    for (int32_t i = 0; i < d.column_count(); ++i) {
        auto c = d.column_get(i);
        // A 16-bit column becomes a 32-bit one in memory, which is why the switch below uses
        // putInt32 for it.
        const auto target =
            static_cast<size_t>(t->column_index(c->Name, c->Type == DataType::Int16 ? DataType::Int32 : c->Type));
        // A disk column also named "Counter" finds the column made above and is left out, so the
        // row number is not overwritten.
        if (target != counter)
            taken.emplace_back(c, target);
    }
    const int32_t killed = d.column_indexIfValid("Killed");
    // Only the start is raised to 0, and the end stays startRow + count: -20 with 45 rows gives
    // rows 0 to 24, not 45 rows.
    for (int64_t r = std::max<int64_t>(0, startRow); r < startRow + count && r < d.m_totalRows; ++r) {
        // A table without a "Killed" column has no rows to leave out.
        if (!includeKilled && killed != DiskTable::NoValue && d.getInt32(r, killed) != 0)
            continue;
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt64(k, counter, r);
        for (const auto& [c, s] : taken) {
            switch (c->Type) {
            case DataType::Int32:
                t->putInt32(k, s, d.getInt32(r, c->Index));
                break;
            case DataType::Int16:
                t->putInt32(k, s, d.getInt16(r, c->Index));
                break;
            case DataType::Int64:
                t->putInt64(k, s, d.getInt64(r, c->Index));
                break;
            case DataType::Float64:
                t->putDouble(k, s, d.getDouble(r, c->Index));
                break;
            default:
                t->putFloat(k, s, d.getFloat(r, c->Index));
                break;
            }
        }
    }
    return t;
}

std::vector<unsigned char> tableBytes(const std::shared_ptr<Table>& t)
{
    auto b = Buffer::instance(1000);
    t->serialize(b);
    // Takes the bytes up to the position, which is what was written. Comparing them covers column
    // order, types and the exact bits of NaN and -0.
    return std::vector<unsigned char>(b->m_array, b->m_array + b->m_position);
}

} // namespace

TEST(DiskTableReadWindow, SequentialRunsGiveTheTablesOfTheLockedGetters)
{
    TempDir dir;
    auto d = DiskTable::instance(dir.str() + "/tt", false);
    const int32_t cs = d->construct_addColumn("ShotID", DataType::Int32);
    d->construct_addColumn("StationID", DataType::Int32);
    const int32_t c16 = d->construct_addColumn("A16", DataType::Int16);
    const int32_t c64 = d->construct_addColumn("A64", DataType::Int64);
    const int32_t cf = d->construct_addColumn("AF", DataType::FloatIEEE);
    const int32_t cd = d->construct_addColumn("AD", DataType::Float64);
    const int32_t ck = d->construct_addColumn("Killed", DataType::Int32);
    // A disk column named like the counter: the row's own disk row stands in it.
    d->construct_addColumn("Counter", DataType::Int64);
    d->construct_finishedAddingColumns();
    const int64_t rows = 25000;
    for (int64_t first = 0; first < rows; first += 10000) {
        auto t = Table::instance("Trace");
        for (int64_t r = first; r < std::min(rows, first + 10000); ++r)
            t->row_add();
        d->construct_addTable(t);
    }
    d->saveInfo();
    const double reals[] = {-2.7, 0.1, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN(), 70000.0, 1000.5};
    for (int64_t r = 0; r < rows; ++r) {
        // Shots of 50 rows: 500 of them, 100 to 599, in unbroken runs that the lookup can hold.
        d->putInt32(r, cs, static_cast<int32_t>(100 + r / 50));
        for (int32_t c : {c16, c64, cf, cd})
            d->putDouble(r, c, reals[(r + c) % 7] * (c == c64 ? double(int64_t(1) << 33) : 1.0));
        d->putInt32(r, ck, r % 13 == 0 ? 1 : 0);
    }
    d->saveCurrentBuffer();
    // Must follow the writing of the shots, as table_int64 finds its rows through this lookup.
    d->lookup_generate();

    struct Case {
        int64_t start, count;
        const char* what;
    };
    const std::vector<Case> cases{{0, 50, "first rows"},          {12000, 50, "inside the table's window"},
                                  {9990, 40, "across its start"}, {24990, 50, "past the last row"},
                                  {-20, 45, "before the first"},  {3, 0, "no rows"},
                                  {100, 12345, "longer than a window"}, {0, rows, "every row"}};
    for (const bool dirty : {false, true}) {
        // The table's own window at rows 10000-19999; with unsaved changes in it, or marked stale.
        d->getFloat(10000, cf);
        if (dirty) {
            // Rows 12010, 10002 and 12020 lie in the window, so these puts change it without
            // moving it. Row 12020 is no multiple of 13, so marking it as killed alters the result
            // without killed rows.
            d->putFloat(12010, cf, -0.0f);
            d->putInt64(9999 + 3, c64, (int64_t(1) << 40) + 3);
            d->putInt32(12020, ck, 1);
        }
        for (const Case& c : cases)
            for (const bool includeKilled : {true, false}) {
                const int64_t windowRow = d->m_currentBufferRow;
                const int64_t reads = d->m_bufferReads;
                // Must neither move the table's window nor count as a read of it, which the two
                // checks below compare with the values noted before the call.
                const auto got = d->table_sequential(c.start, c.count, includeKilled, false);
                EXPECT_EQ(d->m_currentBufferRow, windowRow) << c.what;
                EXPECT_EQ(d->m_bufferReads, reads) << c.what;
                EXPECT_EQ(tableBytes(got), tableBytes(lockedSequential(*d, c.start, c.count, includeKilled)))
                    << c.what << " killed " << includeKilled << " dirty " << dirty;
                // The reference moved the table's window: put it back for the next case.
                d->getFloat(10000, cf);
            }
        // A shot's run through the lookup.
        for (const int64_t shot : {int64_t(100), int64_t(340), int64_t(599)}) {
            int64_t first = 0, count = 0;
            ASSERT_TRUE(d->lookup_shot()->find(shot, first, count));
            // Shot 340 starts at row (340 - 100) * 50 = 12000, so its 50 rows equal a sequential
            // read from there.
            EXPECT_EQ(tableBytes(d->table_int64("ShotID", shot, shot, false, false)),
                      tableBytes(lockedSequential(*d, first, count, true)))
                << shot;
            d->getFloat(10000, cf);
        }
        // Marks the window as stale in the second round, so its rows may not be used as a source.
        d->m_reloadBuffer = dirty;
        if (dirty) {
            // A stale window is not read: the file holds the rows.
            EXPECT_EQ(tableBytes(d->table_sequential(12000, 30, true, false)),
                      tableBytes(lockedSequential(*d, 12000, 30, true)));
            d->m_reloadBuffer = false;
        }
    }
}

TEST(DiskTableReadWindow, RunsReadBesideWritersAreNeverHalfWritten)
{
    TempDir dir;
    const int64_t rows = 12000;
    auto d = DiskTable::instance(dir.str() + "/tt", false);
    const int32_t cs = d->construct_addColumn("ShotID", DataType::Int32);
    d->construct_addColumn("StationID", DataType::Int32);
    const int32_t cg = d->construct_addColumn("Generation", DataType::Int32);
    const int32_t cr = d->construct_addColumn("Row", DataType::Int64);
    const int32_t cd = d->construct_addColumn("Sum", DataType::Float64);
    auto t = Table::instance("Trace");
    for (int64_t r = 0; r < rows; ++r)
        t->row_add();
    d->construct_addTable(t);
    d->saveInfo();
    // As in the test above, one hold covers the three cells that must agree.
    auto writeRow = [&](int64_t r, int32_t g) {
        std::lock_guard<DiskTable::Mutex> hold(d->m_mutex);
        d->putInt32(r, cg, g);
        d->putInt64(r, cr, r * 1000 + g);
        d->putDouble(r, cd, g + 0.5 * static_cast<double>(r));
    };
    for (int64_t r = 0; r < rows; ++r) {
        // Written before the threads start and left alone afterwards, so the shot lookup stays
        // right while the generations change.
        d->putInt32(r, cs, static_cast<int32_t>(r / 50));
        writeRow(r, 0);
    }
    d->saveCurrentBuffer();
    d->lookup_generate();

    constexpr int kReaders = 12;
    std::atomic<int> started{0}, writerDone{0};
    std::vector<int64_t> torn(kReaders, 0), runs(kReaders, 0);
    std::vector<std::thread> pool;
    for (int k = 0; k < kReaders; ++k)
        pool.emplace_back([&, k] {
            started.fetch_add(1);
            // Reads at least 40 runs and goes on until the writer has finished.
            for (int64_t n = 0; n < 40 || writerDone.load() == 0; ++n) {
                // 12000 rows in shots of 50 give the shots 0 to 239.
                const int64_t shot = (k * 37 + n * 11) % (rows / 50);
                // Shot runs through the lookup and runs of 50 rows at odd places.
                auto got = n % 2 ? d->table_int64("ShotID", shot, shot, true, false)
                                 : d->table_sequential(shot * 50 + 25, 50, true, false);
                const auto gen = static_cast<size_t>(got->column_indexIfValid("Generation", -1));
                const auto row = static_cast<size_t>(got->column_indexIfValid("Row", -1));
                const auto sum = static_cast<size_t>(got->column_indexIfValid("Sum", -1));
                const auto counter = static_cast<size_t>(got->column_indexIfValid("Counter", -1));
                for (size_t i = 0; i < got->row_count(); ++i) {
                    // Counter names the disk row, so the expected sum and row value can be worked
                    // out wherever the run began.
                    const int64_t r = got->getInt64(i, counter);
                    const int32_t g = got->getInt32(i, gen);
                    if (got->getInt64(i, row) != r * 1000 + g || got->getDouble(i, sum) != g + 0.5 * static_cast<double>(r))
                        ++torn[static_cast<size_t>(k)];
                }
                ++runs[static_cast<size_t>(k)];
            }
        });
    std::thread writer([&] {
        // Holds the writing back until all the readers run, so that the two overlap.
        while (started.load() < kReaders)
            std::this_thread::yield();
        for (int32_t g = 1; g <= 4; ++g) {
            // Each generation takes one row in three, starting at 1, 2, 0 and 1, so generation 4
            // overwrites the rows of generation 1 and a run mixes rows of several generations.
            // Mixing within one row is what counts as torn.
            for (int64_t r = g % 3; r < rows; r += 3)
                writeRow(r, g);
            d->saveCurrentBuffer();
        }
        writerDone.store(1);
    });
    for (auto& thread : pool)
        thread.join();
    writer.join();
    // Read after all the threads are joined, so the counters no longer change.
    EXPECT_EQ(torn, std::vector<int64_t>(kReaders, 0));
    for (int64_t n : runs)
        EXPECT_GE(n, 40);
}
