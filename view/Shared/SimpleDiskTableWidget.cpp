/*
 * Opens a table on disk, copies a chosen window of its rows into memory and shows them in a grid,
 * with timings. setDiskTablePath sets m_diskTable and goes straight on to loadTable, which fills
 * m_table from the edit fields; saveColumn later writes one column from that same m_table. The two
 * pointers carry the state between the steps: a null m_diskTable stops a load, and either one
 * being null stops a save.
 */
#include "Shared/SimpleDiskTableWidget.h"

#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/SimpleTableView.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>

namespace Velmora {

// SLOT() passes the slot's name as a string that Qt looks up at run time, so renaming loadTable or
// saveColumn still compiles but leaves the fields and buttons without effect.
SimpleDiskTableWidget::SimpleDiskTableWidget() : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    addWidget(splitter, 0);

    auto* first = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    splitter->addWidget(first);
    GridLayoutGroupBox* rows = first->addGridLayoutGroupBox("Row selection", 0, 3, 3);
    m_rowCount = rows->addLabelColorLabel("Row count", "", 0);
    m_firstRow = rows->addLabelLineEdit("First row", "0", 1, this, SLOT(loadTable()));
    m_visibleRows = rows->addLabelLineEdit("Visible row count", "25", 2, this, SLOT(loadTable()));
    m_rowSkip = rows->addLabelLineEdit("Row skip", "1", 3, this, SLOT(loadTable()));
    rows->addPushButton("Reload table", 4, 1, this, SLOT(loadTable()));
    m_readTime = rows->addLabelColorLabel("Read time (ms)", "", 5);
    first->addStretch(10);

    auto* second = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    splitter->addWidget(second);
    GridLayoutGroupBox* write = second->addGridLayoutGroupBox("Test column write speed", 0, 3, 3);
    write->addPushButton("Save column", 0, 1, this, SLOT(saveColumn()));
    m_writeTime = write->addLabelColorLabel("Write time (ms)", "", 1);
    m_statistics = new SimpleTableView();
    second->addWidget(m_statistics, 10);

    splitter->addWidget(new BoxLayoutWidget(new QVBoxLayout(), 3, 3));

    m_rows = new SimpleTableWidget();
    addWidget(m_rows, 10);
    Tools_Qt::fontResize(this, -1, true);
}

SimpleDiskTableWidget::~SimpleDiskTableWidget() = default;

void SimpleDiskTableWidget::setDiskTablePath(const std::string& path)
{
    // This lets go of the grid's table without blanking its cells, so after a failed open the old
    // cells stay visible and the row count label carries the message.
    m_rows->clearTable();
    m_rowCount->setTextRed(" ");
    // Dropped before the new table is opened, so that saveColumn can never write rows of the
    // previous table into this one.
    m_table.reset();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(path)) {
        m_diskTable.reset();
        m_rowCount->setTextRed("Invalid disk table path");
        Errors::printLine("SimpleDiskTableWidget::setDiskTablePath ERROR NO PATH   " + path);
        return;
    }
    // A viewer only reads: a folder without "/info" would be started as a new table, so it is not
    // opened at all; the table is never temporary, so nothing it shows is ever removed.
    if (fs.file_exists(path + "/info"))
        m_diskTable = DiskTable::instance(path, false);
    else
        m_diskTable.reset();
    // A table that opened but is not valid is dropped too, so loadTable and saveColumn need to
    // test only for null.
    if (!m_diskTable || !m_diskTable->m_valid) {
        m_rowCount->setTextRed("Disk table invalid");
        m_diskTable.reset();
        Errors::printLine("SimpleDiskTableWidget::setDiskTablePath ERROR m_diskTable not valid   " + path);
        return;
    }
    m_rowCount->setTextBlue(QString::number(m_diskTable->m_totalRows));
    loadTable();
}

void SimpleDiskTableWidget::loadTable()
{
    // The last write time belonged to the rows that are now being replaced.
    m_writeTime->setText("<font color=black></font>");
    m_table.reset();
    if (!m_diskTable) {
        m_rows->clearTable();
        Errors::printLine("SimpleDiskTableWidget::loadTable m_diskTable is null ");
        return;
    }
    // The read time measures the disk, not the rows already buffered.
    m_diskTable->m_reloadBuffer = true;
    const long first = Tools_Qt::getInt64(m_firstRow, 0);
    // The limits keep a typed step of 0 or a negative count from reaching the read; at most 300000
    // rows are asked for at once.
    const int count = Tools_Qt::getIntLimits(m_visibleRows, 100, 1, 300000);
    const int step = Tools_Qt::getIntLimits(m_rowSkip, 1, 1, 100000);

    m_table = Table::instance(WG::Trace, 0);
    // Read only after the grid is filled, so the figure shown covers copying the cells as well as
    // the disk read.
    ElapsedTimer timer;
    m_diskTable->m_verbose = false;
    m_diskTable->table_sequential(m_table, first, count, step, {}, true, true);
    m_diskTable->m_verbose = false;
    m_rows->setTable(m_table, true, true);
    m_readTime->setText(QString("<font color=black>%1</font>")
                            .arg(Utf8::toQt(Tools_Strings::toStrI64(timer.time_milli()))));
}

void SimpleDiskTableWidget::saveColumn()
{
    if (!m_table || !m_diskTable) {
        m_writeTime->setTextRed("Load first");
        return;
    }
    // Picks a job wrote since the load would be overwritten: the user decides.
    const QString question =
        QString("Write column %1 of the loaded rows back into the disk table?").arg(Utf8::toQt(WG::Pick_Back3));
    // No is the default button, so pressing Enter by habit writes nothing.
    if (QMessageBox::question(this, "Save column", question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Started after the answer, so the time the user takes to decide is not counted.
    ElapsedTimer timer;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    {
        // Cleared so that the statistics shown afterwards leave out earlier file work. The lock
        // covers the clearing alone and is released before the save starts.
        std::lock_guard<std::recursive_mutex> lock(fs.m_mutex);
        fs.m_statistics.clear();
    }
    m_diskTable->table_save_column(m_table, WG::Pick_Back3);
    std::shared_ptr<Table> statistics;
    {
        // Fetched under the same lock, but kept in a variable outside the block so that the view
        // is filled without holding it.
        std::lock_guard<std::recursive_mutex> lock(fs.m_mutex);
        statistics = fs.map_table();
    }
    m_statistics->setTable(statistics, true, true);
    m_writeTime->setText(QString("<font color=green>%1</font>")
                             .arg(Utf8::toQt(Tools_Strings::toStrI64(timer.time_milli()))));
}

void SimpleDiskTableWidget::picks_kill() {}

void SimpleDiskTableWidget::picks_copy() {}

} // namespace Velmora
