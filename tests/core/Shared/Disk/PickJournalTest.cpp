// The journal of a pick column written in place, as every opener of a trace table meets it: a
// write stopped anywhere (a child process killed with kill -9 at a step it names) leaves every
// table of the write with its old picks or every one with its new ones, whichever table is opened
// first; a journal is judged by the run it names, never by a process id that another process may
// have taken since; the put-back touches only the table the journal was written for; a table that
// cannot be settled is refused with the reason; and a write whose cells or whose put-back fail (a
// file size limit makes the kernel refuse them) keeps a journal wherever the old picks are not
// known to be back on the disk. The picks are read byte for byte from the data files.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "ForeignRecord.h"
#include "LockWaiters.h"
#include "SmallDisk.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>

#include <sys/mount.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kRowBytes = 16; // ShotID (4), Pick_User (4), Counter (8)
constexpr int64_t kPickAt = 4;

float oldPick(int64_t r)
{
    return 0.5f * float(r);
}

float newPick(int64_t r)
{
    return 1000.0f + float(r);
}

// A trace table of `rows` rows: ShotID r / 100, Pick_User oldPick(r), Counter r.
void makeTable(const std::string& folder, int64_t rows, bool pickFirst = false)
{
    fs::create_directories(folder);
    capture([&] {
        auto d = DiskTable::instance(folder, false);
        if (pickFirst)
            d->construct_addColumn("Pick_User", DataType::FloatIEEE);
        d->construct_addColumn("ShotID", DataType::Int32);
        if (!pickFirst)
            d->construct_addColumn("Pick_User", DataType::FloatIEEE);
        d->construct_addColumn("Counter", DataType::Int64);
        d->construct_finishedAddingColumns();
        for (int64_t first = 0; first < rows; first += 10000) {
            auto t = Table::instance("Trace");
            const auto s = size_t(t->column_index("ShotID", DataType::Int32));
            const auto p = size_t(t->column_index("Pick_User", DataType::FloatIEEE));
            const auto c = size_t(t->column_index("Counter", DataType::Int64));
            for (int64_t r = first; r < std::min(rows, first + 10000); ++r) {
                const auto k = size_t(t->row_add());
                t->putInt32(k, s, int32_t(r / 100));
                t->putFloat(k, p, oldPick(r));
                t->putInt64(k, c, r);
            }
            d->construct_addTable(t);
        }
        d->saveInfo();
    });
}

// The picks as the data file holds them (row layout of makeTable without pickFirst).
std::vector<float> stored(const std::string& folder, int64_t at = kPickAt)
{
    return floatsAt(folder + "/data", size_t(at), size_t(kRowBytes));
}

// rows picks of f(r) for r < cut and g(r) after.
std::vector<float> picks(int64_t rows, float (*f)(int64_t), int64_t cut = -1, float (*g)(int64_t) = nullptr)
{
    std::vector<float> v;
    for (int64_t r = 0; r < rows; ++r)
        v.push_back(cut >= 0 && r >= cut ? g(r) : f(r));
    return v;
}

// The cells a writer put in place, straight into the data file.
void writeStored(const std::string& folder, int64_t from, int64_t to, float (*f)(int64_t))
{
    std::fstream data(folder + "/data", std::ios::in | std::ios::out | std::ios::binary);
    for (int64_t r = from; r < to; ++r) {
        const float v = f(r);
        data.seekp(r * kRowBytes + kPickAt);
        data.write(reinterpret_cast<const char*>(&v), 4);
    }
}

// Every row of the table from its old pick to its new one, as an import that writes them all.
PickJournal::Table writeOf(const std::string& folder, int64_t rows)
{
    PickJournal::Table t;
    t.folder = folder;
    t.column = "Pick_User";
    t.rows = rows;
    t.bytesPerRow = kRowBytes;
    t.pickOffset = kPickAt;
    struct stat st {};
    ::stat((folder + "/data").c_str(), &st);
    t.inode = int64_t(st.st_ino);
    t.length = int64_t(st.st_size);
    for (int64_t r = 0; r < rows; ++r)
        t.changes.push_back({r, oldPick(r), newPick(r)});
    return t;
}

std::string journalOf(const std::string& folder)
{
    return folder + "/" + PickJournal::FileName;
}

// Opens the table as every reader does; its refusal ("" when it opened).
std::string openTable(const std::string& folder, bool* valid = nullptr)
{
    std::string refusal;
    capture([&] {
        auto t = DiskTable::instance(folder, false);
        refusal = t->m_refusal;
        if (valid)
            *valid = t->m_valid;
    });
    return refusal;
}

// The token of a run that has ended: a child's, once it is reaped.
std::string endedRunToken()
{
    SteppedChild child([](const SteppedChild::Side& side) {
        side.sayLine(QuandorFileSystem::run_token());
        return 0;
    });
    const std::string token = child.nextLine();
    EXPECT_EQ(child.wait(), 0);
    return token;
}

// A token as the system makes them, its process id and start replaced.
std::string withProcess(const std::string& token, int64_t pid, int64_t start)
{
    const size_t dash = token.find('-');
    return std::to_string(pid) + "_" + std::to_string(start) + (dash == std::string::npos ? "" : token.substr(dash));
}

// A write of every row of the one table in folder, killed in a child once its first run of
// rows is written: a column of old and new picks with the journal beside it.
void stopAfterFirstRun(const std::string& folder, int64_t rows)
{
    SteppedChild child([&](const SteppedChild::Side& side) {
        PickJournal::Writing w({writeOf(folder, rows)});
        if (!w.begin().empty())
            return 1;
        int64_t cells = 0, kept = 0;
        w.write(0, cells, kept, [&](int64_t done) {
            if (done == PickJournal::WriteRows)
                side.sayAndStay('s');
        });
        return 2;
    });
    ASSERT_EQ(child.next(), 's');
    child.kill();
}

// Commits a child's write and stays there, to be killed, once the commit record is on the disk.
void commitAndStay(PickJournal::Writing& w, const SteppedChild::Side& side)
{
    w.commit([&](const std::string& step, int64_t) {
        if (step == "committed")
            side.sayAndStay('s');
    });
}

// An earlier version's journal: "PIKJRNL1", the process id, the layout, the column and the changes.
void saveEarlierJournal(const std::string& path, int64_t pid, const PickJournal::Table& t)
{
    std::string b;
    const auto put64 = [&](int64_t v) { b.append(reinterpret_cast<const char*>(&v), 8); };
    const auto put32 = [&](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    put64(0x314C4E524A4B4950);
    put64(pid);
    put64(t.rows);
    put64(t.bytesPerRow);
    put64(t.pickOffset);
    put32(837449);
    put32(int32_t(t.column.size()));
    b += t.column;
    put64(int64_t(t.changes.size()));
    for (const auto& c : t.changes) {
        put64(c.row);
        b.append(reinterpret_cast<const char*>(&c.old), 4);
        b.append(reinterpret_cast<const char*>(&c.now), 4);
    }
    std::ofstream(path, std::ios::binary) << b;
}

bool noted(size_t from, const std::string& part)
{
    for (const std::string& n : PickJournal::notesSince(from))
        if (n.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

// The row layout the byte reads above rely on.
TEST(PickJournal, TheTablesOfTheseTestsAsTheirBytesAreRead)
{
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, 3);
    capture([&] {
        auto t = DiskTable::instance(folder, false);
        ASSERT_EQ(t->m_bytesPerRow, kRowBytes);
        EXPECT_EQ(t->column_get(t->column_index("Pick_User"))->Offset, kPickAt);
    });
    EXPECT_EQ(stored(folder), (std::vector<float>{0, 0.5f, 1}));
}

// A write into two tables stopped at each of its steps: whichever table a reader opens first, both
// end with every old pick (before the commit point) or both with every new one (after it), and no
// journal or commit record is left once both have been opened.
TEST(PickJournal, AWriteStoppedAnywhereLeavesEveryTableOldOrEveryTableNew)
{
    struct Case {
        const char* stop;
        bool opensB; // the second table (not the one holding the commit record) is opened first
        bool asNew;
        int64_t newInABeforeOpening; // what the stop left written, to show the half-done state
    };
    constexpr int64_t rowsA = 25000, rowsB = 12000;
    const Case cases[] = {
        {"journals saved", false, false, 0},
        {"first run of A", true, false, PickJournal::WriteRows},
        {"first run of A", false, false, PickJournal::WriteRows},
        {"A written", true, false, rowsA},
        {"both written", false, false, rowsA},
        {"both written", true, false, rowsA},
        {"committed", true, true, rowsA},
        {"committed", false, true, rowsA},
        {"first journal dropped", false, true, rowsA},
        {"first journal dropped", true, true, rowsA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stop) + (c.opensB ? ", B opened first" : ", A opened first"));
        TempDir dir;
        const std::string a = (dir / "A" / "TraceTable").string(), b = (dir / "B" / "TraceTable").string();
        makeTable(a, rowsA);
        makeTable(b, rowsB);
        const std::string stop = c.stop;
        SteppedChild child([&](const SteppedChild::Side& side) {
            PickJournal::Writing w({writeOf(a, rowsA), writeOf(b, rowsB)});
            if (!w.refusal().empty() || !w.settleLeftovers().empty() || !w.begin().empty())
                return 1;
            if (stop == "journals saved")
                side.sayAndStay('s');
            int64_t cells = 0, kept = 0;
            const std::string failed = w.write(0, cells, kept, [&](int64_t rows) {
                if (stop == "first run of A" && rows == PickJournal::WriteRows)
                    side.sayAndStay('s');
            });
            if (!failed.empty())
                return 2;
            if (stop == "A written")
                side.sayAndStay('s');
            if (!w.write(1, cells, kept, nullptr).empty())
                return 3;
            if (stop == "both written")
                side.sayAndStay('s');
            w.commit([&](const std::string& step, int64_t k) {
                if ((stop == "committed" && step == "committed") || (stop == "first journal dropped" && step == "dropped" && k == 1))
                    side.sayAndStay('s');
            });
            return 4;
        });
        ASSERT_EQ(child.next(), 's');
        child.kill();
        ASSERT_EQ(stored(a), picks(rowsA, newPick, c.newInABeforeOpening, oldPick));

        const size_t notes = PickJournal::notesMade();
        EXPECT_EQ(openTable(c.opensB ? b : a), "");
        const auto expectedA = picks(rowsA, c.asNew ? newPick : oldPick);
        const auto expectedB = picks(rowsB, c.asNew ? newPick : oldPick);
        EXPECT_TRUE(stored(a) == expectedA);
        EXPECT_TRUE(stored(b) == expectedB);
        if (!c.asNew) {
            // Put back as one: both tables at the first opening.
            EXPECT_TRUE(noted(notes, "of " + a + " (process " + std::to_string(child.pid()) + ") was stopped before"));
            EXPECT_TRUE(noted(notes, "of " + b + " (process " + std::to_string(child.pid()) + ") was stopped before"));
            EXPECT_FALSE(fs::exists(journalOf(a)));
            EXPECT_FALSE(fs::exists(journalOf(b)));
        }
        EXPECT_EQ(openTable(c.opensB ? a : b), "");
        EXPECT_TRUE(stored(a) == expectedA);
        EXPECT_TRUE(stored(b) == expectedB);
        for (const std::string& f : {a, b}) {
            EXPECT_FALSE(fs::exists(journalOf(f))) << f;
            EXPECT_FALSE(fs::exists(f + "/" + PickJournal::CommitName)) << f;
        }
    }
}

// A journal is settled when the run it names has ended, whatever process now has its id; a run
// that may still run (a live process, this process) keeps its journal and the table opens as its
// writer leaves it.
TEST(PickJournal, AJournalIsJudgedByTheRunItNames)
{
    const std::string ended = endedRunToken();
    ASSERT_FALSE(ended.empty());
    const int64_t self = int64_t(::getpid());
    struct Case {
        const char* name;
        std::function<std::string()> token; // "" for an earlier version's journal
        int64_t earlierPid = 0;
        bool settled;
        // The run's record lies in the disk's records folder and nobody holds its lock: the run
        // is shown to have ended wherever it ran.
        bool freeRecord = false;
    };
    std::vector<Case> cases = {
        {"a run that has ended", [&] { return ended; }, 0, true},
        {"its process id now another process's (this one)",
         [&] { return withProcess(ended, self, QuandorFileSystem::process_startTicks(self) + 1); }, 0, true},
        {"process id 1, as a container leaves it",
         [&] { return withProcess(ended, 1, QuandorFileSystem::process_startTicks(1) + 1); }, 0, true},
        {"an earlier version's journal of a process that has ended", nullptr,
         std::stoll(ended.substr(0, ended.find('_'))), true},
        {"this process's own run, still writing", [] { return QuandorFileSystem::run_token(); }, 0, false},
        // Its own id and start, so that a process check alone would call it running.
        {"a run of this machine before its last boot",
         [] { return QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::EarlierBoot); }, 0, true},
        // Nothing here can show those dead: their journals wait for their own runs.
        {"a run of another machine sharing the disk",
         [] { return QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::OtherMachine); }, 0, false},
        {"a run in a container of this machine",
         [] { return QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::OtherPidSpace); }, 0, false},
        {"a run of another machine whose record nobody holds",
         [] { return QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::OtherMachine); }, 0, true,
         true},
        {"a run in a container whose record nobody holds",
         [] { return QuandorFileSystem::run_tokenElsewhere(QuandorFileSystem::RunElsewhere::OtherPidSpace); }, 0, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = (dir / "TraceTable").string();
        makeTable(folder, 20000);
        PickJournal::Entry e;
        e.table = writeOf(folder, 20000);
        if (c.token) {
            e.token = c.token();
            if (c.freeRecord) {
                fs::create_directories(dir / QuandorFileSystem::RunRecordsFolder);
                std::ofstream(dir / QuandorFileSystem::RunRecordsFolder / (e.token + ".run")) << folder << "\n";
            }
            e.write = "w";
            e.folders = {folder};
            ASSERT_TRUE(PickJournal::save(journalOf(folder), e));
        } else {
            saveEarlierJournal(journalOf(folder), c.earlierPid, e.table);
        }
        writeStored(folder, 0, 10000, newPick);
        bool valid = false;
        EXPECT_EQ(openTable(folder, &valid), "");
        EXPECT_TRUE(valid);
        if (c.settled) {
            EXPECT_TRUE(stored(folder) == picks(20000, oldPick));
            EXPECT_FALSE(fs::exists(journalOf(folder)));
        } else {
            EXPECT_TRUE(stored(folder) == picks(20000, newPick, 10000, oldPick));
            EXPECT_TRUE(fs::exists(journalOf(folder)));
        }
    }

    // A live process of its own: left while it runs, put back once it is gone.
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, 20000);
    SteppedChild writer([&](const SteppedChild::Side& side) {
        PickJournal::Writing w({writeOf(folder, 20000)});
        if (!w.begin().empty())
            return 1;
        int64_t cells = 0, kept = 0;
        w.write(0, cells, kept, [&](int64_t rows) {
            if (rows == PickJournal::WriteRows) {
                side.say('w');
                side.hear();
            }
        });
        return 2;
    });
    ASSERT_EQ(writer.next(), 'w');
    EXPECT_EQ(openTable(folder), "");
    EXPECT_TRUE(fs::exists(journalOf(folder)));
    EXPECT_TRUE(stored(folder) == picks(20000, newPick, 10000, oldPick));
    writer.kill();
    EXPECT_EQ(openTable(folder), "");
    EXPECT_FALSE(fs::exists(journalOf(folder)));
    EXPECT_TRUE(stored(folder) == picks(20000, oldPick));
}

namespace {

using Where = QuandorFileSystem::RunElsewhere;

// A journal of a write of every row of the table, its first run of rows written, naming token;
// saved by whoever runs this (the journal is that user's), with folder as that user reaches it.
bool leaveJournal(const std::string& folder, const std::string& token)
{
    PickJournal::Entry e;
    e.token = token;
    e.write = "w";
    e.table = writeOf(folder, 20000);
    e.folders = {folder};
    if (!PickJournal::save(journalOf(folder), e))
        return false;
    writeStored(folder, 0, 10000, newPick);
    return true;
}

// Where the data root of these tests keeps the trace table, relative to the root.
const char* const kSharedTable = "Merges/m/TraceTable";

} // namespace

// A live write of another machine, its journal beside the table, and a free record of its token
// that another user wrote wherever the shared root lets them: it shows nothing about the run, so
// the opening reads the table as it stands and leaves the journal to its writer. A journal of
// another user's is judged by that user's records alone: a free record of its token that the
// opener itself wrote shows nothing either.
TEST(PickJournal, ARecordOfAnotherUserThanTheJournalsShowsNothingAboutItsRun)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    struct Case {
        std::string label;
        ForeignRecordAt at;
        bool theirJournal = false; // else this user's, the record the other user's
    };
    std::vector<Case> cases;
    for (const ForeignRecordCase& c : foreignRecordCases())
        cases.push_back({std::string("this user's journal, the other user's record ") + c.label, c.at});
    cases.push_back({"the other user's journal, a record of this user's in the root's records folder",
                     ForeignRecordAt::RootRecords, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const PassableAbove path(dir.path());
        const fs::path root = dir / "root";
        const std::string folder = (root / kSharedTable).string();
        makeTable(folder, 20000);
        const std::string token = QuandorFileSystem::run_tokenElsewhere(Where::OtherMachine);
        if (c.theirJournal) {
            sharedDataRoot(root, false);
            openToAll(folder);
            ASSERT_EQ(asOtherUser(root, [&] { return leaveJournal(kSharedTable, token) ? 0 : 1; }), 0);
            ASSERT_TRUE(writeNew(RunRecord::path(root.string(), token), std::string(kSharedTable) + "\n"));
        } else {
            ASSERT_TRUE(leaveJournal(folder, token));
            ForeignRecord record(root, folder, token, c.at);
            ASSERT_EQ(record.wrote, 0);
        }
        const std::string journal = readFile(journalOf(folder));
        bool valid = false;
        EXPECT_EQ(openTable(folder, &valid), "");
        EXPECT_TRUE(valid);
        EXPECT_TRUE(stored(folder) == picks(20000, newPick, 10000, oldPick)) << "the live write's cells changed";
        EXPECT_TRUE(readFile(journalOf(folder)) == journal) << "the live write's journal changed";
    }
}

// A journal whose run is shown ended by its own user's record, or by the process check of this
// machine, is settled by whoever opens the table next, though another user wrote it: the other
// user's import killed here or shown ended on another machine, opened by this user, and an
// import of this user's shown ended on another machine, opened by the other user. Their table
// folder is open to both, as on a team's disk.
TEST(PickJournal, AJournalShownEndedByItsOwnUsersRecordIsSettledByAnotherUsersOpening)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* label;
        bool theirImport;
        bool elsewhere; // a run of another machine, its record free; else a killed run here
    } cases[] = {
        {"the other user's import, killed here, opened by this user", true, false},
        {"the other user's import on another machine, its record free, opened by this user", true, true},
        {"this user's import on another machine, its record free, opened by the other user", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const PassableAbove path(dir.path());
        const fs::path root = dir / "root";
        const std::string folder = (root / kSharedTable).string();
        makeTable(folder, 20000);
        sharedDataRoot(root, false);
        openToAll(root / "Merges");
        const std::string token = QuandorFileSystem::run_tokenElsewhere(Where::OtherMachine);
        const std::string record = RunRecord::path(".", token);
        const std::string line = std::string(kSharedTable) + "\n";
        if (!c.theirImport) {
            ASSERT_TRUE(leaveJournal(folder, token));
            ASSERT_TRUE(writeNew(RunRecord::path(root.string(), token), line));
        } else if (c.elsewhere) {
            ASSERT_EQ(asOtherUser(root, [&] {
                          return leaveJournal(kSharedTable, token) && writeNew(record, line) ? 0 : 1;
                      }),
                      0);
        } else {
            // Their import, ended without a word once its first run of rows is written: its record
            // is made as every run makes it, and freed as the process ends.
            ASSERT_EQ(asOtherUser(root, [&] {
                          auto* w = new PickJournal::Writing({writeOf(kSharedTable, 20000)});
                          if (!w->refusal().empty() || !w->begin().empty())
                              return 1;
                          int64_t cells = 0, kept = 0;
                          return w->write(0, cells, kept, nullptr).empty() ? 0 : 2;
                      }),
                      0);
            EXPECT_TRUE(stored(folder) == picks(20000, newPick));
        }
        struct stat journal {};
        ASSERT_EQ(::lstat(journalOf(folder).c_str(), &journal), 0);
        EXPECT_EQ(journal.st_uid == OtherUserId, c.theirImport);
        if (c.theirImport) {
            bool valid = false;
            EXPECT_EQ(openTable(folder, &valid), "");
            EXPECT_TRUE(valid);
        } else {
            openToAll(folder);
            EXPECT_EQ(asOtherUser(root, [&] {
                          bool valid = false;
                          return openTable(kSharedTable, &valid).empty() && valid ? 0 : 1;
                      }),
                      0);
        }
        EXPECT_TRUE(stored(folder) == picks(20000, oldPick));
        EXPECT_FALSE(fs::exists(journalOf(folder)));
    }
}

// The put-back writes only into the table the journal was written for: a table rewritten since
// (its data file replaced, its columns laid out anew, its pick column gone) keeps what it holds
// and loses the journal; a cell another writer saved after the stop keeps their value.
TEST(PickJournal, PicksArePutBackOnlyIntoTheTableTheJournalWasWrittenFor)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> meanwhile;
        bool putBack;
        int64_t at = kPickAt; // where the picks lie afterwards
    };
    const std::vector<Case> cases = {
        {"a pick another writer saved after the stop",
         [](const std::string& f) { writeStored(f, 5, 6, [](int64_t) { return 77.0f; }); }, true},
        {"the data file replaced by a copy",
         [](const std::string& f) {
             fs::copy_file(f + "/data", f + "/data.new");
             fs::rename(f + "/data.new", f + "/data");
         },
         false},
        {"the table laid out anew, the pick column first",
         [](const std::string& f) {
             const auto now = stored(f);
             const std::string journal = readFile(journalOf(f));
             fs::remove_all(f);
             makeTable(f, 20000, true);
             std::ofstream(journalOf(f), std::ios::binary) << journal;
             std::fstream data(f + "/data", std::ios::in | std::ios::out | std::ios::binary);
             for (int64_t r = 0; r < 20000; ++r) {
                 data.seekp(r * kRowBytes);
                 data.write(reinterpret_cast<const char*>(&now[size_t(r)]), 4);
             }
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = (dir / "TraceTable").string();
        makeTable(folder, 20000);
        stopAfterFirstRun(folder, 20000);
        // Opened only now, with the journal in place: the change comes first, unseen.
        c.meanwhile(folder);
        const std::string before = readFile(folder + "/data");
        const size_t notes = PickJournal::notesMade();
        EXPECT_EQ(openTable(folder), "");
        EXPECT_FALSE(fs::exists(journalOf(folder)));
        if (c.putBack) {
            auto expected = picks(20000, oldPick);
            expected[5] = 77.0f;
            EXPECT_TRUE(stored(folder, c.at) == expected);
        } else {
            EXPECT_TRUE(readFile(folder + "/data") == before);
            EXPECT_TRUE(stored(folder, c.at) == picks(20000, newPick, 10000, oldPick));
            EXPECT_TRUE(noted(notes, "the table was rewritten since, so its picks stay as they are"));
        }
    }
}

// What keeps a table closed: a journal that is not whole (nothing says which cells are new), and
// a put-back the disk refuses (here a file size limit of the opening process, "File too large").
// The table is refused with the reason and keeps its journal; once the cause is gone it opens
// with its old picks.
TEST(PickJournal, ATableThatCannotBeSettledIsRefusedWithTheReason)
{
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, 20000);
    const auto stop = [&] { stopAfterFirstRun(folder, 20000); };

    {
        SCOPED_TRACE("a damaged journal");
        stop();
        const std::string journal = readFile(journalOf(folder));
        fs::resize_file(journalOf(folder), journal.size() / 2);
        const std::string before = readFile(folder + "/data");
        bool valid = true;
        const std::string refusal = openTable(folder, &valid);
        EXPECT_FALSE(valid);
        EXPECT_EQ(refusal, "The pick journal " + journalOf(folder) +
                               " is damaged: the picks a stopped import wrote into the table cannot be put back; the "
                               "table stays closed until the file is removed");
        EXPECT_TRUE(fs::exists(journalOf(folder)));
        EXPECT_TRUE(readFile(folder + "/data") == before);
        // The whole journal again: the next opening puts the picks back.
        std::ofstream(journalOf(folder), std::ios::binary) << journal;
        EXPECT_EQ(openTable(folder), "");
        EXPECT_TRUE(stored(folder) == picks(20000, oldPick));
    }
    {
        SCOPED_TRACE("a put-back the disk refuses");
        stop();
        SteppedChild opener([&](const SteppedChild::Side& side) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &small);
            bool valid = true;
            side.sayLine(openTable(folder, &valid));
            return valid ? 1 : 0;
        });
        const std::string refusal = opener.nextLine();
        EXPECT_EQ(opener.wait(), 0) << "the table opened";
        EXPECT_NE(refusal.find("could not be put back (File too large): the table stays closed until they are"),
                  std::string::npos)
            << refusal;
        EXPECT_TRUE(fs::exists(journalOf(folder)));
        EXPECT_EQ(openTable(folder), "");
        EXPECT_TRUE(stored(folder) == picks(20000, oldPick));
        EXPECT_FALSE(fs::exists(journalOf(folder)));
    }
}

// Every writer takes the locks of its tables in the order of their resolved paths: a table reached
// through a link sorts where its folder does, so the journal, which names the tables in the order
// they were locked, lists the link's table after the one its raw path would come before.
TEST(PickJournal, AWriteLocksItsTablesInTheOrderOfTheirResolvedFolders)
{
    TempDir dir;
    const std::string b = (dir / "B").string(), y = (dir / "Y").string(), a = (dir / "A").string();
    makeTable(b, 10);
    makeTable(y, 10);
    fs::create_directory_symlink(y, a); // A leads to Y: before B by its name, after B by its folder
    const std::string viaDots = (dir / "Y" / ".." / "B").string();
    EXPECT_TRUE(FolderLock::lockedBefore(b, a));
    EXPECT_FALSE(FolderLock::lockedBefore(a, b));
    EXPECT_TRUE(FolderLock::lockedBefore(viaDots, a));
    {
        PickJournal::Writing w({writeOf(a, 10), writeOf(b, 10)});
        ASSERT_EQ(w.refusal(), "");
        ASSERT_EQ(w.begin(), "");
        PickJournal::Entry e;
        ASSERT_TRUE(PickJournal::read(journalOf(b), e));
        EXPECT_EQ(e.folders, (std::vector<std::string>{b, a}));
        w.abandon();
    }
    EXPECT_FALSE(fs::exists(journalOf(b)));
    EXPECT_FALSE(fs::exists(journalOf(y)));
}

// A table kept open since before the stop (a window's): its next read settles the journal and
// reads the old picks, through the locked getters and a thread's read window alike.
TEST(PickJournal, ATableKeptOpenReadsThePutBackPicks)
{
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, 20000);
    std::shared_ptr<DiskTable> open;
    capture([&] { open = DiskTable::instance(folder, false); });
    const int32_t pick = open->column_index("Pick_User");
    EXPECT_EQ(open->getFloat(3, pick), oldPick(3));
    stopAfterFirstRun(folder, 20000);
    // Without a settling, the file holds the half-written column.
    EXPECT_EQ(stored(folder)[3], newPick(3));
    bool settled = false;
    capture([&] { settled = open->settleJournal(); });
    EXPECT_TRUE(settled);
    EXPECT_FALSE(fs::exists(journalOf(folder)));
    DiskTable::ReadWindow w(*open);
    for (int64_t r : {int64_t(0), int64_t(3), PickJournal::WriteRows - 1, PickJournal::WriteRows, int64_t(19999)}) {
        EXPECT_EQ(open->getFloat(r, pick), oldPick(r)) << r;
        EXPECT_EQ(w.getFloat(r, pick), oldPick(r)) << r;
    }
}

// A table kept open whose settling was refused (its journal damaged) reads no cell while that
// journal lies there; once another opening has put the picks back, its cells read the old picks
// again, cell by cell, without a reading of another kind in between.
TEST(PickJournal, ATableKeptOpenReadsAgainOnceItsRefusedJournalIsSettledElsewhere)
{
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, 20000);
    std::shared_ptr<DiskTable> open;
    capture([&] { open = DiskTable::instance(folder, false); });
    const int32_t pick = open->column_index("Pick_User");
    stopAfterFirstRun(folder, 20000);
    const std::string journal = readFile(journalOf(folder));
    fs::resize_file(journalOf(folder), journal.size() / 2);
    float read = 0;
    capture([&] { read = open->getFloat(3, pick); });
    EXPECT_EQ(read, float(DiskTable::NoValue)) << "a cell read past a refused settling";
    capture([&] { read = open->getFloat(3, pick); });
    EXPECT_EQ(read, float(DiskTable::NoValue));
    // The whole journal again, settled by another opening: nothing of it is left here.
    std::ofstream(journalOf(folder), std::ios::binary) << journal;
    EXPECT_EQ(openTable(folder), "");
    ASSERT_FALSE(fs::exists(journalOf(folder)));
    for (int64_t r : {int64_t(3), PickJournal::WriteRows, int64_t(19999)}) {
        capture([&] { read = open->getFloat(r, pick); });
        EXPECT_EQ(read, oldPick(r)) << r;
    }
}

// A table kept open meets a stopped write's journal while another process holds the folder: the
// settling waits for that lock without the table's mutex, so the table's other users get on
// meanwhile (a reading of this process that holds the folder's shared lock needs the mutex to
// let it go, and the settling would wait for it for ever).
TEST(PickJournal, ASettlingThatWaitsForTheFolderLeavesTheTableToItsOtherUsers)
{
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, 20000);
    std::shared_ptr<DiskTable> open;
    capture([&] { open = DiskTable::instance(folder, false); });
    stopAfterFirstRun(folder, 20000);
    SteppedChild holder([&](const SteppedChild::Side& side) {
        FolderLock lock(folder);
        side.say(lock.locked() ? 'L' : 'n');
        side.hear();
        return 0;
    });
    ASSERT_EQ(holder.next(), 'L');
    bool settled = false;
    std::thread settling([&] { capture([&] { settled = open->settleJournal(); }); });
    ASSERT_TRUE(waitForLockWaiter(folder + "/" + FolderLock::FileName, std::chrono::seconds(60)));
    std::atomic<bool> answered{false};
    std::thread other([&] {
        (void)open->column_index("Pick_User");
        answered = true;
    });
    for (int i = 0; i < 10000 && !answered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool answeredWhileWaiting = answered;
    holder.tell();
    EXPECT_EQ(holder.wait(), 0);
    settling.join();
    other.join();
    EXPECT_TRUE(answeredWhileWaiting) << "the settling held the table's mutex while it waited";
    EXPECT_TRUE(settled);
    EXPECT_FALSE(fs::exists(journalOf(folder)));
    EXPECT_TRUE(stored(folder) == picks(20000, oldPick));
    const int32_t pick = open->column_index("Pick_User");
    for (int64_t r : {int64_t(3), int64_t(19999)})
        EXPECT_EQ(open->getFloat(r, pick), oldPick(r)) << r;
}

// A write whose cells the disk refuses part way (a file size limit at a row of the second table):
// the roll-back puts every written pick back and drops the journals when that reaches the disk;
// where the put-back is refused too, the journal stays, and the next opening puts the picks back.
TEST(PickJournal, ARollBackKeepsTheJournalWhereThePutBackFailed)
{
    struct Case {
        const char* name;
        int64_t limit;          // bytes a file may reach once the journals are saved
        bool putBackFails;      // the limit falls inside a run of B, so its put-back meets it again
    };
    constexpr int64_t rowsA = 1000, rowsB = 25000;
    const Case cases[] = {
        {"the limit at a run's end: nothing of the refused run landed", PickJournal::WriteRows * kRowBytes, false},
        {"the limit inside a run: part of it landed", (PickJournal::WriteRows + 2500) * kRowBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string a = (dir / "A" / "TraceTable").string(), b = (dir / "B" / "TraceTable").string();
        makeTable(a, rowsA);
        makeTable(b, rowsB);
        SteppedChild child([&](const SteppedChild::Side& side) {
            PickJournal::Writing w({writeOf(a, rowsA), writeOf(b, rowsB)});
            if (!w.begin().empty())
                return 1;
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(c.limit), rlim_t(c.limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            int64_t cells = 0, kept = 0;
            if (!w.write(0, cells, kept, nullptr).empty())
                return 2;
            side.sayLine(w.write(1, cells, kept, nullptr));
            side.sayLine(w.rollBack());
            return 0;
        });
        const std::string failed = child.nextLine();
        const std::string left = child.nextLine();
        EXPECT_EQ(child.wait(), 0);
        EXPECT_EQ(failed, std::strerror(EFBIG));
        EXPECT_TRUE(stored(a) == picks(rowsA, oldPick));
        EXPECT_FALSE(fs::exists(journalOf(a)));
        if (!c.putBackFails) {
            EXPECT_EQ(left, "");
            EXPECT_FALSE(fs::exists(journalOf(b)));
            EXPECT_TRUE(stored(b) == picks(rowsB, oldPick));
        } else {
            EXPECT_EQ(left, b + ": " + std::strerror(EFBIG));
            // The same limit let the put-back of what landed through, but the put-back failed:
            // not known to be whole, so the journal stays, and the next opening settles it.
            EXPECT_TRUE(fs::exists(journalOf(b)));
            EXPECT_EQ(openTable(b), "");
            EXPECT_TRUE(stored(b) == picks(rowsB, oldPick));
            EXPECT_FALSE(fs::exists(journalOf(b)));
        }
    }
}

namespace {

// A journal of a stopped write whose run has ended, of the given rows (out of order, outside the
// table, as a damaged file may hold them) from their old picks to their new ones, and those cells
// that lie in the table already holding their new picks, as a write stopped in its cells leaves them.
void leaveJournalOf(const std::string& folder, int64_t rows, const std::vector<int64_t>& at,
                    const std::function<void(PickJournal::Table&)>& edit = nullptr)
{
    PickJournal::Entry e;
    e.token = endedRunToken();
    e.write = "w";
    e.folders = {folder};
    e.table = writeOf(folder, rows);
    e.table.changes.clear();
    for (int64_t r : at) {
        e.table.changes.push_back({r, oldPick(r), newPick(r)});
        if (r >= 0 && r < rows)
            writeStored(folder, r, r + 1, newPick);
    }
    if (edit)
        edit(e.table);
    ASSERT_TRUE(PickJournal::save(journalOf(folder), e));
}

} // namespace

// A journal whose rows do not strictly ascend within the table, or whose layout lies outside its
// row, is damage: the table is refused with what is wrong, the data file stays byte for byte as it
// was, the journal stays, and so does the refusal at the next opening. The cells' writer refuses
// such changes too (EINVAL), before it touches a cell. The cells are placed in a run by their
// distance from the run's first row: a row before it lay outside the run's buffer.
TEST(PickJournal, AJournalOutOfItsTableIsRefusedAndTouchesNothing)
{
    constexpr int64_t rows = 40000;
    struct Case {
        const char* name;
        std::vector<int64_t> at;
        std::function<void(PickJournal::Table&)> edit;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"rows out of order", {30000, 29000, 30005}, nullptr, "row 29000 after row 30000: its rows do not ascend"},
        {"a negative row", {5, -3000, 9}, nullptr, "row -3000 of a table of 40000 rows"},
        {"a row beyond the table", {5, 9, 40000}, nullptr, "row 40000 of a table of 40000 rows"},
        {"a row far beyond the table", {5, int64_t(1) << 40}, nullptr, "row 1099511627776 of a table of 40000 rows"},
        {"a row twice", {5, 9, 9, 12}, nullptr, "row 9 after row 9: its rows do not ascend"},
        {"the pick column beyond its row", {5, 9}, [](PickJournal::Table& t) { t.pickOffset = kRowBytes - 2; },
         "its pick column at byte 14 of a row of 16"},
        {"a negative pick column", {5, 9}, [](PickJournal::Table& t) { t.pickOffset = -8; },
         "its pick column at byte -8 of a row of 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = (dir / "TraceTable").string();
        makeTable(folder, rows);
        leaveJournalOf(folder, rows, c.at, c.edit);
        const std::string before = readFile(folder + "/data");
        const std::string expected = "The pick journal " + journalOf(folder) + " is damaged (" + c.reason +
                                     "): the picks a stopped import wrote into the table cannot be put back; the "
                                     "table stays closed until the file is removed";
        for (int opening = 0; opening < 2; ++opening) {
            bool valid = true;
            EXPECT_EQ(openTable(folder, &valid), expected);
            EXPECT_FALSE(valid);
            EXPECT_TRUE(readFile(folder + "/data") == before);
            EXPECT_TRUE(fs::exists(journalOf(folder)));
        }
        // A writer that meets the journal beside a table it locked refuses the same way.
        capture([&] {
            PickJournal::Writing w({writeOf(folder, rows)});
            ASSERT_EQ(w.refusal(), "");
            EXPECT_EQ(w.settleLeftovers(), expected);
        });
        PickJournal::Entry e;
        std::string damage;
        EXPECT_FALSE(PickJournal::read(journalOf(folder), e, &damage));
        EXPECT_EQ(damage, c.reason);
        // The cells' writer, handed such changes, writes nothing.
        PickJournal::Table t = writeOf(folder, rows);
        t.changes.clear();
        for (int64_t r : c.at)
            t.changes.push_back({r, newPick(r), oldPick(r)});
        if (c.edit)
            c.edit(t);
        for (bool undo : {false, true}) {
            PickJournal::Progress p;
            errno = 0;
            EXPECT_FALSE(PickJournal::writeCells(t, undo, t.changes.size(), p, nullptr));
            EXPECT_EQ(errno, EINVAL);
            EXPECT_EQ(p.done, 0);
        }
        EXPECT_TRUE(readFile(folder + "/data") == before);
    }

    // Rows that ascend within the table are put back, the rows at both ends included.
    TempDir dir;
    const std::string folder = (dir / "TraceTable").string();
    makeTable(folder, rows);
    leaveJournalOf(folder, rows, {0, 29000, 30000, 30005, rows - 1});
    EXPECT_EQ(stored(folder)[size_t(rows - 1)], newPick(rows - 1));
    EXPECT_EQ(openTable(folder), "");
    EXPECT_TRUE(stored(folder) == picks(rows, oldPick));
    EXPECT_FALSE(fs::exists(journalOf(folder)));
}

namespace {

// The root the tables of a test lie under, reached by a second path (a link to it) that a writer
// used: once the link is gone, the journals name folders that are not found here, as those of a
// writer on another machine or in a container with its own mount of the root.
struct TwoPaths {
    TempDir dir;
    std::string root = (dir / "root").string();
    std::string writers = (dir / "writers-mount").string();
    TwoPaths()
    {
        fs::create_directories(root);
        fs::create_symlink(root, writers);
    }
    std::string here(const std::string& table) const { return root + "/" + table + "/TraceTable"; }
    std::string theirs(const std::string& table) const { return writers + "/" + table + "/TraceTable"; }
};

} // namespace

// A write of two tables stopped before and after its commit point by a writer that reached the
// root by another path, then opened here by this root's own path, either table first: both end
// old or both new, as when the writer's own path is opened. Where the table holding the commit
// record is not found under the opened root, the other is refused with the reason, unchanged.
TEST(PickJournal, AWriteSettledThroughAnotherPathToTheRootEndsWhole)
{
    struct Case {
        const char* stop;
        bool opensB;
        bool asNew;
        bool headGone = false;
    };
    constexpr int64_t rowsA = 25000, rowsB = 12000;
    const Case cases[] = {
        {"both written", false, false}, {"both written", true, false}, {"committed", false, true},
        {"committed", true, true},      {"committed", true, true, true}, {"both written", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stop) + (c.opensB ? ", B opened first" : ", A opened first") +
                     (c.headGone ? ", A not found" : ""));
        TwoPaths paths;
        // A holds the commit record: its folder sorts first.
        const std::string a = paths.theirs("A"), b = paths.theirs("B");
        makeTable(paths.here("A"), rowsA);
        makeTable(paths.here("B"), rowsB);
        const std::string stop = c.stop;
        SteppedChild child([&](const SteppedChild::Side& side) {
            PickJournal::Writing w({writeOf(a, rowsA), writeOf(b, rowsB)});
            if (!w.refusal().empty() || !w.begin().empty())
                return 1;
            int64_t cells = 0, kept = 0;
            if (!w.write(0, cells, kept, nullptr).empty() || !w.write(1, cells, kept, nullptr).empty())
                return 2;
            if (stop == "both written")
                side.sayAndStay('s');
            commitAndStay(w, side);
            return 3;
        });
        ASSERT_EQ(child.next(), 's');
        child.kill();
        fs::remove(paths.writers);
        ASSERT_TRUE(stored(paths.here("A")) == picks(rowsA, newPick));
        ASSERT_TRUE(stored(paths.here("B")) == picks(rowsB, newPick));

        if (c.headGone) {
            fs::rename(paths.root + "/A", paths.root + "/A.elsewhere");
            const std::string before = readFile(paths.here("B") + "/data");
            bool valid = true;
            EXPECT_EQ(openTable(paths.here("B"), &valid),
                      "A pick import (process " + std::to_string(child.pid()) + ") stopped while it wrote " +
                          paths.here("B") + " also wrote " + paths.here("A") +
                          ", which holds its commit record and cannot be found here: whether its picks stand cannot "
                          "be told, so the table stays closed until that folder is there");
            EXPECT_FALSE(valid);
            EXPECT_TRUE(readFile(paths.here("B") + "/data") == before);
            EXPECT_TRUE(fs::exists(journalOf(paths.here("B"))));
            fs::rename(paths.root + "/A.elsewhere", paths.root + "/A");
        }
        const std::string first = paths.here(c.opensB ? "B" : "A"), second = paths.here(c.opensB ? "A" : "B");
        EXPECT_EQ(openTable(first), "");
        EXPECT_EQ(openTable(second), "");
        EXPECT_TRUE(stored(paths.here("A")) == picks(rowsA, c.asNew ? newPick : oldPick));
        EXPECT_TRUE(stored(paths.here("B")) == picks(rowsB, c.asNew ? newPick : oldPick));
        for (const std::string& f : {paths.here("A"), paths.here("B")}) {
            EXPECT_FALSE(fs::exists(journalOf(f))) << f;
            EXPECT_FALSE(fs::exists(f + "/" + PickJournal::CommitName)) << f;
        }
    }
}

namespace {

// A disk of its own that the test can make read-only and writable again (a small tmpfs, remounted).
struct ReadOnlyDisk {
    SmallDisk disk{8 << 20};
    std::string skip;
    bool readOnly(bool on)
    {
        const unsigned long flags = MS_REMOUNT | (on ? MS_RDONLY : 0);
        if (::mount(nullptr, disk.str().c_str(), nullptr, flags, nullptr) == 0)
            return true;
        skip = std::string("could not remount the disk: ") + std::strerror(errno);
        return false;
    }
    ~ReadOnlyDisk()
    {
        if (disk.ok())
            readOnly(false);
    }
};

// Every row's ShotID and Counter as the opened table reads them, through its getters and a copy of
// every column; "" where they are not r / 100 and r.
std::string otherColumnsOf(DiskTable& t, int64_t rows)
{
    const int32_t shot = t.column_indexIfValid("ShotID"), counter = t.column_indexIfValid("Counter");
    if (shot < 0 || counter < 0 || t.m_totalRows != rows)
        return "the columns or rows are not there";
    for (int64_t r = 0; r < rows; ++r)
        if (t.getInt32(r, shot) != int32_t(r / 100) || t.getInt64(r, counter) != r)
            return "row " + std::to_string(r) + " reads wrong";
    auto copy = t.table_sequential(0, rows, true, false);
    if (!copy || int64_t(copy->row_count()) != rows)
        return "no copy of the rows";
    const auto s = copy->column_index("ShotID", DataType::Int32);
    for (int64_t r = 0; r < rows; ++r)
        if (copy->getInt32(size_t(r), size_t(s)) != int32_t(r / 100))
            return "copied row " + std::to_string(r) + " reads wrong";
    return {};
}

} // namespace

// A stopped write on a disk this process may not write: nothing is settled and the journal stays,
// but the table opens. Its pick column reads as the settling would leave it where the cells show
// that (the write committed, or no cell of it in place), and otherwise the table opens without
// it, saying which column and why, while every other column reads. Once the disk can be written
// again, the next opening settles the journal as ever.
TEST(PickJournal, ATableOnADiskThatCannotBeWrittenOpensWithoutOnlyTheColumnInDoubt)
{
    struct Case {
        const char* stop;
        bool leftOut;
        float (*reads)(int64_t); // the picks it reads when they are not left out
        int64_t written = 0;
        bool settledNew = false; // what the settling leaves once the disk can be written
    };
    constexpr int64_t rows = 20000;
    const Case cases[] = {
        {"first run written", true, nullptr, PickJournal::WriteRows},
        {"journal saved", false, oldPick},
        {"committed", false, newPick, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        ReadOnlyDisk ro;
        if (!ro.disk.ok())
            GTEST_SKIP() << ro.disk.why();
        const std::string folder = ro.disk.str() + "/TraceTable";
        makeTable(folder, rows);
        const std::string stop = c.stop;
        SteppedChild child([&](const SteppedChild::Side& side) {
            PickJournal::Writing w({writeOf(folder, rows)});
            if (!w.begin().empty())
                return 1;
            if (stop == "journal saved")
                side.sayAndStay('s');
            int64_t cells = 0, kept = 0;
            w.write(0, cells, kept, [&](int64_t done) {
                if (stop == "first run written" && done == PickJournal::WriteRows)
                    side.sayAndStay('s');
            });
            commitAndStay(w, side);
            return 2;
        });
        ASSERT_EQ(child.next(), 's');
        child.kill();
        const std::string before = readFile(folder + "/data");
        if (!ro.readOnly(true))
            GTEST_SKIP() << ro.skip;

        const size_t notes = PickJournal::notesMade();
        std::shared_ptr<DiskTable> t;
        const Captured out = capture([&] { t = DiskTable::instance(folder, false); });
        EXPECT_TRUE(t->m_valid) << out.out;
        EXPECT_EQ(t->m_refusal, "");
        EXPECT_EQ(otherColumnsOf(*t, rows), "");
        if (c.leftOut) {
            const std::string why = "The picks \"Pick_User\" of " + folder + " are left out: a pick import (process " +
                                    std::to_string(child.pid()) + ") was stopped after it had written " +
                                    std::to_string(c.written) + " of them, and they cannot be put back here (" +
                                    std::strerror(EROFS) + "); the other columns read";
            EXPECT_EQ(t->m_leftOut, "Pick_User");
            EXPECT_EQ(t->m_leftOutReason, why);
            EXPECT_NE(out.out.find(why), std::string::npos) << out.out;
            EXPECT_TRUE(noted(notes, why));
            EXPECT_FALSE(t->column_exists("Pick_User"));
            EXPECT_EQ(t->column_list(true), std::vector<std::string>{});
            EXPECT_EQ(t->table_sequential(0, 3, true, false)->column_exists("Pick_User"), false);
            // A table kept open reads on as it opened while the journal stays.
            bool settled = false;
            capture([&] { settled = t->settleJournal(); });
            EXPECT_TRUE(settled);
            EXPECT_EQ(otherColumnsOf(*t, rows), "");
        } else {
            EXPECT_EQ(t->m_leftOut, "");
            const int32_t pick = t->column_index("Pick_User");
            for (int64_t r : {int64_t(0), PickJournal::WriteRows - 1, PickJournal::WriteRows, rows - 1})
                EXPECT_EQ(t->getFloat(r, pick), c.reads(r)) << r;
            EXPECT_TRUE(noted(notes, "(its journal stays while the disk cannot be written here)"));
        }
        t.reset();
        EXPECT_TRUE(readFile(folder + "/data") == before);
        EXPECT_TRUE(fs::exists(journalOf(folder)));

        ASSERT_TRUE(ro.readOnly(false)) << ro.skip;
        EXPECT_EQ(openTable(folder), "");
        EXPECT_TRUE(stored(folder) == picks(rows, c.settledNew ? newPick : oldPick));
        EXPECT_FALSE(fs::exists(journalOf(folder)));
    }
}

namespace {

// What the other user's journal claims the picks were before a write of theirs: every row's.
float plantedPick(int64_t r)
{
    return -7777.0f - float(r);
}

// The other user's journal beside the table in folder, as if a write of theirs over every row had
// stopped: each cell's value now is its "new" pick and plantedPick(r) its "old" one, naming a run
// that has ended, so that a put-back would write plantedPick into every cell.
bool plantJournal(const std::string& folder, int64_t rows, const std::string& token)
{
    PickJournal::Entry e;
    e.token = token;
    e.write = "w";
    e.folders = {folder};
    e.table = writeOf(folder, rows);
    for (PickJournal::Change& c : e.table.changes) {
        c.now = c.old;
        c.old = plantedPick(c.row);
    }
    return PickJournal::save(journalOf(folder), e);
}

size_t notesNaming(size_t from, const std::string& part)
{
    size_t n = 0;
    for (const std::string& note : PickJournal::notesSince(from))
        n += note.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// A table under a shared root whose folder every user may write (as on a team's disk), its data
// file of the given owner, group and mode.
struct SharedTable {
    TempDir dir;
    PassableAbove passable{dir.path()};
    std::string folder = (dir / "root" / kSharedTable).string();
    std::string data = folder + "/data";
    SharedTable(int64_t rows, mode_t mode, uid_t owner, gid_t group)
    {
        makeTable(folder, rows);
        fs::permissions(folder, fs::perms::all);
        EXPECT_EQ(::chown(data.c_str(), owner, group), 0);
        EXPECT_EQ(::chmod(data.c_str(), mode), 0);
    }
};

} // namespace

// A journal that another user left beside a table is put back only where that user could have
// written the table's data file themselves: its owner, a user its mode lets write it (its group
// among theirs, or every user). Where they could not, the data file stays byte for byte as it
// was, whether a table kept open since before meets the journal at its next read or an opening
// meets it: the opening leaves out the column the journal names, saying which journal and that its
// owner could not write the table, once, its other columns read, and the journal stays.
TEST(PickJournal, AJournalOfAUserWhoCouldNotWriteTheTableIsNeverPutBack)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    constexpr int64_t rows = 20000;
    const uid_t self = ::geteuid();
    const struct {
        const char* label;
        mode_t mode;
        uid_t owner;
        gid_t group;
        bool theyCould;
    } cases[] = {
        {"this user's data file, 0644", 0644, self, 0, false},
        {"this user's data file of their group, 0644", 0644, self, OtherUserId, false},
        {"group-writable, of a group they are not in", 0664, self, 0, false},
        {"group-writable, of their group", 0664, self, OtherUserId, true},
        {"writable by every user", 0646, self, 0, true},
        {"their own data file, 0644", 0644, OtherUserId, OtherUserId, true},
    };
    const std::string token = endedRunToken();
    for (const auto& c : cases) {
        for (const bool keptOpen : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (keptOpen ? ", met by a table kept open" : ", met at an opening"));
            SharedTable table(rows, c.mode, c.owner, c.group);
            const std::string& folder = table.folder;
            std::shared_ptr<DiskTable> kept;
            if (keptOpen)
                capture([&] { kept = DiskTable::instance(folder, false); });
            ASSERT_EQ(asOtherUser(folder, [&] { return plantJournal(folder, rows, token) ? 0 : 1; }), 0);
            const std::string before = readFile(table.data);
            const std::string journal = readFile(journalOf(folder));
            const size_t notes = PickJournal::notesMade();

            std::shared_ptr<DiskTable> t;
            float read = 0;
            capture([&] {
                // A read of the kept table settles what it finds beside the table, as an opening does.
                if (kept)
                    read = kept->getFloat(3, kept->column_index("Pick_User"));
                else
                    t = DiskTable::instance(folder, false);
            });
            if (c.theyCould) {
                if (kept)
                    EXPECT_EQ(read, plantedPick(3));
                else
                    EXPECT_EQ(t->m_leftOut, "");
                EXPECT_TRUE(stored(folder) == picks(rows, plantedPick)) << "their journal settles as any writer's";
                EXPECT_FALSE(fs::exists(journalOf(folder)));
                continue;
            }
            size_t changed = 0;
            const std::string now = readFile(table.data);
            for (size_t k = 0; k + 4 <= before.size() && k + 4 <= now.size(); k += 4)
                changed += before.compare(k, 4, now, k, 4) != 0 ? 1 : 0;
            EXPECT_EQ(changed, 0u) << "cells of the data file changed";
            EXPECT_TRUE(now == before);

            const std::string doubt =
                "The picks \"Pick_User\" of " + folder + " are left out: the pick journal " + journalOf(folder) +
                " beside them is of user nobody (65534), who could not write the table, so nothing of it is put back "
                "or kept; it stays until it is removed, and the other columns read";
            if (kept) {
                EXPECT_EQ(read, oldPick(3));
                bool settled = true;
                capture([&] { settled = kept->settleJournal(); });
                EXPECT_FALSE(settled);
                EXPECT_EQ(kept->m_refusal, doubt);
                // Its cells read as they stand after that too, as a reading's hold reads them.
                for (int64_t r : {int64_t(3), rows - 1}) {
                    capture([&] { read = kept->getFloat(r, kept->column_index("Pick_User")); });
                    EXPECT_EQ(read, oldPick(r)) << r;
                }
                kept.reset();
            }
            for (int opening = 0; opening < 2; ++opening) {
                if (opening > 0 || !t)
                    capture([&] { t = DiskTable::instance(folder, false); });
                EXPECT_TRUE(t->m_valid);
                EXPECT_EQ(t->m_refusal, "");
                EXPECT_EQ(t->m_leftOut, "Pick_User");
                EXPECT_EQ(t->m_leftOutReason, doubt);
                EXPECT_FALSE(t->column_exists("Pick_User"));
                EXPECT_EQ(otherColumnsOf(*t, rows), "");
            }
            EXPECT_EQ(notesNaming(notes, journalOf(folder)), 1u) << "said once";
            EXPECT_TRUE(readFile(table.data) == before);
            EXPECT_TRUE(readFile(journalOf(folder)) == journal) << "the journal stays as it was";
        }
    }
}

// A fifo, a link (here to a journal that would put picks back) or a file far longer than any
// journal of the table in the journal's place, this user's or the other user's: no opening waits
// on the fifo, reads through the link or reads the file whole, and nothing is written. This user's
// is damage, the table refused with what it is; the other user's is left as it lies and the table
// opens whole. A writer that meets any of them refuses to write the table.
TEST(PickJournal, AFifoALinkOrAHugeFileAsTheJournalIsNeitherWaitedOnFollowedNorRead)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    constexpr int64_t rows = 20000;
    constexpr int64_t huge = int64_t(1) << 36; // sparse: no disk holds it
    const std::string token = endedRunToken();
    enum class Kind { Fifo, Link, Huge };
    const struct {
        const char* label;
        Kind kind;
        bool theirs;
        const char* what; // what this user's is, as the refusal says
    } cases[] = {
        {"a fifo of this user's", Kind::Fifo, false, "not a plain file"},
        {"a fifo of the other user's", Kind::Fifo, true, ""},
        {"a link of this user's to a journal elsewhere", Kind::Link, false, "not a plain file"},
        {"a link of the other user's to a journal elsewhere", Kind::Link, true, ""},
        {"a file of this user's of 64 GiB", Kind::Huge, false, "of 68719476736 bytes, more than any of this table holds"},
        {"a file of the other user's of 64 GiB", Kind::Huge, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SharedTable table(rows, 0644, ::geteuid(), 0);
        const std::string& folder = table.folder;
        const std::string journal = journalOf(folder);
        // A whole journal of this user's for this table, elsewhere: followed, it puts plantedPick back.
        const std::string target = (table.dir / "elsewhere" / PickJournal::FileName).string();
        fs::create_directories(table.dir / "elsewhere");
        ASSERT_TRUE(plantJournal(folder, rows, token));
        fs::rename(journal, target);
        const std::string targetBytes = readFile(target);
        const auto make = [&] {
            if (c.kind == Kind::Fifo)
                return ::mkfifo(journal.c_str(), 0666);
            if (c.kind == Kind::Link)
                return ::symlink(target.c_str(), journal.c_str());
            const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            const int r = fd >= 0 ? ::ftruncate(fd, huge) : -1;
            return fd >= 0 && ::close(fd) == 0 ? r : -1;
        };
        if (c.theirs)
            ASSERT_EQ(asOtherUser(folder, [&] { return make() == 0 ? 0 : 1; }), 0);
        else
            ASSERT_EQ(make(), 0);
        const std::string before = readFile(table.data);

        SteppedChild opener([&](const SteppedChild::Side& side) {
            std::shared_ptr<DiskTable> t;
            std::string writer;
            capture([&] {
                t = DiskTable::instance(folder, false);
                PickJournal::Writing w({writeOf(folder, rows)});
                writer = w.refusal().empty() ? w.settleLeftovers() : w.refusal();
            });
            side.sayLine(t->m_refusal);
            side.sayLine(t->m_leftOut);
            side.sayLine(writer);
            return t->m_valid ? 0 : 1;
        });
        const std::string refusal = opener.nextLine();
        const std::string leftOut = opener.nextLine();
        const std::string writer = opener.nextLine();
        const int status = opener.wait();
        if (c.theirs) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(leftOut, "");
            EXPECT_EQ(writer, "The pick journal " + journal +
                                  " is of user nobody (65534), who could not write the table: this import does not "
                                  "write the table while it lies there");
        } else {
            const std::string damaged = "The pick journal " + journal + " is damaged (" + c.what +
                                        "): the picks a stopped import wrote into the table cannot be put back; the "
                                        "table stays closed until the file is removed";
            EXPECT_EQ(status, 1);
            EXPECT_EQ(refusal, damaged);
            EXPECT_EQ(writer, damaged);
        }
        EXPECT_TRUE(readFile(table.data) == before);
        EXPECT_TRUE(readFile(target) == targetBytes);
        struct stat st {};
        EXPECT_EQ(::lstat(journal.c_str(), &st), 0) << "left in place";
        EXPECT_TRUE(c.kind == Kind::Fifo ? S_ISFIFO(st.st_mode)
                                         : c.kind == Kind::Link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, c.theirs ? OtherUserId : ::geteuid());
    }
}

// A commit record that the other user put beside a stopped write of this user's, naming that
// write, does not make its half-written column stand: the old picks are put back, the record
// stays where it lies, said once.
TEST(PickJournal, ACommitRecordOfAUserWhoCouldNotWriteTheTableDoesNotKeepAStoppedWrite)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    constexpr int64_t rows = 20000;
    SharedTable table(rows, 0644, ::geteuid(), 0);
    const std::string& folder = table.folder;
    stopAfterFirstRun(folder, rows);
    PickJournal::Entry e;
    ASSERT_TRUE(PickJournal::read(journalOf(folder), e));
    ASSERT_TRUE(stored(folder) == picks(rows, newPick, PickJournal::WriteRows, oldPick));
    const std::string commit = folder + "/" + PickJournal::CommitName;
    ASSERT_EQ(asOtherUser(folder, [&] {
                  return QuandorFileSystem::singleton().record_save_streamed(commit, [&](RecordStream& out) {
                      out.putInt64(0x31544D4D434B4950); // "PIKCMMT1"
                      out.putStdString(e.write);
                  })
                             ? 0
                             : 1;
              }),
              0);
    const std::string record = readFile(commit);
    const size_t notes = PickJournal::notesMade();
    EXPECT_EQ(openTable(folder), "");
    EXPECT_TRUE(stored(folder) == picks(rows, oldPick)) << "the stopped write was kept";
    EXPECT_FALSE(fs::exists(journalOf(folder)));
    EXPECT_TRUE(readFile(commit) == record);
    EXPECT_EQ(notesNaming(notes, "The commit record " + commit + " is of user nobody (65534), who could not write "
                                 "the table: it is not taken to say that a stopped import's picks stand"),
              1u);
}
