/*
 * Pins what statements leave in a database when they succeed, fail, meet a lock or have no
 * connection, for the shared accessor that takes a path with a call and for the wrapper that holds
 * one database. Calls under test run inside capture, which yields their reports, messages and
 * printed text. The file is then checked from outside through pyQuery, integrity or fileBytes, so
 * a result does not rest on the accessor's own reading. Locks come from a LockingChild, which must
 * confirm waitLocked before the call. The accessor is one shared object, so state left on it
 * reaches later tests.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteWrapper.h"
#include "Capture.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

SqliteShared& db()
{
    return SqliteShared::singleton();
}

// Keeps just the digits of the attempt lines, in printed order and with repeats: "attempt:
// 4\nattempt: 5\n" gives {"4", "5"}. Repeats matter, because the lock test counts how many times
// the waiting starts over.
std::vector<std::string> attemptLines(const std::string& out)
{
    std::vector<std::string> lines;
    static const std::regex attempt("attempt: ([0-9]+)\n");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), attempt); it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1].str());
    return lines;
}

} // namespace

TEST(SqliteShared, RunUpdatesCommitsAllOrNothing)
{
    TempDir dir;
    const std::string path = (dir / "a.db").string();

    // An empty list still opens the database, and that alone creates the file; the bulk update
    // further down differs on this point.
    auto empty = capture([&] { EXPECT_TRUE(db().runUpdates(path, {}, false)); });
    EXPECT_EQ(empty.reports, 0);
    EXPECT_TRUE(std::filesystem::exists(path));

    ASSERT_TRUE(db().runUpdate(path, "CREATE TABLE t (a INTEGER)"));
    const std::string bad = "INSERT INTO nosuch VALUES (2)";
    // The first insert is valid and comes before the bad one, so a count of 0 shows that it was
    // rolled back and not merely left unrun.
    auto failing = capture([&] {
        EXPECT_FALSE(db().runUpdates(path, {"INSERT INTO t VALUES (1)", bad, "INSERT INTO t VALUES (3)"}, false));
    });
    EXPECT_EQ(failing.reports, 1);
    EXPECT_EQ(failing.fileMessages(),
              std::vector<std::string>{"Sqlite/sqliteshared: Failed to execute query " + bad + " error = no such table: nosuch"});
    EXPECT_EQ(pyQuery(path, "SELECT count(*) FROM t"), "0\n");
    EXPECT_EQ(integrity(path), "ok\n");
}

TEST(SqliteShared, BulkUpdatesWithNothingQueuedOpenNoFile)
{
    TempDir dir;
    const std::string path = (dir / "none.db").string();
    // The queue is a member of the shared object, so entries left by other code in this process
    // would otherwise be written here and create the file.
    db().m_bulkColumn.clear();
    EXPECT_TRUE(db().execute_bulk_updates(path, true));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The cases run in order on one object of their own, because the capacity carries over. Length 989
// still fits 1000, 990 makes it grow to 990 + 1000 = 1990, and the short texts after it leave it
// at 1990.
TEST(SqliteShared, ScratchTextGrowsPastItsMargin)
{
    SqliteShared own;
    struct Case {
        size_t length;
        uint64_t capacity;
    };
    for (const Case& c : {Case{989, 1000}, Case{990, 1990}, Case{10, 1990}, Case{0, 1990}}) {
        own.prepTempChar(std::string(c.length, 'x'));
        EXPECT_EQ(own.m_tempCharCapacity, c.capacity) << c.length;
        EXPECT_EQ(std::string(own.m_tempChar.get()), std::string(c.length, 'x')) << c.length;
    }
}

// Widths up to 1, zero and negative included, give a plain equality. Larger widths give a closed
// range of that many integers around 10: width 4 is 9 … 12, width 5 is 8 … 12. Both classes must
// produce the same text.
TEST(SqliteShared, BinSqlConditions)
{
    struct Case {
        int32_t width;
        const char* text;
    };
    SqliteWrapper memory(":memory:");
    for (const Case& c : {Case{1, "\"c\" = 10"}, Case{0, "\"c\" = 10"}, Case{-3, "\"c\" = 10"},
                          Case{4, "\"c\" >= 9 AND \"c\" <= 12"}, Case{5, "\"c\" >= 8 AND \"c\" <= 12"}}) {
        EXPECT_EQ(db().binSql("c", 10, c.width), c.text) << c.width;
        EXPECT_EQ(memory.binSql("c", 10, c.width), c.text) << c.width;
    }
}

TEST(SqliteShared, WriteLockHeldByAnotherProcess)
{
    TempDir dir;
    const std::string path = (dir / "locked.db").string();
    ASSERT_TRUE(db().runUpdate(path, "CREATE TABLE t (a INTEGER)"));
    const std::string before = fileBytes(path);
    LoweredLimits limits(2);
    {
        // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
        // update below is held up when it begins its own transaction.
        LockingChild child(path, "BEGIN IMMEDIATE");
        ASSERT_TRUE(child.waitLocked());
        auto c = capture([&] { EXPECT_FALSE(db().runUpdates(path, {"INSERT INTO t VALUES (1)"}, false)); });
        EXPECT_EQ(c.reports, 0);
        // Every wait prints its attempt lines 4 … 100.
        std::vector<std::string> expected;
        for (int n = 4; n <= 100; ++n)
            expected.push_back(std::to_string(n));
        // With the limit lowered to 2 the wait runs twice, so the numbers 4 … 100 are expected two
        // times over, 194 lines in total.
        std::vector<std::string> twice = expected;
        twice.insert(twice.end(), expected.begin(), expected.end());
        EXPECT_EQ(attemptLines(c.out), twice);
        EXPECT_EQ(fileBytes(path), before);
        ASSERT_TRUE(child.release());
    }
    EXPECT_TRUE(db().runUpdates(path, {"INSERT INTO t VALUES (1)"}, false));
    EXPECT_EQ(pyQuery(path, "SELECT a FROM t"), "1\n");
    EXPECT_EQ(integrity(path), "ok\n");
}

TEST(SqliteShared, CommitUnderAReaderKeepsNothing)
{
    TempDir dir;
    const std::string path = (dir / "read.db").string();
    auto table = Table::instance("Shot");
    const size_t c = static_cast<size_t>(table->column_index("ShotID", DataType::Int32));
    table->putInt32(static_cast<size_t>(table->row_add()), c, 1);
    db().createTable(path, table, true);
    // The same row now holds 2, so an append that got through would show up as a second line next
    // to the 1 stored above.
    table->putInt32(0, c, 2);
    {
        // A plain BEGIN takes no lock; the SELECT after it takes the read lock that the open
        // transaction keeps. A writer can then start and insert, but cannot commit while that lock
        // is held.
        LockingChild child(path, "BEGIN;SELECT count(*) FROM Shot");
        ASSERT_TRUE(child.waitLocked());
        auto out = capture([&] { db().appendTable(path, table, true); });
        EXPECT_EQ(out.reports, 1);
        ASSERT_EQ(out.messages().size(), 1u);
        EXPECT_EQ(out.messages()[0].rfind("Failed to execute query error = ", 0), 0u) << out.messages()[0];
        ASSERT_TRUE(child.release());
    }
    EXPECT_EQ(pyQuery(path, "SELECT ShotID FROM Shot"), "1\n");
    EXPECT_EQ(integrity(path), "ok\n");
}

TEST(SqliteShared, OutsideSqlStaysInItsFile)
{
    TempDir dir;
    const std::string path = (dir / "main.db").string();
    const std::string x = (dir / "x.db").string();
    const std::string y = (dir / "y.db").string();
    ASSERT_TRUE(db().runUpdate(path, "CREATE TABLE t (a INTEGER)"));
    SqliteWrapper wrapper(path);
    // The second statement builds its file name with || while it runs, so a check that looks for
    // the finished name in the text would miss it. The third would write a copy to a new file.
    const std::vector<std::string> refused = {
        "ATTACH DATABASE '" + x + "' AS x",
        "ATTACH DATABASE '" + (dir / "x").string() + "' || '.db' AS x",
        "VACUUM INTO '" + y + "'",
    };
    for (const auto& sql : refused) {
        EXPECT_EQ(db().extractData(path, "r", sql)->row_count(), 0u) << sql;
        EXPECT_EQ(wrapper.extractData("r", sql)->row_count(), 0u) << sql;
        EXPECT_FALSE(std::filesystem::exists(x)) << sql;
        EXPECT_FALSE(std::filesystem::exists(y)) << sql;
    }
    // A plain VACUUM stays within its own file and must still run without a report, so the refusal
    // must not cover the whole VACUUM command.
    auto vacuum = capture([&] {
        db().extractData(path, "r", "VACUUM");
        wrapper.extractData("r", "VACUUM");
    });
    EXPECT_EQ(vacuum.reports, 0);
}

TEST(SqliteShared, FileThatIsNotADatabase)
{
    TempDir dir;
    const std::string path = (dir / "text.db").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(100, 'q');
    }
    auto c = capture([&] { EXPECT_FALSE(db().runUpdates(path, {"CREATE TABLE t (a INTEGER)"}, false)); });
    EXPECT_EQ(c.reports, 1);
    ASSERT_EQ(c.messages().size(), 1u);
    // SQLite reads the header on first use and not on opening, so the error appears at the start
    // of the transaction, before the CREATE TABLE is reached.
    EXPECT_EQ(c.messages()[0].rfind("Failed to execute query BEGIN IMMEDIATE TRANSACTION error = ", 0), 0u);
    EXPECT_EQ(fileBytes(path), std::string(100, 'q'));
}

TEST(SqliteWrapper, MemoryDatabaseLivesWithItsObject)
{
    {
        SqliteWrapper memory(":memory:");
        ASSERT_TRUE(memory.runUpdate("CREATE TABLE t (a INTEGER)"));
        EXPECT_TRUE(memory.hasTable("t"));
        auto failed = capture([&] { EXPECT_FALSE(memory.runUpdate("INSERT INTO nosuch VALUES (1)")); });
        EXPECT_EQ(failed.reports, 1);
        EXPECT_TRUE(memory.runUpdate("INSERT INTO t VALUES (1)"));

        const std::vector<std::string> list = {"INSERT INTO t VALUES (2)", "INSERT INTO nosuch VALUES (1)",
                                               "INSERT INTO t VALUES (3)"};
        // With true the failing statement is passed over without a report, and 2 and 3 are kept.
        // With false the 4 is rolled back, so rows 1, 2 and 3 make the count of 3.
        auto goOn = capture([&] { EXPECT_TRUE(memory.runUpdates(list, true)); });
        EXPECT_EQ(goOn.reports, 0);
        auto stop = capture([&] { EXPECT_FALSE(memory.runUpdates({"INSERT INTO t VALUES (4)", list[1]}, false)); });
        EXPECT_EQ(stop.reports, 1);
        EXPECT_EQ(memory.rowCount("t"), 3);
    }
    // Another connection to :memory: gets a new empty database, so the table above is gone with
    // its object.
    SqliteWrapper fresh(":memory:");
    EXPECT_FALSE(fresh.hasTable("t"));
}

TEST(SqliteWrapper, WithoutAConnection)
{
    TempDir dir;
    // SQLite creates a missing file but not a missing directory, so opening fails.
    const std::string path = (dir / "missing" / "w.db").string();
    auto open = capture([&] { SqliteWrapper w(path); });
    EXPECT_EQ(open.reports, 1);
    ASSERT_EQ(open.messages().size(), 1u);
    EXPECT_EQ(open.messages()[0].rfind("Cannot open database: ", 0), 0u);

    SqliteWrapper w(path);
    auto c = capture([&] {
        EXPECT_FALSE(w.runUpdate("CREATE TABLE t (a)"));
        EXPECT_TRUE(w.tables().empty());
        EXPECT_TRUE(w.columns("t").empty());
        EXPECT_EQ(w.rowCount("t"), 0);
        EXPECT_EQ(w.extractData("r", "SELECT 1")->row_count(), 0u);
        w.saveBuffer(1, std::make_shared<Buffer>(10));
        EXPECT_EQ(w.prepareSpatialInterpolator("x", "y", "v", {"t"}, false)->m_count, 0);
    });
    // The order matches the seven calls above: six answer "bad db", and the interpolator at the
    // end has its own text.
    EXPECT_EQ(c.messages(), (std::vector<std::string>{"bad db", "bad db", "bad db", "bad db", "bad db", "bad db",
                                                      "Invalid db"}));
    EXPECT_FALSE(std::filesystem::exists(path));
}
