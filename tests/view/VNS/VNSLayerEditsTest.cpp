// The layer edits of the VNS analysis window: the dialogs' rows, the values they pass on, where
// the edit lands (a new copy or the model itself) and the signal after each accepted edit.

#include "VnsWorkbench.h"

#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "VNS/VNSAnalysisWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The window under test, with a way to give its merge the temporary polygon that the polygon
// options of the dialogs depend on. Tests that leave setPolygon out see the dialogs and refusals
// of a merge without one.
struct Edits : VnsBar {
    void setPolygon()
    {
        // A triangle with corners (0, −200), (1000, −200) and (1000, 200). It must be put before a
        // dialog opens, as the smoothing dialog has its polygon box only then.
        auto p = std::make_shared<Polygon>();
        p->add(0, -200);
        p->add(1000, -200);
        p->add(1000, 200);
        capture([&] { w.f.merge->polygon_temp_put(p); });
    }
};

// The grid row of the label with this text, −1 when absent.
int rowOf(QWidget* dialog, const QString& text)
{
    for (auto* label : dialog->findChildren<QLabel*>()) {
        if (label->text() != text)
            continue;
        auto* grid = qobject_cast<QGridLayout*>(label->parentWidget()->layout());
        // A label with the right text that is not laid out in a grid is passed over and the search
        // goes on, so −1 means that no grid holds such a label.
        if (!grid)
            continue;
        int row = 0, col = 0, rs = 0, cs = 0;
        // Qt hands the cell back through four pointers; the column and the spans are fetched along
        // with the row and dropped.
        grid->getItemPosition(grid->indexOf(label), &row, &col, &rs, &cs);
        return row;
    }
    return -1;
}

} // namespace

TEST(VNSLayerEdits, SetLayerVelocitiesIntoANewModelLeavesTheOriginal)
{
    Edits e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const auto original = e.w.snapshot();
    // Read from the object in memory, while the snapshot above stands for the saved model; an edit
    // into a copy must change neither.
    const float before = e.model->threeD_Get("Slowness")->get(10, 2, 0);
    QSignalSpy reloads(e.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* dialog) {
        EXPECT_EQ(editBeside(dialog, "New model name")->text(), "Line1_SetLayer");
        EXPECT_EQ(editBeside(dialog, "Velocity at top")->text(), "3000");
        EXPECT_EQ(rowOf(dialog, "Top layer"), 0);
        // No number on purpose: the printed call below has to show 3000 for the bottom velocity
        // all the same.
        editBeside(dialog, "Velocity at bottom")->setText("x");
        showAndGrab(dialog, "SetLayerVelocities");
    });
    const Captured c = capture([&] {
        e.bar->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Modify_SetLayerVelocity 0 3000 0 3000")) << c.out;
    EXPECT_EQ(reloads.count(), 1);
    const std::string folder = e.w.modelPath("Line1_SetLayer");
    // The copy has to be a whole model, tables and description included, and not just the edited
    // volume.
    for (const char* name : {"Description.file", "threed.data", "ShotTable", "StationTable"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_EQ(e.w.snapshot(), original);
    EXPECT_EQ(e.model->threeD_Get("Slowness")->get(10, 2, 0), before);
    std::shared_ptr<TomoVNS> copy;
    capture([&] { copy = std::make_shared<TomoVNS>(folder, e.w.f.merge->geometry_Shot(), e.w.f.merge->geometry_Station()); });
    // Read back from the copy's folder: velocity 3000 is slowness 1000 / 3000, about 0.333.
    EXPECT_NEAR(copy->threeD_Get("Slowness")->get(10, 2, 0), 1000.0f / 3000.0f, 1e-6);
}

// Three accepted edits of the model itself and one cancelled, under a single spy, so the count
// grows by one for each accepted dialog and stays at 3 after the cancel.
TEST(VNSLayerEdits, PolygonBoxMovesTheRowsAndValuesAreReadWithLimits)
{
    Edits e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    QSignalSpy reloads(e.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("Smooth selected layers", "OK", [](QWidget* dialog) {
        EXPECT_EQ(rowOf(dialog, "Top layer"), 1);
        inPlace(dialog);
        // A radius of 0 is raised to 1, the last number of the printed call.
        editBeside(dialog, "Smooth radius (nodes)")->setText("0");
    });
    Captured c = capture([&] {
        e.bar->menu_Modify_SmoothV();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    // The attribute the dialog starts with may be either of the two; the check is about the
    // numbers after it.
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Modify_SmoothV Slowness 0 0 0 1") ||
                c.printed("VNSAnalysisWidget::menu_Modify_SmoothV Velocity 0 0 0 1"))
        << c.out;

    e.setPolygon();
    driver.press("Smooth selected layers", "OK", [](QWidget* dialog) {
        // The same label was in row 1 a moment ago. The polygon's check box now takes a row above
        // it and moves the layer rows down by one.
        EXPECT_EQ(rowOf(dialog, "Top layer"), 2);
        bool boxInRow1 = false;
        for (auto* box : dialog->findChildren<QCheckBox*>())
            boxInRow1 = boxInRow1 || box->text() == "Only smooth inside polygon";
        EXPECT_TRUE(boxInRow1);
        inPlace(dialog);
        editBeside(dialog, "Smooth radius at top (nodes)")->setText("7.9");
        editBeside(dialog, "Smooth radius at bottom (nodes)")->setText("7.9");
    });
    c = capture([&] {
        e.bar->menu_Modify_SmoothH();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    // Searched for as a part of the output, so whatever is printed after the 7 does not matter.
    EXPECT_NE(c.out.find("VNSAnalysisWidget::menu_Modify_SmoothH Velocity 0 0 5 0 7"), std::string::npos) << c.out;

    driver.press("Modify slowness of shallow layers", "OK", [](QWidget* dialog) {
        inPlace(dialog);
        auto combos = dialog->findChildren<QComboBox*>();
        // The combo is found by what it offers, not by a label: findText gives −1 where "10" is
        // missing, and such combos keep their choice. The 10 comes back as the first number
        // printed.
        for (auto* combo : combos)
            if (combo->findText("10") >= 0)
                combo->setCurrentIndex(combo->findText("10"));
    });
    c = capture([&] {
        e.bar->menu_Modify_ResidualError();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Modify_ResidualError 10 0")) << c.out;
    EXPECT_EQ(reloads.count(), 3);

    // Cancel: nothing.
    driver.press("Modify attribute of selected layers", "Cancel");
    capture([&] {
        e.bar->menu_Modify_SetLayers();
        // The wait must also end well when the dialog was cancelled and no edit was started.
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(reloads.count(), 3);
}

// Two edits that must stop early: one for want of a polygon, one for a copy name already taken.
// Neither may emit a reload or alter the saved model.
TEST(VNSLayerEdits, PolygonEditNeedsAPolygon)
{
    Edits e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const auto original = e.w.snapshot();
    QSignalSpy reloads(e.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("No polygon defined", "OK", [](QWidget* box) {
        EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot edit"));
    });
    capture([&] {
        e.bar->menu_Modify_PolygonEdit();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(e.w.snapshot(), original);

    // A refused copy name stops the edit before anything is written or emitted.
    driver.press("Modify velocity of selected layers", "OK",
                 [](QWidget* dialog) { editBeside(dialog, "New model name")->setText("Line1"); });
    // "Line1" is the very model the window shows, so accepting the name would overwrite the source
    // of the edit. The box comes after the dialog is accepted, hence second in the queue.
    driver.press("Model Line1 already exists", "OK");
    capture([&] {
        e.bar->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(e.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(e.w.snapshot(), original);
}
