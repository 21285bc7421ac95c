// The VNS analysis window: its menus, the small slots, the model copies that the editing actions
// write, and the runs it hands to the job runner or prepares for a cluster.

#include "FailingSave.h"
#include "TomoRunChecks.h"
#include "VnsWorkbench.h"

#include "Shared/Base/DataStore.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"
#include "VNS/VNSAnalysisWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWizard>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Values = StoreValues;

// Calls the slots of the VNS analysis window on a project on disk and checks what they leave
// behind: model folders, the merge's Description.file, execution.data and the starts noted by
// RecordingStarter. Answers to the dialogs are queued in a ModalDriver before the slot that opens
// them is called. Where a slot goes on working after it returns, waitForEdit has to come before
// the files are read. The readers here go by path, so they show what was saved and not what the
// window holds in memory.
struct Bar : VnsBar {
    std::shared_ptr<DataStore> executionData() const
    {
        return QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data");
    }
    std::shared_ptr<DataStore> description(const std::string& name = "Line1") const
    {
        return QuandorFileSystem::singleton().dataStore_read(w.modelPath(name) + "/Description.file");
    }
    std::string mergeDescriptionFile() const { return w.f.merge->path() + "/Description.file"; }
};

// Pixels of a region darker than the grey level (0 black … 255 white).
int pixelsDarkerThan(const QImage& image, const QRect& rect, int grey)
{
    int n = 0;
    // Clipping keeps pixel() inside the image when a widget's rectangle reaches past the picture.
    // With no overlap the area is empty and the count is 0.
    const QRect area = rect.intersected(image.rect());
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < grey ? 1 : 0;
    return n;
}

// Looks the field up by its object name. A missing one records a failure and yields a text that no
// expected value equals, so the dialog's other checks still run instead of meeting a null pointer.
QString edit(QWidget* dialog, const char* name)
{
    auto* e = dialog->findChild<QLineEdit*>(name);
    EXPECT_TRUE(e) << name;
    return e ? e->text() : QString("(missing)");
}

} // namespace

TEST(VNSAnalysisWidget, ButtonsAndMenusInOrder)
{
    Bar b;
    // The assertion is fatal because the lines after it dereference bar; the output of the
    // project's build is printed with the failure.
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const std::vector<std::string> seen = menuEntries(b.bar.get());
    // Names in brackets are the buttons, "---" is a separator, and the entries under a button
    // follow it. The texts are compared exactly, down to the space that ends the gravity volume
    // entry.
    const std::vector<std::string> expected = {
        "[Analysis]",
        "Batch job: Launch model update",
        "Batch job: Compute errors and residuals",
        "---",
        "Generate synthetic uphole survey using current velocity field",
        "Generate synthetic picks - OVERWRITES ALL PICKS",
        "[Constraint]",
        "Blending function: Set to constant",
        "Blending function: Layer method",
        "Blending function: Delay time model refractors",
        "[Anisotropy]",
        "Import: Anisotropy from delay time model",
        "[Modifications]",
        "---",
        "Import: Velocity field from SWI inversion",
        "Import: Velocity field from delay time model",
        "Import: ASCII file",
        "Import: SEGY file",
        "Import: VNS model",
        "Import: SimpleVolume velocity",
        "Import: Uphole survey",
        "---",
        "Set layer velocities",
        "Set layer values - any attribute",
        "Horizontal smoothing - any attribute",
        "Vertical smoothing - any attribute",
        "Polygon edit - any attribute",
        "---",
        "Gravity: Import attribute from gravity volume ",
        "Gravity: Compute velocity using Gardner relation",
        "Gravity: Compute density using Gardner relation",
        "Gravity: Compute Gardner Alpha/Beta",
        "---",
        "Generate random ASCII (x,y,z,v) for testing",
        "[Export]",
        "Export velocity to SEG-Y - use model grid",
        "Export velocity to SEG-Y - use CSV file to define grid",
        "Export any attribute to ASCII file",
        "Export any attribute to ASCII file - use Tarnwick template file",
    };
    // The database and statics buttons carry menus of their own after these five.
    ASSERT_GE(seen.size(), expected.size());
    // The size check before this must be fatal: with fewer entries seen, the end of the range
    // would lie past the end of the vector.
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + long(expected.size())), expected);
}

TEST(VNSAnalysisWidget, LaunchProfileAndWaterVelocity)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    capture([&] { b.bar->display_LaunchProfile(); });
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCVNSProfileWidget"});
    // The command line names only the widget to open; the merge and the model reach it through
    // execution.data. Comparing the whole map also catches an extra key.
    EXPECT_EQ(storeValues(b.executionData()), (Values{{"Merge_Name", "line"}, {"ModelName_VNS", "Line1"}}));

    // The water-velocity slot saves the arrays and reports the change.
    const std::string file = b.w.modelPath() + "/threed.data";
    const std::string before = readFile(file);
    // This changes the array in memory only, so the file can differ below only if the slot writes
    // it.
    b.model->threeD_Get("Slowness")->put(3, 2, 1, 0.25f);
    QSignalSpy modified(b.bar.get(), &VNSAnalysisWidget::dataModified);
    capture([&] {
        b.bar->handleWaterVelMod();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    EXPECT_EQ(modified.count(), 1);
    EXPECT_NE(readFile(file), before);
}

TEST(VNSAnalysisWidget, AnEditIntoANewModelCopiesUnderTheNewNameAndLeavesTheOriginal)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto original = b.w.snapshot();
    // The original is held in two places: the snapshot covers its files, this value the array in
    // the window's memory. An edit could spoil one and leave the other intact.
    const float before = b.model->threeD_Get("Slowness")->get(10, 2, 0);

    // "Set layer velocities" with the new-model box as it opens: the copy "Line1_SetLayer".
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* dialog) {
        auto* box = dialog->findChild<QCheckBox*>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(editBeside(dialog, "New model name")->text(), "Line1_SetLayer");
    });
    capture([&] {
        b.bar->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    const std::string folder = b.w.modelPath("Line1_SetLayer");
    for (const char* name : {"Description.file", "threed.data", "ShotTable", "StationTable"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_EQ(b.description("Line1_SetLayer")->value_get("Name"), "Line1_SetLayer");
    const auto copy = b.w.read("Line1_SetLayer");
    EXPECT_EQ(copy->m_name, "Line1_SetLayer");
    // Slowness is 1000 / velocity, so the dialog's untouched velocity of 3000 is stored as 0.3333.
    EXPECT_NEAR(copy->threeD_Get("Slowness")->get(10, 2, 0), 1000.0f / 3000.0f, 1e-6);
    EXPECT_EQ(b.w.snapshot(), original);
    EXPECT_EQ(b.bar->m_model, b.model);
    EXPECT_EQ(b.bar->m_model->m_name, "Line1");
    // The options are checked besides m_name because the name in Description.file must survive the
    // next save. If the copy's name had stayed in them, the save below would write
    // "Line1_SetLayer" into the original's folder.
    EXPECT_EQ(b.bar->m_model->m_options->value_get("Name"), "Line1");
    EXPECT_EQ(b.model->threeD_Get("Slowness")->get(10, 2, 0), before);
    // A later save of the original keeps its name.
    capture([&] { b.bar->m_model->save_base(); });
    EXPECT_EQ(b.description()->value_get("Name"), "Line1");

    // Unchecked: the window's own model, in place.
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* dialog) { inPlace(dialog); });
    capture([&] {
        b.bar->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    // Editing in place has to reach both the model the window shows and the files, so the second
    // check reads the model from disk.
    EXPECT_NEAR(b.model->threeD_Get("Slowness")->get(10, 2, 0), 1000.0f / 3000.0f, 1e-6);
    EXPECT_NEAR(b.w.read()->threeD_Get("Slowness")->get(10, 2, 0), 1000.0f / 3000.0f, 1e-6);
}

// A copy whose save fails on the worker: said as the new-model box says it, nothing of the copy
// stays (no folder to be listed or opened later), and the window's own model is as it was.
TEST(VNSAnalysisWidget, ACopyThatCannotBeSavedSaysWhyAndLeavesNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto original = b.w.snapshot();
    // Listed before the attempt, so that the comparison at the end covers the whole VNS folder and
    // would also show a leftover under another name than the copy's.
    const auto folders = folderFiles(b.w.f.merge->path_sub("VNS"));
    {
        // Declared inside the braces, so it ends with them and the checks after the block run
        // without it.
        FailingSave failing(0);
        ModalDriver driver;
        driver.press("Modify velocity of selected layers", "OK");
        // The answers are queued in the order the windows appear: first the edit's own dialog,
        // then the message about the failed save.
        driver.press("Model Line1_SetLayer could not be saved", "OK", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot create new model"));
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("could not write")) << ModalDriver::titleOrText(box).toStdString();
        });
        capture([&] {
            b.bar->menu_Modify_SetLayerVelocity();
            EXPECT_TRUE(waitForEdit(b.bar.get()));
        });
        driver.finish();
        // Ties the message to the save that was made to fail, and not to a refusal of the name.
        EXPECT_TRUE(failing.m_failed);
    }
    EXPECT_FALSE(std::filesystem::exists(b.w.modelPath("Line1_SetLayer")));
    EXPECT_EQ(folderFiles(b.w.f.merge->path_sub("VNS")), folders);
    EXPECT_EQ(b.w.snapshot(), original);
    EXPECT_EQ(b.bar->m_model->m_options->value_get("Name"), "Line1");
}

TEST(VNSAnalysisWidget, RefusedCopyNamesWriteNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto folders = folderFiles(b.w.f.merge->path_sub("VNS"));
    // A refused name must not make the model list reload either; the count is taken once, over all
    // four cases.
    QSignalSpy reloads(b.bar.get(), &VNSAnalysisWidget::reloadModelList);
    struct Case {
        QString name;
        QString message;
    };
    // One name is taken, one is empty and one holds a path separator. The last, "..", has no
    // separator but means the parent folder, so a check for slashes alone would let it through.
    for (const Case& c : {Case{"Line1", "Model Line1 already exists"}, Case{"", "Model name not valid"},
                          Case{"a/b", "Model name not valid"}, Case{"..", "Model name not valid"}}) {
        ModalDriver driver;
        driver.press("Modify velocity of selected layers", "OK",
                     [&](QWidget* dialog) { editBeside(dialog, "New model name")->setText(c.name); });
        driver.press(c.message, "OK", [](QWidget* box) { EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot create new model")); });
        capture([&] {
            b.bar->menu_Modify_SetLayerVelocity();
            // The refusal comes before any work is started, which is why this test has nothing to
            // wait for.
            EXPECT_FALSE(b.bar->working()) << c.name.toStdString();
        });
        driver.finish();
    }
    EXPECT_EQ(reloads.count(), 0);
    EXPECT_EQ(folderFiles(b.w.f.merge->path_sub("VNS")), folders);
}

TEST(VNSAnalysisWidget, UpdateWizardShowsDefaultsStoresThemAndStartsTheJob)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    ModalDriver driver;
    driver.expect("VNS model update", [](QWidget* window) {
        auto* wizard = qobject_cast<QWizard*>(window);
        ASSERT_TRUE(wizard);
        std::vector<std::string> titles;
        for (int id : wizard->pageIds())
            titles.push_back(wizard->page(id)->title().toStdString());
        // pageIds() gives the ids in ascending order, so this fixes the order of the pages as well
        // as their titles.
        EXPECT_EQ(titles, (std::vector<std::string>{"Options", "Travel time pick options",
                                                    "HTI Anisotropy", "Offset range exclusion",
                                                    "Velocity constraints", "Inversion constraint",
                                                    "Depth weighting scheme", "Additional velocity constraints",
                                                    "Velocity interpolation options", "Computation method"}));
        EXPECT_EQ(edit(window, "leIterations"), "15");
        EXPECT_EQ(edit(window, "leMaxOff"), "10000");
        EXPECT_EQ(edit(window, "leName"), "Line1_update");
        EXPECT_EQ(window->findChild<QComboBox*>("Pick_Name")->currentText(), "Pick_User");
        EXPECT_FALSE(window->findChild<QCheckBox*>("UseBlendFunction")->isEnabled());
        // Choosing the offset weighting leaves both depth weightings off, which the job shows
        // below as two zeros.
        radioWithText(window, "Weight using trace offset")->setChecked(true);
        showAndGrab(window, "UpdateWizard");
        wizard->accept();
    });
    capture([&] {
        b.bar->menu_Analysis_Default();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();

    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_TRUE(starter.starts()[0].program.endsWith("/Quandor_SingleCPU"));
    const Values job = storeValues(b.executionData());
    EXPECT_EQ(job.at("ClassName"), "TomoVNSJob_CPU");
    // The job calls this option ForceIncrease. The check box's own name, chkForceIncrease, must
    // not appear in the job, yet it is the key under which the merge keeps the value.
    EXPECT_EQ(job.at("ForceIncrease"), "1");
    EXPECT_EQ(job.count("chkForceIncrease"), 0u);
    EXPECT_EQ(job.at("comboIncreaseLayer"), "1");
    EXPECT_EQ(job.at("radCompVNS"), "1");
    EXPECT_EQ(job.at("radWeightDepth"), "0");
    EXPECT_EQ(job.at("radWeightDepthSq"), "0");
    EXPECT_EQ(job.at("leIterations"), "15");
    EXPECT_EQ(job.at("leName"), "Line1_update");
    EXPECT_EQ(job.at("Pick_Name"), "Pick_User");
    EXPECT_EQ(job.at("Merge_Name"), "line");
    EXPECT_EQ(job.at("ModelName_VNS"), "Line1");
    EXPECT_EQ(job.at("QuandorPath"), b.w.f.merge->projectPath());
    // The count catches a key added to or lost from the job that the lines above do not name.
    EXPECT_EQ(job.size(), 53u);

    // Every bound key is kept for the merge, on disk too.
    const Values stored =
        storeValues(QuandorFileSystem::singleton().dataStore_read(b.mergeDescriptionFile())->tree_get("TOMO_JOB"));
    // Only these 23 of the job's values are kept. The new model's name, the pick and the weighting
    // choice are not among them. The values are stored as text, so "1.00" keeps its two decimals.
    const Values bound = {{"leMinOff", "200"},          {"leMaxOff", "10000"},        {"leDecimation", "2"},
                          {"lePickShift", "0"},         {"leIterations", "15"},       {"chkExcludeOffset", "0"},
                          {"leExcludeMinOff", "4000"},  {"leExcludeMaxOff", "7000"},  {"chkForceIncrease", "1"},
                          {"leIncreaseFactor", "1.00"}, {"leMinVel", "800"},          {"leMaxVel", "20000"},
                          {"chkSmooth", "1"},           {"leSmoothRad", "1"},         {"chkSmoothV", "0"},
                          {"leSmoothVRad", "1"},        {"leSmoothVStrength", "0.1"}, {"chkInterpRayMin", "1"},
                          {"leInterpRayMin", "2000"},   {"chkInterpRayMax", "0"},     {"leInterpRayMax", "20000"},
                          {"chkInterpLowFold", "0"},    {"leInterpLowFold", "10"}};
    EXPECT_EQ(stored, bound);

    // A changed value comes back the next time.
    driver.expect("VNS model update", [](QWidget* window) {
        // Still 15 from the first run. The 4 typed here is accepted, and the second wizard must
        // open with it.
        EXPECT_EQ(edit(window, "leIterations"), "15");
        window->findChild<QLineEdit*>("leIterations")->setText("4");
        qobject_cast<QWizard*>(window)->accept();
    });
    driver.expect("VNS model update", [](QWidget* window) {
        EXPECT_EQ(edit(window, "leIterations"), "4");
        qobject_cast<QWizard*>(window)->reject();
    });
    capture([&] {
        b.bar->menu_Analysis_Default();
        b.bar->menu_Analysis_Default();
    });
    driver.finish();
    // One start from the first run and one from the accepted 4; the rejected wizard adds none.
    EXPECT_EQ(starter.starts().size(), 2u);
}

TEST(VNSAnalysisWidget, CancelledWizardChangesNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    // Saving first puts the merge's present state on disk, so a difference found below comes from
    // the cancelled wizard and not from changes that were still waiting to be saved.
    capture([&] { b.w.f.merge->dataStore_Save(); });
    const std::string before = readFile(b.mergeDescriptionFile());
    ModalDriver driver;
    driver.expect("VNS model update", [](QWidget* window) { qobject_cast<QWizard*>(window)->reject(); });
    capture([&] {
        b.bar->menu_Analysis_Default();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    EXPECT_TRUE(starter.starts().empty());
    EXPECT_EQ(readFile(b.mergeDescriptionFile()), before);
}

TEST(VNSAnalysisWidget, MpiChoicePreparesAClusterRun)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // The expected name is put together from the merge "line", the kind of run and the model
    // "Line1".
    const Values job = preparedClusterRun("VNS model update", "Distributed via MPI - block analysis code",
                                          "line_VNS_Line1", [&] { b.bar->menu_Analysis_Default(); });
    // A run on a single machine names its job class; a cluster run has no such key and names its
    // process under ProcessMPI instead.
    EXPECT_EQ(job.count("ClassName"), 0u);
    EXPECT_EQ(job.at("TomoType"), "VNS");
    EXPECT_EQ(job.at("ProcessMPI"), "ProcessMPI_VNS");
    EXPECT_EQ(job.at("ModelName_VNS"), "Line1");
}

TEST(VNSAnalysisWidget, ErrorHtiAndSyntheticPickRuns)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    ModalDriver driver;
    driver.expect("Compute errors and residuals", [](QWidget* window) {
        EXPECT_FALSE(radioWithText(window, "Run on single machine - GPU")->isEnabled());
        // The job traces rays for its weights: only the method it runs is offered, and the other
        // says why it is not.
        QRadioButton* eikonal = radioWithText(window, "Use Eikonal solver");
        QRadioButton* standard = radioWithText(window, "Use standard VNS approach");
        ASSERT_TRUE(eikonal && standard);
        EXPECT_TRUE(standard->isChecked());
        EXPECT_TRUE(standard->isEnabled());
        EXPECT_FALSE(eikonal->isChecked());
        EXPECT_FALSE(eikonal->isEnabled());
        EXPECT_TRUE(eikonal->toolTip().startsWith("Not available")) << eikonal->toolTip().toStdString();
        EXPECT_TRUE(eikonal->toolTip().contains("ray path")) << eikonal->toolTip().toStdString();
        // A click on the disabled choice changes nothing.
        auto* wizard = qobject_cast<QWizard*>(window);
        // The solver choice is not on the first page, so the wizard is shown and moved on by one.
        // It must be exposed before the click, or the click would prove nothing about the disabled
        // button.
        wizard->show();
        wizard->next();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
        QTest::mouseClick(eikonal, Qt::LeftButton);
        EXPECT_TRUE(standard->isChecked());
        const QImage page = showAndGrab(window, "ComputeErrorSolverPage");
        // The disabled choice is drawn, greyed: no dark text where the enabled choice has it.
        const QRect eikonalArea(eikonal->mapTo(window, QPoint(0, 0)), eikonal->size());
        const QRect standardArea(standard->mapTo(window, QPoint(0, 0)), standard->size());
        // Three counts tell greyed from missing: the disabled choice has pixels darker than 215,
        // so it is drawn, but none darker than 100, while the enabled one has more than 50 of
        // those.
        EXPECT_GT(pixelsDarkerThan(page, eikonalArea, 215), 50);
        EXPECT_EQ(pixelsDarkerThan(page, eikonalArea, 100), 0);
        EXPECT_GT(pixelsDarkerThan(page, standardArea, 100), 50);
        wizard->accept();
    });
    capture([&] {
        b.bar->menu_Analysis_ComputeError();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    Values job = storeValues(b.executionData());
    // The job class is the one the model update uses; JustComputeError tells the two runs apart.
    // The whole map is compared, so options of the update that do not belong here would fail the
    // test.
    EXPECT_EQ(job, (Values{{"JustComputeError", "1"},
                           {"leMinOff", "0"},
                           {"leMaxOff", "8000"},
                           {"leDecimation", "6"},
                           {"radCompVNS", "1"},
                           {"radCompEikonal", "0"},
                           {"Merge_Name", "line"},
                           {"QuandorPath", b.w.f.merge->projectPath()},
                           {"ModelName_VNS", "Line1"},
                           {"ClassName", "TomoVNSJob_CPU"}}));

    // The HTI test run has no menu entry; it is reached as a slot.
    driver.press("Compute HTI", "OK");
    // invokeMethod finds a method by name only if it is declared as a slot or invokable; the
    // direct call further down would compile without that.
    capture([&] { QMetaObject::invokeMethod(b.bar.get(), "menu_Analysis_TestHTI"); });
    driver.finish();
    job = storeValues(b.executionData());
    // The test run has its own flag and leaves UseHTI off. It does a single iteration, and its
    // model name is the current one with "_HTITEST" added.
    EXPECT_EQ(job.at("TestHTI"), "1");
    EXPECT_EQ(job.at("UseHTI"), "0");
    EXPECT_EQ(job.at("leIterations"), "1");
    EXPECT_EQ(job.at("leName"), "Line1_HTITEST");
    EXPECT_EQ(job.at("ClassName"), "TomoVNSJob_CPU");

    driver.press("Compute HTI", "Cancel");
    capture([&] {
        b.bar->menu_Analysis_TestHTI();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    driver.finish();
    // The error run and the confirmed HTI run make two; the cancelled one must not add a third.
    EXPECT_EQ(starter.starts().size(), 2u);

    // No answer is queued for this slot: it starts its job without a dialog.
    capture([&] {
        b.bar->menu_Analysis_SyntheticPicks();
        EXPECT_TRUE(waitForEdit(b.bar.get()));
    });
    EXPECT_EQ(starter.starts().size(), 3u);
    // Nothing of the HTI run before it, such as TestHTI or leIterations, may remain: each run
    // replaces the contents of execution.data and does not add to them.
    EXPECT_EQ(storeValues(b.executionData()), (Values{{"Merge_Name", "line"},
                                                      {"QuandorPath", b.w.f.merge->projectPath()},
                                                      {"ModelName_VNS", "Line1"},
                                                      {"ClassName", "TomoVNSJob_SyntheticPick"}}));
}
