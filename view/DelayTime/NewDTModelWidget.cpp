#include "DelayTime/NewDTModelWidget.h"

#include "DelayTime/Model_DT.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_GridExtents.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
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

NewDTModelWidget::NewDTModelWidget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    m_liveShots = m_merge->geometry_Shot()->filter("Killed", -0.5, 0.5);
    m_liveStations = m_merge->geometry_Station()->filter("Killed", -0.5, 0.5);
    m_extents = std::make_shared<GridExtents>();
    m_extentsPR = std::make_shared<PR_GridExtents>();
    m_extentsPR->m_extents = m_extents;
    for (auto* pr : {&m_shotsPR, &m_stationsPR}) {
        *pr = std::make_shared<PR_Table>(pr == &m_shotsPR ? m_liveShots : m_liveStations);
        (*pr)->m_xColumn = "Easting";
        (*pr)->m_yColumn = "Northing";
        (*pr)->m_markerSize = 3;
    }

    auto* column = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* options = column->addGridLayoutGroupBox("Model options", 0, 3, 3);
    m_name = options->addLabelLineEdit("New model name", "", 0, nullptr, nullptr);
    m_angle = options->addLabelLineEdit("Angle (degrees CCW from east)", "0", 1, this, SLOT(reloadPlot()));
    m_spacing = options->addLabelLineEdit("Horizontal node spacing",
                                          QString::number(2 * m_merge->defaultNodeSpacing(), 'g', 6), 2, this,
                                          SLOT(reloadPlot()));
    const std::string water = m_merge->m_description->value_exists("WaterVelocity")
                                  ? m_merge->m_description->value_get("WaterVelocity", "1501")
                                  : "1501";
    m_waterVelocity = options->addLabelLineEdit("Water velocity", QString::fromStdString(water), 3, nullptr, nullptr);
    column->addSpacing(12);
    column->addPushButton("Apply options...", 0, this, SLOT(reloadPlot()));
    column->addSpacing(12);
    GridLayoutGroupBox* description = column->addGridLayoutGroupBox("Model description", 0, 3, 3);
    m_inlineCount = description->addLabelLineEdit("Inline node count", "", 0, nullptr, nullptr);
    m_crosslineCount = description->addLabelLineEdit("Crossline node count", "", 1, nullptr, nullptr);
    m_inlineCount->setEnabled(false);
    m_crosslineCount->setEnabled(false);
    column->addStretch(10);
    Tools_Qt::fontResize(column, -1, true);
    addWidget(column);

    m_plot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_plot->setColorVisible(false);
    m_plot->setScaleMethod(0);
    addWidget(m_plot);
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_lineUIH.get(), &UIH::userEvent, this, &NewDTModelWidget::handleLineDrag);
    reloadPlot();
}

NewDTModelWidget::~NewDTModelWidget() = default;

void NewDTModelWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    const double spacing = Tools_Qt::getDoubleLimits(m_spacing, 100, 2, 2000);
    const double angle = Tools_Qt::getDoubleLimits(m_angle, 0, -1000, 1000);
    m_extentsPR->m_color = QColor(255, 0, 0);
    m_extents->clear();
    m_extents->setAngle(angle * kPi / 180);
    m_extents->setBuffer(spacing);
    m_extents->add(m_liveShots);
    m_extents->add(m_liveStations);
    m_extents->setBinSizes(spacing, spacing);
    m_inlineCount->setText(QString::number(m_extents->m_countU));
    m_crosslineCount->setText(QString::number(m_extents->m_countV));
    m_plot->addRenderable_Base(m_extentsPR, 0);
    m_plot->addRenderable_Base(m_shotsPR, 0);
    m_plot->addRenderable_Base(m_stationsPR, 0);
    m_plot->unzoom();
    m_plot->addUIH(m_lineUIH);
}

void NewDTModelWidget::handleLineDrag(UIH*)
{
    if (m_lineUIH->m_Dragging)
        return;
    const Viewport2D& v = *m_plot->m_viewport;
    auto line = m_lineUIH->line();
    if (!line)
        return;
    const double px1 = line->m_x1 * v.m_ScaleX, py1 = line->m_y1 * v.m_ScaleY;
    const double px2 = line->m_x2 * v.m_ScaleX, py2 = line->m_y2 * v.m_ScaleY;
    if (std::fabs(px1 - px2) + std::fabs(py1 - py2) <= 4)
        return;
    const double angle = std::atan2(line->m_y2 - line->m_y1, line->m_x2 - line->m_x1) * 180 / kPi;
    m_angle->setText(QString::number(angle, 'g', 6));
    reloadPlot();
}

void NewDTModelWidget::buildTempModel() {}

bool NewDTModelWidget::createNewModel()
{
    const std::string name = clean(m_name->text().toUtf8().toStdString());
    if (name.size() < 2)
        return false;
    QuandorFileSystem& qfs = QuandorFileSystem::singleton();
    const std::string folder = m_merge->path_sub("DelayTime") + "/" + name;
    if (qfs.path_exists(folder) || !qfs.path_create(folder))
        return false;
    reloadPlot();
    m_merge->rayPath_Prep(m_extents);
    {
        auto model = std::make_shared<Model_DT>(folder, name, m_merge->m_rayPathShotCopy,
                                                m_merge->m_rayPathStationCopy, m_merge->m_rayPathGrid);
        model->m_options->value_putDouble("WaterVelocity", Tools_Qt::getDoubleLimits(m_waterVelocity, 1500, 800, 6900));
        qfs.dataStore_save(folder + "/Description.file", model->m_options);
    }
    m_merge->rayPath_Clear();
    return true;
}

} // namespace Velmora
