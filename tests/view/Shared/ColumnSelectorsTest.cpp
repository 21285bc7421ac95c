// The model column selectors: columns of a merge's or a model's shot and station tables, a
// model's read as one save left them.

#include "Capture.h"
#include "FileContents.h"
#include "ModelResave.h"
#include "Shared/Base/DataTypeTools.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"
#include "HeldFolderClick.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelColumnLists.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"
#include "Shared/Model_ColumnWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/RefractionProject_ColumnWidget.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/TableFileManager.h"

#include <QComboBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds a table with one row per position. Easting, Northing and Statics_Total come first and the
// extra columns after them, an order the tests rely on when they compare lists. Statics_Total is
// base times the row's number counted from 1: base 1 with three rows gives 1, 2, 3, base 10 with
// two rows gives 10, 20. Every extra column holds 1.
std::shared_ptr<Table> geometry(const std::string& name, const std::vector<std::pair<double, double>>& xy,
                                const std::vector<std::string>& extra, double base)
{
    auto t = Table::instance(name, 0);
    const auto x = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto y = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto total = static_cast<size_t>(t->column_index("Statics_Total", DataType::Float64));
    std::vector<size_t> columns;
    for (const std::string& e : extra)
        columns.push_back(static_cast<size_t>(t->column_index(e, DataType::Float64)));
    for (size_t r = 0; r < xy.size(); ++r) {
        t->row_add();
        t->putDouble(r, x, xy[r].first);
        t->putDouble(r, y, xy[r].second);
        t->putDouble(r, total, base * static_cast<double>(r + 1));
        for (size_t c : columns)
            t->putDouble(r, c, 1);
    }
    return t;
}

// Models of the merge: "cols" with both tables, "bare" with a description and no tables,
// "nodesc" without and "emptydesc" with an empty description.
void addModels(SyntheticMergeFixture& f)
{
    const std::string folder = f.merge->path_sub("DelayTime");
    const std::string cols = folder + "/cols";
    std::filesystem::create_directories(cols);
    writeText(cols + "/Description.file", "x");
    // The two tables share just Easting, Northing and Statics_Total; Statics_Shot and Value are
    // the shots' own, Elevation the stations'. Shots lie on the line y = 0 and stations on y =
    // 500, so a nearest-point lookup tells by its value which table it came from.
    TableFileManager(cols + "/ShotTable", "Shot")
        .table_save(geometry("Shot", {{0, 0}, {1000, 0}, {2000, 0}}, {"Statics_Shot", "Value"}, 1));
    TableFileManager(cols + "/StationTable", "Station")
        .table_save(geometry("Station", {{0, 500}, {2000, 500}}, {"Elevation"}, 10));
    std::filesystem::create_directories(folder + "/bare");
    writeText(folder + "/bare/Description.file", "x");
    // These two must stay out of every model list: a folder counts as a model only when its
    // description exists and is not empty.
    std::filesystem::create_directories(folder + "/nodesc");
    std::filesystem::create_directories(folder + "/emptydesc");
    writeText(folder + "/emptydesc/Description.file", "");
}

// Keeps the combo's order, so comparing with a list checks the sequence as well as the contents.
QStringList items(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

TEST(Model_ColumnWidget, ListsDescribedModelsAndFiltersByPrefix)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    addModels(f);
    Model_ColumnWidget widget("Select column from model database");
    EXPECT_EQ(widget.m_models->count(), 0);
    // handleProjectName takes no arguments: the name and the path have to be in the fields before
    // it is called to list the models.
    widget.m_projectName = f.mergeName;
    widget.m_projectPath = DPM::merge_path(f.root, f.mergeName);
    capture([&] { widget.handleProjectName(); });
    EXPECT_EQ(items(widget.m_models), (QStringList{"bare", "cols"}));
    // The first model, "bare", is current and has no tables, so there is no column to select.
    // Looking at it must not leave an empty ShotTable folder behind either.
    EXPECT_FALSE(widget.valid());
    EXPECT_FALSE(std::filesystem::exists(widget.m_modelPath + "/ShotTable"));

    QSignalSpy changed(&widget, &Model_ColumnWidget::selectionChanged);
    widget.m_models->setCurrentIndex(1);
    // With the first entry of m_tables the list is what both tables have in common, so
    // Statics_Shot, Value and Elevation are missing.
    EXPECT_EQ(items(widget.m_columns), (QStringList{"Easting", "Northing", "Statics_Total"}));
    EXPECT_TRUE(widget.valid());
    // A lower bound, because one choice of a model may signal more than once.
    EXPECT_GE(changed.count(), 1);
    // Entry 1 is the shot table alone, which brings in Statics_Shot. It also explains the single
    // match for "E" further down: Elevation belongs to the stations.
    widget.m_tables->setCurrentIndex(1);
    widget.setPrefix("Statics");
    // In the order the table folder stores them.
    EXPECT_EQ(items(widget.m_columns), (QStringList{"Statics_Total", "Statics_Shot"}));
    widget.setPrefix("E");
    EXPECT_EQ(items(widget.m_columns), (QStringList{"Easting"}));
    const QImage image = showAndGrab(&widget, "model-columns");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
}

// A model chosen while another run holds its folder (a writer, or a reading): the choice is back at
// once without waiting for the lock, the selector lists nothing and says who holds the model, and
// once the holder has let go it lists the model's columns without a new choice. Both selectors
// that read a model's tables behave alike.
TEST(Model_ColumnWidget, AModelAnotherRunHoldsIsListedOnceItHasLetGo)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    addModels(f);
    // The geometry selector is not handed a project as the other one is; it finds the merge
    // through this list of roots, which must therefore be set before it is built.
    QuandorAppData::singleton().quandorPathList_set({f.root});
    const std::string folder = f.merge->path_sub("DelayTime") + "/cols";
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "held by a reading" : "held by a writer");
        Model_ColumnWidget columns("Select column from model database");
        columns.m_projectName = f.mergeName;
        columns.m_projectPath = DPM::merge_path(f.root, f.mergeName);
        capture([&] { columns.handleProjectName(); });
        ModelGeometry_ColumnWidget geometry("Geometry column", true);
        // Both must start on "bare": choosing index 1 below is then a real change, and a combo box
        // does not signal when it is set to the index it already has.
        ASSERT_EQ(columns.m_models->currentText(), "bare");
        ASSERT_EQ(geometry.m_models->currentText(), "bare");
        // Puts both selectors behind the same pointers so that one loop body serves them. The list
        // to watch is m_columns in one and m_value in the other.
        struct Case {
            const char* name;
            QWidget* widget;
            ComboStringList* models;
            ModelOpenNotice* notice;
            ComboStringList* listed;
        };
        for (const Case& c : {Case{"Model_ColumnWidget", &columns, columns.m_models, columns.m_notice, columns.m_columns},
                              Case{"ModelGeometry_ColumnWidget", &geometry, geometry.m_models, geometry.m_notice,
                                   geometry.m_value}}) {
            SCOPED_TRACE(c.name);
            SteppedChild holder(tableHolding(folder, reading));
            // The child must have reported this step before the model is chosen; otherwise the
            // choice could get in before the folder is held and would simply succeed.
            ASSERT_EQ(holder.next(), 'L');
            // A folder in use is an ordinary state and not an error: the choice must add no
            // report, leave the list empty and put the reason into the notice.
            const Captured chosen = capture([&] { c.models->setCurrentIndex(1); });
            EXPECT_EQ(chosen.reports, 0) << chosen.out;
            EXPECT_EQ(c.listed->count(), 0);
            EXPECT_EQ(Utf8::toStd(c.notice->notice()),
                      std::string("The model cols is being ") + (reading ? "read by another run" : "written by another run") +
                          ": it is read once that has ended");
            showAndGrab(c.widget, std::string(c.name) + (reading ? "WhileRead" : "WhileWritten"));
            // The condition asks for both, the notice gone and columns listed, so a notice that is
            // cleared over a list still empty does not pass. No index is set after the release:
            // the columns have to arrive by themselves.
            const AfterLetGo later = letGoAndWaitFor(holder, "the choice waited for the model's folder on the interface thread",
                                                     [&] { return c.notice->notice().isEmpty() && c.listed->count() > 0; });
            ASSERT_TRUE(later.came) << later.said.out;
            EXPECT_EQ(later.said.reports, 0) << later.said.out;
            EXPECT_EQ(items(c.listed), (QStringList{"Easting", "Northing", "Statics_Total"}));
        }
    }
}

TEST(ModelGeometry_ColumnWidget, AveragesAndInterpolatorsFollowTheChosenTables)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    addModels(f);
    QuandorAppData::singleton().quandorPathList_set({f.root});
    ModelGeometry_ColumnWidget widget("Geometry column", true);
    EXPECT_EQ(widget.project(), "line");
    EXPECT_EQ(items(widget.m_models), (QStringList{"bare", "cols"}));
    // "bare" has no tables: nothing listed, nothing created.
    EXPECT_EQ(widget.model(), "bare");
    EXPECT_FALSE(widget.valid());
    // With no tables there are no rows to divide by, and the average is 0.
    EXPECT_DOUBLE_EQ(widget.computeAverage(0, 0, false), 0.0);
    EXPECT_FALSE(std::filesystem::exists(f.merge->path_sub("DelayTime") + "/bare/ShotTable"));

    widget.m_models->setCurrentIndex(1);
    EXPECT_EQ(items(widget.m_value), (QStringList{"Easting", "Northing", "Statics_Total"}));
    EXPECT_EQ(items(widget.m_x), items(widget.m_value));
    // A prefix of one character does not filter here: all three columns stay, where
    // Model_ColumnWidget cuts its list down to Easting for the same "E". "Statics" does filter.
    widget.setPrefix("E");
    EXPECT_EQ(widget.m_value->count(), 3);
    widget.setPrefix("Statics");
    EXPECT_EQ(items(widget.m_value), (QStringList{"Statics_Total"}));
    EXPECT_TRUE(widget.valid());
    EXPECT_EQ(widget.column(), "Statics_Total");
    // Shots 1, 2, 3 and stations 10, 20, weighted by their row counts.
    EXPECT_NEAR(widget.computeAverage(0, 0, false), (2.0 * 3 + 15.0 * 2) / 5, 1e-9);

    // Shots alone: (1 + 2 + 3) / 3 = 2. The "Statics" prefix now matches Statics_Shot too, whose
    // values are all 1, so the column is picked by name and not left to the list's order.
    widget.m_tables->setCurrentIndex(1);
    widget.m_value->tryToSelect("Statics_Total");
    EXPECT_NEAR(widget.computeAverage(0, 0, false), 2.0, 1e-9);
    // From (0, 500) the shot at (0, 0) is 500 away and the next one, at (1000, 0), about 1118, so
    // the answer is the first shot's 1. Had the stations been included, the one lying exactly
    // there would give 10.
    auto shotsOnly = widget.prepareSpatialInterpolator();
    // At a station position the nearest point is a shot.
    EXPECT_DOUBLE_EQ(shotsOnly->nearest(0, 500), 1.0);
    // Stations alone: (10 + 20) / 2 = 15. At (0, 0) the nearest station is the one at (0, 500)
    // with 10; the shot at that very point would have given 1.
    widget.m_tables->setCurrentIndex(2);
    widget.m_value->tryToSelect("Statics_Total");
    EXPECT_NEAR(widget.computeAverage(0, 0, false), 15.0, 1e-9);
    EXPECT_DOUBLE_EQ(widget.prepareSpatialInterpolator()->nearest(0, 0), 10.0);
    const QImage image = showAndGrab(&widget, "geometry-columns");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
}

TEST(RefractionProject_ColumnWidget, SharedColumnsOfTheMergeTables)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    QuandorAppData::singleton().quandorPathList_set({f.root});
    RefractionProject_ColumnWidget widget;
    // Nothing is chosen by hand: the widget comes up with the merge current and its shot table
    // already loaded.
    EXPECT_EQ(widget.m_merges->currentText(), "line");
    ASSERT_NE(widget.m_shotTable, nullptr);
    EXPECT_TRUE(widget.valid());
    // The first entry lists what the merge's shot and station tables share. ShotID is found in the
    // shot table only, so it appears once entry 1 narrows the choice to that table.
    const QStringList both = items(widget.m_columns);
    EXPECT_TRUE(both.contains("Easting"));
    EXPECT_FALSE(both.contains("ShotID"));
    widget.m_tables->setCurrentIndex(1);
    EXPECT_TRUE(items(widget.m_columns).contains("ShotID"));
    const QImage image = showAndGrab(&widget, "merge-columns");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
}

// A save of the model killed at each step past its switch (the set is the model's, its files only
// partly moved): the column selectors list and read the whole new save, the new column of both
// tables with its values, never the shot table's new columns beside the station table's old ones.
TEST(ModelColumnSelectors, AfterASaveKilledPastItsSwitchTheyReadTheWholeNewSave)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    // Drops the fixture's own pointer to the model before its folder is copied and changed on
    // disk; from here on the model is reached by its path.
    f.model.reset();
    QuandorAppData::singleton().quandorPathList_set({f.root});
    const std::string model = f.modelPath();
    // The model as it was before any save. The complete save runs in a second copy, so this one
    // stays unchanged for the kills that follow.
    const std::string kept = (f.dir / "model-kept").string();
    std::filesystem::copy(model, kept, std::filesystem::copy_options::recursive);
    const auto tables = [&](bool shots) { return shots ? f.merge->geometry_Shot() : f.merge->geometry_Station(); };
    // The whole save, read straight from the files of a copy it ran through on.
    const std::string whole = (f.dir / "model-whole").string();
    std::filesystem::copy(kept, whole, std::filesystem::copy_options::recursive);
    ASSERT_EQ(ModelResave::run(whole, tables, 0).exitStatus, 0);
    const ModelResave::Raw after = ModelResave::raw(whole);
    // Both tables must have gained values. If one had none, the check for mixed tables below would
    // mean nothing, and with both empty the average would divide by zero.
    ASSERT_FALSE(after.shotValues.empty());
    ASSERT_FALSE(after.stationValues.empty());
    // All rows of both tables are pooled, so each table weighs by its row count, the same way
    // computeAverage does it.
    double sum = 0;
    for (const auto& v : {after.shotValues, after.stationValues})
        for (double x : v)
            sum += x;
    const double average = sum / static_cast<double>(after.shotValues.size() + after.stationValues.size());

    // Becomes true as soon as one kill leaves the new column in exactly one of the two tables on
    // disk, which is the state the selectors have to cope with.
    bool mixed = false;
    const auto steps = ModelResave::eachKillPastTheSwitch(model, kept, tables, [&](const std::string& step) {
        SCOPED_TRACE("killed after " + step);
        // Read from the files before either selector opens the model, so that it shows what the
        // kill itself left behind.
        const ModelResave::Raw raw = ModelResave::raw(model);
        mixed = mixed || raw.shotValues.empty() != raw.stationValues.empty();
        {
            Model_ColumnWidget widget("Select column from model database");
            widget.m_projectName = f.mergeName;
            widget.m_projectPath = DPM::merge_path(f.root, f.mergeName);
            capture([&] { widget.handleProjectName(); });
            // A failing ASSERT in this lambda leaves only the callback, not the test; the
            // remaining kills are still tried.
            ASSERT_EQ(widget.m_models->currentText().toStdString(), f.modelName);
            // The widget is still on its first table entry, which lists shared columns only, so
            // finding the new column means that it was seen in both tables.
            EXPECT_TRUE(items(widget.m_columns).contains(ModelResave::Column));
        }
        ModelGeometry_ColumnWidget widget("Geometry column", false);
        capture([&] { widget.handleModelList(); });
        ASSERT_EQ(widget.model(), f.modelName);
        widget.m_value->tryToSelect(ModelResave::Column);
        ASSERT_EQ(widget.column(), ModelResave::Column);
        // Being listed is not enough: the values must be those of the complete save, from both
        // tables, or the average would differ.
        EXPECT_NEAR(widget.computeAverage(0, 0, false), average, 1e-9);
    });
    // Guards against a loop that hardly ran: without a minimum number of steps, the checks in the
    // callback could pass by never being reached.
    EXPECT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.front(), "switch");
    EXPECT_TRUE(mixed) << "no kill left the tables mixed: the selectors were not put to the test";
}

// A model whose folder cannot be locked (its lock file here a folder) lists nothing in either
// selector: each choice of it tells the user why in a box and counts no serious error, so that
// browsing such models never ends the program.
TEST(ModelColumnSelectors, AModelWhoseFolderCannotBeLockedIsToldAndCountsNoSeriousError)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    addModels(f);
    QuandorAppData::singleton().quandorPathList_set({f.root});
    const std::string cols = f.merge->path_sub("DelayTime") + "/cols";
    // A file of this name has to go first, since create_directory could not put a folder in its
    // place; remove does nothing if there is none.
    std::filesystem::remove(cols + "/" + FolderLock::FileName);
    std::filesystem::create_directory(cols + "/" + FolderLock::FileName);
    // The counter is a singleton shared by all tests in the process, so the test compares it with
    // its value at the start and not with zero.
    const int64_t reports = Errors::singleton().count();
    // Ends where the system's own reason begins. The texts are compared with rfind(..., 0) == 0,
    // which tests the beginning only and leaves that reason open.
    const std::string why = ": could not lock the folder " + cols + ": ";
    // Queues one press of OK and notes the box's text in said; each expected box needs its own
    // call before the box appears.
    const auto told = [&](ModalDriver& driver, std::vector<std::string>& said) {
        driver.press(ModelColumnLists::RefusalTitle, "OK",
                     [&](QWidget* d) { said.push_back(ModalDriver::titleOrText(d).toStdString()); });
    };

    Model_ColumnWidget columns("Select column from model database");
    columns.m_projectName = f.mergeName;
    columns.m_projectPath = DPM::merge_path(f.root, f.mergeName);
    capture([&] { columns.handleProjectName(); });
    ASSERT_EQ(items(columns.m_models), (QStringList{"bare", "cols"}));
    std::vector<std::string> said;
    {
        ModalDriver driver;
        for (int i = 0; i < 3; ++i)
            told(driver, said);
        capture([&] {
            // Going back to "bare" makes every choice of "cols" a real change; setting the same
            // index again would not signal. Three boxes are expected for three choices: a refusal
            // is told each time, not just the first, and "bare" adds none.
            for (int i = 0; i < 3; ++i) {
                columns.m_models->setCurrentIndex(0);
                columns.m_models->setCurrentIndex(1);
            }
        });
        driver.finish();
    }
    ASSERT_EQ(said.size(), 3u);
    for (const std::string& text : said)
        EXPECT_EQ(text.rfind("Model columns\nThe columns of the model " + cols + " are not listed" + why, 0), 0u)
            << text;
    EXPECT_EQ(columns.m_columns->count(), 0);
    EXPECT_FALSE(columns.valid());

    said.clear();
    {
        // The geometry selector goes through the same refusal with a sentence of its own. It
        // starts on "bare", so building it shows no box and one queued press is enough.
        ModalDriver driver;
        told(driver, said);
        ModelGeometry_ColumnWidget geometry("Geometry column", true);
        capture([&] { geometry.m_models->setCurrentIndex(1); });
        driver.finish();
        EXPECT_EQ(geometry.m_value->count(), 0);
        EXPECT_FALSE(geometry.valid());
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Model columns\nThe tables of the model " + cols + " are not read" + why, 0), 0u)
        << said[0];
    EXPECT_EQ(Errors::singleton().count(), reports) << "a refused reading counted as a serious error";
    std::filesystem::remove(cols + "/" + FolderLock::FileName);
}
