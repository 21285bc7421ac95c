#include "Shared/ColorPicker.h"

#include <QColorDialog>
#include <QPainter>

namespace Velmora {

ColorPicker::ColorPicker(QColor colour) : m_color(colour)
{
    setMinimumHeight(12);
    setMinimumWidth(42);
}

void ColorPicker::mousePressEvent(QMouseEvent*)
{
    const QColor chosen = QColorDialog::getColor(m_color, this, QString(), QColorDialog::ColorDialogOptions());
    // A cancelled dialog gives an invalid colour: the swatch keeps its own.
    if (!chosen.isValid())
        return;
    m_color = chosen;
    update();
    emit colorChanged();
}

void ColorPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

} // namespace Velmora
