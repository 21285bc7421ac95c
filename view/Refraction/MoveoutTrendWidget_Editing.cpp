// Editing the moveout trend: points and locations by mouse and the "D" key, deleting all, the
// pick-kill request, the Brenlow CSV exchange, the option store and the test inversion.

#include "Refraction/MoveoutTrendWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Job/TraceTableModJob.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/PickerOptionsFile.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/OffsetRangeWidget_Grid.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/PolygonActionWidget_Grid.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/StaticProjectFunctions.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace Velmora {

// Common end of both click handlers. The caller must have checked that merge, trend and current
// location exist, and must pass true time, with any display shift already taken out.
void MoveoutTrendWidget::putPoint(double distance, double time)
{
    auto location = m_merge->m_moveoutTrend->m_current;
    // Removal comes before adding, or the new point would fall to its own spacing. With a spacing
    // of 500, clicking near an existing point replaces it instead of leaving two close together.
    location->remove(distance, Tools_Qt::getDoubleLimits(m_pointSpacing, 500, 10, 20000));
    location->add(distance, time);
    m_merge->moveoutTrend_Save();
    // Shifts and redraws with the changed curve, starting from the processed gather, so the stream
    // does not run again.
    applyMoveout();
}

// Adds a point at the clicked distance. The plot shows reduced times while the trend stores true
// ones, so the shift in force is added back first.
void MoveoutTrendWidget::handleLeftClick(UIH*)
{
    if (!m_shownGather || !m_merge || !m_merge->m_moveoutTrend || !m_merge->m_moveoutTrend->m_current)
        return;
    auto location = m_merge->m_moveoutTrend->m_current;
    const double d = m_mainClickUIH->m_WorldX;
    double t = m_mainClickUIH->m_WorldY;
    // Back to true time from the shown, reduced time.
    if (!location->m_offsets.empty() && m_trendMoveout->isChecked())
        t += location->getTime(d, 0);
    // Distance over velocity gives seconds, times 1000 milliseconds. At distance 4000 and velocity
    // 8000 the shift is 500 ms, so a click at 120 stores 620.
    if (m_lmoMoveout->isChecked())
        t += d * 1000 / m_lmoVelocity->value();
    putPoint(d, t);
}

// Same as handleLeftClick, but x in the group plot is no distance: the distance is read from the
// header of the trace drawn nearest to the click.
void MoveoutTrendWidget::handleLeftClick_Group(UIH*)
{
    if (!m_groupGather || m_groupGather->traceCount() < 1 || !m_merge || !m_merge->m_moveoutTrend
        || !m_merge->m_moveoutTrend->m_current)
        return;
    auto location = m_merge->m_moveoutTrend->m_current;
    const Viewport2D& v = *m_groupPlot->m_viewport;
    int nearest = -1;
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < m_groupGather->traceCount(); ++i) {
        // Scale and offset turn the trace's world position into pixels, so the gap is measured as
        // seen on screen. With scale 8 and offset 40, a trace at 12 lies at pixel 136, 3 away from
        // a click at 139.
        const double px = m_groupGather->getTrace(i, false)->m_worldX * v.m_ScaleX + v.m_OffsetX;
        const double gap = std::abs(px - m_groupClickUIH->m_PixelX);
        // The strict comparison keeps the first of two equally near traces.
        if (gap < best) {
            best = gap;
            nearest = i;
        }
    }
    const int slot = m_groupGather->m_dictionary->index_if_exists("Trace", "Distance");
    if (nearest < 0 || slot < 0)
        return;
    const double d = m_groupGather->getTrace(nearest, false)->getHeader_Double(slot);
    // Distances below 1 give no point.
    if (d < 1)
        return;
    double t = m_groupClickUIH->m_WorldY;
    // The group is always shown shifted by the trend, so no button is tested here.
    if (!location->m_offsets.empty())
        t += location->getTime(d, 0);
    putPoint(d, t);
}

// "D" over the main plot removes the point nearest to the cursor by distance; the time under the
// cursor plays no part.
void MoveoutTrendWidget::handleKeyClick(UIH*)
{
    if (m_mainKeyUIH->m_Key != Qt::Key_D || !m_shownGather || !m_merge || !m_merge->m_moveoutTrend
        || !m_merge->m_moveoutTrend->m_current)
        return;
    m_merge->m_moveoutTrend->m_current->remove_nearest(m_mainKeyUIH->m_WorldX);
    m_merge->moveoutTrend_Save();
    applyMoveout();
}

// "D" over the map removes by map position, so it does not depend on which location is current.
void MoveoutTrendWidget::handleMapKeyClick(UIH*)
{
    if (m_mapKeyUIH->m_Key != Qt::Key_D || !m_merge || !m_merge->m_moveoutTrend)
        return;
    m_inputGather = nullptr;
    m_merge->m_moveoutTrend->remove(m_mapKeyUIH->m_WorldX, m_mapKeyUIH->m_WorldY);
    m_merge->moveoutTrend_Save();
    // The removed location may have been the last one with points.
    updateKillButton();
    m_map->m_plot->m_painter->update();
    handle_input_gather();
}

// Empties the trend and saves it that way at once, without a question to the user.
void MoveoutTrendWidget::deleteAll()
{
    m_inputGather = nullptr;
    m_processedGather = nullptr;
    m_shownGather = nullptr;
    if (m_merge && m_merge->m_moveoutTrend) {
        m_merge->m_moveoutTrend->clear();
        m_merge->moveoutTrend_Save();
    }
    // With the shown gather null this takes the short way through reloadPlot: the plots are
    // cleared and the kill button is brought up to date.
    reloadPlot();
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
}

// ---- pick kill --------------------------------------------------------------------------------

bool MoveoutTrendWidget::hasTrendToTest() const
{
    // Having locations is not enough: a location just clicked on the map counts once it has
    // points.
    return m_merge && m_merge->m_moveoutTrend && m_merge->m_moveoutTrend->numValid() > 0;
}

// Read by both the band in reloadPlot and the job request in killPicks, so the two cannot differ
// for the same field text.
double MoveoutTrendWidget::pickRadius() const
{
    // The job's own range: the band shown is the radius the job tests with.
    return Tools_Qt::getDoubleLimits(m_pickRadius, TraceTableModJob::s_maxErrorDefault, TraceTableModJob::s_maxErrorMin,
                                     TraceTableModJob::s_maxErrorMax);
}

// Has to run after each change that can add or remove the last point; reloadPlot covers most of
// them, and handleMapKeyClick calls it directly.
void MoveoutTrendWidget::updateKillButton()
{
    if (!m_killButton)
        return;
    const bool ready = hasTrendToTest();
    m_killButton->setEnabled(ready);
    m_killButton->setToolTip(ready ? "Kill the picks farther than the valid pick radius from the moveout trend"
                                   : "Not available: the moveout trend has no location with points to test the "
                                     "picks against");
}

// Checks the trend, asks for pick version, offsets and polygon, then hands everything to a
// separate job. The picks are not changed here.
void MoveoutTrendWidget::killPicks()
{
    if (!m_merge || !m_merge->m_moveoutTrend || m_merge->m_moveoutTrend->m_locations.empty()) {
        QMessageBox::information(nullptr, " ", "Must define at least one location");
        return;
    }
    // The job refuses a trend without points: said here, before anything is asked.
    if (!hasTrendToTest()) {
        QMessageBox::information(nullptr, " ",
                                 "Kill bad picks: the moveout trend has no location with points to test the picks "
                                 "against");
        return;
    }
    auto* grid = new GridLayoutWidget(3, 3);
    std::vector<std::string> versions = m_merge->trace_pickVersions();
    ComboStringList* pick = grid->addLabelComboStringList("Kill this version", 0, versions, nullptr, nullptr);
    pick->tryToSelect("Pick_User");
    // The first row holds the version, so the offset rows start at 1 and the polygon rows follow
    // at the next free one.
    OffsetRangeWidget_Grid offsets(grid, 1);
    PolygonActionWidget_Grid polygons(grid, offsets.m_nextRow);
    // The polygon choice is open when the merge holds a temporary polygon.
    polygons.setEnable(m_merge->polygon_temp_get() != nullptr);
    WidgetDialog dialog(nullptr, "Kill bad picks", grid, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // This store is all the job receives: project and merge to find the picks, the limits from the
    // dialog, and the trend itself.
    auto store = DataStore::instance();
    store->value_put("Merge_Name", m_merge->name());
    store->value_put("QuandorPath", m_merge->projectPath());
    polygons.prepTree(store);
    store->buffer_Polygon_put("Polygon", m_merge->polygon_temp_get());
    offsets.prepTree(store);
    store->buffer_MoveoutTrendData_put("Trend", m_merge->m_moveoutTrend);
    auto child = store->tree_get("PickKillUsingTrend");
    child->value_put("Pick", Utf8::toStd(pick->currentText()));
    // The same limited value as the band on the plot, in milliseconds.
    child->value_putDouble("MaxError", pickRadius());
    store->value_put("ClassName", "TraceTableModJob");
    // The notice opens without waiting: the job's result, which the project window shows, comes
    // after it and closes it. A job that could not be started said so: no notice says that it runs.
    if (Tools_Qt::execute_SingleCPU(store))
        StaticProjectFunctions::batchNotice_open(m_merge->name(), StaticProjectFunctions::PickKillRunning, this);
}

// ---- CSV exchange -----------------------------------------------------------------------------

void MoveoutTrendWidget::brenlow_csv_export()
{
    if (!m_merge || !m_merge->m_moveoutTrend || m_merge->m_moveoutTrend->m_locations.empty())
        return;
    const QString name = Tools_Path::instance()->getSaveFileName(this, "CSV file name", "");
    // A cancelled dialog gives an empty name; names of one or two characters are ignored as well.
    if (name.size() > 2)
        m_merge->m_moveoutTrend->save_csv(Utf8::toStd(name));
}

void MoveoutTrendWidget::brenlow_csv_import()
{
    if (!m_merge || !m_merge->m_moveoutTrend)
        return;
    const QString name = Tools_Path::instance()->getOpenFileName(this, "CSV file name", "");
    if (name.size() <= 2)
        return;
    // Read apart first: a file without a location leaves the merge's trend as it is.
    MoveoutTrendData read;
    read.read_csv(Utf8::toStd(name));
    if (read.m_locations.empty()) {
        QMessageBox::information(nullptr, "CSV import",
                                 QString("No trend location found in %1; the trend is unchanged").arg(name.toHtmlEscaped()));
        return;
    }
    auto& trend = *m_merge->m_moveoutTrend;
    trend.m_locations = read.m_locations;
    // The old current location is no longer in the list, so it must not stay selected.
    trend.m_current = nullptr;
    // Takes the route of a map click, which saves the imported trend and loads the gather at its
    // first location. The list was checked above, so front() is valid.
    handleMapLeftClick(trend.m_locations.front()->m_x, trend.m_locations.front()->m_y);
}

// ---- option store -----------------------------------------------------------------------------

void MoveoutTrendWidget::options_import_from_storage()
{
    // Each widget reads its own branch. The branch names must match those in
    // options_save_to_storage, or a setting is written and not found again.
    m_options = PickerOptionsFile::read(m_optionsPath);
    m_pickDisplayWidget->readOptionsFromStore(m_options->tree_get("m_pickDisplayWidget"));
    if (m_displayWidget)
        m_displayWidget->readOptionsFromStore(m_options->tree_get("m_displayWidget"));
    m_groupWidget->readOptionsFromStore(m_options->tree_get("m_groupWidget"));
    if (!m_optionsPath.empty())
        QuandorFileSystem::singleton().dataStore_save(m_optionsPath, m_options);
}

void MoveoutTrendWidget::options_save_to_storage()
{
    // With no store yet there is nothing to write into, so this call loads one and saving starts
    // with the next.
    if (!m_options) {
        options_import_from_storage();
        return;
    }
    m_pickDisplayWidget->saveOptionsToStore(m_options->tree_get("m_pickDisplayWidget"));
    if (m_displayWidget)
        m_displayWidget->saveOptionsToStore(m_options->tree_get("m_displayWidget"));
    m_groupWidget->saveOptionsToStore(m_options->tree_get("m_groupWidget"));
    // Without a merge the options live in memory and no file is written.
    if (!m_optionsPath.empty())
        QuandorFileSystem::singleton().dataStore_save(m_optionsPath, m_options);
}

void MoveoutTrendWidget::test_inversion()
{
    if (!m_merge || !m_merge->m_moveoutTrend)
        return;
    auto location = m_merge->m_moveoutTrend->m_current;
    // The profile is computed from two points upward; with fewer the call does nothing.
    if (location && location->m_offsets.size() >= 2)
        location->profile_compute(75, 25, 14000);
}

} // namespace Velmora
