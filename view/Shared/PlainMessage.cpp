/*
 * Runs the box in its own event loop, so the call returns only once the user has closed it.
 */
#include "Shared/PlainMessage.h"

namespace Velmora {

void plainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace Velmora
