/*
 * Keeps a list of vectors and paints them as spokes over concentric rings. add() stores a vector
 * and widens the extents, and paintEvent() derives the scale from those extents. Only the first
 * m_count entries of m_items are live; later ones are left over from before clear() and are reused
 * by add().
 */
#include "Graphics/Spider_Widget.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Tools_Qt.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

Spider_Widget::Spider_Widget(QWidget* parent) : QWidget(parent)
{
    clear();
}

void Spider_Widget::clear()
{
    m_count = 0;
    // Starting above zero keeps the scale finite when there are only zero vectors.
    m_maxX = 0.1;
    m_maxY = 0.1;
}

void Spider_Widget::add(double x, double y, QColor color, int size)
{
    while (m_count >= int(m_items.size()))
        m_items.push_back(std::make_shared<SpiderWidgetItem>());
    auto& item = *m_items[size_t(m_count)];
    item.x = x;
    item.y = y;
    item.color = color;
    item.size = size;
    ++m_count;
    m_maxX = std::max(m_maxX, std::fabs(x));
    m_maxY = std::max(m_maxY, std::fabs(y));
}

void Spider_Widget::resizeEvent(QResizeEvent*)
{
    update();
}

void Spider_Widget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int W = width(), H = height(), cx = W / 2, cy = H / 2;
    painter.fillRect(0, 0, W, H, Qt::white);
    if (m_count < 1)
        return;
    const int R = std::min(W, H) / 2;
    // Two pixels are kept free at the edge, so a half size below 4 leaves no room to draw.
    if (R - 2 <= 1)
        return;
    const double M = std::min(10000.0, std::max(m_maxX, m_maxY));
    const double scale = (R - 2) / M;
    const double s = Tools_Qt::axisMajorTick(5, M);
    // Written as a negation so that NaN is rejected too.
    if (!(s > 0))
        return;
    // Starts at the first multiple of s above M: M = 7 and s = 2 give rings 8, 6, 4 and 2.
    const double r0 = s > M ? s : (std::floor(M / s) + 1) * s;
    const QPen black = PR_Pixels::pen(QColor(0, 0, 0), 1);
    int k = 0;
    // Goes from large to small because each filled disc covers the middle of the one before. The
    // tiny limit stops rounding residue from adding a ring near zero.
    for (double r = r0; r > s * 1e-9; r -= s, ++k) {
        const QColor grey = k % 2 == 0 ? QColor(192, 192, 192) : QColor(222, 222, 222);
        painter.setBrush(QBrush(grey, Qt::SolidPattern));
        painter.setPen(PR_Pixels::pen(grey, 1));
        const int A = int(scale * r);
        // QRect includes both corners, so the -1 makes the box exactly 2A wide.
        painter.drawEllipse(QRect(QPoint(cx - A, cy - A), QPoint(cx + A - 1, cy + A - 1)));
        painter.setPen(black);
        const QString label = QString::number(r, 'g', 6);
        painter.drawText(cx - painter.fontMetrics().horizontalAdvance(label) / 2, cy - A - 2, label);
    }
    painter.setPen(black);
    for (int i = 0; i < m_count; ++i) {
        const auto& item = *m_items[size_t(i)];
        painter.drawLine(cx, cy, cx + int(scale * item.x), cy - int(scale * item.y));
    }
}

} // namespace Velmora
