// The project window's model menus, model creation, further displays, "Database" and "Picks"
// actions and job events, driven through its menus as a user meets them; job requests are run
// through the built runner where the check needs the job's own answer.

#include "ProjectWindowFixture.h"

#include "Database/SqliteWidgetDialog.h"
#include "Project/IPC_Controller.h"
#include "Shared/ComboStringList.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/NewDTModelWidget.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrendWidget.h"
#include "Refraction/ProfileManagerWidget.h"
#include "Refraction/VerticalProfileWidget.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Velocity/VelocityManager.h"
#include "Velocity/VelocityPickerWidget.h"

#include "FileContents.h"
#include "FolderHoldThread.h"
#include "HeldFolderClick.h"
#include "LockWaiters.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "SyntheticMergeFixture.h"
#include "WorkerLatch.h"
#include "ToolButtons.h"
#include "TraceTableRewrite.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/PickExport_XYP_Job.h"
#include "Shared/ColorLabel.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Utf8.h"
#include "Shared/WorkerRun.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <poll.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// A statics column in both tables of the delay-time model, saved.
void giveStatics(const ProjectWindowFixture& p, const std::string& name)
{
    capture([&] {
        auto merge = p.merge();
        Model_DT model(merge->delayTime_path(name), merge->geometry_Shot(), merge->geometry_Station());
        model.geom_columnInit("Statics_Final", 12.5);
    });
}

// The box at a statics export's end: "Statics exported", the folder read from its text, the box
// grabbed when a picture is named, then OK.
void answerExported(ModalDriver& driver, std::string& folder, const std::string& picture = std::string())
{
    driver.expect("Statics stored in path ", [&folder, picture](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Statics exported");
        const QString text = ModalDriver::titleOrText(box);
        folder = text.mid(text.indexOf("Statics stored in path ") + 23).toStdString();
        if (!picture.empty()) {
            box->adjustSize();
            showAndGrab(box, picture);
        }
        ModalDriver::clickButton(box, "OK");
    });
}

// What lists under the merge's "StaticsExport" as an export: the names not hidden.
std::vector<std::string> stampedEntries(const std::string& exports)
{
    std::vector<std::string> stamped;
    for (const auto& entry : folderEntries(exports))
        if (entry[0] != '.')
            stamped.push_back(entry);
    return stamped;
}

// Menu entries and windows that reloads gave up go now.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string currentTab(const TabbedWindow& w)
{
    return w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()).toStdString();
}

int tabsNamed(const TabbedWindow& w, const QString& text)
{
    int n = 0;
    for (int i = 0; i < w.m_tabsMain->count(); ++i)
        n += w.m_tabsMain->tabText(i) == text ? 1 : 0;
    return n;
}

// The delay-time model opened from "Open model" into a tab, as its user opens it: its window.
DelayTimeWidget* openInTab(TabbedWindow& w, const QString& model)
{
    ModalDriver driver;
    answerPlacement(driver, InTab);
    capture([&] { menuEntry(subMenu(w.m_menuDelayTime, "Open model"), model)->trigger(); });
    driver.finish();
    return qobject_cast<DelayTimeWidget*>(w.m_tabsMain->currentWidget());
}

// "Delete model" of that model answered Yes, with no box after it; the windows it let go are gone.
void deleteAnsweredYes(TabbedWindow& w, const QString& model)
{
    ModalDriver driver;
    driver.press("OK to delete model " + model, "Yes");
    capture([&] { menuEntry(subMenu(w.m_menuDelayTime, "Delete model"), model)->trigger(); });
    driver.finish();
    flushDeletes();
}

QLineEdit* editAfterLabel(QWidget* dialog, const QString& label)
{
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text() == label)
            if (auto* grid = qobject_cast<QGridLayout*>(l->parentWidget()->layout())) {
                const int index = grid->indexOf(l);
                int row = 0, col = 0, rs = 0, cs = 0;
                grid->getItemPosition(index, &row, &col, &rs, &cs);
                if (QLayoutItem* item = grid->itemAtPosition(row, col + 1))
                    return qobject_cast<QLineEdit*>(item->widget());
            }
    return nullptr;
}

bool hasLabel(QWidget* dialog, const QString& text)
{
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

// The model is shown in some stand-alone window.
bool standaloneShows(const std::string& model)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tw = dynamic_cast<TabbedWindow::TopWindow*>(top))
            if (auto* d = qobject_cast<DelayTimeWidget*>(tw->centralWidget()))
                if (d->m_modelName == model)
                    return true;
    return false;
}

} // namespace

TEST(ProjectWindowMenus, ModelDatabaseAndPickMenusInTheirOrder)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);

    EXPECT_EQ(menuTexts(w.m_menuDelayTime),
              (std::vector<std::string>{"Create new delay time solution model", "Reload list of models", "—",
                                        "Open model", "Delete model"}));
    EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Open model")), (std::vector<std::string>{"DT1", "DT2"}));
    EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Delete model")), (std::vector<std::string>{"DT1", "DT2"}));
    // A sub-folder of "VNS" without model files is listed all the same.
    EXPECT_EQ(menuTexts(w.m_menuVNS), (std::vector<std::string>{"Create new VNS tomography model",
                                                                "Reload list of models", "—", "V1"}));
    EXPECT_EQ(menuTexts(w.m_menuAANS),
              (std::vector<std::string>{"Create new AANS tomography model", "Reload list of models", "—"}));
    EXPECT_EQ(menuTexts(w.m_menuSWI), (std::vector<std::string>{"Create new surface wave inversion model",
                                                                "Reload list of models", "—"}));
    EXPECT_EQ(menuTexts(w.m_menuDatabase),
              (std::vector<std::string>{"Open SQLite database editor", "—",
                                        "Export statics - all statics fields saved in three files",
                                        "Export statics - one statics field per file", "—",
                                        "Export binary pick file format", "Export GLI3D pick file", "—",
                                        "Export segy file", "—", "Unkill traces", "Unkill all shots",
                                        "Unkill all stations"}));
    EXPECT_EQ(menuTexts(w.m_menuPicks), (std::vector<std::string>{"Copy first break picks", "Kill first break picks",
                                                                  "Export picks", "Import picks"}));
    EXPECT_EQ(menuTexts(subMenu(w.m_menuPicks, "Export picks")),
              (std::vector<std::string>{"Select columns", "(FFID CHAN PICK) file", "(sx,sy,rx,ry,p) file"}));
    EXPECT_EQ(menuTexts(subMenu(w.m_menuPicks, "Import picks")),
              (std::vector<std::string>{"(sx, sy, rx, ry, p ) file", "(sline, spoint, rline, rpoint, pick) file",
                                        "(FFID CHAN PICK) file"}));

    // A model made by another process shows after "Reload list of models"; the old entries go.
    fs::create_directories(p.merge()->path() + "/DelayTime/DT3");
    menuEntry(w.m_menuDelayTime, "Reload list of models")->trigger();
    flushDeletes();
    EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Open model")), (std::vector<std::string>{"DT1", "DT2", "DT3"}));
    EXPECT_EQ(w.m_menuDelayTime->actions().size(), 5);

    w.resize(1100, 700);
    showAndGrab(&w, "ProjectWindow");
    w.m_menuDelayTime->popup(w.m_btnDelayTime->mapToGlobal(QPoint(0, w.m_btnDelayTime->height())));
    QMenu* open = subMenu(w.m_menuDelayTime, "Open model");
    w.m_menuDelayTime->setActiveAction(menuEntry(w.m_menuDelayTime, "Open model"));
    open->popup(w.m_menuDelayTime->mapToGlobal(QPoint(w.m_menuDelayTime->width(), 80)));
    const QImage menu = showAndGrab(w.m_menuDelayTime, "DelayTimeMenu");
    const QImage models = showAndGrab(open, "OpenModelMenu");
    expectDrawn(menu, QRect(QPoint(4, 4), QPoint(menu.width() - 5, menu.height() - 5)), menu.pixelColor(1, 1));
    expectDrawn(models, QRect(QPoint(4, 4), QPoint(models.width() - 5, models.height() - 5)), models.pixelColor(1, 1));
    open->close();
    w.m_menuDelayTime->close();
}

TEST(ProjectWindowMenus, OpeningAndDeletingDelayTimeModels)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] { menuEntry(subMenu(w.m_menuDelayTime, "Open model"), "DT1")->trigger(); });
        driver.finish();
    }
    EXPECT_EQ(currentTab(w), "DelayTime - DT1");
    // A second choice selects it without a question.
    w.m_tabsMain->setCurrentIndex(0);
    capture([&] { menuEntry(subMenu(w.m_menuDelayTime, "Open model"), "DT1")->trigger(); });
    EXPECT_EQ(currentTab(w), "DelayTime - DT1");
    EXPECT_EQ(tabsNamed(w, "DelayTime - DT1"), 1);

    // "DT2" in a tab and in a stand-alone window.
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] { w.add_delaytime(std::string("DT2")); });
        driver.finish();
    }
    capture([&] { w.open_standalone(new DelayTimeWidget(p.merge(), "DT2"), "T", "Delay time - DT2", -9999); });
    ASSERT_TRUE(standaloneShows("DT2"));
    const std::string folder = p.merge()->delayTime_path("DT2");

    // No changes nothing.
    {
        ModalDriver driver;
        driver.press("OK to delete model DT2", "No", [](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "Action cannot be undone");
        });
        menuEntry(subMenu(w.m_menuDelayTime, "Delete model"), "DT2")->trigger();
        driver.finish();
    }
    flushDeletes();
    EXPECT_EQ(tabsNamed(w, "DelayTime - DT2"), 1);
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(standaloneShows("DT2"));

    QPointer<QWidget> tabDisplay;
    for (int i = 0; i < w.m_tabsMain->count(); ++i)
        if (w.m_tabsMain->tabText(i) == "DelayTime - DT2")
            tabDisplay = w.m_tabsMain->widget(i);
    ASSERT_TRUE(tabDisplay);
    {
        ModalDriver driver;
        driver.press("OK to delete model DT2", "Yes");
        capture([&] { menuEntry(subMenu(w.m_menuDelayTime, "Delete model"), "DT2")->trigger(); });
        driver.finish();
    }
    flushDeletes();
    EXPECT_EQ(tabsNamed(w, "DelayTime - DT2"), 0);
    EXPECT_EQ(tabsNamed(w, "DelayTime - DT1"), 1);
    EXPECT_FALSE(standaloneShows("DT2"));
    EXPECT_TRUE(tabDisplay.isNull());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(p.merge()->delayTime_path("DT1")));
    EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Open model")), (std::vector<std::string>{"DT1"}));
    EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Delete model")), (std::vector<std::string>{"DT1"}));
    dropTopWindows();
}

// "Delete model" removes no model that a work of this program runs on, nor one that another run
// or another thread holds (a job that has it open, a reading): answered Yes all the same, the box
// says why, the model's tab stays and its folder is whole; once free, the model goes.
TEST(ProjectWindowMenus, DeleteModelIsRefusedWhileTheModelIsBusyOrHeld)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    // DT2 with a valid branch and its layer columns, so that its vertical profiles can be computed.
    capture([&] {
        auto model = p.merge()->delayTime("DT2", false);
        model->branch_set(SyntheticMergeFixture::refractorBranch(0, 0, 0, 2000));
        for (const char* column : {"Elevation_1", "Velocity_1"})
            model->geom_columnInit(column, 100);
        model->save_all();
    });
    TabbedWindow w(p.f.options(), false);
    DelayTimeWidget* display = openInTab(w, "DT2");
    ASSERT_TRUE(display && display->m_analysisWidget);
    const std::string folder = p.merge()->delayTime_path("DT2");

    struct Case {
        const char* name;
        const char* picture;
        const char* title;
        std::string text;
        // Makes the model busy or held; gives what lets it go again.
        std::function<std::function<void()>()> hold;
    };
    const std::string then = ": it is not deleted; try again once that has ended.";
    const Case cases[] = {
        {"its vertical profiles are computed", "DeleteWhileAWorkRuns", "The model is busy",
         "The model is busy with the computation of the vertical profiles of DT2.\nModel DT2 is not deleted: try "
         "again once it has ended.",
         [&]() -> std::function<void()> {
             auto latch = std::make_shared<WorkerLatch>();
             triggerEntry(display->m_analysisWidget->m_modelButton, "Compute vertical profiles");
             EXPECT_TRUE(QTest::qWaitFor([&] { return latch->entered() == 1; }, 20000));
             return [latch, display] {
                 ModalDriver driver;
                 driver.press("vertical profiles of model DT2", "OK");
                 latch->open();
                 capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000)); });
                 driver.finish();
                 EXPECT_TRUE(display->m_analysisWidget->isEnabled());
             };
         }},
        {"another run reads it", "DeleteWhileAnotherRunReads", "The model is not deleted",
         "The model DT2 is being read by another run" + then,
         [&] { return heldByAnotherRun(folder, true); }},
        {"another run writes it", "DeleteWhileAnotherRunWrites", "The model is not deleted",
         "The model DT2 is being written by another run" + then,
         [&] { return heldByAnotherRun(folder, false); }},
        {"a thread of this program reads it", "DeleteWhileThisProgramReads", "The model is not deleted",
         "The model DT2 is being read by this program" + then,
         [&]() -> std::function<void()> {
             auto thread = std::make_shared<FolderHoldThread>(folder, FolderHoldThread::As::Reading);
             EXPECT_TRUE(thread->held());
             return [thread] { thread->join(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto letGo = c.hold();
        const auto before = folderTree(folder);
        QString said;
        {
            ModalDriver driver;
            driver.press("OK to delete model DT2", "Yes");
            driver.press(c.title, "OK", [&](QWidget* box) {
                said = ModalDriver::titleOrText(box);
                const QImage image = showAndGrab(box, c.picture);
                expectDrawn(image, image.rect(), image.pixelColor(1, 1));
            });
            capture([&] { menuEntry(subMenu(w.m_menuDelayTime, "Delete model"), "DT2")->trigger(); });
            driver.finish();
        }
        flushDeletes();
        EXPECT_EQ(said.toStdString(), std::string(c.title) + "\n" + c.text);
        EXPECT_EQ(tabsNamed(w, "DelayTime - DT2"), 1);
        EXPECT_EQ(w.m_tabsMain->currentWidget(), display);
        EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Delete model")), (std::vector<std::string>{"DT1", "DT2"}));
        EXPECT_EQ(changedPaths(before, folderTree(folder)), std::vector<std::string>{});
        letGo();
    }

    // Free again: deleted, its tab with it.
    deleteAnsweredYes(w, "DT2");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(tabsNamed(w, "DelayTime - DT2"), 0);
    EXPECT_EQ(folderEntries(p.merge()->path_sub("DelayTime")), std::set<std::string>{"DT1/"});
    dropTopWindows();
}

// Two project windows of one merge: the first shows "DT2" in a tab, the second deletes the model.
// The first window's next delay-time analysis does not start: its box says that the model was
// deleted, never that another window changed it, and the tab then shows one line saying so and
// nothing of the model. Nothing is written: the model's folder stays gone, and a later end of a
// job of the model reads nothing back.
TEST(ProjectWindowMenus, AnAnalysisOfAModelAnotherWindowDeletedSaysSoAndShowsNothingOfIt)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow shows(p.f.options(), false);
    TabbedWindow deletes(p.f.options(), false);
    DelayTimeWidget* display = openInTab(shows, "DT2");
    ASSERT_TRUE(display && display->m_dt);
    const std::string folder = p.merge()->delayTime_path("DT2");
    deleteAnsweredYes(deletes, "DT2");
    ASSERT_FALSE(fs::exists(folder));
    ASSERT_EQ(tabsNamed(shows, "DelayTime - DT2"), 1);

    RecordingStarter starter;
    QString said;
    {
        ModalDriver driver;
        driver.press("Delay time analysis", "OK");
        driver.press(ModelEditSave::AnalysisTitle, "OK", [&](QWidget* box) {
            said = ModalDriver::titleOrText(box);
            const QImage image = showAndGrab(box, "DeletedModelAnalysisBox");
            expectDrawn(image, image.rect(), image.pixelColor(1, 1));
        });
        const Captured c = triggerEntry(display->m_analysisWidget->m_analysisButton,
                                        "Standard analysis sequence - gridded velocities not used");
        driver.finish();
        EXPECT_EQ(c.reports, 0) << c.out;
    }
    EXPECT_EQ(said, QString(ModelEditSave::AnalysisTitle) + "\n" +
                        ModelEditSave::deletedText("DT2", folder, ModelEditSave::Act::AnalysisStart));
    EXPECT_FALSE(said.contains("changed by another window")) << said.toStdString();
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_FALSE(fs::exists(folder));

    // The tab: the line, and no part of the model.
    flushDeletes();
    EXPECT_FALSE(display->m_dt);
    EXPECT_TRUE(display->findChildren<QTabWidget*>().empty());
    EXPECT_TRUE(display->findChildren<DelayTimeAnalysisWidgets*>().empty());
    ASSERT_TRUE(display->m_deleted);
    EXPECT_TRUE(display->m_deleted->text().contains("Delay time model DT2 was deleted by another window or job"))
        << display->m_deleted->text().toStdString();
    EXPECT_EQ(tabsNamed(shows, "DelayTime - DT2"), 1);
    shows.resize(1100, 700);
    const QImage picture = showAndGrab(&shows, "DeletedModelTab");
    const QRect line(display->m_deleted->mapTo(&shows, QPoint(0, 0)), display->m_deleted->size());
    int red = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 50) << "the line is not drawn";

    // A job of the model that ends later reads nothing back.
    auto ended = DataStore::instance();
    ended->value_put("Merge_Name", p.merge()->name());
    ended->value_put("ModelName", "DT2");
    ended->value_put("Status", "Finished");
    const Captured c = capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(ended); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_FALSE(fs::exists(folder));
    dropTopWindows();
}

TEST(ProjectWindowMenus, DisplaysAreBroughtForwardOrAskedFor)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);

    // The moveout trend stand-alone: later requests show that window and ask nothing, also after
    // the user closed it.
    {
        ModalDriver driver;
        answerPlacement(driver, StandAlone);
        capture([&] { EXPECT_TRUE(w.add_trend(nullptr)); });
        driver.finish();
    }
    QMainWindow* trend = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tw = dynamic_cast<TabbedWindow::TopWindow*>(top))
            if (qobject_cast<MoveoutTrendWidget*>(tw->centralWidget()))
                trend = tw;
    ASSERT_TRUE(trend);
    EXPECT_TRUE(trend->windowTitle().endsWith("  ==============  Moveout trend"));
    trend->close();
    EXPECT_FALSE(trend->isVisible());
    const Captured again = capture([&] { EXPECT_TRUE(w.add_trend(nullptr)); });
    EXPECT_TRUE(trend->isVisible());
    EXPECT_TRUE(again.printed("TabbedWindow::add_trend, QMainWindow, w!=this "));
    EXPECT_EQ(w.m_tabsMain->count(), 1);

    // Delay-time "A" while a stand-alone "B" is open asks; "A" again selects it.
    capture([&] { w.open_standalone(new DelayTimeWidget(p.merge(), "DT2"), "T", "Delay time - DT2", -9999); });
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        const Captured c = capture([&] { EXPECT_TRUE(w.add_delaytime(std::string("DT1"))); });
        driver.finish();
        EXPECT_TRUE(c.printed("TabbedWindow::add_delaytime, QMainWindow, w!=this  model DT1 cw->model() DT2"));
    }
    EXPECT_EQ(currentTab(w), "DelayTime - DT1");
    w.m_tabsMain->setCurrentIndex(0);
    capture([&] { EXPECT_TRUE(w.add_delaytime(std::string("DT1"))); });
    EXPECT_EQ(currentTab(w), "DelayTime - DT1");
    // "B" again raises its window without a question.
    capture([&] { EXPECT_TRUE(w.add_delaytime(std::string("DT2"))); });
    EXPECT_EQ(tabsNamed(w, "DelayTime - DT2"), 0);

    // Tab-only displays never ask.
    auto velocity = DataStore::instance();
    velocity->value_put("VelocityVersionName", "Vel");
    auto profiles = DataStore::instance();
    profiles->value_put("ProfileCollectionName", "C1");
    capture([&] {
        EXPECT_TRUE(w.add_trendaz(nullptr));
        EXPECT_TRUE(w.add_profile(profiles));
        EXPECT_TRUE(w.add_velocity(velocity));
    });
    EXPECT_EQ(tabsNamed(w, "Moveout trend - azimuth"), 1);
    EXPECT_EQ(tabsNamed(w, "Stacks - C1"), 1);
    EXPECT_EQ(currentTab(w), "Velocity - Vel");
    EXPECT_TRUE(qobject_cast<VelocityPickerWidget*>(w.m_tabsMain->currentWidget()));
    capture([&] { EXPECT_TRUE(w.add_profile(profiles)); });
    EXPECT_EQ(currentTab(w), "Stacks - C1");
    EXPECT_EQ(tabsNamed(w, "Stacks - C1"), 1);

    // Picker and dx/dy numbers are independent.
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        answerPlacement(driver, InTab);
        capture([&] {
            w.add_picker(nullptr);
            w.add_dxdy(nullptr);
        });
        driver.finish();
    }
    EXPECT_EQ(currentTab(w), "DXDY #1");

    // A delay-time display's clone lists and opens the new model.
    auto* dt1 = qobject_cast<DelayTimeWidget*>(w.m_tabsMain->widget(w.m_tabsMain->indexOf(
        [&] {
            for (int i = 0; i < w.m_tabsMain->count(); ++i)
                if (w.m_tabsMain->tabText(i) == "DelayTime - DT1")
                    return w.m_tabsMain->widget(i);
            return static_cast<QWidget*>(nullptr);
        }())));
    ASSERT_TRUE(dt1);
    capture([&] { p.makeDelayTimeModel("C"); });
    emit dt1->cloned();
    flushDeletes();
    EXPECT_EQ(menuTexts(subMenu(w.m_menuDelayTime, "Open model")), (std::vector<std::string>{"C", "DT1", "DT2"}));
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        capture([&] { emit dt1->new_model_created("C"); });
        driver.finish();
    }
    EXPECT_EQ(currentTab(w), "DelayTime - C");

    // The entry slots read their model from a menu action only.
    const int tabs = w.m_tabsMain->count();
    capture([&] {
        w.dt_handle_action();
        w.vns_handle_action();
        w.vns_handle_kill();
        w.aans_handle_kill();
        w.profile_handle_action();
        w.vel_handle_action();
        w.swi_handle_action();
    });
    EXPECT_EQ(w.m_tabsMain->count(), tabs);
    dropTopWindows();
}

TEST(ProjectWindowMenus, SurfaceWaveEntryStartsTheMainProgram)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    const std::string swi = p.merge()->path() + "/SWI/S1";
    fs::create_directories(swi);
    std::ofstream(swi + "/Description.file") << "x";
    TabbedWindow w(p.f.options(), false);
    ASSERT_NE(menuEntry(w.m_menuSWI, "S1"), nullptr);
    RecordingStarter starter;
    capture([&] { menuEntry(w.m_menuSWI, "S1")->trigger(); });
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCSWIMainWindow"});
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ModelName_SWI", ""), "S1");
    EXPECT_EQ(job->value_get("Merge_Name", ""), "LineA");
    EXPECT_EQ(job->value_get("QuandorPath", ""), p.f.root);

    capture([&] { w.add_swi(DataStore::instance()); });
    ASSERT_EQ(starter.starts().size(), 2u);
    EXPECT_EQ(starter.starts()[1].arguments, QStringList{"LCSWIMainWindow"});
    EXPECT_EQ(lastJobRequest()->value_get("Merge_Name", ""), "LineA");
}

TEST(ProjectWindowMenus, NewDelayTimeModelOpensUnderTheNameMade)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    auto create = [&](const QString& name, std::function<void(ModalDriver&)> then) {
        ModalDriver driver;
        driver.expect("Create new delay time model", [name](QWidget* dialog) {
            dialog->findChild<NewDTModelWidget*>()->m_name->setText(name);
            ModalDriver::clickButtonLater(dialog, "OK");
        });
        then(driver);
        capture([&] { menuEntry(w.m_menuDelayTime, "Create new delay time solution model")->trigger(); });
        driver.finish();
        flushDeletes();
    };
    // A refused name keeps the dialog open with the name as typed: Cancel ends it.
    const auto cancel = [](ModalDriver& d, const QString& typed) {
        d.press("Create new delay time model", "Cancel", [typed](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<NewDTModelWidget*>()->m_name->text(), typed);
        });
    };
    create("A", [&](ModalDriver& d) {
        d.press("Model name not valid", "OK", [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Cannot create new model"); });
        cancel(d, "A");
    });
    EXPECT_FALSE(fs::exists(p.merge()->path() + "/DelayTime/A"));
    // An existing model: the dialog's own message, and no tab.
    create("DT1", [&](ModalDriver& d) {
        d.press("Model DT1 already exists", "OK");
        cancel(d, "DT1");
    });
    EXPECT_EQ(w.m_tabsMain->count(), 1);
    create("AB", [](ModalDriver& d) { answerPlacement(d, InTab); });
    EXPECT_TRUE(fs::exists(p.merge()->delayTime_path("AB")));
    EXPECT_EQ(currentTab(w), "DelayTime - AB");
    EXPECT_NE(menuEntry(subMenu(w.m_menuDelayTime, "Open model"), "AB"), nullptr);
}

TEST(ProjectWindowMenus, SurfaceWaveModelNeedsShotOrderAndRecordsItsJob)
{
    {
        ProjectWindowFixture s("LineS", "Station");
        ASSERT_TRUE(s.ok()) << s.f.built.out;
        TabbedWindow w(s.f.options(), false);
        ModalDriver driver;
        driver.press("This requires shot ordered data", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Cannot create SWI model"); });
        w.swi_new_model();
        driver.finish();
    }
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    RecordingStarter starter;
    for (const auto& [units, binSize, offsetLabel] :
         {std::tuple{"Feet", "1000", "Maximum offset (ft)"}, std::tuple{"Meters", "100", "Maximum offset (m)"}}) {
        p.merge()->m_description->value_put("Units", units);
        ModalDriver driver;
        driver.press("Run batch job", "OK", [offsetLabel = QString(offsetLabel)](QWidget* dialog) {
            ASSERT_TRUE(editAfterLabel(dialog, offsetLabel));
            editAfterLabel(dialog, "SWI model name")->setText("Surf");
            editAfterLabel(dialog, offsetLabel)->setText("2500");
            editAfterLabel(dialog, "Minimum traces per line")->setText("abc");
        });
        driver.press("Running batch job to extract traces", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Batch job running"); });
        capture([&] { menuEntry(w.m_menuSWI, "Create new surface wave inversion model")->trigger(); });
        driver.finish();
        auto job = lastJobRequest();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->value_get("ClassName", ""), "SWI_ModelCreation");
        EXPECT_EQ(job->value_get("le_bin_size", ""), binSize) << units;
        EXPECT_EQ(job->value_get("le_name", ""), "Surf");
        EXPECT_EQ(job->value_get("le_max_off", ""), "2500");
        EXPECT_EQ(job->value_get("le_max_shot_offset", ""), std::string(units) == "Feet" ? "300" : "100");
        // Typed texts go as typed: the job clamps.
        EXPECT_EQ(job->value_get("le_min_line_fold", ""), "abc");
        EXPECT_EQ(job->value_get("Merge_Name", ""), "LineA");
        EXPECT_EQ(job->value_get("QuandorPath", ""), p.f.root);
    }
    EXPECT_EQ(starter.starts().size(), 2u);
}

TEST(ProjectWindowMenus, VelocityVersionsAndProfileCollections)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    auto newVersion = [&](const QString& name, const QString& min, const QString& max, QString* maxShown) {
        ModalDriver driver;
        driver.press("Create new velocity version", "OK", [=](QWidget* dialog) {
            editAfterLabel(dialog, "Version name")->setText(name);
            editAfterLabel(dialog, "Minimum time")->setText(min);
            editAfterLabel(dialog, "Maximum time")->setText(max);
            QObject::connect(editAfterLabel(dialog, "Maximum time"), &QLineEdit::textChanged,
                             [maxShown](const QString& t) { *maxShown = t; });
        });
        capture([&] { w.vel_new(); });
        driver.finish();
    };
    QString shown;
    newVersion("Vel", "0", "4000", &shown);
    auto manager = p.merge()->velocity_get("Vel");
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->m_options->value_getInt32("Count", 0), 1001);
    EXPECT_EQ(currentTab(w), "Velocity - Vel");
    // A maximum below minimum + 100 is raised and written back.
    newVersion("Vel2", "500", "550", &shown);
    EXPECT_EQ(shown, "600");
    EXPECT_EQ(p.merge()->velocity_get("Vel2")->m_options->value_getInt32("Count", 0), 26);

    // The project grid's dimensions.
    p.merge()->grid_get()->set(0, 0, 25, 0, 520, 300);
    {
        ModalDriver driver;
        driver.press("Generate new profiles", "Cancel", [](QWidget* dialog) {
            EXPECT_TRUE(hasLabel(dialog, "13,000"));
            EXPECT_TRUE(hasLabel(dialog, "7,500"));
        });
        w.profiles_new();
        driver.finish();
    }
    // Collection names that are no single folder name create nothing.
    RecordingStarter starter;
    for (const QString name : {"a/b", ".."}) {
        ModalDriver driver;
        driver.press("Generate new profiles", "OK",
                     [name](QWidget* dialog) { editAfterLabel(dialog, "Name of the new collection")->setText(name); });
        driver.press("Collection name not valid", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Cannot create collection"); });
        w.profiles_new();
        driver.finish();
    }
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_FALSE(fs::exists(p.merge()->path() + "/ProfileCollections/a"));
    {
        ModalDriver driver;
        driver.press("Generate new profiles", "OK");
        driver.press("The display will open automatically when the profiles are created", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Profile creation started"); });
        w.profiles_new();
        driver.finish();
    }
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "GenerateProfileUsingGrid");
    EXPECT_EQ(job->value_get("ProfileCollectionName", ""), "Default");
    EXPECT_EQ(job->value_get("leSpacingX", ""), "5000");
    EXPECT_EQ(job->value_get("leMaxTime", ""), "2000");
    EXPECT_TRUE(fs::is_directory(p.merge()->path() + "/ProfileCollections/Default"));

    // The empty collection: a name of one character does nothing, a bad one is refused.
    auto empty = [&](const QString& name, std::function<void(ModalDriver&)> then = {}) {
        ModalDriver driver;
        driver.expect("New profile collection", [name](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(name);
            ModalDriver::clickButton(dialog, "OK");
        });
        if (then)
            then(driver);
        capture([&] { w.profiles_new_empty(); });
        driver.finish();
    };
    const int tabs = w.m_tabsMain->count();
    empty("x");
    empty("a/b", [](ModalDriver& d) { d.press("Collection name not valid", "OK"); });
    EXPECT_EQ(w.m_tabsMain->count(), tabs);
    empty("C1");
    EXPECT_EQ(currentTab(w), "Stacks - C1");
    EXPECT_TRUE(fs::is_directory(p.merge()->path() + "/ProfileCollections/C1/ScreenCaps"));
}

TEST(ProjectWindowMenus, StaticsExportOpensItsFolderOrSaysWhyNot)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    UrlRecorder urls;
    const std::string exports = p.merge()->path() + "/StaticsExport";
    // The models hold no statics yet: nothing is exported, and the box says why.
    for (const char* entry : {"Export statics - all statics fields saved in three files",
                              "Export statics - one statics field per file"}) {
        ModalDriver driver;
        driver.press("No model of the merge \"LineA\" holds a statics column", "OK", [](QWidget* box) {
            EXPECT_EQ(box->windowTitle(), "No statics to export");
            showAndGrab(box, "no_statics_box");
        });
        capture([&] { menuEntry(w.m_menuDatabase, entry)->trigger(); });
        // The export runs on a worker; its box comes at its end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000)) << entry;
        driver.finish();
        EXPECT_TRUE(folderEntries(exports).empty()) << entry;
    }
    EXPECT_TRUE(urls.urls().empty());

    giveStatics(p, "DT1");
    std::string folder;
    {
        ModalDriver driver;
        answerExported(driver, folder);
        capture([&] { menuEntry(w.m_menuDatabase, "Export statics - all statics fields saved in three files")->trigger(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
        driver.finish();
    }
    ASSERT_FALSE(folder.empty());
    const std::string stem = folder + "/" + fs::path(folder).filename().string();
    for (const char* suffix : {"_shot.csv", "_station.csv", "_legend.txt"})
        EXPECT_TRUE(fs::exists(stem + suffix)) << stem << suffix;
    EXPECT_EQ(fileLines(stem + "_legend.txt").at(2), "Export column name: V_100");
    ASSERT_EQ(urls.urls().size(), 1u);
    EXPECT_EQ(urls.urls()[0], QUrl::fromLocalFile(QString::fromStdString(folder)));

    // No export folder can be made: the statics button's words and reason, and nothing opened.
    fs::remove_all(exports);
    std::ofstream(exports) << "a file";
    {
        ModalDriver driver;
        driver.press(QString::fromStdString("The statics were not exported: cannot make the folder " + exports +
                                            ": a file of that name is in its place."),
                     "OK", [](QWidget* box) {
                         EXPECT_EQ(box->windowTitle(), "Cannot export statics");
                         showAndGrab(box, "cannot_export_box");
                     });
        capture([&] { menuEntry(w.m_menuDatabase, "Export statics - one statics field per file")->trigger(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
        driver.finish();
    }
    EXPECT_EQ(urls.urls().size(), 1u);
}

// "Export statics" beside another run that holds a model's folder for its whole run (a job): the
// click is back at once and the window greyed while the worker waits for the folder; once the
// run lets go the export is made, said in its box, and the window answers again. The interface
// thread's longest stall from the click to the box stays within 200 ms. The holder lets go only
// when told, after the click: an entry that waited for the folder in the click would be back only
// when the holder gave up on its own, which its status says.
TEST(ProjectWindowMenus, StaticsExportBesideAnotherRunsHoldOfAModel)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    giveStatics(p, "DT1");
    TabbedWindow w(p.f.options(), false);
    w.resize(900, 600);
    const QImage before = showAndGrab(&w, "project_window");
    UrlRecorder urls;
    const std::string model = p.merge()->delayTime_path("DT1");
    const std::string exports = p.merge()->path_sub("StaticsExport");
    SteppedChild holder(holdingUntilTold(model));
    ASSERT_EQ(holder.next(), 'L');

    std::string folder;
    ModalDriver driver;
    answerExported(driver, folder, "statics_exported_box");
    StallMeter meter;
    bool waited = false;
    const qint64 stall = meter.measure([&] {
        capture([&] { menuEntry(w.m_menuDatabase, "Export statics - all statics fields saved in three files")->trigger(); });
        // The worker waits for the folder, in the kernel's list of its lock's waiters.
        waited = QTest::qWaitFor([&] { return lockWaitedFor(model); }, 20000);
        EXPECT_FALSE(w.isEnabled()) << "the window is greyed while the export runs";
        EXPECT_EQ(driver.answered(), 0);
        EXPECT_TRUE(stampedEntries(exports).empty()) << "nothing is exported while the model is held";
        const QImage greyed = showAndGrab(&w, "project_window_greyed");
        EXPECT_GT(countChanged(before, greyed, w.m_btnDatabase->geometry()), 0) << "the Database button is greyed";
        holder.tell();
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
    });
    driver.finish();
    EXPECT_TRUE(waited) << "the export never waited for the held model";
    EXPECT_EQ(holder.wait(), 0) << "the holder gave up on its own: the click waited for the folder";
    EXPECT_LE(stall, 200);
    EXPECT_TRUE(w.isEnabled());
    ASSERT_FALSE(folder.empty());
    const std::string stem = folder + "/" + fs::path(folder).filename().string();
    const auto legend = fileLines(stem + "_legend.txt");
    EXPECT_NE(std::find(legend.begin(), legend.end(), "Model name: DT1"), legend.end());
    EXPECT_EQ(fileLines(stem + "_shot.csv").size(), p.merge()->geometry_Shot()->row_count() + 1);
    EXPECT_EQ(urls.urls().size(), 1u);
}

TEST(ProjectWindowMenus, UnkillAndTheTableEditor)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    auto merge = p.merge();
    capture([&] { merge->geometry_kill_shot(1001, true); });
    QSignalSpy modified(merge.get(), &Program_Merge::signal_database_modified);
    capture([&] { menuEntry(w.m_menuDatabase, "Unkill all shots")->trigger(); });
    // The columns are written on a worker; the merge tells its windows at the end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return modified.count() == 1; }, 60000));
    auto shots = merge->geometry_Shot();
    const int64_t killed = shots->column_index("Killed", DataType::Int32);
    for (uint64_t r = 0; r < shots->row_count(); ++r)
        EXPECT_EQ(shots->getInt32(r, size_t(killed)), 0);

    bool answer = false;
    int asked = 0;
    SqliteWidgetDialog::s_showDialogHook = [&](const std::string& folder, SqliteWidgetDialog::ChangeList&,
                                               std::shared_ptr<Table> s, std::shared_ptr<Table> t) {
        ++asked;
        EXPECT_EQ(folder, merge->path());
        EXPECT_EQ(s, merge->geometry_Shot());
        EXPECT_EQ(t, merge->geometry_Station());
        return answer;
    };
    modified.clear();
    capture([&] { menuEntry(w.m_menuDatabase, "Open SQLite database editor")->trigger(); });
    EXPECT_EQ(modified.count(), 0);
    answer = true;
    capture([&] { menuEntry(w.m_menuDatabase, "Open SQLite database editor")->trigger(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return modified.count() == 1; }, 60000));
    EXPECT_EQ(asked, 2);
    SqliteWidgetDialog::s_showDialogHook = nullptr;
}

// The "Database" entries that change the merge's geometry beside another run that holds a table
// folder of a model this program has open (a job holds its model for its whole run): the click
// is back at once, the model and the merge take the change here and now, and the window is greyed
// while a worker waits to write the columns; once the run lets go every column is on the disk,
// the merge's and the model's, and the merge tells its windows. The holder lets go only when told,
// after the click: an entry that waited in its click would be back only when the holder gave up
// on its own, which its status says.
TEST(ProjectWindowMenus, GeometryEditsBesideAnotherRunsHoldOfAModelTable)
{
    struct Case {
        const char* entry;
        bool shot;          // the shot table (else the station table)
        const char* column; // what the entry changes
        double value;       // in every row, or in the first row for the editor
    };
    for (const Case& c : {Case{"Open SQLite database editor", true, "Elevation", 777},
                          Case{"Unkill all shots", true, "Killed", 0},
                          Case{"Unkill all stations", false, "Killed", 0}}) {
        SCOPED_TRACE(c.entry);
        ProjectWindowFixture p;
        ASSERT_TRUE(p.ok()) << p.f.built.out;
        auto merge = p.merge();
        TabbedWindow w(p.f.options(), false);
        std::shared_ptr<Model_DT> model;
        capture([&] {
            // The model open in this program, as a display opens it; one shot and one station killed.
            model = merge->delayTime("DT1", false);
            merge->geometry_kill_shot(merge->geometry_Shot()->getInt64(0, size_t(merge->geometry_Shot()->column_indexIfValid("ShotID", -1))), true);
            merge->geometry_kill_station(merge->geometry_Station()->getInt64(0, size_t(merge->geometry_Station()->column_indexIfValid("StationID", -1))), true);
        });
        ASSERT_TRUE(model);
        auto mergeTable = c.shot ? merge->geometry_Shot() : merge->geometry_Station();
        const auto column = size_t(mergeTable->column_index(c.column, DataType::Float64));
        const std::string idName = c.shot ? "ShotID" : "StationID";
        // The IDs the entry changes: the first row's for the editor, every row's for an unkill.
        std::vector<int64_t> ids;
        const bool editor = c.entry == std::string("Open SQLite database editor");
        for (uint64_t r = 0; r < (editor ? 1 : mergeTable->row_count()); ++r)
            ids.push_back(mergeTable->getInt64(r, size_t(mergeTable->column_indexIfValid(idName, -1))));
        // The value of the row of each ID in a table.
        const auto valuesIn = [&](Table& t) {
            std::map<int64_t, double> values;
            const auto id = size_t(t.column_indexIfValid(idName, -1));
            const auto at = size_t(t.column_indexIfValid(c.column, -1));
            for (uint64_t r = 0; r < t.row_count(); ++r)
                if (std::find(ids.begin(), ids.end(), t.getInt64(r, id)) != ids.end())
                    values[t.getInt64(r, id)] = t.getDouble(r, at);
            return values;
        };
        std::map<int64_t, double> expected;
        for (const int64_t id : ids)
            expected[id] = c.value;
        SqliteWidgetDialog::s_showDialogHook = [&](const std::string&, SqliteWidgetDialog::ChangeList& changes,
                                                   std::shared_ptr<Table> shots, std::shared_ptr<Table>) {
            shots->putDouble(0, column, c.value);
            changes.emplace_back("Shot", c.column);
            return true;
        };
        const std::string folder = model->m_path + (c.shot ? "/ShotTable" : "/StationTable");
        SteppedChild holder(holdingUntilTold(folder));
        ASSERT_EQ(holder.next(), 'L');

        QSignalSpy modified(merge.get(), &Program_Merge::signal_database_modified);
        StallMeter meter;
        bool waited = false;
        const qint64 stall = meter.measure([&] {
            capture([&] { menuEntry(w.m_menuDatabase, c.entry)->trigger(); });
            EXPECT_EQ(valuesIn(c.shot ? *model->m_shotTable : *model->m_stationTable), expected)
                << "the open model takes the change at once";
            waited = QTest::qWaitFor([&] { return lockWaitedFor(folder); }, 20000);
            EXPECT_FALSE(w.isEnabled()) << "the window is greyed while the columns are written";
            EXPECT_EQ(modified.count(), 0);
            holder.tell();
            EXPECT_TRUE(QTest::qWaitFor([&] { return modified.count() == 1; }, 60000));
        });
        EXPECT_TRUE(waited) << "the write never waited for the held table";
        EXPECT_EQ(holder.wait(), 0) << "the holder gave up on its own: the click waited for the folder";
        EXPECT_LE(stall, 200);
        EXPECT_TRUE(w.isEnabled());
        // On the disk, read afresh: the merge's column and the model's.
        for (const std::string& tables : {merge->path(), model->m_path}) {
            std::shared_ptr<Table> stored;
            capture([&] { stored = TableFileManager::table_read(tables + (c.shot ? "/ShotTable" : "/StationTable"),
                                                                  c.shot ? "Shot" : "Station"); });
            ASSERT_TRUE(stored) << tables;
            EXPECT_EQ(valuesIn(*stored), expected) << tables;
        }
        SqliteWidgetDialog::s_showDialogHook = nullptr;
    }
}

namespace {

// The tool button of a window with that tip, clicked as its user clicks it; false without one.
bool clickToolTip(QWidget* window, const QString& tip)
{
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->toolTip() == tip && b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

} // namespace

// Two geometry edits of two windows of the program, one after the other, the first one's worker
// held back until the second is made: the project window's "Unkill all shots" and a kill in a
// picking window of its own, in either order. The columns land in the order the edits were made,
// so the merge's folder and the open model's end as the windows show the merge, with the second
// edit over the first; each window says its end. Landing in the other order, the older copy of
// "Killed" is what the folders keep, and the next opening reads the edit lost.
TEST(ProjectWindowMenus, GeometryEditsOfTwoWindowsLandInTheOrderTheyWereMade)
{
    for (const bool unkillFirst : {true, false}) {
        SCOPED_TRACE(unkillFirst ? "the unkill first" : "the kill first");
        ProjectWindowFixture p;
        ASSERT_TRUE(p.ok()) << p.f.built.out;
        auto merge = p.merge();
        TabbedWindow w(p.f.options(), false);
        w.show();
        RefractionSeismicWidget* picker = nullptr;
        std::shared_ptr<Model_DT> model;
        capture([&] {
            picker = openPicker(w, StandAlone);
            model = merge->delayTime("DT1", false);
            merge->geometry_kill_shot(1001, true);
        });
        ASSERT_TRUE(picker);
        ASSERT_TRUE(model);
        picker->window()->resize(1300, 900);
        picker->window()->show();
        ASSERT_TRUE(QTest::qWaitFor([] { return WorkerRun::running() == 0; }, 20000));
        QSignalSpy modified(merge.get(), &Program_Merge::signal_database_modified);
        const std::function<void()> unkill = [&] {
            capture([&] { menuEntry(w.m_menuDatabase, "Unkill all shots")->trigger(); });
        };
        const std::function<void()> kill = [&] {
            picker->m_idEdit->setText("1002");
            capture([&] { EXPECT_TRUE(clickToolTip(picker, "Kill selected")); });
        };
        {
            WorkerLatch latch(1, 1);
            (unkillFirst ? unkill : kill)();
            ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
            (unkillFirst ? kill : unkill)();
            // The second edit's worker waits for the first's columns, or is done without them.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return merge->geometry_writes()->waiting() == 1 || WorkerRun::running() == 1; }, 20000));
            if (unkillFirst)
                showAndGrab(picker->window(), "TwoEditsInARowTheFirstHeld");
            latch.open();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return modified.count() == 1 && picker->m_keyNoticeLabel->text().contains("Shot 1002 killed: saved");
                },
                60000))
                << modified.count() << " " << picker->m_keyNoticeLabel->text().toStdString();
        }
        EXPECT_TRUE(w.isEnabled());
        const std::map<int64_t, int> expected = {{1000, 0}, {1001, 0}, {1002, unkillFirst ? 1 : 0}};
        const auto killedIn = [](Table& t) {
            std::map<int64_t, int> killed;
            const auto id = size_t(t.column_indexIfValid("ShotID", -1));
            const auto at = size_t(t.column_indexIfValid("Killed", -1));
            for (uint64_t r = 0; r < t.row_count(); ++r)
                killed[t.getInt64(r, id)] = t.getInt32(r, at);
            return killed;
        };
        EXPECT_EQ(killedIn(*merge->geometry_Shot()), expected) << "what the windows show";
        for (const std::string& tables : {merge->path(), model->m_path}) {
            std::shared_ptr<Table> stored;
            capture([&] { stored = TableFileManager::table_read(tables + "/ShotTable", "Shot"); });
            ASSERT_TRUE(stored) << tables;
            EXPECT_EQ(killedIn(*stored), expected) << tables;
        }
        dropTopWindows();
    }
}

TEST(ProjectWindowMenus, PickExportsRecordTheirOptions)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    RecordingStarter starter;
    struct Case {
        const char* entry;
        const char* title;
        const char* pathKey;
        const char* className;
    };
    for (const Case& c : {Case{"Export binary pick file format", "Export binary subset", "path", "BinaryPickFormatExport_Job"},
                          Case{"Export GLI3D pick file", "Export GLI3D pick file", "file", "Gli3DExport_Job"}}) {
        ModalDriver driver;
        driver.press(c.title, "OK", [](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText("/out/picks");
            EXPECT_EQ(dialog->findChild<ComboStringList*>()->currentText(), "Pick_User");
            dialog->findChild<QCheckBox*>()->setChecked(true);
        });
        capture([&] { menuEntry(w.m_menuDatabase, c.entry)->trigger(); });
        driver.finish();
        auto job = lastJobRequest();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->value_get("ClassName", ""), c.className);
        EXPECT_EQ(job->value_get("pickName", ""), "Pick_User");
        EXPECT_EQ(job->value_get(c.pathKey, ""), "/out/picks");
        EXPECT_TRUE(job->value_getBool("poly", false));
    }
    // "(FFID CHAN PICK) file" under "Export picks" says it has no writer and starts nothing.
    {
        ModalDriver driver;
        driver.press("Pick export to (FFID CHAN PICK) files is not available", "OK");
        capture([&] { menuEntry(subMenu(w.m_menuPicks, "Export picks"), "(FFID CHAN PICK) file")->trigger(); });
        driver.finish();
    }
    EXPECT_EQ(starter.starts().size(), 2u);
}

#ifdef QUANDOR_RUNNER
TEST(ProjectWindowMenus, SegyExportRunsThroughTheRunner)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    auto map = SegyDictionary::instance();
    map->addPrestack();
    const std::string dictionary = p.f.root + "/prestack.csv";
    capture([&] { ASSERT_TRUE(map->saveCSV(dictionary)); });
    const std::string out = p.f.root + "/out.sgy";
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("Output SEGY file", "OK", [&](QWidget* dialog) {
            const auto edits = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 2);
            edits[0]->setText(QString::fromStdString(dictionary));
            edits[1]->setText(QString::fromStdString(out));
            // No temporary polygon: the three boxes are off and cannot be turned on.
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();
                EXPECT_FALSE(box->isChecked());
            }
        });
        capture([&] { menuEntry(w.m_menuDatabase, "Export segy file")->trigger(); });
        driver.finish();
    }
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "ExportSegy");
    for (const char* key : {"chk_poly_shot_inside", "chk_poly_station_inside", "chk_poly_cmp_inside"}) {
        EXPECT_TRUE(job->value_exists(key)) << key;
        EXPECT_FALSE(job->value_getBool(key, true)) << key;
    }
    EXPECT_EQ(job->value_get("fsdict", ""), dictionary);
    EXPECT_EQ(job->value_get("fsout", ""), out);

    HomeAt home(p.f.root);
    EventReader reader;
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    // The landed export names no "Result" of its own when it succeeds: finished, not failed.
    auto finished = finishedUpdate(run);
    ASSERT_TRUE(finished) << run.out;
    EXPECT_NE(finished->value_get("Result", ""), "Failed") << run.out;
    int status = -1;
    const std::string count = runProgram(
        {"/usr/bin/python3", "-c",
         "import segyio,sys\nwith segyio.open(sys.argv[1], ignore_geometry=True) as f: print(f.tracecount)", out},
        &status);
    EXPECT_EQ(status, 0) << count;
    EXPECT_EQ(count, std::to_string(RefractionFixture::ShotCount * RefractionFixture::StationCount) + "\n");
}

TEST(ProjectWindowMenus, FfidChannelImportEntryNamesTheMissingColumns)
{
    // A merge the SEG-Y import made keeps no field record or channel column: the entry is greyed
    // and says which columns it lacks, and choosing it asks for no file and starts no job.
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    QMenu* imports = subMenu(w.m_menuPicks, "Import picks");
    ASSERT_TRUE(imports);
    QAction* ffid = menuEntry(imports, "(FFID CHAN PICK) file");
    ASSERT_TRUE(ffid);
    EXPECT_FALSE(ffid->isEnabled());
    EXPECT_EQ(ffid->toolTip().toStdString(), "Not available: the merge's trace tables have no \"FFID\" and "
                                             "\"Channel\" columns to match the file's field records and channels on");
    EXPECT_TRUE(imports->toolTipsVisible());
    // The other imports stay offered.
    for (const char* other : {"(sx, sy, rx, ry, p ) file", "(sline, spoint, rline, rpoint, pick) file"})
        EXPECT_TRUE(menuEntry(imports, other)->isEnabled()) << other;
    RecordingStarter starter;
    {
        ModalDriver driver;
        // Clicked where the user clicks it, in the open menu.
        w.show();
        imports->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(imports));
        QTest::mouseClick(imports, Qt::LeftButton, Qt::NoModifier, imports->actionGeometry(ffid).center());
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        imports->hide();
        driver.finish();
    }
    // The same click on an offered entry opens its dialog (cancelled here).
    {
        ModalDriver driver;
        driver.press("ASCII import", "Cancel");
        QAction* xy = menuEntry(imports, "(sx, sy, rx, ry, p ) file");
        imports->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(imports));
        capture([&] { QTest::mouseClick(imports, Qt::LeftButton, Qt::NoModifier, imports->actionGeometry(xy).center()); });
        driver.finish();
    }
    EXPECT_TRUE(starter.starts().empty());
}

TEST(ProjectWindowMenus, FfidChannelImportEntryFollowsTheTraceTableColumns)
{
    // The trace table given the columns: the entry is offered with both, and names the one
    // still missing with one.
    struct Case {
        std::vector<std::string> added;
        bool enabled;
        std::string tip;
    };
    const std::vector<Case> cases = {
        {{"FFID", "Channel"}, true, ""},
        {{"FFID"}, false,
         "Not available: the merge's trace tables have no \"Channel\" column to match the file's field records and "
         "channels on"},
    };
    for (const Case& c : cases) {
        ProjectWindowFixture p;
        ASSERT_TRUE(p.ok()) << p.f.built.out;
        std::vector<std::pair<std::string, int32_t>> columns;
        for (const auto& name : c.added)
            columns.emplace_back(name, DataType::Int32);
        capture([&] {
            rewriteTraceTable(p.f.root + "/datasets/LineA/TraceTable", columns, [](Table&) {});
            Program_Merge_Collection::singleton().remove_unused();
        });
        TabbedWindow w(p.f.options(), false);
        QAction* ffid = menuEntry(subMenu(w.m_menuPicks, "Import picks"), "(FFID CHAN PICK) file");
        ASSERT_TRUE(ffid);
        EXPECT_EQ(ffid->isEnabled(), c.enabled) << c.added.size();
        // An offered entry keeps the tooltip Qt gives every action: its own text.
        EXPECT_EQ(ffid->toolTip().toStdString(), c.enabled ? ffid->text().toStdString() : c.tip);
    }
}

TEST(ProjectWindowMenus, FfidChannelImportStartsItsOwnJobThatRefusesWithoutTheColumns)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    const std::string picks = p.f.root + "/picks.txt";
    std::ofstream(picks) << "1 1 100\n1 2 110\n";
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.press("ASCII import", "OK", [&](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(picks));
            dialog->findChild<QCheckBox*>()->setChecked(true);
        });
        driver.press("Pick import running in batch", "OK");
        // The menu entry is greyed on this merge (see FfidChannelImportEntryNamesTheMissingColumns):
        // the job's own refusal is reached through the slot behind it.
        capture([&] { w.picks_ffidchan_import(); });
        // The notice does not hold the slot: it is answered once the event loop turns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
        driver.finish();
    }
    auto job = lastJobRequest();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "PickImport_FFIDChan_Job");

    const auto before = folderFiles(p.f.root + "/datasets/LineA");
    HomeAt home(p.f.root);
    EventReader reader;
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(finishedResult(run), "Failed") << run.out;
    auto finished = finishedUpdate(run);
    ASSERT_TRUE(finished) << run.out;
    const auto comments = finished->list_get("Comments");
    ASSERT_FALSE(comments.empty());
    // The fixture's trace table has no field record and channel columns.
    EXPECT_EQ(comments.back().rfind("The merge has no field record and channel columns", 0), 0u) << comments.back();
    EXPECT_EQ(folderFiles(p.f.root + "/datasets/LineA"), before);
    // The window says why.
    {
        ModalDriver driver;
        driver.press("Pick import failed", "OK", [&](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("no field record and channel columns"))
                << ModalDriver::titleOrText(box).toStdString();
        });
        capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(finished); });
        driver.finish();
    }
}

// The two text imports of a file of another line: each menu entry's job ends "Failed" saying
// that no line matched, with the datasets as they were; the FFID/channel export entry says at
// once that it has no writer.
TEST(ProjectWindowMenus, TextPickImportsOfAnotherLineFailSayingSoAndTheFfidExportRefuses)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    const std::string picks = p.f.root + "/picks.txt";
    std::ofstream(picks) << "90000,0,90025,0,100\n91000,1,91001,2,110\n";
    const std::string noMatch = "No line of " + picks + " matched a trace of the merge: no pick was changed";
    RecordingStarter starter;
    struct Case {
        const char* entry;
        const char* title;
        const char* className;
        const char* comment;
    };
    for (const Case& c :
         {Case{"(sx, sy, rx, ry, p ) file", "ASCII import", "PickImport_XYP_Job", noMatch.c_str()},
          Case{"(sline, spoint, rline, rpoint, pick) file", "ASCII import using LineNumber/PointNumber ",
               "PickImport_LinePointPick_Job", noMatch.c_str()}}) {
        {
            ModalDriver driver;
            driver.press(c.title, "OK", [&](QWidget* dialog) {
                dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(picks));
                dialog->findChild<QCheckBox*>()->setChecked(true);
            });
            driver.press("Pick import running in batch", "OK");
            capture([&] { menuEntry(subMenu(w.m_menuPicks, "Import picks"), c.entry)->trigger(); });
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
            driver.finish();
        }
        auto job = lastJobRequest();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->value_get("ClassName", ""), c.className);
        const auto before = folderFiles(p.f.root + "/datasets/LineA");
        HomeAt home(p.f.root);
        EventReader reader;
        const RunnerResult run = runRunner(nullptr, reader);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_EQ(finishedResult(run), "Failed") << run.out;
        auto finished = finishedUpdate(run);
        ASSERT_TRUE(finished) << run.out;
        const auto comments = finished->list_get("Comments");
        EXPECT_NE(std::find(comments.begin(), comments.end(), c.comment), comments.end()) << c.className;
        EXPECT_EQ(folderFiles(p.f.root + "/datasets/LineA"), before);
    }
    const size_t started = starter.starts().size();
    {
        ModalDriver driver;
        driver.press("Pick export to (FFID CHAN PICK) files is not available: no file was written.", "OK");
        capture([&] { menuEntry(subMenu(w.m_menuPicks, "Export picks"), "(FFID CHAN PICK) file")->trigger(); });
        driver.finish();
    }
    EXPECT_EQ(starter.starts().size(), started);
}

// Two project windows of one merge each import picks: window A a file that matches no trace of the
// line, window B a file of the line, each job run through the built runner. Both windows hear
// both ends. B's end shows in B alone, naming its file and column: A, whose own import it is not,
// is told nothing of it. A's failure then shows in A alone, naming A's file. No window is told of
// an import it did not start, and each box says whose import it was.
TEST(ProjectWindowMenus, EachWindowIsToldOnlyTheEndOfTheImportItStartedNamingItsFileAndColumn)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow a(p.f.options(), false);
    TabbedWindow b(p.f.options(), false);
    const std::string matchesNothing = p.f.root + "/picksA.txt";
    std::ofstream(matchesNothing) << "90000,0,90025,0,100\n91000,1,91001,2,110\n";
    const std::string ofTheLine = p.f.root + "/picksB.txt";
    std::ofstream(ofTheLine) << "-100,0,0,0,100\n-100,0,25,0,110\n";
    RecordingStarter starter;
    HomeAt home(p.f.root);
    EventReader reader;
    // The import as the window's user starts it, and its run.
    const auto importFrom = [&](TabbedWindow& w, const std::string& file) {
        ModalDriver driver;
        driver.press("ASCII import", "OK",
                     [&](QWidget* dialog) { dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(file)); });
        driver.press("Pick import running in batch", "OK");
        capture([&] { menuEntry(subMenu(w.m_menuPicks, "Import picks"), "(sx, sy, rx, ry, p ) file")->trigger(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
        driver.finish();
        const RunnerResult run = runRunner(nullptr, reader);
        auto end = finishedUpdate(run);
        EXPECT_TRUE(end) << run.out;
        return end;
    };
    const auto endA = importFrom(a, matchesNothing);
    const auto endB = importFrom(b, ofTheLine);
    ASSERT_TRUE(endA && endB);
    EXPECT_EQ(starter.starts().size(), 2u);
    // Each job names its file and column in its status.
    for (const auto& [end, file, result] : {std::tuple{endA, matchesNothing, "Failed"}, std::tuple{endB, ofTheLine, "Success"}}) {
        EXPECT_EQ(end->value_get("File", ""), file);
        EXPECT_EQ(end->value_get("pickName", ""), "Pick_User");
        EXPECT_EQ(end->value_get("Result", ""), result);
    }

    struct Told {
        QWidget* window;
        QString title;
        QString text;
    };
    std::vector<Told> told;
    // The end as every window hears it: one box is answered; a second would be left open, and
    // fail the test.
    const auto hear = [&](const std::shared_ptr<DataStore>& end, const QString& title, const std::string& picture) {
        ModalDriver driver;
        driver.expect(title, [&](QWidget* box) {
            told.push_back({box->parentWidget(), box->windowTitle(), qobject_cast<QMessageBox*>(box)->text()});
            const QImage image = showAndGrab(box, picture);
            expectDrawn(image, image.rect(), image.pixelColor(1, 1));
            ModalDriver::clickButton(box, "OK");
        });
        const Captured c = capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(end); });
        driver.finish();
        EXPECT_EQ(c.reports, 0) << c.out;
        return c;
    };
    const Captured heardB = hear(endB, "Pick import finished", "PickImportOfThisWindowFinished");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].window, &b);
    EXPECT_EQ(told[0].title, "Pick import finished");
    const std::string headB = "Pick import of " + ofTheLine + " into \"Pick_User\"\n";
    EXPECT_EQ(told[0].text.toStdString().rfind(headB, 0), 0u) << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains("Picks written: ")) << told[0].text.toStdString();
    EXPECT_TRUE(heardB.printed("TabbedWindow: a pick import of " + ofTheLine +
                               " into \"Pick_User\" that another window started has ended"))
        << heardB.out;

    hear(endA, "Pick import failed", "PickImportOfThisWindowFailed");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].window, &a);
    EXPECT_EQ(told[1].title, "Pick import failed");
    const std::string headA = "Pick import of " + matchesNothing + " into \"Pick_User\"\n";
    EXPECT_EQ(told[1].text.toStdString().rfind(headA, 0), 0u) << told[1].text.toStdString();
    EXPECT_TRUE(told[1].text.contains("matched a trace of the merge: no pick was changed")) << told[1].text.toStdString();

    // Each import ends once: the same end heard again tells no window anything.
    {
        ModalDriver driver;
        capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(endB); });
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        driver.finish();
    }
}
#endif

TEST(ProjectWindowMenus, FinishedJobsOfThisMerge)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    auto event = [](const std::string& merge, const std::string& status, const std::string& className) {
        auto e = DataStore::instance();
        e->value_put("Merge_Name", merge);
        e->value_put("Status", status);
        e->value_put("ClassName", className);
        return e;
    };
    {
        ModalDriver driver;
        driver.press("Pick modification finished", "OK", [](QWidget* box) { EXPECT_EQ(box->windowTitle(), " "); });
        emit IPC_Controller::singleton().ipc_jobupdate(event("LineA", "Finished", "TraceTableModJob"));
        driver.finish();
    }
    {
        // The job's record of what it changed follows.
        auto unkilled = event("LineA", "Finished", "TraceTableModJob");
        unkilled->value_put("Result", "Success");
        unkilled->list_put("Comments", {"Unkill traces: 3 traces unkilled"});
        ModalDriver driver;
        driver.press("Pick modification finished\nUnkill traces: 3 traces unkilled", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), " "); });
        emit IPC_Controller::singleton().ipc_jobupdate(unkilled);
        driver.finish();
    }
    {
        auto failed = event("LineA", "Finished", "TraceTableModJob");
        failed->value_put("Result", "Failed");
        failed->list_put("Comments", {"PickKillUsingTrend is not available: no pick was tested against the trend"});
        ModalDriver driver;
        driver.press("PickKillUsingTrend is not available", "OK",
                     [](QWidget* box) { EXPECT_EQ(box->windowTitle(), "Pick modification failed"); });
        emit IPC_Controller::singleton().ipc_jobupdate(failed);
        driver.finish();
    }
    // Another merge, a running job or no store: nothing (an unanswered box would fail the test).
    {
        ModalDriver driver;
        emit IPC_Controller::singleton().ipc_jobupdate(event("Other", "Finished", "TraceTableModJob"));
        emit IPC_Controller::singleton().ipc_jobupdate(event("LineA", "Running", "TraceTableModJob"));
        emit IPC_Controller::singleton().ipc_jobupdate(nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        driver.finish();
    }
    auto grid = event("LineA", "Finished", "GenerateProfileUsingGrid");
    grid->value_put("ProfileCollectionName", "P1");
    capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(grid); });
    EXPECT_EQ(currentTab(w), "Stacks - P1");
    EXPECT_TRUE(qobject_cast<ProfileManagerWidget*>(w.m_tabsMain->currentWidget()));
}

TEST(ProjectWindowMenus, AansEntriesUseTheAansWindowAndDialog)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    ModalDriver driver;
    driver.press("Create new AANS tomographic model", "Cancel");
    const Captured c =
        capture([&] { menuEntry(w.m_menuAANS, "Create new AANS tomography model")->trigger(); });
    driver.finish();
    EXPECT_TRUE(c.printed("TabbedWindow::aans_new_model() 1"));
    EXPECT_TRUE(c.printed("TabbedWindow::aans_new_model() 2"));
    EXPECT_EQ(w.m_tabsMain->count(), 1);
    // A listed AANS model opens through the menu entry: the display asks where to go.
    fs::create_directories(p.merge()->path() + "/AANS/A1");
    menuEntry(w.m_menuAANS, "Reload list of models")->trigger();
    flushDeletes();
    ASSERT_NE(menuEntry(w.m_menuAANS, "A1"), nullptr);
    driver.press("", "Cancel");
    capture([&] { menuEntry(w.m_menuAANS, "A1")->trigger(); });
    driver.finish();
    EXPECT_EQ(w.m_tabsMain->count(), 1);
}

TEST(ProjectWindowMenus, NoStallOverTwoHundredMillisecondsOnTheFixture)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { capture([&] { w.reload_menus(); }); }), 200);
    UrlRecorder urls;
    giveStatics(p, "DT1");
    {
        ModalDriver driver;
        driver.press("Statics stored in path ", "OK");
        // From the entry to the box at the export's end.
        EXPECT_LT(meter.measure([&] {
            capture([&] { w.database_ExportAllStatics(); });
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
        }),
                  200);
        driver.finish();
    }
    SqliteWidgetDialog::s_showDialogHook = [](const std::string&, SqliteWidgetDialog::ChangeList&,
                                              std::shared_ptr<Table>, std::shared_ptr<Table>) { return true; };
    EXPECT_LT(meter.measure([&] { capture([&] { w.database_OpenSQLiteEditor(); }); }), 200);
    SqliteWidgetDialog::s_showDialogHook = nullptr;
    {
        ModalDriver driver;
        answerPlacement(driver, InTab);
        EXPECT_LT(meter.measure([&] { capture([&] { w.add_vertprofile(nullptr); }); }), 200);
        driver.finish();
    }
    auto* vertical = qobject_cast<VerticalProfileWidget*>(w.m_tabsMain->currentWidget());
    ASSERT_TRUE(vertical);
    EXPECT_LT(meter.measure([&] { capture([&] { vertical->handleMapClick(0, 0); }); }), 200);
    auto collection = DataStore::instance();
    collection->value_put("ProfileCollectionName", "C1");
    EXPECT_LT(meter.measure([&] { capture([&] { w.add_profile(collection); }); }), 200);
    auto* manager = qobject_cast<ProfileManagerWidget*>(w.m_tabsMain->currentWidget());
    ASSERT_TRUE(manager);
    EXPECT_LT(meter.measure([&] { capture([&] { manager->reload_map(); }); }), 200);
}

// "(sx,sy,rx,ry,p) file" as a user runs it: the dialog, the batch notice, the job on the request
// the window made, and the box the finished job brings, which says how many picks the file got
// (counted again here from the file's lines), 0 for a version that holds no pick.
TEST(ProjectWindowMenus, PickExportSaysHowManyPicksItWrote)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    TabbedWindow w(p.f.options(), false);
    RecordingStarter starter;
    for (const char* version : {"Pick_User", "Pick_Back3"}) {
        const std::string file = p.f.root + "/" + version + ".txt";
        ModalDriver driver;
        driver.press("ASCII export", "OK", [&](QWidget* dialog) {
            auto* versions = dialog->findChild<ComboStringList*>();
            ASSERT_GE(versions->findText(version), 0) << version;
            versions->setCurrentIndex(versions->findText(version));
            for (auto* edit : dialog->findChildren<QLineEdit*>())
                if (!qobject_cast<QComboBox*>(edit->parentWidget()))
                    edit->setText(Utf8::toQt(file));
        });
        driver.press("Pick export running in batch", "OK");
        capture([&] { menuEntry(subMenu(w.m_menuPicks, "Export picks"), "(sx,sy,rx,ry,p) file")->trigger(); });
        // The notice does not hold the call: it is answered once the event loop turns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 5000));
        driver.finish();
        auto request = lastJobRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->value_get("pickName", ""), version);

        // The job as the runner runs it; its finished status as the window hears it.
        auto finished = DataStore::instance();
        capture([&] {
            PickExport_XYP_Job job(true);
            job.execute(request);
            finished->value_put("Result", job.status_Get("Result"));
            finished->list_put("Comments", job.status_CommentsNoWait());
        });
        finished->value_put("Merge_Name", p.merge()->name());
        finished->value_put("Status", "Finished");
        finished->value_put("ClassName", "PickExport_XYP_Job");
        const std::string text = readFile(file);
        const auto lines = std::count(text.begin(), text.end(), '\n');
        const bool empty = std::string(version) == "Pick_Back3"; // no pick on this merge
        if (empty) {
            EXPECT_EQ(lines, 0);
        }
        ModalDriver box;
        box.expect("Pick export finished", [&](QWidget* shown) {
            const QImage image = showAndGrab(shown, version);
            const QString said = static_cast<QMessageBox*>(shown)->text();
            EXPECT_TRUE(said.contains(Utf8::toQt("Picks written: " + std::to_string(lines) + " to " + file))) << said.toStdString();
            EXPECT_EQ(said.contains("holds no pick"), lines == 0) << said.toStdString();
            expectDrawn(image, image.rect(), image.pixelColor(0, 0));
            ModalDriver::clickButton(shown, "OK");
        });
        emit IPC_Controller::singleton().ipc_jobupdate(finished);
        box.finish();
    }
}
