// The SQLite editor: query composition, statements and their failures, the statement history,
// table edits, the CSV export, and the dialog that copies changed columns back into a model's
// shot and station tables.

#include "FileContents.h"
#include "ImportDialogAnswer.h"
#include "SqliteRows.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Database/SqliteWidget.h"
#include "Database/SqliteWidgetDialog.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Sqlite/SqliteWrapper.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {



// Drives the SQLite editor and its dialog through their widgets and compares the outcome with the
// database, the history file, the tables in memory and the column files on disk. Simple tests open
// the editor on a small survey file; the dialog tests start from tables saved in a model folder
// and look for the changes there after OK. Modal windows block the call that opens them, so each
// answer is set up before that call. The history file and the ASCII-import database have
// application-wide paths, so tests clear what they depend on there.
const char* kSurvey = "CREATE TABLE Shot (ShotID INTEGER PRIMARY KEY, LineNumber INTEGER, PointNumber INTEGER, "
                      "Easting REAL, Northing REAL, Depth REAL, Uphole REAL, \"Pick Time\" REAL);"
                      "INSERT INTO Shot VALUES (1000, 1, 101, 500.0, 600.0, 5, 1, 10);"
                      "INSERT INTO Shot VALUES (1001, 1, 102, 510.0, 610.0, 5, 3, 11);"
                      "CREATE TABLE Station (StationID INTEGER PRIMARY KEY, LineNumber INTEGER, PointNumber INTEGER,"
                      " Easting REAL, Northing REAL, InsideGrid REAL);"
                      "INSERT INTO Station VALUES (1000, 2, 201, 500.0, 600.0, 1);"
                      "INSERT INTO Station VALUES (1001, 2, 202, 505.0, 605.0, 0);"
                      "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER);";

// Answers the next modal window by running the action on it, from inside the call that opens it.
void answerNext(std::function<void(QWidget*)> action)
{
    // A zero interval fires on each pass of the event loop, including the nested loop that a modal
    // window runs, which is how the action gets in while the opening call is still blocked.
    // Without a modal window the timer simply tries again, so an answer that is never used stays
    // armed for a later window.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the action runs, since the action may open or close windows and let
        // events through; a live timer would then answer a second time. Deletion is deferred
        // because this code is running inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

void typeAndOk(QWidget* dialog, const QString& text)
{
    // The assertion leaves only this helper, not the test that armed it.
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    input->setTextValue(text);
    input->accept();
}

void selectColumns(SqliteWidget& editor, const QStringList& names)
{
    // Each name must be in the list exactly as written, because front() is taken without looking
    // at whether anything was found. Items are selected one by one, and nothing here clears an
    // earlier selection.
    for (const auto& name : names)
        editor.m_columnsList->findItems(name, Qt::MatchExactly).front()->setSelected(true);
}

// The database lives in a directory of its own for each test, but the history path comes from the
// application singleton and is the same for all of them. SetUp removes that file so that
// statements saved by one test do not appear in the next.
struct SqliteEditor : testing::Test {
    TempDir dir;
    std::string db = (dir / "survey.db").string();
    std::string history = QuandorAppData::singleton().sql_fileName();
    void SetUp() override
    {
        sqliteExec(db, kSurvey);
        fs::remove(history);
    }
};

} // namespace

TEST_F(SqliteEditor, QueryIsComposedFromColumnsAndFilters)
{
    SqliteWidget trace(db, "Trace", false);
    // Trace has no coordinates or line numbers to filter and sort by, and its query gets a row
    // limit instead.
    EXPECT_EQ(trace.m_queryLine->text(), "SELECT * FROM Trace LIMIT 10000");

    SqliteWidget shot(db, "Shot", false);
    // Shot has the coordinate and line columns, so the default filter and order appear. Composing
    // the text does not run it, which is why the result is still null.
    EXPECT_EQ(shot.m_queryLine->text(),
              "SELECT * FROM Shot WHERE Easting > 1 AND Northing > 10 ORDER BY LineNumber,PointNumber");
    EXPECT_EQ(shot.m_result, nullptr);

    // An empty table name ends up at Shot. With true as the last argument the query has no filter,
    // order or limit.
    SqliteWidget imports(db, "", true);
    EXPECT_EQ(imports.currentTable(), "Shot");
    EXPECT_EQ(imports.m_queryLine->text(), "SELECT * FROM Shot");
    selectColumns(imports, {"Easting", "LineNumber"});
    // The columns do not follow the table's own order, in which LineNumber comes before Easting.
    EXPECT_EQ(imports.m_queryLine->text(), "SELECT Easting, LineNumber FROM Shot");
    imports.m_columnsList->clearSelection();
    EXPECT_EQ(imports.m_queryLine->text(), "SELECT * FROM Shot");
    selectColumns(imports, {"Pick Time"});
    // A name with a space must be quoted, or SQLite would read Pick Time as a column Pick with the
    // alias Time.
    EXPECT_EQ(imports.m_queryLine->text(), "SELECT \"Pick Time\" FROM Shot");

    // Editing a filter recomposes at once and runs nothing.
    shot.m_whereLine->setText("");
    // An empty filter takes the word WHERE away with it, while the order clause stays.
    EXPECT_EQ(shot.m_queryLine->text(), "SELECT * FROM Shot ORDER BY LineNumber,PointNumber");
    EXPECT_EQ(shot.m_result, nullptr);

    shot.loadSQL();
    ASSERT_NE(shot.m_result, nullptr);
    EXPECT_EQ(shot.m_result->row_count(), 2u);
    EXPECT_EQ(shot.m_resultView->rowCount(), 2);
    shot.resize(900, 600);
    const QImage picture = showAndGrab(&shot, "editor");
    // The drawn "Run SQL" icon is green.
    int green = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Counts pixels where green clearly dominates; more than 20 of them are enough, so the
            // exact shape and edge smoothing of the icon do not matter.
            green += c.green() > 140 && c.red() < 80 && c.blue() < 100;
        }
    EXPECT_GT(green, 20);
}

TEST_F(SqliteEditor, StatementsRecordChangedColumnsOnlyWhenTheyRun)
{
    // The editor is given an open connection here instead of a file name, and this is the mode in
    // which it records changed columns. The in-memory database exists only as long as its
    // connection.
    auto connection = std::make_shared<SqliteWrapper>(":memory:");
    ASSERT_TRUE(connection->runUpdates({"CREATE TABLE Shot (ShotID INTEGER PRIMARY KEY, Depth REAL, Uphole REAL)",
                                        "INSERT INTO Shot VALUES (1000, 5, 1)", "INSERT INTO Shot VALUES (1001, 5, 3)"},
                                       false));
    SqliteWidget editor(connection, "Shot");
    QSignalSpy modified(&editor, &SqliteWidget::databaseModified);
    editor.m_statementLine->setText("update shot set depth=20 where uphole > 2");
    // Run twice on purpose: the column is recorded once, in the spelling of the schema and not of
    // the statement, while the signal is emitted for both runs.
    editor.execute();
    editor.execute();
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(editor.m_modifiedColumns, (Pairs{{"Shot", "Depth"}}));
    EXPECT_EQ(modified.count(), 2);
    ASSERT_EQ(editor.m_modifiedList->count(), 1);
    EXPECT_EQ(editor.m_modifiedList->item(0)->text(), "Shot - Depth");

    // Three words: SQLite refuses it; nothing is recorded, emitted or saved.
    editor.m_saveAllBox->setChecked(true);
    editor.m_statementLine->setText("UPDATE SHOT SET");
    ModalDriver driver;
    driver.press("incomplete input", "OK");
    editor.execute();
    driver.finish();
    EXPECT_EQ(editor.m_modifiedColumns.size(), 1u);
    EXPECT_EQ(modified.count(), 2);
    // Either a missing file or an empty one counts as nothing saved.
    EXPECT_FALSE(fs::exists(history) && !readFile(history).empty());

    // File mode records nothing.
    SqliteWidget file(db, "Shot", false);
    file.m_statementLine->setText("update shot set depth=20 where uphole > 2");
    file.execute();
    EXPECT_TRUE(file.m_modifiedColumns.empty());
    // Only the second shot has an Uphole above 2 (3 against 1), so its Depth alone turns from 5 to
    // 20. The value is read back from the file, so the statement did run although nothing was
    // recorded.
    EXPECT_EQ(sqliteColumn(db, "SELECT group_concat(Depth) FROM Shot"), (std::vector<std::string>{"5.0,20.0"}));
}

TEST_F(SqliteEditor, FailuresShowSQLitesMessageAndReachNoReporter)
{
    SqliteWidget editor(db, "Shot", false);
    // Taken before the first failure and compared at the very end, so it covers the refused
    // statements and all failing queries in between.
    const int64_t reports = Errors::singleton().count();
    QSignalSpy modified(&editor, &SqliteWidget::databaseModified);
    const std::string attached = (dir / "x.db").string();
    const std::string vacuumed = (dir / "y.db").string();
    // Both statements would create a file beside the database. They must be refused with a
    // message, leave no file and emit no signal.
    for (const std::string& sql : {"ATTACH DATABASE '" + attached + "' AS x", "VACUUM INTO '" + vacuumed + "'"}) {
        editor.m_statementLine->setText(QString::fromStdString(sql));
        ModalDriver driver;
        driver.press("Execute SQL", "OK");
        editor.execute();
        driver.finish();
    }
    EXPECT_FALSE(fs::exists(attached));
    EXPECT_FALSE(fs::exists(vacuumed));
    EXPECT_EQ(modified.count(), 0);

    // Double-quoted texts are names; single-quoted ones are texts.
    editor.m_queryLine->setText("SELECT * FROM Shot WHERE LineNumber = \"abc\"");
    editor.loadSQL();
    EXPECT_TRUE(editor.m_queryError->isVisibleTo(&editor));
    EXPECT_NE(editor.m_queryError->text().indexOf("no such column: abc"), -1);
    editor.m_queryLine->setText("SELECT * FROM Shot WHERE LineNumber = 'abc'");
    editor.loadSQL();
    // Comparing a number with a text is valid SQL that finds no rows, so the query succeeds and
    // the earlier message is hidden again.
    EXPECT_FALSE(editor.m_queryError->isVisibleTo(&editor));

    // Outside text is shown as text.
    editor.m_queryLine->setText("SELECT \"<b>x\" FROM Shot");
    editor.loadSQL();
    EXPECT_NE(editor.m_queryError->text().indexOf("&lt;b&gt;x"), -1);

    // Many failing queries in a row end nothing.
    for (int i = 0; i < 150; ++i) {
        editor.m_queryLine->setText("SELECT nothing FROM nowhere");
        editor.loadSQL();
    }
    EXPECT_EQ(Errors::singleton().count(), reports);
}

TEST_F(SqliteEditor, HistoryKeepsDistinctStatementsNewestFirst)
{
    SqliteWidget editor(db, "Shot", false);
    // Without a history file the list still offers two sample statements, and showing them does
    // not create the file.
    ASSERT_EQ(editor.m_historyList->count(), 2);
    EXPECT_EQ(editor.m_historyList->item(0)->text(), "UPDATE SHOT SET DEPTH = 20 WHERE UPHOLE > 2");
    EXPECT_FALSE(fs::exists(history));

    for (const char* sql : {"select 1", "SELECT 1", "select 2"}) {
        editor.m_statementLine->setText(sql);
        editor.saveCommand();
    }
    // SELECT 1 differs from the first statement only in case, so it is not added and the first
    // spelling is kept. The newest statement, select 2, is written on top.
    EXPECT_EQ(readFile(history), "select 2\nselect 1\n");
    EXPECT_EQ(editor.m_historyList->item(0)->text(), "select 2");
    editor.m_historyList->setCurrentRow(1);
    // Moving to a history row copies its text into the statement field.
    EXPECT_EQ(editor.m_statementLine->text(), "select 1");

    editor.clearCommands();
    EXPECT_EQ(readFile(history), "");
    // Clearing empties the file and brings back the two samples, so the list never becomes empty
    // here.
    EXPECT_EQ(editor.m_historyList->count(), 2);
}

TEST_F(SqliteEditor, AddedColumnsAreCheckedNamesAndQuoted)
{
    SqliteWidget editor(db, "Shot", false);
    // The name is asked for in a modal input dialog inside edit_addColumn(), so the answer has to
    // be armed first.
    answerNext([](QWidget* d) { typeAndOk(d, "Static2"); });
    editor.edit_addColumn();
    EXPECT_EQ(sqliteColumn(db, "SELECT dflt_value FROM pragma_table_info('Shot') WHERE name='Static2'"),
              (std::vector<std::string>{"-9999"}));

    // A slash, a parent-directory name and a control character are refused, and so is static2,
    // because SQLite compares column names without regard to case and Static2 exists by now.
    for (const char* bad : {"a/b", "..", "tab\there", "static2"}) {
        // Two windows follow each other: this answer takes the input dialog and then stops, which
        // leaves the message box to the driver.
        answerNext([bad](QWidget* d) { typeAndOk(d, bad); });
        ModalDriver driver;
        driver.press("Add column", "OK");
        editor.edit_addColumn();
        driver.finish();
    }
    // Shot starts with eight columns; the one accepted name makes nine, so none of the refused
    // names got through.
    EXPECT_EQ(sqliteColumn(db, "SELECT count(*) FROM pragma_table_info('Shot')"), (std::vector<std::string>{"9"}));

    // A name that contains SQL is accepted, but only as a name: quoted, it becomes one oddly named
    // column, and the Shot table keeps its two rows.
    const char* odd = "x DOUBLE); DROP TABLE Shot; --";
    answerNext([odd](QWidget* d) { typeAndOk(d, odd); });
    editor.edit_addColumn();
    EXPECT_EQ(sqliteColumn(db, std::string("SELECT count(*) FROM pragma_table_info('Shot') WHERE name='") + odd + "'"),
              (std::vector<std::string>{"1"}));
    EXPECT_EQ(sqliteColumn(db, "SELECT count(*) FROM Shot"), (std::vector<std::string>{"2"}));
}

TEST_F(SqliteEditor, DropsHappenOnlyAfterYes)
{
    SqliteWidget editor(db, "Station", false);
    {
        ModalDriver driver;
        driver.press("OK to drop table Station?", "No");
        editor.dropCurrentTable();
        driver.finish();
    }
    EXPECT_EQ(sqliteColumn(db, "SELECT count(*) FROM sqlite_master WHERE name='Station'"), (std::vector<std::string>{"1"}));

    // Protected names only: nothing at all, no question.
    selectColumns(editor, {"Easting", "StationID"});
    // No driver is armed here, so a question at this point would block the test instead of passing
    // unnoticed.
    editor.dropSelectedColumns();
    selectColumns(editor, {"InsideGrid"});
    {
        ModalDriver driver;
        driver.press("Action cannot be undone", "Yes");
        editor.dropSelectedColumns();
        driver.finish();
    }
    EXPECT_EQ(sqliteColumn(db, "SELECT count(*) FROM pragma_table_info('Station') WHERE name='InsideGrid'"),
              (std::vector<std::string>{"0"}));
    // Station had six columns and only InsideGrid is gone, so the protected names survived and the
    // editor's own list was refreshed after the drop.
    EXPECT_EQ(editor.m_columnNames.size(), 5u);

    {
        ModalDriver driver;
        driver.press("OK to drop table Station?", "Yes");
        editor.dropCurrentTable();
        driver.finish();
    }
    EXPECT_EQ(sqliteColumn(db, "SELECT count(*) FROM sqlite_master WHERE name='Station'"), (std::vector<std::string>{"0"}));
    // After its table is dropped the editor holds an empty result, not a null one.
    EXPECT_EQ(editor.m_result->row_count(), 0u);
}

TEST_F(SqliteEditor, CsvKeepsRowsInsideTheGrid)
{
    SqliteWidget editor(db, "Station", true);
    // The query itself has no filter and returns both stations, so the row missing from the file
    // is left out by the export.
    editor.loadSQL();
    const std::string csv = (dir / "inside.csv").string();
    {
        ModalDriver driver;
        driver.expect("CSV file", [&](QWidget* d) {
            // This is the object name that Qt gives the name field in its own file dialog; a
            // native dialog would have no such child.
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            edit->setText(QString::fromStdString(csv));
            ModalDriver::clickButton(d, "Save");
        });
        editor.saveCSV();
        driver.finish();
    }
    const auto lines = fileLines(csv);
    // One header and one row: station 1000 has InsideGrid 1, while station 1001 has 0 and is left
    // out.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 5), "1000,");
}

namespace {

// Adds a model to the base fixture: shot and station tables in memory, and the same columns saved
// in a folder. Both copies must agree at the start, since the tests check that the dialog changes
// both on OK and neither on Cancel.
struct EditorDialog : SqliteEditor {
    std::string folder = (dir / "model").string();
    std::shared_ptr<Table> shots = Table::instance("Shot");
    std::shared_ptr<Table> stations = Table::instance("Station");

    void SetUp() override
    {
        SqliteEditor::SetUp();
        for (int i = 0; i < 3; ++i) {
            const auto r = static_cast<size_t>(shots->row_add());
            shots->putInt64(r, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)), 1000 + i);
            shots->putDouble(r, static_cast<size_t>(shots->column_index("Uphole", DataType::Float64)), 1.0 + i);
            shots->putDouble(r, static_cast<size_t>(shots->column_index("Depth", DataType::Float64)), 5.0);
            // Larger than 32 bits can hold, so a detour through a narrower integer on the way to
            // the database and back would show.
            shots->putInt64(r, static_cast<size_t>(shots->column_index("FFID", DataType::Int64)), 5000000000LL + i);
            const auto s = static_cast<size_t>(stations->row_add());
            stations->putInt64(s, static_cast<size_t>(stations->column_index("StationID", DataType::Int64)), 1000 + i);
            stations->putDouble(s, static_cast<size_t>(stations->column_index("Elevation", DataType::Float64)), 100.0);
        }
        // The two directories are made before any column is saved into them. The dialog also needs
        // them, as it does not open without its table folders.
        fs::create_directories(folder + "/ShotTable");
        fs::create_directories(folder + "/StationTable");
        TableFileManager shotFiles(folder + "/ShotTable", "Shot");
        for (const auto& c : shots->column_names())
            shotFiles.column_save(shots, c, true);
        TableFileManager stationFiles(folder + "/StationTable", "Station");
        for (const auto& c : stations->column_names())
            stationFiles.column_save(stations, c, true);
    }

    // Runs showDialog with the editor driven by the action, then OK or Cancel.
    bool show(SqliteWidgetDialog::ChangeList& changes, const std::function<void(SqliteWidget&)>& action,
              const QString& button = "OK")
    {
        ModalDriver driver;
        driver.expect("SQLite database editor", [&](QWidget* dialog) {
            auto* editor = dialog->findChild<SqliteWidget*>();
            ASSERT_NE(editor, nullptr);
            action(*editor);
            ModalDriver::clickButton(dialog, button);
        });
        // Blocks until the expected action has clicked the button, so the action has run in full
        // by the time the result is known. The result is true only when OK was pressed and
        // something had changed.
        const bool result = SqliteWidgetDialog::showDialog(folder, changes, shots, stations);
        driver.finish();
        return result;
    }
};

void statement(SqliteWidget& editor, const char* sql)
{
    editor.m_statementLine->setText(sql);
    editor.execute();
}

} // namespace

TEST_F(EditorDialog, OkCopiesChangedColumnsBack)
{
    SqliteWidgetDialog::ChangeList changes;
    const auto before = folderFiles(folder);
    // OK after a mere SELECT reports no change, and Cancel after a real UPDATE discards it. The
    // folder's files and the first Uphole value, 1.0, show that the edits never touched the model.
    EXPECT_FALSE(show(changes, [](SqliteWidget& e) { statement(e, "SELECT 1"); }));
    EXPECT_FALSE(show(changes, [](SqliteWidget& e) { statement(e, "UPDATE Shot SET Uphole = 100"); }, "Cancel"));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(folderFiles(folder), before);
    EXPECT_DOUBLE_EQ(shots->getDouble(0, static_cast<size_t>(shots->column_indexIfValid("Uphole", -1))), 1.0);

    EXPECT_TRUE(show(changes, [](SqliteWidget& e) { statement(e, "UPDATE Shot SET Uphole = 100, Depth = 2"); }));
    using Pairs = SqliteWidgetDialog::ChangeList;
    // Depth comes before Uphole although the statement sets them the other way round.
    EXPECT_EQ(changes, (Pairs{{"Shot", "Depth"}, {"Shot", "Uphole"}}));
    const auto uphole = static_cast<size_t>(shots->column_indexIfValid("Uphole", -1));
    const auto ffid = static_cast<size_t>(shots->column_indexIfValid("FFID", -1));
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(shots->getDouble(r, uphole), 100.0);
        // FFID was not changed by the statement and must keep its exact values, 5000000000 to
        // 5000000002.
        EXPECT_EQ(shots->getInt64(r, ffid), 5000000000LL + static_cast<int64_t>(r));
    }
    auto reread = TableFileManager::table_read(folder + "/ShotTable", "Shot");
    EXPECT_DOUBLE_EQ(reread->getDouble(2, static_cast<size_t>(reread->column_indexIfValid("Depth", -1))), 2.0);
}

TEST_F(EditorDialog, AddedStationColumnReachesTablesAndFolder)
{
    SqliteWidgetDialog::ChangeList changes;
    EXPECT_TRUE(show(changes, [](SqliteWidget& e) {
        e.m_tablesCombo->tryToSelect("Station");
        // Called directly after the combo is set, so that the editor is on Station before the
        // column is added.
        e.handleTableSelected();
        answerNext([](QWidget* d) { typeAndOk(d, "Static2"); });
        e.edit_addColumn();
    }));
    EXPECT_EQ(changes, (SqliteWidgetDialog::ChangeList{{"Station", "Static2"}}));
    const auto c = static_cast<size_t>(stations->column_indexIfValid("Static2", -1));
    // The rows that existed before the column receive its default, -9999, in the model's table as
    // well.
    for (size_t r = 0; r < 3; ++r)
        EXPECT_DOUBLE_EQ(stations->getDouble(r, c), -9999.0);
    EXPECT_TRUE(fs::exists(folder + "/StationTable/Static2_column.bin"));
    EXPECT_NE(readFile(folder + "/StationTable/columns.csv").find("Static2"), std::string::npos);

    // A folder without its table folders: no dialog.
    fs::remove_all(folder + "/ShotTable");
    // Nothing is armed to answer a window, so the call must return false by itself.
    EXPECT_FALSE(SqliteWidgetDialog::showDialog(folder, changes, shots, stations));
}

TEST_F(EditorDialog, LinePointImportIntoStationIsCopiedBack)
{
    const std::string ascii = QuandorAppData::singleton().asciiDatabase_fileName();
    // The import database has a fixed path, so a file from an earlier run is removed before src is
    // created.
    fs::remove(ascii);
    sqliteExec(ascii, "CREATE TABLE src (L INTEGER, P INTEGER, V REAL);"
                      "INSERT INTO src VALUES (2, 201, 1.5); INSERT INTO src VALUES (2, 201, 2.5);"
                      "INSERT INTO src VALUES (2, 202, 3.5);");
    const auto line = static_cast<size_t>(stations->column_index("LineNumber", DataType::Int32));
    const auto point = static_cast<size_t>(stations->column_index("PointNumber", DataType::Int32));
    for (size_t r = 0; r < 3; ++r) {
        stations->putInt32(r, line, 2);
        // The first two stations get points 201 and 202, which src contains; the third gets 299,
        // which it does not.
        stations->putInt32(r, point, r < 2 ? 201 + static_cast<int32_t>(r) : 299);
    }
    TableFileManager stationFiles(folder + "/StationTable", "Station");
    // The key columns were changed in memory only, so they are saved again to keep the folder in
    // step with the tables before the dialog opens.
    stationFiles.column_save(stations, "LineNumber", true);
    stationFiles.column_save(stations, "PointNumber", true);

    SqliteWidgetDialog::ChangeList changes;
    EXPECT_TRUE(show(changes, [](SqliteWidget& e) {
        e.m_tablesCombo->tryToSelect("Station");
        e.handleTableSelected();
        ModalDriver inner;
        // The import opens a second modal window inside the editor's dialog, so it gets a driver
        // of its own. The picks are the source table, then its line, point and value columns.
        inner.expect("Import using LineNumber/PointNumber", chooseImportColumns("Static", {"src", "L", "P", "V"}));
        e.linepoint_AsciiImport_Database();
        inner.finish();
        // The import leaves the editor's list of changed columns alone; the dialog finds it anyway.
        EXPECT_TRUE(e.m_modifiedColumns.empty());
    }));
    EXPECT_EQ(changes, (SqliteWidgetDialog::ChangeList{{"Station", "Static"}}));
    // The later of the two values for point 201 wins, point 202 gets 3.5, and the station without
    // a match holds -9999.
    const std::vector<double> expected{2.5, 3.5, -9999.0};
    const auto c = static_cast<size_t>(stations->column_indexIfValid("Static", -1));
    auto reread = TableFileManager::table_read(folder + "/StationTable", "Station");
    const auto rc = static_cast<size_t>(reread->column_indexIfValid("Static", -1));
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(stations->getDouble(r, c), expected[r]);
        EXPECT_DOUBLE_EQ(reread->getDouble(r, rc), expected[r]);
    }
}

TEST_F(SqliteEditor, AsciiImportDialogOpensTheImportDatabase)
{
    const std::string path = QuandorAppData::singleton().asciiDatabase_fileName();
    // The database is shared and may already hold a wells table from an earlier run, so that one
    // is dropped before the table is created again.
    sqliteExec(path, "DROP TABLE IF EXISTS wells; CREATE TABLE wells (LineNumber INTEGER, PointNumber INTEGER, Depth REAL);");
    ModalDriver driver;
    driver.expect("SQLite database editor", [&](QWidget* dialog) {
        auto* editor = dialog->findChild<SqliteWidget*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->m_fileNameGeomDB, path);
        // The plain query shows that the import database is opened without the default filter and
        // order, although wells has a LineNumber column.
        EXPECT_EQ(editor->m_queryLine->text(), "SELECT * FROM wells");
        showAndGrab(dialog, "ascii_import");
        ModalDriver::clickButton(dialog, "OK");
    });
    SqliteWidgetDialog::ascii_import_dialog();
    driver.finish();
}
