// The new delay-time model dialog and the creation function the project window calls: the grid
// proposal, its limits, the angle from a drag, and what is created or refused.

#include "DelayTimeWorkbench.h"
#include "Mouse.h"

#include "DelayTime/NewDTModelWidget.h"
#include "DelayTime/NewModelDialogs.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

QPoint pixel(NewDTModelWidget& w, double x, double y)
{
    const Viewport2D& v = *w.m_plot->m_viewport;
    return QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
}

// Runs the creation function, filling the dialog's name and water velocity and pressing OK; a
// refusal keeps the dialog open with the fields as typed, and Cancel ends it then.
std::string create(const std::shared_ptr<Program_Merge>& merge, const QString& name, const QString& water,
                   const QString& refusal = QString())
{
    std::string created;
    ModalDriver driver;
    driver.expect("Create new delay time model", [&](QWidget* dialog) {
        auto* widget = dialog->findChild<NewDTModelWidget*>();
        widget->m_name->setText(name);
        if (!water.isNull())
            widget->m_waterVelocity->setText(water);
        ModalDriver::clickButtonLater(dialog, "OK");
    });
    if (!refusal.isEmpty())
        driver.press(refusal, "OK");
    // A name refused keeps the dialog; a merge without live shots or stations ends it.
    if (!refusal.isEmpty() && !refusal.startsWith("No live")) {
        driver.press("Create new delay time model", "Cancel", [&](QWidget* dialog) {
            auto* widget = dialog->findChild<NewDTModelWidget*>();
            EXPECT_EQ(widget->m_name->text(), name);
            if (!water.isNull()) {
                EXPECT_EQ(widget->m_waterVelocity->text(), water);
            }
        });
    }
    capture([&] { created = NewModelDialogs::create_delaytime(nullptr, merge); });
    driver.finish();
    return created;
}

} // namespace

TEST(NewDTModelWidget, CleanRemovesBlanksAndHyphensOnly)
{
    EXPECT_EQ(clean("my model-1"), "mymodel1");
    EXPECT_EQ(clean("\ta\r\nb c-d_e.f"), "abcd_e.f");
    EXPECT_EQ(clean("a/b"), "a/b");
}

TEST(NewDTModelWidget, ProposalLimitsAndDrag)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    struct Units {
        const char* units;
        const char* spacing;
    };
    for (auto [units, spacing] : std::vector<Units>{{"Meters", "50"}, {"Feet", "200"}, {nullptr, "200"}}) {
        if (units)
            w.f.merge->m_description->value_put("Units", units);
        else
            w.f.merge->m_description->value_put("Units", "");
        NewDTModelWidget dialog(w.f.merge);
        EXPECT_EQ(dialog.m_spacing->text(), spacing) << (units ? units : "none");
    }

    NewDTModelWidget dialog(w.f.merge);
    dialog.resize(1200, 700);
    struct Field {
        QLineEdit* edit;
        QString typed, shown;
    };
    for (const auto& k : std::vector<Field>{{dialog.m_angle, "2000", "1000"},
                                            {dialog.m_spacing, "1", "2"},
                                            {dialog.m_spacing, "", "100"},
                                            {dialog.m_angle, "0", "0"}}) {
        k.edit->setText(k.typed);
        dialog.reloadPlot();
        EXPECT_EQ(k.edit->text(), k.shown) << k.typed.toStdString();
    }
    // The line: 3000 long, no width; one node spacing around it.
    EXPECT_EQ(dialog.m_inlineCount->text(), "33");
    EXPECT_EQ(dialog.m_crosslineCount->text(), "3");

    const QImage image = showAndGrab(&dialog, "NewModel");
    QWidget* plot = dialog.m_plot->m_painter;
    const QRect r(plot->mapTo(&dialog, QPoint(0, 0)), plot->size());
    int red = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            red += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 30);

    // Drags: south-west to north-east about 45, back about -135; a short one nothing.
    const QPoint sw = pixel(dialog, 1000, -400), ne = pixel(dialog, 1400, 0);
    const QPoint dsw = QPoint(sw.x(), ne.y() + (ne.x() - sw.x()));
    drag(plot, dsw, ne, Qt::LeftButton);
    EXPECT_NEAR(dialog.m_angle->text().toDouble(), 45, 1.5);
    drag(plot, ne, dsw, Qt::LeftButton);
    EXPECT_NEAR(dialog.m_angle->text().toDouble(), -135, 1.5);
    const QString before = dialog.m_angle->text();
    drag(plot, ne, ne + QPoint(5, 5), Qt::LeftButton);
    EXPECT_EQ(dialog.m_angle->text(), before);
}

TEST(NewDTModelWidget, CreationFunctionCreatesOrRefuses)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    const std::string created = create(w.f.merge, "my model-1", "100");
    EXPECT_EQ(created, "mymodel1");
    const std::string folder = w.f.merge->path_sub("DelayTime") + "/mymodel1";
    ASSERT_TRUE(fs::exists(folder + "/Description.file"));
    auto options = QuandorFileSystem::singleton().dataStore_read(folder + "/Description.file");
    EXPECT_EQ(options->value_getDouble("WaterVelocity", 0), 800);
    EXPECT_FALSE(w.f.merge->m_rayPathGrid);
    // The host opens it.
    std::unique_ptr<DelayTimeWidget> window;
    capture([&] { window = std::make_unique<DelayTimeWidget>(w.f.merge, created); });
    EXPECT_TRUE(window->model());

    EXPECT_EQ(create(w.f.merge, "other", ""), "other");
    options = QuandorFileSystem::singleton().dataStore_read(w.f.merge->path_sub("DelayTime") + "/other/Description.file");
    EXPECT_EQ(options->value_getDouble("WaterVelocity", 0), 1500);

    EXPECT_EQ(create(w.f.merge, "my model-1", "1500", "Model mymodel1 already exists"), "");
    for (const char* bad : {"x", "a/b", ".."})
        EXPECT_EQ(create(w.f.merge, bad, "1500", "Model name not valid"), "") << bad;
    EXPECT_FALSE(fs::exists(w.f.merge->path_sub("DelayTime") + "/a"));

    // Every shot and station killed: nothing to put a grid around.
    for (const auto& table : {w.f.merge->geometry_Shot(), w.f.merge->geometry_Station()})
        table->column_cleardouble("Killed", 1);
    EXPECT_EQ(create(w.f.merge, "empty", "1500", "No live shots or stations in the merge"), "");
    EXPECT_FALSE(fs::exists(w.f.merge->path_sub("DelayTime") + "/empty"));
}

// A refused name as a user meets it: the message says what a name may hold, the dialog stays
// open with every field as typed (grabbed), and the name mended there creates the model with the
// other fields as they were typed before the refusal.
TEST(NewDTModelWidget, RefusedNameKeepsTheDialogAndSaysWhatANameMayHold)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::string created = "?";
    QString spacing;
    ModalDriver driver;
    driver.expect("Create new delay time model", [&](QWidget* dialog) {
        auto* widget = dialog->findChild<NewDTModelWidget*>();
        widget->m_name->setText("a/b");
        widget->m_waterVelocity->setText("1234");
        spacing = widget->m_spacing->text();
        ModalDriver::clickButtonLater(dialog, "OK");
    });
    driver.expect("Model name not valid", [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Cannot create new model");
        const QString text = static_cast<QMessageBox*>(box)->text();
        for (const char* part : {"at least two characters", "'/', '\\'", "control characters", "'.' or '..'"})
            EXPECT_TRUE(text.contains(part)) << part << ": " << text.toStdString();
        ModalDriver::clickButton(box, "OK");
    });
    driver.expect("Create new delay time model", [&](QWidget* dialog) {
        auto* widget = dialog->findChild<NewDTModelWidget*>();
        const QImage image = showAndGrab(dialog, "dialog_after_refusal");
        EXPECT_EQ(widget->m_name->text(), "a/b");
        EXPECT_EQ(widget->m_waterVelocity->text(), "1234");
        EXPECT_EQ(widget->m_spacing->text(), spacing);
        // The form is still drawn: the name field shows the typed text in dark ink.
        const QRect field(widget->m_name->mapTo(dialog, QPoint(0, 0)), widget->m_name->size());
        expectDrawn(image, field.adjusted(4, 4, -4, -4), image.pixelColor(field.center().x(), field.top() + 3));
        widget->m_name->setText("ab");
        ModalDriver::clickButton(dialog, "OK");
    });
    capture([&] { created = NewModelDialogs::create_delaytime(nullptr, w.f.merge); });
    driver.finish();
    EXPECT_EQ(created, "ab");
    auto options = QuandorFileSystem::singleton().dataStore_read(w.f.merge->path_sub("DelayTime") + "/ab/Description.file");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->value_getDouble("WaterVelocity", 0), 1234);
    EXPECT_FALSE(fs::exists(w.f.merge->path_sub("DelayTime") + "/a"));
}
