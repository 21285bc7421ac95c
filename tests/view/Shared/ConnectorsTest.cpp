// Parameter connectors between form controls and store keys, and the axis lock boxes.

#include "Shared/Base/DataTypeTools.h"
#include "ViewTest.h"

#include "Gather/GatherDictionary.h"
#include "Shared/AxisLockWidget.h"
#include "Shared/AxisLockWidgetXY.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/ParameterConnector.h"
#include "Shared/ParameterManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

// The fresh store holds neither key, so the first loop has to take both values from the defaults
// given to add and also write them back as text, true becoming "1". The second loop carries edits
// the other way, from the controls into the same store.
TEST(ParameterManager, FillsAFormAndCompletesTheStoreWithDefaults)
{
    QCheckBox box;
    QLineEdit edit;
    ParameterManager manager;
    manager.add(&box, "UseWeights", true);
    manager.add(&edit, "Label", "Velocity");
    ASSERT_EQ(manager.m_items.size(), 2u);
    auto store = DataStore::instance();
    for (auto& item : manager.m_items)
        item->getFromStorage(store);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(edit.text(), "Velocity");
    EXPECT_EQ(store->value_get("UseWeights"), "1");
    EXPECT_EQ(store->value_get("Label"), "Velocity");

    box.setChecked(false);
    edit.setText("Dichte ρ");
    for (auto& item : manager.m_items) {
        item->saveToStorage(store);
        // Both directions are also called with a null store. The values checked after the loop
        // show that the real store keeps what the line before saved.
        item->saveToStorage(nullptr);
        item->getFromStorage(nullptr);
    }
    EXPECT_EQ(store->value_get("UseWeights"), "0");
    EXPECT_EQ(store->value_get("Label"), "Dichte ρ");
}

// The last three constructor arguments act as default, minimum and maximum. A number outside the
// range moves to the nearest bound, while text that is no number gives the default, on reading as
// well as on saving.
TEST(ParameterConnector, NumbersAreClampedAndNeverThrow)
{
    auto store = DataStore::instance();
    QLineEdit intEdit;
    PC_LE_Int ints(&intEdit, "Iterations", 5, 1, 10);
    // 42 lies above the maximum of 10, so the field shows 10. "abc" is then saved as the default
    // 5, and saving rewrites the field too, so that form and store agree.
    store->value_putInt32("Iterations", 42);
    ints.getFromStorage(store);
    EXPECT_EQ(intEdit.text(), "10");
    intEdit.setText("abc");
    ints.saveToStorage(store);
    EXPECT_EQ(store->value_getInt32("Iterations", -1), 5);
    EXPECT_EQ(intEdit.text(), "5");

    QLineEdit doubleEdit;
    PC_LE_Double doubles(&doubleEdit, "Smoothing", 0.25, 0.0, 1.0);
    // Here the bad text sits in the store instead of the field, and reading falls back to 0.25.
    // The later 7.5 is cut to 1.0 on saving; the fallback of -1 lies outside the range, so a
    // missing key could not pass for a saved value.
    store->value_put("Smoothing", "abc");
    doubles.getFromStorage(store);
    EXPECT_EQ(doubleEdit.text(), "0.25");
    doubleEdit.setText("7.5");
    doubles.saveToStorage(store);
    EXPECT_DOUBLE_EQ(store->value_getDouble("Smoothing", -1), 1.0);

    QComboBox combo;
    combo.addItems({"a", "b", "c", "d"});
    // With four entries the valid indices are 0 to 3, so the stored 7 selects nothing. Starting at
    // 2 shows that the combo then keeps its selection and does not drop to the default 0.
    combo.setCurrentIndex(2);
    PC_ComboBox choice(&combo, "Method", 0);
    store->value_putInt32("Method", 7);
    choice.getFromStorage(store);
    EXPECT_EQ(combo.currentIndex(), 2);
    store->value_putInt32("Method", 1);
    choice.getFromStorage(store);
    EXPECT_EQ(combo.currentIndex(), 1);
    combo.setCurrentIndex(3);
    choice.saveToStorage(store);
    EXPECT_EQ(store->value_getInt32("Method", -1), 3);
}

// The key names given to these connectors are not used for storage. The colour goes to red, green
// and blue, and the header selector goes to the two keys its widget was built with.
TEST(ParameterConnector, ColourAndHeaderSelectorUseTheirOwnKeys)
{
    auto store = DataStore::instance();
    ColorPicker picker(QColor(0, 0, 0));
    PC_ColorPicker colour(&picker, "ignored", QColor(10, 20, 30));
    // Only green is in the store. Red and blue come from the default as 10 and 30, and 400 is cut
    // to 255, which makes (10, 255, 30).
    store->value_putInt32("green", 400);
    colour.getFromStorage(store);
    EXPECT_EQ(picker.m_color, QColor(10, 255, 30));
    // The alpha of 100 shows that saving through this connector leaves transparency out: no alpha
    // key appears.
    picker.m_color = QColor(1, 2, 3, 100);
    colour.saveToStorage(store);
    EXPECT_EQ(store->value_getInt32("blue", -1), 3);
    EXPECT_FALSE(store->value_exists("alpha"));
    EXPECT_FALSE(store->value_exists("ignored"));

    auto map = std::make_shared<GatherDictionary>();
    map->index("Trace", "Offset", DataType::Float64);
    map->index("Shot", "Elevation", DataType::Float64);
    GridLayoutWidget grid(3, 3);
    HeaderSelectorWidget_Grid first(&grid, 0, "Table", "Column", false);
    HeaderSelectorWidget_Grid second(&grid, 2, "Table", "Column", false);
    first.setHeaderMap(map);
    second.setHeaderMap(map);
    PC_HeaderSelector a(&first, "KeyA", "Shot", "Elevation");
    // These defaults differ from those of the first connector, so "Shot" in the second table box
    // can only come from the shared Table key and not from the default "Trace".
    PC_HeaderSelector b(&second, "KeyB", "Trace", "Offset");
    a.getFromStorage(store);
    EXPECT_EQ(store->value_get("Table"), "Shot");
    EXPECT_EQ(store->value_get("Column"), "Elevation");
    EXPECT_EQ(first.m_column->currentText(), "Elevation");
    // The second selector meets the keys the first one completed.
    b.getFromStorage(store);
    EXPECT_EQ(second.m_table->currentText(), "Shot");
    EXPECT_FALSE(store->value_exists("KeyA"));
    // Only the table is switched, yet the column saved next must belong to it: Elevation was
    // registered under Shot, so Offset takes its place.
    first.setTable("Trace");
    a.saveToStorage(store);
    EXPECT_EQ(store->value_get("Table"), "Trace");
    EXPECT_EQ(store->value_get("Column"), "Offset");
}

TEST(AxisLockWidgetXY, FourLayoutsAndOneSignalPerChange)
{
    // The two flags go to the constructor in this order. The loop needs at least one label,
    // because the first one names the trace, and exactly the four texts it reads by index.
    struct Case {
        bool rangeRows;
        bool offsetTime;
        std::vector<QString> labels;
        std::vector<QString> texts; // first min, first max, second min, second max
    };
    // The first flag decides between one label per axis and one per field. The second decides the
    // axis names and the starting limits, so rows with the same second flag share their texts.
    const std::vector<Case> cases = {
        {true, true, {"Offset range:", "Time range:"}, {"0", "20000", "-300", "800"}},
        {true, false, {"X range:", "Y range:"}, {"-300", "300", "-300", "300"}},
        {false, true, {"Minimum Offset", "Maximum Offset", "Minimum Time", "Maximum Time"}, {"0", "20000", "-300", "800"}},
        {false, false, {"Minimum X", "Maximum X", "Minimum Y", "Maximum Y"}, {"-300", "300", "-300", "300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels.front().toStdString());
        AxisLockWidgetXY lock("Axes", c.rangeRows, c.offsetTime);
        QStringList labels;
        // The search covers nested children as well, so labels inside inner containers count.
        // Further labels beyond the listed ones do not fail the test.
        for (QLabel* label : lock.findChildren<QLabel*>())
            labels << label->text();
        for (const QString& label : c.labels)
            EXPECT_TRUE(labels.contains(label)) << label.toStdString();
        EXPECT_EQ(lock.m_minX->text(), c.texts[0]);
        EXPECT_EQ(lock.m_maxX->text(), c.texts[1]);
        EXPECT_EQ(lock.m_minY->text(), c.texts[2]);
        EXPECT_EQ(lock.m_maxY->text(), c.texts[3]);
        EXPECT_EQ(lock.m_lock->text(), "Axis locked");

        QSignalSpy changed(&lock, &AxisLockWidgetXY::lockChanged);
        if (c.rangeRows && c.offsetTime) {
            const QImage image = showAndGrab(&lock, "axis-lock-xy");
            expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
        } else {
            // The events below go to child widgets, so the widget is on screen in these cases too,
            // only without a picture.
            lock.show();
        }
        // The running count of signals: four Return keys bring it to 4 and the lock click to 5,
        // where it must stay. Return counts even though no text was changed.
        int expected = 0;
        for (QLineEdit* edit : {lock.m_minX, lock.m_maxX, lock.m_minY, lock.m_maxY}) {
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(changed.count(), ++expected);
        }
        // While unlocked, the call replaces both texts but emits nothing; otherwise the count
        // after the lock click would be 6.
        lock.setX(0, 2500);
        EXPECT_EQ(lock.m_minX->text(), "0");
        EXPECT_EQ(lock.m_maxX->text(), "2500");
        // A check box reacts only on its indicator and label, and a layout may stretch it far
        // beyond them. The click therefore lands near the left edge and not in the centre.
        QTest::mouseClick(lock.m_lock, Qt::LeftButton, {}, QPoint(5, lock.m_lock->height() / 2));
        EXPECT_EQ(changed.count(), ++expected);
        ASSERT_TRUE(lock.m_lock->isChecked());
        // Once locked, both setters must leave the fields alone, so X still ends at 2500 and Y at
        // its starting limit.
        lock.setX(-1, 1);
        lock.setY(-1, 1);
        EXPECT_EQ(lock.m_maxX->text(), "2500");
        EXPECT_EQ(lock.m_maxY->text(), c.texts[3]);
        EXPECT_EQ(changed.count(), expected);
    }
}

// The version with a single axis starts at -300 to 300 and signals in the same way: one Return and
// one click on the lock make 2.
TEST(AxisLockWidget, OneAxis)
{
    AxisLockWidget lock("Time axis");
    EXPECT_EQ(lock.m_min->text(), "-300");
    EXPECT_EQ(lock.m_max->text(), "300");
    QSignalSpy changed(&lock, &AxisLockWidget::lockChanged);
    const QImage image = showAndGrab(&lock, "axis-lock");
    expectDrawn(image, image.rect(), image.pixelColor(1, image.height() - 2));
    QTest::keyClick(lock.m_max, Qt::Key_Return);
    QTest::mouseClick(lock.m_lock, Qt::LeftButton, {}, QPoint(5, lock.m_lock->height() / 2));
    EXPECT_EQ(changed.count(), 2);
}
