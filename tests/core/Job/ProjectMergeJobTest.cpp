// Merges made from the datasets of other merges, and the occupied-bin kill test.

#include "Job/Import/ImportOtherProjectAsciiLimit.h"
#include "Job/Import/ProjectMergeJob_Merges.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Tables/Table.h"

#include "JobMergeFixture.h"
#include "JobRunHere.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Runs ProjectMergeJob_Merges on source merges that each fixture keeps under a root of its own,
// then judges the run by its result, its events, its comments and the new merge reopened from
// disk. A source is written as name and root joined by a comma, and mergeOptions passes the list
// on with the target's name and root. One test swaps the flush hook of the file system singleton,
// which is shared state and must be put back. The last test calls setKilled directly on a table
// and needs no merge.
std::shared_ptr<DataStore> mergeOptions(const std::string& root, const std::string& name, const std::string& method,
                                        const std::vector<std::string>& merges)
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", name);
    o->value_put("QuandorPath", root);
    o->value_put("DatasetMethod", method);
    o->list_put("Merges", merges);
    return o;
}

} // namespace

TEST(ProjectMergeJob, NewMergeOnTheDatasetsOfTwoMerges)
{
    // Both fixtures' merges are named M; only the root in a source entry tells them apart.
    JobMerge north(3, 4, 10);
    JobMerge south(2, 4, 10);
    // Two usable entries, the second with blanks around its name, then a merge that does not exist
    // and an entry without a comma. The count of two connectors below shows that the last two are
    // passed over without failing the job.
    const std::vector<std::string> sources = {"M," + north.root, " M , " + south.root, "Missing," + north.root, "lonely"};
    const JobRun run = runHere<ProjectMergeJob_Merges>(mergeOptions(north.root, "N", "DatasetMethod_Seismic", sources));
    EXPECT_EQ(run.result, "") << run.out.out;
    ASSERT_EQ(run.ofType("Event_MergeCreated").size(), 1u) << run.out.out;
    EXPECT_EQ(run.ofType("Event_MergeCreated")[0]->value_get("Merge_Name", ""), "N");
    // Opened anew from disk, so the count tells what was saved and not what the job held in
    // memory.
    const std::shared_ptr<Program_Merge> merge = openMerge("N", north.root);
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->connector_count(), 2);

    // Another or no method collects nothing: no merge, no event, failed.
    for (const char* method : {"", "DatasetMethod_Other"}) {
        // The name E is used by no earlier run, so the folder check below cannot meet leftovers of
        // N.
        const JobRun none = runHere<ProjectMergeJob_Merges>(mergeOptions(north.root, "E", method, sources));
        EXPECT_EQ(none.result, "Failed") << method;
        EXPECT_TRUE(none.commented("no dataset collected")) << none.out.out;
        EXPECT_TRUE(none.ofType("Event_MergeCreated").empty());
        EXPECT_FALSE(fs::exists(north.root + "/Merges/E"));
    }
}

// The disk refuses the flush of the backup tables' files (an I/O error), and only theirs: the
// merge is made and announced, whole, without its backups, and the job's comments say which it
// left out and why; nothing of them stands in the merge folder, under their names or hidden.
TEST(ProjectMergeJob, BackupsThatCannotBeWrittenAreLeftOutAndSaid)
{
    JobMerge north(3, 4, 10);
    JobMerge south(2, 4, 10);
    auto& files = QuandorFileSystem::singleton();
    // The hook is handed only a descriptor, so the link under /proc/self/fd is read to learn which
    // file it belongs to.
    files.m_replaceFlush = [](QuandorFileSystem::ReplaceFlush, int32_t fd) {
        char at[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), at, sizeof at - 1);
        // readlink adds no terminating zero, hence the string is built from the returned length.
        // If the link cannot be read, the file gets its normal flush.
        if (n > 0 && std::string(at, size_t(n)).find("_BACKUP.tmp") != std::string::npos) {
            // errno must be set along with the -1: its text, "Input/output error", is what the
            // comments are expected to end with.
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
    const JobRun run = runHere<ProjectMergeJob_Merges>(
        mergeOptions(north.root, "N", "DatasetMethod_Seismic", {"M," + north.root, "M," + south.root}));
    // Reset before the first assertion: a failing ASSERT leaves the test at once, and the hook
    // would then stay in the singleton for later tests.
    files.m_replaceFlush = nullptr;
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(run.ofType("Event_MergeCreated").size(), 1u) << run.out.out;
    // The loop indexes both comments, so their number has to be certain. They come in a fixed
    // order, ShotTable first.
    ASSERT_EQ(run.comments.size(), 2u) << run.out.out;
    for (size_t i = 0; i < 2; ++i) {
        const std::string backup = std::string(i == 0 ? "ShotTable" : "StationTable") + "_BACKUP";
        // rfind with position 0 tests for a prefix. The path between this prefix and the error
        // text is left unchecked.
        EXPECT_EQ(run.comments[i].rfind("merge N built without its backup " + backup + ": cannot write ", 0), 0u)
            << run.comments[i];
        EXPECT_TRUE(Tools_Strings::endsWith(run.comments[i], ": Input/output error")) << run.comments[i];
    }
    // Without an error_code a missing folder throws here instead of passing as a folder free of
    // backups.
    for (const auto& e : fs::directory_iterator(north.root + "/Merges/N"))
        EXPECT_EQ(e.path().filename().string().find("_BACKUP"), std::string::npos) << e.path();
    const std::shared_ptr<Program_Merge> merge = openMerge("N", north.root);
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->connector_count(), 2);
}

TEST(ProjectMergeJob, BadNamesAreRefused)
{
    JobMerge north(2, 3, 10);
    struct Case {
        std::string name, root;
        std::vector<std::string> merges;
        std::string comment;
    };
    // Each case spoils one thing: a name in the source list, the name of the new merge, or the
    // root it should go under.
    for (const Case& c : {Case{"N", north.root, {"../x," + north.root}, "bad merge name in the list: ../x"},
                          Case{"../N", north.root, {"M," + north.root}, "bad name"},
                          Case{"N", north.root + "/none", {"M," + north.root}, "data root"}}) {
        const JobRun run = runHere<ProjectMergeJob_Merges>(mergeOptions(c.root, c.name, "DatasetMethod_Seismic", c.merges));
        EXPECT_EQ(run.result, "Failed") << c.comment;
        EXPECT_TRUE(run.commented(c.comment)) << run.out.out;
        EXPECT_TRUE(run.ofType("Event_MergeCreated").empty());
    }
    // The first case aimed at this very folder, so a refusal must come before anything is created.
    EXPECT_FALSE(fs::exists(north.root + "/Merges/N"));
}

TEST(ProjectMergeJob, SetKilledMarksRowsAwayFromOccupiedBins)
{
    auto t = Table::instance("Station");
    const auto x = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto y = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto k = static_cast<size_t>(t->column_index("Killed", DataType::Int64));
    struct Row {
        double x, y;
        int64_t killed, expected;
    };
    // (150, 60) is bin (6, 2), away from (4, 4); (130, 120) is bin (5, 5), beside it; a killed
    // row beside it stays killed.
    const std::vector<Row> rows = {{150, 60, 0, 1}, {130, 120, 0, 0}, {100, 100, 1, 1}};
    // Bins are 25 wide and positions round to the nearest: 120 / 25 = 4.8 gives 5. Bin (5, 5) is
    // one step from (4, 4) in both directions and is spared; (6, 2) is two steps away and is
    // marked. (100, 100) falls on (4, 4) itself and keeps the flag it had, so the call sets flags
    // but does not clear them.
    for (const Row& r : rows) {
        const auto row = static_cast<size_t>(t->row_add());
        t->putDouble(row, x, r.x);
        t->putDouble(row, y, r.y);
        t->putInt64(row, k, r.killed);
    }
    // The table is changed in place, and the rows are read from the same object afterwards.
    const auto c = capture([&] { ImportOtherProjectAsciiLimit::setKilled({{{4, 4}, 1}}, t, 25.0); });
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(t->getInt64(r, k), rows[r].expected) << r;
    EXPECT_TRUE(c.printed("ImportOtherProjectAsciiLimit::setKilled    3")) << c.out;
    // The 1 is the row marked by this call, out of 3; counting the row killed beforehand would
    // make it 2.
    EXPECT_TRUE(c.printed("ImportOtherProjectAsciiLimit::setKilled    1   3")) << c.out;
}
