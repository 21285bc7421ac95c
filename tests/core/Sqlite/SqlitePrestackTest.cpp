#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/Database_Prestack.h"
#include "Sqlite/Dataset_PSDB.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/Sqlite_Prestack.h"
#include "Sqlite/Sqlite_Prestack_Manager.h"
#include "Capture.h"
#include "FileContents.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Trace rows with Counter 0 … 29 (shot 7 owns counters 0 … 9 at stations 100 … 109, shot 8 the
// rest), the Shot and Station tables, and the stored gather of shot 7.
void prestackFixture(const std::string& path, bool withStation = true)
{
    // Shot 7's LineNumber 5, PointNumber 300 and PointIndex 1 are repeated in the headers of the
    // gather stored below, so change them together. The pick column has a space in its name, which
    // makes the queries cope with a name that needs quoting.
    std::string sql = "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER, \"Pick User\" REAL);"
                      "CREATE TABLE Shot (ShotID INTEGER PRIMARY KEY, Easting REAL, LineNumber INTEGER,"
                      " PointNumber INTEGER, PointIndex INTEGER);"
                      "INSERT INTO Shot VALUES (7, 1000.5, 5, 300, 1); INSERT INTO Shot VALUES (8, 2000.5, 5, 301, 1);";
    // Everything in a row follows from c: c = 13 gives shot 8, station 103, Counter 13 and pick
    // 6.5. Each station thus occurs in three rows, once for shot 7 and twice for shot 8.
    for (int c = 0; c < 30; ++c)
        sql += "INSERT INTO Trace VALUES (" + std::to_string(c < 10 ? 7 : 8) + ", " + std::to_string(100 + c % 10) +
               ", " + std::to_string(c) + ", " + std::to_string(c * 0.5) + ");";
    // Without this table the view counts as not valid; a test can also leave it out to create a
    // Station table of its own.
    if (withStation) {
        sql += "CREATE TABLE Station (StationID INTEGER PRIMARY KEY, Elevation REAL);";
        for (int s = 100; s < 110; ++s)
            sql += "INSERT INTO Station VALUES (" + std::to_string(s) + ", " + std::to_string(s + 0.25) + ");";
    }
    pyExec(path, sql);

    auto gather = Gather::instance();
    gather->m_sampleCount = 20;
    auto& d = *gather->m_dictionary;
    for (int k = 0; k < 10; ++k) {
        auto t = gather->appendTrace();
        t->m_samples = Array_Float_1D::instance(20);
        // Sample 3 holds the trace's own number, so a reader can tell whether samples came back
        // with the right trace.
        t->m_samples->put(3, static_cast<float>(k));
        t->putHeader_Int64(d.index("Shot", "LineNumber", DataType::Int64), 5);
        t->putHeader_Int64(d.index("Shot", "PointNumber", DataType::Int64), 300);
        t->putHeader_Int64(d.index("Shot", "PointIndex", DataType::Int64), 1);
        t->putHeader_Int64(d.index("Trace", "ShotID", DataType::Int64), 7);
        t->putHeader_Int64(d.index("Trace", "StationID", DataType::Int64), 100 + k);
        t->putHeader_Int64(d.index("Station", "LineNumber", DataType::Int64), k);
    }
    SqliteShared::singleton().gather_table_append(path, gather);
}

// The Counter values in row order. A table without that column gives an empty list, which fails
// the comparison with an expected list instead of reading a bad column.
std::vector<int64_t> counters(const std::shared_ptr<Table>& table)
{
    std::vector<int64_t> list;
    const int32_t c = table->column_indexIfValid("Counter", -9999);
    for (uint64_t r = 0; c != -9999 && r < table->row_count(); ++r)
        list.push_back(table->getInt64(r, static_cast<size_t>(c)));
    return list;
}

// Both ends are inclusive, and last need not be hit: range(0, 29, 3) would end at 27. The step
// must be positive, or the loop would not end.
std::vector<int64_t> range(int64_t first, int64_t last, int64_t step)
{
    std::vector<int64_t> list;
    for (int64_t v = first; v <= last; v += step)
        list.push_back(v);
    return list;
}

} // namespace

TEST(SqlitePrestack, TraceTableQueries)
{
    TempDir dir;
    const std::string path = (dir / "p.db").string();
    prestackFixture(path);
    Sqlite_Prestack view(path);
    ASSERT_TRUE(view.m_valid);
    EXPECT_EQ(view.m_trace_count, 30);
    EXPECT_EQ(view.m_shotIDMin, 7);
    EXPECT_EQ(view.m_shotIDMax, 8);
    EXPECT_EQ(view.m_stationIDMin, 100);
    EXPECT_EQ(view.m_stationIDMax, 109);

    struct Case {
        std::shared_ptr<Table> table;
        std::vector<int64_t> counters;
    };
    // The number before the bounds is a step through the rows; 0 and 1 both give all of them.
    // Bounds apply to Counter and include both ends: step 2 from 10 to 20 gives 10, 12, 14, 16,
    // 18, 20, while step 4 from 0 to 9 stops at 8.
    const std::vector<Case> cases = {
        {view.trace_table(0), range(0, 29, 1)},
        {view.trace_table(1), range(0, 29, 1)},
        {view.trace_table(3), range(0, 27, 3)},
        {view.trace_table(2, 10, 20), range(10, 20, 2)},
        {view.trace_table(1, 10, 20), range(10, 20, 1)},
        {view.trace_table({}, 3), range(0, 27, 3)},
        {view.trace_table({}, 2, 10, 20), range(10, 20, 2)},
        {view.trace_table({"Pick User", "Counter"}, 4, 0, 9), {0, 4, 8}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].table->name(), "Trace") << i;
        EXPECT_EQ(counters(cases[i].table), cases[i].counters) << i;
    }
    // An empty column list means all columns, the same as the form that takes no list.
    EXPECT_EQ(view.trace_table({}, 3)->column_names(), view.trace_table(3)->column_names());
    // The chosen columns come in the order asked for, not the table's, where Counter stands before
    // the pick. Row 3 has Counter 3 and so pick 1.5.
    auto chosen = view.trace_table({"Pick User", "Counter"}, 1);
    ASSERT_EQ(chosen->column_count(), 2u);
    EXPECT_EQ(chosen->column_name(0), "Pick User");
    EXPECT_EQ(chosen->column_name(1), "Counter");
    EXPECT_DOUBLE_EQ(chosen->getDouble(3, 0), 1.5);

    // One unknown name spoils the whole request: the result is a table with no rows, not a null
    // pointer, and there is a single report.
    auto missing = capture([&] { EXPECT_EQ(view.trace_table({"Nope", "Counter"}, 1)->row_count(), 0u); });
    EXPECT_EQ(missing.reports, 1);
    // The names come back sorted, not in the order of the CREATE TABLE, and are those of Trace
    // although the argument names no table.
    EXPECT_EQ(view.trace_table_columns("ignored"),
              (std::vector<std::string>{"Counter", "Pick User", "ShotID", "StationID"}));
}

TEST(SqlitePrestack, ValidityAndManager)
{
    TempDir dir;
    const std::string path = (dir / "nostation.db").string();
    prestackFixture(path, false);
    Sqlite_Prestack_Manager manager;
    auto view = manager.get(path);
    EXPECT_FALSE(view->m_valid);
    EXPECT_EQ(view->m_trace_count, 0);
    // The limits keep their starting values, with the minimum above the maximum, so they describe
    // an empty range.
    EXPECT_EQ(view->m_shotIDMin, 10000000);
    EXPECT_EQ(view->m_shotIDMax, -10000000);
    EXPECT_EQ(view->m_stationIDMin, 10000000);
    EXPECT_EQ(view->m_stationIDMax, -10000000);
    // Gathers from a view that is not valid are empty but not null, even for shot 7, whose rows
    // and stored gather are in the file.
    EXPECT_EQ(view->gather_shot(7, true, true)->traceCount(), 0);
    EXPECT_EQ(view->gather_station(100, false, false)->traceCount(), 0);
    EXPECT_FALSE(manager.get(path)->m_valid); // tried again, still without "Station"
    EXPECT_EQ(manager.m_views.size(), 1u);

    // The table gets no rows: its presence is enough to make the view valid.
    pyExec(path, "CREATE TABLE Station (StationID INTEGER PRIMARY KEY, Elevation REAL);");
    auto valid = manager.get(path);
    EXPECT_TRUE(valid->m_valid);
    // Once valid, the same view object is handed out again.
    EXPECT_EQ(manager.get(path), valid);
}

TEST(SqlitePrestack, Gathers)
{
    TempDir dir;
    const std::string path = (dir / "g.db").string();
    prestackFixture(path);
    Sqlite_Prestack view(path);

    auto full = view.gather_shot(7, true, true);
    ASSERT_EQ(full->traceCount(), 10);
    auto& d = *full->m_dictionary;
    const int32_t easting = d.index_if_exists("Shot", "Easting");
    const int32_t elevation = d.index_if_exists("Station", "Elevation");
    const int32_t pick = d.index_if_exists("Trace", "Pick User");
    // The indices are used to read headers below, so a missing column, seen as a negative index,
    // has to end the test here.
    ASSERT_GE(easting, 0);
    ASSERT_GE(elevation, 0);
    ASSERT_GE(pick, 0);
    for (int k = 0; k < 10; ++k) {
        auto t = full->getTrace(k, false);
        EXPECT_DOUBLE_EQ(t->getHeader_Double(easting), 1000.5);
        EXPECT_DOUBLE_EQ(t->getHeader_Double(elevation), 100 + k + 0.25);
        EXPECT_DOUBLE_EQ(t->getHeader_Double(pick), k * 0.5);
        EXPECT_NEAR(t->m_samples->get(3), static_cast<float>(k), 0.001f);
    }

    // With the second argument false the geometry flag makes no difference to what is checked
    // here: Shot columns are not joined, but the station ID is present. Shot 8 has no stored
    // gather, yet its 20 rows give 20 traces in Counter order from 10, passing stations 100 to 109
    // twice.
    for (bool geometry : {true, false}) {
        auto headers = view.gather_shot(8, false, geometry);
        ASSERT_EQ(headers->traceCount(), 20);
        EXPECT_FALSE(headers->m_dictionary->exists("Shot", "Easting"));
        const int32_t counter = headers->m_dictionary->index_if_exists("Trace", "Counter");
        const int32_t station = headers->m_dictionary->index_if_exists("Station", "StationID");
        ASSERT_GE(counter, 0);
        ASSERT_GE(station, 0);
        for (int k = 0; k < 20; ++k) {
            EXPECT_EQ(headers->getTrace(k, false)->getHeader_Int64(counter), 10 + k);
            EXPECT_EQ(headers->getTrace(k, false)->getHeader_Int64(station), 100 + k % 10);
        }
    }
    // Station 103 is in the rows with Counter 3, 13 and 23.
    EXPECT_EQ(view.gather_station(103, false, false)->traceCount(), 3);
}

TEST(SqlitePrestack, PickColumnsAndBatchPicks)
{
    TempDir dir;
    const std::string path = (dir / "c.db").string();
    prestackFixture(path);
    Sqlite_Prestack view(path);
    view.trace_table_add_column("Pick_User", DataType::Float64, true, 0, -9999);
    const std::string once = fileBytes(path);
    view.trace_table_add_column("Pick_User", DataType::Float64, true, 0, -9999);
    // Adding a column that exists must not touch the file. Pick_User is a different column from
    // the fixture's "Pick User".
    EXPECT_EQ(fileBytes(path), once);
    EXPECT_NE(pyQuery(path, "SELECT sql FROM sqlite_master WHERE name = 'Trace'").find("\"Pick_User\" REAL DEFAULT -9999.000000"),
              std::string::npos);
    // An integer column takes its default from the fourth argument, here 3, whereas the Float64
    // column above took the fifth, -9999. Rows that already exist read the default.
    view.trace_table_add_column("Flag", DataType::Int32, false, 3, 0);
    EXPECT_EQ(pyQuery(path, "SELECT DISTINCT Flag, typeof(Flag) FROM Trace"), "3|integer\n");

    auto picks = std::make_shared<StreamBatchPickData_File>();
    EXPECT_EQ(picks->total(), 0);
    picks->Map[5] = 12.5f;
    picks->Map[6] = 13.5f;
    // Writing key 5 again replaces its value, so the total stays 2; an entry of -9999 still
    // counts.
    picks->Map[5] = -9999.0f;
    EXPECT_EQ(picks->total(), 2);
    EXPECT_EQ(picks->Map[5], -9999.0f);
    const std::string before = fileBytes(path);
    // Handing over the picks by themselves leaves the file unchanged.
    view.trace_table_update_column(picks);
    EXPECT_EQ(fileBytes(path), before);

    StreamBatchPickData store;
    store.PickName = "Pick_User";
    store.Files[3] = picks;
    EXPECT_EQ(store.Files.at(3)->total(), 2);

    auto gather = view.gather_shot(7, true, false);
    const int32_t slot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    // Trace 2 of shot 7 is the row with Counter 2, which the query below reads back.
    gather->getTrace(2, false)->putHeader_Double(slot, 44.5);
    gather->getTrace(2, false)->flag_put("PickModified", true);
    EXPECT_TRUE(view.trace_table_update_column(gather, "Pick_User", -1));
    EXPECT_EQ(pyQuery(path, "SELECT Pick_User FROM Trace WHERE Counter = 2"), "44.5\n");
    EXPECT_EQ(integrity(path), "ok\n");
}

namespace {

class FakeDatabase : public Database_Prestack {
public:
    std::shared_ptr<Gather> gather(int index) override
    {
        auto g = Gather::instance();
        auto& d = *g->m_dictionary;
        for (int k = 0; k < 2; ++k) {
            auto t = g->appendTrace();
            t->putHeader_Int64(d.index("Trace", "ShotID", DataType::Int64), index);
            t->putHeader_Int64(d.index("Trace", "StationID", DataType::Int64), 50 + k);
        }
        return g;
    }
    // Shot gets IDs 0 to 2 with Depth 1, 11, 21; any other name gets IDs 50 to 52 with Elevation
    // 2, 12, 22. The station IDs match those of the gather's traces, which the join by ID relies
    // on.
    std::shared_ptr<Table> table(const std::string& name) override
    {
        auto t = Table::instance(name);
        const size_t id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
        const size_t value = static_cast<size_t>(t->column_index(name == "Shot" ? "Depth" : "Elevation", DataType::Float64));
        for (int i = 0; i < 3; ++i) {
            const size_t r = static_cast<size_t>(t->row_add());
            t->putInt64(r, id, name == "Shot" ? i : 50 + i);
            t->putDouble(r, value, 10.0 * i + (name == "Shot" ? 1 : 2));
        }
        return t;
    }
    // Returning the caller's default for "Order" lets the test see which default the dataset
    // passes.
    std::string text(const std::string& key, const std::string& defaultValue) override
    {
        return key == "Order" ? defaultValue : std::string();
    }
};

} // namespace

TEST(SqlitePrestack, DatasetOverAPrestackDatabase)
{
    Dataset_PSDB dataset(std::make_shared<FakeDatabase>());
    EXPECT_EQ(dataset.m_order, "Error");
    auto g = dataset.gather(2);
    ASSERT_EQ(g->traceCount(), 2);
    auto& d = *g->m_dictionary;
    // The gather carried only Trace headers, so the Shot and Station values must have been joined
    // by ID. Shot 2 has Depth 10 * 2 + 1 = 21, and stations 50 and 51 have Elevation 2 and 12.
    for (int k = 0; k < 2; ++k) {
        auto t = g->getTrace(k, false);
        EXPECT_EQ(t->getHeader_Int64(d.index_if_exists("Shot", "ShotID")), 2);
        EXPECT_EQ(t->getHeader_Int64(d.index_if_exists("Station", "StationID")), 50 + k);
        EXPECT_DOUBLE_EQ(t->getHeader_Double(d.index_if_exists("Shot", "Depth")), 21);
        EXPECT_DOUBLE_EQ(t->getHeader_Double(d.index_if_exists("Station", "Elevation")), 10.0 * k + 2);
    }
}

// A database whose Station table repeats an ID is not valid: the refusal names the file, the
// table, the ID and both rows, and the file stays byte for byte as it was.
TEST(SqlitePrestack, RepeatedStationIDIsRefused)
{
    TempDir dir;
    const std::string path = (dir / "repeat.db").string();
    prestackFixture(path, false);
    // StationID is no primary key here, since SQLite would otherwise refuse the second 101.
    pyExec(path, "CREATE TABLE Station (StationID INTEGER, Elevation REAL);"
                 "INSERT INTO Station VALUES (100, 1.0); INSERT INTO Station VALUES (101, 2.0);"
                 "INSERT INTO Station VALUES (101, 3.0);");
    const std::string before = readFile(path);
    // Held by pointer so that the view can be built inside the capture and still be examined after
    // it.
    std::unique_ptr<Sqlite_Prestack> view;
    const auto out = capture([&] { view = std::make_unique<Sqlite_Prestack>(path); });
    EXPECT_FALSE(view->m_valid);
    // Rows are counted from 0, so the two 101 entries are rows 1 and 2. The stored refusal starts
    // with the path, while the reported message does not.
    EXPECT_EQ(view->m_refusal, path + ": table Station repeats StationID 101 (rows 1 and 2)");
    EXPECT_EQ(out.messages(), std::vector<std::string>{"mismatch: table Station repeats StationID 101 (rows 1 and 2)"});
    EXPECT_EQ(readFile(path), before);
}
