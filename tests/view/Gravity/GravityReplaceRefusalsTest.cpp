// The gravity project window's "New model" under a name that exists, answered "Replace model M?"
// Yes, replaces no model that a work of this program runs on, that a window of this program shows,
// or that another run holds: the box says why and the old model stays whole, and the work that ran
// lands in it. Once free, the model is replaced. Workers are held on a latch, never timed.

#include "GravityViewFixture.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "WorkerLatch.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProjectWidget.h"
#include "Gravity/NewGravityModelWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelWork.h"

#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

using namespace Velmora;
using namespace GravityViewTest;

namespace {

// "New model" (of the first kind, or of the layered kind) answered with the name and prism size,
// then "Replace model <name>?" Yes when the name is taken, and the box that follows, if any,
// answered OK and grabbed: what it said ("" for none).
QString newModel(GravityProjectWidget& manager, bool layered, const QString& name, const QString& size,
                 bool taken, const std::string& picture = {})
{
    ModalDriver driver;
    driver.press("New gravity model", "OK", [&](QWidget* d) {
        auto* form = d->findChild<NewGravityModelWidget*>();
        form->m_editName->setText(name);
        form->m_editSize->setText(size);
        form->m_editBuffer->setText("500");
        form->m_comboLayers->setCurrentIndex(0);
    });
    QString said;
    if (taken)
        driver.press("Replace model " + name + "?", "Yes");
    if (!picture.empty())
        driver.press("The model is", "OK", [&](QWidget* box) {
            said = ModalDriver::titleOrText(box);
            const QImage image = showAndGrab(box, picture);
            expectDrawn(image, image.rect(), image.pixelColor(1, 1));
        });
    capture([&] { layered ? manager.modelv2_new() : manager.model_new(); });
    driver.finish();
    return said;
}

int nodesAcross(const std::string& folder)
{
    std::shared_ptr<GravityModel> m;
    std::string refusal;
    capture([&] { m = GravityModel::open("M", folder, refusal); });
    return m ? m->m_numX : -1;
}

} // namespace

TEST(GravityReplaceRefusals, ANewModelReplacesNoModelThatIsBusyShownOrHeld)
{
    colourScales();
    TempDir dir;
    writeSurvey(dir / "in");
    std::shared_ptr<GravityProject> project;
    capture([&] {
        project = std::make_shared<GravityProject>(dir.str(), "P");
        project->scanXYZ((dir / "in").string(), "xyz", "");
    });
    GravityProjectWidget manager(project);
    manager.resize(1300, 1000);
    newModel(manager, false, "M", "100", false);
    newModel(manager, true, "L", "100", false);
    const std::string folder = project->model_path("M");
    const std::string layered = project->modelv2_path("L");
    const int across = nodesAcross(folder);
    ASSERT_GT(across, 0);

    manager.m_listModels->setCurrentRow(0);
    capture([&] { manager.model_open(); });
    auto* window = qobject_cast<GravityModelWidget*>(manager.m_tabs->widget(manager.m_tabs->count() - 1));
    ASSERT_TRUE(window);
    whenOpened(window);
    ASSERT_TRUE(window->m_model);
    window->m_editSuffix->setText("fwd");
    window->m_editRadius->setText("2");

    struct Case {
        const char* name;
        bool layered;
        std::string picture;
        std::string said;
        // Makes the model busy, shown or held; gives what lets it go again.
        std::function<std::function<void()>()> hold;
    };
    const std::string then = ": it is not replaced; try again once that has ended.";
    std::unique_ptr<WorkerLatch> latch;
    const Case cases[] = {
        {"its forward computation runs in its window", false, "ReplaceWhileAWorkRuns",
         "The model is busy\nThe model is busy with the forward computation of M.\nModel M is not replaced: try "
         "again once it has ended.",
         [&]() -> std::function<void()> {
             latch = std::make_unique<WorkerLatch>();
             capture([&] { QTest::mouseClick(button(window, "Compute"), Qt::LeftButton); });
             EXPECT_TRUE(QTest::qWaitFor([&] { return latch->entered() >= 1; }, 20000));
             return [&] {
                 latch->open();
                 capture([&] { EXPECT_TRUE(worksEnded()); });
                 latch.reset();
                 // The work landed in the model it was made from, which the folder still holds.
                 EXPECT_EQ(window->m_workLine->text(), "Computed the grids ending in _fwd from Density");
                 std::shared_ptr<GravityModel> stored;
                 capture([&] { stored = project->model_get("M"); });
                 ASSERT_TRUE(stored);
                 EXPECT_EQ(stored->m_numX, across);
                 EXPECT_EQ(stored->m_grids.count("Tz_fwd"), 1u);
             };
         }},
        {"its window is open", false, "ReplaceWhileItsWindowIsOpen",
         "The model is not replaced\nThe model M is open in a window: it is not replaced; close that window first.",
         [&]() -> std::function<void()> {
             return [&] {
                 // The window goes, as its tab is closed.
                 delete window;
                 window = nullptr;
             };
         }},
        {"another run reads it", false, "ReplaceWhileAnotherRunReads",
         "The model is not replaced\nThe model M is being read by another run" + then,
         [&] { return heldByAnotherRun(folder, true); }},
        {"another run writes the layered model", true, "ReplaceWhileAnotherRunWrites",
         "The model is not replaced\nThe model L is being written by another run" + then,
         [&] { return heldByAnotherRun(layered, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& replaced = c.layered ? layered : folder;
        const auto letGo = c.hold();
        const auto before = folderTree(replaced);
        const QString said = newModel(manager, c.layered, c.layered ? "L" : "M", "200", true, c.picture);
        EXPECT_EQ(said.toStdString(), c.said);
        EXPECT_EQ(changedPaths(before, folderTree(replaced)), std::vector<std::string>{});
        letGo();
    }

    // Free again: both are replaced, on the new prism size.
    EXPECT_TRUE(ModelWork::idle());
    EXPECT_EQ(newModel(manager, false, "M", "200", true), "");
    EXPECT_EQ(newModel(manager, true, "L", "200", true), "");
    EXPECT_LT(nodesAcross(folder), across);
    EXPECT_EQ(folderEntries(project->m_folder + "/Models"), std::set<std::string>{"M/"});
    std::shared_ptr<GravityModel> stored;
    capture([&] { stored = project->model_get("M"); });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_grids.count("Tz_fwd"), 0u);
}
