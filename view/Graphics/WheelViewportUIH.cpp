/*
 * Turns wheel events over a plot into a signal that carries the pointer's world position and the
 * turn, and keeps a flag for Shift that listeners can read with it.
 */
#include "Graphics/WheelViewportUIH.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace Velmora {

bool WheelViewportUIH::update()
{
    if (!Data)
        return false;
    const UID& d = *Data;
    if (d.Which == UID::KeyPressed && d.pKeyEvent && d.pKeyEvent->key() == Qt::Key_Shift) {
        m_ShiftDown = true;
    } else if ((d.Which == UID::KeyReleased && d.pKeyEvent && d.pKeyEvent->key() == Qt::Key_Shift) ||
               d.Which == UID::Leave) {
        m_ShiftDown = false;
    } else if (d.Which == UID::Wheel && d.pWheelEvent) {
        m_WorldX = d.WorldX;
        m_WorldY = d.WorldY;
        const QPoint a = d.pWheelEvent->angleDelta();
        // A turn of (120, -240) gives -240, and a sideways one of (120, 0) gives 120.
        m_Delta = a.y() != 0 ? a.y() : a.x();
        if (a.x() != 0 || a.y() != 0)
            emit userEvent(this);
    }
    return false;
}

} // namespace Velmora
