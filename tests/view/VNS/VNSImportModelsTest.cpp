// Imports of the VNS analysis window from other models: VNS models row by row, delay-time
// velocities and anisotropy, and gravity volumes.

#include "VnsWorkbench.h"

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

struct Imports : VnsBar {
    // Another VNS model of the merge with one velocity everywhere.
    void constantModel(const std::string& name, float velocity)
    {
        w.createModel(name);
        capture([&] {
            auto other = w.f.merge->vns_get(name, false);
            auto slowness = other->threeD_Get("Slowness");
            for (int i = 0; i < 65; ++i)
                for (int j = 0; j < 5; ++j)
                    for (int k = 0; k < other->m_nodeCountZ; ++k)
                        slowness->put(i, j, k, 1000.0f / velocity);
        });
    }
};

} // namespace

TEST(VNSImportModels, VelocityFromOtherModelsRowByRow)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    im.constantModel("Slow", 2222);
    im.constantModel("Fast", 3333);
    ModalDriver driver;
    driver.press("Import from existing VNS models", "OK", [](QWidget* d) {
        inPlace(d);
        auto* grid = qobject_cast<QGridLayout*>(beside(d, "Select attribute")->parentWidget()->layout());
        auto combo = [&](int row, int col) { return qobject_cast<QComboBox*>(grid->itemAtPosition(row, col)->widget()); };
        EXPECT_EQ(combo(3, 0)->currentText(), "Do not use");
        combo(3, 0)->setCurrentText("Slow");
        combo(3, 1)->setCurrentIndex(0);
        combo(3, 2)->setCurrentIndex(4);
        combo(4, 0)->setCurrentText("Fast");
        combo(4, 1)->setCurrentIndex(2);
        combo(4, 2)->setCurrentIndex(6);
    });
    driver.press("Be sure to reload the list of VNS models", "OK");
    capture([&] { im.bar->menu_Import_VNS(); });
    driver.finish();
    auto slowness = im.model->threeD_Get("Slowness");
    const std::vector<double> expected = {2222, 2222, 3333, 3333, 3333, 3333, 3333, deepVelocity(7)};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(1000.0 / slowness->get(10, 2, int(k)), expected[k], 0.5) << k;
}

TEST(VNSImportModels, DelayTimeImportsNeedAModelAndAValidRefractor)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    QSignalSpy modified(im.bar.get(), &VNSAnalysisWidget::dataModified);
    QSignalSpy reloads(im.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("No delay time models exist", "OK",
                 [](QWidget* b) { EXPECT_TRUE(ModalDriver::titleOrText(b).contains("Cannot import velocity")); });
    driver.press("No delay time models exist", "OK",
                 [](QWidget* b) { EXPECT_TRUE(ModalDriver::titleOrText(b).contains("Cannot import anisotropy")); });
    capture([&] {
        im.bar->menu_Import_DelayTime();
        im.bar->menu_Anisotropy_ImportDelayTime();
    });
    driver.finish();

    capture([&] { im.w.f.createModel("DT"); });
    const auto original = im.w.snapshot();
    driver.press("Import delay time anisotropy terms", "OK",
                 [](QWidget* d) { qobject_cast<QComboBox*>(beside(d, "Use which refractor"))->setCurrentIndex(5); });
    driver.press("Refractor not valid", "OK");
    capture([&] { im.bar->menu_Anisotropy_ImportDelayTime(); });
    driver.finish();
    driver.press("Import delay time anisotropy terms", "OK");
    driver.press("Delay time anisotropy terms not computed?", "OK");
    capture([&] { im.bar->menu_Anisotropy_ImportDelayTime(); });
    driver.finish();
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(im.w.snapshot(), original);

    for (const auto& [typed, passed] : std::vector<std::pair<QString, std::string>>{{"abc", "1"}, {"250", "100"}}) {
        // The first run writes the copy "Line1_DelayTime", the second the model itself.
        driver.press("Import delay time velocity field", "OK", [&, typed = typed](QWidget* d) {
            if (typed == "250")
                inPlace(d);
            qobject_cast<QLineEdit*>(beside(d, "Horizontal smoothing (bins)"))->setText(typed);
        });
        const Captured c = capture([&] { im.bar->menu_Import_DelayTime(); });
        driver.finish();
        EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Import_DelayTime " + passed + " 0 0")) << c.out;
    }
    EXPECT_EQ(reloads.count(), 2);
    EXPECT_TRUE(std::filesystem::exists(im.w.modelPath("Line1_DelayTime")));
}

TEST(VNSImportModels, GravityImportWithoutAVolumeDoesNothing)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const auto original = im.w.snapshot();
    ModalDriver driver;
    driver.press("Import from gravity model volume", "OK");
    capture([&] { im.bar->menu_Import_GravityVolume(); });
    driver.finish();
    EXPECT_EQ(im.w.snapshot(), original);
}

TEST(VNSImportModels, SwiImportWithoutAnInversionWritesNothing)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const auto original = im.w.snapshot();
    QSignalSpy reloads(im.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("Import SWI inversion", "OK", [](QWidget* d) {
        EXPECT_EQ(qobject_cast<QComboBox*>(beside(d, "SWI model"))->count(), 0);
        setBeside(d, "Maximum depth to modify", "5");
    });
    const Captured c = capture([&] { im.bar->menu_Import_SWI(); });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Import_SWI 10.000000")) << c.out;
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(im.w.snapshot(), original);
    EXPECT_FALSE(std::filesystem::exists(im.w.modelPath("Line1_SWI")));
}
