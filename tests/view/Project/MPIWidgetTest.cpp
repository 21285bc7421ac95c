// The job status table over the data root's "Jobs" folder: rows from "key,value" lines, which
// files count, the watcher's rebuilds on its own, and deleting every status file.

#include "Capture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/MPIWidget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QFileSystemWatcher>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Moves the application's data root to a temporary folder for the length of a test. The "Jobs"
// path is just named here, so a test can create the folder itself or leave that to the widget.
class StatusTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept before the change, as TearDown() needs it; the application data is a singleton that
        // later tests share.
        previous = QuandorAppData::singleton().m_quandorPath;
        capture([&] { QuandorAppData::singleton().path_SetQuandorData(root.str()); });
        jobs = root / "Jobs";
    }
    void TearDown() override
    {
        capture([&] { QuandorAppData::singleton().path_SetQuandorData(previous); });
    }
    // Replaces the whole file and closes it at the end of the statement. The folder must exist, as
    // a stream that can't open its file reports nothing here.
    void write(const std::string& name, const std::string& text) { std::ofstream(jobs / name) << text; }
    // The cells of a row by column header.
    std::map<std::string, std::string> row(MPIWidget& w, size_t r)
    {
        // Asking this map for an unknown header gives an empty text, the same as an empty cell, so
        // the test compares the headers before it reads cells.
        std::map<std::string, std::string> cells;
        for (size_t c = 0; c < w.m_table->column_count(); ++c)
            cells[w.m_table->column_name(c)] = w.m_table->getString(r, c);
        return cells;
    }

    TempDir root;
    fs::path jobs;
    std::string previous;
};

QPushButton* button(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// Writes seven files and expects four rows. "b.csv" is written before "a.csv", so the row order
// can't come from the order of creation.
TEST_F(StatusTable, OneRowPerStatusFileInNameOrder)
{
    fs::create_directories(jobs);
    write("b.csv", "JobName,Second\n");
    // Percent occurs twice, and the cell ends up as "75": the later line counts, with the blanks
    // around key and value trimmed. The empty line between does no harm.
    write("a.csv", "JobName,Tomo run\nPID,4711\nStatus,Running\nPercent,50,extra\n\nPercent , 75\n");
    write("notes.txt", "JobName,Notes\n");
    // The name merely ends in "csv", without a dot, and still counts as a status file.
    write("xcsv", "JobName,No dot\n");
    // Neither this empty file nor the one holding bare line breaks gives a row, whereas one line
    // without a comma is enough for an empty row.
    write("empty.csv", "");
    write("blank.csv", "\n\n");
    write("pieces.csv", "only one piece\n");
    MPIWidget w;
    EXPECT_EQ(w.m_table->name(), "jobs");
    const std::vector<std::string> headers = {"Name",       "PID",      "Type",     "Status",  "Process",
                                              "Result",     "Start date", "End date", "Run time", "Percent"};
    ASSERT_EQ(w.m_table->column_count(), headers.size());
    for (size_t c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(w.m_table->column_name(c), headers[c]) << "in this order";
        EXPECT_EQ(w.m_table->column_datatype(c), DataType::Text);
        EXPECT_EQ(w.m_display->horizontalHeaderItem(int(c))->text().toStdString(), headers[c]);
    }
    ASSERT_EQ(w.m_table->row_count(), 4u) << "a, b, pieces, xcsv";
    auto a = row(w, 0);
    EXPECT_EQ(a["Name"], "Tomo run");
    EXPECT_EQ(a["PID"], "4711");
    EXPECT_EQ(a["Status"], "Running");
    EXPECT_EQ(a["Percent"], "75");
    EXPECT_EQ(a["Type"], "");
    EXPECT_EQ(a["Run time"], "");
    EXPECT_EQ(row(w, 1)["Name"], "Second");
    EXPECT_EQ(row(w, 2)["Name"], "") << "a file with lines but no pairs still gives a row";
    EXPECT_EQ(row(w, 3)["Name"], "No dot");
    EXPECT_EQ(w.m_display->rowCount(), 4);
    EXPECT_EQ(w.m_display->item(0, 0)->text(), "Tomo run");
    // Only the loaded files are watched, besides the folder.
    EXPECT_EQ(w.m_watcher->files().size(), 4);
    EXPECT_EQ(w.m_watcher->directories().size(), 1);
    w.resize(900, 400);
    showAndGrab(&w, "StatusTable");
}

// Follows one folder through creating, editing and clearing, with the same widget alive
// throughout.
TEST_F(StatusTable, ChangesRebuildTheTableAndClearAllDeletesTheStatusFiles)
{
    MPIWidget w;
    EXPECT_TRUE(fs::is_directory(jobs)) << "the folder is made when missing";
    EXPECT_EQ(w.m_table->row_count(), 0u);
    // A new file, then an edit of it: the table follows without a user action.
    write("run.csv", "JobName,First\n");
    // The wait keeps Qt's event loop running, without which the watcher's signals would not be
    // delivered. It ends as soon as the condition holds, or after ten seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_table->row_count() == 1; }, 10000));
    write("run.csv", "JobName,Edited\nStatus,Finished\n");
    // The row count is tested first, since a rebuild may leave the table empty for a moment and
    // row 0 could then not be read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_table->row_count() == 1 && row(w, 0)["Name"] == "Edited"; }, 10000));
    EXPECT_EQ(row(w, 0)["Status"], "Finished");

    write("other.csv", "JobName,Other\n");
    write("keep.txt", "JobName,Kept\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_table->row_count() == 2; }, 10000));
    const Captured c = capture([&] { QTest::mouseClick(button(&w, "Clear all status files"), Qt::LeftButton); });
    EXPECT_TRUE(c.printed("MPIWidget::clearAll() other.csv"));
    EXPECT_TRUE(c.printed("MPIWidget::clearAll() run.csv"));
    // Checked right after the click without waiting, so the clearing itself must empty the table
    // and can't leave that to the watcher.
    EXPECT_EQ(w.m_table->row_count(), 0u);
    EXPECT_EQ(w.m_display->rowCount(), 0);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(jobs))
        left.push_back(e.path().filename().string());
    // Files of other names stay. With a single name left, the unspecified order of the directory
    // listing doesn't matter.
    EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
    // "Reload table" finds nothing either.
    QTest::mouseClick(button(&w, "Reload table"), Qt::LeftButton);
    EXPECT_EQ(w.m_table->row_count(), 0u);
}
