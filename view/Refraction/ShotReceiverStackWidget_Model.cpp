// Kill flags and polarities kept in step with the merge, stack picks turned into the model's delay
// times, and the job request for new stack versions.

#include "Refraction/ShotReceiverStackWidget.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamSharedData.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GeometryWrites.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WidgetDialog.h"
#include "Stack/ShotStationStackManager.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

// ---- kills ------------------------------------------------------------------------------------

void ShotReceiverStackWidget::handle_shot_killed(int64_t id, bool killed)
{
    // The flags of the whole window are brought up to date first, then the one ID is set in the
    // gathers held here, so the repaint at the end shows the new state.
    update_all_kill_flags();
    if (m_loadedGather)
        Tools_Gather::set_shot_killed(m_loadedGather, id, killed);
    // Both gathers are set because they are separate objects; either can still be null when no
    // group has been loaded, and is then skipped.
    if (m_gather)
        Tools_Gather::set_shot_killed(m_gather, id, killed);
    m_gatherPlot->m_painter->update();
}

void ShotReceiverStackWidget::handle_station_killed(int64_t id, bool killed)
{
    update_all_kill_flags();
    if (m_loadedGather)
        Tools_Gather::set_station_killed(m_loadedGather, id, killed);
    if (m_gather)
        Tools_Gather::set_station_killed(m_gather, id, killed);
    m_gatherPlot->m_painter->update();
}

// The batch form of the single-shot handler: the gathers are flagged ID by ID, while the kill-flag
// refresh and the repaint run once for the whole list instead of once per shot.
void ShotReceiverStackWidget::handle_shots_killed(std::vector<int64_t> list, bool killed)
{
    std::cout << "ShotReceiverStackWidget::handle_shots_killed() " << list.size() << std::endl;
    for (int64_t id : list) {
        if (m_loadedGather)
            Tools_Gather::set_shot_killed(m_loadedGather, id, killed);
        if (m_gather)
            Tools_Gather::set_shot_killed(m_gather, id, killed);
    }
    update_all_kill_flags();
    m_gatherPlot->m_painter->update();
}

// Same path as the shot list, with the station setters. An empty list changes no gather flag but
// still refreshes the kill flags and repaints.
void ShotReceiverStackWidget::handle_stations_killed(std::vector<int64_t> list, bool killed)
{
    std::cout << "ShotReceiverStackWidget::handle_stations_killed() " << list.size() << std::endl;
    for (int64_t id : list) {
        if (m_loadedGather)
            Tools_Gather::set_station_killed(m_loadedGather, id, killed);
        if (m_gather)
            Tools_Gather::set_station_killed(m_gather, id, killed);
    }
    update_all_kill_flags();
    m_gatherPlot->m_painter->update();
}

// Collects the killed shots or stations of the displayed gather and has the merge unkill them. The
// gathers' own flags are not touched here.
void ShotReceiverStackWidget::unkill_current_gather()
{
    if (!m_stack || !m_merge)
        return;
    // The merge, the models and the windows take the edit now; its columns go on a worker.
    Program_Merge::GeometryWrite later;
    // The plane on show decides what is unkilled: in the shot plane the gather's killed stations
    // are left alone, and the other way round.
    if (shotPlane()) {
        const auto list = Tools_Gather::shot_killed_list(m_gather);
        std::cout << "ShotReceiverStackWidget::unkill_current_gather() " << list.size() << std::endl;
        m_merge->geometry_kill_shots(list, false, &later);
    } else {
        const auto list = Tools_Gather::station_killed_list(m_gather);
        std::cout << "ShotReceiverStackWidget::unkill_current_gather() " << list.size() << std::endl;
        m_merge->geometry_kill_stations(list, false, &later);
    }
    // The merge has filled the pending write by now; it is moved on, so it must not be used again
    // after this call. The status line follows its progress.
    GeometryWrites::followOnLine(m_geometryLine, m_merge, std::move(later),
                                 shotPlane() ? "The gather's shots unkilled" : "The gather's stations unkilled");
}

void ShotReceiverStackWidget::unkill_all_shots()
{
    unkill_all(true);
}

void ShotReceiverStackWidget::unkill_all_stations()
{
    unkill_all(false);
}

// Shared body of the two unkill slots. It works on the merge's whole table of the plane, not on
// the gather, so it needs no open stack.
void ShotReceiverStackWidget::unkill_all(bool shots)
{
    if (!m_merge)
        return;
    // The merge tells its windows once the columns are written.
    Program_Merge::GeometryWrite later;
    m_merge->geometry_unkill(shots, &later);
    // The callback holds its own shared pointer to the merge rather than this widget, so the merge
    // stays alive until the write has finished and the signal can be emitted.
    GeometryWrites::followOnLine(m_geometryLine, m_merge, std::move(later),
                                 shots ? "Every shot unkilled" : "Every station unkilled",
                                 [merge = m_merge] { emit merge->signal_database_modified(); });
}

// ---- polarities -------------------------------------------------------------------------------

void ShotReceiverStackWidget::flipPolarity()
{
    // The selected trace index addresses the displayed gather, while the nearest shot or station
    // ID addresses the stack table and the loaded gather. An ID of zero or below means there is
    // nothing to flip.
    const int index = m_gather->m_selectedTrace;
    if (shotPlane() && m_gather->m_nearestShotID > 0) {
        const int64_t id = m_gather->m_nearestShotID;
        // The stack table does the flip and returns the resulting polarity. That one value goes to
        // both gathers and out with the signal, which keeps them all in agreement.
        const int p = m_stack->m_shotTable->polarity_flip_id(id);
        m_gather->polarity_set_shot_index(index, p);
        if (m_loadedGather)
            m_loadedGather->polarity_set_shot_id(id, p);
        emit shotPolarity(id, p);
    } else if (!shotPlane() && m_gather->m_nearestStationID > 0) {
        const int64_t id = m_gather->m_nearestStationID;
        const int p = m_stack->m_stationTable->polarity_flip_id(id);
        m_gather->polarity_set_station_index(index, p);
        if (m_loadedGather)
            m_loadedGather->polarity_set_station_id(id, p);
        emit stationPolarity(id, p);
    }
    // The flip lives in the stack's table in memory until savePicks() runs, so it is marked as
    // pending just like a changed pick.
    m_pickStatus->setTextRed("Picks/data have been modified");
    m_gatherPlot->m_painter->update();
    m_savePicks->setEnabled(true);
}

// Carries the polarities of one stack table into the merge table of the same plane, matching rows
// by ID. It changes the table in memory and adds to m_polarityCount; writing the column is left to
// the caller.
void ShotReceiverStackWidget::update_polarities(std::shared_ptr<Table> stackTable, std::shared_ptr<Table> mergeTable)
{
    if (!m_stack || !stackTable || !mergeTable)
        return;
    // The ID column is named after the table, so a stack table named Shot is matched through
    // ShotID.
    const std::string idName = stackTable->name() + "ID";
    int64_t repeated = 0;
    // Rows are found by ID alone, so with a repeated ID the target row would be ambiguous. The
    // whole plane is then left unchanged and the ID is logged.
    if (!RefractionMapWidget::idsUnique(mergeTable, &repeated)) {
        std::cout << "ShotReceiverStackWidget::update_polarities " << mergeTable->name() << " repeats ID " << repeated
                  << std::endl;
        return;
    }
    // Builds the ID lookup that getRow() uses below, so it has to come before the loop.
    mergeTable->prepMapID();
    const size_t mergePolarity = size_t(mergeTable->column_index("Polarity", DataType::Float64));
    const size_t polarity = size_t(stackTable->column_index("Polarity", DataType::Float64));
    const size_t polarityOld = size_t(stackTable->column_index("Polarity_Old", DataType::Float64));
    const size_t idColumn = size_t(stackTable->column_index(idName, DataType::Float64));
    for (uint64_t r = 0; r < stackTable->row_count(); ++r) {
        const int64_t row = mergeTable->getRow(stackTable->getInt64(r, idColumn));
        if (row < 0)
            continue;
        // The two stack columns combine by sign: -1 with an old -1 gives 1, while -1 with an old 1
        // gives -1.
        const int32_t product = stackTable->getInt32(r, polarity) * stackTable->getInt32(r, polarityOld);
        // The value stored is forced to -1 or 1. A product of 0, from a row where either column is
        // 0, is stored as -1.
        if (product != mergeTable->getInt32(size_t(row), mergePolarity))
            mergeTable->putInt32(size_t(row), mergePolarity, product <= 0 ? -1 : 1);
        // Counts rows found in the merge, whether or not their polarity changed. Zero therefore
        // means that no stack row matched.
        ++m_polarityCount;
    }
}

// Saves the stack, merges both planes in memory, then hands the changed columns to the models and
// the write queue. The signal goes out last, after the write has been queued.
void ShotReceiverStackWidget::updateModelPolarities()
{
    if (!m_stack || !m_merge)
        return;
    savePicks();
    // The counter is a member that both calls below add to, so it is reset before them.
    m_polarityCount = 0;
    update_polarities(m_stack->m_shotTable, m_merge->geometry_Shot());
    update_polarities(m_stack->m_stationTable, m_merge->geometry_Station());
    if (m_polarityCount == 0)
        return;
    ColumnSaveQueue::Saves saves;
    // A copy without files has nothing to write for that plane and is left out of the queue.
    for (const bool shot : {true, false})
        if (auto copy = m_merge->geometry_columnCopy(shot, "Polarity"); copy.files)
            saves.push_back(std::move(copy));
    // The models take the list before it is moved into the queue on the next step; swapping the
    // two would hand them a moved-from list.
    m_merge->geom_update_all_models(saves);
    GeometryWrites::followOnLine(m_geometryLine, m_merge, m_merge->geometry_queue(std::move(saves)),
                                 "The stacks' polarities taken into the merge");
    emit m_merge->signal_polarity_flipped();
}

// ---- model delay times ------------------------------------------------------------------------

void ShotReceiverStackWidget::updateModelDelayTimes_Plane(bool shot)
{
    if (!m_stack || !m_model)
        return;
    const int32_t branch = m_stack->m_branch;
    // The same column name is used in the model and the stack table: the delay time of the stack's
    // own branch.
    const std::string column = DT_Strings::singleton().name(0, branch);
    auto model = shot ? m_model->m_shotTable : m_model->m_stationTable;
    auto stack = shot ? m_stack->m_shotTable : m_stack->m_stationTable;
    if (!model || !stack || !model->column_exists(column))
        return;
    // The percentage becomes a factor, with 50 as the default and 5 to 100 as the limits, so a
    // pick is applied by between 0.05 and 1.
    const double fraction = Tools_Qt::getDoubleLimits(m_updatePercent, 50, 5, 100) * 0.01;
    const std::string pickColumn = Utf8::toStd(m_updatePickVersion->currentText());
    int64_t repeated = 0;
    if (!RefractionMapWidget::idsUnique(model, &repeated)) {
        std::cout << "ShotReceiverStackWidget::updateModelDelayTimes " << model->name() << " repeats ID " << repeated
                  << std::endl;
        return;
    }
    model->prepMapID();
    const size_t modelDT = size_t(model->column_index(column, DataType::Float64));
    const size_t stackDT = size_t(stack->column_index(column, DataType::Float64));
    const size_t pickIndex = size_t(stack->column_index(pickColumn, DataType::Float64));
    const size_t idIndex = size_t(stack->column_index(shot ? "ShotID" : "StationID", DataType::Float64));
    for (uint64_t r = 0; r < stack->row_count(); ++r) {
        // The sum starts from the delay time kept in the stack table, not from the model's present
        // value, so repeating the update with the same stack does not add the picks twice.
        double value = stack->getDouble(r, stackDT);
        const double pick = stack->getDouble(r, pickIndex);
        // Values at or beyond 1999 either way count as no pick, and the stack's delay time then
        // goes to the model as it is. With 50 percent, a delay of 40 and a pick of 12 give 40 + 12
        // * 0.5 = 46.
        if (pick > -1999 && pick < 1999)
            value += pick * fraction;
        const int64_t row = model->getRow(stack->getInt64(r, idIndex));
        // Rows unknown to the model, and results outside the open range 1 to 3000, leave the
        // model's delay time as it was.
        if (row >= 0 && value > 1 && value < 3000)
            model->putDouble(size_t(row), modelDT, value);
    }
}

void ShotReceiverStackWidget::updateModelDelayTimes_Shot()
{
    updateModelDelayTimes_Plane(true);
}

void ShotReceiverStackWidget::updateModelDelayTimes_Station()
{
    updateModelDelayTimes_Plane(false);
}

// Both planes are changed and their column saved inside one ModelEditSave call. On failure the
// model is to be read again, and neither modelUpdated nor the message follows.
void ShotReceiverStackWidget::updateModelDelayTimes()
{
    if (!m_stack || !m_model)
        return;
    savePicks();
    const int32_t branch = m_stack->m_branch;
    // The delay times of both tables are one save over the save the model holds.
    if (!ModelEditSave::save(this, *m_model, [&] {
            updateModelDelayTimes_Shot();
            updateModelDelayTimes_Station();
            m_model->geom_columnSave(DT_Strings::singleton().name(0, branch));
        })) {
        emit readAgain();
        return;
    }
    emit modelUpdated();
    QMessageBox::information(nullptr, "Model updated",
                             QString("Model delay times updated for branch ") + QString::number(branch));
}

// ---- new stacks -------------------------------------------------------------------------------

void ShotReceiverStackWidget::generateNewStacks()
{
    if (!m_model || !m_merge)
        return;
    // Branches count from 1, so a model without a branch object gives 0 and is refused here.
    const int32_t valid = m_model->m_branch ? m_model->m_branch->maxValidBranch() : 0;
    if (valid < 1) {
        QMessageBox::warning(nullptr, "Cannot stack", "Branch not valid");
        return;
    }
    const DT_Strings& names = DT_Strings::singleton();
    // Each valid branch needs both of its columns in both tables; a single gap stops the request
    // before the dialog opens.
    for (int32_t b = 1; b <= valid; ++b) {
        const bool present = m_model->m_shotTable && m_model->m_stationTable
                             && m_model->m_shotTable->column_exists(names.name(1, b))
                             && m_model->m_shotTable->column_exists(names.name(0, b))
                             && m_model->m_stationTable->column_exists(names.name(1, b))
                             && m_model->m_stationTable->column_exists(names.name(0, b));
        if (!present) {
            QMessageBox::warning(nullptr, "Cannot stack", "Velocity and/or delay times not set");
            return;
        }
    }

    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Stack version name", "", 0, nullptr, nullptr);
    QLineEdit* minTime = grid->addLabelLineEdit("Minimum time", "-300", 1, nullptr, nullptr);
    QLineEdit* maxTime = grid->addLabelLineEdit("Maximum time", "300", 2, nullptr, nullptr);
    QLineEdit* digi = grid->addLabelLineEdit("Sample interval", "4", 3, nullptr, nullptr);
    // The sample interval is shown but locked, so the job receives the 4 set above.
    digi->setEnabled(false);
    QLineEdit* threads = grid->addLabelLineEdit("Thread count", "4", 4, nullptr, nullptr);
    content->addSpacing(20);
    content->addColorLabel("", 0, Qt::AlignCenter)->setTextRed("NOTE - the program will add the DT solution!");
    auto* editor = new StreamEditorWidget();
    editor->m_sharedData->m_merge = m_merge;
    content->addWidget(editor, 10);
    // The processing stream is tied to a path in the model's folder; the default item is added
    // only when the sequence is empty after this.
    editor->setFileName(m_model->m_path + "/ShotStationStackCreation.stream");
    if (editor->m_sequence->m_items.empty())
        // The editor registry knows the RMS item by its editor class.
        editor->add("StreamItem_UI_RMS", false);

    WidgetDialog dialog(nullptr, "New shot/station statics", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A used name would make the job write into the existing folders; a name that is no single
    // folder name would make it write elsewhere. An empty name stays allowed.
    const std::string typed = Utf8::toStd(name->text());
    std::string refusal;
    if (!typed.empty() && !QuandorFileSystem::name_valid(typed + "_branch_1"))
        refusal = "Stack version name not allowed: " + typed;
    // One folder per branch is checked: with 3 valid branches the name "test" is refused if
    // test_branch_1, test_branch_2 or test_branch_3 exists. The loop ends at the first hit, and an
    // empty name is checked too, as "_branch_1" and so on.
    for (int32_t b = 1; refusal.empty() && b <= valid; ++b)
        if (QuandorFileSystem::singleton().path_exists(stackFolder() + "/" + typed + "_branch_" + std::to_string(b)))
            refusal = "Stack version " + typed + " already exists";
    if (!refusal.empty()) {
        // The typed name is part of the message, and a message box may render text as HTML, so it
        // is escaped to appear exactly as entered.
        QMessageBox::warning(nullptr, "Cannot stack", Utf8::toQt(refusal).toHtmlEscaped());
        return;
    }

    // The job gets its input through this store: the dialog's fields as plain text, the stream as
    // a buffer, and the names and path that identify the model and merge.
    auto store = DataStore::instance();
    store->value_put("leName", Utf8::toStd(name->text()));
    store->value_put("leMinTime", Utf8::toStd(minTime->text()));
    store->value_put("leMaxTime", Utf8::toStd(maxTime->text()));
    store->value_put("leDigi", Utf8::toStd(digi->text()));
    store->value_put("leThreads", Utf8::toStd(threads->text()));
    // Edits still held in the editor's widgets go into the sequence first, since the sequence is
    // what gets serialized.
    editor->applyEdits();
    auto stream = Buffer::instance(100);
    editor->m_sequence->serialize_STL(stream);
    store->buffer_put("Stream", stream);
    store->value_put("ModelName_DelayTime", m_model->m_name);
    store->value_put("Merge_Name", m_merge->name());
    store->value_put("QuandorPath", m_merge->projectPath());
    store->value_put("ClassName", "CreateShotStationStack");
    Tools_Qt::execute_SingleCPU(store);
}

} // namespace Velmora
