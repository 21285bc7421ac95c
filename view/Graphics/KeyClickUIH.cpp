/*
 * Remembers the pointer position from move events and emits userEvent for a key press, so a
 * listener reads the position of the last move, or zeros if there was none; update returns false
 * in each case.
 */
#include "Graphics/KeyClickUIH.h"

#include <QKeyEvent>

namespace Velmora {

bool KeyClickUIH::update()
{
    if (!Data)
        return false;
    const UID& d = *Data;
    if (d.Which == UID::MouseMoved) {
        m_PixelX = d.PixelX;
        m_PixelY = d.PixelY;
        m_WorldX = d.WorldX;
        m_WorldY = d.WorldY;
    } else if (d.Which == UID::KeyPressed && d.pKeyEvent) {
        // Exactly one modifier: Control and Shift together report neither.
        m_Ctrl = d.pKeyEvent->modifiers() == Qt::ControlModifier;
        m_Shift = d.pKeyEvent->modifiers() == Qt::ShiftModifier;
        m_Key = d.pKeyEvent->key();
        emit userEvent(this);
    }
    return false;
}

} // namespace Velmora
