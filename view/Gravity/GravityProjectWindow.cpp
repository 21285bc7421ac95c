#include "Gravity/GravityProjectWindow.h"

#include "Shared/PlaceholderContent.h"

namespace Velmora {

GravityProjectWindow::GravityProjectWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setCentralWidget(placeholderContent("Gravity project window", {}));
}

} // namespace Velmora
