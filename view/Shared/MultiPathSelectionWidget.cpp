/*
 * Keeps an ordered list of folders in m_list and shows one table row for each, built anew whenever
 * the list changes. A rebuild runs newTable, then addRow for each folder, then showTable; the
 * speed test follows the same path with three more columns. Disk figures come through two
 * replaceable probes shared by all widgets of this class. Button edits emit changed, while
 * list_insert does not.
 */
#include "Shared/MultiPathSelectionWidget.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>

#include <set>

namespace Velmora {

namespace {

// The static is created empty on first use, and an empty std::function tests as false, so
// diskUsage falls through to the file layer until setProbes is called. speedProbe works the same
// way.
MultiPathSelectionWidget::DiskUsageProbe& usageProbe()
{
    static MultiPathSelectionWidget::DiskUsageProbe probe;
    return probe;
}

MultiPathSelectionWidget::SpeedTestProbe& speedProbe()
{
    static MultiPathSelectionWidget::SpeedTestProbe probe;
    return probe;
}

bool diskUsage(const std::string& folder, int64_t& total, int64_t& free)
{
    if (usageProbe())
        return usageProbe()(folder, total, free);
    return QuandorFileSystem::singleton().diskUsage(folder, total, free);
}

void speedTest(const std::string& folder, int64_t gigabytes, int64_t& creation, int64_t& read, int64_t& write)
{
    if (speedProbe())
        speedProbe()(folder, gigabytes, creation, read, write);
    else
        QuandorFileSystem::singleton().speed_test(folder, gigabytes, creation, read, write);
}

// Decimal and 64 bits wide: a 5 GB test asks for 5 * 1000000000 plus one more, 6000000000 free
// bytes, which a 32-bit int could not hold. The table shows sizes in units of 1073741824 bytes
// instead, so the two scales differ.
constexpr int64_t kGigabyte = 1000000000LL;

// Integer division drops the fraction: 5000000000 bytes is shown as 4.
std::string gibibytes(int64_t bytes)
{
    return Tools_Strings::toStrI64(bytes / 1073741824LL);
}

// A byte string up to its first zero byte, kept as bytes: a device is a path like any other.
std::string bytesToZero(const QByteArray& bytes)
{
    // indexOf gives -1 when there is no zero byte, and then the whole array is taken. The bytes
    // "ab", zero, "c" give "ab".
    const int zero = bytes.indexOf('\0');
    return std::string(bytes.constData(), static_cast<size_t>(zero >= 0 ? zero : bytes.size()));
}

} // namespace

// Both probes are replaced on each call, so passing one function and one empty one puts the other
// back to the file layer.
void MultiPathSelectionWidget::setProbes(DiskUsageProbe usage, SpeedTestProbe speed)
{
    usageProbe() = std::move(usage);
    speedProbe() = std::move(speed);
}

MultiPathSelectionWidget::MultiPathSelectionWidget(const QString& title, bool buttons, bool checkButton)
    : GroupBoxLayoutWidget(title, new QVBoxLayout(), 3, 3)
{
    if (buttons) {
        BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
        m_add = row->addPushButton("Add path", 0, this, SLOT(addPath()));
        m_removeAll = row->addPushButton("Remove all", 0, this, SLOT(removeAllPaths()));
        m_removeSelected = row->addPushButton("Remove selected", 0, this, SLOT(removeSelectedPaths()));
        row->addPushButton("Reload", 0, this, SLOT(reloadTable()));
        row->addPushButton("I/O test (slow!)", 0, this, SLOT(reload_table_speed_test()));
        row->addStretch(10);
        if (checkButton)
            row->addPushButton("Check file system", 0, this, SLOT(checkfs()));
    }
    // The view must exist before reloadTable(), which ends by handing it the table.
    m_view = new SimpleTableWidget();
    addWidget(m_view, 10);
    reloadTable();
}

std::vector<std::string> MultiPathSelectionWidget::list_all()
{
    return m_list;
}

// Maps view rows straight to positions in m_list, which relies on the rows being in list order, as
// the rebuilds add them. Rows outside the list are skipped.
std::vector<std::string> MultiPathSelectionWidget::list_selected()
{
    std::vector<std::string> selected;
    if (!m_view->selectionModel())
        return selected;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        if (index.row() >= 0 && static_cast<size_t>(index.row()) < m_list.size())
            selected.push_back(m_list[static_cast<size_t>(index.row())]);
    return selected;
}

void MultiPathSelectionWidget::list_insert(std::vector<std::string> list)
{
    m_list = std::move(list);
    reloadTable();
}

void MultiPathSelectionWidget::addPath()
{
    const QString folder = Tools_Path::instance()->getPath("Binary path");
    if (folder.length() <= 2)
        return;
    m_list.push_back(Utf8::toStd(folder));
    reloadTable();
    emit changed();
}

void MultiPathSelectionWidget::removeAllPaths()
{
    m_list.clear();
    reloadTable();
    emit changed();
}

void MultiPathSelectionWidget::removeSelectedPaths()
{
    const std::vector<std::string> selected = list_selected();
    if (selected.empty())
        return;
    // Removal goes by name, not by position: selecting one A in the list A, B, A leaves only B.
    std::set<std::string> gone;
    for (const std::string& folder : selected) {
        Errors::printLine("MultiPathSelectionWidget::removeSelectedPaths() del " + folder);
        gone.insert(folder);
    }
    std::vector<std::string> kept;
    for (const std::string& folder : m_list)
        if (!gone.count(folder)) {
            Errors::printLine("MultiPathSelectionWidget::removeSelectedPaths() keep " + folder);
            kept.push_back(folder);
        }
    m_list = kept;
    reloadTable();
    emit changed();
}

void MultiPathSelectionWidget::checkfs()
{
    emit check_file_system();
}

// Looks up the column numbers that addRow and the speed test write through, so it must run before
// either. The three timing columns stay at -1 without timings and must not be written then, since
// -1 cast to size_t would be a huge index.
void MultiPathSelectionWidget::newTable(bool timings)
{
    m_table = Table::instance("Disk", 0);
    m_colPath = static_cast<int>(m_table->column_index("Path", DataType::Text));
    m_colTotal = static_cast<int>(m_table->column_index("Total size (GB)", DataType::Text));
    m_colFree = static_cast<int>(m_table->column_index("Free space (GB)", DataType::Text));
    m_colDevice = static_cast<int>(m_table->column_index("FileSystem Device", DataType::Text));
    m_colType = static_cast<int>(m_table->column_index("FileSystem Type", DataType::Text));
    m_colName = static_cast<int>(m_table->column_index("FileSystem Name", DataType::Text));
    m_colCreation = m_colWrite = m_colRead = -1;
    if (timings) {
        m_colCreation = static_cast<int>(m_table->column_index("Creation time (ms)", DataType::Text));
        m_colWrite = static_cast<int>(m_table->column_index("Random write (us)", DataType::Text));
        m_colRead = static_cast<int>(m_table->column_index("Random read (us)", DataType::Text));
    }
    m_table->rows_clear();
}

bool MultiPathSelectionWidget::addRow(const std::string& folder, int64_t& free)
{
    const auto row = static_cast<size_t>(m_table->row_add());
    // Each cell starts as an empty string, so a row that stops early on a failure has blanks in
    // the columns it never reached.
    for (size_t c = 0; c < m_table->column_count(); ++c)
        m_table->putString(row, c, "");
    m_table->putString(row, static_cast<size_t>(m_colPath), folder);
    int64_t total = 0;
    // Reset first because the caller passes the same variable again for the next folder.
    free = 0;
    if (!diskUsage(folder, total, free)) {
        // The row stays in the table with its path and this mark, so table rows still match m_list
        // one for one.
        m_table->putString(row, static_cast<size_t>(m_colTotal), "Error?");
        return false;
    }
    // Describes the file system that holds the folder, not the folder itself. Device and type come
    // as raw bytes and go through bytesToZero, while the name is a QString.
    QStorageInfo storage{QDir(Utf8::toQt(folder))};
    m_table->putString(row, static_cast<size_t>(m_colDevice), bytesToZero(storage.device()));
    m_table->putString(row, static_cast<size_t>(m_colType), bytesToZero(storage.fileSystemType()));
    m_table->putString(row, static_cast<size_t>(m_colName), Utf8::toStd(storage.name()));
    m_table->putString(row, static_cast<size_t>(m_colTotal), gibibytes(total));
    m_table->putString(row, static_cast<size_t>(m_colFree), gibibytes(free));
    return true;
}

void MultiPathSelectionWidget::showTable()
{
    // A kept selection would name other folders once the rows were rebuilt.
    m_view->clearSelection();
    m_view->setTable(m_table, true, true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::MultiSelection);
}

// The result of addRow is ignored because a failed folder has already marked its own row.
void MultiPathSelectionWidget::reloadTable()
{
    newTable(false);
    int64_t free = 0;
    for (const std::string& folder : m_list)
        addRow(folder, free);
    showTable();
}

void MultiPathSelectionWidget::reload_table_speed_test()
{
    auto* form = new GridLayoutWidget(3, 3);
    QLineEdit* sizeEdit = form->addLabelLineEdit("File size (GB)", "5", 0, nullptr, nullptr);
    WidgetDialog dialog(this, "IO test", form, true);
    dialog.exec();
    if (!dialog.m_accepted) {
        // Cancelling still rebuilds the table, which removes the timing columns of an earlier
        // test.
        reloadTable();
        return;
    }
    const int size = Tools_Qt::getIntLimits(sizeEdit, 5, 1, 100);
    newTable(true);
    // The cursor is restored after the loop. Both continue statements below stay inside it, so
    // neither skips the restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (const std::string& folder : m_list) {
        const bool exists = fs.path_exists(folder);
        int64_t total = 0;
        int64_t free = 0;
        // The test file must fit with room to spare: a data root is never filled by a test.
        const bool room = exists && diskUsage(folder, total, free) && free >= size * kGigabyte + kGigabyte;
        int64_t creation = 0;
        int64_t read = 0;
        int64_t write = 0;
        if (room)
            speedTest(folder, size, creation, read, write);
        // Measures the disk again after the test and overwrites free, so the row shows the space
        // as it is then. The decision in room was made on the earlier figure.
        const bool usage = addRow(folder, free);
        // A failed measurement already shows its error, and a folder that does not exist was not
        // tested, so the timing cells stay blank in both cases.
        if (!usage || !exists)
            continue;
        // addRow has just appended this folder's row, so it is the last one.
        const auto row = static_cast<size_t>(m_table->row_count() - 1);
        if (!room) {
            m_table->putString(row, static_cast<size_t>(m_colCreation), "Not enough space");
            continue;
        }
        m_table->putString(row, static_cast<size_t>(m_colCreation), Tools_Strings::toStrI64(creation));
        m_table->putString(row, static_cast<size_t>(m_colWrite), Tools_Strings::toStrI64(write));
        m_table->putString(row, static_cast<size_t>(m_colRead), Tools_Strings::toStrI64(read));
    }
    showTable();
    QApplication::restoreOverrideCursor();
}

} // namespace Velmora
