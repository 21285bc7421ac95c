// The model database button in a small host window: SQL editor hook, water velocity, Brenlow CSV
// import, geometry copies, the refusals of the entries without an implementation and the column
// and polygon edits.

#include "Capture.h"
#include "FileContents.h"
#include "Shared/Base/DataTypeTools.h"
#include "StaticsFixture.h"
#include "SyntheticMergeFixture.h"
#include "TestPolygons.h"
#include "ToolButtons.h"
#include "ViewTest.h"

#include "Database/SqliteWidgetDialog.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelDatabaseButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Host {
    QWidget window;
    ModelDatabaseButton* button;
    Host(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_Base> model)
    {
        auto* row = new QHBoxLayout(&window);
        button = new ModelDatabaseButton(std::move(merge), std::move(model));
        row->addWidget(button);
        row->addStretch(1);
        window.resize(300, 40);
    }
};

double at(Table& t, uint64_t row, const std::string& column)
{
    return t.getDouble(row, static_cast<size_t>(t.column_indexIfValid(column, -1)));
}

void fill(Table& t, const std::string& column, const std::function<double(uint64_t)>& value)
{
    const auto c = static_cast<size_t>(t.column_index(column, DataType::Float64));
    for (uint64_t r = 0; r < t.row_count(); ++r)
        t.putDouble(r, c, value(r));
}

} // namespace

TEST(ModelDatabaseButton, WaterVelocityIsClampedSavedAndSignalled)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    const QImage picture = showAndGrab(&host.window, "database_button");
    expectDrawn(picture, host.button->geometry(), host.window.palette().color(QPalette::Window));
    QSignalSpy water(host.button, &ModelDatabaseButton::waterVelModified);
    QSignalSpy modified(host.button, &ModelDatabaseButton::modelModified);
    ModalDriver driver;
    for (const auto& [typed, saved] :
         std::vector<std::pair<QString, std::string>>{{"abc", "5000.000000"}, {"100", "600.000000"}, {"20000", "9000.000000"}}) {
        driver.expect("Set water velocity", answerDialog({typed}));
        triggerEntry(host.button, "Set water velocity");
        driver.finish();
        const std::string description = readFile(f.modelPath() + "/Description.file");
        EXPECT_NE(description.find(saved), std::string::npos) << saved;
    }
    EXPECT_EQ(water.count(), 3);
    EXPECT_EQ(modified.count(), 0);
    const std::string before = readFile(f.modelPath() + "/Description.file");
    driver.press("Set water velocity", "Cancel");
    triggerEntry(host.button, "Set water velocity");
    driver.finish();
    EXPECT_EQ(readFile(f.modelPath() + "/Description.file"), before);
    EXPECT_EQ(water.count(), 3);
}

TEST(ModelDatabaseButton, SqlEditorHook)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    QSignalSpy modified(host.button, &ModelDatabaseButton::modelModified);
    bool answerOfEditor = true;
    std::string seenFolder;
    SqliteWidgetDialog::s_showDialogHook = [&](const std::string& folder, SqliteWidgetDialog::ChangeList&,
                                               std::shared_ptr<Table> shots, std::shared_ptr<Table> stations) {
        seenFolder = folder;
        EXPECT_EQ(shots, model->m_shotTable);
        EXPECT_EQ(stations, model->m_stationTable);
        return answerOfEditor;
    };
    triggerEntry(host.button, "Open SQLite editor (column math, etc)");
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(seenFolder, model->m_path);
    answerOfEditor = false;
    triggerEntry(host.button, "Open SQLite editor (column math, etc)");
    EXPECT_EQ(modified.count(), 1);
    SqliteWidgetDialog::s_showDialogHook = nullptr;

}

// The entries without an implementation say in a sentence what they refuse, after their dialog's
// OK (nothing after Cancel); none reports an error, changes a column or signals a change, however
// often it is pressed.
TEST(ModelDatabaseButton, UnimplementedEntriesRefuseInPlainSentences)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    QSignalSpy modified(host.button, &ModelDatabaseButton::modelModified);
    const auto shotColumns = model->m_shotTable->column_names();
    const auto stationColumns = model->m_stationTable->column_names();
    const auto files = folderFiles(f.modelPath());
    const int64_t reports = Errors::singleton().count();
    struct Case {
        QString entry, dialog, message;
    };
    const Case cases[] = {
        {"Import: From a Merge database using coordinates", "Import using a Project geometry database",
         "Importing a column from the merge's geometry database by coordinates is not available in this version: "
         "no column of the model was changed."},
        {"Import: From a Model database using coordinates", "Import using a Model geometry database",
         "Importing a column from another model's geometry database by coordinates is not available in this "
         "version: no column of the model was changed."},
        {"Difference: From a Model database using coordinates", "",
         "Differences against another model's geometry database by coordinates are not available in this version: "
         "no column was computed."},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            ModalDriver driver;
            if (!c.dialog.isEmpty())
                driver.press(c.dialog, "OK");
            driver.press(c.message, "OK");
            triggerEntry(host.button, c.entry);
            driver.finish();
        }
        if (!c.dialog.isEmpty()) {
            // Cancel: no box follows (an unanswered one would fail the test).
            ModalDriver driver;
            driver.press(c.dialog, "Cancel");
            triggerEntry(host.button, c.entry);
            driver.finish();
        }
    }
    {
        ModalDriver driver;
        driver.press("Importing column \"Elevation\" of \"Other\" into \"Elevation_Other\" by coordinates is not "
                     "available: it would read this model's own tables instead of \"Other\", so no column was "
                     "changed.",
                     "OK");
        capture([&] { host.button->importGeomCoord("Other", true, true, "Elevation", "Elevation_Other"); });
        driver.finish();
    }
    EXPECT_EQ(Errors::singleton().count(), reports);
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(model->m_shotTable->column_names(), shotColumns);
    EXPECT_EQ(model->m_stationTable->column_names(), stationColumns);
    EXPECT_TRUE(folderFiles(f.modelPath()) == files);
}

TEST(ModelDatabaseButton, BrenlowCsvImportByPosition)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    QSignalSpy modified(host.button, &ModelDatabaseButton::modelModified);
    // Rows at x 0 (killed), 10 and 1000; stations lie every 25 along y = 0.
    const std::string csv = (f.dir / "stations.csv").string();
    writeText(csv, "Easting,Northing,DTA_VEL1,Elevation,Killed\n0,0,111,5,1\n\n10,0,222,5,0\n1000,0,333,5,0\n");
    ModalDriver driver;
    driver.expect("Import information from Brenlow CSV files", answerDialog({"", QString::fromStdString(csv)}));
    triggerEntry(host.button, "Import: Information from Brenlow CSV files");
    driver.finish();
    EXPECT_EQ(modified.count(), 1);
    auto& st = *model->m_stationTable;
    ASSERT_TRUE(st.column_exists("DTA_VEL1_Brenlow"));
    EXPECT_FALSE(st.column_exists("Elevation_Brenlow"));
    EXPECT_FALSE(model->m_shotTable->column_exists("DTA_VEL1_Brenlow"));
    const int32_t x = st.column_indexIfValid("Easting", -1);
    for (uint64_t r = 0; r < st.row_count(); ++r) {
        const double e = st.getDouble(r, static_cast<size_t>(x));
        // The killed row gives nothing: stations at 0 and 25 both take the row at 10.
        if (e <= 25) {
            EXPECT_DOUBLE_EQ(at(st, r, "DTA_VEL1_Brenlow"), 222) << e;
        }
        if (std::fabs(e - 1000) < 1) {
            EXPECT_DOUBLE_EQ(at(st, r, "DTA_VEL1_Brenlow"), 333);
        }
    }

    // Missing files import nothing and still signal.
    driver.expect("Import information from Brenlow CSV files",
                  answerDialog({QString::fromStdString((f.dir / "none.csv").string()), ""}));
    triggerEntry(host.button, "Import: Information from Brenlow CSV files");
    driver.finish();
    EXPECT_EQ(modified.count(), 2);
}

TEST(ModelDatabaseButton, GeometryCopiesBetweenModelAndMerge)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    QSignalSpy modified(host.button, &ModelDatabaseButton::modelModified);
    // A model station the merge lacks.
    auto& st = *model->m_stationTable;
    const auto r = static_cast<uint64_t>(st.row_add());
    st.putInt64(r, static_cast<size_t>(st.column_indexIfValid("StationID", -1)), 999999);
    st.prepMapID();
    ModalDriver driver;
    driver.press("Update Model coordinates", "OK");
    capture([&] { host.button->project_importGeomFromProject(); });
    driver.finish();
    EXPECT_EQ(modified.count(), 1);
    for (const char* c : {"Easting", "Northing", "Elevation"})
        EXPECT_DOUBLE_EQ(at(st, r, c), -9999) << c;
    const auto h = model->history_read();
    EXPECT_NE(std::find(h.begin(), h.end(), "===== Geometry modified - imported from project ====="), h.end());

    // Back to the merge: moved model rows arrive, merge rows the model lacks keep theirs.
    fill(st, "Easting", [&](uint64_t row) { return 5000.0 + static_cast<double>(row); });
    auto merge = f.merge->geometry_Station();
    const auto extra = static_cast<uint64_t>(merge->row_add());
    merge->putInt64(extra, static_cast<size_t>(merge->column_indexIfValid("StationID", -1)), 888888);
    merge->putDouble(extra, static_cast<size_t>(merge->column_indexIfValid("Easting", -1)), 42);
    driver.press("Update Merge coordinates", "OK");
    capture([&] { host.button->project_exportGeomToProject(); });
    driver.finish();
    EXPECT_EQ(modified.count(), 1);
    EXPECT_DOUBLE_EQ(at(*merge, 0, "Easting"), 5000);
    EXPECT_DOUBLE_EQ(at(*merge, extra, "Easting"), 42);
    EXPECT_TRUE(merge->column_exists("DistanceMoved"));
    const auto mh = f.merge->history_read();
    EXPECT_NE(std::find(mh.begin(), mh.end(), "===== Project geometry modified ====="), mh.end());
    EXPECT_NE(std::find(mh.begin(), mh.end(), "Modified using DelayTime model line"), mh.end());
}

TEST(ModelDatabaseButton, ColumnAdditionAndBadValues)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    auto& st = *model->m_stationTable;
    auto& sh = *model->m_shotTable;
    for (Table* t : {&st, &sh}) {
        fill(*t, "A", [](uint64_t r) { return 10.0 * static_cast<double>(r); });
        fill(*t, "B", [](uint64_t r) { return static_cast<double>(r); });
    }
    ModalDriver driver;
    for (const auto& [scalar, out, factor] :
         std::vector<std::tuple<QString, std::string, double>>{{"-1", "D", -1}, {"abc", "S", 1}}) {
        driver.expect("Add two columns using scalar", answerDialog({scalar, QString::fromStdString(out)}, {"A", "B"}));
        triggerEntry(host.button, "Modify: Add two columns using scalar");
        driver.finish();
        for (uint64_t r = 0; r < st.row_count(); ++r)
            EXPECT_DOUBLE_EQ(at(st, r, out), 10.0 * static_cast<double>(r) + factor * static_cast<double>(r));
    }
    QSignalSpy modified(host.button, &ModelDatabaseButton::modelModified);
    driver.expect("Add two columns using scalar", answerDialog({"-1", ""}, {"A", "B"}));
    triggerEntry(host.button, "Modify: Add two columns using scalar");
    driver.finish();
    EXPECT_EQ(modified.count(), 0);

    // Bad values: the -9999 entries and the killed row are replaced, nothing else.
    for (Table* t : {&st, &sh})
        fill(*t, "V", [](uint64_t r) { return r % 7 == 5 ? -9999.0 : 100.0; });
    driver.expect("Interpolate bad values", answerDialog({"abc", "999"}, {"V"}));
    triggerEntry(host.button, "Modify: Interpolate bad values");
    driver.finish();
    for (uint64_t r = 0; r < st.row_count(); ++r)
        EXPECT_DOUBLE_EQ(at(st, r, "V"), 100.0) << r;
}

TEST(ModelDatabaseButton, PolygonEdits)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto model = prepared(f);
    Host host(f.merge, model);
    ModalDriver driver;
    for (const char* entry : {"Polygon edit - interpolate inside", "Polygon edit - smooth outside",
                              "Polygon edit - set constant outside"}) {
        driver.press("Polygon not valid", "OK");
        triggerEntry(host.button, entry);
        driver.finish();
    }
    // Stations 0 … 750 inside.
    capture([&] { f.merge->polygon_temp_put(rectangle(-10, -10, 760, 10)); });
    ASSERT_TRUE(f.merge->polygon_temp_valid());
    auto& st = *model->m_stationTable;
    const int32_t x = st.column_indexIfValid("Easting", -1);
    auto inside = [&](uint64_t r) { return st.getDouble(r, static_cast<size_t>(x)) <= 750; };
    driver.expect("Set value outside polygon", answerDialog({"5"}, {"Elevation"}));
    triggerEntry(host.button, "Polygon edit - set constant outside");
    driver.finish();
    for (uint64_t r = 0; r < st.row_count(); ++r)
        EXPECT_EQ(at(st, r, "Elevation") == 5, !inside(r)) << r; // the killed row included

    // Inside takes what is continued from outside: a column 1 inside and 7 outside becomes 7.
    fill(st, "W", [&](uint64_t r) { return inside(r) ? 1.0 : 7.0; });
    fill(*model->m_shotTable, "W", [&](uint64_t) { return 7.0; });
    driver.expect("Interpolate inside polygon", answerDialog({}, {"W"}));
    triggerEntry(host.button, "Polygon edit - interpolate inside");
    driver.finish();
    for (uint64_t r = 0; r < st.row_count(); ++r)
        EXPECT_NEAR(at(st, r, "W"), 7.0, 1e-4) << r;
}

TEST(ModelDatabaseButton, SmoothingHalfWidth)
{
    struct Case {
        double radius, spacing;
        int n;
    };
    for (const Case& c : {Case{100, 25, 5}, Case{1000000, 25, 200}, Case{100, 1000, 3}})
        EXPECT_EQ(ModelDatabaseButton::smoothHalfWidth(c.radius, c.spacing), c.n) << c.radius << " " << c.spacing;
}
