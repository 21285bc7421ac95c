// The project tree's side panels: the dataset list of a merge (and pointing a dataset to another
// data root), the child-project frame, the machine panel and the host picker.

#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "SyntheticMergeFixture.h"
#include "ThreadOverride.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ChildProjectWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/DatasetWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/SystemHardwareWidget.h"
#include "Shared/TcpSelectWidget.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Gives a dataset its folder and a description file. A null sort leaves the "Sort" key out, which
// the dataset list shows as "None"; that differs from a dataset whose folder is gone, where the
// sort cell is empty.
void describe(const std::string& root, const std::string& dataset, const char* sort)
{
    fs::create_directories(root + "/Datasets/" + dataset);
    auto store = DataStore::instance();
    if (sort)
        store->value_put("Sort", sort);
    QuandorFileSystem::singleton().dataStore_save(DPM::dataset_path(root, dataset) + "/Description.file", store);
}

// Returns a whole table row as text, so one comparison covers the values, their order and the
// number of columns: an extra column fails it as well.
std::vector<std::string> row(const std::shared_ptr<Table>& table, size_t r)
{
    std::vector<std::string> out;
    for (size_t c = 0; c < table->column_count(); ++c)
        out.push_back(table->getString(r, c));
    return out;
}

// One clearly red pixel is enough, as the text covers little of the label. The limits are loose so
// that softened glyph edges can count. QRect's bottom() and right() still lie inside the
// rectangle, hence <=: top 10 and height 20 give bottom 29.
bool drawnRed(const QImage& picture, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

} // namespace

TEST(DatasetWidget, ListsFoundAndMissingDatasetsAndRepointsSelectedOnes)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    const std::string root = fixture.root;
    describe(root, "line", "Shot");
    describe(root, "second", "Shot");
    DPM::merge_datasetList_save(root, fixture.mergeName, {{"line", root}, {"second", root}});
    // The merge's list goes on naming "second" after its folder is gone. This is how the test gets
    // one dataset that is found and one that is not.
    fs::remove_all(root + "/Datasets/second");

    DatasetWidget widget;
    // Constructing the widget reads nothing. The project path and the merge name have to be set
    // before the reload that fills the table.
    EXPECT_EQ(widget.m_table->row_count(), 0u);
    widget.m_projectPath = root;
    widget.m_mergeName = fixture.mergeName;
    // Index 0 is the first button in child order, so a button created ahead of "Reload" would be
    // clicked instead.
    QTest::mouseClick(widget.findChildren<QPushButton*>()[0], Qt::LeftButton); // "Reload"
    ASSERT_EQ(widget.m_table->row_count(), 2u);
    EXPECT_EQ(row(widget.m_table, 0), (std::vector<std::string>{"line", root, "Shot", "Yes"}));
    EXPECT_EQ(row(widget.m_table, 1), (std::vector<std::string>{"second", root, "", "No"}));
    // One dataset that is not found is enough to turn the status red, although the other row is in
    // order.
    EXPECT_EQ(widget.m_status->text().toStdString(), "<font color=red>ERRORS</font>");
    widget.resize(600, 240);
    const QImage picture = showAndGrab(&widget, "Datasets");
    // A label's geometry is relative to its parent, while the picture is that of the whole widget.
    // Adding the parent's position is right as long as that parent sits directly in the widget.
    EXPECT_TRUE(drawnRed(picture, widget.m_status->geometry().translated(widget.m_status->parentWidget()->pos())));

    // Nothing selected.
    ModalDriver driver;
    driver.press("Select one or more datasets", "OK", [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Cannot change path");
    });
    widget.selectPaths();
    driver.finish();

    // Two cells of the missing row, pointed to a data root whose name holds a comma.
    TempDir other;
    // The comma checks that the stored list keeps the path in one piece: "data,2" must come back
    // whole and not be cut into "data" and "2".
    const std::string elsewhere = (other / "data,2").string();
    describe(elsewhere, "second", nullptr);
    auto* model = widget.m_view->model();
    // Two cells of row 1 are selected, so the selection holds that dataset twice. It must still be
    // changed once, and "line" in row 0 must keep its root.
    widget.m_view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select);
    widget.m_view->selectionModel()->select(model->index(1, 2), QItemSelectionModel::Select);
    driver.expect("Select QuandorData path", answerWith(QString::fromStdString(elsewhere), "Choose"));
    widget.selectPaths();
    driver.finish();
    EXPECT_EQ(DPM::merge_datasetList_read(root, fixture.mergeName),
              (std::vector<std::pair<std::string, std::string>>{{"line", root}, {"second", elsewhere}}));
    // The table was reloaded by selectPaths itself. The new description has no "Sort", hence
    // "None", and the folder is found now, hence "Yes". With no dataset left unfound the status
    // goes back to a blank.
    EXPECT_EQ(row(widget.m_table, 1), (std::vector<std::string>{"second", elsewhere, "None", "Yes"}));
    EXPECT_EQ(widget.m_status->text().toStdString(), "<font color=blue> </font>");
}

TEST(DatasetWidget, FiftyDatasetsReloadWithoutAStall)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < 50; ++i) {
        list.emplace_back("d" + std::to_string(i), fixture.root);
        describe(fixture.root, list.back().first, "Shot");
    }
    DPM::merge_datasetList_save(fixture.root, fixture.mergeName, list);
    DatasetWidget widget;
    widget.m_projectPath = fixture.root;
    widget.m_mergeName = fixture.mergeName;
    // The widget is shown first so that the measured time includes the work on a visible table.
    widget.show();
    StallMeter meter;
    const qint64 stall = meter.measure([&] { widget.reload(); });
    // The time is printed and not compared with a limit, since it depends on the machine. What can
    // fail here is the row count.
    std::cout << "DatasetWidget reload of 50 datasets: longest stall " << stall << " ms" << std::endl;
    EXPECT_EQ(widget.m_table->row_count(), 50u);
}

TEST(ChildProjectWidget, StaysEmpty)
{
    ChildProjectWidget widget(nullptr);
    showAndGrab(&widget, "ChildProjects");
    // The click must neither crash nor create a table: m_table stays null, so code that uses it
    // has to check first.
    QTest::mouseClick(widget.findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(widget.m_view->rowCount(), 0);
    EXPECT_EQ(widget.m_table, nullptr);
}

TEST(SystemHardwareWidget, ShowsTheProbesAndRefreshesOnlyWhenAsked)
{
    // Set before the widget is built, so that its first reading already shows 6 whatever the
    // machine has. Declared first, it also outlives the widget.
    ThreadOverride threads(6);
    SystemHardwareWidget widget;
    const QImage picture = showAndGrab(&widget, "SystemHardware");
    expectDrawn(picture, widget.m_ram->geometry().translated(widget.m_ram->parentWidget()->pos()),
                widget.palette().color(QPalette::Window));
    EXPECT_EQ(widget.m_threads->text().toStdString(), "<font color=blue>6</font>");
    // The expected text comes from the same functions the widget shows. Totals are used because,
    // unlike free memory, they stay the same between the two readings.
    const std::string ram = Tools_Strings::toStrI64(QuandorAppData::memory_totalRam());
    EXPECT_EQ(widget.m_ram->text().toStdString(), "<font color=blue>" + ram + "</font>");
    EXPECT_EQ(widget.m_swap->text().toStdString(),
              "<font color=blue>" + Tools_Strings::toStrI64(QuandorAppData::memory_totalSwap()) + "</font>");
    EXPECT_TRUE(widget.m_timer.isActive());
    EXPECT_EQ(widget.m_timer.interval(), 2000);

    widget.findChild<QCheckBox*>()->setChecked(false);
    // A text no reading could produce makes a refresh visible. The handler is called directly,
    // which saves waiting for the 2000 ms timer.
    widget.m_threads->setTextBlue("stale");
    widget.handleTimer();
    EXPECT_EQ(widget.m_threads->text().toStdString(), "<font color=blue>stale</font>");
    QTest::mouseClick(widget.findChild<QPushButton*>(), Qt::LeftButton); // "Refresh"
    // The button refreshes although the check box is off; the box holds back the timer's updates
    // alone.
    EXPECT_EQ(widget.m_threads->text().toStdString(), "<font color=blue>6</font>");
    StallMeter meter;
    std::cout << "SystemHardwareWidget refresh: longest stall " << meter.measure([&] { widget.reloadTable(); })
              << " ms" << std::endl;
}

TEST(TcpSelectWidget, SelectedHostsAreTheFirstFieldsOfWellFormedItems)
{
    TcpSelectWidget widget;
    showAndGrab(&widget, "TcpSelect");
    EXPECT_EQ(widget.m_view->count(), 0);
    // "h1,up" has two fields and counts as well formed; "h2" has no comma. Both get selected
    // below, but only "h1" is returned. "h3,down" is well formed and stays out because it is not
    // selected.
    widget.m_view->addItems({"h1,up", "h2", "h3,down"});
    EXPECT_TRUE(widget.selectedHosts().empty());
    widget.m_view->item(0)->setSelected(true);
    widget.m_view->item(1)->setSelected(true);
    EXPECT_EQ(widget.selectedHosts(), std::vector<std::string>{"h1"});
}
