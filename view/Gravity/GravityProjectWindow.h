#pragma once

// The gravity project window. Not built yet: it shows its name only (it takes no parameters).

#include <QMainWindow>

namespace Velmora {

class GravityProjectWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GravityProjectWindow(QWidget* parent = nullptr);
};

} // namespace Velmora
