// The SQLite editor's crossplot: the dot size field, the scale method, one square per row in the
// colour scale, and the row chosen by a left click.

#include "TestSupport.h"
#include "ViewTest.h"

#include "Database/SqliteWidget.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ComboStringList.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/IColumn.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds a four-row wells database on disk and checks how the editor turns a query result into a
// crossplot. Control runs from loadSQL(), which fills the plot table, through the x, y and colour
// combos and the dot field to loadPlot(), which reads them. Painting then gives the rows the pixel
// positions that the click test aims at. The directory is declared before the database path
// because members are initialised in that order and the path is built from it.
struct Crossplot : testing::Test {
    TempDir dir;
    std::string db = (dir / "wells.db").string();
    void SetUp() override
    {
        ColorScaleManager::singleton().generate_defaults();
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
        sqlite3_exec(h,
                     "CREATE TABLE wells (LineNumber INTEGER, PointNumber INTEGER, Easting REAL, Northing REAL,"
                     " Depth REAL);"
                     "INSERT INTO wells VALUES (1, 10, 100, 500, 5);"
                     "INSERT INTO wells VALUES (2, 11, 200, 520, 15);"
                     "INSERT INTO wells VALUES (3, 12, 300, 530, 25);"
                     "INSERT INTO wells VALUES (4, 13, 400, 560, 40);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
};

} // namespace

TEST_F(Crossplot, DotSizeAndScalesFollowTheFields)
{
    SqliteWidget editor(db, "wells", true);
    editor.loadPlot();
    EXPECT_EQ(editor.m_plotTable, nullptr); // nothing before a query

    editor.loadSQL();
    ASSERT_NE(editor.m_plotTable, nullptr);
    // The dot size is forced into a range and written back to the field: 40 comes back as 23, text
    // that is no number becomes 3, and 7 stays as typed.
    for (auto [typed, shown] : {std::pair<const char*, const char*>{"40", "23"}, {"abc", "3"}, {"7", "7"}}) {
        editor.m_dotLine->setText(typed);
        editor.loadPlot();
        EXPECT_EQ(editor.m_dotLine->text(), shown);
    }
    editor.m_xCombo->tryToSelect("Easting");
    editor.m_yCombo->tryToSelect("Northing");
    editor.loadPlot();
    // Easting across and Northing up gives method 0; the same two columns swapped give method 1,
    // so the choice depends on which axis each is on.
    EXPECT_EQ(editor.m_plot->m_scaleMethod, 0);
    editor.m_xCombo->tryToSelect("Northing");
    editor.m_yCombo->tryToSelect("Easting");
    editor.loadPlot();
    EXPECT_EQ(editor.m_plot->m_scaleMethod, 1);
}

TEST_F(Crossplot, SquaresPerRowAndALeftClickChoosesTheRow)
{
    SqliteWidget editor(db, "wells", true);
    editor.loadSQL();
    editor.m_xCombo->tryToSelect("LineNumber");
    editor.m_yCombo->tryToSelect("Depth");
    editor.m_cCombo->tryToSelect("Depth");
    editor.m_dotLine->setText("9");
    editor.loadPlot();
    auto* tabs = editor.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // A tab widget shows only its current page, so the plot's page must be in front before the
    // editor is grabbed.
    tabs->setCurrentIndex(1);
    editor.resize(1000, 800);
    const QImage picture = showAndGrab(&editor, "crossplot");

    // Four coloured squares: strongly saturated pixels inside the plot.
    QWidget* painter = editor.m_plot->m_painter;
    const QPoint origin = painter->mapTo(&editor, QPoint(0, 0));
    int coloured = 0;
    for (int y = 0; y < painter->height(); ++y)
        for (int x = 0; x < painter->width(); ++x)
            coloured += picture.pixelColor(origin.x() + x, origin.y() + y).saturation() > 150;
    // With dot size 9 a full square has 81 pixels. The lower bound accepts 7 by 7 per row, 196 in
    // all; the upper one allows four full squares plus 200 other saturated pixels, 524.
    EXPECT_GE(coloured, 4 * 49);
    EXPECT_LE(coloured, 4 * 81 + 200);

    ASSERT_NE(editor.m_plotTable->m_pixelX, nullptr);
    // Index 2 is the third row, the well with Depth 25. The small offset shows that a click near
    // the stored position is enough.
    const QPoint third(editor.m_plotTable->m_pixelX->getInt32(2) + 2, editor.m_plotTable->m_pixelY->getInt32(2) + 1);
    // The right click comes first, while nothing is selected yet, so that an empty selection
    // proves it chose nothing.
    QTest::mouseClick(painter, Qt::RightButton, Qt::NoModifier, third);
    EXPECT_TRUE(editor.m_resultView->selectionModel()->selectedRows().isEmpty());
    QTest::mouseClick(painter, Qt::LeftButton, Qt::NoModifier, third);
    const auto rows = editor.m_resultView->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), 2);
}
