// The order in which queued column saves of one data root reach their folders, whichever threads
// write them: a save into a folder lands after every save queued before it into that folder, a
// folder held up keeps back only its own saves, an older copy not yet written gives way to a newer
// one, and saves left by a caller that may not wait, or by a turn let go, still land in order.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Tables/ColumnSaveQueue.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The lock calls of the folder locks, seen through the lock seam: counted per folder, and the
// first exclusive one of a chosen folder held inside the call until the test opens it, as a
// write that waits for another holder is held. Every other call goes to the real locks.
class LockCalls {
public:
    explicit LockCalls(std::string held = std::string())
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_held = std::move(held);
        s_entered = false;
        s_open = s_held.empty();
        s_counts.clear();
        FolderLock::s_lockCall = call;
    }
    ~LockCalls()
    {
        open();
        FolderLock::s_lockCall = nullptr;
    }
    LockCalls(const LockCalls&) = delete;
    LockCalls& operator=(const LockCalls&) = delete;

    // Whether the held lock call was reached within the bound.
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_entered; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_open = true;
        s_changed.notify_all();
    }
    int exclusiveCalls(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_counts[folder];
    }

private:
    static int call(const std::string& folder, bool exclusive)
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        if (exclusive)
            ++s_counts[folder];
        if (exclusive && folder == s_held && !s_entered) {
            s_entered = true;
            s_changed.notify_all();
            s_changed.wait_for(lock, std::chrono::seconds(60), [] { return s_open; });
        }
        return -2;
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline std::string s_held;
    static inline bool s_entered = false;
    static inline bool s_open = true;
    static inline std::map<std::string, int> s_counts;
};

// A table folder of the data root holding Int32 columns of four rows.
struct Folder {
    std::string path;
    std::shared_ptr<TableFileManager> files;
    Folder(const TempDir& root, const std::string& name) : path((root / name).string())
    {
        capture([&] { files = TableFileManager::instance(path, "Shot"); });
    }
    // The column at value in every row, copied now for a later save.
    TableFileManager::ColumnCopy copy(const std::string& column, int32_t value) const
    {
        auto table = Table::instance("Shot", 4);
        table->setColumn_Int32(column, value);
        return TableFileManager::ColumnCopy::of(files, table, column);
    }
    // The column's first value as the folder holds it; -1 when it holds no such column.
    int32_t stored(const std::string& column) const
    {
        std::shared_ptr<Table> table;
        capture([&] { table = TableFileManager::table_read(path, "Shot"); });
        const int32_t at = table ? table->column_indexIfValid(column, -1) : -1;
        return at < 0 || table->row_count() == 0 ? -1 : table->getInt32(0, size_t(at));
    }
};

// Waits (bounded, only so that a broken build ends) until what holds.
template <class What> bool eventually(What what)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!what()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs what on a thread of its own; whether it ended within the bound. A call that never ends is
// left to itself (its thread holds what it needs), so that the test fails rather than hangs.
bool endsInTime(std::function<void()> what)
{
    struct Ended {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto ended = std::make_shared<Ended>();
    std::thread([ended, what = std::move(what)] {
        what();
        std::lock_guard<std::mutex> lock(ended->m);
        ended->done = true;
        ended->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(ended->m);
    return ended->cv.wait_for(lock, std::chrono::seconds(60), [&] { return ended->done; });
}

} // namespace

// A save that is writing its first folder (and waits in it, as beside another holder) holds back
// a later save of the same column into its second folder until it has landed there, so that
// folder ends with the later copy, although the later save reached it first; the later save's
// folder that no earlier save waits for is written meanwhile. Without the order the later copy
// lands first and the older one over it.
TEST(ColumnSaveQueue, EachFolderTakesItsSavesInTheOrderTheyWereQueued)
{
    TempDir root;
    Folder x(root, "X"), y(root, "Y"), z(root, "Z");
    auto queue = ColumnSaveQueue::of(root.str());
    LockCalls locks(x.path);
    auto first = queue->queue({x.copy("Killed", 1), z.copy("Killed", 1)});
    std::vector<std::string> refusedFirst, refusedSecond;
    std::thread older([&] { refusedFirst = queue->write(first); });
    ASSERT_TRUE(locks.waitEntered()) << "the first save never reached its folder";

    auto second = queue->queue({z.copy("Killed", 2), y.copy("Killed", 2), x.copy("Killed", 2)});
    std::atomic<bool> secondDone{false};
    std::thread newer([&] {
        refusedSecond = queue->write(second);
        secondDone = true;
    });
    // The second waits for the first in X and Z.
    EXPECT_TRUE(eventually([&] { return queue->waiting() == 1 || secondDone; }));
    EXPECT_FALSE(secondDone) << "the later save did not wait for the one before it";
    EXPECT_EQ(y.stored("Killed"), 2) << "a folder no earlier save waits for is written at once";
    EXPECT_EQ(z.stored("Killed"), -1) << "the later copy reached the folder before the older one";
    locks.open();
    older.join();
    newer.join();
    for (const Folder* folder : {&x, &z})
        EXPECT_EQ(folder->stored("Killed"), 2) << folder->path << ": the older copy landed last";
    EXPECT_TRUE(refusedFirst.empty());
    EXPECT_TRUE(refusedSecond.empty());
    EXPECT_EQ(queue->waiting(), 0);
}

// A copy of a column queued over an older copy of that column of the same folder that no thread
// writes yet takes its place: the older save writes only its other columns (one folder lock
// fewer), and the folder ends with both edits.
TEST(ColumnSaveQueue, AnOlderCopyNotYetWrittenGivesWayToTheNewerOne)
{
    TempDir root;
    Folder x(root, "X");
    auto queue = ColumnSaveQueue::of(root.str());
    LockCalls locks;
    auto first = queue->queue({x.copy("Killed", 1), x.copy("Polarity", -1)});
    auto second = queue->queue({x.copy("Killed", 2)});
    EXPECT_TRUE(queue->write(first).empty());
    EXPECT_TRUE(queue->write(second).empty());
    EXPECT_EQ(x.stored("Killed"), 2);
    EXPECT_EQ(x.stored("Polarity"), -1);
    EXPECT_EQ(locks.exclusiveCalls(x.path), 2);
}

// Saves written by a caller that may not wait, and saves of a turn let go before it was written:
// what no earlier save waits for is written in the call; the rest follows the saves before it,
// written by their writer or by the queue's next writer, and lands after them.
TEST(ColumnSaveQueue, SavesNoThreadWaitsForStillLandInOrder)
{
    TempDir root;
    Folder x(root, "X"), y(root, "Y");
    auto queue = ColumnSaveQueue::of(root.str());
    {
        LockCalls locks(x.path);
        auto first = queue->queue({x.copy("Killed", 1)});
        std::thread older([&] { queue->write(first); });
        ASSERT_TRUE(locks.waitEntered());
        std::atomic<bool> returned{false};
        std::thread caller([&] {
            queue->writeOrLeave({x.copy("Killed", 3), y.copy("Killed", 3)});
            returned = true;
        });
        EXPECT_TRUE(eventually([&] { return returned.load(); })) << "the call waited for the save before it";
        EXPECT_EQ(y.stored("Killed"), 3) << "its free folder is written in the call";
        EXPECT_EQ(x.stored("Killed"), -1) << "its held folder is left to the save before it";
        locks.open();
        older.join();
        caller.join();
        EXPECT_EQ(x.stored("Killed"), 3) << "left behind the older save, it lands after it";
    }
    // A turn let go unwritten: the next writer of the queue writes it before its own.
    for (const bool byWorker : {true, false}) {
        SCOPED_TRACE(byWorker ? "next writer on a worker" : "next writer that may not wait");
        const std::string column = byWorker ? "Uphole" : "Depth";
        auto dropped = queue->queue({x.copy(column, 7)});
        dropped.reset();
        ASSERT_TRUE(endsInTime([queue, x = x, y = y, byWorker] {
            if (byWorker)
                queue->write(queue->queue({x.copy("Elevation", 8)}));
            else
                queue->writeOrLeave({y.copy("Elevation", 8)});
        })) << "the next writer waited for the turn let go";
        EXPECT_EQ(x.stored(column), 7);
        EXPECT_EQ((byWorker ? x : y).stored("Elevation"), 8);
    }
}

// Every object of one data root writes through one queue, whatever the spelling of its path; other
// roots have their own, and a queue without a root is its caller's alone.
TEST(ColumnSaveQueue, OnePerDataRoot)
{
    TempDir a, b;
    const auto queue = ColumnSaveQueue::of(a.str());
    EXPECT_EQ(ColumnSaveQueue::of(a.str() + "/./"), queue);
    EXPECT_EQ(ColumnSaveQueue::of((a / ".." / a.path().filename().string()).string()), queue);
    EXPECT_NE(ColumnSaveQueue::of(b.str()), queue);
    EXPECT_NE(ColumnSaveQueue::of(""), ColumnSaveQueue::of(""));
}
