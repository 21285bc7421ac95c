/*
 * Keeps a job's state as a map of strings that the setters change under one mutex, and sends
 * copies of it as datagrams. The constructor marks the job as running, execute or prep_thread
 * takes the options, the run reports through the setters, and the destructor sends the finished
 * status. status_FinishedFailed is the other way to end: it sets m_thread, after which
 * status_SendIPC returns without sending. The mutex is recursive because methods that hold it call
 * others that take it again. The details and log lines are not under that mutex.
 */
#include "Job/Job_Base.h"

#include "Shared/Base/date_time.h"
#include "Shared/Base/date_time_update.h"
#include "Job/IPC_Sender.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/BoundedLock.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <chrono>
#include <iostream>

#include <unistd.h>

namespace Velmora {

namespace {
using Lock = std::unique_lock<std::recursive_mutex>;
// How long status_FinishedFailed tries for the status lock before it sends without it.
constexpr std::chrono::seconds kBoundedWait{2};
} // namespace

Job_Base::Job_Base(bool)
{
    m_status[Job_Strings::Status] = Job_Strings::Running;
    m_status[Job_Strings::StartDate] = date_time_update();
    // Whole strings, not literals: GCC 12 at -O3 warns wrongly about copying a short literal here.
    m_status[Job_Strings::Percent] = std::string("0");
    m_status[Job_Strings::ElapsedTime] = std::string("0");
    m_status[Job_Strings::PID] = std::to_string(static_cast<long>(::getpid()));
    m_status[Job_Strings::Type] = "Local";
}

// The derived part is already destroyed here, so nothing on this path may call run or
// processDescription, which are pure virtual in this class.
Job_Base::~Job_Base()
{
    status_Finished();
    details_flush();
}

void Job_Base::prepare(std::shared_ptr<DataStore> options)
{
    m_options = options ? options : DataStore::instance();
    {
        Lock lock(m_statusLock);
        m_status[Job_Strings::Merge_Name] = m_options->value_exists(Job_Strings::Merge_Name)
            ? m_options->value_get(Job_Strings::Merge_Name)
            : std::string("NA");
        // Each one present overwrites the one before: the last present wins.
        for (const std::string* key : {&WG::ModelName_DelayTime, &WG::ModelName_VNS, &WG::ModelName_AANS}) {
            if (m_options->value_exists(*key))
                m_status[Job_Strings::ModelName] = m_options->value_get(*key);
        }
    }
    status_ElapsedTime();
}

void Job_Base::execute(std::shared_ptr<DataStore> options)
{
    prepare(options);
    // A run that waits for a folder another run writes says so in its comments too, as it waits.
    auto before = std::make_shared<std::function<void(const std::string&)>>();
    *before = FolderLock::setWaitNotice([this, before](const std::string& text) {
        // This only stores the comment; the send after it makes the wait visible while the run is
        // still blocked.
        status_AddComment(text);
        status_SendIPC();
        // Whoever listened before (a run around this one) hears it too.
        if (*before)
            (*before)(text);
    });
    struct Restore {
        // Shared with the lambda, since the previous notice is known only when setWaitNotice
        // returns, after the lambda has been built.
        std::shared_ptr<std::function<void(const std::string&)>> notice;
        // Runs also when run() throws; otherwise the notice left installed would keep pointing to
        // a job that may be gone.
        ~Restore() { FolderLock::setWaitNotice(*notice); }
    } restore{before};
    run();
}

void Job_Base::prep_thread(std::shared_ptr<DataStore> options)
{
    m_thread = true;
    prepare(options);
}

// ---- status ---------------------------------------------------------------------------------------

void Job_Base::status_SetMap(const std::string& key, const std::string& value)
{
    Lock lock(m_statusLock);
    m_status[key] = value;
}

std::string Job_Base::status_Get(const std::string& key)
{
    Lock lock(m_statusLock);
    // An absent key and an empty value both give ""; status_Has tells them apart, as for "Current"
    // once the job has finished.
    const auto it = m_status.find(key);
    return it == m_status.end() ? std::string() : it->second;
}

bool Job_Base::status_Has(const std::string& key)
{
    Lock lock(m_statusLock);
    return m_status.count(key) > 0;
}

void Job_Base::status_SetJob(const std::string& name)
{
    status_SetMap(Job_Strings::JobName, name);
    status_SendIPC();
}

// A percent of 12.5 is stored as "12.500000"; the value is not limited to the range 0 to 100.
void Job_Base::status_Percent(double percent)
{
    // "%f" of the C locale whatever the process locale.
    status_SetMap(Job_Strings::Percent, Tools_Strings::toStr(percent, 6));
    status_ElapsedTime();
    status_SendIPC();
}

void Job_Base::status_Current(const std::string& text)
{
    status_SetMap(Job_Strings::Current, text);
    status_ElapsedTime();
    status_SendIPC();
}

void Job_Base::status_ElapsedTime()
{
    status_SetMap(Job_Strings::ElapsedTime, m_jobTimer.time());
}

void Job_Base::status_AddComment(const std::string& text)
{
    // Stored only; the comment goes out with the next send.
    Lock lock(m_statusLock);
    m_statusComments.push_back(text);
}

std::vector<std::string> Job_Base::status_CommentsNoWait()
{
    // A thread that already holds the recursive lock can still read the comments. An empty result
    // can mean that there are none or that another thread has the lock.
    std::unique_lock<std::recursive_mutex> lock(m_statusLock, std::try_to_lock);
    if (!lock.owns_lock())
        return {};
    return m_statusComments;
}

void Job_Base::status_Fail(const std::string& reason)
{
    // finishedKeys leaves "Result" alone, so the failure survives into the final status. Nothing
    // is sent here; the next setter that sends carries it along.
    status_SetMap(Job_Strings::Result, Job_Strings::Failed);
    status_AddComment(reason);
    std::cout << processDescription() << " failed: " << reason << std::endl;
}

bool Job_Base::status_IsFailed()
{
    return status_Get(Job_Strings::Result) == Job_Strings::Failed;
}

// The caller must hold m_statusLock; this method takes no lock of its own.
void Job_Base::finishedKeys()
{
    m_status[Job_Strings::Current] = "";
    m_status[Job_Strings::EndDate] = date_time_update();
    m_status[Job_Strings::Percent] = "100";
    m_status[Job_Strings::ElapsedTime] = m_jobTimer.time();
    m_status[Job_Strings::Status] = Job_Strings::Finished;
}

void Job_Base::status_Finished()
{
    {
        Lock lock(m_statusLock);
        finishedKeys();
    }
    status_SendIPC();
}

std::shared_ptr<DataStore> Job_Base::statusStore()
{
    // Both callers hold the lock already, so this is a second take by the same thread.
    Lock lock(m_statusLock);
    // A new store per send: a later change does not alter a datagram already sent.
    auto store = DataStore::instance();
    for (const auto& [key, value] : m_status)
        store->value_put(key, value);
    store->list_put(Job_Strings::Comments, m_statusComments);
    return store;
}

void Job_Base::status_SendIPC()
{
    // Sent under the status lock: an end made on another thread (status_FinishedFailed) then
    // goes out after every update composed before it, and none composed after it goes out.
    Lock lock(m_statusLock);
    if (m_thread)
        return;
    QtUDP_Sender::singleton().send_jobupdate(statusStore());
}

void Job_Base::status_FinishedFailed(const std::string& reason, const std::string& className)
{
    IPC_Sender::BoundedWaits bounded;
    {
        Lock lock(m_statusLock, std::defer_lock);
        if (lockWithin(lock, kBoundedWait)) {
            // Has to come first, because it blanks "Current", which then takes the reason.
            finishedKeys();
            m_status[Job_Strings::Result] = Job_Strings::Failed;
            m_status[Job_Strings::Current] = reason;
            // The last word: sent and the job made quiet before the status is let go.
            if (!m_thread)
                QtUDP_Sender::singleton().send_jobupdate(statusStore());
            // Set before the lock is released, so that a sender waiting for the lock finds the job
            // quiet, as does the destructor later.
            m_thread = true;
            return;
        }
    }
    // The status is held by a thread that will not let go: the last word without it.
    auto store = DataStore::instance();
    // Filled from the arguments, the clock and the process id without reading m_status, which the
    // lock holder may be changing; the run time and the job type are therefore absent and the
    // comments empty.
    store->value_put(Job_Strings::Status, Job_Strings::Finished);
    store->value_put(Job_Strings::Percent, "100");
    store->value_put(Job_Strings::EndDate, date_time_update());
    store->value_put(Job_Strings::PID, std::to_string(static_cast<long>(::getpid())));
    store->value_put(Job_Strings::Result, Job_Strings::Failed);
    store->value_put(Job_Strings::Current, reason);
    if (!className.empty())
        store->value_put(WG::ClassName, className);
    store->list_put(Job_Strings::Comments, {});
    if (!m_thread)
        QtUDP_Sender::singleton().send_jobupdate(store);
    // Set without the lock on this path, which the atomic type allows.
    m_thread = true;
}

// ---- details and log ------------------------------------------------------------------------------

void Job_Base::details_add_int64(const std::string& key, int64_t value, bool flush)
{
    m_details.push_back(key + ":    " + std::to_string(static_cast<long long>(value)));
    if (flush)
        details_flush();
}

void Job_Base::details_add_double(const std::string& key, double value, bool flush)
{
    m_details.push_back(key + ":    " + Tools_Strings::toStr(value, 6));
    if (flush)
        details_flush();
}

void Job_Base::details_add_text(const std::string& key, const std::string& text, bool flush)
{
    // Composed as a string: a long value is kept whole.
    m_details.push_back(key + ":    " + text);
    if (flush)
        details_flush();
}

void Job_Base::details_add_message(const std::string& message, bool withDate, bool withBlank, bool flush)
{
    if (withBlank)
        m_details.push_back(" ");
    if (withDate)
        m_details.push_back(date_time());
    m_details.push_back(message);
    if (flush)
        details_flush();
}

// The lines are not cleared, so each flush passes the whole list from its first line; with no
// lines, nothing is saved.
void Job_Base::details_flush()
{
    if (m_details.empty())
        return;
    QuandorFileSystem::singleton().ascii_save(m_detailsPath, m_details);
}

void Job_Base::log_flush()
{
    if (m_log.empty())
        return;
    QuandorFileSystem::singleton().ascii_save(m_logPath, m_log);
}

// `refuse` is called without a test, so it must hold a function. It runs exactly once when null
// comes back and not at all otherwise.
std::shared_ptr<Program_Merge> Job_Base::merge_fromOptions(const std::shared_ptr<DataStore>& options,
                                                           const std::function<void(const std::string&)>& refuse)
{
    if (!options || !options->value_exists(Job_Strings::Merge_Name) || !options->value_exists(Job_Strings::QuandorPath)) {
        refuse("The options name no merge or no project folder");
        return nullptr;
    }
    const std::string mergeName = options->value_get(Job_Strings::Merge_Name, "");
    const std::string projectPath = options->value_get(Job_Strings::QuandorPath, "");
    // Tested before the merge is opened, so that a missing folder gets its own reason.
    if (!QuandorFileSystem::singleton().path_exists(projectPath)) {
        refuse("The project folder does not exist: " + projectPath);
        return nullptr;
    }
    std::string refusal;
    auto merge = Program_Merge::instance(mergeName, projectPath, refusal);
    if (!merge)
        refuse("The merge cannot be opened: " + mergeName + withReason(refusal));
    return merge;
}

// The leading space lets the result be appended directly: "no access" becomes " (no access)".
std::string Job_Base::withReason(const std::string& reason)
{
    return reason.empty() ? std::string() : " (" + reason + ")";
}

} // namespace Velmora
