// The stream editor panel, driven as a user drives it: the add menu, the item rows, the forms
// and the stream file that follows every confirmed edit.

#include "ViewTest.h"

#include "Capture.h"
#include "FileContents.h"
#include "FileDialogAnswers.h"
#include "StreamEditorTestRows.h"
#include "TestSupport.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/SingleChildWidget.h"
#include "Stream/StreamEditorControlWidget.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamEditor_AddButton.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI_AGC.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamSharedData.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Triggers the menu entry as a click on it would. The assertion returns from this helper alone, so
// after a wrong title the calling test goes on with the failure recorded.
void choose(StreamEditorWidget& panel, const QString& category, const QString& title)
{
    QAction* entry = menuEntry(panel.m_addMenu, category, title);
    ASSERT_NE(entry, nullptr) << title.toStdString();
    entry->trigger();
}

// Looks at direct children only, because a form has child widgets of its own. The area is expected
// to hold one form at a time, and null means that it is empty.
QWidget* shownForm(StreamEditorWidget& panel)
{
    const auto forms = panel.m_editorArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return forms.isEmpty() ? nullptr : forms.first();
}

// Throws if the file does not exist, so it is called for files the test has already written.
std::filesystem::file_time_type modified(const std::string& path)
{
    return std::filesystem::last_write_time(path);
}

} // namespace

TEST(StreamEditorPanel, AddingItemsShowsTheirRowsAndFormsAndEditsFollowTheFile)
{
    TempDir dir;
    const std::string path = (dir / "first.stream").string();
    StreamEditorWidget panel;
    panel.resize(420, 700);
    panel.setFileName(path);
    // Naming a file that does not exist yet creates nothing; the first confirmed edit does.
    EXPECT_FALSE(std::filesystem::exists(path));
    // Created after the file name is set, so it counts the two additions alone.
    QSignalSpy changed(&panel, SIGNAL(changed()));

    choose(panel, "Amplitude", "AGC - Automatic gain control");
    choose(panel, "Amplitude", "Edge detector");
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(panel.m_sequence->count(), 2);
    StreamEditorControlWidget& rows = *panel.m_controlWidget;
    // The item added last is the selected one: its label turns green and its form replaces the one
    // before.
    EXPECT_EQ(rows.m_selected, 1);
    EXPECT_EQ(rows.m_rowLabels[1]->styleSheet(), "background: lightgreen");
    EXPECT_EQ(rows.m_rowLabels[0]->styleSheet(), "background: white");
    EXPECT_EQ(shownForm(panel), static_cast<QWidget*>(panel.m_sequence->m_items[1]->m_editorWidget));
    ASSERT_TRUE(std::filesystem::exists(path));

    // Select the AGC row and confirm a new window: the file is rewritten at once.
    QTest::mouseClick(rows.m_rowLabels[0], Qt::LeftButton);
    EXPECT_EQ(rows.m_selected, 0);
    // The cast holds because the AGC item was added first and so stands in row 0.
    auto* agc = static_cast<StreamItem_UI_AGC*>(panel.m_sequence->m_items[0].get());
    EXPECT_EQ(shownForm(panel), static_cast<QWidget*>(agc->m_editorWidget));
    const auto before = readBytes(path);
    agc->m_leWindow->setText("275");
    // Setting the text alone confirms nothing; Return does, and the file is written before the key
    // event returns, so it can be read straight away.
    QTest::keyClick(agc->m_leWindow, Qt::Key_Return);
    const auto after = readBytes(path);
    EXPECT_NE(before, after);
    // Parameter names and values stand in the file as readable text, so a plain search over its
    // bytes finds them.
    const std::string text(after.begin(), after.end());
    EXPECT_NE(text.find("Window"), std::string::npos);
    EXPECT_NE(text.find("275"), std::string::npos);

    // The runnable form holds both items and the data library reads it whole.
    auto flow = panel.stream_STL();
    EXPECT_TRUE(flow->readOk());

    const QImage image = showAndGrab(&panel, "panel");
    // The label's geometry is relative to the row widget, while the image covers the panel, hence
    // the shift by the row widget's position.
    const QRect label = rows.m_rowLabels[0]->geometry().translated(rows.mapTo(&panel, QPoint(0, 0)));
    // Light green is 144, 238, 144. The sample is taken 3 pixels in from the top right corner of
    // the label, away from the start of its text. Row 0 is the selected row by now.
    expectColor(image, label.topLeft() + QPoint(label.width() - 3, 3), QColor(144, 238, 144));
    const QRect area(panel.m_editorArea->mapTo(&panel, QPoint(0, 0)), panel.m_editorArea->size());
    expectDrawn(image, area, panel.palette().color(QPalette::Window));
}

TEST(StreamEditorPanel, RowButtonsMoveToggleLockAndDelete)
{
    StreamEditorWidget panel;
    panel.resize(420, 600);
    // The panel has to be on screen, since isVisible is false for all children of a window that is
    // not shown.
    panel.show();
    choose(panel, "Amplitude", "AGC - Automatic gain control");
    choose(panel, "Amplitude", "Flip polarity");
    StreamEditorControlWidget& rows = *panel.m_controlWidget;
    // The first row has no way up and the last no way down, so those buttons are hidden. Row
    // widgets exist beyond the two items, and row 2 shows that the spare ones stay hidden.
    EXPECT_FALSE(rows.m_moveUpButtons[0]->isVisible());
    EXPECT_FALSE(rows.m_moveDownButtons[1]->isVisible());
    EXPECT_TRUE(rows.m_moveDownButtons[0]->isVisible());
    EXPECT_FALSE(rows.m_rowLabels[2]->isVisible());

    // Moving the selected row up keeps its item selected.
    ASSERT_EQ(rows.m_selected, 1);
    QTest::mouseClick(rows.m_moveUpButtons[1], Qt::LeftButton);
    EXPECT_EQ(panel.m_sequence->descriptions(),
              (std::vector<std::string>{"Flip polarity", "AGC - Automatic gain control"}));
    EXPECT_EQ(rows.m_selected, 0);

    // The hot key flips only unlocked items, and changed() comes once.
    QTest::mouseClick(rows.m_lockButtons[1], Qt::LeftButton);
    EXPECT_FALSE(panel.m_sequence->m_items[1]->m_hotKeyLocked);
    QSignalSpy changed(&panel, SIGNAL(changed()));
    panel.toggle_selected();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(panel.m_sequence->m_items[0]->m_enabled);
    EXPECT_FALSE(panel.m_sequence->m_items[1]->m_enabled);
    // The lock concerns the hot key alone: the row's own button switches the locked item off.
    QTest::mouseClick(rows.m_toggleButtons[0], Qt::LeftButton);
    EXPECT_FALSE(panel.m_sequence->m_items[0]->m_enabled);

    // The rows close up after a deletion, so the remaining AGC item moves to row 0 and the same
    // button deletes it next.
    QTest::mouseClick(rows.m_deleteButtons[0], Qt::LeftButton);
    ASSERT_EQ(panel.m_sequence->count(), 1);
    // Deleting the only item empties the form area, emits nothing and writes nothing.
    changed.clear();
    QTest::mouseClick(rows.m_deleteButtons[0], Qt::LeftButton);
    EXPECT_EQ(panel.m_sequence->count(), 0);
    EXPECT_EQ(shownForm(panel), nullptr);
    EXPECT_EQ(changed.count(), 0);

    // A click where row 0 stood does nothing.
    const Captured c = capture([&] { QTest::mouseClick(rows.m_rowLabels[0], Qt::LeftButton); });
    EXPECT_EQ(c.reports, 0);
}

TEST(StreamEditorPanel, LabelWidthFollowsTheControlWidth)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto sequence = std::make_shared<StreamItemSequence_UI>();
    StreamEditorControlWidget rows(shared, sequence, 15);
    // The five buttons take 5 * 24 = 120 pixels and the label gets the rest: 320 - 120 = 200. A
    // width of 100 would leave -20, so the label stops at 2. The lock button is the fifth, at
    // label + 4 * 24, and row 3 starts at 3 * 24 = 72.
    for (const auto& [width, label] : std::vector<std::pair<int, int>>{{320, 200}, {100, 2}}) {
        rows.resize(width, 400);
        // Called directly because Qt holds back the resize event of a widget that has not been
        // shown.
        rows.placeWidgets();
        EXPECT_EQ(rows.m_rowLabels[0]->width(), label);
        EXPECT_EQ(rows.m_lockButtons[3]->geometry(), QRect(label + 96, 72, 24, 24));
    }
}

TEST(StreamEditorPanel, LongStreamsLoadWholeAndDeleteAllClearsTheRows)
{
    TempDir dir;
    const std::string path = (dir / "long.stream").string();
    {
        auto shared = std::make_shared<StreamSharedData>();
        auto registry = StreamItem_UI_List::instance(shared);
        StreamItemSequence_UI sequence;
        // The two kinds alternate, starting with the edge detector at index 0, which makes 20
        // items and so 20 rows to fill.
        for (int i = 0; i < 20; ++i)
            sequence.add(registry->getUsingDescription(i % 2 ? "Flip polarity" : "Edge detector", nullptr));
        sequence.save(path);
    }
    StreamEditorWidget panel;
    panel.resize(420, 900);
    panel.show();
    panel.setFileName(path);
    ASSERT_EQ(panel.m_sequence->count(), 20);
    // The row widget must have grown to the length of the stream before index 19 is used below.
    ASSERT_GE(panel.m_controlWidget->rowCount(), 20);
    EXPECT_TRUE(panel.m_controlWidget->m_rowLabels[19]->isVisible());
    EXPECT_FALSE(panel.m_controlWidget->m_moveDownButtons[19]->isVisible());

    // Listens to the sequence itself: deleting 20 items must be reported once, not once per item.
    QSignalSpy modified(panel.m_sequence.get(), SIGNAL(sequenceModified()));
    panel.delete_all();
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(panel.m_sequence->count(), 0);
    // Goes through all labels, the spare ones included, so no row of the old stream can stay on
    // screen.
    for (auto* label : panel.m_controlWidget->m_rowLabels)
        EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(shownForm(panel), nullptr);
}

TEST(StreamEditorPanel, OnePanelBuildsOneRegistryForMenuRowsAndReads)
{
    TempDir dir;
    const std::string path = (dir / "two.stream").string();
    {
        auto registry = StreamItem_UI_List::instance(std::make_shared<StreamSharedData>());
        StreamItemSequence_UI sequence;
        sequence.add(registry->getUsingDescription("Edge detector", nullptr));
        sequence.add(registry->getUsingDescription("Flip polarity", nullptr));
        sequence.save(path);
    }
    // The count runs for the whole process and already includes the registry that wrote the file,
    // so the checks compare differences from this point.
    const int before = StreamItem_UI_List::buildCount();
    StreamEditorWidget panel;
    panel.setFileName(path);
    EXPECT_EQ(StreamItem_UI_List::buildCount() - before, 1);
    ASSERT_EQ(panel.m_sequence->count(), 2);
    // Compares the pointers: the rows use the very registry the panel holds, not an equal copy.
    EXPECT_EQ(panel.m_controlWidget->m_itemList, panel.m_registry);

    // Adding from the menu and by class name, and reading again, reuse the same registry.
    choose(panel, "Amplitude", "AGC - Automatic gain control");
    // Passing false makes this a silent add. The panel now holds four items and the file three, so
    // reading the file again drops the silent one.
    panel.add(QString::fromStdString(panel.m_sequence->m_items[0]->className()), false);
    panel.setFileName(path);
    EXPECT_EQ(StreamItem_UI_List::buildCount() - before, 1);
    // The menu add was a confirmed edit and saved the file; the silent add was not.
    EXPECT_EQ(panel.m_sequence->count(), 3);
}

TEST(StreamEditorPanel, AddButtonOffersTheCategoryMenu)
{
    auto registry = StreamItem_UI_List::instance(std::make_shared<StreamSharedData>());
    StreamEditor_AddButton button(registry);
    ASSERT_TRUE(button.menu());
    // The menu has one entry per category, with the items in submenus below them.
    EXPECT_EQ(button.menu()->actions().size(), static_cast<int>(registry->categories().size()));
    QSignalSpy added(&button, SIGNAL(addStreamItem(QString)));
    QAction* entry = menuEntry(button.menu(), "Amplitude", "Edge detector");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_EQ(added.count(), 1);
    // The signal carries the item's description, not its class name.
    EXPECT_EQ(added.at(0).at(0).toString(), "Edge detector");
}

TEST(StreamEditorPanel, SaveAsOpenAndAFileThatDidNotLoad)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    StreamEditorWidget panel;
    choose(panel, "Amplitude", "AGC - Automatic gain control");
    ModalDriver driver;
    // The answer is queued before the dialog opens, because saveAs does not return until the
    // dialog is closed. The name is typed without an extension, and the panel adds ".stream".
    driver.expect("New stream file name", answerWith(folder + "/flow", "Save"));
    panel.saveAs();
    driver.finish();
    const std::string saved = (dir / "flow.stream").string();
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(panel.m_fileName, saved);

    StreamEditorWidget other;
    driver.expect("Select stream file", [&](QWidget* dialog) {
        answerWith(folder + "/flow.stream", "Open")(dialog);
    });
    other.open();
    driver.finish();
    ASSERT_EQ(other.m_sequence->count(), 1);
    EXPECT_EQ(other.m_sequence->m_items[0]->className(), "StreamItem_UI_AGC");

    // A file of another version: the warning box, then edits leave the file alone until "Save".
    const std::string bad = (dir / "bad.stream").string();
    // The file is 40 bytes long: three 32-bit integers take the first 12 and the other 28 stay
    // zero.
    std::vector<unsigned char> bytes(40, 0);
    const int32_t head[3] = {7888809, 999, 0};
    std::memcpy(bytes.data(), head, sizeof head);
    writeBytes(bad, bytes);
    // Set back by an hour, so that a rewrite would change the time even where the file system
    // keeps coarse times. The stamp is read back from the file because the stored value may be
    // rounded.
    std::filesystem::last_write_time(bad, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = modified(bad);
    // Two dialogs follow each other within one call to open: the file choice, then the warning, so
    // both answers are queued beforehand.
    driver.expect("Select stream file", answerWith(QString::fromStdString(bad), "Open"))
        .press("Stream file not loaded", "OK");
    capture([&] { other.open(); });
    driver.finish();
    // The failed load leaves the AGC item from the earlier file in the panel.
    ASSERT_EQ(other.m_sequence->count(), 1);
    // For a file that loaded, confirmed edits are written at once. Here both the bytes and the
    // time must stay as they were.
    other.applyEdits();
    EXPECT_EQ(readBytes(bad), bytes);
    EXPECT_EQ(modified(bad), stamp);
    // An explicit save does replace the file: the one item in the panel takes 1000 bytes where 40
    // stood.
    other.save();
    EXPECT_EQ(readBytes(bad).size(), 1000u);
}
