// Imports of the VNS analysis window from other models: VNS models row by row, delay-time
// velocities and anisotropy, surface-wave inversions, uphole surveys and gravity volumes, each
// source made through the data library where the window's choosers find it.

#include "VnsWorkbench.h"

#include "SwiFixtures.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "SWI/SWI_SelectInversionWidget.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GravitySelectionWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Uphole/UpholeSurvey.h"
#include "VNS/VNSAnalysisWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Common ground for the import tests: the window under test with its model from VnsBar, the
// application's data roots pointed at the fixture, and helpers that make source models and read
// results back from disk. A test queues its dialog answers on a ModalDriver first, then calls the
// menu entry and waits for the edit, then compares what the folders or the model hold.
struct Imports : VnsBar {
    // The path list belongs to a process-wide singleton, so each fixture sets it again to its own
    // root. When the workbench failed to build, the list is left alone and the test stops at its
    // check of the bar.
    Imports()
    {
        // The choosers list the data roots of the application data: the fixture's root.
        if (w.ok())
            Velmora::QuandorAppData::singleton().quandorPathList_set({w.f.root});
    }
    // The model as its folder holds it now.
    std::shared_ptr<TomoVNS> fromDisk(const std::string& name)
    {
        std::shared_ptr<TomoVNS> m;
        // Built straight from the folder and not asked of the merge, so the result does not lean
        // on a model object held in memory. An import that changed its object without saving would
        // show here.
        capture([&] { m = std::make_shared<TomoVNS>(w.modelPath(name), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station()); });
        return m;
    }
    // Depth of node k below the top node of column (i, j).
    static double depth(TomoVNS& m, int i, int j, int k)
    {
        // NodeZ holds elevations, so subtracting from the top node gives depths that grow
        // downward: a top at 500 and a node at 460 make 40. Node 0 gives 0.
        auto z = m.threeD_Get("NodeZ");
        return z->get(i, j, 0) - z->get(i, j, k);
    }
    // Another VNS model of the merge with one velocity everywhere, saved: the import reads the
    // models as their folders hold them.
    void constantModel(const std::string& name, float velocity)
    {
        w.createModel(name);
        capture([&] {
            auto other = w.f.merge->vns_get(name, false);
            auto slowness = other->threeD_Get("Slowness");
            // The bench's models have 65 × 5 columns; the vertical count is taken from the model.
            // Slowness is 1000 over velocity, so 2222 is stored as about 0.45.
            for (int i = 0; i < 65; ++i)
                for (int j = 0; j < 5; ++j)
                    for (int k = 0; k < other->m_nodeCountZ; ++k)
                        slowness->put(i, j, k, 1000.0f / velocity);
            other->threeD_save();
        });
    }
};

} // namespace

// Two rows with overlapping layer ranges show the order in which rows are applied, and the node
// below both ranges shows that layers nobody chose keep their velocity.
TEST(VNSImportModels, VelocityFromOtherModelsRowByRow)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    // Both source models must exist before the menu entry runs, as the dialog's combos are
    // expected to offer them by name.
    im.constantModel("Slow", 2222);
    im.constantModel("Fast", 3333);
    ModalDriver driver;
    driver.press("Import from existing VNS models", "OK", [](QWidget* d) {
        inPlace(d);
        // The row combos carry no labels of their own, so they are reached by grid position,
        // starting from the layout that holds the "Select attribute" label. A row added above them
        // in the dialog would shift the 3 and 4 used here.
        auto* grid = qobject_cast<QGridLayout*>(beside(d, "Select attribute")->parentWidget()->layout());
        auto combo = [&](int row, int col) { return qobject_cast<QComboBox*>(grid->itemAtPosition(row, col)->widget()); };
        EXPECT_EQ(combo(3, 0)->currentText(), "Do not use");
        combo(3, 0)->setCurrentText("Slow");
        combo(3, 1)->setCurrentIndex(0);
        // Row 3 takes layers 0 to 4 from "Slow" and row 4 layers 2 to 6 from "Fast"; layers 2 to 4
        // are asked for twice.
        combo(3, 2)->setCurrentIndex(4);
        combo(4, 0)->setCurrentText("Fast");
        combo(4, 1)->setCurrentIndex(2);
        combo(4, 2)->setCurrentIndex(6);
    });
    driver.press("Be sure to reload the list of VNS models", "OK");
    capture([&] {
        im.bar->menu_Import_VNS();
        // The edit may still be running when the menu call returns, so the model is not looked at
        // before this wait has ended.
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    auto slowness = im.model->threeD_Get("Slowness");
    // Nodes 0 and 1 come from "Slow" alone. Nodes 2 to 4 lie in both ranges and hold 3333, so the
    // later row overwrites the earlier one. Node 7 is in neither range and keeps the bench's own
    // velocity.
    const std::vector<double> expected = {2222, 2222, 3333, 3333, 3333, 3333, 3333, deepVelocity(7)};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(1000.0 / slowness->get(10, 2, int(k)), expected[k], 0.5) << k;
}

// Goes through the refusals in turn (no delay-time model, an unusable refractor, terms not
// computed) and then two accepted velocity imports. The two spies live through the whole test, so
// their counts at the end cover the refused calls too.
TEST(VNSImportModels, DelayTimeImportsNeedAModelAndAValidRefractor)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    QSignalSpy modified(im.bar.get(), &VNSAnalysisWidget::dataModified);
    QSignalSpy reloads(im.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    // Both refusals share one title and differ in their text, so the text checks tie each box to
    // its menu entry. The answers are queued in the order of the calls below.
    driver.press("No delay time models exist", "OK",
                 [](QWidget* b) { EXPECT_TRUE(ModalDriver::titleOrText(b).contains("Cannot import velocity")); });
    driver.press("No delay time models exist", "OK",
                 [](QWidget* b) { EXPECT_TRUE(ModalDriver::titleOrText(b).contains("Cannot import anisotropy")); });
    capture([&] {
        im.bar->menu_Import_DelayTime();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
        im.bar->menu_Anisotropy_ImportDelayTime();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();

    // From here on a delay-time model exists and the choosers open instead of the first message.
    // The snapshot is taken after this, so that making "DT" cannot count as a change by an import.
    capture([&] { im.w.f.createModel("DT"); });
    const auto original = im.w.snapshot();
    driver.press("Import delay time anisotropy terms", "OK",
                 [](QWidget* d) { qobject_cast<QComboBox*>(beside(d, "Use which refractor"))->setCurrentIndex(5); });
    driver.press("Refractor not valid", "OK");
    capture([&] {
        im.bar->menu_Anisotropy_ImportDelayTime();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    // The refractor stays at the dialog's first choice this time. It gets past the validity check,
    // and the import then stops because "DT" has no anisotropy terms.
    driver.press("Import delay time anisotropy terms", "OK");
    driver.press("Delay time anisotropy terms not computed?", "OK");
    capture([&] {
        im.bar->menu_Anisotropy_ImportDelayTime();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(im.w.snapshot(), original);

    // Text that is no number is passed on as 1, and 250 is cut to 100. The printed call is
    // compared because it shows the value after these limits, which the edit field does not.
    for (const auto& [typed, passed] : std::vector<std::pair<QString, std::string>>{{"abc", "1"}, {"250", "100"}}) {
        // The first run writes the copy "Line1_DelayTime", the second the model itself.
        driver.press("Import delay time velocity field", "OK", [&, typed = typed](QWidget* d) {
            if (typed == "250")
                inPlace(d);
            qobject_cast<QLineEdit*>(beside(d, "Horizontal smoothing (bins)"))->setText(typed);
        });
        const Captured c = capture([&] {
        im.bar->menu_Import_DelayTime();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
        driver.finish();
        EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Import_DelayTime " + passed + " 0 0")) << c.out;
    }
    // One signal for each accepted import, whether it wrote a copy or the model itself, and none
    // from the refused calls before.
    EXPECT_EQ(reloads.count(), 2);
    EXPECT_TRUE(std::filesystem::exists(im.w.modelPath("Line1_DelayTime")));
}

TEST(VNSImportModels, GravityImportWithoutAVolumeDoesNothing)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    const auto original = im.w.snapshot();
    ModalDriver driver;
    // The dialog opens even though the data root holds no gravity project, and is accepted with
    // nothing to choose. The import has to cope with that empty choice and leave the model's
    // snapshot equal.
    driver.press("Import from gravity model volume", "OK");
    capture([&] {
        im.bar->menu_Import_GravityVolume();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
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
        // 5 lies below the least depth, and the printed call shows 10 in its place. The depth is
        // thus limited and printed even though no inversion is there to import.
        setBeside(d, "Maximum depth to modify", "5");
    });
    const Captured c = capture([&] {
        im.bar->menu_Import_SWI();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Import_SWI 10.000000")) << c.out;
    // Accepting the dialog is not enough for a reload: with no inversion there is no new model to
    // list, so neither the signal nor the folder of a copy may appear.
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(im.w.snapshot(), original);
    EXPECT_FALSE(std::filesystem::exists(im.w.modelPath("Line1_SWI")));
}

// One sounding with two velocities gives three depth bands to check: its upper layer, its lower
// layer down to the typed depth, and the untouched model below.
TEST(VNSImportModels, SwiInversionBlendsItsVelocitiesDownToTheMaximumDepth)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    // A surface-wave project "S" of the merge with the run "Run1": 45 m of 1500 over 3000.
    const std::string project = im.w.f.merge->swi_path("S");
    auto description = DataStore::instance();
    description->value_put("Name", "S");
    description->value_put("Units", "Meters");
    auto& fs = QuandorFileSystem::singleton();
    ASSERT_TRUE(fs.path_create(project));
    fs.dataStore_save(project + "/Description.file", description);
    // The first lambda gives the layer thickness, 45 for each layer, and the second the velocity:
    // 1500 for layer 0 and 3000 below it.
    auto record = swiModel(1, [](int) { return 45.0; }, [](int i) { return i == 0 ? 1500.0 : 3000.0; }, 1.0, 2000);
    record->ShotID = 1;
    record->X = 1000;
    record->Y = 0;
    // The folder name under "inversions" is what the chooser later shows as its result, "Run1".
    ASSERT_TRUE(swiSaveResults(project + "/inversions/Run1", 1, {record}));

    const auto original = im.w.snapshot();
    QSignalSpy reloads(im.bar.get(), &VNSAnalysisWidget::reloadModelList);
    ModalDriver driver;
    driver.press("Import SWI inversion", "OK", [](QWidget* d) {
        auto* chooser = d->findChild<SWI_SelectInversionWidget*>();
        // An assertion that fails inside a lambda returns from the lambda alone; here it keeps the
        // lines below from using a null chooser.
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->m_models->currentText(), "S");
        EXPECT_EQ(chooser->m_results->currentText(), "Run1");
        setBeside(d, "Maximum depth to modify", "100");
    });
    const Captured c = capture([&] {
        im.bar->menu_Import_SWI();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(c.printed("VNSAnalysisWidget::menu_Import_SWI 100.000000")) << c.out;
    EXPECT_EQ(reloads.count(), 1);
    // The copy "Line1_SWI" holds the blend; "Line1" is as it was.
    EXPECT_EQ(im.w.snapshot(), original);
    auto copy = im.fromDisk("Line1_SWI");
    auto slowness = copy->threeD_Get("Slowness");
    int blended = 0;
    // Column 2 lies at x = 0 and column 40 at x = 1900, about 1000 to either side of the record.
    // With a single record in the run, both are expected to hold the same velocities.
    for (const auto& [i, j] : {std::pair{2, 2}, std::pair{40, 0}})
        for (int k = 0; k < copy->m_nodeCountZ; ++k) {
            const double d = Imports::depth(*copy, i, j, k);
            // A node at depth 30 is expected at 1500, one at 60 at 3000, and one at 120 at the
            // velocity the bench gave its layer.
            const double expected = d < 45 ? 1500 : (d < 100 ? 3000 : (k == 0 ? topVelocity(i) : deepVelocity(k)));
            blended += d < 100 ? 1 : 0;
            EXPECT_NEAR(1000.0 / slowness->get(i, j, k), expected, 0.5) << i << " " << k << " depth " << d;
        }
    // Guards against a loop that passes on untouched nodes alone: at least six nodes of the two
    // columns must lie above the maximum depth.
    EXPECT_GE(blended, 6);
}

TEST(VNSImportModels, UpholeSurveyBlendsDownToTheChosenLayerWithTheClampedRadius)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    // Two upholes of the data root's survey "U": 2000 at the line's west end, 3000 at its east.
    capture([&] {
        UpholeSurvey survey(im.w.f.root, "U");
        for (const auto& [x, v] : {std::pair{0.0, 2000.0}, std::pair{3000.0, 3000.0}}) {
            auto location = survey.add(x, 0, 0, x == 0 ? "West" : "East", "UpholeType_DepthTime");
            // Depth-time pairs of a constant velocity, in milliseconds: at v = 2000 a depth of 100
            // takes 1000 · 100 / 2000 = 50.
            for (int d = 10; d <= 600; d += 10)
                location->add_depth_time(d, 1000.0 * d / v, 1000.0 * d / v);
        }
        survey.save();
    });
    const auto original = im.w.snapshot();
    ModalDriver driver;
    driver.press("Import velocity from uphole survey", "OK", [](QWidget* d) {
        auto* upholes = d->findChild<UpholeSelectionWidget*>();
        ASSERT_TRUE(upholes);
        EXPECT_EQ(upholes->m_surveys->currentText(), "U");
        // Below the least radius: 50 is used.
        setBeside(d, "Horizontal smooth radius (ft/m)", "20");
        // Entry 3 of the layer list makes node 3 the deepest one changed; the loop at the end
        // expects nodes 4 and 5 as they were.
        qobject_cast<QComboBox*>(beside(d, "Maximum depth to modify"))->setCurrentIndex(3);
    });
    capture([&] {
        im.bar->menu_Import_Uphole();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    EXPECT_EQ(im.w.snapshot(), original);

    std::shared_ptr<UpholeSurvey> survey;
    // The expected velocities come from the saved survey, read through the data library, and not
    // from the object that wrote it.
    capture([&] { survey = DPM::uphole_get(im.w.f.root, "U"); });
    auto copy = im.fromDisk("Line1_Uphole");
    auto slowness = copy->threeD_Get("Slowness");
    // At x = 1000 the radius decides the mix of the two upholes.
    const int i = 22, j = 2;
    // Node columns start at −100 and are 50 apart, so column 22 is x = −100 + 1100 = 1000: 1000
    // from the west uphole and 2000 from the east one.
    const double x = -100 + 50.0 * i, y = 0;
    for (int k = 0; k < 6; ++k) {
        // The top node has depth 0; the survey is asked at 0.1 there.
        const double d = std::max(0.1, Imports::depth(*copy, i, j, k));
        if (k <= 3) {
            const double near = survey->velocityAtDepth(x, y, d, 50);
            // First shows that the radius matters at this place: 50 and 1000 give velocities more
            // than 50 apart. The match with radius 50 below therefore says something about the
            // radius used.
            EXPECT_GT(std::fabs(near - survey->velocityAtDepth(x, y, d, 1000)), 50) << k;
            EXPECT_NEAR(1000.0 / slowness->get(i, j, k), near, 0.5) << k;
        } else {
            EXPECT_NEAR(1000.0 / slowness->get(i, j, k), deepVelocity(k), 0.01) << k;
        }
    }
}

TEST(VNSImportModels, GravityVolumeFillsTheTypedAttributeOfTheModel)
{
    Imports im;
    ASSERT_TRUE(im.bar) << im.w.f.built.out;
    // A gravity project "G" of the data root with a model "M" over the line and a volume "Rho" of 2.5.
    capture([&] {
        GravityProject project(im.w.f.root, "G");
        // The surface table gets its three columns but no rows.
        auto surface = Table::instance("t", 1);
        for (const char* column : {"Easting", "Northing", "Value"})
            surface->column_index(column, DataType::Float64);
        GravityModel model("M", project.model_path("M"), -200, -300, 100, 36, 7, 2, -1000, 3, 10, surface, 1.0, true);
        auto rho = model.volume_get("Rho");
        // With one value throughout, each model node must come out at 2.5 however the import
        // interpolates between the volume's nodes.
        rho->clear(2.5f);
        model.volume_save("Rho");
    });
    const auto before = im.w.snapshot();
    ModalDriver driver;
    driver.press("Import from gravity model volume", "OK", [](QWidget* d) {
        auto* gravity = d->findChild<GravitySelectionWidget*>();
        ASSERT_TRUE(gravity);
        EXPECT_EQ(gravity->m_projects->currentText(), "G");
        EXPECT_EQ(gravity->m_models->currentText(), "M");
        gravity->m_volumes->tryToSelect("Rho");
        EXPECT_EQ(gravity->m_volumes->currentText(), "Rho");
        // A new attribute name typed into the combo.
        for (auto* combo : d->findChildren<ComboStringList*>())
            if (combo->isEditable())
                combo->setEditText("Density");
    });
    capture([&] {
        im.bar->menu_Import_GravityVolume();
        EXPECT_TRUE(waitForEdit(im.bar.get()));
    });
    driver.finish();
    // Written into the window's own model, and saved.
    EXPECT_NE(im.w.snapshot(), before);
    auto saved = im.fromDisk("Line1");
    // The list is kept in a variable so that begin and end belong to the same container.
    const auto names = saved->threeD_List();
    ASSERT_NE(std::find(names.begin(), names.end(), "Density"), names.end());
    auto density = saved->threeD_Get("Density");
    // The first column, one in the middle and the last of the 65 × 5, each over its full depth, so
    // that a gap at the model's edges would show.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{30, 2}, std::pair{64, 4}})
        for (int k = 0; k < saved->m_nodeCountZ; ++k)
            EXPECT_FLOAT_EQ(density->get(i, j, k), 2.5f) << i << " " << j << " " << k;
    // The import adds its attribute beside the others: the velocity at node 3 is still the
    // bench's.
    EXPECT_FLOAT_EQ(1000.0f / saved->threeD_Get("Slowness")->get(30, 2, 3), float(deepVelocity(3)));
}
