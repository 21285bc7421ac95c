#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Int32 "a" = 1.., Double "b" = 10.5.., each value offset by shift.
std::shared_ptr<Table> shotTable(int shift)
{
    auto table = Table::instance("Shot", 4);
    const auto a = static_cast<size_t>(table->column_index("a", DataType::Int32));
    const auto b = static_cast<size_t>(table->column_index("b", DataType::Float64));
    for (size_t r = 0; r < 4; ++r) {
        table->putInt32(r, a, static_cast<int32_t>(r + 1) + shift);
        table->putDouble(r, b, 10.5 + static_cast<double>(r) + shift);
    }
    return table;
}

std::map<std::string, fs::file_time_type> modificationTimes(const fs::path& folder)
{
    std::map<std::string, fs::file_time_type> times;
    for (const auto& e : fs::directory_iterator(folder))
        times[e.path().filename().string()] = fs::last_write_time(e.path());
    return times;
}

} // namespace

// A save or a deletion whose folder lock is refused (a disk that offers no locks, or a lock
// call that fails otherwise) changes no file of the folder, not even the column's own, and says
// why; the manager still lists what the folder lists. Once the lock can be taken, the same call
// changes the folder, so the refusal is the lock's.
TEST(TableFileManagerLock, AWriteWhoseLockIsRefusedLeavesEveryFileAsItWas)
{
    struct Operation {
        const char* what;
        std::string refused; // what the report says is not done
        std::function<void(TableFileManager&)> run;
    };
    const auto changed = shotTable(100);
    const std::vector<Operation> operations = {
        {"a stored column saved again", "the column a is not saved",
         [&](TableFileManager& m) { m.column_save(changed, "a", true); }},
        {"a new column saved", "the column n is not saved",
         [&](TableFileManager& m) {
             auto wider = shotTable(100);
             wider->column_clearint("n", 7);
             m.column_save(wider, "n", true);
         }},
        {"a missing column confirmed", "the column k is not saved",
         [&](TableFileManager& m) { m.column_confirm_int32(shotTable(0), "k", 0); }},
        {"a column deleted", "the column b is not deleted", [](TableFileManager& m) { m.column_delete("b"); }},
        {"the whole table saved", "the table is not saved", [&](TableFileManager& m) { m.table_save(changed); }},
    };
    struct Refusal {
        int error;
        std::string reason;
    };
    const std::vector<Refusal> refusals = {
        {ENOLCK, "its disk offers no locks (" + std::string(std::strerror(ENOLCK)) + ")"},
        {EIO, std::strerror(EIO)},
    };
    for (const Refusal& refusal : refusals) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(op.what) + ", lock refused with " + std::strerror(refusal.error));
            TempDir dir;
            const fs::path folder = dir.path() / "Shot";
            {
                TableFileManager first(folder.string(), "Shot");
                first.table_save(shotTable(0));
            }
            const auto before = folderTree(folder.string());
            ASSERT_TRUE(before.count("a_column.bin") && before.count("b_column.bin") && before.count("columns.bin"));
            // An hour back, so that a file rewritten with the same bytes still shows.
            for (const auto& e : fs::directory_iterator(folder))
                fs::last_write_time(e.path(), fs::last_write_time(e.path()) - std::chrono::hours(1));
            const auto times = modificationTimes(folder);

            TableFileManager files(folder.string(), "Shot");
            const auto listed = files.column_list();
            Captured out;
            {
                const FailingLockCall failing(refusal.error);
                out = capture([&] { op.run(files); });
            }

            EXPECT_EQ(changedPaths(before, folderTree(folder.string())), std::vector<std::string>{});
            EXPECT_TRUE(modificationTimes(folder) == times);
            EXPECT_EQ(out.messages(), std::vector<std::string>{"could not lock the folder " + folder.string() + ": "
                                                               + refusal.reason + "; " + op.refused})
                << out.out;
            EXPECT_EQ(files.column_list(), listed);
            EXPECT_EQ(TableFileManager(folder.string(), "Shot").column_list(), listed);

            // With the lock back the same call changes the folder: what refused it was the lock.
            op.run(files);
            EXPECT_NE(changedPaths(before, folderTree(folder.string())), std::vector<std::string>{});
        }
    }
}

// The return value of a refused column save says that it failed, so that its caller does not
// take the cells for saved.
TEST(TableFileManagerLock, ARefusedColumnSaveReturnsFalseAndAGrantedOneReadsBack)
{
    TempDir dir;
    const fs::path folder = dir.path() / "Shot";
    TableFileManager files(folder.string(), "Shot");
    ASSERT_TRUE(files.column_save(shotTable(0), "a", true));
    bool saved = true;
    {
        const FailingLockCall failing(ENOLCK);
        capture([&] { saved = files.column_save(shotTable(50), "a", true); });
    }
    EXPECT_FALSE(saved);
    auto read = Table::instance("Shot", 0);
    files.column_read(read, "a");
    ASSERT_EQ(read->row_count(), 4u);
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(read->getInt32(r, 0), static_cast<int32_t>(r + 1)) << r;

    EXPECT_TRUE(files.column_save(shotTable(50), "a", true));
    files.column_read(read, "a");
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(read->getInt32(r, 0), static_cast<int32_t>(r + 51)) << r;
}

// A save by a caller that may not wait (FolderLock::NoWait for writes too, the interface thread)
// while another run holds the table's folder gives up at once: nothing is saved, the caller's
// scope names the folder for it to say so, and the refusal is printed, not counted as a report.
// Once the folder is free the same save goes through.
TEST(TableFileManagerLock, ASaveThatMayNotWaitForAnotherRunIsRefusedWithoutAReport)
{
    TempDir dir;
    const fs::path folder = dir.path() / "Shot";
    TableFileManager files(folder.string(), "Shot");
    ASSERT_TRUE(files.column_save(shotTable(0), "a", true));
    SteppedChild holder(pickWriteHolding(folder.string()));
    ASSERT_EQ(holder.next(), 'L');
    bool saved = true;
    std::string met;
    const Captured refused = capture([&] {
        FolderLock::NoWait scope(FolderLock::NoWait::WritesToo);
        saved = files.column_save(shotTable(50), "a", true);
        met = scope.folder();
    });
    holder.tell();
    EXPECT_EQ(holder.wait(), 0) << "the save waited for the folder";
    EXPECT_FALSE(saved);
    EXPECT_EQ(met, folder.string());
    EXPECT_EQ(refused.reports, 0) << refused.out;
    const std::string said = "TableFileManager: could not lock the folder " + folder.string()
        + ": it is being written by another run; the column a is not saved\n";
    EXPECT_NE(refused.out.find(said), std::string::npos) << refused.out;
    auto read = Table::instance("Shot", 0);
    files.column_read(read, "a");
    ASSERT_EQ(read->row_count(), 4u);
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(read->getInt32(r, 0), static_cast<int32_t>(r + 1)) << r;

    {
        FolderLock::NoWait scope(FolderLock::NoWait::WritesToo);
        EXPECT_TRUE(files.column_save(shotTable(50), "a", true));
    }
    files.column_read(read, "a");
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(read->getInt32(r, 0), static_cast<int32_t>(r + 51)) << r;
}
