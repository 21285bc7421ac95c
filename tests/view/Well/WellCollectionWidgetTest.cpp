// The well collection window on a folder given to it, as its user meets it: scans answered through
// the folder dialog, the table editors, the parser test and a CSV list of wells with hostile names.

#include "Capture.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "SqliteRows.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Database/SqliteWidget.h"
#include "Graphics/ColorScaleManager.h"
#include "Shared/FileSelectorWidget.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Well/WellCollectionWidget.h"
#include "WellLog/WellLogCollection.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Missing parent folders are made on the way, so a test can name "Sub/deeper/c.las" in a tree that
// does not exist yet.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a scan
    // started on the next line reads the whole file. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
}

// A LAS 2.0 log of two curves and three depth steps with its well position and UWI.
std::string las(const std::string& uwi, double x = 500, double y = 600)
{
    // The four "~" sections stand in the order the parser test expects its tabs. The UWI goes in
    // unescaped, which lets a test pass SQL text through it, and std::to_string writes 500 as
    // "500.000000". The data rows agree with the header: 100 to 102 in steps of 1 gives three.
    return "~Version information\n VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0\n"
           " WRAP.   NO  : ONE LINE PER DEPTH STEP\n"
           "~Well information\n STRT.M      100.0  : START DEPTH\n STOP.M      102.0  : STOP DEPTH\n"
           " STEP.M      1.0    : STEP\n NULL.       -999.25 : NULL VALUE\n"
           " WELLX.M     " + std::to_string(x) + "  : X\n WELLY.M     " + std::to_string(y) + "  : Y\n"
           " UWI.        " + uwi + "     : UNIQUE WELL ID\n"
           "~Curve information\n DEPT.M             : DEPTH\n DT.US/M            : SONIC\n"
           "~A  DEPTH  DT\n100.0  400.0\n101.0  500.0\n102.0  250.0\n";
}

// The member order matters: folder is built from dir and db from folder, and since members are
// destroyed in reverse, the window goes before the temporary folder it works in.
struct Collection {
    TempDir dir;
    std::string folder = (dir / "Wells1").string();
    std::string db = folder + "/sqlite.db";
    std::unique_ptr<WellCollectionWidget> w;
    Collection()
    {
        ColorScaleManager::singleton().generate_defaults();
        capture([&] { w = std::make_unique<WellCollectionWidget>(folder); });
        w->resize(1000, 600);
        w->show();
        // EXPECT and not ASSERT, because a fatal googletest assertion returns from its function
        // and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void scan(const fs::path& tree)
    {
        ModalDriver driver;
        // The answer is set up before the scan is started, as the modal dialog holds
        // scanPathForLAS() until something answers it.
        driver.expect("Select top level path", answerWith(QString::fromStdString(tree.string()), "Choose"));
        capture([&] { w->scanPathForLAS(); });
        driver.finish();
    }
    // The query has no ORDER BY, so SQLite gives the rows as it walks the table, which for a plain
    // table is the order of insertion. The tests rely on this to check the order of the scan.
    std::vector<std::string> files() { return sqliteColumn(db, "SELECT FileName FROM LasFiles"); }
    // The file goes in by a real click on the selector's tool button, so the selector's own path
    // to the parser is tested too. A failed ASSERT leaves only this method; the calling test goes
    // on.
    void testParser(const fs::path& file)
    {
        ModalDriver driver;
        driver.expect("Select LAS file", answerWith(QString::fromStdString(file.string()), "Open"));
        auto* button = w->m_parserFile->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        capture([&] { QTest::mouseClick(button, Qt::LeftButton); });
        driver.finish();
    }
    QStringList parserTabs()
    {
        QStringList tabs;
        for (int i = 0; i < w->m_parserTabs->count(); ++i)
            tabs << w->m_parserTabs->tabText(i);
        return tabs;
    }
};

} // namespace

TEST(WellCollection, ANewFolderGetsBothTablesAndEditorsListingEveryRow)
{
    Collection c;
    EXPECT_EQ(sqliteColumn(c.db, "SELECT name FROM pragma_table_info('Wells')"),
              (std::vector<std::string>{"API", "WellName", "WellNumber", "Operator", "Easting", "Northing",
                                        "ElevationKB", "ElevationGround"}));
    EXPECT_EQ(sqliteColumn(c.db, "SELECT name FROM pragma_table_info('LasFiles')"),
              (std::vector<std::string>{"API", "UWI", "Curves", "Easting", "Northing", "Depth_Start", "Depth_Stop",
                                        "Depth_Step", "FileName"}));
    // Coordinates and depths are text columns too. A missing table would give no rows and pass
    // this loop unseen; the two name checks above rule that out.
    for (const char* table : {"Wells", "LasFiles"})
        for (const std::string& type : sqliteColumn(c.db, std::string("SELECT type FROM pragma_table_info('") + table + "')"))
            EXPECT_EQ(type, "TEXT") << table;
    EXPECT_NE(readFile(c.folder + "/Description.file").find("Time"), std::string::npos);
    for (SqliteWidget* editor : {c.w->m_lasEditor, c.w->m_wellsEditor}) {
        EXPECT_EQ(editor->m_orderLine->text(), "");
        EXPECT_EQ(editor->m_whereLine->text(), "");
    }
    QStringList tabs;
    for (int i = 0; i < c.w->m_tabs->count(); ++i)
        tabs << c.w->m_tabs->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Map", "LAS files", "Wells", "Temp table (QC only)", "Test LAS file parser"}));
}

TEST(WellCollection, ScansFindLogsAtEveryDepthInNameOrderAndReplaceThePreviousRows)
{
    Collection c;
    const fs::path tree = c.dir / "tree";
    // Three logs at depths 0, 1 and 2, one with an upper-case extension. The empty log, the text
    // file and the dot file below must give no row.
    writeText(tree / "b.las", las("B"));
    writeText(tree / "Sub" / "A.LAS", las("A"));
    writeText(tree / "Sub" / "deeper" / "c.las", las("C"));
    writeText(tree / "empty.las", "");
    writeText(tree / "notes.txt", "no sections here\njust text\n");
    writeText(tree / ".hidden.las", las("H"));
    StallMeter meter;
    const qint64 stall = meter.measure([&] { c.scan(tree); });
    EXPECT_LT(stall, 200);
    // Case-insensitive name order, folders entered where they stand.
    EXPECT_EQ(c.files(), (std::vector<std::string>{(tree / "b.las").string(), (tree / "Sub" / "A.LAS").string(),
                                                   (tree / "Sub" / "deeper" / "c.las").string()}));
    // The UWIs tie each row's content to its file. A byte-wise sort would put "Sub" before "b.las"
    // ('S' is 83, 'b' is 98) and give A, C, B instead.
    EXPECT_EQ(sqliteColumn(c.db, "SELECT UWI FROM LasFiles"), (std::vector<std::string>{"B", "A", "C"}));

    // Index 1 is "LAS files". It has to be the current tab before the grab, since a hidden page is
    // not painted.
    c.w->m_tabs->setCurrentIndex(1);
    const QImage picture = showAndGrab(c.w.get(), "las-files");
    auto* view = c.w->m_lasEditor->m_resultView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->rowCount(), 3);
    // The picture is of the whole window, so the viewport's corner is mapped into window
    // coordinates. The strip covers the top 60 pixels of the rows.
    const QRect rows(view->viewport()->mapTo(c.w.get(), QPoint(0, 0)), QSize(view->viewport()->width(), 60));
    expectDrawn(picture, rows, QColor(255, 255, 255));

    const fs::path other = c.dir / "other";
    writeText(other / "z.las", las("Z"));
    // One row left after the second scan shows that rows are replaced, not appended; the third
    // scan shows that a folder without logs empties the table.
    c.scan(other);
    EXPECT_EQ(c.files(), (std::vector<std::string>{(other / "z.las").string()}));
    const fs::path none = c.dir / "none";
    writeText(none / "readme.txt", "nothing\n");
    c.scan(none);
    EXPECT_TRUE(c.files().empty());
}

TEST(WellCollection, LinksToFoldersAreNotEnteredSoEveryRealFileCountsOnce)
{
    Collection c;
    const fs::path tree = c.dir / "loop";
    writeText(tree / "a" / "one.las", las("1"));
    writeText(tree / "b" / "two.las", las("2"));
    // "up" leads back to the root, so following it would never end by itself (a/up/a/up and so
    // on). "sibling" would list two.las a second time under another path.
    fs::create_directory_symlink(tree, tree / "a" / "up");
    fs::create_directory_symlink(tree / "b", tree / "a" / "sibling");
    c.scan(tree);
    EXPECT_EQ(c.files(), (std::vector<std::string>{(tree / "a" / "one.las").string(), (tree / "b" / "two.las").string()}));
}

TEST(WellCollection, OutsideNamesAndValuesStayData)
{
    Collection c;
    const fs::path tree = c.dir / "hostile";
    // Spliced into a quoted SQL value, this text would close the quote and the bracket and drop a
    // table. The apostrophe in the file name tries the same with the path.
    const std::string uwi = "x'); DROP TABLE Wells; --";
    writeText(tree / "o'brien.las", las(uwi));
    c.scan(tree);
    EXPECT_EQ(sqliteColumn(c.db, "SELECT UWI FROM LasFiles"), (std::vector<std::string>{uwi}));
    EXPECT_EQ(c.files(), (std::vector<std::string>{(tree / "o'brien.las").string()}));

    // The column name carries a double quote, which would end a quoted identifier. It holds no
    // comma, so the CSV header still has three columns.
    const std::string evil = "a\"); DROP TABLE LasFiles; --";
    writeText(c.dir / "wells.csv", "API,WellName," + evil + "\nA1,w1,v1\nA2,w2,v2\n");
    {
        ModalDriver driver;
        driver.expect("Select well file", answerWith(QString::fromStdString((c.dir / "wells.csv").string()), "Open"));
        capture([&] { c.w->loadWellCSV(); });
        driver.finish();
    }
    // The CSV header replaces the eight default columns, so Wells now has just these three.
    EXPECT_EQ(sqliteColumn(c.db, "SELECT name FROM pragma_table_info('Wells')"),
              (std::vector<std::string>{"API", "WellName", evil}));
    EXPECT_EQ(sqliteColumn(c.db, "SELECT API FROM Wells"), (std::vector<std::string>{"A1", "A2"}));
    // Both tables must still be there, whichever of the two DROP texts had been run.
    EXPECT_EQ(sqliteColumn(c.db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              (std::vector<std::string>{"LasFiles", "Wells"}));
    EXPECT_EQ(sqliteColumn(c.db, "SELECT UWI FROM LasFiles"), (std::vector<std::string>{uwi}));
    EXPECT_EQ(c.w->m_tempTable->rowCount(), 2);

    // Without an "API" column, or without rows: the warning names the file, the database stays.
    const std::string before = readFile(c.db);
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"noapi.csv", "Name,Easting\nx,1\n"}, {"norows.csv", "API,Easting\n"}}) {
        SCOPED_TRACE(name);
        writeText(c.dir / name, text);
        QString message;
        ModalDriver driver;
        driver.expect("Select well file", answerWith(QString::fromStdString((c.dir / name).string()), "Open"));
        // The second answer is for the warning that follows the file dialog. Its text is copied
        // out while the box is still open, before OK closes it.
        driver.expect("No wells were loaded", [&](QWidget* box) {
            message = qobject_cast<QMessageBox*>(box)->text();
            EXPECT_EQ(box->windowTitle(), "Select well file");
            ModalDriver::clickButton(box, "OK");
        });
        capture([&] { c.w->loadWellCSV(); });
        driver.finish();
        EXPECT_TRUE(message.contains(QString::fromStdString(name))) << message.toStdString();
        // Comparing the whole file is stricter than a query: a rewrite that left the same rows
        // could still show.
        EXPECT_EQ(readFile(c.db), before);
    }
}

TEST(WellCollection, ParserTestShowsCurvesAndSectionsOfTheLastFileOnly)
{
    Collection c;
    writeText(c.dir / "one.las", las("ONE"));
    c.testParser(c.dir / "one.las");
    EXPECT_EQ(c.parserTabs(), QStringList({"Curves", "~V", "~W", "~C", "~A"}));
    // Tab 0 is "Curves", as the tab list just checked shows. The two columns are DEPT and DT, so
    // depth counts as a curve.
    auto* curves = qobject_cast<SimpleTableWidget*>(c.w->m_parserTabs->widget(0));
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->columnCount(), 2) << "one column per curve";
    EXPECT_EQ(curves->rowCount(), 3) << "one row per depth step";
    showAndGrab(c.w.get(), "parser");

    // A second file shows only its own tabs; an invalid one an empty "Curves" and its "~" sections.
    writeText(c.dir / "bad.las", "~Version\n VERS. 2.0 : x\n~Other\n A. 1 : b\n");
    c.testParser(c.dir / "bad.las");
    EXPECT_EQ(c.parserTabs(), QStringList({"Curves", "~V", "~O"}));
    // The table is looked up again because the pointer from the first file need not be the widget
    // shown now.
    curves = qobject_cast<SimpleTableWidget*>(c.w->m_parserTabs->widget(0));
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->rowCount(), 0);
}
