// The grouping panel: groups by header value and by trace count, group and gather steps from
// the picking keys, copies handed to the window, automatic line grouping and the stored options.

#include "PlotHarness.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/ViewKeyNames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// n traces of one shot (line 1, point 5 at x 0) to stations on lines 101 + i / perLine, at
// x = stationX(i).
std::shared_ptr<Gather> shotGather(int n, int perLine, const std::function<double(int)>& stationX)
{
    // Two is the sample interval and ten the sample count. No samples are inserted, since these
    // tests read headers and trace counts.
    auto g = Gather::instance(nullptr, nullptr, 0, 2, 10);
    auto& d = *g->m_dictionary;
    const int sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
    const int si = d.index("Shot", "PointIndex", DataType::Float64), sx = d.index("Shot", "Easting", DataType::Float64);
    const int sy = d.index("Shot", "Northing", DataType::Float64);
    const int rl = d.index("Station", "LineNumber", DataType::Float64);
    const int rp = d.index("Station", "PointNumber", DataType::Float64);
    const int rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const int shotID = d.index("Shot", "ShotID", DataType::Int64), stationID = d.index("Station", "StationID", DataType::Int64);
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(sl, 1);
        t->putHeader_Double(sp, 5);
        t->putHeader_Double(si, 0);
        t->putHeader_Double(sx, 0);
        t->putHeader_Double(sy, 0);
        t->putHeader_Double(rl, 101 + i / perLine);
        t->putHeader_Double(rp, i);
        t->putHeader_Double(rx, stationX(i));
        t->putHeader_Double(ry, 0);
        t->putHeader_Int64(shotID, 1);
        t->putHeader_Int64(stationID, 1000 + i);
    }
    return g;
}

// Reads the labels from top to bottom, so that a test can compare the whole list, its order and
// its length at once.
QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST(GatherGroupingWidget, TraceCountGroupsAndCountTexts)
{
    GatherGroupingWidget panel(false);
    auto g = shotGather(250, 250, [](int i) { return 10.0 * i; });
    // Method 2 groups by trace count. Options and count are set before setGather, which builds the
    // list from them.
    panel.setOptions(2, "Station", "PointNumber");
    panel.m_count->setText("100");
    panel.setGather(g);
    // 250 traces in groups of 100 leave a short last group of 50. The labels count traces from 1,
    // not from 0.
    EXPECT_EQ(items(panel.m_list), QStringList({"1 - 100", "101 - 200", "201 - 250"}));
    panel.m_list->setCurrentRow(2);
    auto last = panel.gather();
    EXPECT_EQ(last->traceCount(), 50);
    // Even for a group, gather() hands out an object other than the one passed in.
    EXPECT_NE(last.get(), g.get());

    struct Case {
        const char* text;
        int size;
    };
    // 5 is raised to the lower limit 10 and 30000 cut to the upper limit 20000. Text that is no
    // number gives 100, not the size of 10 left by the case before it. prepGrouping also writes
    // the accepted size back into the box.
    for (const Case& c : {Case{"5", 10}, Case{"abc", 100}, Case{"30000", 20000}}) {
        panel.m_count->setText(c.text);
        panel.prepGrouping();
        EXPECT_EQ(panel.m_groupSize, c.size) << c.text;
        EXPECT_EQ(panel.m_count->text().toInt(), c.size);
    }
}

TEST(GatherGroupingWidget, GroupAndGatherStepsFromThePickingKeys)
{
    GatherGroupingWidget panel(false);
    // No options are set here, so the panel's initial choice of Station LineNumber makes the three
    // groups.
    panel.setGather(shotGather(30, 10, [](int i) { return 10.0 * i; }));
    ASSERT_EQ(items(panel.m_list), QStringList({"101", "102", "103"}));
    // The spies are attached after the first setGather, so the counts below hold just what the
    // keys cause.
    QSignalSpy changed(&panel, &GatherGroupingWidget::changed);
    QSignalSpy next(&panel, &GatherGroupingWidget::pleaseMoveToNextGather);
    QSignalSpy prior(&panel, &GatherGroupingWidget::pleaseMoveToPriorGather);

    // A group step off either end of the list does not wrap round. It asks for the neighbouring
    // gather and still counts as handled.
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_PriorGroup)); // row 0
    EXPECT_EQ(prior.count(), 1);
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_NextGroup));
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_NextGroup));
    EXPECT_EQ(panel.m_list->currentRow(), 2);
    // Rows 0 to 1 and 1 to 2 give one signal each; the earlier step off the top gave none.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(panel.gather()->traceCount(), 10);
    EXPECT_EQ(panel.gather()->headerInt64(0, "Station", "LineNumber"), 103);
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_NextGroup)); // last row
    EXPECT_EQ(next.count(), 1);
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_NextGather));
    EXPECT_EQ(next.count(), 2);
    // False tells the caller that the key is not a navigation key, so that it can be passed on to
    // the picker.
    EXPECT_FALSE(panel.handlePickerAction(HotKeyStrings::Picker_AddRight));

    // One group: both group steps ask for another gather.
    panel.setGather(shotGather(5, 10, [](int i) { return 10.0 * i; }));
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_NextGroup));
    EXPECT_TRUE(panel.handlePickerAction(HotKeyStrings::Picker_PriorGroup));
    EXPECT_EQ(next.count(), 3);
    EXPECT_EQ(prior.count(), 2);

    // Grouping off: a copy of the whole gather, never the held one.
    panel.m_method->setCurrentIndex(0);
    // Changing the method regroups at once; no new setGather is needed.
    EXPECT_EQ(panel.m_list->count(), 0);
    auto copy = panel.gather();
    EXPECT_EQ(copy->traceCount(), 5);
    EXPECT_NE(copy.get(), panel.m_gather.get());
    showAndGrab(&panel, "Grouping");
}

TEST(GatherGroupingWidget, AutomaticLineGroupingAndNearestGroup)
{
    GatherGroupingWidget panel(true);
    // These options ask for groups by trace count. With true passed to the constructor, setGather
    // replaces them by method 1 on LineNumber.
    panel.setOptions(2, "Station", "PointNumber");
    // Must be set before setGather, which chooses the row while it loads.
    panel.m_selectMinOffset = true;
    // Lines 101 at x 500.., 102 at x 100..; 103 at 100 too: the tie keeps 102.
    panel.setGather(shotGather(30, 10, [](int i) { return i < 10 ? 500.0 + i : 100.0 + (i % 10); }));
    EXPECT_EQ(panel.m_method->currentIndex(), 1);
    EXPECT_EQ(panel.m_groupColumn, "LineNumber");
    EXPECT_EQ(panel.m_list->currentRow(), 1);
}

TEST(GatherGroupingWidget, StoredOptions)
{
    GatherGroupingWidget panel(false);
    QSignalSpy changed(&panel, &GatherGroupingWidget::changed);
    auto empty = DataStore::instance();
    panel.readOptionsFromStore(empty);
    // Reading options emits nothing, so a window can restore its panels without setting off a
    // redraw through this signal.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(panel.m_method->currentIndex(), 0);
    EXPECT_EQ(panel.m_count->text(), "100");
    // Reading also fills the store: names it lacked are there afterwards with the panel's
    // defaults.
    EXPECT_EQ(empty->value_get("GG_Table"), "Station");
    EXPECT_EQ(empty->value_get("GG_Column"), "LineNumber");
    // The count box is open for input just when the method uses it: disabled here at method 0,
    // enabled below at method 2.
    EXPECT_FALSE(panel.m_count->isEnabled());

    auto store = DataStore::instance();
    store->value_putInt32("GG_Method", 7);
    // Chosen first so that the result shows what happens to a stored 7, which matches no method:
    // the current choice stays, with no fall back to 0.
    panel.m_method->setCurrentIndex(2);
    panel.readOptionsFromStore(store);
    EXPECT_EQ(panel.m_method->currentIndex(), 2);

    panel.m_count->setText("42");
    auto saved = DataStore::instance();
    panel.saveOptionsToStore(saved);
    // A new panel starts at method 0 and count 100, so 2 and 42 can come from nowhere but the
    // store.
    GatherGroupingWidget other(false);
    other.readOptionsFromStore(saved);
    EXPECT_EQ(other.m_method->currentIndex(), 2);
    EXPECT_EQ(other.m_count->text(), "42");
    EXPECT_TRUE(other.m_count->isEnabled());
}
