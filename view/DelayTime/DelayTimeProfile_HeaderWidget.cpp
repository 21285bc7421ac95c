/*
 * Samples one column of the model along a line and paints it as a curve. setEndPoints() lays out
 * the sample positions and calls compute(), which fills the values and their range; a column
 * chosen in the menu reaches the same compute() through handleAction() and modelChanged().
 * paintEvent() only reads these results, and it stops after the background unless values are
 * computed, their range is valid and a viewport is set.
 */
#include "DelayTime/DelayTimeProfile_HeaderWidget.h"

#include "DelayTime/Model_DT.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "DelayTime/delaytimewidgets";
}

DelayTimeProfile_HeaderWidget::DelayTimeProfile_HeaderWidget(std::shared_ptr<Program_Merge> merge,
                                                             std::shared_ptr<Model_DT> model, int height)
    : m_merge(std::move(merge)), m_model(std::move(model))
{
    m_height = std::clamp(height, 10, 1000);
    m_x = std::make_shared<Array_Double_1D>(SampleCount);
    m_y = std::make_shared<Array_Double_1D>(SampleCount);
    m_values = std::make_shared<Array_Double_1D>(SampleCount);
    m_range = Bounds::instance();
    // Without a model m_interp stays null, and compute() then gives every sample NoValue.
    if (m_model)
        m_interp = m_model->geom_interp2D(m_column);
}

DelayTimeProfile_HeaderWidget::~DelayTimeProfile_HeaderWidget() = default;

void DelayTimeProfile_HeaderWidget::setFadeColors(QColor top, QColor bottom)
{
    m_fadeTop = top;
    m_fadeBottom = bottom;
}

void DelayTimeProfile_HeaderWidget::setEndPoints(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    m_endPointsSet = true;
    m_computed = false;
    m_length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    m_spacing = m_length / (SampleCount - 1);
    for (int i = 0; i < SampleCount; ++i) {
        m_x->put(i, x1 + i * (x2 - x1) / (SampleCount - 1));
        m_y->put(i, y1 + i * (y2 - y1) / (SampleCount - 1));
    }
    compute();
}

void DelayTimeProfile_HeaderWidget::compute()
{
    m_computed = false;
    m_range->m_valid = false;
    if (!m_endPointsSet)
        return;
    const double radius = 0.5 * m_spacing;
    for (int i = 0; i < SampleCount; ++i) {
        const double v = m_interp ? m_interp->inverse_square(m_x->get(i), m_y->get(i), radius) : NoValue;
        m_values->put(i, v);
        // A sample without data would stretch the axis down to the marker and flatten the curve.
        if (v != NoValue)
            m_range->expand(v);
    }
    m_range->addPercent(5);
    m_computed = true;
}

void DelayTimeProfile_HeaderWidget::modelChanged()
{
    // The interpolator is fetched for one column, so a new m_column takes effect only through this
    // call. compute() requests no repaint, which is why handleAction() calls update() afterwards.
    m_interp = m_model ? m_model->geom_interp2D(m_column) : nullptr;
    compute();
}

void DelayTimeProfile_HeaderWidget::handleAction()
{
    // The column is known only from the action that sent the signal; in a direct call sender() is
    // null and the column stays as it was.
    QObject* s = sender();
    if (!s) {
        Errors::handle("nullptr", 1155, kSource);
        return;
    }
    auto* action = qobject_cast<QAction*>(s);
    if (!action) {
        Errors::handle("action == nullptr", 1161, kSource);
        return;
    }
    m_column = Utf8::toStd(action->text());
    modelChanged();
    update();
}

void DelayTimeProfile_HeaderWidget::mousePressEvent(QMouseEvent*)
{
    if (!m_model)
        return;
    QMenu menu;
    for (const auto& name : m_model->geom_columns_intersection())
        menu.addAction(Utf8::toQt(name), this, SLOT(handleAction()));
    // exec() returns only once the menu has closed, so handleAction() runs while the local menu
    // and its actions still exist.
    menu.exec(QCursor::pos());
}

void DelayTimeProfile_HeaderWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int W = width(), H = height(), left = m_plotLeft;
    QLinearGradient fade(0, 0, 0, H);
    fade.setColorAt(0, m_fadeTop);
    fade.setColorAt(1, m_fadeBottom);
    painter.fillRect(0, 0, W, H, fade);
    painter.fillRect(0, 0, left, H, Qt::white);
    if (!m_computed || !m_range->m_valid || !m_viewport)
        return;

    const double lo = m_range->m_min, hi = m_range->m_max;
    painter.setFont(QFont("Aries", 9));
    painter.setPen(QPen(QColor(88, 88, 88), 1));
    const QFontMetrics metrics(painter.font());
    const double d = Tools_Qt::axisMajorTick(5, hi - lo);
    // Maps hi to row 0 and lo to row H - 1: with H = 71, lo = 100 and hi = 200, m is -0.7 and the
    // value 150 lands on row 35.
    const double m = -(H - 1) / (hi - lo), c = -m * hi;
    // A step of zero would never end the loop. Starting two steps under the truncated quotient
    // puts the first tick below lo for either sign: lo = 103 with d = 20 starts at 60, lo = -103
    // at -140.
    if (d > 0)
        for (double v = (std::trunc(lo / d) - 2) * d; v <= hi; v += d) {
            const int y = int(std::trunc(m * v + c));
            const QString text = Tools_Qt::stringFromDoubleUsingRange(v, hi - lo);
            const int tw = metrics.size(Qt::TextSingleLine, text).width();
            painter.drawText(left - tw - 2, y + 4, text);
            painter.drawLine(left, y, W, y);
        }

    painter.setPen(QPen(m_curveColor, 2, Qt::SolidLine));
    const Viewport2D& v = *m_viewport;
    // Distance along the line goes through the viewport's scale and offset, then shifts right past
    // the label strip.
    auto px = [&](int i) { return left + int(std::trunc(i * m_spacing * v.m_ScaleX + v.m_OffsetX)); };
    auto py = [&](int i) { return int(std::trunc(m * m_values->get(i) + c)); };
    // A segment needs values at both ends, so a lone sample between two gaps draws nothing.
    for (int i = 1; i < SampleCount; ++i) {
        if (m_values->get(i - 1) == NoValue || m_values->get(i) == NoValue)
            continue;
        painter.drawLine(px(i - 1), py(i - 1), px(i), py(i));
    }

    painter.setPen(QPen(m_captionColor, 1));
    const QString caption = Utf8::toQt(m_column);
    const QSize size = metrics.size(Qt::TextSingleLine, caption);
    // Centres the caption on the area right of the label strip: W = 800 and left = 100 give a
    // centre of 450.
    const int x = W / 2 + left / 2 - size.width() / 2;
    painter.drawText(x, size.height(), caption);
    painter.drawText(x, H - 2, caption);
}

} // namespace Velmora
