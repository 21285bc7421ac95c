// The SQLite editor's imports: new tables from CSV and space-separated files, and columns filled
// from the ASCII-import database by line and point or by nearest position, or from a model.

#include "FileContents.h"
#include "ImportDialogAnswer.h"
#include "SqliteRows.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Database/SqliteWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {



using Rows = std::vector<std::string>;

// Each test gets a fresh fixture and its own folder, but the ASCII-import database has a path
// fixed by the application and outlives a test. SetUp deletes it, so tables from an earlier test
// can't clash with the names used here; a file that is not there is no error.
struct SqliteImports : testing::Test {
    TempDir dir;
    std::string ascii = QuandorAppData::singleton().asciiDatabase_fileName();
    void SetUp() override { fs::remove(ascii); }

    // "Create new table using ..." answered with a name, a file and the text box.
    void importText(SqliteWidget& editor, bool csv, const std::string& name, const std::string& file, bool asText,
                    const QString& warning = QString())
    {
        // The answers are queued before the import starts, because the modal dialog holds up the
        // call until it is closed. The lambda may capture by reference since it runs while this
        // method is still active.
        ModalDriver driver;
        driver.expect(csv ? "Create new table using CSV file" : "Create new table using space-delimited ASCII file",
                      [&](QWidget* dialog) {
                          const auto edits = dialog->findChildren<QLineEdit*>();
                          // The edits are told apart only by their order in the dialog: the table
                          // name first, then the file. A new line edit ahead of them would shift
                          // both.
                          edits[0]->setText(QString::fromStdString(name));
                          edits[1]->setText(QString::fromStdString(file));
                          if (auto* box = dialog->findChild<QCheckBox*>())
                              box->setChecked(asText);
                          ModalDriver::clickButton(dialog, "OK");
                      });
        // The warning comes after the dialog's OK, so it is queued second.
        if (!warning.isEmpty())
            driver.press(warning, "OK");
        csv ? editor.importCSV() : editor.importSpace();
        driver.finish();
    }
};

} // namespace

TEST_F(SqliteImports, CsvBecomesATypedTable)
{
    const std::string csv = (dir / "wells.csv").string();
    writeText(csv, "LineNumber,PointNumber,Depth\n1,10,5.5\n2,11,\n\n3,12,7\n");
    SqliteWidget editor(ascii, "", true);
    importText(editor, true, "wells", csv, false);
    EXPECT_EQ(sqliteColumn(ascii, "SELECT upper(type) FROM pragma_table_info('wells') ORDER BY cid"),
              (Rows{"INTEGER", "INTEGER", "REAL"}));
    EXPECT_EQ(sqliteColumn(ascii, "SELECT Depth FROM wells ORDER BY LineNumber"), (Rows{"5.5", "-9999.0", "7.0"}));
    EXPECT_EQ(editor.currentTable(), "wells");
    EXPECT_EQ(editor.m_queryLine->text(), "SELECT * FROM wells");
    // The import only puts the query in the line; loadSQL runs it and fills the result with the
    // three rows.
    editor.loadSQL();
    EXPECT_EQ(editor.m_result->row_count(), 3u);

    // The same file read as text makes even the whole-number columns TEXT, so the types above came
    // from the values.
    importText(editor, true, "words", csv, true);
    EXPECT_EQ(sqliteColumn(ascii, "SELECT upper(type) FROM pragma_table_info('words') ORDER BY cid"),
              (Rows{"TEXT", "TEXT", "TEXT"}));

    const std::string space = (dir / "points.txt").string();
    writeText(space, "Easting Northing Value\n100 200 1\n110 210 2\n");
    importText(editor, false, "points", space, false);
    EXPECT_EQ(sqliteColumn(ascii, "SELECT count(*) FROM points"), (Rows{"2"}));
}

TEST_F(SqliteImports, BadNamesAndHeadersCreateNothing)
{
    const std::string good = (dir / "good.csv").string();
    writeText(good, "A,B\n1,2\n");
    const std::string empty = (dir / "empty.csv").string();
    writeText(empty, "A,,C\n1,2,3\n");
    const std::string twice = (dir / "twice.csv").string();
    writeText(twice, "Depth,depth\n1,2\n");
    SqliteWidget editor(ascii, "", true);
    // One good import comes first, so that there is a name to collide with and the list of names
    // compared below is not empty.
    importText(editor, true, "first", good, false);
    const auto before = sqliteColumn(ascii, "SELECT group_concat(name) FROM sqlite_master");

    // The file was accepted a moment ago, so the name alone is refused here, and no message is
    // expected.
    importText(editor, true, "x", good, false);
    // SQLite compares table names without regard to case, so "FIRST" is the existing "first".
    importText(editor, true, "FIRST", good, false, "already present");
    importText(editor, true, "second", empty, false, "The header cannot be used");
    // Column names ignore case as well: "Depth" and "depth" would be the same column twice.
    importText(editor, true, "third", twice, false, "The header cannot be used");
    EXPECT_EQ(sqliteColumn(ascii, "SELECT group_concat(name) FROM sqlite_master"), before);
}

TEST_F(SqliteImports, LinePointImportTakesTheLaterRowAndMarksTheUnmatched)
{
    sqliteExec(ascii, "CREATE TABLE src (L INTEGER, P INTEGER, V REAL);"
                "INSERT INTO src VALUES (2, 201, 1.5); INSERT INTO src VALUES (2, 201, 2.5);"
                "INSERT INTO src VALUES (2, 202, 3.5);");
    const std::string db = (dir / "model.db").string();
    sqliteExec(db, "CREATE TABLE Station (StationID INTEGER PRIMARY KEY, LineNumber INTEGER, PointNumber INTEGER);"
             "INSERT INTO Station VALUES (1000, 2, 201); INSERT INTO Station VALUES (1001, 2, 202);"
             "INSERT INTO Station VALUES (1002, 2, 299);");
    SqliteWidget editor(db, "Station", false);
    ModalDriver driver;
    // The source columns are given in the order line, point, value after their table. "Static" is
    // not in the target yet, so the import has to add it.
    driver.expect("Import using LineNumber/PointNumber", chooseImportColumns("Static", {"src", "L", "P", "V"}));
    editor.linepoint_AsciiImport_Database();
    driver.finish();
    EXPECT_EQ(sqliteColumn(db, "SELECT Static FROM Station ORDER BY StationID"), (Rows{"2.5", "3.5", "-9999.0"}));
}

TEST_F(SqliteImports, CoordinateImportTakesTheNearestPoint)
{
    // Shot 1000 at (10, 20) lies about 22 from the first point and 1393 from the second, so it
    // takes 1. Shot 1001 at (900, 950) lies about 112 from the second and takes 2.
    sqliteExec(ascii, "CREATE TABLE pts (X REAL, Y REAL, V REAL);"
                "INSERT INTO pts VALUES (0, 0, 1); INSERT INTO pts VALUES (1000, 1000, 2);"
                "CREATE TABLE none (X REAL, Y REAL, V REAL);");
    const std::string db = (dir / "model.db").string();
    sqliteExec(db, "CREATE TABLE Shot (ShotID INTEGER PRIMARY KEY, Easting REAL, Northing REAL);"
             "INSERT INTO Shot VALUES (1000, 10, 20); INSERT INTO Shot VALUES (1001, 900, 950);"
             "CREATE TABLE Flat (FlatID INTEGER PRIMARY KEY, Easting REAL);"
             "INSERT INTO Flat VALUES (1, 5);");
    SqliteWidget editor(db, "Shot", false);
    {
        ModalDriver driver;
        driver.expect("Import using Easting, Northing", chooseImportColumns("Near", {"pts", "X", "Y", "V"}));
        editor.coord_AsciiImport_Database();
        driver.finish();
    }
    EXPECT_EQ(sqliteColumn(db, "SELECT Near FROM Shot ORDER BY ShotID"), (Rows{"1.0", "2.0"}));
    {
        ModalDriver driver;
        // A source table without rows still adds the column, with every shot marked -9999.0.
        driver.expect("Import using Easting, Northing", chooseImportColumns("Empty", {"none", "X", "Y", "V"}));
        editor.coord_AsciiImport_Database();
        driver.finish();
    }
    EXPECT_EQ(sqliteColumn(db, "SELECT Empty FROM Shot ORDER BY ShotID"), (Rows{"-9999.0", "-9999.0"}));

    // A target without "Northing" is left as it is.
    editor.m_tablesCombo->tryToSelect("Flat");
    // The handler is called directly after the combo is set, so that the editor works on "Flat"
    // before the import starts.
    editor.handleTableSelected();
    ModalDriver driver;
    driver.expect("Import using Easting, Northing", chooseImportColumns("Near", {"pts", "X", "Y", "V"}));
    editor.coord_AsciiImport_Database();
    driver.finish();
    // Two columns, FlatID and Easting, mean that "Near" was not added before the import gave up.
    EXPECT_EQ(sqliteColumn(db, "SELECT count(*) FROM pragma_table_info('Flat')"), (Rows{"2"}));
}

TEST_F(SqliteImports, ModelImportUpdatesEachTableOnce)
{
    const std::string db = (dir / "model.db").string();
    sqliteExec(db, "CREATE TABLE Shot (ShotID INTEGER PRIMARY KEY, Easting REAL, Northing REAL);"
             "CREATE TABLE Station (StationID INTEGER PRIMARY KEY, Easting REAL, Northing REAL);"
             "INSERT INTO Shot VALUES (1000, 0, 0); INSERT INTO Station VALUES (1000, 10, 0);");
    SqliteWidget editor(db, "Shot", false);
    // The first argument decides which table leads. Neither list repeats a name, although Shot is
    // also the editor's current table.
    EXPECT_EQ(editor.modelImportTables(true, true), (Rows{"Shot", "Station"}));
    EXPECT_EQ(editor.modelImportTables(false, true), (Rows{"Station", "Shot"}));

    auto interpolator = std::make_shared<Interpolator2D>(500.0, 0.0);
    // One point with the value 7 is all the interpolator holds, so the shot at the origin and the
    // station 10 away must both read 7.0.
    interpolator->add(0, 0, 7.0, 1.0);
    editor.importGeomCoord(interpolator, "Model", editor.modelImportTables(true, true));
    EXPECT_EQ(sqliteColumn(db, "SELECT Model FROM Shot"), (Rows{"7.0"}));
    EXPECT_EQ(sqliteColumn(db, "SELECT Model FROM Station"), (Rows{"7.0"}));
}
