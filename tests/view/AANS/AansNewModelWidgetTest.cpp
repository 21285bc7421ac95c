// The new AANS model dialog: the vertical node grid from the merge's elevation range, the limits
// of its fields in the preview and at creation, the outline around the geometry, and the
// creation function that opens a model only when one was made.

#include "AansWorkbench.h"

#include "AANS/AANS_NewModelWidget.h"
#include "Graphics/PR_GridExtents.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QLineEdit>
#include <QtTest>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Dialog {
    AansWorkbench w;
    std::unique_ptr<AANS_NewModelWidget> dialog;
    Dialog()
    {
        if (!w.ok())
            return;
        capture([&] { dialog = std::make_unique<AANS_NewModelWidget>(w.f.merge); });
        dialog->resize(1200, 800);
    }
    void apply(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        capture([&] { QTest::keyClick(edit, Qt::Key_Return); });
    }
};

int redPixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
    return n;
}

} // namespace

TEST(AANS_NewModelWidget, VerticalNodesFollowTheElevationRangeAndTheDepthLimit)
{
    Dialog d;
    ASSERT_TRUE(d.dialog) << d.w.f.built.out << d.w.made.out;
    AANS_NewModelWidget& w = *d.dialog;
    EXPECT_EQ(w.m_minimumElevation->text(), "100");
    EXPECT_EQ(w.m_maximumElevation->text(), "300");
    // (300 - (100 - 2000)) / 40 + 2.
    EXPECT_EQ(w.m_nodeCountZ->text(), "57");
    // A depth below three spacings is raised to them.
    d.apply(w.m_depth, "50");
    EXPECT_EQ(w.m_depth->text(), "120");
    EXPECT_EQ(w.m_nodeCountZ->text(), QString::number(int((300 - (100 - 120)) / 40) + 2));
    d.apply(w.m_depth, "2000");

    // Horizontal spacing 120: 2.5 spacings of margin, 300 on every side of the geometry.
    EXPECT_DOUBLE_EQ(w.m_extents->m_buffer, 300);
    EXPECT_DOUBLE_EQ(w.m_extents->m_binSizeU, 120);
    EXPECT_EQ(w.m_inlineCount->text(), QString::number(w.m_extents->m_countU));
    EXPECT_GE(w.m_extents->m_countU * 120.0, 3000 - 1e-6);
    const QImage picture = showAndGrab(d.dialog.get(), "NewModel");
    const QRect plot(w.m_plot->m_painter->mapTo(d.dialog.get(), QPoint(0, 0)), w.m_plot->m_painter->size());
    // The red outline surrounds the points.
    EXPECT_GT(redPixels(picture, plot), 200);
}

TEST(AANS_NewModelWidget, CreationUsesItsOwnSpacingLimitAndWritesTheModel)
{
    Dialog d;
    ASSERT_TRUE(d.dialog) << d.w.f.built.out;
    AANS_NewModelWidget& w = *d.dialog;
    // The preview takes 1500; the creation lowers it to 1000 and writes that back.
    d.apply(w.m_verticalSpacing, "1500");
    EXPECT_EQ(w.m_verticalSpacing->text(), "1500");
    d.apply(w.m_depth, "6000");
    w.m_name->setText("Deep 1");
    bool created = false;
    capture([&] { created = w.createNewModel(); });
    ASSERT_TRUE(created);
    EXPECT_EQ(w.m_verticalSpacing->text(), "1000");
    auto options = QuandorFileSystem::singleton().dataStore_read(d.w.modelPath("Deep1") + "/Description.file");
    ASSERT_TRUE(options);
    EXPECT_DOUBLE_EQ(options->value_getDouble("m_nodeSpacingZ", 0), 1000);
    EXPECT_DOUBLE_EQ(options->value_getDouble("m_maximumZ", 0), 800);
    EXPECT_EQ(options->value_getInt32("m_nodeCountZ", 0), int((300 - (100 - 6000)) / 1000) + 2);
    EXPECT_DOUBLE_EQ(options->value_getDouble("WaterVelocity", 0), 1501);

    // The fixture's model: 57 nodes from 320, slowness linear from 1/3000 to 1/19000 (per 1000).
    auto area = std::make_shared<AANS_Model>(d.w.modelPath(), d.w.f.merge->geometry_Shot(), d.w.f.merge->geometry_Station());
    EXPECT_EQ(area->m_nodeCountZ, 57);
    EXPECT_DOUBLE_EQ(area->m_maximumZ, 320);
    ASSERT_TRUE(area->m_modelGrid->setNearestIndices(1200, 1200));
    const int i = area->m_modelGrid->m_nearestIndexX, j = area->m_modelGrid->m_nearestIndexY;
    auto slowness = area->threeD_Get("Slowness");
    EXPECT_NEAR(slowness->get(i, j, 0), 1000.0 / 3000, 1e-6);
    EXPECT_NEAR(slowness->get(i, j, 56), 1000.0 / 19000, 1e-6);

    // A taken or too short name creates nothing.
    w.m_name->setText("Deep1");
    capture([&] { created = w.createNewModel(); });
    EXPECT_FALSE(created);
    w.m_name->setText(" - ");
    capture([&] { created = w.createNewModel(); });
    EXPECT_FALSE(created);
}

TEST(AANS_NewModelWidget, TheCreationFunctionOpensOnlyWhatWasCreated)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::string name;
    {
        ModalDriver driver;
        driver.expect("Create new AANS tomographic model", [](QWidget* dialog) {
            field<QLineEdit>(dialog, "New model name")->setText("x");
            ModalDriver::clickButtonLater(dialog, "OK");
        });
        driver.press("Model name not valid", "OK");
        // The refusal keeps the dialog open with the name as typed; Cancel ends it.
        driver.press("Create new AANS tomographic model", "Cancel", [](QWidget* dialog) {
            EXPECT_EQ(field<QLineEdit>(dialog, "New model name")->text(), "x");
        });
        capture([&] { name = AANS_NewModelWidget::run(w.f.merge); });
        driver.finish();
        EXPECT_EQ(name, "");
    }
    {
        ModalDriver driver;
        driver.press("Create new AANS tomographic model", "OK",
                     [](QWidget* dialog) { field<QLineEdit>(dialog, "New model name")->setText("Area 2"); });
        capture([&] { name = AANS_NewModelWidget::run(w.f.merge); });
        driver.finish();
        EXPECT_EQ(name, "Area2");
        EXPECT_TRUE(std::filesystem::exists(w.modelPath("Area2") + "/threed.data"));
    }
    {
        // The folder exists now: nothing is created, nothing to open.
        ModalDriver driver;
        driver.press("Create new AANS tomographic model", "OK",
                     [](QWidget* dialog) { field<QLineEdit>(dialog, "New model name")->setText("Area2"); });
        capture([&] { name = AANS_NewModelWidget::run(w.f.merge); });
        driver.finish();
        EXPECT_EQ(name, "");
    }
}
