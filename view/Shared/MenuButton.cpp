/*
 * Hangs a menu on the button and connects an added action only when both receiver and slot are
 * given; the action is returned either way.
 */
#include "Shared/MenuButton.h"

#include <QAction>
#include <QMenu>

namespace Velmora {

MenuButton::MenuButton(const QString& text) : QPushButton(text)
{
    m_menu = new QMenu(text, this);
    setMenu(m_menu);
}

QAction* MenuButton::add(const QString& text, const QObject* receiver, const char* slot)
{
    QAction* action = m_menu->addAction(text);
    if (receiver && slot)
        connect(action, SIGNAL(triggered()), receiver, slot);
    return action;
}

} // namespace Velmora
