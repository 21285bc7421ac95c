// Shot and station stacks of a delay-time model: the division of rows into blocks, the managers
// per branch with their sums, and the refusals.

#include "DelayTime/Branch.h"
#include "Job/Stack/CreateShotStationStack.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Stack/ShotStationStackManager.h"

#include "FileContents.h"
#include "JobRunHere.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<DataStore> stackOptions(const SyntheticMergeFixture& f, int threads)
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", f.mergeName);
    o->value_put("QuandorPath", f.root);
    o->value_put("ModelName_DelayTime", f.modelName);
    o->value_putInt32("leThreads", threads);
    o->value_putDouble("leMinTime", -100);
    o->value_putDouble("leMaxTime", 300);
    return o;
}

double foldSum(const std::string& folder)
{
    ShotStationStackManager manager(folder);
    double sum = 0;
    for (const auto& t : {manager.m_shotTable, manager.m_stationTable}) {
        const auto c = static_cast<size_t>(t->column_index("StackFold", DataType::Float64));
        for (size_t r = 0; r < t->row_count(); ++r)
            sum += t->getDouble(r, c);
    }
    return sum;
}

} // namespace

TEST(ShotStationStack, BlocksOfRows)
{
    EXPECT_EQ(CreateShotStationStack::blockSize(10, 4), 3);
    EXPECT_EQ(CreateShotStationStack::blockSize(4, 4), 2);
    EXPECT_EQ(CreateShotStationStack::blockSize(0, 4), 1);
}

TEST(ShotStationStack, ManagersPerBranchWithEqualSumsForAnyWorkerCount)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string stacks = f.modelPath() + "/ShotStationStacks";
    std::vector<double> sums;
    for (int threads : {1, 8}) {
        auto o = stackOptions(f, threads);
        const JobRun run = runHere<CreateShotStationStack>(o);
        EXPECT_EQ(run.result, "Success") << run.out.out;
        EXPECT_EQ(o->value_getInt32("leThreads", -1), threads) << "the options keep what the user gave";
        const std::string folder = stacks + "/Stackname_branch_1";
        ASSERT_TRUE(fs::exists(folder + "/stacks.data")) << run.out.out;
        ShotStationStackManager manager(folder);
        EXPECT_EQ(manager.m_sampleCount, 101);
        // Saving keeps the tables' polarity aside and resets it.
        ASSERT_TRUE(manager.m_shotTable->column_exists("Polarity_Old"));
        const auto polarity = static_cast<size_t>(manager.m_shotTable->column_index("Polarity", DataType::Int32));
        for (size_t r = 0; r < manager.m_shotTable->row_count(); ++r)
            EXPECT_EQ(manager.m_shotTable->getInt32(r, polarity), 1);
        sums.push_back(foldSum(folder));
    }
    EXPECT_GT(sums[0], 0);
    EXPECT_EQ(sums[0], sums[1]);
}

TEST(ShotStationStack, MissingModelOrNoBranchFails)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto o = stackOptions(f, 2);
    o->value_put("ModelName_DelayTime", "none");
    const JobRun missing = runHere<CreateShotStationStack>(o);
    EXPECT_EQ(missing.result, "Failed");
    EXPECT_EQ(missing.out.fileMessages(), (std::vector<std::string>{"Job/Stack/createstack: CurrentModel.get() != nullptr"}));
    EXPECT_FALSE(fs::exists(f.modelPath() + "/ShotStationStacks"));

    // A model whose branch holds no valid refractor.
    auto model = f.createModel("flat");
    model->m_branch = std::make_shared<Branch>();
    capture([&] { model->save_all(); });
    auto flat = stackOptions(f, 2);
    flat->value_put("ModelName_DelayTime", "flat");
    const JobRun none = runHere<CreateShotStationStack>(flat);
    EXPECT_EQ(none.result, "Failed") << none.out.out;
    EXPECT_TRUE(none.commented("no valid refractor branch"));
    EXPECT_FALSE(fs::exists(f.merge->delayTime_path("flat") + "/ShotStationStacks"));
}

namespace {

// Gives row `again` of a table kept as a column folder the ID of row `first`; the refusal.
std::string repeatID(const std::string& folder, const std::string& name, uint64_t first, uint64_t again)
{
    auto table = TableFileManager::table_read(folder, name);
    const auto id = static_cast<size_t>(table->column_indexIfValid(name + "ID", -1));
    const int64_t value = table->getInt64(first, id);
    table->putInt64(again, id, value);
    TableFileManager(folder, name).column_save(table, name + "ID", false);
    return "table " + name + " repeats " + name + "ID " + std::to_string(value) + " (rows " + std::to_string(first)
           + " and " + std::to_string(again) + ")";
}

} // namespace

// A model whose own station table repeats an ID: the job fails naming the model and the repeat,
// and neither the model's folder nor its stacks change.
TEST(ShotStationStack, RepeatedIDsInTheModelFailTheJobNamingThem)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string folder = f.modelPath();
    capture([&] { f.model.reset(); });
    std::string repeat;
    capture([&] { repeat = repeatID(folder + "/StationTable", "Station", 1, 2); });
    const auto before = folderTree(folder);
    const JobRun run = runHere<CreateShotStationStack>(stackOptions(f, 2));
    EXPECT_EQ(run.result, "Failed") << run.out.out;
    EXPECT_EQ(run.comments, std::vector<std::string>{"delay-time model cannot be opened: line (model line: " + repeat + ")"});
    EXPECT_EQ(changedPaths(before, folderTree(folder)), std::vector<std::string>{});
}

#ifdef QUANDOR_RUNNER
// Through the runner: a merge whose shot table repeats an ID ends the job "Failed" with the
// repeat named and exit status 1; the merge folder stays byte for byte as it was.
TEST(ShotStationStack, RunnerFailsOnAMergeThatRepeatsAnID)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string folder = f.merge->path();
    capture([&] {
        f.model.reset();
        f.merge.reset();
    });
    std::string repeat;
    capture([&] { repeat = repeatID(folder + "/ShotTable", "Shot", 0, 4); });
    const auto before = folderTree(folder);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto options = stackOptions(f, 2);
    options->value_put("ClassName", "CreateShotStationStack");
    const RunnerResult run = [&] {
        const HomeAt home(f.root);
        return runRunner(options, reader);
    }();
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(finishedResult(run), "Failed");
    const auto last = finishedUpdate(run);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->list_get("Comments"),
              std::vector<std::string>{"The merge cannot be opened: line (merge line: " + repeat + ")"});
    // The runner records every run, a failed one too, under the merge's "Flows"; nothing else.
    std::vector<std::string> changed;
    for (const std::string& path : changedPaths(before, folderTree(folder)))
        if (path.rfind("Flows/", 0) != 0)
            changed.push_back(path);
    EXPECT_EQ(changed, std::vector<std::string>{});
}
#endif
