#include "Shared/EventLoopTurn.h"

#include <QCoreApplication>
#include <QEventLoop>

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
    m_clock.restart();
    return true;
}

} // namespace Velmora
