/*
 * Runs the schema calls of the SQLite access layer on real database files and checks the outcome
 * with a second reader, Python's sqlite3 module. Apart from the missing-file test, which calls
 * SqliteShared directly, the tests take pairs of path and adapter from bothAccesses, so one set of
 * expectations holds for both ways of access. Tables are set up with plain SQL or createTable
 * first, because the calls under test need something to change. Calls whose reports matter run
 * inside capture, whose count tells a silent no-op from a refusal.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "Capture.h"
#include "AccessAdapter.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

using Names = std::vector<std::string>;

TEST(SqliteSchema, ListsAndTests)
{
    TempDir dir;
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        ASSERT_TRUE(a->runUpdate("CREATE TABLE t (Zeta INTEGER, alpha INTEGER, Beta INTEGER)"));
        ASSERT_TRUE(a->runUpdate("CREATE TABLE u (Easting REAL)"));
        ASSERT_TRUE(a->runUpdate("CREATE TABLE v (easting REAL)"));
        // Names come back in byte order, capitals before small letters, and not in the order of
        // creation (Zeta, alpha, Beta).
        EXPECT_EQ(a->columns("t"), (Names{"Beta", "Zeta", "alpha"}));
        // hasColumn ignores case, as SQLite does, but columns_intersection compares exact
        // spelling: "Easting" and "easting" do not meet below.
        EXPECT_TRUE(a->hasColumn("u", "easting"));
        EXPECT_FALSE(a->hasColumn("u", "northing"));
        EXPECT_TRUE(a->columns_intersection("u", "v").empty());
        EXPECT_EQ(a->columns_intersection("t", "t"), (Names{"Beta", "Zeta", "alpha"}));
    }
}

TEST(SqliteSchema, Changes)
{
    TempDir dir;
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        ASSERT_TRUE(a->runUpdate("CREATE TABLE t (k INTEGER)"));
        ASSERT_TRUE(a->runUpdate("INSERT INTO t VALUES (1)"));
        // "r" is the same column as "R" to SQLite, so the third addColumn must do nothing although
        // its type differs. Dropping an index that does not exist must be just as quiet.
        auto quiet = capture([&] {
            a->addColumn("t", "R", DataType::Float64);
            a->addColumn("t", "Txt", DataType::Text);
            a->addColumn("t", "r", DataType::Int32);
            a->dropIndex("t", "nothing");
        });
        EXPECT_EQ(quiet.reports, 0);
        // The row is older than the columns, so it shows their defaults: -999999.0 for Float64,
        // NULL for Text.
        EXPECT_EQ(pyQuery(path, "SELECT R, typeof(R), Txt FROM t"), "-999999.0|real|NULL\n");
        // The default passed in becomes part of the stored schema text, printed with six decimals.
        a->confirmColumn_Float64("t", "Pick", -9999);
        EXPECT_NE(pyQuery(path, "SELECT sql FROM sqlite_master WHERE name = 't'").find("REAL DEFAULT -9999.000000"),
                  std::string::npos);
        a->createIndex("t", "k");
        // A second index on the same column is refused with one report, and the first one stays.
        auto twice = capture([&] { a->createIndex("t", "k"); });
        EXPECT_EQ(twice.reports, 1);
        EXPECT_EQ(pyQuery(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), "1\n");
        EXPECT_EQ(integrity(path), "ok\n");
    }
}

TEST(SqliteSchema, Counts)
{
    TempDir dir;
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        ASSERT_TRUE(a->runUpdate("CREATE TABLE e (v INTEGER)"));
        ASSERT_TRUE(a->runUpdate("CREATE TABLE n (v INTEGER)"));
        ASSERT_TRUE(a->runUpdate("INSERT INTO n VALUES (-5); INSERT INTO n VALUES (-2)"));
        auto empty = capture([&] { EXPECT_EQ(a->rowCount("e"), 0); });
        // A count of 0 is a valid answer and must not be logged as a failed query.
        EXPECT_EQ(empty.linesStartingWith(std::string(a->name()) + "::rowCount FAIL"), 0);
        EXPECT_EQ(a->rowCount("n"), 2);
        // The stored maximum is -2, yet 0 comes back: a negative maximum is raised to 0.
        EXPECT_EQ(a->getColumnMax("n", "v"), 0);
        // A missing column and a table without rows both answer 1, so a 1 does not prove that a 1
        // is stored.
        EXPECT_EQ(a->getColumnMax("n", "w"), 1);
        EXPECT_EQ(a->getColumnMax("e", "v"), 1);
    }
}

TEST(SqliteSchema, MissingOrEmptyFileGivesEmptyAnswersAndNoFile)
{
    TempDir dir;
    auto& s = SqliteShared::singleton();
    const std::string missing = (dir / "missing.db").string();
    const std::string empty = (dir / "empty.db").string();
    { std::ofstream touch(empty); }
    for (const auto& path : {missing, empty}) {
        SCOPED_TRACE(path);
        // The writing calls are in here too: with no table to change they must neither report nor
        // write.
        auto c = capture([&] {
            EXPECT_TRUE(s.tables(path).empty());
            EXPECT_FALSE(s.hasTable(path, "t"));
            EXPECT_TRUE(s.columns(path, "t").empty());
            EXPECT_FALSE(s.hasColumn(path, "t", "c"));
            s.addColumn(path, "t", "c", DataType::Float64);
            s.confirmColumn_Int(path, "t", "c", 0);
            s.confirmColumn_Float64(path, "t", "c", 0);
            s.confirmStandardGeometryColumns(path);
            EXPECT_EQ(s.rowCount(path, "t"), 0);
            EXPECT_EQ(s.getColumnMax(path, "t", "c"), 1);
        });
        EXPECT_EQ(c.reports, 0);
    }
    // SQLite by default creates a missing file when it opens one, so this shows that the calls
    // stopped before that.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
}

TEST(SqliteSchema, NamesWithQuotesAndBlanksComeBackUnchanged)
{
    TempDir dir;
    const std::string tableName = "Sh\"ot x";
    const std::string columnName = "a\"b";
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        auto table = Table::instance(tableName);
        const size_t k = static_cast<size_t>(table->column_index("Key", DataType::Int64));
        const size_t v = static_cast<size_t>(table->column_index(columnName, DataType::Float64));
        for (int i = 0; i < 3; ++i) {
            const size_t r = static_cast<size_t>(table->row_add());
            table->putInt64(r, k, i);
            table->putDouble(r, v, i * 1.5);
        }
        auto c = capture([&] {
            a->createTable(table, true);
            EXPECT_EQ(a->columns(tableName), (Names{"Key", columnName}));
            a->addColumn(tableName, "x\"y", DataType::Float64);
            a->createIndex(tableName, columnName);
            // The table in memory changes after createTable, where row 1 held 1.5, so 42.5 can
            // reach the file only through updateColumn, matched on Key 1.
            table->putDouble(1, v, 42.5);
            a->updateColumn(table, tableName, columnName, "Key");
        });
        EXPECT_EQ(c.reports, 0) << c.out;
        // Inside single quotes the double quote stands as it is; as an identifier, in the SELECT
        // below, it has to be doubled.
        EXPECT_EQ(pyQuery(path, "SELECT name FROM pragma_table_info('Sh\"ot x')"), "Key\na\"b\nx\"y\n");
        auto back = a->extractData("r", "SELECT \"a\"\"b\" FROM \"Sh\"\"ot x\" ORDER BY Key");
        ASSERT_EQ(back->row_count(), 3u);
        EXPECT_EQ(back->column_name(0), columnName);
        EXPECT_DOUBLE_EQ(back->getDouble(1, 0), 42.5);
        EXPECT_EQ(integrity(path), "ok\n");
    }
}

TEST(SqliteSchema, EmptyNamesAndNamesWithNulAreRefused)
{
    TempDir dir;
    // The length argument carries the string past the NUL; built from the pointer alone it would
    // end after "a".
    const std::string withNul = std::string("a\0\" INTEGER); DROP TABLE t; --", 29);
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        ASSERT_TRUE(a->runUpdate("CREATE TABLE t (k INTEGER)"));
        auto table = Table::instance("n");
        table->column_index(withNul, DataType::Int64);
        table->row_add();
        auto empty = Table::instance("");
        empty->column_index("x", DataType::Int64);
        // Four calls, four bad names: a column with a NUL, an empty table name, an empty index
        // column and a NUL in a column to confirm. One message is expected from each.
        auto c = capture([&] {
            a->createTable(table, true);
            a->createTable(empty, true);
            a->createIndex("t", "");
            a->confirmColumn_Float64("t", withNul, 0);
        });
        EXPECT_EQ(c.messages(), std::vector<std::string>(4, "Bad SQL name: empty or holding a NUL byte"));
        // Just "t" is left, so no refused call made a table or an index, and the text behind the
        // NUL was not run.
        EXPECT_EQ(pyQuery(path, "SELECT group_concat(name) FROM sqlite_master"), "t\n");
        EXPECT_EQ(a->columns("t"), Names{"k"});
    }
}
