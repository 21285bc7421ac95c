/*
 * Runs Qt's event handling from inside long or waiting code on the interface thread, with user
 * input held back.
 */
#include "Shared/EventLoopTurn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace Velmora {

EventLoopTurn::EventLoopTurn(int periodMilli) : m_period(periodMilli)
{
    m_clock.start();
}

bool EventLoopTurn::due()
{
    if (m_clock.elapsed() < m_period)
        return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted after the events, so the time spent handling them does not count towards the next
    // period.
    m_clock.restart();
    return true;
}

void EventLoopTurn::pause(int milli)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milli);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace Velmora
