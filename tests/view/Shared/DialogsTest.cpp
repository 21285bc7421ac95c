// The shared dialogs: a form in an OK/Cancel dialog, suggested next steps and the wait window.

#include "Capture.h"
#include "FileContents.h"
#include "ViewTest.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/SuggestionDialog.h"
#include "Shared/WaitDialog.h"
#include "Shared/WidgetDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// HOME is looked up on every call. If it is unset, qgetenv gives an empty text and the path starts
// at the root directory.
std::string defaultsFile()
{
    return qgetenv("HOME").toStdString() + "/quandor_defaults.ds";
}

// The search goes through the whole widget tree, so buttons of the embedded form are listed along
// with those of the dialog.
QStringList buttonTexts(QWidget* window)
{
    QStringList texts;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

} // namespace

// In a Qt dialog, Return clicks the default button, and push buttons normally qualify through
// autoDefault. The form built from a BoxLayoutWidget must not react in this way, while the group
// box version still does.
TEST(WidgetDialog, ReturnPressesNoBoxButtonButAGroupBoxButtonKeepsAutoDefault)
{
    auto* box = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    box->addLineEdit("250", 0, nullptr, nullptr);
    QPushButton* apply = box->addPushButton("Apply", 0, nullptr, nullptr);
    WidgetDialog plain(nullptr, "Offsets", box, true);
    QSignalSpy applied(apply, &QPushButton::clicked);
    const QImage image = showAndGrab(&plain, "offsets-dialog");
    expectDrawn(image, image.rect(), image.pixelColor(1, 1));
    // The key goes to the dialog itself. Neither Apply nor OK may react, so the dialog stays open
    // and is not accepted.
    QTest::keyClick(&plain, Qt::Key_Return);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(plain.m_accepted);
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(plain.m_ok->isDefault());

    auto* group = new GroupBoxLayoutWidget("Range", new QVBoxLayout(), 3, 3);
    QPushButton* keep = group->addPushButton("Apply", 0, nullptr, nullptr);
    WidgetDialog grouped(nullptr, "Range", group, true);
    QSignalSpy pressed(keep, &QPushButton::clicked);
    grouped.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grouped));
    // The same key now presses the group's Apply button once, but that does not count as accepting
    // the dialog.
    QTest::keyClick(&grouped, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_FALSE(grouped.m_accepted);
}

TEST(WidgetDialog, OnlyOkAccepts)
{
    // cancel is the last constructor argument and answer runs while the dialog is open. The
    // "frame" row is the one without a Cancel button and closes the window directly.
    struct Case {
        const char* name;
        bool cancel;
        ModalDriver::Action answer;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"OK", true, [](QWidget* d) { ModalDriver::clickButton(d, "OK"); }, true},
        {"Cancel", true, [](QWidget* d) { ModalDriver::clickButton(d, "Cancel"); }, false},
        {"Escape", true, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"frame", false, [](QWidget* d) { d->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetDialog dialog(nullptr, "Options", new QLabel("Export the picks?"), c.cancel);
        EXPECT_EQ(buttonTexts(&dialog).contains("Cancel"), c.cancel);
        ModalDriver driver;
        // exec blocks until the dialog closes, so the answer has to be registered first, under the
        // title the dialog will carry.
        driver.expect("Options", c.answer);
        dialog.exec();
        driver.finish();
        // The dialog lives on the stack and outlasts exec, so the result can still be read from
        // its field.
        EXPECT_EQ(dialog.m_accepted, c.accepted);
    }
}

TEST(WidgetDialog, TheSizeTakingFormShowsCancelAndKeepsItsMinimum)
{
    // This constructor has no flag for Cancel and always shows the button. Its two numbers are a
    // minimum size, not a fixed one.
    WidgetDialog dialog(nullptr, "Grid", new QLabel("Cell size"), 320, 180);
    EXPECT_TRUE(buttonTexts(&dialog).contains("Cancel"));
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 180));
    const QImage image = showAndGrab(&dialog, "sized-dialog");
    EXPECT_GE(image.width(), 320);
    EXPECT_GE(image.height(), 180);
    // A request below the minimum is raised to it, so 100 by 50 still leaves at least 320 by 180.
    dialog.resize(100, 50);
    QCoreApplication::processEvents();
    EXPECT_GE(dialog.width(), 320);
    EXPECT_GE(dialog.height(), 180);
}

TEST(WaitDialog, ShowsItsTextAtOnceWithoutBlockingAndSaysWhenItGoes)
{
    // The constructor shows the window itself; no call to show comes before the visibility check.
    // It is not modal either, so the caller goes on working while it is open.
    auto* wait = new WaitDialog(nullptr, "Please wait", "Reading the survey");
    EXPECT_TRUE(wait->isVisible());
    EXPECT_FALSE(wait->isModal());
    EXPECT_EQ(wait->windowTitle(), "Please wait");
    auto* label = wait->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Reading the survey");
    showAndGrab(wait, "wait");
    // Deleting the window is what ends the wait, and the destructor reports it by printing its own
    // name, which the capture picks up.
    const Captured gone = capture([&] { delete wait; });
    EXPECT_TRUE(gone.printed("WaitDialog::~WaitDialog()"));
}

TEST(SuggestionDialog, ChoicesGiveTheirIndexAndEverythingElseNone)
{
    // The switch belongs to a singleton shared by the whole program, so it is set here and not
    // taken as given.
    QuandorAppData::singleton().suggestions_set(true);
    struct Case {
        const char* name;
        std::vector<std::string> choices;
        ModalDriver::Action answer;
        int index;
    };
    // The result is the position of the chosen text, or -999 when the window is closed without a
    // choice. Two equal texts give 1, the later position.
    const std::vector<Case> cases = {
        {"first", {"Pick first breaks", "Compute statics"},
         [](QWidget* d) {
             // The picture is taken inside the answer because the window exists only while query
             // is running.
             showAndGrab(d, "suggestions");
             ModalDriver::clickButton(d, "Pick first breaks");
         },
         0},
        {"second", {"Pick first breaks", "Compute statics"},
         [](QWidget* d) { ModalDriver::clickButton(d, "Compute statics"); }, 1},
        {"close", {"Pick first breaks", "Compute statics"},
         [](QWidget* d) { ModalDriver::clickButton(d, "Close window"); }, -999},
        {"escape", {"Pick first breaks"}, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, -999},
        {"frame", {"Pick first breaks"}, [](QWidget* d) { d->close(); }, -999},
        {"equal", {"Same", "Same"}, [](QWidget* d) { ModalDriver::clickButton(d, "Same"); }, 1},
        {"empty", {},
         [](QWidget* d) {
             // Without choices the window still opens, with its close button and its check box.
             EXPECT_EQ(buttonTexts(d), QStringList{"Close window"});
             EXPECT_NE(d->findChild<QCheckBox*>(), nullptr);
             ModalDriver::clickButton(d, "Close window");
         },
         -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.expect("Suggested next step", c.answer);
        EXPECT_EQ(SuggestionDialog::query(nullptr, "Suggested next step", c.choices), c.index);
        driver.finish();
    }
    // No answer above ticks the check box, so the suggestions must still be on.
    EXPECT_TRUE(QuandorAppData::singleton().suggestions_on());
}

TEST(SuggestionDialog, QuittingIsStoredOnlyThroughTheButtons)
{
    QuandorAppData::singleton().suggestions_set(true);
    const std::string before = readFile(defaultsFile());
    // The later comparison means something only if the file has content; two empty texts would
    // also be equal.
    ASSERT_FALSE(before.empty());
    {
        ModalDriver driver;
        driver.expect("Suggested next step", [](QWidget* d) {
            // The box is ticked but the window is closed by its frame, so the tick is dropped: the
            // file stays the same byte for byte and the switch stays on.
            QTest::mouseClick(d->findChild<QCheckBox*>(), Qt::LeftButton);
            d->close();
        });
        EXPECT_EQ(SuggestionDialog::query(nullptr, "Suggested next step", {"Stack"}), -999);
        driver.finish();
    }
    EXPECT_EQ(readFile(defaultsFile()), before);
    EXPECT_TRUE(QuandorAppData::singleton().suggestions_on());

    {
        ModalDriver driver;
        driver.expect("Suggested next step", [](QWidget* d) {
            QTest::mouseClick(d->findChild<QCheckBox*>(), Qt::LeftButton);
            // The same tick followed by a choice button is stored, and the choice still counts:
            // "Stack" is second in the list and gives 1.
            ModalDriver::clickButton(d, "Stack");
        });
        EXPECT_EQ(SuggestionDialog::query(nullptr, "Suggested next step", {"Migrate", "Stack"}), 1);
        driver.finish();
    }
    // Read from disk and not from the singleton, to show that the setting was really written. The
    // fallback is true, so a missing key would fail the check.
    auto stored = QuandorFileSystem::singleton().dataStore_read(defaultsFile());
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->value_getBool("SuggestionsOn", true));
    // Turns the suggestions back on, because the singleton keeps its state for tests that run
    // later in the same process.
    QuandorAppData::singleton().suggestions_set(true);
}
