// Derived attributes and test data of the VNS analysis window: Gardner relations, shear slots,
// the synthetic uphole dialog and the random test file.

#include "VnsWorkbench.h"

#include "VNS/VNSAnalysisWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Runs the gravity, shear, uphole and test file slots of the analysis bar and checks them by their
// traces: attributes in the model, files in its folder, signals sent and lines printed. Dialog
// answers are queued before the slot that asks for them, and waitForEdit follows each slot before
// anything is checked. The Gardner steps build on one another, as alpha, beta and velocity need
// the density computed before them.
struct Derived : VnsBar {
    // The seed source is static and outlives the widget. The lambda set by the random file test
    // refers to a local variable of that test, so it must not stay behind for later tests.
    ~Derived() { VNSAnalysisWidget::s_seedSource = nullptr; }
};

// Asks the model in memory, not the disk, and matches the whole name including any suffix.
bool listed(TomoVNS& model, const std::string& name)
{
    for (const auto& n : model.threeD_List())
        if (n == name)
            return true;
    return false;
}

} // namespace

TEST(VNSDerived, GardnerActionsNeedDensity)
{
    Derived d;
    ASSERT_TRUE(d.bar) << d.w.f.built.out;
    const auto original = d.w.snapshot();
    QSignalSpy reloads(d.bar.get(), &VNSAnalysisWidget::reloadModelList);
    QSignalSpy modified(d.bar.get(), &VNSAnalysisWidget::dataModified);
    ModalDriver driver;
    // Queued twice because both slots below are refused with the same message.
    driver.press("Density field not present", "OK");
    driver.press("Density field not present", "OK");
    capture([&] {
        d.bar->menu_Gravity_Gardner();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
        d.bar->menu_Gravity_ComputeAB();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    driver.finish();
    // Counts cannot be negative, so a sum of 0 means that neither signal was sent.
    EXPECT_EQ(reloads.count() + modified.count(), 0);
    EXPECT_EQ(d.w.snapshot(), original);

    // The density action needs none; then alpha and beta carry the suffix.
    driver.press("Compute density using Gardner relation", "OK");
    Captured c = capture([&] {
        d.bar->menu_Gravity_ComputeDensity();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Gravity_ComputeDensity"));
    EXPECT_TRUE(listed(*d.model, "Density"));
    driver.press("Compute Alpha and Beta", "OK");
    capture([&] {
        d.bar->menu_Gravity_ComputeAB();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(listed(*d.model, "Gardner_Alpha_IB25"));
    EXPECT_TRUE(listed(*d.model, "Gardner_Beta_IB25"));
    // One signal for the density and one for the alpha and beta pair; the two refused calls added
    // none.
    EXPECT_EQ(modified.count(), 2);

    // The disabled control rows pass the first and the last layer.
    driver.press("Compute velocity using Gardner relation", "OK");
    c = capture([&] {
        d.bar->menu_Gravity_Gardner();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    driver.finish();
    // Layers count from 0, so the last one is the node count less one.
    const std::string last = std::to_string(d.model->m_nodeCountZ - 1);
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Gravity_Gardner 0.23 0.25 0 100 0 100 0 100 " + last + " 100"))
        << c.out;
    // The velocity goes into a model of its own, hence the reload of the list and the new folder
    // checked next.
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_TRUE(std::filesystem::exists(d.w.modelPath("Line1_Density")));
}

TEST(VNSDerived, ShearSlotsAlwaysSaveAndReport)
{
    Derived d;
    ASSERT_TRUE(d.bar) << d.w.f.built.out;
    QSignalSpy modified(d.bar.get(), &VNSAnalysisWidget::dataModified);
    const std::string file = d.w.modelPath() + "/threed.data";
    for (auto slot : {&VNSAnalysisWidget::menu_Shear_ComputeRatio, &VNSAnalysisWidget::menu_Shear_Poisson,
                      &VNSAnalysisWidget::menu_Shear_ComputeAlphaBeta}) {
        // Removed before each slot, or the file saved by the first would let the other two pass
        // without saving.
        std::filesystem::remove(file);
        capture([&] {
            (d.bar.get()->*slot)();
            EXPECT_TRUE(waitForEdit(d.bar.get()));
        });
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    EXPECT_EQ(modified.count(), 3);
}

TEST(VNSDerived, SyntheticUpholeFieldsAreReadWithLimits)
{
    Derived d;
    ASSERT_TRUE(d.bar) << d.w.f.built.out;
    ModalDriver driver;
    // One field gets text that is not a number. What the slot made of the entries is seen in the
    // line it prints.
    driver.press("Generate synthetic uphole survey", "OK", [](QWidget* dialog) {
        EXPECT_EQ(editBeside(dialog, "Final Depth (ft/m)")->text(), "500");
        editBeside(dialog, "Final Depth (ft/m)")->setText("deep");
        editBeside(dialog, "Time randomization")->setText("5");
    });
    const Captured c = capture([&] {
        d.bar->menu_Analysis_SyntheticUpholes();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Analysis_SyntheticUpholes 5000 50 1000 10 2")) << c.out;
}

TEST(VNSDerived, RandomTestFileHoldsNodesOfAllocatedColumns)
{
    Derived d;
    ASSERT_TRUE(d.bar) << d.w.f.built.out;
    // Seeds run 11, 12, 13 and so on, one for each call. The lambda holds next by reference, so
    // setting it back to 11 further down replays the same series.
    uint32_t next = 11;
    VNSAnalysisWidget::s_seedSource = [&] { return next++; };
    // The eastern half without node columns: no line may come from it.
    auto nodeZ = d.model->threeD_Get("NodeZ");
    // Leaves columns 0 to 31. Column i stands at x = -100 + 50 * i, so the last one left is at
    // 1450 and the x limit below, with 100 for noise, is 1550.
    for (int i = 32; i < 65; ++i)
        for (int j = 0; j < 5; ++j)
            nodeZ->remove(i, j);
    const Captured c = capture([&] {
        d.bar->menu_Modify_AsciiTest();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    std::ifstream in(d.w.modelPath() + "/ASCII_TEST.csv");
    ASSERT_TRUE(in);
    const int nx = 65, ny = 5;
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
        std::istringstream fields(line);
        double x = 0, y = 0, z = 0, v = 0;
        char comma = 0;
        fields >> x >> comma >> y >> comma >> z >> comma >> v;
        // Fails if one of the four numbers is missing or unreadable, before the limits are tried
        // on it.
        ASSERT_TRUE(fields) << line;
        EXPECT_GE(v, 3000);
        EXPECT_LE(v, 13000);
        // Within the noise of a node of columns 0..31.
        EXPECT_LE(x, -100 + 31 * 50 + 100) << line;
        EXPECT_GE(y, -200) << line;
        EXPECT_LE(y, 200 + 100) << line;
        EXPECT_LE(std::count(line.begin(), line.end(), ','), 3);
    }
    EXPECT_GT(lines, 0);
    // The grid has 65 * 5 = 325 columns, and the file may not hold more lines than that.
    EXPECT_LE(lines, nx * ny);
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Modify_AsciiTest() numok " + std::to_string(lines))) << c.out;

    // The same seeds give the same file.
    const std::string first = readFile(d.w.modelPath() + "/ASCII_TEST.csv");
    next = 11;
    capture([&] {
        d.bar->menu_Modify_AsciiTest();
        EXPECT_TRUE(waitForEdit(d.bar.get()));
    });
    EXPECT_EQ(readFile(d.w.modelPath() + "/ASCII_TEST.csv"), first);
}
