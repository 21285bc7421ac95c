// A stopped pick import that wrote two datasets' trace tables A < B of one merge (its journal
// beside B names both) meets the merge's readers and writers while they hold other tables: the
// one that settles it holds nothing else, everyone who held something lets it go and takes it
// again, and whoever reads gets the picks of before the import, or nothing and the reason why a
// settling was refused, never the picks the import left half written. Each sequence runs in a
// child process with a bound on its answer, so that a deadlock shows as a failure; its steps are
// ordered through the kernel's list of locks and the lock call's test seam, never a time.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Tables/Table.h"

#include "../Job/JobMergeFixture.h"
#include "Capture.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "LockWaiters.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "StoppedPickWrite.h"
#include "TestSupport.h"
#include "TraceTableRewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// What a deadlocked child never says; a working one answers in well under a second.
constexpr int AnswerBoundMs = 60000;

float plantedPick(int64_t row)
{
    return 1000.0f + float(row);
}

// Two datasets of 2 shots of 5 traces with picks, as merge "M".
struct TwoTables {
    JobMerge f{2, 5, 1, nullptr, 2, true};
    std::string a = f.root + "/Datasets/A/TraceTable";
    std::string b = f.root + "/Datasets/B/TraceTable";
    // B's picks before the import, row by row.
    std::vector<float> oldB = picksOf(b);

    static std::vector<float> picksOf(const std::string& folder) { return storedPicks(folder); }

    // What a write into A and B that was killed after B's cells left: B holds the new picks and
    // its journal (of a run that has ended) names both tables; A's journal went already.
    void stopWriteIntoB(const std::string& token, StoppedJournal journal = StoppedJournal::Whole) const
    {
        leaveStoppedPickWrite(b, {a, b}, token, oldB, plantedPick, journal);
    }
    void stopWriteIntoB(const std::string& token, bool damaged) const
    {
        stopWriteIntoB(token, damaged ? StoppedJournal::Halved : StoppedJournal::Whole);
    }

    bool journalLeft() const { return fs::exists(b + "/" + PickJournal::FileName); }

    // The merge as a window or a job opens it; null when it does not open.
    std::shared_ptr<Program_Merge> open() const
    {
        std::shared_ptr<Program_Merge> merge;
        capture([&] { merge = Program_Merge::instance("M", f.root); });
        return merge;
    }
};

// The merge's last shot gathered: it lies in B.
std::shared_ptr<Gather> lastShot(Program_Merge& merge)
{
    auto g = Gather::instance();
    capture([&] {
        const auto shots = merge.geometry_Shot();
        const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
        merge.gather(g, long(shots->getInt64(shots->row_count() - 1, id)), true, "Shot");
    });
    return g;
}

// The child's answer line, or "no answer" once the bound has passed (a deadlock).
std::string answerOf(SteppedChild& child)
{
    std::string line;
    for (char c = child.next(AnswerBoundMs); c != '\n'; c = child.next(AnswerBoundMs)) {
        if (c == 0)
            return line.empty() ? "no answer" : line;
        line += c;
    }
    return line;
}

std::shared_ptr<DiskTable> tableOf(Program_Merge& merge, const std::string& folder)
{
    for (const auto& connection : merge.m_connections)
        if (connection && connection->trace_table() && connection->trace_table()->m_folder == folder)
            return connection->trace_table();
    return nullptr;
}

// "" when a reading gave every old pick of B; else what it gave.
std::string checkedPicks(const std::shared_ptr<Table>& rows, const std::vector<float>& old)
{
    if (!rows || rows->row_count() != old.size())
        return "read " + std::to_string(rows ? rows->row_count() : 0) + " rows";
    const auto counter = size_t(rows->column_index("Counter", DataType::Int64));
    const auto pick = size_t(rows->column_index("Pick_User", DataType::FloatIEEE));
    for (size_t k = 0; k < rows->row_count(); ++k) {
        const int64_t r = rows->getInt64(k, counter);
        if (r < 0 || size_t(r) >= old.size() || rows->getFloat(k, pick) != old[size_t(r)])
            return "row " + std::to_string(r) + " read " + std::to_string(rows->getFloat(k, pick));
    }
    return {};
}

} // namespace

// One reading of the whole merge holds A and waits for B, whose first hold another thread has
// just taken when the stopped write is found there: that thread settles it, and needs A for it.
// The whole-merge reading lets A go rather than wait for the settling while it holds it; both
// read B's old picks, and the journal is gone.
TEST(StoppedPickWriteReaders, AWholeMergeReadingLetsGoForTheThreadThatSettles)
{
    TwoTables s;
    ASSERT_EQ(s.oldB.size(), 10u);
    const std::string token = endedRunToken();
    SteppedChild readers([&](const SteppedChild::Side& side) {
        const auto merge = s.open();
        const auto b = merge ? tableOf(*merge, s.b) : nullptr;
        side.say(b ? 'o' : 'n');
        std::string byB, byMerge;
        side.hear(); // B's reader, the first hold of B
        // (The child's output goes nowhere: its threads print without a capture.)
        std::thread atB([&] { byB = checkedPicks(b->table_sequential(0, 10, true, false), s.oldB); });
        side.hear(); // the whole-merge reading, A then B
        std::thread whole([&] {
            std::string refusal;
            const auto held = merge->traceTables_hold(&refusal);
            byMerge = refusal.empty() ? checkedPicks(b->table_sequential(0, 10, true, false), s.oldB) : refusal;
        });
        atB.join();
        whole.join();
        side.sayLine("B's reader: " + (byB.empty() ? "old picks" : byB) +
                     ", whole merge: " + (byMerge.empty() ? "old picks" : byMerge));
        return 0;
    });
    ASSERT_EQ(readers.next(), 'o');
    s.stopWriteIntoB(token);
    // A writer of B in another process keeps B's first hold waiting in the kernel.
    SteppedChild writer(writerComing(s.b));
    ASSERT_EQ(writer.next(), 'h');
    readers.tell();
    ASSERT_TRUE(waitForLockWaiter(s.b + "/" + FolderLock::FileName)) << "B's reader did not wait for the writer";
    readers.tell();
    // The whole-merge reading holds A (a reading's lock on A's lock file) before the writer goes.
    bool holdsA = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         !holdsA && std::chrono::steady_clock::now() < end;) {
        for (const LockLine& l : locksOn(s.a + "/" + FolderLock::FileName))
            holdsA = holdsA || (!l.waiting && l.access == "READ");
        if (!holdsA)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(holdsA) << "the whole-merge reading never held A";
    writer.tell();
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(answerOf(readers), "B's reader: old picks, whole merge: old picks");
    readers.kill();
    EXPECT_FALSE(s.journalLeft());
    EXPECT_EQ(TwoTables::picksOf(s.b), s.oldB);
}

namespace {

// The lock call's seam in the readers' child: the reading thread stops at its first request for
// A's exclusive lock until the test lets it on.
struct PauseAtA {
    std::string a;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, released = false;
};
PauseAtA* g_pause = nullptr;
thread_local bool t_pausesAtA = false;

int pausingLockCall(const std::string& folder, bool exclusive)
{
    PauseAtA& p = *g_pause;
    if (t_pausesAtA && exclusive && folder == p.a) {
        std::unique_lock<std::mutex> lock(p.mutex);
        if (!p.reached) {
            p.reached = true;
            p.changed.notify_all();
            p.changed.wait(lock, [&] { return p.released; });
        }
    }
    return -2; // the real call
}

} // namespace

// A cell read of B (its window read afresh) meets the stopped write while it holds B's mutex, and
// a pick save of the merge locks A and comes to write B meanwhile: the read settles with the
// mutex let go, so the save gets on, and the read gives B's old pick or the saved one.
TEST(StoppedPickWriteReaders, ACellReadSettlesWithTheTablesMutexLetGoBesideAPickSave)
{
    TwoTables s;
    const std::string token = endedRunToken();
    SteppedChild readers([&](const SteppedChild::Side& side) {
        const auto merge = s.open();
        const auto g = lastShot(*merge);
        int64_t row = -1;
        const auto b = tableOf(*merge, s.b);
        if (!b || g->traceCount() != 5) {
            side.say('n');
            return 1;
        }
        row = g->headerInt64(0, "Trace", "Counter");
        side.say('o');
        side.hear(); // the write was stopped
        const int32_t pick = b->column_index("Pick_User");
        auto& d = *g->m_dictionary;
        const int32_t slot = d.index("Trace", "Pick_User", DataType::FloatIEEE);
        for (int i = 0; i < g->traceCount(); ++i) {
            g->getTrace(i, false)->putHeader_Double(slot, 7.25 + i);
            g->getTrace(i, false)->flag_put("PickModified", true);
        }
        PauseAtA pause;
        pause.a = s.a;
        g_pause = &pause;
        FolderLock::s_lockCall = pausingLockCall;
        // Its window was read before the stop: read afresh, as after another run's write.
        b->m_reloadBuffer = true;
        float read = 0;
        std::thread reader([&] {
            t_pausesAtA = true;
            read = b->getFloat(row, pick);
        });
        {
            std::unique_lock<std::mutex> lock(pause.mutex);
            pause.changed.wait(lock, [&] { return pause.reached; });
        }
        std::atomic<bool> saved{false}, wrote{false};
        std::thread save([&] {
            wrote = merge->gather_merge_picks(g, "Pick_User", false);
            saved = true;
        });
        // The reader goes on once the save holds A or has ended.
        for (bool holdsA = false; !saved && !holdsA;) {
            for (const LockLine& l : locksOn(s.a + "/" + FolderLock::FileName))
                holdsA = holdsA || (!l.waiting && l.access == "WRITE");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            std::lock_guard<std::mutex> lock(pause.mutex);
            pause.released = true;
            pause.changed.notify_all();
        }
        reader.join();
        save.join();
        FolderLock::s_lockCall = nullptr;
        const bool old = read == s.oldB[size_t(row)], savedPick = read == 7.25f;
        side.sayLine(std::string(old || savedPick ? "read the old or the saved pick" : "read " + std::to_string(read)) +
                     (wrote ? ", saved" : ", not saved"));
        return 0;
    });
    ASSERT_EQ(readers.next(), 'o');
    s.stopWriteIntoB(token);
    readers.tell();
    EXPECT_EQ(answerOf(readers), "read the old or the saved pick, saved");
    readers.kill();
    EXPECT_FALSE(s.journalLeft());
    // The saved gather's rows hold its picks, every other row of B its old pick.
    const std::vector<float> now = TwoTables::picksOf(s.b);
    ASSERT_EQ(now.size(), s.oldB.size());
    int savedRows = 0;
    for (size_t r = 0; r < now.size(); ++r) {
        if (now[r] != s.oldB[r]) {
            EXPECT_FLOAT_EQ(now[r] - 7.25f, float(savedRows)) << r;
            ++savedRows;
        }
    }
    EXPECT_EQ(savedRows, 5);
}

// A whole-merge reading for an analysis holds A when it meets B's stopped write: B is settled
// with nothing held and the analysis reads B's old picks; where the settling is refused (the
// journal is damaged) the analysis reads nothing and says why.
TEST(StoppedPickWriteReaders, AnAnalysisReadsTheOldPicksOrNothingAndWhy)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a journal that cannot be read" : "a journal that settles");
        TwoTables s;
        const std::string token = endedRunToken();
        SteppedChild analysis([&](const SteppedChild::Side& side) {
            const auto merge = s.open();
            side.say(merge ? 'o' : 'n');
            side.hear();
            std::vector<std::shared_ptr<DiskTable>> tables;
            capture([&] { merge->disk_table_tomo(tables, "tomo", "Pick_User", 1, 0, 1e9, {}, nullptr); });
            // Every extracted pick, as the solver would take them.
            std::vector<float> extracted;
            for (const auto& t : tables) {
                const int32_t c = t ? t->column_indexIfValid("Pick") : DiskTable::NoValue;
                for (int64_t r = 0; c != DiskTable::NoValue && r < t->m_totalRows; ++r)
                    extracted.push_back(t->getFloat(r, c));
            }
            std::sort(extracted.begin(), extracted.end());
            std::string said = std::to_string(extracted.size()) + " picks";
            for (const float p : extracted)
                said += " " + std::to_string(int(p * 4));
            side.sayLine(said);
            side.sayLine(merge->analysis_refusal());
            return 0;
        });
        ASSERT_EQ(analysis.next(), 'o');
        s.stopWriteIntoB(token, damaged);
        analysis.tell();
        std::vector<float> expected = TwoTables::picksOf(s.a);
        expected.insert(expected.end(), s.oldB.begin(), s.oldB.end());
        std::sort(expected.begin(), expected.end());
        std::string oldPicks = std::to_string(expected.size()) + " picks";
        for (const float p : expected)
            oldPicks += " " + std::to_string(int(p * 4));
        const std::string picks = answerOf(analysis);
        const std::string refusal = answerOf(analysis);
        analysis.kill();
        if (!damaged) {
            EXPECT_EQ(picks, oldPicks);
            EXPECT_EQ(refusal, "");
            EXPECT_FALSE(s.journalLeft());
            EXPECT_EQ(TwoTables::picksOf(s.b), s.oldB);
        } else {
            EXPECT_EQ(picks, "0 picks");
            EXPECT_EQ(refusal, damagedJournalReason(s.b));
            EXPECT_TRUE(s.journalLeft());
        }
    }
}

// A pick save or a kill whose lock is not granted for a reason other than another holder (here a
// lock file this user may not write) writes nothing and says why.
TEST(StoppedPickWriteReaders, AWriteWhoseLockIsNotGrantedIsRefusedWithTheReason)
{
    TwoTables s;
    const auto merge = s.open();
    ASSERT_TRUE(merge);
    const auto b = tableOf(*merge, s.b);
    ASSERT_TRUE(b);
    const std::string before[2] = {readFile(s.a + "/data"), readFile(s.b + "/data")};
    const std::string why = "could not lock the folder ";
    const std::string reason = std::string(": ") + std::strerror(EACCES);

    auto g = Gather::instance();
    capture([&] {
        const auto shots = merge->geometry_Shot();
        merge->gather(g, long(shots->getInt64(0, size_t(shots->column_index("ShotID", DataType::Int64)))), true,
                      "Shot");
    });
    ASSERT_GT(g->traceCount(), 0);
    g->getTrace(0, false)->putHeader_Double(g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE), 55.5);
    g->getTrace(0, false)->flag_put("PickModified", true);
    Captured saving;
    std::vector<std::pair<int64_t, int64_t>> kills{{g->headerInt64(0, "Trace", "ConnectionID"),
                                                    g->headerInt64(0, "Trace", "Counter")}};
    std::string killRefusal;
    std::vector<std::pair<int64_t, int64_t>> killed;
    {
        const FailingLockCall failing(EACCES);
        saving = capture([&] { EXPECT_TRUE(merge->gather_merge_picks(g, "Pick_User", false)); });
        capture([&] { killed = merge->trace_kill(kills, true, &killRefusal); });
    }
    EXPECT_TRUE(g->getTrace(0, false)->flag_get("PickModified", false)) << "an unwritten pick looked saved";
    EXPECT_NE(saving.out.find("not written back (Pick_User): " + why), std::string::npos) << saving.out;
    EXPECT_NE(saving.out.find(reason), std::string::npos) << saving.out;
    EXPECT_TRUE(killed.empty());
    EXPECT_EQ(killRefusal.rfind(why, 0), 0u) << killRefusal;
    EXPECT_NE(killRefusal.find(reason), std::string::npos) << killRefusal;
    EXPECT_EQ(readFile(s.a + "/data"), before[0]);
    EXPECT_EQ(readFile(s.b + "/data"), before[1]);
}

namespace {

// The lock call's seam: at the first request for B's exclusive lock, a write that takes no lock
// (an earlier version's import) is found stopped in A, which the caller has locked already.
struct StopInAWhenBIsLocked {
    const TwoTables* tables = nullptr;
    std::string token;
    std::vector<float> oldA;
    PickJournal::Table write = pickWriteOf(tables->a, oldA, plantedPick);
    bool done = false;
};
StopInAWhenBIsLocked* g_stopInA = nullptr;

int stoppingInA(const std::string& folder, bool exclusive)
{
    StopInAWhenBIsLocked& s = *g_stopInA;
    if (exclusive && folder == s.tables->b && !s.done) {
        s.done = true;
        leaveStoppedPickWrite(s.write, {s.tables->a, s.tables->b}, s.token);
    }
    return -2; // the real call
}

// The "Killed" column of a table, row by row.
std::vector<int> killedOf(const std::string& folder)
{
    std::vector<int> killed;
    capture([&] {
        DiskTable t(folder, false);
        const int32_t c = t.column_index("Killed");
        for (int64_t r = 0; r < t.m_totalRows; ++r)
            killed.push_back(t.getInt32(r, c));
    });
    return killed;
}

} // namespace

// A kill whose table holds a stopped write it cannot put back under the kill's own lock kills
// nothing there: it says why (no serious error), the table is as it was, and a later kill, once
// the stopped write is put back, kills the trace.
TEST(StoppedPickWriteReaders, AKillATableCannotTakeKillsNothingAndSaysWhy)
{
    TwoTables s;
    capture([&] { rewriteTraceTable(s.a, {{"Killed", DataType::Int32}}, [](Table& t) { t.setColumn_Int32("Killed", 0); }); });
    const auto merge = s.open();
    ASSERT_TRUE(merge);
    const auto a = tableOf(*merge, s.a);
    ASSERT_TRUE(a);
    int64_t connection = -1;
    for (const auto& c : merge->m_connections)
        if (c && c->trace_table() == a)
            connection = c->m_connection_id;
    const std::vector<int> alive = killedOf(s.a);
    ASSERT_EQ(alive, std::vector<int>(alive.size(), 0));
    StopInAWhenBIsLocked stop{&s, endedRunToken(), TwoTables::picksOf(s.a)};
    g_stopInA = &stop;
    std::vector<std::pair<int64_t, int64_t>> one{{connection, 2}};
    std::string refusal;
    std::vector<std::pair<int64_t, int64_t>> killed;
    Captured cap;
    {
        FolderLock::s_lockCall = stoppingInA;
        cap = capture([&] { killed = merge->trace_kill(one, true, &refusal); });
        FolderLock::s_lockCall = nullptr;
    }
    ASSERT_TRUE(stop.done);
    const std::string why = "The trace table " + s.a +
                            " holds picks a stopped pick import left, to be put back before anything else is written "
                            "into it";
    EXPECT_TRUE(killed.empty()) << "a trace the table did not take was said to be killed";
    EXPECT_EQ(refusal, why);
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: 1 traces not killed: " + why), 1) << cap.out;

    // The next kill puts the stopped write back first (A's old picks), then kills the trace.
    capture([&] { killed = merge->trace_kill(one, true, &refusal); });
    EXPECT_EQ(killed, one);
    std::vector<int> expected = alive;
    expected[2] = 1;
    EXPECT_EQ(killedOf(s.a), expected);
    EXPECT_EQ(TwoTables::picksOf(s.a), stop.oldA);
}

// A thread that settles a stopped write waits for that write's folders while another run holds
// one of them (A, by a writer in another process); meanwhile another thread of the process asks
// the merge for its pick versions, under the merge's mutex. The settling waits with the mutexes
// let go, so the question is answered while A is still held, not once the other run lets it go;
// the settling then puts B's old picks back. Both ways in: the trace tables read again
// (traces_reload, whose opening settles) and a gather's stored picks (a reading's hold settles).
TEST(StoppedPickWriteReaders, ASettlingWaitsWithTheMergeLetGo)
{
    for (const bool reload : {true, false}) {
        SCOPED_TRACE(reload ? "the tables read again" : "a gather's stored picks");
        TwoTables s;
        const std::string token = endedRunToken();
        SteppedChild readers([&](const SteppedChild::Side& side) {
            const auto merge = s.open();
            const auto g = lastShot(*merge);
            side.say(merge && g->traceCount() == 5 ? 'o' : 'n');
            side.hear(); // the write was stopped, and A is held
            std::vector<double> stored;
            std::atomic<bool> settled{false};
            std::thread settling([&] {
                if (reload)
                    merge->traces_reload();
                else
                    stored = merge->gather_stored_picks(g, "Pick_User");
                settled = true;
            });
            side.hear(); // the settling waits for A
            std::string versions;
            for (const std::string& v : merge->trace_pickVersions())
                versions += " " + v;
            side.sayLine(std::string(settled ? "after" : "during") + " the settling:" + versions);
            settling.join();
            std::string read;
            if (reload) {
                read = checkedPicks(tableOf(*merge, s.b)->table_sequential(0, 10, true, false), s.oldB);
            } else {
                for (int i = 0; i < g->traceCount() && read.empty(); ++i) {
                    const int64_t row = g->headerInt64(i, "Trace", "Counter");
                    if (i >= int(stored.size()) || row < 0 || size_t(row) >= s.oldB.size() ||
                        float(stored[size_t(i)]) != s.oldB[size_t(row)])
                        read = "trace " + std::to_string(i) + " read " +
                               (i < int(stored.size()) ? std::to_string(stored[size_t(i)]) : std::string("nothing"));
                }
            }
            side.sayLine(read.empty() ? "old picks" : read);
            return 0;
        });
        ASSERT_EQ(readers.next(), 'o');
        // The pick columns of both tables, as their folders hold them before the write stopped.
        std::set<std::string> columns;
        capture([&] {
            for (const std::string& folder : {s.a, s.b})
                for (const std::string& c : DiskTable(folder, false).column_list(true))
                    columns.insert(c);
        });
        std::string versions;
        for (const std::string& c : columns)
            versions += " " + c;
        ASSERT_NE(versions.find(" Pick_User"), std::string::npos);
        s.stopWriteIntoB(token);
        SteppedChild writer(writerComing(s.a));
        ASSERT_EQ(writer.next(), 'h');
        readers.tell();
        ASSERT_TRUE(waitForLockWaiter(s.a + "/" + FolderLock::FileName)) << "the settling did not wait for A";
        readers.tell();
        EXPECT_EQ(answerOf(readers), "during the settling:" + versions);
        writer.tell();
        EXPECT_EQ(writer.wait(), 0);
        EXPECT_EQ(answerOf(readers), "old picks");
        readers.kill();
        EXPECT_FALSE(s.journalLeft());
        EXPECT_EQ(TwoTables::picksOf(s.b), s.oldB);
    }
}

namespace {

// Every trace of a gather as "Counter:Pick_User", in order: what its window shows.
std::vector<std::string> shownTraces(Gather& g)
{
    std::vector<std::string> shown;
    auto& d = *g.m_dictionary;
    const int32_t pick = d.index("Trace", "Pick_User", DataType::FloatIEEE);
    for (int i = 0; i < g.traceCount(); ++i)
        shown.push_back(std::to_string(g.headerInt64(i, "Trace", "Counter")) + ":" +
                        std::to_string(g.getTrace(i, false)->getHeader_Double(pick)));
    return shown;
}

} // namespace

// The trace tables are read again while B holds a stopped import's journal of this run whose
// cells are cut short: the opening leaves it to its writer, which still runs, and the holding
// finds it damaged. B's connection keeps the table it had, so its dataset shows the traces it
// showed; the user is told why once, with no serious error.
TEST(StoppedPickWriteReaders, ATableWhoseSettlingIsRefusedIsKeptWhenTheTablesAreReadAgain)
{
    TwoTables s;
    const auto merge = s.open();
    ASSERT_TRUE(merge);
    const auto before = tableOf(*merge, s.b);
    ASSERT_TRUE(before);
    const auto shotBefore = lastShot(*merge);
    ASSERT_EQ(shotBefore->traceCount(), 5);
    const std::vector<std::string> shown = shownTraces(*shotBefore);
    // The picks shown are those B's folder holds.
    for (int i = 0; i < shotBefore->traceCount(); ++i) {
        const int64_t row = shotBefore->headerInt64(i, "Trace", "Counter");
        ASSERT_TRUE(row >= 0 && size_t(row) < s.oldB.size()) << row;
        EXPECT_EQ(shown[size_t(i)], std::to_string(row) + ":" + std::to_string(double(s.oldB[size_t(row)])));
    }

    leaveStoppedPickWrite(s.b, {s.a, s.b}, QuandorFileSystem::run_token(), s.oldB, plantedPick,
                          StoppedJournal::CellsCut);
    const Captured cap = capture([&] { merge->traces_reload(); });
    EXPECT_TRUE(s.journalLeft()) << "the journal of a write that still runs was settled";
    EXPECT_EQ(tableOf(*merge, s.b).get(), before.get()) << "the refused table replaced the one the dataset showed";
    // Meanwhile the table reads nothing, as any holding of B, and its gather says why.
    const auto shot = Gather::instance();
    const Captured gathering = capture([&] {
        const auto shots = merge->geometry_Shot();
        const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
        merge->gather(shot, long(shots->getInt64(shots->row_count() - 1, id)), true, "Shot");
    });
    EXPECT_EQ(shot->traceCount(), 5);
    EXPECT_FALSE(shot->m_dictionary->exists("Trace", "Counter"));
    EXPECT_NE(gathering.out.find(damagedJournalReason(s.b)), std::string::npos) << gathering.out;
    EXPECT_EQ(gathering.reports, 0) << gathering.out;
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: trace tables not read again: " + damagedJournalReason(s.b)), 1)
        << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: trace tables not read again: "), 1) << cap.out;

    // Once the journal is removed the kept table reads again: the same traces, with the picks
    // the import left in B's cells.
    fs::remove(s.b + "/" + PickJournal::FileName);
    std::vector<std::string> now = shown;
    for (std::string& t : now) {
        const int64_t row = std::stoll(t.substr(0, t.find(':')));
        t = std::to_string(row) + ":" + std::to_string(double(plantedPick(row)));
    }
    EXPECT_EQ(shownTraces(*lastShot(*merge)), now);
}

// The trace tables are read again (each connection's table replaced under its mutex) while
// another thread reads a gather's stored picks, which takes the connection's table as it begins.
// Each round a barrier starts both and the reload begins once the reader is reading; the reader
// reads again and again until the reload has returned, so its reads span the replacement. Every
// read gives B's picks as its folder holds them. (The race itself shows under the thread checker.)
TEST(StoppedPickWriteReaders, StoredPicksReadWhileTheTablesAreReadAgainGiveTheTablesPicks)
{
    TwoTables s;
    const auto merge = s.open();
    ASSERT_TRUE(merge);
    const auto shot = lastShot(*merge);
    ASSERT_EQ(shot->traceCount(), 5);
    std::vector<double> expected;
    for (int i = 0; i < shot->traceCount(); ++i)
        expected.push_back(double(s.oldB[size_t(shot->headerInt64(i, "Trace", "Counter"))]));

    constexpr int Rounds = 40;
    std::barrier start(2);
    std::atomic<bool> reloaded{false};
    std::atomic<bool> reading{false};
    std::atomic<bool> reloading{false};
    std::vector<std::string> wrong;
    int reads = 0, overlapped = 0, replaced = 0;
    const Captured cap = capture([&] {
        for (int round = 0; round < Rounds; ++round) {
            const auto table = tableOf(*merge, s.b);
            reloaded = false;
            reading = false;
            reloading = false;
            std::thread reloader([&] {
                start.arrive_and_wait();
                reading.wait(false);
                reloading = true;
                merge->traces_reload();
                reloaded = true;
            });
            start.arrive_and_wait();
            bool during = false;
            for (bool last = false; !last;) {
                last = reloaded;
                during = during || (reloading && !last);
                if (!reading.exchange(true))
                    reading.notify_one();
                const std::vector<double> stored = merge->gather_stored_picks(shot, "Pick_User");
                ++reads;
                if (stored != expected && wrong.size() < 5) {
                    std::string said = "round " + std::to_string(round) + ":";
                    for (const double v : stored)
                        said += " " + std::to_string(v);
                    wrong.push_back(said);
                }
            }
            reloader.join();
            overlapped += during ? 1 : 0;
            replaced += tableOf(*merge, s.b) != table ? 1 : 0;
        }
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(replaced, Rounds) << "a reload kept the table";
    // How many rounds had a read begin inside a running reload is the scheduler's: said, not
    // checked (under the thread checker the race shows whenever they meet).
    std::cout << overlapped << " of " << Rounds << " rounds had a read inside a reload (" << reads << " reads)\n";
    EXPECT_EQ(cap.reports, 0) << cap.out.substr(0, 2000);
}
