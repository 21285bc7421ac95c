/*
 * Builds two matching columns of controls, one for shots and one for stations, and measures how
 * long a gather's picks take to be merged back. A save stamps a test value on the gather, times
 * the write-back, then shows the milliseconds and the file system's statistics in the same column.
 * Those statistics live in a singleton shared with the rest of the process, so they are cleared
 * before the run and read straight after it.
 */
#include "Project/MergeSpeedTestWidget.h"

#include "Gather/Gather.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SimpleTableView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <mutex>

namespace Velmora {

namespace {

void clearStatistics()
{
    // The lock covers the clearing because the statistics belong to the shared singleton; counts
    // gathered by other code in this process are dropped too.
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    std::lock_guard<std::recursive_mutex> lock(fs.m_mutex);
    fs.m_statistics.clear();
}

} // namespace

MergeSpeedTestWidget::MergeSpeedTestWidget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    addWidget(buildColumn(m_shot, true));
    addWidget(buildColumn(m_station, false));
}

MergeSpeedTestWidget::~MergeSpeedTestWidget() = default;

// Besides returning the box, this fills the widget pointers of the column. reload() and save() use
// those pointers without a null check, so both columns must be built first, as the constructor
// does.
BoxLayoutWidget* MergeSpeedTestWidget::buildColumn(Column& column, bool shot)
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    box->setMinimumWidth(350);
    box->setMaximumWidth(850);
    box->addColorLabel(QString("<font color=red>") + (shot ? "Shot read/write times" : "Station read/write times") +
                           "</font>",
                       0, Qt::AlignCenter);
    GridLayoutWidget* grid = box->addGridLayoutWidget(0, 3, 3);
    column.id = grid->addLabelLineEdit(shot ? "Merge Shot ID" : "Merge Station ID", "1000", 0, nullptr, nullptr);
    column.loadSeismic = grid->addCheckBox("Load seismic data", 1, 1, nullptr, nullptr);
    column.loadSeismic->setChecked(true);
    if (shot)
        grid->addPushButton("Load shot, save picks", 2, 1, this, SLOT(shot_load()));
    else
        grid->addPushButton("Load station, save pick", 2, 1, this, SLOT(station_load()));
    column.traceCount = grid->addLabelColorLabel("Trace count", "", 3);
    column.readTime = grid->addLabelColorLabel("Read time, ms", "", 4);
    column.saveTime = grid->addLabelColorLabel("Save time, ms", "", 5);
    box->addSpacing(30);
    box->addLabel("QFS statistics for load", 0, Qt::AlignLeft);
    column.loadStatistics = new SimpleTableView;
    box->addWidget(column.loadStatistics, 10);
    box->addSpacing(30);
    box->addLabel("QFS statistics for pick save", 0, Qt::AlignLeft);
    column.saveStatistics = new SimpleTableView;
    box->addWidget(column.saveStatistics, 10);
    return box;
}

void MergeSpeedTestWidget::reload()
{
    m_shot.gather.reset();
    for (Column* column : {&m_shot, &m_station})
        for (ColorLabel* label : {column->traceCount, column->readTime, column->saveTime})
            label->setText("");
}

// Loading the gather under test has no defined form: the load buttons do nothing.
void MergeSpeedTestWidget::reload_qfs() {}
void MergeSpeedTestWidget::shot_load() {}
void MergeSpeedTestWidget::station_load() {}

void MergeSpeedTestWidget::shot_save()
{
    save(m_shot, true, true);
}

void MergeSpeedTestWidget::station_save()
{
    save(m_station, false, false);
}

void MergeSpeedTestWidget::save(Column& column, bool clearBeforeWriteBack, bool notify)
{
    // Blanked before the check below, so a save that returns early leaves an empty field, not the
    // time of an earlier run.
    column.saveTime->setText("");
    if (!column.gather || !m_merge)
        return;
    clearStatistics();
    column.gather->setHeaderDouble(WG::Trace, WG::Pick_Back3, -99999);
    column.gather->flag_put(WG::PickModified, true);
    ElapsedTimer timer;
    // With the flag set, as for shots, whatever the two header calls above added to the statistics
    // is dropped, and the table covers the write-back alone.
    if (clearBeforeWriteBack)
        clearStatistics();
    m_merge->gather_merge_picks(column.gather, WG::Pick_Back3, notify);
    // The timer is read before the statistics table is filled, so that drawing the table does not
    // count as save time.
    column.saveTime->setText("<font color=blue>" + QString::number(timer.time_milli()) + "</font>");
    load_list(column.saveStatistics);
}

void MergeSpeedTestWidget::load_list(SimpleTableView* view)
{
    // The lock is held until the view has been given the table, so code that takes the same mutex
    // cannot change the counts halfway.
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    std::lock_guard<std::recursive_mutex> lock(fs.m_mutex);
    view->setTable(fs.map_table(), true, true);
}

} // namespace Velmora
