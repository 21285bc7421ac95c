#include "Segy/SegyEntryEdit.h"

#include <QKeyEvent>

namespace Velmora {

SegyEntryEdit::SegyEntryEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

void SegyEntryEdit::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    // QLineEdit emits returnPressed and then leaves the key to its parents: taken here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

} // namespace Velmora
