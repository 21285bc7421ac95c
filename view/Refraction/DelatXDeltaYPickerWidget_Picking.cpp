// Picking on the offset-bin gather and the window's answers to changes made elsewhere.

#include "Refraction/DelatXDeltaYPickerWidget.h"

#include "Gather/Gather.h"
#include "Gather/PickModData.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Line.h"
#include "Shared/StaticProjectFunctions.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WaitingPicks.h"
#include "Shared/ViewKeyNames.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

#include <iostream>

namespace Velmora {

namespace HK = HotKeyStrings;

// The four stages of one bin's gather, from the loaded traces to the filtered ones. Stages not
// built yet are null in the list, so each caller tests for null. The list holds shared pointers,
// so a change made through it reaches the window's own gathers.
std::vector<std::shared_ptr<Gather>> DelatXDeltaYPickerWidget::chain() const
{
    return {m_rawGather, m_inputGather, m_processedGather, m_filteredGather};
}

// Clearing first lets this run again without attaching a handler twice. The hot keys set up the
// polyline before it is restarted and attached.
void DelatXDeltaYPickerWidget::prepareUIH()
{
    m_gatherPlot->clearUIH();
    m_hotKeys->preparePolyLine(m_polyUIH);
    m_polyUIH->restart();
    m_gatherPlot->addUIH(m_clickUIH);
    m_gatherPlot->addUIH(m_moveUIH);
    m_gatherPlot->addUIH(m_keyUIH);
    m_gatherPlot->addUIH(m_polyUIH);
}

// The first match wins: Escape selects the nearest trace, then the process toggle, the bin steps,
// the guide line's arrows, and last the pick keys. A key taken by an earlier branch therefore
// never reaches pick_key.
void DelatXDeltaYPickerWidget::handleKeyClick(UIH*)
{
    if (!m_processedGather)
        return;
    const bool nearest = m_processedGather->nearest_prep(m_keyUIH->m_WorldX);
    const int key = m_keyUIH->m_Key;
    // The ids go into the merge before the signal, because this window's ipc_selectTrace takes
    // them from the merge and not from its arguments.
    if (key == Qt::Key_Escape && nearest && m_merge) {
        m_merge->m_selectedShotID = m_processedGather->m_nearestShotID;
        m_merge->m_selectedStationID = m_processedGather->m_nearestStationID;
        emit m_merge->ipc_selectTrace(m_merge->name(), m_merge->m_selectedShotID, m_merge->m_selectedStationID);
        return;
    }
    const std::string action = m_hotKeys->getKeyAction(key);
    if (action == HK::Picker_Toggle_Process) {
        m_streamEditor->toggle_selected();
        return;
    }
    // Steps start from the loaded bin's centre. With a bin size of 50 and the bin at (100, 0),
    // increasing DX asks for (150, 0), and decreasing DY asks for (100, -50). Without a fold map
    // there is no step size, so these keys fall through to the tests below.
    if (m_foldMap) {
        const double b = m_foldMap->m_binSize;
        if (action == HK::Picker_DXDY_IncreaseDX) {
            loadGather(m_binDX + b, m_binDY);
            return;
        }
        if (action == HK::Picker_DXDY_DecreaseDX) {
            loadGather(m_binDX - b, m_binDY);
            return;
        }
        if (action == HK::Picker_DXDY_IncreaseDY) {
            loadGather(m_binDX, m_binDY + b);
            return;
        }
        if (action == HK::Picker_DXDY_DecreaseDY) {
            loadGather(m_binDX, m_binDY - b);
            return;
        }
    }
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // While the guide line is in use the arrows move it and pick nothing. Left and Right shift it
    // sideways by half the radius, so a radius of 400 moves it 200 a press; Up and Down slide it
    // along itself by 0.2 or -0.2. The input gather is then rebuilt for the new position.
    if (m_useGuideLine->isChecked() && arrow) {
        const double radius = Tools_Qt::getDoubleLimits(m_radiusEdit, 200, 200, 10000);
        if (key == Qt::Key_Left)
            m_guideLine->movePerp(radius / 2);
        else if (key == Qt::Key_Right)
            m_guideLine->movePerp(-radius / 2);
        else
            m_guideLine->moveParallel(key == Qt::Key_Up ? 0.2 : -0.2);
        handleNewInputGatherOrModelChanged();
        return;
    }
    if (m_hotKeys->pick_key(m_processedGather, m_keyUIH)) {
        picksModified(true);
        repaintGather();
    }
}

void DelatXDeltaYPickerWidget::handleMouseClick(UIH*)
{
    if (!m_processedGather)
        return;
    if (m_hotKeys->pick_mouse(m_processedGather, m_clickUIH)) {
        picksModified(true);
        repaintGather();
    }
}

void DelatXDeltaYPickerWidget::handleMouseMove(UIH*)
{
    if (m_processedGather)
        m_processedGather->flag_put("PickModified", false);
}

// Ignored while the line is still being drawn. Once it is finished, the restart comes last because
// pick_poly reads the line, and it runs even if no pick changed, so the next line starts afresh.
void DelatXDeltaYPickerWidget::handlePolyLine(UIH*)
{
    if (m_polyUIH->m_Active || !m_processedGather)
        return;
    if (m_hotKeys->pick_poly(m_processedGather, m_polyUIH))
        picksModified(true);
    repaintGather();
    m_polyUIH->restart();
}

// The text tells the user which bin the picks belong to, for example "the bin DX=150.0 DY=-50.0".
void DelatXDeltaYPickerWidget::picksModified(bool broadcast)
{
    // Saved without a wait on this thread: kept while another run holds a table.
    if (m_processedGather && m_merge)
        m_waitingPicks->save(m_processedGather, QString::asprintf("the bin DX=%0.1f DY=%0.1f", m_binDX, m_binDY),
                             broadcast);
}

// Picks changed elsewhere are copied into every stage, so the stages agree on "Pick_User". The
// stream is not run again; a repaint is enough.
void DelatXDeltaYPickerWidget::handle_picks_modified(std::shared_ptr<PickModData> pmd)
{
    if (!pmd || !m_processedGather)
        return;
    for (const auto& g : {m_processedGather, m_rawGather, m_inputGather, m_filteredGather})
        if (g)
            pmd->update_gather(g, "Pick_User");
    repaintGather();
}

void DelatXDeltaYPickerWidget::computePickQC()
{
    const int width = Tools_Qt::getIntLimits(m_pickQCWindow, 20, 5, 100);
    if (m_processedGather)
        Tools_Gather::computePickQC(m_processedGather, width);
}

// The kill flags are set in the gathers already held, and the stream then runs again on them.
// Kills of whole shots or stations reload the bin instead.
void DelatXDeltaYPickerWidget::handle_traces_killed(std::vector<std::pair<int64_t, int64_t>> list, bool killed)
{
    std::cout << "DelatXDeltaYPickerWidget::handle_traces_killed" << std::endl;
    for (const auto& g : chain())
        if (g)
            Tools_Gather::set_traces_killed(g, list, killed);
    processGather();
}

void DelatXDeltaYPickerWidget::handle_app_polarity_flipped()
{
    loadGather(m_binDX, m_binDY);
}

// The id is not looked up in the gather: the bin is loaded again even if it holds no trace of that
// station. The shot and kill handlers below do the same.
void DelatXDeltaYPickerWidget::handle_station_polarity_flipped(int64_t)
{
    loadGather(m_binDX, m_binDY);
}

void DelatXDeltaYPickerWidget::handle_shot_polarity_flipped(int64_t)
{
    loadGather(m_binDX, m_binDY);
}

void DelatXDeltaYPickerWidget::handle_shots_killed(std::vector<int64_t>, bool)
{
    loadGather(m_binDX, m_binDY);
}

void DelatXDeltaYPickerWidget::handle_stations_killed(std::vector<int64_t>, bool)
{
    loadGather(m_binDX, m_binDY);
}

void DelatXDeltaYPickerWidget::handle_shot_moved(int64_t)
{
    update_all_gathers();
}

void DelatXDeltaYPickerWidget::handle_station_moved(int64_t)
{
    update_all_gathers();
}

void DelatXDeltaYPickerWidget::handle_database_modified()
{
    update_all_gathers();
}

// Refreshes the geometry of the gathers in memory from the shot and station tables, instead of
// calling loadGather. Both tables are applied to every stage before the plot is loaded, so it
// shows the new positions.
void DelatXDeltaYPickerWidget::update_all_gathers()
{
    if (!m_merge)
        return;
    for (const auto& g : chain()) {
        if (!g)
            continue;
        m_merge->geometry_Shot()->updateGather(g, true, false, false);
        m_merge->geometry_Station()->updateGather(g, true, false, false);
    }
    loadPlot();
}

// The arguments are only logged. Without a merge the marked trace stays as it was, and the gather
// is still repainted.
void DelatXDeltaYPickerWidget::ipc_selectTrace(const std::string&, int64_t shot_id, int64_t station_id)
{
    std::cout << "DelatXDeltaYPickerWidget::ipc_selectTrace " << " shot_id " << shot_id << " station_id " << station_id
              << std::endl;
    if (m_merge) {
        m_wiggles->m_navShotID = m_merge->m_selectedShotID;
        m_wiggles->m_navStationID = m_merge->m_selectedStationID;
    }
    repaintGather();
}

void DelatXDeltaYPickerWidget::pick_kill()
{
    StaticProjectFunctions::picks_kill(m_merge, this);
}

// No job runs a stream over offset bins: "ExecuteFlow" does nothing and the shot flow would
// process shot gathers instead. Saying so beats a job that finishes having picked nothing.
void DelatXDeltaYPickerWidget::launchBatch()
{
    if (!m_merge)
        return;
    QMessageBox::information(this, "Batch picking", BatchNotAvailable, QMessageBox::Ok);
}

} // namespace Velmora
