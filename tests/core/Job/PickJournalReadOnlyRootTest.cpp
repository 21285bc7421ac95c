// A pick import killed in its write phase on a data root that is read-only by the time the merge
// is opened again (another user's view of the project disk, a read-only mount): the journal cannot
// be settled there, yet the merge opens, its geometry and gathers read as before, and only the pick
// column in doubt is left out, with a line that names it and says why. Once the root can be
// written again the next opening puts the old picks back.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/PickImportReader.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "ReadOnlyMount.h"
#include "StoppedPickImport.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// The large-merge delay-time analysis of the column left out there (its scratch folder on a disk
// it may write) ends saying why the column was left out, not only that the merge holds no such
// picks; the model is as it was.
TEST(PickJournalReadOnlyRoot, AnAnalysisOfTheColumnLeftOutSaysWhyItWasLeftOut)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    const std::string table = f.datasetPath + "/TraceTable";
    const std::string modelPath = f.modelPath();
    f.model.reset();
    f.merge.reset();
    const std::string file = f.root + "/later.txt";
    writeText(file, laterPicks(f.mergeName, f.root));
    const pid_t pid = stopPickImportAt(pickImportOptions(f.mergeName, f.root, file), "written");
    ASSERT_GT(pid, 0);
    const std::string elsewhere = f.root + "_scratch";
    fs::create_directories(elsewhere);
    fs::remove_all(f.root + "/ScratchDisk");
    fs::create_directory_symlink(elsewhere, f.root + "/ScratchDisk");
    const auto before = folderFiles(modelPath);
    std::string result;
    std::vector<std::string> comments;
    Captured out;
    {
        ReadOnlyMount view(f.root);
        if (!view.ok()) {
            fs::remove_all(elsewhere);
            GTEST_SKIP() << view.why();
        }
        struct Job : DelayTimeJob_BigData {
            Job() : DelayTimeJob_BigData(true) {}
            using Job_Base::m_statusComments;
        };
        out = capture([&] {
            Job job;
            job.execute(f.options());
            result = job.status_Get("Result");
            comments = job.m_statusComments;
        });
    }
    fs::remove_all(elsewhere);
    EXPECT_EQ(result, "Failed") << out.out;
    ASSERT_FALSE(comments.empty()) << out.out;
    const std::string said = "No picks \"Pick_User\" in the merge \"" + f.mergeName + "\": The picks \"Pick_User\" of " +
                             table + " are left out: a pick import (process " + std::to_string(pid) + ") was stopped";
    EXPECT_EQ(comments.back().rfind(said, 0), 0u) << comments.back();
    EXPECT_NE(comments.back().find(std::strerror(EROFS)), std::string::npos) << comments.back();
    EXPECT_TRUE(folderFiles(modelPath) == before);
}
