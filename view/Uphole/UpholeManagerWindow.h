#pragma once

// The uphole manager. Not built yet: it shows its name only (it takes no parameters).

#include <QMainWindow>

namespace Velmora {

class UpholeManagerWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit UpholeManagerWindow(QWidget* parent = nullptr);
};

} // namespace Velmora
