// Starting tool windows and jobs as detached processes: against the recording starter, and with the
// stand-in program started in place of the main program and the job runner.

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tools_Qt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Turns a store into bytes so that two stores can be compared whole, nested nodes included. The
// length is passed along with the pointer because the bytes may contain zeros, which would
// otherwise end the string early.
std::string storeBytes(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(100);
    store->serialize(buffer);
    return std::string(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);
}

// Reads the file and serializes the result again, so the comparison is between stores and does not
// depend on the leading bytes that the file format adds.
std::string storeBytesOfFile(const std::string& path)
{
    return storeBytes(QuandorFileSystem::singleton().dataStore_read(path));
}

// The nested node makes sure that a launch carries a tree and not just top-level values. The merge
// name tells the stores of different launches apart.
std::shared_ptr<DataStore> options(const std::string& merge)
{
    auto store = DataStore::instance();
    store->value_put("Merge_Name", merge);
    store->value_put("QuandorPath", "/data/projects");
    store->tree_get("Options")->value_put("Offset", "250");
    return store;
}

// The per-launch copies left under the data root.
std::vector<std::string> launchCopies(const std::string& root)
{
    // The prefix ends in a dot, so the fixed file "execution.data" is not counted as a copy.
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename().string().rfind("execution.data.", 0) == 0)
            copies.push_back(entry.path().string());
    return copies;
}

// A process that has ended but was not yet collected by its parent still has an entry under /proc,
// with state Z. It counts as gone here, as does a missing entry, which reads as an empty text.
bool processGone(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    if (text.empty())
        return true;
    // The program name stands in parentheses and may itself contain one, so the last one is
    // searched. In "42 (sh) Z 1" it is at 6 and the state letter at 6 + 2 = 8.
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv(QuandorAppData::ExecutionDataVariable);
        root = QuandorAppData::singleton().m_quandorPath;
        // With an error code, removing a file that is not there does not throw.
        std::error_code ec;
        std::filesystem::remove(fixedFile(), ec);
        for (const auto& copy : launchCopies(root))
            std::filesystem::remove(copy, ec);
        setenv("QUANDOR_STANDIN_RECORD", record.str().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QUANDOR_STANDIN_RECORD");
        unsetenv("QUANDOR_STANDIN_WAIT");
        unsetenv(QuandorAppData::ExecutionDataVariable);
    }
    std::string fixedFile() const { return root + "/execution.data"; }

    std::string root;
    TempDir record;
};

} // namespace

TEST_F(Launch, AToolWindowGetsItsOptionsAndOnlyItsLaunchCode)
{
    // The starter has to exist before the launch. It notes the requested program and arguments,
    // and nothing is run.
    RecordingStarter starter;
    const auto store = options("North");
    const Captured printed = capture([&] { Tools_Qt::execute_GUI("LCRefractionProject", store); });

    const size_t begin = printed.out.find("DataStore::printContents BEGIN");
    ASSERT_NE(begin, std::string::npos) << printed.out;
    // The search begins at the marker, so a match printed earlier does not count.
    EXPECT_NE(printed.out.find("VALUE: Merge_Name = North", begin), std::string::npos);

    const std::string bytes = readFile(fixedFile());
    // Guards the substr below. The string to compare with is built with its length, so it is
    // exactly four bytes.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x7D\xD5\xD7\x01", 4));
    EXPECT_EQ(storeBytesOfFile(fixedFile()), storeBytes(store));

    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].program, QCoreApplication::applicationFilePath());
    // The options travel through the file, so the launch code is the sole argument.
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCRefractionProject"});
}

TEST_F(Launch, TheStartedProcessReadsItsOwnCopyAndRemovesIt)
{
    RecordingStarter starter;
    starter.startInstead(standinPath());
    const auto store = options("North");
    Tools_Qt::execute_GUI("LCRefractionProject", store);
    // The launch leaves the path of the copy in this process's environment, where the child
    // inherits it and the test can read it.
    const std::string copy = qgetenv(QuandorAppData::ExecutionDataVariable).toStdString();
    ASSERT_FALSE(copy.empty());

    StandinRecord seen;
    // The child runs on its own time, so the checks below must wait for its record. Only then is
    // it known to have read its copy and removed it.
    ASSERT_TRUE(waitForStandinRecord(record.path(), seen));
    EXPECT_EQ(seen.arguments, QStringList{"LCRefractionProject"});
    EXPECT_EQ(seen.executionData, storeBytes(store));
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(Launch, ANullStoreLeavesTheFixedFileAndNeverTakesAnEarlierLaunchsCopy)
{
    const auto first = options("First");
    std::string firstCopy;
    {
        // The inner block ends this starter before the next one is made. Its launch leaves a copy
        // behind that no process ever picks up, and the variable still points to it.
        RecordingStarter neverRuns; // the first launch's process never starts
        Tools_Qt::execute_GUI("LCRefractionProject", first);
        firstCopy = qgetenv(QuandorAppData::ExecutionDataVariable).toStdString();
    }
    ASSERT_FALSE(firstCopy.empty());
    // Contents and time are taken between the two launches, so a rewrite with equal bytes would
    // show too.
    const std::string bytes = readFile(fixedFile());
    const auto modified = std::filesystem::last_write_time(fixedFile());

    RecordingStarter starter;
    starter.startInstead(standinPath());
    const Captured printed = capture([] { Tools_Qt::execute_GUI("LCRefractionProject", nullptr); });
    EXPECT_EQ(printed.out.find("DataStore::printContents BEGIN"), std::string::npos);
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCRefractionProject"});

    StandinRecord seen;
    ASSERT_TRUE(waitForStandinRecord(record.path(), seen));
    // The child sees the first launch's options, but through the fixed file: a child removes the
    // copy it is given, and the first copy is still there.
    EXPECT_EQ(seen.executionData, storeBytes(first));
    EXPECT_TRUE(std::filesystem::exists(firstCopy));
    EXPECT_EQ(readFile(fixedFile()), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(fixedFile()), modified);
}

TEST_F(Launch, AJobWithoutAStoreStartsNothing)
{
    RecordingStarter starter;
    // A job cannot run without its options, so a null store ends the call before a file is
    // written. A tool window differs: it starts and uses what the fixed file holds.
    Tools_Qt::execute_SingleCPU(nullptr);
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_FALSE(std::filesystem::exists(fixedFile()));
    EXPECT_TRUE(launchCopies(root).empty());
}

TEST_F(Launch, AJobStartsTheRunnerNextToThisProgramWithoutArguments)
{
    RecordingStarter starter;
    starter.startInstead(standinPath());
    setenv("QUANDOR_STANDIN_WAIT", "1", 1);
    auto job = options("North");
    job->value_put("ClassName", "TraceTableModJob");
    Tools_Qt::execute_SingleCPU(job);

    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].program, QCoreApplication::applicationDirPath() + "/Quandor_SingleCPU");
    EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());

    StandinRecord seen;
    ASSERT_TRUE(waitForStandinRecord(record.path(), seen));
    EXPECT_TRUE(seen.arguments.isEmpty());
    EXPECT_EQ(seen.className, "TraceTableModJob");
    // Detached: the runner goes on after the launch returned, until it is told to end.
    ASSERT_GT(seen.pid, 0);
    EXPECT_FALSE(processGone(seen.pid));
    // The pid was checked to be above zero first, since kill with 0 or a negative number addresses
    // a whole group of processes.
    ASSERT_EQ(kill(static_cast<pid_t>(seen.pid), SIGTERM), 0);
    // The signal takes effect at some later moment, so the end is polled for, up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(seen.pid), 20000);
}

TEST_F(Launch, AStartThatFailsIsShownAndLeavesNoCopy)
{
    struct Case {
        const char* name;
        std::function<void(std::shared_ptr<DataStore>)> launch;
        QString program;
        const char* caller;
    };
    // Both launch functions share the failure path and differ in the program they ask for and the
    // name they print.
    const std::vector<Case> cases = {
        {"window", [](auto s) { Tools_Qt::execute_GUI("LCRefractionProject", s); },
         QCoreApplication::applicationFilePath(), "Tools_Qt::execute_GUI"},
        {"job", [](auto s) { Tools_Qt::execute_SingleCPU(s); },
         QCoreApplication::applicationDirPath() + "/Quandor_SingleCPU", "Tools_Qt::execute_SingleCPU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With false, start requests are noted but reported as failed.
        RecordingStarter starter(false);
        ModalDriver driver;
        QString shown;
        // Queued before the launch, which blocks in the message box. The text is copied out here
        // because the box is closed by the time it is checked.
        driver.press("Cannot start program", "OK",
                     [&shown](QWidget* box) { shown = qobject_cast<QMessageBox*>(box)->text(); });
        const auto store = options(c.name);
        const Captured printed = capture([&] { c.launch(store); });
        driver.finish();
        EXPECT_EQ(printed.linesStartingWith(std::string(c.caller) + " cannot start program " + c.program.toStdString()), 1)
            << printed.out;
        EXPECT_TRUE(shown.contains(c.program)) << shown.toStdString();
        // One request, so a failed start is not tried again. The fixed file stays written, while
        // the copy and the variable naming it are taken back, so a later launch cannot inherit
        // them.
        EXPECT_EQ(starter.starts().size(), 1u);
        EXPECT_EQ(storeBytesOfFile(fixedFile()), storeBytes(store));
        EXPECT_TRUE(launchCopies(root).empty());
        EXPECT_TRUE(qgetenv(QuandorAppData::ExecutionDataVariable).isEmpty());
    }
}
