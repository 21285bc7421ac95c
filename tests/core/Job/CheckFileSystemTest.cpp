// The file-system check: its printed lines, the rows its workers insert (counted with Python's
// sqlite3 before removal), that it removes only what it made and leaves a user's folder and
// file alone, its space budget, a failing worker, and a launch through the runner.

#include "Job/CheckFileSystem.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "RunnerOutcome.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Points the data root and the user's list of data roots at the test's for its lifetime (the
// list always holds the data root).
struct RootList {
    // The old root and list are read before either is replaced, since the destructor needs both.
    // The capture keeps whatever these calls print out of the test's own output.
    RootList(const std::string& dataRoot, const std::vector<std::string>& roots)
    {
        auto& appData = QuandorAppData::singleton();
        capture([&] {
            m_previousRoot = appData.m_quandorPath;
            m_previous = appData.quandorPathList_get();
            appData.path_SetQuandorData(dataRoot);
            appData.quandorPathList_set(roots);
        });
    }
    // Restores in the reverse order of the constructor. As a destructor it also runs when an
    // ASSERT leaves the test early, so the next test finds the former settings.
    ~RootList()
    {
        auto& appData = QuandorAppData::singleton();
        capture([&] {
            appData.quandorPathList_set(m_previous);
            appData.path_SetQuandorData(m_previousRoot);
        });
    }
    std::string m_previousRoot;
    std::vector<std::string> m_previous;
};

// Small sizes to keep the check quick. Ten workers each append 30 times the test file size, so
// even 1,000,000 bytes comes to about 300 MB on disk before removal.
std::shared_ptr<DataStore> sizes()
{
    auto o = DataStore::instance();
    o->value_putInt64("TestFileBytes", 1000000);
    o->value_putInt64("TestRows", 100);
    return o;
}

// The search resumes one character after each hit, so overlapping matches count too. The needles
// used here cannot overlap themselves within a printed line.
int count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

// What a check leaves behind for comparison, copied out of the job so that the tests read plain
// values.
struct CheckRun {
    Captured out;
    std::string result;
    std::vector<std::string> comments;
};

// Takes the job by reference so that a test can set its hooks first. The status is read inside the
// capture, after execute has returned.
CheckRun runCheck(CheckFileSystem& job, const std::shared_ptr<DataStore>& options)
{
    CheckRun run;
    run.out = capture([&] {
        job.execute(options);
        run.result = job.status_Get("Result");
        run.comments = job.status_CommentsNoWait();
    });
    return run;
}

// Sorted because a directory iterator promises no order, which makes two snapshots comparable. It
// records paths and not contents, so a changed file would need a check of its own.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CheckFileSystem, OneRootLinesRowsAndCleanUp)
{
    TempDir dir;
    const std::string root = dir.str();
    RootList roots(root, {root});
    // Compared with a second snapshot at the end: nothing may be left over and nothing may be
    // missing.
    const auto before = entries(dir.path());
    CheckFileSystem job(true);
    std::vector<std::string> rowCounts;
    // This hook runs while the workers' files still exist, the one point where their sizes and
    // rows can be examined, as the job deletes them afterwards.
    job.m_beforeRemoval = [&](const std::string&, const std::vector<std::string>& folders, const std::string& testFile) {
        EXPECT_EQ(fs::file_size(testFile), 1000000u);
        for (const std::string& folder : folders) {
            int status = -1;
            // Python's sqlite3 counts the rows and lists the column names (field 1 of table_info),
            // so the result does not lean on the job's own database code.
            rowCounts.push_back(runProgram({"/usr/bin/python3", "-c",
                                            "import sqlite3,sys\n"
                                            "c=sqlite3.connect(sys.argv[1])\n"
                                            "print(c.execute('select count(*) from Shot').fetchone()[0],"
                                            "[r[1] for r in c.execute('pragma table_info(Shot)')])\n",
                                            folder + "/temp.db"},
                                           &status));
            EXPECT_EQ(fs::file_size(folder + "/temp.buff"), 30u * 1000000u);
        }
    };
    const CheckRun run = runCheck(job, sizes());
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(count(run.out.out, " begin checking "), 1);
    // Ten sub paths are launched and ten deleted for a root, one for each worker.
    EXPECT_EQ(count(run.out.out, " launch check sub path "), 10);
    EXPECT_EQ(count(run.out.out, " delete path "), 10);
    EXPECT_EQ(count(run.out.out, " finished checking "), 1);
    // Also proves that the hook ran. Without it the loop below would have nothing to compare and
    // would pass.
    ASSERT_EQ(rowCounts.size(), 10u);
    // 3100 is 31 times the 100 rows set in TestRows, and each of the ten databases must hold that
    // many, so no worker's inserts were lost.
    for (const std::string& c : rowCounts)
        EXPECT_EQ(c, "3100 ['ID', 'Easting', 'Northing']\n");
    EXPECT_EQ(entries(dir.path()), before);

    // The statvfs lines against stat -f.
    int status = -1;
    // In stat's file-system format, %s is the block size, %b the total blocks, %c the total file
    // nodes and %l the longest file name.
    const std::string figures = runProgram({"stat", "-f", "-c", "%s %b %c %l", root}, &status);
    std::istringstream f(figures);
    std::string bsize, blocks, files, namemax;
    f >> bsize >> blocks >> files >> namemax;
    // The newline in the search text closes the number, so 4096 would not match the start of
    // 40960.
    EXPECT_NE(run.out.out.find("stat.f_bsize = " + bsize + "\n"), std::string::npos) << figures;
    EXPECT_NE(run.out.out.find("stat.f_blocks = " + blocks + "\n"), std::string::npos);
    EXPECT_NE(run.out.out.find("stat.f_files = " + files + "\n"), std::string::npos);
    EXPECT_NE(run.out.out.find("stat.f_namemax = " + namemax + "\n"), std::string::npos);
}

TEST(CheckFileSystem, UsersFilesStayAndTheBudgetHolds)
{
    TempDir dir;
    const std::string root = dir.str();
    // Listed twice: checked twice.
    RootList roots(root, {root, root});
    // Occupies names the check would otherwise use, a worker folder and the test file in the root,
    // to see that it moves to other names.
    fs::create_directories(dir / "Datasets" / "check_disk_3_10");
    { std::ofstream user(dir / "Datasets" / "check_disk_3_10" / "mine.txt"); user << "keep me"; }
    { std::ofstream user(dir / "temp.buff"); user << "user bytes"; }
    const auto before = entries(dir.path());
    CheckFileSystem job(true);
    // 50 MB available on a 1 GB file system.
    job.m_statvfs = [](const std::string& path, struct statvfs& s) {
        const int r = ::statvfs(path.c_str(), &s);
        s.f_frsize = 4096;
        s.f_bavail = 50 * 1000 * 1000 / 4096;
        return r;
    };
    std::vector<uint64_t> written;
    std::vector<std::string> names;
    job.m_beforeRemoval = [&](const std::string&, const std::vector<std::string>& folders, const std::string& testFile) {
        // Sums what one pass has on disk at its fullest: the test file plus every regular file in
        // the worker folders.
        uint64_t bytes = fs::file_size(testFile);
        names.push_back(testFile);
        for (const std::string& folder : folders) {
            names.push_back(folder);
            for (const auto& e : fs::recursive_directory_iterator(folder))
                if (e.is_regular_file())
                    bytes += e.file_size();
        }
        written.push_back(bytes);
    };
    auto o = DataStore::instance(); // the default sizes, cut down by the budget
    const CheckRun run = runCheck(job, o);
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(count(run.out.out, " begin checking "), 2);
    // One total for each time the root is listed, so the hook ran once per pass.
    ASSERT_EQ(written.size(), 2u);
    // The limit is a tenth of the 50 MB reported as available, and it holds for each pass
    // separately.
    for (uint64_t bytes : written)
        EXPECT_LT(bytes, 5000000u);
    // With temp.buff and check_disk_3_10 taken by the user, the job's own get the suffix _2,
    // placed before the file extension.
    EXPECT_NE(std::find(names.begin(), names.end(), root + "/temp_2.buff"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), root + "/Datasets/check_disk_3_10_2"), names.end());
    EXPECT_EQ(entries(dir.path()), before);
    // The contents are read back because the snapshot compares paths only and would miss an
    // overwritten file.
    std::ifstream mine(dir / "Datasets" / "check_disk_3_10" / "mine.txt");
    std::string text;
    std::getline(mine, text);
    EXPECT_EQ(text, "keep me");
    std::ifstream user(dir / "temp.buff");
    std::getline(user, text);
    EXPECT_EQ(text, "user bytes");
}

// One worker out of ten is made to fail, to show that the others finish, the job reports the
// failure once and the clean-up still covers everything.
TEST(CheckFileSystem, AFailingWriteStopsItsWorker)
{
    TempDir dir;
    RootList roots(dir.str(), {dir.str()});
    const auto before = entries(dir.path());
    CheckFileSystem job(true);
    // A folder in the place of worker 4's append file: its first append fails.
    job.m_afterFolders = [](const std::vector<std::string>& folders) { fs::create_directories(folders[3] + "/temp.buff"); };
    const CheckRun run = runCheck(job, sizes());
    EXPECT_EQ(run.result, "Failed");
    ASSERT_EQ(run.comments.size(), 1u) << run.out.out;
    EXPECT_NE(run.comments[0].find("Worker 4"), std::string::npos) << run.comments[0];
    // Appends are numbered from 0, so 29 is the last of 30. Nine lines mean that the other nine
    // workers reached their end.
    EXPECT_EQ(count(run.out.out, " SS append 29 "), 9);
    // Even the folder planted in the place of the append file is gone, since it lies inside a
    // folder the job made.
    EXPECT_EQ(entries(dir.path()), before);
}

// Runs the check in the runner with the small sizes. The hooks cannot be used this way, so the
// test relies on the printed lines, the exit status and the files left behind.
TEST(CheckFileSystem, ThroughTheRunner)
{
    // The runner checks its own data root, the one this process started with.
    const fs::path root = QuandorAppData::singleton().m_quandorPath;
    RootList roots(root.string(), {root.string()});
    EventReader reader;
    auto o = sizes();
    // Names the job that the runner is to create and execute.
    o->value_put("ClassName", "CheckFileSystem");
    const RunnerResult run = runRunner(o, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(outcome(run).finished);
    EXPECT_EQ(outcome(run).result, "");
    EXPECT_EQ(count(run.out, " finished checking " + root.string()), 1);
    EXPECT_EQ(count(run.out, " delete path "), 10);
    // Looks for leftover names instead of comparing snapshots. The paths searched include the
    // root's own, so that root must not contain "check_disk" or ".buff" itself.
    for (const std::string& path : entries(root))
        EXPECT_TRUE(path.find("check_disk") == std::string::npos && path.find(".buff") == std::string::npos) << path;
}
