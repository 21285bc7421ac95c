// The geometry viewer of a project folder's table folders and the two column selectors.

#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Database/SqliteGeometryColumnSelector.h"
#include "Database/SqliteGeometryWidget.h"
#include "Database/SqliteTableColumnSelector.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Builds a table in memory whose rows follow from their index, so the tests know its contents
// without a data file. No column is declared beforehand: the type passed to column_index goes with
// the first use of each name. The ID column takes the table's name, so "Shot" with 4 rows from 100
// gives ShotID 1000 to 1003 and Easting 100 to 130.
std::shared_ptr<Table> geometry(const std::string& name, int rows, double x0)
{
    auto table = Table::instance(name);
    for (int i = 0; i < rows; ++i) {
        const auto r = static_cast<size_t>(table->row_add());
        table->putInt64(r, static_cast<size_t>(table->column_index(name + "ID", DataType::Int64)), 1000 + i);
        table->putDouble(r, static_cast<size_t>(table->column_index("Easting", DataType::Float64)), x0 + 10.0 * i);
        table->putDouble(r, static_cast<size_t>(table->column_index("Northing", DataType::Float64)), 200.0 + 7.0 * i);
        table->putDouble(r, static_cast<size_t>(table->column_index("Elevation", DataType::Float64)), 50.0 + i);
    }
    return table;
}

// Writes the table one column at a time through a manager bound to the folder and the table's own
// name. The folder is made first, with its parents; one that already exists is no error.
void saveFolder(const std::string& folder, const std::shared_ptr<Table>& table)
{
    fs::create_directories(folder);
    TableFileManager files(folder, table->name());
    for (const auto& c : table->column_names())
        files.column_save(table, c, true);
}

} // namespace

TEST(SqliteGeometry, ViewerReadsOnlyOnReload)
{
    ColorScaleManager::singleton().generate_defaults();
    TempDir dir;
    const std::string folder = dir.str();
    // The folder name carries the suffix "Table" while the table inside is plainly "Shot"; the
    // viewer has to find both from the parent folder alone.
    saveFolder(folder + "/ShotTable", geometry("Shot", 4, 100.0));
    saveFolder(folder + "/StationTable", geometry("Station", 12, 95.0));

    SqliteGeometryWidget viewer;
    viewer.setPath(folder);
    EXPECT_EQ(viewer.m_shots->row_count(), 0u);
    EXPECT_EQ(viewer.m_shotView->rowCount(), 0);
    viewer.reloadAll();
    EXPECT_EQ(viewer.m_shotView->rowCount(), 4);
    EXPECT_EQ(viewer.m_stationView->rowCount(), 12);
    EXPECT_EQ(viewer.m_map->m_hAxis->m_title, "Easting");
    EXPECT_EQ(viewer.m_map->m_vAxis->m_title, "Northing");
    EXPECT_EQ(viewer.m_map->m_colorWidget->m_title, "Elevation");

    // A tab widget shows only its current page, so the map's page is brought forward before the
    // grab; otherwise the bar would not count as visible below.
    viewer.m_tabs->setCurrentIndex(2);
    viewer.resize(700, 600);
    const QImage picture = showAndGrab(&viewer, "map");
    const QWidget* painter = viewer.m_map->m_painter;
    // The picture covers the whole viewer, so positions inside a child widget are shifted by the
    // child's origin before a pixel is read.
    const QPoint origin = painter->mapTo(&viewer, QPoint(0, 0));
    expectDrawn(picture, QRect(origin, painter->size()), picture.pixelColor(origin + QPoint(1, 1)));

    // The bar beside the map shows "Elevation" upwards along its right edge in the title pen: blue
    // pixels right of the tick labels, spread over most of the title's length about the middle.
    const auto* bar = viewer.m_map->m_colorWidget;
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GE(bar->height(), bar->width());
    const QPoint barOrigin = bar->mapTo(&viewer, QPoint(0, 0));
    // The title runs upwards, so its horizontal advance is the number of rows it should cover.
    const int titleLength = QFontMetrics(bar->m_titleFont).horizontalAdvance("Elevation");
    // The starting values are reversed so that the first blue pixel sets both ends. With none
    // found, bottom - top is negative and the spread check fails too.
    int top = bar->height(), bottom = -1, blue = 0;
    for (int y = 0; y < bar->height(); ++y)
        for (int x = bar->width() - 20; x < bar->width(); ++x) {
            const QColor c = picture.pixelColor(barOrigin + QPoint(x, y));
            // Grey and black text fail because their channels are equal. Blue blended lightly with
            // white, as (100, 100, 255), still counts; (128, 128, 255) does not.
            if (c.blue() > 180 && c.red() < 120 && c.green() < 120) {
                ++blue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_GT(blue, 40);
    EXPECT_GT(bottom - top, titleLength * 6 / 10);
    // With a height of 400 and blue rows 170 to 236, the middles are 203 and 200, which is within
    // the 6 pixels allowed.
    EXPECT_LE(std::abs((top + bottom) / 2 - bar->height() / 2), 6);

    // A folder that does not exist: empty views, no message.
    viewer.setPath(folder + "/missing");
    viewer.reloadAll();
    EXPECT_EQ(viewer.m_stationView->rowCount(), 0);
}

TEST(SqliteGeometry, SelectorsOfferTheFilesColumns)
{
    TempDir dir;
    const std::string db = (dir / "geom.db").string();
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_exec(handle,
                 "CREATE TABLE Shot (ShotID INTEGER, Easting REAL, Depth REAL);"
                 "CREATE TABLE Station (StationID INTEGER, Easting REAL, Static REAL);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(handle);

    GridLayoutWidget grid(3, 3);
    std::vector<std::string> labels{"X", "Y", "Value"};
    SqliteTableColumnSelector tables(&grid, 0, labels);
    // Three labels starting at row 0 take one row more than there are labels.
    EXPECT_EQ(tables.m_nextRow, 4);
    EXPECT_EQ(tables.m_tables->count(), 0);
    tables.setFileName(db);
    EXPECT_EQ(tables.m_tables->count(), 2);
    EXPECT_EQ(tables.column(0), "Depth"); // the layer lists columns by name
    EXPECT_EQ(tables.column(3), "error");
    EXPECT_EQ(tables.column(-1), "error");

    GridLayoutGroupBox box("Columns", 3, 3);
    SqliteGeometryColumnSelector columns(&box, 0, db, "Column");
    // Both tables are in use at first, and "Easting" is the one column they share.
    EXPECT_EQ(columns.m_column->count(), 1);
    EXPECT_EQ(columns.m_column->currentText(), "Easting");
    // The click switches Station off, which leaves all three columns of Shot; switching Shot off
    // as well leaves nothing to offer.
    columns.m_useStation->click();
    EXPECT_EQ(columns.m_column->count(), 3);
    columns.m_useShot->click();
    EXPECT_EQ(columns.m_column->count(), 0);
}
