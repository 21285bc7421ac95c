/*
 * Draws a plot's colour table as a bar with a value axis and turns mouse input on it into changes
 * to the shared colour array. Each paint picks the orientation from the widget's shape and leaves
 * behind the pixel-to-value mapping (m_valueScale, m_valueOffset) and a flag for the orientation
 * it finished. The mouse handlers depend on both, so a drag or a wheel shift works only after a
 * complete paint. Drag, dialog, wheel and global range all meet in lockTo, which stores the range,
 * repaints and tells listeners.
 */
#include "Graphics/Painter_ColorArray_Widget.h"

#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Base/Errors.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WidgetDialog.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Velmora {

namespace {
// Source label passed with the line number to Errors::handle.
const char* kSource = "Graphics/colorwidgets";
// Ticks per paint at most: a step below the spacing of doubles near the view must not hang it.
constexpr int MaxTicks = 1000;
} // namespace

Painter_ColorArray_Widget::Painter_ColorArray_Widget(QWidget* parent)
    : QWidget(parent),
      m_colorArray(std::make_shared<Painter_ColorArray>(100)),
      m_tickPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      m_tickFont("Courier", 10),
      m_deadColor(255, 192, 192),
      m_dragColor(128, 255, 255),
      m_titleFont("Courier", 12),
      m_titlePen(QColor(0, 0, 255))
{
    setFocusPolicy(Qt::ClickFocus);
}

// Both flags are cleared first and set again only at the end of the chosen paint method. A method
// that returns early, for example on an empty value range, therefore leaves the bar deaf to drags
// and the wheel. A square widget counts as vertical.
void Painter_ColorArray_Widget::paintEvent(QPaintEvent*)
{
    m_paintedHorizontal = false;
    m_paintedVertical = false;
    {
        // The inner scope ends the painter before justPainted goes out, so a directly connected
        // slot never runs while this widget is still being painted on.
        QPainter painter(this);
        if (height() < width())
            paintHorizontal(painter);
        else
            paintVertical(painter);
    }
    emit justPainted();
}

void Painter_ColorArray_Widget::paintVertical(QPainter& painter)
{
    auto& a = *m_colorArray;
    const int W = width(), H = height();
    // At least 1, so that an empty table does not divide by zero; the cell loop then draws
    // nothing.
    const int n = std::max(1, a.count());
    m_thickness = 20;
    m_cellSize = double(float(H) / float(n));
    // Each cell reaches one row into the cell below it; drawn from the top down, the lower cell
    // keeps its own top row, so a value's row shows that value's colour and no row stays empty.
    for (int i = a.count() - 1; i >= 0; --i) {
        const int y = H - int((i + 1) * m_cellSize);
        // Passing false keeps the bar's own drawing out of the use counts that feed the histogram.
        painter.fillRect(0, y, 20, int(m_cellSize) + 1, a.color(i, false));
    }
    const double lo = a.m_Min, hi = a.m_Max;
    if (lo + 1e-4 > hi)
        return;
    // The scale is negative because rows grow downwards while values grow upwards: hi lands on row
    // 0 and lo on row H - 1. With lo 100, hi 1000 and H 451 the scale is -0.5 and the offset 500,
    // so 100 maps to row 450 and 1000 to row 0.
    m_valueScale = (H - 1) / (lo - hi);
    m_valueOffset = -m_valueScale * hi;
    for (int i = 0; i < int(a.m_DeadMin.size()); ++i) {
        const int y0 = int(a.deadZoneMin(i) * m_valueScale + m_valueOffset);
        const int y1 = int(a.deadZoneMax(i) * m_valueScale + m_valueOffset) - 1;
        // Either end of a zone may give the smaller row, hence min and max; the two-point QRect
        // includes both corners.
        painter.fillRect(QRect(QPoint(20, std::min(y0, y1)), QPoint(W - 1, std::max(y0, y1))), m_deadColor);
    }
    if (m_dragging)
        painter.fillRect(20, std::min(m_dragStart, m_dragEnd), W - 20, std::abs(m_dragStart - m_dragEnd), m_dragColor);

    painter.setFont(m_tickFont);
    painter.setPen(m_tickPen);
    const double span = hi - lo;
    const double step = Tools_Qt::axisMajorTick(20, span);
    // The first tick's quotient stays in double: an int overflows for large values.
    double v = (std::trunc(lo / step) - 2) * step;
    const QFontMetrics tickMetrics(m_tickFont);
    // Labels are drawn upwards from the lowest value; the top row of the last one drawn.
    int lastTop = H + 99999;
    for (int k = 0; v <= hi && k < MaxTicks; ++k) {
        const int y = int(v * m_valueScale + m_valueOffset);
        painter.drawLine(20, y, 24, y);
        const int top = y + 5 - tickMetrics.ascent(), bottom = y + 5 + tickMetrics.descent();
        // With m_keepLabelsApart on, a label must end more than 4 pixels above the previous one
        // and fit wholly inside the widget. The tick line itself is drawn either way. The huge
        // initial lastTop lets the first fitting label through.
        if (!m_keepLabelsApart || (bottom + 4 < lastTop && top >= 0 && bottom < H)) {
            painter.drawText(28, y + 5, Tools_Qt::stringFromDoubleUsingRange(v, span));
            lastTop = top;
        }
        v += step;
    }
    // A bar beside the plot has no room under it: its title runs upwards along the right edge.
    if (!m_title.isEmpty()) {
        painter.save();
        painter.setFont(m_titleFont);
        painter.setPen(m_titlePen);
        const QFontMetrics fm(m_titleFont);
        // After the quarter turn the text's downward side faces right, so stepping in by the
        // descent keeps descenders inside the edge. Starting half the text's length below the
        // middle centres it, as it runs upwards.
        painter.translate(W - 1 - fm.descent(), H / 2 + fm.horizontalAdvance(m_title) / 2);
        painter.rotate(-90);
        painter.drawText(0, 0, m_title);
        painter.restore();
    }
    m_paintedVertical = true;
}

void Painter_ColorArray_Widget::paintHorizontal(QPainter& painter)
{
    auto& a = *m_colorArray;
    const int W = width(), H = height();
    const int n = std::max(1, a.count());
    // The cells take the upper third; the rest holds ticks, labels, title and the area where a
    // drag can start.
    m_thickness = H / 3;
    m_cellSize = double(float(W) / float(n));
    for (int i = 0; i < a.count(); ++i) {
        const int x = int(i * m_cellSize);
        painter.fillRect(x, 0, int(m_cellSize) + 1, m_thickness, a.color(i, false));
    }
    if (m_dragging)
        painter.fillRect(std::min(m_dragStart, m_dragEnd), m_thickness, std::abs(m_dragStart - m_dragEnd),
                         H - m_thickness, m_dragColor);
    const double lo = a.m_Min, hi = a.m_Max;
    if (lo + 1e-4 > hi)
        return;
    // lo maps to column 0 and hi to column W. With W 900, lo 100 and hi 1000 the scale is 1 and
    // the offset -100, so 550 lies at column 450.
    m_valueScale = W / (hi - lo);
    m_valueOffset = -m_valueScale * lo;
    for (int i = 0; i < int(a.m_DeadMin.size()); ++i) {
        const int x0 = int(a.deadZoneMin(i) * m_valueScale + m_valueOffset);
        const int x1 = int(a.deadZoneMax(i) * m_valueScale + m_valueOffset) - 1;
        painter.fillRect(QRect(QPoint(std::min(x0, x1), m_thickness), QPoint(std::max(x0, x1), H - 1)), m_deadColor);
    }

    painter.setFont(m_tickFont);
    painter.setPen(m_tickPen);
    const QFontMetrics fm(m_tickFont);
    const double span = hi - lo;
    const double step = Tools_Qt::axisMajorTick(20, span);
    double v = (std::trunc(lo / step) - 2) * step;
    int lastEnd = -99999;
    for (int k = 0; v <= hi; ++k) {
        // Stops a step too small for the range from looping on. Returning here also skips the
        // title and leaves m_paintedHorizontal false.
        if (k == 100) {
            std::cout << "ERROR!!!! " << step << "  " << hi << std::endl;
            return;
        }
        const int x = int(v * m_valueScale + m_valueOffset);
        painter.drawLine(x, m_thickness, x, m_thickness + 6);
        const QString t = Tools_Qt::stringFromDoubleUsingRange(v, span);
        const int w = fm.horizontalAdvance(t), h = fm.height();
        const int left = x - w / 2;
        // Every tick gets its line, but a label is drawn only when more than 10 pixels separate it
        // from the last one drawn.
        if (left > lastEnd + 10) {
            painter.drawText(left, m_thickness + h + 6, t);
            lastEnd = left + w;
        }
        v += step;
    }
    if (a.m_Locked)
        painter.drawText(0, H - 1, "Range locked");
    if (!m_title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_titlePen);
        const int w = QFontMetrics(m_titleFont).horizontalAdvance(m_title);
        painter.drawText(W / 2 - w / 2, H - 3, m_title);
    }
    m_paintedHorizontal = true;
}

// A left press on the axis side of the colour cells starts a drag; which coordinate counts depends
// on the orientation last painted. A right press opens the menu, built afresh each time so that it
// shows the current global range and the current list of scales.
void Painter_ColorArray_Widget::mousePressEvent(QMouseEvent* event)
{
    const int col = int(std::lround(event->localPos().x()));
    const int row = int(std::lround(event->localPos().y()));
    bool started = false;
    if (event->buttons() & Qt::LeftButton) {
        m_dragging = false;
        if (m_paintedVertical && col > m_thickness) {
            m_dragStart = m_dragEnd = row;
            m_dragging = started = true;
            update();
            return;
        }
        if (m_paintedHorizontal && row > m_thickness) {
            m_dragStart = m_dragEnd = col;
            m_dragging = started = true;
            update();
            return;
        }
    }
    if ((event->buttons() & Qt::RightButton) && !started) {
        m_dragging = false;
        QMenu menu;
        Tools_Qt::action(&menu, "Clear dead zones", this, SLOT(clearDeadZones()));
        menu.addSeparator();
        Tools_Qt::action(&menu, "Lock range...", this, SLOT(rangeLock()));
        Tools_Qt::action(&menu, "Unlock range", this, SLOT(rangeUnlock()));
        menu.addSeparator();
        QuandorAppData& app = QuandorAppData::singleton();
        if (app.m_globalColorRangeSet) {
            char text[200];
            // Going through float limits how many digits %f can print, and snprintf cuts the text
            // at the buffer's size.
            std::snprintf(text, sizeof text, "Lock range using global color range (%f - %f)",
                          double(float(app.m_globalColorRangeMin)), double(float(app.m_globalColorRangeMax)));
            Tools_Qt::action(&menu, text, this, SLOT(buffer_copy_from_buffer()));
        }
        Tools_Qt::action(&menu, "Copy current range to global color range", this, SLOT(buffer_copy_to_buffer()));
        menu.addSeparator();
        Tools_Qt::action(&menu, "Reload color scales...", this, SLOT(reloadColorScales()));
        menu.addSeparator();
        // The entry's text is also the key by which handleColorScale looks the scale up, so the
        // two must stay identical.
        for (const QString& name : ColorScaleManager::singleton().descriptionList())
            Tools_Qt::action(&menu, name, this, SLOT(handleColorScale()));
        menu.exec(QCursor::pos());
    }
}

// The end is not clamped to the widget, so a position past the bar's end stands for a value beyond
// the current range.
void Painter_ColorArray_Widget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    if (m_paintedHorizontal)
        m_dragEnd = int(std::lround(event->localPos().x()));
    else if (m_paintedVertical)
        m_dragEnd = int(std::lround(event->localPos().y()));
    update();
}

void Painter_ColorArray_Widget::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // A movement of at most 3 pixels counts as a click and releases the lock instead of locking a
    // sliver of the range.
    if (std::abs(m_dragStart - m_dragEnd) <= 3) {
        rangeUnlock();
        return;
    }
    // Inverts the paint mapping, value = (pixel - offset) / scale. With scale -0.5 and offset 500,
    // a drag from row 400 to row 300 gives 200 and 400. The bounds are sorted because the user may
    // drag either way.
    const double a = (m_dragStart - m_valueOffset) / m_valueScale;
    const double b = (m_dragEnd - m_valueOffset) / m_valueScale;
    lockTo(std::min(a, b), std::max(a, b));
}

// Abandons a drag without touching the range; a release that follows finds m_dragging false and
// does nothing.
void Painter_ColorArray_Widget::leaveEvent(QEvent*)
{
    m_dragging = false;
    update();
}

void Painter_ColorArray_Widget::wheelEvent(QWheelEvent* event)
{
    if (!(m_paintedHorizontal || m_paintedVertical) || !m_colorArray->m_Locked)
        return;
    const double lo = m_colorArray->m_Min, hi = m_colorArray->m_Max;
    // One event moves both bounds by 5% of the span, keeping its width: 100 to 1000 becomes 145 to
    // 1045 when turned up. An unlocked range is left alone.
    const double d = 0.05 * (hi - lo);
    if (event->angleDelta().y() > 0)
        lockTo(lo + d, hi + d);
    else
        lockTo(lo - d, hi - d);
}

void Painter_ColorArray_Widget::lockTo(double lo, double hi)
{
    m_colorArray->m_Locked = true;
    m_colorArray->setLockRange(lo, hi);
    update();
    emit colorsModified(this);
}

// Announced by deadModified, not by colorsModified, so a listener needs both signals to follow the
// whole array.
void Painter_ColorArray_Widget::clearDeadZones()
{
    m_colorArray->clearDeadZones();
    emit deadModified();
}

void Painter_ColorArray_Widget::rangeLock()
{
    const double lo = m_colorArray->m_Min, hi = m_colorArray->m_Max;
    auto* form = new GridLayoutWidget(3, 3);
    form->addLabel("Minimum", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    form->addLabel("Maximum", 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Six significant digits are shown, so 1234.567 appears as 1234.57.
    QLineEdit* minimum = form->addLineEdit(QString::number(lo, 'g', 6), 0, 1, nullptr, nullptr);
    QLineEdit* maximum = form->addLineEdit(QString::number(hi, 'g', 6), 1, 1, nullptr, nullptr);
    WidgetDialog dialog(this, "Color scale range", form, true);
    dialog.exec();
    // Cancelling leaves both the range and the lock state as they were.
    if (!dialog.m_accepted)
        return;
    const double newLo = Tools_Qt::getDoubleLimits(minimum, lo, -999999999, 999999999);
    const double newHi = Tools_Qt::getDoubleLimits(maximum, hi, -999999999, 999999999);
    lockTo(newLo, newHi);
}

// Clears the lock only; m_Min and m_Max keep their values until something sets a new range.
void Painter_ColorArray_Widget::rangeUnlock()
{
    m_colorArray->m_Locked = false;
    update();
    emit colorsModified(this);
}

// Must run as the slot of a menu action, since the scale's name comes from sender(). The scale is
// inserted into the existing array rather than replacing the pointer, so everyone sharing that
// array sees the new colours.
void Painter_ColorArray_Widget::handleColorScale()
{
    QObject* from = sender();
    if (!from) {
        Errors::handle("", __LINE__, kSource);
        return;
    }
    auto* action = qobject_cast<QAction*>(from);
    if (!action) {
        Errors::handle("action == 0", __LINE__, kSource);
        return;
    }
    m_colorArray->insert(ColorScaleManager::singleton().colorArray(action->text()));
    update();
    emit colorsModified(this);
}

// Refreshes the manager's scales only; this bar keeps its colours until a scale is chosen again.
void Painter_ColorArray_Widget::reloadColorScales()
{
    ColorScaleManager::singleton().loadColorScales();
}

void Painter_ColorArray_Widget::buffer_copy_to_buffer()
{
    QuandorAppData& app = QuandorAppData::singleton();
    app.m_globalColorRangeMin = m_colorArray->m_Min;
    app.m_globalColorRangeMax = m_colorArray->m_Max;
    // Makes the "Lock range using global color range" entry appear in the next menu opened on any
    // bar.
    app.m_globalColorRangeSet = true;
}

// Does not test m_globalColorRangeSet itself; the menu offers it only once a range has been
// stored.
void Painter_ColorArray_Widget::buffer_copy_from_buffer()
{
    QuandorAppData& app = QuandorAppData::singleton();
    lockTo(app.m_globalColorRangeMin, app.m_globalColorRangeMax);
}

} // namespace Velmora
