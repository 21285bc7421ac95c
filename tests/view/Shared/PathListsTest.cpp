// The folder and file lists, the data-root settings and the modification table.

#include "Capture.h"
#include "TestSupport.h"
#include "FileDialogAnswers.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/MultiPathSelectionWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/QuandorDataPathWidget.h"
#include "Shared/QuandorModWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The widget's column numbers are plain ints and can be -1 while a column is absent (m_colCreation
// is -1 before an IO test has run). The cast would turn -1 into a huge index, so ask for a timing
// column after the run that creates it.
std::string cell(MultiPathSelectionWidget& w, size_t row, int column)
{
    return w.m_table->getString(row, static_cast<size_t>(column));
}

// Restores the file layer's own probes when a test ends.
struct ProbeGuard {
    // The probes are static and so outlive the widget. The destructor also runs when a failed
    // ASSERT leaves the test early; otherwise later tests would measure with these fakes, one of
    // which holds a reference to a local vector.
    ~ProbeGuard() { MultiPathSelectionWidget::setProbes({}, {}); }
};

} // namespace

TEST(MultiPathSelectionWidget, AddsFoldersRefusesTheRootAndRemovesEveryCopy)
{
    TempDir dir;
    const std::string a = (dir / "a").string();
    const std::string b = (dir / "b").string();
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    MultiPathSelectionWidget paths("Folders", true, true);
    QSignalSpy changed(&paths, &MultiPathSelectionWidget::changed);

    ModalDriver driver;
    // Each addPath() below uses up one answer, in this order: the refused root, "/tmp", then the
    // same folder twice.
    driver.expect("Binary path", answerWith("/", "Choose"))
        .expect("Binary path", answerWith("/tmp", "Choose"))
        .expect("Binary path", answerWith(QString::fromStdString(a), "Choose"))
        .expect("Binary path", answerWith(QString::fromStdString(a), "Choose"));
    paths.addPath();
    EXPECT_TRUE(paths.list_all().empty());
    // A refused folder sends no signal, so the three accepted ones bring the count to 3 further
    // down.
    EXPECT_EQ(changed.count(), 0);
    paths.addPath();
    paths.addPath();
    paths.addPath();
    driver.finish();
    // Adding through the dialog keeps duplicates: the second copy of the same folder gets its own
    // row.
    EXPECT_EQ(paths.list_all(), (std::vector<std::string>{"/tmp", a, a}));
    EXPECT_EQ(paths.m_view->rowCount(), 3);
    EXPECT_EQ(changed.count(), 3);

    changed.clear();
    // list_insert replaces the table instead of appending to it: three rows before, three given,
    // three after and not six. It also keeps duplicates and sends no changed signal, so code that
    // fills the widget this way has to refresh whatever depends on it.
    paths.list_insert({a, b, a});
    EXPECT_EQ(paths.m_view->rowCount(), 3);
    EXPECT_EQ(changed.count(), 0);
    const QImage image = showAndGrab(&paths, "path-list");
    // The background colour is taken near the bottom right corner, away from the rows, and the
    // middle third of the picture is compared with it.
    expectDrawn(image, QRect(0, image.height() / 3, image.width(), image.height() / 3), image.pixelColor(image.width() - 3, image.height() - 3));

    paths.m_view->selectRow(0);
    // Just row 0 is selected, yet the removal goes by path and not by row: row 2 holds the same
    // folder and goes too, which leaves b alone. Both rows together send one signal.
    EXPECT_EQ(paths.list_selected(), std::vector<std::string>{a});
    paths.removeSelectedPaths();
    EXPECT_EQ(paths.list_all(), std::vector<std::string>{b});
    EXPECT_EQ(changed.count(), 1);
    paths.removeSelectedPaths(); // nothing selected now
    EXPECT_EQ(changed.count(), 1);

    QSignalSpy check(&paths, &MultiPathSelectionWidget::check_file_system);
    paths.checkfs();
    EXPECT_EQ(check.count(), 1);
    paths.removeAllPaths();
    EXPECT_TRUE(paths.list_all().empty());
    // One signal for the removed selection and one for emptying the table. The removal with
    // nothing selected and checkfs() add none.
    EXPECT_EQ(changed.count(), 2);
}

TEST(MultiPathSelectionWidget, DiskSizesInGibibytesAndAFailedProbeShowsError)
{
    ProbeGuard guard;
    // The sizes are chosen to show that the division cuts off and does not round: 2000000000000 /
    // 1073741824 is about 1862.6 and must read "1,862". The free space is 5 GiB and 7 bytes and
    // must read "5".
    MultiPathSelectionWidget::setProbes(
        [](const std::string& folder, int64_t& total, int64_t& free) {
            if (folder == "/bad")
                return false;
            total = 2000000000000LL;
            free = 5LL * 1073741824LL + 7;
            return true;
        },
        {});
    MultiPathSelectionWidget paths("Folders", false, false);
    // With both flags false the widget has no add button, so code that touches m_add has to allow
    // for null.
    EXPECT_EQ(paths.m_add, nullptr);
    paths.list_insert({"/tmp", "/bad"});
    ASSERT_EQ(paths.m_table->row_count(), 2u);
    EXPECT_EQ(cell(paths, 0, paths.m_colTotal), "1,862");
    EXPECT_EQ(cell(paths, 0, paths.m_colFree), "5");
    // The failure text stands in the total column alone. The free and device cells of that row
    // stay empty, so the values of the row before cannot leak into it.
    EXPECT_EQ(cell(paths, 1, paths.m_colTotal), "Error?");
    EXPECT_EQ(cell(paths, 1, paths.m_colFree), "");
    EXPECT_EQ(cell(paths, 1, paths.m_colDevice), "");
    EXPECT_EQ(paths.m_table->column_count(), 6u);
}

TEST(MultiPathSelectionWidget, IoTestTimesExistingFoldersWithRoomOnly)
{
    ProbeGuard guard;
    TempDir dir;
    const std::string big = (dir / "big").string();
    const std::string small = (dir / "small").string();
    const std::string missing = (dir / "missing").string();
    std::filesystem::create_directories(big);
    std::filesystem::create_directories(small);
    std::vector<std::string> tested;
    // The size probe succeeds for the missing folder too and reports plenty of room, so that
    // folder can be skipped only because it does not exist. The small one exists and can be
    // skipped only for lack of room.
    MultiPathSelectionWidget::setProbes(
        [small](const std::string& folder, int64_t& total, int64_t& free) {
            total = 4000000000000LL;
            free = folder == small ? 1500000000LL : 3000000000000LL;
            return true;
        },
        [&tested](const std::string& folder, int64_t gigabytes, int64_t& creation, int64_t& read, int64_t& write) {
            // Noting the folder together with the size shows both which folders were timed and
            // that the number typed in the dialog reached the probe.
            tested.push_back(folder + ":" + std::to_string(gigabytes));
            // What the file layer's test does: a file written, timed and removed.
            std::ofstream(folder + "/io_test.data") << "x";
            std::filesystem::remove(folder + "/io_test.data");
            creation = 12345;
            read = 250;
            write = 1500;
        });
    MultiPathSelectionWidget paths("Folders", true, false);
    paths.list_insert({big, missing, small});

    ModalDriver driver;
    // Cancelling must leave no trace: no folder is timed and the timing columns are not created,
    // hence the -1.
    driver.press("IO test", "Cancel");
    paths.reload_table_speed_test();
    driver.finish();
    EXPECT_TRUE(tested.empty());
    EXPECT_EQ(paths.m_colCreation, -1);

    driver.press("IO test", "OK", [](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The dialog offers 5 gigabytes. The test types 1, so the "<folder>:1" noted by the probe
        // cannot come from the default.
        EXPECT_EQ(edit->text(), "5");
        edit->setText("1");
    });
    paths.reload_table_speed_test();
    driver.finish();
    EXPECT_EQ(tested, std::vector<std::string>{big + ":1"});
    ASSERT_EQ(paths.m_table->row_count(), 3u);
    EXPECT_EQ(cell(paths, 0, paths.m_colPath), big);
    EXPECT_EQ(cell(paths, 0, paths.m_colCreation), "12,345");
    EXPECT_EQ(cell(paths, 0, paths.m_colWrite), "1,500");
    EXPECT_EQ(cell(paths, 0, paths.m_colRead), "250");
    // The skipped folder keeps its row with empty timing cells, so row numbers still match the
    // order of the path list.
    EXPECT_EQ(cell(paths, 1, paths.m_colPath), missing);
    EXPECT_EQ(cell(paths, 1, paths.m_colCreation), "");
    EXPECT_EQ(cell(paths, 1, paths.m_colRead), "");
    // 1 GB and a spare gigabyte do not fit into 1.5 GB.
    EXPECT_EQ(cell(paths, 2, paths.m_colCreation), "Not enough space");
    EXPECT_FALSE(std::filesystem::exists(big + "/io_test.data"));
    // The folder without room was not written to at all, not even for a short try.
    EXPECT_TRUE(std::filesystem::is_empty(small));

    // The row after the missing folder still names its own folder.
    paths.m_view->selectRow(2);
    paths.removeSelectedPaths();
    EXPECT_EQ(paths.list_all(), (std::vector<std::string>{big, missing}));
}

TEST(MultiFileSelectionWidget, CaseInsensitiveDuplicatesAndTheWholeList)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    // The file on disk is "A.SGY" while the list already holds "a.sgy". The two names differ by
    // case alone and must count as one entry.
    std::ofstream((dir / "A.SGY").string()) << "x";
    std::ofstream((dir / "b.sgy").string()) << "x";
    MultiFileSelectionWidget files("SEG-Y files");
    files.m_filter = "SEGY files (*.sgy *.segy);; All files (*.*)";
    files.addFile(folder + "/a.sgy");
    // An empty name is dropped, as the list compared further down holds one entry.
    files.addFile("");
    // The spy is made after the two direct addFile calls, so the counts below start with
    // handleAdd.
    QSignalSpy changed(&files, &MultiFileSelectionWidget::valueChanged);
    ModalDriver driver;
    driver.expect("Select files", [folder](QWidget* dialog) {
        // The typed name has no folder, so the dialog must stand in the test's folder for "A.SGY"
        // to be found there.
        qobject_cast<QFileDialog*>(dialog)->setDirectory(folder);
        answerWith("\"A.SGY\"", "Open")(dialog);
    });
    files.handleAdd();
    driver.finish();
    EXPECT_EQ(files.m_list, QStringList{folder + "/a.sgy"});
    // The signal comes even though the chosen file was a duplicate and the list stayed the same.
    // The cancelled dialog below signals as well, so a receiver cannot take valueChanged as proof
    // of a new entry.
    EXPECT_EQ(changed.count(), 1);

    driver.expect("Select files", [](QWidget* dialog) { ModalDriver::clickButton(dialog, "Cancel"); });
    files.handleAdd();
    driver.finish();
    EXPECT_EQ(changed.count(), 2);

    // setList drops the empty name, so three given names make two rows. insertList keeps it and
    // replaces the old rows: three rows, not five.
    files.setList({"x.sgy", "", "y.sgy"});
    EXPECT_EQ(files.m_view->count(), 2);
    files.insertList({"one", "", "two"});
    EXPECT_EQ(files.m_view->count(), 3);
    EXPECT_EQ(files.m_view->selectedItems().size(), 0);
    // With nothing selected, selected_std returns the whole list, empty entry included. A caller
    // cannot tell "none selected" from "all selected" by the result.
    EXPECT_EQ(files.selected_std(), (std::vector<std::string>{"one", "", "two"}));
    // Neither setList nor insertList signals; the count still stands at 2 from the two dialogs.
    EXPECT_EQ(changed.count(), 2);
    const QImage image = showAndGrab(&files, "file-list");
    expectDrawn(image, QRect(0, image.height() / 3, image.width(), image.height() * 2 / 3), image.pixelColor(image.width() - 3, image.height() - 3));
    files.handleClear();
    EXPECT_EQ(files.m_view->count(), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST(QuandorDataPathWidget, TheMainRootFollowsTheTableAndIsStoredOnAccept)
{
    QuandorAppData& app = QuandorAppData::singleton();
    // The data root belongs to a singleton shared by the tests of this process, so it is kept here
    // and put back by the last line.
    const std::string current = app.m_quandorPath;
    TempDir dir;
    const std::string other = (dir / "OtherData").string();
    std::filesystem::create_directories(other);

    QuandorDataPathWidget widget;
    EXPECT_EQ(widget.m_main->currentText().toStdString(), current);
    ModalDriver driver;
    driver.expect("Binary path", answerWith(QString::fromStdString(other), "Choose"));
    widget.m_paths->addPath();
    driver.finish();
    EXPECT_EQ(widget.m_main->count(), static_cast<int>(widget.m_paths->list_all().size()));
    EXPECT_NE(widget.m_main->findText(QString::fromStdString(other)), -1);
    // The new folder joins the choices, but adding it must not move the main root away from the
    // current one.
    EXPECT_EQ(widget.m_main->currentText().toStdString(), current);
    const QImage image = showAndGrab(&widget, "data-roots");
    expectDrawn(image, QRect(0, 0, image.width(), image.height() / 4), image.pixelColor(2, 2));

    // Removing the chosen root makes the first remaining path main.
    widget.m_main->tryToSelect(QString::fromStdString(other));
    // The folder added last stands in the last row, so size - 1 selects the very path that was
    // just made main.
    widget.m_paths->m_view->selectRow(static_cast<int>(widget.m_paths->list_all().size()) - 1);
    widget.m_paths->removeSelectedPaths();
    EXPECT_EQ(widget.m_main->currentText().toStdString(), widget.m_paths->list_all().front());

    widget.m_paths->list_insert({current, other});
    // list_insert sends no changed signal, so the combo box would still offer the old paths. The
    // handler is called by hand here and after each later list_insert.
    widget.handle_path_widget();
    widget.m_main->tryToSelect(QString::fromStdString(other));
    widget.accept_changes();
    // accept_changes stores the two parts apart: the whole list goes to the application defaults,
    // the chosen main root to the settings under "Path". The running application takes over the
    // main root at once.
    EXPECT_EQ(app.defaults_get()->list_get(WG::QuandorPathList), (std::vector<std::string>{current, other}));
    EXPECT_EQ(QSettings().value("Path").toString().toStdString(), other);
    EXPECT_EQ(app.m_quandorPath, other);

    // A root that does not exist is written to the settings but not adopted; an empty table
    // stores an empty list and an empty "Path".
    widget.m_paths->list_insert({(dir / "gone").string()});
    widget.handle_path_widget();
    widget.accept_changes();
    EXPECT_EQ(QSettings().value("Path").toString().toStdString(), (dir / "gone").string());
    // The settings and the running application differ from here on: "Path" names the folder that
    // does not exist, while the application stays on the last root that did.
    EXPECT_EQ(app.m_quandorPath, other);
    widget.m_paths->list_insert({});
    widget.handle_path_widget();
    widget.accept_changes();
    EXPECT_TRUE(app.defaults_get()->list_get(WG::QuandorPathList).empty());
    EXPECT_EQ(QSettings().value("Path").toString(), "");
    app.path_SetQuandorData(current);
}

TEST(QuandorModWidget, SixteenRowsNewestFirst)
{
    QuandorModWidget mods;
    SimpleTableWidget* view = mods.m_view;
    // The row and column counts are ASSERTs because item() returns null outside the table, and the
    // lines below dereference it.
    ASSERT_EQ(view->rowCount(), 16);
    ASSERT_EQ(view->columnCount(), 2);
    EXPECT_EQ(view->horizontalHeaderItem(0)->text(), "Date modified");
    EXPECT_EQ(view->horizontalHeaderItem(1)->text(), "Modification");
    // The first, third and last rows pin the order. An entry added to the table moves these row
    // numbers and changes the count of 16.
    EXPECT_EQ(view->item(0, 0)->text(), "March 10, 2022");
    EXPECT_EQ(view->item(2, 0)->text(), "Feb 20 - March 5, 2022");
    EXPECT_EQ(view->item(15, 0)->text(), "Feb 4, 2022");
    EXPECT_EQ(view->item(15, 1)->text(), "Fixed very rare but potentially fatal delay time bug");
    const QImage image = showAndGrab(&mods, "modifications");
    expectDrawn(image, QRect(0, image.height() / 4, image.width(), image.height() / 2), image.pixelColor(image.width() - 3, image.height() - 3));
}
