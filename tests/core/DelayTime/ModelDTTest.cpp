/*
 * Checks Model_DT as a container: how it stores its branch definition, tables, grids and options
 * on disk, and what it does without a folder. Opening a saved model is the central step, because
 * that is when columns and grids of branches beyond the definition are dropped from memory and
 * disk. The other tests cover the branch counts derived from table columns, the independence of a
 * clone, and the grids computed from branch locations.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Shared/Base/DT_Strings.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"
#include "ThreeRowGeometry.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Gives each branch its own values, so that mixed-up branches would show: branch 2 has offsets 200
// to 299, 2000 m/s and 20 ms. The offset ranges do not overlap.
std::shared_ptr<Branch> branches(int32_t count)
{
    auto b = std::make_shared<Branch>();
    auto loc = std::make_shared<BranchLocation>(100, 0);
    for (int32_t n = 1; n <= count; ++n) {
        loc->m_enabled->put(n, true);
        loc->m_minOffsets->put(static_cast<uint64_t>(n), 100.0f * n);
        loc->m_maxOffsets->put(static_cast<uint64_t>(n), 100.0f * n + 99);
        loc->m_velocities->put(static_cast<uint64_t>(n), 1000.0f * n);
        loc->m_delayTimes->put(static_cast<uint64_t>(n), 10.0f * n);
    }
    b->m_list.push_back(loc);
    return b;
}

} // namespace

// Storing a null branch creates no record, and reading an absent one returns an empty Branch, not
// null, without creating the record either. Callers can therefore use the result directly.
TEST(ModelDT, DataStoreKeepsTheBranchRecord)
{
    auto store = DataStore::instance();
    store->buffer_Branch_put("Branch", nullptr);
    EXPECT_FALSE(store->buffer_exists("Branch"));
    auto missing = store->buffer_Branch_get("Branch");
    EXPECT_TRUE(missing->m_list.empty());
    EXPECT_FALSE(store->buffer_exists("Branch"));
    store->buffer_Branch_put("Branch", branches(2));
    // Reads twice because the first read must leave the stored buffer ready to be read again from
    // its start.
    for (int pass = 0; pass < 2; ++pass) {
        auto read = store->buffer_Branch_get("Branch");
        EXPECT_EQ(read->maxValidBranch(), 2);
    }
}

TEST(ModelDT, NewModelAndReopenDropsBranchesBeyondTheDefinition)
{
    TempDir dir;
    const std::string path = (dir / "Model").string();
    std::filesystem::create_directories(path);
    auto model = std::make_shared<Model_DT>(path, "Line", threeRowGeometry("Shot"), threeRowGeometry("Station"), smallModelGrid());
    EXPECT_EQ(model->m_modelType, "DelayTime");
    {
        // Opens the folder right after creation, before any save_all, so the options with the
        // branch record must already be on disk. The scope ends this second model before the first
        // one goes on changing the same folder.
        Model_DT reopened(path, threeRowGeometry("Shot"), threeRowGeometry("Station"));
        auto buffer = reopened.m_options->buffer_get("Branch");
        const Bytes expected = {0x65, 0xb5, 0x34, 0x00, 0xe9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8f, 0x40};
        // A nonzero position marks the end of the bytes in use; at position 0 the whole array
        // length counts. Comparing only that part ignores spare room at the end.
        const uint64_t length = buffer->m_position != 0 ? buffer->m_position : buffer->m_arrayLength;
        EXPECT_EQ(Bytes(buffer->m_array, buffer->m_array + length), expected);
        EXPECT_EQ(reopened.m_modelType, "DelayTime");
    }

    auto& names = DT_Strings::singleton();
    // Fills 7 branches with 21 names each, 147 columns per table and as many grids, before the
    // definition is cut to 2 branches. Asking for a grid is enough to create it.
    for (int32_t b = 1; b <= 7; ++b)
        for (int32_t key = 0; key < 21; ++key) {
            model->geom_columnInit(names.name(key, b), 1.0);
            model->grid_get(names.name(key, b));
        }
    // These two names are not built from the list of 21, so they show whether the drop also
    // handles the analysis grids: branch 3 has to go and branch 2 has to stay.
    model->grid_get("GridAnalysis_SumW_3");
    model->grid_get("GridAnalysis_Error_2");
    // The definition must be set before saving. The surplus columns are still saved with it, and
    // opening the folder is what removes them, as the printed line below shows.
    model->branch_set(branches(2));
    model->save_all();
    ASSERT_TRUE(std::filesystem::exists(path + "/Branch.csv"));

    std::shared_ptr<Model_DT> opened;
    const auto cap = capture([&] { opened = std::make_shared<Model_DT>(path, threeRowGeometry("Shot"), threeRowGeometry("Station")); });
    EXPECT_TRUE(cap.printed("Model_DT::geom_columnsDropUnused() geom_regenerateSQL 2"));
    EXPECT_EQ(opened->m_branch->maxValidBranch(), 2);
    // Of the 147 columns the 42 of branches 1 and 2 must survive in both tables and as grids, and
    // the other 105 must be gone. Checking both directions also catches a drop that removes too
    // much.
    for (int32_t b = 1; b <= 7; ++b)
        for (int32_t key = 0; key < 21; ++key) {
            const std::string column = names.name(key, b);
            EXPECT_EQ(opened->m_shotTable->column_exists(column), b <= 2) << column;
            EXPECT_EQ(opened->m_stationTable->column_exists(column), b <= 2) << column;
            EXPECT_EQ(opened->grid_exists(column), b <= 2) << column;
        }
    EXPECT_FALSE(opened->grid_exists("GridAnalysis_SumW_3"));
    EXPECT_TRUE(opened->grid_exists("GridAnalysis_Error_2"));
    // Nothing left to drop: the second line is not printed.
    const auto again = capture([&] { opened->geom_columnsDropUnused(); });
    EXPECT_FALSE(again.printed("Model_DT::geom_columnsDropUnused() geom_regenerateSQL 2"));
    // The dropped columns' files are gone too.
    Model_DT third(path, threeRowGeometry("Shot"), threeRowGeometry("Station"));
    EXPECT_FALSE(third.m_shotTable->column_exists("DelayTime_3"));

    // branch_set without a branch keeps it, prints nothing and rewrites both files.
    std::filesystem::remove(path + "/Branch.csv");
    // With both files removed first, their presence afterwards proves that the call wrote them,
    // even though the branch stayed the same.
    std::filesystem::remove(path + "/Description.file");
    const auto set = capture([&] { opened->branch_set(nullptr); });
    EXPECT_TRUE(set.out.empty());
    EXPECT_EQ(opened->m_branch->maxValidBranch(), 2);
    EXPECT_TRUE(std::filesystem::exists(path + "/Branch.csv"));
    EXPECT_TRUE(std::filesystem::exists(path + "/Description.file"));

    // A missing folder still gives a (empty) branch definition.
    Model_DT none((dir / "none").string(), threeRowGeometry("Shot"), threeRowGeometry("Station"));
    ASSERT_TRUE(none.m_branch);
    EXPECT_TRUE(none.m_branch->m_list.empty());
}

TEST(ModelDT, RefractorCountsAndAnalysisBranch)
{
    auto shots = threeRowGeometry("Shot");
    auto stations = threeRowGeometry("Station");
    Model_DT model(shots, stations, smallModelGrid(), branches(3));
    auto& names = DT_Strings::singleton();
    // Adds the columns for keys 1 and 4 to both tables for branches 1 to upTo. Columns that
    // already exist are simply found again, so a later call with 7 extends the earlier 3.
    auto add = [&](int32_t upTo) {
        for (const auto& t : {model.m_shotTable, model.m_stationTable})
            for (int32_t n = 1; n <= upTo; ++n) {
                t->column_index(names.name(1, n), DataType::Float64);
                t->column_index(names.name(4, n), DataType::Float64);
            }
    };
    add(3);
    // Three branches have their columns, but without Velocity_0 the count stays 0. Adding it to
    // both tables makes the count 3.
    EXPECT_EQ(model.maxRefractorsModeled(), 0);
    model.m_shotTable->column_index("Velocity_0", DataType::Float64);
    model.m_stationTable->column_index("Velocity_0", DataType::Float64);
    // Only the shot table gets this column, and the count below still stops at 3.
    model.m_shotTable->column_index("Elevation_4", DataType::Float64);
    EXPECT_EQ(model.maxRefractorsModeled(), 3);
    add(7);
    // The result is 7 although the branch definition has only 3, so the count follows the table
    // columns.
    const auto cap = capture([&] { EXPECT_EQ(model.maxRefractorsModeled(), 7); });
    EXPECT_EQ(cap.reports, 0);

    EXPECT_EQ(model.branch_GetMaxAnalysisBranch(), 0);
    // Columns in the shot table alone are enough for this count, unlike the refractor count above.
    model.m_shotTable->column_index("DelayTime_1", DataType::Float64);
    model.m_shotTable->column_index("DelayTime_2", DataType::Float64);
    EXPECT_EQ(model.branch_GetMaxAnalysisBranch(), 2);
    // The option limits the result: a maximum of 0 gives 0 even though two delay-time columns are
    // present.
    model.m_options->tree_get("Analysis")->value_putInt32("DTA_MaxAnalysisBranch", 0);
    EXPECT_EQ(model.branch_GetMaxAnalysisBranch(), 0);
}

TEST(ModelDT, InMemoryCloneGridsAndVelocityField)
{
    TempDir dir;
    // True when the folder is empty. The same test after save_all shows that a model built without
    // a path writes nothing there.
    const auto before = std::filesystem::directory_iterator(dir.path()) == std::filesystem::directory_iterator();
    auto branch = branches(2);
    branch->m_list[0]->m_enabled->put(2, true);
    auto model = std::make_shared<Model_DT>(threeRowGeometry("Shot"), threeRowGeometry("Station"), smallModelGrid(), branch);
    // The model keeps the caller's branch object itself, not a copy, so the changes made through
    // m_branch below also reach the local variable.
    EXPECT_EQ(model->m_branch, branch);
    model->m_options->value_putBool("Analysis_UseGrid", true);
    model->m_options->value_putDouble("WaterVelocity", 1500);
    EXPECT_FALSE(model->branch_save());
    model->save_all();
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path()) == std::filesystem::directory_iterator(), before);

    // A clone copies the tables and the branch into objects of its own but does not take over the
    // option values: WaterVelocity falls back to the 5000 passed as default. Setting 1200 on the
    // copy leaves 1500 on the source.
    auto copy = model->clone();
    EXPECT_FALSE(copy->velocity_grid_update());
    EXPECT_EQ(copy->m_options->value_getDouble("WaterVelocity", 5000), 5000);
    copy->m_options->value_putDouble("WaterVelocity", 1200);
    EXPECT_EQ(model->m_options->value_getDouble("WaterVelocity", 5000), 1500);
    EXPECT_NE(copy->m_branch, model->m_branch);
    EXPECT_NE(copy->m_shotTable, model->m_shotTable);
    EXPECT_EQ(copy->m_branch->maxValidBranch(), 2);

    // A branch that no used location defines gets 0 in its four grids.
    model->m_branch->m_list[0]->m_used = true;
    // The new location enables branch 1 only, and the first one, which holds both branches, is
    // then marked unused. Branch 2 is left without a location, and branch 1 depends on the new
    // location alone.
    model->m_branch->m_list.push_back(std::make_shared<BranchLocation>(0, 0));
    model->m_branch->m_list[1]->m_enabled->put(1, true);
    model->m_branch->m_list[0]->m_used = false;
    model->branch_ComputeGrids();
    for (const char* name : {"DelayTime_2", "Velocity_2", "MinOffset_2", "MaxOffset_2"}) {
        ASSERT_TRUE(model->grid_exists(name));
        EXPECT_EQ(model->grid_get(name)->get(3, 2), 0.0f) << name;
    }
    // The unused location holds 1000 for branch 1, so a 0 here shows that it has no influence on
    // the grid.
    EXPECT_EQ(model->grid_get("Velocity_1")->get(3, 2), 0.0f); // the used location holds 0 values

    // The velocity field takes its branch 1 values from this grid, so the grid is filled before
    // the field is first requested.
    model->grid_get("Velocity_1")->clear(2500.0f);
    auto field = model->velocity_grid();
    // A second request returns the same object, so all callers share one field and a change made
    // through one is seen by the others.
    EXPECT_EQ(field, model->velocity_grid());
    EXPECT_EQ(field->array_get(1, "Velocity")->get(0, 0), 2500.0f);
    EXPECT_EQ(field->m_grid->m_nodeCountX, 10);
}
