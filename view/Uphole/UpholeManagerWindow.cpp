#include "Uphole/UpholeManagerWindow.h"

#include "Uphole/UpholeManagerWidget.h"

namespace Velmora {

UpholeManagerWindow::UpholeManagerWindow(QWidget*)
    : QMainWindow(nullptr)
{
    m_widget = new UpholeManagerWidget("", "");
    setCentralWidget(m_widget);
}

} // namespace Velmora
