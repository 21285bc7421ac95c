/*
 * Logs a line when the wait is over and the window goes away; until then the constructor has it
 * raised, shown and activated around one label.
 */
#include "Shared/WaitDialog.h"

#include "Shared/Base/Errors.h"

#include <QBoxLayout>
#include <QLabel>

namespace Velmora {

WaitDialog::WaitDialog(QWidget* parent, const QString& title, const QString& text) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QHBoxLayout();
    setLayout(layout);
    layout->addWidget(new QLabel(text), 10);
    raise();
    show();
    activateWindow();
}

WaitDialog::~WaitDialog()
{
    hide();
    Errors::printLine("WaitDialog::~WaitDialog()");
}

} // namespace Velmora
