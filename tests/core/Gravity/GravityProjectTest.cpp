/*
 * Runs a gravity project through its life on disk: making the folder, importing point files into
 * tables, binning the tables into sets of grids, and opening it all again. Each test works in a
 * temporary folder of its own, and the results are checked both on the live object and in the
 * files, which readStore reads afresh. The order of calls matters, since imports set the
 * coordinate ranges, binnedData_Add takes its geometry from those ranges, and a later import grids
 * its table again into the sets that exist. Refused names and sizes must give a report and leave
 * no folder or file behind.
 */
#include "Gravity/GravityGrid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProject_BinnedData.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace Velmora;
using QuandorTest::Bytes;
using QuandorTest::capture;
using QuandorTest::TempDir;
using QuandorTest::writeText;

namespace {

namespace fsys = std::filesystem;

// Spells out the folder layout independently of the project class, so a change of layout there
// fails the tests.
std::string projectFolder(const TempDir& dir, const std::string& name)
{
    return dir.str() + "/GravityProjects/" + name;
}

std::shared_ptr<DataStore> readStore(const std::string& path)
{
    return QuandorFileSystem::singleton().dataStore_read(path);
}

// A file of "x y value" lines.
std::string writeXYZ(const TempDir& dir, const std::string& name, const std::string& text)
{
    // The name may hold folders, such as "data/TZZ.xyz"; they are made first because writing a
    // file does not create its parents.
    const std::string path = dir.str() + "/" + name;
    fsys::create_directories(fsys::path(path).parent_path());
    writeText(path, text);
    return path;
}

// Makes the project, or opens it when the folder already holds one of that name. What the
// constructor reports is swallowed, so a test that counts reports builds the project itself.
std::shared_ptr<GravityProject> openProject(const TempDir& dir, const std::string& name = "Survey")
{
    std::shared_ptr<GravityProject> project;
    capture([&] { project = std::make_shared<GravityProject>(dir.str(), name); });
    return project;
}

} // namespace

TEST(GravityProject, NewProjectWritesItsDescriptionAtOnce)
{
    TempDir dir;
    auto project = openProject(dir);
    const std::string description = projectFolder(dir, "Survey") + "/Description.file";
    ASSERT_TRUE(fsys::is_regular_file(description));
    auto store = readStore(description);
    EXPECT_EQ(store->value_get("Name"), "Survey");
    // The day must have two digits, so one below ten needs a leading zero; the space that ctime
    // pads with would not match.
    EXPECT_TRUE(std::regex_match(store->value_get("Time"),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9:]{8} [0-9]{4}")));
    // The ranges are present from the start but invalid, as no point has been imported yet.
    EXPECT_FALSE(store->buffer_Bounds_get("RangeX")->m_valid);
    EXPECT_FALSE(store->buffer_Bounds_get("RangeY")->m_valid);
    EXPECT_TRUE(project->binndedData_List().empty());

    // A bad project name is refused and creates nothing.
    const auto c = capture([&] { GravityProject bad(dir.str(), "../x"); });
    // Taken literally, "../x" would lead out of the projects folder to "x" beside it, which is the
    // path checked next.
    EXPECT_GE(c.reports, 1);
    EXPECT_FALSE(fsys::exists(dir.path() / "x"));
}

// A project records the units it is made in with its first description; an opening never
// changes them, and one that asks for others is told that the project keeps its own.
TEST(GravityProject, UnitsAreRecordedWhenTheProjectIsMade)
{
    struct Case {
        std::string asked;     // units asked for when the project is made
        std::string recorded;  // "Units" of the description, "none" without
        std::string kept;      // the units it computes in
        int reports;
    };
    // Units count only when spelled exactly: "meters" is reported and then handled like no request
    // at all, with nothing recorded and Feet used.
    for (const Case& k : {Case{"Meters", "Meters", "Meters", 0}, Case{"Feet", "Feet", "Feet", 0},
                          Case{"", "none", "Feet", 0}, Case{"meters", "none", "Feet", 1}}) {
        SCOPED_TRACE(k.asked);
        TempDir dir;
        std::shared_ptr<GravityProject> made;
        const auto c = capture([&] { made = std::make_shared<GravityProject>(dir.str(), "Survey", k.asked); });
        EXPECT_EQ(c.reports, k.reports);
        EXPECT_TRUE(made->m_created);
        // A project made just now has no earlier units to hold on to, so there is no message even
        // where it was made in Feet.
        EXPECT_EQ(made->unitsKept("Meters"), "");
        const std::string description = projectFolder(dir, "Survey") + "/Description.file";
        EXPECT_EQ(readStore(description)->value_get("Units", "none"), k.recorded);

        // Opened again, with or without units asked for, the project is as it was made.
        const std::string bytes = QuandorTest::readFile(description);
        // Comparing the whole file shows that opening leaves the recorded units alone, and the
        // time of making too.
        for (const std::string& again : {std::string(), std::string("Feet"), std::string("Meters")}) {
            std::shared_ptr<GravityProject> opened;
            capture([&] { opened = std::make_shared<GravityProject>(dir.str(), "Survey", again); });
            EXPECT_FALSE(opened->m_created);
            EXPECT_EQ(QuandorTest::readFile(description), bytes) << again;
            // Asking for nothing, or for the units in use, gives an empty string. A project made
            // with "meters" computes in Feet, so "Feet" passes and "Meters" gets the message.
            EXPECT_EQ(opened->unitsKept(again),
                      again.empty() || again == k.kept
                          ? ""
                          : "The project Survey exists already, made in " + k.kept + ": it keeps its units");
        }
    }
}

TEST(GravityProject, XyzImportTakesLinesWithThreeNumbers)
{
    TempDir dir;
    auto project = openProject(dir);
    // Two of the six lines become rows. The header, the line with two numbers, the one separated
    // by tabs and the blank one do not; the word after three numbers is ignored. The message
    // counts one line, not four.
    const std::string file = writeXYZ(dir, "data/TZZ.xyz",
                                      "x y value\n"
                                      "100 200\n"
                                      "100 200 3.5 word\n"
                                      "1\t2\t3\n"
                                      "\n"
                                      "300 400 5\n");
    const auto c = capture([&] { project->loadSingleXYZ(file, "Line1_", 2.0); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_TRUE(c.printed("GravityProject::loadSingleXYZ skipped 1 lines without numbers in " + file));
    EXPECT_TRUE(c.printed("GravityProject::loadSingleXYZ m_rangeX 1"));
    // The table's name is the label joined to the file's base name, in lower case.
    EXPECT_EQ(project->imported_dataFileList(), std::vector<std::string>{"line1_tzz"});

    auto table = project->imported_open("line1_tzz");
    ASSERT_EQ(table->row_count(), 2u);
    // The ID column is named after the table, and its values count up from 1000.
    const auto cID = static_cast<size_t>(table->column_index("line1_tzzID", DataType::Int64));
    const auto cE = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto cN = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto cV = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    EXPECT_EQ(table->getInt64(0, cID), 1000);
    EXPECT_EQ(table->getInt64(1, cID), 1001);
    EXPECT_EQ(table->getDouble(0, cE), 100);
    EXPECT_EQ(table->getDouble(0, cN), 200);
    // The import factor scales the value and not the coordinates: 3.5 × 2 = 7, while Easting stays
    // 100.
    EXPECT_EQ(table->getDouble(0, cV), 7.0);
    EXPECT_EQ(table->getDouble(1, cV), 10.0);
    // A minimum of 100 also shows that the tab-separated line, with x = 1, did not reach the
    // range.
    EXPECT_EQ(project->m_rangeX->m_min, 100);
    EXPECT_EQ(project->m_rangeX->m_max, 300);

    // A missing table is the empty "Error" table, without a report.
    const auto missing = capture([&] { table = project->imported_open("none"); });
    EXPECT_EQ(missing.reports, 0);
    EXPECT_EQ(table->name(), "Error");
    EXPECT_EQ(table->row_count(), 0u);
}

// A range record the store rejects (one byte short): opening the project saves its description,
// and that save writes the damaged record back as it came, not the empty range standing in for
// it; points imported later give the ranges their value again.
TEST(GravityProject, RejectedRangeIsKeptUntilPointsGiveItAValue)
{
    TempDir dir;
    // Called for its effect on disk alone: it leaves a description that the test can then damage.
    openProject(dir);
    const std::string description = projectFolder(dir, "Survey") + "/Description.file";
    auto store = readStore(description);
    auto range = Bounds::instance();
    range->expand(10);
    range->expand(20);
    store->buffer_Bounds_put("RangeX", range);
    auto whole = Buffer::instance(16);
    range->serialize(whole);
    const Bytes record = QuandorTest::written(whole);
    // Stored under the same key as the whole range, so it must come after that one to replace it.
    // The last byte is cut off, which makes the record too short to read.
    store->buffer_put("RangeX", std::make_shared<Buffer>(record.data(), record.size() - 1));
    QuandorFileSystem::singleton().dataStore_save(description, store);
    const Bytes damaged = QuandorTest::readBytes(description);

    std::shared_ptr<GravityProject> project;
    const auto c = capture([&] { project = std::make_shared<GravityProject>(dir.str(), "Survey"); });
    EXPECT_GE(c.reports, 1);
    EXPECT_FALSE(project->m_rangeX->m_valid);
    // Equal to the byte, so the cut record survives and nothing else in the description changed
    // either.
    EXPECT_EQ(QuandorTest::readBytes(description), damaged);

    const std::string file = writeXYZ(dir, "data/TZZ.xyz", "100 200 3\n300 400 5\n");
    capture([&] { project->loadSingleXYZ(file, "L_", 1.0); });
    auto saved = readStore(description);
    bool ok = false;
    // The flag starts false and the read sets it, which tells a range that was really read from an
    // empty one handed back in its place.
    const auto x = saved->buffer_Bounds_get("RangeX", ok);
    EXPECT_TRUE(ok);
    // The cut record spoke of 10 to 20. A minimum of 100 shows that none of it was merged into the
    // new range.
    EXPECT_EQ(x->m_min, 100);
    EXPECT_EQ(x->m_max, 300);
}

TEST(GravityProject, TableNamesComeFromLabelAndBaseName)
{
    TempDir dir;
    auto project = openProject(dir);
    struct Case {
        std::string file;
        std::string label;
        std::string table;
    };
    // The extension is cut at the last dot of the file name, so "survey.b.xyz" keeps "survey.b". A
    // dot in a folder name does not count: "data.d/notes" with label "A" gives "anotes".
    const std::vector<Case> cases = {
        {"data/TZZ.xyz", "Line1_", "line1_tzz"},
        {"data/survey.b.xyz", "", "survey.b"},
        {"data/notes", "", "notes"},
        {"data.d/notes", "A", "anotes"},
    };
    for (const Case& k : cases) {
        const std::string file = writeXYZ(dir, k.file, "1 2 3\n");
        capture([&] { project->loadSingleXYZ(file, k.label, 1.0); });
        EXPECT_TRUE(fsys::is_regular_file(projectFolder(dir, "Survey") + "/Imported/" + k.table)) << k.file;
    }
    // A label holding '/' would write outside "Imported": refused, said, nothing written.
    const std::string file = writeXYZ(dir, "data/other.xyz", "1 2 3\n");
    const auto before = project->imported_dataFileList();
    const auto c = capture([&] { project->loadSingleXYZ(file, "../", 1.0); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_EQ(project->imported_dataFileList(), before);
    // Joined as it stands, "Imported/../other" would be this path, next to the "Imported" folder.
    EXPECT_FALSE(fsys::exists(projectFolder(dir, "Survey") + "/other"));
}

TEST(GravityProject, ReimportReplacesTableAndGridsAndRangesOnlyGrow)
{
    TempDir dir;
    auto project = openProject(dir);
    const std::string file = writeXYZ(dir, "a.xyz", "1000 1000 1\n2000 2000 1\n");
    capture([&] { project->loadSingleXYZ(file, "", 1.0); });
    std::shared_ptr<GravityProject_BinnedData> set;
    // The set must exist before the second import, as the test is about that import updating a
    // grid already made.
    capture([&] { set = project->binnedData_Add("B100", 100); });
    ASSERT_TRUE(set);
    writeText(file, "1500 1500 9\n");
    capture([&] { project->loadSingleXYZ(file, "", 1.0); });
    // One row, so the new file's points replace the old ones and are not appended to them.
    EXPECT_EQ(project->imported_open("a")->row_count(), 1u);
    std::shared_ptr<GravityGrid> grid;
    capture([&] { grid = set->grid_open("a"); });
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->totalNodesOK(), 3); // one point, the diagonal node stays invalid
    // The set's origin is 900 and its bin 100, so the point at 1500 falls on node (1500 - 900) /
    // 100 = 6.
    EXPECT_NEAR(grid->m_array->m_data[6][6], 9.0, 1e-6);
    EXPECT_EQ(project->m_rangeX->m_min, 1000);
    // No point lies at 2000 any more, but the ranges are not drawn in again. Sets binned later
    // still cover the old extent.
    EXPECT_EQ(project->m_rangeX->m_max, 2000);
}

TEST(GravityProject, BinningGeometryCoversEveryPoint)
{
    struct Case {
        double lo, hi, bin, origin;
        int count;
        int valid; // nodes that gathered enough weight from the two points
    };
    // Nodes run from 900 to 2100, from -100 to 600 and over 0 and 1. A point on a node makes three
    // nodes valid and one between nodes four: 3 + 3 = 6 for the first case, and 4 + 3 = 7 for the
    // second, where -20 lies between nodes. In the third, both points share the same four.
    const std::vector<Case> cases = {
        {1000, 2000, 100, 900, 13, 6},
        {-20, 500, 100, -100, 8, 7},
        {0.3, 0.7, 1, 0, 2, 4},
    };
    for (const Case& k : cases) {
        TempDir dir;
        auto project = openProject(dir);
        const std::string file = writeXYZ(dir, "t.xyz",
                                          std::to_string(k.lo) + " " + std::to_string(k.lo) + " 4\n" +
                                              std::to_string(k.hi) + " " + std::to_string(k.hi) + " 4\n");
        capture([&] { project->loadSingleXYZ(file, "", 1.0); });
        std::shared_ptr<GravityProject_BinnedData> set;
        capture([&] { set = project->binnedData_Add("set", k.bin); });
        ASSERT_TRUE(set);
        EXPECT_DOUBLE_EQ(set->m_originX, k.origin) << k.lo;
        EXPECT_DOUBLE_EQ(set->m_originY, k.origin) << k.lo;
        EXPECT_EQ(set->m_binCountX, k.count) << k.lo;
        EXPECT_EQ(set->m_binCountY, k.count) << k.lo;
        std::shared_ptr<GravityGrid> grid;
        capture([&] { grid = set->grid_open("t"); });
        ASSERT_TRUE(grid);
        // Both points reach all their nodes, none is dropped at an edge.
        EXPECT_EQ(grid->totalNodesOK(), k.valid) << k.lo;
        // The highest point is the one at risk: with one node too few, its shares past the last
        // node would be lost.
        EXPECT_TRUE(grid->worldValid(k.hi, k.hi)) << k.lo;
        EXPECT_TRUE(grid->worldValid(k.lo, k.lo)) << k.lo;
    }
}

TEST(GravityProject, BinnedSetsAreStoredAndReopened)
{
    TempDir dir;
    auto project = openProject(dir);
    for (const char* name : {"txx", "tyy", "tzz"})
        capture([&] { project->loadSingleXYZ(writeXYZ(dir, std::string(name) + ".xyz", "1000 1000 1\n1900 1500 2\n"),
                                             "", 1.0); });

    // Refused: no set folder is made.
    for (double bin : {0.0, -5.0}) {
        // A bin size of zero or below gives null and one report, before any folder is made.
        const auto c = capture([&] { EXPECT_FALSE(project->binnedData_Add("bad", bin)); });
        EXPECT_EQ(c.reports, 1);
    }
    EXPECT_EQ(capture([&] { EXPECT_FALSE(project->binnedData_Add("a/b", 100)); }).reports, 1);
    EXPECT_FALSE(fsys::exists(projectFolder(dir, "Survey") + "/BinnedData/bad"));
    {
        TempDir empty;
        // This project has no points, so its ranges are invalid and offer no extent to bin over.
        auto fresh = openProject(empty);
        EXPECT_EQ(capture([&] { EXPECT_FALSE(fresh->binnedData_Add("set", 100)); }).reports, 1);
        EXPECT_TRUE(fsys::is_empty(projectFolder(empty, "Survey") + "/BinnedData"));
    }

    std::shared_ptr<GravityProject_BinnedData> b, a;
    const auto c = capture([&] {
        b = project->binnedData_Add("Bset", 100);
        a = project->binnedData_Add("Aset", 50);
    });
    EXPECT_TRUE(c.printed("GravityProject::binnedData_Add m_rangeX 1"));
    // Binning a name again replaces the set in the list.
    capture([&] { project->binnedData_Add("Aset", 200); });
    EXPECT_EQ(project->binndedData_List(), (std::vector<std::string>{"Bset", "Aset"}));
    EXPECT_DOUBLE_EQ(project->binnedData_Open("Aset")->m_binSize, 200);
    // Brings the bin size back to 50 on disk, which the check after the reopening expects.
    capture([&] { a = project->binnedData_Add("Aset", 50); });
    EXPECT_TRUE(c.printed("GravityProject::binnedData_Add m_rangeY 1"));
    EXPECT_EQ(b->grid_list(), (std::vector<std::string>{"txx", "tyy", "tzz"}));
    EXPECT_TRUE(b->grid_exists("tzz"));
    EXPECT_FALSE(b->grid_exists("none"));
    // A missing grid gives null and a printed line, but does not count as a report.
    const auto open = capture([&] { EXPECT_FALSE(b->grid_open("none")); });
    EXPECT_TRUE(open.printed("GravityProject_BinnedData::grid_open ERROR " + projectFolder(dir, "Survey") +
                             "/BinnedData/Bset/Grids/none"));
    EXPECT_EQ(open.reports, 0);

    auto store = readStore(projectFolder(dir, "Survey") + "/BinnedData/Bset/Description.file");
    std::vector<std::string> keys = store->value_keys();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Time", "m_binCountX", "m_binCountY", "m_binSize", "m_name", "m_originX",
                                              "m_originY"}));
    EXPECT_EQ(store->value_get("m_originX"), "900.000000");
    EXPECT_EQ(store->value_get("m_binSize"), "100.000000");
    // Points from 1000 to 1900 with a bin of 100 take the nodes 900 to 2000, which makes 12.
    EXPECT_EQ(store->value_get("m_binCountX"), "12");
    EXPECT_EQ(store->value_get("m_name"), "Bset");

    // The stored name, not the folder's, names the set; listing order is the folders' order.
    store->value_put("m_name", "Renamed");
    QuandorFileSystem::singleton().dataStore_save(projectFolder(dir, "Survey") + "/BinnedData/Bset/Description.file",
                                                  store);
    auto reopened = openProject(dir);
    // "Bset" was added first, but a reopened project goes by its folders, and "Aset" comes before
    // "Bset", the folder of the renamed set.
    EXPECT_EQ(reopened->binndedData_List(), (std::vector<std::string>{"Aset", "Renamed"}));
    EXPECT_TRUE(reopened->binnedData_Exists("Renamed"));
    EXPECT_DOUBLE_EQ(reopened->binnedData_Open("Aset")->m_binSize, 50);

    // Asking whether a set exists is silent when it doesn't; opening it gives null and one
    // message.
    const auto none = capture([&] { EXPECT_FALSE(reopened->binnedData_Exists("Bset")); });
    EXPECT_EQ(none.reports, 0);
    const auto missing = capture([&] { EXPECT_FALSE(reopened->binnedData_Open("Bset")); });
    EXPECT_EQ(missing.fileMessages().size(), 1u);
    EXPECT_TRUE(missing.fileMessages().at(0).find("Gravity/gravity") != std::string::npos);
    EXPECT_TRUE(missing.has("Name not found"));
}

TEST(GravityProject, ScanFollowsNoFolderLinks)
{
    TempDir dir;
    auto project = openProject(dir);
    writeXYZ(dir, "tree/a.xyz", "1 1 1\n");
    writeXYZ(dir, "tree/sub/b.xyz", "2 2 2\n");
    writeXYZ(dir, "tree/sub/skip.txt", "2 2 2\n");
    // The link points back to the folder above it, so a scan that followed it would find the same
    // files again and again.
    fsys::create_directory_symlink(dir.path() / "tree", dir.path() / "tree/sub/loop");
    const auto c = capture([&] { project->scanXYZ(dir.str() + "/tree", "xyz", "s_"); });
    // Two loads, one for each "xyz" file; the "txt" file is passed over by its extension.
    EXPECT_EQ(c.linesStartingWith("GravityProject::loadSingleXYZ m_rangeX"), 2);
    EXPECT_EQ(project->imported_dataFileList(), (std::vector<std::string>{"s_a", "s_b"}));
    // One report for the scan as a whole, although two files match.
    EXPECT_EQ(capture([&] { project->scanXYZ(dir.str() + "/tree", "xyz", "a/"); }).reports, 1);
}

TEST(GravityProject, ModelFolders)
{
    TempDir dir;
    auto project = openProject(dir);
    // Asking for a model's path also creates its folder, so the call is no mere lookup.
    EXPECT_EQ(project->model_path("m1"), projectFolder(dir, "Survey") + "/Models/m1");
    EXPECT_TRUE(fsys::is_directory(project->model_path("m1")));
    project->modelv2_path("v");
    // The two kinds of model are listed apart: neither list shows the other's folder.
    EXPECT_EQ(project->model_list(), std::vector<std::string>{"m1"});
    EXPECT_EQ(project->modelv2_list(), std::vector<std::string>{"v"});
    // A refused name gives an empty path and one report, so a caller has to check for the empty
    // string before using it.
    EXPECT_EQ(capture([&] { EXPECT_EQ(project->model_path(".."), ""); }).reports, 1);
    // This one only puts the path together; the folder comes with binnedData_Add.
    EXPECT_EQ(project->binnedData_Path("x"), projectFolder(dir, "Survey") + "/BinnedData/x");
    EXPECT_FALSE(fsys::exists(projectFolder(dir, "Survey") + "/BinnedData/x"));
}
