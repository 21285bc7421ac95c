// What killed runs leave behind: run tokens tell a dead run's names from a live one's, on this
// machine or another, and the cleanup removes a dead run's scratch folders and hidden temporary
// files, never a live run's. The runs are forked children that make their scratch folder and
// start file replacements with the library's own calls, and say so on a pipe; the parent kills
// them there (kill -9) or lets them finish. Runs of other machines, boots and containers are
// names and records written as such runs write them, their locks held by this process.

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Base/RunRecord.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "FileContents.h"
#include "OtherUser.h"
#include "RunTokens.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A run in a forked child: it takes a scratch folder, puts a file in it, and starts replacing
// the targets (and, with inScratch, a file of its scratch folder), writing half of each new file;
// then it reports "reached <scratch>" on a pipe and waits for the parent to close the other pipe
// before it finishes the files and ends.
struct ChildRun {
    pid_t pid = -1;
    std::string scratch;
    int release = -1;

    ChildRun(const std::string& target, const std::string& text) : ChildRun(std::vector<std::string>{target}, text) {}

    ChildRun(const std::vector<std::string>& targets, const std::string& text, bool inScratch = false)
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
            std::vector<std::string> paths = targets;
            if (inScratch)
                paths.push_back(folder + "/picks.bin");
            const auto replaced = QuandorFileSystem::singleton().files_replace(paths, [&](size_t i, const std::string& temporary) {
                std::ofstream out(temporary, std::ios::binary);
                out << text.substr(0, text.size() / 2);
                out.flush();
                if (i + 1 == paths.size()) {
                    const std::string line = "reached " + folder + "\n";
                    (void)!::write(report[1], line.data(), line.size());
                    char byte;
                    while (::read(gate[0], &byte, 1) > 0) {
                    }
                }
                out << text.substr(text.size() / 2);
                return static_cast<bool>(out);
            });
            std::_Exit(std::count(replaced.begin(), replaced.end(), true) == static_cast<long>(paths.size()) ? 0 : 3);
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
    EXPECT_EQ(hiddenTemporaries(root).size(), 2u);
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
    const auto left = hiddenTemporaries(root);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(QuandorFileSystem::temporary_token(fs::path(left[0]).filename().string()).rfind(std::to_string(live.pid) + "_", 0),
              0u)
        << left[0];

    EXPECT_EQ(live.finish(), 0);
    EXPECT_EQ(readFile(target), "the live run's velocities");
    EXPECT_TRUE(hiddenTemporaries(root).empty());
    capture([&] { removed = RunLeftovers::removeDead(root.string()); });
    EXPECT_EQ(removed.scratchFolders, 1);
    EXPECT_EQ(scratchFolders(root), std::vector<std::string>{"temp_1000"});
    EXPECT_EQ(readFile(target), "the live run's velocities");
}

namespace {

using Elsewhere = QuandorFileSystem::RunElsewhere;

// The first hex digits of a file's first line, dashes left out: read here as the test's own
// reference for the token's parts.
std::string firstHex(const std::string& path, size_t digits)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::string hex;
    for (char c : line)
        if (c != '-' && hex.size() < digits)
            hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

std::vector<std::string> dashParts(const std::string& token)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t dash = token.find('-'); dash != std::string::npos; dash = token.find('-', from)) {
        parts.push_back(token.substr(from, dash - from));
        from = dash + 1;
    }
    parts.push_back(token.substr(from));
    return parts;
}

// A run record written as the run of token writes it, one folder a line; while the object lives
// and held is set, an open-file-description lock on it, as a live run holds one (the clean-up
// opens the record anew, so it meets the lock as it meets another process's).
struct RecordAs {
    int fd = -1;
    RecordAs(const fs::path& root, const std::string& token, const std::vector<std::string>& folders, bool held)
    {
        fs::create_directories(root / QuandorFileSystem::RunRecordsFolder);
        const std::string path = RunRecord::path(root.string(), token);
        std::string text;
        for (const auto& f : folders)
            text += f + "\n";
        writeText(path, text);
        if (!held)
            return;
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0) << path;
    }
    ~RecordAs()
    {
        if (fd >= 0)
            ::close(fd);
    }
    RecordAs(const RecordAs&) = delete;
    RecordAs& operator=(const RecordAs&) = delete;
};

// Every entry below the root, relative to it ("/" after a folder), the records folder left out.
std::set<std::string> treeOf(const fs::path& root)
{
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        if (name == QuandorFileSystem::RunRecordsFolder) {
            it.disable_recursion_pending();
            continue;
        }
        names.insert(name + (it->is_directory() && !it->is_symlink() ? "/" : ""));
    }
    return names;
}

} // namespace

// The token names the machine, the boot and the process-id space as the system gives them, in a
// form the temporary and scratch names still read, short enough for the longest hidden name.
TEST(RunLeftovers, TheTokenNamesTheMachineTheBootAndTheProcessIdSpace)
{
    const std::string own = QuandorFileSystem::run_token();
    const auto parts = dashParts(own);
    ASSERT_EQ(parts.size(), 5u) << own;
    const int64_t start = QuandorFileSystem::process_startTicks(getpid());
    EXPECT_EQ(parts[0], std::to_string(getpid()) + "_" + std::to_string(start));
    EXPECT_FALSE(parts[1].empty());
    if (fs::exists("/etc/machine-id")) {
        EXPECT_EQ(parts[2], firstHex("/etc/machine-id", 12));
    }
    EXPECT_EQ(parts[3], firstHex("/proc/sys/kernel/random/boot_id", 12));
    struct stat space {};
    ASSERT_EQ(::stat("/proc/self/ns/pid", &space), 0);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(space.st_ino));
    EXPECT_EQ(parts[4], hex);
    EXPECT_EQ(own.find_first_not_of("0123456789abcdef_-"), std::string::npos) << own;
    EXPECT_LE(own.size(), 80u);

    // The longest hidden name a save makes stays within a file name's 255 bytes and gives the
    // token back; so does a scratch folder's name.
    const std::string longest(250, 'n');
    const std::string hidden = fs::path(QuandorFileSystem::file_temporaryName("/data/" + longest)).filename().string();
    EXPECT_LT(hidden.size(), 255u - 40u) << hidden;
    EXPECT_EQ(QuandorFileSystem::temporary_token(hidden), own);
    EXPECT_EQ(RunLeftovers::scratchToken("temp_" + own + "_1000"), own);

    // A token of elsewhere differs in the part it names only, and reads back the same way.
    const struct {
        Elsewhere where;
        std::vector<size_t> changed;
    } places[] = {{Elsewhere::OtherMachine, {2, 3}}, {Elsewhere::OtherPidSpace, {4}}, {Elsewhere::EarlierBoot, {3}}};
    for (const auto& p : places) {
        const auto other = dashParts(QuandorFileSystem::run_tokenElsewhere(p.where));
        ASSERT_EQ(other.size(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            const bool changed = std::find(p.changed.begin(), p.changed.end(), k) != p.changed.end();
            EXPECT_EQ(other[k] != parts[k], changed) << k;
        }
        const std::string token = QuandorFileSystem::run_tokenElsewhere(p.where);
        EXPECT_EQ(QuandorFileSystem::temporary_token(".a.tmp" + token + "_3"), token);
    }
}

// The one rule across machines, boots and containers: a run of this machine before its boot and
// a dead process here are dead whatever the id does now; a run of another machine or container is
// taken as running unless its record shows it dead (there, and its lock free); a held lock keeps
// even a run that looks like one of an earlier boot (a copy of this machine).
TEST(RunLeftovers, TheRuleJudgesRunsOfOtherMachinesBootsAndContainers)
{
    TempDir dir;
    const fs::path root = dir / "root";
    const fs::path deep = root / "Merges" / "m" / "DelayTime";
    fs::create_directories(deep);
    fs::create_directories(root / QuandorFileSystem::RunRecordsFolder);

    enum Record { None, Free, Held };
    const std::string machine = QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherMachine);
    const std::string container = QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherPidSpace);
    const std::string boot = QuandorFileSystem::run_tokenElsewhere(Elsewhere::EarlierBoot);
    const struct {
        const char* label;
        std::string token;
        Record record;
        bool runs;      // asked from inside the root
        bool runsAbove; // asked from a folder above it, where no record is found
    } cases[] = {
        {"this run", QuandorFileSystem::run_token(), None, true, true},
        {"a dead process here", deadRunToken(), None, false, false},
        {"a dead process here, its record held", deadRunToken(), Held, false, false},
        {"another machine", machine, None, true, true},
        {"another machine, record free", machine, Free, false, true},
        {"another machine, record held", machine, Held, true, true},
        {"another container", container, None, true, true},
        {"another container, record free", container, Free, false, true},
        {"another container, record held", container, Held, true, true},
        {"an earlier boot", boot, None, false, false},
        {"an earlier boot, record free", boot, Free, false, false},
        {"an earlier boot, record held", boot, Held, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<RecordAs> record;
        if (c.record != None)
            record = std::make_unique<RecordAs>(root, c.token, std::vector<std::string>{"Merges/m"}, c.record == Held);
        EXPECT_EQ(QuandorFileSystem::run_tokenRuns(c.token, deep.string()), c.runs);
        EXPECT_EQ(QuandorFileSystem::run_tokenRuns(c.token, root.string()), c.runs);
        EXPECT_EQ(QuandorFileSystem::run_tokenRuns(c.token, dir.str()), c.runsAbove);
        EXPECT_EQ(QuandorFileSystem::run_tokenRuns(c.token), c.runsAbove);
        record.reset();
        fs::remove(RunRecord::path(root.string(), c.token));
    }
    // The earlier forms keep their meaning.
    const int64_t start = QuandorFileSystem::process_startTicks(getpid());
    EXPECT_TRUE(QuandorFileSystem::run_tokenRuns(std::to_string(getpid()) + "_" + std::to_string(start) + "-ab", root.string()));
    EXPECT_FALSE(QuandorFileSystem::run_tokenRuns(std::to_string(getpid()) + "_" + std::to_string(start + 1) + "-ab",
                                                  root.string()));
}

// Names as runs of another machine, another container, this machine before its boot and a dead
// process here write them (a scratch folder and a hidden temporary in a merge each), on a root
// that keeps records and on one that does not yet: kept, kept, removed, removed; a run of
// another machine or container whose record is there with its lock free is shown dead, and goes.
// A live run's record stays; a dead run's goes with what it left.
TEST(RunLeftovers, TheCleanupKeepsWhatRunsElsewhereMadeUnlessTheyAreShownDead)
{
    enum Record { None, Free, Held };
    const struct {
        const char* label;
        std::string token;
        Record record;
        bool kept;
    } runs[] = {
        {"another machine", QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherMachine), Held, true},
        {"another container", QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherPidSpace), Held, true},
        {"an earlier boot", QuandorFileSystem::run_tokenElsewhere(Elsewhere::EarlierBoot), Free, false},
        {"a dead process here", deadRunToken(), Free, false},
    };
    // A second run of another machine and of another container (their space part lengthened).
    const std::string shownDead[] = {QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherMachine) + "1",
                                     QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherPidSpace) + "1"};

    for (const bool keepsRecords : {true, false}) {
        SCOPED_TRACE(keepsRecords ? "a root that keeps records" : "a root without records yet");
        TempDir dir;
        const fs::path root = dir / "root";
        const fs::path merge = root / "Merges" / "m";
        fs::create_directories(merge);
        fs::create_directories(root / "ScratchDisk");
        writeText((merge / "Description.file").string(), "the merge");
        std::vector<std::unique_ptr<RecordAs>> records;
        std::set<std::string> expected = treeOf(root);
        const auto leave = [&](const std::string& token, Record record, bool kept) {
            const std::string scratch = "ScratchDisk/temp_" + token + "_1000";
            const std::string hidden = "Merges/m/.Description.file.tmp" + token + "_4";
            fs::create_directories(root / scratch);
            writeText((root / scratch / "picks.bin").string(), "scratch");
            writeText((root / hidden).string(), "half");
            if (keepsRecords && record != None)
                records.push_back(std::make_unique<RecordAs>(root, token, std::vector<std::string>{"Merges/m", "ScratchDisk"},
                                                             record == Held));
            if (kept)
                expected.insert({scratch + "/", scratch + "/picks.bin", hidden});
        };
        for (const auto& r : runs)
            leave(r.token, r.record, r.kept);
        // Other machines' and containers' runs whose records are free: dead, where a record can
        // show it; without records they are taken as running.
        for (const auto& token : shownDead)
            leave(token, Free, !keepsRecords);

        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(treeOf(root), expected);
        const int64_t gone = keepsRecords ? 4 : 2;
        EXPECT_EQ(removed.scratchFolders, gone);
        EXPECT_EQ(removed.temporaries, gone);
        EXPECT_EQ(readFile((merge / "Description.file").string()), "the merge");
        if (keepsRecords) {
            for (const auto& r : runs)
                EXPECT_EQ(fs::exists(RunRecord::path(root.string(), r.token)), r.kept) << r.label;
            for (const auto& token : shownDead)
                EXPECT_FALSE(fs::exists(RunRecord::path(root.string(), token)));
        }
        EXPECT_TRUE(fs::is_directory(root / QuandorFileSystem::RunRecordsFolder));
        records.clear();
    }
}

// A run killed while it replaced files in a dataset folder, a model folder and a merge folder
// (in the merges folder kept on another disk, a link in its place) and in its scratch folder: the
// next clean-up finds every one of its temporaries through the folders the run noted, and its
// scratch folder, while the old files stay whole. It reads only what runs noted: a dead run's
// temporary in a folder that no record names (as an earlier version left it) waits for a walk
// of the whole root, which a root without records gets.
TEST(RunLeftovers, AKilledRunsTemporariesAreFoundWhereverItMadeThem)
{
    const char* home = std::getenv("QUANDOR_HOME");
    ASSERT_NE(home, nullptr);
    const fs::path root = home;
    TempDir elsewhere;
    // What merges the process root holds already wait beside it until the end.
    const fs::path aside = root / "Merges.aside";
    const bool hadMerges = fs::exists(root / "Merges");
    if (hadMerges)
        fs::rename(root / "Merges", aside);
    fs::create_directories(elsewhere / "Merges" / "noted" / "DelayTime" / "model");
    fs::create_directory_symlink(elsewhere / "Merges", root / "Merges");
    const fs::path dataset = root / "SeismicDatasets" / "segy_import_noted";
    const fs::path other = root / "SeismicDatasets" / "segy_import_other";
    fs::create_directories(dataset / "TraceTable");
    fs::create_directories(other);
    const std::vector<std::string> targets = {(dataset / "TraceTable" / "info").string(),
                                              (root / "Merges" / "noted" / "DelayTime" / "model" / "Velocity_Station").string(),
                                              (root / "Merges" / "noted" / "Description.file").string()};
    for (const auto& t : targets)
        writeText(t, "old");
    // The root keeps records from its first clean-up on.
    capture([&] { RunLeftovers::removeDead(root.string()); });
    ASSERT_TRUE(fs::is_directory(root / QuandorFileSystem::RunRecordsFolder));
    const std::string unrecorded = (other / (".information.tmp" + deadRunToken() + "_2")).string();
    writeText(unrecorded, "left by an earlier version");

    ChildRun killed(targets, "new contents", true);
    ASSERT_FALSE(killed.scratch.empty());
    const std::string killedToken = RunLeftovers::scratchToken(fs::path(killed.scratch).filename().string());
    killed.kill();
    std::map<std::string, int> left; // folder → temporaries of the killed run
    const fs::path merge = elsewhere / "Merges" / "noted";
    for (const auto& folder : {dataset / "TraceTable", merge / "DelayTime" / "model", merge, fs::path(killed.scratch)})
        for (const auto& e : fs::directory_iterator(folder))
            if (QuandorFileSystem::temporary_token(e.path().filename().string()) == killedToken)
                ++left[folder.string()];
    ASSERT_EQ(left.size(), 4u);
    ASSERT_TRUE(fs::exists(RunRecord::path(root.string(), killedToken)));

    RunLeftovers::Removed removed;
    const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
    EXPECT_EQ(out.reports, 0) << out.out;
    EXPECT_EQ(removed.scratchFolders, 1);
    EXPECT_EQ(removed.temporaries, 3); // the scratch folder's went with it
    EXPECT_FALSE(fs::exists(killed.scratch));
    for (const auto& t : targets)
        EXPECT_EQ(readFile(t), "old") << t;
    for (const auto& folder : {dataset / "TraceTable", merge / "DelayTime" / "model", merge})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_TRUE(QuandorFileSystem::temporary_token(e.path().filename().string()).empty()) << e.path();
    EXPECT_FALSE(fs::exists(RunRecord::path(root.string(), killedToken)));
    EXPECT_TRUE(fs::exists(unrecorded));

    // Without records the root is walked whole once: the earlier version's temporary goes too.
    fs::remove_all(root / QuandorFileSystem::RunRecordsFolder);
    capture([&] { removed = RunLeftovers::removeDead(root.string()); });
    EXPECT_EQ(removed.temporaries, 1);
    EXPECT_FALSE(fs::exists(unrecorded));
    EXPECT_TRUE(fs::is_directory(root / QuandorFileSystem::RunRecordsFolder));
    fs::remove(root / "Merges");
    if (hadMerges)
        fs::rename(aside, root / "Merges");
}

// The staging folder of a dead import names the dataset it was making: the dataset goes with
// it, unless the merge it built came into place and names the dataset, a live import names the
// same folder, or the folder lies outside the root's dataset folders. Both where earlier versions
// staged (beside the merges, a root walked whole) and where imports stage now (inside the merges
// folder, found through the dead run's record: here a run of another container whose record's
// lock is free).
TEST(RunLeftovers, ADeadImportsDatasetGoesUnlessAMergeOrALiveImportHoldsIt)
{
    const char* home = std::getenv("QUANDOR_HOME");
    ASSERT_NE(home, nullptr);
    const int64_t start = QuandorFileSystem::process_startTicks(getpid());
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
    for (const bool recorded : {false, true}) {
        // This process's id with another start (a run that no longer runs), or another
        // container's run shown dead by its record.
        const std::string dead = recorded ? QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherPidSpace)
                                          : std::to_string(getpid()) + "_" + std::to_string(start + 1) + "-ab";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (recorded ? ", staged in the merges folder" : ", staged beside it"));
            const fs::path root = fs::path(home) / ("root" + std::to_string(n++));
            const fs::path dataset = c.holder == Outside ? root / "Elsewhere" / "segy_import_m"
                                                         : root / "SeismicDatasets" / "segy_import_m";
            fs::create_directories(dataset / "TraceTable");
            writeText((dataset / "shot.bin").string(), "partial");
            std::unique_ptr<RecordAs> record;
            if (recorded)
                record = std::make_unique<RecordAs>(root, dead, std::vector<std::string>{"Merges"}, false);
            auto stage = [&](const std::string& token) {
                const fs::path folder = recorded ? root / "Merges" / (".m.tmp" + token + "_0") : root / (".Merges.tmp" + token + "_0");
                fs::create_directories(folder / "Merges" / "m");
                auto store = DataStore::instance();
                store->value_put("Path", dataset.string());
                store->value_put("Merge_Name", "m");
                capture([&] { files.dataStore_save((folder / RunLeftovers::ImportRecord).string(), store); });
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
            if (recorded) {
                EXPECT_FALSE(fs::exists(RunRecord::path(root.string(), dead)));
            }
        }
    }
}


namespace {

// The bytes of an import's staging record naming the dataset folder and the merge.
std::string importRecordBytes(const fs::path& dataset, const std::string& merge)
{
    auto store = DataStore::instance();
    store->value_put("Path", dataset.string());
    store->value_put("Merge_Name", merge);
    const auto buffer = QuandorFileSystem::dataStore_record(store);
    return std::string(reinterpret_cast<const char*>(buffer->m_array), buffer->length());
}

// Bytes added to a file (made when missing), as a plain write of the user who runs it.
bool appendTo(const std::string& path, const std::string& bytes, int flags = O_CREAT | O_APPEND)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        return false;
    const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && whole;
}

// A root another user may enter and read but write nowhere in, its records folder made as a
// launch makes it (or left by an earlier version: open to all, no sticky bit).
fs::path sharedRoot(const TempDir& dir, bool earlierRecordsFolder = false)
{
    const fs::path root = dir / "root";
    fs::create_directories(root / "Merges");
    fs::create_directories(root / "SeismicDatasets");
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
        | fs::perms::others_exec;
    fs::permissions(dir.path(), open);
    fs::permissions(root, open);
    if (earlierRecordsFolder) {
        fs::create_directories(root / QuandorFileSystem::RunRecordsFolder);
        fs::permissions(root / QuandorFileSystem::RunRecordsFolder, fs::perms::all);
    } else {
        capture([&] { RunLeftovers::removeDead(root.string()); });
    }
    return root;
}

int linesWith(const std::string& text, const std::string& part)
{
    int n = 0;
    size_t from = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        if (text.substr(from, end - from).find(part) != std::string::npos)
            ++n;
        from = end + 1;
    }
    return n;
}

} // namespace

// The records folder a launch makes keeps each user's records from every other user (the sticky
// bit), and a run's record is written by its owner only; another user still reads it to ask its
// lock: held while the run lives, free once it has ended. That user can neither write it nor
// remove it.
TEST(RunLeftovers, ARecordIsItsOwnersAndAnotherUserStillAsksItsLock)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    TempDir dir;
    const fs::path root = sharedRoot(dir);
    struct stat folder {};
    ASSERT_EQ(::lstat((root / QuandorFileSystem::RunRecordsFolder).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 01777u);

    // A run that notes a folder of the root, as every save does, and waits.
    int report[2];
    int gate[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(gate), 0);
    std::fflush(nullptr);
    const pid_t run = fork();
    if (run == 0) {
        ::close(report[0]);
        ::close(gate[1]);
        QuandorFileSystem::run_noteFolder((root / "Merges").string());
        const std::string line = QuandorFileSystem::run_token() + "\n";
        (void)!::write(report[1], line.data(), line.size());
        char byte;
        while (::read(gate[0], &byte, 1) > 0) {
        }
        std::_Exit(0);
    }
    ::close(report[1]);
    ::close(gate[0]);
    std::string token;
    char c;
    while (::read(report[0], &c, 1) == 1 && c != '\n')
        token += c;
    ::close(report[0]);
    ASSERT_FALSE(token.empty());
    const std::string record = RunRecord::path(root.string(), token);
    struct stat st {};
    ASSERT_EQ(::lstat(record.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(record), "Merges\n");

    // What the other user meets, one bit a finding.
    const auto look = [&](RunRecord::Lock expected) {
        return asOtherUser(root, [&] {
            const std::string name = RunRecord::path(".", token);
            int bits = 0;
            if (RunRecord::probe(".", token) != expected)
                bits |= 1;
            if (::open(name.c_str(), O_WRONLY | O_APPEND) >= 0 || errno != EACCES)
                bits |= 2;
            if (::unlink(name.c_str()) == 0 || errno != EPERM)
                bits |= 4;
            return bits;
        });
    };
    EXPECT_EQ(look(RunRecord::Lock::Held), 0);
    ::close(gate[1]);
    waitpid(run, nullptr, 0);
    EXPECT_EQ(look(RunRecord::Lock::Free), 0);
    EXPECT_EQ(readFile(record), "Merges\n");
}

// Another user, who may write nowhere in the root but its records folder, writes there a record
// of a run of another machine whose lock is free, listing the records folder, and in it a
// staging folder whose import record names a finished dataset of this user's; or adds that line
// to a record of a dead run of this user's that an earlier version left open to all. The next
// launch leaves the dataset whole and the other user's names where they are.
TEST(RunLeftovers, WhatAnotherUserWritesInTheRecordsFolderRemovesNoDataset)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    for (const bool theirRecord : {true, false}) {
        SCOPED_TRACE(theirRecord ? "a record of theirs" : "a record of ours that an earlier version left open to all");
        TempDir dir;
        const fs::path root = sharedRoot(dir);
        const fs::path dataset = root / "SeismicDatasets" / "segy_import_done";
        fs::create_directories(dataset / "TraceTable");
        writeText((dataset / "TraceTable" / "info").string(), "the finished dataset");
        writeText((dataset / "shot.bin").string(), "traces");
        const auto before = folderTree(dataset.string());
        const std::string token =
            theirRecord ? QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherMachine) : deadRunToken();
        if (!theirRecord) {
            RecordAs old(root, token, {"Merges"}, false);
            fs::permissions(RunRecord::path(root.string(), token), fs::perms(0666));
        }
        const std::string bytes = importRecordBytes(dataset, "gone");
        const std::string stage = std::string(QuandorFileSystem::RunRecordsFolder) + "/.done.tmp" + token + "_0";
        const int wrote = asOtherUser(root, [&] {
            if (!appendTo(RunRecord::path(".", token), std::string(QuandorFileSystem::RunRecordsFolder) + "\n"))
                return 1;
            if (::mkdir(stage.c_str(), 0755) != 0)
                return 2;
            return appendTo(stage + "/" + RunLeftovers::ImportRecord, bytes) ? 0 : 3;
        });
        ASSERT_EQ(wrote, 0);

        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(removed.datasets, 0);
        EXPECT_EQ(removed.temporaries, 0);
        EXPECT_EQ(folderTree(dataset.string()), before);
        EXPECT_TRUE(readFile((root / stage / RunLeftovers::ImportRecord).string()) == bytes) << "their import record changed";
        if (theirRecord) {
            EXPECT_TRUE(fs::exists(RunRecord::path(root.string(), token)));
        }
    }
}

// A live import of this user's, run on another machine, stages its merge in the merges folder
// and holds its record's lock. Another user unlinks that record and puts a free file of the same
// name in its place: the records folder a launch makes does not let them, and where an earlier
// version's folder does, a file of theirs (or a fifo, which must not stall the launch) shows
// nothing about this user's run. The next launch leaves the staging folder and its dataset
// whole, and gives the earlier folder the sticky bit.
TEST(RunLeftovers, AnotherUserCannotMakeALiveImportLookDead)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* label;
        bool earlier;
        bool fifo;
    } cases[] = {{"the records folder a launch makes", false, false},
                 {"a records folder an earlier version made", true, false},
                 {"a records folder an earlier version made, a fifo put in", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const bool earlier = c.earlier;
        TempDir dir;
        const fs::path root = sharedRoot(dir, earlier);
        const std::string token = QuandorFileSystem::run_tokenElsewhere(Elsewhere::OtherMachine);
        RecordAs live(root, token, {"Merges"}, true);
        const fs::path dataset = root / "SeismicDatasets" / "segy_import_m";
        fs::create_directories(dataset / "TraceTable");
        writeText((dataset / "shot.bin").string(), "traces so far");
        const fs::path stage = root / "Merges" / (".m.tmp" + token + "_0");
        fs::create_directories(stage / "Merges" / "m");
        writeText((stage / RunLeftovers::ImportRecord).string(), importRecordBytes(dataset, "m"));
        const std::string bytes = readFile((stage / RunLeftovers::ImportRecord).string());
        const auto before = treeOf(root);
        const auto datasetBefore = folderTree(dataset.string());

        const int swapped = asOtherUser(root, [&] {
            const std::string name = RunRecord::path(".", token);
            if (::unlink(name.c_str()) != 0)
                return errno == EPERM ? 10 : 1;
            if (c.fifo)
                return ::mkfifo(name.c_str(), 0666) == 0 ? 0 : 2;
            return appendTo(name, "Merges\n", O_CREAT | O_EXCL) ? 0 : 2;
        });
        EXPECT_EQ(swapped, earlier ? 0 : 10) << "0: swapped, 10: refused";

        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(removed.datasets, 0);
        EXPECT_EQ(removed.temporaries, 0);
        EXPECT_EQ(treeOf(root), before);
        EXPECT_EQ(folderTree(dataset.string()), datasetBefore);
        EXPECT_TRUE(readFile((stage / RunLeftovers::ImportRecord).string()) == bytes) << "the live import's record changed";
        struct stat folder {};
        ASSERT_EQ(::lstat((root / QuandorFileSystem::RunRecordsFolder).c_str(), &folder), 0);
        EXPECT_TRUE(folder.st_mode & S_ISVTX);
    }
}

// A dead run's record of this user's lists a folder through a link out of the root, where three
// temporaries of dead runs lie: a link that another user made (in the records folder, or in a
// folder of the root open to all) leads the clean-up nowhere, and so does one this user made
// inside the merges folder (only a layout folder's own place may lead to another disk).
TEST(RunLeftovers, ARecordNamingALinkOutOfTheRootRemovesNothingThere)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* label;
        std::string link;
        bool theirs;
        int removedThere;
    } cases[] = {
        {"their link in the records folder", std::string(QuandorFileSystem::RunRecordsFolder) + "/out", true, 0},
        {"their link in a folder open to all", "Exchange/out", true, 0},
        {"our own link in the merges folder", "Merges/out", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path root = sharedRoot(dir);
        fs::create_directories(root / "Exchange");
        fs::permissions(root / "Exchange", fs::perms::all);
        const fs::path outside = dir / "outside";
        fs::create_directories(outside);
        writeText((outside / "keep.txt").string(), "not the root's");
        const std::string dead = deadRunToken();
        for (int k = 0; k < 3; ++k)
            writeText((outside / (".file" + std::to_string(k) + ".tmp" + dead + "_" + std::to_string(k))).string(), "half");
        const auto before = folderTree(outside.string());
        if (c.theirs) {
            ASSERT_EQ(asOtherUser(root, [&] { return ::symlink(outside.c_str(), c.link.c_str()) == 0 ? 0 : 1; }), 0);
        } else {
            fs::create_symlink(outside, root / c.link);
        }
        RecordAs record(root, dead, {c.link}, false);

        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(removed.temporaries, c.removedThere);
        if (c.removedThere == 0) {
            EXPECT_EQ(folderTree(outside.string()), before);
        } else {
            EXPECT_EQ(folderTree(outside.string()), (std::map<std::string, std::string>{{"keep.txt", "not the root's"}}));
        }
    }
}

// This user's own dead run record lists a folder through a link of this user's out of the root
// (at the root's top, or inside the merges folder), where three temporaries of dead runs lie,
// and a dataset folder of the root with three of its own: the clean-up removes the root's three
// and nothing out of the root. Only where the merges folder's own place is the link (the root's
// layout keeping its merges on another disk) is what the record lists there the root's, and goes.
TEST(RunLeftovers, AnOwnRecordThroughALinkOutOfTheRootRemovesOnlyTheRootsLeftovers)
{
    const struct {
        const char* label;
        std::string link;
        bool followed;
    } cases[] = {
        {"a link at the root's top", "out", false},
        {"a link inside the merges folder", "Merges/out", false},
        {"the merges folder kept elsewhere", "Merges", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path root = sharedRoot(dir);
        const fs::path outside = dir / "outside";
        const fs::path dataset = root / "SeismicDatasets" / "d";
        const std::string dead = deadRunToken();
        for (const fs::path& folder : {outside, dataset}) {
            fs::create_directories(folder);
            writeText((folder / "keep.txt").string(), "whole");
            for (int k = 0; k < 3; ++k)
                writeText((folder / (".file" + std::to_string(k) + ".tmp" + dead + "_" + std::to_string(k))).string(),
                          "half");
        }
        const auto before = folderTree(outside.string());
        if (c.link == "Merges")
            fs::remove(root / "Merges");
        fs::create_directory_symlink(outside, root / c.link);
        RecordAs record(root, dead, {c.link, "SeismicDatasets/d"}, false);

        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(removed.temporaries, c.followed ? 6 : 3);
        const std::map<std::string, std::string> kept{{"keep.txt", "whole"}};
        EXPECT_EQ(folderTree(dataset.string()), kept);
        EXPECT_EQ(folderTree(outside.string()), c.followed ? kept : before);
    }
}

// The one removal of the clean-up, on what it may meet: a file, a tree, a link (taken as a link,
// in a tree too), a name reached through a link (refused, as a folder swapped for a link since
// it was resolved would be), a name that is not there. What outside the root the links lead to
// stays whole every time.
TEST(RunLeftovers, TheRemovalTakesWhatItNamesAndNothingALinkLeadsTo)
{
    using Tree = std::map<std::string, std::string>;
    const struct {
        const char* label;
        std::string path; // relative to the root
        bool gone;
        Tree left; // the root's tree after it
    } cases[] = {
        {"a plain file", "file.txt", true, {{"link", ""}, {"tree/", ""}, {"tree/x", "x"}, {"tree/sub/", ""},
                                             {"tree/sub/deeper/", ""}, {"tree/sub/deeper/z", "z"}, {"tree/out", ""}}},
        {"a tree holding a link out", "tree", true, {{"file.txt", "f"}, {"link", ""}}},
        {"a link out", "link", true, {{"file.txt", "f"}, {"tree/", ""}, {"tree/x", "x"}, {"tree/sub/", ""},
                                      {"tree/sub/deeper/", ""}, {"tree/sub/deeper/z", "z"}, {"tree/out", ""}}},
        {"a name reached through a link", "link/a.txt", false,
         {{"file.txt", "f"}, {"link", ""}, {"tree/", ""}, {"tree/x", "x"}, {"tree/sub/", ""}, {"tree/sub/deeper/", ""},
          {"tree/sub/deeper/z", "z"}, {"tree/out", ""}}},
        {"a name that is not there", "tree/none", false,
         {{"file.txt", "f"}, {"link", ""}, {"tree/", ""}, {"tree/x", "x"}, {"tree/sub/", ""}, {"tree/sub/deeper/", ""},
          {"tree/sub/deeper/z", "z"}, {"tree/out", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path base = fs::canonical(dir.path());
        const fs::path root = base / "root";
        const fs::path outside = base / "outside";
        fs::create_directories(outside / "inner");
        writeText((outside / "a.txt").string(), "outside");
        writeText((outside / "inner" / "b.txt").string(), "outside too");
        fs::create_directories(root / "tree" / "sub" / "deeper");
        writeText((root / "file.txt").string(), "f");
        writeText((root / "tree" / "x").string(), "x");
        writeText((root / "tree" / "sub" / "deeper" / "z").string(), "z");
        fs::create_directory_symlink(outside, root / "tree" / "out");
        fs::create_directory_symlink(outside, root / "link");
        const Tree outsideBefore = folderTree(outside.string());

        EXPECT_EQ(RunLeftovers::removeOurs((root / c.path).string()), c.gone);
        // Links are listed with no bytes: their target is the outside folder, checked whole below.
        Tree left;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().lexically_relative(root).string();
            if (it->is_symlink())
                left[name] = "";
            else if (it->is_directory())
                left[name + "/"] = "";
            else
                left[name] = readFile(it->path().string());
        }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(folderTree(outside.string()), outsideBefore);
    }
}

namespace {

// What the other user puts in place of an entry of this user's, once they have renamed it aside.
enum class Put { TheirFolder, TheirLink };

// The step, run as the other user in the root, that renames entry to aside and puts in its place
// a folder of theirs holding a file, or a link to target.
std::function<int()> swapStep(const std::string& entry, const std::string& aside, Put put, const fs::path& target)
{
    return [=] {
        if (::rename(entry.c_str(), aside.c_str()) != 0)
            return 1;
        if (put == Put::TheirLink)
            return ::symlink(target.c_str(), entry.c_str()) == 0 ? 0 : 2;
        if (::mkdir(entry.c_str(), 0755) != 0)
            return 3;
        return appendTo(entry + "/theirs.txt", "theirs") ? 0 : 4;
    };
}

// What that step leaves at the entry, written out independently of the walk that reads it back.
std::map<std::string, std::string> putThere(Put put, const fs::path& target)
{
    if (put == Put::TheirLink)
        return {{".", "-> " + target.string()}};
    return {{"./", ""}, {"theirs.txt", "theirs"}};
}

// What lies at path: the entry itself (a link as its target) and, below a folder, every path
// with its bytes.
std::map<std::string, std::string> entryTree(const fs::path& path)
{
    std::map<std::string, std::string> tree;
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::symlink) {
        tree["."] = "-> " + fs::read_symlink(path, ec).string();
    } else if (status.type() == fs::file_type::directory) {
        tree["./"] = "";
        tree.merge(folderTree(path.string()));
    } else if (fs::exists(status)) {
        tree["."] = readFile(path.string());
    }
    return tree;
}

// While it lives, the clean-up's removal runs step once, as the other user in the root, the
// first time it has checked the owner of what it is about to remove or enter at path.
struct SwapWhenChecked {
    bool reached = false;
    int result = -1;

    SwapWhenChecked(const fs::path& root, const fs::path& path, std::function<int()> step)
    {
        RunLeftovers::s_removalHook = [this, root, whole = path.string(), step](const std::string& at) {
            if (at == whole && !reached) {
                reached = true;
                result = asOtherUser(root, step);
            }
        };
    }
    ~SwapWhenChecked() { RunLeftovers::s_removalHook = nullptr; }
    SwapWhenChecked(const SwapWhenChecked&) = delete;
    SwapWhenChecked& operator=(const SwapWhenChecked&) = delete;
};

// A shared root whose merges and scratch folders are open to every user without the sticky bit,
// as a team's root or an earlier version leaves them; a dead run of this user's that noted the
// merges folder; and a folder of this user's outside the root, holding files.
struct OpenRoot {
    TempDir dir;
    fs::path root = sharedRoot(dir);
    fs::path outside = dir / "outside";
    std::string dead = deadRunToken();
    RecordAs record{root, dead, {"Merges"}, false};

    OpenRoot()
    {
        fs::create_directories(root / "ScratchDisk");
        for (const char* open : {"Merges", "ScratchDisk"})
            fs::permissions(root / open, fs::perms::all);
        fs::create_directories(outside);
        writeText((outside / "a.txt").string(), "this user's, outside the root");
        writeText((outside / "b.txt").string(), "this user's too");
    }

    // One launch's clean-up, during which the other user renames entry (relative to the root)
    // to aside and puts in its place what put says, once the removal has checked the owner of
    // checked. It checks that the swap came, and that what they put there and the folder outside
    // the root stay whole; what the launch removed.
    RunLeftovers::Removed cleanUpSwapping(const std::string& checked, const std::string& entry, const std::string& aside, Put put)
    {
        const auto outsideBefore = folderTree(outside.string());
        SwapWhenChecked swap(root, root / checked, swapStep(entry, aside, put, outside));
        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        EXPECT_TRUE(swap.reached);
        EXPECT_EQ(swap.result, 0);
        EXPECT_EQ(out.reports, 0) << out.out;
        const auto theirsLost = changedPaths(putThere(put, outside), entryTree(root / entry));
        EXPECT_TRUE(theirsLost.empty()) << theirsLost.size() << " of the other user's entries changed or went";
        const auto outsideLost = changedPaths(outsideBefore, folderTree(outside.string()));
        EXPECT_TRUE(outsideLost.empty()) << outsideLost.size() << " entries outside the root changed or went";
        return removed;
    }
};

} // namespace

// A dead run's staging folder in the merges folder and its scratch folder, in folders open to
// every user: once the clean-up has checked the folder as this user's, another user renames it
// aside and puts in its place a folder of theirs holding a file, or a link to a folder of this
// user's outside the root. Nothing of theirs goes, nothing outside the root goes, and the folder
// renamed aside stays as it was.
TEST(RunLeftovers, WhatAnotherUserPutsInPlaceOfACheckedFolderStays)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    for (const bool scratch : {false, true}) {
        for (const Put put : {Put::TheirFolder, Put::TheirLink}) {
            SCOPED_TRACE(std::string(scratch ? "a scratch folder" : "a staging folder")
                         + (put == Put::TheirLink ? ", a link put in its place" : ", their folder put in its place"));
            OpenRoot open;
            const fs::path& root = open.root;
            const std::string entry = scratch ? "ScratchDisk/temp_" + open.dead + "_1000" : "Merges/.m.tmp" + open.dead + "_0";
            const std::string aside = scratch ? "ScratchDisk/aside" : "Merges/aside";
            fs::create_directories(root / entry / "TraceTable");
            writeText((root / entry / "TraceTable" / "info").string(), "this user's half-made table");
            writeText((root / entry / "picks.bin").string(), "this user's picks");
            const auto ours = entryTree(root / entry);

            const RunLeftovers::Removed removed = open.cleanUpSwapping(entry, entry, aside, put);
            EXPECT_EQ(entryTree(root / aside), ours);
            EXPECT_EQ(removed.scratchFolders + removed.temporaries + removed.datasets, 0);
        }
    }
}

// A dead run's staging folder that an earlier version left open to every user, a subfolder of
// this user's in it: once the clean-up has checked the staging folder, or the subfolder itself,
// another user renames the subfolder aside and puts in its place a link to a folder of this
// user's outside the root, or a folder of theirs holding a file. The removal enters neither:
// nothing outside the root goes, nor anything of theirs; what is this user's beside it goes.
TEST(RunLeftovers, WhatAnotherUserPutsInPlaceOfASubfolderLeadsTheRemovalNowhere)
{
    const std::string why = otherUserUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    for (const bool subfolderChecked : {false, true}) {
        for (const Put put : {Put::TheirLink, Put::TheirFolder}) {
            SCOPED_TRACE(std::string(subfolderChecked ? "once the subfolder is checked" : "once the staging folder is checked")
                         + (put == Put::TheirLink ? ", a link put in its place" : ", their folder put in its place"));
            OpenRoot open;
            const fs::path& root = open.root;
            const std::string stage = "Merges/.m.tmp" + open.dead + "_0";
            const std::string sub = stage + "/TraceTable";
            fs::create_directories(root / sub);
            fs::permissions(root / stage, fs::perms::all);
            writeText((root / sub / "info").string(), "this user's half-made table");
            writeText((root / sub / "shot.bin").string(), "this user's traces");
            writeText((root / stage / "picks.bin").string(), "this user's picks");

            const RunLeftovers::Removed removed =
                open.cleanUpSwapping(subfolderChecked ? sub : stage, sub, stage + "/aside", put);
            EXPECT_FALSE(fs::exists(root / stage / "picks.bin"));
            // The staging folder keeps what is theirs, so the run's record stays for the next launch.
            EXPECT_EQ(removed.temporaries, 0);
            EXPECT_TRUE(fs::exists(RunRecord::path(root.string(), open.dead)));
        }
    }
}

namespace {

// What one clean-up of the root costs, measured in a forked child: the bytes its reads took in
// (the kernel's count), how far its resident memory grew, and what it said.
struct CleanupCost {
    long long bytesRead = -1;
    long long grownKiB = -1;
    long long milliseconds = -1;
    int temporaries = -1;
    int damageLines = -1;
};

long long readCharacters()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

long long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

CleanupCost costOfCleanup(const fs::path& root)
{
    CleanupCost cost;
    int report[2];
    if (pipe(report) != 0)
        return cost;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::close(report[0]);
        const long long resident = residentKiB();
        const long long read = readCharacters();
        const auto start = std::chrono::steady_clock::now();
        RunLeftovers::Removed removed;
        const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
        const auto took = std::chrono::steady_clock::now() - start;
        const long long readAfter = readCharacters();
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const std::string line = std::to_string(readAfter - read) + " " + std::to_string(usage.ru_maxrss - resident) + " "
            + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) + " "
            + std::to_string(removed.temporaries) + " " + std::to_string(linesWith(out.out, "is longer than")) + "\n";
        (void)!::write(report[1], line.data(), line.size());
        std::_Exit(0);
    }
    ::close(report[1]);
    std::string text;
    char c;
    while (::read(report[0], &c, 1) == 1)
        text += c;
    ::close(report[0]);
    waitpid(child, nullptr, 0);
    std::istringstream in(text);
    in >> cost.bytesRead >> cost.grownKiB >> cost.milliseconds >> cost.temporaries >> cost.damageLines;
    return cost;
}

} // namespace

// A dead run's record grown far beyond what any run writes (76 MB) is damage: the launch reads
// no more of it than of a small one, grows by no more memory, leaves it and what it lists, and
// says so once. A small record's folder is cleaned as ever.
TEST(RunLeftovers, AHugeRecordCostsNoMoreThanASmallOne)
{
    CleanupCost costs[2];
    for (const bool huge : {false, true}) {
        SCOPED_TRACE(huge ? "a record of 76 MB" : "a small record");
        TempDir dir;
        const fs::path root = dir / "root";
        fs::create_directories(root / "Merges" / "m");
        capture([&] { RunLeftovers::removeDead(root.string()); });
        const std::string dead = deadRunToken();
        const fs::path temporary = root / "Merges" / "m" / (".Description.file.tmp" + dead + "_1");
        writeText(temporary.string(), "half");
        const std::string record = RunRecord::path(root.string(), dead);
        {
            std::ofstream out(record, std::ios::binary);
            out << "Merges/m\n";
            // Folders no run made, each named once, as a record grown by something else than
            // runs would list them.
            for (int64_t k = 0; huge && out.tellp() < std::streampos(76 << 20); ++k)
                out << "Merges/m/DelayTime/model_" << k << "\n";
        }
        const uintmax_t size = fs::file_size(record);
        CleanupCost& cost = costs[huge];
        cost = costOfCleanup(root);
        std::cout << (huge ? "huge" : "small") << " record (" << size << " bytes): read " << cost.bytesRead
                  << " bytes, resident memory grew by " << cost.grownKiB << " KiB, " << cost.milliseconds << " ms"
                  << std::endl;
        EXPECT_EQ(cost.temporaries, huge ? 0 : 1);
        EXPECT_EQ(cost.damageLines, huge ? 1 : 0);
        EXPECT_EQ(fs::exists(record), huge);
        EXPECT_EQ(fs::exists(temporary), huge);
        if (huge) {
            EXPECT_EQ(fs::file_size(record), size);
        }
    }
    ASSERT_GE(costs[0].bytesRead, 0);
    ASSERT_GE(costs[1].bytesRead, 0);
    // The small clean-up reads its record and what the token rule asks of the process table; a
    // margin of a page covers a line more or less of that.
    EXPECT_LE(costs[1].bytesRead, costs[0].bytesRead + 4096);
    EXPECT_LE(costs[1].grownKiB, costs[0].grownKiB + 4096);
}

// A records folder that is a plain file or a link leading nowhere: every launch says so, once,
// and still finds what killed runs left by walking the root; the name stays as it is.
TEST(RunLeftovers, ARecordsFolderThatIsNoFolderIsSaidAtEveryLaunch)
{
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link that leads nowhere" : "a plain file");
        TempDir dir;
        const fs::path root = dir / "root";
        fs::create_directories(root / "Merges" / "m");
        const fs::path records = root / QuandorFileSystem::RunRecordsFolder;
        if (link)
            fs::create_symlink(root / "gone", records);
        else
            writeText(records.string(), "not a folder");
        for (int launch = 0; launch < 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch + 1));
            const fs::path temporary = root / "Merges" / "m" / (".Description.file.tmp" + deadRunToken() + "_1");
            writeText(temporary.string(), "half");
            RunLeftovers::Removed removed;
            const Captured out = capture([&] { removed = RunLeftovers::removeDead(root.string()); });
            EXPECT_EQ(linesWith(out.out, records.string() + " is "), 1) << out.out;
            EXPECT_EQ(linesWith(out.out, link ? "a link that leads nowhere" : "a plain file"), 1) << out.out;
            EXPECT_EQ(out.reports, 0);
            EXPECT_EQ(removed.temporaries, 1);
            EXPECT_FALSE(fs::exists(temporary));
            if (link) {
                EXPECT_TRUE(fs::is_symlink(records));
                EXPECT_FALSE(fs::exists(root / "gone"));
            } else {
                EXPECT_EQ(readFile(records.string()), "not a folder");
            }
        }
    }
}
