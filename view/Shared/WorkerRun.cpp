#include "Shared/WorkerRun.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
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
// its item in under the queue's lock and wakes the interface thread through an event counter of
// the system, whose notifier lives there. So no worker calls into the toolkit (whose own locks a
// checker of threads cannot see), and everything a work did is ordered before its result is used
// by the queue's lock. Made on the interface thread, by the first start or run.
class Handover : public QObject {
public:
    static Handover& instance()
    {
        static auto* made = new Handover;
        return *made;
    }

    // Any thread.
    void push(std::function<void()> item)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        const uint64_t one = 1;
        if (::write(m_fd, &one, sizeof one) != sizeof one) {
            // The counter is full only after 2^64 − 2 wakes that nobody read; the items still go.
        }
    }

private:
    Handover() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_notifier(m_fd, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { deliver(); });
    }

    // One item at a time, so that an item that runs a nested event loop leaves the rest in order.
    void deliver()
    {
        uint64_t count = 0;
        if (::read(m_fd, &count, sizeof count) != sizeof count) {
            // Nothing counted (an earlier delivery took the items): the queue says what is left.
        }
        for (;;) {
            std::function<void()> item;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_items.empty())
                    return;
                item = std::move(m_items.front());
                m_items.pop_front();
            }
            item();
        }
    }

    const int m_fd;
    QSocketNotifier m_notifier;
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
    std::thread worker([&] {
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

} // namespace Velmora
