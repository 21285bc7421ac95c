// Damaged files of the folder kinds kept on disk: a sparse volume exported to a folder (its
// description, a chunk and its plane files) and a disk table (its info store, its rows and an ID
// lookup). Each file, written by the system's own writer, is truncated and has single bytes
// overwritten; every damaged copy is put in a fresh copy of the good folder and read there as
// the system reads it, in a child process under an address-space limit and a time bound. A file
// cut short must be reported or refused, never read as whole.
//
// The disk arrays are not swept: they never open a file another run left, as each writes its
// file anew when made (a file cut while in use is DiskArray.FailedLoadIsNeverWrittenBack).

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Lookup.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace fs = std::filesystem;

namespace {

// ---- the sparse volume folder ---------------------------------------------------------------------

// A 5 x 4 x 3 volume with some columns missing, exported in chunks of 3.
const std::filesystem::path& volumeFolder()
{
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        auto v = Partial3D_Float::instance(5, 4, 3);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 4; ++j)
                if ((i + 2 * j) % 3 != 0) {
                    const float c[3] = {static_cast<float>(i), static_cast<float>(j), 0.5f};
                    v->insert(i, j, c);
                }
        const auto f = dir / "volume";
        capture([&] { v->export_to_disk(f.string(), 3); });
        return f;
    }();
    return folder;
}

// The folder read as a viewer reads it: the whole volume as a block and one plane along each
// axis. A refused file gives a null plane, a skipped chunk or an unreadable description.
FolderRead readVolume(const std::filesystem::path& folder, const std::string& file)
{
    FolderRead r;
    Partial3D_Disk disk(folder.string());
    if (!disk.m_valid) {
        r.refused = true;
        return r;
    }
    // Sizes as the description gives them: a damaged third size is seen by the chunks.
    const auto block = disk.chunk(0, disk.m_length1 - 1, 0, disk.m_length2 - 1);
    auto flags1 = Array_Bool_1D::instance(static_cast<uint64_t>(disk.m_length2));
    auto flags2 = Array_Bool_1D::instance(static_cast<uint64_t>(disk.m_length1));
    auto flags3 = Array_Bool_2D::instance(disk.m_length1, disk.m_length2);
    const auto p1 = disk.plane_1(0, flags1);
    const auto p2 = disk.plane_2(0, flags2);
    const auto p3 = disk.plane_3(0, flags3);
    if (file == "index1_0")
        r.refused = !p1;
    else if (file == "index3_0")
        r.refused = !p3;
    if (block && (block->size1() != disk.m_length1 || block->size2() != disk.m_length2))
        r.fault = "the block has other sizes than the description";
    return r;
}

RecordKind volumeKind(const std::string& file)
{
    return folderFileKind(volumeFolder(), file,
                          [file](const std::filesystem::path& folder) { return readVolume(folder, file); });
}

// ---- the disk table folder ------------------------------------------------------------------------

// Five rows of shot, station, pick and counter, with its lookups.
const std::filesystem::path& tableFolder()
{
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        const auto f = dir / "table";
        capture([&] {
            auto t = Table::instance("Trace");
            const auto cs = t->column_index("ShotID", DataType::Int32);
            const auto cr = t->column_index("StationID", DataType::Int32);
            const auto cp = t->column_index("Pick_User", DataType::FloatIEEE);
            for (int r = 0; r < 5; ++r) {
                const auto k = static_cast<size_t>(t->row_add());
                t->putInt32(k, cs, 100 + r / 2);
                t->putInt32(k, cr, 7 - r);
                t->putFloat(k, cp, 0.5f * static_cast<float>(r));
            }
            auto d = DiskTable::instance(f.string(), false);
            d->construct_addColumn("ShotID", DataType::Int32);
            d->construct_addColumn("StationID", DataType::Int32);
            d->construct_addColumn("Pick_User", DataType::FloatIEEE);
            d->construct_addColumn("Counter", DataType::Int64);
            d->construct_finishedAddingColumns();
            d->construct_addTable(t);
            d->saveInfo();
            d.reset();
            // Opening it once writes its lookups.
            DiskTable reopened(f.string(), false);
        });
        return f;
    }();
    return folder;
}

// The table opened as a job opens it: every cell of its rows, its rows as a table and the rows
// of a shot through its lookup. A refused info leaves no columns.
FolderRead readTable(const std::filesystem::path& folder)
{
    FolderRead r;
    DiskTable t(folder.string(), false);
    if (!t.m_valid || t.column_count() == 0) {
        r.refused = true;
        return r;
    }
    const int64_t rows = std::min<int64_t>(t.m_totalRows, 100);
    for (int64_t row = 0; row < rows; ++row)
        for (int32_t c = 0; c < t.column_count(); ++c)
            t.getDouble(row, c);
    const auto table = t.table_sequential(0, rows, true, false);
    if (table && static_cast<int64_t>(table->row_count()) > rows)
        r.fault = "the table holds more rows than were asked for";
    int64_t first = 0, count = 0;
    if (t.lookup_shot()->find(101, first, count) && (first < 0 || count < 0 || first + count > t.m_totalRows))
        r.fault = "the shot lookup names rows outside the table: " + std::to_string(first) + " + "
                  + std::to_string(count);
    const auto shot = t.table_int64("ShotID", 101, 101, true, false);
    if (shot && static_cast<int64_t>(shot->row_count()) > t.m_totalRows)
        r.fault = "a shot of more rows than the table";
    r.refused = t.m_bufferFailed;
    return r;
}

// The info store and the lookups are padded after their records; only a cut inside the record
// is a cut.
RecordKind tableKind(const std::string& file)
{
    const auto& folder = tableFolder();
    uint64_t length = 0;
    if (file == "info") {
        length = storeLength(folder / file);
    } else if (file.rfind("lookup", 0) == 0) {
        DiskTable_Lookup lookup;
        lookup.read((folder / file).string());
        auto out = Buffer::instance(16);
        lookup.serialize(out);
        length = written(out).size();
    }
    return folderFileKind(folder, file, readTable, length);
}

} // namespace

class DamagedDiskRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedDiskRecordSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(SparseVolumeFolder, DamagedDiskRecordSweep,
                         testing::Values(SweepRow{"Description", [] { return volumeKind("Description.file"); }},
                                         SweepRow{"Chunk", [] { return volumeKind("chunk_0_0"); }},
                                         SweepRow{"PlaneAlongI", [] { return volumeKind("index1_0"); }},
                                         SweepRow{"PlaneAlongK", [] { return volumeKind("index3_0"); }}),
                         sweepRowName);

INSTANTIATE_TEST_SUITE_P(DiskTableFolder, DamagedDiskRecordSweep,
                         testing::Values(SweepRow{"Info", [] { return tableKind("info"); }},
                                         SweepRow{"Rows", [] { return tableKind("data"); }},
                                         SweepRow{"ShotLookup", [] { return tableKind("lookup_shot_newformat"); }}),
                         sweepRowName);

// ---- Fixtures: the exact bytes of damage that once went wrong ---------------------------------

// A shot lookup whose run of shot 101 claims 2^40 rows: the lookup is dropped with one report and
// the shot's rows are found by a scan, where the run once made the row walk go on for hours.
TEST(DamagedDiskRecordFixtures, LookupRunBeyondTheRowsIsDropped)
{
    DiskTable_Lookup lookup;
    lookup.read((tableFolder() / "lookup_shot_newformat").string());
    ASSERT_EQ(lookup.m_rowCount.count(101), 1u);
    lookup.m_rowCount[101] = int64_t{1} << 40;
    auto out = Buffer::instance(16);
    lookup.serialize(out);
    const Bytes damaged = written(out);
    const SweepCheck check = folderFileCheck(tableFolder(), "lookup_shot_newformat", [](const fs::path& folder) {
        FolderRead r;
        const int64_t before = Errors::singleton().count();
        DiskTable t(folder.string(), false);
        const auto shot = t.table_int64("ShotID", 101, 101, true, false);
        if (!shot || shot->row_count() != 2)
            r.fault = "shot 101 has " + std::to_string(shot ? shot->row_count() : 0) + " rows, not 2";
        else if (Errors::singleton().count() != before + 1)
            r.fault = std::to_string(Errors::singleton().count() - before) + " reports, not one";
        return r;
    });
    checkFixture("lookup run of 2^40 rows", damaged, check);
}
