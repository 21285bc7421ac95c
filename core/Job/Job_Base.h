#pragma once

// The base of every job: its options, the status map that the windows show in their job table,
// status comments, the details and log lines with their files, and the job timer. Every status
// setter that announces a change sends one "Event_JobUpdate" with the whole status map and the
// comments, unless the job was prepared as a thread-local helper (prep_thread).

#include "Shared/Base/ElapsedTimer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Program_Merge;

class Job_Base {
public:
    // The flag is ignored: every job is built the same way.
    explicit Job_Base(bool flag = false);
    // Sends the final status ("Finished", unless prepared with prep_thread) and writes the
    // details file once more.
    virtual ~Job_Base();

    Job_Base(const Job_Base&) = delete;
    Job_Base& operator=(const Job_Base&) = delete;

    virtual void run() = 0;
    virtual std::string processDescription() = 0;

    // The runner's entry: keeps the options (an empty store for none), sets "Merge_Name" and
    // "ModelName", then runs the job.
    void execute(std::shared_ptr<DataStore> options);
    // For a job used inside another job: the same preparation without run(), and no datagrams.
    void prep_thread(std::shared_ptr<DataStore> options);

    // ---- status --------------------------------------------------------------------------------
    void status_SetMap(const std::string& key, const std::string& value);
    // The value of a status key, "" when absent.
    std::string status_Get(const std::string& key);
    bool status_Has(const std::string& key);
    void status_SetJob(const std::string& name);
    void status_Percent(double percent);
    void status_Current(const std::string& text);
    void status_ElapsedTime();
    void status_AddComment(const std::string& text);
    // The comments so far; none when another thread holds the status (a stuck failing job).
    std::vector<std::string> status_CommentsNoWait();
    // A refusal or failure the job goes on from (or returns after): "Result" = "Failed", the
    // reason as a status comment and one log line beginning with the job's description.
    void status_Fail(const std::string& reason);
    bool status_IsFailed();
    void status_Finished();
    void status_SendIPC();

    // The end of a job that failed (the runner's failure path): the finished status with
    // "Result" = "Failed" and "Current" = the reason, sent at once; the job then stays quiet, so
    // its destructor does not replace that last word. Waits a bounded time for the status; when
    // another thread keeps it, the last word holds only the end keys and the class name.
    void status_FinishedFailed(const std::string& reason, const std::string& className = std::string());

    // The merge that the options name ("Merge_Name" under the project folder "QuandorPath").
    // A missing key, a missing project folder or a merge that cannot be opened goes to `refuse`
    // with the reason, and null comes back.
    static std::shared_ptr<Program_Merge> merge_fromOptions(const std::shared_ptr<DataStore>& options,
                                                            const std::function<void(const std::string&)>& refuse);
    // " (<reason>)" for a failure text, "" when there is no reason to add.
    static std::string withReason(const std::string& reason);

    // ---- details and log -----------------------------------------------------------------------
    void details_add_int64(const std::string& key, int64_t value, bool flush);
    void details_add_double(const std::string& key, double value, bool flush);
    void details_add_text(const std::string& key, const std::string& text, bool flush);
    void details_add_message(const std::string& message, bool withDate, bool withBlank, bool flush);
    void details_flush();
    void log_flush();

    std::shared_ptr<DataStore> m_options;
    // Quiet: no status datagrams. Atomic, as a failure path on another thread (the distributed
    // worker's listener, a fatal end) sets it while the job's own thread reads it.
    std::atomic<bool> m_thread{false};
    ElapsedTimer m_jobTimer;

    // Set by the runner; a few jobs set them and append to the lines themselves.
    std::string m_detailsPath;
    std::vector<std::string> m_details;
    std::string m_logPath;
    std::vector<std::string> m_log;

protected:
    // Guards the status map and comments, so that the failure path on another thread reads a
    // consistent status; the setters of one job are still called from one thread at a time.
    std::recursive_mutex m_statusLock;
    std::map<std::string, std::string> m_status;
    std::vector<std::string> m_statusComments;

private:
    void prepare(std::shared_ptr<DataStore> options);
    void finishedKeys();
    // The status map and comments as a fresh store.
    std::shared_ptr<DataStore> statusStore();
};

} // namespace Velmora
