// What killed runs leave behind: run tokens tell a dead run's names from a live one's, and the
// cleanup removes a dead run's scratch folders and hidden temporary files, never a live run's.
// The runs are forked children that make their scratch folder and start a file replacement with
// the library's own calls, and say so on a pipe; the parent kills them there (kill -9) or lets
// them finish.

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A run in a forked child: it takes a scratch folder, puts a file in it, and starts replacing
// target, writing half of the new file; then it reports "reached <scratch>" on a pipe and waits
// for the parent to close the other pipe before it finishes the file and ends.
struct ChildRun {
    pid_t pid = -1;
    std::string scratch;
    int release = -1;

    ChildRun(const std::string& target, const std::string& text)
    {
        int report[2];
        int gate[2];
        if (pipe(report) != 0 || pipe(gate) != 0)
            return;
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            ::close(report[0]);
            ::close(gate[1]);
            const std::string folder = QuandorAppData::singleton().path_TempDisk();
            std::ofstream(folder + "/picks.bin") << "scratch";
            const bool replaced = QuandorFileSystem::singleton().file_replace(target, [&](const std::string& temporary) {
                std::ofstream out(temporary, std::ios::binary);
                out << text.substr(0, text.size() / 2);
                out.flush();
                const std::string line = "reached " + folder + "\n";
                (void)!::write(report[1], line.data(), line.size());
                char byte;
                while (::read(gate[0], &byte, 1) > 0) {
                }
                out << text.substr(text.size() / 2);
                return static_cast<bool>(out);
            });
            std::_Exit(replaced ? 0 : 3);
        }
        ::close(report[1]);
        ::close(gate[0]);
        release = gate[1];
        std::string line;
        char c;
        while (::read(report[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(report[0]);
        if (line.rfind("reached ", 0) == 0)
            scratch = line.substr(8);
    }

    void kill()
    {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ::close(release);
    }

    int finish()
    {
        ::close(release);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Hidden temporary names below the root, as paths relative to it.
std::vector<std::string> temporaries(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!QuandorFileSystem::temporary_token(e.path().filename().string()).empty())
            found.push_back(fs::relative(e.path(), root).string());
    return found;
}

std::vector<std::string> scratchFolders(const fs::path& root)
{
    std::vector<std::string> found;
    if (fs::exists(root / "ScratchDisk"))
        for (const auto& e : fs::directory_iterator(root / "ScratchDisk"))
            found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// A token names this run while its process runs with the start it carries; a process id that no
// process has, or one that runs with another start (a reused id), names a dead run. Names that
// are not this layer's temporary names give no token.
TEST(RunLeftovers, TokensTellADeadRunFromALiveOne)
{
    const std::string own = QuandorFileSystem::run_token();
    const std::string pid = std::to_string(getpid());
    ASSERT_EQ(own.rfind(pid + "_", 0), 0u) << own;
    const int64_t start = QuandorFileSystem::process_startTicks(getpid());
    ASSERT_GT(start, 0);
    EXPECT_EQ(own.substr(0, own.find('-')), pid + "_" + std::to_string(start));

    std::fflush(nullptr);
    const pid_t gone = fork();
    if (gone == 0)
        std::_Exit(0);
    waitpid(gone, nullptr, 0);

    const struct {
        std::string token;
        bool runs;
    } cases[] = {
        {own, true},
        {pid, true},                                          // no start: kept while the id runs
        {pid + "_" + std::to_string(start + 1) + "-ab", false}, // the id runs for a later process
        {std::to_string(gone) + "_" + std::to_string(start) + "-ab", false},
        {std::to_string(gone), false},
        {"x12", true}, // not a token: never taken for a dead run's
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuandorFileSystem::run_tokenRuns(c.token), c.runs) << c.token;

    const struct {
        std::string name;
        std::string token;
    } names[] = {
        {".ShotTable.tmp123_456-abc_7", "123_456-abc"},
        {".a.b.tmp12_3-f_0", "12_3-f"},
        {".Merges.tmp9_0", "9"},
        {"ShotTable.tmp123_456-abc_7", ""}, // not hidden
        {".ShotTable.tmp_7", ""},
        {".ShotTable.tmp12_3-f_x", ""},
        {".ShotTable.tmp12", ""},
        {".hidden", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(QuandorFileSystem::temporary_token(n.name), n.token) << n.name;
    EXPECT_EQ(QuandorFileSystem::temporary_token(
                  fs::path(QuandorFileSystem::file_temporaryName("/data/Merges/m/description")).filename().string()),
              own);

    EXPECT_EQ(RunLeftovers::scratchToken("temp_" + own + "_1000"), own);
    EXPECT_EQ(RunLeftovers::scratchToken("temp_1000"), "");
    EXPECT_EQ(RunLeftovers::scratchToken("other_1_1000"), "");
}

// Two runs killed inside a file replacement and one live run: the cleanup removes both dead runs'
// scratch folders and temporary files and leaves the live run's, which then finishes its file
// whole; once it has ended, its scratch goes too. A scratch folder without a run token (an older
// program's) is left alone. The target keeps its old bytes through both kills.
TEST(RunLeftovers, RemovesADeadRunsScratchAndTemporariesAndKeepsALiveRuns)
{
    // The children's data root; this process leaves the application data unmade for the tests
    // after it, whose children make it from their own settings.
    const char* home = std::getenv("QUANDOR_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root = home;
    const fs::path model = root / "Merges" / "line" / "DelayTime" / "model";
    fs::create_directories(model);
    const std::string target = (model / "Velocity_Station").string();
    writeText(target, "old velocities");
    fs::create_directories(root / "ScratchDisk" / "temp_1000");

    for (int k = 0; k < 2; ++k) {
        ChildRun killed(target, "new velocities " + std::to_string(k));
        ASSERT_FALSE(killed.scratch.empty());
        killed.kill();
        EXPECT_TRUE(fs::is_directory(killed.scratch));
    }
    EXPECT_EQ(readFile(target), "old velocities");
    EXPECT_EQ(temporaries(root).size(), 2u);
    EXPECT_EQ(scratchFolders(root).size(), 3u);

    ChildRun live(target, "the live run's velocities");
    ASSERT_FALSE(live.scratch.empty());
    RunLeftovers::Removed removed;
    const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
    EXPECT_EQ(removed.scratchFolders, 2);
    EXPECT_EQ(removed.temporaries, 2);
    EXPECT_EQ(removed.datasets, 0);
    EXPECT_EQ(out.reports, 0) << out.out;
    EXPECT_EQ(scratchFolders(root),
              (std::vector<std::string>{"temp_1000", fs::path(live.scratch).filename().string()}));
    const auto left = temporaries(root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(QuandorFileSystem::temporary_token(fs::path(left[0]).filename().string()).rfind(std::to_string(live.pid) + "_", 0),
              0u)
        << left[0];

    EXPECT_EQ(live.finish(), 0);
    EXPECT_EQ(readFile(target), "the live run's velocities");
    EXPECT_TRUE(temporaries(root).empty());
    capture([&] { removed = RunLeftovers::removeDead(root.string()); });
    EXPECT_EQ(removed.scratchFolders, 1);
    EXPECT_EQ(scratchFolders(root), std::vector<std::string>{"temp_1000"});
    EXPECT_EQ(readFile(target), "the live run's velocities");
}

// The staging folder of a dead import names the dataset it was making: the dataset goes with
// it, unless the merge it built came into place and names the dataset, a live import names the
// same folder, or the folder lies outside the root's dataset folders.
TEST(RunLeftovers, ADeadImportsDatasetGoesUnlessAMergeOrALiveImportHoldsIt)
{
    const char* home = std::getenv("QUANDOR_HOME");
    ASSERT_NE(home, nullptr);
    const int64_t start = QuandorFileSystem::process_startTicks(getpid());
    // This process's id with another start: a run that no longer runs.
    const std::string dead = std::to_string(getpid()) + "_" + std::to_string(start + 1) + "-ab";
    const std::string live = QuandorFileSystem::run_token();
    auto& files = QuandorFileSystem::singleton();

    enum Holder { Nothing, MergeInPlace, LiveImport, Outside };
    const struct {
        const char* label;
        Holder holder;
        bool removed;
    } cases[] = {{"no merge", Nothing, true},
                 {"merge in place", MergeInPlace, false},
                 {"a live import names it", LiveImport, false},
                 {"outside the dataset folders", Outside, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path root = fs::path(home) / ("root" + std::to_string(n++));
        const fs::path dataset = c.holder == Outside ? root / "Elsewhere" / "segy_import_m"
                                                     : root / "SeismicDatasets" / "segy_import_m";
        fs::create_directories(dataset / "TraceTable");
        writeText((dataset / "shot.bin").string(), "partial");
        auto stage = [&](const std::string& token) {
            const fs::path folder = root / (".Merges.tmp" + token + "_0");
            fs::create_directories(folder / "Merges" / "m");
            auto record = DataStore::instance();
            record->value_put("Path", dataset.string());
            record->value_put("Merge_Name", "m");
            capture([&] { files.dataStore_save((folder / RunLeftovers::ImportRecord).string(), record); });
            return folder;
        };
        const fs::path deadStage = stage(dead);
        fs::path liveStage;
        if (c.holder == LiveImport)
            liveStage = stage(live);
        if (c.holder == MergeInPlace) {
            const fs::path connections = root / "Merges" / "m" / "Seismic_DatasetConnections";
            fs::create_directories(connections);
            auto connection = DataStore::instance();
            connection->value_put("Path", dataset.string());
            capture([&] { files.dataStore_save((connections / "id_1000.connection").string(), connection); });
        }

        RunLeftovers::Removed removed;
        capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_FALSE(fs::exists(deadStage));
        EXPECT_EQ(removed.temporaries, 1);
        EXPECT_EQ(removed.datasets, c.removed ? 1 : 0);
        EXPECT_EQ(fs::exists(dataset), !c.removed);
        if (c.holder == LiveImport) {
            EXPECT_TRUE(fs::exists(liveStage / RunLeftovers::ImportRecord));
        }
    }
}
