/*
 * Compares the picks of one gather with the times a delay-time model predicts for them, against
 * offset and azimuth, and shows the gather's traces on a map. The work runs in three stages, each
 * ending by calling the next: reload_current_object corrects the picks, filterGather keeps the
 * traces on a branch and predicts their times, reloadPlot takes the differences and draws. Each of
 * the first two stages keeps its gather, so a change re-enters at the earliest stage it affects: a
 * new location or pick version at the first, the anisotropy switch at the second. The pick version
 * is shared with the geometry panel through the model, and both sides follow it.
 */
#include "DelayTime/DTPickQCWidget.h"

#include "DelayTime/Branch.h"
#include "DelayTime/CallTrace.h"
#include "DelayTime/DelayTimeGeometryWidget.h"
#include "DelayTime/DelayTimePickVersion.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/Tools_UpholeCorrection.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/PickQCPlots.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace Velmora {

DTPickQCWidget::DTPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
    // The three calls create the members used below, m_pickCombo and m_geometry on the left and
    // m_map on the right, so they come before any connection or selection that needs them.
    addWidget(createLeftWidget());
    addWidget(createCentreWidget());
    addWidget(createRightWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    if (m_merge) {
        connect(m_merge.get(), &Program_Merge::ipc_selectLocation, this, &DTPickQCWidget::ipc_selectLocation);
        connect(m_merge.get(), &Program_Merge::ipc_selectShot, this, &DTPickQCWidget::ipc_selectShot);
        connect(m_merge.get(), &Program_Merge::ipc_selectStation, this, &DTPickQCWidget::ipc_selectStation);
    }
    m_geometry->setModel(m_model);
    DelayTimePickVersion::select(m_pickCombo, m_model.get());
    // Connected after setModel and select, so nothing the panel emits while it is being set up
    // starts a reload here.
    connect(m_geometry, &DelayTimeGeometryWidget::pickVersionChosen, this, &DTPickQCWidget::handleGeometryPickVersion);
    connect(m_geometry, &DelayTimeGeometryWidget::readAgain, this, &DTPickQCWidget::readAgain);
}

DTPickQCWidget::~DTPickQCWidget() = default;

QWidget* DTPickQCWidget::createLeftWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = column->addGridLayoutWidget(0, 3, 3);
    std::vector<std::string> versions;
    if (m_merge)
        versions = m_merge->trace_pickVersions();
    m_pickCombo = grid->addLabelComboStringList("Pick version (shown in red)", 0, versions, this,
                                                SLOT(handlePickVersion()));
    // Enters the chain at filterGather, since the uphole corrections do not depend on this switch.
    m_anisotropy = column->addCheckBox("Use anisotropic refractor velocity to compute travel times", 0, this,
                                       SLOT(filterGather()));
    m_geometry = new DelayTimeGeometryWidget(m_merge);
    column->addWidget(m_geometry, 0);
    column->addPushButton("Select shot/station in other windows", 0, this, SLOT(handleBroadcastSelect()));
    column->addPushButton("Select location in other windows", 0, this, SLOT(handleBroadcastSelectLocation()));
    column->addStretch(10);
    Tools_Qt::fontResize(column, -1, true);
    return column;
}

QWidget* DTPickQCWidget::createCentreWidget()
{
    auto* plots = new QSplitter(Qt::Vertical);
    m_gatherPlot = PickQCPlots::addFrame(plots, "Offset", "Time", 10);
    m_errorOffsetPlot = PickQCPlots::addFrame(plots, "Offset", "Error", 6);
    m_errorAzimuthPlot = PickQCPlots::addFrame(plots, "Azimuth", "Error", 6);
    connect(m_gatherPlot, &Painter_CompositeWidget::justPainted, this, &DTPickQCWidget::handleJustPainted);
    return plots;
}

QWidget* DTPickQCWidget::createRightWidget()
{
    m_map = new RefractionMapWidget(m_merge, true);
    connect(m_map, &RefractionMapWidget::mapClicked, this, &DTPickQCWidget::handleMapClicked);
    m_map->setModel(m_model);
    m_map->setLoadGather(true, false);
    return m_map;
}

// The combo text doubles as the name of the trace header that holds the picks. It is read afresh
// at each use, so the stages must run again after the combo changes.
std::string DTPickQCWidget::pickName() const
{
    return Utf8::toStd(m_pickCombo->currentText());
}

// ---- the pick version ------------------------------------------------------------------------

void DTPickQCWidget::followPickVersion()
{
    if (!m_model)
        return;
    // The text is compared before and after the combo is set to the model's version, so the gather
    // is worked through again only when the version really changed.
    const QString before = m_pickCombo->currentText();
    DelayTimePickVersion::select(m_pickCombo, m_model.get());
    m_geometry->followPickVersion();
    if (m_pickCombo->currentText() != before)
        reload_current_object();
}

void DTPickQCWidget::handlePickVersion()
{
    if (m_model && !DelayTimePickVersion::choose(*m_model, pickName(), this)) {
        // The version the model still holds, not the refused one, until it is read again.
        followPickVersion();
        emit readAgain();
        return;
    }
    // The correction is added only to the pick header selected at the time, so another version has
    // to start again from m_currentObject and not from the gathers already made.
    m_geometry->followPickVersion();
    reload_current_object();
}

void DTPickQCWidget::handleGeometryPickVersion()
{
    // The geometry correction recorded the choice; the picks drawn here follow it.
    followPickVersion();
}

// ---- the chain --------------------------------------------------------------------------------

void DTPickQCWidget::handleMapClicked()
{
    if (!m_map->m_gather)
        return;
    m_currentObject = m_map->gather();
    reload_current_object();
}

void DTPickQCWidget::reload_current_object()
{
    traceCall(m_calls, "DTPickQCWidget::reload_current_object()");
    // An empty gather takes the place of the filtered one, so reloadPlot clears the plots and
    // stops at its trace count test.
    if (!m_currentObject || !m_model) {
        m_filteredGather = Gather::instance();
        reloadPlot();
        return;
    }
    // Qt stacks override cursors, so each set needs its own restore on every path out. This one is
    // restored before filterGather sets another.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Both tables write into the current gather before it is cloned, so the clone carries the
    // updated shot and station headers into the corrections below.
    m_model->m_shotTable->updateGather(m_currentObject, true, false, false);
    m_model->m_stationTable->updateGather(m_currentObject, true, false, false);
    // The picks are corrected in the clone, so a second reload starts from uncorrected ones.
    // Otherwise a pick of 0.250 with a correction of -0.006 would become 0.244, then 0.238.
    m_rawGather = m_currentObject->clone();
    m_rawGather->printHeaderRange("DTPickQCWidget::reload_current_object() ", "Shot", "Easting");

    Tools_UpholeCorrection::compute(m_rawGather, 2, "Shot");
    Tools_UpholeCorrection::compute(m_rawGather, 2, "Station");
    m_rawGather->setHeaderDouble("Trace", "Correction_Uphole", 0);
    const int32_t total = m_rawGather->m_dictionary->index("Trace", "Correction_Uphole", DataType::Float64);
    const std::string pick = pickName();
    // Looked up without asking for the header to be made: a gather lacking this version must still
    // lack it when reloadPlot tests for it.
    const int32_t pickSlot = m_rawGather->m_dictionary->index_if_exists("Trace", pick);
    const bool hasShot = m_rawGather->headerExists("Shot", "Correction_Uphole");
    const bool hasStation = m_rawGather->headerExists("Station", "Correction_Uphole");
    for (int i = 0; i < m_rawGather->traceCount(); ++i) {
        // A side without an uphole header counts as zero. With 0.004 for the shot and -0.010 for
        // the station, the trace gets -0.006.
        const double correction = (hasShot ? m_rawGather->headerDouble(i, "Shot", "Correction_Uphole") : 0.0) +
                                  (hasStation ? m_rawGather->headerDouble(i, "Station", "Correction_Uphole") : 0.0);
        auto trace = m_rawGather->getTrace(i, false);
        trace->putHeader_Double(total, correction);
        // Picks without a value take the correction too; they stay far below what is drawn.
        if (pickSlot != GatherDictionary::Missing)
            trace->putHeader_Double(pickSlot, m_rawGather->headerDouble(i, "Trace", pick) + correction);
    }
    QApplication::restoreOverrideCursor();
    filterGather();
}

void DTPickQCWidget::filterGather()
{
    // m_rawGather is set only after reload_current_object has checked the model, so this test also
    // covers the uses of m_model below.
    if (!m_rawGather)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Starts from the corrected gather each time, so traces dropped by an earlier run come back if
    // their branch now allows it.
    m_filteredGather = m_rawGather->clone();
    if (m_model->m_branch)
        m_model->m_branch->setBranch(m_filteredGather);
    // Branches count from 1, so the lower limit of 0.5 keeps branch 1 and drops a trace with 0.
    // This has to follow setBranch and precede the prediction, which then handles only the
    // remaining traces.
    m_filteredGather->filter("Trace", "Branch", 0.5, 10000);
    m_model->gather_predict_time(m_filteredGather, "Predicted", true, true, true, m_anisotropy->isChecked(), 2, 2);
    m_geometry->setGather(m_filteredGather);
    QApplication::restoreOverrideCursor();
    reloadPlot();
}

void DTPickQCWidget::reloadPlot()
{
    Errors::printLine("DTPickQCWidget::reloadPlot()");
    const std::vector<Painter_CompositeWidget*> plots = {m_gatherPlot, m_errorOffsetPlot, m_errorAzimuthPlot};
    PickQCPlots::clear(plots);
    m_map->m_overlays.clear();
    const std::string pick = pickName();
    // Also the way out when no gather is loaded or the filter left no trace. The plots were
    // cleared before, so they stay empty.
    if (!m_filteredGather || m_filteredGather->traceCount() < 1 || !m_filteredGather->headerExists("Trace", "Offset") ||
        !m_filteredGather->headerExists("Trace", pick)) {
        PickQCPlots::unzoom(plots);
        return;
    }
    // Pick minus prediction: 0.250 against 0.240 gives 0.010, so a positive error means the pick
    // is later than the model expects.
    Tools_Gather::subtractHeaders(m_filteredGather, pick, "Predicted", "Diff");
    // A trace without a prediction (its shot or station unsolved) or without a pick has no error:
    // pick minus the no-value marker would be drawn as an error of ten seconds.
    auto& d = *m_filteredGather->m_dictionary;
    const int32_t pickSlot = d.index("Trace", pick, DataType::Float64);
    const int32_t predictedSlot = d.index("Trace", "Predicted", DataType::Float64);
    const int32_t diffSlot = d.index("Trace", "Diff", DataType::Float64);
    for (int i = 0; i < m_filteredGather->traceCount(); ++i) {
        auto trace = m_filteredGather->getTrace(i, false);
        const double p = trace->getHeader_Double(pickSlot);
        const double t = trace->getHeader_Double(predictedSlot);
        // Written as negated comparisons so that a NaN, for which every comparison is false, also
        // counts as having no value.
        if (!(p > PickQCPlots::Floor) || !(t > PickQCPlots::Floor))
            trace->putHeader_Double(diffSlot, -9999.0);
    }

    // Red for the picks matches the label of the version combo; the predictions share the same
    // axes in blue.
    PickQCPlots::crossplot(m_gatherPlot, m_filteredGather, "Offset", 0, pick, QColor(255, 0, 0));
    PickQCPlots::crossplot(m_gatherPlot, m_filteredGather, "Offset", 0, "Predicted", QColor(0, 0, 255));
    PickQCPlots::crossplot(m_errorOffsetPlot, m_filteredGather, "Offset", 0, "Diff", QColor(0, 0, 0));
    PickQCPlots::crossplot(m_errorAzimuthPlot, m_filteredGather, "Azimuth", -40, "Diff", QColor(0, 0, 0));
    PickQCPlots::addAxisLines(plots);

    auto spider = std::make_shared<PR_GatherSpider>();
    // The spider holds the filtered gather, so the map shows the same traces as the plots.
    spider->m_ensemble = m_filteredGather;
    m_map->m_overlays.push_back(spider);
    m_map->setModel(m_model);
    m_map->overlays_add(true);
    PickQCPlots::unzoom(plots);
}

void DTPickQCWidget::handleJustPainted(Painter_CompositeWidget*)
{
    // Runs after each paint of the gather plot and needs m_map, which the constructor creates only
    // after making this connection.
    m_map->m_plot->m_painter->update();
}

// ---- selections -------------------------------------------------------------------------------

void DTPickQCWidget::ipc_selectShot(std::string merge, int64_t id)
{
    // The map decides whether the selection concerns it; only then is its gather taken over, just
    // as after a click.
    if (m_map->followSelection(merge, id, "Shot"))
        handleMapClicked();
}

void DTPickQCWidget::ipc_selectStation(std::string merge, int64_t id)
{
    if (m_map->followSelection(merge, id, "Station"))
        handleMapClicked();
}

// Passed on as a left click on the map. Nothing is reloaded here directly, whereas the shot and
// station slots call handleMapClicked themselves.
void DTPickQCWidget::ipc_selectLocation(std::string, double x, double y) { m_map->leftClick(x, y); }

void DTPickQCWidget::handleBroadcastSelect() { m_map->announceSelection(); }

void DTPickQCWidget::handleBroadcastSelectLocation() { m_map->announceLocation(); }

} // namespace Velmora
