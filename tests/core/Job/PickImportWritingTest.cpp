// How the text pick import writes: only the cells of its pick column, so that what another job
// or window writes into the table's other columns while the import runs stays; a refusal when
// the column itself or the table's file changed meanwhile, with nothing written; and an import
// killed while it writes (kill -9) leaves its old and new picks beside the table, which the next
// import puts back as they were. The other writer and the kill are placed at the import's steps
// through its step seam, so the order is fixed, never a matter of timing.

#include "Job/PickImportReader.h"
#include "Job/PickImport_XYP_Job.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<DataStore> request(const std::string& root, const std::string& file)
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", root);
    o->value_put("pickName", "Pick_User");
    o->value_put("File", file);
    o->value_put("Delimit", "Comma");
    o->value_putBool("Kill", false);
    o->value_put("ClassName", "PickImport_XYP_Job");
    return o;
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
    const std::string bytes = readFile(folder + "/data");
    std::vector<float> values;
    for (size_t at = size_t(l.pickOffset); at + 4 <= bytes.size(); at += size_t(l.bytesPerRow)) {
        float v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        values.push_back(v);
    }
    return values;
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
         "The pick column \"Pick_User\" of <B> changed while the file was matched (another window or job saved "
         "picks into it): no pick was changed; run the import again"},
        {"a pick saved into the column after the journals", "journal",
         [](const std::string&, const std::string& b) { writeCell(b, "Pick_User", 0, 2.5f); },
         "The pick column \"Pick_User\" of <B> changed while the file was matched (another window or job saved "
         "picks into it): no pick was changed; run the import again"},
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
// one before the killed import, and the journal is gone.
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

    for (const char* at : {"journal", "written"}) {
        SCOPED_TRACE(at);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            PickImportReader::s_stepHook = [&](const std::string& step, int64_t) {
                if (step != at)
                    return;
                const char said = 'k';
                (void)!write(fds[1], &said, 1);
                for (;;)
                    pause();
            };
            PickImport_XYP_Job job(true);
            job.execute(request(f.root, f.root + "/picks.txt"));
            _exit(0);
        }
        close(fds[1]);
        char heard = 0;
        ASSERT_EQ(read(fds[0], &heard, 1), 1) << "the import ended before it reached its step";
        close(fds[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_TRUE(fs::exists(journal));
        const auto killed = storedPicks(table, layout);
        int newer = 0;
        for (size_t r = 0; r < killed.size(); ++r)
            newer += killed[r] != oldPicks[r] ? 1 : 0;
        if (std::string(at) == "journal") {
            EXPECT_EQ(newer, 0);
        } else {
            // The first run of rows is written, the rest not yet.
            EXPECT_EQ(newer, int(PickImportReader::WriteRows));
        }
        const JobRun next = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/elsewhere.txt"));
        EXPECT_EQ(next.result, "Failed");
        const std::string undone = "A pick import into \"Pick_User\" of " + table + " (process " + std::to_string(pid) +
                                   ") was stopped before it finished: the " + std::to_string(newer) +
                                   " picks it had written were put back as they were";
        EXPECT_TRUE(next.commented(undone)) << undone << "\n" << next.out.out.substr(0, 3000);
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_TRUE(readFile(table + "/data") == before);
    }
    // And the import run to its end writes every pick.
    const JobRun run = runHere<PickImport_XYP_Job>(request(f.root, f.root + "/picks.txt"));
    EXPECT_EQ(run.result, "Success");
    EXPECT_TRUE(run.commented("Picks written: 12000 into \"Pick_User\""));
    EXPECT_FALSE(fs::exists(journal));
}
