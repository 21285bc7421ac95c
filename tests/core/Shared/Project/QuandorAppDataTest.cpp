// The application data decides the data root once per process, so every case runs in a forked
// child with its own HOME and QUANDOR_HOME; the parent never builds the object.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

// What a forked child left behind. The status is the body's return value, or -1 if the child was
// ended by a signal instead of exiting.
struct ChildResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs body in a forked child whose standard output and error are kept; the body's return value
// is the child's exit status (0 = every check held).
ChildResult inChild(const std::function<int()>& body)
{
    QuandorTest::TempDir capture;
    const std::string outFile = (capture / "stdout").string();
    const std::string errFile = (capture / "stderr").string();
    // Text still waiting in the parent's buffers would be copied by fork and then written by the
    // child into its kept output, where it would spoil the exact comparisons.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Replacing descriptor 1, and 2 below, redirects whatever the code under test prints,
        // whether through printf, streams or direct writes.
        dup2(fd, 1);
        const int efd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(efd, 2);
        const int rc = body();
        // std::_Exit does not flush, so printed text, REQUIRE's message included, would be lost
        // without this.
        std::fflush(stdout);
        // Ends the child without running destructors or exit handlers. The temporary folders and
        // the test framework copied from the parent stay the parent's to clean up, and the child
        // cannot go on with the remaining tests.
        std::_Exit(rc);
    }
    ChildResult result;
    int status = 0;
    // The files are read after the child has ended, so the output is complete.
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outFile, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream inErr(errFile, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(inErr), std::istreambuf_iterator<char>());
    return result;
}

// A check inside a child: prints what failed (into the kept output) and fails the child.
#define REQUIRE(cond)                                                                               \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            std::printf("\nREQUIRE FAILED line %d: %s\n", __LINE__, #cond);                         \
            return 10;                                                                              \
        }                                                                                           \
    } while (0)

// A null quandorHome removes the variable, which is a different case from an empty value. It is
// meant for a child process, as it changes the environment of whoever calls it.
void setRoots(const fs::path& home, const std::string* quandorHome)
{
    setenv("HOME", home.c_str(), 1);
    if (quandorHome)
        setenv("QUANDOR_HOME", quandorHome->c_str(), 1);
    else
        unsetenv("QUANDOR_HOME");
}

// Gives the serialized record without the unused rest of the array, so two stores can be compared
// byte for byte.
std::string storeBytes(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(10);
    store->serialize(buffer);
    return std::string(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);
}

// Reads a store straight from its file, without asking QuandorAppData, so that the parent can
// check what a child wrote while never building the object itself.
std::shared_ptr<DataStore> readStore(const fs::path& path)
{
    const std::string bytes = QuandorTest::readFile(path);
    auto buffer = std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return DataStore::instance(buffer, true);
}

// Pads the record with zeros to 1000 bytes, the size the line.temp and polygon.temp files are
// expected to have. A store longer than that would be cut, so this suits just the small stores
// made here.
std::string storeRecord(const std::shared_ptr<DataStore>& store)
{
    std::string bytes = storeBytes(store);
    bytes.resize(1000, '\0');
    return bytes;
}

// A case's own home folder and data root (both made), inside a private temporary folder.
struct Roots {
    // Has to stay the first member: home and root are built from it, and members are initialised
    // in the order in which they are declared.
    QuandorTest::TempDir dir;
    fs::path home = dir / "home";
    std::string root = (dir / "root").string();

    Roots()
    {
        fs::create_directories(home);
        fs::create_directories(root);
    }
};

// Runs body in a child whose HOME and QUANDOR_HOME are the case's folders.
ChildResult inRoots(const Roots& roots, const std::function<int()>& body)
{
    return inChild([&] {
        // Set inside the child and before the body, because the first call of singleton() fixes
        // the root for the rest of the process. The parent's environment stays as it was.
        setRoots(roots.home, &roots.root);
        return body();
    });
}

} // namespace

// ---- Data root ----------------------------------------------------------------------------------

TEST(QuandorAppDataRoot, ChoosesTheRootFromEnvironmentAndDefaults)
{
    // The state of the defaults file before the start: absent, cut to 10 bytes, a store without
    // "Path", or a store with it.
    enum class Defaults { None, Tiny, WithoutPath, WithPath };
    // Where the data root must end up. QUANDOR_HOME goes first whenever it is set, then the stored
    // path, then the QuandorData folder below HOME.
    enum class Root { QuandorHome, QuandorHomeDeep, HomeData, StoredPath };
    struct Case {
        const char* label;
        bool quandorHomeSet;
        bool quandorHomeExists;
        Defaults defaults;
        Root expected;
        bool pathStored; // "Path" in the defaults file afterwards
    };
    // The fallback QuandorData is the one choice that gets written to the defaults: "Path" appears
    // afterwards where it was missing. A root taken from QUANDOR_HOME is not stored, and a stored
    // path stays in the file even when QUANDOR_HOME overrides it.
    const Case cases[] = {
        {"QUANDOR_HOME exists, no defaults", true, true, Defaults::None, Root::QuandorHome, false},
        {"QUANDOR_HOME missing, no defaults", true, false, Defaults::None, Root::QuandorHome, false},
        {"QUANDOR_HOME missing, stored path", true, false, Defaults::WithPath, Root::QuandorHome, true},
        {"QUANDOR_HOME missing, two levels deep", true, false, Defaults::None, Root::QuandorHomeDeep, false},
        {"no QUANDOR_HOME, stored path", false, false, Defaults::WithPath, Root::StoredPath, true},
        {"no QUANDOR_HOME, defaults without Path", false, false, Defaults::WithoutPath, Root::HomeData, true},
        {"no QUANDOR_HOME, 10-byte defaults", false, false, Defaults::Tiny, Root::HomeData, true},
        {"QUANDOR_HOME exists, 10-byte defaults", true, true, Defaults::Tiny, Root::QuandorHome, false},
        {"QUANDOR_HOME exists, defaults with Path", true, true, Defaults::WithPath, Root::QuandorHome, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QuandorTest::TempDir dir;
        const fs::path home = dir / "home";
        const fs::path stored = dir / "stored";
        fs::create_directories(home);
        fs::create_directories(stored);
        // The deep case has two missing levels, not-yet and qh, so making the root needs more than
        // a single folder creation.
        const std::string quandorHome =
            (c.expected == Root::QuandorHomeDeep ? dir / "not-yet" / "qh" : dir / "qh").string();
        if (c.quandorHomeExists)
            fs::create_directories(quandorHome);

        const fs::path defaultsFile = home / "quandor_defaults.ds";
        std::string tinyBytes;
        if (c.defaults == Defaults::Tiny) {
            // The start of a real store: were it read, it would be a damaged store.
            auto store = DataStore::instance();
            tinyBytes = storeBytes(store).substr(0, 10);
            QuandorTest::writeText(defaultsFile, tinyBytes);
        } else if (c.defaults != Defaults::None) {
            auto store = DataStore::instance();
            store->value_put("Other", "kept");
            if (c.defaults == Defaults::WithPath)
                store->value_put("Path", stored.string());
            QuandorTest::writeText(defaultsFile, storeRecord(store));
        }

        const fs::path expected = c.expected == Root::QuandorHome || c.expected == Root::QuandorHomeDeep
            ? fs::path(quandorHome)
            : c.expected == Root::HomeData                         ? home / "QuandorData"
                                                                   : stored;
        const auto result = inChild([&] {
            // The variable is passed on even when its folder does not exist; the application is
            // expected to make that folder.
            setRoots(home, c.quandorHomeSet ? &quandorHome : nullptr);
            QuandorAppData& app = QuandorAppData::singleton();
            REQUIRE(app.m_home == home.string());
            REQUIRE(app.m_quandorPath == expected.string());
            REQUIRE(Errors::singleton().count() == 0);
            // The root is the one used: the execution data goes there.
            app.executionData_Save(DataStore::instance());
            REQUIRE(fs::exists(expected / "execution.data"));
            return 0;
        });
        // A failed REQUIRE gives status 10 and its text is in the kept output, which is why both
        // streams are shown on failure.
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err, "");

        EXPECT_TRUE(fs::is_directory(expected));
        if (c.expected != Root::HomeData) {
            EXPECT_FALSE(fs::exists(home / "QuandorData")) << "nothing goes to the fallback root";
        }
        // The 10-byte file counts as having no content worth keeping: it is replaced without a
        // report and without a .bad copy. The next test shows the other treatment, for a longer
        // unreadable file.
        EXPECT_FALSE(fs::exists(home / "quandor_defaults.ds.bad"));
        ASSERT_TRUE(fs::exists(defaultsFile));
        auto written = readStore(defaultsFile);
        EXPECT_EQ(written->value_exists("Path"), c.pathStored);
        if (c.pathStored) {
            // With QUANDOR_HOME missing and a stored path, the root in use is qh, yet "Path" must
            // still name the stored folder. In the two fallback cases it names home/QuandorData.
            EXPECT_EQ(written->value_get("Path", ""),
                      (c.defaults == Defaults::WithPath ? stored : expected).string());
        } else {
            EXPECT_TRUE(written->value_keys().empty()) << "a fresh, empty defaults file";
        }
        // Adding "Path" must not drop the other entries of a file that could be read.
        if (c.defaults == Defaults::WithPath || c.defaults == Defaults::WithoutPath) {
            EXPECT_EQ(written->value_get("Other", ""), "kept");
        }
    }
}

TEST(QuandorAppDataRoot, DamagedDefaultsAreSetAsideOnce)
{
    QuandorTest::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home);
    std::string junk(50, '\0');
    // A fixed seed gives the same 50 bytes in every run. The arithmetic is unsigned, so it wraps
    // without undefined behaviour, and the shift by 16 takes the higher bits, which vary more than
    // the low ones.
    unsigned state = 12345;
    for (auto& c : junk) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    const fs::path defaultsFile = home / "quandor_defaults.ds";
    QuandorTest::writeText(defaultsFile, junk);
    // A set-aside file from an earlier time is in the way; the new one must replace it.
    QuandorTest::writeText(home / "quandor_defaults.ds.bad", "older");

    const auto result = inChild([&] {
        setRoots(home, nullptr);
        QuandorAppData& app = QuandorAppData::singleton();
        REQUIRE(Errors::singleton().count() == 1);
        REQUIRE(app.m_quandorPath == (home / "QuandorData").string());
        // The defaults start afresh after the damaged file is moved. With no QUANDOR_HOME and no
        // stored path the fallback root is chosen, so "Path" is the one key.
        REQUIRE(app.defaults_get()->value_keys() == std::vector<std::string>{"Path"});
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("not a readable store"), std::string::npos);
    EXPECT_EQ(QuandorTest::readFile(home / "quandor_defaults.ds.bad"), junk);
    EXPECT_EQ(readStore(defaultsFile)->value_get("Path", ""), (home / "QuandorData").string());
}

TEST(QuandorAppDataRoot, NoUsableRootEndsTheProcessWithOneLine)
{
    // The "@" in a line stands for the temporary folder, whose name is not known until the case
    // runs.
    struct Case {
        const char* label;
        const char* home;        // under the case's folder
        const char* quandorHome; // under the case's folder; null: unset
        const char* line;        // the one line on standard error, after "<program>: "
    };
    // The second case has a usable QUANDOR_HOME and is still refused, so the home folder is
    // required whatever the data root is. The last case names no variable in its line, because
    // that folder is the fallback and not a setting.
    const Case cases[] = {
        {"HOME does not exist", "no-such-home", nullptr, "the home folder \"@/no-such-home\" (HOME) does not exist"},
        {"HOME does not exist, QUANDOR_HOME does", "no-such-home", "root",
         "the home folder \"@/no-such-home\" (HOME) does not exist"},
        {"HOME is a file", "file", nullptr, "the home folder \"@/file\" (HOME) is not a folder"},
        {"QUANDOR_HOME under a file", "home", "file/root",
         "the data folder \"@/file/root\" (QUANDOR_HOME) cannot be made: Not a directory"},
        {"QUANDOR_HOME is a file", "home", "file",
         "the data folder \"@/file\" (QUANDOR_HOME) cannot be made: Not a directory"},
        {"HOME holds a file named QuandorData", "home-with-file", nullptr,
         "the data folder \"@/home-with-file/QuandorData\" cannot be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QuandorTest::TempDir dir;
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "root");
        fs::create_directories(dir / "home-with-file");
        QuandorTest::writeText(dir / "file", "a file");
        QuandorTest::writeText(dir / "home-with-file" / "QuandorData", "a file");
        const auto before = QuandorTest::readFile(dir / "file");
        const fs::path home = dir / c.home;
        const std::string quandorHome = c.quandorHome ? (dir / c.quandorHome).string() : std::string();
        const auto result = inChild([&] {
            setRoots(home, c.quandorHome ? &quandorHome : nullptr);
            // The process must end inside this call with status 1. If it came back, the child
            // would return 0 and the status check would fail.
            QuandorAppData::singleton();
            return 0;
        });
        std::string line = c.line;
        // Replaces the first "@" with the folder's path; every expected line holds one, so the
        // position found is valid.
        line.replace(line.find('@'), 1, dir.str());
        EXPECT_EQ(result.status, 1);
        // The whole error output is compared, so a second line, or a message from an uncaught
        // exception, fails the case.
        EXPECT_EQ(result.err, std::string(program_invocation_short_name) + ": " + line + "\n");
        EXPECT_EQ(result.out.find("ERROR FILE"), std::string::npos) << result.out;
        // Nothing was made where the case refused.
        EXPECT_FALSE(fs::exists(dir / "no-such-home"));
        EXPECT_EQ(QuandorTest::readFile(dir / "file"), before);
        // In the second case this folder is QUANDOR_HOME. It must stay empty, as the refusal over
        // HOME comes before anything is written there.
        EXPECT_TRUE(fs::is_empty(dir / "root"));
    }
}

// ---- Defaults, history and hand-over files -------------------------------------------------------

TEST(QuandorAppDataFiles, PathListIsSavedOnlyWhenTheRootIsNew)
{
    const Roots roots;
    const fs::path& home = roots.home;
    const std::string& root = roots.root;
    const fs::path defaultsFile = home / "quandor_defaults.ds";
    auto store = DataStore::instance();
    store->list_put("QuandorPathList", {"/elsewhere"});
    QuandorTest::writeText(defaultsFile, storeRecord(store));

    const auto result = inRoots(roots, [&] {
        QuandorAppData& app = QuandorAppData::singleton();
        // The current root is added behind the paths already stored, and the extended list is in
        // the file as soon as the call returns.
        const std::vector<std::string> expected{"/elsewhere", root};
        REQUIRE(app.quandorPathList_get() == expected);
        REQUIRE(readStore(defaultsFile)->list_get("QuandorPathList") == expected);

        // Back-dated, so that a rewrite, however soon, shows in the modification time.
        fs::last_write_time(defaultsFile, fs::last_write_time(defaultsFile) - std::chrono::hours(1));
        // The size and bytes would look the same after a needless save. The inode shows a file
        // that was written anew and renamed into place, and the modification time shows one that
        // was rewritten where it was.
        struct stat before {};
        ::stat(defaultsFile.c_str(), &before);
        const std::string bytes = QuandorTest::readFile(defaultsFile);
        REQUIRE(app.quandorPathList_get() == expected);
        struct stat after {};
        ::stat(defaultsFile.c_str(), &after);
        REQUIRE(QuandorTest::readFile(defaultsFile) == bytes);
        REQUIRE(after.st_ino == before.st_ino);
        REQUIRE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST(QuandorAppDataFiles, SqlHistoryKeepsEachCommandOnceNewestFirst)
{
    const Roots roots;
    const std::string& root = roots.root;
    const fs::path history = fs::path(root) / "sql_commands.txt";

    const auto result = inRoots(roots, [&] {
        QuandorAppData& app = QuandorAppData::singleton();
        REQUIRE(app.sql_fileName() == history.string());
        // Reading the history before any command has been added gives an empty list.
        REQUIRE(app.sql_get().empty());
        app.sql_add("select * from Shots");
        REQUIRE(QuandorTest::readFile(history) == "select * from Shots\n");
        // Differs from the stored command in case alone, so it counts as the same and the first
        // spelling stays.
        app.sql_add("SELECT * FROM SHOTS");
        REQUIRE(QuandorTest::readFile(history) == "select * from Shots\n");
        app.sql_add("Select Name from Merges");
        REQUIRE(QuandorTest::readFile(history) == "Select Name from Merges\nselect * from Shots\n");
        REQUIRE(app.sql_get().size() == 2);
        app.sql_clear();
        // Clearing empties the file but does not remove it.
        REQUIRE(fs::exists(history) && fs::file_size(history) == 0);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST(QuandorAppDataFiles, HandOverFilesStartWithDefaults)
{
    const Roots roots;
    const std::string& root = roots.root;

    const auto result = inRoots(roots, [&] {
        QuandorAppData& app = QuandorAppData::singleton();
        // There is no file yet, so the call returns the default line from (0, 0) to (1, 1) and
        // also writes it. A process that looks at the hand-over file afterwards finds a complete
        // one of 1000 bytes.
        auto line = app.line_getTemp();
        REQUIRE(line && line->m_x1 == 0.0 && line->m_y1 == 0.0 && line->m_x2 == 1.0 && line->m_y2 == 1.0);
        REQUIRE(fs::file_size(fs::path(root) / "line.temp") == 1000);
        auto polygon = app.polygon_getTemp();
        REQUIRE(polygon && polygon->size() == 0);
        REQUIRE(fs::file_size(fs::path(root) / "polygon.temp") == 1000);

        // A line put there replaces the default, and the next read must return the new one and not
        // a value remembered from the first call.
        app.line_putTemp(std::make_shared<Line>(2.0, 3.0, 4.0, 5.0));
        line = app.line_getTemp();
        REQUIRE(line->m_x1 == 2.0 && line->m_y2 == 5.0);
        auto square = std::make_shared<Polygon>();
        square->add(0, 0);
        square->add(1, 0);
        square->add(1, 1);
        app.polygon_putTemp(square);
        // Three corners go in and three come out: the polygon is not closed by repeating its first
        // point.
        REQUIRE(app.polygon_getTemp()->size() == 3);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST(QuandorAppDataFiles, PickerHotKeysMoveToTheirOwnFile)
{
    const Roots roots;
    const fs::path& home = roots.home;
    auto keys = DataStore::instance();
    keys->value_put("Pick", "P");
    auto defaults = DataStore::instance();
    // The hot keys lie as a child store inside the defaults file, and there is no
    // picker_controls.ds yet.
    defaults->tree_put("PickerHotKeys", keys);
    QuandorTest::writeText(home / "quandor_defaults.ds", storeRecord(defaults));

    auto result = inRoots(roots, [&] {
        auto got = QuandorAppData::singleton().picker_controls_get();
        REQUIRE(got->value_get("Pick", "") == "P");
        // The keys are copied to their own file. The entry in the defaults stays, so a program
        // that still reads it there goes on finding it.
        REQUIRE(QuandorAppData::singleton().defaults_get()->tree_exists("PickerHotKeys"));
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(readStore(home / "picker_controls.ds")->value_get("Pick", ""), "P");

    // A damaged hot-key file is set aside with one report; the process goes on.
    QuandorTest::writeText(home / "quandor_defaults.ds", storeRecord(DataStore::instance()));
    // The defaults were just rewritten without the hot keys, so the keys cannot be fetched from
    // there again and an empty result is what the damaged file must lead to.
    std::string damaged = storeRecord(keys);
    // Changes the first byte after the four of the magic. The magic itself is still right, so the
    // file is recognised as a store and refused for what follows.
    damaged[4] = 9; // version
    QuandorTest::writeText(home / "picker_controls.ds", damaged);
    result = inRoots(roots, [&] {
        auto got = QuandorAppData::singleton().picker_controls_get();
        REQUIRE(got->value_keys().empty());
        REQUIRE(Errors::singleton().count() == 1);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(QuandorTest::readFile(home / "picker_controls.ds.bad"), damaged);
    // Setting the file aside does not put a new, empty one in its place.
    EXPECT_FALSE(fs::exists(home / "picker_controls.ds"));
}

// ---- Folders ------------------------------------------------------------------------------------

TEST(QuandorAppDataFolders, NamedFoldersRefuseBadNames)
{
    const Roots roots;
    const std::string& root = roots.root;

    const auto result = inRoots(roots, [&] {
        QuandorAppData& app = QuandorAppData::singleton();
        REQUIRE(app.path_GuiOptions("Layout") == root + "/GuiOptions/Layout");
        REQUIRE(fs::is_directory(root + "/GuiOptions/Layout"));
        // A stream is a file and not a folder: its parent folder Streams is made, but the file is
        // left for whoever writes it.
        REQUIRE(app.fileName_Stream("Filter") == root + "/Streams/Filter.stream");
        REQUIRE(fs::is_directory(root + "/Streams") && !fs::exists(root + "/Streams/Filter.stream"));
        REQUIRE(app.path_QuandorSubPath("Extra") == root + "/Extra" && fs::is_directory(root + "/Extra"));

        // Counted after the good names have made their folders, so any difference at the end comes
        // from the refused ones.
        const auto before = std::distance(fs::recursive_directory_iterator(root), {});
        int64_t reports = 0;
        for (const char* bad : {"", ".", "..", "../x", "a/b", "tab\tname"}) {
            REQUIRE(app.path_GuiOptions(bad).empty());
            REQUIRE(app.fileName_Stream(bad).empty());
            REQUIRE(app.path_QuandorSubPath(bad).empty());
            // Each name goes through three functions and each must report once: 3 after the first
            // name, 18 after the sixth. The running total shows at which name a report is missing
            // or doubled.
            reports += 3;
            REQUIRE(Errors::singleton().count() == reports);
        }
        REQUIRE(std::distance(fs::recursive_directory_iterator(root), {}) == before);
        // The data root is the folder "root" below roots.dir, so "../x" joined to it would have
        // made this entry.
        REQUIRE(!fs::exists(roots.dir / "x"));
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST(QuandorAppDataFolders, ScratchFoldersAreNeverHandedOutTwice)
{
    const Roots roots;
    const fs::path& home = roots.home;
    const std::string& root = roots.root;
    // An older program's names take nothing from this run's.
    fs::create_directories(fs::path(root) / "ScratchDisk" / "temp_1000");

    auto result = inRoots(roots, [&] {
        // The run's own names carry its token (process id and start) before the number.
        const std::string stem = root + "/ScratchDisk/temp_" + QuandorFileSystem::run_token() + "_";
        // Numbers 1000 and 1001 under this run's own token are taken, so the next free one is
        // 1002. The plain temp_1000 made by the parent has no token and does not count.
        fs::create_directories(stem + "1000");
        fs::create_directories(stem + "1001");
        const std::string got = QuandorAppData::singleton().path_TempDisk();
        REQUIRE(got == stem + "1002");
        REQUIRE(fs::is_directory(got));
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;

    // Eight processes at once, released together.
    constexpr int kProcesses = 8;
    // Holds the children back. They read from it, nothing is ever written, and the read returns
    // when the last write end is closed, which releases them all at the same moment.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    // Carries one byte from each child to the parent, saying that it is set up and about to wait.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        std::fflush(stdout);
        const pid_t pid = fork();
        // The child closes the ends it does not use. If it kept its own copy of the gate's write
        // end, its read would never see the end of the pipe and it would wait for itself.
        if (pid == 0) {
            ::close(gate[1]);
            ::close(ready[0]);
            setRoots(home, &root);
            // Built before waiting, so that the start-up work is done and the children compete in
            // path_TempDisk alone.
            QuandorAppData& app = QuandorAppData::singleton();
            (void)!::write(ready[1], "r", 1);
            ::close(ready[1]);
            char byte;
            // Returns 0 and ends the loop once the parent has closed the gate.
            while (::read(gate[0], &byte, 1) > 0) {
            }
            const std::string got = app.path_TempDisk();
            // The stream is a temporary object that is closed at the end of this statement, so the
            // text is in the file before std::_Exit, which would not flush it. Each child has its
            // own file, so the writes cannot mix.
            std::ofstream(roots.dir / ("got" + std::to_string(i))) << got;
            std::_Exit(got.empty() ? 2 : 0);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(ready[1]);
    // Every child is at the gate (or gone) before it opens.
    int atGate = 0;
    char byte;
    // Reads one byte per child. The parent has closed its own write end, so if a child dies early
    // the read ends with 0 once the others have closed theirs, instead of blocking.
    while (atGate < kProcesses && ::read(ready[0], &byte, 1) == 1)
        ++atGate;
    ::close(ready[0]);
    // A plain EXPECT, since leaving the test here would skip opening the gate and collecting the
    // children.
    EXPECT_EQ(atGate, kProcesses);
    ::close(gate[1]);
    // Equal names fall together in a set, so eight entries mean that no folder was handed out
    // twice.
    std::set<std::string> folders;
    for (int i = 0; i < kProcesses; ++i) {
        int status = 0;
        waitpid(children[i], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        folders.insert(QuandorTest::readFile(roots.dir / ("got" + std::to_string(i))));
    }
    EXPECT_EQ(folders.size(), static_cast<size_t>(kProcesses));
    for (const auto& folder : folders)
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

TEST(QuandorAppDataFolders, MonthFoldersUseEnglishNames)
{
    const Roots roots;
    const std::string& root = roots.root;

    // Uses local time, and gives a name such as "March_2024".
    const auto expectedMonth = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[64];
        std::strftime(text, sizeof text, "%B_%Y", &local);
        return std::string(text);
    };
    const std::string month = expectedMonth(); // the test process runs in the C locale

    // A second language, built privately so that no installed one is needed.
    QuandorTest::TempDir locales;
    int built = -1;
    // Compiles the language into a private folder, which the child finds through LOCPATH. A
    // machine without localedef or its sources is handled by the skip below.
    QuandorTest::runProgram({"localedef", "--quiet", "-i", "de_DE", "-f", "UTF-8",
                             (locales / "de_DE.UTF-8").string()},
                            &built);

    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "C");
        const auto result = inRoots(roots, [&] {
            if (german) {
                // Must come before setlocale, which looks the language up in this folder.
                setenv("LOCPATH", locales.str().c_str(), 1);
                if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
                    return 77;
                // Sets the language for C++ streams as well, so an English name must result
                // whichever way the application formats the month.
                std::locale::global(std::locale("de_DE.UTF-8"));
            }
            QuandorAppData& app = QuandorAppData::singleton();
            REQUIRE(app.path_JobFiles_Current() == root + "/JobFiles/" + month);
            REQUIRE(app.path_JobDetails_Current() == root + "/JobDetails/" + month);
            REQUIRE(fs::is_directory(root + "/JobFiles/" + month));
            REQUIRE(fs::is_directory(root + "/JobDetails/" + month));
            return 0;
        });
        // The C pass runs first, so by the time the test can be skipped the plain case has already
        // been checked.
        if (result.status == 77) {
            GTEST_SKIP() << "no second language could be set up";
        }
        EXPECT_EQ(result.status, 0) << result.out;
    }
}

// ---- Execution data -----------------------------------------------------------------------------

TEST(QuandorAppDataExecution, EachLaunchReadsItsOwnParameters)
{
    const Roots roots;
    const std::string& root = roots.root;

    // The two stores differ in content and size, so the byte comparisons below can tell which
    // launch was read.
    auto first = DataStore::instance();
    first->value_put("Job", "first");
    auto second = DataStore::instance();
    second->value_put("Job", "second");
    second->list_put("Datasets", {"a", "b"});

    // Two launches close together: the second replaces the fixed file before the first
    // process has started.
    auto result = inRoots(roots, [&] {
        unsetenv(QuandorAppData::ExecutionDataVariable);
        QuandorAppData& app = QuandorAppData::singleton();
        // Saving writes the fixed file and a separate copy for this launch, whose path goes into
        // the environment variable that a started process inherits.
        app.executionData_Save(first);
        // The variable is set in this child and cannot reach the test process, so its value is
        // printed and picked out of the kept output later.
        std::printf("COPY1 %s\n", std::getenv(QuandorAppData::ExecutionDataVariable));
        app.executionData_Save(second);
        std::printf("COPY2 %s\n", std::getenv(QuandorAppData::ExecutionDataVariable));
        // The launching process itself reads what it wrote, not its child's copy.
        REQUIRE(storeBytes(app.executionData_Read()) == storeBytes(second));
        // Reading in the launching process must leave the variable set, or the job about to be
        // started would lose the name of its copy.
        REQUIRE(std::getenv(QuandorAppData::ExecutionDataVariable) != nullptr);
        return 0;
    });
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("QuandorAppData::executionData_Save m_quandorPath 1 " + root + "\n"),
              std::string::npos);
    // Returns the text between the tag and the end of its line. For "COPY1 /tmp/a" found at 10,
    // the value starts at 16, the line ends at 22, and 22 - 10 - 5 - 1 gives its 6 characters.
    const auto valueAfter = [&](const std::string& tag) {
        const size_t at = result.out.find(tag + " ");
        return at == std::string::npos ? std::string()
                                       : result.out.substr(at + tag.size() + 1,
                                                           result.out.find('\n', at) - at - tag.size() - 1);
    };
    const std::string copy1 = valueAfter("COPY1");
    const std::string copy2 = valueAfter("COPY2");
    ASSERT_FALSE(copy1.empty());
    ASSERT_NE(copy1, copy2);
    EXPECT_EQ(fs::path(copy1).parent_path(), fs::path(root));

    struct Launch {
        std::string variable; // "" = not set
        std::shared_ptr<DataStore> expected;
    };
    // The first launch must get its own data although the second has replaced the fixed file.
    // Without a variable the fixed file is read, and that holds the last store saved.
    const Launch launches[] = {{copy1, first}, {copy2, second}, {"", second}};
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.variable);
        result = inRoots(roots, [&] {
            if (launch.variable.empty())
                unsetenv(QuandorAppData::ExecutionDataVariable);
            else
                setenv(QuandorAppData::ExecutionDataVariable, launch.variable.c_str(), 1);
            REQUIRE(storeBytes(QuandorAppData::singleton().executionData_Read()) == storeBytes(launch.expected));
            // A started process clears the variable when it reads, so programs that it starts in
            // turn do not inherit a name whose file is gone.
            REQUIRE(std::getenv(QuandorAppData::ExecutionDataVariable) == nullptr);
            return 0;
        });
        EXPECT_EQ(result.status, 0) << result.out;
        if (!launch.variable.empty()) {
            EXPECT_FALSE(fs::exists(launch.variable)) << "the copy is removed once read";
        }
    }

    // A variable naming a file outside the data root is not read, nor removed.
    const fs::path foreign = roots.dir / "execution.data.foreign";
    // Holds the first store while the fixed file holds the second, so the result shows which of
    // the two was read. It lies beside the data root and has a name like a real copy, so the
    // folder has to decide.
    QuandorTest::writeText(foreign, storeRecord(first));
    result = inRoots(roots, [&] {
        setenv(QuandorAppData::ExecutionDataVariable, foreign.c_str(), 1);
        REQUIRE(storeBytes(QuandorAppData::singleton().executionData_Read()) == storeBytes(second));
        // The refused path is reported once, and the read then falls back to the fixed file
        // instead of failing.
        REQUIRE(Errors::singleton().count() == 1);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(fs::exists(foreign));
}

TEST(QuandorAppDataExecution, NullStoreWritesNothing)
{
    const Roots roots;
    const std::string& root = roots.root;
    const auto result = inRoots(roots, [&] {
        unsetenv(QuandorAppData::ExecutionDataVariable);
        QuandorAppData::singleton().executionData_Save(nullptr);
        REQUIRE(std::getenv(QuandorAppData::ExecutionDataVariable) == nullptr);
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.out;
    // The complete output: a null store gives this one line, without the line about m_quandorPath
    // that a normal save prints.
    EXPECT_EQ(result.out, "QuandorAppData::executionData_Save DataStore is null\n");
    // Neither the fixed file nor a copy may appear, and building the application object puts
    // nothing into the data root either.
    EXPECT_TRUE(fs::is_empty(root));
}
