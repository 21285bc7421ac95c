#include "Uphole/UpholeManagerWindow.h"

#include "Shared/PlaceholderContent.h"

namespace Velmora {

UpholeManagerWindow::UpholeManagerWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setCentralWidget(placeholderContent("Uphole manager", {}));
}

} // namespace Velmora
