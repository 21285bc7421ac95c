/*
 * Paints the label over a window-coloured background, starting at m_plotLeft, in a band 8 pixels
 * taller than a text line.
 */
#include "SWI/SWI_PickModeBand.h"

#include "SWI/SWI_PickMode_PR.h"

#include <QFontMetrics>
#include <QPainter>

namespace Velmora {

SWI_PickModeBand::SWI_PickModeBand(QWidget* parent) : Painter_CompositeWidget_HeaderWidget(parent)
{
    m_height = QFontMetrics(font()).height() + 8;
}

void SWI_PickModeBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Leaves 2 pixels of background above and below the box.
    if (m_label)
        m_label->paintBox(painter, QPoint(m_plotLeft, 2), height() - 4);
}

} // namespace Velmora
