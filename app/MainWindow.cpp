/*
 * Takes keyboard focus on pointer entry before the base class handles the event.
 */
#include "MainWindow.h"

namespace Velmora {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::WindowFlags())
{
}

void MainWindow::enterEvent(QEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    QMainWindow::enterEvent(event);
}

} // namespace Velmora
