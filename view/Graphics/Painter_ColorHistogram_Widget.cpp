/*
 * Draws the use counts of a colour array as coloured bars over a value axis and writes their mean
 * and spread into a label. Painting reads the shared array's current histogram, with no copy kept
 * here, so whoever fills the counts must trigger a repaint. The label is refreshed after each
 * paint, even when there was nothing to draw.
 */
#include "Graphics/Painter_ColorHistogram_Widget.h"

#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Tools_Qt.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <iostream>

namespace Velmora {

Painter_ColorHistogram_Widget::Painter_ColorHistogram_Widget(QWidget* parent)
    : QWidget(parent), m_pen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin), m_font("Courier", 10)
{
}

void Painter_ColorHistogram_Widget::handleColorScale()
{
    update();
}

// Picks a step from 1, 5, 10, 50, 100 and so on until M / step is at most 16. For M = 100, step 5
// would give 20, so 10 is used and the lines are 10 to 90; M itself is excluded.
std::vector<int> Painter_ColorHistogram_Widget::linearGrid(int M)
{
    long step = 1;
    if (M > 16) {
        step = 5;
        bool timesTwo = true;
        while (M / step > 16) {
            step = timesTwo ? step * 2 : step * 5;
            timesTwo = !timesTwo;
        }
    }
    std::vector<int> out;
    for (long v = step; v < M; v += step)
        out.push_back(int(v));
    return out;
}

// Yields 1, 2, 5, 10, 20, 50 and so on below M. The factor 5/2 is applied only to 2, 20, 200 and
// the like, so the integer division is exact.
std::vector<int> Painter_ColorHistogram_Widget::logGrid(int M)
{
    std::vector<int> out;
    long v = 1;
    int k = 0;
    while (v < M) {
        out.push_back(int(v));
        v = (k % 3 == 1) ? v * 5 / 2 : v * 2;
        ++k;
    }
    return out;
}

void Painter_ColorHistogram_Widget::paintEvent(QPaintEvent*)
{
    if (m_colorArray) {
        QPainter painter(this);
        drawHistogram(painter);
    }
    updateLabel();
}

QString Painter_ColorHistogram_Widget::labelText() const
{
    if (!m_colorArray || !m_colorArray->m_Histogram)
        return QString();
    const auto& h = *m_colorArray->m_Histogram;
    const auto& a = *m_colorArray;
    const bool usable = a.m_MaxIndex >= 1 && std::abs(a.m_Scale) >= 1e-7;
    // Inverts the array's value-to-index conversion, giving the value at which a bin begins: with
    // scale 0.1 and offset -10, bin 30 stands for 400. Bins past m_MaxIndex take the last index's
    // value, and an unusable conversion gives 0.
    auto value = [&](int i) { return usable ? (std::min(i, a.m_MaxIndex) - a.m_Offset) / a.m_Scale : 0.0; };
    double sum = 0, weighted = 0;
    for (int i = 0; i < int(h.length()); ++i) {
        sum += h.get(i);
        weighted += h.get(i) * value(i);
    }
    // The tiny addend avoids dividing by zero when nothing has been counted; the mean is then 0.
    const double mean = weighted / (1e-10 + sum);
    double var = 0;
    for (int i = 0; i < int(h.length()); ++i)
        var += h.get(i) * (mean - value(i)) * (mean - value(i));
    var /= (1e-10 + sum);
    return QString::number(mean, 'g', 6) + "+/-" + QString::number(std::sqrt(var), 'g', 6);
}

void Painter_ColorHistogram_Widget::updateLabel()
{
    if (!m_label)
        return;
    // Only a changed text: each change lays the label's row out again, and a paint that
    // relaid its neighbours every time would never let the window rest.
    const QString text = labelText();
    if (m_label->text() != text)
        m_label->setText(text);
}

void Painter_ColorHistogram_Widget::drawHistogram(QPainter& painter)
{
    painter.setPen(m_pen);
    painter.setFont(m_font);
    const QFontMetrics fm = painter.fontMetrics();
    const int h = fm.boundingRect("222").height();
    auto& a = *m_colorArray;
    if (!a.m_Histogram)
        return;
    auto counts = a.m_Histogram;
    counts->data(); // marks the cached extremes stale
    counts->computeMinMax();
    const int M = counts->max();
    // Also keeps the scales below finite: log10(1) is 0 and a maximum of 0 would divide by zero.
    if (M < 3)
        return;
    const int W = width(), H = height();
    // Room on each side for the widest count label.
    const int L = fm.horizontalAdvance(QString::number(M)) + 2;
    const int P = W - 2 * L;
    if (P <= 19)
        return;
    const int B = (H - 1) - h - 2;
    const int n = std::max(1, a.count());
    m_binWidth = double(float(P) / float(n));

    // Both scales put the maximum at row 12. The log scale starts 12 pixels above the bottom so
    // that a count of 1, whose logarithm is 0, still shows a bar. With B 212 and M 100, a count of
    // 10 reaches row 106 in log and row 192 in linear.
    const int base = m_log ? B - 12 : B;
    const double countScale = m_log ? (12.0 - base) / std::log10(double(M)) : (12.0 - B) / double(M);
    auto rowOf = [&](double c) {
        return m_log ? int(std::log10(c) * countScale + base) : int(c * countScale + B);
    };

    const int N = int(counts->length());
    for (int i = 0; i < N; ++i) {
        const int c = counts->get(i);
        // Empty bins have no logarithm and no bar.
        if (c <= 0)
            continue;
        const int y = rowOf(c);
        const int x0 = int(i * m_binWidth) + L;
        painter.fillRect(x0, y, int(m_binWidth) + 1, B - y, a.color(i, false));
    }

    for (int v : (m_log ? logGrid(M) : linearGrid(M))) {
        const int y = rowOf(v);
        const QString t = QString::number(v);
        painter.drawText(1, y + 5, t);
        painter.drawText(W - fm.horizontalAdvance(t) - 1, y + 5, t);
        painter.drawLine(L, y, W - L, y);
    }

    const double lo = a.m_Min, hi = a.m_Max;
    if (lo + 1e-4 > hi)
        return;
    const double S = hi - lo;
    const double step = Tools_Qt::axisMajorTick(13, S);
    // Puts lo at column L and hi at W - L, in line with the bars.
    const double scale = P / S, offset = L - scale * lo;
    // The first tick's quotient stays in double: an int would overflow for large coordinates.
    double v = (std::trunc(lo / step) - 2) * step;
    // Skips ticks below lo, whose labels would fall in the left margin.
    while (lo > v)
        v += step;
    int lastEnd = -99999;
    for (int k = 0; v <= hi; ++k) {
        if (k == 100) {
            std::cout << "ERROR!!!! " << step << "  " << hi << std::endl;
            break;
        }
        const int x = int(offset + scale * v);
        const QString t = Tools_Qt::stringFromDoubleUsingRange(v, S);
        const int w = fm.horizontalAdvance(t);
        const int left = x - w / 2;
        if (left > lastEnd + 10) {
            painter.drawText(left, H - 2, t);
            lastEnd = left + w;
        }
        const double next = v + step;
        // A step below the spacing of doubles at v would leave v unchanged, repeating the same
        // tick.
        if (next == v)
            break;
        v = next;
    }
}

} // namespace Velmora
