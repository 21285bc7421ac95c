// Names in any script: the one conversion between the windows and the data library, the source
// tree that uses no other, and the shared choosers (uphole surveys, gravity projects, the model
// database) over a data root, merge, model, survey and project of one name of the table.

#include "AnyScriptNames.h"
#include "Capture.h"
#include "FileContents.h"
#include "GridFields.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Gravity/GravityProject.h"
#include "Shared/ComboStringList.h"
#include "Shared/GravitySelectionWidget.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/Utf8.h"
#include "Uphole/UpholeSurvey.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

using AnyScriptNames = AnyScriptRootTest;

} // namespace

// The alias gives the shared root fixture a suite name of this file's own, so this line runs the
// TEST_P cases written under AnyScriptNames once per entry of the table, with the label functor
// forming the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Table, AnyScriptNames, ::testing::ValuesIn(anyScriptNames()), AnyScriptLabel());

// ---- the conversion -----------------------------------------------------------------------------

TEST_P(AnyScriptNames, TheConversionKeepsEveryByteBothWays)
{
    EXPECT_EQ(Utf8::toQt(name().bytes), name().shown());
    EXPECT_EQ(Utf8::toStd(name().shown()), name().bytes);
    // The list form must keep an empty entry in its place and leave the slash between two names
    // alone, so that paths can be converted as well as single names.
    const std::vector<std::string> list{name().bytes, "", name().bytes + "/" + name().bytes};
    const QStringList shown{name().shown(), "", name().shown() + "/" + name().shown()};
    EXPECT_EQ(Utf8::toQt(list), shown);
    EXPECT_EQ(Utf8::toStd(shown), list);
    // A zero byte inside a name is kept, not an end.
    const std::string zero = name().bytes + std::string(1, '\0') + "x";
    // This holds only if the length travels with the bytes. A step through a C string would stop
    // at the zero and lose the "x" behind it.
    EXPECT_EQ(Utf8::toStd(Utf8::toQt(zero)), zero);
}

// The escape \xE8 ends before "l", which is no hexadecimal digit, so the input is six bytes. Only
// the bad byte is replaced by U+FFFD; the "le" after it has to survive.
TEST(Utf8, BytesThatAreNotUtf8ShowAsReplacementCharacters)
{
    // "è" in Latin-1: one byte that begins no UTF-8 sequence.
    EXPECT_EQ(Utf8::toQt("Mod\xE8le"), QString::fromUtf16(u"Mod\uFFFDle"));
}

// Every conversion between QString and std::string in the windows and the main program goes
// through the helpers: no Latin-1 or locale decoding, no direct std::string conversion, and no
// name handed to a printf-style Qt format. Bytes that are no name (a file's contents, a key's
// hash) may meet QString's UTF-8 calls where the allowance says why.
TEST(Utf8, NoWindowConvertsNamesAnyOtherWay)
{
    const fs::path source = QUANDOR_SOURCE_DIR;
    // Each pattern is tried on one line of text at a time, comments included, so naming a
    // forbidden call in a comment counts as a use. The second member is both the message and the
    // key that the allowances below are matched by, so a label must be changed in both lists
    // together.
    const std::vector<std::pair<QRegularExpression, QString>> forbidden = {
        {QRegularExpression("\\b(to|from)StdString\\b"), "std::string conversion"},
        {QRegularExpression("Latin1|Local8Bit|QTextCodec|encodeName|decodeName"), "Latin-1 or locale conversion"},
        {QRegularExpression("\\bQString\\s*\\([^;]*c_str\\(\\)"), "QString from c_str()"},
        {QRegularExpression("asprintf\\([^;]*%s"), "name in a printf format"},
        {QRegularExpression("\\b(fromUtf8|toUtf8)\\b"), "UTF-8 call outside the helpers"},
    };
    // File, the one pattern it may use, and why.
    const std::vector<std::pair<std::string, QString>> allowed = {
        {"view/Shared/Utf8.cpp", "UTF-8 call outside the helpers"},                    // the helpers
        {"view/Shared/RunGuard.cpp", "UTF-8 call outside the helpers"},                // a key's hash
        {"view/Graphics/ColorScaleManager_Scale.cpp", "UTF-8 call outside the helpers"}, // file contents
    };
    int files = 0;
    // The tests' own folder is not scanned, which is why this file may call fromUtf8 and
    // fromLatin1 itself.
    for (const char* top : {"view", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / top)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            ++files;
            // The allowances are written relative to the source root, so the path is cut down to
            // the same form before the two are compared.
            const std::string relative = fs::relative(entry.path(), source).string();
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const QString text = QString::fromUtf8(line.c_str());
                for (const auto& [pattern, what] : forbidden) {
                    if (!pattern.match(text).hasMatch())
                        continue;
                    // File and pattern must both agree. view/Shared/Utf8.cpp may make UTF-8 calls,
                    // for example, but a fromStdString in it is still reported.
                    const bool excused = std::any_of(allowed.begin(), allowed.end(), [&](const auto& a) {
                        return a.first == relative && a.second == what;
                    });
                    // EXPECT rather than ASSERT, so one run lists all offending lines with file
                    // and number instead of ending at the first.
                    EXPECT_TRUE(excused) << relative << ":" << number << ": " << what.toStdString() << ": " << line;
                }
            }
        }
    }
    // The loop above passes trivially when it reads nothing. This floor makes the test fail if the
    // scan covers far fewer files than the tree holds.
    EXPECT_GT(files, 500);
}

// ---- the shared choosers ------------------------------------------------------------------------

TEST_P(AnyScriptNames, TheUpholeChooserListsTheSurveyAndMakesOneOfExactlyThatName)
{
    capture([&] { UpholeSurvey(root, "first").save(); });
    UpholeSelectionWidget uphole("Uphole");
    EXPECT_EQ(comboItems(uphole.m_root), QStringList{shownRoot});
    EXPECT_EQ(comboItems(uphole.m_surveys), QStringList{"first"});

    // The dialog's answer is registered before newUpholeSurvey() is called, because that call
    // opens the modal dialog and comes back only after it is closed.
    ModalDriver driver;
    driver.press("Create new uphole survey", "OK", [&](QWidget* d) {
        auto* roots = d->findChild<ComboStringList*>();
        // An ASSERT inside the callback leaves only the callback, not the test; here it keeps a
        // missing combo from being dereferenced.
        ASSERT_NE(roots, nullptr);
        EXPECT_EQ(comboItems(roots), QStringList{shownRoot});
        field<QLineEdit>(d, "New uphole survey name")->setText(name().shown());
    });
    capture([&] { uphole.newUpholeSurvey(); });
    driver.finish();
    // The folder names are compared as bytes and as a set, so a survey written in another encoding
    // shows up as a wrong entry whatever order the directory is read in.
    EXPECT_EQ(entryNames(fs::path(root) / "UpholeSurveys"), (std::set<std::string>{"first", name().bytes}));
    // The folder above the data root must still hold the root alone. A root path converted wrongly
    // on its way to the disk would have left a second folder beside it.
    EXPECT_EQ(entryNames(dir.path()), std::set<std::string>{name().bytes});
    // Where the new name sorts relative to "first" depends on its script, so both lists are sorted
    // the same way and only their contents are compared.
    QStringList surveys = comboItems(uphole.m_surveys), expected{"first", name().shown()};
    surveys.sort();
    expected.sort();
    EXPECT_EQ(surveys, expected);
    uphole.m_surveys->setCurrentIndex(uphole.m_surveys->findText(name().shown()));
    const QImage image = showAndGrab(&uphole, std::string("uphole_chooser_") + name().label);
    expectComboShows(image, &uphole, uphole.m_surveys, name().shown());
}

TEST_P(AnyScriptNames, TheGravityChooserOpensTheProjectOfThatNameAndListsItsModel)
{
    capture([&] { GravityProject(root, name().bytes); });
    const std::string models = DPM::gravity_path(root, name().bytes) + "/Models";
    // Volumes is the deepest folder, so this one call also makes the model's folder and Models
    // above it. The files written next hold just "x", as the chooser is tested on names and not on
    // contents.
    fs::create_directories(models + "/" + name().bytes + "/Volumes");
    writeText(models + "/" + name().bytes + "/options.data", "x");
    writeText(models + "/" + name().bytes + "/Volumes/" + name().bytes + ".vol", "x");

    GravitySelectionWidget gravity("Gravity volume");
    capture([&] { gravity.reloadProjects(); });
    EXPECT_EQ(comboItems(gravity.m_root), QStringList{shownRoot});
    EXPECT_EQ(comboItems(gravity.m_projects), QStringList{name().shown()});
    EXPECT_EQ(comboItems(gravity.m_models), QStringList{name().shown()});
    EXPECT_EQ(comboItems(gravity.m_volumes), QStringList{name().shown() + ".vol"});
    // The combos hold shown text while the paths are compared in bytes, so this checks the way
    // back from the chosen entry to the name on disk.
    EXPECT_EQ(gravity.m_modelPath, models + "/" + name().bytes);
    auto project = gravity.project();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(gravity.m_projectPath, DPM::gravity_path(root, name().bytes));
    const QImage image = showAndGrab(&gravity, std::string("gravity_chooser_") + name().label);
    expectComboShows(image, &gravity, gravity.m_models, name().shown());
}

TEST_P(AnyScriptNames, TheModelDatabaseListsTheModelAndItsColumns)
{
    SyntheticMergeFixture f(SyntheticSurvey{}, true, name().bytes);
    ASSERT_TRUE(f.ok()) << f.built.out;
    OnlyDataRoot fixtureRoot(f.root);
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    // The layout hands the button to the host as its child, so the host deletes it and no delete
    // is needed here.
    auto* button = new ModelDatabaseButton(f.merge, f.model);
    row->addWidget(button);
    host.resize(300, 40);
    // Only the temporary folder's path goes through Latin-1, which is right as long as that path
    // is plain ASCII. The name itself is added in its shown form.
    const QString shownFixtureRoot = QString::fromLatin1(f.dir.str().c_str()) + "/" + name().shown();

    // The checks sit in a callback that a failed ASSERT would leave early. The flag is set near
    // its end, so it proves that the dialog opened and that the callback got past its assertion.
    bool seen = false;
    ModalDriver driver;
    driver.expect("Import using a Model geometry database", [&](QWidget* d) {
        auto* chooser = d->findChild<ModelGeometry_ColumnWidget*>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(comboItems(chooser->m_root), QStringList{shownFixtureRoot});
        EXPECT_EQ(comboItems(chooser->m_merges), QStringList{name().shown()});
        EXPECT_EQ(comboItems(chooser->m_models), QStringList{name().shown()});
        EXPECT_EQ(chooser->project(), name().bytes);
        EXPECT_EQ(chooser->model(), name().bytes);
        // The chosen model's tables were read: their columns are offered.
        EXPECT_TRUE(comboItems(chooser->m_value).contains("Velocity_0")) << comboItems(chooser->m_value).join(",").toStdString();
        const QImage image = showAndGrab(d, std::string("model_database_") + name().label);
        expectComboShows(image, d, chooser->m_models, name().shown());
        seen = true;
        ModalDriver::clickButton(d, "Cancel");
    });
    // The action is found by its exact text. If the text changes, nothing is triggered, no dialog
    // opens and the check of the flag fails.
    for (QAction* a : button->menu()->actions())
        if (a->text() == "Import: From a Model database using coordinates")
            capture([&] { a->trigger(); });
    driver.finish();
    EXPECT_TRUE(seen);
}
