/*
 * Follows table data into SQLite and back: rows are built in memory, written by creating,
 * appending or updating, and then read through Python, so that an error in the code's own reading
 * cannot hide one in its writing. shotTable supplies the rows for the create and append tests.
 * Tests that loop over bothAccesses demand the same file content from both ways of access, while
 * the extraction tests pin down where SqliteShared and SqliteWrapper choose different column
 * types. SqliteShared is given the path on each call, whereas a SqliteWrapper is tied to one
 * database when it is built.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteWrapper.h"
#include "Capture.h"
#include "AccessAdapter.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Shot: ShotID Int32, Easting Double, Remark Text, one row per (id, remark).
std::shared_ptr<Table> shotTable(const std::vector<std::pair<int, std::string>>& rows)
{
    auto table = Table::instance("Shot");
    // column_index adds a column that is not there yet, so the order of these three calls is the
    // column order of the created SQL table.
    const size_t id = static_cast<size_t>(table->column_index("ShotID", DataType::Int32));
    const size_t e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const size_t t = static_cast<size_t>(table->column_index("Remark", DataType::Text));
    for (const auto& [shot, remark] : rows) {
        const size_t r = static_cast<size_t>(table->row_add());
        table->putInt32(r, id, shot);
        // Easting follows from the ID, so a row can be checked by its number: shot 3 gives 30.75.
        // Such quarters are exact in binary and print without rounding noise.
        table->putDouble(r, e, shot * 10.25);
        table->putString(r, t, remark);
    }
    return table;
}

} // namespace

TEST(SqliteTables, CreateAndAppend)
{
    TempDir dir;
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        // The remarks hold quotes and SQL text that must arrive as plain data, and an empty text
        // that must stay empty: Python would print "NULL" for it if it were lost.
        auto first = capture([&] { a->createTable(shotTable({{1, "'); DROP TABLE Shot;--"}, {2, "O'Brien"}, {3, ""}}), true); });
        EXPECT_EQ(first.reports, 0);
        EXPECT_EQ(pyQuery(path, "SELECT name, type, pk FROM pragma_table_info('Shot')"),
                  "ShotID|INTEGER|1\nEasting|REAL|0\nRemark|TEXT|0\n");
        // ShotID is the primary key, so SQLite refuses a second row with the same ID; the
        // duplicate step below rests on that.
        EXPECT_EQ(pyQuery(path, "SELECT sql FROM sqlite_master WHERE name = 'Shot'"),
                  "CREATE TABLE \"Shot\" (\"ShotID\" INTEGER PRIMARY KEY ASC, \"Easting\" Real, \"Remark\" TEXT)\n");
        EXPECT_EQ(pyQuery(path, "SELECT ShotID, Easting, Remark FROM Shot ORDER BY ShotID"),
                  "1|10.25|'); DROP TABLE Shot;--\n2|20.5|O'Brien\n3|30.75|\n");

        // createTable on a table that already exists appends: shots 4 and 5 join 1 to 3.
        auto second = capture([&] { a->createTable(shotTable({{4, "d"}, {5, "e"}}), true); });
        EXPECT_EQ(second.reports, 0);
        // Shot 6 is new but shot 2 is taken. Neither row is in the file afterwards, so a batch is
        // stored whole or not at all.
        auto duplicate = capture([&] { a->createTable(shotTable({{6, "f"}, {2, "again"}}), true); });
        EXPECT_EQ(duplicate.reports, 1);
        EXPECT_EQ(pyQuery(path, "SELECT group_concat(ShotID) FROM Shot"), "1,2,3,4,5\n");
        EXPECT_EQ(integrity(path), "ok\n");
    }
}

TEST(SqliteTables, KilledRowsAndNewColumns)
{
    TempDir dir;
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        auto table = shotTable({{1, "a"}, {2, "b"}, {3, "c"}});
        // The column is added after the rows, and only the row with index 1 is marked. createTable
        // then leaves out shot 2 and writes 1 and 3.
        const size_t k = static_cast<size_t>(table->column_index("Killed", DataType::Int32));
        table->putInt32(1, k, 1);
        a->createTable(table, false);
        EXPECT_EQ(pyQuery(path, "SELECT group_concat(ShotID) FROM Shot"), "1,3\n");

        // Depth and Note are unknown to the table in the file, so appendTable has to add them
        // before it can insert. The older rows get the defaults, -999999.0 and NULL.
        auto more = shotTable({{7, "g"}});
        more->putDouble(0, static_cast<size_t>(more->column_index("Depth", DataType::Float64)), 2.5);
        more->putString(0, static_cast<size_t>(more->column_index("Note", DataType::Text)), "n");
        a->appendTable(more, true);
        EXPECT_EQ(pyQuery(path, "SELECT ShotID, Depth, Note FROM Shot ORDER BY ShotID"),
                  "1|-999999.0|NULL\n3|-999999.0|NULL\n7|2.5|n\n");
        EXPECT_EQ(integrity(path), "ok\n");
    }
}

TEST(SqliteTables, ExtractDataTypesDifferByClass)
{
    TempDir dir;
    const std::string path = (dir / "x.db").string();
    // Column v is declared without a type, so SQLite keeps the NULL and the texts as they were
    // given and does not convert them.
    pyExec(path, "CREATE TABLE m (k INTEGER, v); INSERT INTO m VALUES (1, NULL); INSERT INTO m VALUES (2, '12abc');"
                 "INSERT INTO m VALUES (3, 'xyz'); CREATE TABLE big (v INTEGER); INSERT INTO big VALUES (3000000000);");

    // SqliteShared reads this column as Int64 whatever its cells hold. A text gives its leading
    // digits, so '12abc' becomes 12, and 'xyz' and NULL become 0.
    auto shared = SqliteShared::singleton().extractData(path, "m", "SELECT v FROM m ORDER BY k");
    ASSERT_EQ(shared->row_count(), 3u);
    EXPECT_EQ(shared->column_datatype(size_t(0)), DataType::Int64);
    EXPECT_EQ(shared->getInt64(0, 0), 0);
    EXPECT_EQ(shared->getInt64(1, 0), 12);
    EXPECT_EQ(shared->getInt64(2, 0), 0);

    SqliteWrapper w(path);
    // SqliteWrapper takes the type from the first value that is not NULL, here '12abc', so the
    // column is Text. Row 0 had no value by then and shows "0".
    auto wrapped = w.extractData("m", "SELECT v FROM m ORDER BY k");
    ASSERT_EQ(wrapped->row_count(), 3u);
    ASSERT_EQ(wrapped->column_count(), 1u);
    EXPECT_EQ(wrapped->column_datatype(size_t(0)), DataType::Text);
    EXPECT_EQ(wrapped->getString(0, 0), "0");
    EXPECT_EQ(wrapped->getString(1, 0), "12abc");
    EXPECT_EQ(wrapped->getString(2, 0), "xyz");

    // 3000000000 is above the largest 32-bit integer, 2147483647, so it shows which class keeps 64
    // bits.
    auto big = SqliteShared::singleton().extractData(path, "big", "SELECT v FROM big");
    EXPECT_EQ(big->column_datatype(size_t(0)), DataType::Int64);
    EXPECT_EQ(big->getInt64(0, 0), 3000000000LL);
    // The wrapper makes an Int32 column for integers, and the value wraps: 3000000000 - 4294967296
    // = -1294967296.
    auto bigWrapped = w.extractData("big", "SELECT v FROM big");
    EXPECT_EQ(bigWrapped->column_datatype(size_t(0)), DataType::Int32);
    EXPECT_EQ(bigWrapped->getInt32(0, 0), -1294967296);

    // A result without rows gives a table with the asked name and no columns. "SELECT 1" would
    // return a row from a real database, so the third case is empty because the file is missing.
    for (auto none : {SqliteShared::singleton().extractData(path, "Empty", "SELECT v FROM m WHERE k > 5"),
                      w.extractData("Empty", "SELECT v FROM m WHERE k > 5"),
                      SqliteShared::singleton().extractData((dir / "no.db").string(), "Empty", "SELECT 1")}) {
        EXPECT_EQ(none->name(), "Empty");
        EXPECT_EQ(none->row_count(), 0u);
        EXPECT_EQ(none->column_count(), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "no.db"));
}

// A result column's table column is made at its first value, in the order values arrive, and
// a name given twice (in any case) fills one column.
TEST(SqliteTables, ExtractDataMakesColumnsAtTheirFirstValue)
{
    TempDir dir;
    const std::string path = (dir / "c.db").string();
    // In the first row a is NULL and b is 4, so b gets its column first although the query names a
    // first.
    pyExec(path, "CREATE TABLE t (k INTEGER, a, b); INSERT INTO t VALUES (1, NULL, 4); INSERT INTO t VALUES (2, 2.5, 5);"
                 "INSERT INTO t VALUES (3, NULL, NULL);");
    SqliteWrapper w(path);
    auto t = w.extractData("t", "SELECT a, b FROM t ORDER BY k");
    // The third row holds nothing but NULLs and still counts as a row.
    ASSERT_EQ(t->row_count(), 3u);
    ASSERT_EQ(t->column_count(), 2u);
    EXPECT_EQ(t->column_name(0), "b");
    EXPECT_EQ(t->column_datatype(size_t(0)), DataType::Int32);
    EXPECT_EQ(t->column_name(1), "a");
    EXPECT_EQ(t->column_datatype(size_t(1)), DataType::Float64);
    EXPECT_EQ(t->getInt32(0, 0), 4);
    EXPECT_EQ(t->getInt32(1, 0), 5);
    // Column a was made at row 1, so row 0, which had no value for it, reads as zero.
    EXPECT_EQ(t->getDouble(0, 1), 0.0);
    EXPECT_EQ(t->getDouble(1, 1), 2.5);

    auto twice = w.extractData("t", "SELECT k AS x, b AS X FROM t ORDER BY k");
    ASSERT_EQ(twice->column_count(), 1u);
    // Each row's later value of the shared name stands: b where there is one, else k.
    EXPECT_EQ(twice->getInt32(0, 0), 4);
    EXPECT_EQ(twice->getInt32(1, 0), 5);
    EXPECT_EQ(twice->getInt32(2, 0), 3);
}

TEST(SqliteTables, UpdateColumnKeepsDigitsAndOtherRows)
{
    TempDir dir;
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        ASSERT_TRUE(a->runUpdate("CREATE TABLE Station (StationID INTEGER, Old REAL)"));
        ASSERT_TRUE(a->runUpdate("INSERT INTO Station VALUES (1, 5.5); INSERT INTO Station VALUES (2, 6.5);"
                                 "INSERT INTO Station VALUES (3, 7.5)"));
        // One row for station 2 only: stations 1 and 3 must keep their old values.
        auto values = Table::instance("v");
        const size_t id = static_cast<size_t>(values->column_index("StationID", DataType::Int64));
        const size_t old = static_cast<size_t>(values->column_index("Old", DataType::Float64));
        const size_t fresh = static_cast<size_t>(values->column_index("Fresh", DataType::Float64));
        const size_t r = static_cast<size_t>(values->row_add());
        values->putInt64(r, id, 2);
        // Ten significant digits: a value passed on as text with the usual six would come back as
        // 1234570.
        values->putDouble(r, old, 1234567.891);
        values->putDouble(r, fresh, 0.125);
        a->updateColumn(values, "Station", "Old", "StationID");
        // Station has no column Fresh, so this call adds it first; stations 1 and 3 then show the
        // default, -999999.0.
        a->updateColumn(values, "Station", "Fresh", "StationID");
        EXPECT_EQ(pyQuery(path, "SELECT StationID, Old, Fresh FROM Station ORDER BY StationID"),
                  "1|5.5|-999999.0\n2|1234567.891|0.125\n3|7.5|-999999.0\n");
        EXPECT_EQ(integrity(path), "ok\n");
    }
}

TEST(SqliteTables, BasicTraceTable)
{
    TempDir dir;
    const std::string path = (dir / "basic.db").string();
    auto rows = Table::instance("Trace");
    // The first pass creates the three columns and later passes find them again. Counter starts
    // above the 32-bit range, so a narrowed column would show.
    for (int i = 0; i < 3; ++i) {
        const size_t r = static_cast<size_t>(rows->row_add());
        rows->putInt32(r, static_cast<size_t>(rows->column_index("ShotID", DataType::Int32)), 10 + i);
        rows->putInt32(r, static_cast<size_t>(rows->column_index("StationID", DataType::Int32)), 20 + i);
        rows->putInt64(r, static_cast<size_t>(rows->column_index("Counter", DataType::Int64)), 5000000000LL + i);
    }
    // The table has to exist before rows are appended, both here and in the wrapper below.
    SqliteShared::singleton().createTable_Basic(path);
    SqliteShared::singleton().appendTable_Basic(path, rows);
    EXPECT_EQ(pyQuery(path, "SELECT * FROM Trace"), "10|20|5000000000\n11|21|5000000001\n12|22|5000000002\n");
    EXPECT_EQ(integrity(path), "ok\n");
    // An in-memory database lives as long as its connection, so creating, appending and counting
    // must go through the same wrapper.
    SqliteWrapper w(":memory:");
    w.createTable_Basic();
    w.appendTable_Basic(rows);
    EXPECT_EQ(w.rowCount("Trace"), 3);
}

TEST(SqliteTables, TimingExerciseWritesItsBlocks)
{
    TempDir dir;
    const std::string path = (dir / "large.db").string();
    auto c = capture([&] { SqliteShared::singleton().test_large(path, 50, 3, true); });
    EXPECT_EQ(c.reports, 0);
    // 3 · 50 = 150 rows, and a highest TraceID of 149 fits numbering that starts at 0 and runs on
    // across the blocks.
    EXPECT_EQ(pyQuery(path, "SELECT count(*), min(ShotID), max(ShotID), max(TraceID), min(Pick_User) FROM Trace"),
              "150|0|4|149|-9999.0\n");
    EXPECT_EQ(pyQuery(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), "3\n");
    EXPECT_EQ(integrity(path), "ok\n");
}
