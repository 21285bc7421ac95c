#pragma once

// The plain main-window shell of the program: it hosts the tool widgets that are not windows
// themselves, and takes keyboard focus when the pointer enters it, so that the hosted tool gets
// key presses without a click.

#include <QMainWindow>

namespace Velmora {

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void enterEvent(QEvent* event) override;
};

} // namespace Velmora
