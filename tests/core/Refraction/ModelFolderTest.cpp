/*
 * Checks what a model writes to its folder, what it reads back, and when it must leave the disk
 * alone. Most tests create a model with newModel, save it, and then either inspect the files or
 * open the folder with a second object, so that the result comes from disk and not from memory.
 * Others use models without a path or without a usable folder and expect no files. The last tests
 * deal with save sets, where one object's save must not overwrite what another has saved since.
 */
#include "ModelFixture.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Tables/TableFileManager.h"

#include "FileContents.h"

#include <gmock/gmock.h>

#include <regex>
#include <stdexcept>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Weekday, month, two-digit day, time and year. A day below ten needs its leading zero; the
// padding with a space that ctime uses does not match.
const std::regex kDate("^[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$");

bool isDate(const std::string& text)
{
    return std::regex_match(text, kDate);
}

std::vector<unsigned char> prefix(const std::vector<unsigned char>& bytes, size_t n)
{
    // Fewer than n bytes give a shorter vector, so a comparison with an expected head fails
    // instead of reading past the end.
    return std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size())));
}

// Lists the names directly inside a folder; a missing folder gives an empty list, so "no folder"
// and "no files" look the same to the caller.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so the names are sorted to keep results
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void fillGrid(const std::shared_ptr<Array_Float_2D>& g, float base)
{
    // On a 10 × 10 grid each node gets its own value, which reveals swapped axes: with base 3,
    // node (3, 4) holds 37 and node (4, 3) holds 46.
    for (int i = 0; i < g->m_length1; ++i)
        for (int j = 0; j < g->m_length2; ++j)
            g->m_data[i][j] = base + static_cast<float>(i * 10 + j);
}

} // namespace

TEST(ModelFolder, CreationWritesBothTableFoldersDropsStaticsAndSetsInitialGrids)
{
    TempDir dir;
    auto model = newModel(dir, 0.2);
    ASSERT_TRUE(model->m_hasFolder);
    for (const std::string sub : {"ShotTable", "StationTable"}) {
        const auto names = filesIn(dir / "model" / sub);
        for (const std::string f : {"columns.bin", "columns.csv", "fulltable.bin", "Easting_column.bin",
                                    "Northing_column.bin", "Elevation_column.bin", "WaterDepth_column.bin"})
            EXPECT_THAT(names, testing::Contains(f)) << sub;
        // rfind with position 0 matches at the start only, so this tests for a name beginning with
        // "Statics".
        for (const auto& n : names)
            EXPECT_NE(n.rfind("Statics", 0), 0u) << sub << " " << n;
    }
    EXPECT_TRUE(fs::exists(dir / "model" / "ShotTable" / "ShotID_column.bin"));
    EXPECT_TRUE(fs::exists(dir / "model" / "StationTable" / "StationID_column.bin"));
    EXPECT_FALSE(model->m_shotTable->column_exists("Statics_Elevation"));
    EXPECT_FALSE(model->m_stationTable->column_exists("Statics_Elevation"));

    EXPECT_EQ(model->m_options->value_get("Name", ""), "Test");
    EXPECT_TRUE(isDate(model->m_options->value_get("Time", ""))) << model->m_options->value_get("Time", "");
    ASSERT_EQ(model->m_history.size(), 2u);
    EXPECT_TRUE(isDate(model->m_history[0]));
    EXPECT_EQ(model->m_history[1], "Stack created");
    // A new model's two history lines are in memory only; the file appears with the first save.
    EXPECT_FALSE(fs::exists(dir / "model" / "History.txt"));

    // This compares pointers: the model and its model grid must share one array under each of
    // these names, not hold equal copies.
    for (const std::string g : {"Fold", "RayPath_MaxOffset", "RayPath_MinOffset"})
        EXPECT_EQ(model->grid_get(g), model->m_modelGrid->arrayFloat2D_get(g, 0)) << g;
    ASSERT_TRUE(model->grid_exists("Elevation"));
    EXPECT_EQ(model->grid_get("Elevation")->m_length1, 10);
    ASSERT_TRUE(model->grid_exists("WaterBottom"));
    // Shot 0 at (21, 21) lies on node (2, 2): elevation 100, water depth 0.2.
    EXPECT_FLOAT_EQ(model->grid_get("WaterBottom")->get(2, 2), 100.0f - 0.2f);

    // The same survey with a water depth of 0.1 instead of 0.2 gets no water bottom.
    auto dry = newModel(dir, 0.1, "dry");
    EXPECT_FALSE(dry->grid_exists("WaterBottom"));
}

TEST(ModelFolder, SaveWritesTheFolderFilesAndGridsDataLayout)
{
    TempDir dir;
    auto model = newModel(dir);
    // Dropping the initial grids leaves two entries of known size, so the offsets below can be
    // worked out by hand.
    model->m_grids.clear();
    auto a = Array_Float_2D::instance(10, 10);
    auto b = Array_Float_2D::instance(10, 10);
    fillGrid(a, 1);
    fillGrid(b, 500);
    model->grid_put("a", a);
    model->grid_put("B", b);
    model->save_base();
    for (const std::string f : {"Description.file", "History.txt", "grids.data", "ModelGrid"})
        EXPECT_TRUE(fs::exists(dir / "model" / f)) << f;

    const auto bytes = readBytes((dir / "model" / "grids.data").string());
    ASSERT_GE(bytes.size(), 20000u);
    const std::vector<unsigned char> head = {0x86, 0x58, 0x0a, 0x00, 0x02, 0x00, 0x00, 0x00, 0x49, 0xc7,
                                             0x0c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x42, 0xf2, 0xf4, 0x52,
                                             0x00, 0x0a, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00};
    EXPECT_EQ(prefix(bytes, head.size()), head);
    // The record: header, then per grid its name string and array record (sizes, 100 floats,
    // the array block with two empty strings and no labels); zeros after it.
    const size_t entry = 9 + 12 + 400 + (4 + 8 + 8 + 4 + 4);
    const size_t end = 8 + 2 * entry;
    float first = 0;
    // Grids are stored in byte order of their names, where "B" comes before "a", so the first
    // value is the 500 of grid "B". It sits at offset 29, which is not aligned for a float, hence
    // the copy.
    std::memcpy(&first, bytes.data() + 8 + 9 + 12, 4);
    EXPECT_EQ(first, 500.0f);
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(end), bytes.end(), [](unsigned char c) { return c == 0; }));
    // The check before this would also pass with an end set too far out. Some byte other than zero
    // among the last 40 shows that the record does reach the computed end.
    EXPECT_NE(std::count(bytes.begin() + static_cast<long>(end) - 40, bytes.begin() + static_cast<long>(end), 0), 40);
}

TEST(ModelFolder, OpeningRestoresOptionsGridsHistoryAndConfirmsKilledAndPolarity)
{
    TempDir dir;
    auto model = newModel(dir);
    fillGrid(model->grid_get("V"), 7);
    // An empty line does not survive the file, while a line holding one space does, so four
    // entries come back as three.
    model->m_history = {"first", "", " ", "last"};
    model->save_base();

    std::shared_ptr<Model_Base> opened;
    // Given a path and two tables but no name or grid, the constructor opens the folder instead of
    // creating a model in it.
    capture([&] { opened = std::make_shared<Model_Base>((dir / "model").string(), shots(), stations()); });
    EXPECT_EQ(opened->m_name, "Test");
    // The fallbacks differ, "x" and "y", so two missing values would not pass as equal.
    EXPECT_EQ(opened->m_options->value_get("Time", "x"), model->m_options->value_get("Time", "y"));
    EXPECT_EQ(opened->m_history, (std::vector<std::string>{"first", " ", "last"}));
    ASSERT_EQ(opened->m_grids.size(), model->m_grids.size());
    for (const auto& [name, grid] : model->m_grids) {
        ASSERT_TRUE(opened->grid_exists(name)) << name;
        auto other = opened->grid_get(name);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                ASSERT_EQ(other->m_data[i][j], grid->m_data[i][j]) << name;
    }
    EXPECT_EQ(opened->m_modelGrid->m_nodeCountX, 10);
    EXPECT_EQ(opened->m_modelGrid->m_nodeSpacingH, 10);
    for (const auto& [table, sub] : {std::make_pair(opened->m_shotTable, "ShotTable"),
                                     std::make_pair(opened->m_stationTable, "StationTable")}) {
        EXPECT_EQ(table->column_datatype("Killed"), DataType::Int32);
        EXPECT_EQ(table->column_datatype("Polarity"), DataType::Int32);
        // Neither column was in the survey tables. Opening adds both to each table, with Killed at
        // 0 and Polarity at 1, and writes their column files at once.
        EXPECT_EQ(table->getInt32(0, table->column_indexIfValid("Killed", -1)), 0);
        EXPECT_EQ(table->getInt32(0, table->column_indexIfValid("Polarity", -1)), 1);
        EXPECT_TRUE(fs::exists(dir / "model" / sub / "Killed_column.bin"));
        EXPECT_TRUE(fs::exists(dir / "model" / sub / "Polarity_column.bin"));
        // The initial-position columns come from the current ones, on disk as well.
        EXPECT_EQ(cell(table, "Easting_Initial", 1), cell(table, "Easting", 1));
        EXPECT_EQ(cell(table, "Elevation_Initial", 2), cell(table, "Elevation", 2));
        EXPECT_EQ(cell(table, "DistanceMoved", 1), 0);
        for (const std::string c : {"Easting_Initial", "Northing_Initial", "Elevation_Initial", "DistanceMoved",
                                    "DirectionMoved"})
            EXPECT_TRUE(fs::exists(dir / "model" / sub / (c + "_column.bin"))) << c;
    }
    EXPECT_EQ(opened->m_shotTable->row_count(), 3u);
    EXPECT_EQ(opened->m_stationTable->row_count(), 4u);

    // The call adds three lines to the three that were read: a blank one, the date and the text,
    // in that order.
    opened->history_add("x", true, true, false);
    ASSERT_EQ(opened->m_history.size(), 6u);
    EXPECT_EQ(opened->m_history[3], " ");
    EXPECT_TRUE(isDate(opened->m_history[4]));
    EXPECT_EQ(opened->m_history[5], "x");
}

TEST(ModelFolder, BadDescriptionFileIsReportedOnceAndTheRestIsRead)
{
    TempDir dir;
    auto model = newModel(dir);
    model->save_base();
    const std::string path = (dir / "model").string();
    const std::string description = (dir / "model" / "Description.file").string();

    // Without "Name": the name "ERROR", stored in the options.
    auto store = DataStore::instance();
    // This store is readable but has no "Name", which is not reported; the three broken files
    // further down give one report each.
    store->value_put("Other", "1");
    QuandorFileSystem::singleton().dataStore_save(description, store);
    std::shared_ptr<Model_Base> opened;
    auto c = capture([&] { opened = std::make_shared<Model_Base>(path, nullptr, nullptr); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(opened->m_name, "ERROR");
    // The fallback "x" does not come back, so "ERROR" was really put into the options and is not
    // just the object's name.
    EXPECT_EQ(opened->m_options->value_get("Name", "x"), "ERROR");

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing", ""}, {"empty", "<empty>"}, {"not a store", "garbage that is not a store record"}};
    // An empty string stands for no file at all and "<empty>" for a file of zero bytes; any other
    // text becomes the file's content.
    for (const auto& [label, content] : cases) {
        fs::remove(description);
        if (!content.empty())
            writeText(description, content == "<empty>" ? "" : content);
        auto r = capture([&] { opened = std::make_shared<Model_Base>(path, nullptr, nullptr); });
        EXPECT_EQ(r.reports, 1) << label << r.out;
        EXPECT_EQ(opened->m_name, "ERROR") << label;
        // No tables were passed in, so the three rows come from the folder: an unreadable
        // description does not stop the tables and grids from being read.
        EXPECT_EQ(opened->m_shotTable->row_count(), 3u) << label;
        EXPECT_TRUE(opened->grid_exists("Elevation")) << label;
    }
}

TEST(ModelFolder, ReloadWithAnEmptyCatalogueKeepsTheTableAndWritesItWhole)
{
    TempDir dir;
    auto model = newModel(dir);
    auto table = model->m_shotTable;
    ASSERT_TRUE(TableFileManager::instance(model->path_sub("Empty"), "Shot")->column_list().empty());
    // Pointing the model at an empty folder makes the reload find no columns, so the table in
    // memory is all there is.
    model->m_shotFiles = TableFileManager::instance(model->path_sub("Empty"), "Shot");
    model->geom_reloadShot();
    // The same table object must remain, and it must be written in full to the new place,
    // initial-position columns included. Replacing it with an empty one would lose the geometry.
    EXPECT_EQ(model->m_shotTable, table);
    for (const std::string f : {"fulltable.bin", "columns.bin", "Easting_column.bin", "Easting_Initial_column.bin"})
        EXPECT_TRUE(fs::exists(dir / "model" / "Empty" / f)) << f;

    // Nothing on disk and nothing in memory: an empty table and one report.
    model->m_shotTable.reset();
    model->m_shotFiles = TableFileManager::instance(model->path_sub("Empty2"), "Shot");
    auto c = capture([&] { model->geom_reloadShot(); });
    ASSERT_TRUE(model->m_shotTable);
    EXPECT_EQ(model->m_shotTable->row_count(), 0u);
    EXPECT_EQ(model->m_shotTable->name(), "Shot");
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(fs::exists(dir / "model" / "Empty2" / "fulltable.bin"));
}

TEST(ModelFolder, RecordRoundTripAndRejectedRecords)
{
    TempDir dir;
    auto model = newModel(dir);
    fillGrid(model->grid_get("V"), 3);
    auto buffer = Buffer::instance(1000);
    model->serialize_base(buffer);
    const std::vector<unsigned char> head = {0x9e, 0xaf, 0x70, 0x00, 0x01, 0x00, 0x00, 0x00,
                                             0x7d, 0xd5, 0xd7, 0x01, 0xe8, 0x03, 0x00, 0x00};
    EXPECT_EQ(prefix(written(buffer), head.size()), head);

    Model_Base copy;
    auto other = Array_Float_2D::instance(2, 2);
    copy.grid_put("Other", other);
    // Writing leaves the position at the end of the record, so it goes back to 0 before reading.
    buffer->m_position = 0;
    auto c = capture([&] { copy.unserialize_base(buffer); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(copy.m_name, "Test");
    EXPECT_EQ(copy.m_options->value_get("Time", "x"), model->m_options->value_get("Time", "y"));
    EXPECT_EQ(copy.m_shotTable->row_count(), 3u);
    EXPECT_EQ(copy.m_stationTable->row_count(), 4u);
    EXPECT_EQ(cell(copy.m_stationTable, "Easting", 3), 81);
    EXPECT_EQ(copy.m_modelGrid->m_nodeCountY, 10);
    // Reading a record does not tie the copy to the folder of the model it came from.
    EXPECT_FALSE(copy.m_hasFolder);
    // Grids from the record are added to those already held: "Other" stays the same object, and
    // the count is the model's plus one.
    EXPECT_EQ(copy.grid_get("Other"), other);
    EXPECT_EQ(copy.m_grids.size(), model->m_grids.size() + 1);
    EXPECT_EQ(copy.grid_get("V")->get(3, 4), 3 + 34.0f);

    // A bad version or magic changes nothing.
    for (const auto& [word, value, message] :
         {std::make_tuple(4, 1000, "bad version"), std::make_tuple(0, 12345, "magic")}) {
        auto bad = Buffer::instance(1000);
        model->serialize_base(bad);
        bad->m_position = static_cast<uint64_t>(word);
        bad->putInt32(value);
        bad->m_position = 0;
        Model_Base target;
        target.grid_put("Other", other);
        auto r = capture([&] { target.unserialize_base(bad); });
        EXPECT_EQ(r.messages(), std::vector<std::string>{message});
        EXPECT_FALSE(target.m_options);
        EXPECT_FALSE(target.m_shotTable);
        EXPECT_EQ(target.m_grids.size(), 1u);
    }

    // A grid count beyond the bytes: one report, the grids before it kept.
    Model_Base empty;
    // Empty tables and a single small grid keep the record simple, with the grids at its end so
    // that the count can be found by stepping back.
    empty.m_options = DataStore::instance();
    empty.m_shotTable = Table::instance("Shot", 0);
    empty.m_stationTable = Table::instance("Station", 0);
    empty.m_modelGrid = makeGrid();
    empty.grid_put("g", Array_Float_2D::instance(3, 3));
    auto cut = Buffer::instance(100);
    empty.serialize_base(cut);
    const uint64_t end = cut->m_position;
    // The count sits just before the one entry: name string (9 bytes) and the 3 × 3 record.
    const uint64_t countAt = end - 9 - (12 + 36 + 28) - 4;
    cut->m_position = countAt;
    // A million grids are announced where one follows. The reader takes the one, runs out of bytes
    // and has to stop there, with a single report instead of one per missing grid.
    cut->putInt32(1000000);
    cut->m_position = 0;
    Model_Base target;
    auto r = capture([&] { target.unserialize_base(cut); });
    EXPECT_EQ(r.reports, 1) << r.out;
    EXPECT_TRUE(target.grid_exists("g"));
}

TEST(ModelFolder, LocationsAndBadIndexes)
{
    Model_Base model;
    auto location = std::make_shared<Location>();
    model.location_add(location);
    // A null location is ignored and does not raise the count.
    model.location_add(nullptr);
    EXPECT_EQ(model.location_count(), 1);
    EXPECT_EQ(model.location_get(0), location);
    // With one location the valid index is 0, so these are the nearest wrong ones on either side.
    // Each gives a new object in place of a null pointer, and that object is not added to the
    // model.
    for (const int index : {-1, 1}) {
        std::shared_ptr<Location> got;
        auto c = capture([&] { got = model.location_get(index); });
        EXPECT_EQ(c.messages(), std::vector<std::string>{"bad index"});
        ASSERT_TRUE(got);
        EXPECT_NE(got, location);
        EXPECT_EQ(model.location_count(), 1);
    }
}

TEST(ModelFolder, ModelOnAMissingFolderNeverWritesItLater)
{
    TempDir dir;
    const std::string path = (dir / "later").string();
    std::shared_ptr<Model_Base> model;
    capture([&] { model = std::make_shared<Model_Base>(path, "Late", shots(), stations(), makeGrid()); });
    EXPECT_FALSE(model->m_hasFolder);
    // The folder appears only after the model was built. Whether the model has a folder was
    // settled in the constructor, so none of the saves below may start using it.
    fs::create_directory(path);
    capture([&] {
        model->save_base();
        model->history_add("y", true, false, true);
        model->history_save();
        model->grid_save();
    });
    EXPECT_TRUE(filesIn(path).empty());
}

TEST(ModelFolder, ModelWithoutAPathTouchesNoDiskAndReportsNothing)
{
    TempDir dir;
    const auto before = fs::current_path();
    // The working folder is moved into the empty temporary one, so a file written under a relative
    // path would be found there. A path built as "" plus "/name" would land in the root instead,
    // which the last loop looks for.
    fs::current_path(dir.path());
    auto model = memoryModel();
    auto polygon = std::make_shared<Polygon>();
    for (const auto& [x, y] : {std::make_pair(0.0, 0.0), {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
        polygon->add(x, y);
    model->m_projectStationTable = stations();
    // The first project elevation differs from the station table's 105, so the merge has a change
    // to make and prints the line checked below.
    setColumn(model->m_projectStationTable, "Elevation", {200, 115, 125, 130});
    auto c = capture([&] {
        model->save_base();
        model->dataStore_save();
        model->option_bool_set("Flag", true);
        EXPECT_EQ(model->path_sub("Sub"), "");
        model->geom_columnConfirm("NewColumn");
        model->geom_merge_project_tables();
        model->geom_exportCSV();
        model->geomEdit_Copy("Elevation", "Copy");
        model->geomEdit_Shift("Copy", 2);
        model->geomEdit_ComputeOutlier("Elevation", "Outlier", 30);
        model->grid_CopyToTable("Elevation", 0, model->m_shotTable, true);
        model->grid_CopyToTable_OnlyInvalid("Elevation", 0, 0, 1, model->m_stationTable, true);
        model->grid_CopyToTables("Elevation", 0.0f, true, polygon, 1, "", 0, 0, 0);
        model->geomEdit_SetToConstant("Elevation", 5);
        model->gridEdit_SetConstant("WaterDepth", nullptr, 0, 1);
        model->gridEdit_ClipRange("WaterDepth", polygon, 1, 0, 1);
        model->gridEdit_ClipPercent("WaterDepth", polygon, 2, 10);
        model->history_add("z", true, true, true);
    });
    // The working folder goes back before the checks, so that it is no longer inside the temporary
    // folder when that one is removed.
    fs::current_path(before);
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_TRUE(c.printed("Model_Base::geom_merge_project_tables( ) station,   Elevation"));
    // Edits still take effect in memory: the constant 5 set after the merge replaces the 200 that
    // the merge brought in.
    EXPECT_EQ(cell(model->m_stationTable, "Elevation", 0), 5);
    EXPECT_TRUE(filesIn(dir.path()).empty());
    for (const std::string f : {"/ShotTable", "/StationTable", "/Shot.csv", "/Description.file", "/grids.data",
                                "/History.txt", "/ModelGrid"})
        EXPECT_FALSE(fs::exists(f)) << f;
}

TEST(ModelFolder, SubFoldersAndEntriesAreCheckedNames)
{
    TempDir dir;
    auto model = newModel(dir);
    // path_sub creates the folder it names, whereas path_exists only looks and says false for
    // "Absent".
    EXPECT_EQ(model->path_sub("Extra"), (dir / "model" / "Extra").string());
    EXPECT_TRUE(fs::is_directory(dir / "model" / "Extra"));
    EXPECT_TRUE(model->path_exists("Extra"));
    EXPECT_TRUE(model->path_exists("ShotTable"));
    EXPECT_FALSE(model->path_exists("Absent"));
    // The names are empty, the parent folder, and paths with either kind of separator. Both calls
    // refuse each of them, which makes two reports per name.
    for (const std::string bad : {"", "..", "a/b", "x\\y"}) {
        // The starting values are the opposite of the expected results, so a call that returned
        // nothing useful would be noticed.
        std::string sub = "unset";
        bool exists = true;
        auto c = capture([&] {
            sub = model->path_sub(bad);
            exists = model->path_exists(bad);
        });
        EXPECT_EQ(sub, "") << bad;
        EXPECT_FALSE(exists) << bad;
        EXPECT_EQ(c.reports, 2) << bad;
    }
    EXPECT_FALSE(fs::exists(dir / "a"));
}

namespace {

// A derived model's arrays, written by a writer that can fail or throw.
class ArraysModel : public Model_Base {
public:
    using Model_Base::Model_Base;
    using Model_Base::save_arrays;
};

} // namespace

// The exception from the writer must reach the caller, yet the save set opened for the arrays has
// to be closed on the way out. A set left open would still be there when the next save begins.
TEST(ModelFolder, ArraysWhoseWriteThrowsLeaveNoSetForTheNextSave)
{
    TempDir dir;
    const std::string path = (dir / "model").string();
    fs::create_directory(path);
    std::shared_ptr<ArraysModel> model;
    capture([&] { model = std::make_shared<ArraysModel>(path, "Test", shots(), stations(), makeGrid()); });
    ASSERT_TRUE(model->m_hasFolder);
    capture([&] {
        EXPECT_THROW(model->save_arrays("Test", [](const std::string&) -> bool { throw std::runtime_error("cut"); }),
                     std::runtime_error);
    });
    EXPECT_FALSE(model->save_setOpen());
    // The next save reaches the folder, as its success says.
    model->m_options->value_put("After", "saved");
    capture([&] { model->save_base(); });
    EXPECT_TRUE(model->save_lastRefusal().empty());
    // A second object reads the folder, because the first one's options would show "After" even if
    // nothing had reached the disk.
    std::shared_ptr<Model_Base> read;
    capture([&] { read = std::make_shared<Model_Base>(path, shots(), stations()); });
    ASSERT_TRUE(read->m_refusal.empty()) << read->m_refusal;
    EXPECT_EQ(read->m_options->value_get("After", ""), "saved");
    // And the arrays themselves go into the folder once written.
    bool written = false;
    capture([&] {
        // The writer puts its data into the file it is handed and returns whether that worked;
        // after success the data is in the folder as threed.data.
        EXPECT_TRUE(model->save_arrays("Test", [&](const std::string& file) {
            written = QuandorFileSystem::singleton().record_save_streamed(file, [](RecordStream& out) { out.putInt32(7); });
            return written;
        }));
    });
    EXPECT_TRUE(written);
    EXPECT_TRUE(fs::exists(fs::path(path) / "threed.data"));
}

// A new model whose save stamp cannot be put in the folder writes nothing there: it would
// otherwise hold no stamp of the folder's, and its saves would be refused or left half done.
TEST(ModelFolder, NewModelWhoseStampCannotBeWrittenIsNotWritten)
{
    TempDir dir;
    const std::string path = (dir / "model").string();
    // A folder in the stamp's place: no file can be renamed over it.
    fs::create_directories(fs::path(path) / ModelSaveSet::StampName / "kept");
    // The constructor finds the folder but cannot place its stamp, so it gives the folder up and
    // notes the reason in m_refusal instead of throwing.
    std::shared_ptr<Model_Base> model;
    capture([&] { model = std::make_shared<Model_Base>(path, "Test", shots(), stations(), makeGrid()); });
    EXPECT_FALSE(model->m_hasFolder);
    EXPECT_NE(model->m_refusal.find("save stamp"), std::string::npos) << model->m_refusal;
    capture([&] { model->save_base(); });
    // The stamp's own folder, the lock file and the two table folders may be there, since they are
    // made before the stamp fails. The table folders must be empty, which shows that the stamp
    // comes before any table file.
    for (const std::string& name : filesIn(path))
        EXPECT_TRUE(name == ModelSaveSet::StampName || name == ".folder.lock" || name == "ShotTable" || name == "StationTable")
            << name;
    EXPECT_TRUE(filesIn(fs::path(path) / "ShotTable").empty());
    EXPECT_TRUE(filesIn(fs::path(path) / "StationTable").empty());
}

// A save of a model whose folder was emptied and a model of the same name made in it again
// commits nothing there, whether that happened before the set opened or while it was open (the
// set's staging folder then went with the old folder): it is refused as another's save, in those
// words, and the new model keeps its files.
TEST(ModelFolder, ASaveOfAModelMadeAgainMeanwhileIsRefusedAsAnothersSave)
{
    // The two rounds differ only in where save_setBegin comes: before the folder is removed, when
    // its staging folder goes as well, or after the new model is in place.
    for (const bool setOpenFirst : {false, true}) {
        SCOPED_TRACE(setOpenFirst ? "made again while the set was open" : "made again before the set opened");
        TempDir dir;
        auto old = newModel(dir, 0.2);
        ASSERT_TRUE(old->m_hasFolder);
        if (setOpenFirst)
            old->save_setBegin();
        fs::remove_all(dir / "model");
        // It has the same path and name as the old model, so neither can tell them apart. The
        // other water depth makes the files differ, and overwriting them would show.
        auto made = newModel(dir, 0.5);
        ASSERT_TRUE(made->m_hasFolder);
        // The snapshot is taken once the new model is complete. Comparing it after the refused
        // commit covers both changed files and anything the refused set might leave behind.
        const auto files = folderFiles((dir / "model").string());
        if (!setOpenFirst)
            old->save_setBegin();
        std::string reason;
        bool switched = false;
        capture([&] {
            old->history_add("the old model's line", false, false, true);
            // The commit reports through its return value, the reason and the flag. The flag must
            // stay false, as nothing was switched into the folder.
            EXPECT_FALSE(old->save_setCommit(reason, &switched));
        });
        EXPECT_FALSE(switched);
        EXPECT_TRUE(old->save_refusedChanged());
        EXPECT_EQ(reason, "the model Test was changed by another window or job since it was read");
        EXPECT_EQ(folderFiles((dir / "model").string()), files);
    }
}

// An object whose save was refused because another object of the model saved since reads the
// folder again (read_base): it then holds what that other save put there, and its next saves are
// made over it, each one over the last, rather than refused again as made over the old save.
TEST(ModelFolder, AnObjectReadAgainAfterAChangedRefusalSavesOverWhatItRead)
{
    TempDir dir;
    const auto a = newModel(dir);
    const std::string path = a->m_path;
    std::shared_ptr<Model_Base> b;
    // The second object opens the folder after the first was created and then saves. From then on
    // the first holds the state of an older save, so its own save is refused.
    capture([&] { b = std::make_shared<Model_Base>(path, shots(), stations()); });
    ASSERT_TRUE(b->m_refusal.empty()) << b->m_refusal;
    b->m_options->value_put("By", "b");
    capture([&] { b->save_base(); });
    ASSERT_TRUE(b->save_lastRefusal().empty()) << b->save_lastRefusal();
    a->m_options->value_put("By", "a");
    capture([&] { a->save_base(); });
    ASSERT_TRUE(a->save_refusedChanged()) << "the save over the old save went through";

    // Reading again discards the unsaved "a" in favour of the "b" on disk and brings the object
    // level with the folder, so save_changedSince turns false.
    capture([&] { a->read_base(); });
    EXPECT_EQ(a->m_options->value_get("By", ""), "b");
    EXPECT_FALSE(a->save_changedSince());
    // One save would not be enough: the second is made over the object's own first, and it would
    // be refused if a successful save did not update what the object knows of the folder.
    for (const char* value : {"first", "second"}) {
        SCOPED_TRACE(value);
        a->m_options->value_put("After", value);
        capture([&] { a->save_base(); });
        EXPECT_FALSE(a->save_refusedChanged());
        EXPECT_EQ(a->save_lastRefusal(), "");
        std::shared_ptr<Model_Base> read;
        capture([&] { read = std::make_shared<Model_Base>(path, shots(), stations()); });
        EXPECT_EQ(read->m_options->value_get("After", ""), value);
        // The value from the other object's save is still there, so these saves build on it and do
        // not undo it.
        EXPECT_EQ(read->m_options->value_get("By", ""), "b");
    }
}
