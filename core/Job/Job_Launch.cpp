#include "Job/Job_Launch.h"

#include "Shared/Base/RunLeftovers.h"
#include "Shared/Base/LocalTime.h"
#include "Shared/Base/ExceptionText.h"
#include "Job/DelayTime/DelayTimeJob.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_Grid.h"
#include "Job/ExecuteFlow.h"
#include "Job/ExecuteFlow_Shot.h"
#include "Job/DxDyFlow.h"
#include "Job/DxDySort.h"
#include "Job/ExportSegy.h"
#include "Job/Gravity/GravityInversion_GaussSeidel.h"
#include "Job/Import/BinaryImportJob.h"
#include "Job/Import/BinaryImportJob_Multiple.h"
#include "Job/Import/BrenlowDirectImport.h"
#include "Job/Import/GliImportJob.h"
#include "Job/Import/ImportOtherProjectAsciiLimit.h"
#include "Job/Import/ProjectMergeJob_Datasets.h"
#include "Job/Import/ProjectMergeJob_Merges.h"
#include "Job/Import/SegyImportJobs.h"
#include "Job/IPC_Sender.h"
#include "Job/Image/CreateNewImageStack.h"
#include "Job/Image/ImageHorizonPicker.h"
#include "Job/Image/ImageTestTomoUpdate.h"
#include "Job/Image/Image_Gather_Import_Segy.h"
#include "Job/Image/StackCorrAnalysis.h"
#include "Job/Job_Base.h"
#include "Job/QtUDP_Sender.h"
#include "Job/SWI/SWI_ComputeDispersionCurves.h"
#include "Job/SWI/SWI_InversionBatch.h"
#include "Job/SWI/SWI_ModelCreation.h"
#include "Job/SegyImportHDF5.h"
#include "Job/SorvaneTraining.h"
#include "Job/Sort/CMPSort.h"
#include "Job/CheckFileSystem.h"
#include "Job/SyntheticExport.h"
#include "Job/SyntheticExport_2D.h"
#include "Job/BinaryPickFormatExport_Job.h"
#include "Job/Gli3DExport_Job.h"
#include "Job/PickExport_XYP_Job.h"
#include "Job/PickImport_FFIDChan_Job.h"
#include "Job/PickImport_LinePointPick_Job.h"
#include "Job/PickImport_XYP_Job.h"
#include "Job/Stack/CreateShotStationStack.h"
#include "Job/Stack/GenerateProfileStacks.h"
#include "Job/Stack/GenerateProfileUsingGrid.h"
#include "Job/Stack/GenerateProfileUsingLines.h"
#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Job/TomoAANS/AANS_Job_SyntheticPick.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_SyntheticPick.h"
#include "Job/TraceTableModJob.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <exception>
#include <fstream>
#include <mutex>

namespace Velmora {

namespace {

const char* const kFile = "Job_Launch.cpp";

template <class T>
Job_Registry_Row row(const char* name, const char* title)
{
    return {name, title, [] { return std::unique_ptr<Job_Base>(new T(true)); }};
}

// A built class that computes nothing in this system; its launch ends as failed, with its reason.
template <class T>
Job_Registry_Row rowEmpty(const char* name, const char* title)
{
    Job_Registry_Row r = row<T>(name, title);
    r.computes = false;
    return r;
}

// Stands in for a registered class that is not built, so that its launch ends like a failed
// job: summary file, finished event and last status with "Result" = "Failed".
class Job_Unavailable : public Job_Base {
public:
    explicit Job_Unavailable(std::string title)
        : m_title(std::move(title))
    {
    }
    void run() override {}
    std::string processDescription() override { return m_title; }

private:
    std::string m_title;
};

// Plain writes for the failure path: no lock that a failing thread may hold, no report that
// could end the process a second time.
void writeOut(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const std::string& line : lines)
        out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

// The failure path's summary replaces the one in place only once it is written whole: on a disk
// that has filled up meanwhile, the summary written at the launch stays rather than an empty file.
bool replaceLines(const std::string& path, const std::vector<std::string>& lines)
{
    const std::string temporary = QuandorFileSystem::file_temporaryName(path);
    if (writeLines(temporary, lines) && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    // A disk too full for a second file may still take the summary in the place of the first.
    return writeLines(path, lines);
}

// What the failure path needs of the run in progress.
struct Run {
    Job_Base* job = nullptr;
    std::shared_ptr<DataStore> options;
    std::string className;
    std::string startStamp;
    std::string jobFilesFolder;
    ElapsedTimer timer;
};

std::atomic<Run*> g_run{nullptr};
std::atomic<bool> g_failed{false};

// The summary file: class, the kind of run, run time, a blank, then the listing of the options.
std::vector<std::string> summaryLines(const Run& run, const std::string& runTime)
{
    std::vector<std::string> lines = {run.className, "Single CPU (not MPI)", runTime, " "};
    run.options->printContents("", true, lines);
    // What the job had to say about its input (files cut short, entries skipped) stays with it.
    // A failing job may hold its status lock for ever; its comments are then left out.
    if (run.job)
        for (const std::string& comment : run.job->status_CommentsNoWait())
            lines.push_back("Comment: " + comment);
    return lines;
}

// Execution data too large for one datagram are saved whole beside the summary file, and the
// finished event names that file, since the event itself goes out reduced to its text values.
void saveLargeOptions(Run& run)
{
    // A run refused before its folders exist has nowhere to put them.
    if (run.jobFilesFolder.empty())
        return;
    auto probe = Buffer::instance(0);
    run.options->serialize(probe);
    // Room for the event's own keys next to the options.
    if (static_cast<int64_t>(probe->m_position) + 4096 <= IPC_Sender::MaxDatagram)
        return;
    const std::string path = run.jobFilesFolder + "/" + run.className + "_" + run.startStamp + ".ds";
    QuandorFileSystem::singleton().dataStore_save(path, run.options);
    run.options->value_put(IPC::OptionsFile, path);
}

// The one failure path, run at most once: the failed job still leaves its summary and
// announces its end, so that no window shows it running for ever.
void failRun(const std::string& reason)
{
    if (g_failed.exchange(true))
        return;
    Run* run = g_run.load();
    if (!run)
        return;
    IPC_Sender::BoundedWaits bounded;
    writeOut("Job_Launch::Job_Launch() job failed: " + reason);
    if (!run->jobFilesFolder.empty()) {
        const std::string summary = run->jobFilesFolder + "/" + run->className + "_" + run->startStamp + ".txt";
        if (!replaceLines(summary, summaryLines(*run, run->timer.time())))
            writeOut("Job_Launch::Job_Launch() could not write " + summary);
    }
    run->options->value_put(Job_Strings::Result, Job_Strings::Failed);
    saveLargeOptions(*run);
    QtUDP_Sender::singleton().send_jobfinished(run->options);
    run->job->status_FinishedFailed(reason, run->className);
    if (!run->job->m_log.empty())
        writeLines(run->job->m_logPath, run->job->m_log);
    if (!run->job->m_details.empty())
        writeLines(run->job->m_detailsPath, run->job->m_details);
}

// A launch whose execution data did not read whole: half the parameters are not the job the user
// asked for, so nothing runs and no folder is made; the window still reads its end, "Failed"
// with the reason, under the class name when the damaged store still gave one.
void refuseLaunch(Run& run, const std::vector<Job_Registry_Row>& registry, const std::string& reason)
{
    if (!run.options)
        run.options = DataStore::instance();
    run.options->printContents("Job_Launch::Job_Launch() ", true);
    if (run.options->value_exists(WG::ClassName))
        run.className = run.options->value_get(WG::ClassName);
    std::string title = "Job launch";
    for (const Job_Registry_Row& candidate : registry)
        if (!run.className.empty() && candidate.name == run.className)
            title = candidate.title;
    Job_Unavailable job(title);
    if (!run.className.empty())
        job.status_SetMap(WG::ClassName, run.className);
    run.job = &job;
    g_failed.store(false);
    g_run.store(&run);
    failRun(reason);
    g_run.store(nullptr);
}

void onFatalEnd(const std::string& reason)
{
    failRun(reason);
}

[[noreturn]] void onTerminate()
{
    const std::string reason = currentExceptionText();
    // Through the report and the fatal end, so that a second failing thread waits for this one.
    Errors::handle(reason, __LINE__, kFile);
    Errors::endProcess();
}

} // namespace

const std::vector<Job_Registry_Row>& Job_Launch::registry()
{
    // Every registered class has its factory; a row without one (a class not built) would make
    // its launch fail clearly.
    static const std::vector<Job_Registry_Row> rows = {
        row<CheckFileSystem>("CheckFileSystem", "test file system"),
        rowEmpty<ImageTestTomoUpdate>("ImageTestTomoUpdate", "Test inversion"),
        row<CreateNewImageStack>("CreateNewImageStack", "New image stack"),
        row<GravityInversion_GaussSeidel>("GravityInversion_GaussSeidel", "FTG inversion"),
        row<Image_Gather_Import_Segy>("Image_Gather_Import_Segy", "Import segy"),
        row<ImageHorizonPicker>("ImageHorizonPicker", "Stack horizon picker"),
        row<StackCorrAnalysis>("StackCorrAnalysis", "Stack correlation analysis"),
        row<CMPSort>("CMPSort", "CMP sort"),
        row<DxDySort>("DxDySort", "DX/DY sort"),
        row<Gli3DExport_Job>("Gli3DExport_Job", "Export GLI3D"),
        row<BinaryPickFormatExport_Job>("BinaryPickFormatExport_Job", "Export binary  picks"),
        row<PickExport_XYP_Job>("PickExport_XYP_Job", "Export picks"),
        row<PickImport_XYP_Job>("PickImport_XYP_Job", "Import picks"),
        row<PickImport_FFIDChan_Job>("PickImport_FFIDChan_Job", "Import picks"),
        row<PickImport_LinePointPick_Job>("PickImport_LinePointPick_Job", "Import picks"),
        row<TraceTableModJob>("TraceTableModJob", "Modify table"),
        row<SorvaneTraining>("SorvaneTraining", "Sorvane training"),
        row<DxDyFlow>("DxDyFlow", "DXDY flow"),
        row<ExportSegy>("ExportSegy", "Export SEGY"),
        rowEmpty<SWI_ComputeDispersionCurves>("SWI_ComputeDispersionCurves", "Dispersion curves"),
        row<SWI_InversionBatch>("SWI_InversionBatch", "SWI inversion"),
        row<SWI_ModelCreation>("SWI_ModelCreation", "SWI model creation"),
        row<ExecuteFlow_Shot>("ExecuteFlow_Shot", "Execute flow"),
        row<ExecuteFlow>("ExecuteFlow", "Execute flow"),
        row<GenerateProfileStacks>("GenerateProfileStacks", "Generate profile stacks"),
        row<GenerateProfileUsingGrid>("GenerateProfileUsingGrid", "Generate profiles"),
        row<GenerateProfileUsingLines>("GenerateProfileUsingLines", "Generate profiles"),
        row<SyntheticExport_2D>("SyntheticExport_2D", "Synthetic export"),
        row<SyntheticExport>("SyntheticExport", "Synthetic export"),
        row<CreateShotStationStack>("CreateShotStationStack", "Create shot/station stacks"),
        row<AANS_Job_SyntheticPick>("AANS_Job_SyntheticPick", "ANS synthetic picks"),
        row<TomoVNSJob_SyntheticPick>("TomoVNSJob_SyntheticPick", "VNS synthetic picks"),
        row<GliImportJob>("GliImportJob", "Import GLI file"),
        row<ImportOtherProjectAsciiLimit>("ImportOtherProjectAsciiLimit", "Import other project"),
        row<SegyImportHDF5>("SegyImportHDF5", "SEG-Y >> HDF5"),
        row<SegyImportSorted>("SegyImportSorted", "Import SEG-Y files"),
        row<SegyImportJob_Child>("SegyImportJob_Child", "Import SEG-Y files"),
        row<SegyImportJob>("SegyImportJob", "Import SEG-Y files"),
        row<AANS_Job_CPU>("AANS_Job_CPU", "AANS analysis"),
        row<TomoVNSJob_CPU>("TomoVNSJob_CPU", "VNS analysis"),
        row<ProjectMergeJob_Datasets>("ProjectMergeJob_Datasets", "Project merge"),
        row<ProjectMergeJob_Merges>("ProjectMergeJob_Merges", "Project merge"),
        row<BrenlowDirectImport_Seismic>("BrenlowDirectImport_Seismic", "Brenlow/Seismic import"),
        row<BrenlowDirectImport_Picks>("BrenlowDirectImport_Picks", "Brenlow/Picks import"),
        row<BinaryImportJob_Multiple>("BinaryImportJob_Multiple", "Import multiple binary datasets"),
        row<BinaryImportJob>("BinaryImportJob", "Import binary geometry"),
        row<DelayTimeJob>("DelayTimeJob", "Delay time analysis"),
        row<DelayTimeJob_BigData>("DelayTimeJob_BigData", "Delay time analysis"),
        row<DelayTimeJob_Grid>("DelayTimeJob_Grid", "Delay time analysis"),
    };
    return rows;
}

namespace {
std::time_t g_fixedClock = 0;
std::mutex g_availableLock;
std::function<bool(const std::string&)> g_availableHook;
} // namespace

void Job_Launch::setClockForTest(std::time_t fixed)
{
    g_fixedClock = fixed;
}

std::time_t Job_Launch::now()
{
    return g_fixedClock != 0 ? g_fixedClock : std::time(nullptr);
}

bool Job_Launch::classAvailable(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(g_availableLock);
        if (g_availableHook)
            return g_availableHook(name);
    }
    return classAvailable(name, registry());
}

bool Job_Launch::classAvailable(const std::string& name, const std::vector<Job_Registry_Row>& registry)
{
    for (const Job_Registry_Row& candidate : registry)
        if (candidate.name == name)
            return candidate.factory && candidate.computes;
    return false;
}

void Job_Launch::classAvailable_setHook(std::function<bool(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(g_availableLock);
    g_availableHook = std::move(hook);
}

Job_Launch::Job_Launch()
{
    launch(registry());
}

Job_Launch::Job_Launch(const std::vector<Job_Registry_Row>& registry)
{
    launch(registry);
}

void Job_Launch::launch(const std::vector<Job_Registry_Row>& registry)
{
    m_exitStatus = 1;
    QuandorAppData& appData = QuandorAppData::singleton();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();

    Run run;
    std::string dataPath;
    bool damaged = false;
    run.options = appData.executionData_ReadChecked(dataPath, damaged);
    if (damaged || !run.options) {
        refuseLaunch(run, registry, (damaged ? "execution data damaged: " : "execution data missing: ") + dataPath);
        return;
    }
    run.options->printContents("Job_Launch::Job_Launch() ", true);
    // Scratch folders and temporary files of runs that were killed go before this run makes its own.
    RunLeftovers::removeDead(appData.m_quandorPath);
    run.className = run.options->value_get(WG::ClassName, "ERROR");
    const std::time_t started = now();
    run.jobFilesFolder = appData.path_JobFiles_Current();
    const std::string detailsFolder = appData.path_JobDetails_Current();
    // Records are stamped to the second: a second run of the class in the same second takes
    // "_2", "_3", … so that neither replaces the other's summary, details or log.
    const std::string baseStamp = localTimeText(started, "%d_%H_%M_%S");
    run.startStamp = baseStamp;
    // The summary file is claimed at once (created exclusively, written at the end), so that two
    // runs started together cannot both take one stamp.
    for (int n = 2; n < 10000; ++n) {
        const std::string stem = run.className + "_" + run.startStamp;
        if (!fs.file_exists(run.jobFilesFolder + "/" + stem + ".log") && !fs.file_exists(run.jobFilesFolder + "/" + stem + ".ds")
            && !fs.file_exists(detailsFolder + "/" + stem + ".txt")) {
            const int fd = ::open((run.jobFilesFolder + "/" + stem + ".txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                ::close(fd);
                // Written now, while the disk has room: a run that fills it still leaves its
                // summary, and the summary at its end replaces this one.
                writeLines(run.jobFilesFolder + "/" + stem + ".txt", summaryLines(run, run.timer.time()));
                break;
            }
            if (errno != EEXIST)
                break;
        }
        run.startStamp = baseStamp + "_" + std::to_string(n);
    }
    const std::string logPath = run.jobFilesFolder + "/" + run.className + "_" + run.startStamp + ".log";
    const std::string detailsPath = detailsFolder + "/" + run.className + "_" + run.startStamp + ".txt";
    Errors::printLine("=========== DETAILS FILE NAME ============== " + detailsPath);

    const Job_Registry_Row* found = nullptr;
    for (const Job_Registry_Row& candidate : registry) {
        if (candidate.name == run.className) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        std::remove((run.jobFilesFolder + "/" + run.className + "_" + run.startStamp + ".txt").c_str());
        Errors::printLine("Job_Launch::Job_Launch() (job == 0) ");
        return;
    }

    std::unique_ptr<Job_Base> job;
    std::string unavailable;
    if (found->factory)
        job = found->factory();
    if (!job) {
        unavailable = "job class not available: " + run.className;
        Errors::printLine("Job_Launch::Job_Launch() " + unavailable);
        job = std::make_unique<Job_Unavailable>(found->title);
    }
    job->status_SetMap(WG::ClassName, run.className);
    job->status_SetMap(SummaryFileKey, run.jobFilesFolder + "/" + run.className + "_" + run.startStamp + ".txt");
    job->m_logPath = logPath;
    job->m_detailsPath = detailsPath;

    run.job = job.get();
    g_failed.store(false);
    g_run.store(&run);
    Errors::endProcess_setHook(onFatalEnd);
    const std::terminate_handler previousTerminate = std::set_terminate(onTerminate);

    run.timer = ElapsedTimer();
    bool failed = false;
    try {
        job->execute(run.options);
        if (!unavailable.empty()) {
            failRun(unavailable);
            failed = true;
        }
    } catch (const std::exception& e) {
        failRun(std::string("exception: ") + e.what());
        failed = true;
    } catch (...) {
        failRun("unknown exception");
        failed = true;
    }

    if (!failed) {
        const std::string runTime = run.timer.time();
        if (run.options->value_exists(Job_Strings::Merge_Name) && run.options->value_exists(Job_Strings::QuandorPath)) {
            const std::string merge = run.options->value_get(Job_Strings::Merge_Name, "");
            const std::string project = run.options->value_get(Job_Strings::QuandorPath, "");
            // Only an existing merge gets a record: making "Flows" would leave a merge folder
            // without a description behind.
            const bool exists = QuandorFileSystem::name_valid(merge) && !project.empty()
                && fs.file_exists(project + "/Merges/" + merge + "/" + WG::DescriptionFile);
            if (exists) {
                std::vector<std::string> lines = {"Run time = " + runTime};
                run.options->printContents("Job options - ", true, lines);
                const std::string flows = DPM::merge_path_flows(project, merge);
                if (!flows.empty()) {
                    const std::string stem = flows + "/" + run.className + "_" + localTimeText(started, "%B_%d_%Y_%H_%M_%S");
                    std::string path = stem + ".txt";
                    for (int n = 2; fs.file_exists(path); ++n)
                        path = stem + "_" + std::to_string(n) + ".txt";
                    fs.ascii_save(path, lines);
                }
            } else {
                Errors::printLine("Job_Launch::Job_Launch() no merge \"" + merge + "\" in " + project
                                  + ": no flow record");
            }
        }
        // Replaced whole; on a disk too full for a second file, rewritten in its own place.
        const std::vector<std::string> summary = summaryLines(run, runTime);
        const std::string summaryFile = run.jobFilesFolder + "/" + run.className + "_" + run.startStamp + ".txt";
        if (!fs.file_replace(summaryFile, [&](const std::string& temporary) { return writeLines(temporary, summary); }))
            fs.ascii_save(summaryFile, summary);
        job->log_flush();
        job->details_flush();

        const std::string result = job->status_Get(Job_Strings::Result);
        if (job->status_Has(Job_Strings::Result))
            run.options->value_put(Job_Strings::Result, result);
        saveLargeOptions(run);
        QtUDP_Sender::singleton().send_jobfinished(run.options);
        m_exitStatus = result == Job_Strings::Failed ? 1 : 0;
    }

    job.reset();
    std::set_terminate(previousTerminate);
    Errors::endProcess_setHook(nullptr);
    g_run.store(nullptr);
}

} // namespace Velmora
