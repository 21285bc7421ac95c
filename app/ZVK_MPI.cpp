// The distributed worker: started by mpirun without arguments, every rank reads the job from
// "zvk_mpi.data" in the data root and runs it. Served: the VNS and the AANS tomography (each rank
// traces its block of the picks and the ranks sum their contributions after every pass, so that
// all of them make the same update) and the picking window's processing flow (each rank runs
// the sequence over its block of the gathers). Rank 0 alone writes the run's records and speaks
// for the job, with the job runner's events; every rank's job carries rank 0's process id, the
// one the job monitor lists.
//
// A rank that fails ends the whole run, so that no rank waits for ever in a reduction: its
// reason goes to rank 0, which announces the job "Failed" with that reason and aborts every rank
// with status 1; when rank 0 cannot hear it, the failing rank announces and aborts itself. Rank 0
// hears it while it waits for a reduction or a barrier: every collective of the run is started
// non-blocking and waited on by the main thread, so that no two threads call MPI at once (OpenMPI's
// TCP transport sets up its connections unsafely when they do). A job
// that a rank refuses before anything runs ends every rank with status 1. Ends with status 0 only
// when the job ran on every rank and did not fail; each rank then writes one line of the bytes it
// sent ("ZVK_MPI traffic: rank …"), so that a run's log shows what its model costs the network.

#include "Job/ExecuteFlow_Shot.h"
#include "Job/IPC_Sender.h"
#include "Job/Job_Base.h"
#include "Job/QtUDP_Sender.h"
#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/ExceptionText.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include <QCoreApplication>

#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Velmora;

// A failing rank's reason, sent to rank 0.
constexpr int kFailureTag = 23;
// How long a failing rank waits for rank 0 to end the run before it ends it itself.
constexpr std::chrono::seconds kRankZeroWait{30};
// How often a failing rank looks whether its reason went out.
constexpr std::chrono::milliseconds kListenStep{20};
// Polls of a collective before its wait sleeps between them: most reductions end within these.
constexpr int kSpinPolls = 200;
constexpr std::chrono::microseconds kWaitStep{500};

struct World {
    int rank = 0;
    int ranks = 1;
    // MPI may be called from any thread: a failure on a worker thread sends its own reason.
    bool threads = false;
    std::thread::id mainThread;
    // Rank 0's process id: the job's on every rank.
    std::string jobPid;
};
World g_world;

// What this rank posted to the others: the payload bytes of every send and collective it started
// (a reduction counts at every rank, a broadcast at its root only, a barrier as a call of no
// bytes), and among them the job's own sums. Atomic: a failing worker thread may send its reason.
struct Traffic {
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> calls{0};
    std::atomic<int64_t> sumBytes{0};
    std::atomic<int64_t> sums{0};
};
Traffic g_traffic;

void posted(int64_t bytes)
{
    g_traffic.bytes.fetch_add(bytes, std::memory_order_relaxed);
    g_traffic.calls.fetch_add(1, std::memory_order_relaxed);
}

// What the failure path needs of the job in progress; no job: nothing to announce.
std::atomic<Job_Base*> g_job{nullptr};
// A copy taken before the job runs: the failure path may run while the job reads its own.
std::shared_ptr<DataStore> g_announceOptions;
std::string g_className;
std::atomic<bool> g_announced{false};

// Plain writes for the failure path: no lock that a failing thread may hold.
void writeOut(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One line per rank at the end of a run that ran, for the run's log and the benchmarks.
void writeTraffic()
{
    writeOut("ZVK_MPI traffic: rank " + std::to_string(g_world.rank) + " of " + std::to_string(g_world.ranks) +
             " sent " + std::to_string(g_traffic.bytes.load()) + " bytes in " + std::to_string(g_traffic.calls.load()) +
             " calls, the job's sums " + std::to_string(g_traffic.sumBytes.load()) + " bytes in " +
             std::to_string(g_traffic.sums.load()) + " reductions");
}

// The job's end as "Failed", once per process, as the job runner ends a failed job: the finished
// event with "Result" = "Failed", then the last status with the reason as "Current".
void announceFailed(const std::string& reason)
{
    Job_Base* job = g_job.load();
    if (!job || g_announced.exchange(true))
        return;
    IPC_Sender::BoundedWaits bounded;
    g_announceOptions->value_put(Job_Strings::Result, Job_Strings::Failed);
    QtUDP_Sender::singleton().send_jobfinished(g_announceOptions);
    // Another rank's job is quiet; here it speaks for the run. The job is quiet again after.
    job->m_thread = false;
    job->status_FinishedFailed(reason, g_className);
}

[[noreturn]] void abortRun()
{
    std::fflush(nullptr);
    MPI_Abort(MPI_COMM_WORLD, 1);
    std::_Exit(1);
}

// This rank cannot go on. Rank 0 announces and aborts; another rank hands its reason to rank 0,
// which announces and aborts while it waits for this rank in a collective, and past a bounded wait
// this rank announces and aborts itself.
[[noreturn]] void failRank(const std::string& reason)
{
    writeOut("ZVK_MPI: rank " + std::to_string(g_world.rank) + " failed: " + reason);
    if (g_world.rank == 0) {
        announceFailed(reason);
        abortRun();
    }
    const std::string text = "rank " + std::to_string(g_world.rank) + ": " + reason;
    if (g_world.threads || std::this_thread::get_id() == g_world.mainThread) {
        MPI_Request request;
        posted(static_cast<int64_t>(text.size()));
        MPI_Isend(text.data(), static_cast<int>(text.size()), MPI_CHAR, 0, kFailureTag, MPI_COMM_WORLD, &request);
        const auto until = std::chrono::steady_clock::now() + kRankZeroWait;
        while (std::chrono::steady_clock::now() < until) {
            int sent = 0;
            MPI_Test(&request, &sent, MPI_STATUS_IGNORE);
            std::this_thread::sleep_for(kListenStep);
        }
        writeOut("ZVK_MPI: rank 0 did not end the run; rank " + std::to_string(g_world.rank) + " ends it");
    }
    announceFailed(text);
    abortRun();
}

// Rank 0: a failing rank's reason, when one came, is announced and ends the run.
void takeFailure()
{
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, kFailureTag, MPI_COMM_WORLD, &waiting, &status);
    if (!waiting)
        return;
    int length = 0;
    MPI_Get_count(&status, MPI_CHAR, &length);
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    MPI_Recv(text.data(), length, MPI_CHAR, status.MPI_SOURCE, kFailureTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    writeOut("ZVK_MPI: " + text);
    announceFailed(text);
    abortRun();
}

// Waits for a collective on the calling (main) thread; rank 0 meanwhile listens for a failing
// rank, which would never join it.
void waitFor(MPI_Request& request)
{
    for (int polls = 0;; ++polls) {
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done)
            return;
        if (g_world.rank == 0)
            takeFailure();
        if (polls < kSpinPolls)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(kWaitStep);
    }
}

void barrier()
{
    MPI_Request request;
    posted(0);
    MPI_Ibarrier(MPI_COMM_WORLD, &request);
    waitFor(request);
}

void onFatalEnd(const std::string& reason)
{
    failRank(reason);
}

[[noreturn]] void onTerminate()
{
    const std::string reason = currentExceptionText();
    failRank(reason);
}

// The job kinds this worker serves, with the class that runs each.
const char* servedClass(const std::string& process)
{
    if (process == "ProcessMPI_VNS")
        return "TomoVNSJob_CPU";
    if (process == "ProcessMPI_AANS")
        return "AANS_Job_CPU";
    if (process == "ProcessMPI_Flow")
        return "ExecuteFlow_Shot";
    return nullptr;
}

// The job of this rank; `refused` says why it cannot run (the options stay when they were read).
std::shared_ptr<DataStore> readJob(std::string& refused)
{
    const std::string path = QuandorAppData::singleton().m_quandorPath + "/zvk_mpi.data";
    if (!std::filesystem::is_regular_file(path)) {
        refused = "no job file " + path;
        return nullptr;
    }
    bool damaged = false;
    auto options = QuandorFileSystem::singleton().dataStore_readChecked(path, damaged);
    if (!options || damaged) {
        refused = "unreadable job file " + path;
        return nullptr;
    }
    const std::string process = options->value_get("ProcessMPI", "");
    if (!servedClass(process))
        refused = "ProcessMPI not served: \"" + process + "\"";
    return options;
}

// The ranks agree before any job runs: the first refusing rank's reason, on every rank (empty
// when none refused), so that all of them end together.
std::string agreeOnRefusal(const std::string& refused)
{
    int first = refused.empty() ? g_world.ranks : g_world.rank;
    posted(static_cast<int64_t>(sizeof first));
    MPI_Allreduce(MPI_IN_PLACE, &first, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (first >= g_world.ranks)
        return "";
    const bool root = first == g_world.rank;
    int length = root ? static_cast<int>(refused.size()) : 0;
    posted(root ? static_cast<int64_t>(sizeof length) : 0);
    MPI_Bcast(&length, 1, MPI_INT, first, MPI_COMM_WORLD);
    std::string text = root ? refused : std::string(static_cast<size_t>(length), '\0');
    posted(root ? length : 0);
    MPI_Bcast(text.data(), length, MPI_CHAR, first, MPI_COMM_WORLD);
    return first == 0 ? text : "rank " + std::to_string(first) + ": " + text;
}

// Stands for a refused job in its announcement.
class RefusedJob : public Job_Base {
public:
    void run() override {}
    std::string processDescription() override { return "MPI job"; }
};

void announceRefused(const std::shared_ptr<DataStore>& options, const std::string& reason)
{
    RefusedJob job;
    job.execute(options);
    job.status_SetMap(Job_Strings::PID, g_world.jobPid);
    g_announceOptions = options->clone();
    g_className = options->value_get(WG::ClassName, "");
    g_job.store(&job);
    announceFailed(reason);
    g_job.store(nullptr);
}

void reduceSum(std::vector<double>& values)
{
    const auto bytes = static_cast<int64_t>(values.size() * sizeof(double));
    posted(bytes);
    g_traffic.sumBytes.fetch_add(bytes, std::memory_order_relaxed);
    g_traffic.sums.fetch_add(1, std::memory_order_relaxed);
    MPI_Request request;
    MPI_Iallreduce(MPI_IN_PLACE, values.data(), static_cast<int>(values.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD,
                   &request);
    waitFor(request);
}

// Each kind's share of the run: its block of the work, the sums or the wait over every rank,
// and whether it writes.
template <class TomoJob>
void shareRun(TomoJob& job)
{
    job.m_rank = g_world.rank;
    job.m_rankCount = g_world.ranks;
    job.m_writer = g_world.rank == 0;
    job.m_reduceSum = reduceSum;
}

void shareRun(ExecuteFlow_Shot& job)
{
    job.m_rank = g_world.rank;
    job.m_rankCount = g_world.ranks;
    job.m_writer = g_world.rank == 0;
    job.m_rankBarrier = barrier;
}

std::string lastComment(Job_Base& job)
{
    const std::vector<std::string> comments = job.status_CommentsNoWait();
    return comments.empty() ? std::string("the job failed") : comments.back();
}

// The job on this rank. Returns 0 only when it ran on every rank without failing; a failure does
// not return.
template <class Job>
int runRanked(std::unique_ptr<Job> job, const std::string& className, const std::shared_ptr<DataStore>& options)
{
    shareRun(*job);
    job->status_SetMap(Job_Strings::PID, g_world.jobPid);
    job->status_SetMap(WG::ClassName, className);
    g_announceOptions = options->clone();
    g_className = className;
    g_job.store(job.get());
    Errors::endProcess_setHook(onFatalEnd);
    const std::terminate_handler previousTerminate = std::set_terminate(onTerminate);

    try {
        if (g_world.rank == 0) {
            job->execute(options);
        } else {
            job->prep_thread(options);
            job->run();
        }
    } catch (const std::exception& e) {
        failRank(std::string("exception: ") + e.what());
    } catch (...) {
        failRank("unknown exception");
    }
    if (job->status_IsFailed())
        failRank(lastComment(*job));
    // Past this no rank fails: every one of them finished its share.
    barrier();

    std::set_terminate(previousTerminate);
    Errors::endProcess_setHook(nullptr);
    g_job.store(nullptr);
    if (g_world.rank == 0) {
        if (job->status_Has(Job_Strings::Result))
            options->value_put(Job_Strings::Result, job->status_Get(Job_Strings::Result));
        QtUDP_Sender::singleton().send_jobfinished(options);
    }
    job.reset(); // rank 0's last status goes out here
    return 0;
}

int runJob(const std::shared_ptr<DataStore>& options)
{
    const std::string process = options->value_get("ProcessMPI", "");
    const std::string className = servedClass(process);
    if (process == "ProcessMPI_AANS")
        return runRanked(std::make_unique<AANS_Job_CPU>(true), className, options);
    if (process == "ProcessMPI_Flow")
        return runRanked(std::make_unique<ExecuteFlow_Shot>(true), className, options);
    return runRanked(std::make_unique<TomoVNSJob_CPU>(true), className, options);
}

} // namespace

int main(int argc, char** argv)
{
    int provided = MPI_THREAD_SINGLE;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_MULTIPLE, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &g_world.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &g_world.ranks);
    g_world.threads = provided >= MPI_THREAD_MULTIPLE;
    g_world.mainThread = std::this_thread::get_id();
    long pid = static_cast<long>(::getpid());
    posted(g_world.rank == 0 ? static_cast<int64_t>(sizeof pid) : 0);
    MPI_Bcast(&pid, 1, MPI_LONG, 0, MPI_COMM_WORLD);
    g_world.jobPid = std::to_string(pid);

    int status = 1;
    {
        QCoreApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        std::setlocale(LC_TIME, "C");

        std::string refused;
        const auto options = readJob(refused);
        const std::string reason = agreeOnRefusal(refused);
        if (!reason.empty()) {
            if (g_world.rank == 0) {
                writeOut("ZVK_MPI: " + reason);
                if (options)
                    announceRefused(options, reason);
            }
        } else {
            status = runJob(options);
            if (status == 0)
                writeTraffic();
        }
    }
    MPI_Finalize();
    return status;
}
