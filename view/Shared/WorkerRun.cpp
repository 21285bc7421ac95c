#include "Shared/WorkerRun.h"

#include "Shared/Base/FolderLock.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace Velmora {

namespace {

std::atomic<int> g_running{0};
std::mutex g_hookMutex;
std::function<void()> g_hook;
std::function<void(bool)> g_resultHook;

std::function<void()> hook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_hook;
}

std::function<void(bool)> resultHook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_resultHook;
}

// What the workers hand to the interface thread, in the order they hand it over: a worker puts
// its item in under the queue's lock, and a short timer of the interface thread takes the items
// out while any work is under way. So no worker calls into the toolkit (whose own locks a checker
// of threads cannot see), everything a work did is ordered before its result is used by the
// queue's lock, and the handover holds no file descriptor. Made on the interface thread, by the
// first start or run.
class Handover : public QObject {
public:
    static Handover& instance()
    {
        static auto* made = new Handover;
        return *made;
    }

    // On the interface thread, before the work that will push an item starts.
    void expect()
    {
        ++m_pending;
        if (!m_timer.isActive())
            m_timer.start();
    }
    // Any thread, once for each expect.
    void push(std::function<void()> item)
    {
        add(std::move(item));
        --m_pending;
    }
    // From a work that was expected and has not pushed yet: the timer runs until its push.
    void add(std::function<void()> item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
    }

private:
    Handover()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { deliver(); });
    }

    // One item at a time, so that an item that runs a nested event loop leaves the rest in order.
    void deliver()
    {
        for (;;) {
            std::function<void()> item;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_items.empty())
                    break;
                item = std::move(m_items.front());
                m_items.pop_front();
            }
            item();
        }
        // Every work expected has pushed its item (each push comes before its count goes down):
        // what is left in the queue now is all there will be until the next expect.
        if (m_pending.load() != 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_items.empty())
            m_timer.stop();
    }

    QTimer m_timer;
    std::atomic<int> m_pending{0};
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_items;
};

// The interface thread's end of one start: the window's guard (read only there), the work and
// `done`, let go there once the result came.
struct Relay {
    QPointer<QWidget> guard;
    bool windowed = false;
    bool wasEnabled = false;
    std::function<void()> work;
    std::function<void(std::exception_ptr)> done;
    std::exception_ptr failure;

    void deliver()
    {
        if (const auto told = windowed ? resultHook() : nullptr)
            told(guard != nullptr);
        if (guard) {
            guard->unsetCursor();
            if (wasEnabled)
                guard->setEnabled(true);
            if (done)
                done(failure);
        }
    }
};

} // namespace

int WorkerRun::running() { return g_running.load(); }

void WorkerRun::setWorkerHook(std::function<void()> h)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(h);
}

void WorkerRun::handOver(std::function<void()> item) { Handover::instance().add(std::move(item)); }

void WorkerRun::setResultHook(std::function<void(bool)> h)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_resultHook = std::move(h);
}

void WorkerRun::start(QWidget* window, std::function<void()> work, std::function<void(std::exception_ptr)> done)
{
    Handover& handover = Handover::instance();
    // The guard of the window is read on the interface thread only, where windows are deleted.
    auto relay = std::make_shared<Relay>();
    relay->guard = window;
    relay->windowed = window != nullptr;
    relay->wasEnabled = window && window->isEnabled();
    relay->work = std::move(work);
    relay->done = std::move(done);
    if (window) {
        window->setEnabled(false);
        window->setCursor(Qt::WaitCursor);
    }
    ++g_running;
    handover.expect();
    std::thread([&handover, relay, before = hook()]() mutable {
        try {
            if (before)
                before();
            relay->work();
        } catch (...) {
            relay->failure = std::current_exception();
        }
        // The relay goes with the item, so that the last reference to what the work and `done`
        // hold (a merge, a model) ends on the interface thread.
        handover.push([relay = std::move(relay)]() mutable {
            relay->deliver();
            relay.reset();
        });
        --g_running;
    }).detach();
}

void WorkerRun::run(QWidget* window, const std::function<void()>& work)
{
    QPointer<QWidget> guard(window);
    const bool wasEnabled = window && window->isEnabled();
    if (window)
        window->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    Handover& handover = Handover::instance();
    QEventLoop loop;
    // Read on the interface thread only: a loop that ended otherwise is not quit again.
    const QPointer<QEventLoop> running(&loop);
    std::exception_ptr failure;
    handover.expect();
    // The caller waits for the work in the loop below: whatever folder it holds, the work reads
    // beside it rather than queue behind a writer that waits for that hold.
    const FolderLock::Handover right = FolderLock::Handover::ofThisThread();
    std::thread worker([&] {
        const FolderLock::WorkFor forCaller(right);
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Handed over, so a quit that comes before exec() still ends it.
        handover.push([running] {
            if (running)
                running->quit();
        });
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();

    QApplication::restoreOverrideCursor();
    if (guard && wasEnabled)
        guard->setEnabled(true);
    if (failure)
        std::rethrow_exception(failure);
}

std::string WorkerRun::failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace Velmora
