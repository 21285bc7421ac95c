#include "Shared/WorkerRun.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <thread>

namespace Velmora {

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
