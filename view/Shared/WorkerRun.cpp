#include "Shared/WorkerRun.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <thread>

namespace Velmora {

namespace {

std::atomic<int> g_running{0};
std::mutex g_hookMutex;
std::function<void()> g_hook;
// Qt's queue of posted events orders a worker's post before the interface thread's dispatch of
// it with a lock that a thread checker cannot see (Qt is not built with one); this lock, held
// while the result is posted and taken first when it is dispatched, orders the two where it sees.
std::mutex g_postMutex;

std::function<void()> hook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_hook;
}

} // namespace

int WorkerRun::running() { return g_running.load(); }

void WorkerRun::setWorkerHook(std::function<void()> h)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(h);
}

void WorkerRun::start(QWidget* window, std::function<void()> work, std::function<void(std::exception_ptr)> done)
{
    QPointer<QWidget> guard(window);
    const bool wasEnabled = window && window->isEnabled();
    if (window) {
        window->setEnabled(false);
        window->setCursor(Qt::WaitCursor);
    }
    // The result goes to an object of the interface thread that lives until it has delivered, so
    // the worker never posts to a window that may be deleted meanwhile; the window's guard is
    // read on the interface thread, where windows are deleted.
    auto* relay = new QObject;
    ++g_running;
    std::thread([relay, guard, wasEnabled, work = std::move(work), done = std::move(done), before = hook()] {
        std::exception_ptr failure;
        try {
            if (before)
                before();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::unique_lock<std::mutex> posting(g_postMutex);
        QMetaObject::invokeMethod(
            relay,
            [relay, guard, wasEnabled, done, failure] {
                { const std::lock_guard<std::mutex> posted(g_postMutex); }
                relay->deleteLater();
                if (!guard)
                    return;
                guard->unsetCursor();
                if (wasEnabled)
                    guard->setEnabled(true);
                if (done)
                    done(failure);
            },
            Qt::QueuedConnection);
        posting.unlock();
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

    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted, so a quit that comes before exec() still ends it.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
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
