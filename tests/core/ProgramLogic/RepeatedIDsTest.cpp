// Geometry that repeats a shot or station ID, met where a merge, a dataset or a model is opened
// from its files: the opening is refused with the table, the ID and both rows named, the process
// goes on, and the files stay byte for byte as they were.

#include "DelayTime/Model_DT.h"
#include "Job/Job_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Gives row `again` the ID of row `first` in the table kept as a column folder; the refusal the
// repeat makes.
std::string repeatInColumnFolder(const std::string& folder, const std::string& name, uint64_t first, uint64_t again)
{
    auto table = TableFileManager::table_read(folder, name);
    const auto id = static_cast<size_t>(table->column_indexIfValid(name + "ID", -1));
    const int64_t value = table->getInt64(first, id);
    table->putInt64(again, id, value);
    TableFileManager files(folder, name);
    files.column_save(table, name + "ID", false);
    return "table " + name + " repeats " + name + "ID " + std::to_string(value) + " (rows " + std::to_string(first)
           + " and " + std::to_string(again) + ")";
}

// The same in a table kept as one record file.
std::string repeatInTableFile(const std::string& path, const std::string& name, uint64_t first, uint64_t again)
{
    auto& files = QuandorFileSystem::singleton();
    auto table = files.table_read(path);
    const auto id = static_cast<size_t>(table->column_indexIfValid(name + "ID", -1));
    const int64_t value = table->getInt64(first, id);
    table->putInt64(again, id, value);
    files.table_save(path, table);
    return "table " + name + " repeats " + name + "ID " + std::to_string(value) + " (rows " + std::to_string(first)
           + " and " + std::to_string(again) + ")";
}

} // namespace

TEST(RepeatedIDs, MergeGeometryRefusesTheMerge)
{
    for (const std::string name : {"Shot", "Station"}) {
        SyntheticMergeFixture f(false);
        ASSERT_TRUE(f.ok()) << f.built.out;
        const std::string folder = f.merge->path();
        capture([&] { f.merge.reset(); });
        std::string repeat;
        capture([&] { repeat = repeatInColumnFolder(folder + "/" + name + "Table", name, 2, 5); });
        const auto before = folderTree(f.root);

        std::string refusal = "x";
        std::shared_ptr<Program_Merge> merge;
        const Captured out = capture([&] { merge = Program_Merge::instance(f.mergeName, f.root, refusal); });
        EXPECT_EQ(merge, nullptr);
        EXPECT_EQ(refusal, "merge line: " + repeat) << out.out;
        EXPECT_EQ(out.messages(), std::vector<std::string>{"mismatch: " + repeat});

        // The windows' collection and the jobs' opening say the same.
        std::shared_ptr<Program_Merge> shared;
        capture([&] { shared = Program_Merge_Collection::singleton().merge(f.mergeName, f.root, refusal); });
        EXPECT_EQ(shared, nullptr);
        EXPECT_EQ(refusal, "merge line: " + repeat);
        auto options = DataStore::instance();
        options->value_put("Merge_Name", f.mergeName);
        options->value_put("QuandorPath", f.root);
        std::string jobReason;
        capture([&] { Job_Base::merge_fromOptions(options, [&](const std::string& r) { jobReason = r; }); });
        EXPECT_EQ(jobReason, "The merge cannot be opened: line (merge line: " + repeat + ")");

        EXPECT_EQ(changedPaths(before, folderTree(f.root)), std::vector<std::string>{}) << name;
    }
}

// A table changed on disk while the merge is open: the reload refuses it and the merge goes on
// with an empty table; the repairs of a reload write nothing then.
TEST(RepeatedIDs, GeometryReloadRefusesARepeatMadeMeanwhile)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string folder = f.merge->path() + "/ShotTable";
    const uint64_t rows = f.merge->geometry_Shot()->row_count();
    ASSERT_GT(rows, 3u);
    std::string repeat;
    capture([&] { repeat = repeatInColumnFolder(folder, "Shot", 0, 3); });
    // Without its initial coordinates a good reload writes them: this one must not.
    TableFileManager files(folder, "Shot");
    capture([&] { files.column_delete("Easting_Initial"); });
    const auto before = folderTree(folder);
    const Captured out = capture([&] { f.merge->geometry_reloadShot(); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"mismatch: " + repeat});
    EXPECT_EQ(f.merge->geometry_Shot()->row_count(), 0u);
    EXPECT_EQ(changedPaths(before, folderTree(folder)), std::vector<std::string>{});
}

TEST(RepeatedIDs, DatasetGeometryRefusesTheMerge)
{
    for (const std::string name : {"Shot", "Station"}) {
        SyntheticMergeFixture f(false);
        ASSERT_TRUE(f.ok()) << f.built.out;
        capture([&] { f.merge.reset(); });
        const std::string file = f.datasetPath + (name == "Shot" ? "/shot.bin" : "/station.bin");
        std::string repeat;
        capture([&] { repeat = repeatInTableFile(file, name, 1, 4); });
        const auto before = folderTree(f.root);

        std::string refusal;
        std::shared_ptr<Program_Merge> merge;
        const Captured out = capture([&] { merge = Program_Merge::instance(f.mergeName, f.root, refusal); });
        EXPECT_EQ(merge, nullptr);
        EXPECT_EQ(refusal, "merge line: dataset " + f.datasetPath + ": " + repeat) << out.out;
        EXPECT_TRUE(out.has("mismatch: " + repeat));
        EXPECT_TRUE(out.has(refusal));
        EXPECT_EQ(changedPaths(before, folderTree(f.root)), std::vector<std::string>{}) << name;
    }
}

TEST(RepeatedIDs, ModelGeometryRefusesTheModel)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string folder = f.modelPath();
    capture([&] {
        f.model.reset();
        f.merge.reset();
    });
    const std::string idFile = folder + "/StationTable/StationID_column.bin";
    const std::string intact = readFile(idFile);
    ASSERT_FALSE(intact.empty());
    std::string repeat;
    capture([&] { repeat = repeatInColumnFolder(folder + "/StationTable", "Station", 0, 1); });
    // Missing columns a good reading adds and unused ones it drops: a refused reading does neither.
    TableFileManager files(folder + "/StationTable", "Station");
    capture([&] { files.column_delete("Killed"); });

    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = Program_Merge::instance(f.mergeName, f.root); });
    ASSERT_NE(merge, nullptr);
    const auto before = folderTree(folder);
    std::shared_ptr<Model_DT> model;
    const Captured out = capture([&] { model = merge->delayTime(f.modelName, false); });
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(merge->model_refusal(), "model line: " + repeat);
    EXPECT_EQ(out.messages(), std::vector<std::string>{"mismatch: " + repeat});
    EXPECT_FALSE(merge->delayTime_isOpen(f.modelName));
    EXPECT_EQ(changedPaths(before, folderTree(folder)), std::vector<std::string>{});

    // Mended on disk, the model opens again.
    writeText(idFile, intact);
    capture([&] { model = merge->delayTime(f.modelName, false); });
    EXPECT_NE(model, nullptr);
    EXPECT_EQ(merge->model_refusal(), "");
    capture([&] {
        model.reset();
        merge.reset();
    });
}
