// The job runner: the built program started as a window starts it, the registry, and the one
// failure path of a failing job.

#include "Job/Job_Base.h"
#include "Job/Job_Launch.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <locale>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Read from the singleton at each call, so the tests look in the same folder as the application
// code in this process.
fs::path dataRoot()
{
    return QuandorAppData::singleton().m_quandorPath;
}

// Every path under the folder, relative to it.
std::set<std::string> tree(const fs::path& folder)
{
    // The iterator throws if the folder does not exist. Callers use the set for a before-and-after
    // comparison by relative path.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.insert(fs::relative(entry.path(), folder).string());
    return paths;
}

// The files of the month folder under "JobFiles" or "JobDetails" whose name starts with prefix.
std::vector<fs::path> runFiles(const std::string& category, const std::string& prefix)
{
    std::vector<fs::path> found;
    const fs::path root = dataRoot() / category;
    // A missing category folder counts as no files; the iterator below would throw on it.
    if (!fs::exists(root))
        return found;
    // rfind with position 0 is a starts-with test. A prefix also takes longer class names:
    // "ExecuteFlow_" would match a file of ExecuteFlow_Shot. The order of the results is not
    // defined.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

std::shared_ptr<DataStore> executionData(const std::string& className)
{
    // An empty name leaves the ClassName key out altogether rather than storing an empty value.
    auto store = DataStore::instance();
    if (!className.empty())
        store->value_put("ClassName", className);
    return store;
}

std::shared_ptr<DataStore> lastJobData(const RunnerResult& run, const std::string& type)
{
    // Searches from the back, so the latest event of the type wins. Null entries are skipped, and
    // a run without such an event gives null, which the caller has to check.
    for (auto it = run.events.rbegin(); it != run.events.rend(); ++it)
        if (*it && (*it)->value_get("Event_Type", "") == type)
            return (*it)->tree_get("JobData");
    return nullptr;
}

// Checks the closing events of a failed run: the finished event with "Result" "Failed", then a
// last update "Finished", "Failed" and the reason.
void expectFailedEnd(const std::vector<std::shared_ptr<DataStore>>& events, const std::string& className,
                     const std::string& reasonPart)
{
    // Earlier updates may come first, so only the last two events are looked at. A failed ASSERT
    // in this helper returns from the helper, and the calling test goes on.
    ASSERT_GE(events.size(), 2u);
    const auto& finished = events[events.size() - 2];
    const auto& last = events.back();
    ASSERT_TRUE(finished && last);
    EXPECT_EQ(finished->value_get("Event_Type", ""), "Event_JobFinished");
    auto options = finished->tree_get("JobData");
    // A missing class name reads as "", so passing "" for className accepts a run that never
    // learned its class.
    EXPECT_EQ(options->value_get("ClassName", ""), className);
    EXPECT_EQ(options->value_get("Result", ""), "Failed");
    EXPECT_EQ(last->value_get("Event_Type", ""), "Event_JobUpdate");
    auto status = last->tree_get("JobData");
    EXPECT_EQ(status->value_get("Status", ""), "Finished");
    EXPECT_EQ(status->value_get("Result", ""), "Failed");
    EXPECT_EQ(status->value_get("ClassName", ""), className);
    // A substring is enough, since the reason may stand inside a longer text.
    EXPECT_NE(status->value_get("Current", "").find(reasonPart), std::string::npos)
        << status->value_get("Current", "");
}

// ---- test jobs for the failure path, run by Job_Launch in a child process -----------------------

class TestJob : public Job_Base {
public:
    explicit TestJob(std::function<void(TestJob&)> work)
        : m_work(std::move(work))
    {
    }
    // Nothing is caught here: an exception from the work leaves run() and is the launcher's to
    // handle.
    void run() override { m_work(*this); }
    std::string processDescription() override { return "Test job"; }

    // A thread that takes the status lock and never lets it go, as a stuck worker would.
    void holdStatusForEver()
    {
        // The promise makes this call return only after the other thread owns the lock, so
        // whatever the job does next is sure to find it taken.
        std::promise<void> held;
        // Detached because the thread never ends and could not be joined; it goes when the child
        // process exits. It refers to the local promise, which is why the caller waits below
        // before returning.
        std::thread([this, &held] {
            m_statusLock.lock();
            held.set_value();
            // The temporary promise lives until the end of the full expression, so it is neither
            // fulfilled nor broken while wait() runs, and the thread blocks for good.
            std::promise<void>().get_future().wait();
        }).detach();
        held.get_future().wait();
    }

private:
    std::function<void(TestJob&)> m_work;
};

Job_Registry_Row testRow(const std::string& name, std::function<void(TestJob&)> work)
{
    // The factory holds its own copy of the work, so the row can be copied into the child's
    // registry and each call makes a new job.
    return {name, "Test job", [work] { return std::unique_ptr<Job_Base>(new TestJob(work)); }};
}

// Runs Job_Launch over the registry plus the test rows in a child of this process; the exit
// status of the child.
int launchInChild(const std::vector<Job_Registry_Row>& extra, std::time_t clock = 0)
{
    // Text still buffered here would be copied into the child by fork and could be printed twice.
    std::fflush(stdout);
    // The failing jobs may end their process or leave a stuck thread behind, so they get a process
    // of their own. The child inherits the environment, and with it the name of the execution data
    // saved just before.
    const pid_t pid = fork();
    if (pid == 0) {
        // The reports and backtraces of the failing jobs are not this test's output.
        if (!std::freopen("/dev/null", "w", stdout))
            std::_Exit(99);
        // Set before the launcher is built, because the names of the run's files take their time
        // stamp from this clock.
        Job_Launch::setClockForTest(clock);
        // A copy, so the test rows never enter the shared registry.
        std::vector<Job_Registry_Row> rows = Job_Launch::registry();
        rows.insert(rows.end(), extra.begin(), extra.end());
        Job_Launch launch(rows);
        std::fflush(nullptr);
        // Leaves without static destructors or exit handlers, which belong to the parent's test
        // run. _Exit need not flush open streams, hence the flush just before it.
        std::_Exit(launch.exitStatus());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, for instance 134 for signal 6, so a
    // crash cannot pass for the 0 or 1 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(JobLaunch, RegistryNamesAndTitles)
{
    // Compared with the registry by index, so the order counts as well as the text, down to the
    // double space in "Export binary  picks". A new job needs its row at the same place here and a
    // new count below.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CheckFileSystem", "test file system"},
        {"ImageTestTomoUpdate", "Test inversion"},
        {"CreateNewImageStack", "New image stack"},
        {"GravityInversion_GaussSeidel", "FTG inversion"},
        {"Image_Gather_Import_Segy", "Import segy"},
        {"ImageHorizonPicker", "Stack horizon picker"},
        {"StackCorrAnalysis", "Stack correlation analysis"},
        {"CMPSort", "CMP sort"},
        {"DxDySort", "DX/DY sort"},
        {"Gli3DExport_Job", "Export GLI3D"},
        {"BinaryPickFormatExport_Job", "Export binary  picks"},
        {"PickExport_XYP_Job", "Export picks"},
        {"PickImport_XYP_Job", "Import picks"},
        {"PickImport_FFIDChan_Job", "Import picks"},
        {"PickImport_LinePointPick_Job", "Import picks"},
        {"TraceTableModJob", "Modify table"},
        {"SorvaneTraining", "Sorvane training"},
        {"DxDyFlow", "DXDY flow"},
        {"ExportSegy", "Export SEGY"},
        {"SWI_ComputeDispersionCurves", "Dispersion curves"},
        {"SWI_InversionBatch", "SWI inversion"},
        {"SWI_ModelCreation", "SWI model creation"},
        {"ExecuteFlow_Shot", "Execute flow"},
        {"ExecuteFlow", "Execute flow"},
        {"GenerateProfileStacks", "Generate profile stacks"},
        {"GenerateProfileUsingGrid", "Generate profiles"},
        {"GenerateProfileUsingLines", "Generate profiles"},
        {"SyntheticExport_2D", "Synthetic export"},
        {"SyntheticExport", "Synthetic export"},
        {"CreateShotStationStack", "Create shot/station stacks"},
        {"AANS_Job_SyntheticPick", "ANS synthetic picks"},
        {"TomoVNSJob_SyntheticPick", "VNS synthetic picks"},
        {"GliImportJob", "Import GLI file"},
        {"ImportOtherProjectAsciiLimit", "Import other project"},
        {"SegyImportHDF5", "SEG-Y >> HDF5"},
        {"SegyImportSorted", "Import SEG-Y files"},
        {"SegyImportJob_Child", "Import SEG-Y files"},
        {"SegyImportJob", "Import SEG-Y files"},
        {"AANS_Job_CPU", "AANS analysis"},
        {"TomoVNSJob_CPU", "VNS analysis"},
        {"ProjectMergeJob_Datasets", "Project merge"},
        {"ProjectMergeJob_Merges", "Project merge"},
        {"BrenlowDirectImport_Seismic", "Brenlow/Seismic import"},
        {"BrenlowDirectImport_Picks", "Brenlow/Picks import"},
        {"BinaryImportJob_Multiple", "Import multiple binary datasets"},
        {"BinaryImportJob", "Import binary geometry"},
        {"DelayTimeJob", "Delay time analysis"},
        {"DelayTimeJob_BigData", "Delay time analysis"},
        {"DelayTimeJob_Grid", "Delay time analysis"},
    };
    EventReader reader; // the jobs made here send their final status somewhere harmless
    const auto& rows = Job_Launch::registry();
    // Stops the test before the loop if the registry has grown, as the index would otherwise run
    // past the 49 expected rows.
    ASSERT_EQ(rows.size(), 49u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].first) << i;
        EXPECT_EQ(rows[i].title, expected[i].second) << i;
        // A row may have no factory; its name and title are checked all the same.
        if (rows[i].factory) {
            auto job = rows[i].factory();
            ASSERT_TRUE(job) << rows[i].name;
            EXPECT_EQ(job->processDescription(), rows[i].title) << rows[i].name;
        }
    }
}

#ifdef QUANDOR_RUNNER

TEST(JobLaunch, RunnerRunsAJobAndWritesItsFiles)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const fs::path root = dataRoot();
    // An existing merge: its folder with a description.
    fs::create_directories(root / "Merges" / "m1");
    auto description = DataStore::instance();
    description->value_put("Name", "m1");
    QuandorFileSystem::singleton().dataStore_save((root / "Merges" / "m1" / "Description.file").string(), description);

    auto data = executionData("ExecuteFlow");
    data->value_put("Merge_Name", "m1");
    data->value_put("QuandorPath", root.string());
    data->list_put("Files", {"a.sgy"});
    const RunnerResult run = runRunner(data, reader);
    EXPECT_EQ(run.status, 0) << run.out;

    // The summary: class, the kind of run, run time, a blank, then the listing of the options.
    const auto summaries = runFiles("JobFiles", "ExecuteFlow_");
    // Holds only while no earlier ExecuteFlow run has left a summary in this data folder.
    ASSERT_EQ(summaries.size(), 1u);
    // The four groups are day, hour, minute and second; month and year are in the folder's name. A
    // run started on the 14th at 22:13:20 gives ExecuteFlow_14_22_13_20.txt.
    EXPECT_TRUE(std::regex_match(summaries[0].filename().string(),
                                 std::regex("ExecuteFlow_[0-9]{2}_[0-9]{2}_[0-9]{2}_[0-9]{2}\\.txt")));
    const auto lines = fileLines(summaries[0]);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "ExecuteFlow");
    EXPECT_EQ(lines[1], "Single CPU (not MPI)");
    // Two forms are accepted: "0 min 3 sec" for a short run, and "2 h 5 m 7 s", with days in front
    // if there are any, for a long one.
    const std::regex runTime("[0-9]+ min [0-9]+ sec|([0-9]+ d )?[0-9]+ h [0-9]+ m [0-9]+ s");
    EXPECT_TRUE(std::regex_match(lines[2], runTime)) << lines[2];
    EXPECT_EQ(lines[3], " ");
    // The rest of the file is compared whole, so the summary must list exactly the options given.
    // A list shows its count first, then its items on indented lines.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{"DataStore::printContents BEGIN", "VALUE: ClassName = ExecuteFlow",
                                        "VALUE: Merge_Name = m1", "VALUE: QuandorPath = " + root.string(),
                                        "STRINGLIST: Files = 1", "         a.sgy", "DataStore::printContents END"}));
    EXPECT_TRUE(runFiles("JobFiles", "ExecuteFlow_").size() == 1); // no ".log": no log lines
    EXPECT_TRUE(runFiles("JobDetails", "ExecuteFlow_").empty());   // no details lines

    // The flow record in the merge, named with the end of the run.
    std::vector<fs::path> flows;
    for (const auto& entry : fs::directory_iterator(root / "Merges" / "m1" / "Flows"))
        flows.push_back(entry.path());
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_TRUE(std::regex_match(flows[0].filename().string(),
                                 std::regex("ExecuteFlow_(January|February|March|April|May|June|July|August|"
                                            "September|October|November|December)_[0-9]{2}_[0-9]{4}_[0-9]{2}_"
                                            "[0-9]{2}_[0-9]{2}\\.txt")))
        << flows[0];
    const auto flow = fileLines(flows[0]);
    ASSERT_GE(flow.size(), 3u);
    // "Run time = " is 11 characters long, which is why the time is cut out from position 11
    // below.
    ASSERT_EQ(flow[0].rfind("Run time = ", 0), 0u);
    EXPECT_TRUE(std::regex_match(flow[0].substr(11), runTime)) << flow[0];
    EXPECT_EQ(flow[1], "Job options - DataStore::printContents BEGIN");
    EXPECT_EQ(flow.back(), "Job options - DataStore::printContents END");

    // The printed store and the details file name.
    EXPECT_NE(run.out.find("Job_Launch::Job_Launch() VALUE: ClassName = ExecuteFlow\n"), std::string::npos);
    EXPECT_NE(run.out.find("=========== DETAILS FILE NAME ============== " + root.string() + "/JobDetails/"),
              std::string::npos);

    // The events: the finished event with the options, then the job's last status.
    ASSERT_EQ(eventTypes(run.events), (std::vector<std::string>{"Event_JobFinished", "Event_JobUpdate"}));
    auto options = run.events[0]->tree_get("JobData");
    EXPECT_EQ(options->value_get("ClassName", ""), "ExecuteFlow");
    // Success is told by the absence of Result; the key appears for a failed run.
    EXPECT_FALSE(options->value_exists("Result"));
    auto status = run.events[1]->tree_get("JobData");
    EXPECT_EQ(status->value_get("Status", ""), "Finished");
    EXPECT_EQ(status->value_get("Percent", ""), "100");
    EXPECT_EQ(status->value_get("ClassName", ""), "ExecuteFlow");
    EXPECT_EQ(status->value_get("Merge_Name", ""), "m1");
    EXPECT_FALSE(status->value_get("EndDate", "").empty());
    // A different process number shows that the job ran in the started program and not inside this
    // test.
    EXPECT_NE(run.events[1]->value_get("PID", ""), std::to_string(::getpid()));
    // The status names the summary, so that a window can open it: its stamp has seconds, the
    // start date only minutes.
    EXPECT_EQ(status->value_get("SummaryFile", ""), summaries[0].string());
}

TEST(JobLaunch, FlowRecordOnlyForAnExistingMerge)
{
    EventReader reader;
    const fs::path root = dataRoot();
    struct Case {
        const char* merge;
        bool withPath;
    };
    // The first case lacks both the path and the merge folder, the second lacks the folder, and in
    // the third the name climbs out of "Merges". In all three the run itself succeeds and simply
    // leaves no flow record.
    for (const Case& c : {Case{"m2", false}, Case{"m3", true}, Case{"../m4", true}}) {
        auto data = executionData("ExecuteFlow");
        data->value_put("Merge_Name", c.merge);
        if (c.withPath)
            data->value_put("QuandorPath", root.string());
        const RunnerResult run = runRunner(data, reader);
        EXPECT_EQ(run.status, 0) << c.merge;
        EXPECT_EQ(eventTypes(run.events), (std::vector<std::string>{"Event_JobFinished", "Event_JobUpdate"}));
        EXPECT_FALSE(fs::exists(root / "Merges" / c.merge)) << c.merge;
        // Checked directly because "Merges/../m4" cannot be resolved when "Merges" does not exist,
        // and the check above would then pass even if the folder "m4" had been made.
        EXPECT_FALSE(fs::exists(root / "m4"));
    }
}

TEST(JobLaunch, UnknownOrMissingClassNameRunsNothing)
{
    EventReader reader;
    const fs::path root = dataRoot();
    // The empty name means no ClassName at all. "checkfilesystem" differs from a registered name
    // in case alone, so the lookup has to be case-sensitive.
    for (const std::string name : {"", "checkfilesystem", "NoSuchJob"}) {
        const auto before = tree(root);
        const RunnerResult run = runRunner(executionData(name), reader);
        EXPECT_EQ(run.status, 1) << name;
        // An unknown class ends without any event, unlike missing or damaged execution data, where
        // the failed end is still announced.
        EXPECT_TRUE(run.events.empty()) << name;
        // With no class name, the run's files are named with "ERROR" in its place.
        const std::string shown = name.empty() ? "ERROR" : name;
        EXPECT_NE(run.out.find("Job_Launch::Job_Launch() DataStore::printContents BEGIN"), std::string::npos);
        EXPECT_TRUE(std::regex_search(run.out, std::regex("=========== DETAILS FILE NAME ============== .*/JobDetails/"
                                                          "[A-Za-z]+_[0-9]{4}/" + shown + "_[0-9_]+\\.txt\n")))
            << run.out;
        EXPECT_NE(run.out.find("Job_Launch::Job_Launch() (job == 0) \n"), std::string::npos);
        // Only the month folders of the run files and the clean-up's records folder may be new.
        std::set<std::string> added;
        // The execution data files are put there by starting the run, so paths beginning with that
        // name are left out of the comparison.
        for (const std::string& path : tree(root))
            if (!before.count(path) && path.rfind("execution.data", 0) != 0)
                added.insert(path);
        // Folders pass and run files do not: "JobFiles/May_2024" matches, but a .txt inside it
        // would not.
        for (const std::string& path : added)
            EXPECT_TRUE(std::regex_match(path, std::regex("(JobFiles|JobDetails)(/[A-Za-z]+_[0-9]{4})?|\\.Runs"))) << path;
    }
}

TEST(JobLaunch, MissingExecutionDataEndsWithStatusOne)
{
    EventReader reader;
    // Both sources have to go, the copy saved for a launch and the fixed file, or the runner could
    // still find data to read.
    QuandorAppData::singleton().executionData_Discard();
    std::error_code ec;
    // The error_code form does not throw, so a file that is already gone is no obstacle.
    fs::remove(dataRoot() / "execution.data", ec);
    const auto before = folderTree(dataRoot().string());
    // Null data, so nothing is saved for this run.
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 1);
    // The window still reads the end of what it started; nothing was made.
    expectFailedEnd(run.events, "", "execution data missing: " + (dataRoot() / "execution.data").string());
    EXPECT_EQ(folderTree(dataRoot().string()), before);
}

TEST(JobLaunch, DamagedExecutionDataRunNothingAndMakeNoFolder)
{
    EventReader reader;
    // The execution data of a flow as its window saves them: values, a list, an option tree and
    // a polygon buffer, the fixed file and this launch's copy.
    auto data = executionData("ExecuteFlow");
    data->value_put("Merge_Name", "m1");
    data->value_put("QuandorPath", dataRoot().string());
    data->list_put("Files", {"a.sgy", "b.sgy"});
    data->tree_get("Options")->value_putInt32("Threads", 4);
    auto polygon = Buffer::instance(0);
    for (int i = 0; i < 64; ++i)
        polygon->putDouble(i * 12.5);
    data->buffer_put("Polygon", polygon);
    // After serialize, m_position is the length of the record. The array behind it may be longer,
    // so the bytes are taken up to that position and not to the end of the array.
    auto whole = Buffer::instance(0);
    data->serialize(whole);
    const size_t length = whole->m_position;
    const Bytes bytes(whole->m_array, whole->m_array + length);

    struct Case {
        std::string what;
        std::function<Bytes(Bytes)> damage;
    };
    // Makes a function that keeps the first n bytes. The bytes are passed by value, so each case
    // starts again from the whole record.
    auto cut = [](size_t n) { return [n](Bytes b) { b.resize(n); return b; }; };
    // The cuts move from nothing through the first eight bytes into the values and up to one byte
    // short. In "a count beyond the file" bytes 8 to 10 become 0x7f; read as a 32-bit count that
    // is over 8 million in either byte order, far more than the file holds.
    const std::vector<Case> cases = {
        {"empty", cut(0)},
        {"inside the magic", cut(3)},
        {"magic only", cut(4)},
        {"magic and version", cut(8)},
        {"inside the values", cut(24)},
        {"half", cut(length / 2)},
        {"all but the last byte", cut(length - 1)},
        {"a count beyond the file", [](Bytes b) { b[8] = b[9] = b[10] = 0x7f; return b; }},
        {"not a store", [](Bytes) { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saved again for each case, since the run removes the copy it has read.
        capture([&] { QuandorAppData::singleton().executionData_Save(data); });
        const char* named = std::getenv(QuandorAppData::ExecutionDataVariable);
        ASSERT_TRUE(named);
        // Copied into a string at once, because the pointer from getenv may stop being valid when
        // the environment is changed later.
        const std::string copy = named;
        // The file holds the record, padded after it.
        const Bytes file = readBytes(copy);
        // The saved file may be longer than the record. The damage is therefore done to the
        // record's own bytes: a cut that took nothing but padding would harm nothing.
        ASSERT_GE(file.size(), length);
        ASSERT_EQ(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)), bytes);
        writeBytes(copy, c.damage(bytes));
        // Listed after the damage is written, so the copy used up by the run is the single
        // difference expected afterwards.
        auto before = folderTree(dataRoot().string());
        const RunnerResult run = runRunner(nullptr, reader);
        EXPECT_EQ(run.status, 1) << run.out;
        // Only the copy went, read once; the whole fixed file beside it was not taken instead.
        before.erase(fs::relative(copy, dataRoot()).string());
        EXPECT_EQ(folderTree(dataRoot().string()), before);
        ASSERT_GE(run.events.size(), 2u) << run.out;
        // How much of the options survives depends on where the damage lies, so the class name may
        // be missing or right, but never anything else. With just the last byte gone it must have
        // been read.
        const std::string className =
            run.events[run.events.size() - 2]->tree_get("JobData")->value_get("ClassName", "");
        EXPECT_TRUE(className.empty() || className == "ExecuteFlow") << className;
        if (c.what == "all but the last byte") {
            EXPECT_EQ(className, "ExecuteFlow");
        }
        expectFailedEnd(run.events, className, "execution data damaged: " + copy);
    }

    // The same file whole runs the flow and leaves its record.
    const size_t records = runFiles("JobFiles", "ExecuteFlow_").size();
    capture([&] { QuandorAppData::singleton().executionData_Save(data); });
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    // A finished event without a Result, as a successful run sends it.
    EXPECT_EQ(finishedResult(run), "(none)");
    EXPECT_EQ(runFiles("JobFiles", "ExecuteFlow_").size(), records + 1);
}

TEST(JobLaunch, RegisteredClassNotBuiltFailsClearly)
{
    // Every registered class is built; a row without a factory stands for one that is not.
    EventReader reader;
    QuandorAppData::singleton().executionData_Save(executionData("PendingTestJob"));
    // The name is known but there is nothing to build the job with. Unlike an unknown class, this
    // announces a failed end and still writes a summary.
    EXPECT_EQ(launchInChild({{"PendingTestJob", "Pending test", nullptr}}), 1);
    QuandorAppData::singleton().executionData_Discard();
    expectFailedEnd(decodeEvents(reader.drain()), "PendingTestJob", "job class not available");
    EXPECT_EQ(runFiles("JobFiles", "PendingTestJob_").size(), 1u);
}

TEST(JobLaunch, OptionsTooLargeForADatagramAreSavedBesideTheSummary)
{
    EventReader reader;
    auto data = executionData("ExecuteFlow");
    // More than three times 64 KB, so the options cannot travel whole in the event. The fill runs
    // through all 256 byte values before it repeats (36 gives 252, 37 wraps to 3), which makes
    // lost or zeroed stretches show in the comparison.
    auto stream = Buffer::instance(200000);
    for (int i = 0; i < 200000; ++i)
        stream->putUnsignedChar(static_cast<unsigned char>(i * 7));
    data->buffer_put("Stream", stream);
    data->list_put("Files", {"x"});
    const RunnerResult run = runRunner(data, reader);
    EXPECT_EQ(run.status, 0);
    auto options = lastJobData(run, "Event_JobFinished");
    ASSERT_TRUE(options);
    const auto finished = run.events[0];
    // The event marks that it was cut down, keeps the class name, and points to the complete
    // options through OptionsFile.
    EXPECT_TRUE(finished->value_exists("EventTruncated"));
    EXPECT_EQ(options->value_get("ClassName", ""), "ExecuteFlow");
    const std::string file = options->value_get("OptionsFile", "");
    EXPECT_TRUE(std::regex_search(file, std::regex("/JobFiles/[A-Za-z]+_[0-9]{4}/ExecuteFlow_[0-9_]+\\.ds$"))) << file;
    // Starts as true, so the read has to clear it for the test to go on.
    bool damaged = true;
    auto saved = QuandorFileSystem::singleton().dataStore_readChecked(file, damaged);
    ASSERT_FALSE(damaged);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value_get("ClassName", ""), "ExecuteFlow");
    EXPECT_EQ(saved->list_get("Files"), std::vector<std::string>{"x"});
    auto back = saved->buffer_get("Stream");
    ASSERT_TRUE(back);
    // Both buffers go back to the start, so where the last read or write stopped plays no part in
    // the comparison.
    back->m_position = 0;
    stream->m_position = 0;
    ASSERT_EQ(back->length(), stream->length());
    EXPECT_EQ(Bytes(back->m_array, back->m_array + back->length()), Bytes(stream->m_array, stream->m_array + stream->length()));
}

#endif // QUANDOR_RUNNER

TEST(JobLaunch, FailingJobsStillAnnounceTheirEnd)
{
    // One way for a job to fail. Each case runs in its own child and has to end with exit status 1
    // and one summary file.
    struct Case {
        std::string name;
        std::function<void(TestJob&)> work;
        std::string reason; // part of the last "Current"; "" for a job that failed by itself
    };
    const std::vector<Case> cases = {
        {"TestReports",
         [](TestJob& job) {
             job.status_Current("Reading");
             // 101 reports are enough to pass the limit on errors. The reason announced is then
             // the limit itself, not the text of the last report.
             for (int i = 0; i < 101; ++i)
                 Errors::handle("bad trace " + std::to_string(i), __LINE__, "JobLaunchTest.cpp");
         },
         "Too many serious errors"},
        {"TestFatal", [](TestJob&) { Errors::fatal("no such dataset", __LINE__, "JobLaunchTest.cpp"); },
         "no such dataset"},
        {"TestStatusHeld",
         [](TestJob& job) {
             // The status lock is now held for good by another thread. The fatal end must still
             // send its two events and exit; waiting for the lock would hang the child, and this
             // test with it.
             job.holdStatusForEver();
             Errors::fatal("stuck", __LINE__, "JobLaunchTest.cpp");
         },
         "stuck"},
        {"TestThrows", [](TestJob&) { throw std::runtime_error("broken input"); }, "broken input"},
        {"TestWorkerThrows",
         [](TestJob&) {
             // An exception that leaves a thread's function goes to std::terminate, and no catch
             // around run() can see it. The reason must reach the last event all the same.
             std::thread worker([] { throw std::runtime_error("worker broke"); });
             worker.join();
         },
         "worker broke"},
        {"TestSetsFailed",
         [](TestJob& job) {
             // This job returns normally and has merely marked its result, yet the exit status and
             // the finished event must both say "Failed".
             job.status_SetMap("Result", "Failed");
             job.status_AddComment("nothing to import");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventReader reader;
        QuandorAppData::singleton().executionData_Save(executionData(c.name));
        EXPECT_EQ(launchInChild({testRow(c.name, c.work)}), 1);
        QuandorAppData::singleton().executionData_Discard();
        const auto events = decodeEvents(reader.drain());
        // A job that failed by itself sends exactly two events, and its comment must survive into
        // the last one. The other cases may have sent updates before the end, so they go through
        // the looser check.
        if (c.reason.empty()) {
            ASSERT_EQ(eventTypes(events), (std::vector<std::string>{"Event_JobFinished", "Event_JobUpdate"}));
            EXPECT_EQ(events[0]->tree_get("JobData")->value_get("Result", ""), "Failed");
            auto status = events[1]->tree_get("JobData");
            EXPECT_EQ(status->value_get("Status", ""), "Finished");
            EXPECT_EQ(status->list_get("Comments"), std::vector<std::string>{"nothing to import"});
        } else {
            expectFailedEnd(events, c.name, c.reason);
        }
        EXPECT_EQ(runFiles("JobFiles", c.name + "_").size(), 1u);
    }
}

// Two runs of one class started in the same second keep both records: the second run's summary,
// log, details and flow record take "_2" before the extension.
TEST(JobLaunch, RunsInTheSameSecondKeepBothRecords)
{
    const fs::path root = dataRoot();
    fs::create_directories(root / "Merges" / "same");
    // A plain line of text is enough here for the folder to count as an existing merge, which the
    // flow record requires.
    std::ofstream((root / "Merges" / "same" / "Description.file").string()) << "test merge\n";
    const std::vector<Job_Registry_Row> rows = {testRow("TestSameSecond", [](TestJob& job) {
        job.m_log.push_back("run of " + job.m_options->value_get("Run", ""));
        job.details_add_message("run of " + job.m_options->value_get("Run", ""), false, false, false);
    })};
    // Both runs get this one clock value, so their names are bound to collide, however long the
    // first run takes.
    const std::time_t fixed = 1700000000;
    for (const char* which : {"first", "second"}) {
        auto data = executionData("TestSameSecond");
        data->value_put("Run", which);
        data->value_put("Merge_Name", "same");
        data->value_put("QuandorPath", root.string());
        QuandorAppData::singleton().executionData_Save(data);
        // The runs follow one another: the first has exited and its files are on disk before the
        // second picks its names.
        ASSERT_EQ(launchInChild(rows, fixed), 0) << which;
    }
    auto names = [](const std::vector<fs::path>& paths) {
        std::set<std::string> found;
        for (const auto& p : paths)
            found.insert(p.filename().string());
        return found;
    };
    std::tm local{};
    // The expected stamp is worked out in local time, as the run's file names are, so the test
    // does not depend on the time zone. In UTC it would be 14_22_13_20.
    localtime_r(&fixed, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%d_%H_%M_%S", &local);
    const std::string stem = std::string("TestSameSecond_") + stamp;
    // Summary and log of one run share the same suffix, so the pair can be matched by name.
    EXPECT_EQ(names(runFiles("JobFiles", "TestSameSecond_")),
              (std::set<std::string>{stem + ".txt", stem + ".log", stem + "_2.txt", stem + "_2.log"}));
    EXPECT_EQ(names(runFiles("JobDetails", "TestSameSecond_")), (std::set<std::string>{stem + ".txt", stem + "_2.txt"}));
    for (const auto& [file, which] : {std::pair<std::string, std::string>{stem + ".log", "first"}, {stem + "_2.log", "second"}}) {
        // The full name serves as the prefix. stem + ".log" does not match the second run's log,
        // which goes on with "_2" where the first has the dot.
        const auto found = runFiles("JobFiles", file);
        ASSERT_EQ(found.size(), 1u) << file;
        const auto lines = fileLines(found[0].string());
        // Shows that the first run's log still holds its own text and was not overwritten by the
        // second.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "run of " + which), lines.end()) << file;
    }
    std::vector<std::string> flows;
    // Searched recursively because the record lies in a subfolder of the merge.
    for (const auto& e : fs::recursive_directory_iterator(root / "Merges" / "same"))
        if (e.is_regular_file() && e.path().filename().string().rfind("TestSameSecond_", 0) == 0)
            flows.push_back(e.path().filename().string());
    // '.' sorts before '_', so the name without a suffix comes first and the one with "_2" second.
    std::sort(flows.begin(), flows.end());
    ASSERT_EQ(flows.size(), 2u);
    // "_2.txt" is 6 characters long. Taking it off the second name and adding ".txt" must give the
    // first name exactly, so the suffix is the sole difference between the two.
    EXPECT_EQ(flows[1].substr(0, flows[1].size() - 6) + ".txt", flows[0]) << flows[1];
    EXPECT_EQ(flows[1].substr(flows[1].size() - 6), "_2.txt");
}
