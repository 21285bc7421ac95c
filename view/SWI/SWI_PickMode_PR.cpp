/*
 * Builds the label text from m_mode and draws it on a coloured box, either at a place and height
 * the caller gives or in the top left corner at a height taken from the font.
 */
#include "SWI/SWI_PickMode_PR.h"

#include "SWI/SWI_ModeColor.h"

#include <QFontMetrics>
#include <QPainter>

namespace Velmora {

QString SWI_PickMode_PR::text() const
{
    return m_mode <= 0 ? QString("Picking mode 0") : QString("Picking mode ") + QString::number(m_mode);
}

void SWI_PickMode_PR::paintBox(QPainter& painter, QPoint topLeft, int height) const
{
    const QString label = text();
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(label);
    // The text starts 10 pixels in, so the extra 20 leave 10 on each side: a text 90 wide gets a
    // box of 110.
    painter.fillRect(QRect(topLeft, QSize(w + 20, height)), swi_mode_color(m_mode).lighter(150));
    painter.save();
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(QRect(topLeft + QPoint(10, 0), QSize(w + 10, height)), Qt::AlignLeft | Qt::AlignVCenter, label);
    painter.restore();
}

void SWI_PickMode_PR::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D>,
                                        std::shared_ptr<Painter_ColorArray>, int)
{
    const QString label = text();
    const QFontMetrics metrics(painter.font());
    // A QRect made from two corners includes both, hence the - 1 and the 19: with w = 90 and h =
    // 15 the box is 110 by 45, and the text baseline lies at 30.
    const int w = metrics.horizontalAdvance(label), h = metrics.height();
    // lighter() leaves black black, so a negative mode keeps a black box.
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w + 19, 3 * h - 1)), swi_mode_color(m_mode).lighter(150));
    painter.save();
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(10, 2 * h, label);
    painter.restore();
}

} // namespace Velmora
