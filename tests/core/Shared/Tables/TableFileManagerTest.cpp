/*
 * Runs the table file manager against real folders in a temporary directory and checks what it
 * leaves there: names, bytes, dates, and the reports it makes. A sample table goes through a
 * whole-table or single-column save into column files plus a catalogue, and is then read back and
 * compared cell by cell. The folder is the state that managers share, so several tests use two
 * managers, or several processes, on one folder. Where a call must leave a file alone, the file is
 * first aged and its bytes and date noted, then the call is made, then both are compared.
 */
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

using namespace QuandorTest;

// Collects the plain names of the entries directly in the folder, subfolders included but not
// their contents. The set sorts them, so a comparison does not depend on the order in which the
// directory lists them.
std::set<std::string> folderNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Puts a file's modification time one hour back, so that any rewrite shows in its date.
void ageFile(const fs::path& path)
{
    // Comparing bytes alone would miss a file rewritten with the same content. Callers must note
    // the date after this call, not before it.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
}

// A table of the given rows with Int32 "a" = 1.., Int64 "b", Float "c", Double "d" and Text "e".
std::shared_ptr<Table> sampleTable(size_t rows)
{
    // The values are chosen so that a wrong type shows. The Int64 cells do not fit 32 bits, and
    // the quarters added to 1e10 would be lost in a float. Row 2 holds 3, 5000000002, 0.0,
    // 10000000000.5 and "t2". The fractions are exact in binary, so tests may compare them with
    // EXPECT_EQ.
    auto table = Table::instance("Shot", rows);
    const auto a = static_cast<size_t>(table->column_index("a", DataType::Int32));
    const auto b = static_cast<size_t>(table->column_index("b", DataType::Int64));
    const auto c = static_cast<size_t>(table->column_index("c", DataType::FloatIEEE));
    const auto d = static_cast<size_t>(table->column_index("d", DataType::Float64));
    const auto e = static_cast<size_t>(table->column_index("e", DataType::Text));
    for (size_t r = 0; r < rows; ++r) {
        table->putInt32(r, a, static_cast<int32_t>(r + 1));
        table->putInt64(r, b, 5000000000LL + static_cast<int64_t>(r));
        table->putFloat(r, c, 0.5f * static_cast<float>(r) - 1.0f);
        table->putDouble(r, d, 1e10 + 0.25 * static_cast<double>(r));
        table->putString(r, e, "t" + std::to_string(r));
    }
    return table;
}

// Gives the names in the table's own column order, so a comparison with a vector checks the order
// as well as the presence of the columns.
std::vector<std::string> columnNames(const std::shared_ptr<Table>& table)
{
    std::vector<std::string> names;
    for (size_t c = 0; c < table->column_count(); ++c)
        names.push_back(table->column_name(c));
    return names;
}

// Writes a catalogue "columns.bin" with the given entries, as another program might have left it.
void writeCatalogue(const fs::path& folder, const std::vector<std::pair<std::string, int32_t>>& entries)
{
    // The entries go in as given, without the manager, so a name can be listed twice. No
    // columns.csv and no column files are made, and a test can use their absence as a sign.
    auto catalogue = Table::instance("Columns", 0);
    const auto name = static_cast<size_t>(catalogue->column_index("Name", DataType::Text));
    const auto type = static_cast<size_t>(catalogue->column_index("Type", DataType::Int32));
    for (const auto& [n, t] : entries) {
        const auto row = static_cast<size_t>(catalogue->row_add());
        catalogue->putString(row, name, n);
        catalogue->putInt32(row, type, t);
    }
    QuandorFileSystem::singleton().table_save((folder / "columns.bin").string(), catalogue);
}

// Each test gets its own fixture object and so its own temporary directory. The folder helper just
// builds a path below it; the manager helper opens that path under the table name "Shot", whatever
// the folder is called.
class TableFileManagerTest : public testing::Test {
protected:
    QuandorTest::TempDir m_dir;
    fs::path folder(const std::string& name = "T") const { return m_dir / name; }
    std::shared_ptr<TableFileManager> manager(const std::string& name = "T") const
    {
        return TableFileManager::instance(folder(name).string(), "Shot");
    }
};

// ---- layout and round trip ----------------------------------------------------------------------

TEST_F(TableFileManagerTest, TableSaveWritesTheFolderLayoutAndReadsItBack)
{
    // Five columns go in, but the Text column "e" gets no column file and no catalogue entry; it
    // survives in fulltable.bin alone.
    auto table = sampleTable(3);
    auto files = manager();
    const Captured saved = capture([&] { files->table_save(table); });
    EXPECT_EQ(saved.reports, 0) << saved.out;

    // The folder's lock file came with the catalogue's write.
    EXPECT_EQ(folderNames(folder()),
              (std::set<std::string>{"columns.bin", "columns.csv", "fulltable.bin", "a_column.bin", "b_column.bin",
                                     "c_column.bin", "d_column.bin", FolderLock::FileName}));
    // The numbers are the type codes of the columns as sampleTable declares them: 1 for Int32, 3
    // for Int64, 4 for FloatIEEE and 6 for Float64.
    EXPECT_EQ(readFile(folder() / "columns.csv"), "Name,Type\na,1\nb,3\nc,4\nd,6\n");

    const Bytes catalogue = readBytes(folder() / "columns.bin");
    // This has to be an assertion and has to come first: on a shorter file, begin() + 8 could step
    // past the end.
    ASSERT_GE(catalogue.size(), 1000u);
    EXPECT_EQ(Bytes(catalogue.begin(), catalogue.begin() + 8), (Bytes{0x2d, 0x24, 0x64, 0x01, 0xe8, 0x03, 0x00, 0x00}));

    const Bytes a = {0xaf, 0x20, 0x1f, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                     0x03, 0x00, 0x00, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The whole file is compared, so a change of the record layout fails here even if the manager
    // could still read back its own output.
    EXPECT_EQ(readBytes(folder() / "a_column.bin"), a);

    // The full copy keeps the Text column too.
    auto full = QuandorFileSystem::singleton().table_read((folder() / "fulltable.bin").string());
    // This copy is read through the file system class and not through the manager, whose own
    // table_read below returns the four catalogued columns without "e".
    EXPECT_EQ(full->row_count(), 3u);
    EXPECT_TRUE(full->column_exists("e"));

    std::shared_ptr<Table> back;
    const Captured read = capture([&] { back = files->table_read(); });
    EXPECT_EQ(read.reports, 0) << read.out;
    EXPECT_EQ(back->name(), "Shot");
    EXPECT_EQ(back->row_count(), 3u);
    EXPECT_EQ(columnNames(back), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The column numbers 0 to 3 mean the same columns in both tables, because the names were just
    // found to be in the order a, b, c, d.
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(back->getInt32(r, 0), table->getInt32(r, 0));
        EXPECT_EQ(back->getInt64(r, 1), table->getInt64(r, 1));
        EXPECT_EQ(back->getFloat(r, 2), table->getFloat(r, 2));
        EXPECT_EQ(back->getDouble(r, 3), table->getDouble(r, 3));
    }
    // Equal cell values do not prove the stored type, so the types are checked on their own.
    EXPECT_EQ(back->column_datatype("b"), DataType::Int64);
    EXPECT_EQ(back->column_datatype("c"), DataType::FloatIEEE);

    // The class form makes its own manager on the folder.
    auto viaClass = TableFileManager::table_read(folder().string(), "Station", {"d", "a"});
    // The folder was saved under the name "Shot", yet the result is called "Station": the name
    // comes from the caller, not from the files. Asking for d before a still gives a before d.
    EXPECT_EQ(viaClass->name(), "Station");
    EXPECT_EQ(columnNames(viaClass), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(TableFileManager::table_read(folder().string(), "Station")->column_count(), 4u);
}

// Each column record is its array record with exactly the table's rows: header, values, and the
// 28-byte base block.
TEST_F(TableFileManagerTest, ColumnRecordsHoldExactlyTheRows)
{
    // The expected size is header + rows * valueSize + 28. For "a" with 12 rows that is 8 + 48 +
    // 28 = 84 bytes, for "b" 12 + 96 + 28 = 136.
    struct Case {
        const char* column;
        uint64_t header;
        uint64_t valueSize;
    };
    const Case cases[] = {{"a", 8, 4}, {"b", 12, 8}, {"c", 8, 4}, {"d", 8, 8}};
    // Zero rows is a case of its own: the file is still written, with header and base block alone,
    // which makes 36 bytes for "a".
    for (size_t rows : {0u, 1u, 12u}) {
        const std::string name = "R" + std::to_string(rows);
        auto table = sampleTable(rows);
        auto files = manager(name);
        files->table_save(table);
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.column);
            const Bytes bytes = readBytes(folder(name) / (std::string(c.column) + "_column.bin"));
            ASSERT_EQ(bytes.size(), c.header + rows * c.valueSize + 28);
            int64_t stored = 0;
            // The row count starts at byte 4 and fills the rest of the header: 4 bytes for a, c
            // and d, 8 bytes for b. Since the target starts as 0, a 4-byte count leaves its upper
            // half zero, which reads correctly on a little-endian machine.
            std::memcpy(&stored, bytes.data() + 4, c.header - 4);
            EXPECT_EQ(stored, static_cast<int64_t>(rows));

            auto into = Table::instance("Shot", 0);
            // The target starts without rows or columns, so the read itself has to create the
            // column and set the row count. With zero rows the column must still appear.
            files->column_read(into, c.column);
            EXPECT_EQ(into->row_count(), rows);
            ASSERT_TRUE(into->column_exists(c.column));
            // Both sides are read as double, so one loop serves all four types. The Int64 values
            // near 5e9 are still exact in a double.
            for (size_t r = 0; r < rows; ++r)
                EXPECT_EQ(into->getDouble(r, 0), table->getDouble(r, static_cast<size_t>(table->column_index(c.column, DataType::Float64))));
        }
    }
}

// ---- behaviour at the edges ---------------------------------------------------------------------

TEST_F(TableFileManagerTest, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> run;
    };
    // Each entry receives an existing, empty folder of its own, so no case sees the files of
    // another.
    const std::vector<Case> cases = {
        {"folder whose parent is missing",
         [](const fs::path& f) {
             const fs::path inner = f / "missing" / "T";
             auto files = TableFileManager::instance(inner.string(), "Station");
             // The manager object exists and can be called although its path is unusable; callers
             // learn of it from this flag or from the reports.
             EXPECT_FALSE(files->m_valid);
             std::vector<std::string> list;
             std::shared_ptr<Table> read;
             const Captured c = capture([&] {
                 list = files->column_list();
                 read = files->table_read();
                 EXPECT_FALSE(files->column_save(sampleTable(2), "a", true));
                 files->column_delete("a");
             });
             // Four calls are made on the invalid manager, and four reports are expected in total.
             EXPECT_EQ(c.reports, 4);
             EXPECT_TRUE(c.has("Path not valid"));
             EXPECT_TRUE(list.empty());
             // A failed read gives an empty table with the manager's name, not a null pointer, so
             // a caller can go on using the result.
             EXPECT_EQ(read->name(), "Station");
             EXPECT_EQ(read->row_count(), 0u);
             EXPECT_EQ(read->column_count(), 0u);
             EXPECT_FALSE(fs::exists(f / "missing"));
         }},
        {"empty columns.bin counts as absent",
         [](const fs::path& f) {
             writeBytes(f / "columns.bin", {});
             // The same folder fails isValidPath while the manager on it is valid: a catalogue
             // without content does not count, but it does not stop a save either. The save fills
             // it, and isValidPath turns true.
             EXPECT_FALSE(TableFileManager::isValidPath(f.string()));
             auto files = TableFileManager::instance(f.string(), "Shot");
             EXPECT_TRUE(files->m_valid);
             EXPECT_TRUE(files->column_list().empty());
             EXPECT_TRUE(files->column_save(sampleTable(2), "a", true));
             EXPECT_TRUE(TableFileManager::isValidPath(f.string()));
             EXPECT_EQ(files->column_list(), std::vector<std::string>{"a"});
         }},
        {"re-saving a listed column leaves the catalogue files alone",
         [](const fs::path& f) {
             auto files = TableFileManager::instance(f.string(), "Shot");
             auto table = sampleTable(3);
             ASSERT_TRUE(files->column_save(table, "a", true));
             // Ageing comes after the first save and before the dates are noted. Otherwise a
             // rewrite within the clock's resolution could keep the same date and go unseen.
             ageFile(f / "columns.bin");
             ageFile(f / "columns.csv");
             const auto binTime = fs::last_write_time(f / "columns.bin");
             const auto csvTime = fs::last_write_time(f / "columns.csv");
             const Bytes bin = readBytes(f / "columns.bin");
             const Bytes csv = readBytes(f / "columns.csv");

             // One cell changes so that the column file has to be written again, while the name
             // and type in the catalogue stay the same.
             table->putInt32(0, 0, 42);
             EXPECT_TRUE(files->column_save(table, "a", true));
             EXPECT_EQ(readBytes(f / "columns.bin"), bin);
             EXPECT_EQ(readBytes(f / "columns.csv"), csv);
             EXPECT_EQ(fs::last_write_time(f / "columns.bin"), binTime);
             EXPECT_EQ(fs::last_write_time(f / "columns.csv"), csvTime);
             const Bytes column = readBytes(f / "a_column.bin");
             // Byte 8 follows the 8-byte header of an Int32 record, so it is the low byte of the
             // first cell, now 42.
             EXPECT_EQ(column[8], 42);
         }},
        {"a type change is written now, or with the flag false by a later save",
         [](const fs::path& f) {
             auto files = TableFileManager::instance(f.string(), "Shot");
             auto table = sampleTable(3);
             ASSERT_TRUE(files->column_save(table, "a", true));
             ASSERT_TRUE(files->column_save(table, "c", true));
             // Both columns change type: "a" from Int32 to Float64 and "c" from FloatIEEE to
             // Int32.
             auto changed = Table::instance("Shot", 3);
             changed->column_cleardouble("a", 2.5);
             changed->column_clearint("c", 9);

             // With the flag false the column is saved but columns.csv keeps the old code 1 for
             // "a". The manager remembers the change, and the catalogue on disk lags behind until
             // a later save with the flag true.
             EXPECT_TRUE(files->column_save(changed, "a", false));
             EXPECT_EQ(readFile(f / "columns.csv"), "Name,Type\na,1\nc,4\n");
             EXPECT_EQ(files->column_list(), (std::vector<std::string>{"a", "c"}));

             // This call names just "c", yet it also writes the pending change of "a": the codes
             // go from 1 and 4 to 6 and 1.
             EXPECT_TRUE(files->column_save(changed, "c", true));
             EXPECT_EQ(readFile(f / "columns.csv"), "Name,Type\na,6\nc,1\n");
             auto back = TableFileManager::table_read(f.string(), "Shot");
             EXPECT_EQ(back->column_datatype("a"), DataType::Float64);
             EXPECT_EQ(back->getDouble(2, 0), 2.5);
             EXPECT_EQ(back->column_datatype("c"), DataType::Int32);
         }},
        {"column_delete of an unlisted name, and of a name listed twice",
         [](const fs::path& f) {
             // "a" is listed twice and neither "a" nor "b" has a column file, so the deletion
             // below also has to cope with a missing file.
             writeCatalogue(f, {{"a", DataType::Int32}, {"b", DataType::Int64}, {"a", DataType::Int32}});
             auto files = TableFileManager::instance(f.string(), "Shot");
             writeBytes(f / "z_column.bin", {1, 2, 3, 4});
             ageFile(f / "columns.bin");
             const auto binTime = fs::last_write_time(f / "columns.bin");
             const Bytes bin = readBytes(f / "columns.bin");

             // "z" has a file but no entry. The file goes, and the catalogue keeps its bytes and
             // its date.
             files->column_delete("z");
             EXPECT_FALSE(fs::exists(f / "z_column.bin"));
             EXPECT_EQ(readBytes(f / "columns.bin"), bin);
             EXPECT_EQ(fs::last_write_time(f / "columns.bin"), binTime);
             // The catalogue was made without a columns.csv, so one appearing here would mean that
             // the catalogue had been saved needlessly.
             EXPECT_FALSE(fs::exists(f / "columns.csv"));

             // Both entries of "a" must go in one call. This time the catalogue does change, so
             // columns.csv is written too.
             files->column_delete("a");
             EXPECT_EQ(files->column_list(), std::vector<std::string>{"b"});
             EXPECT_EQ(readFile(f / "columns.csv"), "Name,Type\nb,3\n");
         }},
        {"table_read of names ignores unknown ones and keeps catalogue order",
         [](const fs::path& f) {
             auto files = TableFileManager::instance(f.string(), "Shot");
             files->table_save(sampleTable(3));
             // "zz" is in no catalogue entry and "d" is asked for twice; the result still holds a
             // and d once each.
             auto read = files->table_read({"zz", "d", "a", "d"});
             EXPECT_EQ(columnNames(read), (std::vector<std::string>{"a", "d"}));
             EXPECT_EQ(read->row_count(), 3u);
         }},
        {"a column read into a shorter table raises its rows, into a longer one fills from 0",
         [](const fs::path& f) {
             auto files = TableFileManager::instance(f.string(), "Shot");
             files->table_save(sampleTable(3));
             auto shorter = Table::instance("Shot", 1);
             files->column_read(shorter, "a");
             EXPECT_EQ(shorter->row_count(), 3u);
             EXPECT_EQ(shorter->getInt32(2, 0), 3);

             auto longer = Table::instance("Shot", 5);
             // The stored column has three rows. Rows 0 to 2 take its values, the table keeps its
             // five rows, and row 4 reads 0.
             files->column_read(longer, "a", DataType::Int32);
             EXPECT_EQ(longer->row_count(), 5u);
             EXPECT_EQ(longer->getInt32(2, 0), 3);
             EXPECT_EQ(longer->getInt32(4, 0), 0);
         }},
        {"a column the table lost stays on disk, unlisted and not saved again",
         [](const fs::path& f) {
             auto files = TableFileManager::instance(f.string(), "Shot");
             files->table_save(sampleTable(3));
             // These bytes are kept to show that neither the save without "b" nor the later
             // confirmation touches the old file.
             const Bytes oldB = readBytes(f / "b_column.bin");
             auto lost = sampleTable(3);
             lost->column_drop("b");
             files->table_save(lost);
             EXPECT_TRUE(files->column_on_disk("b"));
             EXPECT_EQ(files->column_list(), (std::vector<std::string>{"a", "c", "d"}));

             // The table gets the column back filled with 7, but the old file is still on disk, so
             // the call neither overwrites it nor lists it. Table and disk now differ for "b".
             files->column_confirm_int32(lost, "b", 7);
             EXPECT_EQ(lost->getInt32(1, static_cast<size_t>(lost->column_index("b", DataType::Int32))), 7);
             EXPECT_EQ(readBytes(f / "b_column.bin"), oldB);
             EXPECT_EQ(files->column_list(), (std::vector<std::string>{"a", "c", "d"}));

             // Here there is no file yet, so the confirmed column is written and its entry is
             // added at the end of the list.
             files->column_confirm_int32(lost, "Killed", 1);
             EXPECT_TRUE(files->column_on_disk("Killed"));
             EXPECT_EQ(files->column_list().back(), "Killed");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path f = m_dir / ("case" + std::to_string(n++));
        fs::create_directory(f);
        // An ASSERT that fails inside a case returns from its lambda alone, so the remaining cases
        // still run.
        c.run(f);
    }
}

TEST_F(TableFileManagerTest, RefusedSavesWriteNothing)
{
    // A refusal can show itself in two ways that are checked apart: message is a counted report,
    // printed is plain output that counts as none. With both empty, the return value false is the
    // one sign.
    struct Case {
        const char* label;
        bool nullTable;
        std::string column;
        std::string message; // "" for a silent refusal
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"no table", true, "a", "", "TableFileManager::column_save null a\n"},
        {"Text column", false, "e", "Bad type??", ""},
        {"column the table lacks", false, "nothere", "", ""},
        {"parent reference", false, "../x", "bad column name \"../x\"", ""},
        {"path separator", false, "a/b", "bad column name \"a/b\"", ""},
        {"empty name", false, "", "bad column name \"\"", ""},
        {"dot-dot", false, "..", "bad column name \"..\"", ""},
    };
    auto files = manager();
    auto table = sampleTable(3);
    // The bad names become real columns of the table, so their refusal is due to the name.
    // "nothere" covers the other reason, a column that is not there.
    for (const char* name : {"../x", "a/b", "", ".."})
        table->column_index(name, DataType::Int32);
    // With a subfolder "a" in place, a file for "a/b" could really be created, so its absence is
    // due to the name check and not to a missing directory. The manager must be made first:
    // create_directory makes no missing parents.
    fs::create_directory(folder() / "a");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as true, so that false can come from nothing but the call.
        bool saved = true;
        const Captured out = capture([&] { saved = files->column_save(c.nullTable ? nullptr : table, c.column, true); });
        EXPECT_FALSE(saved);
        EXPECT_EQ(out.reports, c.message.empty() ? 0 : 1) << out.out;
        if (!c.message.empty()) {
            EXPECT_TRUE(out.has(c.message)) << out.out;
        }
        if (!c.printed.empty()) {
            EXPECT_NE(out.out.find(c.printed), std::string::npos) << out.out;
        }
    }
    // Not even a catalogue or a lock file may appear after the refusals.
    EXPECT_EQ(folderNames(folder()), std::set<std::string>{"a"});
    // "../x" would have put its file here, beside the table's folder.
    EXPECT_EQ(folderNames(m_dir.path()), std::set<std::string>{"T"});

    // Reading and deleting a bad name touch nothing either.
    writeBytes(m_dir / "x_column.bin", {1, 2, 3, 4});
    auto into = Table::instance("Shot", 0);
    // The name resolves to the file just written beside the folder. The type is given, so the read
    // cannot fail merely because the catalogue has no such entry.
    files->column_read(into, "../x", DataType::Int32);
    files->column_delete("../x");
    EXPECT_EQ(into->column_count(), 0u);
    EXPECT_TRUE(fs::exists(m_dir / "x_column.bin"));

    // A whole-table save leaves the bad names out with one report, and saves the rest.
    const Captured whole = capture([&] { files->table_save(table); });
    // The table holds four bad names, and they share a single report.
    EXPECT_EQ(whole.reports, 1) << whole.out;
    EXPECT_EQ(files->column_list(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(folderNames(m_dir.path()), (std::set<std::string>{"T", "x_column.bin"}));
}

// ---- faults that must not come back -------------------------------------------------------------

TEST_F(TableFileManagerTest, ColumnSaveAndReadSeeTheCurrentCells)
{
    auto files = manager();
    auto table = sampleTable(3);
    const auto a = static_cast<size_t>(table->column_index("a", DataType::Int32));
    ASSERT_TRUE(files->column_save(table, "a", true));
    // The second save goes through the same manager and the same table. A kept copy of the column
    // from the first save would write the old value 2 instead of 77.
    table->putInt32(1, a, 77);
    ASSERT_TRUE(files->column_save(table, "a", true));

    auto fresh = Table::instance("Shot", 0);
    files->column_read(fresh, "a");
    EXPECT_EQ(fresh->getInt32(1, 0), 77);

    // A table whose array of the column is cached gets the read values through the getter too.
    auto cached = sampleTable(3);
    // This call is part of the setup, not just a check: it makes the table cache its array, with 2
    // in row 1, before the read replaces the cells. Without it the last line would not test a
    // cached array.
    EXPECT_EQ(cached->array_int32_get("a")->get(1), 2);
    files->column_read(cached, "a");
    EXPECT_EQ(cached->array_int32_get("a")->get(1), 77);
}

TEST_F(TableFileManagerTest, ManagersOnOneFolderKeepEachOthersEntries)
{
    // Both managers are made before either saves, so neither starts out knowing the other's
    // column. The second save has to take in the entry for X that is already on disk, or it would
    // be lost.
    auto first = manager();
    auto second = manager();
    auto table = Table::instance("Shot", 2);
    table->column_clearint("X", 1);
    table->column_cleardouble("Y", 2.0);
    ASSERT_TRUE(first->column_save(table, "X", true));
    ASSERT_TRUE(second->column_save(table, "Y", true));
    EXPECT_EQ(manager()->column_list(), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(readFile(folder() / "columns.csv"), "Name,Type\nX,1\nY,6\n");

    // Processes saving at the same time: every entry survives.
    constexpr int kProcesses = 4;
    constexpr int kColumns = 8;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child makes its own manager after the fork, so what the processes share is the
            // folder and not an object.
            auto own = TableFileManager::instance(folder().string(), "Shot");
            auto t = Table::instance("Shot", 4);
            bool ok = true;
            for (int k = 0; k < kColumns; ++k) {
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(k);
                t->column_clearint(name, k);
                // The save stands before the && so that it runs even after an earlier one failed;
                // the other way round, the first failure would skip the remaining columns.
                ok = own->column_save(t, name, true) && ok;
            }
            // _exit ends the child here without destructors, exit handlers or a flush of output
            // buffers inherited from the parent. Code 3 tells the parent that a save failed.
            _exit(ok ? 0 : 3);
        }
        children.push_back(pid);
    }
    // The catalogue may be read only once all the children have ended.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto list = manager()->column_list();
    // The two columns from above plus 4 * 8 make 34. The count is taken on the list and not on the
    // set, so a name listed twice shows as well as a lost one.
    EXPECT_EQ(list.size(), 2u + kProcesses * kColumns);
    // The order of entries from different processes is not fixed, so the names are looked up
    // instead of compared as a list.
    const std::set<std::string> listed(list.begin(), list.end());
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kColumns; ++k)
            EXPECT_TRUE(listed.count("p" + std::to_string(p) + "_" + std::to_string(k)));
    // No temporary file is left behind: the one hidden file is the folder's lock file.
    for (const auto& name : folderNames(folder()))
        EXPECT_TRUE(name[0] != '.' || name == FolderLock::FileName) << name;
}

TEST_F(TableFileManagerTest, DamagedColumnFilesAreReportedNotFatal)
{
    auto files = manager();
    files->table_save(sampleTable(3));
    // Three Double rows make 8 + 24 + 28 = 60 bytes. Keeping 20 cuts into the second value;
    // keeping 32 leaves all the values but no base block.
    const Bytes whole = readBytes(folder() / "d_column.bin");

    // Values cut short, then the base block missing: one report, the table untouched.
    for (size_t keep : {size_t{20}, whole.size() - 28}) {
        SCOPED_TRACE(keep);
        writeBytes(folder() / "d_column.bin", Bytes(whole.begin(), whole.begin() + static_cast<long>(keep)));
        // Two rows against the three in the file: a read that set the row count before finding the
        // damage would leave three.
        auto into = Table::instance("Shot", 2);
        const Captured c = capture([&] { files->column_read(into, "d"); });
        EXPECT_EQ(c.reports, 1) << c.out;
        EXPECT_TRUE(c.has("damaged column file " + (folder() / "d_column.bin").string())) << c.out;
        EXPECT_EQ(into->row_count(), 2u);
        EXPECT_FALSE(into->column_exists("d"));
    }

    // A missing column file reads nothing and says nothing.
    fs::remove(folder() / "c_column.bin");
    auto into = Table::instance("Shot", 0);
    const Captured c = capture([&] { files->column_read(into, "c"); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(into->column_count(), 0u);
    // The list comes from the catalogue, so "c" stays listed although its file is gone.
    EXPECT_EQ(files->column_list().size(), 4u);
}

TEST_F(TableFileManagerTest, ForeignColumnRecordLeavesTheTableAlone)
{
    auto files = manager();
    files->table_save(sampleTable(3));
    // An Int32 record where the catalogue expects a Double one.
    fs::copy_file(folder() / "a_column.bin", folder() / "d_column.bin", fs::copy_options::overwrite_existing);

    // On an empty table the failed read must not leave a new column or new rows behind.
    auto empty = Table::instance("Shot", 0);
    const Captured c = capture([&] { files->column_read(empty, "d"); });
    EXPECT_EQ(c.reports, 1) << c.out;
    EXPECT_EQ(empty->row_count(), 0u);
    EXPECT_FALSE(empty->column_exists("d"));

    // A table that already has the column must keep its own cells and its two rows, although the
    // record on disk has three.
    auto filled = Table::instance("Shot", 2);
    filled->column_cleardouble("d", 7.5);
    const Captured again = capture([&] { files->column_read(filled, "d"); });
    EXPECT_EQ(again.reports, 1) << again.out;
    EXPECT_EQ(filled->row_count(), 2u);
    EXPECT_EQ(filled->getDouble(0, 0), 7.5);
    EXPECT_EQ(filled->getDouble(1, 0), 7.5);
}

TEST_F(TableFileManagerTest, DiagnosedColumnsPrintTheirRange)
{
    auto station = Table::instance("Station", 3);
    station->column_cleardouble("AANS_Residual", 1.5);
    // The cells are now 1.5, 1.5 and -0.5, which gives the min -0.5 and max 1.5 expected below.
    station->putDouble(2, 0, -0.5);
    auto files = manager();
    const Captured saved = capture([&] { files->column_save(station, "AANS_Residual", true); });
    EXPECT_NE(saved.out.find("Table::range_print"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("TableFileManager::column_save   name AANS_Residual file "
                             + (folder() / "AANS_Residual_column.bin").string() + " min -0.5 max 1.5\n"),
              std::string::npos)
        << saved.out;

    // The read has to print the range as well as the save. The two cells are equal, so min and max
    // are both 1200, printed without decimals.
    auto shot = Table::instance("Shot", 2);
    shot->column_cleardouble("Velocity_0", 1200.0);
    files->column_save(shot, "Velocity_0", true);
    auto into = Table::instance("Shot", 0);
    const Captured read = capture([&] { files->column_read(into, "Velocity_0"); });
    EXPECT_NE(read.out.find("TableFileManager::column_read   name Velocity_0 file "
                            + (folder() / "Velocity_0_column.bin").string() + " min 1200 max 1200\n"),
              std::string::npos)
        << read.out;
}

} // namespace
