// The picking interaction of the first-break picking window: handlers, the hot-key dispatch,
// polylines, saving picks, and the exchange of picks, kills, polarities, moves and selections
// with the other windows of the process through the shared merge.

#include "Refraction/RefractionSeismicWidget.h"

#include "DelayTime/DelayTimeGeometryWidget.h"
#include "Shared/Utf8.h"

#include "Gather/Gather.h"
#include "Gather/PickModData.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Gather/GatherDictionary.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/GatherNavigationWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/GeometryWrites.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ColorLabel.h"
#include "Shared/FrequencyWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/WaitingPicks.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/StaticProjectFunctions.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/ViewKeyNames.h"
#include "Stream/StreamEditorWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>
#include <map>

namespace Velmora {

// Clears the plot's handlers before adding the five again, so a repeated call does not register
// one twice; the handler objects themselves are reused. The hot-key widget sets up both polylines
// before they are restarted and added, so neither takes events half prepared.
void RefractionSeismicWidget::prepareUIH()
{
    m_gatherPlot->clearUIH();
    m_hotKeys->preparePolyLine(m_polyMouseUIH);
    m_hotKeys->preparePolyLine(m_polyKeyUIH);
    m_polyMouseUIH->restart();
    m_polyKeyUIH->restart();
    m_gatherPlot->addUIH(m_clickUIH);
    m_gatherPlot->addUIH(m_moveUIH);
    m_gatherPlot->addUIH(m_keyUIH);
    m_gatherPlot->addUIH(m_polyMouseUIH);
    m_gatherPlot->addUIH(m_polyKeyUIH);
}

// With a gather loaded, a move can drive the frequency display in any mode. The cursor's position
// is sent to the other windows only in select mode, and only when a trace was found: a negative
// m_mouseIndex means there is none.
void RefractionSeismicWidget::handleMouseMove(UIH*)
{
    if (!m_gather)
        return;
    if (m_frequencyWidget->m_trackMouse->isChecked())
        frequencyAt(m_moveUIH->m_WorldX, m_moveUIH->m_WorldY);
    m_gather->nearest_mouse_prep(m_moveUIH->m_WorldX);
    if (!selectMode() || m_gather->m_mouseIndex < 0)
        return;
    // The traces of a shot gather share the shot and differ by station, so the station's
    // coordinates tell the other windows which trace is meant. In any other order the shot's
    // coordinates do.
    if (gatherOrder() == "Shot")
        emit Messenger::singleton()->ipc_mouseMove_XY(m_gather->m_mouseStationEasting, m_gather->m_mouseStationNorthing);
    else
        emit Messenger::singleton()->ipc_mouseMove_XY(m_gather->m_mouseShotEasting, m_gather->m_mouseShotNorthing);
}

// Tries the meanings of a key in a fixed order: Escape, the named actions, then the picking keys.
// A branch that has dealt with the key returns, since falling through would also offer the key to
// pick_key. A new action therefore belongs above that last call and needs its own return.
void RefractionSeismicWidget::handleKeyClick(UIH*)
{
    if (!m_gather)
        return;
    // Fills the gather's nearest-trace members for the cursor's x. The branches below read them,
    // so this has to run before the dispatch.
    const bool nearest = m_gather->nearest_prep(m_keyUIH->m_WorldX);
    const int key = m_keyUIH->m_Key;
    const bool shotOrder = gatherOrder() == "Shot";

    // Escape over a trace selects it; with no trace near, the key goes on to the hot-key lookup.
    // The IDs are stored in the wiggles, this window and the merge before a signal goes out, so a
    // receiver that reads the merge's selection finds the new one.
    if (key == Qt::Key_Escape && nearest) {
        m_wiggles->m_navShotID = m_gather->m_nearestShotID;
        m_wiggles->m_navStationID = m_gather->m_nearestStationID;
        m_shotID = m_gather->m_nearestShotID;
        m_stationID = m_gather->m_nearestStationID;
        m_merge->m_selectedShotID = m_shotID;
        m_merge->m_selectedStationID = m_stationID;
        // The announced object is the one that varies along the gather. Escape over station 2050
        // in the gather of shot 1001 announces station 2050; in a station gather the shot of the
        // trace is announced instead.
        if (selectMode()) {
            if (shotOrder)
                m_merge->emit_ipc_selectStation(m_stationID);
            else
                m_merge->emit_ipc_selectShot(m_shotID);
        }
        markPlotBands();
        repaintGather();
        return;
    }

    const std::string action = m_hotKeys->getKeyAction(key);
    namespace HK = HotKeyStrings;
    if (action == HK::Picker_Toggle_Process) {
        m_streamEditor->toggle_selected();
        return;
    }
    if (action == HK::Picker_ShiftViewLeft || action == HK::Picker_ShiftViewRight) {
        if (action == HK::Picker_ShiftViewLeft)
            m_gatherPlot->m_viewport->shift_view_left(25);
        else
            m_gatherPlot->m_viewport->shift_view_right(25);
        // The transform is computed again between the shift and the repaint, so that the gather is
        // drawn for the new view.
        m_gatherPlot->computeTransform();
        repaintGather();
        return;
    }
    if (action == HK::Picker_GeometryCorrection) {
        // The merge announces the move; handle_shot_moved / handle_station_moved follow.
        m_geometryWidget->moveToPredictedLocation();
        return;
    }
    if (action == HK::Picker_Kill_Trace) {
        killTraceAtCursor(nearest);
        return;
    }
    // Kills and flips change the merge, the models and the windows here and now; their columns
    // are written on a worker, the key's line saying so, so that the next keys are taken.
    if ((action == HK::Picker_Kill_Object || action == HK::Picker_FlipPolarity) && selectMode()) {
        // A shot gather gives up the station under the cursor, not its own shot, and a station
        // gather gives up the shot. With a negative ID nothing is changed and the key goes on to
        // the tests below.
        const bool station = shotOrder;
        const int64_t id = station ? m_gather->m_nearestStationID : m_gather->m_nearestShotID;
        if (id >= 0) {
            // The merge call receives this to hold the column writes still to be done, and
            // followOnLine takes it over by move together with the text for the key line. After
            // the move it must not be used again.
            Program_Merge::GeometryWrite later;
            QString what = QString(station ? "Station %1" : "Shot %1").arg(id);
            if (action == HK::Picker_Kill_Object) {
                if (station)
                    m_merge->geometry_kill_station(id, true, &later);
                else
                    m_merge->geometry_kill_shot(id, true, &later);
                what += " killed";
            } else {
                if (station)
                    m_merge->geometry_flip_station_polarity(id, &later);
                else
                    m_merge->geometry_flip_shot_polarity(id, &later);
                what += ": polarity reversed";
            }
            GeometryWrites::followOnLine(m_keyNoticeLabel, m_merge, std::move(later), what);
            return;
        }
    }
    // While the mouse is tracked, handleMouseMove already feeds the frequency display, so the key
    // computes nothing. It returns in both cases and so never reaches the picking keys.
    if (action == HK::Picker_FrequencyAnalysis) {
        if (!m_frequencyWidget->m_trackMouse->isChecked())
            frequencyAt(m_keyUIH->m_WorldX, m_keyUIH->m_WorldY);
        return;
    }
    // Only an action that the group widget reports as handled ends here; otherwise the key is
    // still offered to pick_key.
    if ((action == HK::Picker_NextGroup || action == HK::Picker_PriorGroup || action == HK::Picker_NextGather
         || action == HK::Picker_PriorGather)
        && m_groupWidget->handlePickerAction(action))
        return;
    // A true result means the key changed picks, which are then saved at once and the gather drawn
    // again.
    if (m_hotKeys->pick_key(m_gather, m_keyUIH)) {
        ElapsedTimer timer;
        picksModified(true);
        timer.milli("RefractionSeismicWidget::handleKeyClick picksModified");
        repaintGather();
    }
}

// Kills the one trace found by the caller's nearest_prep, named by its dataset and its row in that
// dataset's trace table. Each refusal leaves its reason in the key line and returns before
// anything is changed.
void RefractionSeismicWidget::killTraceAtCursor(bool nearest)
{
    // Taken now: the kill's signal processes the gather again, which forgets the nearest trace.
    const int64_t connection = m_gather->m_nearestConnectionID, row = m_gather->m_nearestCounter;
    const int64_t shot = m_gather->m_nearestShotID, station = m_gather->m_nearestStationID;
    if (!nearest || connection < 0 || row < 0) {
        m_keyNoticeLabel->setTextRed("Kill trace: no trace of a dataset under the cursor; nothing was killed");
        return;
    }
    // A trace table without "Killed" (a merge the SEG-Y import made keeps none) cannot take the
    // kill: the column is not added to a table that jobs and other windows read meanwhile.
    if (!m_merge->trace_columnExists(connection, WG::Killed)) {
        m_keyNoticeLabel->setTextRed("Kill trace: the trace table of this trace's dataset has no \"Killed\" column; "
                                     "nothing was killed");
        m_keyNoticeLabel->setToolTip("A merge the SEG-Y import made keeps no \"Killed\" column in its trace tables. "
                                     "\"Kill single pick\" removes the trace's pick.");
        return;
    }
    std::vector<std::pair<int64_t, int64_t>> one{{connection, row}};
    // The windows of this process, this one too, hear the kill and grey the trace. The kill is
    // written as picks are, under the trace tables' locks, and waits for no other run's hold.
    FolderLock::NoWait scope(FolderLock::NoWait::WritesToo);
    std::string refusal;
    // An empty result means that no trace was killed. The reasons are asked in order: a lock held
    // by another run, a refusal text from the merge, and last a row that the table does not have.
    // The scope is declared before this call and read after it, because it records the writer met
    // during the call.
    if (m_merge->trace_kill(one, true, &refusal).empty()) {
        if (scope.metWriter())
            m_keyNoticeLabel->setTextRed("Kill trace: the trace table " + Utf8::toQt(scope.folder()) + " is "
                                         + Utf8::toQt(FolderLock::heldBy(scope.folder(), scope.metReader(), scope.metThisProgram()))
                                         + "; nothing was killed: kill the trace again once it has ended");
        else if (!refusal.empty())
            m_keyNoticeLabel->setTextRed("Kill trace: nothing was killed: " + Utf8::toQt(refusal));
        else
            m_keyNoticeLabel->setTextRed("Kill trace: the trace is not in its dataset's trace table; nothing was killed");
        return;
    }
    const QString what = QString("Trace killed: shot %1, station %2").arg(shot).arg(station);
    m_keyNoticeLabel->setTextBlue(what);
    // Removes the explanation that an earlier refusal for a missing column may have left on the
    // label.
    m_keyNoticeLabel->setToolTip("");
    std::cout << "RefractionSeismicWidget::killTraceAtCursor " << Utf8::toStd(what) << " (dataset " << connection
              << ", row " << row << ")" << std::endl;
}

// Shared end of the mouse and the key polyline. Events that arrive while the line is still active
// are ignored, so the picks are made once, when it is complete.
void RefractionSeismicWidget::finishPolyLine(const std::shared_ptr<PolyLineUIH>& line)
{
    if (line->m_Active || !m_gather)
        return;
    // Picks are saved before the line that made them is restarted. If the line gave no picks, both
    // polylines are restarted, so no half-used line stays on the plot.
    if (m_hotKeys->pick_poly(m_gather, line)) {
        picksModified(true);
        repaintGather();
        line->restart();
    } else {
        m_polyMouseUIH->restart();
        m_polyKeyUIH->restart();
        repaintGather();
    }
}

void RefractionSeismicWidget::handlePolyLine_Left(UIH*)
{
    finishPolyLine(m_polyMouseUIH);
}

void RefractionSeismicWidget::handlePolyLine_Key(UIH*)
{
    finishPolyLine(m_polyKeyUIH);
}

// Switches the unit above 5000 microseconds: 5000 is shown as "5000 microsec" and 5001 as "5
// millisec". The division drops the rest, so 7900 shows as 7.
void RefractionSeismicWidget::showPickSaveTime(int64_t micros)
{
    if (micros > 5000)
        m_pickTimeLabel->setTextBlue("Pick save time " + QString::number(micros / 1000) + " millisec");
    else
        m_pickTimeLabel->setTextBlue("Pick save time " + QString::number(micros) + " microsec");
}

// Rebuilds m_readPicks, the copy of the picks as last read, which savePicks hands to the waiting
// picks. It is cleared first, so a gather without keys or without a Pick_User header leaves it
// empty rather than holding the picks of the gather before.
void RefractionSeismicWidget::rememberPicks(const std::shared_ptr<Gather>& gather, const std::vector<double>* values)
{
    m_readPicks.clear();
    const auto keys = WaitingPicks::keysOf(gather);
    if (keys.empty() || !gather->headerExists("Trace", "Pick_User"))
        return;
    const int32_t slot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    // Key, value and trace with the same index belong together. A trace beyond the end of values
    // takes its pick from the gather: with three keys and two values, the third comes from the
    // header.
    for (size_t i = 0; i < keys.size(); ++i)
        m_readPicks[keys[i]] = values && i < values->size() ? (*values)[i]
                                                            : gather->getTrace(static_cast<int>(i), false)->getHeader_Double(slot);
}

// Returns true only for an explicit Yes. The preset button is No, so a hasty Enter keeps the
// stored picks.
bool RefractionSeismicWidget::writeOverStoredPicks(const QString& name, bool shown)
{
    // The shown gather read again, so that the user sees what is stored now.
    if (shown)
        m_merge->traces_reload();
    const auto answer = QMessageBox::question(
        this, "Stored picks changed",
        "The stored picks of " + name + " changed after this window read them (a batch run or another "
        "program wrote them)" + (shown ? QString("; the window now shows the stored picks.") : QString(".")) +
        "\n\nWrite your new picks over them? The other picks of the gather stay as stored.",
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool RefractionSeismicWidget::savePicks()
{
    if (!m_gather)
        return false;
    // The gather's name here is text for messages. m_readPicks goes along as the state this window
    // last read, so it has to be renewed whenever the stored picks are read again.
    return m_waitingPicks->save(m_gather, "gather " + QString::number(m_map->m_currentID), true, &m_readPicks);
}

void RefractionSeismicWidget::reloadTraces()
{
    m_merge->traces_reload();
}

void RefractionSeismicWidget::handle_traces_reloaded()
{
    // The shown gather read again: its picks and the read copy are the files' now.
    if (m_inputGather && m_inputGather->traceCount() > 0 && m_map->m_currentID >= 0)
        moveMapToID(static_cast<int>(m_map->m_currentID));
}

// Does nothing when save is false. A failed save is either put off or refused for good; only the
// refusal turns the time label red, and in both cases the save time is not shown.
void RefractionSeismicWidget::picksModified(bool save)
{
    if (!m_gather || !save)
        return;
    ElapsedTimer timer;
    if (!savePicks()) {
        // Not a wait: no later try saves them (the pick line says why).
        if (m_waitingPicks->refused())
            m_pickTimeLabel->setTextRed("Picks not saved");
        repaintGather();
        return;
    }
    const int64_t micros = timer.time_micro();
    showPickSaveTime(micros);
    std::cout << "RefractionSeismicWidget::picksModified gather_mergeTraceTable " << micros / 1000 << " ms"
              << std::endl;
}

// Brings picks written in this process into this window. The gathers are updated before
// rememberPicks, because that may have to take its values from the headers of m_gather.
void RefractionSeismicWidget::handle_picks_modified(std::shared_ptr<PickModData> pmd)
{
    if (!pmd || !m_gather)
        return;
    // The input, group and shown gathers each carry their own picks. All that exist are updated,
    // so that a later processing run does not start from old ones.
    for (const auto& gather : {m_inputGather, m_groupGather, m_gather})
        if (gather)
            pmd->update_gather(gather, "Pick_User");
    // Written in this process (this window or another): the stored picks are the read ones now,
    // as the gather holds them where a pick import keeps the files from being read.
    FolderLock::NoWait noWait;
    // The lock scope must exist before this read, and metWriter can be asked only after it. If a
    // writer was met, the stored values are not used and the null pointer makes rememberPicks read
    // the gather instead.
    const auto stored = m_merge->gather_stored_picks(m_gather, "Pick_User");
    rememberPicks(m_gather, noWait.metWriter() ? nullptr : &stored);
    computePickQC();
    repaintGather();
    m_geometryWidget->recomputeError();
}

// ---- kills, polarities, moves -------------------------------------------------------------------

void RefractionSeismicWidget::handleKillSelected()
{
    // The typed ID, kept between 1000 and 100000000, is a shot or a station by navigationPlane().
    // The kill key in handleKeyClick differs: it takes its object from the trace under the cursor.
    const int id = Tools_Qt::getIntLimits(m_idEdit, 1000, 1000, 100000000);
    Program_Merge::GeometryWrite later;
    const bool shot = navigationPlane() == "Shot";
    if (shot)
        m_merge->geometry_kill_shot(id, true, &later);
    else
        m_merge->geometry_kill_station(id, true, &later);
    GeometryWrites::followOnLine(m_keyNoticeLabel, m_merge, std::move(later),
                                 QString(shot ? "Shot %1 killed" : "Station %1 killed").arg(id));
}

// The kill is marked in the input and the group gather, and the shown gather is then made again by
// processGather. Marking only the shown one would lose the kill at the next processing.
void RefractionSeismicWidget::handle_traces_killed(std::vector<std::pair<int64_t, int64_t>> list, bool killed)
{
    std::cout << "RefractionSeismicWidget::handle_traces_killed list.size() " << list.size() << std::endl;
    Tools_Gather::set_traces_killed(m_inputGather, list, killed);
    Tools_Gather::set_traces_killed(m_groupGather, list, killed);
    processGather();
}

void RefractionSeismicWidget::handle_station_polarity_flipped(int64_t id)
{
    if (!m_gather)
        return;
    m_gather->flip_station_polarity(id);
    repaintGather();
}

void RefractionSeismicWidget::handle_shot_polarity_flipped(int64_t id)
{
    if (!m_gather)
        return;
    m_gather->flip_shot_polarity(id);
    repaintGather();
}

void RefractionSeismicWidget::handle_shot_moved(int64_t id)
{
    // The merge reports whether the gather was changed by the move; if it was not, the costly
    // rebuild is skipped.
    if (m_inputGather && m_merge->gather_update_shot_moved(m_inputGather, id))
        handleNewInputGatherOrModelChanged();
}

void RefractionSeismicWidget::handle_station_moved(int64_t id)
{
    if (m_inputGather && m_merge->gather_update_station_moved(m_inputGather, id))
        handleNewInputGatherOrModelChanged();
}

void RefractionSeismicWidget::handle_database_modified()
{
    // The navigation is prepared from the changed database before handleNewID uses it to load the
    // current ID again.
    m_navWidget->prepareAll();
    handleNewID();
}

void RefractionSeismicWidget::pick_kill()
{
    StaticProjectFunctions::picks_kill(m_merge, this);
}

// ---- selection between windows ------------------------------------------------------------------

void RefractionSeismicWidget::handleBroadcastSelect()
{
    // The signal carries the merge's name along with the ID, because the receivers drop a
    // selection made in another merge. Outside select mode nothing is sent.
    const int id = Tools_Qt::getIntLimits(m_idEdit, 1000, 1000, 100000000);
    if (!selectMode())
        return;
    if (gatherOrder() == "Station")
        emit m_merge->ipc_selectStation(m_merge->name(), id);
    else
        emit m_merge->ipc_selectShot(m_merge->name(), id);
}

// Follows a shot selected elsewhere. All three conditions must hold: select mode, shot order and
// the same merge. A window in station order ignores the signal, as the ID would name the wrong
// kind of object there.
void RefractionSeismicWidget::ipc_selectShot(std::string merge, int64_t id)
{
    std::cout << "RefractionSeismicWidget::ipc_selectShot() 1 " << merge << " " << id << std::endl;
    if (!selectMode() || gatherOrder() != "Shot" || merge != m_merge->name())
        return;
    std::cout << "RefractionSeismicWidget::ipc_selectShot() 2 " << merge << " " << id << std::endl;
    m_idEdit->setText(QString::number(id));
    handleNewID();
}

void RefractionSeismicWidget::ipc_selectStation(std::string merge, int64_t id)
{
    std::cout << "RefractionSeismicWidget::ipc_selectStation() " << merge << " " << id << std::endl;
    if (!selectMode() || gatherOrder() != "Station" || merge != m_merge->name())
        return;
    m_idEdit->setText(QString::number(id));
    std::cout << "RefractionSeismicWidget::ipc_selectStation() " << Utf8::toStd(m_idEdit->text()) << " " << id
              << std::endl;
    handleNewID();
}

// The IDs and the highlight are taken over in any mode, but the window loads another gather only
// in select mode.
void RefractionSeismicWidget::ipc_selectTrace(std::string merge, int64_t shot_id, int64_t station_id)
{
    if (merge != m_merge->name())
        return;
    std::cout << "RefractionSeismicWidget::ipc_selectTrace " << " shot_id " << shot_id << " station_id " << station_id
              << std::endl;
    m_shotID = shot_id;
    m_stationID = station_id;
    // The highlight comes from the merge's selection as it stands when the signal arrives, not
    // from the two arguments.
    m_wiggles->m_navShotID = m_merge->m_selectedShotID;
    m_wiggles->m_navStationID = m_merge->m_selectedStationID;
    if (!selectMode())
        return;
    m_idEdit->setText(QString::number(gatherOrder() == "Station" ? station_id : shot_id));
    handleNewID();
}

// ---- search -------------------------------------------------------------------------------------

QWidget* RefractionSeismicWidget::createSearchWidget()
{
    // The two shot fields and the Search button share searchShot, which fills the combo below
    // them. Choosing an entry loads nothing by itself; that takes the "Select shot" button.
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 2, 2);
    panel->addColorLabel("", 0, Qt::AlignCenter)->setTextBlue("Search using LineNumber/PointNumber");

    auto* shots = panel->addGridLayoutGroupBox("Shot search options", 0, 3, 3);
    m_shotLineEdit = shots->addLabelLineEdit("LineNumber", "", 0, this, SLOT(searchShot()));
    m_shotPointEdit = shots->addLabelLineEdit("PointNumber", "", 1, this, SLOT(searchShot()));
    shots->addPushButton("Search", 2, 1, this, SLOT(searchShot()));
    m_shotResults = new QComboBox;
    shots->addLabelWidget("", m_shotResults, 3);
    shots->addPushButton("Select shot", 4, 1, this, SLOT(searchSelectShot()));

    auto* stations = panel->addGridLayoutGroupBox("Station search options", 0, 3, 3);
    m_stationLineEdit = stations->addLabelLineEdit("LineNumber", "", 0, this, SLOT(searchStation()));
    m_stationPointEdit = stations->addLabelLineEdit("PointNumber", "", 1, this, SLOT(searchStation()));
    m_stationLineEdit->setEnabled(false);
    m_stationPointEdit->setEnabled(false);
    m_stationResults = new QComboBox;
    stations->addLabelWidget("", m_stationResults, 2);

    panel->addStretch(10);
    Tools_Qt::fontResize(panel, -1, true);
    Tools_Qt::fontResize(m_shotResults, -1, false);
    Tools_Qt::fontResize(m_stationResults, -1, false);
    return panel;
}

// The combo, the IDs and the texts are parallel lists, cleared together and filled in one order.
// With no shot table they all stay empty, so searchSelectShot cannot pick up an ID from an earlier
// search.
void RefractionSeismicWidget::searchShot()
{
    const int line = Tools_Qt::getIntLimits(m_shotLineEdit, 0, -1000000000, 1000000000);
    const int point = Tools_Qt::getIntLimits(m_shotPointEdit, 0, -1000000000, 1000000000);
    m_shotResults->clear();
    m_shotResultIDs.clear();
    m_shotResultTexts.clear();
    if (auto table = m_merge->geometry_Shot())
        table->searchLinePoint(line, point, m_shotResultIDs, m_shotResultTexts);
    m_shotResults->addItems(Utf8::toQt(m_shotResultTexts));
}

// The combo's index is used as the position in m_shotResultIDs. It is -1 when the combo is empty,
// hence the check of both ends before the cast to size_t.
void RefractionSeismicWidget::searchSelectShot()
{
    const int index = m_shotResults->currentIndex();
    if (m_shotResultIDs.empty() || index < 0 || index >= static_cast<int>(m_shotResultIDs.size()))
        return;
    // Setting the text of a line edit by program does not count as finished editing, so the new ID
    // is loaded by an explicit call.
    m_idEdit->setText(QString::number(m_shotResultIDs[static_cast<size_t>(index)]));
    handleNewID();
}

} // namespace Velmora
