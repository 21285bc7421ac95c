#include "AANS/AANS_PickQCWidget.h"

#include "AANS/AANS_3D.h"
#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_HeaderCrossplot.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

constexpr double kFloor = -4000;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kMagenta(255, 0, 255);
const QColor kBlack(0, 0, 0);

void crossplot(Painter_CompositeWidget* plot, const std::shared_ptr<Gather>& gather, const std::string& x,
               double xMin, const std::string& y, const QColor& colour)
{
    auto pr = PR_HeaderCrossplot::instance();
    pr->m_ensemble = gather;
    pr->m_xTable = "Trace";
    pr->m_xColumn = x;
    pr->m_xMin = xMin;
    pr->m_yTable = "Trace";
    pr->m_yColumn = y;
    pr->m_yMin = kFloor;
    pr->m_color = colour;
    plot->addRenderable_Base(pr, 0);
}

} // namespace

AANS_PickQCWidget::AANS_PickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
    if (m_model)
        m_solver = std::make_shared<AANS_3D>(m_model);
    addWidget(createLeftWidget());
    addWidget(createRightWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    if (m_merge) {
        connect(m_merge.get(), &Program_Merge::ipc_selectLocation, this, &AANS_PickQCWidget::ipc_selectLocation);
        connect(m_merge.get(), &Program_Merge::ipc_selectShot, this, &AANS_PickQCWidget::ipc_selectShot);
        connect(m_merge.get(), &Program_Merge::ipc_selectStation, this, &AANS_PickQCWidget::ipc_selectStation);
    }
}

AANS_PickQCWidget::~AANS_PickQCWidget() = default;

QWidget* AANS_PickQCWidget::createLeftWidget()
{
    auto* left = new QSplitter(Qt::Vertical);
    auto* controls = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = controls->addGridLayoutWidget(0, 0, 0);
    m_minOffset = grid->addLabelLineEdit("Min offset", "0", 0, this, SLOT(filterGather()));
    m_maxOffset = grid->addLabelLineEdit("Max offset", "7000", 1, this, SLOT(filterGather()));
    m_shotResidual = grid->addCheckBox("Apply shot residual error term", 2, 1, this, SLOT(filterGather()));
    m_stationResidual = grid->addCheckBox("Apply station residual error term", 3, 1, this, SLOT(filterGather()));
    m_gaussSeidel = grid->addCheckBox("Use Gauss-Seidel residual error terms", 4, 1, this, SLOT(filterGather()));
    m_firstOrder =
        grid->addCheckBox("Show traditional Eikonal predictions - first order", 5, 1, this, SLOT(filterGather()));
    m_secondOrder =
        grid->addCheckBox("Show traditional Eikonal predictions - second order", 6, 1, this, SLOT(filterGather()));
    std::vector<std::string> versions = m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>{};
    m_pickVersion = grid->addLabelComboStringList("Pick version (red dots)", 7, versions, this, SLOT(reloadPlot()));
    m_pickVersion->tryToSelect("Pick_User");
    m_pickShift = grid->addLabelLineEdit("Pick shift (ms)", "0", 8, this, SLOT(reloadPlot()));
    if (m_model && m_model->m_options)
        m_pickShift->setText(QString::number(m_model->m_options->value_getDouble("AnalysisPickShift", 0), 'g', 6));
    m_moveout = controls->addCheckBox("Apply linear moveout", 0, this, SLOT(reloadPlot()));
    m_moveoutSlider = new SliderParameter_Double("Linear moveout velocity", 8000, 1, 100000);
    controls->addWidget(m_moveoutSlider, 0);
    connect(m_moveoutSlider, &SliderParameter_Double::valueChanged, this, &AANS_PickQCWidget::handleLmoWidget);
    controls->addStretch(10);
    controls->addPushButton("Select shot/station in other windows", 0, this, SLOT(handleBroadcastSelect()));
    controls->addPushButton("Select location in other windows", 0, this, SLOT(handleBroadcastSelectLocation()));
    Tools_Qt::fontResize(controls, -1, true);
    left->addWidget(controls);

    m_map = new RefractionMapWidget(m_merge, true);
    connect(m_map, &RefractionMapWidget::mapClicked, this, &AANS_PickQCWidget::handleMapClicked);
    m_map->setModel(m_model);
    m_map->setLoadGather(true, false);
    left->addWidget(m_map);
    // The map takes the height the controls do not need.
    left->setStretchFactor(0, 0);
    left->setStretchFactor(1, 10);
    return left;
}

QWidget* AANS_PickQCWidget::createRightWidget()
{
    auto* right = new QSplitter(Qt::Vertical);
    const struct {
        Painter_CompositeWidget** plot;
        const char* vertical;
        const char* horizontal;
        int stretch;
    } frames[] = {{&m_gatherPlot, "Time", "Offset", 10},
                  {&m_errorOffsetPlot, "Error", "Offset", 6},
                  {&m_errorAzimuthPlot, "Error", "Azimuth", 6},
                  {&m_maxDepthPlot, "Max depth", "Offset", 6}};
    for (const auto& f : frames) {
        *f.plot = new Painter_CompositeWidget(nullptr, false, false, 1);
        (*f.plot)->setScaleMethod(1);
        (*f.plot)->setAxisTitles(f.horizontal, f.vertical);
        right->addWidget(*f.plot);
        right->setStretchFactor(right->count() - 1, f.stretch);
    }
    connect(m_gatherPlot, &Painter_CompositeWidget::justPainted, this, &AANS_PickQCWidget::handleJustPainted);
    return right;
}

std::vector<Painter_CompositeWidget*> AANS_PickQCWidget::plots() const
{
    return {m_gatherPlot, m_errorOffsetPlot, m_errorAzimuthPlot, m_maxDepthPlot};
}

// ---- the chain --------------------------------------------------------------------------------

void AANS_PickQCWidget::handleMapClicked()
{
    if (!m_map->m_gather)
        return;
    m_currentGather = m_map->gather();
    reload_current_object();
}

void AANS_PickQCWidget::reload_current_object()
{
    if (!m_currentGather)
        return;
    // The map keeps its gather as it loaded it; the model's values go into a clone.
    m_rawGather = m_currentGather->clone();
    if (m_model && m_model->m_shotTable)
        m_model->m_shotTable->updateGather(m_rawGather, true, false, false);
    if (m_model && m_model->m_stationTable)
        m_model->m_stationTable->updateGather(m_rawGather, true, false, false);
    filterGather();
}

void AANS_PickQCWidget::filterGather()
{
    if (!m_rawGather || !m_model)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const double minimum = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 200000);
    m_filteredGather = m_rawGather->clone();
    m_filteredGather->filter("Trace", "Offset", minimum, maximum);
    ElapsedTimer& timer = ElapsedTimer::singleton();
    timer.time_milli(true);
    m_model->gather_PredictedPicks(m_filteredGather, "Predicted", m_shotResidual->isChecked(),
                                   m_stationResidual->isChecked(), m_gaussSeidel->isChecked());
    ++m_predictions;
    timer.milli(" AANS_PickQCWidget::filterGather() profile ", true);
    // Each 3-D prediction is a full first-arrival computation: only on request.
    if (m_firstOrder->isChecked()) {
        m_solver->gather_predict_picks(m_filteredGather, "Predicted3D_1", true);
        ++m_predictions3D_1;
        timer.milli("AANS_PickQCWidget::filterGather() 3D 1 ", true);
    }
    if (m_secondOrder->isChecked()) {
        m_solver->gather_predict_picks(m_filteredGather, "Predicted3D_2", false);
        ++m_predictions3D_2;
        timer.milli("AANS_PickQCWidget::filterGather() full 3d second order, fire  ", true);
        m_solver->path_back_to_shot();
        timer.milli("AANS_PickQCWidget::filterGather() full 3d second order, path   ", true);
    }
    QApplication::restoreOverrideCursor();
    reloadPlot();
}

void AANS_PickQCWidget::handleLmoWidget(QWidget*) { reloadPlot(); }

void AANS_PickQCWidget::reloadPlot()
{
    for (Painter_CompositeWidget* plot : plots()) {
        plot->m_painter->clearRenderables_Base();
        plot->clearUIH();
    }
    m_map->m_overlays.clear();
    auto refit = [this] {
        for (Painter_CompositeWidget* plot : plots())
            plot->unzoom();
    };
    m_displayGather.reset();
    if (!m_filteredGather) {
        refit();
        return;
    }
    m_displayGather = m_filteredGather->clone();
    if (m_displayGather->traceCount() == 0) {
        refit();
        return;
    }
    std::string pick = m_pickVersion->currentText().toStdString();
    if (pick.empty() || !m_displayGather->m_dictionary->exists("Trace", pick)) {
        // A version the gather lacks falls back to the user's picks; the combo follows silently.
        pick = "Pick_User";
        m_pickVersion->tryToSelect("Pick_User");
    }
    const bool first = m_firstOrder->isChecked();
    const bool second = m_secondOrder->isChecked();
    const double shift = Tools_Qt::getDoubleLimits(m_pickShift, 0, -200, 200);
    Tools_Gather::pick_add_time(m_displayGather, -shift, pick);
    m_moveoutOn = m_moveout->isChecked();
    m_moveoutVelocity = std::max(10.0, m_moveoutSlider->value());
    if (m_moveoutOn) {
        Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, pick);
        Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, "Predicted");
        if (first)
            Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, "Predicted3D_1");
        if (second)
            Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, "Predicted3D_2");
    }
    Tools_Gather::subtractHeaders(m_displayGather, pick, "Predicted", "Diff");
    if (first)
        Tools_Gather::subtractHeaders(m_displayGather, pick, "Predicted3D_1", "Diff3D_1");
    if (second)
        Tools_Gather::subtractHeaders(m_displayGather, pick, "Predicted3D_2", "Diff3D_2");

    crossplot(m_gatherPlot, m_displayGather, "Offset", 0, pick, kRed);
    crossplot(m_gatherPlot, m_displayGather, "Offset", 0, "Predicted", kBlue);
    if (first)
        crossplot(m_gatherPlot, m_displayGather, "Offset", 0, "Predicted3D_1", kGreen);
    if (second)
        crossplot(m_gatherPlot, m_displayGather, "Offset", 0, "Predicted3D_2", kMagenta);
    crossplot(m_errorOffsetPlot, m_displayGather, "Offset", 0, "Diff", kBlue);
    if (first)
        crossplot(m_errorOffsetPlot, m_displayGather, "Offset", 0, "Diff3D_1", kGreen);
    if (second)
        crossplot(m_errorOffsetPlot, m_displayGather, "Offset", 0, "Diff3D_2", kMagenta);
    crossplot(m_errorAzimuthPlot, m_displayGather, "Azimuth", -40, "Diff", kBlack);
    if (first)
        crossplot(m_errorAzimuthPlot, m_displayGather, "Azimuth", -40, "Diff3D_1", kGreen);
    if (second)
        crossplot(m_errorAzimuthPlot, m_displayGather, "Azimuth", -40, "Diff3D_2", kMagenta);
    crossplot(m_maxDepthPlot, m_displayGather, "Offset", 0, "MaxDepth", kBlue);

    // The source-to-receiver lines of the shown traces on the map; the overlays (with the merge's
    // polygon) are rebuilt before the map gets the model.
    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_ensemble = m_displayGather;
    m_map->m_overlays.push_back(spider);
    m_map->overlays_add(true);
    m_map->setModel(m_model);

    for (Painter_CompositeWidget* plot : plots())
        plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 0);
    const double minimum = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 200000);
    for (Painter_CompositeWidget* plot : {m_gatherPlot, m_errorOffsetPlot, m_maxDepthPlot}) {
        Viewport2D& v = *plot->m_viewport;
        v.m_ZoomX = true;
        v.m_ZoomXMin = minimum;
        v.m_ZoomXMax = std::max(maximum, minimum + 0.0001);
        v.m_Valid = false;
    }
    refit();
}

void AANS_PickQCWidget::handleJustPainted(Painter_CompositeWidget*)
{
    m_map->m_plot->m_painter->update();
}

// ---- selections -------------------------------------------------------------------------------

bool AANS_PickQCWidget::follows(const std::string& merge, const char* order) const
{
    return m_map->m_mouseCombo->currentIndex() == 0 && m_merge && merge == m_merge->name() &&
           m_merge->m_orderPrimary == order;
}

void AANS_PickQCWidget::ipc_selectShot(std::string merge, int64_t id)
{
    if (!follows(merge, "Shot"))
        return;
    m_map->moveToID(static_cast<int>(id));
    handleMapClicked();
}

void AANS_PickQCWidget::ipc_selectStation(std::string merge, int64_t id)
{
    if (!follows(merge, "Station"))
        return;
    m_map->moveToID(static_cast<int>(id));
    handleMapClicked();
}

void AANS_PickQCWidget::ipc_selectLocation(std::string, double x, double y) { m_map->leftClick(x, y); }

void AANS_PickQCWidget::handleBroadcastSelect()
{
    // Before the first selection there is nothing to announce.
    if (!m_merge || m_map->m_currentID < 0)
        return;
    const int64_t id = m_map->m_currentID;
    const bool selectMode = m_map->m_mouseCombo->currentIndex() == 0;
    if (selectMode && m_merge->m_orderPrimary == "Station")
        emit m_merge->ipc_selectStation(m_merge->name(), id);
    if (selectMode && m_merge->m_orderPrimary == "Shot")
        emit m_merge->ipc_selectShot(m_merge->name(), id);
}

void AANS_PickQCWidget::handleBroadcastSelectLocation()
{
    // Before the first click the position is not a number.
    if (m_merge && std::isfinite(m_map->m_clickX) && std::isfinite(m_map->m_clickY))
        emit m_merge->ipc_selectLocation(m_merge->name(), m_map->m_clickX, m_map->m_clickY);
}

} // namespace Velmora
