#pragma once

// Steps for the modal driver that open further modal windows: the action runs after the driver's
// own turn, and, where a window is met again while the call that opened a dialog over it has not
// yet returned, only once the test's condition says that call is done.

#include "ViewTest.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace QuandorTest {

// Presses the button once the driver has returned: a press that opens another modal window must
// not run inside the driver's own turn.
inline ModalDriver::Action pressLater(const QString& button, ModalDriver::Action fill = {})
{
    return [button, fill](QWidget* window) {
        if (fill)
            fill(window);
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, window, [guard, button] {
            if (guard)
                ModalDriver::clickButton(guard, button);
        });
    };
}

// Runs an action once the driver has returned (it may open further modal windows) and the
// condition holds: a window shown again when a dialog it opened closes is met by the driver while
// the call that opened that dialog has not yet returned.
inline ModalDriver::Action later(std::function<void(QWidget*)> action, std::function<bool()> ready = {})
{
    return [action, ready](QWidget* window) {
        QPointer<QWidget> guard(window);
        auto* timer = new QTimer(window);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, window, [guard, action, ready, timer] {
            if (ready && !ready())
                return;
            timer->stop();
            timer->deleteLater();
            if (guard)
                action(guard);
        });
        timer->start();
    };
}

} // namespace QuandorTest
