/*
 * Draws the rows of the shot table, the station table or both as coloured points, with the axis
 * and colour columns taken from the selection widget. The constructor only builds the controls and
 * an empty plot; loadPlot() is the slot behind the button and the size edit, and rebuilds the plot
 * from the current choices. It sets the link and scale modes again at each load, because the
 * chosen columns may have changed.
 */
#include "Shared/GeometryWidget_Crossplot.h"

#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Tools_Qt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora {

GeometryWidget_Crossplot::GeometryWidget_Crossplot() : QSplitter(Qt::Horizontal)
{
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget());
    // Extra width goes to the plot; the control column keeps its size when the splitter grows.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
}

BoxLayoutWidget* GeometryWidget_Crossplot::createLeftWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_columns = new ModelGeometry_ColumnWidget("Select columns", true);
    column->addWidget(m_columns, 0);
    GridLayoutWidget* grid = column->addGridLayoutWidget(0, 2, 2);
    m_symbolSize = grid->addLabelLineEdit("Symbol size", "3", 0, this, SLOT(loadPlot()));
    column->addPushButton("Reload plot", 0, this, SLOT(loadPlot()));
    column->addStretch(10);
    Tools_Qt::fontResize(column, -1, true);
    return column;
}

Painter_CompositeWidget* GeometryWidget_Crossplot::createMiddleWidget()
{
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    m_plot->setLinkMode(0);
    m_plot->setScaleMethod(0);
    return m_plot;
}

void GeometryWidget_Crossplot::loadPlot()
{
    // Without clearing both layers, each reload would add its points and grid lines to the earlier
    // ones.
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    const QString x = m_columns->m_x->currentText();
    const QString y = m_columns->m_y->currentText();
    const QString value = m_columns->m_value->currentText();
    const int size = Tools_Qt::getIntLimits(m_symbolSize, 3, 3, 21);
    // Index 0 takes both tables, 1 the shots only and 2 the stations only.
    const int tables = m_columns->m_tables->currentIndex();
    // Both tables are fetched before the first pass, even one that is not wanted; the loop then
    // skips an unwanted or null table.
    for (const auto& [use, table] : {std::pair{tables == 0 || tables == 1, m_columns->shotTable_XYV()},
                                     std::pair{tables == 0 || tables == 2, m_columns->stationTable_XYV()}}) {
        if (!use || !table)
            continue;
        auto points = std::make_shared<PR_Table>(table);
        points->m_xColumn = x;
        points->m_yColumn = y;
        points->m_colorColumn = value;
        points->m_colorByColumn = true;
        points->m_markerSize = size;
        m_plot->addRenderable_Base(points, 0);
    }
    // Only a true map (exact names) shares zoom and cursor with the map plots.
    const bool map = x == "Easting" && y == "Northing";
    m_plot->setLinkMode(map ? 0 : 1);
    m_plot->setScaleMethod(map ? 0 : 1);
    // Grid lines draw in the overlay, over the points.
    m_plot->addRenderable_Overlay(PR_AxisLines::instance(true, true), 0);
    m_plot->setAxisTitles(x, y);
    if (m_plot->m_colorWidget) {
        m_plot->m_colorWidget->m_title = value;
        m_plot->m_colorWidget->update();
    }
    m_plot->unzoom();
}

} // namespace Velmora
