// The command bar of the delay-time workbench: its row and menus, the branch status, the next-step
// suggestions and the small slots.

#include "DelayTimeWorkbench.h"
#include "WorkerLatch.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorLabel.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelEditSave.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tables/Table.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

using Bar = BarWorkbench;

// Adds a column of zeros to the model's shot table.
void addShotColumn(Model_DT& model, const std::string& name)
{
    model.m_shotTable->column_index(name, DataType::Float64);
}

std::shared_ptr<Branch> branchOf(int refractors)
{
    auto branch = std::make_shared<Branch>();
    if (refractors == 0)
        return branch;
    branch = SyntheticMergeFixture::refractorBranch(1500, 0, 150, 400);
    auto& location = branch->m_list.front();
    for (int b = 2; b <= refractors; ++b) {
        location->m_enabled->put(b, true);
        location->m_minOffsets->put(static_cast<uint64_t>(b), 400.0f * static_cast<float>(b - 1));
        location->m_maxOffsets->put(static_cast<uint64_t>(b), 400.0f * static_cast<float>(b));
        location->m_velocities->put(static_cast<uint64_t>(b), 2000.0f + 500.0f * static_cast<float>(b));
        location->m_delayTimes->put(static_cast<uint64_t>(b), 10.0f * static_cast<float>(b));
    }
    return branch;
}

// The bar's work started with its worker held on a latch: the call returns with the bar greyed and
// the interface thread answering (a timer of its own fires), while `meanwhile` looks at what is
// not done yet; then the worker goes on until the driver has answered the box of its end.
void runHeld(Bar& b, void (DelayTimeAnalysisWidgets::*work)(), ModalDriver& driver,
             const std::function<void()>& meanwhile)
{
    WorkerLatch latch;
    capture([&] {
        (b.bar.get()->*work)();
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        EXPECT_FALSE(b.bar->isEnabled());
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
        meanwhile();
        latch.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
    });
}

QStringList menuTexts(QPushButton* button)
{
    QStringList texts;
    for (QAction* a : button->menu()->actions())
        texts << (a->isSeparator() ? QString("--") : a->text());
    return texts;
}

} // namespace

// The row and every menu entry with the slot it reaches.
TEST(DelayTimeAnalysisWidgets, RowAndMenus)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    QLayout* layout = b.bar->layout();
    std::vector<QWidget*> row;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget())
            row.push_back(widget);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0], b.bar->m_branchButton);
    EXPECT_EQ(row[1], b.bar->m_analysisButton);
    EXPECT_EQ(row[2], b.bar->m_modelButton);
    EXPECT_EQ(row[3], b.bar->m_databaseButton);
    EXPECT_EQ(row[4], b.bar->m_staticsButton);
    EXPECT_EQ(row[5], b.bar->m_statusLabel);
    EXPECT_EQ(qobject_cast<QPushButton*>(row[6])->text(), "Refresh all data");
    EXPECT_EQ(b.bar->m_branchButton->text(), "Branch");
    EXPECT_EQ(b.bar->m_analysisButton->text(), "Analysis");
    EXPECT_EQ(b.bar->m_modelButton->text(), "Model");
    EXPECT_EQ(layout->itemAt(layout->indexOf(b.bar->m_statusLabel))->widget(), b.bar->m_statusLabel);
    EXPECT_EQ(static_cast<QBoxLayout*>(layout)->stretch(5), 2);

    struct Entry {
        const char* text;
        const char* trace; // the trace line the entry's slot prints; nullptr for a separator
    };
    const std::vector<std::pair<QPushButton*, std::vector<Entry>>> menus = {
        {b.bar->m_branchButton,
         {{"Open branch assignment dialog", "branch_openDialog()"},
          {"Copy branch velocities and delay times to shot/stations", "branch_CopyShotStation()"},
          {"Export branch to CSV file", "branch_exportCSV()"},
          {"Import branch from CSV file", "branch_importCSV()"}}},
        {b.bar->m_analysisButton,
         {{"Standard analysis sequence - gridded velocities not used", nullptr},
          {"Standard analysis sequence - use gridded velocities", nullptr},
          {"Delay time update - uses current velocity", nullptr},
          {"Velocity update - uses current delay times", nullptr},
          {"--", nullptr},
          {"Modify analysis attribute", "menu_Analysis_Modify()"},
          {"--", nullptr},
          {"Synthetic GLI model, flat refractors", "menu_Analysis_SynGLI()"}}},
        {b.bar->m_modelButton,
         {{"Shortcut - assign weathering velocity", "menu_Model_AssignV0()"},
          {"Shortcut - assign weathering velocity to percent of refractor velocity", "menu_Model_AssignPercentV1()"},
          {"Set refractor elevation to a constant", "menu_Model_AssignConstantZ1()"},
          {"Use surface elevation to define refractor surface", "menu_Model_AssignZ1()"},
          {"Hybrid V0 - Depth approach", "menu_Model_Hybrid()"},
          {"--", nullptr},
          {"Linear refractor depth mapping", "menu_Model_LinearDepthScale()"},
          {"Refractor #1 elevation - compress dynamic range", "menu_Model_CompressZ1()"},
          {"Refractor #1 elevation - bulk shift", "menu_Model_ShiftZ1()"},
          {"--", nullptr},
          {"Recompute weathering velocity", "menu_Model_RecomputeV0()"},
          {"--", nullptr},
          {"Compute vertical profiles", nullptr}}},
    };
    for (const auto& [button, entries] : menus) {
        QStringList texts;
        for (const Entry& e : entries)
            texts << e.text;
        EXPECT_EQ(menuTexts(button), texts);
        const auto actions = button->menu()->actions();
        for (int i = 0; i < actions.size() && i < static_cast<int>(entries.size()); ++i) {
            if (!entries[static_cast<size_t>(i)].trace)
                continue;
            // An entry that opens a dialog or a message is answered by closing it.
            ModalDriver driver;
            const std::string trace = entries[static_cast<size_t>(i)].trace;
            const bool asks = button == b.bar->m_modelButton || trace == "branch_exportCSV()" ||
                              trace == "branch_openDialog()" ||
                              trace == "branch_importCSV()" || trace == "menu_Analysis_SynGLI()" ||
                              trace == "menu_Analysis_Modify()";
            if (asks)
                driver.expect("", [](QWidget* window) { window->close(); });
            const Captured c = capture([&] { actions[i]->trigger(); });
            if (asks)
                driver.finish();
            EXPECT_TRUE(c.printed(std::string("DelayTimeAnalysisWidgets::") + entries[static_cast<size_t>(i)].trace))
                << entries[static_cast<size_t>(i)].text;
        }
    }
    // The three menus as the table of the bar gives them.
    EXPECT_EQ(DelayTimeAnalysisWidgets::branchMenu().size(), 4u);
    EXPECT_EQ(DelayTimeAnalysisWidgets::analysisMenu().size(), 8u);
    EXPECT_EQ(DelayTimeAnalysisWidgets::modelMenu().size(), 13u);
}

TEST(DelayTimeAnalysisWidgets, BranchStatus)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    struct Case {
        int refractors;
        QString text;
        bool enabled;
    };
    const std::vector<Case> cases = {{0, "<font color=red>Branch assignment not valid</font>", false},
                                     {1, "<font color=blue>Single refractor assigned</font>", true},
                                     {3, "<font color=blue>3 refractors defined</font>", true},
                                     {2, "<font color=blue>2 refractors defined</font>", true}};
    for (const Case& k : cases) {
        capture([&] {
            b.model->branch_set(branchOf(k.refractors));
            b.bar->branch_updateStatus();
        });
        EXPECT_EQ(b.model->m_branch->maxValidBranch(), k.refractors);
        EXPECT_EQ(b.bar->m_statusLabel->text(), k.text);
        EXPECT_EQ(b.bar->m_analysisButton->isEnabled(), k.enabled) << k.refractors;
        EXPECT_EQ(b.bar->m_modelButton->isEnabled(), k.enabled) << k.refractors;
        EXPECT_TRUE(b.bar->m_branchButton->isEnabled());
        EXPECT_TRUE(b.bar->m_databaseButton->isEnabled());
        EXPECT_TRUE(b.bar->m_staticsButton->isEnabled());
    }
    b.bar->resize(900, 40);
    capture([&] {
        b.model->branch_set(branchOf(0));
        b.bar->branch_updateStatus();
    });
    const QImage image = showAndGrab(b.bar.get(), "NoBranch");
    const QRect status(b.bar->m_statusLabel->mapTo(b.bar.get(), QPoint(0, 0)), b.bar->m_statusLabel->size());
    int red = 0;
    for (int y = status.top(); y <= status.bottom(); ++y)
        for (int x = status.left(); x <= status.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 30);
}

// Each model state against the per-user switch: the choices offered, and "Close window" runs
// nothing.
TEST(DelayTimeAnalysisWidgets, SuggestionsFollowTheWorkflow)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::vector<std::string> branchChoice = {"No branches assigned - open branch assignment dialog"};
    const std::vector<std::string> analysisChoices = {"Perform standard delay time analysis",
                                                      "Perform grid-based delay time analysis - allows anistotropy"};
    const std::vector<std::string> modelChoices = {"Compute model by selecting weathering velocity",
                                                   "Compute model by defining first refractor surface"};
    struct Case {
        const char* state;
        std::function<void(Model_DT&)> set;
        std::vector<std::string> choices;
    };
    const std::vector<Case> cases = {
        {"no branch", [](Model_DT& m) { m.branch_set(branchOf(0)); }, branchChoice},
        {"no delay times", [](Model_DT& m) { m.branch_set(branchOf(2)); }, analysisChoices},
        {"delay times, solution dirty",
         [](Model_DT& m) {
             addShotColumn(m, "DelayTime_1");
             m.m_options->value_putBool("SolutionDirty", true);
         },
         analysisChoices},
        {"no refractor elevation", [](Model_DT& m) { m.m_options->value_putBool("SolutionDirty", false); },
         modelChoices},
        {"elevation, model dirty",
         [](Model_DT& m) {
             addShotColumn(m, "Elevation_1");
             m.m_options->value_putBool("ModelDirty", true);
         },
         modelChoices},
        {"nothing to do", [](Model_DT& m) { m.m_options->value_putBool("ModelDirty", false); }, {}},
    };
    const std::vector<std::string> choiceTraces = {"branch_openDialog()", "menu_Model_AssignV0()",
                                                   "menu_Model_AssignZ1()"};
    for (const Case& k : cases) {
        k.set(*b.model);
        for (bool on : {false, true}) {
            QuandorAppData::singleton().suggestions_set(on);
            ModalDriver driver;
            if (on && !k.choices.empty())
                driver.expect("Suggested next step", [&k](QWidget* dialog) {
                    QStringList buttons;
                    for (auto* button : dialog->findChildren<QPushButton*>())
                        buttons << button->text();
                    for (const auto& choice : k.choices)
                        EXPECT_TRUE(buttons.contains(QString::fromStdString(choice))) << choice;
                    EXPECT_EQ(buttons.size(), static_cast<int>(k.choices.size()) + 1);
                    ModalDriver::clickButton(dialog, "Close window");
                });
            const Captured c = capture([&] { b.bar->show_suggestions(); });
            driver.finish();
            EXPECT_EQ(driver.answered(), on && !k.choices.empty() ? 1 : 0) << k.state << " " << on;
            for (const auto& trace : choiceTraces)
                EXPECT_FALSE(c.printed("DelayTimeAnalysisWidgets::" + trace)) << k.state;
        }
    }
    // The single branch choice reaches the branch editor.
    b.model->branch_set(branchOf(0));
    ModalDriver driver;
    driver.press("Suggested next step", "No branches assigned - open branch assignment dialog");
    driver.press("Branch Assignment", "Cancel");
    const Captured c = capture([&] { b.bar->show_suggestions(); });
    driver.finish();
    EXPECT_TRUE(c.printed("DelayTimeAnalysisWidgets::branch_openDialog()"));
    QuandorAppData::singleton().suggestions_set(true);
}

TEST(DelayTimeAnalysisWidgets, SmallSlots)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
    QSignalSpy branches(b.bar.get(), &DelayTimeAnalysisWidgets::branchChanged);
    QPushButton* refresh = nullptr;
    for (auto* button : b.bar->findChildren<QPushButton*>())
        if (button->text() == "Refresh all data")
            refresh = button;
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(reloads.count(), 1);
    emit b.bar->m_databaseButton->modelModified();
    EXPECT_EQ(reloads.count(), 2);
    emit b.bar->m_staticsButton->modelModified();
    EXPECT_EQ(reloads.count(), 3);

    // The profiles of a model with its layer columns, computed on a worker and said at the end.
    ModalDriver computed;
    computed.press("are computed", "OK");
    Captured c = capture([&] {
        for (const char* column : {"Elevation_1", "Elevation_2", "Velocity_1", "Velocity_2"})
            addShotColumn(*b.model, column);
        b.bar->menu_Model_ComputeVerticalProfiles();
        EXPECT_TRUE(QTest::qWaitFor([&] { return computed.answered() == 1; }, 60000));
    });
    computed.finish();
    EXPECT_TRUE(fs::exists(b.w.modelPath() + "/VerticalProfiles/Current")) << c.out;

    // Without a valid branch the attribute editor opens nothing.
    capture([&] {
        b.model->branch_set(branchOf(0));
        b.bar->branch_updateStatus();
    });
    ModalDriver driver;
    c = capture([&] { b.bar->menu_Analysis_Modify(); });
    driver.finish();
    EXPECT_FALSE(c.printed("DelayTimeAnalysisWidgets::menu_Analysis_Modify()"));


    // The export runs on a worker; its end names the folder it wrote.
    ModalDriver exported;
    exported.press("Statics exported", "OK");
    c = capture([&] {
        b.bar->menu_Statics_ExportAll();
        EXPECT_TRUE(QTest::qWaitFor([&] { return exported.answered() == 1; }, 60000));
    });
    exported.finish();
    const auto history = fileLines(b.w.modelPath() + "/History.txt");
    EXPECT_NE(std::find(history.begin(), history.end(), "Exported ALL project statics"), history.end());

    capture([&] {
        b.bar->refreshModelDT();
        b.bar->branch_Synthetics();
        b.bar->menu_Statics();
        b.bar->menu_Statics_Elevation();
        b.bar->placeHolder();
    });
    EXPECT_EQ(b.bar->m_staticsButton->m_modelDT, b.model);
    EXPECT_EQ(reloads.count(), 3);
    EXPECT_EQ(branches.count(), 0);
}

// "Export ALL project statics" reads the models and writes its folder on a worker: the call
// returns with its worker held, the bar greyed and the interface thread answering, nothing
// written and no history line yet; once the worker goes on, the message names the folder that
// holds the export, and the history records it. An export with no folder to go to says why
// and records nothing.
TEST(DelayTimeAnalysisWidgets, ExportAllStaticsRunsOnAWorkerAndSaysWhereItWrote)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string exports = b.w.f.merge->path_sub("StaticsExport");
    const auto historyLines = [&] {
        const auto lines = fileLines(b.w.modelPath() + "/History.txt");
        return std::count(lines.begin(), lines.end(), "Exported ALL project statics");
    };
    {
        ModalDriver driver;
        QString said;
        driver.press("Statics exported", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
        runHeld(b, &DelayTimeAnalysisWidgets::menu_Statics_ExportAll, driver, [&] {
            EXPECT_EQ(folderEntries(exports), std::set<std::string>{});
            EXPECT_EQ(historyLines(), 0);
        });
        driver.finish();
        const auto made = folderEntries(exports);
        ASSERT_EQ(made.size(), 1u);
        const std::string folder = exports + "/" + made.begin()->substr(0, made.begin()->size() - 1);
        EXPECT_EQ(said.toStdString(), "Statics exported\n" + folder);
        EXPECT_EQ(folderFiles(folder).size(), 3u);
        EXPECT_EQ(historyLines(), 1);
        EXPECT_TRUE(b.bar->isEnabled());
    }

    // "StaticsExport" is a file: no export folder can be made.
    fs::remove_all(exports);
    writeText(exports, "not a folder");
    ModalDriver driver;
    QString said;
    driver.press("Cannot export statics", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] {
        b.bar->menu_Statics_ExportAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 1; }, 60000));
    });
    driver.finish();
    EXPECT_EQ(said.toStdString(),
              "Cannot export statics\nThe statics were not exported: cannot make the folder " + exports +
                  ": a file of that name is in its place.");
    EXPECT_EQ(historyLines(), 1);
    EXPECT_EQ(readFile(exports), "not a folder");
}

// "Compute vertical profiles" grids the branch columns on a worker from a copy of the model: the
// call returns with the worker held, the bar greyed and the interface thread answering, nothing
// of the model changed or written yet; once the worker goes on, the model takes the grids of its
// layer columns, saved, the profiles are written and the end is said. The save taken is the
// model's: a later edit is made over it.
TEST(DelayTimeAnalysisWidgets, VerticalProfilesAreGriddedOnAWorkerFromACopy)
{
    Bar b([](Model_DT& model) {
        for (const auto& [column, value] : std::vector<std::pair<std::string, double>>{
                 {"Elevation_1", 80}, {"Elevation_2", 40}, {"Velocity_1", 2000}, {"Velocity_2", 2400}})
            model.geom_columnInit(column, value);
        model.save_all();
    });
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::string profiles = b.w.modelPath() + "/VerticalProfiles";
    const auto before = b.w.snapshot();
    const auto velocityGrid = [&] {
        const auto found = b.model->m_grids.find("Velocity_1");
        return found == b.model->m_grids.end() ? nullptr : found->second;
    };
    const auto earlier = velocityGrid();
    ModalDriver driver;
    QString said;
    driver.press("are computed", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    runHeld(b, &DelayTimeAnalysisWidgets::menu_Model_ComputeVerticalProfiles, driver, [&] {
        EXPECT_FALSE(fs::exists(profiles + "/Current"));
        EXPECT_EQ(velocityGrid(), earlier);
        EXPECT_EQ(changedPaths(before, b.w.snapshot()), std::vector<std::string>{});
    });
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Compute vertical profiles\nThe vertical profiles of model M are computed.");
    EXPECT_TRUE(b.bar->isEnabled());
    EXPECT_TRUE(fs::exists(profiles + "/Current"));
    const auto gridded = velocityGrid();
    ASSERT_TRUE(gridded);
    EXPECT_NE(gridded, earlier);
    // The column's value on every covered node.
    EXPECT_FLOAT_EQ(gridded->get(10, 2), 2000.0f);
    EXPECT_FALSE(b.model->save_changedSince());
    // The next edit goes over that save.
    capture([&] { EXPECT_TRUE(ModelEditSave::save(b.bar.get(), *b.model, [&] { b.model->history_add("after", true, true, true); })); });
}
