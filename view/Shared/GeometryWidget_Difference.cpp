/*
 * Maps the difference between two columns at the places of the first. loadPlot() prepares one
 * spatial interpolator from the second selection; for the rows of the chosen first tables it looks
 * up the nearest point of the second and stores first minus second in a fresh table. Tables with
 * at least one match are kept in m_diffTables and drawn as points coloured by that difference. The
 * histogram in the left column uses the plot's colour array.
 */
#include "Shared/GeometryWidget_Difference.h"

#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora {

GeometryWidget_Difference::GeometryWidget_Difference(const std::string& title) : QSplitter(Qt::Horizontal), m_title(title)
{
    // Both create calls must come before the histogram is linked below: the first makes
    // m_histogram, the second m_plot.
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    // From now on every repaint of the plot refreshes the histogram.
    m_plot->m_painter->m_HistogramBox = m_histogram;
    m_histogram->setColorArray(m_plot->m_colorArray);
    m_histogram->update();
    m_histogram->m_histogram->update();
}

BoxLayoutWidget* GeometryWidget_Difference::createLeftWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_first = new ModelGeometry_ColumnWidget("Select first column", false);
    column->addWidget(m_first, 0);
    m_second = new ModelGeometry_ColumnWidget("Subtract this column", false);
    column->addWidget(m_second, 0);
    GridLayoutWidget* grid = column->addGridLayoutWidget(0, 2, 2);
    m_symbolSize = grid->addLabelLineEdit("Symbol size", "3", 0, this, SLOT(loadPlot()));
    m_maxDistance = grid->addLabelLineEdit("Max point distance", "25", 1, this, SLOT(loadPlot()));
    column->addPushButton("Reload plot", 0, this, SLOT(loadPlot()));
    m_histogram = new Painter_ColorHistogram_BoxWidget(nullptr);
    column->addWidget(m_histogram, 10);
    Tools_Qt::fontResize(column, -1, true);
    return column;
}

Painter_CompositeWidget* GeometryWidget_Difference::createMiddleWidget()
{
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    m_plot->setLinkMode(0);
    m_plot->setScaleMethod(0);
    return m_plot;
}

void GeometryWidget_Difference::loadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    m_diffTables.clear();
    const std::shared_ptr<Interpolator2D> second = m_second->prepareSpatialInterpolator();
    const std::string column = m_first->column();
    const double maxDistance = Tools_Qt::getDoubleLimits(m_maxDistance, 100, 1, 1000000);
    const int size = Tools_Qt::getIntLimits(m_symbolSize, 3, 3, 21);
    // The first selection decides which tables are read: 0 for both, 1 for the shots, 2 for the
    // stations.
    const int tables = m_first->m_tables->currentIndex();
    for (const auto& [use, table] : {std::pair{tables == 0 || tables == 1, m_first->shotTable_XYV()},
                                     std::pair{tables == 0 || tables == 2, m_first->stationTable_XYV()}}) {
        if (!use || !table)
            continue;
        auto diff = Table::instance("DiffTable");
        const auto dx = static_cast<size_t>(diff->column_index("Easting", DataType::Float64));
        const auto dy = static_cast<size_t>(diff->column_index("Northing", DataType::Float64));
        const auto dv = static_cast<size_t>(diff->column_index("Diff", DataType::Float64));
        const int64_t east = table->column_indexIfValid("Easting", -1);
        const int64_t north = table->column_indexIfValid("Northing", -1);
        // A table without the column gets it, read as 0.
        const int64_t value = column.empty() ? -1 : table->column_index(column, DataType::Float64);
        // Without coordinates there is no place to look up, and an empty column name arrives here
        // as -1; either way the table is skipped.
        if (east < 0 || north < 0 || value < 0)
            continue;
        for (size_t row = 0; row < table->row_count(); ++row) {
            const double x = table->getDouble(row, static_cast<size_t>(east));
            const double y = table->getDouble(row, static_cast<size_t>(north));
            const double v = table->getDouble(row, static_cast<size_t>(value));
            // Reset for each row, as a lookup that finds nothing would otherwise leave the
            // distance of an earlier row, which could pass the test below.
            second->m_lastDistance = 1e40;
            const double u = second->nearest(x, y);
            // The distance is left at 1e40 when no point was found.
            if (!(second->m_lastDistance < maxDistance))
                continue;
            // Only matched rows get here. With a limit of 25, a value of 120 whose nearest point
            // lies 12 away and reads 95 gives a difference of 25; if that point were 40 away, or
            // exactly 25, the row would be dropped.
            const auto out = static_cast<size_t>(diff->row_add());
            diff->putDouble(out, dx, x);
            diff->putDouble(out, dy, y);
            diff->putDouble(out, dv, v - u);
        }
        // When no row found a partner, the table is neither kept nor drawn.
        if (diff->row_count() == 0)
            continue;
        m_diffTables.push_back(diff);
        auto points = std::make_shared<PR_Table>(diff);
        points->m_xColumn = "Easting";
        points->m_yColumn = "Northing";
        points->m_colorColumn = "Diff";
        points->m_colorByColumn = true;
        points->m_markerSize = size;
        m_plot->addRenderable_Base(points, 0);
    }
    m_plot->unzoom();
}

} // namespace Velmora
