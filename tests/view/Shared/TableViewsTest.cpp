// The table views: the on-demand view, the copying widget and the disk-table viewer.

#include "Capture.h"
#include "FileContents.h"
#include "Shared/Base/DataTypeTools.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/ColorLabel.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/EventLoopTurn.h"
#include "Shared/SimpleDiskTableWidget.h"
#include "Shared/SimpleTableView.h"
#include "Shared/SimpleTableViewModel.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Columns Value (Double), ID (Int64) and Name (Text), ten rows.
std::shared_ptr<Table> smallTable()
{
    // The table starts without columns or rows; on such a table column_index adds the column and
    // returns its index.
    auto t = Table::instance("List", 0);
    const auto v = static_cast<size_t>(t->column_index("Value", DataType::Float64));
    const auto id = static_cast<size_t>(t->column_index("ID", DataType::Int64));
    const auto name = static_cast<size_t>(t->column_index("Name", DataType::Text));
    for (int r = 0; r < 10; ++r) {
        const auto row = static_cast<size_t>(t->row_add());
        // Row 0 carries the special cases: a value above a thousand and an empty name. Row 3 holds
        // 3.75 and "row3".
        t->putDouble(row, v, r == 0 ? 1234.5 : r * 1.25);
        // Nine billion is beyond the 32-bit limit of 2147483647, so any narrowing of the ID on its
        // way to a cell would show.
        t->putInt64(row, id, 9000000000LL + r);
        t->putString(row, name, r == 0 ? "" : "row" + std::to_string(r));
    }
    return t;
}

// A disk table of rows ShotID, StationID, Pick_User, Pick_Back3 and Counter (the row number).
void makeDiskTable(const std::string& folder, int64_t rows)
{
    auto d = DiskTable::instance(folder, false);
    // The columns are declared first, then closed, and only then are rows added. The table built
    // below repeats the same names and types.
    d->construct_addColumn("ShotID", DataType::Int32);
    d->construct_addColumn("StationID", DataType::Int32);
    d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    d->construct_addColumn("Pick_Back3", DataType::FloatIEEE);
    d->construct_addColumn("Counter", DataType::Int64);
    d->construct_finishedAddingColumns();
    auto t = Table::instance("Trace", static_cast<size_t>(rows));
    const auto s = static_cast<size_t>(t->column_index("ShotID", DataType::Int32));
    const auto r = static_cast<size_t>(t->column_index("StationID", DataType::Int32));
    const auto p = static_cast<size_t>(t->column_index("Pick_User", DataType::FloatIEEE));
    const auto b = static_cast<size_t>(t->column_index("Pick_Back3", DataType::FloatIEEE));
    const auto c = static_cast<size_t>(t->column_index("Counter", DataType::Int64));
    for (int64_t k = 0; k < rows; ++k) {
        const auto row = static_cast<size_t>(k);
        // Ten stations per shot: row 37 gets ShotID 103, StationID 7, Pick_User 18.5, and 37 in
        // both Pick_Back3 and Counter.
        t->putInt32(row, s, static_cast<int32_t>(100 + k / 10));
        t->putInt32(row, r, static_cast<int32_t>(k % 10));
        t->putFloat(row, p, static_cast<float>(k) * 0.5f);
        t->putFloat(row, b, static_cast<float>(k));
        t->putInt64(row, c, k);
    }
    d->construct_addTable(t);
    d->saveInfo();
    // Comes last, when all rows are in the table.
    d->lookup_generate();
}

QString cell(SimpleTableWidget& w, int row, int col)
{
    QTableWidgetItem* item = w.item(row, col);
    return item ? item->text() : QString("<none>");
}

int column(SimpleTableWidget& w, const QString& name)
{
    for (int c = 0; c < w.columnCount(); ++c)
        if (w.horizontalHeaderItem(c) && w.horizontalHeaderItem(c)->text() == name)
            return c;
    return -1;
}

} // namespace

TEST(SimpleTableView, CellsAreReadOnDemandAndRowsScrollIntoView)
{
    auto table = smallTable();
    SimpleTableView view;
    view.setTable(table, true, true);
    QAbstractItemModel* model = view.model();
    ASSERT_NE(model, nullptr);
    // The view formats doubles with two decimals, so 1234.5 reads "1234.50".
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "1234.50");
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(), "9000000000");
    // The value stays a 64-bit number in the model and is not handed over as text.
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).type(), QVariant::LongLong);
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), "");
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::EditRole).isValid());
    // Row headers count from 1, while model rows count from 0.
    EXPECT_EQ(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "1");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    // Section 3 is one past the last column, as row 10 below is one past the last row.
    EXPECT_FALSE(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->data(model->index(10, 0), Qt::DisplayRole).isValid());
    // A model without a table must answer as an empty one.
    SimpleTableViewModel empty(nullptr);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_FALSE(empty.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

    view.scrollToRow(3);
    // Rows -1 and 10 lie outside the ten rows, so both calls are ignored and row 3 stays current.
    view.scrollToRow(-1);
    view.scrollToRow(10);
    EXPECT_EQ(view.currentRow(), 3);
    view.scrollToRow(5);
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    ASSERT_FALSE(selected.isEmpty());
    // No cell of row 3 may remain selected: moving to a row replaces the selection.
    for (const QModelIndex& index : selected)
        EXPECT_EQ(index.row(), 5);
    EXPECT_EQ(view.currentRow(), 5);

    // Changes the table behind the view's back. The model holds no copy, so the refresh only has
    // to announce the change for the new value to be drawn.
    table->putDouble(0, 0, 2.0);
    const QImage before = showAndGrab(&view, "table-view");
    // The pixel near the bottom right corner serves as the background colour against which the
    // upper half is judged.
    expectDrawn(before, QRect(0, 0, before.width(), before.height() / 2), before.pixelColor(before.width() - 2, before.height() - 2));
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    view.force_refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(view.model()->data(view.model()->index(0, 0), Qt::DisplayRole).toString(), "2.00");

    QSignalSpy clicked(&view, &SimpleTableView::entryClicked);
    const QRect r = view.visualRect(view.model()->index(1, 2));
    // Clicks go to the viewport, which is also what visualRect's coordinates refer to. The signal
    // carries row and then column.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 2);

    view.clearTable();
    EXPECT_EQ(view.model()->rowCount(), 0);
    // With the table cleared, refreshing and scrolling must simply return.
    view.force_refresh();
    view.scrollToRow(0);
}

TEST(SimpleTableWidget, CopiesTheTablesOwnTextAndKeepsHeadersUnlessAsked)
{
    auto table = smallTable();
    SimpleTableWidget widget;
    widget.setTable(table, true, true);
    ASSERT_EQ(widget.rowCount(), 10);
    ASSERT_EQ(widget.columnCount(), 3);
    // The widget shows the table's own getString text, not the two-decimal format of the on-demand
    // view.
    EXPECT_EQ(cell(widget, 0, 0), QString::fromStdString(table->getString(0, 0)));
    EXPECT_EQ(cell(widget, 0, 2), "");
    EXPECT_EQ(widget.horizontalHeaderItem(0)->text(), "Value");
    for (int r = 0; r < widget.rowCount(); ++r)
        for (int c = 0; c < widget.columnCount(); ++c)
            EXPECT_FALSE(widget.item(r, c)->flags() & Qt::ItemIsEditable);

    auto renamed = Table::instance("Other", 0);
    renamed->column_index("A", DataType::Text);
    renamed->column_index("B", DataType::Text);
    renamed->column_index("C", DataType::Text);
    renamed->putString(static_cast<size_t>(renamed->row_add()), 0, "x");
    // The second argument decides whether headers are rewritten. With false, the three old names
    // stay above the new cells; the later call with true brings "A".
    widget.setTable(renamed, false, false);
    EXPECT_EQ(widget.horizontalHeaderItem(0)->text(), "Value");
    EXPECT_EQ(widget.rowCount(), 1);
    widget.setTable(renamed, true, false);
    EXPECT_EQ(widget.horizontalHeaderItem(0)->text(), "A");

    // Brings back the ten-row table, as the click below needs row 2.
    widget.setTable(table, true, true);
    const QImage image = showAndGrab(&widget, "table-widget");
    expectDrawn(image, image.rect(), image.pixelColor(image.width() - 2, image.height() - 2));

    QSignalSpy clicked(&widget, &SimpleTableWidget::entryClicked);
    const QRect r = widget.visualItemRect(widget.item(2, 1));
    QTest::mouseClick(widget.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(widget.m_clickedRow, 2);

    // A null store is reported once. It detaches the table and resets the clicked row to -1, yet
    // the ten rows already shown stay in place.
    Captured cap = capture([&] { widget.setDataStore(nullptr); });
    EXPECT_EQ(cap.count("tree.get() == nullptr"), 1) << cap.out;
    EXPECT_EQ(cap.reports, 1);
    EXPECT_EQ(widget.m_clickedRow, -1);
    EXPECT_EQ(widget.m_table, nullptr);
    EXPECT_EQ(widget.rowCount(), 10);
    EXPECT_EQ(cell(widget, 1, 2), "row1");
    widget.setDataStore(DataStore::instance());
}

// A refreshed table that gained or lost a column (an import's new column) shows exactly its own
// cells and headers, as a fresh widget does.
TEST(SimpleTableWidget, ATableOfAnotherShapeReplacesEveryCell)
{
    auto wide = smallTable();
    const auto extra = static_cast<size_t>(wide->column_index("Static2", DataType::Float64));
    for (size_t r = 0; r < wide->row_count(); ++r)
        wide->putDouble(r, extra, 0.5 * static_cast<double>(r));
    auto narrow = Table::instance("Narrow", 0);
    const auto only = static_cast<size_t>(narrow->column_index("Only", DataType::Int64));
    for (int r = 0; r < 12; ++r)
        narrow->putInt64(static_cast<size_t>(narrow->row_add()), only, 100 + r);
    SimpleTableWidget widget;
    // The shapes run through 10 rows by 3 columns, 10 by 4, 12 by 1 and back to 10 by 4, so one
    // widget has to grow and shrink in both directions.
    for (const auto& table : {smallTable(), wide, narrow, wide}) {
        widget.setTable(table, true, false);
        // A new widget in each round has no leftovers and so serves as the reference for the
        // headers.
        SimpleTableWidget fresh;
        fresh.setTable(table, true, false);
        ASSERT_EQ(widget.rowCount(), static_cast<int>(table->row_count()));
        ASSERT_EQ(widget.columnCount(), static_cast<int>(table->column_count()));
        for (int c = 0; c < widget.columnCount(); ++c)
            EXPECT_EQ(widget.horizontalHeaderItem(c)->text(), fresh.horizontalHeaderItem(c)->text());
        for (int r = 0; r < widget.rowCount(); ++r)
            for (int c = 0; c < widget.columnCount(); ++c) {
                EXPECT_EQ(cell(widget, r, c), QString::fromStdString(table->getString(static_cast<size_t>(r),
                                                                                         static_cast<size_t>(c))));
                EXPECT_FALSE(widget.item(r, c)->flags() & Qt::ItemIsEditable);
            }
    }
}

TEST(SimpleDiskTableWidget, LoadsAClampedWindowAndNeverChangesWhatItShowsUnasked)
{
    TempDir dir;
    const std::string folder = dir.str() + "/TraceTable";
    makeDiskTable(folder, 200);
    // Taken once the table is complete; each later comparison is against these bytes.
    const auto before = folderFiles(folder);
    {
        SimpleDiskTableWidget viewer;
        // Saving before anything is loaded must end in a message, not in a write.
        viewer.saveColumn();
        EXPECT_NE(viewer.m_writeTime->text().indexOf("Load first"), -1);

        viewer.setDiskTablePath(folder);
        ASSERT_NE(viewer.m_diskTable, nullptr);
        EXPECT_NE(viewer.m_rowCount->text().indexOf("200"), -1);
        // 25 rows are loaded at first, although the table has 200.
        EXPECT_EQ(viewer.m_rows->rowCount(), 25);
        EXPECT_FALSE(viewer.m_diskTable->m_verbose);

        // The row count is held between 1 and 300000, and the corrected number is written back
        // into the field: 0 becomes 1, and 500000 becomes 300000.
        viewer.m_visibleRows->setText("0");
        viewer.loadTable();
        EXPECT_EQ(viewer.m_visibleRows->text(), "1");
        EXPECT_EQ(viewer.m_rows->rowCount(), 1);
        viewer.m_visibleRows->setText("500000");
        viewer.m_firstRow->setText("10");
        viewer.m_rowSkip->setText("3");
        // The rows are buffered already; the force-reload flag makes the load read the file.
        viewer.m_diskTable->m_reloadBuffer = false;
        // The count of file reads before the load; it has to rise even though the rows are in the
        // buffer.
        const int64_t reads = viewer.m_diskTable->m_bufferReads;
        viewer.loadTable();
        EXPECT_GT(viewer.m_diskTable->m_bufferReads, reads);
        EXPECT_FALSE(viewer.m_diskTable->m_reloadBuffer);
        EXPECT_EQ(viewer.m_visibleRows->text(), "300000");
        const int counter = column(*viewer.m_rows, "Counter");
        ASSERT_GE(counter, 0);
        // Starting at row 10 with a step of 3, (199 - 10) / 3 + 1 = 64 rows fit before the table
        // ends, far fewer than the 300000 allowed.
        ASSERT_EQ(viewer.m_rows->rowCount(), 64); // rows 10, 13, …, 199
        EXPECT_EQ(cell(*viewer.m_rows, 0, counter), "10");
        EXPECT_EQ(cell(*viewer.m_rows, 1, counter), "13");
        EXPECT_EQ(cell(*viewer.m_rows, 2, counter), "16");
        EXPECT_FALSE(viewer.m_diskTable->m_verbose);
        EXPECT_NE(viewer.m_readTime->text().indexOf("<font color=black>"), -1);

        const QImage image = showAndGrab(&viewer, "disk-table-viewer");
        expectDrawn(image, QRect(0, image.height() / 2, image.width(), image.height() / 2),
                    image.pixelColor(image.width() - 2, image.height() - 2));

        // "Save column" asks; No writes nothing.
        ModalDriver driver;
        driver.press("Save column", "No");
        viewer.saveColumn();
        driver.finish();
        EXPECT_EQ(viewer.m_writeTime->text(), "<font color=black></font>");
        EXPECT_EQ(folderFiles(folder), before);

        // A missing path and a folder without a disk table keep the cells shown.
        viewer.setDiskTablePath(dir.str() + "/missing");
        EXPECT_NE(viewer.m_rowCount->text().indexOf("Invalid disk table path"), -1);
        EXPECT_NE(viewer.m_rowCount->text().indexOf("red"), -1);
        EXPECT_EQ(viewer.m_rows->rowCount(), 64);
        // The old disk table is let go even though its cells stay visible, so the viewer can show
        // rows without having a table open.
        EXPECT_EQ(viewer.m_diskTable, nullptr);
        std::filesystem::create_directory(dir / "empty");
        viewer.setDiskTablePath((dir / "empty").string());
        EXPECT_NE(viewer.m_rowCount->text().indexOf("Disk table invalid"), -1);
        // Trying to open a folder as a disk table must not create anything in it.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "empty"));
        // With no valid table open, a load leaves the 64 rows as they are.
        viewer.loadTable();
        EXPECT_EQ(viewer.m_rows->rowCount(), 64);
    }
    // Destroyed: the table was opened as a lasting one and is byte for byte as it was.
    EXPECT_EQ(folderFiles(folder), before);
}

TEST(SimpleDiskTableWidget, SaveColumnWritesTheLoadedValuesWhenConfirmed)
{
    TempDir dir;
    const std::string folder = dir.str() + "/TraceTable";
    makeDiskTable(folder, 50);
    SimpleDiskTableWidget viewer;
    viewer.setDiskTablePath(folder);
    ASSERT_NE(viewer.m_table, nullptr);
    const auto pick = static_cast<size_t>(viewer.m_table->column_index("Pick_Back3", DataType::FloatIEEE));
    // Changes only the loaded copy in memory; the file still holds 0 in this row until the column
    // is saved.
    viewer.m_table->putFloat(0, pick, 77.0f);
    ModalDriver driver;
    // No column is chosen in this test, so the question shows that Pick_Back3 is the one offered
    // from the start.
    driver.press("Write column Pick_Back3", "Yes");
    viewer.saveColumn();
    driver.finish();
    EXPECT_NE(viewer.m_writeTime->text().indexOf("<font color=green>"), -1);
    EXPECT_GT(viewer.m_statistics->model()->rowCount(), 0);
    // A separate DiskTable reads the folder, so the check does not depend on the viewer's own
    // buffers.
    DiskTable reread(folder, false);
    EXPECT_FLOAT_EQ(reread.getFloat(0, reread.column_index("Pick_Back3")), 77.0f);
    // Row 1 was not edited and must keep its value of 1 after the column is written.
    EXPECT_FLOAT_EQ(reread.getFloat(1, reread.column_index("Pick_Back3")), 1.0f);
}

TEST(SimpleTableWidget, AFillReplacedDuringAnEventLoopTurnStops)
{
    auto big = Table::instance("Big", 0);
    const auto v = static_cast<size_t>(big->column_index("V", DataType::Int64));
    // Long enough that the fill is still under way when the first turn of the event loop comes.
    for (int r = 0; r < 5000; ++r)
        big->putInt64(static_cast<size_t>(big->row_add()), v, r);
    auto small = smallTable();
    SimpleTableWidget widget;
    widget.m_turnMilli = 0; // a turn after every block of rows
    int turns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The first turn replaces the table being filled.
        if (turns++ == 0)
            widget.setTable(small, true, true);
    });
    // A zero timer fires whenever events are handled, so it first gets its chance inside the fill
    // below.
    timer.start(0);
    widget.setTable(big, true, true);
    timer.stop();
    EXPECT_GE(turns, 1);
    // The outer setTable call returns last, yet the table set during its turn must be the one that
    // remains.
    EXPECT_EQ(widget.m_table, small);
    ASSERT_EQ(widget.rowCount(), 10);
    EXPECT_EQ(widget.horizontalHeaderItem(2)->text(), "Name");
    EXPECT_EQ(widget.item(3, 2)->text(), "row3");
    // The replaced fill wrote nothing after the turn.
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(widget.item(r, 0)->text(), QString::fromStdString(small->getString(static_cast<size_t>(r), 0)));
}

TEST(EventLoopTurn, HandlesPendingEventsOnlyOnceThePeriodPassed)
{
    int fired = 0;
    // Fires only when events are handled, so fired shows whether due() really ran the event loop.
    QTimer::singleShot(0, [&] { ++fired; });
    // A period of 3600000 milliseconds is an hour, which cannot pass during the test; a period of
    // 0 has always passed.
    EventLoopTurn later(3600000);
    EXPECT_FALSE(later.due());
    EXPECT_EQ(fired, 0);
    EventLoopTurn now(0);
    EXPECT_TRUE(now.due());
    EXPECT_EQ(fired, 1);
}
