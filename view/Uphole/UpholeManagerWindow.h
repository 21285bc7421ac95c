#pragma once

// The uphole manager's top-level window: always a window of its own, whatever parent it is given;
// its content is the uphole manager panel.

#include <QMainWindow>

namespace Velmora {

class UpholeManagerWidget;

class UpholeManagerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit UpholeManagerWindow(QWidget* parent = nullptr);

    UpholeManagerWidget* m_widget = nullptr;
};

} // namespace Velmora
