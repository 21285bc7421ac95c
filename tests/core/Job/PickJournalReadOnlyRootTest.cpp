// A pick import killed in its write phase on a data root that is read-only by the time the merge
// is opened again (another user's view of the project disk, a read-only mount): the journal cannot
// be settled there, yet the merge opens, its geometry and gathers read as before, and only the pick
// column in doubt is left out, with a line that names it and says why, which every job that reads
// or imports into the column repeats. Once the root can be written again the next opening puts the
// old picks back.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/PickImportReader.h"
#include "Job/PickImport_XYP_Job.h"
#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "ReadOnlyMount.h"
#include "ReadOnlyRun.h"
#include "StoppedPickImport.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Every trace of every shot gather as the picker reads it, its shot and station IDs, one line
// each, and the picks it shows beside them.
struct Read {
    std::string ids;
    std::vector<double> picks;
    int withoutPicks = 0; // gathers without the pick header
};

Read gathersOf(Program_Merge& merge)
{
    Read read;
    auto shots = merge.geometry_Shot();
    const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        capture([&] { merge.gather(g, long(shots->getInt64(r, id)), true, "Shot"); });
        // A gather without the column has no pick header at all.
        const bool picks = g->m_dictionary->exists("Trace", "Pick_User");
        read.withoutPicks += picks ? 0 : 1;
        for (int t = 0; t < g->traceCount(); ++t) {
            read.ids += std::to_string(std::llround(g->headerDouble(t, "Shot", "ShotID"))) + " " +
                        std::to_string(std::llround(g->headerDouble(t, "Station", "StationID"))) + "\n";
            if (picks)
                read.picks.push_back(g->headerDouble(t, "Trace", "Pick_User"));
        }
    }
    return read;
}

// Later picks (7 ms more) for every picked trace of the merge, as a pick file's text.
std::string laterPicks(const std::string& mergeName, const std::string& root)
{
    std::string text;
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = std::make_shared<Program_Merge>(mergeName, root); });
    auto shots = merge->geometry_Shot();
    const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        capture([&] { merge->gather(g, long(shots->getInt64(r, id)), true, "Shot"); });
        char line[160];
        for (int t = 0; t < g->traceCount(); ++t) {
            const double pick = g->headerDouble(t, "Trace", "Pick_User");
            if (pick < 0)
                continue;
            std::snprintf(line, sizeof line, "%.3f,%.3f,%.3f,%.3f,%.4f\n", g->headerDouble(t, "Shot", "Easting"),
                          g->headerDouble(t, "Shot", "Northing"), g->headerDouble(t, "Station", "Easting"),
                          g->headerDouble(t, "Station", "Northing"), pick + 7.0);
            text += line;
        }
    }
    return text;
}

// The merge's "Pick_User" column in doubt for a job that reads it: an import of later picks for
// every picked trace killed once all its cells were written, and the merge's scratch folder on a
// disk the job may write (elsewhere), for a job run on the data root seen read-only, where the
// journal cannot be settled. The merge and any model are closed by the caller before, as the
// import needs the table to itself.
class LeftOutColumnRun {
public:
    std::string table;
    pid_t pid = -1;
    long written = 0; // the picks the import wrote before it was stopped
    std::string data; // the table's data file as the import left it

    explicit LeftOutColumnRun(const SyntheticMergeFixture& f)
        : table(f.datasetPath + "/TraceTable"), m_elsewhere(f.root + "_scratch")
    {
        const std::string text = laterPicks(f.mergeName, f.root);
        written = std::count(text.begin(), text.end(), '\n');
        const std::string file = f.root + "/later.txt";
        writeText(file, text);
        pid = stopPickImportAt(pickImportOptions(f.mergeName, f.root, file), "written", written);
        fs::create_directories(m_elsewhere);
        fs::remove_all(f.root + "/ScratchDisk");
        fs::create_directory_symlink(m_elsewhere, f.root + "/ScratchDisk");
        data = readFile(table + "/data");
    }
    ~LeftOutColumnRun() { fs::remove_all(m_elsewhere); }
    LeftOutColumnRun(const LeftOutColumnRun&) = delete;
    LeftOutColumnRun& operator=(const LeftOutColumnRun&) = delete;

    bool ready() const { return pid > 0 && written > 100 && fs::exists(journal()); }
    std::string journal() const { return table + "/" + PickImportReader::JournalName; }

    // Why the merge's opening leaves the column out, in the words a reader of it is told.
    std::string why() const
    {
        return "The picks \"Pick_User\" of " + table + " are left out: a pick import (process " +
               std::to_string(pid) + ") was stopped after it had written " + std::to_string(written) +
               " of them, and they cannot be put back here (" + std::strerror(EROFS) + "); the other columns read";
    }

    // What the scratch folder holds: the job's extraction leaves nothing there.
    std::vector<std::string> scratchLeft() const
    {
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(m_elsewhere))
            left.push_back(e.path().filename().string());
        return left;
    }

private:
    std::string m_elsewhere;
};

} // namespace

TEST(PickJournalReadOnlyRoot, TheMergeOpensWithoutOnlyThePickColumnInDoubt)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string table = f.datasetPath + "/TraceTable";
    const Read before = gathersOf(*f.merge);
    ASSERT_GT(before.picks.size(), 100u);
    ASSERT_EQ(before.withoutPicks, 0);
    const auto picked = std::count_if(before.picks.begin(), before.picks.end(), [](double p) { return p >= 0; });
    ASSERT_GT(picked, 100);
    EXPECT_EQ(f.merge->trace_pickVersions(), std::vector<std::string>{"Pick_User"});
    const size_t shotRows = f.merge->geometry_Shot()->row_count();
    f.merge.reset();

    // Later picks for every picked trace, imported and killed once every cell is written.
    const std::string text = laterPicks(f.mergeName, f.root);
    const std::string file = f.root + "/later.txt";
    writeText(file, text);
    const pid_t pid = stopPickImportAt(pickImportOptions(f.mergeName, f.root, file), "written");
    ASSERT_GT(pid, 0);
    const std::string journal = table + "/" + PickImportReader::JournalName;
    ASSERT_TRUE(fs::exists(journal));
    const std::string data = readFile(table + "/data");

    {
        ReadOnlyMount view(f.root);
        if (!view.ok())
            GTEST_SKIP() << view.why();
        std::string refusal;
        std::shared_ptr<Program_Merge> merge;
        const Captured opened = capture([&] { merge = Program_Merge::instance(f.mergeName, f.root, refusal); });
        ASSERT_TRUE(merge) << refusal << "\n" << opened.out;
        EXPECT_EQ(refusal, "");
        const std::string why = "The picks \"Pick_User\" of " + table +
                                " are left out: a pick import (process " + std::to_string(pid) +
                                ") was stopped after it had written " + std::to_string(picked) +
                                " of them, and they cannot be put back here (" + std::strerror(EROFS) +
                                "); the other columns read";
        EXPECT_NE(opened.out.find(why), std::string::npos) << opened.out;
        // Geometry and gathers read as before; no gather shows a pick of the column in doubt.
        EXPECT_EQ(merge->geometry_Shot()->row_count(), shotRows);
        const Read now = gathersOf(*merge);
        EXPECT_EQ(now.ids, before.ids);
        EXPECT_EQ(now.withoutPicks, int(shotRows));
        EXPECT_EQ(std::count_if(now.picks.begin(), now.picks.end(), [](double p) { return p >= 0; }), 0);
        EXPECT_EQ(merge->trace_pickVersions(), std::vector<std::string>{});
        merge.reset();
        EXPECT_TRUE(readFile(table + "/data") == data);
        EXPECT_TRUE(fs::exists(journal));
    }

    // Writable again: the next opening puts the old picks back.
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = std::make_shared<Program_Merge>(f.mergeName, f.root); });
    ASSERT_TRUE(merge->valid());
    EXPECT_FALSE(fs::exists(journal));
    const Read after = gathersOf(*merge);
    EXPECT_EQ(after.ids, before.ids);
    EXPECT_EQ(after.picks, before.picks);
}

// Each analysis that reads the column left out there ends "Failed" saying why it was left out, not
// only that the merge gave no picks; the model it reads, the table and its journal stay as they were
// for the opening that puts the old picks back once the root can be written.
TEST(PickJournalReadOnlyRoot, AnAnalysisOfTheColumnLeftOutSaysWhyItWasLeftOut)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    const std::string modelPath = f.modelPath();
    f.model.reset();
    f.merge.reset();
    const LeftOutColumnRun column(f);
    ASSERT_TRUE(column.ready());
    const auto before = folderFiles(modelPath);
    const auto run = runOnReadOnlyRoot<DelayTimeJob_BigData>(f.root, f.options());
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.result, "Failed") << run.out.out;
    EXPECT_EQ(run.last(), "No picks \"Pick_User\" in the merge \"" + f.mergeName + "\": " + column.why());
    EXPECT_TRUE(folderFiles(modelPath) == before);
    EXPECT_TRUE(readFile(column.table + "/data") == column.data);
    EXPECT_TRUE(fs::exists(column.journal()));
}

// A pick import into the column left out there: it refuses saying why the column is left out (its
// picks cannot be put back while the root cannot be written), not that the table has no such
// column, and the table and its journal stay for the opening that puts the old picks back.
TEST(PickJournalReadOnlyRoot, AnImportIntoTheColumnLeftOutSaysWhyItWasLeftOut)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    f.merge.reset();
    const LeftOutColumnRun column(f);
    ASSERT_TRUE(column.ready());
    const auto run = runOnReadOnlyRoot<PickImport_XYP_Job>(
        f.root, pickImportOptions(f.mergeName, f.root, f.root + "/later.txt"));
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.result, "Failed") << run.out.out.substr(0, 3000);
    EXPECT_EQ(run.last(), column.why() + "; no pick was changed");
    EXPECT_TRUE(readFile(column.table + "/data") == column.data);
    EXPECT_TRUE(fs::exists(column.journal()));
}

// A tomography run of the column left out on the read-only root: it fails, saying which column
// and why, and changes nothing there.
template <class Job>
void expectTheRunSaysWhyTheColumnIsLeftOut(VnsJobFixture& f, const std::shared_ptr<DataStore>& options)
{
    f.merge->merge.reset();
    const LeftOutColumnRun column(*f.merge);
    ASSERT_TRUE(column.ready());
    const auto before = f.dataRoot();
    const auto run = runOnReadOnlyRoot<Job>(f.root(), options);
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.result, "Failed") << run.out.out.substr(0, 3000);
    EXPECT_EQ(run.last(), "No picks \"Pick_User\" extracted from the merge \"" + f.merge->mergeName + "\": " +
                              column.why());
    EXPECT_EQ(listingChanges(before, f.dataRoot()), std::vector<std::string>{});
    EXPECT_EQ(column.scratchLeft(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(column.journal()));
}

TEST(PickJournalReadOnlyRoot, AVnsRunOfTheColumnLeftOutSaysWhyItWasLeftOut)
{
    VnsJobFixture f(1.05);
    ASSERT_TRUE(f.ok());
    // Opened once where the root can be written, as the window that offers it opens it.
    capture([&] { f.merge->merge->vns_get(f.modelName, true); });
    const auto options = f.options(2);
    expectTheRunSaysWhyTheColumnIsLeftOut<TomoVNSJob_CPU>(f, options);
}

TEST(PickJournalReadOnlyRoot, AnAansRunOfTheColumnLeftOutSaysWhyItWasLeftOut)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.0);
    capture([&] { f.merge->merge->aans_get("a1", true); });
    // The AANS window fills the VNS window's values, with its own job and model.
    auto options = f.options(2);
    options->value_put("ClassName", "AANS_Job_CPU");
    options->value_put("ModelName_AANS", "a1");
    expectTheRunSaysWhyTheColumnIsLeftOut<AANS_Job_CPU>(f, options);
}
