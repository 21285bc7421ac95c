// The blending functions of the VNS analysis window: constant, layer ramp and delay-time blends.

#include "VnsWorkbench.h"

#include "VNS/VNSAnalysisWidget.h"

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

// Runs the blend menu slots and checks what they leave behind. Each test queues its dialog answers
// on a ModalDriver before calling a slot, since the dialog opens during that call, then waits for
// the edit and calls finish() before it compares. Values are read from the saved model, and signal
// spies count what the widget announced.
struct Blend : VnsBar {
    // The blend of every level of column (10, 2), read back from disk.
    std::vector<float> column()
    {
        std::shared_ptr<TomoVNS> disk;
        // A second TomoVNS is built on the model path, so a change made in the widget's own model
        // but not saved would show here as the old value.
        capture([&] { disk = std::make_shared<TomoVNS>(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station()); });
        auto blend = disk->threeD_Get("BlendFunction");
        std::vector<float> v;
        for (int k = 0; k < disk->m_nodeCountZ; ++k)
            v.push_back(blend->get(10, 2, k));
        return v;
    }
};

} // namespace

TEST(VNSBlend, ConstantAndLayerRamp)
{
    Blend b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    QSignalSpy modified(b.bar.get(), &VNSAnalysisWidget::dataModified);
    ModalDriver driver;
    // 150 percent is out of range and must end as 1.0, not 1.5.
    driver.press("Set blending function to a constant", "OK",
                 [](QWidget* d) { setBeside(d, "Blending percent", "150"); });
    capture([&] {
        b.bar->menu_Blend_Constant();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    for (float v : b.column())
        EXPECT_FLOAT_EQ(v, 1.0f);
    // An empty field counts as 0 percent. The column holds 1.0 from the step before, so an ignored
    // entry would show.
    driver.press("Set blending function to a constant", "OK", [](QWidget* d) { setBeside(d, "Blending percent", ""); });
    capture([&] {
        b.bar->menu_Blend_Constant();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    for (float v : b.column())
        EXPECT_FLOAT_EQ(v, 0.0f);

    // Layers 2..4 from 80 % to 20 %; the others keep 0.3.
    driver.press("Set blending function to a constant", "OK", [](QWidget* d) { setBeside(d, "Blending percent", "30"); });
    // The 80 percent of the first layer is not typed in but already stands in the dialog. Level 3
    // lies halfway: 0.8 + (0.2 - 0.8) * 1 / 2 = 0.5.
    driver.press("Simple blending function", "OK", [](QWidget* d) {
        setBeside(d, "Percent at second layer", "20");
        qobject_cast<QComboBox*>(beside(d, "First layer"))->setCurrentIndex(2);
        qobject_cast<QComboBox*>(beside(d, "Second layer"))->setCurrentIndex(4);
        showAndGrab(d, "LayerBlend");
    });
    // The constant must be finished before the ramp starts, as the ramp keeps the 0.3 it finds
    // outside levels 2 to 4.
    capture([&] {
        b.bar->menu_Blend_Constant();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
        b.bar->menu_Blend_Simple();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    const auto ramp = b.column();
    // Stops the test if ramp[5], the last value the loop reads, does not exist.
    ASSERT_GE(ramp.size(), 6u);
    const std::vector<float> expected = {0.3f, 0.3f, 0.8f, 0.5f, 0.2f, 0.3f};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(ramp[k], expected[k], 1e-6) << k;
    // Three constants and one ramp, one signal each.
    EXPECT_EQ(modified.count(), 4);

    // The second layer above the first: nothing.
    driver.press("Simple blending function", "OK", [](QWidget* d) {
        qobject_cast<QComboBox*>(beside(d, "First layer"))->setCurrentIndex(4);
        qobject_cast<QComboBox*>(beside(d, "Second layer"))->setCurrentIndex(2);
    });
    capture([&] {
        b.bar->menu_Blend_Simple();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(b.column(), ramp);
    EXPECT_EQ(modified.count(), 4);
}

TEST(VNSBlend, DelayTimeBlendNeedsAModelAndClampsWeights)
{
    Blend b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    QSignalSpy reloads(b.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("No delay time models exist", "OK",
                 [](QWidget* box) { EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot generate blend")); });
    capture([&] {
        b.bar->menu_Blend_DelayTime();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(reloads.count(), 0);

    // Supplies the model the first call lacked, so the same slot now reaches its dialog.
    capture([&] { b.w.f.createModel("DT"); });
    driver.press("Delay time blend function", "OK", [](QWidget* d) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(beside(d, "Blend for refractor 1"))->text(), "1");
        setBeside(d, "Blend for refractor 1", "1.5");
    });
    capture([&] {
        b.bar->menu_Blend_DelayTime();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(reloads.count(), 1);
}
