// The pick tools of a merge: the dialogs that write job descriptions and start the job runner,
// and the selected-column export that writes its file itself.

#include "Capture.h"
#include "FileContents.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "StoppedPickWrite.h"
#include "PickWriteHolder.h"
#include "Shared/Base/DataTypeTools.h"
#include "SyntheticMergeFixture.h"
#include "TestPolygons.h"
#include "ViewTest.h"

#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"
#include "Shared/StaticProjectFunctions.h"

#include <QCheckBox>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <poll.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The line with a second pick version ("Pick_Back1", the user's pick plus 1 ms), two shot
// columns ("A", Int64, and "B") and a station column ("C").
SyntheticSurvey pickSurvey(const SyntheticRefractionLine& line)
{
    SyntheticSurvey survey;
    survey.shotCount = static_cast<int>(line.shotX.size());
    // The gather function holds the line by reference, so the line must outlive the survey and
    // whatever still calls it. The tests declare the line before the fixture for that reason.
    survey.shotGather = [&line](int s) {
        auto g = line.gather(false, s);
        auto& d = *g->m_dictionary;
        const int32_t user = d.index("Trace", "Pick_User", DataType::Float64);
        const int32_t back = d.index("Trace", "Pick_Back1", DataType::Float64);
        const int32_t shotId = d.index("Shot", "ShotID", DataType::Int64);
        const int32_t a = d.index("Shot", "A", DataType::Int64);
        const int32_t b = d.index("Shot", "B", DataType::Float64);
        const int32_t c = d.index("Station", "C", DataType::Float64);
        const int32_t stationX = d.index("Station", "Easting", DataType::Float64);
        for (int32_t t = 0; t < g->traceCount(); ++t) {
            auto trace = g->getTrace(t, false);
            trace->putHeader_Double(back, trace->getHeader_Double(user) + 1);
            // Shot 1 gives 1000000000 and shot 3 gives 3000000000, which no longer fits into 32
            // bits. A step that narrows the column to Int32 would show in the exported numbers.
            trace->putHeader_Int64(a, trace->getHeader_Int64(shotId) * 1000000000LL);
            trace->putHeader_Double(b, 0.5 * static_cast<double>(trace->getHeader_Int64(shotId)));
            // A division by three leaves endless decimals for most positions, so the export's
            // rounding to one decimal has something to act on.
            trace->putHeader_Double(c, trace->getHeader_Double(stationX) / 3.0);
        }
        return g;
    };
    survey.branch = SyntheticMergeFixture::lineBranch();
    return survey;
}

// A second pick version through the data library: the dataset's trace table is written again
// with "Pick_Back1" (the user's pick plus 1 ms) beside its columns, and the merge reopened.
void addPickVersion(SyntheticMergeFixture& f, const std::string& userName = "Pick_User")
{
    // The order matters: read everything into memory, delete the folder, build the table anew,
    // then reopen the merge. With another userName the first pick column is stored under that
    // name, which gives a merge without "Pick_User".
    const std::string folder = f.datasetPath + "/TraceTable";
    auto rows = Table::instance("Trace", 0);
    std::vector<std::pair<std::string, int32_t>> columns;
    {
        // The block closes the old table before its folder is deleted below. The column names and
        // types are noted as well, because the new table must be declared with the same ones in
        // the same order.
        DiskTable old(folder, false);
        old.table_sequential(rows, 0, old.m_totalRows, 1, {}, false, true);
        for (int32_t c = 0; c < old.column_count(); ++c)
            columns.emplace_back(old.column_get(c)->Name, old.column_get(c)->Type);
    }
    const auto user = static_cast<size_t>(rows->column_index("Pick_User", DataType::FloatIEEE));
    // "Pick_Back1" is not among the columns read from disk. Asking for it with a type has to
    // provide the column that the loop then fills.
    const auto back = static_cast<size_t>(rows->column_index("Pick_Back1", DataType::FloatIEEE));
    for (size_t r = 0; r < rows->row_count(); ++r)
        rows->putFloat(r, back, rows->getFloat(r, user) + 1.0f);
    // Renamed in memory before the rows are handed over, so that their column name matches the one
    // declared in the new table. With the default argument the name stays the same.
    rows->column_rename("Pick_User", userName);
    std::filesystem::remove_all(folder);
    {
        DiskTable fresh(folder, false);
        // The columns are declared first and closed with construct_finishedAddingColumns, then the
        // rows are added, and the table's information and lookup are written last, when all rows
        // are in.
        for (const auto& [name, type] : columns)
            fresh.construct_addColumn(name == "Pick_User" ? userName : name, type);
        fresh.construct_addColumn("Pick_Back1", DataType::FloatIEEE);
        fresh.construct_finishedAddingColumns();
        fresh.construct_addTable(rows);
        fresh.saveInfo();
        fresh.lookup_generate();
    }
    // The merge opened by the fixture was built on the table that has just been deleted, so a new
    // object takes its place.
    f.merge = std::make_shared<Program_Merge>(f.mergeName, f.root);
    // The geometry extraction keeps numbers as doubles: "A" becomes an Int64 column.
    auto shots = f.merge->geometry_Shot();
    std::vector<double> a;
    // The values are copied out before the column is dropped, as the drop takes them along.
    // Doubles hold whole numbers exactly up to 2^53, far above the shot numbers times 1000000000,
    // so the way through double loses nothing.
    shots->column_fill_vector_double("A", a);
    shots->column_drop("A");
    const auto column = static_cast<size_t>(shots->column_index("A", DataType::Int64));
    for (size_t r = 0; r < a.size(); ++r)
        shots->putInt64(r, column, static_cast<int64_t>(a[r]));
    // Up to here the Int64 column exists in memory alone; this call saves it with the merge's
    // geometry.
    f.merge->geometry_columnSave("A");
}

// Reads the file anew on each call. A store fetched earlier does not follow later jobs, so the
// tests call this again after each dialog.
std::shared_ptr<DataStore> executionData(const SyntheticMergeFixture& f)
{
    return QuandorFileSystem::singleton().dataStore_read(f.root + "/execution.data");
}

// Texts of all labels in the window, whatever their nesting.
QStringList labels(QWidget* window)
{
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Picks a widget by its place among the children of that type, or null when there are fewer. The
// place follows the order of the child tree, so rearranging a dialog can make an index mean
// another widget.
template <class T> T* child(QWidget* window, int index = 0)
{
    const QList<T*> all = window->findChildren<T*>();
    return index < all.size() ? all[index] : nullptr;
}

// The offset-range method combo is the only plain combo that holds "Use inside offset range".
QComboBox* offsetMethod(QWidget* window)
{
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        if (combo->findText("Use inside offset range") >= 0)
            return combo;
    return nullptr;
}

// The counter goes down on matching combo boxes alone, because && skips nth-- when the text is not
// found. With nth = 1 the first match compares 1 with 0 and is passed over, and the second match
// is returned.
QComboBox* comboHolding(QWidget* window, const QString& text, int nth = 0)
{
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        if (combo->findText(text) >= 0 && nth-- == 0)
            return combo;
    return nullptr;
}

// Finds a field by what it holds at the moment, such as a default value. It must be called before
// the text is changed, and the first of several equal fields wins.
QLineEdit* editWith(QWidget* window, const QString& text)
{
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->text() == text)
            return edit;
    return nullptr;
}

} // namespace

TEST(StaticProjectFunctions, KillPicksForTheTemporaryPolygonThenExportSelectedColumns)
{
    SyntheticRefractionLine line;
    SyntheticMergeFixture f(pickSurvey(line));
    ASSERT_TRUE(f.ok()) << f.built.out;
    addPickVersion(f);
    EXPECT_EQ(f.merge->trace_pickVersions(), (std::vector<std::string>{"Pick_Back1", "Pick_User"}));
    // The temporary polygon has to be in the merge before the dialog opens: without one the
    // polygon combo boxes are disabled, as the next test shows.
    auto polygon = rectangle(-10, -10, 400, 10);
    f.merge->polygon_temp_put(polygon);
    ASSERT_TRUE(f.merge->polygon_temp_valid());

    RecordingStarter starter;
    // The starter notes which programs would be run, and the driver answers the dialogs. Answers
    // must be queued before the call that opens the dialog, since that call returns only after the
    // dialog is closed.
    ModalDriver driver;
    // Cancel: nothing starts and the execution data stays as it was.
    const std::string before = readFile(f.root + "/execution.data");
    driver.press("Kill picks column", "Cancel");
    StaticProjectFunctions::picks_kill(f.merge, nullptr);
    driver.finish();
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_EQ(readFile(f.root + "/execution.data"), before);

    driver.press("Kill picks column", "OK", [](QWidget* dialog) {
        // A failed ASSERT in here ends just this function and not the test. The checks on the
        // written job further down then show the follow-up damage.
        QComboBox* method = offsetMethod(dialog);
        ASSERT_NE(method, nullptr);
        method->setCurrentIndex(1);
        // The largest offset has no name to search for, so it is found by its default "20000" and
        // then replaced.
        QLineEdit* max = editWith(dialog, "20000");
        ASSERT_NE(max, nullptr);
        max->setText("1500");
        // Several combo boxes hold this text; the first one belongs to the shots. It alone is
        // changed, so the station method must still be 0 in the job.
        QComboBox* shot = comboHolding(dialog, "Require item inside", 0);
        ASSERT_NE(shot, nullptr);
        EXPECT_TRUE(shot->isEnabled());
        shot->setCurrentIndex(1);
        EXPECT_EQ(comboHolding(dialog, "Pick_User")->currentText(), "Pick_User");
        const QImage image = showAndGrab(dialog, "kill-picks");
        expectDrawn(image, image.rect(), image.pixelColor(1, 1));
        EXPECT_TRUE(labels(dialog).contains("CDP polygon action"));
    });
    StaticProjectFunctions::picks_kill(f.merge, nullptr);
    driver.finish();
    // One start in total, so the cancelled dialog above added none.
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_TRUE(starter.starts()[0].program.endsWith("/Quandor_SingleCPU"));
    auto job = executionData(f);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->value_get("ClassName"), "TraceTableModJob");
    EXPECT_EQ(job->value_get("Merge_Name"), "line");
    EXPECT_EQ(job->value_get("QuandorPath"), f.root);
    // The fallback -1 is no valid method. A key that was not written therefore fails the
    // comparison, even where the expected value is 0.
    EXPECT_EQ(job->value_getInt32("Offset_Method", -1), 1);
    EXPECT_EQ(job->value_get("MinOffset"), "0");
    EXPECT_EQ(job->value_get("MaxOffset"), "1500");
    EXPECT_EQ(job->value_getInt32("Polygon_ShotMethod", -1), 1);
    EXPECT_EQ(job->value_getInt32("Polygon_StationMethod", -1), 0);
    // The job carries its own copy of the polygon, since it runs in another program that cannot
    // see the merge's temporary one.
    auto stored = job->buffer_Polygon_get("Polygon");
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->size(), polygon->size());
    for (int i = 0; i < polygon->size(); ++i) {
        EXPECT_DOUBLE_EQ(stored->x(i), polygon->x(i));
        EXPECT_DOUBLE_EQ(stored->y(i), polygon->y(i));
    }
    ASSERT_TRUE(job->tree_exists("PickKill"));
    EXPECT_EQ(job->tree_get("PickKill")->value_get("Pick"), "Pick_User");

    // The selected-column export of the same merge.
    const std::string file = f.root + "/export.csv";
    // The dialog's three lists are reached by position: pick versions at 0, shot columns at 1,
    // station columns at 2.
    driver.press("ASCII export", "OK", [file](QWidget* dialog) {
        child<QLineEdit>(dialog)->setText(QString::fromStdString(file));
        QListWidget* versions = child<QListWidget>(dialog, 0);
        QListWidget* shots = child<QListWidget>(dialog, 1);
        QListWidget* stations = child<QListWidget>(dialog, 2);
        // Checking the third list covers the other two: if index 2 exists, so do 0 and 1.
        ASSERT_NE(stations, nullptr);
        versions->findItems("Pick_User", Qt::MatchExactly)[0]->setSelected(true);
        shots->findItems("A", Qt::MatchExactly)[0]->setSelected(true);
        shots->findItems("B", Qt::MatchExactly)[0]->setSelected(true);
        stations->findItems("C", Qt::MatchExactly)[0]->setSelected(true);
        const QImage image = showAndGrab(dialog, "select-columns");
        expectDrawn(image, image.rect(), image.pixelColor(1, 1));
    });
    StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr);
    driver.finish();
    const std::vector<std::string> lines = fileLines(file);
    ASSERT_GT(lines.size(), 10u);
    // The file's column order is shot, station, pick, whatever the order of the lists in the
    // dialog. Shot and station columns carry their table's name in front, pick columns do not.
    EXPECT_EQ(lines[0], "Shot_A,Shot_B,Station_C,Pick_User");
    // The first shot's first trace: A is an Int64 without decimals, the others one decimal.
    auto g = Gather::instance();
    auto shots = f.merge->geometry_Shot();
    // The row order of the shot table decides which trace comes first in the file, so the expected
    // line starts from row 0 and not from an assumed shot number.
    const int64_t firstShot = shots->getInt64(0, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
    f.merge->gather(g, firstShot, false, "Shot");
    ASSERT_GT(g->traceCount(), 0);
    auto& d = *g->m_dictionary;
    auto t = g->getTrace(0, false);
    // The expected line is put together from the headers of the merged gather. For shot 1 it
    // begins "1000000000,0.5," and the station and pick values follow with one decimal each.
    const std::string expected = std::to_string(t->getHeader_Int64(d.index("Shot", "A", DataType::Int64))) + ","
        + QString::number(t->getHeader_Double(d.index("Shot", "B", DataType::Float64)), 'f', 1).toStdString() + ","
        + QString::number(t->getHeader_Double(d.index("Station", "C", DataType::Float64)), 'f', 1).toStdString() + ","
        + QString::number(t->getHeader_Double(d.index("Trace", "Pick_User", DataType::Float64)), 'f', 1).toStdString();
    EXPECT_EQ(lines[1], expected);
    // Eleven characters are the ten digits and the comma. This pins the plain notation: neither
    // "1e+09" nor "1000000000.0" would pass.
    EXPECT_EQ(lines[1].substr(0, 11), "1000000000,");
    size_t traces = 0;
    for (size_t s = 0; s < shots->row_count(); ++s) {
        // Emptied before each shot, so that traceCount() counts this shot alone and the sum takes
        // no trace twice.
        g->clearTraces();
        f.merge->gather(g, shots->getInt64(s, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64))), false, "Shot");
        traces += static_cast<size_t>(g->traceCount());
    }
    // One line for each trace and one for the header.
    EXPECT_EQ(lines.size(), traces + 1);
}

TEST(StaticProjectFunctions, TraceTableJobsWithoutPolygonOrModel)
{
    SyntheticRefractionLine line;
    SyntheticMergeFixture f(pickSurvey(line), false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    addPickVersion(f);
    // Both conditions are checked before the dialogs open, because the disabled combo boxes and
    // the keys expected below follow from them.
    ASSERT_FALSE(f.merge->polygon_temp_valid());
    ASSERT_TRUE(f.merge->delayTime_list().empty());
    RecordingStarter starter;
    ModalDriver driver;

    driver.press("Kill picks column", "OK", [](QWidget* dialog) {
        QComboBox* shot = comboHolding(dialog, "Require item inside", 0);
        ASSERT_NE(shot, nullptr);
        EXPECT_FALSE(shot->isEnabled());
    });
    StaticProjectFunctions::picks_kill(f.merge, nullptr);
    driver.finish();
    auto job = executionData(f);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->value_get("ClassName"), "TraceTableModJob");
    // The fallback "<missing>" tells a key that was left out from one stored as "0". The methods
    // must be written even without a polygon, whereas the polygon itself must not be.
    for (const char* key : {"Polygon_ShotMethod", "Polygon_StationMethod", "Polygon_CdpMethod"})
        EXPECT_EQ(job->value_get(key, "<missing>"), "0") << key;
    EXPECT_FALSE(job->buffer_exists("Polygon"));
    EXPECT_EQ(job->tree_get("PickKill")->value_get("Pick"), "Pick_User");

    driver.press("Copy pick column", "OK", [](QWidget* dialog) {
        // The box is ticked although the merge has no delay-time model. The job must then carry no
        // "ModelName_DelayTime" key at all, not an empty one.
        child<QCheckBox>(dialog)->setChecked(true);
        const QImage image = showAndGrab(dialog, "copy-picks");
        expectDrawn(image, image.rect(), image.pixelColor(1, 1));
    });
    StaticProjectFunctions::picks_copy(f.merge, nullptr, nullptr);
    driver.finish();
    job = executionData(f);
    EXPECT_FALSE(job->value_exists("ModelName_DelayTime"));
    ASSERT_TRUE(job->tree_exists("PickCopy"));
    EXPECT_EQ(job->tree_get("PickCopy")->value_get("Pick_From"), "Pick_User");
    // The dialog was left at its defaults, so these are the suggested names: copy from "Pick_User"
    // to the other version, and not onto itself.
    EXPECT_EQ(job->tree_get("PickCopy")->value_get("Pick_To"), "Pick_Back1");
    // The offset choice made for the kill job does not carry over: each dialog writes its own
    // settings.
    EXPECT_EQ(job->value_get("Offset_Method"), "0");

    driver.press("Unkill traces", "OK");
    StaticProjectFunctions::database_unkill_traces(f.merge, nullptr);
    driver.finish();
    job = executionData(f);
    ASSERT_TRUE(job->tree_exists("TraceUnkill"));
    // An empty child is enough: its presence asks for the unkilling, and there is nothing to set.
    // Dropping it because it holds no values would lose the request.
    EXPECT_TRUE(job->tree_get("TraceUnkill")->value_keys().empty());
    EXPECT_EQ(job->value_get("ClassName"), "TraceTableModJob");
    // One start for each of the three jobs: kill, copy and unkill.
    EXPECT_EQ(starter.starts().size(), 3u);
}

TEST(StaticProjectFunctions, ImportsAndExportsWriteTheirKeysAndSayTheyRunInBatch)
{
    SyntheticRefractionLine line;
    SyntheticMergeFixture f(pickSurvey(line), false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    addPickVersion(f);
    RecordingStarter starter;
    ModalDriver driver;

    // One row for each import. The delimiter and the kill flag vary, so a value fixed in the code
    // or swapped between keys would fail in one of the rows.
    struct Case {
        std::shared_ptr<DataStore> (*run)(std::shared_ptr<Program_Merge>, QWidget*);
        const char* title;
        const char* className;
        const char* delimiter;
        bool kill;
    };
    const std::vector<Case> cases = {
        {&StaticProjectFunctions::picks_ascii_import_xy, "ASCII import", "PickImport_XYP_Job", "Space", true},
        {&StaticProjectFunctions::picks_ascii_import_lp, "ASCII import using LineNumber/PointNumber ",
         "PickImport_LinePointPick_Job", "Comma", false},
        {&StaticProjectFunctions::picks_ffidchan_import, "ASCII import", "PickImport_FFIDChan_Job", "Comma", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The case is held by reference. That is sound because the dialog is answered while this
        // pass of the loop is still running.
        driver.press(c.title, "OK", [&c](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), c.title);
            child<QLineEdit>(dialog)->setText("/data/picks.txt");
            comboHolding(dialog, "Space")->setCurrentText(c.delimiter);
            child<QCheckBox>(dialog)->setChecked(c.kill);
        });
        driver.expect("Pick import running in batch", [](QWidget* box) {
            // The notice's window title is a single space, not an empty text.
            EXPECT_EQ(box->windowTitle(), " ");
            ModalDriver::clickButton(box, "OK");
        });
        // Counted before the call, because two answers belong to each run: the import dialog and
        // the notice after it. The wait below ends when both have been given, or fails after five
        // seconds.
        const int answered = driver.answered();
        const auto started = c.run(f.merge, nullptr);
        // The notice does not hold the call: it is answered once the event loop turns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == answered + 2; }, 5000));
        driver.finish();
        auto job = executionData(f);
        EXPECT_EQ(job->value_get("ClassName"), c.className);
        // The caller is given the job it started.
        ASSERT_TRUE(started);
        EXPECT_EQ(started->value_get("File"), "/data/picks.txt");
        EXPECT_EQ(started->value_get("ClassName"), c.className);
        // The pick name was not touched in the dialog, so "Pick_User" is the default choice.
        EXPECT_EQ(job->value_get("pickName"), "Pick_User");
        EXPECT_EQ(job->value_get("File"), "/data/picks.txt");
        EXPECT_EQ(job->value_get("Delimit"), c.delimiter);
        EXPECT_EQ(job->value_get("Kill"), c.kill ? "1" : "0");
        EXPECT_EQ(job->value_get("Merge_Name"), "line");
    }

    driver.press("ASCII export", "OK", [](QWidget* dialog) {
        // Another version than the default is chosen, so the "Pick_Back1" found in the job must
        // come from the dialog.
        comboHolding(dialog, "Pick_User")->setCurrentText("Pick_Back1");
        const QImage image = showAndGrab(dialog, "export-picks");
        expectDrawn(image, image.rect(), image.pixelColor(1, 1));
    });
    driver.expect("Pick export running in batch", [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), " ");
        ModalDriver::clickButton(box, "OK");
    });
    // The same count of two as for the imports: the export dialog and then its notice.
    const int answered = driver.answered();
    StaticProjectFunctions::picks_ascii_export(f.merge, nullptr);
    // Like the imports' notices, this one does not hold the call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == answered + 2; }, 5000));
    driver.finish();
    auto job = executionData(f);
    EXPECT_EQ(job->value_get("ClassName"), "PickExport_XYP_Job");
    EXPECT_EQ(job->value_get("pickName"), "Pick_Back1");
    EXPECT_EQ(job->value_get("Delimit"), "Comma");
    // The execution data is written anew for each job. A "Kill" value left over from the import
    // before it would show here.
    EXPECT_FALSE(job->value_exists("Kill"));
    // Three imports and one export.
    EXPECT_EQ(starter.starts().size(), 4u);

    // The FFID/channel export has no writer: it says so and starts nothing.
    driver.press("Pick export to (FFID CHAN PICK) files is not available: no file was written.", "OK",
                 [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Export picks"); });
    StaticProjectFunctions::picks_ffidchan_export(f.merge, nullptr);
    driver.finish();
    // Nothing at all for this one, nor for a null merge.
    StaticProjectFunctions::picks_numpz_export(f.merge, nullptr);
    // A null merge must return before a dialog opens: no answer is queued here, so an open dialog
    // would have nobody to close it.
    StaticProjectFunctions::picks_ffidchan_export(nullptr, nullptr);
    StaticProjectFunctions::picks_kill(nullptr, nullptr);
    StaticProjectFunctions::picks_copy(nullptr, nullptr, nullptr);
    StaticProjectFunctions::database_unkill_traces(nullptr, nullptr);
    StaticProjectFunctions::picks_ascii_import_xy(nullptr, nullptr);
    StaticProjectFunctions::picks_ascii_export(nullptr, nullptr);
    StaticProjectFunctions::picks_selectcol_export(nullptr, nullptr);
    EXPECT_EQ(starter.starts().size(), 4u);
}

TEST(StaticProjectFunctions, SelectedColumnExportEdges)
{
    SyntheticRefractionLine line;
    SyntheticMergeFixture f(pickSurvey(line), false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    // Without "Pick_User" the version lists start at their first entry.
    addPickVersion(f, "Pick_Zeta");
    ModalDriver driver;
    driver.press("Kill picks column", "Cancel", [](QWidget* dialog) {
        // The versions are "Pick_Back1" and "Pick_Zeta", so the first entry is not the renamed
        // user column. The dialog is cancelled, as the suggested choice is all that matters here.
        EXPECT_EQ(comboHolding(dialog, "Pick_Zeta")->currentText(), "Pick_Back1");
    });
    StaticProjectFunctions::picks_kill(f.merge, nullptr);
    driver.finish();

    // Nothing selected: an empty header and an empty line per trace.
    const std::string file = f.root + "/empty.csv";
    driver.press("ASCII export", "OK",
                 [file](QWidget* dialog) { child<QLineEdit>(dialog)->setText(QString::fromStdString(file)); });
    StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr);
    driver.finish();
    const std::vector<std::string> lines = fileLines(file);
    // The count makes sure that the loop below has lines to look at; over an empty file it would
    // pass without checking anything.
    ASSERT_GT(lines.size(), 100u);
    for (const std::string& l : lines)
        EXPECT_EQ(l, "");

    // A column name holding a comma is quoted in the header.
    auto stations = f.merge->geometry_Station();
    // The rename is made in memory on the merge's own station table and is not saved. It shows up
    // because the export is given the same merge object.
    stations->column_rename("C", "C,1");
    const std::string quoted = f.root + "/quoted.csv";
    driver.press("ASCII export", "OK", [quoted](QWidget* dialog) {
        child<QLineEdit>(dialog)->setText(QString::fromStdString(quoted));
        child<QListWidget>(dialog, 2)->findItems("C,1", Qt::MatchExactly)[0]->setSelected(true);
        child<QListWidget>(dialog, 0)->findItems("Pick_Zeta", Qt::MatchExactly)[0]->setSelected(true);
    });
    StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr);
    driver.finish();
    const std::vector<std::string> quotedLines = fileLines(quoted);
    ASSERT_FALSE(quotedLines.empty());
    // The quotes enclose the whole heading with the table's name in front, as CSV needs:
    // "Station_C,1" is one field. The pick name holds no comma and stays bare.
    EXPECT_EQ(quotedLines[0], "\"Station_C,1\",Pick_Zeta");

    // A file that cannot be opened (a folder of that name) is reported and nothing is written.
    const std::string denied = (f.dir / "out.csv").string();
    // A folder at the file's path makes opening fail for every user, whereas write-protected
    // permissions would not stop a superuser.
    std::filesystem::create_directories(denied);
    driver.press("ASCII export", "OK",
                 [denied](QWidget* dialog) { child<QLineEdit>(dialog)->setText(QString::fromStdString(denied)); });
    // Queued second because the export opens the file after the column dialog has been accepted.
    driver.expect("Cannot open the export file", [denied](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "ASCII export");
        ModalDriver::clickButton(box, "OK");
    });
    StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr);
    driver.finish();
    EXPECT_TRUE(std::filesystem::is_directory(denied));
    // The folder must be left as it was, with no file put inside it instead.
    EXPECT_TRUE(std::filesystem::is_empty(denied));
}

// The selected-column export reads the whole merge on the interface thread: while a pick import
// writes a trace table of the merge (a child holding the table folder's lock, as the import's
// write phase does) it waits for nothing, writes no file and says why; after the write it
// exports.
TEST(StaticProjectFunctions, TheSelectedColumnExportDuringAPickWriteSaysSoAndWritesNothing)
{
    SyntheticRefractionLine line;
    SyntheticMergeFixture f(pickSurvey(line), false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string table = traceTableBelow(f.root);
    ASSERT_FALSE(table.empty());
    const std::string file = f.root + "/export.csv";
    // Used for both attempts, so they ask for the same export and differ only in whether the table
    // is being written.
    const auto fill = [file](QWidget* dialog) {
        child<QLineEdit>(dialog)->setText(QString::fromStdString(file));
        child<QListWidget>(dialog, 0)->findItems("Pick_User", Qt::MatchExactly)[0]->setSelected(true);
    };
    SteppedChild writer(pickWriteHolding(table));
    // The child sends 'L' when it holds the lock. Without waiting for it, the export could run
    // before the lock is taken and succeed.
    ASSERT_EQ(writer.next(), 'L');
    {
        ModalDriver driver;
        driver.press("ASCII export", "OK", fill);
        // The expected text is the middle part of the message.
        driver.press("are being written by a pick import", "OK");
        capture([&] { StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr); });
        driver.finish();
    }
    // Checked while the child still holds the lock, so a file made during the write cannot be
    // mistaken for the later export.
    EXPECT_FALSE(std::filesystem::exists(file));
    // Lets the child go on and end its write. This has to come after the first attempt, and the
    // wait after it makes sure that the lock is free for the second.
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the export waited for the write on the interface thread";
    {
        ModalDriver driver;
        driver.press("ASCII export", "OK", fill);
        capture([&] { StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr); });
        driver.finish();
    }
    const std::vector<std::string> lines = fileLines(file);
    ASSERT_GT(lines.size(), 1u);
    // One pick version and no geometry column was selected, so the header is that single name.
    EXPECT_EQ(lines[0], "Pick_User");
}

// A trace table of the merge that cannot be read (a stopped import's picks that cannot be put
// back: its journal is damaged) would leave its dataset's picks out of the export: nothing is
// exported, the file stays as it was, and the user is told why.
TEST(StaticProjectFunctions, TheSelectedColumnExportOfATableThatCannotBeReadSaysWhyAndWritesNothing)
{
    SyntheticRefractionLine line;
    SyntheticMergeFixture f(pickSurvey(line), false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string table = traceTableBelow(f.root);
    ASSERT_FALSE(table.empty());
    // Done before the export starts, so the damaged journal is already there when the export first
    // reads the table.
    leaveDamagedPickWrite(table);
    const std::string file = f.root + "/export.csv";
    { std::ofstream(file) << "an earlier export\n"; }
    // The message is made of a fixed beginning and the reason for this very table. The reason may
    // hold a path, so it is converted from UTF-8 and not taken as Latin text.
    const QString why = "Nothing was exported, as a dataset's picks cannot be read: " +
                        Utf8::toQt(damagedJournalReason(table));
    ModalDriver driver;
    driver.press("ASCII export", "OK", [file](QWidget* dialog) {
        child<QLineEdit>(dialog)->setText(QString::fromStdString(file));
        child<QListWidget>(dialog, 0)->findItems("Pick_User", Qt::MatchExactly)[0]->setSelected(true);
    });
    // The box has to show the reason in full, and its picture is taken before the button closes
    // it.
    driver.expect(why, [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "ASCII export");
        const QImage image = showAndGrab(box, "export-of-an-unreadable-table");
        expectDrawn(image, image.rect(), image.pixelColor(1, 1));
        ModalDriver::clickButton(box, "OK");
    });
    capture([&] { StaticProjectFunctions::picks_selectcol_export(f.merge, nullptr); });
    driver.finish();
    // The old text proves that the table is checked before the file is opened for writing, since
    // opening it would already have emptied it. Comparing inside EXPECT_TRUE keeps a large export
    // out of the failure message.
    EXPECT_TRUE(readFile(file) == "an earlier export\n") << "the export wrote " << file;
}
