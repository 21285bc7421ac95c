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
    const bool windowed = window != nullptr;
    std::thread([relay, guard, windowed, wasEnabled, work = std::move(work), done = std::move(done),
                 before = hook()]() mutable {
        std::exception_ptr failure;
        try {
            if (before)
                before();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The work and `done` go to the interface thread with the result, so that what they hold
        // (a merge, a model) is let go there, never here.
        QMetaObject::invokeMethod(
            relay,
            [relay, guard = std::move(guard), windowed, wasEnabled, work = std::move(work), done = std::move(done),
             failure]() mutable {
                relay->deleteLater();
                if (const auto told = windowed ? resultHook() : nullptr)
                    told(guard != nullptr);
                if (guard) {
                    guard->unsetCursor();
                    if (wasEnabled)
                        guard->setEnabled(true);
                    if (done)
                        done(failure);
                }
                work = nullptr;
                done = nullptr;
            },
            Qt::QueuedConnection);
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
