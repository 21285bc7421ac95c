// Coloured labels, HTML reports and the small shared controls, driven as a user would.

#include "ViewTest.h"

#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Base/DataStore.h"
#include "Shared/HelpButton.h"
#include "Shared/HelpDropDownButton.h"
#include "Shared/MenuButton.h"
#include "Shared/PushButtonSegyDictionary.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"

#include <QAction>
#include <QBoxLayout>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The reddest pixel of a picture, by how much red exceeds the other two components.
int reddest(const QImage& image)
{
    // The lowest possible score, red 0 against a green or blue of 255, so the first pixel can
    // always replace it. An image without pixels returns it unchanged.
    int best = -255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Taking away the larger of the two others gives white, grey and black a score of 0
            // and pure red 255. Orange (255, 165, 0) reaches only 90.
            best = std::max(best, c.red() - std::max(c.green(), c.blue()));
        }
    return best;
}

} // namespace

// Colour is applied by putting a font tag around the text, and the text goes in unescaped, so
// markup such as the bold tag still works. A label built directly is centred, while one from red()
// is aligned to the left.
TEST(ColorLabel, ColoursWrapTheTextAndEveryPressIsSignalled)
{
    ColorLabel both("Ready", true, true);
    EXPECT_EQ(both.text(), "<font color=blue>Ready</font>");
    ColorLabel plain("Plain");
    EXPECT_EQ(plain.text(), "Plain");
    EXPECT_EQ(plain.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    plain.setTextDarkGreen("Done");
    EXPECT_EQ(plain.text(), "<font color=darkgreen>Done</font>");
    // The factory returns a raw pointer to a label without a parent, so the caller has to delete
    // it. The green label below lives only until the end of its statement.
    std::unique_ptr<ColorLabel> red(ColorLabel::red("<b>Missing</b>"));
    EXPECT_EQ(red->text(), "<font color=red><b>Missing</b></font>");
    EXPECT_EQ(red->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(std::unique_ptr<ColorLabel>(ColorLabel::green("ok"))->text(), "<font color=green>ok</font>");

    QSignalSpy pressed(&both, &ColorLabel::mousePressed);
    both.resize(120, 30);
    both.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&both));
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(&both, button);
    EXPECT_EQ(pressed.count(), 3);

    const QImage image = showAndGrab(red.get(), "red-label");
    // Grey and black pixels score 0, so a value above 100 shows that the font tag was rendered as
    // red text and not printed literally.
    EXPECT_GT(reddest(image), 100);
}

TEST(Tools_HTML, PiecesJoinWithoutSeparatorsOrEscaping)
{
    Tools_HTML page;
    page.html_header("H");
    page.html_paragraph("P");
    EXPECT_EQ(page.html_end(), "<html><body><h3>H</h3><p>P</p></body></html>");
    // html_end appends the closing tags to the text the object keeps, so each further call adds
    // another pair. Call it once per page.
    EXPECT_EQ(page.html_end(), "<html><body><h3>H</h3><p>P</p></body></html></body></html>");

    Tools_HTML lists;
    // Empty input is not skipped: an empty list still gives its ul pair and an empty header its h3
    // pair.
    lists.html_list({});
    lists.html_list({"a", "<i>b</i>"});
    lists.html_header("");
    EXPECT_EQ(lists.html_end(), "<html><body><ul></ul><ul><li>a</li><li><i>b</i></li></ul><h3></h3></body></html>");
}

TEST(ComboStringList, ProgrammaticChangesAreSilentAndUserChoicesAreSignalledOnce)
{
    ComboStringList combo;
    QSignalSpy changed(&combo, &ComboStringList::currentChanged);
    std::vector<std::string> first{"A", "B", "C"};
    combo.insertList(first);
    combo.setCurrentIndex(1);
    // Drops whatever the first fill and index change emitted. Up to the check for 0, the list is
    // changed only by code, and nothing of that may signal.
    changed.clear();

    // Refilling keeps the selected text, not just the position. "B" now occurs at 1 and 2, and the
    // first match wins.
    std::vector<std::string> again{"A", "B", "B"};
    combo.insertList(again);
    EXPECT_EQ(combo.currentIndex(), 1);
    // "B" is missing from this list, so the selection falls back to the first entry.
    QStringList without{"X", "Y"};
    combo.insertList(without);
    EXPECT_EQ(combo.currentIndex(), 0);
    QStringList none;
    combo.insertList(none);
    EXPECT_EQ(combo.count(), 0);
    combo.insertList(first);
    // Matching ignores case, so "c" finds "C". Empty or unknown text leaves the selection of a
    // combo that is not editable as it is.
    combo.tryToSelect("c");
    EXPECT_EQ(combo.currentText(), "C");
    combo.tryToSelect("");
    EXPECT_EQ(combo.currentText(), "C");
    combo.tryToSelect("Unknown");
    EXPECT_EQ(combo.currentText(), "C");
    EXPECT_EQ(changed.count(), 0);

    combo.resize(160, 28);
    showAndGrab(&combo, "combo");
    // One wheel notch must not change the selection, so scrolling over a form alters no value. The
    // Up key that follows is a real choice and gives the first and only signal.
    wheel(&combo, QPoint(20, 10), -120);
    EXPECT_EQ(combo.currentText(), "C");
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.currentText(), "B");
    EXPECT_EQ(changed.count(), 1);

    ComboStringList editable;
    editable.setEditable(true);
    std::vector<std::string> items{"one"};
    editable.insertList(items);
    QSignalSpy quiet(&editable, &ComboStringList::currentChanged);
    // An editable combo takes over text that is not in its list, again without a signal.
    editable.tryToSelect("typed");
    EXPECT_EQ(editable.currentText(), "typed");
    EXPECT_EQ(quiet.count(), 0);

    auto store = DataStore::instance();
    // The key is missing, so the default is stored exactly as given, "a", while the combo selects
    // its own entry "A". Only the save that follows changes the stored text to "A".
    Tools_Qt::dataStore_ComboStringList_read(&combo, store, "Choice", "a");
    EXPECT_EQ(combo.currentText(), "A");
    EXPECT_EQ(store->value_get("Choice", ""), "a");
    Tools_Qt::dataStore_ComboStringList_save(&combo, store, "Choice");
    EXPECT_EQ(store->value_get("Choice", ""), "A");
}

TEST(SliderParameter_Double, EditsAndSliderFollowEachOther)
{
    // Equal limits would leave the slider no range, so they are moved apart by 0.1 on each side,
    // from 5 and 5 to 4.9 and 5.1.
    SliderParameter_Double tight("t", 5, 5, 5);
    EXPECT_EQ(tight.m_value->text(), "5.000000");
    EXPECT_EQ(tight.m_min->text(), "4.900000");
    EXPECT_EQ(tight.m_max->text(), "5.100000");

    SliderParameter_Double slider("Gain", 50, 0, 100);
    QSignalSpy changed(&slider, &SliderParameter_Double::valueChanged);
    // The slider has 1000 steps over the range: 50 of 0 to 100 is position 500, and position 750
    // below is 75.
    EXPECT_EQ(slider.m_slider->value(), 500);
    slider.resize(460, 80);
    const QImage image = showAndGrab(&slider, "slider");
    expectDrawn(image, QRect(0, 0, image.width(), image.height()), image.pixelColor(0, 0));

    slider.m_slider->setValue(750);
    EXPECT_EQ(slider.m_value->text(), "75.000000");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(slider.value(), 75);

    // Setting the value from code moves the slider but emits nothing, so the count stays at 1. The
    // text also keeps the short form "20" instead of six decimals.
    slider.setValue(20);
    EXPECT_EQ(slider.m_value->text(), "20");
    EXPECT_EQ(slider.m_slider->value(), 200);
    EXPECT_EQ(changed.count(), 1);

    SliderParameter_Double bounds("b", 7, 0, 8);
    QSignalSpy edited(&bounds, &SliderParameter_Double::valueChanged);
    // A minimum of 10 passes both the maximum 8 and the value 7. The maximum becomes 10 + 1 = 11,
    // the value rises to 10, and the whole adjustment gives one signal.
    bounds.m_min->setText("10");
    QTest::keyClick(bounds.m_min, Qt::Key_Return);
    EXPECT_EQ(bounds.m_max->text(), "11");
    EXPECT_EQ(bounds.m_value->text(), "10");
    EXPECT_EQ(edited.count(), 1);
    // The signal carries the emitting widget, so one receiver can serve several sliders.
    EXPECT_EQ(edited.at(0).at(0).value<QWidget*>(), &bounds);

    // Text that is no number counts as 0. That lies below the minimum of 10, so the minimum drops
    // to 0 - 1 = -1, while the maximum of 11 already fits and stays.
    bounds.m_value->setText("abc");
    QTest::keyClick(bounds.m_value, Qt::Key_Return);
    EXPECT_EQ(bounds.m_value->text(), "0");
    EXPECT_EQ(bounds.m_min->text(), "-1");
    EXPECT_EQ(bounds.m_max->text(), "11");
}

TEST(ColorPicker, ShowsItsColourAndKeepsItWhenTheDialogIsCancelled)
{
    ColorPicker picker(QColor(20, 120, 220));
    picker.resize(60, 20);
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    const QImage image = showAndGrab(&picker, "swatch");
    expectColor(image, QPoint(30, 10), QColor(20, 120, 220));

    {
        ModalDriver driver;
        // The click opens a modal dialog and returns only after it has closed, so the answer must
        // be set up beforehand.
        driver.press("", "Cancel");
        QTest::mouseClick(&picker, Qt::LeftButton);
        driver.finish();
    }
    EXPECT_EQ(picker.m_color, QColor(20, 120, 220));
    EXPECT_EQ(changed.count(), 0);

    {
        ModalDriver driver;
        driver.press("", "OK", [](QWidget* dialog) {
            qobject_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(250, 10, 10));
        });
        QTest::mouseClick(&picker, Qt::LeftButton);
        driver.finish();
    }
    EXPECT_EQ(picker.m_color, QColor(250, 10, 10));
    EXPECT_EQ(changed.count(), 1);
    // The widget is rendered again, which shows that the swatch itself follows the new colour and
    // not just the field.
    expectColor(picker.grab().toImage(), QPoint(30, 10), QColor(250, 10, 10));
}

TEST(ColorPicker, StoreKeysGiveTheColourOrAnInvalidOne)
{
    ColorPicker picker(QColor(1, 2, 3));
    auto empty = DataStore::instance();
    // Missing components are read as 0 and a missing alpha as 255, and all four are written back
    // to the store.
    Tools_Qt::dataStore_ColorPicker_read(&picker, empty);
    EXPECT_EQ(picker.m_color, QColor(0, 0, 0, 255));
    EXPECT_EQ(empty->value_get("red", ""), "0");
    EXPECT_EQ(empty->value_get("green", ""), "0");
    EXPECT_EQ(empty->value_get("blue", ""), "0");
    EXPECT_EQ(empty->value_get("alpha", ""), "255");

    auto outOfRange = DataStore::instance();
    // 256 is one above the largest component. This path does not clamp as the colour connector
    // does; the picker ends up with an invalid colour.
    outOfRange->value_putInt32("red", 256);
    Tools_Qt::dataStore_ColorPicker_read(&picker, outOfRange);
    EXPECT_FALSE(picker.m_color.isValid());

    ColorPicker saved(QColor(10, 20, 30, 40));
    auto store = DataStore::instance();
    Tools_Qt::dataStore_ColorPicker_save(&saved, store);
    // The picker still holds the invalid colour from the step before, so a match proves that all
    // four components, alpha included, came from the store.
    Tools_Qt::dataStore_ColorPicker_read(&picker, store);
    EXPECT_EQ(picker.m_color, QColor(10, 20, 30, 40));
}

TEST(SharedButtons, TheDictionaryButtonStartsTheEditorAndHelpStartsNothing)
{
    // Both recorders must exist before the first click, so that program starts and opened
    // addresses end up in them.
    RecordingStarter starter;
    UrlRecorder urls;

    QWidget panel;
    auto* layout = new QHBoxLayout(&panel);
    auto* dictionaryButton = new PushButtonSegyDictionary();
    auto* helpButton = new HelpButton(nullptr, "Help", "intro.mp4");
    auto* dropDownButton = new HelpDropDownButton(nullptr, "Videos", {{"Intro", "intro.mp4"}, {"Picking", "picking.mp4"}});
    auto* moreButton = new MenuButton("More");
    // The four pointers have different types, so the list needs its element type spelled out.
    // Adding the buttons to the layout makes the panel their parent, and the panel deletes them.
    for (QWidget* w : std::initializer_list<QWidget*>{dictionaryButton, helpButton, dropDownButton, moreButton})
        layout->addWidget(w);
    PushButtonSegyDictionary& dictionary = *dictionaryButton;
    HelpButton& help = *helpButton;
    HelpDropDownButton& dropDown = *dropDownButton;
    MenuButton& menuButton = *moreButton;
    const QImage image = showAndGrab(&panel, "buttons");
    expectDrawn(image, image.rect(), image.pixelColor(0, 0));
    EXPECT_FALSE(help.icon().isNull());
    ASSERT_NE(dropDown.menu(), nullptr);
    EXPECT_EQ(dropDown.menu()->actions().size(), 2);

    QTest::mouseClick(&dictionary, Qt::LeftButton);
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList{"LCSegyMapEditor"});

    QTest::mouseClick(&help, Qt::LeftButton);
    {
        ModalDriver driver;
        driver.triggerMenu("Picking");
        QTest::mouseClick(&dropDown, Qt::LeftButton);
        driver.finish();
    }
    // The count is still 1 from the dictionary button: neither the help button nor the menu entry
    // started a program or opened an address.
    EXPECT_EQ(starter.starts().size(), 1u);
    EXPECT_TRUE(urls.urls().empty());

    QSignalSpy triggered(menuButton.add("Again", nullptr, nullptr), &QAction::triggered);
    QAction* connected = menuButton.add("Close", &panel, SLOT(close()));
    // This comes last because it closes the panel that the clicks above need on screen. The other
    // entry, added without a receiver, must not fire along with it.
    connected->trigger();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(triggered.count(), 0);
}
