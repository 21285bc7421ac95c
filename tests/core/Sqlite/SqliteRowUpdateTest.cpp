#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteWrapper.h"
#include "Capture.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The three single-row updates of one access object, on the file at its path.
struct RowUpdates {
    std::function<bool(int64_t, double)> setDouble;
    std::function<bool(int64_t, int64_t)> setInt64;
    std::function<void(int32_t, const std::string&)> setText;
};

void checkRowUpdates(const std::string& path, const RowUpdates& updates)
{
    // Only the row whose key (table name plus "ID") matches changes, values keep their type.
    EXPECT_TRUE(updates.setDouble(2, 0.125));
    EXPECT_TRUE(updates.setInt64(3, 5000000000LL));
    // The text column is added on first use and keyed by the plain ID column.
    updates.setText(1, "it's");
    EXPECT_EQ(pyQuery(path, "SELECT ShotID, V, N, Note FROM Shot ORDER BY ShotID"),
              "1|0.0|0|it's\n2|0.125|0|NULL\n3|0.0|5000000000|NULL\n");
    EXPECT_EQ(integrity(path), "ok\n");
}

const char* const kFixture = "CREATE TABLE Shot (ShotID INTEGER PRIMARY KEY, ID INTEGER, V REAL, N INTEGER);"
                             "INSERT INTO Shot VALUES (1, 1, 0, 0), (2, 2, 0, 0), (3, 3, 0, 0);";

} // namespace

TEST(SqliteRowUpdate, SharedSetsOneRowByItsKey)
{
    TempDir dir;
    const std::string path = (dir / "shared.db").string();
    pyExec(path, kFixture);
    SqliteShared& s = SqliteShared::singleton();
    checkRowUpdates(path, {[&](int64_t id, double v) { return s.update_double(path, "Shot", "V", id, v); },
                           [&](int64_t id, int64_t v) { return s.update_int64(path, "Shot", "N", id, v); },
                           [&](int32_t id, const std::string& t) { s.updateTextColumn(path, "Shot", "Note", t, id); }});
    // A bad name is refused and reported; nothing changes.
    auto bad = capture([&] { EXPECT_FALSE(s.update_int64(path, "Shot", "", 1, 1)); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_EQ(pyQuery(path, "SELECT V FROM Shot WHERE ShotID = 1"), "0.0\n");
}

TEST(SqliteRowUpdate, WrapperSetsOneRowByItsKey)
{
    TempDir dir;
    const std::string path = (dir / "wrapper.db").string();
    pyExec(path, kFixture);
    SqliteWrapper w(path);
    checkRowUpdates(path, {[&](int64_t id, double v) { return w.update_double("Shot", "V", id, v); },
                           [&](int64_t id, int64_t v) { return w.update_int64("Shot", "N", id, v); },
                           [&](int32_t id, const std::string& t) { w.updateTextColumn("Shot", "Note", t, id); }});
    auto bad = capture([&] { EXPECT_FALSE(w.update_double("", "V", 1, 1)); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_EQ(pyQuery(path, "SELECT V FROM Shot WHERE ShotID = 1"), "0.0\n");
}
