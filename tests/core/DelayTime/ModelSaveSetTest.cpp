// A model's save set in one process: what it writes stays out of the model until the commit,
// new columns and other writers' columns both come through it, a failed write refuses the commit
// with the model as it was, and an opening removes only the staging of processes that ended.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"
#include "ThreeRowGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A saved one-branch model in its folder, opened once (the first opening adds the columns every
// model gets), as a model saved by any earlier version stands on disk.
struct SavedModel {
    TempDir dir;
    std::string path = (dir / "Model").string();

    SavedModel()
    {
        fs::create_directories(path);
        capture([&] {
            Model_DT model(path, "Line", threeRowGeometry("Shot"), threeRowGeometry("Station"), smallModelGrid());
            auto branch = std::make_shared<Branch>();
            auto loc = std::make_shared<BranchLocation>(100, 0);
            loc->m_enabled->put(1, true);
            loc->m_minOffsets->put(1, 100.0f);
            loc->m_maxOffsets->put(1, 199.0f);
            loc->m_velocities->put(1, 1000.0f);
            loc->m_delayTimes->put(1, 10.0f);
            branch->m_list.push_back(loc);
            model.branch_set(branch);
            model.geom_columnInit("Velocity_1", 1000);
            model.save_all();
        });
        open();
    }

    std::shared_ptr<Model_DT> open() const
    {
        std::shared_ptr<Model_DT> m;
        capture([&] { m = std::make_shared<Model_DT>(path, threeRowGeometry("Shot"), threeRowGeometry("Station")); });
        return m;
    }

    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(path))
            if (e.path().filename().string().rfind(".ModelSave.", 0) == 0)
                left.push_back(e.path().filename().string());
        return left;
    }
};

std::vector<double> values(const std::shared_ptr<Table>& t, const std::string& column)
{
    std::vector<double> v;
    if (!t->column_exists(column))
        return v;
    const auto c = static_cast<size_t>(t->column_index(column, t->column_datatype(column)));
    for (uint64_t r = 0; r < t->row_count(); ++r)
        v.push_back(t->getDouble(r, c));
    return v;
}

void fill(const std::shared_ptr<Table>& t, const std::string& column, double first)
{
    const auto c = static_cast<size_t>(t->column_index(column, DataType::Float64));
    for (uint64_t r = 0; r < t->row_count(); ++r)
        t->putDouble(r, c, first + static_cast<double>(r));
}

bool holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

// Until the commit another opening sees the model as it was (and leaves the live set alone); after
// it the set's new column, changed column, history line and flag are all there, and a column that
// another writer saved into the same table folder meanwhile is kept.
TEST(ModelSaveSet, TheSetTakesEffectAtItsCommitAndKeepsOtherWritersColumns)
{
    SavedModel saved;
    auto model = saved.open();
    ASSERT_TRUE(model);
    model->save_setBegin();
    for (const auto& t : {model->m_shotTable, model->m_stationTable}) {
        fill(t, "Quality_1", 7);
        fill(t, "Velocity_1", 2400);
    }
    Captured out = capture([&] {
        model->geom_columnSave("Quality_1");
        model->geom_columnSave("Velocity_1");
        model->history_add("Delay time update: 1.000000", false, false, true);
        model->option_bool_set("SolutionDirty", false);
    });

    // A window's save of another column of the shot table while the set is open.
    auto other = threeRowGeometry("Shot");
    fill(other, "Static_1", 40);
    capture([&] { TableFileManager(saved.path + "/ShotTable", "Shot").column_save(other, "Static_1", true); });

    {
        auto meanwhile = saved.open();
        ASSERT_TRUE(meanwhile);
        EXPECT_FALSE(meanwhile->m_shotTable->column_exists("Quality_1"));
        EXPECT_EQ(values(meanwhile->m_stationTable, "Velocity_1"), std::vector<double>(3, 1000));
        EXPECT_FALSE(holds(meanwhile->m_history, "Delay time update: 1.000000"));
        EXPECT_TRUE(meanwhile->m_options->value_getBool("SolutionDirty", true));
        EXPECT_EQ(saved.leftovers().size(), 1u) << "the live set was removed";
    }

    std::string reason;
    out = capture([&] { EXPECT_TRUE(model->save_setCommit(reason)) << reason; });
    EXPECT_EQ(out.reports, 0) << out.out;
    EXPECT_TRUE(saved.leftovers().empty());

    auto reopened = saved.open();
    ASSERT_TRUE(reopened);
    for (const auto& t : {reopened->m_shotTable, reopened->m_stationTable}) {
        EXPECT_EQ(values(t, "Quality_1"), (std::vector<double>{7, 8, 9})) << t->name();
        EXPECT_EQ(values(t, "Velocity_1"), (std::vector<double>{2400, 2401, 2402})) << t->name();
    }
    EXPECT_EQ(values(reopened->m_shotTable, "Static_1"), (std::vector<double>{40, 41, 42}));
    EXPECT_TRUE(holds(reopened->m_history, "Delay time update: 1.000000"));
    EXPECT_FALSE(reopened->m_options->value_getBool("SolutionDirty", true));
    // The catalogue lists the new column, as a window's list of stored columns reads it.
    const auto listed = TableFileManager(saved.path + "/StationTable", "Station").column_list();
    EXPECT_TRUE(holds(listed, "Quality_1"));
}

// A write into the set that fails (the disk full, say) refuses the commit with the file's name:
// the model folder is byte for byte as it was and nothing of the set is left.
TEST(ModelSaveSet, AFailedWriteRefusesTheCommitAndLeavesTheModel)
{
    SavedModel saved;
    auto model = saved.open();
    ASSERT_TRUE(model);
    const auto before = folderTree(saved.path);
    model->save_setBegin();
    model->history_add("Begin analysis ", true, true, false);
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        fill(t, "Velocity_1", 2400);
    auto& qfs = QuandorFileSystem::singleton();
    capture([&] {
        qfs.m_streamedWriteCheck = [](uint64_t) { return false; };
        model->save_base();
        qfs.m_streamedWriteCheck = nullptr;
        model->geom_columnSave("Velocity_1");
    });
    std::string reason;
    bool committed = true;
    capture([&] { committed = model->save_setCommit(reason); });
    EXPECT_FALSE(committed);
    EXPECT_NE(reason.find("could not write Description.file and grids.data"), std::string::npos) << reason;
    EXPECT_TRUE(folderTree(saved.path) == before);
    EXPECT_TRUE(saved.leftovers().empty());
    // The next save works as ever.
    model->save_setBegin();
    capture([&] { model->geom_columnSave("Velocity_1"); });
    capture([&] { EXPECT_TRUE(model->save_setCommit(reason)) << reason; });
    EXPECT_EQ(values(saved.open()->m_shotTable, "Velocity_1"), (std::vector<double>{2400, 2401, 2402}));
}

// An opening removes the staging folder of a process that has ended, keeps one whose process
// still runs, and applies neither: a model without a committed set opens byte for byte as it is.
TEST(ModelSaveSet, OpeningRemovesOnlyTheStagingOfEndedProcesses)
{
    SavedModel saved;
    const auto before = folderTree(saved.path);

    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const pid_t running = fork();
    if (running == 0) {
        close(hold[1]);
        char c;
        // Runs until the test closes its end of the pipe.
        while (read(hold[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    ASSERT_GT(running, 0);
    close(hold[0]);

    const auto stage = [&](pid_t pid) {
        const std::string name = std::string(ModelSaveSet::StagingPrefix) + std::to_string(pid) + "_1f_0";
        fs::create_directories(saved.path + "/" + name + "/ShotTable");
        writeText(saved.path + "/" + name + "/History.txt", "not the model's history\n");
        return name;
    };
    const std::string gone = stage(ended);
    const std::string live = stage(running);

    auto model = saved.open();
    ASSERT_TRUE(model);
    EXPECT_FALSE(fs::exists(saved.path + "/" + gone));
    EXPECT_TRUE(fs::exists(saved.path + "/" + live + "/History.txt"));
    EXPECT_FALSE(holds(model->m_history, "not the model's history"));
    close(hold[1]);
    waitpid(running, nullptr, 0);
    fs::remove_all(saved.path + "/" + live);
    EXPECT_TRUE(folderTree(saved.path) == before);
}
