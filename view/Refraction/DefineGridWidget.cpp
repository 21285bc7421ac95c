#include "Refraction/DefineGridWidget.h"

#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_GridExtents.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora {

namespace {
constexpr double kPi = 3.1415926;
}

DefineGridWidget::DefineGridWidget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    m_shots = m_merge->geometry_Shot()->filter("Killed", -0.5, 0.5);
    m_stations = m_merge->geometry_Station()->filter("Killed", -0.5, 0.5);
    m_gridPR = std::make_shared<PR_GridExtents>();
    m_gridPR->m_extents = std::make_shared<GridExtents>();
    addWidget(createLeftWidgets());
    addWidget(createMiddleWidgets());
    reloadPlot();
}

DefineGridWidget::~DefineGridWidget() = default;

QWidget* DefineGridWidget::createLeftWidgets()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* options = column->addGridLayoutGroupBox("Model options", 0, 3, 3);
    m_angleEdit = options->addLabelLineEdit("Angle (degrees CCW from east)", "0", 0, this, SLOT(reloadPlot()));
    m_spacingEdit = options->addLabelLineEdit("Horizontal node spacing", "100", 1, this, SLOT(reloadPlot()));
    column->addSpacing(12);
    column->addPushButton("Apply options...", 0, this, SLOT(reloadPlot()));
    column->addSpacing(12);
    GridLayoutGroupBox* counts = column->addGridLayoutGroupBox("Grid dimensions description", 0, 3, 3);
    m_inlineCount = counts->addLabelLineEdit("Inline node count", "", 0, nullptr, nullptr);
    m_crosslineCount = counts->addLabelLineEdit("Crossline node count", "", 1, nullptr, nullptr);
    m_inlineCount->setEnabled(false);
    m_crosslineCount->setEnabled(false);
    column->addStretch(10);
    Tools_Qt::fontResize(column, -1, true);
    return column;
}

QWidget* DefineGridWidget::createMiddleWidgets()
{
    for (auto* pr : {&m_shotsPR, &m_stationsPR}) {
        *pr = std::make_shared<PR_Table>(pr == &m_shotsPR ? m_shots : m_stations);
        (*pr)->m_xColumn = "Easting";
        (*pr)->m_yColumn = "Northing";
        (*pr)->m_colorByColumn = false;
        (*pr)->m_markerSize = 3;
    }
    m_plot = new Painter_CompositeWidget(nullptr, false, false, -9999);
    // Equal scales keep the grid's right angles on screen.
    m_plot->setScaleMethod(0);
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_lineUIH.get(), &UIH::userEvent, this, &DefineGridWidget::handleLineDrag);
    return m_plot;
}

void DefineGridWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    const double spacing = Tools_Qt::getDoubleLimits(m_spacingEdit, 100, 2, 2000);
    const double angle = Tools_Qt::getDoubleLimits(m_angleEdit, 0, -1000, 1000);
    m_gridPR->m_color = QColor(255, 0, 0);
    GridExtents& grid = *m_gridPR->m_extents;
    grid.clear();
    grid.setAngle(angle * kPi / 180);
    grid.setBuffer(spacing);
    grid.add(m_shots);
    grid.add(m_stations);
    grid.setBinSizes(spacing, spacing);
    m_inlineCount->setText(QString::number(grid.m_countU));
    m_crosslineCount->setText(QString::number(grid.m_countV));
    m_plot->addRenderable_Base(m_gridPR, 0);
    m_plot->addRenderable_Base(m_shotsPR, 0);
    m_plot->addRenderable_Base(m_stationsPR, 0);
    m_plot->unzoom();
    m_plot->addUIH(m_lineUIH);
    m_plot->update();
}

void DefineGridWidget::handleLineDrag(UIH*)
{
    if (m_lineUIH->m_Dragging)
        return;
    auto line = m_lineUIH->line();
    if (!line)
        return;
    const Viewport2D& v = *m_plot->m_viewport;
    const double pixels = std::fabs((line->m_x2 - line->m_x1) * v.m_ScaleX) + std::fabs((line->m_y2 - line->m_y1) * v.m_ScaleY);
    if (pixels <= 4)
        return;
    const double angle = std::atan2(line->m_y2 - line->m_y1, line->m_x2 - line->m_x1) * 180 / kPi;
    m_angleEdit->setText(QString::number(angle, 'g', 6));
    reloadPlot();
}

} // namespace Velmora
