/*
 * Exercises the path, existence, list, table and store functions of DPM against real files, where
 * a project is a folder P, a category is a folder below it and an item is a folder below that.
 * Tests that touch the disk build their project in a temporary folder, lay out items with
 * saveDescription or writeText, and then check both the answer and what the call made or left
 * alone on disk. Several queries create folders as a side effect, so the order of calls within a
 * test matters. Calls that print or report run inside capture, which hands back the text and the
 * number of reports.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Uphole/UpholeSurvey.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

using namespace QuandorTest;

// Counts files and folders at every depth, the folder itself not included. The folder must exist,
// as the iterator throws on a missing one; the empty braces stand for the end iterator.
size_t entriesUnder(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::recursive_directory_iterator(folder), {}));
}

// Turns a folder into a described item. The folder is made first so that the store has a place to
// be written, and an existing folder is no error, so a test can add a description to an item that
// an earlier call made.
void saveDescription(const fs::path& item, const std::shared_ptr<DataStore>& store)
{
    fs::create_directories(item);
    QuandorFileSystem::singleton().dataStore_save((item / "Description.file").string(), store);
}

std::vector<std::string> columns(const std::shared_ptr<Table>& table)
{
    std::vector<std::string> names;
    for (size_t c = 0; c < table->column_count(); ++c)
        names.push_back(table->column_name(c));
    return names;
}

// Reads one row through getString, so that a whole row can be compared with a list of texts in one
// check, whatever the column types are.
std::vector<std::string> row(const std::shared_ptr<Table>& table, size_t r)
{
    std::vector<std::string> cells;
    for (size_t c = 0; c < table->column_count(); ++c)
        cells.push_back(table->getString(r, c));
    return cells;
}

} // namespace

TEST(DPMPaths, ItemFoldersAndModelFolders)
{
    QuandorTest::TempDir dir;
    const std::string P = dir.str();

    EXPECT_EQ(DPM::merge_path_vns(P, "m", "v"), P + "/Merges/m/VNS/v");
    EXPECT_EQ(DPM::merge_path_delayTime(P, "m", "d"), P + "/Merges/m/DelayTime/d");
    EXPECT_EQ(DPM::merge_path_aans(P, "m", "a"), P + "/Merges/m/AANS/a");
    // Asking for the three paths above makes the merge folder but not the category folder inside
    // it, so those results are names that a caller cannot write to yet. Flows, checked next, is
    // the exception: its folder is there when the call returns.
    EXPECT_TRUE(fs::is_directory(P + "/Merges/m"));
    EXPECT_FALSE(fs::exists(P + "/Merges/m/VNS"));
    EXPECT_FALSE(fs::exists(P + "/Merges/m/DelayTime"));
    EXPECT_EQ(DPM::merge_path_flows(P, "m"), P + "/Merges/m/Flows");
    EXPECT_TRUE(fs::is_directory(P + "/Merges/m/Flows"));
    EXPECT_EQ(DPM::merge_datasetList_FileName(P, "m"), P + "/Merges/m/Datasets.csv");

    struct Item {
        std::string (*path)(const std::string&, const std::string&);
        const char* category;
    };
    // These functions share one signature, so a single loop can check them. Unlike the VNS,
    // DelayTime and AANS paths, each makes the item's folder itself: for Datasets and the name x,
    // P/Datasets/x must be a directory after the call.
    const Item items[] = {{DPM::dataset_path, "Datasets"},          {DPM::uphole_path, "UpholeSurveys"},
                          {DPM::well_path, "WellCollections"},      {DPM::gravity_path, "GravityProjects"},
                          {DPM::image_path, "Images"},              {DPM::path_GuiOptions, "GuiOptions"}};
    for (const auto& item : items) {
        const std::string expected = P + "/" + item.category + "/x";
        EXPECT_EQ(item.path(P, "x"), expected);
        EXPECT_TRUE(fs::is_directory(expected)) << expected;
    }
    // Nothing is made under a project that does not exist.
    EXPECT_EQ(DPM::merge_path(P + "/missing", "m"), P + "/missing/Merges/m");
    EXPECT_FALSE(fs::exists(P + "/missing"));
}

TEST(DPMPaths, BadNamesAreRefusedAndCreateNothing)
{
    QuandorTest::TempDir dir;
    // The project lies one level below the temporary folder so that "../x", if it were joined
    // straight to P, would land on dir/x. That is still inside this test's own folder, and the end
    // of the test looks there.
    const std::string P = (dir / "project").string();
    // The project has to exist for the final count to mean something: under a missing project
    // nothing would be made even for a good name, and entriesUnder would throw.
    fs::create_directories(P);

    using PathOp = std::string (*)(const std::string&, const std::string&);
    const PathOp ops[] = {DPM::merge_path, DPM::dataset_path, DPM::path_GuiOptions, DPM::path_QuandorSubPath,
                          DPM::merge_datasetList_FileName};
    // The name with a zero byte needs its length of 3 given. Built from the literal alone it would
    // stop at the zero and become "a", which is a good name.
    const std::vector<std::string> badNames{"", ".", "..", "../x", "a/b", "a\\b", std::string("a\0b", 3), "line\nend"};
    for (const auto& bad : badNames) {
        SCOPED_TRACE(bad);
        for (const PathOp op : ops) {
            std::string got;
            const Captured c = capture([&] { got = op(P, bad); });
            EXPECT_EQ(got, "");
            // A refusal is reported once per call and not again by an inner function, even where
            // one path function builds on another.
            EXPECT_EQ(c.reports, 1);
        }
        // The merge name m is good here and just the item name is bad. As the count below must
        // still be 0, the item name has to be refused before the folder of merge m is made.
        // merge_dataStore answers with an empty store, not null, so its result can be used
        // directly.
        capture([&] {
            EXPECT_EQ(DPM::merge_path_vns(P, "m", bad), "");
            EXPECT_FALSE(DPM::dataset_exists(P, bad));
            EXPECT_FALSE(DPM::well_exists(P, bad));
            EXPECT_TRUE(DPM::merge_dataStore(P, bad)->value_keys().empty());
        });
    }
    // Folders count too, so not even an empty category folder such as Merges may be left behind by
    // a refused name.
    EXPECT_EQ(entriesUnder(P), 0u);
    EXPECT_FALSE(fs::exists(dir / "x"));

    // The counterpart to the refusals: spaces, parentheses, commas and letters outside ASCII are
    // allowed in a name.
    EXPECT_TRUE(QuandorFileSystem::name_valid("Survey 1 (2024), ä"));
}

TEST(DPMLists, ListsAndExistenceTests)
{
    QuandorTest::TempDir dir;
    const std::string P = dir.str();

    // Asking whether a merge exists makes its folder. The answer is false because the description
    // is missing, yet merge_list shows m straight afterwards, so being listed does not mean that
    // merge_exists holds.
    EXPECT_FALSE(DPM::merge_exists(P, "m"));
    EXPECT_TRUE(fs::is_directory(P + "/Merges/m"));
    EXPECT_EQ(DPM::merge_list(P), std::vector<std::string>{"m"});
    saveDescription(P + "/Merges/m", DataStore::instance());
    EXPECT_TRUE(DPM::merge_exists(P, "m"));

    // Names starting with check_disk and the hidden folder are left out of the list, while
    // check_dis, one letter short, stays. The folders are made in unsorted order, so the expected
    // result also shows that the list is sorted, and that a dataset without a description is still
    // listed.
    for (const char* name : {"check_disk_3_10", "check_disk", "survey1", "check_dis", ".hidden"})
        fs::create_directories(P + "/Datasets/" + name);
    EXPECT_EQ(DPM::dataset_list(P), (std::vector<std::string>{"check_dis", "survey1"}));

    const std::string printed = capture([&] {
                                    EXPECT_FALSE(DPM::dataset_exists(P, "d"));
                                    EXPECT_FALSE(DPM::uphole_exists(P, "u"));
                                    EXPECT_FALSE(DPM::well_exists(P, "w"));
                                    EXPECT_FALSE(DPM::gravity_exists(P, "g"));
                                }).out;
    // The text is compared as a whole, so the three other queries must print nothing.
    EXPECT_EQ(printed, "DPM:: uphole_exists() " + P + "/UpholeSurveys/u\n");
    // In contrast to merge_exists, these queries leave the item's folder unmade and make just its
    // category folder. Datasets was already there from the list check above; the other three
    // categories come from the queries.
    for (const char* item : {"/Datasets/d", "/UpholeSurveys/u", "/WellCollections/w", "/GravityProjects/g"})
        EXPECT_FALSE(fs::exists(P + item)) << item;
    for (const char* category : {"/Datasets", "/UpholeSurveys", "/WellCollections", "/GravityProjects"})
        EXPECT_TRUE(fs::is_directory(P + category)) << category;

    // A dataset needs its description; the others only their folder.
    fs::create_directories(P + "/Datasets/d");
    EXPECT_FALSE(DPM::dataset_exists(P, "d"));
    saveDescription(P + "/Datasets/d", DataStore::instance());
    EXPECT_TRUE(DPM::dataset_exists(P, "d"));
    fs::create_directories(P + "/WellCollections/w");
    fs::create_directories(P + "/GravityProjects/g");
    fs::create_directories(P + "/UpholeSurveys/u");
    capture([&] { EXPECT_TRUE(DPM::uphole_exists(P, "u")); });
    EXPECT_TRUE(DPM::well_exists(P, "w"));
    EXPECT_TRUE(DPM::gravity_exists(P, "g"));

    EXPECT_FALSE(DPM::dataset_hasSeismic(P, "d"));
    // One byte is enough for a yes, so the answer rests on the file being there and not on its
    // content.
    writeText(P + "/Datasets/d/tensor.seismic", "x");
    EXPECT_TRUE(DPM::dataset_hasSeismic(P, "d"));
}

TEST(DPMLists, DatasetListOfAMerge)
{
    QuandorTest::TempDir dir;
    const std::string P = dir.str();
    const std::string file = P + "/Merges/m/Datasets.csv";

    // No list has been saved yet; that reads as an empty list.
    EXPECT_TRUE(DPM::merge_datasetList_read(P, "m").empty());

    DPM::merge_datasetList_save(P, "m", {{" a ", "b"}, {"x,y", "say \"hi\""}});
    // A comma or a quote in a field puts it in quotes, with inner quotes doubled. Outer spaces
    // alone do not, and they are written as given. Reading trims them, so " a " comes back as "a"
    // and a round trip does not keep them.
    EXPECT_EQ(readFile(file), " a ,b\n\"x,y\",\"say \"\"hi\"\"\"\n");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DPM::merge_datasetList_read(P, "m"), (Pairs{{"a", "b"}, {"x,y", "say \"hi\""}}));

    // Lines as other writers leave them: extra tokens ignored, single tokens and empty lines dropped.
    writeText(file, "one\n\nd1, s1 ,extra\r\nlonely,\n\"two\nlines\",z\n");
    // Traced by line: "one" has a single token and is dropped, as is the empty line; d1 and s1 are
    // trimmed and "extra" ignored, carriage return included; "lonely," has an empty second token
    // and is dropped; the quoted line break belongs to its field, so the last two lines form one
    // pair.
    EXPECT_EQ(DPM::merge_datasetList_read(P, "m"), (Pairs{{"d1", "s1"}, {"two\nlines", "z"}}));
}

TEST(DPMTables, MergeAndDatasetTables)
{
    QuandorTest::TempDir dir;
    const std::string P = dir.str();

    auto described = DataStore::instance();
    described->value_put("Time", "Mon Mar 04 10:00:00 2024");
    described->value_put("ProjectID", "1000");
    described->value_put("TraceCount", "12");
    described->value_put("StationCount", "3");
    described->value_put("ShotCount", "4");
    saveDescription(P + "/Merges/good", described);
    // Called for its side effect: it makes the folder of merge m without a description, which
    // gives the table its third row.
    EXPECT_FALSE(DPM::merge_exists(P, "m"));
    fs::create_directories(P + "/Merges/damaged");
    const std::string junk = "not a store at all, just text";
    writeText(P + "/Merges/damaged/Description.file", junk);

    std::shared_ptr<Table> merges;
    const int64_t reports = capture([&] { merges = DPM::merge_table(P); }).reports;

    // Two folders, damaged and m, lack a readable description, but they share a single report.
    EXPECT_EQ(reports, 1) << "one report for the table";
    EXPECT_EQ(merges->name(), "Program_Merge");
    EXPECT_EQ(columns(merges), (std::vector<std::string>{"Name", "ID", "Creation time", "Traces", "Stations",
                                                                "Shots", "Seismic"}));
    ASSERT_EQ(merges->row_count(), 3u);
    // What a row shows when its keys are missing: "Error" for the ID and the creation time, blanks
    // for the three counts and "0" for Seismic. The name comes from the folder, so it is present
    // in any case.
    const std::vector<std::string> empty{"Error", "Error", "", "", "", "0"};
    auto expectRow = [&](size_t r, const std::string& name, const std::vector<std::string>& rest) {
        std::vector<std::string> expected{name};
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(row(merges, r), expected);
    };
    expectRow(0, "damaged", empty);
    expectRow(1, "good", {"1000", "Mon Mar 04 10:00:00 2024", "12", "3", "4", "0"});
    expectRow(2, "m", empty);
    // The counts are text columns as well, which is what lets a missing count be a blank instead
    // of a number.
    for (size_t c = 0; c < merges->column_count(); ++c)
        EXPECT_EQ(merges->column_datatype(c), DataType::Text);
    // Building the table must not rewrite or replace a description that it could not read.
    EXPECT_EQ(readFile(P + "/Merges/damaged/Description.file"), junk);

    // The table does show a check_disk dataset, although dataset_list leaves such names out.
    saveDescription(P + "/Datasets/check_disk_1", described);
    auto datasets = DPM::dataset_table(P);
    EXPECT_EQ(datasets->name(), "Program_Dataset");
    EXPECT_EQ(columns(datasets),
              (std::vector<std::string>{"Name", "Creation time", "Traces", "Stations", "Shots", "Seismic"}));
    ASSERT_EQ(datasets->row_count(), 1u);
    EXPECT_EQ(row(datasets, 0),
              (std::vector<std::string>{"check_disk_1", "Mon Mar 04 10:00:00 2024", "12", "3", "4", "0"}));
}

TEST(DPMTables, FoldersWithoutAUsableDescriptionAreListed)
{
    // Under each category: one good item and three without a usable description (missing,
    // empty, not a store). Each table lists all four by name, the three with the values of a
    // description lacking every key, and reports once, naming them.
    struct Case {
        const char* category;
        std::shared_ptr<Table> (*table)(const std::string&);
        std::vector<std::string> lacking; // the row after the name
        // The good description has no StationCount or ShotCount, so these two cells are blank here
        // too. A readable description with missing keys is not part of the report.
        std::vector<std::string> good;
    };
    // The dataset table has no ID column, so its rows are one cell shorter than the merge rows and
    // hold a single "Error".
    const std::vector<Case> cases = {
        {"Merges", DPM::merge_table, {"Error", "Error", "", "", "", "0"},
         {"7", "Tue Apr 02 09:30:00 2024", "5", "", "", "0"}},
        {"Datasets", DPM::dataset_table, {"Error", "", "", "", "0"}, {"Tue Apr 02 09:30:00 2024", "5", "", "", "0"}},
    };
    QuandorTest::TempDir dir;
    const std::string P = dir.str();
    auto described = DataStore::instance();
    described->value_put("Time", "Tue Apr 02 09:30:00 2024");
    described->value_put("ProjectID", "7");
    described->value_put("TraceCount", "5");
    const std::string junk = "plain text, no store";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        const std::string folder = P + "/" + c.category;
        saveDescription(folder + "/good", described);
        fs::create_directories(folder + "/missing");
        fs::create_directories(folder + "/empty");
        writeText(folder + "/empty/Description.file", "");
        fs::create_directories(folder + "/damaged");
        writeText(folder + "/damaged/Description.file", junk);

        std::shared_ptr<Table> table;
        const Captured run = capture([&] { table = c.table(P); });
        EXPECT_EQ(run.reports, 1);
        // One message names the category folder once and then the items in sorted order. The empty
        // file counts as unreadable just as the missing and the damaged one do.
        EXPECT_EQ(run.messages(),
                  std::vector<std::string>{"no readable Description.file in " + folder + ": damaged, empty, missing"});
        ASSERT_EQ(table->row_count(), 4u);
        const std::vector<std::string> names{"damaged", "empty", "good", "missing"};
        for (size_t r = 0; r < names.size(); ++r) {
            std::vector<std::string> expected{names[r]};
            const auto& rest = names[r] == "good" ? c.good : c.lacking;
            expected.insert(expected.end(), rest.begin(), rest.end());
            EXPECT_EQ(row(table, r), expected) << r;
        }

        // Their folders and files are left as they were.
        EXPECT_FALSE(fs::exists(folder + "/missing/Description.file"));
        EXPECT_TRUE(fs::is_regular_file(folder + "/empty/Description.file"));
        EXPECT_EQ(fs::file_size(folder + "/empty/Description.file"), 0u);
        EXPECT_EQ(readFile(folder + "/damaged/Description.file"), junk);
        // The missing item must still be an empty folder, and the others must hold their
        // Description.file and nothing more, such as a temporary or set-aside copy.
        for (const auto& name : names)
            EXPECT_EQ(entriesUnder(folder + "/" + name), name == "missing" ? 0u : 1u) << name;
    }
}

TEST(DPMDescriptions, RecordCheckFindsEveryTruncation)
{
    // The store holds one entry of each kind, a value, a list, a child store and a buffer, so that
    // the cuts below fall inside every kind of entry.
    auto child = DataStore::instance();
    child->value_put("k", "v");
    auto store = DataStore::instance();
    store->value_put("Name", "x");
    store->list_put("L", {"a", "bb"});
    store->tree_put("child", child);
    auto payload = Buffer::instance(16);
    payload->putInt32(5);
    store->buffer_put("B", payload);
    auto record = Buffer::instance(10);
    store->serialize(record);
    // After serialize the position is the number of bytes written. The array may be larger than
    // that, so this and not the array's size is the record's length.
    const uint64_t length = record->m_position;

    const auto cut = [&](uint64_t n) {
        return std::make_shared<Buffer>(record->m_array, n);
    };
    EXPECT_TRUE(DataStore::record_isStore(cut(length)));
    // Tries every length from the four bytes of the magic up to one byte short of the whole
    // record. Each must be refused, even where the cut falls exactly between two entries.
    for (uint64_t n = 4; n < length; ++n)
        EXPECT_FALSE(DataStore::record_isStore(cut(n))) << n;

    // Damage inside a child store is found too (the store reader would end the process there).
    auto damaged = cut(length);
    const std::string bytes(reinterpret_cast<const char*>(damaged->m_array), length);
    size_t at = 0;
    const int32_t magic = DataStore::Magic;
    const std::string magicBytes(reinterpret_cast<const char*>(&magic), 4);
    // The search starts after the first four bytes, which are the outer store's own magic, so the
    // next match is the magic of the child store.
    at = bytes.find(magicBytes, 4);
    // Without a match the index would lie far outside the array in the write below, so the test
    // has to stop here.
    ASSERT_NE(at, std::string::npos);
    damaged->m_array[at] ^= 0xff;
    EXPECT_FALSE(DataStore::record_isStore(damaged));
}

TEST(DPMDescriptions, MissingOrForeignDescriptionGivesAStoreThatDidNotRead)
{
    QuandorTest::TempDir dir;
    std::shared_ptr<DataStore> missing;
    QuandorTest::capture([&] { missing = DPM::merge_dataStore(dir.str(), "m"); });
    // The caller gets a store even when there is nothing to read. m_readOk, not a null pointer,
    // tells it apart from a description that was read and happened to be empty.
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->m_readOk);
    EXPECT_TRUE(missing->value_keys().empty());
    std::filesystem::create_directories(dir / "Merges" / "m");
    { std::ofstream(dir / "Merges" / "m" / "Description.file") << "not a store"; }
    std::shared_ptr<DataStore> foreign;
    const auto out = QuandorTest::capture([&] { foreign = DPM::merge_dataStore(dir.str(), "m"); });
    EXPECT_FALSE(foreign->m_readOk);
    // The file starts with "not ", which cannot be the magic. Exactly one message is expected, so
    // the failed read is not reported a second time by merge_dataStore.
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad magic"});

    auto store = DataStore::instance();
    store->value_put("Time", "t");
    saveDescription(dir / "Merges" / "m", store);
    EXPECT_EQ(DPM::merge_dataStore(dir.str(), "m")->value_get("Time", ""), "t");
}

TEST(DPMObjects, UpholeGetBuildsOrReadsTheSurvey)
{
    QuandorTest::TempDir dir;
    const std::string P = dir.str();

    // decltype takes the return type without making the call, so nothing is created on disk until
    // the captured call runs.
    decltype(DPM::uphole_get(P, "s")) fresh;
    capture([&] { fresh = DPM::uphole_get(P, "s"); });
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->m_folder, P + "/UpholeSurveys/s");
    EXPECT_EQ(fresh->m_description->value_get("Count", ""), "0");
    // A new survey gets its description at once, with a Count of "0" and a Time, but no data file.
    // The next call of uphole_get can therefore still tell that no survey record was saved.
    EXPECT_FALSE(fs::exists(P + "/UpholeSurveys/s/data"));
    auto onDisk = QuandorFileSystem::singleton().dataStore_read(P + "/UpholeSurveys/s/Description.file");
    EXPECT_EQ(onDisk->value_get("Count", ""), "0");
    EXPECT_FALSE(onDisk->value_get("Time", "").empty());

    // A survey record under "data": the survey comes from it alone.
    std::shared_ptr<UpholeSurvey> recorded;
    capture([&] { recorded = std::make_shared<UpholeSurvey>(P, "s"); });
    recorded->m_name = "Recorded";
    // Builds each location as its record would lie on disk: magic, version, then the store with
    // the name. The order has to match what the reading constructor expects.
    for (const char* name : {"U1", "U2"}) {
        auto store = DataStore::instance();
        store->value_put("Name", name);
        auto location = Buffer::instance(100);
        location->putInt32(UpholeSurvey_Location::Magic);
        location->putInt32(UpholeSurvey_Location::Version);
        store->serialize(location);
        // Writing left the position at the end of the record; it goes back to 0 so that the
        // constructor reads from the magic on.
        location->m_position = 0;
        recorded->m_locations.push_back(std::make_shared<UpholeSurvey_Location>(location));
    }
    auto record = Buffer::instance(2000);
    recorded->serialize(record);
    QuandorFileSystem::singleton().buffer_save(P + "/UpholeSurveys/s/data", record, false);

    auto read = DPM::uphole_get(P, "s");
    EXPECT_EQ(read->m_name, "Recorded");
    ASSERT_EQ(read->m_locations.size(), 2u);
    EXPECT_EQ(read->m_locations[1]->m_name, "U2");
    // A survey read from its record does not get the folder that a fresh one has, so code using
    // m_folder cannot count on it after this path.
    EXPECT_EQ(read->m_folder, "");
}

// The one-look check and read of a merge against the two steps it stands for, merge_exists and
// then dataStore_readChecked, each case laid out twice so that each way meets the same files:
// the answers, the store, the reports and the folders left behind must be the same.
TEST(DPMLists, MergeDescriptionCheckedAsExistsThenRead)
{
    QuandorTest::TempDir dir;
    auto described = DataStore::instance();
    described->value_put("ShotCount", "4");
    described->value_put("Time", "Mon Mar 04 10:00:00 2024");

    struct Case {
        const char* name;
        // Lays out the files of one case under the given Merges folder. It is called for three
        // different roots, so it must build from its argument alone.
        std::function<void(const fs::path& merges)> lay;
    };
    const std::vector<Case> cases = {
        {"good", [&](const fs::path& m) { saveDescription(m / "good", described); }},
        {"empty", [](const fs::path& m) { fs::create_directories(m / "empty"); writeText((m / "empty/Description.file").string(), ""); }},
        {"damaged", [](const fs::path& m) { fs::create_directories(m / "damaged"); writeText((m / "damaged/Description.file").string(), "not a store, text"); }},
        {"cut", [&](const fs::path& m) {
             saveDescription(m / "cut", described);
             // Six bytes keep the four of the magic and two more, so a check of the magic alone
             // would take this file for a store.
             fs::resize_file(m / "cut/Description.file", 6);
         }},
        {"bare", [](const fs::path& m) { fs::create_directories(m / "bare"); }},
        {"folder", [](const fs::path& m) { fs::create_directories(m / "folder/Description.file"); }},
        {"linked", [&](const fs::path& m) {
             saveDescription(m / "elsewhere", described);
             fs::create_directories(m / "linked");
             fs::create_symlink(m / "elsewhere/Description.file", m / "linked/Description.file");
         }},
        {"dangling", [](const fs::path& m) {
             fs::create_directories(m / "dangling");
             fs::create_symlink(m / "nowhere", m / "dangling/Description.file");
         }},
        {"piped", [](const fs::path& m) {
             fs::create_directories(m / "piped");
             // A pipe without a writer blocks a plain open for reading, so a check that opened it
             // before looking at the file type would hang the test here.
             ASSERT_EQ(::mkfifo((m / "piped/Description.file").c_str(), 0644), 0);
         }},
        {"absent", [](const fs::path&) {}},
        {"bad\x01name", [](const fs::path&) {}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is numbered by the case's place in the vector, "good" giving old_0 and new_0.
        // This relies on c being a reference to the element itself; a copy would have an unrelated
        // address.
        const fs::path oldRoot = dir.path() / (std::string("old_") + std::to_string(&c - cases.data()));
        const fs::path newRoot = dir.path() / (std::string("new_") + std::to_string(&c - cases.data()));
        fs::create_directories(oldRoot / "Merges");
        fs::create_directories(newRoot / "Merges");
        c.lay(oldRoot / "Merges");
        c.lay(newRoot / "Merges");

        bool oldExists = false, oldDamaged = false;
        std::shared_ptr<DataStore> oldStore;
        const Captured oldSaid = capture([&] {
            oldExists = DPM::merge_exists(oldRoot.string(), c.name);
            if (oldExists)
                oldStore = QuandorFileSystem::singleton().dataStore_readChecked(
                    oldRoot.string() + "/Merges/" + c.name + "/Description.file", oldDamaged);
        });
        // Both start as true, the opposite of what a missing merge gives, so the call has to set
        // them in every case and not just when it finds something.
        bool exists = true, damaged = true;
        std::shared_ptr<DataStore> store;
        const Captured said = capture([&] { store = DPM::merge_dataStoreChecked(newRoot.string(), c.name, exists, damaged); });

        EXPECT_EQ(exists, oldExists);
        EXPECT_EQ(damaged, oldDamaged);
        ASSERT_EQ(store != nullptr, oldStore != nullptr);
        if (store) {
            EXPECT_EQ(store->value_keys(), oldStore->value_keys());
            // The fallback "-" keeps a missing key apart from one stored with an empty value.
            EXPECT_EQ(store->value_get("ShotCount", "-"), oldStore->value_get("ShotCount", "-"));
            EXPECT_EQ(store->value_get("Time", "-"), oldStore->value_get("Time", "-"));
        }
        EXPECT_EQ(said.reports, oldSaid.reports);
        // The roots differ, old_2 against new_2 for instance, so this holds just for messages that
        // do not name the path.
        EXPECT_EQ(said.messages(), oldSaid.messages());
        // The same folders made (merge_exists makes a missing merge folder).
        std::vector<std::string> oldEntries, newEntries;
        for (const auto& e : fs::recursive_directory_iterator(oldRoot))
            oldEntries.push_back(fs::relative(e.path(), oldRoot).string());
        for (const auto& e : fs::recursive_directory_iterator(newRoot))
            newEntries.push_back(fs::relative(e.path(), newRoot).string());
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(oldEntries.begin(), oldEntries.end());
        std::sort(newEntries.begin(), newEntries.end());
        EXPECT_EQ(newEntries, oldEntries);
    }

    // What each case must give, written out: only the good and the linked descriptions are read,
    // the damaged and the cut ones exist but are damaged, the rest do not exist.
    const fs::path root = dir.path() / "named";
    // Here the cases share one Merges folder, fresh so that folders made by the comparison runs
    // above cannot affect the answers.
    fs::create_directories(root / "Merges");
    for (const Case& c : cases)
        c.lay(root / "Merges");
    // "read" means that a store came back. A damaged description has exists and damaged set but
    // gives a null store, so a caller has to look at the pointer before using it.
    struct Want {
        const char* name;
        bool exists, damaged, read;
    };
    for (const Want& w : std::vector<Want>{{"good", true, false, true}, {"linked", true, false, true},
                                           {"damaged", true, true, false}, {"cut", true, true, false},
                                           {"empty", false, false, false}, {"bare", false, false, false},
                                           {"folder", false, false, false}, {"dangling", false, false, false},
                                           {"piped", false, false, false},
                                           {"absent", false, false, false}, {"bad\x01name", false, false, false}}) {
        SCOPED_TRACE(w.name);
        bool exists = false, damaged = false;
        std::shared_ptr<DataStore> store;
        capture([&] { store = DPM::merge_dataStoreChecked(root.string(), w.name, exists, damaged); });
        EXPECT_EQ(exists, w.exists);
        EXPECT_EQ(damaged, w.damaged);
        ASSERT_EQ(store != nullptr, w.read);
        if (store) {
            EXPECT_EQ(store->value_get("ShotCount", "-"), "4");
        }
    }
}
