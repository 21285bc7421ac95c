// How the text pick import writes: only the cells of its pick column, so that what another job
// or window writes into the table's other columns while the import runs stays; a refusal when a
// pick it would change was saved at any time since it read the column, or the table's file
// changed meanwhile, with nothing written; and an import
// killed while it writes (kill -9) leaves its old and new picks beside the table, which the next
// import puts back as they were. The other writer and the kill are placed at the import's steps
// through its step seam, so the order is fixed, never a matter of timing.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/PickImportReader.h"
#include "Job/PickImport_XYP_Job.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "LockWaiters.h"
#include "SmallDisk.h"
#include "StoppedPickImport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<DataStore> request(const std::string& root, const std::string& file)
{
    return pickImportOptions("M", root, file);
}

// A line for every trace of a JobMerge of `shots` shots of `traces` traces: shot s at
// (100 + 200 s, 200), its trace i at station 1 + s + i at (30 (1 + s + i), 10); pick(s, i).
std::string everyTrace(int shots, int traces, double (*pick)(int, int))
{
    std::string text;
    char l[128];
    for (int s = 0; s < shots; ++s)
        for (int i = 0; i < traces; ++i) {
            std::snprintf(l, sizeof l, "%.1f,200,%.1f,10,%.4f\n", 100.0 + 200.0 * s, 30.0 * (1 + s + i), pick(s, i));
            text += l;
        }
    return text;
}

double newPick(int s, int i)
{
    return 500 + 10 * s + i + 0.25;
}

// The floats of one column of a trace table, from a fresh opening of its folder.
std::vector<float> column(const std::string& folder, const std::string& name)
{
    std::vector<float> values;
    capture([&] {
        auto t = DiskTable::instance(folder, false);
        const int32_t c = t->column_index(name);
        for (int64_t r = 0; r < t->m_totalRows; ++r)
            values.push_back(t->getFloat(r, c));
    });
    return values;
}

// One cell written as another job or window writes it: through a table of its own, saved.
// Called inside the import's run, whose printing is already captured.
void writeCell(const std::string& folder, const std::string& name, int64_t row, float value)
{
    auto t = DiskTable::instance(folder, false);
    t->putFloat(row, t->column_index(name), value);
    t->saveCurrentBuffer();
}

struct Layout {
    int64_t bytesPerRow = 0;
    int64_t pickOffset = 0;
};

Layout layoutOf(const std::string& folder)
{
    Layout l;
    capture([&] {
        auto t = DiskTable::instance(folder, false);
        l.bytesPerRow = t->m_bytesPerRow;
        l.pickOffset = t->column_get(t->column_index("Pick_User"))->Offset;
    });
    return l;
}

// The picks as the data file holds them, read byte for byte without opening the table (an
// opening settles what a stopped import left).
std::vector<float> storedPicks(const std::string& folder, const Layout& l)
{
    return floatsAt(folder + "/data", size_t(l.pickOffset), size_t(l.bytesPerRow));
}

// The data file's bytes outside the pick column.
std::string outsidePicks(const std::string& folder)
{
    const Layout l = layoutOf(folder);
    std::string bytes = readFile(folder + "/data");
    for (size_t at = size_t(l.pickOffset); at + 4 <= bytes.size(); at += size_t(l.bytesPerRow))
        bytes.replace(at, 4, "PICK");
    return bytes;
}

struct StepHook {
    explicit StepHook(std::function<void(const std::string&, int64_t)> hook)
    {
        PickImportReader::s_stepHook = std::move(hook);
    }
    ~StepHook() { PickImportReader::s_stepHook = nullptr; }
};

} // namespace

// Another writer saves a cell of another column of the table between the import's reading and
// its writing: the cell keeps what they saved, the picks are the file's, and no other byte of
// either table changed.
TEST(PickImportWriting, AnotherColumnSavedMeanwhileStays)
{
    JobMerge f(2, 3, 4, nullptr, 2, true);
    const std::string a = f.root + "/Datasets/A/TraceTable", b = f.root + "/Datasets/B/TraceTable";
    writeText(f.root + "/picks.txt", everyTrace(4, 3, newPick));
    const std::string outsideA = outsidePicks(a), outsideB = outsidePicks(b);
    const auto backA = column(a, "Pick_Back1");
    int matchedSteps = 0;
    StepHook hook([&](const std::string& step, int64_t) {
        if (step != "matched")
            return;
        ++matchedSteps;
        // Read, not written yet: the other writer comes now.
        writeCell(a, "Pick_Back1", 1, 77.5f);
    });
    const JobRun run = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
    EXPECT_EQ(matchedSteps, 1);
    EXPECT_EQ(run.result, "Success") << run.out.out.substr(0, 5000);
    EXPECT_TRUE(run.commented("Picks written: 12 into \"Pick_User\""));
    auto expectedBack = backA;
    expectedBack[1] = 77.5f;
    EXPECT_EQ(column(a, "Pick_Back1"), expectedBack);
    std::vector<float> picks = column(a, "Pick_User"), more = column(b, "Pick_User");
    picks.insert(picks.end(), more.begin(), more.end());
    std::sort(picks.begin(), picks.end());
    std::vector<float> expected;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 3; ++i)
            expected.push_back(float(newPick(s, i)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(picks, expected);
    // Outside the pick column only the other writer's cell differs.
    const std::string nowA = outsidePicks(a);
    ASSERT_EQ(nowA.size(), outsideA.size());
    size_t differing = 0;
    for (size_t k = 0; k < nowA.size(); ++k)
        differing += nowA[k] != outsideA[k] ? 1 : 0;
    EXPECT_GT(differing, 0u);
    EXPECT_LE(differing, 4u);
    EXPECT_EQ(outsidePicks(b), outsideB);
    EXPECT_FALSE(fs::exists(a + "/" + PickImportReader::JournalName));
    EXPECT_FALSE(fs::exists(b + "/" + PickImportReader::JournalName));
}

// What the import cannot write over: a pick saved into its own column meanwhile, or a table
// whose file was replaced (a job that rewrites the table). It refuses, says why, and leaves
// both tables as the other writer left them.
TEST(PickImportWriting, RefusesWhenItsColumnOrTheTableChangedMeanwhile)
{
    struct Case {
        const char* name;
        const char* step;
        std::function<void(const std::string& a, const std::string& b)> meanwhile;
        std::string reason; // the start of the last comment; "<B>" for dataset B's folder
    };
    const std::vector<Case> cases = {
        {"a pick saved into the column after the reading", "matched",
         [](const std::string&, const std::string& b) { writeCell(b, "Pick_User", 2, 1.25f); },
         "1 pick was saved into \"Pick_User\" of <B> while the import ran (another window or import): no pick was "
         "changed; run the import again"},
        {"a pick saved into the column after the journals", "journal",
         [](const std::string&, const std::string& b) { writeCell(b, "Pick_User", 0, 2.5f); },
         "1 pick was saved into \"Pick_User\" of <B> while the import ran (another window or import): no pick was "
         "changed; run the import again"},
        {"the data file replaced", "matched",
         [](const std::string&, const std::string& b) {
             fs::copy_file(b + "/data", b + "/data.new");
             fs::rename(b + "/data.new", b + "/data");
         },
         "The trace table of <B> changed while the file was matched (its data file was replaced): no pick was "
         "changed; run the import again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobMerge f(2, 3, 4, nullptr, 2, true);
        const std::string a = f.root + "/Datasets/A/TraceTable", b = f.root + "/Datasets/B/TraceTable";
        writeText(f.root + "/picks.txt", everyTrace(4, 3, newPick));
        bool met = false;
        StepHook hook([&](const std::string& step, int64_t) {
            if (step == c.step && !met) {
                met = true;
                c.meanwhile(a, b);
            }
        });
        const std::string aBefore = readFile(a + "/data");
        {
            const JobRun run = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
            EXPECT_TRUE(met);
            EXPECT_EQ(run.result, "Failed");
            ASSERT_FALSE(run.comments.empty());
            std::string reason = c.reason;
            reason.replace(reason.find("<B>"), 3, fs::path(b).parent_path().string());
            EXPECT_EQ(run.comments.back(), reason);
            EXPECT_TRUE(run.commented("Picks written: 0 into \"Pick_User\""));
        }
        EXPECT_EQ(readFile(a + "/data"), aBefore);
        for (const std::string& table : {a, b})
            EXPECT_FALSE(fs::exists(table + "/" + PickImportReader::JournalName)) << table;
        // B holds the other writer's change and no imported pick.
        for (float v : column(b, "Pick_User"))
            EXPECT_LT(v, 500.0f);
    }
}

// An import killed (kill -9) after its journal, and one killed with part of its picks written:
// the table holds a part of the new picks only in the second case; the next import, here one
// that matches nothing, first puts every written pick back, so the table is byte for byte the
// one before the killed import, and the journal is gone; it says what was put back, or that the
// killed import had written no pick. Where every pick the killed one wrote was saved over since
// (by a writer that takes no lock), those saves stay and nothing is put back.
TEST(PickImportWriting, KilledWhileWritingIsPutBackByTheNextImport)
{
    // 120 shots of 100 traces: more rows than one write, so a kill can fall between two.
    JobMerge f(120, 100, 1, nullptr, 1, true);
    const std::string table = f.root + "/Datasets/A/TraceTable";
    const std::string journal = table + "/" + PickImportReader::JournalName;
    writeText(f.root + "/picks.txt", everyTrace(120, 100, newPick));
    writeText(f.root + "/elsewhere.txt", "90000,0,90025,0,100\n");
    const std::string before = readFile(table + "/data");
    const auto oldPicks = column(table, "Pick_User");
    ASSERT_EQ(oldPicks.size(), 12000u);
    const Layout layout = layoutOf(table);
    ASSERT_EQ(storedPicks(table, layout), oldPicks);

    struct Case {
        const char* at;
        bool savedOver;
        std::string said; // after "… (process N)"
    };
    const Case cases[] = {
        {"journal", false, " was stopped before it had written a pick: the picks are as they were"},
        {"written", false,
         " was stopped before it finished: the " + std::to_string(PickImportReader::WriteRows) +
             " picks it had written were put back as they were"},
        {"written", true, " was stopped before it finished: no pick it had written was left to put back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at) + (c.savedOver ? ", saved over" : ""));
        const pid_t pid = stopPickImportAt(request(f.root, f.root + "/picks.txt"), c.at);
        ASSERT_GT(pid, 0);

        EXPECT_TRUE(fs::exists(journal));
        const auto killed = storedPicks(table, layout);
        std::vector<size_t> newer;
        for (size_t r = 0; r < killed.size(); ++r)
            if (killed[r] != oldPicks[r])
                newer.push_back(r);
        // The first run of rows is written, the rest not yet.
        EXPECT_EQ(newer.size(), std::string(c.at) == "journal" ? 0u : size_t(PickImportReader::WriteRows));
        std::string expected = before;
        if (c.savedOver)
            for (const size_t r : newer) {
                const float saved = 7.0f + float(r % 100);
                const size_t at = r * size_t(layout.bytesPerRow) + size_t(layout.pickOffset);
                expected.replace(at, sizeof saved, reinterpret_cast<const char*>(&saved), sizeof saved);
                std::fstream data(table + "/data", std::ios::in | std::ios::out | std::ios::binary);
                data.seekp(std::streamoff(at));
                data.write(reinterpret_cast<const char*>(&saved), sizeof saved);
            }
        const JobRun next = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/elsewhere.txt"));
        EXPECT_EQ(next.result, "Failed");
        const std::string undone =
            "A pick import into \"Pick_User\" of " + table + " (process " + std::to_string(pid) + ")" + c.said;
        EXPECT_TRUE(next.commented(undone)) << undone << "\n" << next.out.out.substr(0, 3000);
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_TRUE(readFile(table + "/data") == expected);
        if (c.savedOver)
            writeText(table + "/data", before);
    }
    // And the import run to its end writes every pick.
    const JobRun run = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
    EXPECT_EQ(run.result, "Success");
    EXPECT_TRUE(run.commented("Picks written: 12000 into \"Pick_User\""));
    EXPECT_FALSE(fs::exists(journal));
}

namespace {

double firstPick(int s, int i)
{
    return 300 + 10 * s + i + 0.5;
}

double secondPick(int s, int i)
{
    return 700 + 10 * s + i + 0.75;
}

struct ImportJob : PickImport_XYP_Job {
    ImportJob() : PickImport_XYP_Job(true) {}
    using Job_Base::m_statusComments;
};

// The import of file in this (child) process: its result, then its comments, one line each.
void importAndSay(const SteppedChild::Side& side, const std::string& root, const std::string& file)
{
    std::vector<std::string> comments;
    std::string result;
    {
        ImportJob job;
        job.execute(request(root, file));
        result = job.status_Get("Result");
        comments = job.m_statusComments;
    }
    side.sayLine(result);
    for (const std::string& c : comments)
        side.sayLine(c);
    side.sayLine("end");
}

std::vector<std::string> heardComments(SteppedChild& child)
{
    std::vector<std::string> lines;
    for (std::string l = child.nextLine(); l != "end" && !l.empty(); l = child.nextLine())
        lines.push_back(l);
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<float> expectedPicks(int shots, int traces, double (*pick)(int, int))
{
    std::vector<float> v;
    for (int s = 0; s < shots; ++s)
        for (int i = 0; i < traces; ++i)
            v.push_back(float(pick(s, i)));
    return v;
}

} // namespace

// Two imports of one dataset started together, each in a process of its own: the second reads
// the table only once the first has left it, and says while it waits what for. The first killed
// part way through its writing: the second puts its picks back and writes its own. The first run
// to its end: the second reads the first's picks and writes its own over them. Either way the
// column is all of the second's, and the second reads nothing while the first writes.
TEST(PickImportWriting, TwoImportsOfOneDatasetWriteOneAfterTheOther)
{
    for (const bool killFirst : {true, false}) {
        SCOPED_TRACE(killFirst ? "the first killed" : "the first finishes");
        JobMerge f(120, 100, 1, nullptr, 1, true);
        const std::string table = f.root + "/Datasets/A/TraceTable";
        writeText(f.root + "/first.txt", everyTrace(120, 100, firstPick));
        writeText(f.root + "/second.txt", everyTrace(120, 100, secondPick));
        const Layout layout = layoutOf(table);
        SteppedChild first([&](const SteppedChild::Side& side) {
            PickImportReader::s_stepHook = [&](const std::string& step, int64_t rows) {
                if (step == "journal") {
                    side.say('J');
                    side.hear();
                } else if (step == "written" && rows == PickImportReader::WriteRows) {
                    if (killFirst)
                        side.sayAndStay('W');
                    side.say('W');
                }
            };
            importAndSay(side, f.root, f.root + "/first.txt");
            return 0;
        });
        ASSERT_EQ(first.next(), 'J');
        SteppedChild second([&](const SteppedChild::Side& side) {
            // Heard besides the job's own comments.
            FolderLock::setWaitNotice([&](const std::string&) { side.say('w'); });
            PickImportReader::s_stepHook = [&](const std::string& step, int64_t) {
                if (step == "matched")
                    side.say('M');
                else if (step == "journal")
                    side.say('j');
            };
            importAndSay(side, f.root, f.root + "/second.txt");
            return 0;
        });
        // It waits for the first, which holds the table with its journal saved, no cell written.
        ASSERT_EQ(second.next(), 'w');
        first.tell();
        ASSERT_EQ(first.next(), 'W');
        EXPECT_FALSE(second.hasSaid()) << "the second import went on while the first wrote";
        if (killFirst) {
            first.kill();
        } else {
            EXPECT_EQ(first.nextLine(), "Success");
            const auto said = heardComments(first);
            EXPECT_TRUE(has(said, "Picks written: 12000 into \"Pick_User\""));
            EXPECT_EQ(first.wait(), 0);
        }
        ASSERT_EQ(second.next(), 'M');
        ASSERT_EQ(second.next(), 'j');
        const std::string result = second.nextLine();
        const auto said = heardComments(second);
        EXPECT_EQ(second.wait(), 0);
        EXPECT_EQ(result, "Success");
        const std::string waiting = "Waiting to read " + table + ": the pick import into \"Pick_User\" of run ";
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& c) {
            return c.rfind(waiting, 0) == 0 &&
                   c.find("(process " + std::to_string(first.pid()) + ") is writing it") != std::string::npos;
        })) << waiting;
        if (killFirst) {
            EXPECT_TRUE(has(said, "A pick import into \"Pick_User\" of " + table + " (process " +
                                      std::to_string(first.pid()) + ") was stopped before it finished: the " +
                                      std::to_string(PickImportReader::WriteRows) +
                                      " picks it had written were put back as they were"));
        }
        EXPECT_TRUE(has(said, "Picks written: 12000 into \"Pick_User\""));
        EXPECT_TRUE(storedPicks(table, layout) == expectedPicks(120, 100, secondPick));
        EXPECT_FALSE(fs::exists(table + "/" + PickImportReader::JournalName));
    }
}

namespace {

float handPick(int i)
{
    return 40.5f + float(i);
}

// Shot s's gather read and saved as the picking window saves a user's picks: its trace i (of
// station 1 + s + i) gets handPick(i) in column, flagged, written by the merge's pick save.
// The traces saved. Called inside the import's run, whose printing is already captured.
int saveByHand(const std::string& root, int s, const std::string& column)
{
    auto merge = std::make_shared<Program_Merge>("M", root);
    auto shots = merge->geometry_Shot();
    const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
    const auto x = size_t(shots->column_index("Easting", DataType::Float64));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        if (std::lround(shots->getDouble(r, x)) != 100 + 200 * s)
            continue;
        auto g = Gather::instance();
        merge->gather(g, long(shots->getInt64(r, id)), true, "Shot");
        const int32_t pick = g->m_dictionary->index("Trace", column, DataType::FloatIEEE);
        for (int t = 0; t < g->traceCount(); ++t) {
            const int i = int(std::lround(g->headerDouble(t, "Station", "Easting") / 30.0)) - 1 - s;
            auto trace = g->getTrace(t, false);
            trace->putHeader_Double(pick, handPick(i));
            trace->m_flags["PickModified"] = true;
        }
        EXPECT_TRUE(merge->gather_merge_picks(g, column, false));
        return g->traceCount();
    }
    return 0;
}

// The lines of everyTrace for every shot but `skipped`.
std::string everyTraceBut(int shots, int traces, int skipped, double (*pick)(int, int))
{
    std::string text;
    std::istringstream all(everyTrace(shots, traces, pick));
    const std::string shotX = std::to_string(100 + 200 * skipped) + ".0,";
    for (std::string line; std::getline(all, line);)
        if (line.rfind(shotX, 0) != 0)
            text += line + "\n";
    return text;
}

} // namespace

// Picks saved as the picking window saves them while the import reads its file (the import has
// read the column, not yet its file's end): into the traces the import changes, the import
// refuses, saying how many and where, and the hand picks stand beside the old ones; into traces
// no line names, or into another column, they stay beside the imported picks. Both datasets'
// columns are compared with picks worked out from the merge's layout, not read back.
TEST(PickImportWriting, APickSavedWhileTheFileIsReadIsNeverWrittenOver)
{
    struct Case {
        const char* name;
        const char* column; // the hand picks' column
        bool fileNamesShot1;
        bool refused;
    };
    const Case cases[] = {
        {"into traces the import changes", "Pick_User", true, true},
        {"into traces no line names", "Pick_User", false, false},
        {"into another column", "Pick_Back1", true, false},
    };
    const int shots = 2, traces = 10; // per dataset: A holds shots 0 and 1, B shots 2 and 3
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobMerge f(shots, traces, 4, nullptr, 2, true);
        const std::string a = f.root + "/Datasets/A/TraceTable", b = f.root + "/Datasets/B/TraceTable";
        writeText(f.root + "/picks.txt", c.fileNamesShot1 ? everyTrace(4, traces, newPick)
                                                          : everyTraceBut(4, traces, 1, newPick));
        int saved = 0, readings = 0;
        StepHook hook([&](const std::string& step, int64_t) {
            if (step == "reading" && readings++ == 0)
                saved = saveByHand(f.root, 1, c.column);
        });
        const JobRun run = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
        ASSERT_EQ(readings, 1);
        ASSERT_EQ(saved, traces);
        ASSERT_FALSE(run.comments.empty());
        if (c.refused) {
            EXPECT_EQ(run.result, "Failed");
            EXPECT_EQ(run.comments.back(), "10 picks were saved into \"Pick_User\" of " + f.root +
                                               "/Datasets/A while the import ran (another window or import): no pick "
                                               "was changed; run the import again");
        } else {
            EXPECT_EQ(run.result, "Success") << run.comments.back();
        }
        // Stored in shot order, shot s's trace i in row (s % 2) · 10 + i of dataset s / 2; before the
        // import trace i of shot s held 100 + 10 s + i in "Pick_User" and i − 1 in "Pick_Back1".
        const std::vector<float> user[] = {column(a, "Pick_User"), column(b, "Pick_User")};
        const std::vector<float> back[] = {column(a, "Pick_Back1"), column(b, "Pick_Back1")};
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < traces; ++i) {
                SCOPED_TRACE("shot " + std::to_string(s) + " trace " + std::to_string(i));
                const size_t row = size_t((s % shots) * traces + i);
                const bool hand = s == 1;
                const bool imported = !c.refused && (s != 1 || c.fileNamesShot1);
                const float expectedUser = hand && std::string(c.column) == "Pick_User" ? handPick(i)
                                           : imported                                  ? float(newPick(s, i))
                                                                                       : float(100 + 10 * s + i);
                const float expectedBack = hand && std::string(c.column) == "Pick_Back1" ? handPick(i) : float(i - 1);
                EXPECT_EQ(user[s / shots][row], expectedUser);
                EXPECT_EQ(back[s / shots][row], expectedBack);
            }
        for (const std::string& t : {a, b})
            EXPECT_FALSE(fs::exists(t + "/" + PickImportReader::JournalName)) << t;
    }
}

// Picks another run saves into the import's column while it reads its file, into traces it
// changes and into others (a window's saves of two shots; a job that rewrites every pick of the
// column, as the trace-table job's copy does): the refusal counts every pick saved, and says how
// many of them lie in traces this import changes. The counts are the test's own: the saves'
// traces, by the merge's layout.
TEST(PickImportWriting, ARefusalCountsEveryPickAnotherRunSavedIntoTheColumn)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& root, const std::string& a)> save;
        int saved;
    };
    const int shots = 2, traces = 10; // per dataset: A holds shots 0 and 1, B shots 2 and 3
    const Case cases[] = {
        {"a window's saves of shots 0 and 1",
         [](const std::string& root, const std::string&) {
             saveByHand(root, 0, "Pick_User");
             saveByHand(root, 1, "Pick_User");
         },
         2 * traces},
        {"every pick of the column rewritten",
         [](const std::string&, const std::string& a) {
             auto t = DiskTable::instance(a, false);
             const int32_t c = t->column_index("Pick_User");
             for (int64_t r = 0; r < t->m_totalRows; ++r)
                 t->putFloat(r, c, 7.5f);
             t->saveCurrentBuffer();
         },
         shots * traces},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobMerge f(shots, traces, 4, nullptr, 2, true);
        const std::string a = f.root + "/Datasets/A/TraceTable";
        // The file names every shot but 1: of dataset A the import changes shot 0's traces only.
        writeText(f.root + "/picks.txt", everyTraceBut(4, traces, 1, newPick));
        int readings = 0;
        StepHook hook([&](const std::string& step, int64_t) {
            if (step == "reading" && readings++ == 0)
                c.save(f.root, a);
        });
        const JobRun run = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
        ASSERT_EQ(readings, 1);
        EXPECT_EQ(run.result, "Failed");
        ASSERT_FALSE(run.comments.empty());
        EXPECT_EQ(run.comments.back(), std::to_string(c.saved) + " picks were saved into \"Pick_User\" of " + f.root +
                                           "/Datasets/A while the import ran (another window or import), " +
                                           std::to_string(traces) +
                                           " of them into traces this import changes: no pick was changed; run the "
                                           "import again");
    }
}

// Two imports of one column, the second started before the first wrote (it has read the column
// and waits, in a process of its own, inside its file): the first ends "Success", and the second,
// let go on after it, refuses with the reason, so the column holds the first import's picks.
TEST(PickImportWriting, AnImportStartedBeforeAnotherWroteRefusesRatherThanWriteOverIt)
{
    JobMerge f(2, 3, 4, nullptr, 2, true);
    const std::string a = f.root + "/Datasets/A/TraceTable", b = f.root + "/Datasets/B/TraceTable";
    writeText(f.root + "/first.txt", everyTrace(4, 3, firstPick));
    writeText(f.root + "/second.txt", everyTrace(4, 3, secondPick));
    SteppedChild second([&](const SteppedChild::Side& side) {
        PickImportReader::s_stepHook = [&](const std::string& step, int64_t) {
            if (step == "reading") {
                side.say('R');
                side.hear();
            }
        };
        importAndSay(side, f.root, f.root + "/second.txt");
        return 0;
    });
    ASSERT_EQ(second.next(), 'R');
    const JobRun first = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/first.txt"));
    EXPECT_EQ(first.result, "Success");
    EXPECT_TRUE(first.commented("Picks written: 12 into \"Pick_User\""));
    second.tell();
    const std::string result = second.nextLine();
    const auto said = heardComments(second);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(result, "Failed");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "6 picks were saved into \"Pick_User\" of " + f.root +
                               "/Datasets/A while the import ran (another window or import): no pick was changed; run "
                               "the import again");
    EXPECT_TRUE(has(said, "Picks written: 0 into \"Pick_User\""));
    std::vector<float> picks = column(a, "Pick_User"), more = column(b, "Pick_User");
    picks.insert(picks.end(), more.begin(), more.end());
    EXPECT_EQ(picks, expectedPicks(4, 3, firstPick));
    for (const std::string& t : {a, b})
        EXPECT_FALSE(fs::exists(t + "/" + PickImportReader::JournalName)) << t;
}

// A reading that comes while an import waits to write a table behind another run's reading (an
// export holding it): after a second it says which import it waits behind and that the import
// waits to write, not that it writes; it reads once the import has written, and reads its picks.
TEST(PickImportWriting, AReadingBehindAnImportThatWaitsForAnotherReadingSaysTheImportWaits)
{
    JobMerge f(2, 3, 4, nullptr, 2, true);
    const std::string a = f.root + "/Datasets/A/TraceTable";
    const Layout layout = layoutOf(a);
    writeText(f.root + "/picks.txt", everyTrace(4, 3, newPick));
    SteppedChild export_([&](const SteppedChild::Side& side) {
        const FolderLock::Shared hold(a);
        side.say(hold.held() ? 'L' : 'n');
        side.hear();
        return 0;
    });
    ASSERT_EQ(export_.next(), 'L');
    SteppedChild import([&](const SteppedChild::Side& side) {
        importAndSay(side, f.root, f.root + "/picks.txt");
        return 0;
    });
    ASSERT_TRUE(waitForLockWaiter(a + "/" + FolderLock::FileName)) << "the import did not wait for the reading";
    std::mutex m;
    std::condition_variable heard;
    std::string notice;
    const auto previous = FolderLock::setWaitNotice([&](const std::string& text) {
        std::lock_guard<std::mutex> lock(m);
        notice = text;
        heard.notify_all();
    });
    std::vector<float> read;
    std::thread reading([&] {
        capture([&] {
            const FolderLock::Shared hold(a);
            read = storedPicks(a, layout);
        });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(heard.wait_for(lock, std::chrono::minutes(2), [&] { return !notice.empty(); }));
    }
    export_.tell();
    EXPECT_EQ(export_.wait(), 0);
    reading.join();
    FolderLock::setWaitNotice(previous);
    EXPECT_EQ(import.nextLine(), "Success");
    heardComments(import);
    EXPECT_EQ(import.wait(), 0);
    EXPECT_EQ(notice.rfind("Waiting to read " + a + ": the pick import into \"Pick_User\" of run ", 0), 0u) << notice;
    EXPECT_NE(notice.find("(process " + std::to_string(import.pid()) + ") waits to write it behind another run's "
                          "reading"),
              std::string::npos)
        << notice;
    EXPECT_EQ(read, storedPicks(a, layout)) << "the reading read before the import wrote";
    EXPECT_EQ(read, expectedPicks(2, 3, newPick));
}

// An import into two datasets killed at each step of its writing: the merge opened next finds
// both tables with their old picks (before the commit point) or both with the new ones (after),
// never one of each.
TEST(PickImportWriting, AnImportIntoSeveralDatasetsIsKeptOrPutBackAsAWhole)
{
    struct Case {
        const char* step;
        int occurrence;
        bool asNew;
    };
    const Case cases[] = {
        {"journal", 1, false}, {"written", 1, false}, {"written", 2, false}, {"committed", 1, true}, {"dropped", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.occurrence));
        JobMerge f(60, 100, 1, nullptr, 2, true);
        const std::string a = f.root + "/Datasets/A/TraceTable", b = f.root + "/Datasets/B/TraceTable";
        writeText(f.root + "/picks.txt", everyTrace(120, 100, newPick));
        const Layout la = layoutOf(a), lb = layoutOf(b);
        const auto oldA = storedPicks(a, la), oldB = storedPicks(b, lb);
        ASSERT_GT(stopPickImportAt(request(f.root, f.root + "/picks.txt"), c.step, -1, c.occurrence), 0);
        ASSERT_TRUE(f.open());
        const auto all = expectedPicks(120, 100, newPick);
        const std::vector<float> newA(all.begin(), all.begin() + 6000), newB(all.begin() + 6000, all.end());
        EXPECT_TRUE(storedPicks(a, la) == (c.asNew ? newA : oldA));
        EXPECT_TRUE(storedPicks(b, lb) == (c.asNew ? newB : oldB));
        for (const std::string& t : {a, b}) {
            EXPECT_FALSE(fs::exists(t + "/" + PickImportReader::JournalName)) << t;
            EXPECT_FALSE(fs::exists(t + "/" + PickJournal::CommitName)) << t;
        }
    }
}

// A data root on a small disk that fills up while the import runs: after the matching (its
// journal finds no room) and after its last cell (its commit record finds none). The import fails
// with the system's reason, the table keeps its old picks byte for byte with nothing of the import
// left beside it, and once space is freed the same import ends whole.
TEST(PickImportWriting, OnADiskThatFillsUpTheImportFailsWithTheReasonAndKeepsTheOldPicks)
{
    struct Case {
        const char* fillAt;
        int64_t rows;
        std::string reason; // "<A>" for the dataset folder
    };
    const std::vector<Case> cases = {
        {"matched", -1,
         "The old picks of <A> could not be saved beside the table (No space left on device): no pick was changed"},
        {"written", 12000,
         "The import could not record that every table is written (No space left on device): no pick was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fillAt);
        SmallDisk disk(24u << 20);
        if (!disk.ok())
            GTEST_SKIP() << disk.why();
        const std::string root = disk.str() + "/root";
        fs::create_directories(root);
        JobMerge f(120, 100, 1, nullptr, 1, true, root);
        const std::string table = root + "/Datasets/A/TraceTable";
        writeText(root + "/picks.txt", everyTrace(120, 100, newPick));
        const std::string before = readFile(table + "/data");
        bool filled = false;
        {
            StepHook hook([&](const std::string& step, int64_t rows) {
                if (step == c.fillAt && (c.rows < 0 || rows == c.rows) && !filled)
                    filled = disk.fillLeaving(0);
            });
            const JobRun run = runHere<PickImport_XYP_Job>(request(root, root + "/picks.txt"));
            EXPECT_TRUE(filled);
            EXPECT_EQ(run.result, "Failed");
            ASSERT_FALSE(run.comments.empty());
            std::string reason = c.reason;
            if (reason.find("<A>") != std::string::npos)
                reason.replace(reason.find("<A>"), 3, root + "/Datasets/A");
            EXPECT_EQ(run.comments.back(), reason);
        }
        EXPECT_TRUE(readFile(table + "/data") == before);
        for (const auto& e : fs::directory_iterator(table)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.find("pickimport") == std::string::npos && name.find(".tmp") == std::string::npos)
                << name;
        }
        disk.freeSpace();
        const JobRun again = runHere<PickImport_XYP_Job>(request(root, root + "/picks.txt"));
        EXPECT_EQ(again.result, "Success");
        EXPECT_TRUE(again.commented("Picks written: 12000 into \"Pick_User\""));
        EXPECT_TRUE(storedPicks(table, layoutOf(table)) == expectedPicks(120, 100, newPick));
        EXPECT_FALSE(fs::exists(table + "/" + PickImportReader::JournalName));
    }
}

// A cell write the system refuses part way (a file size limit set once the journal is saved, at a
// row of the table): the import fails with the system's reason. Where the refused run left nothing,
// every written pick is put back and the import says no pick was changed; where part of it landed,
// the put-back meets the limit too, and the import says the old picks stay saved beside the table
// instead, keeps the journal, and the next opening of the merge puts them back. The same import
// without the limit ends whole.
TEST(PickImportWriting, ACellWriteTheSystemRefusesFailsTheImportAndSaysWhatIsKnown)
{
    struct Case {
        const char* name;
        int64_t limitRows; // the limit, in rows of the table
        bool known;        // every written pick is known to be back
    };
    const Case cases[] = {
        {"the limit at the end of a run", PickImportReader::WriteRows, true},
        {"the limit inside a run", PickImportReader::WriteRows + 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobMerge f(120, 100, 1, nullptr, 1, true);
        const std::string table = f.root + "/Datasets/A/TraceTable";
        writeText(f.root + "/picks.txt", everyTrace(120, 100, newPick));
        const Layout layout = layoutOf(table);
        const std::string before = readFile(table + "/data");
        SteppedChild child([&](const SteppedChild::Side& side) {
            PickImportReader::s_stepHook = [&](const std::string& step, int64_t) {
                if (step != "journal")
                    return;
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(c.limitRows * layout.bytesPerRow), rlim_t(c.limitRows * layout.bytesPerRow)};
                setrlimit(RLIMIT_FSIZE, &limit);
            };
            importAndSay(side, f.root, f.root + "/picks.txt");
            return 0;
        });
        const std::string result = child.nextLine();
        const auto said = heardComments(child);
        EXPECT_EQ(child.wait(), 0);
        EXPECT_EQ(result, "Failed");
        ASSERT_FALSE(said.empty());
        const std::string failed = "The picks could not be written into " + table + "/data (File too large)";
        if (c.known) {
            EXPECT_EQ(said.back(), failed + ": no pick was changed");
            EXPECT_TRUE(readFile(table + "/data") == before);
            EXPECT_FALSE(fs::exists(table + "/" + PickImportReader::JournalName));
        } else {
            EXPECT_EQ(said.back(), failed + "; the picks already written could not all be put back (" + table +
                                       ": File too large): the old picks stay saved beside the table, which puts "
                                       "them back when it is next opened");
            EXPECT_TRUE(fs::exists(table + "/" + PickImportReader::JournalName));
            EXPECT_TRUE(f.open());
            EXPECT_TRUE(readFile(table + "/data") == before);
            EXPECT_FALSE(fs::exists(table + "/" + PickImportReader::JournalName));
        }
        const JobRun again = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
        EXPECT_EQ(again.result, "Success");
        EXPECT_TRUE(storedPicks(table, layout) == expectedPicks(120, 100, newPick));
    }
}
