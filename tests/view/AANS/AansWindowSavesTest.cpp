// Saves of the AANS model "Area1" from two windows, as the user meets them. In one process the
// windows of the model share one object, however the second got its own before (a "Reload all
// data", an opening after an edit saved in the first): a text import into A (velocity 4000,
// slowness 0.25 everywhere) and then "Modify velocity of selected layers" in B (level 0 to 5000,
// slowness 0.2) leave the model with both. With another process saving the model meanwhile (a
// child doing the other project window's calls), an edit is refused with the reason and the model
// read again, and an import during which the other save came in is not saved; made again on the
// model read, each is saved and the other process's change stays. The same holds for a column edit
// of the window's database button over a column the other process saved.

#include "AansWorkbench.h"
#include "ColumnValues.h"
#include "NoEditRefusal.h"
#include "SteppedChild.h"
#include "ToolButtons.h"
#include "WorkerLatch.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/Tools_AANS.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/Tables/Table.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <functional>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The slowness at the survey's middle as a new opening of the folder reads it.
float onDisk(AansWorkbench& w, int k)
{
    std::shared_ptr<AANS_Model> m;
    capture([&] { m = w.read(); });
    return middleSlowness(*m, k);
}

// "Modify velocity of selected layers" on the top level, written into the window's own model.
void answerTopLevelTo5000(ModalDriver& driver)
{
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) {
        writeInPlace(d);
        setField(d, "Velocity at top", "5000");
    });
}

// The map of a window drawing level k of the velocity.
void showLevel(AANS_ModelWidget* window, int k)
{
    capture([&] {
        window->m_radElevation->click();
        window->m_comboElevationVolume->tryToSelect("Velocity");
        window->m_comboElevation->setCurrentIndex(k);
        window->reload();
    });
}

// The colours of the window's map at points of the survey, as the host's picture shows them.
std::vector<QRgb> mapColours(const QImage& picture, AANS_ModelWidget* window, QWidget* top)
{
    std::vector<QRgb> colours;
    const Viewport2D& v = *window->m_plot->m_viewport;
    for (double x : {300.0, 900.0, 1500.0, 2100.0})
        for (double y : {600.0, 1200.0, 1800.0})
            colours.push_back(picture.pixel(
                window->m_plot->m_painter->mapTo(top, QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, y)))));
    return colours;
}

// The child: the other project window's "Set layer velocities" on one level of the model, which
// saves it, once told to; it says "saved" or why not.
int otherWindowSets(const SteppedChild::Side& side, AansWorkbench& w, int level, double velocity)
{
    side.hear();
    auto m = w.read();
    Tools_AANS::update_SetLayerVel(m.get(), level, velocity, level, velocity);
    side.sayLine(m->save_lastRefusal().empty() ? "saved" : "refused: " + m->save_lastRefusal());
    return 0;
}

// The text import of the file into the window's own model, its interpolation held while
// `meanwhile` runs; then until the window has read the model again after the import's end: what
// the end's box said.
QString importHeldWhile(AANS_ModelWidget* a, const std::string& file, const std::function<void()>& meanwhile)
{
    QString said;
    int reloads = 0;
    const auto counted = QObject::connect(a, &AANS_ModelWidget::reloaded, [&] { ++reloads; });
    {
        WorkerLatch latch(2);
        ModalDriver driver;
        answerTextImport(driver, file);
        driver.press("Import from ASCII file", "OK", [&](QWidget* d) { said = ModalDriver::titleOrText(d); });
        capture([&] {
            a->m_analysisWidget->menu_Import_Vel_ASCII();
            EXPECT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 2; }, 20000));
        });
        meanwhile();
        latch.open();
        // The refusal said, the window reads the model again.
        capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 60000)); });
        driver.finish();
    }
    QObject::disconnect(counted);
    return said;
}

} // namespace

TEST(AansWindowSaves, AnEditInASecondWindowHoldsTheFirstWindowsImportHoweverItGotItsModel)
{
    const struct {
        const char* how;
        const char* tag;
        // Gives B a model object after A opened, as the user does.
        std::function<AANS_ModelWidget*(AansHost&, AANS_ModelWidget* a)> second;
    } ways[] = {
        {"B read again", "Reload",
         [](AansHost& host, AANS_ModelWidget*) {
             AANS_ModelWidget* b = nullptr;
             capture([&] {
                 b = host.add_aans("Area1");
                 button(b, "Reload all data")->click();
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !b->reading(); }, 60000));
             });
             return b;
         }},
        {"B opened after an edit saved in A", "Edit",
         [](AansHost& host, AANS_ModelWidget* a) {
             ModalDriver driver;
             driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) {
                 writeInPlace(d);
                 field<ComboStringList>(d, "Top layer")->setCurrentIndex(50);
                 field<ComboStringList>(d, "Bottom layer")->setCurrentIndex(50);
                 setField(d, "Velocity at top", "6000");
             });
             capture([&] {
                 a->m_analysisWidget->menu_Modify_SetLayerVelocity();
                 EXPECT_TRUE(worksEnded());
             });
             driver.finish();
             AANS_ModelWidget* b = nullptr;
             capture([&] { b = host.add_aans("Area1"); });
             return b;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        OpenAans o;
        ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
        AANS_ModelWidget* a = o.window;
        const float before = middleSlowness(*a->model(), 20);
        ASSERT_GT(std::fabs(before - 0.25f), 1e-2f);
        AANS_ModelWidget* b = way.second(o.host, a);
        ASSERT_TRUE(b && b->model());
        // One object for both windows, the merge's too.
        EXPECT_EQ(b->model(), a->model());
        EXPECT_EQ(o.w.f.merge->m_aansModels.at("Area1"), b->model());

        const std::string file = o.w.f.root + "/points.csv";
        writeLatticePoints(file, 100, 100);
        NoRefusal noRefusal;
        ModalDriver driver;
        answerTextImport(driver, file);
        driver.press("into model Area1.", "OK");
        answerTopLevelTo5000(driver);
        capture([&] {
            a->m_analysisWidget->menu_Import_Vel_ASCII();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !a->m_analysisWidget->importing(); }, 60000));
            b->m_analysisWidget->menu_Modify_SetLayerVelocity();
            EXPECT_TRUE(worksEnded());
        });
        driver.finish();
        EXPECT_TRUE(noRefusal.met.empty()) << noRefusal.met.front().toStdString();
        EXPECT_NEAR(onDisk(o.w, 20), 0.25f, 1e-3f);
        EXPECT_NEAR(onDisk(o.w, 0), 1000.0f / 5000, 1e-4f);
        EXPECT_NEAR(middleSlowness(*b->model(), 20), 0.25f, 1e-3f);

        // Both windows draw the imported level alike.
        showLevel(a, 20);
        showLevel(b, 20);
        o.host.tabs.setCurrentWidget(a);
        const QImage inA = showAndGrab(&o.host.tabs, std::string("Level20InA_") + way.tag);
        o.host.tabs.setCurrentWidget(b);
        const QImage inB = showAndGrab(&o.host.tabs, std::string("Level20InB_") + way.tag);
        EXPECT_EQ(mapColours(inA, a, &o.host.tabs), mapColours(inB, b, &o.host.tabs));
        expectWorkersEnded();
    }
}

TEST(AansWindowSaves, AnEditAfterAnotherProcessSavedIsRefusedWithTheReasonThenMadeOnTheModelReadAgain)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* b = o.window;
    const float top = middleSlowness(*b->model(), 0);
    // The other project window sets level 20 to 4000 (slowness 0.25) and saves.
    SteppedChild other([&](const SteppedChild::Side& side) { return otherWindowSets(side, o.w, 20, 4000); });
    other.tell();
    ASSERT_EQ(other.nextLine(), "saved");
    ASSERT_EQ(other.wait(), 0);
    ASSERT_NEAR(onDisk(o.w, 20), 0.25f, 1e-4f);

    QString refusal;
    int reloads = 0;
    QObject::connect(b, &AANS_ModelWidget::reloaded, [&] { ++reloads; });
    ModalDriver driver;
    answerTopLevelTo5000(driver);
    driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) {
        refusal = ModalDriver::titleOrText(d);
        showAndGrab(d, "TheRefusal");
    });
    capture([&] {
        b->m_analysisWidget->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 60000));
    });
    driver.finish();
    EXPECT_TRUE(refusal.contains("The model Area1 was changed by another window or job since this window read it: "
                                 "the edit is not made; it is read again"))
        << refusal.toStdString();
    // Nothing of the edit was made; the window holds the other process's save now.
    EXPECT_NEAR(onDisk(o.w, 20), 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(onDisk(o.w, 0), top);
    EXPECT_NEAR(middleSlowness(*b->model(), 20), 0.25f, 1e-4f);
    EXPECT_EQ(o.w.f.merge->m_aansModels.at("Area1"), b->model());
    // The map shows the level as the other process left it: 4000 over every column.
    showLevel(b, 20);
    const auto shown = mapColours(showAndGrab(&o.host.tabs, "Level20ReadAgain"), b, &o.host.tabs);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.front()), static_cast<long>(shown.size()));

    // Made again, on the model read: both changes on disk.
    answerTopLevelTo5000(driver);
    capture([&] {
        b->m_analysisWidget->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    EXPECT_NEAR(onDisk(o.w, 0), 1000.0f / 5000, 1e-4f);
    EXPECT_NEAR(onDisk(o.w, 20), 0.25f, 1e-4f);
    expectWorkersEnded();
}

TEST(AansWindowSaves, AnImportDuringWhichAnotherProcessSavedIsNotSavedAndRunAgainIsSaved)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* a = o.window;
    const float deep = middleSlowness(*a->model(), 20);
    ASSERT_GT(std::fabs(deep - 0.25f), 1e-2f);
    const std::string file = o.w.f.root + "/points.csv";
    writeLatticePoints(file, 100, 100);
    // Made before any worker runs: the child is this process as it stands now.
    SteppedChild other([&](const SteppedChild::Side& side) { return otherWindowSets(side, o.w, 0, 1234); });

    // The import's interpolation is held while the other project window sets level 0 to 1234.
    const QString refusal = importHeldWhile(a, file, [&] {
        other.tell();
        EXPECT_EQ(other.nextLine(), "saved");
        EXPECT_EQ(other.wait(), 0);
    });
    EXPECT_TRUE(refusal.contains("The model Area1 was changed while the import ran: the import is not saved; run it "
                                 "again"))
        << refusal.toStdString();
    // The other save stays; the import is not on disk, and the window holds what is.
    EXPECT_NEAR(onDisk(o.w, 0), 1000.0f / 1234, 1e-5f);
    EXPECT_FLOAT_EQ(onDisk(o.w, 20), deep);
    EXPECT_NEAR(middleSlowness(*a->model(), 0), 1000.0f / 1234, 1e-5f);
    // The map shows the top level as the other process left it: 1234 over every column.
    showLevel(a, 0);
    const auto shown = mapColours(showAndGrab(&o.host.tabs, "Level0ReadAgain"), a, &o.host.tabs);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.front()), static_cast<long>(shown.size()));

    // Run again on the model read: saved.
    ModalDriver driver;
    answerTextImport(driver, file);
    driver.press("into model Area1.", "OK");
    capture([&] {
        a->m_analysisWidget->menu_Import_Vel_ASCII();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a->m_analysisWidget->importing(); }, 60000));
    });
    driver.finish();
    EXPECT_NEAR(onDisk(o.w, 20), 0.25f, 1e-3f);
    expectWorkersEnded();
}

// While the import is interpolated, the model's folder is emptied and a model of the same name
// made in it again (as a deletion and a new model of another window or job leave it): the import
// is not saved into the new model, which keeps what it was made with, and the window reads the
// model again.
TEST(AansWindowSaves, AnImportWhoseModelWasMadeAgainMeanwhileLandsNowhere)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* a = o.window;
    const std::string file = o.w.f.root + "/points.csv";
    writeLatticePoints(file, 100, 100);
    std::map<std::string, std::string> made;
    const QString refusal = importHeldWhile(a, file, [&] {
        capture([&] {
            std::filesystem::remove_all(o.w.modelPath());
            EXPECT_TRUE(o.w.createModel("Area1"));
        });
        made = o.w.snapshot();
    });
    EXPECT_TRUE(refusal.contains("The model Area1 was changed while the import ran: the import is not saved; run it "
                                 "again"))
        << refusal.toStdString();
    EXPECT_EQ(changedPaths(made, o.w.snapshot()), std::vector<std::string>{});
    // The new model's slowness is its maker's (velocity 2000 at depth, as the dialog's defaults
    // give), not the import's 0.25, in the folder and in the window.
    EXPECT_GT(std::fabs(onDisk(o.w, 20) - 0.25f), 1e-2f);
    EXPECT_FLOAT_EQ(middleSlowness(*a->model(), 20), onDisk(o.w, 20));
    EXPECT_FALSE(a->model()->save_changedSince());
    expectWorkersEnded();
}

namespace {

// "Sum" of a table as Elevation + scalar * Elevation gives it: the independent expectation.
std::vector<double> elevationSum(Table& t, double scalar)
{
    std::vector<double> v = columnValues(t, "Elevation");
    for (double& x : v)
        x *= 1 + scalar;
    return v;
}

// The window's "Database" entry "Modify: Add two columns using scalar": Elevation onto itself
// into "Sum" at that scalar.
void addToSum(ModalDriver& driver, const QString& scalar)
{
    driver.press("Add two columns using scalar", "OK", [scalar](QWidget* d) {
        const auto edits = d->findChildren<QLineEdit*>();
        edits[0]->setText(scalar);
        edits[1]->setText("Sum");
        for (auto* combo : d->findChildren<ComboStringList*>())
            combo->tryToSelect("Elevation");
    });
}

// "Sum" of the stations as a new opening of the folder reads it, and 2 x Elevation of them.
std::pair<std::vector<double>, std::vector<double>> sumOnDisk(AansWorkbench& w)
{
    std::shared_ptr<AANS_Model> m;
    capture([&] { m = w.read(); });
    return {columnValues(*m->m_stationTable, "Sum"), elevationSum(*m->m_stationTable, 1)};
}

} // namespace

TEST(AansWindowSaves, AColumnEditOverAColumnAnotherProcessSavedIsRefusedAndTheWindowReadsTheModelAgain)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* a = o.window;
    // The other project window's database edit: "Sum" = 2 x Elevation on both tables, saved.
    SteppedChild other([&](const SteppedChild::Side& side) {
        side.hear();
        auto m = o.w.read();
        for (const auto& table : {m->m_shotTable, m->m_stationTable})
            table->column_simpleadd("Elevation", "Elevation", 1, "Sum");
        m->geom_columnSave("Sum");
        side.sayLine(m->save_lastRefusal().empty() ? "saved" : "refused: " + m->save_lastRefusal());
        return 0;
    });
    other.tell();
    ASSERT_EQ(other.nextLine(), "saved");
    ASSERT_EQ(other.wait(), 0);
    {
        const auto [sum, twice] = sumOnDisk(o.w);
        ASSERT_FALSE(sum.empty());
        ASSERT_EQ(sum, twice);
    }

    // The window's own edit of "Sum" (= Elevation) over what it read: refused, and read again.
    QString refusal;
    int reloads = 0;
    QObject::connect(a, &AANS_ModelWidget::reloaded, [&] { ++reloads; });
    ModalDriver driver;
    addToSum(driver, "0");
    driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
    triggerEntry(a->m_analysisWidget->m_databaseButton, "Modify: Add two columns using scalar");
    capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 60000)); });
    driver.finish();
    EXPECT_TRUE(refusal.contains(ModelEditSave::changedText("Area1"))) << refusal.toStdString();
    {
        const auto [sum, twice] = sumOnDisk(o.w);
        EXPECT_EQ(sum, twice) << "the other process's column stays";
    }
    // The window and its database button hold the model read again, with the other process's column.
    EXPECT_EQ(a->m_analysisWidget->m_databaseButton->m_model, a->model());
    EXPECT_EQ(columnValues(*a->model()->m_stationTable, "Sum"), elevationSum(*a->model()->m_stationTable, 1));

    // Made again on the model read: saved.
    NoRefusal noRefusal;
    addToSum(driver, "0");
    triggerEntry(a->m_analysisWidget->m_databaseButton, "Modify: Add two columns using scalar");
    driver.finish();
    EXPECT_TRUE(noRefusal.met.empty()) << noRefusal.met.front().toStdString();
    const auto [sum, twice] = sumOnDisk(o.w);
    EXPECT_EQ(sum, elevationSum(*a->model()->m_stationTable, 0));
    expectWorkersEnded();
}
