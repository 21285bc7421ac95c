/*
 * Reports a press of a button other than the right one, with its position and the modifiers held.
 * m_Left is cleared at each event that carries data, so it holds only until the next one.
 */
#include "Graphics/MouseClickUIH.h"

#include <QApplication>
#include <QMouseEvent>

namespace Velmora {

std::shared_ptr<MouseClickUIH> MouseClickUIH::instance()
{
    // Each call makes a new handler; callers share nothing.
    return std::make_shared<MouseClickUIH>();
}

bool MouseClickUIH::update()
{
    if (!Data)
        return false;
    const UID& d = *Data;
    m_Left = false;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    m_Shift = mods & Qt::ShiftModifier;
    m_Ctrl = mods & Qt::ControlModifier;
    if (d.Which == UID::MousePressed && d.pMouseEvent && d.pMouseEvent->button() != Qt::RightButton) {
        m_PixelX = d.PixelX;
        m_PixelY = d.PixelY;
        m_WorldX = d.WorldX;
        m_WorldY = d.WorldY;
        m_Left = d.pMouseEvent->button() == Qt::LeftButton;
        m_Middle = d.pMouseEvent->button() == Qt::MiddleButton;
        emit userEvent(this);
    }
    return false;
}

} // namespace Velmora
