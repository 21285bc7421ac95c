// A model's save set: what it writes stays out of the model until the commit, new columns and
// other writers' columns both come through it, a failed write refuses the commit with the model
// as it was, an opening removes only the staging of processes that ended, a commit waits for the
// folder's lock and is refused where it cannot be taken, and every reader of the model's files
// meets a save killed at any step as before it or whole.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Refraction/ModelFolderReader.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/FolderLock.h"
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
#include "ForeignRecord.h"
#include "LockWaiters.h"
#include "ModelResave.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "ThreeRowGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A saved one-branch model in its folder, opened once (the first opening adds the columns every
// model gets), as a model saved by any earlier version stands on disk.
struct SavedModel : OneBranchFolder {
    SavedModel() { open(); }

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
    // The object still holds what was not saved: its next save is refused, the folder left as it
    // is, until it has read the folder again; then saves work as ever.
    model->save_setBegin();
    capture([&] { model->geom_columnSave("Velocity_1"); });
    capture([&] { EXPECT_FALSE(model->save_setCommit(reason)); });
    EXPECT_EQ(reason, model->save_unsavedRefusal());
    EXPECT_TRUE(folderTree(saved.path) == before);
    capture([&] { EXPECT_TRUE(model->read_again(reason)) << reason; });
    EXPECT_FALSE(holds(model->m_history, "Begin analysis "));
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        fill(t, "Velocity_1", 2400);
    model->save_setBegin();
    capture([&] { model->geom_columnSave("Velocity_1"); });
    capture([&] { EXPECT_TRUE(model->save_setCommit(reason)) << reason; });
    EXPECT_EQ(values(saved.open()->m_shotTable, "Velocity_1"), (std::vector<double>{2400, 2401, 2402}));
}

// An opening removes the staging folder of a run that has ended, keeps one whose run still runs
// (here, on another machine or in a container), and applies neither: a model without a committed
// set opens byte for byte as it is.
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

    // Runs of other machines and containers that share the disk: kept while nothing shows them
    // ended, gone once their record under the data root is there with nobody holding its lock. A
    // run of this machine before its last boot has ended.
    using Where = QuandorFileSystem::RunElsewhere;
    const auto stageOf = [&](const std::string& token) {
        const std::string name = std::string(ModelSaveSet::StagingPrefix) + token + "_0";
        fs::create_directories(saved.path + "/" + name + "/ShotTable");
        return name;
    };
    const fs::path records = saved.dir / QuandorFileSystem::RunRecordsFolder;
    fs::create_directories(records);
    const std::string otherMachine = stageOf(QuandorFileSystem::run_tokenElsewhere(Where::OtherMachine));
    const std::string earlierBoot = stageOf(QuandorFileSystem::run_tokenElsewhere(Where::EarlierBoot));
    const std::string container = QuandorFileSystem::run_tokenElsewhere(Where::OtherPidSpace);
    const std::string endedContainer = stageOf(container);
    std::ofstream(records / (container + ".run")) << saved.path << "\n";

    auto model = saved.open();
    ASSERT_TRUE(model);
    EXPECT_FALSE(fs::exists(saved.path + "/" + gone));
    EXPECT_TRUE(fs::exists(saved.path + "/" + live + "/History.txt"));
    EXPECT_TRUE(fs::exists(saved.path + "/" + otherMachine));
    EXPECT_FALSE(fs::exists(saved.path + "/" + earlierBoot));
    EXPECT_FALSE(fs::exists(saved.path + "/" + endedContainer));
    fs::remove_all(saved.path + "/" + otherMachine);
    EXPECT_FALSE(holds(model->m_history, "not the model's history"));
    close(hold[1]);
    waitpid(running, nullptr, 0);
    fs::remove_all(saved.path + "/" + live);
    EXPECT_TRUE(folderTree(saved.path) == before);
}

// A live save of this user's on another machine, its staging folder in the model folder, and a
// free record of its token that another user wrote wherever the shared root lets them: it shows
// nothing about the run, so the model's opening and a save into it leave the staging whole.
TEST(ModelSaveSet, AnotherUsersRecordOfALiveRunLeavesItsStagingAlone)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    for (const ForeignRecordCase& c : foreignRecordCases()) {
        SCOPED_TRACE(c.label);
        SavedModel saved;
        const PassableAbove path(saved.dir.path());
        const std::string token =
            QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::OtherMachine);
        const std::string stage = saved.path + "/" + ModelSaveSet::StagingPrefix + token + "_0";
        fs::create_directories(stage + "/ShotTable");
        writeText(stage + "/History.txt", "the live save's history\n");
        const auto before = folderTree(stage);
        ForeignRecord record(saved.dir.path(), saved.path, token, c.at);
        ASSERT_EQ(record.wrote, 0);

        auto model = saved.open();
        ASSERT_TRUE(model);
        EXPECT_TRUE(folderTree(stage) == before) << "the opening removed the live save's staging";
        std::string reason;
        capture([&] { EXPECT_TRUE(model->save_toPath(saved.path, true, {}, {"Velocity_1"}, reason)) << reason; });
        EXPECT_TRUE(folderTree(stage) == before) << "the save removed the live save's staging";
    }
}

// A save of another user's, killed in a model folder that both may write, leaves its staging
// folder: this user's opening and save leave it, though its run has ended, as what another user
// owns is never this user's to remove; their own next opening removes it.
TEST(ModelSaveSet, AnotherUsersStagingIsLeftToThem)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    SavedModel saved;
    const PassableAbove path(saved.dir.path());
    sharedDataRoot(saved.dir.path(), false);
    openToAll(saved.path);
    // The set left as a kill leaves it: never dropped, with a file written into it.
    ASSERT_EQ(asOtherUser(saved.dir.path(), [] {
                  auto* set = new ModelSaveSet("Model");
                  std::ofstream(set->path("History.txt")) << "their unsaved history\n";
                  return set->failed() ? 1 : 0;
              }),
              0);
    const auto left = saved.leftovers();
    ASSERT_EQ(left.size(), 1u);
    const std::string stage = saved.path + "/" + left.front();
    struct stat st {};
    ASSERT_EQ(::lstat(stage.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, OtherUserId);
    const auto before = folderTree(stage);

    auto opened = saved.open();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(folderTree(stage) == before) << "this user's opening removed their staging";
    std::string reason;
    capture([&] { EXPECT_TRUE(opened->save_toPath(saved.path, true, {}, {"Velocity_1"}, reason)) << reason; });
    EXPECT_TRUE(folderTree(stage) == before) << "this user's save removed their staging";
    EXPECT_EQ(saved.leftovers(), left);

    opened.reset();
    openToAll(saved.path);
    EXPECT_EQ(asOtherUser(saved.dir.path(), [] {
                  std::string refusal;
                  const auto lock = ModelSaveSet::settle("Model", refusal);
                  return lock && lock->exclusive() && refusal.empty() ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(saved.leftovers().empty());
}

namespace {

// The folder whose lock call fails, and with which error; every other folder locks as ever.
std::string g_unlockable;
int g_lockError = EIO;

int failOneFolder(const std::string& folder, bool)
{
    if (folder != g_unlockable)
        return -2;
    errno = g_lockError;
    return -1;
}

// A model save set with new values in both tables and a history line, written and ready to commit.
void writeSet(Model_DT& model)
{
    model.save_setBegin();
    model.history_add("Second analysis", false, false, false);
    for (const auto& t : {model.m_shotTable, model.m_stationTable})
        fill(t, "Velocity_1", 2400);
    capture([&] {
        model.save_base();
        model.geom_columnSave("Velocity_1");
    });
}

// The model folder without the save's own entries: what a reader meets of the model itself.
std::map<std::string, std::string> modelFiles(const std::string& folder)
{
    auto tree = folderTree(folder);
    std::erase_if(tree, [](const auto& e) { return e.first.rfind(".ModelSave.", 0) == 0; });
    return tree;
}

} // namespace

// A commit while another process holds the model folder's lock waits for it in the kernel, with
// the model untouched meanwhile, and puts the set in place once the other lets go.
TEST(ModelSaveSet, ACommitWaitsWhileAnotherProcessHoldsTheFolder)
{
    SavedModel saved;
    auto model = saved.open();
    ASSERT_TRUE(model);
    writeSet(*model);
    const auto before = modelFiles(saved.path);

    int report[2], release[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(release), 0);
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
        close(report[0]);
        close(release[1]);
        FolderLock lock(saved.path);
        const char c = lock.locked() ? 'L' : 'F';
        (void)!write(report[1], &c, 1);
        char r;
        while (read(release[0], &r, 1) > 0) {
        }
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    close(report[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(report[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');

    std::string reason;
    std::atomic<int> committed{-1};
    std::thread commit([&] { committed = model->save_setCommit(reason) ? 1 : 0; });
    EXPECT_TRUE(waitForLockWaiter(saved.path + "/" + FolderLock::FileName));
    EXPECT_EQ(committed, -1);
    EXPECT_TRUE(modelFiles(saved.path) == before) << "the set went in while another held the folder";
    close(release[1]);
    commit.join();
    close(report[0]);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(committed, 1) << reason;
    auto reopened = saved.open();
    EXPECT_EQ(values(reopened->m_stationTable, "Velocity_1"), (std::vector<double>{2400, 2401, 2402}));
    EXPECT_TRUE(holds(reopened->m_history, "Second analysis"));
}

// A commit whose lock cannot be taken is refused with the reason, and the model folder stays
// byte for byte as it was, without anything of the set; an opening is refused the same way
// rather than reading unlocked. Once the lock works again the same save goes through.
TEST(ModelSaveSet, ASaveOrOpeningWhoseLockCannotBeTakenIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& model)> breakLock, mend;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"the lock call fails",
         [](const std::string& m) {
             g_unlockable = m;
             g_lockError = EIO;
             FolderLock::s_lockCall = failOneFolder;
         },
         [](const std::string&) { FolderLock::s_lockCall = nullptr; }, std::strerror(EIO)},
        {"a folder stands in place of the lock file",
         [](const std::string& m) {
             fs::remove(m + "/" + FolderLock::FileName);
             fs::create_directories(m + "/" + FolderLock::FileName);
         },
         [](const std::string& m) { fs::remove(m + "/" + FolderLock::FileName); }, std::strerror(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavedModel saved;
        auto model = saved.open();
        ASSERT_TRUE(model);
        writeSet(*model);
        c.breakLock(saved.path);
        const auto before = modelFiles(saved.path);
        std::string reason;
        bool committed = true;
        capture([&] { committed = model->save_setCommit(reason); });
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, "could not lock the folder " + saved.path + ": " + c.reason);
        EXPECT_TRUE(folderTree(saved.path) == before);
        EXPECT_TRUE(saved.leftovers().empty());

        std::shared_ptr<Model_DT> refused;
        const Captured opened = capture([&] {
            refused = std::make_shared<Model_DT>(saved.path, threeRowGeometry("Shot"), threeRowGeometry("Station"));
        });
        EXPECT_EQ(refused->m_refusal, "could not lock the folder " + saved.path + ": " + c.reason);
        EXPECT_FALSE(refused->m_hasFolder);
        // Printed, not counted: the window or job that opened it tells m_refusal.
        EXPECT_TRUE(opened.printed("the model " + saved.path + " is not read: " + refused->m_refusal)) << opened.out;
        EXPECT_EQ(opened.reports, 0);
        EXPECT_TRUE(folderTree(saved.path) == before);

        // Once the lock works again the object, which still holds the refused set, saves
        // nothing until it has read the folder again; then the same save goes through.
        c.mend(saved.path);
        writeSet(*model);
        capture([&] { committed = model->save_setCommit(reason); });
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, model->save_unsavedRefusal());
        EXPECT_FALSE(holds(saved.open()->m_history, "Second analysis"));
        capture([&] { EXPECT_TRUE(model->read_again(reason)) << reason; });
        writeSet(*model);
        capture([&] { committed = model->save_setCommit(reason); });
        EXPECT_TRUE(committed) << reason;
        EXPECT_EQ(values(saved.open()->m_shotTable, "Velocity_1"), (std::vector<double>{2400, 2401, 2402}));
    }
}

// A model on a disk that offers no locks (its lock call fails with ENOLCK or EOPNOTSUPP, as a
// network disk without its lock service does): every reader reads it as it stands, as from a
// folder it may not write, and every writer is refused with a reason that says so, the model
// byte for byte as it was. A save a killed run left committed there is not read half new.
TEST(ModelSaveSet, OnADiskWithoutLocksReadersReadTheModelAndWritersAreRefused)
{
    struct Reset {
        ~Reset() { FolderLock::s_lockCall = nullptr; }
    } reset;
    const auto tables = [](bool shots) { return threeRowGeometry(shots ? "Shot" : "Station"); };
    for (const int error : {ENOLCK, EOPNOTSUPP}) {
        SCOPED_TRACE(std::strerror(error));
        SavedModel saved;
        auto model = saved.open();
        ASSERT_TRUE(model);
        writeSet(*model);
        const auto before = modelFiles(saved.path);
        g_unlockable = saved.path;
        g_lockError = error;
        FolderLock::s_lockCall = failOneFolder;
        const std::string noLocks = "could not lock the folder " + saved.path + ": its disk offers no locks ("
            + std::strerror(error) + ")";

        // The readers: the model's opening (every window and job that opens it), the column lists,
        // the tables that the statics export and its stream read, the history panels.
        const auto staged = folderTree(saved.path);
        const std::shared_ptr<Model_DT> opened = saved.open();
        EXPECT_EQ(opened->m_refusal, "");
        EXPECT_TRUE(opened->m_hasFolder);
        EXPECT_EQ(values(opened->m_shotTable, "Velocity_1"), std::vector<double>(3, 1000));
        EXPECT_EQ(values(opened->m_stationTable, "Velocity_1"), std::vector<double>(3, 1000));
        std::string refusal;
        std::shared_ptr<Table> shots, stations;
        EXPECT_TRUE(ModelFolderReader::tables(saved.path, shots, stations, refusal)) << refusal;
        ASSERT_TRUE(shots && stations);
        EXPECT_EQ(values(stations, "Velocity_1"), std::vector<double>(3, 1000));
        std::vector<std::string> shotColumns, stationColumns;
        EXPECT_TRUE(ModelFolderReader::storedColumns(saved.path, shotColumns, stationColumns, refusal)) << refusal;
        EXPECT_TRUE(holds(stationColumns, "Velocity_1"));
        std::vector<std::string> history;
        EXPECT_TRUE(ModelFolderReader::history(saved.path, history, false, refusal)) << refusal;
        EXPECT_FALSE(history.empty());
        EXPECT_FALSE(holds(history, "Second analysis"));
        EXPECT_TRUE(folderTree(saved.path) == staged) << "a reader wrote into the folder";

        // The writers: the set's commit, a whole save into the folder, a new model over it.
        std::string reason;
        bool committed = true;
        capture([&] { committed = model->save_setCommit(reason); });
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, noLocks);
        EXPECT_TRUE(folderTree(saved.path) == before);
        EXPECT_TRUE(saved.leftovers().empty());

        fill(opened->m_stationTable, "Velocity_1", 3000);
        bool resaved = true;
        capture([&] { resaved = opened->save_toPath(saved.path, true, {}, {"Velocity_1"}, reason); });
        EXPECT_FALSE(resaved);
        EXPECT_EQ(reason, "the folder " + saved.path + " cannot be saved into: " + noLocks);
        EXPECT_TRUE(folderTree(saved.path) == before);

        std::shared_ptr<Model_DT> over;
        capture([&] {
            over = std::make_shared<Model_DT>(saved.path, "Other", threeRowGeometry("Shot"),
                                              threeRowGeometry("Station"), smallModelGrid());
        });
        EXPECT_EQ(over->m_refusal, noLocks);
        // Refused, the new model writes nothing there, whatever its maker goes on to save.
        capture([&] {
            over->branch_set(std::make_shared<Branch>());
            over->option_bool_set("SolutionDirty", false);
            over->save_all();
        });
        EXPECT_TRUE(folderTree(saved.path) == before);

        // A save killed past its switch, on a disk that locks: without the lock it is not finished
        // here, and the model is not read half new.
        FolderLock::s_lockCall = nullptr;
        bool switched = false;
        const std::string kept = (saved.dir / "kept").string();
        fs::copy(saved.path, kept, fs::copy_options::recursive);
        for (long k = 1; k < 100 && !switched; ++k) {
            fs::remove_all(saved.path);
            fs::copy(kept, saved.path, fs::copy_options::recursive);
            switched = ModelResave::run(saved.path, tables, k).step == "switch";
        }
        ASSERT_TRUE(switched);
        FolderLock::s_lockCall = failOneFolder;
        capture([&] { EXPECT_FALSE(ModelFolderReader::tables(saved.path, shots, stations, refusal)); });
        EXPECT_EQ(refusal, "the last save of the model " + saved.path
                      + " is not finished, and it cannot be finished without the folder's lock: " + noLocks);
        EXPECT_EQ(saved.open()->m_refusal, refusal);
        FolderLock::s_lockCall = nullptr;
        EXPECT_EQ(ModelResave::values(saved.open()->m_shotTable), (std::vector<double>{100, 101, 102}));
    }
}

// A model on a disk this process may not write opens for reading, its tables as they are.
TEST(ModelSaveSet, AModelOnAReadOnlyDiskStillOpens)
{
    SmallDisk disk(8 << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const std::string path = disk.str() + "/Model";
    fs::create_directories(path);
    {
        SavedModel saved;
        fs::copy(saved.path, path, fs::copy_options::recursive);
    }
    const auto before = folderTree(path);
    if (::mount(nullptr, disk.str().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "could not make the disk read-only: " << std::strerror(errno);
    std::shared_ptr<Model_DT> model;
    const Captured opened = capture(
        [&] { model = std::make_shared<Model_DT>(path, threeRowGeometry("Shot"), threeRowGeometry("Station")); });
    EXPECT_EQ(model->m_refusal, "") << opened.out;
    EXPECT_TRUE(model->m_hasFolder);
    EXPECT_EQ(values(model->m_stationTable, "Velocity_1"), std::vector<double>(3, 1000));
    EXPECT_EQ(folderTree(path), before);
    ::mount(nullptr, disk.str().c_str(), nullptr, MS_REMOUNT, nullptr);
}

// A save killed at each of its steps, and then each reader of the model's files that does not
// open the model (the lists of stored columns, the tables that views show, the history panel)
// reading first: before the save's switch each meets the model as it was, after it the whole of
// the new save, never a mix, while the files themselves (read straight) show a mix at some steps.
TEST(ModelSaveSet, EveryReaderMeetsTheModelBeforeOrAfterASaveKilledAtAnyStep)
{
    SavedModel saved;
    const auto tables = [](bool shots) { return threeRowGeometry(shots ? "Shot" : "Station"); };
    const std::string kept = (saved.dir / "kept").string();
    fs::copy(saved.path, kept, fs::copy_options::recursive);
    const ModelResave::Raw before = ModelResave::raw(kept);
    const std::string whole = (saved.dir / "whole").string();
    fs::copy(kept, whole, fs::copy_options::recursive);
    const auto ended = ModelResave::run(whole, tables, 0);
    ASSERT_EQ(ended.exitStatus, 0) << ended.out;
    const ModelResave::Raw after = ModelResave::raw(whole);
    EXPECT_EQ(after.shotValues, (std::vector<double>{100, 101, 102}));
    EXPECT_EQ(after.stationValues, (std::vector<double>{200, 201, 202}));
    EXPECT_TRUE(holds(after.history, ModelResave::HistoryLine));
    EXPECT_TRUE(before.shotValues.empty() && before.stationValues.empty());
    EXPECT_FALSE(holds(before.history, ModelResave::HistoryLine));

    // Each reader, and the part of the raw state it stands for.
    struct Reader {
        const char* name;
        std::function<std::string(const std::string& folder)> read;
        std::function<std::string(const ModelResave::Raw&)> expected;
    };
    const auto joined = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& e : v)
            s += e + ",";
        return s;
    };
    const auto numbers = [](const std::vector<double>& v) {
        std::string s;
        for (double e : v)
            s += std::to_string(e) + ",";
        return s;
    };
    const std::vector<Reader> readers = {
        {"stored columns",
         [&](const std::string& folder) {
             std::vector<std::string> shots, stations;
             std::string refusal;
             if (!ModelFolderReader::storedColumns(folder, shots, stations, refusal))
                 return "refused: " + refusal;
             return joined(shots) + "|" + joined(stations);
         },
         [&](const ModelResave::Raw& r) { return joined(r.shotColumns) + "|" + joined(r.stationColumns); }},
        {"tables",
         [&](const std::string& folder) {
             std::shared_ptr<Table> shots, stations;
             std::string refusal;
             if (!ModelFolderReader::tables(folder, shots, stations, refusal))
                 return "refused: " + refusal;
             return numbers(ModelResave::values(shots)) + "|" + numbers(ModelResave::values(stations));
         },
         [&](const ModelResave::Raw& r) { return numbers(r.shotValues) + "|" + numbers(r.stationValues); }},
        {"history",
         [&](const std::string& folder) {
             std::vector<std::string> lines;
             std::string refusal;
             if (!ModelFolderReader::history(folder, lines, false, refusal))
                 return "refused: " + refusal;
             return joined(lines);
         },
         [&](const ModelResave::Raw& r) { return joined(r.history); }},
    };

    bool switched = false;
    bool mixSeen = false;
    int pastSwitch = 0;
    long k = 1;
    for (;; ++k) {
        ASSERT_LT(k, 100) << "the save never ended";
        bool ran = false;
        for (const Reader& reader : readers) {
            SCOPED_TRACE(std::string(reader.name) + ", killed after step " + std::to_string(k));
            fs::remove_all(saved.path);
            fs::copy(kept, saved.path, fs::copy_options::recursive);
            const auto o = ModelResave::run(saved.path, tables, k);
            if (!o.killed) {
                EXPECT_EQ(o.exitStatus, 0) << o.out;
                ran = true;
                break;
            }
            ASSERT_FALSE(o.step.empty()) << o.out;
            switched = switched || o.step == "switch";
            if (switched && &reader == &readers.front())
                ++pastSwitch;
            const ModelResave::Raw raw = ModelResave::raw(saved.path);
            mixSeen = mixSeen || !(raw == before || raw == after);
            std::string found;
            capture([&] { found = reader.read(saved.path); });
            EXPECT_EQ(found, reader.expected(switched ? after : before)) << "step " << o.step;
            EXPECT_TRUE(saved.leftovers().empty() || !switched) << "step " << o.step;
        }
        if (ran)
            break;
    }
    EXPECT_TRUE(switched);
    EXPECT_TRUE(mixSeen) << "no kill left a mixed folder: the readers were not put to the test";
    std::cout << "kill points of the save: " << k - 1 << ", " << pastSwitch << " of them past its switch, each read by "
              << readers.size() << " readers" << std::endl;
}

// A window holds the model open while a job's save of it is killed at each step past its switch:
// the window's reload of both tables meets the whole new save.
TEST(ModelSaveSet, AReloadOfAnOpenModelMeetsTheWholeSaveKilledPastItsSwitch)
{
    SavedModel saved;
    const auto tables = [](bool shots) { return threeRowGeometry(shots ? "Shot" : "Station"); };
    const std::string kept = (saved.dir / "kept").string();
    fs::copy(saved.path, kept, fs::copy_options::recursive);
    bool switched = false;
    int reloads = 0;
    for (long k = 1;; ++k) {
        ASSERT_LT(k, 100) << "the save never ended";
        fs::remove_all(saved.path);
        fs::copy(kept, saved.path, fs::copy_options::recursive);
        auto window = saved.open();
        ASSERT_TRUE(window);
        const auto o = ModelResave::run(saved.path, tables, k);
        if (!o.killed)
            break;
        switched = switched || o.step == "switch";
        if (!switched)
            continue;
        SCOPED_TRACE("killed after " + o.step);
        capture([&] { window->geom_reloadShotStation(); });
        EXPECT_EQ(ModelResave::values(window->m_shotTable), (std::vector<double>{100, 101, 102}));
        EXPECT_EQ(ModelResave::values(window->m_stationTable), (std::vector<double>{200, 201, 202}));
        ++reloads;
    }
    EXPECT_GE(reloads, 4);
}

namespace {

// A saved model on a small disk of its own, which fills up for real.
struct ModelOnSmallDisk {
    SmallDisk disk{16 << 20};
    std::string path = disk.str() + "/Model";

    ModelOnSmallDisk()
    {
        if (!disk.ok())
            return;
        SavedModel saved;
        fs::copy(saved.path, path, fs::copy_options::recursive);
    }
    std::shared_ptr<Model_DT> open() const
    {
        std::shared_ptr<Model_DT> m;
        capture([&] { m = std::make_shared<Model_DT>(path, threeRowGeometry("Shot"), threeRowGeometry("Station")); });
        return m;
    }
};

} // namespace

// A save on a disk that is full: refused with the system's reason and the file it could not write,
// the model byte for byte as it was, nothing of the save left; once the disk has room again the
// same save goes through.
TEST(ModelSaveSet, ASaveOnAFullDiskSaysWhyAndLeavesTheModel)
{
    ModelOnSmallDisk m;
    if (!m.disk.ok())
        GTEST_SKIP() << m.disk.why();
    auto model = m.open();
    ASSERT_TRUE(model);
    const auto before = folderTree(m.path);
    // Full, then with a little room (the first files of the set fit, later ones do not).
    for (const uint64_t leave : {uint64_t{0}, uint64_t{8192}}) {
        SCOPED_TRACE(leave);
        ASSERT_TRUE(m.disk.fillLeaving(leave));
        writeSet(*model);
        std::string reason;
        bool committed = true;
        const Captured c = capture([&] { committed = model->save_setCommit(reason); });
        m.disk.freeSpace();
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason.rfind("could not ", 0), 0u) << reason;
        EXPECT_NE(reason.find(m.path + "/"), std::string::npos) << reason;
        EXPECT_NE(reason.find(std::string(": ") + std::strerror(ENOSPC)), std::string::npos) << reason;
        EXPECT_EQ(c.out.find("Too many serious errors"), std::string::npos);
        EXPECT_LT(c.reports, 10) << c.out;
        EXPECT_TRUE(folderTree(m.path) == before);
        // Read again once refused: the object holds what the folder holds before it saves again.
        capture([&] { EXPECT_TRUE(model->read_again(reason)) << reason; });
        EXPECT_FALSE(holds(model->m_history, "Second analysis"));
    }
    writeSet(*model);
    std::string reason;
    capture([&] { EXPECT_TRUE(model->save_setCommit(reason)) << reason; });
    auto reopened = m.open();
    EXPECT_EQ(values(reopened->m_stationTable, "Velocity_1"), (std::vector<double>{2400, 2401, 2402}));
    EXPECT_TRUE(holds(reopened->m_history, "Second analysis"));
}

// A save killed past its switch on a disk that has filled up since: the next reader finishes it
// in the room the save kept for that, and meets the whole new save. On a disk made read-only
// instead, a reader refuses, rather than read the model half new, until the disk can be written.
TEST(ModelSaveSet, ASaveKilledPastItsSwitchIsFinishedOnAFullDiskAndNotReadHalfDoneOnAReadOnlyOne)
{
    ModelOnSmallDisk m;
    if (!m.disk.ok())
        GTEST_SKIP() << m.disk.why();
    const auto tables = [](bool shots) { return threeRowGeometry(shots ? "Shot" : "Station"); };
    const std::string kept = m.disk.str() + "/kept";
    fs::copy(m.path, kept, fs::copy_options::recursive);
    const auto killedPastTheSwitch = [&] {
        fs::remove_all(m.path);
        fs::copy(kept, m.path, fs::copy_options::recursive);
        for (long k = 1; k < 100; ++k) {
            const auto o = ModelResave::run(m.path, tables, k);
            if (o.step == "switch")
                return true;
            fs::remove_all(m.path);
            fs::copy(kept, m.path, fs::copy_options::recursive);
        }
        return false;
    };

    ASSERT_TRUE(killedPastTheSwitch());
    ASSERT_TRUE(m.disk.fillLeaving(0));
    std::shared_ptr<Table> shots, stations;
    std::string refusal;
    capture([&] { EXPECT_TRUE(ModelFolderReader::tables(m.path, shots, stations, refusal)) << refusal; });
    m.disk.freeSpace();
    EXPECT_EQ(ModelResave::values(shots), (std::vector<double>{100, 101, 102}));
    EXPECT_EQ(ModelResave::values(stations), (std::vector<double>{200, 201, 202}));
    EXPECT_FALSE(fs::exists(m.path + "/" + ModelSaveSet::CommittedName));

    ASSERT_TRUE(killedPastTheSwitch());
    if (::mount(nullptr, m.disk.str().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "could not make the disk read-only: " << std::strerror(errno);
    capture([&] { EXPECT_FALSE(ModelFolderReader::tables(m.path, shots, stations, refusal)); });
    EXPECT_EQ(refusal, "the last save of the model " + m.path + " is not finished, and the folder cannot be written here");
    std::shared_ptr<Model_DT> refused = m.open();
    EXPECT_EQ(refused->m_refusal, refusal);
    ASSERT_EQ(::mount(nullptr, m.disk.str().c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    auto opened = m.open();
    EXPECT_EQ(opened->m_refusal, "");
    EXPECT_EQ(ModelResave::values(opened->m_shotTable), (std::vector<double>{100, 101, 102}));
    EXPECT_EQ(ModelResave::values(opened->m_stationTable), (std::vector<double>{200, 201, 202}));
}
