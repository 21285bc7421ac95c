// The data tree window: its content over two data roots, selection and the detail pane, the
// context menus with their open and delete actions, events, data roots, the creation dialogs and
// the SEG-Y import wizard, each driven as the user does and checked by what reaches the launcher.

#include "Capture.h"
#include "CreationFormDriving.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "ReceiverPort.h"
#include "TestSupport.h"
#include "ViewTest.h"
#include "../../core/Imaging/ImagingFixtures.h"

#include "Database/SqliteGeometryWidget.h"
#include "Gravity/GravityProject.h"
#include "Imaging/Project_Image.h"
#include "Job/QtUDP_Sender.h"
#include "Project/IPC_Controller.h"
#include "Project/QuandorItem.h"
#include "Project/QuandorTreeWidget.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tables/Table.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Volumes/Grid3D.h"
#include "Uphole/UpholeSurvey.h"
#include "Shared/ColorLabel.h"
#include "Shared/DatasetWidget.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/MultiPathSelectionWidget.h"
#include "Shared/SimpleDiskTableWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tools_Qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Each call starts from an empty store, so a key absent from `values` is absent from the
// description written, even where an earlier call for the same folder had set it. The count tests
// depend on this when they rewrite one dataset.
void describe(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& values)
{
    fs::create_directories(folder);
    auto store = DataStore::instance();
    for (const auto& [key, value] : values)
        store->value_put(key, value);
    QuandorFileSystem::singleton().dataStore_save((folder / "Description.file").string(), store);
}

// The counts are passed as text and stored unchecked, which lets a test write a value that is not
// a number.
void writeMerge(const std::string& root, const std::string& name, const std::string& shots,
                const std::string& stations, const std::string& traces)
{
    describe(fs::path(root) / "Merges" / name,
             {{WG::ShotCount, shots}, {WG::StationCount, stations}, {WG::TraceCount, traces}});
}

// An empty `shots` leaves the shot count out altogether, which is a different case from "0". The
// fixed station and trace counts fit three shots: 3 × 24 = 72.
void writeDataset(const std::string& root, const std::string& name, const std::string& shots,
                  bool withSource = true)
{
    std::vector<std::pair<std::string, std::string>> values = {
        {WG::StationCount, "24"}, {WG::TraceCount, "72"}, {WG::Sort, "Shot"}};
    if (!shots.empty())
        values.push_back({WG::ShotCount, shots});
    if (withSource)
        values.push_back({WG::DataSource, "SEGY"});
    describe(fs::path(root) / "Datasets" / name, values);
}

// Creates the parent folders and replaces the content of an existing file, so calling it again for
// one path leaves only the newer lines.
void writeLines(const fs::path& file, const std::vector<std::string>& lines)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file);
    for (const auto& line : lines)
        out << line << "\n";
}

// The store's value and list keys, sorted (the store keeps no order of writing).
std::vector<std::string> keys(const std::shared_ptr<DataStore>& store)
{
    // Value keys and list keys go into one sorted vector. Comparing it with a sorted expectation
    // therefore catches a key too many as well as a missing one.
    std::vector<std::string> all = store->value_keys();
    for (const auto& k : store->list_keys())
        all.push_back(k);
    std::sort(all.begin(), all.end());
    return all;
}

// Queued menu slots run once the menu has closed: the test lets them run.
void answerAll(ModalDriver& driver, int steps)
{
    // `steps` counts the menu choice as well as each box. The wait gives up after 8 seconds
    // without leaving the function, so the driver is finished in either case.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= steps; }, 8000));
    QApplication::processEvents();
    driver.finish();
}

class DataTree : public ::testing::Test {
protected:
    // Lays out both roots before the window is built, because the tree is read on construction and
    // the tests use it without a reload. Anything a test writes to disk later appears only after
    // reloadTree or after its group is read again.
    void SetUp() override
    {
        receiverPort();
        A = rootA.str();
        B = rootB.str();
        writeMerge(A, "m1", "3", "24", "72");
        writeMerge(A, "m2", "5", "6", "7");
        // The empty middle line is deliberate: the history list is later expected to show two
        // entries, not three.
        writeLines(fs::path(A) / "Merges/m1/DelayTime/dt1/History.txt", {"first step", "", "second step"});
        fs::create_directories(fs::path(A) / "Merges/m1/VNS/v1");
        fs::create_directories(fs::path(A) / "Merges/m1/VNS/v2");
        // "Zed" sorts before "d1" because capitals come first in byte order. Several tests address
        // the dataset rows by number on that basis: 0 is Zed, 1 is d1 under A and 2 is d1 under B.
        writeDataset(A, "Zed", "3");
        writeDataset(A, "d1", "3");
        // The same dataset name exists under both roots, so a test can tell whether a row, a
        // deletion or a request took the right root along with the name.
        writeDataset(B, "d1", "3");
        // A dataset with no shots, which the tree leaves out. Four datasets are written over the
        // two roots and three rows are expected.
        writeDataset(B, "e0", "0");
        UpholeSurvey(B, "u1");
        GravityProject(B, "g1");
        QuandorAppData& data = QuandorAppData::singleton();
        // A is the current root and both roots are in the list. Launch requests are written to
        // execution.data under the current root, while the tree shows the content of the whole
        // list.
        data.path_SetQuandorData(A);
        data.quandorPathList_set({A, B});
        window = std::make_unique<QuandorTreeWidget>();
        window->resize(1400, 800);
    }
    // The window goes before the temporary folders it shows; those are removed later, when the
    // test object is destroyed.
    void TearDown() override { window.reset(); }

    // Asks the window for its model each time, because a reload installs a new one. Item pointers
    // taken before a reload must not be used after it; call this or child() again.
    QStandardItem* top(int row) { return window->model()->item(row); }
    // The first cell of the child row whose text is given.
    QuandorItem* child(QStandardItem* parent, const std::string& text, const std::string& root = "")
    {
        // Returns the first match, so a name that exists under both roots, such as d1, needs
        // `root` to be unambiguous. The result is null when no row matches, and a test that
        // expects the row to exist has to check before using it.
        for (int r = 0; r < parent->rowCount(); ++r) {
            auto* item = dynamic_cast<QuandorItem*>(parent->child(r, 0));
            if (item && item->m_text == text && (root.empty() || item->m_path == root))
                return item;
        }
        return nullptr;
    }
    std::vector<std::string> rowTexts(QStandardItem* parent, int row)
    {
        // The vector has one entry for each column of the parent, and a missing cell becomes an
        // empty string. A comparison with a full list thus also checks the number of columns: five
        // for merges, six for datasets.
        std::vector<std::string> cells;
        for (int c = 0; c < parent->columnCount(); ++c)
            cells.push_back(parent->child(row, c) ? parent->child(row, c)->text().toStdString() : "");
        return cells;
    }
    // A right click on the cell as the user gives it.
    void rightClick(const QModelIndex& index)
    {
        QTreeView* tree = window->tree();
        // The scroll comes first, since the rectangle of a row out of view would put the click
        // outside the viewport's visible part.
        tree->scrollTo(index);
        const QPoint point = tree->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, tree->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree->viewport(), &event);
    }
    void select(const QModelIndex& index)
    {
        window->tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    void showTree()
    {
        // Rows under a collapsed group have no rectangle, so a test that clicks shows and expands
        // the tree first. Processing the events lets the layout settle before positions are asked
        // for.
        window->show();
        window->tree()->expandAll();
        QApplication::processEvents();
    }

    TempDir rootA;
    TempDir rootB;
    std::string A;
    std::string B;
    std::unique_ptr<QuandorTreeWidget> window;
};

} // namespace

// ---- content and selection ----------------------------------------------------------------------

TEST_F(DataTree, ShowsMergesDatasetsSurveysAndProjectsOfBothRoots)
{
    ASSERT_EQ(window->model()->rowCount(), 4);
    EXPECT_EQ(top(0)->text(), "Merges");
    EXPECT_EQ(top(1)->text(), "Datasets");
    EXPECT_EQ(top(2)->text(), "Uphole surveys");
    EXPECT_EQ(top(3)->text(), "Gravity projects");

    QStandardItem* merges = top(0);
    ASSERT_EQ(merges->rowCount(), 2);
    EXPECT_EQ(rowTexts(merges, 0), (std::vector<std::string>{"m1", A, "3", "24", "72"}));
    // The merge row ends after its trace count in column 4. Only dataset rows have a column 5,
    // which shows the source of their data.
    EXPECT_EQ(merges->child(0, 5), nullptr);
    QuandorItem* m1 = child(merges, "m1");
    // The three model groups are present even when the merge has no folder for them: "AANS models"
    // is there with no rows, while the delay-time group has dt1 and the VNS group has v1 and v2.
    ASSERT_EQ(m1->rowCount(), 3);
    EXPECT_EQ(m1->child(0)->text(), "Delay time models");
    EXPECT_EQ(m1->child(1)->text(), "AANS models");
    EXPECT_EQ(m1->child(2)->text(), "VNS models");
    EXPECT_EQ(m1->child(0)->rowCount(), 1);
    EXPECT_EQ(m1->child(1)->rowCount(), 0);
    EXPECT_EQ(m1->child(2)->rowCount(), 2);

    QStandardItem* datasets = top(1);
    // Zed and the two d1 remain of the four datasets written; e0 is left out for its shot count of
    // 0.
    ASSERT_EQ(datasets->rowCount(), 3);
    EXPECT_EQ(rowTexts(datasets, 0)[0], "Zed");
    EXPECT_EQ(rowTexts(datasets, 1), (std::vector<std::string>{"d1", A, "3", "24", "72", "SEGY"}));
    EXPECT_EQ(rowTexts(datasets, 2)[1], B);
    EXPECT_EQ(rowTexts(top(2), 0), (std::vector<std::string>{"u1", B}));
    ASSERT_EQ(top(3)->rowCount(), 1);
    EXPECT_EQ(top(3)->child(0)->text(), "g1");
    // Every cell of a row carries the row's type and name.
    auto* cell = dynamic_cast<QuandorItem*>(merges->child(0, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_type, 1);
    EXPECT_EQ(cell->m_iconType, 10);
    EXPECT_EQ(cell->m_name, "m1");

    // The reload stays on the interface thread; on this fixture the interface keeps responding.
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { window->reloadTree(); }), 200);
}

// Damaged counts are treated differently by kind: a dataset without a positive shot count
// disappears from the tree, while a merge stays listed with a placeholder number. Neither may stop
// the reload.
TEST_F(DataTree, CountsThatAreMissingOrNotNumbersNeverEndTheProcess)
{
    struct Case {
        const char* what;
        std::function<void()> write;
        bool datasetShown;
    };
    // The cases rewrite one and the same dataset, each with a whole description, so no case sees
    // what the one before it wrote. The last has a valid count of 2 but no source, and it is the
    // only one expected to be shown.
    const std::vector<Case> cases = {
        {"zero", [&] { writeDataset(B, "e0", "0"); }, false},
        {"negative", [&] { writeDataset(B, "e0", "-4"); }, false},
        {"missing", [&] { writeDataset(B, "e0", ""); }, false},
        {"not a number", [&] { writeDataset(B, "e0", "abc"); }, false},
        {"no source", [&] { writeDataset(B, "e0", "2", false); }, true},
    };
    for (const Case& c : cases) {
        c.write();
        // The reload must come between writing and looking: the tree does not notice the change on
        // disk by itself, and `e0` has to be an item of the new model.
        window->reloadTree();
        QuandorItem* e0 = child(top(1), "e0");
        EXPECT_EQ(e0 != nullptr, c.datasetShown) << c.what;
        if (e0) {
            // Column 5 holds the data source; a description without that key shows "Error" there
            // and keeps its row.
            EXPECT_EQ(top(1)->child(e0->row(), 5)->text(), "Error");
        }
    }
    // A merge without counts, one whose count is text, one whose description is cut short.
    describe(fs::path(A) / "Merges" / "m3", {{WG::Time, "now"}});
    describe(fs::path(A) / "Merges" / "m4", {{WG::ShotCount, "abc"}});
    writeMerge(A, "m5", "1", "2", "3");
    const fs::path cut = fs::path(A) / "Merges/m5/Description.file";
    // Cutting the file to 12 bytes leaves the beginning of a description that was valid, as an
    // interrupted write would, so the reader runs out of data in the middle of it.
    fs::resize_file(cut, 12);
    window->reloadTree();
    for (const char* name : {"m3", "m4", "m5"}) {
        QuandorItem* row = child(top(0), name);
        ASSERT_NE(row, nullptr) << name;
        // A merge whose shot count is absent, is text or cannot be read shows -9999 in column 2
        // and keeps its row.
        EXPECT_EQ(top(0)->child(row->row(), 2)->text(), "-9999") << name;
    }
}

TEST_F(DataTree, SelectionFillsTheDetailPane)
{
    // d1 under A holds a trace table of 72 rows.
    {
        // The columns are declared and closed first, then a block of 72 rows is appended, and the
        // table's info is saved last. The viewer further down is expected to report the same 72
        // rows.
        auto table = DiskTable::instance(A + "/Datasets/d1/TraceTable", false);
        table->construct_addColumn("ShotID", DataType::Int32);
        table->construct_finishedAddingColumns();
        auto rows = Table::instance("Trace", 72);
        rows->column_index("ShotID", DataType::Int32);
        table->construct_addTable(rows);
        table->saveInfo();
    }
    // m1 is built from d1 and from a dataset whose description is damaged.
    writeLines(fs::path(A) / "Merges/m1/Datasets.csv", {"d1," + A, "dd," + A});
    // The text is not in the format of a description, so nothing can be read for dd. It is written
    // without a reload and therefore does not shift the dataset rows used below.
    writeLines(fs::path(A) / "Datasets/dd/Description.file", {"not a description store"});
    showTree();
    QStandardItem* merges = top(0);
    // The user clicks the merge's shot count.
    const QRect cellRect = window->tree()->visualRect(merges->child(0, 2)->index());
    // A real click on a count cell and not on the name: selecting the merge has to work from any
    // column, as each cell carries the merge's name and type.
    QTest::mouseClick(window->tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cellRect.center());
    EXPECT_EQ(window->m_detailTabs->tabText(window->m_detailTabs->currentIndex()), "Selected merge");
    EXPECT_EQ(window->m_mergeLabel->text().toStdString(), "<font color=blue>m1 === " + A + "</font>");
    EXPECT_EQ(window->m_datasetWidget->m_projectPath, A);
    EXPECT_EQ(window->m_datasetWidget->m_mergeName, "m1");
    EXPECT_EQ(window->m_mergeGeometry->m_path, A + "/Merges/m1");
    // The two rows come from the two lines of Datasets.csv. Column 2 is the sort order: "Shot" as
    // written for d1, and "None" for dd, whose description cannot be read but whose row is kept.
    ASSERT_EQ(window->m_datasetWidget->m_table->row_count(), 2u);
    EXPECT_EQ(window->m_datasetWidget->m_table->getString(0, 2), "Shot");
    EXPECT_EQ(window->m_datasetWidget->m_table->getString(1, 2), "None");

    // Row 1 is d1 under A, the dataset that was given a trace table above.
    select(top(1)->child(1, 0)->index());
    EXPECT_EQ(window->m_detailTabs->tabText(window->m_detailTabs->currentIndex()), "Selected dataset");
    EXPECT_EQ(window->m_datasetGeometry->m_path, A + "/Datasets/d1");
    ASSERT_NE(window->m_traceTable->m_diskTable, nullptr);
    EXPECT_EQ(window->m_traceTable->m_diskTable->m_totalRows, 72);
    // A dataset without a trace table clears the viewer.
    select(top(1)->child(0, 0)->index());
    EXPECT_EQ(window->m_datasetGeometry->m_path, A + "/Datasets/Zed");
    // The pointer has to go back to null; otherwise the viewer would still show the 72 rows of d1
    // beside the name of Zed.
    EXPECT_EQ(window->m_traceTable->m_diskTable, nullptr);

    QuandorItem* m1 = child(merges, "m1");
    select(m1->child(0)->child(0)->index());
    EXPECT_EQ(window->m_detailTabs->tabText(window->m_detailTabs->currentIndex()), "Selected model");
    // History.txt has three lines, and the empty one is skipped.
    ASSERT_EQ(window->m_historyList->count(), 2);
    EXPECT_EQ(window->m_historyList->item(0)->text(), "first step");
    EXPECT_EQ(window->m_historyList->item(1)->text(), "second step");

    // Selecting a group re-reads its folder and expands it.
    fs::create_directories(fs::path(A) / "Merges/m1/VNS/v3");
    QStandardItem* vns = m1->child(2);
    // Collapsed first, so that the expansion checked below can only come from the selection. The
    // folder v3 was made after the tree was read, and the count rises from 2 to 3 without a reload
    // of the whole tree, which is why `m1` and `vns` stay valid.
    window->tree()->collapse(vns->index());
    select(vns->index());
    EXPECT_EQ(vns->rowCount(), 3);
    EXPECT_TRUE(window->tree()->isExpanded(vns->index()));

    // A name from disk reaches the rich-text label escaped.
    writeMerge(A, "<i>x", "1", "1", "1");
    window->reloadTree();
    window->tree()->expandAll();
    // The row is looked up again because the reload has replaced the items. The folder name
    // contains markup, and the label must show it as text: "<i>x" arrives as "&lt;i&gt;x".
    select(child(top(0), "<i>x")->index());
    EXPECT_TRUE(window->m_mergeLabel->text().startsWith("<font color=blue>&lt;i&gt;x === "));

    // The right click stores the item it hit, even when the menu is closed without a choice. A
    // reload destroys the items, so the stored pointer has to be cleared with them; a slot called
    // afterwards would otherwise use a deleted item.
    ModalDriver menu;
    menu.expect("", [](QWidget* popup) { popup->close(); });
    rightClick(top(3)->index());
    menu.finish();
    EXPECT_NE(window->contextItem(), nullptr);
    window->reloadTree();
    EXPECT_EQ(window->contextItem(), nullptr);
}

TEST_F(DataTree, ThePictureShowsMergeAndDatasetRowsInTheirColours)
{
    window->tree()->expand(top(0)->index());
    window->tree()->expand(top(1)->index());
    const QImage image = showAndGrab(window.get(), "tree");
    QTreeView* tree = window->tree();
    // Takes a point two pixels inside the right edge of the cell at half its height. The short
    // numbers in column 2 do not reach that far, so the pixel shows the background of the row and
    // not a letter.
    auto at = [&](const QModelIndex& index) {
        const QRect r = tree->visualRect(index);
        return tree->viewport()->mapTo(window.get(), QPoint(r.right() - 2, r.center().y()));
    };
    // Merge rows are faintly green and dataset rows faintly blue; the two colours differ by 15 in
    // two channels, so they are compared as exact values.
    expectColor(image, at(top(0)->child(0, 2)->index()), QColor(240, 255, 240));
    expectColor(image, at(top(1)->child(0, 2)->index()), QColor(240, 240, 255));
}

// ---- context menus and open actions -------------------------------------------------------------

TEST_F(DataTree, TheGeophysicistOpensTheMergeManagerFromTheMergeMenu)
{
    showTree();
    // While it exists, the recorder takes the place of the process starter: a launch is noted with
    // the request file as it stood at that moment, and no program runs.
    JobRecorder launches;
    QStringList entries, displays;
    ModalDriver menu;
    // Separators are noted as "-", so the comparison covers the grouping of the menu as well as
    // its texts. The entries of a submenu go into a list of their own.
    menu.expect("", [&](QWidget* popup) {
        for (QAction* a : qobject_cast<QMenu*>(popup)->actions()) {
            entries << (a->isSeparator() ? "-" : a->text());
            if (a->menu())
                for (QAction* d : a->menu()->actions())
                    displays << d->text();
        }
        popup->close();
    });
    // The menu is opened from a count column here and from the name column further down; both must
    // lead to the same merge.
    rightClick(top(0)->child(0, 3)->index());
    menu.finish();
    EXPECT_EQ(entries, (QStringList{"Open merge manager window", "Open SQLite database editor", "Displays", "-",
                                    "Delete this merge"}));
    EXPECT_EQ(displays, (QStringList{"Moveout trend", "Moveout trend - azimuth version", "Picker",
                                     "Offset plane picker", "Vertical profile"}));

    ModalDriver open;
    open.triggerMenu("Open merge manager window");
    rightClick(top(0)->child(0, 0)->index());
    answerAll(open, 1);
    ASSERT_EQ(launches.jobs.size(), 1u);
    EXPECT_EQ(launches.jobs[0].arguments, QStringList{"LCRefractionProject"});
    // The request holds these two keys and nothing else. The launched program learns from them
    // which merge to open and under which root.
    EXPECT_EQ(keys(launches.jobs[0].store), sorted({WG::Merge_Name, WG::QuandorPath}));
    EXPECT_EQ(launches.jobs[0].store->value_get(WG::Merge_Name), "m1");
    EXPECT_EQ(launches.jobs[0].store->value_get(WG::QuandorPath), A);

    // A right click outside any item shows no menu and forgets the item.
    window->tree()->collapseAll();
    // With the groups collapsed only four rows remain at the top, so a point two pixels above the
    // bottom of the viewport lies on no item. The handler is called directly, and the item stored
    // by the earlier right click must be cleared.
    window->onCustomContextMenu(QPoint(5, window->tree()->viewport()->height() - 2));
    EXPECT_EQ(window->contextItem(), nullptr);
}

TEST_F(DataTree, OpenActionsSendTheirLaunchCodesAndKeys)
{
    showTree();
    QuandorItem* m1 = child(top(0), "m1");
    // A table of slots with the item to click first. The slots take no argument and work on the
    // item of the last right click, so the item is as much an input as the slot itself.
    struct Case {
        QStandardItem* item;
        void (QuandorTreeWidget::*slot)();
        QString program; // "" for the main program
        QString code;
        std::vector<std::pair<std::string, std::string>> values;
    };
    // The survey case clicks the group and not a survey, so name and root are sent as empty
    // strings. The header map editor sends no keys at all, although a merge is the clicked item.
    const std::vector<Case> cases = {
        {m1->child(2)->child(0), &QuandorTreeWidget::model_openModel, "", "LCVNSMapWidget",
         {{WG::Merge_Name, "m1"}, {WG::QuandorPath, A}, {WG::ModelName_VNS, "v1"}}},
        {m1->child(0)->child(0), &QuandorTreeWidget::model_openModel, "", "LCDelayTimeWidget",
         {{WG::Merge_Name, "m1"}, {WG::QuandorPath, A}, {WG::ModelName_DelayTime, "dt1"}}},
        {top(2), &QuandorTreeWidget::uphole_openSurvey, "", "LCUpholeSurveyWidget",
         {{WG::UpholeSurvey, ""}, {WG::QuandorPath, ""}}},
        {top(3)->child(0), &QuandorTreeWidget::gravity_open_project, "", "LCGravityProjectWidget",
         {{WG::Gravity_Name, "g1"}, {WG::QuandorPath, B}}},
        {m1, &QuandorTreeWidget::merge_openPicker, "", "LCPickerWidget", {{WG::Merge_Name, "m1"}, {WG::QuandorPath, A}}},
        {m1, &QuandorTreeWidget::segy_newViewer, "", "LCSegyMapEditor", {}},
        {m1, &QuandorTreeWidget::check_file_system, "Quandor_SingleCPU", "", {{WG::ClassName, "CheckFileSystem"}}},
    };
    for (const Case& c : cases) {
        JobRecorder launches;
        ModalDriver menu;
        // The menu is opened only to make the item current and is closed without a choice; the
        // slot is then called directly through its pointer.
        menu.expect("", [](QWidget* popup) { popup->close(); });
        rightClick(c.item->index());
        menu.finish();
        (window.get()->*c.slot)();
        ASSERT_EQ(launches.jobs.size(), 1u) << c.code.toStdString();
        const auto& launch = launches.jobs[0];
        // The launch takes one of two forms: the main program with a launch code as its only
        // argument, or a separate program recognised by the end of its path, for which no code is
        // checked.
        if (c.program.isEmpty())
            EXPECT_EQ(launch.arguments, QStringList{c.code});
        else
            EXPECT_TRUE(launch.program.endsWith(c.program)) << launch.program.toStdString();
        std::vector<std::string> expectedKeys;
        // The fallback "missing" keeps an absent key apart from one stored with an empty value,
        // which matters for the survey case, where "" is the expected value.
        for (const auto& [key, value] : c.values) {
            expectedKeys.push_back(key);
            EXPECT_EQ(launch.store->value_get(key, "missing"), value) << key;
        }
        EXPECT_EQ(keys(launch.store), sorted(expectedKeys)) << c.code.toStdString();
    }
    // The database editor opens without a new process: the slot is called for the merge clicked
    // last, and the recorder has to stay empty.
    JobRecorder none;
    window->merge_openSQLEditor();
    EXPECT_TRUE(none.jobs.empty());

    // The two launch buttons above the tree send an empty store.
    for (const QString& button : {QString("Segy viewer"), QString("Train Sorvane")}) {
        JobRecorder launches;
        QPushButton* push = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == button)
                push = b;
        ASSERT_NE(push, nullptr) << button.toStdString();
        QTest::mouseClick(push, Qt::LeftButton);
        ASSERT_EQ(launches.jobs.size(), 1u) << button.toStdString();
        EXPECT_EQ(launches.jobs[0].arguments,
                  QStringList{button == "Segy viewer" ? "LCSegyMapEditor" : "LCSorvaneTrainingWidget"});
        // The buttons do not depend on a selected item, so a request left by an earlier launch
        // must not show through: the store read at the start has no keys.
        EXPECT_TRUE(keys(launches.jobs[0].store).empty());
    }
}

// ---- deletion -----------------------------------------------------------------------------------

TEST_F(DataTree, DeletingAMergeRemovesOnlyTheDatasetsNoOtherMergeUses)
{
    showTree();
    TempDir elsewhere;
    writeDataset(elsewhere.str(), "x", "3");
    // One entry for each outcome. d1 under A and d1 under B belong to this merge alone and go; Zed
    // is shared with m2; "." and ".." are no dataset names and would resolve to the Datasets
    // folder and the root above it; x lies under a root that is not in the user's list.
    writeLines(fs::path(A) / "Merges/m1/Datasets.csv",
               {"d1," + A, "Zed," + A, ".," + A, "..," + A, "x," + elsewhere.str(), "d1," + B});
    writeLines(fs::path(A) / "Merges/m2/Datasets.csv", {"Zed," + A});

    // No to the first question: nothing goes and the tree is not rebuilt.
    QStandardItemModel* before = window->model();
    // The model pointer saved above serves as the check: a reload installs a new model, so an
    // unchanged pointer means that the tree was left alone. Two steps are answered, the menu and
    // the question.
    ModalDriver no;
    no.triggerMenu("Delete this merge").press("Delete merge", "No");
    rightClick(top(0)->child(0, 0)->index());
    answerAll(no, 2);
    EXPECT_EQ(window->model(), before);
    EXPECT_TRUE(fs::exists(fs::path(A) / "Merges/m1"));

    QString kept;
    // Four steps this time: the menu, the two questions, and a closing box that names the datasets
    // left in place. Its text is copied out while the box is open and examined after the deletion.
    ModalDriver yes;
    yes.triggerMenu("Delete this merge")
        .press("Delete merge", "Yes")
        .press("Delete associated datasets", "Yes")
        .press("Datasets kept", "OK", [&](QWidget* box) { kept = ModalDriver::titleOrText(box); });
    rightClick(top(0)->child(0, 0)->index());
    answerAll(yes, 4);
    // The datasets deleted lie under two roots: the second d1 goes although the merge itself was
    // under A, because the list names the root of each dataset.
    EXPECT_FALSE(fs::exists(fs::path(A) / "Merges/m1"));
    EXPECT_FALSE(fs::exists(fs::path(A) / "Datasets/d1"));
    EXPECT_FALSE(fs::exists(fs::path(B) / "Datasets/d1"));
    EXPECT_TRUE(fs::exists(fs::path(A) / "Datasets/Zed"));
    EXPECT_TRUE(fs::exists(fs::path(B) / "Datasets/e0"));
    EXPECT_TRUE(fs::exists(elsewhere.path() / "Datasets/x"));
    EXPECT_TRUE(fs::exists(fs::path(A) / "Merges/m2"));
    // The closing box has to account for what stayed: the shared dataset with its reason, the
    // entry that is no name, and the root outside the list.
    EXPECT_TRUE(kept.contains("Zed")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("still used by another merge"));
    EXPECT_TRUE(kept.contains("..")) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QString::fromStdString(elsewhere.str())));
    EXPECT_EQ(child(top(0), "m1"), nullptr);
}

TEST_F(DataTree, DeletionAnswersDecideWhatGoes)
{
    showTree();
    struct Case {
        const char* what;
        bool csv;
        QString second;
        bool datasetGone;
    };
    // The second case answers Yes but has no Datasets.csv, so there is nothing known to delete and
    // d1 stays. Both cases end after the second question, without the box about kept datasets,
    // which makes three steps.
    for (const Case& c : {Case{"No to datasets", true, "No", false}, Case{"no list", false, "Yes", false}}) {
        // The merge is written anew for each case. The deletion in the first case took the whole
        // folder with its Datasets.csv, so the second case really starts without a list.
        writeMerge(A, "m1", "3", "24", "72");
        writeDataset(A, "d1", "3");
        if (c.csv)
            writeLines(fs::path(A) / "Merges/m1/Datasets.csv", {"d1," + A});
        window->reloadTree();
        window->tree()->expandAll();
        ModalDriver driver;
        driver.triggerMenu("Delete this merge")
            .press("Delete merge", "Yes")
            .press("Delete associated datasets", c.second);
        rightClick(child(top(0), "m1")->index());
        answerAll(driver, 3);
        EXPECT_FALSE(fs::exists(fs::path(A) / "Merges/m1")) << c.what;
        EXPECT_EQ(!fs::exists(fs::path(A) / "Datasets/d1"), c.datasetGone) << c.what;
    }

    // A merge-created event rebuilds the tree while the question is open: the answer still
    // deletes the dataset that was asked about.
    IPC_Controller& ipc = IPC_Controller::singleton();
    JobRecorder launches;
    ModalDriver dataset;
    // The callback runs while the question is still open. It sends the event and waits for it to
    // arrive, and the reload clears the clicked item; Yes is pressed only after that, so the slot
    // must have kept the dataset's name and root before it asked.
    dataset.triggerMenu("Delete this dataset").press("Delete dataset", "Yes", [&](QWidget*) {
        // The spy is made before the message is sent, so the signal cannot pass before anyone
        // listens.
        QSignalSpy created(&ipc, &IPC_Controller::ipc_mergeCreated);
        QtUDP_Sender::singleton().send_mergeCreated("nothere", A);
        EXPECT_TRUE(created.wait(10000));
        EXPECT_EQ(window->contextItem(), nullptr);
    });
    rightClick(child(top(1), "Zed")->index());
    answerAll(dataset, 2);
    EXPECT_FALSE(fs::exists(fs::path(A) / "Datasets/Zed"));
    EXPECT_TRUE(fs::exists(fs::path(A) / "Datasets/d1"));
    // The parent folder is checked too: a deletion that had lost the dataset's name would build a
    // path ending at Datasets and remove everything in it.
    EXPECT_TRUE(fs::exists(fs::path(A) / "Datasets"));
}

// ---- events and data roots ----------------------------------------------------------------------

TEST_F(DataTree, AMergeCreatedEventReloadsAndOpensOnlyMergesTheUserHolds)
{
    JobRecorder launches;
    IPC_Controller& ipc = IPC_Controller::singleton();
    // Sends the event through the real sender and waits until the controller has announced it. The
    // ASSERT leaves only the lambda, not the test, but it still marks the test as failed.
    auto deliver = [&](const std::string& merge, const std::string& root) {
        QSignalSpy spy(&ipc, &IPC_Controller::ipc_mergeCreated);
        QtUDP_Sender::singleton().send_mergeCreated(merge, root);
        ASSERT_TRUE(spy.wait(10000));
    };
    // Written after the window was built, so the row found below can only come from the reload
    // that the event caused.
    writeMerge(A, "m9", "1", "1", "1");
    deliver("m9", A);
    ASSERT_NE(child(top(0), "m9"), nullptr);
    ASSERT_EQ(launches.jobs.size(), 1u);
    EXPECT_EQ(launches.jobs[0].arguments, QStringList{"LCRefractionProject"});
    EXPECT_EQ(launches.jobs[0].store->value_get(WG::Merge_Name), "m9");
    EXPECT_EQ(launches.jobs[0].store->value_get(WG::QuandorPath), A);
    deliver("m9", A);
    // The same event delivered again launches again; the window does not remember which merges it
    // has opened.
    EXPECT_EQ(launches.jobs.size(), 2u);

    // A merge under a root the user does not hold, or under no root at all, opens nothing; the
    // tree is still rebuilt.
    TempDir other;
    writeMerge(other.str(), "m9", "1", "1", "1");
    // "fresh" and "fresher" mark the rebuild: neither is named in an event, so their rows show
    // that the tree was read again even though nothing was opened.
    writeMerge(A, "fresh", "1", "1", "1");
    deliver("m9", other.str());
    EXPECT_NE(child(top(0), "fresh"), nullptr);
    writeMerge(A, "fresher", "1", "1", "1");
    deliver("nothere", A);
    EXPECT_NE(child(top(0), "fresher"), nullptr);
    EXPECT_EQ(launches.jobs.size(), 2u);
}

TEST_F(DataTree, ThePingTimerSendsOnePing)
{
    QSignalSpy spy(&IPC_Controller::singleton(), &IPC_Controller::ipc_ping);
    // The timer's handler is called directly instead of waiting for the timer. The ping goes out
    // and comes back through the receiver, hence the wait.
    window->handleCheckMemory();
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DataTree, SelectPathStoresAndReloadsOnlyForUsablePaths)
{
    // The toolkit's folder dialog gives only existing folders (or nothing after Cancel).
    QSettings().remove("Path");
    // The stored path was removed just before, so a key that exists after Cancel could only have
    // been written by this call.
    ModalDriver cancelled;
    cancelled.expect("Select path", cancel());
    window->selectPath();
    cancelled.finish();
    EXPECT_FALSE(QSettings().contains("Path"));

    QStandardItemModel* before = window->model();
    ModalDriver good;
    // Choosing B has to change four things together: the stored setting, the current root, the
    // label and the model of the tree.
    good.expect("Select path", answerWith(QString::fromStdString(B), "Choose"));
    window->selectPath();
    good.finish();
    EXPECT_EQ(QSettings().value("Path").toString().toStdString(), B);
    EXPECT_EQ(QuandorAppData::singleton().m_quandorPath, B);
    EXPECT_TRUE(window->m_pathLabel->text().contains(QString::fromStdString(B)));
    EXPECT_TRUE(window->m_pathLabel->text().contains("blue"));
    EXPECT_NE(window->model(), before);

    EXPECT_EQ(QuandorAppData::singleton().m_quandorPath, B);
}

TEST_F(DataTree, EditingTheDataRootListStoresItAndReloads)
{
    showTree();
    // Finds the row by its text and adds it to the selection without clearing what is already
    // selected. A root that is not listed selects nothing, and the button pressed next then has
    // nothing to remove.
    auto selectRow = [](MultiPathSelectionWidget* list, const std::string& root) {
        for (int r = 0; r < list->m_view->model()->rowCount(); ++r)
            if (list->m_view->model()->index(r, 0).data().toString().toStdString() == root)
                list->m_view->selectionModel()->select(list->m_view->model()->index(r, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Clicks the first button with the text and returns; reaching the end of the loop means there
    // was none, which is reported as a failure and not passed over.
    auto clickButton = [](QWidget* parent, const QString& text) {
        for (QPushButton* b : parent->findChildren<QPushButton*>())
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    };
    using Roots = std::vector<std::string>;

    // The managing dialog: Cancel keeps the list, OK stores the edited one and reloads.
    for (const QString& answer : {QString("Cancel"), QString("OK")}) {
        // Cancel comes before OK in the loop because OK changes the stored list. Both rounds then
        // find A and B in the dialog, and the second round also shows that the removal cancelled
        // in the first was really dropped.
        QStandardItemModel* before = window->model();
        ModalDriver driver;
        driver.press("Select QuandorData paths", answer, [&](QWidget* dialog) {
            auto* list = dialog->findChild<MultiPathSelectionWidget*>();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->list_all(), (Roots{A, B}));
            selectRow(list, B);
            clickButton(list, "Remove selected");
        });
        window->handleManageQuandorDirectories();
        driver.finish();
        if (answer == "Cancel") {
            EXPECT_EQ(QuandorAppData::singleton().quandorPathList_get(), (Roots{A, B}));
            EXPECT_EQ(window->model(), before);
        } else {
            EXPECT_EQ(QuandorAppData::singleton().quandorPathList_get(), (Roots{A}));
            EXPECT_NE(window->model(), before);
            EXPECT_EQ(top(2)->rowCount(), 0); // u1 lies under B
        }
    }

    // The list of the window: removing B there stores the list and reloads at once.
    QuandorAppData::singleton().quandorPathList_set({A, B});
    // The OK round has removed B, so both roots are put back in the stored list and in the
    // window's own list widget; setting one does not stand in for the other here. After the reload
    // u1 is visible again.
    window->m_pathSelection->list_insert({A, B});
    window->reloadTree();
    ASSERT_EQ(top(2)->rowCount(), 1);
    selectRow(window->m_pathSelection, B);
    clickButton(window->m_pathSelection, "Remove selected");
    EXPECT_EQ(QuandorAppData::singleton().quandorPathList_get(), (Roots{A}));
    EXPECT_EQ(top(2)->rowCount(), 0);
    // Zed and d1 under A are left; d1 under B went with its root.
    EXPECT_EQ(top(1)->rowCount(), 2);
}

TEST_F(DataTree, SlotsThatNothingConnectsDoWhatTheySay)
{
    showTree();
    // The merge data alone, without the dataset list or the tab.
    window->m_mergePath = A;
    // The path and name that a selection would set are written by hand, and the tab is moved to
    // index 2, so the check below shows that loading the merge data does not switch tabs.
    window->m_mergeName = "m2";
    window->m_detailTabs->setCurrentIndex(2);
    window->handleLoadMergeData();
    EXPECT_EQ(window->m_mergeGeometry->m_path, A + "/Merges/m2");
    EXPECT_EQ(window->m_detailTabs->currentIndex(), 2);

    const Captured expanded = capture([&] { window->handleExpanded(top(0)->index()); });
    EXPECT_TRUE(expanded.printed("QuandorTreeWidget::handleExpanded"));

    // One job-update event with an empty status.
    QSignalSpy updates(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobupdate);
    // The message is sent and received in the same process, so the spy above counts it; exactly
    // one must arrive.
    const Captured sent = capture([&] { window->test_mpi(); });
    EXPECT_TRUE(sent.printed("QuandorTreeWidget::test_mpi() after send"));
    ASSERT_TRUE(updates.wait(10000));
    EXPECT_EQ(updates.count(), 1);

    // The suggestions go on in the saved defaults.
    window->suggestions_show();
    // Read back from the file in the home folder and not from memory, because the setting has to
    // last beyond the window. The fallback "missing" would show that the key was never written.
    auto defaults = QuandorFileSystem::singleton().dataStore_read(QuandorAppData::singleton().m_home +
                                                                  "/quandor_defaults.ds");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->value_get(WG::SuggestionsOn, "missing"), "1");
}

// ---- creation dialogs ---------------------------------------------------------------------------

TEST_F(DataTree, NewMergeOffersUsableDatasetsAndRefusesBadRequests)
{
    // The shot count is text, so e1 must not be offered. With e0 at 0 shots also left out, the
    // dialog lists the same three datasets as the tree.
    writeDataset(B, "e1", "abc");
    // `clicks` lists rows to toggle in turn. The first case, {1, 1}, selects row 1 and then
    // deselects it, which leaves an empty selection that has been touched; the other cases select
    // one dataset, so only the name can be at fault.
    struct Case {
        QString root;
        QString name;
        std::vector<int> clicks;
        QString title;
        QString text;
    };
    const std::vector<Case> cases = {
        {QString::fromStdString(A), "new", {1, 1}, "Cannot merge", "Must select at least one dataset"},
        {QString::fromStdString(A), "", {1}, "Cannot merge", "Must enter merge name"},
        {QString::fromStdString(A), "m1", {1}, "Cannot create new merge", "Merge already exists"},
        {QString::fromStdString(A), "a/b", {1}, "Cannot merge", "Name must be a single folder name"},
        {QString::fromStdString(A), "..", {1}, "Cannot merge", "Name must be a single folder name"},
    };
    for (const Case& c : cases) {
        JobRecorder launches;
        ModalDriver driver;
        driver
            .press("New merge", "OK",
                   [&](QWidget* dialog) {
                       auto* view = dialog->findChild<SimpleTableWidget*>();
                       // Row 2 is d1 under B, so the second column is what tells it apart from row
                       // 1, which has the same name.
                       ASSERT_EQ(view->model()->rowCount(), 3);
                       EXPECT_EQ(view->model()->index(0, 0).data().toString(), "Zed");
                       EXPECT_EQ(view->model()->index(2, 1).data().toString().toStdString(), B);
                       for (int row : c.clicks)
                           view->selectionModel()->select(view->model()->index(row, 0),
                                                          QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
                       field<QComboBox>(dialog, "QuandorData path")->setCurrentText(c.root);
                       field<QLineEdit>(dialog, "Name")->setText(c.name);
                   })
            .press(c.title, "OK", says(c.text));
        window->merge_new_existing_datasets();
        driver.finish();
        EXPECT_TRUE(launches.jobs.empty()) << c.text.toStdString();
    }

    JobRecorder launches;
    ModalDriver driver;
    // The name m1 was refused under A above and is accepted under B: whether a merge exists is
    // decided within the chosen root.
    driver.press("New merge", "OK", [&](QWidget* dialog) {
        auto* view = dialog->findChild<SimpleTableWidget*>();
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        field<QComboBox>(dialog, "QuandorData path")->setCurrentText(QString::fromStdString(B));
        field<QLineEdit>(dialog, "Name")->setText("m1");
    });
    window->merge_new_existing_datasets();
    driver.finish();
    ASSERT_EQ(launches.jobs.size(), 1u);
    auto store = launches.jobs[0].store;
    EXPECT_EQ(keys(store), sorted({WG::Merge_Name, WG::QuandorPath, "Datasets", "leSize", WG::Units, WG::ClassName}));
    // The chosen dataset lies under A while the merge goes to B, which is why each entry carries
    // the root after the name, separated by a comma.
    EXPECT_EQ(store->list_get("Datasets"), (std::vector<std::string>{"d1," + A}));
    EXPECT_EQ(store->value_get("leSize"), "200");
    EXPECT_EQ(store->value_get(WG::ClassName), "ProjectMergeJob_Datasets");
    // The window only asks for the job. The recorder starts nothing, so a folder found here would
    // have been made by the window itself.
    EXPECT_FALSE(fs::exists(fs::path(B) / "Merges/m1"));
}

TEST_F(DataTree, ImportDialogsWriteTheirJobsKeys)
{
    // Two header maps for the two outcomes: one without the prestack entries, which the dialog
    // must refuse, and one with them.
    const std::string poststack = ImagingTest::writeMap(A + "/post.segy_csv");
    const std::string prestack = A + "/pre.segy_csv";
    auto map = SegyDictionary::instance();
    map->addPrestack();
    map->saveCSV(prestack);

    JobRecorder launches;
    // Each refusal leaves the dialog open; Cancel then closes it.
    ModalDriver refused;
    // The steps follow one dialog through three states. It opens and is accepted with the wrong
    // map, is shown again and accepted with the right map but no files, and is then cancelled. OK
    // is pressed later, outside the driver's own turn, because the refusal box opens while the
    // dialog is still there.
    const QString title = "Create new project using SEG-Y files";
    refused
        .expect(title, pressLater("OK", [&](QWidget* d) {
                    field<QLineEdit>(d, "Header map")->setText(QString::fromStdString(poststack));
                }))
        .press("Cannot import SEGY", "OK", says("SEGY dictionary must have prestack entries"))
        .expect(title, pressLater("OK", [&](QWidget* d) {
                    field<QLineEdit>(d, "Header map")->setText(QString::fromStdString(prestack));
                }))
        .press("Cannot import SEGY", "OK", says("Must select at least one SEGY file"))
        .press(title, "Cancel");
    window->dataset_newDataset_Segy();
    refused.finish();
    EXPECT_TRUE(launches.jobs.empty());

    ModalDriver segy;
    // With a usable map and one file the dialog closes on the first OK, so a plain press is enough
    // here.
    segy.press("Create new project using SEG-Y files", "OK", [&](QWidget* d) {
        field<QLineEdit>(d, "New dataset name")->setText("s1");
        field<QLineEdit>(d, "Header map")->setText(QString::fromStdString(prestack));
        d->findChild<MultiFileSelectionWidget*>()->insertList({"/data/a.sgy"});
    });
    window->dataset_newDataset_Segy();
    segy.finish();
    ASSERT_EQ(launches.jobs.size(), 1u);
    std::vector<std::string> expected = {"Sparse_Generate", "Sparse_MinOff", "Sparse_MaxOff", "Sparse_CenterSpacing",
                                         "Sparse_Radius", "Sparse_BinSize", "Sparse_BinCount", "Sparse_TraceLength",
                                         "Sparse_Digi", "Sparse_Time0", "DatasetName", "Dictionary", WG::QuandorPath,
                                         "leSize", WG::ClassName};
    // "Files" is a list and the other names are single values; keys() merges the two kinds, so it
    // is added to the same expectation.
    expected.push_back("Files");
    EXPECT_EQ(keys(launches.jobs[0].store), sorted(expected));
    EXPECT_EQ(launches.jobs[0].store->list_get("Files"), (std::vector<std::string>{"/data/a.sgy"}));
    EXPECT_EQ(launches.jobs[0].store->value_get(WG::ClassName), "SegyImportJob");

    // `isMerge` is the flag by which one import job knows whether to make a merge as well, as the
    // dialogs for a merge and for a dataset send nearly the same keys.
    struct Case {
        void (QuandorTreeWidget::*slot)();
        QString title;
        QString nameLabel;
        QString fileLabel;
        std::vector<std::string> keys;
        std::string isMerge;
    };
    // The two GLI3D cases have the same title and keys, and differ only in the label of the name
    // field and the flag. The last case takes a prefix in place of a name, so it has neither
    // DatasetName nor leMergeName among its keys.
    const std::vector<Case> cases = {
        {&QuandorTreeWidget::merge_new_gli3d, "Import GLI3D file", "New merge name", "GLI file name",
         {"DatasetName", WG::QuandorPath, "GLI", "is_merge", "leSize", "fsgli", "leMergeName", "cmbQuandorData",
          WG::ClassName},
         "1"},
        {&QuandorTreeWidget::dataset_newDataset_GLI, "Import GLI3D file", "New dataset name", "GLI file name",
         {"DatasetName", WG::QuandorPath, "GLI", "is_merge", "leSize", "fsgli", "leMergeName", "cmbQuandorData",
          WG::ClassName},
         "0"},
        {&QuandorTreeWidget::merge_new_binary_pick_format, "New dataset using binary picks", "Merge name",
         "Binary data path",
         {"leDatasetCount", "leDec", "leSize", "DatasetName", WG::QuandorPath, "BinaryPath", "is_merge", "fsbin",
          "leMergeName", "cmbQuandorData", WG::ClassName},
         "1"},
        {&QuandorTreeWidget::dataset_multiple_Binary, "Multiple binary pick data import",
         "Dataset name prefix (optional)", "Top level path",
         {"leDatasetCount", "leDec", "leSize", "Prefix", WG::QuandorPath, "ParentPath", "is_merge", WG::ClassName},
         "0"},
    };
    for (const Case& c : cases) {
        JobRecorder each;
        ModalDriver driver;
        // Only the name and the input path are typed, so the remaining values in the request are
        // those with which the dialog opens.
        driver.press(c.title, "OK", [&](QWidget* d) {
            field<QLineEdit>(d, c.nameLabel)->setText("n7");
            field<QLineEdit>(d, c.fileLabel)->setText("/data/in");
        });
        (window.get()->*c.slot)();
        driver.finish();
        ASSERT_EQ(each.jobs.size(), 1u) << c.title.toStdString();
        auto store = each.jobs[0].store;
        EXPECT_EQ(keys(store), sorted(c.keys)) << c.title.toStdString();
        EXPECT_EQ(store->value_get("is_merge"), c.isMerge);
        // Present for three of the four cases. There the merge name repeats the name typed, even
        // for the dataset import, where the flag is 0, and the root is the current one, A.
        if (store->value_exists("leMergeName")) {
            EXPECT_EQ(store->value_get("leMergeName"), "n7");
            EXPECT_EQ(store->value_get("cmbQuandorData"), A);
        }
        // The import of several files sends the typed text as a prefix. The decimation field and
        // the bin size were not touched, so 1 and 100 are the values the dialog starts with.
        if (c.title.startsWith("Multiple")) {
            EXPECT_EQ(store->value_get("leDec"), "1");
            EXPECT_EQ(store->value_get("leSize"), "100");
            EXPECT_EQ(store->value_get("Prefix"), "n7");
        }
    }
}

// A user who picks the files and names the dataset before choosing a usable header map: the
// refusal names the entries the map lacks, and the dialog stays open with the files, the name and
// the map as entered (the files list in the picture still shows the file), so that choosing
// another map and OK start the import with everything.
TEST_F(DataTree, SegyDialogKeepsItsInputAfterARefusal)
{
    const std::string poststack = ImagingTest::writeMap(A + "/post.segy_csv");
    const std::string prestack = A + "/pre.segy_csv";
    auto map = SegyDictionary::instance();
    map->addPrestack();
    map->saveCSV(prestack);
    const QString title = "Create new project using SEG-Y files";
    const std::string file = A + "/line5_shot1.sgy";

    JobRecorder launches;
    ModalDriver driver;
    // Both are filled from inside the dialog while it is open and examined after it has closed, so
    // they are declared out here and captured by reference.
    QImage kept;
    QRect filesRect;
    driver
        .expect(title, pressLater("OK",
                                  [&](QWidget* d) {
                                      d->findChild<MultiFileSelectionWidget*>()->addFile(QString::fromStdString(file));
                                      field<QLineEdit>(d, "New dataset name")->setText("line5");
                                      field<QLineEdit>(d, "Bin size")->setText("50");
                                      field<QLineEdit>(d, "Header map")->setText(QString::fromStdString(poststack));
                                  }))
        .press("Cannot import SEGY", "OK",
               [](QWidget* box) {
                   const QString text = ModalDriver::titleOrText(box);
                   EXPECT_TRUE(text.contains("lacks entries")) << text.toStdString();
                   // The box has to name the missing entries one by one, in this order, so that
                   // the user knows what a usable map needs.
                   EXPECT_TRUE(text.contains("prestack entries: Shot PointNumber, Shot Easting, Shot Northing, "
                                             "Station PointNumber, Station Easting, Station Northing"))
                       << text.toStdString();
               })
        .expect(title, pressLater("OK", [&](QWidget* d) {
            // The four checks come before the map is replaced below: they describe the dialog as
            // the refusal left it, including the map that was refused.
            EXPECT_EQ(field<QLineEdit>(d, "New dataset name")->text(), "line5");
            EXPECT_EQ(field<QLineEdit>(d, "Bin size")->text(), "50");
            EXPECT_EQ(field<QLineEdit>(d, "Header map")->text().toStdString(), poststack);
            EXPECT_EQ(d->findChild<MultiFileSelectionWidget*>()->selected_std(), std::vector<std::string>{file});
            d->resize(700, 700);
            auto* files = d->findChild<MultiFileSelectionWidget*>()->m_view;
            // The list's rectangle is taken after the resize and in the dialog's coordinates, the
            // ones in which the picture is addressed below.
            filesRect = QRect(files->mapTo(d, QPoint(0, 0)), files->size());
            kept = showAndGrab(d, "segy_dataset_after_refusal");
            field<QLineEdit>(d, "Header map")->setText(QString::fromStdString(prestack));
        }));
    window->dataset_newDataset_Segy();
    driver.finish();

    ASSERT_FALSE(kept.isNull());
    // Looks for one pixel with a lightness under 80 (of 255) within the list, which the letters of
    // a file name provide on a light background. Both loops stop at the first hit; an empty list
    // would leave the flag false.
    bool dark = false;
    for (int x = filesRect.left(); x <= filesRect.right() && !dark; ++x)
        for (int y = filesRect.top(); y <= filesRect.bottom() && !dark; ++y)
            dark = kept.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(dark) << "the files list is blank after the refusal";

    ASSERT_EQ(launches.jobs.size(), 1u);
    const auto& s = launches.jobs[0].store;
    EXPECT_EQ(s->value_get(WG::ClassName), "SegyImportJob");
    // Only the map was entered after the refusal. The file, the name and the bin size in the
    // request were typed before it, so they prove that the input was carried over.
    EXPECT_EQ(s->value_get("Dictionary"), prestack);
    EXPECT_EQ(s->list_get("Files"), std::vector<std::string>{file});
    EXPECT_EQ(s->value_get("DatasetName"), "line5");
    EXPECT_EQ(s->value_get("leSize"), "50");
}

TEST_F(DataTree, NamesThatAreNotOneFolderNameAreRefusedEverywhere)
{
    const std::string prestack = A + "/pre.segy_csv";
    auto map = SegyDictionary::instance();
    map->addPrestack();
    map->saveCSV(prestack);
    const std::string gridFile = A + "/grid_in.csv";
    // The four corners of a grid with inlines 1-11 and crosslines 1-21. X grows by 250 over 10
    // inlines, which is 25 for each, and Y by 250 over 20 crosslines, which is 12.5 for each.
    writeLines(gridFile, {"1,1,1000,2000", "11,1,1250,2000", "1,21,1000,2250", "11,21,1250,2250"});
    const QString bad = "a/b";
    // Selects the first root in the last list of the dialog and does nothing where the dialog has
    // no list. Without a selected root the dialogs would refuse for that reason and the name would
    // not be tested.
    auto pickRoot = [](QWidget* d) {
        if (!d->findChildren<QListWidget*>().isEmpty())
            d->findChildren<QListWidget*>().back()->setCurrentRow(0);
    };
    // `more` fills in whatever else the dialog insists on, so that the name is the only thing left
    // to refuse. It is empty for dialogs where the name alone is enough to reach the check.
    struct Case {
        void (QuandorTreeWidget::*slot)();
        QString title;
        QString nameLabel;
        std::function<void(QWidget*)> more;
        bool staysOpen = false; // the dialog stays open after the refusal
    };
    const std::vector<Case> cases = {
        {&QuandorTreeWidget::dataset_newDataset_Segy, "Create new project using SEG-Y files", "New dataset name",
         [&](QWidget* d) {
             field<QLineEdit>(d, "Header map")->setText(QString::fromStdString(prestack));
             d->findChild<MultiFileSelectionWidget*>()->insertList({"/data/a.sgy"});
         },
         true},
        {&QuandorTreeWidget::merge_new_gli3d, "Import GLI3D file", "New merge name", {}},
        {&QuandorTreeWidget::dataset_newDataset_Binary, "New dataset using binary picks", "Dataset name", {}},
        {&QuandorTreeWidget::merge_new_multiple_binary_pick_format, "Multiple binary pick data import",
         "Merge / dataset name prefix (optional)", {}},
        {&QuandorTreeWidget::gravity_new, "Create new gravity project", "Project name", pickRoot},
        {&QuandorTreeWidget::uphole_newSurvey, "Create new uphole survey", "New uphole survey name", {}},
        {&QuandorTreeWidget::image_new_csv, "Create new image project", "Project name",
         [&](QWidget* d) {
             field<QLineEdit>(d, "Grid file")->setText(QString::fromStdString(gridFile));
             pickRoot(d);
         }},
    };
    for (const Case& c : cases) {
        JobRecorder launches;
        ModalDriver driver;
        // Used by both branches below. It refers to the current case, so it must not be kept
        // beyond this turn of the loop.
        const ModalDriver::Action fill = [&](QWidget* d) {
            field<QLineEdit>(d, c.nameLabel)->setText(bad);
            if (c.more)
                c.more(d);
        };
        // The dialog that stays open appears a second time after the refusal. It must still show
        // the refused name, and it has to be cancelled so that the slot returns; the other dialogs
        // are gone once the box is answered.
        if (c.staysOpen)
            driver.expect(c.title, pressLater("OK", fill))
                .press("Name must be a single folder name", "OK")
                .press(c.title, "Cancel", [&](QWidget* d) { EXPECT_EQ(field<QLineEdit>(d, c.nameLabel)->text(), bad); });
        else
            driver.press(c.title, "OK", fill).press("Name must be a single folder name", "OK");
        (window.get()->*c.slot)();
        driver.finish();
        // A refused name starts no job. Below, both roots are searched at every depth for a folder
        // "a", which is what creating the path "a/b" would have left behind.
        EXPECT_TRUE(launches.jobs.empty()) << c.title.toStdString();
    }
    // Nothing was made under either root.
    for (const std::string& root : {A, B})
        for (const auto& entry : fs::recursive_directory_iterator(root))
            EXPECT_NE(entry.path().filename(), "a") << entry.path();
}

TEST_F(DataTree, GravityAndUpholeProjectsAreMadeInTheWindow)
{
    showTree();
    // Two refusals with one dialog and one box each, answered by the two calls below. The first
    // leaves everything blank and is stopped by the name; the second has a name but no root
    // selected, so the checks run in that order.
    ModalDriver refused;
    refused
        .press("Create new gravity project", "OK", [](QWidget*) {})
        .press("Cannot create project", "OK", says("Must enter name"))
        .press("Create new gravity project", "OK", [](QWidget* d) { field<QLineEdit>(d, "Project name")->setText("g2"); })
        .press("Cannot create project", "OK", says("Must select QuandorData directory"));
    window->gravity_new();
    window->gravity_new();
    refused.finish();
    EXPECT_FALSE(fs::exists(fs::path(B) / "GravityProjects/g2"));

    // The units chosen are the project's: recorded when it is made, kept when it is asked for again.
    ModalDriver gravity;
    // Row 1 of the root list is B, where g1 already lies. The dialog is reached through the
    // context menu of the group, so the menu counts as one of the two steps.
    gravity.triggerMenu("Create new gravity project")
        .press("Create new gravity project", "OK", [&](QWidget* d) {
            field<QLineEdit>(d, "Project name")->setText("g2");
            field<QComboBox>(d, "Project units")->setCurrentText("Meters");
            d->findChildren<QListWidget*>().back()->setCurrentRow(1);
        });
    rightClick(top(3)->index());
    answerAll(gravity, 2);
    const std::string description = (fs::path(B) / "GravityProjects/g2/Description.file").string();
    ASSERT_TRUE(fs::exists(description));
    // The new row is there without a call to reloadTree: the window reads the tree again itself
    // after making the project.
    EXPECT_EQ(top(3)->rowCount(), 2);
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(description)->value_get(WG::Units, "none"), "Meters");
    // The name and root are those of the project just made, and no units are chosen this time. The
    // box must name the recorded units, and the description read afterwards must still say Meters.
    ModalDriver again;
    again
        .press("Create new gravity project", "OK",
               [&](QWidget* d) {
                   field<QLineEdit>(d, "Project name")->setText("g2");
                   d->findChildren<QListWidget*>().back()->setCurrentRow(1);
               })
        .press("The project g2 exists already, made in Meters: it keeps its units", "OK");
    window->gravity_new();
    again.finish();
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(description)->value_get(WG::Units, "none"), "Meters");

    // Three calls: "u" is refused as too short, an empty name is refused with a message of its
    // own, and "u2" is accepted. Two characters are thus the shortest name allowed.
    ModalDriver uphole;
    uphole
        .press("Create new uphole survey", "OK",
               [](QWidget* d) { field<QLineEdit>(d, "New uphole survey name")->setText("u"); })
        .press("No survey created: the name is too short. Type a name of at least two characters.", "OK")
        .press("Create new uphole survey", "OK",
               [](QWidget* d) { field<QLineEdit>(d, "New uphole survey name")->setText(""); })
        .press("No survey created: the name is empty. Type a name of at least two characters.", "OK")
        .press("Create new uphole survey", "OK", [](QWidget* d) {
            field<QLineEdit>(d, "New uphole survey name")->setText("u2");
        });
    window->uphole_newSurvey();
    EXPECT_FALSE(fs::exists(fs::path(A) / "UpholeSurveys/u"));
    window->uphole_newSurvey();
    // Two refusals with a dialog and a box each make four answers. Checking the number here shows
    // that neither call opened the dialog again after its refusal.
    EXPECT_EQ(uphole.answered(), 4);
    window->uphole_newSurvey();
    uphole.finish();
    // No root was chosen in the dialog, and the survey was made under A, the first of the two.
    EXPECT_TRUE(fs::exists(fs::path(A) / "UpholeSurveys/u2"));
    EXPECT_NE(child(top(2), "u2"), nullptr);
}

TEST_F(DataTree, ImageProjectsFromACsvGridAndAStack)
{
    const std::string gridFile = A + "/grid_in.csv";
    writeLines(gridFile, {"1,1,1000,2000", "11,1,1250,2000", "1,21,1000,2250", "11,21,1250,2250"});
    // An empty folder is enough to count as an existing project, and it must still be empty after
    // the refusal.
    fs::create_directories(fs::path(A) / "Images/Taken");
    ModalDriver refused;
    // Each of the three calls meets one reason: the one-letter name "P" is treated as no name,
    // "Pm" has no grid file, and "Taken" exists already. The other fields are valid where a later
    // check has to be reached.
    refused
        .press("Create new image project", "OK",
               [&](QWidget* d) {
                   field<QLineEdit>(d, "Project name")->setText("P");
                   field<QLineEdit>(d, "Grid file")->setText(QString::fromStdString(gridFile));
                   d->findChildren<QListWidget*>().back()->setCurrentRow(0);
               })
        .press("Cannot create project", "OK", says("Must enter name"))
        .press("Create new image project", "OK", [&](QWidget* d) { field<QLineEdit>(d, "Project name")->setText("Pm"); })
        .press("Cannot create project", "OK", says("Must select grid file"))
        .press("Create new image project", "OK",
               [&](QWidget* d) {
                   field<QLineEdit>(d, "Project name")->setText("Taken");
                   field<QLineEdit>(d, "Grid file")->setText(QString::fromStdString(gridFile));
                   d->findChildren<QListWidget*>().back()->setCurrentRow(0);
               })
        .press("Cannot create project", "OK", says("Project already exists"));
    window->image_new_csv();
    window->image_new_csv();
    window->image_new_csv();
    refused.finish();
    EXPECT_TRUE(fs::is_empty(fs::path(A) / "Images/Taken"));

    ModalDriver csv;
    csv.press("Create new image project", "OK", [&](QWidget* d) {
        field<QLineEdit>(d, "Project name")->setText("Pm");
        field<QComboBox>(d, "Project units")->setCurrentText("Meters");
        field<QLineEdit>(d, "Grid file")->setText(QString::fromStdString(gridFile));
        d->findChildren<QListWidget*>().back()->setCurrentRow(0);
    });
    window->image_new_csv();
    csv.finish();
    // A line must hold two whole numbers and two decimals and then end: `tail` would catch a
    // further character and raise sscanf's result from 4 to 5. The second check wants three
    // decimals in the last value, as in "2000.000", where the part from the point on has 4
    // characters.
    for (const std::string& line : fileLines(A + "/Images/Pm/grid.csv"))
        if (!line.empty()) {
            int i = 0, c = 0;
            double x = 0, y = 0;
            char tail = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "%d,%d,%lf,%lf%c", &i, &c, &x, &y, &tail), 4) << line;
            EXPECT_EQ(line.substr(line.rfind('.')).size(), 4u) << line;
        }
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(A + "/Images/Pm/info.bin")->value_get(WG::Units),
              "Meters");

    // From a post-stack file written by segyio: the grid matches its headers.
    const std::string map = ImagingTest::writeMap(A + "/post.segy_csv");
    // Four inlines by five crosslines, a different number each way, so that swapped directions
    // would show in the corner checks below.
    ImagingTest::GridSpec g;
    g.ni = 4;
    g.nc = 5;
    const std::string segy = A + "/stack.sgy";
    ImagingTest::writeSegy(segy, 8, ImagingTest::fullGrid(g));
    QString first, interval;
    ModalDriver stack;
    stack.press("Create new image project", "OK", [&](QWidget* d) {
        field<QLineEdit>(d, "Image project name")->setText("Img");
        field<QLineEdit>(d, "SEGY dictionary file")->setText(QString::fromStdString(map));
        field<QLineEdit>(d, "SEGY file")->setText(QString::fromStdString(segy));
        // Both fields are given unusable text before the handlers are connected, so the handlers
        // record only what the dialog itself puts there afterwards: "abc" becomes "0", and an
        // interval of 0 becomes 0.0001.
        QLineEdit* f = field<QLineEdit>(d, "First sample time (or depth)");
        QLineEdit* i = field<QLineEdit>(d, "Sample interval");
        f->setText("abc");
        i->setText("0");
        QObject::connect(f, &QLineEdit::textChanged, [&](const QString& t) { first = t; });
        QObject::connect(i, &QLineEdit::textChanged, [&](const QString& t) { interval = t; });
        d->findChildren<QListWidget*>().back()->setCurrentRow(0);
    });
    StallMeter meter;
    // The project is made from the file within this call, so the meter covers the whole of it, the
    // dialog included.
    const qint64 stall = meter.measure([&] { window->image_new_stack(); });
    stack.finish();
    EXPECT_EQ(first, "0");
    EXPECT_EQ(interval, "0.0001");
    EXPECT_LT(stall, 200);
    Grid3D grid;
    ASSERT_TRUE(grid.importCSV(A + "/Images/Img/grid.csv", true));
    // The four corners are enough to fix the origin and both directions. Every step of a line
    // moves the position by 1, so the first corner lies at 1000 + i0 and 2000 + c0; the tolerance
    // matches the three decimals of the file.
    for (int il : {g.i0, g.i0 + g.ni - 1})
        for (int xl : {g.c0, g.c0 + g.nc - 1}) {
            EXPECT_NEAR(grid.worldX(il, xl), 1000 + il, 1e-3);
            EXPECT_NEAR(grid.worldY(il, xl), 2000 + xl, 1e-3);
        }
    auto stackProject = Project_Image::instance(A, "Img");
    ASSERT_NE(stackProject, nullptr);
    // The dialog has no field filled in for the stack's name, and the imported volume gets
    // "DefaultStack".
    EXPECT_EQ(stackProject->stack_list(), (std::vector<std::string>{"DefaultStack"}));

    // The same file as a velocity volume goes into the project's velocities.
    ModalDriver velocity;
    // The same map and file are used as for the stack. Only the slot differs, so the empty stack
    // list at the end shows that the volume went to the velocities alone.
    velocity.press("Create new image project", "OK", [&](QWidget* d) {
        field<QLineEdit>(d, "Image project name")->setText("ImgV");
        field<QLineEdit>(d, "SEGY dictionary file")->setText(QString::fromStdString(map));
        field<QLineEdit>(d, "SEGY file")->setText(QString::fromStdString(segy));
        field<QLineEdit>(d, "Imported velocity name")->setText("V1");
        d->findChildren<QListWidget*>().back()->setCurrentRow(0);
    });
    window->image_new_velocity();
    velocity.finish();
    auto velocityProject = Project_Image::instance(A, "ImgV");
    ASSERT_NE(velocityProject, nullptr);
    EXPECT_EQ(velocityProject->velocity_list(), (std::vector<std::string>{"V1"}));
    EXPECT_TRUE(velocityProject->stack_list().empty());
}

// ---- SEG-Y import wizard ------------------------------------------------------------------------

namespace {

// Fills the wizard's pages and accepts it.
struct WizardAnswers {
    std::string map;
    std::vector<std::string> roots; // rows of the root list to select, by text
    // The defaults describe a usable request with five datasets for each root, so a test sets only
    // the map, the roots and whatever it is about.
    QString count = "5";
    QString base = "Line7";
    QString mergeName;
    bool createMerge = false;
    bool files = true;

    ModalDriver::Action action() const
    {
        // The answers are copied into the function, so it stays valid when the struct is changed
        // or gone before the wizard opens.
        return [*this](QWidget* window) {
            auto* wizard = qobject_cast<QWizard*>(window);
            ASSERT_NE(wizard, nullptr);
            // Fields of later pages can be filled while the first page is showing, because the
            // search runs over all children of the wizard, visible or not.
            field<QLineEdit>(wizard, "Header map")->setText(QString::fromStdString(map));
            if (files)
                wizard->findChild<MultiFileSelectionWidget*>()->insertList({"/data/a.sgy"});
            field<QLineEdit>(wizard, "Dataset count per QuandorData directory")->setText(count);
            auto* list = wizard->findChild<MultiPathSelectionWidget*>();
            for (int r = 0; r < list->m_view->model()->rowCount(); ++r) {
                const std::string text = list->m_view->model()->index(r, 0).data().toString().toStdString();
                if (std::find(roots.begin(), roots.end(), text) != roots.end())
                    list->m_view->selectionModel()->select(list->m_view->model()->index(r, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
            // Each name is typed only where its label exists, so one set of answers serves the
            // wizard for datasets and the wizard for merges.
            for (QLabel* label : wizard->findChildren<QLabel*>()) {
                if (label->text() == "Dataset name")
                    field<QLineEdit>(wizard, "Dataset name")->setText(base);
                if (label->text() == "Merge name")
                    field<QLineEdit>(wizard, "Merge name")->setText(mergeName);
            }
            for (QCheckBox* c : wizard->findChildren<QCheckBox*>())
                if (c->text() == "Create Merge using new datasets")
                    c->setChecked(createMerge);
            // Accepted once the driver has returned: the wizard checks the page it is on, and a
            // refusal box must not open inside the driver's own turn.
            QPointer<QWizard> guard(wizard);
            // A delay of 0 runs the call as soon as control is back in the event loop. The guarded
            // pointer turns null if the wizard is destroyed before then, and the call is skipped.
            QTimer::singleShot(0, wizard, [guard] {
                if (guard)
                    guard->accept();
            });
        };
    }
};

// Writes a header map with the prestack entries under the given root and returns its path; the
// wizard accepts a map only when it has them.
std::string prestackMap(const std::string& root)
{
    const std::string path = root + "/pre.segy_csv";
    auto map = SegyDictionary::instance();
    map->addPrestack();
    map->saveCSV(path);
    return path;
}

} // namespace

TEST_F(DataTree, TheWizardChecksDatasetNamesOverTheChosenRoots)
{
    const std::string map = prestackMap(A);
    struct Case {
        std::vector<std::string> roots;
        QString count;
        std::vector<std::string> names;
    };
    std::vector<std::string> ten;
    // Two roots with five datasets each give ten names, from Line7_1_of_10 to Line7_10_of_10. The
    // number runs on across the roots and does not start again for the second.
    for (int i = 1; i <= 10; ++i)
        ten.push_back("Line7_" + std::to_string(i) + "_of_10");
    // A single dataset keeps the plain name without a number. The counts "0" and "x" are not
    // usable and are handled as 1, so they lead to the same name.
    const std::vector<Case> cases = {
        {{A, B}, "5", ten},
        {{A}, "1", {"Line7"}},
        {{A}, "0", {"Line7"}},
        {{A}, "x", {"Line7"}},
    };
    for (const Case& c : cases) {
        JobRecorder launches;
        WizardAnswers answers;
        answers.map = map;
        answers.roots = c.roots;
        answers.count = c.count;
        ModalDriver driver;
        driver.expect("", answers.action());
        const Captured out = capture([&] { window->dataset_newDataset_Segy_Wizard(); });
        driver.finish();
        // The names checked are visible only in the printed lines. The child name is the last word
        // of a line, so everything after the last space is taken, which works because none of the
        // names has a space.
        std::vector<std::string> printed;
        std::istringstream lines(out.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("dataset_newDataset_Segy_Wizard ", 0) == 0)
                printed.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(printed, c.names) << c.count.toStdString();
        ASSERT_EQ(launches.jobs.size(), 1u);
        // The request carries the count as it was typed, "0" and "x" included; reading it as 1
        // applies only to the names checked here.
        EXPECT_EQ(launches.jobs[0].store->value_get("leChildCount"), c.count.toStdString());
        if (c.names.size() == 10) {
            // Number 6 is the first dataset under the second root: 1 to 5 belong to A and 6 to 10
            // to B.
            EXPECT_TRUE(out.printed("dataset_newDataset_Segy_Wizard  dataset_number 6 quandorDataPath " + B +
                                    " childName Line7_6_of_10"));
        }
    }
    // "500" is checked as 100 names under the one root.
    {
        JobRecorder launches;
        WizardAnswers answers;
        answers.map = map;
        answers.roots = {A};
        answers.count = "500";
        ModalDriver driver;
        driver.expect("", answers.action());
        const Captured out = capture([&] { window->dataset_newDataset_Segy_Wizard(); });
        driver.finish();
        EXPECT_EQ(out.linesStartingWith("dataset_newDataset_Segy_Wizard "), 100);
    }
    // With two roots and the default count of 5, the third name falls under A, exactly where this
    // dataset is put. One clash among ten names must stop the whole request.
    writeDataset(A, "Line7_3_of_10", "3");
    JobRecorder launches;
    WizardAnswers answers;
    answers.map = map;
    answers.roots = {A, B};
    ModalDriver driver;
    driver.expect("", answers.action()).press("Cannot import SEGY", "OK", says("Dataset already exists"));
    window->dataset_newDataset_Segy_Wizard();
    driver.finish();
    EXPECT_TRUE(launches.jobs.empty());
}

TEST_F(DataTree, TheWizardRequestAndItsChecks)
{
    const std::string map = prestackMap(A);
    const std::string poststack = ImagingTest::writeMap(A + "/post.segy_csv");
    JobRecorder launches;
    {
        WizardAnswers answers;
        // The map is checked before the missing files and roots, so the refusal speaks of the map.
        // Accepting the wizard does not close it in that case, so the third step is needed to
        // cancel it.
        answers.map = poststack;
        answers.roots = {};
        answers.files = false;
        ModalDriver driver;
        // The file page refuses the map and stays; the user then cancels.
        driver.expect("", answers.action())
            .press("Cannot import SEGY", "OK", says("SEGY dictionary must have prestack entries"))
            .expect("", [](QWidget* wizard) { qobject_cast<QDialog*>(wizard)->reject(); });
        window->dataset_newDataset_Segy_Wizard();
        driver.finish();
    }
    {
        // Merge mode: the merge name is the dataset name, and an existing merge stops it.
        WizardAnswers answers;
        // The name m1 exists as a merge under A but not as a dataset there, so only the check for
        // merges can stop the request.
        answers.map = map;
        answers.roots = {A};
        answers.count = "1";
        answers.mergeName = "m1";
        ModalDriver driver;
        driver.expect("", answers.action()).press("Cannot import SEGY", "OK", says("Merge already exists"));
        window->merge_new_segy_wizard();
        driver.finish();
    }
    EXPECT_TRUE(launches.jobs.empty());
    {
        // Dataset mode without the merge box: an existing merge name does not stop it.
        WizardAnswers answers;
        answers.map = map;
        answers.roots = {A};
        // The same merge name as above, but with the box for creating a merge left unticked, so
        // the name is not checked and the job starts.
        answers.mergeName = "m1";
        ModalDriver driver;
        driver.expect("", [&](QWidget* w) {
            // The browser holds exactly this text.
            QTextBrowser* browser = w->findChild<QTextBrowser*>();
            QTextDocument expected;
            // The HTML that a text document gives out includes its default font. Both documents
            // therefore need the same font, or the comparison would fail on the style and not on
            // the text.
            expected.setDefaultFont(browser->document()->defaultFont());
            expected.setHtml("<html><body><h3></h3><p>The seismic data will be evenly distributed among a number "
                             "of datasets.</p><p>The total number of datasets created will be the number of "
                             "QuandorData directories selected times the Dataset count per directory</p>"
                             "</body></html>");
            EXPECT_EQ(browser->toHtml(), expected.toHtml());
            // The browser is examined first and the usual answers follow in the same step, because
            // the wizard is offered to the driver only once before it is accepted.
            answers.action()(w);
        });
        window->dataset_newDataset_Segy_Wizard();
        driver.finish();
    }
    ASSERT_EQ(launches.jobs.size(), 1u);
    auto store = launches.jobs[0].store;
    const std::vector<std::string> expected = {
        "Sparse_Generate", "Sparse_MinOff", "Sparse_MaxOff", "Sparse_CenterSpacing", "Sparse_Radius", "Sparse_BinSize",
        "Sparse_BinCount", "Sparse_TraceLength", "Sparse_Digi", "Sparse_Time0", "DatasetName", "Dictionary",
        "chkIgnoreBadCoords", "chkThreads", "chkCompressed", "leMaxTime", "leDigi", "leSize", "leChildCount",
        "chkMultiThreaded", "chkVerbosePrint", "chkCreateLog", "chkCreateMerge", "leMergeName", "cmbMergePath",
        WG::Units, WG::ClassName};
    // The two lists are added to the single values to give the full set of keys. It is used again
    // for the merge request below, which must have exactly the same keys.
    std::vector<std::string> all = expected;
    all.push_back("Files");
    all.push_back("QuandorDataPaths");
    EXPECT_EQ(keys(store), sorted(all));
    // The test never touches these three boxes, so the values show that they are ticked when the
    // wizard opens.
    for (const char* key : {"chkIgnoreBadCoords", "chkThreads", "chkCompressed"})
        EXPECT_EQ(store->value_get(key), "1") << key;
    EXPECT_EQ(store->value_get("chkCreateMerge"), "0");
    EXPECT_EQ(store->value_get("DatasetName"), "Line7");
    EXPECT_EQ(store->value_get(WG::ClassName), "SegyImportSorted");

    // Merge mode with a new name: the one dataset takes the merge's name and the merge is made.
    JobRecorder merged;
    // `base` stays at "Line7" and `createMerge` at false, yet the request names the dataset mNew
    // and asks for the merge: when the wizard is opened for a merge, the merge name decides both.
    WizardAnswers answers;
    answers.map = map;
    answers.roots = {B};
    answers.count = "1";
    answers.mergeName = "mNew";
    ModalDriver driver;
    driver.expect("", answers.action());
    const Captured out = capture([&] { window->merge_new_segy_wizard(); });
    driver.finish();
    EXPECT_TRUE(out.printed("dataset_newDataset_Segy_Wizard  dataset_number 1 quandorDataPath " + B +
                            " childName mNew"));
    ASSERT_EQ(merged.jobs.size(), 1u);
    store = merged.jobs[0].store;
    EXPECT_EQ(keys(store), sorted(all));
    EXPECT_EQ(store->value_get("DatasetName"), "mNew");
    EXPECT_EQ(store->value_get("chkCreateMerge"), "1");
    EXPECT_EQ(store->value_get("leMergeName"), "mNew");
    // The merge goes under A, the current root, while its dataset goes under B as selected: the
    // two places are separate choices.
    EXPECT_EQ(store->value_get("cmbMergePath"), A);
    EXPECT_EQ(store->list_get("QuandorDataPaths"), (std::vector<std::string>{B}));
    // The window only sends the request, and the recorder starts nothing, so no merge folder may
    // exist yet.
    EXPECT_FALSE(fs::exists(fs::path(A) / "Merges/mNew"));
}

// Next on the wizard's file page without a usable map: the refusal names the entries the map
// lacks, and the page stays with the files chosen; with the map typed in, Next moves on.
TEST_F(DataTree, TheWizardFilePageRefusesAMapWithoutPrestackEntries)
{
    const std::string map = prestackMap(A);
    JobRecorder launches;
    // Presses Next after the driver has returned, because the refusal box opens from within that
    // click and has to be answered by the driver's next step. The guard skips the click if the
    // wizard is gone by then.
    auto nextLater = [](QWizard* wizard) {
        QPointer<QWizard> guard(wizard);
        QTimer::singleShot(0, wizard, [guard] {
            if (guard)
                guard->button(QWizard::NextButton)->click();
        });
    };
    // A page number is 0 or higher, and -1 is what a wizard reports when it has no current page,
    // so -2 can only mean that the step was never reached.
    int pageAfterRefusal = -2, pageAfterMap = -2;
    std::vector<std::string> filesAfterRefusal;
    ModalDriver driver;
    driver
        .expect("",
                [&](QWidget* window) {
                    auto* wizard = qobject_cast<QWizard*>(window);
                    ASSERT_NE(wizard, nullptr);
                    // A file is chosen but no map, so the map is the only thing that can hold the
                    // page back.
                    wizard->findChild<MultiFileSelectionWidget*>()->insertList({"/data/a.sgy"});
                    nextLater(wizard);
                })
        .press("Cannot import SEGY", "OK",
               [](QWidget* box) {
                   const QString text = ModalDriver::titleOrText(box);
                   EXPECT_TRUE(text.contains("No header map is selected")) << text.toStdString();
                   EXPECT_TRUE(text.contains("Shot PointNumber, Shot Easting, Shot Northing, Station PointNumber, "
                                             "Station Easting, Station Northing"))
                       << text.toStdString();
               })
        .expect("", [&](QWidget* window) {
            auto* wizard = qobject_cast<QWizard*>(window);
            ASSERT_NE(wizard, nullptr);
            // The page number and the files are read before the map is entered, so they describe
            // the wizard as the refusal left it.
            pageAfterRefusal = wizard->currentId();
            filesAfterRefusal = wizard->findChild<MultiFileSelectionWidget*>()->selected_std();
            field<QLineEdit>(wizard, "Header map")->setText(QString::fromStdString(map));
            // With a usable map no box is expected, so Next is clicked directly and the new page
            // can be read at once. The wizard is then rejected, which also ends the slot without a
            // job.
            wizard->button(QWizard::NextButton)->click();
            pageAfterMap = wizard->currentId();
            wizard->reject();
        });
    window->dataset_newDataset_Segy_Wizard();
    driver.finish();
    // The first page has the number 0: the refusal stayed on it, and the second click moved on by
    // one.
    EXPECT_EQ(pageAfterRefusal, 0);
    EXPECT_EQ(filesAfterRefusal, std::vector<std::string>{"/data/a.sgy"});
    EXPECT_EQ(pageAfterMap, 1);
    EXPECT_TRUE(launches.jobs.empty());
}
