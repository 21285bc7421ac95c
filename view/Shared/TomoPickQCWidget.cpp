/*
 * Compares the picks of one shot or station gather with the times predicted from the model, with
 * controls above a map on the left and four plots on the right. The data passes through a chain of
 * gathers, each cloned from the one before: the map's own, a raw one carrying the model's table
 * values, one cut to the offset window and predicted, and the one displayed. A control enters the
 * chain at the stage it affects, so a new pick version or moveout redraws without predicting
 * again. build() creates the widgets the chain reads and has to run before it.
 */
#include "Shared/TomoPickQCWidget.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/PickQCPlots.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora {

namespace {

// The label "Pick version (red dots)" names this colour to the user, so the two must change
// together.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

const char* const kGaussSeidelUnavailable =
    "Not available: no model update computes Gauss-Seidel residual terms, so the shot and station "
    "residuals applied are the plain ones of the last update.";

} // namespace

// Only stores its arguments; no child widget exists until build(). The maximum offset stays text
// because it becomes the initial content of a line edit.
TomoPickQCWidget::TomoPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_Base> model,
                                   const QString& maxOffset)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_modelBase(std::move(model)), m_maxOffsetDefault(maxOffset)
{
}

TomoPickQCWidget::~TomoPickQCWidget() = default;

void TomoPickQCWidget::build()
{
    // Both columns are created without a parent, and the splitter takes ownership of them here.
    // Their order fixes the indices used for the stretch factors below, 0 for the controls and 1
    // for the plots, which get the spare width.
    addWidget(createLeftWidget());
    addWidget(createRightWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    // Without a merge there are no selections from other windows to follow, and nothing is
    // connected.
    if (m_merge) {
        connect(m_merge.get(), &Program_Merge::ipc_selectLocation, this, &TomoPickQCWidget::ipc_selectLocation);
        connect(m_merge.get(), &Program_Merge::ipc_selectShot, this, &TomoPickQCWidget::ipc_selectShot);
        connect(m_merge.get(), &Program_Merge::ipc_selectStation, this, &TomoPickQCWidget::ipc_selectStation);
    }
}

// This does not rerun the chain: the gathers already held keep the table values and predictions of
// the previous model until reload_current_object() runs. Before build() there is no map, and
// createLeftWidget() later hands it the model stored here.
void TomoPickQCWidget::setModelBase(std::shared_ptr<Model_Base> model)
{
    m_modelBase = std::move(model);
    if (m_map)
        m_map->setModel(m_modelBase);
}

QWidget* TomoPickQCWidget::createLeftWidget()
{
    auto* left = new QSplitter(Qt::Vertical);
    auto* controls = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = controls->addGridLayoutWidget(0, 0, 0);
    m_minOffset = grid->addLabelLineEdit("Min offset", "0", 0, this, SLOT(filterGather()));
    m_maxOffset = grid->addLabelLineEdit("Max offset", m_maxOffsetDefault, 1, this, SLOT(filterGather()));
    m_shotResidual = grid->addCheckBox("Apply shot residual error term", 2, 1, this, SLOT(filterGather()));
    m_stationResidual = grid->addCheckBox("Apply station residual error term", 3, 1, this, SLOT(filterGather()));
    m_gaussSeidel = grid->addCheckBox("Use Gauss-Seidel residual error terms", 4, 1, this, SLOT(filterGather()));
    // No run fills the Gauss-Seidel residual columns, so the box could only ever show the plain
    // residuals: it stays off and says so.
    m_gaussSeidel->setChecked(false);
    m_gaussSeidel->setEnabled(false);
    m_gaussSeidel->setToolTip(kGaussSeidelUnavailable);
    // The options start at row 5 and the return value is the next free row. If it is 7, the pick
    // version goes to row 7 and the pick shift to row 8.
    const int row = addPredictionOptions(grid, 5);
    std::vector<std::string> versions = m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>{};
    m_pickVersion = grid->addLabelComboStringList("Pick version (red dots)", row, versions, this, SLOT(reloadPlot()));
    m_pickVersion->tryToSelect("Pick_User");
    m_pickShift = grid->addLabelLineEdit("Pick shift (ms)", "0", row + 1, this, SLOT(reloadPlot()));
    // Read once, while building; a model set later leaves the user's shift as it is.
    if (m_modelBase && m_modelBase->m_options)
        m_pickShift->setText(QString::number(m_modelBase->m_options->value_getDouble("AnalysisPickShift", 0), 'g', 6));
    m_moveout = controls->addCheckBox("Apply linear moveout", 0, this, SLOT(reloadPlot()));
    m_moveoutSlider = new SliderParameter_Double("Linear moveout velocity", 8000, 1, 100000);
    controls->addWidget(m_moveoutSlider, 0);
    connect(m_moveoutSlider, &SliderParameter_Double::valueChanged, this, &TomoPickQCWidget::handleLmoWidget);
    controls->addStretch(10);
    controls->addPushButton("Select shot/station in other windows", 0, this, SLOT(handleBroadcastSelect()));
    controls->addPushButton("Select location in other windows", 0, this, SLOT(handleBroadcastSelectLocation()));
    Tools_Qt::fontResize(controls, -1, true);
    left->addWidget(controls);

    m_map = new RefractionMapWidget(m_merge, true);
    connect(m_map, &RefractionMapWidget::mapClicked, this, &TomoPickQCWidget::handleMapClicked);
    m_map->setModel(m_modelBase);
    m_map->setLoadGather(true, false);
    left->addWidget(m_map);
    // The map takes the height the controls do not need.
    left->setStretchFactor(0, 0);
    left->setStretchFactor(1, 10);
    return left;
}

QWidget* TomoPickQCWidget::createRightWidget()
{
    auto* right = new QSplitter(Qt::Vertical);
    m_gatherPlot = PickQCPlots::addFrame(right, "Offset", "Time", 10);
    m_errorOffsetPlot = PickQCPlots::addFrame(right, "Offset", "Error", 6);
    m_errorAzimuthPlot = PickQCPlots::addFrame(right, "Azimuth", "Error", 6);
    m_maxDepthPlot = PickQCPlots::addFrame(right, "Offset", "Max depth", 6);
    connect(m_gatherPlot, &Painter_CompositeWidget::justPainted, this, &TomoPickQCWidget::handleJustPainted);
    return right;
}

std::vector<Painter_CompositeWidget*> TomoPickQCWidget::plots() const
{
    return {m_gatherPlot, m_errorOffsetPlot, m_errorAzimuthPlot, m_maxDepthPlot};
}

// ---- the chain --------------------------------------------------------------------------------

void TomoPickQCWidget::handleMapClicked()
{
    // A click that brings no gather leaves the current one and its plots in place.
    if (!m_map->m_gather)
        return;
    m_currentGather = m_map->gather();
    reload_current_object();
}

void TomoPickQCWidget::reload_current_object()
{
    if (!m_currentGather)
        return;
    // The map keeps its gather as it loaded it; the model's values go into a clone.
    m_rawGather = m_currentGather->clone();
    // Either table may be absent; its update is then skipped and the chain goes on with what the
    // gather already holds.
    if (m_modelBase && m_modelBase->m_shotTable)
        m_modelBase->m_shotTable->updateGather(m_rawGather, true, false, false);
    if (m_modelBase && m_modelBase->m_stationTable)
        m_modelBase->m_stationTable->updateGather(m_rawGather, true, false, false);
    filterGather();
}

void TomoPickQCWidget::filterGather()
{
    if (!m_rawGather || !m_modelBase)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const double minimum = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 200000);
    // Filtering starts from the raw gather each time, so widening the window from 0-1000 to 0-3000
    // brings back the traces dropped before. It comes ahead of predict(), which then works only on
    // the traces that remain.
    m_filteredGather = m_rawGather->clone();
    m_filteredGather->filter("Trace", "Offset", minimum, maximum);
    predict(m_filteredGather);
    QApplication::restoreOverrideCursor();
    reloadPlot();
}

void TomoPickQCWidget::handleLmoWidget(QWidget*) { reloadPlot(); }

void TomoPickQCWidget::reloadPlot()
{
    // Clearing comes first so that each early return below leaves empty plots and no old lines on
    // the map.
    PickQCPlots::clear(plots());
    m_map->m_overlays.clear();
    m_displayGather.reset();
    if (!m_filteredGather) {
        PickQCPlots::unzoom(plots());
        return;
    }
    // The shift and the moveout alter times in place, so they work on a fresh clone. On the
    // filtered gather itself, a shift of 5 would add up to 10 at the second redraw.
    m_displayGather = m_filteredGather->clone();
    std::string pick = Utf8::toStd(m_pickVersion->currentText());
    if (m_displayGather->traceCount() == 0 || !shownPick(*m_displayGather, pick)) {
        PickQCPlots::unzoom(plots());
        return;
    }
    const std::vector<Series> extra = extraSeries();
    const double shift = Tools_Qt::getDoubleLimits(m_pickShift, 0, -200, 200);
    // The sign is reversed: an entry of 5 ms moves the picks 5 ms earlier. The predictions are not
    // shifted, so the entry also changes the differences plotted below.
    Tools_Gather::pick_add_time(m_displayGather, -shift, pick);
    m_moveoutOn = m_moveout->isChecked();
    // The slider goes down to 1, but velocities under 10 are raised to 10, which keeps the
    // moveout's divisor away from zero.
    m_moveoutVelocity = std::max(10.0, m_moveoutSlider->value());
    if (m_moveoutOn) {
        // Picks and predictions of a trace get the same moveout, so their difference is
        // unaffected. At the initial velocity of 8000, an offset of 4000 is moved by 4000 / 8000 =
        // 0.5.
        Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, pick);
        Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, "Predicted");
        for (const Series& s : extra)
            Tools_Gather::lmo_shiftPicks(m_displayGather, m_moveoutVelocity, s.predicted);
    }
    // Taken after the shift, so that the error plots agree with the dots of the gather plot.
    Tools_Gather::subtractHeaders(m_displayGather, pick, "Predicted", "Diff");
    for (const Series& s : extra)
        Tools_Gather::subtractHeaders(m_displayGather, pick, s.predicted, s.difference);

    PickQCPlots::crossplot(m_gatherPlot, m_displayGather, "Offset", 0, pick, kRed);
    PickQCPlots::crossplot(m_gatherPlot, m_displayGather, "Offset", 0, "Predicted", kBlue);
    for (const Series& s : extra)
        PickQCPlots::crossplot(m_gatherPlot, m_displayGather, "Offset", 0, s.predicted, s.colour);
    PickQCPlots::crossplot(m_errorOffsetPlot, m_displayGather, "Offset", 0, "Diff", kBlue);
    for (const Series& s : extra)
        PickQCPlots::crossplot(m_errorOffsetPlot, m_displayGather, "Offset", 0, s.difference, s.colour);
    PickQCPlots::crossplot(m_errorAzimuthPlot, m_displayGather, "Azimuth", -40, "Diff", kBlack);
    for (const Series& s : extra)
        PickQCPlots::crossplot(m_errorAzimuthPlot, m_displayGather, "Azimuth", -40, s.difference, s.colour);
    PickQCPlots::crossplot(m_maxDepthPlot, m_displayGather, "Offset", 0, "MaxDepth", kBlue);

    // The source-to-receiver lines of the shown traces on the map.
    auto spider = std::make_shared<PR_GatherSpider>();
    // The overlay shares the displayed gather instead of copying it; the next reload drops this
    // overlay and makes a new clone.
    spider->m_ensemble = m_displayGather;
    m_map->m_overlays.push_back(spider);
    // Both branches make the same two calls and differ only in order. The source-to-receiver lines
    // are in the overlay list before either.
    if (m_overlaysBeforeModel) {
        m_map->overlays_add(true);
        m_map->setModel(m_modelBase);
    } else {
        m_map->setModel(m_modelBase);
        m_map->overlays_add(true);
    }

    PickQCPlots::addAxisLines(plots());
    // Read with the same limits as in filterGather(), so the axis range matches the traces that
    // were kept.
    const double minimum = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 200000);
    const double maximum = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 200000);
    // The azimuth plot is not held to the offset window.
    for (Painter_CompositeWidget* plot : {m_gatherPlot, m_errorOffsetPlot, m_maxDepthPlot}) {
        Viewport2D& v = *plot->m_viewport;
        v.m_ZoomX = true;
        v.m_ZoomXMin = minimum;
        // Keeps the range from being empty or reversed: a minimum of 500 with a maximum of 200
        // gives 500 to 500.0001.
        v.m_ZoomXMax = std::max(maximum, minimum + 0.0001);
        v.m_Valid = false;
    }
    PickQCPlots::unzoom(plots());
}

void TomoPickQCWidget::handleJustPainted(Painter_CompositeWidget*)
{
    // The map is repainted after each paint of the gather plot, so its overlay of the same gather
    // keeps up with it.
    m_map->m_plot->m_painter->update();
}

// ---- selections -------------------------------------------------------------------------------

void TomoPickQCWidget::ipc_selectShot(std::string merge, int64_t id)
{
    // Only a selection the map accepts reruns the chain, by the same path as a click; otherwise
    // the plots stay as they are.
    if (m_map->followSelection(merge, id, "Shot"))
        handleMapClicked();
}

void TomoPickQCWidget::ipc_selectStation(std::string merge, int64_t id)
{
    if (m_map->followSelection(merge, id, "Station"))
        handleMapClicked();
}

// The location is replayed as a left click on the map, so a resulting gather arrives through
// mapClicked and not by a direct call as for shots and stations.
void TomoPickQCWidget::ipc_selectLocation(std::string, double x, double y) { m_map->leftClick(x, y); }

void TomoPickQCWidget::handleBroadcastSelect() { m_map->announceSelection(); }

void TomoPickQCWidget::handleBroadcastSelectLocation() { m_map->announceLocation(); }

} // namespace Velmora
