/*
 * Drives a WellLogCollection through its folder on disk, its in-memory tables and its SQLite file.
 * Small LAS and CSV files are written to a temporary folder, parsed, added and saved, and the
 * saved rows are then read back with plain SQL, independently of the collection. Order matters:
 * the well list has to be loaded before a log without coordinates is added, because the
 * coordinates come from that list, and las_saveSQL has to run before LasFiles rows are queried.
 * Further cases feed SQL-like text and a folder path that cannot be created.
 */
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "WellLog/WellLogCollection.h"
#include "WellLog/WellLogParser.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

std::string writeFile(const QuandorTest::TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Builds a minimal log with one curve, one data row and the given identifiers and position.
// std::to_string writes six decimals, so an x of 5 stands in the file as 5.000000.
std::shared_ptr<WellLogParser> parsed(const QuandorTest::TempDir& dir, const std::string& name,
                                      const std::string& api, const std::string& uwi, double x, double y)
{
    const std::string text = "~V\nVERS. 2.0 : v\n~W\nSTRT.M 1 : s\nSTOP.M 2 : s\nSTEP.M 0.5 : s\nAPI. " + api
        + " : a\nUWI. " + uwi + " : u\nWELLX.M " + std::to_string(x) + " : x\nWELLY.M " + std::to_string(y)
        + " : y\n~C\nDEPT.M : d\n~A\n1\n";
    auto p = std::make_shared<WellLogParser>();
    p->setFileName(writeFile(dir, name, text));
    return p;
}

std::shared_ptr<Table> query(const std::string& db, const std::string& sql)
{
    return SqliteShared::singleton().extractData(db, "Q", sql);
}

} // namespace

TEST(WellLogCollection, CreatesOpensAndCatalogues)
{
    QuandorTest::TempDir dir;
    const std::string folder = (dir / "Wells1").string();
    const std::string db = folder + "/sqlite.db";
    {
        // The inner block ends this collection's life before the folder is opened again, so the
        // second collection starts from what is on disk.
        WellLogCollection c(folder);
        EXPECT_TRUE(fs::exists(folder + "/Description.file"));
        auto description = QuandorFileSystem::singleton().dataStore_read(folder + "/Description.file");
        EXPECT_FALSE(description->value_get("Time", "").empty());
        EXPECT_TRUE(SqliteShared::singleton().hasTable(db, "Wells"));
        EXPECT_TRUE(SqliteShared::singleton().hasTable(db, "LasFiles"));
        EXPECT_EQ(c.LasFiles->column_count(), 9u) << "the used columns made by prepColumns";
    }
    // Reopening must neither rewrite the description, which would replace its Time value, nor
    // change the size of the database.
    const auto stamp = fs::last_write_time(folder + "/Description.file");
    const auto size = fs::file_size(db);

    WellLogCollection c(folder);
    EXPECT_EQ(fs::last_write_time(folder + "/Description.file"), stamp);
    EXPECT_EQ(fs::file_size(db), size);

    // A2 stands in rows 1 and 2. The later row wins, so WellRows maps A2 to 2, while all four rows
    // stay in the table.
    writeFile(dir, "wells.csv", "API,WellName,Easting,Northing\nA1,w1,10,20\nA2,w2,30,40\nA2,w2b,50,60\nU9,w9,70,80\n");
    EXPECT_TRUE(c.loadWellCSV((dir / "wells.csv").string()));
    EXPECT_EQ(c.Wells->row_count(), 4u);
    EXPECT_EQ(c.WellRows.at("A2"), 2u);

    // The first log brings its own position. The next two have an X of -999999 and are looked up:
    // A2 by API gives row 2 with Easting 50, and U9, tried as UWI against the list's API column,
    // gives Northing 80. The fourth matches nothing and keeps its -1.
    auto own = parsed(dir, "own.las", "A1", "x", 5, 6);
    auto byApi = parsed(dir, "api.las", "A2", "x", -999999, 6);
    auto byUwi = parsed(dir, "uwi.las", "none", "U9", -999999, -999999);
    auto lost = parsed(dir, "lost.las", "none", "nouwi", -1, 1);
    auto invalid = std::make_shared<WellLogParser>();
    auto r = QuandorTest::capture([&] {
        for (const auto& p : {own, byApi, byUwi, lost, invalid})
            c.las_add(p);
        c.las_add(nullptr);
    });
    EXPECT_TRUE(r.printed("WellLogCollection::las_add BAD UWI/API nouwi  none"));
    // Six calls give four rows: the log without a match is still catalogued, while the parser that
    // read no file and the null pointer add nothing.
    EXPECT_EQ(c.LasFiles->row_count(), 4u);
    EXPECT_EQ(byApi->WellX, 50);
    EXPECT_EQ(byUwi->WellY, 80);
    EXPECT_EQ(lost->WellX, -1);
    c.las_saveSQL();

    auto info = query(db, "PRAGMA table_info(LasFiles)");
    ASSERT_EQ(info->row_count(), 9u);
    const std::vector<std::string> names{"API", "UWI", "Curves", "Easting", "Northing",
                                         "Depth_Start", "Depth_Stop", "Depth_Step", "FileName"};
    // Column order is part of the stored layout. Each type is TEXT, which is why the numbers below
    // are compared as strings.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(info->getString(i, static_cast<size_t>(info->column_index("name", DataType::Text))), names[i]);
        EXPECT_EQ(info->getString(i, static_cast<size_t>(info->column_index("type", DataType::Text))), "TEXT");
    }
    auto rows = query(db, "SELECT Easting, Depth_Step, Curves FROM LasFiles");
    ASSERT_EQ(rows->row_count(), 4u);
    EXPECT_EQ(rows->getString(0, 0), "5.000000");
    EXPECT_EQ(rows->getString(0, 1), "0.500000");
    EXPECT_EQ(rows->getString(0, 2), "DEPT");
    // The Easting taken from the well list is what gets saved, not the -999999 of the log's own
    // file.
    EXPECT_EQ(rows->getString(1, 0), "50.000000");

    // A second list replaces the first.
    writeFile(dir, "wells2.csv", "API,Easting,Northing\nB1,1,2\n");
    EXPECT_TRUE(c.loadWellCSV((dir / "wells2.csv").string()));
    EXPECT_EQ(c.WellRows.count("A1"), 0u);
    EXPECT_EQ(c.WellRows.count("B1"), 1u);

    // Without an API column, or without rows: nothing changes.
    writeFile(dir, "noapi.csv", "Name,Easting\nx,1\n");
    EXPECT_FALSE(c.loadWellCSV((dir / "noapi.csv").string()));
    writeFile(dir, "norows.csv", "API,Easting\n");
    EXPECT_FALSE(c.loadWellCSV((dir / "norows.csv").string()));
    EXPECT_EQ(c.WellRows.count("B1"), 1u);
    // An unreadable file: false, and no list is left to show as if it were that file's.
    EXPECT_FALSE(c.loadWellCSV((dir / "missing.csv").string()));
    // The two members part ways here: the table of the failed file is dropped, while the row index
    // of the last good list stays.
    EXPECT_FALSE(c.WellsCSV);
    EXPECT_EQ(c.WellRows.count("B1"), 1u);
}

TEST(WellLogCollection, OutsideTextStaysData)
{
    QuandorTest::TempDir dir;
    const std::string folder = (dir / "W").string();
    const std::string db = folder + "/sqlite.db";
    WellLogCollection c(folder);
    // The quote and parenthesis would close a quoted column name, and the apostrophe in the values
    // would close a string literal. Pasted into a statement, either could drop a table.
    const std::string evil = "a\"); DROP TABLE LasFiles; --";
    writeFile(dir, "w.csv", "API,Elev (ft)," + evil + "\nx'); DROP TABLE Wells; --,12,z\n");
    auto p = parsed(dir, "a.las", "x'); DROP TABLE Wells; --", "u", 1, 2);
    c.las_add(p);
    c.las_saveSQL();
    EXPECT_TRUE(c.loadWellCSV((dir / "w.csv").string()));

    // The odd column names must come back character for character, neither shortened nor altered.
    auto info = query(db, "PRAGMA table_info(Wells)");
    ASSERT_EQ(info->row_count(), 3u);
    const size_t name = static_cast<size_t>(info->column_index("name", DataType::Text));
    EXPECT_EQ(info->getString(1, name), "Elev (ft)");
    EXPECT_EQ(info->getString(2, name), evil);
    auto tables = query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    ASSERT_EQ(tables->row_count(), 2u);
    EXPECT_EQ(tables->getString(0, 0), "LasFiles");
    EXPECT_EQ(query(db, "SELECT API FROM LasFiles")->getString(0, 0), "x'); DROP TABLE Wells; --");
    EXPECT_EQ(query(db, "SELECT API FROM Wells")->getString(0, 0), "x'); DROP TABLE Wells; --");
    EXPECT_EQ(c.WellRows.count("x'); DROP TABLE Wells; --"), 1u);
}

TEST(WellLogCollection, FolderThatCannotBeMade)
{
    QuandorTest::TempDir dir;
    // A regular file stands where the parent folder should be, so creating a folder below it fails
    // whatever rights the user has.
    writeFile(dir, "file", "x");
    std::shared_ptr<WellLogCollection> c;
    auto r = QuandorTest::capture([&] { c = std::make_shared<WellLogCollection>((dir / "file" / "sub").string()); });
    EXPECT_TRUE(r.reported("Unable to create path"));
    // The constructor does not throw, so callers can hold a collection without tables. Saving must
    // then return normally and loading must give false.
    c->las_saveSQL();
    EXPECT_FALSE(c->loadWellCSV((dir / "file").string()));
    EXPECT_FALSE(c->LasFiles);
}
