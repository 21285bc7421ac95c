// The form utilities of Tools_Qt: typed numbers, texts, dialogs, menus, fonts, colours, store copies,
// the byte-array packing of a store and the spacing of axis ticks.

#include "Capture.h"
#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

using namespace Velmora;
using namespace QuandorTest;

TEST(Tools_Qt, LineEditReadersFallBackClampAndWriteBack)
{
    // One row per typed text. The limits are doubles for both readers and are cast to int for the
    // integer rows; shown is what the field must display after the call.
    struct Case {
        const char* text;
        bool integer;
        double def, min, max;
        double result;
        const char* shown;
    };
    // Unreadable text takes the default, while readable text out of range is clamped: 1e3 is 1000
    // and becomes 10. For an integer field 7.5 counts as unreadable, so it gives the default 3 and
    // not 7.
    const Case cases[] = {
        {"abc", false, 5, 0, 10, 5, "5"},
        {"12.5", false, 5, 0, 10, 10, "10"},
        {"1e3", false, 5, 0, 10, 10, "10"},
        {"-3", false, 5, 0, 10, 0, "0"},
        {"2.25", false, 5, 0, 10, 2.25, "2.25"},
        {" 7 ", true, 3, 0, 10, 7, "7"},
        {"7.5", true, 3, 0, 10, 3, "3"},
        {"5", false, 0, 10, 2, 2, "2"}, // minimum above maximum: the maximum wins
        {"5", true, 0, 10, 2, 2, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit edit(c.text);
        const double got = c.integer ? Tools_Qt::getIntLimits(&edit, int(c.def), int(c.min), int(c.max))
                                     : Tools_Qt::getDoubleLimits(&edit, c.def, c.min, c.max);
        EXPECT_EQ(got, c.result);
        // The accepted value is written back, so the user sees the number really in use; " 7 "
        // loses its spaces on the way.
        EXPECT_EQ(edit.text().toStdString(), c.shown);
    }

    QLineEdit bad("x1");
    EXPECT_EQ(Tools_Qt::getDouble(&bad, 2.5), 2.5);
    EXPECT_EQ(bad.text(), "2.5");
    QLineEdit good("3.125");
    EXPECT_EQ(Tools_Qt::getDouble(&good, 2.5), 3.125);
    EXPECT_EQ(good.text(), "3.125");
    QLineEdit badInt("seven");
    EXPECT_EQ(Tools_Qt::getInt(&badInt, 4), 4);
    EXPECT_EQ(badInt.text(), "4");
    // The number is larger than 2147483647, so it would be lost if the value passed through a
    // 32-bit int.
    QLineEdit big("123456789012");
    EXPECT_EQ(Tools_Qt::getInt64(&big, 1), 123456789012L);

    EXPECT_EQ(Tools_Qt::getDouble(static_cast<QLineEdit*>(nullptr), 4.5), 4.5);
    // Without a field the default is returned as given, not clamped: 42 stays 42 although the
    // limits are 0 and 10.
    EXPECT_EQ(Tools_Qt::getDoubleLimits(nullptr, 42, 0, 10), 42);
    EXPECT_EQ(Tools_Qt::getInt(static_cast<QLineEdit*>(nullptr), 6), 6);
    EXPECT_EQ(Tools_Qt::getInt64(nullptr, 8L), 8L);
    EXPECT_EQ(Tools_Qt::getIntLimits(nullptr, 42, 0, 10), 42);
}

TEST(Tools_Qt, ListReadersTakeTheDefaultOutsideTheListAndClampTheOtherWay)
{
    QStringList list{"1.5", "x", "12"};
    EXPECT_EQ(Tools_Qt::getDouble(list, 0, 9, 0, 10), 1.5);
    EXPECT_EQ(Tools_Qt::getDouble(list, 1, 9, 0, 5), 9);  // unreadable: the default, unclamped
    EXPECT_EQ(Tools_Qt::getDouble(list, 3, 7, 0, 10), 7); // past the end
    EXPECT_EQ(Tools_Qt::getDouble(list, -1, 7, 0, 10), 7);
    EXPECT_EQ(Tools_Qt::getInt(list, 2, 1, 0, 10), 10);
    // The order of the two limits matters here. 12 is cut to 5 and then raised to 20, while the
    // line edit readers above raise 5 to 10 and then cut it to 2.
    EXPECT_EQ(Tools_Qt::getDouble(list, 2, 0, 20, 5), 20); // minimum above maximum: the minimum wins
    EXPECT_EQ(Tools_Qt::getInt(list, 2, 0, 20, 5), 20);
}

// The ticks are 1, 2 or 5 times a power of ten. They are not simply the range over the count
// rounded up: 1000 / 4 = 250 gives 500, but 7.3 / 2 = 3.65 gives 2. A negative range counts by its
// size, and a zero range still gives a positive tick, 0.001.
TEST(Tools_Qt, AxisMajorTickWalksOneTwoFive)
{
    struct Case {
        int count;
        double range;
        double tick;
    };
    const Case cases[] = {
        {10, 7.3, 1},   {10, 100, 10},  {2, 7.3, 2},     {4, 1000, 500}, {5, 3600, 1000}, {1000, 1, 0.01},
        {10, 0, 0.001}, {10, -7.3, 1},  {20, 1000, 50},  {8, 300, 50},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Tools_Qt::axisMajorTick(c.count, c.range), c.tick) << c.count << ", " << c.range;

    double tick = 0;
    // A range this large triggers one report, yet the tick is still usable: 1e300 / 10 = 1e299.
    const Captured huge = capture([&] { tick = Tools_Qt::axisMajorTick(10, 1e300); });
    EXPECT_EQ(huge.count("temp > 100"), 1);
    EXPECT_EQ(huge.reports, 1);
    EXPECT_DOUBLE_EQ(tick, 1e299);
}

TEST(Tools_Qt, DisplayTextsAndSuffixes)
{
    // Each pair is a value and the range it is shown in. A larger range means fewer decimals: four
    // for 1, three for 50, one for 1500, none for 20000. A value that rounds to a whole number
    // drops them, so 2.00004 becomes "2".
    const std::pair<std::pair<double, double>, const char*> numbers[] = {
        {{2.00004, 50}, "2"}, {{2.5, 50}, "2.500"}, {{1234.5678, 20000}, "1235"}, {{-0.5, 1}, "-0.5000"},
        {{-2.5, 1}, "-2.5000"}, {{7.26, 1500}, "7.3"},
    };
    for (const auto& [in, text] : numbers)
        EXPECT_EQ(Tools_Qt::stringFromDoubleUsingRange(in.first, in.second).toStdString(), text) << in.first;

    // The name is cut at its first dot after the last slash, so file.tar.gz becomes file.csv while
    // the dot in a.b/c belongs to the folder. An empty path and .hidden stay unchanged. The two
    // folder paths differ: my.dir/ gets the name error.csv, data/ just .csv.
    const std::pair<const char*, const char*> paths[] = {
        {"data/file.txt", "data/file.csv"}, {"data/file", "data/file.csv"}, {"file.tar.gz", "file.csv"},
        {"my.dir/", "my.dir/error.csv"},    {"data/", "data/.csv"},         {"file.csv", "file.csv"},
        {".hidden", ".hidden"},             {"a.b/c", "a.b/c.csv"},         {"", ""},
    };
    for (const auto& [in, out] : paths)
        EXPECT_EQ(Tools_Qt::confirmSuffix(in, "csv").toStdString(), out) << in;
    EXPECT_EQ(Tools_Qt::confirmSuffix("data/file", ""), "data/file");

    EXPECT_TRUE(Tools_Qt::isAlphaNumeric("Line12"));
    EXPECT_FALSE(Tools_Qt::isAlphaNumeric("Line 12"));
    // Empty text counts as neither alphanumeric nor starting with a number, so callers get false
    // without a check of their own.
    EXPECT_FALSE(Tools_Qt::isAlphaNumeric(""));
    EXPECT_TRUE(Tools_Qt::startsWithNumber("3D"));
    EXPECT_FALSE(Tools_Qt::startsWithNumber("D3"));
    EXPECT_FALSE(Tools_Qt::startsWithNumber(""));
}

TEST(Tools_Qt, TextDialogsCleanTheAnswerAndGiveNothingOnCancel)
{
    ModalDriver driver;
    // Both dialogs share a title, so the answers are used in the order queued: first OK, then
    // Cancel.
    driver.press("Stack name", "OK", [](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        // A failed ASSERT inside the lambda returns from the lambda alone; the test itself goes
        // on.
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "old");
        edit->setText("a b-c\td");
    });
    driver.press("Stack name", "Cancel");
    // With the last argument true, the space, the hyphen and the tab are removed, which turns "a
    // b-c\td" into "abcd".
    EXPECT_EQ(Tools_Qt::textDialogStd(nullptr, "Stack name", "Name", "old", true), "abcd");
    // Cancel gives empty text and not the initial "old", so a caller can tell it from an unchanged
    // answer.
    EXPECT_EQ(Tools_Qt::textDialogStd(nullptr, "Stack name", "Name", "old", false), "");
    driver.finish();
}

TEST(Tools_Qt, LoadComboKeepsTheSelectionByText)
{
    QComboBox combo;
    QStringList first{"b", "a"};
    Tools_Qt::loadCombo(first, &combo);
    // Selects "a" by position; the reloads below must follow its text, not index 1.
    combo.setCurrentIndex(1);
    QStringList again{"a", "b", "a"};
    Tools_Qt::loadCombo(again, &combo);
    // "a" now stands at 0 and 2, and the last match wins.
    EXPECT_EQ(combo.currentIndex(), 2);
    QStringList other{"x", "y"};
    Tools_Qt::loadCombo(other, &combo);
    // The selected text is gone from the new list, so the selection falls back to the first entry.
    EXPECT_EQ(combo.currentIndex(), 0);
    QStringList none;
    Tools_Qt::loadCombo(none, &combo);
    EXPECT_EQ(combo.count(), 0);
}

TEST(Tools_Qt, PackedStoresRoundTripAndForeignBytesGiveAnEmptyStore)
{
    QByteArray bytes;
    Tools_Qt::byteArray_dataStore_put(bytes, DataStore::instance());
    // Even an empty store takes 100 bytes. Asserted, because the checks below read from the start
    // of the array.
    ASSERT_EQ(bytes.size(), 100);
    // Every packed store here must begin with these four bytes; the reader refuses an array that
    // starts differently.
    EXPECT_EQ(bytes.left(4), QByteArray("\x7D\xD5\xD7\x01", 4));
    auto empty = Tools_Qt::byteArray_dataStore_get(bytes);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->value_keys().empty());
    EXPECT_TRUE(empty->tree_keys().empty());

    auto store = DataStore::instance();
    store->value_put("Hello", "World");
    // tree_get creates the tree when it is first asked for. The same key is used at all levels, so
    // the key lists below must tell the trees apart.
    store->tree_get("Tree1")->value_put("Hello", "World");
    store->tree_get("Tree2")->value_put("Hello", "World");
    // The array still holds the empty store. Packing replaces the content; if it appended, the old
    // front part would be read back instead.
    Tools_Qt::byteArray_dataStore_put(bytes, store);
    EXPECT_GE(bytes.size(), 100);
    auto back = Tools_Qt::byteArray_dataStore_get(bytes);
    EXPECT_EQ(back->value_get("Hello", ""), "World");
    EXPECT_EQ(back->tree_keys(), (std::vector<std::string>{"Tree1", "Tree2"}));
    EXPECT_EQ(back->tree_get("Tree2")->value_get("Hello", ""), "World");
    const Captured selfTest = capture([] { Tools_Qt::byteArray_test(); });
    EXPECT_TRUE(selfTest.printed("DataStore::printContents BEGIN"));
    EXPECT_TRUE(selfTest.printed("TREE: Tree2"));

    // Long enough for a packed store, so the wrong leading number alone must cause the refusal.
    QByteArray foreign(100, '\0');
    const int32_t magic = 12345;
    std::memcpy(foreign.data(), &magic, 4);
    std::shared_ptr<DataStore> got;
    const Captured c = capture([&] { got = Tools_Qt::byteArray_dataStore_get(foreign); });
    EXPECT_EQ(c.count("bad magic"), 1);
    // Refused bytes give an empty store and not a null pointer, so the result can be used without
    // a null check.
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->value_keys().empty());
    // One byte is shorter than the leading number itself and must be reported the same way,
    // without reading past the end.
    QByteArray tooShort("\x7D", 1);
    EXPECT_TRUE(capture([&] { got = Tools_Qt::byteArray_dataStore_get(tooShort); }).has("bad magic"));

    const Captured nulls = capture([&] { Tools_Qt::byteArray_dataStore_put(bytes, nullptr); });
    EXPECT_TRUE(nulls.has("Null"));
    // The array held a good store before the call. A null store empties it, so old content cannot
    // pass for the new.
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(Tools_Qt, MenusAreFoundByTitleIgnoringCase)
{
    QMenuBar bar;
    // The bar starts empty, so this call creates the menu; later lookups with other capitals must
    // return the same pointer.
    QMenu* file = Tools_Qt::menu(&bar, "File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Tools_Qt::menu(&bar, "file"), file);
    QMenu* tools = Tools_Qt::subMenu(file, "Tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(Tools_Qt::subMenu(file, "Tools"), tools);
    EXPECT_EQ(Tools_Qt::subMenu(file, "tools"), tools);
    EXPECT_EQ(Tools_Qt::menu(&bar, "FILE", "TOOLS"), tools);
    // Missing levels are created along the path: File and Tools are found, Export is new.
    QMenu* deeper = Tools_Qt::menu(&bar, "File", "Tools", "Export");
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->title(), "Export");
    // Repeated lookups under "File", "file" and "FILE" must leave one top-level entry, not three.
    EXPECT_EQ(bar.actions().size(), 1);

    QMenu* noBar = nullptr;
    QAction* noText = nullptr;
    // Two bad calls, a null bar and an empty action text, each give null and one report, hence the
    // count of 2 below.
    const Captured c = capture([&] {
        noBar = Tools_Qt::menu(nullptr, "x");
        noText = Tools_Qt::action(file, "", nullptr, nullptr);
    });
    EXPECT_EQ(noBar, nullptr);
    EXPECT_EQ(noText, nullptr);
    EXPECT_EQ(c.count("Incorrect parameters"), 2);
    QAction* open = Tools_Qt::action(file, "Open", nullptr, nullptr);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open");
}

TEST(Tools_Qt, RecursiveFontResizeChangesOnlyTheLeaves)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    // Created without a parent; adding it to the layout makes it a child of the form, which then
    // deletes it and its labels.
    auto* group = new QGroupBox("Options");
    auto* inner = new QVBoxLayout(group);
    auto* first = new QLabel("First");
    auto* second = new QLabel("Second");
    inner->addWidget(first);
    inner->addWidget(second);
    layout->addWidget(group);
    // pointSize is -1 for a font set in pixels, so the assertion below also rules that out before
    // the sizes are compared.
    const int size = form.font().pointSize();
    ASSERT_GT(size, 2);

    Tools_Qt::fontResize(&form, -1, true);
    EXPECT_EQ(first->font().pointSize(), size - 1);
    EXPECT_EQ(second->font().pointSize(), size - 1);
    // The group box and the form contain other widgets, so they keep their size while the labels
    // inside shrink by one.
    EXPECT_EQ(group->font().pointSize(), size);
    EXPECT_EQ(form.font().pointSize(), size);
    showAndGrab(&form, "smaller-labels");
}

TEST(Tools_Qt, ColoursAndBoldFonts)
{
    QLabel label("Status");
    Tools_Qt::setBackColor(QColor(255, 0, 16), &label);
    EXPECT_EQ(label.styleSheet(), "background-color: #ff0010");
    // An invalid colour is ignored: the earlier style stays, neither cleared nor replaced by
    // black.
    Tools_Qt::setBackColor(QColor(), &label);
    EXPECT_EQ(label.styleSheet(), "background-color: #ff0010");
    const int size = label.font().pointSize();
    Tools_Qt::font_bold(&label, 2);
    EXPECT_EQ(label.font().pointSize(), size + 2);
    // 75 is QFont::Bold on the weight scale that runs from 0 to 99.
    EXPECT_EQ(label.font().weight(), 75);

    // The limits apply to the sum of red, green and blue, not to each component. The colours are
    // random, so several draws are checked.
    for (int i = 0; i < 20; ++i) {
        const QColor c = Tools_Qt::randomColor(200, 400);
        const int sum = c.red() + c.green() + c.blue();
        EXPECT_TRUE(sum >= 200 && sum <= 400) << sum;
        EXPECT_EQ(c.alpha(), 255);
    }
    // No colour of components below 255 reaches this sum: the draws are bounded, not endless.
    const QColor unreachable = Tools_Qt::randomColor(800, 900);
    // Three components of at most 254 reach 762, short of 800. The call must still return, and
    // with a valid colour.
    EXPECT_TRUE(unreachable.isValid());
}

TEST(Tools_Qt, CheckBoxesAndEditsCopyToAndFromStoreKeys)
{
    auto store = DataStore::instance();
    QCheckBox box("Use");
    // The key is missing, so the default true ticks the box and is also written to the store as
    // "1".
    Tools_Qt::dataStore_CheckBox_read(&box, store, "Use", true);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(store->value_get("Use", ""), "1");
    box.setChecked(false);
    Tools_Qt::dataStore_CheckBox_save(&box, store, "Use");
    EXPECT_EQ(store->value_get("Use", ""), "0");

    QLineEdit edit;
    // The umlauts show that text passes between QString and the store's byte strings as UTF-8 in
    // both directions.
    Tools_Qt::dataStore_LineEdit_read(&edit, store, "Name", "Zürich");
    EXPECT_EQ(edit.text(), QString::fromUtf8("Zürich"));
    edit.setText(QString::fromUtf8("Köln"));
    Tools_Qt::dataStore_LineEdit_save(&edit, store, "Name");
    EXPECT_EQ(store->value_get("Name", ""), "Köln");
    // A null field and a null store are both skipped quietly. They use the same key, so one check
    // covers the two calls.
    Tools_Qt::dataStore_LineEdit_save(nullptr, store, "Other");
    Tools_Qt::dataStore_LineEdit_save(&edit, nullptr, "Other");
    EXPECT_FALSE(store->value_exists("Other"));
}

TEST(Tools_Qt, ButtonsTabsAndLabels)
{
    QWidget page;
    QHBoxLayout* row = new QHBoxLayout(&page);
    QLineEdit target("filled");
    // The negative stretch is taken as 0. The slot is given by name through SLOT, so a wrong name
    // would show only at run time.
    QPushButton* clear = Tools_Qt::addPushButton(row, -4, "Clear", &target, SLOT(clear()));
    EXPECT_EQ(row->stretch(0), 0);
    clear->click();
    EXPECT_TRUE(target.text().isEmpty());

    // The button has no parent here, so the test owns it through the unique_ptr.
    std::unique_ptr<QToolButton> fromFile(Tools_Qt::toolButton(":Images/Open file.png", "Open", nullptr, nullptr));
    EXPECT_FALSE(fromFile->icon().isNull());
    EXPECT_EQ(fromFile->toolTip(), "Open");
    std::unique_ptr<QToolButton> bare(Tools_Qt::toolButton(":Images/Open folder.png", nullptr, nullptr));
    EXPECT_TRUE(bare->toolTip().isEmpty());

    QTabWidget tabs;
    // The tab widget takes over the page, and the returned index is the position of the new tab.
    // An empty tip text leaves the tab without one.
    const int first = Tools_Qt::addTab(&tabs, new QLabel("one"), QIcon(":Images/1.png"), "One", "");
    const int second = Tools_Qt::addTab(&tabs, new QLabel("two"), QIcon(":Images/22.png"), "Two", "The second");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(tabs.tabToolTip(0).isEmpty());
    EXPECT_EQ(tabs.tabToolTip(1), "The second");

    std::unique_ptr<QLabel> label(Tools_Qt::makeLabel("Grüße", QFrame::Sunken));
    EXPECT_EQ(label->text(), QString::fromUtf8("Grüße"));
    EXPECT_EQ(label->frameShadow(), QFrame::Sunken);
}
