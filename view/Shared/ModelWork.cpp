#include "Shared/ModelWork.h"

#include "Refraction/Model_Base.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Utf8.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace Velmora {

namespace {

// The readings of each folder marked now, for the workers that wait for them before a commit
// (the marks themselves are the interface thread's).
struct Readings {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<std::string, int> count;

    static Readings& of()
    {
        static Readings readings;
        return readings;
    }
    void add(const std::string& folder, int n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if ((count[folder] += n) <= 0) {
            count.erase(folder);
            ended.notify_all();
        }
    }
    // Until no reading of the folder is marked; said once past a second.
    void waitFor(const std::string& folder)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto none = [&] { return count.find(folder) == count.end(); };
        if (ended.wait_for(lock, std::chrono::milliseconds(FolderLock::WaitNoticeAfterMs), none))
            return;
        Errors::printLine("Waiting to write " + folder + ": this program is reading it");
        ended.wait(lock, none);
    }
};

// The columns done and their total in one word (done in the low half), so that the line never
// shows one count's columns done against another's total.
struct Counts {
    std::atomic<uint64_t> word{0};
    void put(int64_t done, int64_t total)
    {
        const auto clamp = [](int64_t v) { return static_cast<uint64_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); };
        const uint64_t t = clamp(total);
        const uint64_t d = std::min(clamp(done), t);
        uint64_t seen = word.load();
        // The highest count of the current total: workers report out of order.
        while ((seen >> 32 != t || (seen & UINT32_MAX) < d) && !word.compare_exchange_weak(seen, t << 32 | d)) {
        }
    }
    void get(int64_t& done, int64_t& total) const
    {
        const uint64_t w = word.load();
        total = static_cast<int64_t>(w >> 32);
        done = static_cast<int64_t>(w & UINT32_MAX);
    }
};

std::mutex g_hookMutex;
ModelWork::Progress g_progressHook;

ModelWork::Progress progressHook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_progressHook;
}

QString endText(const ModelWork::Outcome& outcome)
{
    switch (outcome.end) {
    case ModelWork::Outcome::End::Saved:
        return "saved" + (outcome.unfinished.empty() ? QString() : ", not all of its files in place yet: " +
                                                                       Utf8::toQt(outcome.unfinished));
    case ModelWork::Outcome::End::Changed:
        return "not saved: the model was changed by another window or job meanwhile";
    case ModelWork::Outcome::End::Refused:
        return "not saved: " + Utf8::toQt(outcome.why);
    case ModelWork::Outcome::End::Failed:
        return "not made: " + Utf8::toQt(outcome.why);
    }
    return QString();
}

} // namespace

ModelWork& ModelWork::singleton()
{
    static ModelWork work;
    return work;
}

// ---- busy state -----------------------------------------------------------------------------------

std::shared_ptr<void> ModelWork::hold(const std::string& folder, const QString& what, Kind kind)
{
    ModelWork& work = singleton();
    work.m_marks[folder].push_back({what, kind});
    if (kind == Kind::Reading)
        Readings::of().add(folder, 1);
    emit work.changed(Utf8::toQt(folder));
    return std::shared_ptr<void>(nullptr, [folder, what, kind](void*) {
        ModelWork& w = singleton();
        if (kind == Kind::Reading)
            Readings::of().add(folder, -1);
        auto found = w.m_marks.find(folder);
        if (found == w.m_marks.end())
            return;
        auto& list = found->second;
        const auto at =
            std::find_if(list.begin(), list.end(), [&](const Mark& m) { return m.what == what && m.kind == kind; });
        if (at != list.end())
            list.erase(at);
        if (list.empty())
            w.m_marks.erase(found);
        emit w.changed(Utf8::toQt(folder));
        if (kind == Kind::Reading)
            w.launchWaiting(folder);
    });
}

QString ModelWork::running(const std::string& folder)
{
    const auto& marks = singleton().m_marks;
    const auto found = marks.find(folder);
    return found == marks.end() || found->second.empty() ? QString() : found->second.front().what;
}

bool ModelWork::working(const std::string& folder)
{
    const auto& marks = singleton().m_marks;
    const auto found = marks.find(folder);
    return found != marks.end() &&
           std::any_of(found->second.begin(), found->second.end(), [](const Mark& m) { return m.kind == Kind::Work; });
}

QStringList ModelWork::works()
{
    QStringList names;
    for (const auto& [folder, marks] : singleton().m_marks)
        for (const Mark& m : marks)
            if (m.kind == Kind::Work)
                names << m.what;
    return names;
}

bool ModelWork::idle()
{
    const ModelWork& work = singleton();
    return work.m_marks.empty() && work.m_waiting.empty();
}

namespace {

// "The model is busy with <what>": the edit is not made, in a box over parent.
void tellBusy(QWidget* parent, const QString& work)
{
    QMessageBox box(QMessageBox::Warning, "The model is busy",
                    "The model is busy with " + work + ".\nThe edit is not made: try again once it has ended.",
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

bool ModelWork::refusedWhileBusy(QWidget* parent, const std::string& folder)
{
    // An edit made while a work or a reading has the model would be lost when the model takes
    // the work, or met half made by the read: refused, with the reason.
    const QString work = running(folder);
    if (work.isEmpty())
        return false;
    tellBusy(parent, work);
    return true;
}

bool ModelWork::refusedWhileWorking(QWidget* parent, const std::string& folder)
{
    const auto& marks = singleton().m_marks;
    const auto found = marks.find(folder);
    if (found == marks.end())
        return false;
    const auto work = std::find_if(found->second.begin(), found->second.end(),
                                   [](const Mark& m) { return m.kind == Kind::Work; });
    if (work == found->second.end())
        return false;
    tellBusy(parent, work->what);
    return true;
}

void ModelWork::announce(const std::string& folder, const Announced& model)
{
    emit singleton().modelRead(Utf8::toQt(folder), model);
}

void ModelWork::waitForReadings(const std::string& folder) { Readings::of().waitFor(folder); }

// ---- a work into a draft ----------------------------------------------------------------------

void ModelWork::setProgressHook(Progress hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_progressHook = std::move(hook);
}

ModelWork::Outcome ModelWork::commit(Model_Base& into, bool filled, bool refuseHeld)
{
    std::string reason;
    bool switched = false;
    bool committed = false;
    if (refuseHeld) {
        // This program's own readings of the folder end by themselves: the commit is made once
        // they have, this worker waiting meanwhile (a window's reading is marked for all of its
        // run; another thread's hold, whenever it was taken, for as long as it holds the folder).
        // Another run's hold (a job's opening holds the folder for the job's whole run) refuses
        // the commit at once.
        Readings::of().waitFor(into.m_path);
        const FolderLock::NoWait noWait(FolderLock::NoWait::WritesBehindThisProgram);
        committed = into.save_setCommit(reason, &switched);
    } else {
        committed = into.save_setCommit(reason, &switched);
    }
    return outcomeOf(committed, switched, filled, into.save_refusedChanged(), reason);
}

ModelWork::Outcome ModelWork::outcomeOf(bool committed, bool switched, bool filled, bool changed,
                                        const std::string& reason)
{
    Outcome outcome;
    if (changed) {
        outcome.end = Outcome::End::Changed;
        outcome.why = reason;
        return outcome;
    }
    if (!switched && (!committed || !filled)) {
        outcome.end = Outcome::End::Refused;
        outcome.why = reason;
        return outcome;
    }
    // Past the switch the folder holds the work whatever the commit gave: the model takes it,
    // as the model's next opening reads it, so that no later save from a window writes the
    // model without it over the folder.
    outcome.end = Outcome::End::Saved;
    if (!committed)
        outcome.unfinished = reason;
    return outcome;
}

bool ModelWork::startJob(Job job)
{
    ModelWork& self = singleton();
    if (working(job.folder)) {
        refusedWhileBusy(job.window, job.folder);
        return false;
    }
    // Every window of the model waits from now on: none writes the model meanwhile, and none
    // has an edit of its own dropped when the model takes the work.
    auto held = hold(job.folder, job.what, Kind::Work);
    auto shared = std::make_shared<Job>(std::move(job));
    if (shared->shown)
        shared->shown(0, 0);
    const auto readings = self.m_marks.find(shared->folder);
    const bool read = readings != self.m_marks.end() &&
                      std::any_of(readings->second.begin(), readings->second.end(),
                                  [](const Mark& m) { return m.kind == Kind::Reading; });
    if (read) {
        // The model is being read again: the draft is made from what that reading gives.
        self.m_waiting[shared->folder].push_back({shared, held});
        return true;
    }
    launch(shared, held);
    return true;
}

void ModelWork::launchWaiting(const std::string& folder)
{
    const auto marks = m_marks.find(folder);
    if (marks != m_marks.end() && std::any_of(marks->second.begin(), marks->second.end(),
                                              [](const Mark& m) { return m.kind == Kind::Reading; }))
        return;
    const auto found = m_waiting.find(folder);
    if (found == m_waiting.end())
        return;
    std::vector<Waiting> ready = std::move(found->second);
    m_waiting.erase(found);
    // After the turn that let the reading go: its window takes what it read first.
    for (Waiting& w : ready)
        QTimer::singleShot(0, this, [w] { launch(w.job, w.held); });
}

void ModelWork::launch(const std::shared_ptr<Job>& job, const std::shared_ptr<void>& heldMark)
{
    // The work and its end are the interface thread's until the worker starts; a window closed
    // while the work waited for a reading gets nothing, and its work is not made.
    if (job->windowed && !job->window) {
        Errors::printLine("ModelWork: " + Utf8::toStd(job->what) + " is not made: its window was closed");
        return;
    }
    auto held = std::make_shared<std::shared_ptr<void>>(heldMark);
    std::function<Outcome(const Progress&)> worker;
    try {
        worker = job->prepare();
    } catch (...) {
        const std::string why = WorkerRun::failureText(std::current_exception());
        held->reset();
        if (job->done)
            job->done(Outcome{Outcome::End::Failed, why, std::string(), false});
        return;
    }
    auto counts = std::make_shared<Counts>();
    QPointer<QTimer> poll;
    if (job->window && job->shown) {
        poll = new QTimer(job->window);
        QObject::connect(poll, &QTimer::timeout, poll, [counts, shown = job->shown] {
            int64_t done = 0, total = 0;
            counts->get(done, total);
            shown(done, total);
        });
        poll->start(50);
    }
    auto outcome = std::make_shared<Outcome>();
    // Said once the result is let go without reaching its window.
    struct Told {
        QString what;
        std::shared_ptr<Outcome> outcome;
        bool told = false;
        ~Told()
        {
            if (!told)
                Errors::printLine("ModelWork: " + Utf8::toStd(what) + " ended after its window was closed: " +
                                  Utf8::toStd(endText(*outcome)));
        }
    };
    auto told = std::make_shared<Told>();
    told->what = job->what;
    told->outcome = outcome;
    WorkerRun::start(
        job->window,
        [worker = std::move(worker), counts, outcome, held] {
            try {
                *outcome = worker([counts, hook = progressHook()](int64_t done, int64_t total) {
                    counts->put(done, total);
                    if (hook)
                        hook(done, total);
                });
            } catch (...) {
                outcome->end = Outcome::End::Failed;
                outcome->why = WorkerRun::failureText(std::current_exception());
                throw;
            }
        },
        [job, poll, outcome, told, held](std::exception_ptr failure) {
            held->reset();
            told->told = true;
            if (poll) {
                poll->stop();
                poll->deleteLater();
            }
            if (failure) {
                outcome->end = Outcome::End::Failed;
                outcome->why = WorkerRun::failureText(failure);
            }
            if (job->done)
                job->done(*outcome);
        });
}

} // namespace Velmora
