// The model and project choosers: models of the open merge, gravity projects with models and
// volumes, uphole surveys.

#include "Capture.h"
#include "FileContents.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"

#include "Gravity/GravityProject.h"
#include "Shared/ComboStringList.h"
#include "Shared/GravitySelectionWidget.h"
#include "Shared/MergeModelSelectionWidget.h"
#include "Shared/MergeSelectionWidget.h"
#include "Shared/ModelSelectionWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/UpholeSelectionWidget.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A model folder the merge lists: a sub-folder of its kind's folder with a description.
void addModelFolder(Program_Merge& merge, const std::string& kind, const std::string& name)
{
    const std::string folder = merge.path_sub(kind) + "/" + name;
    std::filesystem::create_directories(folder);
    writeText(folder + "/Description.file", "x");
}

// Makes the parent folders first, so one call can lay down a whole branch such as
// Models/Deep/Volumes together with its file.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    writeText(path.string(), text);
}

} // namespace

TEST(ModelChoosers, ReloadKeepsOrChoosesAndOnlyUsersSignal)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    addModelFolder(*f.merge, "AANS", "a1");
    addModelFolder(*f.merge, "AANS", "a2");

    // The third argument is the check box's text. Two characters, like none at all, give no check
    // box and m_check stays null; "Use VNS" gives one.
    AANSSelectionWidget aans(f.merge, "AANS model", "ab");
    EXPECT_EQ(aans.m_check, nullptr);
    DelayTimeSelectionWidget delay(f.merge, "Delay time model", "");
    EXPECT_EQ(delay.m_check, nullptr);
    EXPECT_EQ(delay.m_combo->currentText(), "line");
    VNSSelectionWidget vns(f.merge, "VNS model", "Use VNS");
    ASSERT_NE(vns.m_check, nullptr);
    EXPECT_EQ(vns.m_combo->count(), 0);

    ASSERT_EQ(aans.m_combo->count(), 2);
    QSignalSpy aansChanged(&aans, &AANSSelectionWidget::selectionChanged);
    aans.m_combo->setCurrentIndex(1);
    EXPECT_EQ(aansChanged.count(), 1);
    // a0 sorts before a1, so the reload moves a2 from index 1 to index 2. Comparing the text shows
    // that the choice is kept by name and not by position; the count still at 1 shows that the
    // reload emitted nothing.
    addModelFolder(*f.merge, "AANS", "a0");
    aans.reloadModels();
    EXPECT_EQ(aans.m_combo->count(), 3);
    EXPECT_EQ(aans.m_combo->currentText(), "a2");
    EXPECT_EQ(aansChanged.count(), 1);
    QSignalSpy vnsChanged(&vns, &VNSSelectionWidget::selectionChanged);
    vns.m_check->click();
    EXPECT_EQ(vnsChanged.count(), 1);
    const QImage image = showAndGrab(&vns, "vns-chooser");
    expectDrawn(image, image.rect(), image.pixelColor(1, 1));

    ModelSelectionWidget model(f.merge, new QHBoxLayout(), "Use model");
    EXPECT_EQ(model.m_models->currentText(), "line");
    // The box is not ticked yet: a model is shown in the list, but selected_model gives null until
    // m_use is on.
    EXPECT_EQ(model.selected_model(), nullptr);
    model.m_use->click();
    auto chosen = model.selected_model();
    ASSERT_NE(chosen, nullptr);
    // Equal pointers, not equal contents: the chooser hands out the very object the merge gives
    // for "line". The cast brings both sides to Model_Base so that they can be compared.
    EXPECT_EQ(chosen, std::static_pointer_cast<Model_Base>(f.merge->delayTime("line", false)));
    QSignalSpy modelChanged(&model, &ModelSelectionWidget::selectionChanged);
    // Type 2 lists the AANS folders, now a0, a1 and a2. Refilling the list and landing on a0 comes
    // out as a single signal.
    model.m_type->setCurrentIndex(2);
    EXPECT_EQ(modelChanged.count(), 1);
    EXPECT_EQ(model.m_models->currentText(), "a0");
    // Moves to a2 and then forgets the signals so far, to look at the reload alone. Unlike the
    // reload of the AANS chooser above, this one goes back to the first model, a0, and tells it
    // with one signal.
    model.m_models->setCurrentIndex(2);
    modelChanged.clear();
    model.reloadModels();
    EXPECT_EQ(modelChanged.count(), 1);
    EXPECT_EQ(model.m_models->currentText(), "a0");
    const QImage picture = showAndGrab(&model, "model-chooser");
    expectDrawn(picture, picture.rect(), picture.pixelColor(1, 1));

    MergeSelectionWidget merges("Merge");
    merges.m_root->tryToSelect(QString::fromStdString(f.root));
    merges.reloadProjects();
    EXPECT_EQ(merges.m_mergeName, "line");
    EXPECT_EQ(merges.m_mergePath, DPM::merge_path(f.root, "line"));
}

// Each level refills the one below it: root, project, model, volume. The spy is never cleared, so
// its count is the total over the whole test: 0 through the refills, 1 once a volume is picked.
TEST(GravitySelectionWidget, LevelsRefillInOrderAndOnlyTheVolumeSignals)
{
    TempDir dir;
    const std::string first = (dir / "RootA").string();
    const std::string second = (dir / "RootB").string();
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    { GravityProject("" + second, "Basin"); }
    const std::string models = DPM::gravity_path(second, "Basin") + "/Models";
    // Of the four model folders two are listed: Deep and Shallow have an options.data with
    // content, while that of Empty has zero length and NoOptions has none.
    writeFile(models + "/Deep/options.data", "x");
    writeFile(models + "/Deep/Volumes/density.vol", "x");
    writeFile(models + "/Deep/Volumes/susceptibility.vol", "x");
    writeFile(models + "/Shallow/options.data", "x");
    writeFile(models + "/Empty/options.data", "");
    std::filesystem::create_directories(models + "/NoOptions");
    QuandorAppData::singleton().quandorPathList_set({first, second});

    GravitySelectionWidget gravity("Gravity volume");
    EXPECT_EQ(gravity.m_projects->count(), 0);
    EXPECT_EQ(gravity.project(), nullptr);
    QSignalSpy changed(&gravity, &GravitySelectionWidget::selectionChanged);
    Captured cap = capture([&] { gravity.m_root->setCurrentIndex(gravity.m_root->findText(QString::fromStdString(second))); });
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(gravity.m_projects->currentText(), "Basin");
    EXPECT_EQ(gravity.m_models->count(), 2);
    EXPECT_EQ(gravity.m_models->itemText(0), "Deep");
    EXPECT_EQ(gravity.m_models->itemText(1), "Shallow");
    EXPECT_EQ(gravity.m_volumes->count(), 2);
    EXPECT_EQ(gravity.m_modelPath, models + "/Deep");
    EXPECT_NE(cap.out.find("GravitySelectionWidget::reloadVolumes() v density.vol"), std::string::npos) << cap.out;

    // Shallow has no Volumes folder, so the volumes of Deep must leave the list. Emptying it is
    // not a choice of a volume, hence no signal.
    gravity.m_models->setCurrentIndex(1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(gravity.m_volumes->count(), 0);
    gravity.m_models->setCurrentIndex(0);
    gravity.m_volumes->setCurrentIndex(1);
    EXPECT_EQ(changed.count(), 1);
    auto project = gravity.project();
    ASSERT_NE(project, nullptr);
    const QImage image = showAndGrab(&gravity, "gravity-chooser");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
}

TEST(UpholeSelectionWidget, NewSurveyNeedsTwoCharactersAndAValidName)
{
    TempDir dir;
    const std::string root = (dir / "Root").string();
    std::filesystem::create_directories(root);
    QuandorAppData::singleton().quandorPathList_set({root});
    UpholeSelectionWidget uphole("Uphole");
    uphole.m_root->tryToSelect(QString::fromStdString(root));
    uphole.reloadUpholeList();
    EXPECT_EQ(uphole.m_surveys->count(), 0);
    QSignalSpy changed(&uphole, &UpholeSelectionWidget::upholeChanged);

    // The name is copied into the inner lambda, which runs later, when the dialog is open; a
    // reference to the parameter would be dangling by then.
    const auto answer = [](const QString& name) {
        return [name](QWidget* dialog) { dialog->findChild<QLineEdit*>()->setText(name); };
    };
    ModalDriver driver;
    // Presses are queued before the call, because newUpholeSurvey returns only after its dialogs
    // are closed: first the name dialog, then the box that says why nothing was created.
    driver.press("Create new uphole survey", "OK", answer("a"));
    driver.press("No survey created: the name is too short. Type a name of at least two characters.", "OK");
    uphole.newUpholeSurvey();
    driver.press("Create new uphole survey", "OK", answer(""));
    driver.press("No survey created: the name is empty. Type a name of at least two characters.", "OK");
    uphole.newUpholeSurvey();
    driver.finish();
    EXPECT_TRUE(DPM::uphole_list(root).empty());
    EXPECT_EQ(changed.count(), 0);

    // Three characters pass the length check, so this reaches the check of the name itself: with
    // its slash, "a/b" would be a path of two levels.
    driver.press("Create new uphole survey", "OK", answer("a/b"));
    driver.expect("cannot be a survey name", [](QWidget* box) { ModalDriver::clickButton(box, "OK"); });
    uphole.newUpholeSurvey();
    driver.finish();
    EXPECT_TRUE(DPM::uphole_list(root).empty());

    // Two characters are the shortest name accepted. The count of 1 afterwards is for the whole
    // test, so it also shows that the refused "a/b" emitted nothing.
    driver.press("Create new uphole survey", "OK", answer("ab"));
    Captured cap = capture([&] { uphole.newUpholeSurvey(); });
    driver.finish();
    EXPECT_EQ(DPM::uphole_list(root), std::vector<std::string>{"ab"});
    EXPECT_EQ(uphole.m_surveys->count(), 1);
    EXPECT_EQ(changed.count(), 1);
    const QImage image = showAndGrab(&uphole, "uphole-chooser");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
}
