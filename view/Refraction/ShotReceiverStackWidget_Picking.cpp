// Picking on stacks: hand picks on the displayed group, batch picks over the stack, interpolation
// of one plane from the other, outlier removal and smoothing.

#include "Refraction/ShotReceiverStackWidget.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GeometryWrites.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"
#include "Stack/ShotStationStackManager.h"
#include "Stream/StreamEditorWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

namespace Velmora {

namespace HK = HotKeyStrings;

// Aims the hot-key picker at the column that picks go into: the Shot or Station table by plane,
// and the version named in the combo. The pick handlers call it first, since both can change
// between events.
void ShotReceiverStackWidget::prepPicker()
{
    m_hotKeys->setTableColumn(shotPlane() ? "Shot" : "Station", Utf8::toStd(m_pickVersion->currentText()));
}

// Clears the plot's handlers before adding, so a repeated call does not register them twice. The
// polyline is prepared and restarted before it is added.
void ShotReceiverStackWidget::prepareUIH()
{
    m_gatherPlot->clearUIH();
    m_hotKeys->preparePolyLine(m_polyUIH);
    m_polyUIH->restart();
    m_gatherPlot->addUIH(m_clickUIH);
    m_gatherPlot->addUIH(m_moveUIH);
    m_gatherPlot->addUIH(m_keyUIH);
    m_gatherPlot->addUIH(m_polyUIH);
}

// Common end of the click, polyline and key picks: carries the displayed gather's picks into the
// stack, then updates the loaded gather, and marks the change as unsaved.
void ShotReceiverStackWidget::picksModified()
{
    if (!m_gather || !m_stack)
        return;
    clipAll(m_gather);
    const std::string column = Utf8::toStd(m_pickVersion->currentText());
    m_savePicks->setEnabled(true);
    m_pickStatus->setTextRed("Picks have been modified");
    if (shotPlane()) {
        m_stack->update_shot_picks(m_gather, column);
        if (m_loadedGather)
            m_stack->m_shotTable->updateGather(m_loadedGather, false, true, false);
    } else {
        m_stack->update_station_picks(m_gather, column);
        if (m_loadedGather)
            m_stack->m_stationTable->updateGather(m_loadedGather, false, true, false);
    }
    // Only the map is repainted here; the gather plot is left to the callers, which repaint it
    // themselves after a pick.
    m_mapPlot->m_painter->update();
}

void ShotReceiverStackWidget::handleMouseClick(UIH*)
{
    if (!m_gather)
        return;
    prepPicker();
    if (m_hotKeys->pick_mouse(m_gather, m_clickUIH)) {
        picksModified();
        m_gatherPlot->m_painter->update();
    }
}

void ShotReceiverStackWidget::handlePolyLine(UIH*)
{
    if (m_polyUIH->m_Active || !m_gather)
        return;
    prepPicker();
    if (m_hotKeys->pick_poly(m_gather, m_polyUIH))
        picksModified();
    m_gatherPlot->m_painter->update();
    // The restart must follow pick_poly, which takes the line as input. It also runs when no pick
    // changed, so the next line starts afresh.
    m_polyUIH->restart();
}

// Reports the position of the trace near the cursor through Messenger, for the plane being shown.
// An ID of zero or less sends nothing, so coordinates with no shot or station behind them are not
// passed on.
void ShotReceiverStackWidget::handleMouseMove(UIH*)
{
    if (!m_gather)
        return;
    m_gather->flag_put("PickModified", false);
    if (!m_gather->nearest_mouse_prep(m_moveUIH->m_WorldX))
        return;
    if (shotPlane() && m_gather->m_mouseShotID > 0)
        emit Messenger::singleton()->ipc_mouseMove_XY(m_gather->m_mouseShotEasting, m_gather->m_mouseShotNorthing);
    else if (!shotPlane() && m_gather->m_mouseStationID > 0)
        emit Messenger::singleton()->ipc_mouseMove_XY(m_gather->m_mouseStationEasting,
                                                      m_gather->m_mouseStationNorthing);
}

// Tries the meanings of a key in a fixed order: guide-line move, selection, kill, polarity flip,
// group change, and last an ordinary pick. A branch that applies returns, so the same key press
// does not also reach pick_key.
void ShotReceiverStackWidget::handleKeyClick(UIH*)
{
    if (!m_stack || !m_gather || m_gather->traceCount() < 1)
        return;
    const int key = m_keyUIH->m_Key;
    const std::string action = m_hotKeys->getKeyAction(key);
    const bool prior = action == HK::Picker_PriorGroup || action == HK::Picker_PriorGather;
    const bool next = action == HK::Picker_NextGroup || action == HK::Picker_NextGather;

    if (groupMethod() == 2 && m_guideLine) {
        // A step is half the line radius: a radius of 400 moves the line by 200. Left and the
        // prior keys use the positive step, Right and the next keys the negative one.
        const double step = 0.5 * Tools_Qt::getDoubleLimits(m_lineRadius, 1, 200, 10000);
        if (key == Qt::Key_Left || prior || key == Qt::Key_Right || next) {
            m_guideLine->movePerp((key == Qt::Key_Left || prior) ? step : -step);
            reloadMapPlot();
            loadGather();
            return;
        }
    }
    prepPicker();
    // The nearest IDs are read only after nearest_prep has run, since they belong to the trace it
    // finds; its result then guards the branches that act on that trace.
    const bool nearest = m_gather->nearest_prep(m_keyUIH->m_WorldX);
    const int64_t shotID = m_gather->m_nearestShotID;
    const int64_t stationID = m_gather->m_nearestStationID;

    if (key == Qt::Key_Escape && nearest) {
        // nearest_prep made it the gather's selected trace.
        m_gatherPlot->m_painter->update();
        if (shotPlane() && shotID > 0)
            emit shotSelected(shotID);
        else if (!shotPlane() && stationID > 0)
            emit stationSelected(stationID);
        m_gatherPlot->m_painter->update();
        return;
    }
    if (action == HK::Picker_Kill_Object && key != Qt::Key_Escape && nearest) {
        // Killed here and now; the columns are written on a worker.
        Program_Merge::GeometryWrite later;
        QString what;
        if (shotPlane() && shotID > 0) {
            m_merge->geometry_kill_shot(shotID, true, &later);
            what = QString("Shot %1 killed").arg(shotID);
        } else if (!shotPlane() && stationID > 0) {
            m_merge->geometry_kill_station(stationID, true, &later);
            what = QString("Station %1 killed").arg(stationID);
        }
        // The kill call above was given the address of later, whose content is moved out here, so
        // it must not be read after this line.
        GeometryWrites::followOnLine(m_geometryLine, m_merge, std::move(later), what);
        return;
    }
    if (action == HK::Picker_FlipPolarity && nearest) {
        flipPolarity();
        return;
    }
    if (prior) {
        // At the first row the key does nothing, but it still returns, so it is not taken for a
        // pick. The next key does the same at the last row.
        if (m_groupList->currentRow() > 0)
            loadGroupRow(m_groupList->currentRow() - 1);
        return;
    }
    if (next) {
        if (m_groupList->currentRow() < m_groupList->count() - 1)
            loadGroupRow(m_groupList->currentRow() + 1);
        return;
    }
    if (m_hotKeys->pick_key(m_gather, m_keyUIH)) {
        picksModified();
        m_gatherPlot->m_painter->update();
    }
}

// ---- batch picks ------------------------------------------------------------------------------

void ShotReceiverStackWidget::afterBatchPicks(const std::string& column)
{
    // The combos are reloaded before tryToSelect, so a column the batch has just added can be
    // found in the colour combo. The map follows the selection.
    reloadColumnCombos();
    loadGather();
    m_colourCombo->tryToSelect(Utf8::toQt(column));
    reloadMapPlot();
}

// The grouping choice decides which stack call runs: 0 groups by a column, 1 by a count, and any
// other value picks without grouping, sort columns or stream.
void ShotReceiverStackWidget::computeThresholdPicks()
{
    if (!m_stack)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Index 1 gives event 1; everything else, an empty combo's -1 included, gives 0.
    const int event = m_thresholdEvent->currentIndex() == 1 ? 1 : 0;
    const double threshold = Tools_Qt::getDoubleLimits(m_threshold, 0.5, 0.05, 0.999);
    auto stream = m_streamEditor->stream_STL();
    switch (groupMethod()) {
    case 0:
        m_stack->computeThresholdPicks_group_by_column(threshold, event, Utf8::toStd(m_groupColumn->currentText()),
                                                       Utf8::toStd(m_groupSort->currentText()), stream);
        break;
    case 1:
        m_stack->computeThresholdPicks_group_by_count(threshold, event, Utf8::toStd(m_countSort1->currentText()),
                                                      Utf8::toStd(m_countSort2->currentText()),
                                                      Tools_Qt::getIntLimits(m_groupCount, 100, 10, 20000), stream);
        break;
    default:
        m_stack->computeThresholdPicks(threshold, event);
        break;
    }
    m_stack->saveTables();
    // Override cursors stack, so each set needs its own restore. The wait cursor is taken off for
    // the message box, which blocks until it is dismissed, and set again for the reload.
    QApplication::restoreOverrideCursor();
    QMessageBox::information(nullptr, "", "Pick computation finished");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    afterBatchPicks("Pick_Threshhold");
    QApplication::restoreOverrideCursor();
}

void ShotReceiverStackWidget::computeNearestTimePicks()
{
    if (!m_stack)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int event = m_nearestEvent->currentIndex() == 1 ? 1 : 0;
    const double time = Tools_Qt::getDoubleLimits(m_nearestTime, 0, -500, 500);
    auto stream = m_streamEditor->stream_STL();
    switch (groupMethod()) {
    case 0:
        m_stack->computeNearestTimePicks_group_by_column(time, event, Utf8::toStd(m_groupColumn->currentText()),
                                                         Utf8::toStd(m_groupSort->currentText()), stream);
        break;
    case 1:
        m_stack->computeNearestTimePicks_group_by_count(time, event, Utf8::toStd(m_countSort1->currentText()),
                                                        Utf8::toStd(m_countSort2->currentText()),
                                                        Tools_Qt::getIntLimits(m_groupCount, 100, 10, 20000), stream);
        break;
    default:
        m_stack->computeNearestTimePicks(time, event);
        break;
    }
    m_stack->saveTables();
    afterBatchPicks("Pick_NearestTime");
    QApplication::restoreOverrideCursor();
    QMessageBox::information(nullptr, "", "Pick computation finished");
}

void ShotReceiverStackWidget::computeCrossCorrelationPicks()
{
    if (!m_stack)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs without the grouping or event choice of the other batch picks; the corner value is the
    // one setting read here.
    m_stack->computeCrossCorrelationPicks(Tools_Qt::getDoubleLimits(m_corner, 50, 1, 2000));
    afterBatchPicks("Pick_CrossCorr");
    QApplication::restoreOverrideCursor();
    QMessageBox::information(nullptr, "", "Pick computation finished");
}

// Fills the Pick_Stack column of one plane from that of the other; toStations decides the
// direction. The column is fixed, whatever pick version is selected.
void ShotReceiverStackWidget::interpolatePicks(bool toStations)
{
    if (!m_stack)
        return;
    // The first save comes before the source table is read, the second after extract has written
    // the destination.
    savePicks();
    const double spacing = m_merge && m_merge->grid_get() ? m_merge->grid_get()->nodeSpacingH() : 100;
    Interpolator2D interpolator(spacing, spacing);
    auto source = toStations ? m_stack->m_shotTable : m_stack->m_stationTable;
    auto destination = toStations ? m_stack->m_stationTable : m_stack->m_shotTable;
    // Killed source rows are left out by the table form of add.
    interpolator.add(source, "Pick_Stack");
    interpolator.extract(destination, "Pick_Stack");
    savePicks();
}

void ShotReceiverStackWidget::interpolatePicks_StationUsingShot()
{
    interpolatePicks(true);
}

void ShotReceiverStackWidget::interpolatePicks_ShotUsingStation()
{
    interpolatePicks(false);
}

void ShotReceiverStackWidget::outlierSmooth()
{
    if (!m_stack)
        return;
    // The column comes from m_smoothPickVersion, a separate choice from the version used for hand
    // picks. The gather is then loaded again to show the result.
    m_stack->modPicks_OutlierAndSmooth(Tools_Qt::getDoubleLimits(m_outlierRadius, 2000, 100, 20000),
                                       Tools_Qt::getDoubleLimits(m_smoothRadius, 2000, 100, 20000),
                                       Tools_Qt::getDoubleLimits(m_outlierTime, 50, 5, 500),
                                       Utf8::toStd(m_smoothPickVersion->currentText()));
    loadGather();
    QMessageBox::information(nullptr, "", "Operation finished");
}

} // namespace Velmora
