#pragma once

#include <QPushButton>

class QAction;
class QMenu;

namespace Velmora {

// A push button that opens a drop-down menu of actions.
class MenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit MenuButton(const QString& text);

    QAction* add(const QString& text, const QObject* receiver, const char* slot);

private:
    QMenu* m_menu = nullptr;
};

} // namespace Velmora
