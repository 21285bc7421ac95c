/*
 * Builds one column's title bar, axis, plot and colour bar and stacks them by hand on resize; plot
 * and axis share one viewport, plot and colour bar one colour array.
 */
#include "Graphics/Painter_VerticalWidgets_Column.h"

#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"

#include <QHBoxLayout>

namespace Velmora {

Painter_VerticalWidgets_Column::Painter_VerticalWidgets_Column(int index) : m_index(index)
{
    m_topBar = new BoxLayoutWidget(new QHBoxLayout, 3, 3);
    m_topBar->setParent(this);
    m_label = m_topBar->addColorLabel("", 0, Qt::AlignCenter);
    m_viewport = std::make_shared<Viewport2D>();
    // The colour bar comes first because the plot is built on its colour array.
    m_colorWidget = new Painter_ColorArray_Widget(this);
    m_painter = new Painter_Widget(this, m_viewport, m_colorWidget->m_colorArray);
    m_hAxis = new Painter_HorizontalWidget(this, m_viewport);
}

void Painter_VerticalWidgets_Column::placeWidgets()
{
    const int W = width(), H = height();
    m_plotTop = m_topBarHeight + m_axisHeight;
    m_plotHeight = H - m_topBarHeight - m_axisHeight - m_colorHeight;
    // At the default heights a column 400 high leaves 400 - 24 - 50 - 70 = 256 for the plot. Below
    // 154 the children keep their old places and no signal goes out.
    if (m_plotHeight <= 9)
        return;
    m_topBar->setGeometry(0, 0, W, m_topBarHeight);
    m_hAxis->setGeometry(0, m_topBarHeight, W, m_axisHeight);
    m_painter->setGeometry(0, m_plotTop, W, m_plotHeight);
    m_colorWidget->setGeometry(0, m_plotTop + m_plotHeight, W, m_colorHeight);
    emit widgetsPlaced();
}

void Painter_VerticalWidgets_Column::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

} // namespace Velmora
