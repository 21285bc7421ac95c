// The gravity workflow as a geophysicist meets it: the project window, a new project, the XYZ
// import, a binning, a new model, the model window and the forward computation.

#include "GravityViewFixture.h"

#include "FileDialogAnswers.h"

#include "Gravity/GravityBinGridWidget.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityProjectWidget.h"
#include "Gravity/GravityProjectWindow.h"
#include "Gravity/GravityWidget_SelectProject.h"
#include "Gravity/NewGravityModelWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/DPM.h"

#include <QTabWidget>

#include <algorithm>

using namespace Velmora;
using namespace GravityViewTest;

namespace {

// Drives the project window through its own modal dialogs and checks both what its widgets hold
// and what reaches the screen. In the first test each step builds on what the one before left in
// the project tab, and the steps that must succeed use ASSERT so that a failure stops the chain.
// The answer to a dialog is registered on the ModalDriver before the call that opens it, and
// finish() follows that call. Both tests set the process-wide root list before they create their
// window.
QRect inside(QWidget* top, QWidget* child)
{
    // Pictures are grabbed from the top window, so the child's own rectangle, which starts at (0,
    // 0), would select the wrong pixels; mapTo shifts it into the top window's coordinates.
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

} // namespace

TEST(GravityPath, ProjectImportBinningModelAndForwardComputation)
{
    colourScales();
    TempDir dir;
    const std::string root = (dir / "Root").string();
    std::filesystem::create_directories(root);
    writeSurvey(dir / "survey");
    QuandorAppData::singleton().quandorPathList_set({root});

    GravityProjectWindow window;
    window.resize(1100, 700);
    StallMeter meter;
    ModalDriver driver;
    driver.press("Create new gravity project", "OK", [](QWidget* d) { setText(d, 0, "g1"); });
    // The worst event-loop stall of every step on the way.
    qint64 stall = meter.measure([&] { capture([&] { window.new_project(); }); });
    driver.finish();
    ASSERT_EQ(window.m_tabs->count(), 1);
    EXPECT_EQ(window.m_tabs->tabText(0), "g1");
    // The cast gives null when the tab holds another kind of widget, which the next check turns
    // into a clean stop.
    auto* manager = qobject_cast<GravityProjectWidget*>(window.m_tabs->widget(0));
    ASSERT_NE(manager, nullptr);
    // These four tabs are fixed; the model opened later is appended after them, at index 4.
    EXPECT_EQ(manager->m_tabs->count(), 4);

    driver.expect("Top level path", answerWith(QString::fromStdString((dir / "survey").string()), "Choose"));
    stall = std::max(stall, meter.measure([&] { capture([&] { manager->raw_import(); }); }));
    driver.finish();
    ASSERT_EQ(manager->m_listRaw->count(), 8);
    EXPECT_EQ(manager->m_listRaw->item(0)->text(), "3depterrain");

    driver.press("Create new binning", "OK", [](QWidget* d) {
        setText(d, 0, "bins");
        setText(d, 1, "200");
    });
    stall = std::max(stall, meter.measure([&] { capture([&] { manager->bin_add(); }); }));
    driver.finish();
    ASSERT_EQ(manager->m_listBinned->count(), 1);
    EXPECT_EQ(manager->m_listBinned->item(0)->text(), "bins");

    driver.press("New gravity model", "OK", [](QWidget* d) {
        auto* form = d->findChild<NewGravityModelWidget*>();
        // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
        ASSERT_NE(form, nullptr);
        form->m_editBuffer->setText("1000");
        form->m_comboLayers->setCurrentIndex(0);
    });
    stall = std::max(stall, meter.measure([&] { capture([&] { manager->model_new(); }); }));
    driver.finish();
    ASSERT_EQ(manager->m_listModels->count(), 1);
    EXPECT_EQ(manager->m_listModels->item(0)->text(), "h200");

    manager->m_listModels->setCurrentRow(0);
    // The model is read on a worker: the step lasts until the window holds it.
    GravityModelWidget* modelWindow = nullptr;
    // model_open() returns before the model is read, so whenOpened() waits inside the measured
    // step. The new tab is the last one; if it is not a model window the wait is skipped and the
    // null check below reports it.
    stall = std::max(stall, meter.measure([&] {
        capture([&] { manager->model_open(); });
        modelWindow = qobject_cast<GravityModelWidget*>(manager->m_tabs->widget(manager->m_tabs->count() - 1));
        if (modelWindow)
            whenOpened(modelWindow);
    }));
    ASSERT_EQ(manager->m_tabs->count(), 5);
    ASSERT_NE(modelWindow, nullptr);
    ASSERT_NE(modelWindow->m_model, nullptr);
    EXPECT_EQ(modelWindow->m_model->m_numZ, 10);
    for (ComboStringList* combo : modelWindow->m_gridCombos)
        EXPECT_EQ(combo->currentText(), "Txx");

    // The suffix is typed without an underscore, while the computed grids are counted below by the
    // ending "_fwd".
    modelWindow->m_editSuffix->setText("fwd");
    modelWindow->m_editRadius->setText("4");
    modelWindow->m_comboDensity->tryToSelect("Density");
    // The computation runs on a worker: the step lasts until its end is in the window.
    stall = std::max(stall, meter.measure([&] {
        capture([&] {
            modelWindow->forwardCompute();
            EXPECT_TRUE(worksEnded());
        });
    }));
    // The variable holds the largest of the six measured steps, so a single slow step fails the
    // test however quick the others were.
    EXPECT_LT(stall, 200);
    int computed = 0;
    // The size test comes first because size() - 4 would wrap around for shorter names and make
    // substr throw. "Tz_fwd" has 6 characters, so substr(2) gives "_fwd" and adds 1; a bare "_fwd"
    // is not counted.
    for (const std::string& name : modelWindow->m_model->grid_list())
        computed += name.size() > 4 && name.substr(name.size() - 4) == "_fwd";
    EXPECT_EQ(computed, 9);
    bool forwardLine = false;
    // The whole history is searched, so the line may stand at any row.
    for (int i = 0; i < modelWindow->m_history->count(); ++i)
        forwardLine = forwardLine ||
                      modelWindow->m_history->item(i)->text() == "Forward computation - integrate to compute Tij";
    EXPECT_TRUE(forwardLine);

    // The maps: coloured nodes, the black outline of the valid area, and black cross-plot squares.
    manager->m_tabs->setCurrentIndex(4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    modelWindow->reloadPlot();
    modelWindow->reloadCrossPlots();
    QImage picture = showAndGrab(&window, "model-window");
    const QRect right = inside(&window, modelWindow->m_plotRight->m_painter);
    EXPECT_GT(colouredPixels(picture, right), 500);
    EXPECT_GT(blackPixels(picture, right), 40);
    const QRect cross = inside(&window, modelWindow->m_crossPlots[0]->m_painter);
    // A node is drawn as a 7 × 7 square, 49 pixels, so the bound asks for more black than one lone
    // square gives.
    EXPECT_GT(blackPixels(picture, cross), 49);

    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is two parents
    // above a page. An extra container around the left plot would make this cast null.
    auto* leftTabs = qobject_cast<QTabWidget*>(modelWindow->m_plotLeft->parentWidget()->parentWidget());
    ASSERT_NE(leftTabs, nullptr);
    // Only the current page of a tab widget is visible, so the left map is brought forward before
    // it is redrawn and grabbed.
    leftTabs->setCurrentWidget(modelWindow->m_plotLeft);
    modelWindow->reloadPlot();
    picture = showAndGrab(&window, "model-window-left-map");
    const QRect left = inside(&window, modelWindow->m_plotLeft->m_painter);
    EXPECT_GT(colouredPixels(picture, left), 300);
    EXPECT_GT(blackPixels(picture, left), 40);

    // The binned grid of the project.
    manager->m_tabs->setCurrentIndex(2);
    auto* binned = qobject_cast<GravityBinGridWidget*>(manager->m_tabs->widget(2));
    ASSERT_NE(binned, nullptr);
    capture([&] { binned->reloadComboBin(); });
    // As many grids as the raw list held after the import.
    EXPECT_EQ(binned->m_comboGrid->count(), 8);
    picture = showAndGrab(&window, "binned-grid");
    EXPECT_GT(colouredPixels(picture, inside(&window, binned->m_plot->m_painter)), 300);
}

TEST(GravityProjectWindow, RootsNamesAndTheOpenChooser)
{
    TempDir dir;
    const std::string root = (dir / "Root").string();
    const std::string other = (dir / "Other").string();
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(other);
    const std::string missing = (dir / "Missing").string();
    // The missing root stands first, so dropping it also has to leave a valid preselected row.
    QuandorAppData::singleton().quandorPathList_set({missing, root, other});
    std::string description;
    // The project exists on disk before the window does, and its description is kept as the
    // baseline for the comparison below.
    capture([&] {
        GravityProject existing(root, "old");
        description = readFile(existing.m_descriptionPath);
    });

    GravityProjectWindow window;
    ModalDriver driver;
    QStringList listed;
    QString current;
    driver.press("Create new gravity project", "OK", [&](QWidget* d) {
        auto* roots = d->findChild<QListWidget*>();
        for (int i = 0; i < roots->count(); ++i)
            listed << roots->item(i)->text();
        current = roots->currentItem() ? roots->currentItem()->text() : QString();
        // The row is looked up by text because other roots may be listed too, which makes a fixed
        // index unreliable.
        roots->setCurrentRow(int(listed.indexOf(QString::fromStdString(root))));
        setText(d, 0, "old");
    });
    capture([&] { window.new_project(); });
    driver.finish();
    // The user's list may hold the process's own data root too; the missing root is never offered.
    EXPECT_TRUE(listed.contains(QString::fromStdString(root)));
    EXPECT_TRUE(listed.contains(QString::fromStdString(other)));
    EXPECT_FALSE(listed.contains(QString::fromStdString(missing)));
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(current, listed[0]);
    ASSERT_EQ(window.m_tabs->count(), 1);
    // Giving the name of an existing project opens it and leaves its description unchanged.
    EXPECT_EQ(readFile(DPM::gravity_path(root, "old") + "/Description.file"), description);

    struct Refusal {
        QString name;
        QString message;
    };
    // Each refused name takes two answers in order: the creation dialog, then the message box it
    // leads to.
    for (const Refusal& r : {Refusal{"", "Must enter name"}, Refusal{"../x", "Name must be a single folder name"},
                             Refusal{"a/b", "Name must be a single folder name"}}) {
        SCOPED_TRACE(r.name.toStdString());
        driver.press("Create new gravity project", "OK", [&](QWidget* d) { setText(d, 0, r.name); });
        driver.press(r.message, "OK");
        window.new_project();
        driver.finish();
        EXPECT_EQ(window.m_tabs->count(), 1);
    }
    // Joined straight onto Root, "../x" would resolve to this folder beside the roots.
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));

    // Cancel changes nothing.
    driver.press("Create new gravity project", "Cancel");
    window.new_project();
    driver.finish();
    EXPECT_EQ(window.m_tabs->count(), 1);

    // The chooser refills with the root; a root without projects lists nothing.
    GravityWidget_SelectProject chooser;
    chooser.m_roots->setCurrentIndex(chooser.m_roots->findText(QString::fromStdString(root)));
    // The single entry also shows that the refused names and the cancelled dialog left no project
    // under this root.
    EXPECT_EQ(chooser.m_projects->count(), 1);
    chooser.m_roots->setCurrentIndex(chooser.m_roots->findText(QString::fromStdString(other)));
    EXPECT_EQ(chooser.m_projects->count(), 0);

    // Only the root is chosen here; the project comes from what the refilled list has selected by
    // itself.
    driver.press("Open gravity project", "OK", [&](QWidget* d) {
        auto* c = d->findChild<GravityWidget_SelectProject*>();
        c->m_roots->setCurrentIndex(c->m_roots->findText(QString::fromStdString(root)));
    });
    capture([&] { window.open_project(); });
    driver.finish();
    // The project is already open in the first tab, and opening it again adds a second tab.
    EXPECT_EQ(window.m_tabs->count(), 2);
    EXPECT_EQ(window.m_tabs->tabText(1), "old");
    // An empty project choice opens nothing.
    driver.press("Open gravity project", "OK", [&](QWidget* d) {
        auto* c = d->findChild<GravityWidget_SelectProject*>();
        c->m_roots->setCurrentIndex(c->m_roots->findText(QString::fromStdString(other)));
    });
    window.open_project();
    driver.finish();
    EXPECT_EQ(window.m_tabs->count(), 2);
}
