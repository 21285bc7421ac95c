// The option rows that forms add to their grids and that write job keys.

#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"
#include "FileDialogAnswers.h"
#include "ViewTest.h"

#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/OffsetRangeWidget_Grid.h"
#include "Shared/PolygonActionWidget_Grid.h"
#include "Shared/SparseGatherWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Offset sits in both Trace and Shot but not in Station. The tests below lean on this: going from
// Trace to Shot can keep the chosen column, going to Station cannot.
std::shared_ptr<GatherDictionary> headerMap()
{
    auto map = std::make_shared<GatherDictionary>();
    map->index("Trace", "Offset", DataType::Float64);
    map->index("Trace", "Pick_User", DataType::Float64);
    map->index("Shot", "ShotID", DataType::Int64);
    map->index("Shot", "Offset", DataType::Float64);
    map->index("Station", "Elevation", DataType::Float64);
    return map;
}


} // namespace

TEST(OffsetRangeWidget_Grid, StartsUnusedAndWritesTheTypedTexts)
{
    GridLayoutWidget grid(3, 3);
    OffsetRangeWidget_Grid offsets(&grid, 2);
    // The rows start at 2 and take three lines of the grid, so the next free one is 2 + 3 = 5. A
    // form places its following row by this number.
    EXPECT_EQ(offsets.m_nextRow, 5);
    EXPECT_EQ(offsets.m_method->currentText(), "Do not use offset range");
    EXPECT_FALSE(offsets.m_min->isEnabled());
    EXPECT_FALSE(offsets.m_max->isEnabled());
    QSignalSpy changed(&offsets, &OffsetRangeWidget_Grid::changed);
    // Leaving index 0 enables both edits and announces one change, although the index is set from
    // code and not by a user.
    offsets.m_method->setCurrentIndex(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(offsets.m_min->isEnabled());
    EXPECT_TRUE(offsets.m_max->isEnabled());
    // Setting the text from code announces nothing, so the count is still 1 when Return is pressed
    // below. The trailing letter shows that the text is stored as typed, without being parsed as a
    // number.
    offsets.m_max->setText("1500x");
    auto store = DataStore::instance();
    offsets.prepTree(store);
    // A null store has to be accepted. The values read next come from the call before it.
    offsets.prepTree(nullptr);
    EXPECT_EQ(store->value_getInt32("Offset_Method", -1), 1);
    EXPECT_EQ(store->value_get("MinOffset"), "0");
    EXPECT_EQ(store->value_get("MaxOffset"), "1500x");
    // Return in an edit counts as one change even though the text stays the same: 1 + 1 = 2.
    QTest::keyClick(offsets.m_min, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 2);
}

TEST(PolygonActionWidget_Grid, WritesTheThreeIndexes)
{
    GridLayoutGroupBox grid("Polygon", 3, 3);
    PolygonActionWidget_Grid actions(&grid, 1);
    // Three combos from row 1 on, so the next free row is 1 + 3 = 4.
    EXPECT_EQ(actions.m_nextRow, 4);
    EXPECT_EQ(actions.m_shot->itemText(2), "Require item outside");
    // The shot combo is left alone, so the 0 read for it below is its starting index being
    // written, while the 2 and the 1 show that the station and cdp indexes are not mixed up.
    actions.m_station->setCurrentIndex(2);
    actions.m_cdp->setCurrentIndex(1);
    auto store = DataStore::instance();
    actions.prepTree(store);
    EXPECT_EQ(store->value_getInt32("Polygon_ShotMethod", -1), 0);
    EXPECT_EQ(store->value_getInt32("Polygon_StationMethod", -1), 2);
    EXPECT_EQ(store->value_getInt32("Polygon_CdpMethod", -1), 1);
    actions.setEnable(false);
    EXPECT_FALSE(actions.m_shot->isEnabled());
    EXPECT_FALSE(actions.m_cdp->isEnabled());
}

// Nothing is changed in the widget before prepTree, so this pins the starting values that a job
// gets from an untouched form. The nine texts are written even while the generate flag is 0.
TEST(SparseGatherWidget, WritesTheGenerateFlagAndNineTexts)
{
    SparseGatherWidget sparse;
    auto store = DataStore::instance();
    sparse.prepTree(store);
    sparse.prepTree(nullptr);
    EXPECT_EQ(store->value_get("Sparse_Generate"), "0");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Sparse_MinOff", "0"},      {"Sparse_MaxOff", "25000"},     {"Sparse_CenterSpacing", "5000"},
        {"Sparse_Radius", "200"},    {"Sparse_BinSize", "50"},       {"Sparse_BinCount", "20"},
        {"Sparse_TraceLength", "1000"}, {"Sparse_Digi", "4"},        {"Sparse_Time0", "0"}};
    // The fallback text tells a key that was never written from one written with an empty value,
    // and the key is printed on failure because the loop shares one check.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(store->value_get(key, "<missing>"), value) << key;
    const QImage image = showAndGrab(&sparse, "sparse-gather-options");
    // The lower half alone is checked, against a background colour taken near its left bottom
    // corner.
    expectDrawn(image, QRect(0, image.height() / 2, image.width(), image.height() / 2), image.pixelColor(1, image.height() - 2));
}

TEST(HeaderSelectorWidget_Grid, PendingNamesMeetTheMapWithoutASignal)
{
    GridLayoutWidget grid(3, 3);
    HeaderSelectorWidget_Grid header(&grid, 0, "Table", "Column", false);
    QSignalSpy changed(&header, &HeaderSelectorWidget_Grid::changed);
    // The combos are still empty here, so the widget has to hold both names until a map arrives. A
    // form can therefore restore its settings before its headers are loaded.
    header.setTable("Trace");
    header.setColumn("Offset");
    EXPECT_EQ(header.m_table->count(), 0);
    // Filling the combos and picking the held names moves their indexes, yet no change may be
    // announced, since the user chose nothing.
    header.setHeaderMap(headerMap());
    EXPECT_EQ(header.m_table->currentText(), "Trace");
    EXPECT_EQ(header.m_column->currentText(), "Offset");
    EXPECT_EQ(changed.count(), 0);

    // After the map, names apply at once; an unknown one becomes the editable combo's text.
    header.setColumn("NoSuchColumn");
    EXPECT_EQ(header.m_column->currentText(), "NoSuchColumn");
    // A known name replaces the free text again.
    header.setColumn("Pick_User");
    EXPECT_EQ(header.m_column->currentText(), "Pick_User");
    // A null map does not clear anything: the three tables and the chosen column stay, still
    // without a signal.
    header.setHeaderMap(nullptr);
    EXPECT_EQ(header.m_table->count(), 3);
    EXPECT_EQ(header.m_column->currentText(), "Pick_User");
    EXPECT_EQ(changed.count(), 0);
}

TEST(HeaderSelectorWidget_Grid, AnotherTableReloadsColumnsKeepingAPresentOne)
{
    GridLayoutGroupBox grid("Header", 3, 3);
    HeaderSelectorWidget_Grid header(&grid, 0, "Header", "", true);
    header.setHeaderMap(headerMap());
    header.setTable("Trace");
    header.setColumn("Offset");
    // The spy is attached after the set-up, so it counts the table picks that follow and nothing
    // earlier.
    QSignalSpy changed(&header, &HeaderSelectorWidget_Grid::changed);
    // The user picks the Shot table: Offset is there too and stays.
    header.m_table->setCurrentIndex(header.m_table->findText("Shot"));
    EXPECT_EQ(changed.count(), 1);
    // Two entries, ShotID and Offset, show that the Trace columns were replaced and not added to.
    EXPECT_EQ(header.m_column->count(), 2);
    EXPECT_EQ(header.m_column->currentText(), "Offset");
    // Station has no Offset, so the choice falls to its one column, Elevation. The column changes
    // along with the table, but the pick is still announced once: 1 + 1 = 2.
    header.m_table->setCurrentIndex(header.m_table->findText("Station"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(header.m_column->currentText(), "Elevation");
    const QImage image = showAndGrab(&grid, "header-selector");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
}

TEST(FileSelectorWidget_Grid, SaveModeAddsTheSuffixAndACancelChangesNothing)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    GridLayoutWidget grid(3, 3);
    FileSelectorWidget_Grid file(&grid, 0, "Export file", true);
    // Mode and suffix are read when the dialog is used, so both are set before handleClicked.
    file.m_open = false;
    file.m_suffix = "csv";
    EXPECT_FALSE(file.m_edit->isEnabled());
    QSignalSpy changed(&file, &FileSelectorWidget_Grid::valueChanged);
    ModalDriver driver;
    // The answer must be queued before the click, because handleClicked does not return until its
    // modal dialog is closed.
    driver.expect("Export file", answerWith(folder + "/out", "Save"));
    file.handleClicked();
    driver.finish();
    // The name was given without an ending, so "/out" becomes "/out.csv".
    EXPECT_EQ(file.m_edit->text(), folder + "/out.csv");
    EXPECT_EQ(changed.count(), 1);

    driver.expect("Export file", [](QWidget* dialog) { ModalDriver::clickButton(dialog, "Cancel"); });
    file.handleClicked();
    driver.finish();
    EXPECT_EQ(file.m_edit->text(), folder + "/out.csv");
    EXPECT_EQ(changed.count(), 1);

    file.set_editable();
    EXPECT_TRUE(file.m_edit->isEnabled());
    // One typed character and one Return add two announcements: 1 + 2 = 3.
    QTest::keyClicks(file.m_edit, "x");
    QTest::keyClick(file.m_edit, Qt::Key_Return);
    EXPECT_EQ(changed.count(), 3);

    FileSelectorWidget_Grid folderRow(&grid, 1, "Data folder", false);
    const QImage image = showAndGrab(&grid, "file-selector-rows");
    expectDrawn(image, image.rect(), image.pixelColor(1, 1));
}

TEST(FileSelectorWidget, AChosenFolderIsShownAndAnnounced)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    FileSelectorWidget box("Input folder", false);
    QSignalSpy changed(&box, &FileSelectorWidget::valueChanged);
    ModalDriver driver;
    driver.expect("Input folder", answerWith(folder, "Choose"));
    box.handleClicked();
    driver.finish();
    EXPECT_EQ(box.m_edit->text(), folder);
    // This one stops the test on failure, because the next line reads the first recorded signal.
    // Its argument is the selector itself, which lets a shared slot tell several selectors apart.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QWidget*>(), &box);
    const QImage image = showAndGrab(&box, "file-selector-box");
    expectDrawn(image, image.rect(), image.pixelColor(1, 1));
}
