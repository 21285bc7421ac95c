// The AANS analysis window: its menus, the model copies the editing actions write, the layer
// edits, and the runs it hands to the job runner or prepares for a cluster, sharing the wizard
// settings with the VNS window of the same merge.

#include "AansWorkbench.h"
#include "TomoRunChecks.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/Tools_AANS.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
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

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Values = StoreValues;

// Holds a merge with the model Area1 and the analysis window on it. Members are destroyed in
// reverse order, so the window goes first, then the model, and the workbench with its project
// folder last; keep the declaration order.
struct Bar {
    AansWorkbench w;
    std::shared_ptr<AANS_Model> model;
    std::unique_ptr<AANS_AnalysisWidget> bar;
    Bar()
    {
        // If the workbench could not be built, the window pointer stays null. Each test therefore
        // asserts it first and prints the build output.
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->aans_get("Area1", false);
            bar = std::make_unique<AANS_AnalysisWidget>(w.f.merge, model);
        });
    }
    // Reads the file anew on each call, so after a second run it shows the settings of that run.
    std::shared_ptr<DataStore> executionData() const
    {
        return QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data");
    }
    std::shared_ptr<DataStore> description(const std::string& name = "Area1") const
    {
        return QuandorFileSystem::singleton().dataStore_read(w.modelPath(name) + "/Description.file");
    }
};

// Finds a box by its exact label. A label that is not found is recorded as a failure here, with
// its text, before null is returned.
QCheckBox* check(QWidget* dialog, const QString& text)
{
    for (auto* c : dialog->findChildren<QCheckBox*>())
        if (c->text() == text)
            return c;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

// Looks up by object name instead of label. These names matter beyond the test, as several of them
// are also the keys of the job settings.
QLineEdit* named(QWidget* dialog, const char* name)
{
    auto* e = dialog->findChild<QLineEdit*>(name);
    EXPECT_TRUE(e) << name;
    return e;
}

} // namespace

TEST(AANS_AnalysisWidget, ButtonsAndMenusInOrder)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out << b.w.made.out;
    // The database and statics buttons come after the five menu buttons.
    const std::vector<std::string> seen = menuEntries(b.bar.get(), {"Database", "Statics"});
    // Names in brackets are the menu buttons, the entries below each belong to it, and --- is a
    // separator. The whole list is compared, so adding, renaming or moving an entry fails here.
    const std::vector<std::string> expected = {
        "[Analysis]",
        "Batch job: Launch model update",
        "---",
        "Generate synthetic picks - OVERWRITES Pick_User field!!!!",
        "[Constraint]",
        "Blending function: Set to constant",
        "Blending function: Define using depths",
        "Blending function: Import from ASCII file",
        "Blending function: Import from SEGY file",
        "[Export]",
        "Export attribute to SEG-Y - use model grid",
        "Export attribute to SEG-Y - use CSV file to define grid",
        "Export attribute to ASCII - use model grid",
        "Export attribute to ASCII - use CSV file to define grid",
        "[Import]",
        "Import velocity from SEG-Y",
        "Import velocity from ASCII",
        "Import velocity from uphole survey",
        "[Modifications]",
        "Set layer velocities",
        "Set layer values - any attribute",
        "Horizontal smoothing - any attribute",
        "Vertical smoothing - any attribute"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(b.bar->m_analysisButton->text(), "Analysis");
    // The delay-time blend has a slot and no entry: reached by name only.
    ModalDriver driver;
    // The answer is set up before the slot is called, because the message box opens inside the
    // call and has to be closed before the call can return.
    driver.press("No delay time models exist", "OK",
                 [](QWidget* box) { EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot generate blend")); });
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    // Calling by name works only while the function stays known to Qt's meta-object system. The
    // direct connection runs it before invokeMethod returns, so the signal count can be read right
    // afterwards.
    capture([&] { QMetaObject::invokeMethod(b.bar.get(), "menu_Blend_DelayTime", Qt::DirectConnection); });
    driver.finish();
    EXPECT_EQ(modified.count(), 0);
}

TEST(AANS_AnalysisWidget, DelayTimeBlendOpensTheModelAndChangesNoData)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // With a delay-time model present the slot gets past the refusal tested above and opens its
    // dialog.
    capture([&] { b.w.f.createModel("dt"); });
    const auto before = b.w.snapshot();
    ModalDriver driver;
    driver.press("Delay time blend function", "OK", [](QWidget* dialog) {
        EXPECT_EQ(field<QLineEdit>(dialog, "Weathering layer blend percent")->text(), "0");
        EXPECT_EQ(field<QLineEdit>(dialog, "Blend for refractor 5")->text(), "100.0");
    });
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    capture([&] { b.bar->menu_Blend_DelayTime(); });
    driver.finish();
    // Accepting the dialog signals a change once, even though the files on disk stay as they were.
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(b.w.snapshot(), before);
}

TEST(AANS_AnalysisWidget, CopiesGoUnderTheAansFolderAndRefusedNamesWriteNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto original = b.w.snapshot();
    // The widget supplies the name field that getUpdateModel reads; from the suffix SetLayer it
    // proposes Area1_SetLayer. deleteLater only schedules the deletion, so the field still exists
    // when the name is read.
    b.bar->createNewModelWidget("SetLayer")->deleteLater();
    std::shared_ptr<AANS_Model> copy;
    capture([&] { copy = b.bar->getUpdateModel(); });
    ASSERT_TRUE(copy);
    const std::string folder = b.w.modelPath("Area1_SetLayer");
    for (const char* name : {"Description.file", "threed.data", "ShotTable", "StationTable"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    // Both kinds of model have a folder under the merge, so a copy written to the VNS side would
    // be an easy mistake to miss.
    EXPECT_FALSE(std::filesystem::exists(b.w.f.merge->path_sub("VNS") + "/Area1_SetLayer"));
    EXPECT_EQ(b.description("Area1_SetLayer")->value_get("Name"), "Area1_SetLayer");
    EXPECT_EQ(copy->m_name, "Area1_SetLayer");
    EXPECT_EQ(b.w.snapshot(), original);
    // Making a copy does not switch the window to it: the model being shown is still Area1, with
    // its options untouched.
    EXPECT_EQ(b.bar->m_model->m_options->value_get("Name"), "Area1");

    // Taken after the good copy, so the comparison at the end covers what the refused names might
    // add.
    const auto folders = folderFiles(b.w.f.merge->path_sub("AANS"));
    struct Case {
        QString name;
        QString message;
    };
    // One name that is taken, one that is empty and one with a path separator, which would
    // otherwise reach into another folder.
    for (const Case& c : {Case{"Area1", "Model Area1 already exists"}, Case{"", "Model name not valid"},
                          Case{"a/b", "Model name not valid"}}) {
        // A fresh widget for each case resets the name field, so no case depends on the text left
        // by the one before.
        b.bar->createNewModelWidget("X")->deleteLater();
        b.bar->m_newModelName->setText(c.name);
        ModalDriver driver;
        driver.press(c.message, "OK");
        std::shared_ptr<AANS_Model> result;
        capture([&] { result = b.bar->getUpdateModel(); });
        driver.finish();
        // A refused name gives a null model, which the editing actions have to treat as a reason
        // to stop.
        EXPECT_FALSE(result) << c.name.toStdString();
    }
    EXPECT_EQ(folderFiles(b.w.f.merge->path_sub("AANS")), folders);
}

TEST(AANS_AnalysisWidget, ACopyThatCannotBeSavedSaysWhyAndLeavesNothing)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    expectARefusedCopyLeavesNothing(b, "Area1", "AANS");
}

TEST(AANS_AnalysisWidget, LayerEditsListElevationsWriteTheCopyAndSignalInOrder)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    const auto original = b.w.snapshot();
    // Both signals write into one list, which makes their order visible; separate counters would
    // show only how often each came.
    std::vector<std::string> order;
    QObject::connect(b.bar.get(), &AANS_AnalysisWidget::reloadModelList, [&] { order.push_back("reloadModelList"); });
    QObject::connect(b.bar.get(), &AANS_AnalysisWidget::dataModified, [&] { order.push_back("dataModified"); });
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* dialog) {
        auto* top = field<ComboStringList>(dialog, "Top layer");
        ASSERT_TRUE(top);
        EXPECT_EQ(top->count(), 57);
        // The entries are elevations listed downwards, so the position in the list, not the text,
        // gives the layer index.
        EXPECT_EQ(top->itemText(0), "320.000000");
        EXPECT_EQ(top->itemText(1), "280.000000");
        // Index 2 as bottom, with the top left at its first entry, selects layers 0 to 2. The
        // velocity then goes from 2000 at layer 0 to 4000 at layer 2.
        field<ComboStringList>(dialog, "Bottom layer")->setCurrentIndex(2);
        setField(dialog, "Velocity at top", "2000");
        setField(dialog, "Velocity at bottom", "4000");
    });
    capture([&] {
        b.bar->menu_Modify_SetLayerVelocity();
        // The wait is inside the capture, so the files and signals are checked once the edit's
        // work has ended.
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    // The model list has to be reloaded before the change is announced, and each signal comes
    // exactly once.
    EXPECT_EQ(order, (std::vector<std::string>{"reloadModelList", "dataModified"}));
    EXPECT_EQ(b.w.snapshot(), original);
    // Opens the copy from its folder instead of asking the window, so the values below are those
    // that were saved.
    auto copy = std::make_shared<AANS_Model>(b.w.modelPath("Area1_SetLayer"), b.w.f.merge->geometry_Shot(),
                                             b.w.f.merge->geometry_Station());
    auto slowness = copy->threeD_Get("Slowness");
    // Must come before the indices are read, since it is the call that sets them. The point has to
    // lie within the grid, or the assertion stops the test.
    ASSERT_TRUE(copy->m_modelGrid->setNearestIndices(1200, 1200));
    const int i = copy->m_modelGrid->m_nearestIndexX, j = copy->m_modelGrid->m_nearestIndexY;
    // The model stores slowness as 1000 divided by velocity: 2000 gives 0.5 at the top layer and
    // 4000 gives 0.25 at the bottom one.
    EXPECT_FLOAT_EQ(slowness->get(i, j, 0), 1000.0f / 2000);
    EXPECT_FLOAT_EQ(slowness->get(i, j, 2), 1000.0f / 4000);

    // In place: the other three edits run on the window's model through the AANS tools.
    const struct {
        const char* title;
        std::function<void()> run;
    } edits[] = {{"Modify attribute of selected layers", [&] { b.bar->menu_Modify_SetLayers(); }},
                 {"Smooth selected layers", [&] { b.bar->menu_Modify_SmoothH(); }},
                 {"Smooth selected layers", [&] { b.bar->menu_Modify_SmoothV(); }}};
    for (const auto& e : edits) {
        // Drops the signals of the previous edit; without this the exact comparison would fail
        // from the second edit on.
        order.clear();
        ModalDriver d;
        d.press(e.title, "OK", [](QWidget* dialog) {
            writeInPlace(dialog);
            EXPECT_EQ(field<ComboStringList>(dialog, "Attribute")->itemText(0), "Velocity");
        });
        capture([&] {
            e.run();
            EXPECT_TRUE(worksEnded());
        });
        d.finish();
        EXPECT_EQ(order, (std::vector<std::string>{"reloadModelList", "dataModified"})) << e.title;
    }
    // Now the original model itself has changed, and no folder was made for a smoothed copy. That
    // is the reverse of what the first edit had to show.
    EXPECT_NE(b.w.snapshot(), original);
    EXPECT_FALSE(std::filesystem::exists(b.w.modelPath("Area1_SmoothH")));
}

TEST(AANS_AnalysisWidget, UpdateWizardSendsTheAansKeysAndSharesItsSettingsWithTheVnsWizard)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // Declared before any wizard is accepted, so that the starts are recorded here and can be
    // counted.
    RecordingStarter starter;
    ModalDriver driver;
    driver.expect("AANS model update", [](QWidget* window) {
        auto* wizard = qobject_cast<QWizard*>(window);
        ASSERT_TRUE(wizard);
        std::vector<std::string> titles;
        // The pages are walked in the order of their ids, so the list fixes both the titles and
        // the sequence.
        for (int id : wizard->pageIds())
            titles.push_back(wizard->page(id)->title().toStdString());
        EXPECT_EQ(titles, (std::vector<std::string>{"Options", "Offset range exclusion", "Velocity constraints",
                                                    "Velocity smoothing", "Inversion constraint",
                                                    "Depth weighting scheme", "Velocity interpolation options",
                                                    "Computation method"}));
        // Values the wizard shows before anything is typed; the proposed name is the model's own
        // with _update added.
        EXPECT_EQ(named(window, "leMaxThreads")->text(), "64");
        EXPECT_EQ(named(window, "le_shallow_max_offset")->text(), "2000");
        EXPECT_EQ(named(window, "leName")->text(), "Area1_update");
        EXPECT_EQ(window->findChild<QComboBox*>("Pick_Name")->currentText(), "Pick_User");
        // Deliberately sets fast propagation while allowing velocity inversions. The box may stay
        // ticked, but the setting must not reach the job.
        check(window, "Fast propagation (not used if velocity inversions allowed)")->setChecked(true);
        check(window, "Force velocity to increase with depth")->setChecked(false);
        // Radio buttons exclude each other, so choosing this weight must send 1 for it and 0 for
        // the two depth weights.
        radioWithText(window, "Weight using 1 / (NodeVelocity * NodeVelocity)")->setChecked(true);
        named(window, "leIterations")->setText("7");
        showAndGrab(window, "UpdateWizard");
        wizard->accept();
    });
    capture([&] { b.bar->menu_Analysis_Default(); });
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    const Values job = storeValues(b.executionData());
    EXPECT_EQ(job.at("ClassName"), "AANS_Job_CPU");
    // The box was ticked, yet 0 is sent, because ForceIncrease is 0. The second run below ticks
    // both and gets 1.
    EXPECT_EQ(job.at("chkFastSweep"), "0");
    EXPECT_EQ(job.at("ForceIncrease"), "0");
    EXPECT_EQ(job.at("radWeightVelSq"), "1");
    EXPECT_EQ(job.at("radWeightDepth"), "0");
    EXPECT_EQ(job.at("radWeightDepthSq"), "0");
    EXPECT_EQ(job.at("leIterations"), "7");
    EXPECT_EQ(job.at("le_shallow_max_offset"), "2000");
    EXPECT_EQ(job.at("ModelName_AANS"), "Area1");
    EXPECT_EQ(job.at("Merge_Name"), "line");
    // Keys that have no place in an AANS job; one of them appearing would mean settings of the
    // other method had leaked in.
    for (const char* absent : {"arrivalCombo", "chkComputeHTI", "comboIncreaseLayer", "radCompVNS", "ModelName_VNS"})
        EXPECT_EQ(job.count(absent), 0u) << absent;
    // The total catches any further key that the names above do not cover. A setting added to the
    // wizard changes this number.
    EXPECT_EQ(job.size(), 39u);

    // Both boxes on: fast propagation is sent.
    driver.expect("AANS model update", [](QWidget* window) {
        // The 7 typed in the first run is still there, so accepted settings outlive the wizard
        // that took them.
        EXPECT_EQ(named(window, "leIterations")->text(), "7");
        check(window, "Fast propagation (not used if velocity inversions allowed)")->setChecked(true);
        check(window, "Force velocity to increase with depth")->setChecked(true);
        qobject_cast<QWizard*>(window)->accept();
    });
    capture([&] { b.bar->menu_Analysis_Default(); });
    driver.finish();
    EXPECT_EQ(storeValues(b.executionData()).at("chkFastSweep"), "1");

    // The VNS wizard of the same merge shows what the AANS wizard kept, and the reverse; it
    // binds no direct-arrival offset.
    const std::string vnsFolder = b.w.f.merge->path_sub("VNS") + "/Vns1";
    std::shared_ptr<VNSAnalysisWidget> vnsBar;
    capture([&] {
        // The folder is made first and the model saved into it before the VNS window is opened on
        // that model.
        std::filesystem::create_directories(vnsFolder);
        auto grid = std::make_shared<ModelGrid>();
        grid->set(0, 0, 100, 0, 10, 10);
        auto vns = std::make_shared<TomoVNS>(vnsFolder, "Vns1", b.w.f.merge->geometry_Shot(),
                                             b.w.f.merge->geometry_Station(), grid, Tools_VNS::depth_linear(30, 60, 500));
        vns->threeD_save();
        vnsBar = std::make_shared<VNSAnalysisWidget>(b.w.f.merge, vns);
    });
    driver.expect("VNS model update", [](QWidget* window) {
        // The VNS window has never been given this value; it can only come from the settings kept
        // for the merge.
        EXPECT_EQ(named(window, "leIterations")->text(), "7");
        EXPECT_FALSE(window->findChild<QLineEdit*>("le_shallow_max_offset"));
        // A new number for the way back: if the AANS wizard then shows 9, sharing works in both
        // directions and is not a leftover of the 7.
        named(window, "leIterations")->setText("9");
        qobject_cast<QWizard*>(window)->accept();
    });
    capture([&] { vnsBar->menu_Analysis_Default(); });
    driver.finish();
    driver.expect("AANS model update", [](QWidget* window) {
        EXPECT_EQ(named(window, "leIterations")->text(), "9");
        // Cancelled, since only the displayed value matters here; a cancelled wizard must not
        // start a job.
        qobject_cast<QWizard*>(window)->reject();
    });
    capture([&] { b.bar->menu_Analysis_Default(); });
    driver.finish();
    // Two accepted AANS wizards and one accepted VNS wizard make three; the rejected one adds
    // none.
    EXPECT_EQ(starter.starts().size(), 3u);
}

TEST(AANS_AnalysisWidget, MpiChoicePreparesAnAansClusterRun)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    // The run is named after the merge, the method and the model, in that order: line, AANS,
    // Area1.
    const Values job = preparedClusterRun("AANS model update", "Distributed via MPI - CPU, max threads",
                                          "line_AANS_Area1", [&] { b.bar->menu_Analysis_Default(); });
    // A cluster run is described by TomoType and ProcessMPI in place of the ClassName that a local
    // job carries, so that key must be absent altogether.
    EXPECT_EQ(job.count("ClassName"), 0u);
    EXPECT_EQ(job.at("TomoType"), "AANS");
    EXPECT_EQ(job.at("ProcessMPI"), "ProcessMPI_AANS");
    EXPECT_EQ(job.at("ModelName_AANS"), "Area1");
}

TEST(AANS_AnalysisWidget, SyntheticPicksStartAtOnceAndWaterVelocitySaves)
{
    Bar b;
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    RecordingStarter starter;
    // No dialog answer is set up, because this action goes straight to the job without asking.
    capture([&] { b.bar->menu_Analysis_SynPicks(); });
    ASSERT_EQ(starter.starts().size(), 1u);
    // The whole set is compared, so an extra key fails as well. Wizard settings do not belong in
    // this job.
    EXPECT_EQ(storeValues(b.executionData()), (Values{{"ClassName", "AANS_Job_SyntheticPick"},
                                                      {"Merge_Name", "line"},
                                                      {"ModelName_AANS", "Area1"},
                                                      {"QuandorPath", b.w.f.merge->projectPath()}}));

    const std::string file = b.w.modelPath() + "/threed.data";
    const std::string before = readFile(file);
    // Changes one value in memory only. The window was given this same model object, so saving
    // through the window has to carry the change to the file.
    b.model->threeD_Get("Slowness")->put(3, 2, 1, 0.25f);
    QSignalSpy modified(b.bar.get(), &AANS_AnalysisWidget::dataModified);
    capture([&] { b.bar->handleWaterVelMod(); });
    EXPECT_EQ(modified.count(), 1);
    // The file was read before the change, so a difference proves that the handler saved the model
    // and did not just send the signal.
    EXPECT_NE(readFile(file), before);
}
