// The gather display and background option panels: settings copied into the renderable, the
// header defaults of the first gather, and the store round trip.

#include "PlotHarness.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherBackgroundWidget.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_Wiggles.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/HeaderSelectorWidget_Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces whose station point numbers run 3, 1, 2 on line 7.
std::shared_ptr<Gather> stationGather()
{
    auto g = Gather::instance(nullptr, nullptr, 0, 2, 10);
    // The header indexes come from this gather's own dictionary and are looked up once, then used
    // to write the same three headers on every trace.
    const int line = g->m_dictionary->index("Station", "LineNumber", DataType::Float64);
    const int point = g->m_dictionary->index("Station", "PointNumber", DataType::Float64);
    const int offset = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    // The order 3, 1, 2 is neither rising nor falling, so a sort shows: the first trace has point
    // 3 before it and point 1 after it. The offsets 30, 10, 20 run in the same order, so sorting
    // by offset would move the traces as well.
    for (double p : {3.0, 1.0, 2.0}) {
        auto t = g->appendTrace();
        // The line number is the same on every trace, so as first sort key it always ties and the
        // second key decides the order.
        t->putHeader_Double(line, 7);
        t->putHeader_Double(point, p);
        t->putHeader_Double(offset, 10 * p);
    }
    return g;
}

// Reads by position in the gather, so the result tells which trace currently stands at place i.
double point(Gather& g, int i)
{
    return g.headerDouble(i, "Station", "PointNumber");
}

} // namespace

TEST(GatherDisplayWidget, PrepPRConvertsClampsAndWritesBack)
{
    struct Case {
        const char *transition, *overlap, *spacing;
        int transitionOut;
        float overlapOut;
        int spacingOut;
    };
    // Each row mixes cases across the three fields. Text that is not a number gives a fallback
    // (200 for the transition, 1.5 for the overlap), which differs from the 500 and 2.0 that
    // reading an empty store puts in the fields. Numbers out of range go to the nearest limit: 5
    // becomes 10, 50000 becomes 20000, 0.1 becomes 0.5, and spacings 0 and 500 become 1 and 100.
    const Case cases[] = {{"abc", "0.1", "0", 200, 0.5f, 1},
                          {"5", "abc", "500", 10, 1.5f, 100},
                          {"50000", "3", "4", 20000, 3.0f, 4}};
    GatherDisplayWidget panel(true);
    auto pr = PR_Wiggles::instance();
    for (const Case& c : cases) {
        panel.m_leTransition->setText(c.transition);
        panel.m_wiggleOverlap->setText(c.overlap);
        panel.m_wiggleMinSpacing->setText(c.spacing);
        panel.prepPR(pr);
        EXPECT_EQ(pr->m_colorWiggleTransition, c.transitionOut) << c.transition;
        // "abc" would convert to 0 here, so reading 200 shows that prepPR replaced the text in the
        // field with the value it used.
        EXPECT_EQ(panel.m_leTransition->text().toInt(), c.transitionOut);
        EXPECT_FLOAT_EQ(pr->m_wiggleOverlap, c.overlapOut) << c.overlap;
        EXPECT_EQ(pr->m_minTraceSpacing, c.spacingOut) << c.spacing;
        EXPECT_EQ(panel.m_wiggleMinSpacing->text().toInt(), c.spacingOut);
    }
    // A null renderable must be accepted; the call only has to return.
    panel.prepPR(nullptr);
}

TEST(GatherDisplayWidget, SortsByTheTwoHeadersUnlessTheAxisIsAHeader)
{
    GatherDisplayWidget panel(false);
    auto g = stationGather();
    // The panel and the renderable hold the same gather, so a sort made through prepPR can be seen
    // in g.
    panel.setGather(g);
    auto pr = PR_Wiggles::instance();
    pr->setEnsemble(g);
    // Marker values: they must survive prepPR while the axis is a header and be overwritten once
    // sorting applies.
    pr->m_sortTable = "Keep";
    pr->m_sortColumn = "Me";

    panel.m_axisCombo->setCurrentIndex(1);
    EXPECT_TRUE(panel.m_axisHeaderWidget->m_table->isEnabled());
    EXPECT_FALSE(panel.m_sort1HeaderWidget->m_table->isEnabled());
    panel.m_axisHeaderWidget->setTable("Trace");
    panel.m_axisHeaderWidget->setColumn("Offset");
    panel.prepPR(pr);
    EXPECT_EQ(pr->m_axisMode, 1);
    EXPECT_EQ(pr->m_axisColumn, "Offset");
    // Point 3 still comes first, so the traces were not reordered; a sort by the axis header
    // Offset would have put point 1 here.
    EXPECT_EQ(point(*g, 0), 3);
    EXPECT_EQ(pr->m_sortTable, "Keep");
    EXPECT_TRUE(panel.is_trace_offset());
    // The table name is compared with its case: "trace" does not count as "Trace".
    panel.m_axisHeaderWidget->m_table->setEditText("trace");
    EXPECT_FALSE(panel.is_trace_offset());

    panel.m_axisCombo->setCurrentIndex(0);
    EXPECT_FALSE(panel.is_trace_offset());
    panel.prepPR(pr);
    EXPECT_EQ(pr->m_axisMode, 0);
    // The line numbers tie at 7, so the point number as second key turns 3, 1, 2 into 1, 2, 3. The
    // renderable is given the first sort header, LineNumber, not the one that broke the tie.
    EXPECT_EQ(point(*g, 0), 1);
    EXPECT_EQ(point(*g, 2), 3);
    EXPECT_EQ(pr->m_sortTable, "Station");
    EXPECT_EQ(pr->m_sortColumn, "LineNumber");
}

TEST(GatherDisplayWidget, HeaderDefaultsOfTheFirstGather)
{
    GatherDisplayWidget skipped(false);
    skipped.m_defaultTable = "T";
    skipped.m_defaultColumn = "Offset";
    // A null gather does not use up the first-gather step, so the header defaults are still
    // applied when a real gather arrives.
    skipped.setGather(nullptr);
    EXPECT_TRUE(skipped.m_firstGather);
    skipped.setGather(stationGather());
    EXPECT_FALSE(skipped.m_firstGather);
    // The default table "T" is not taken over, nor is the column given with it; the selectors show
    // the station line and point numbers instead.
    EXPECT_EQ(skipped.m_sort1HeaderWidget->m_column->currentText(), "LineNumber");
    EXPECT_EQ(skipped.m_sort2HeaderWidget->m_column->currentText(), "PointNumber");

    GatherDisplayWidget offset(false);
    // This flag wins over the default table and column set below, and it reaches both sort
    // selectors.
    offset.m_defaultTraceOffset = true;
    offset.m_defaultTable = "Station";
    offset.m_defaultColumn = "PointNumber";
    offset.setGather(stationGather());
    EXPECT_EQ(offset.m_sort1HeaderWidget->m_table->currentText(), "Trace");
    EXPECT_EQ(offset.m_sort2HeaderWidget->m_column->currentText(), "Offset");
}

TEST(GatherDisplayWidget, StoreRoundTripAndReadDefaults)
{
    GatherDisplayWidget panel(true);
    QSignalSpy changed(&panel, &GatherDisplayWidget::changed);
    auto empty = DataStore::instance();
    panel.readOptionsFromStore(empty);
    // Filling the fields from a store must not emit changed, although their contents are set.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(panel.m_wiggleOverlap->text(), "2.0");
    EXPECT_EQ(panel.m_wiggleClip->text(), "1.5");
    EXPECT_EQ(panel.m_wiggleMinSpacing->text(), "2");
    EXPECT_EQ(panel.m_leTransition->text(), "500");
    EXPECT_TRUE(panel.m_wiggleApplyClip->isChecked());
    EXPECT_TRUE(panel.m_fillPos->isChecked());
    EXPECT_FALSE(panel.m_fillNeg->isChecked());
    EXPECT_EQ(panel.m_colorPos->m_color, QColor(0, 0, 0, 255));
    EXPECT_EQ(panel.m_colorNeg->m_color, QColor(0, 0, 0, 255));
    // Reading also writes: each key the store lacked is there afterwards with its default, even
    // though no gather has been set on the panel.
    for (const char* key : {"m_wiggleApplyClip", "m_fillPos", "m_fillNeg", "m_chkIndividualScaling", "m_wiggleOverlap",
                            "m_wiggleClip", "m_wiggleMinSpacing", "m_leTransition", "m_axisCombo",
                            "m_axisHeaderWidget_table", "m_axisHeaderWidget_column", "m_sort1HeaderWidget_table",
                            "m_sort1HeaderWidget_column", "m_sort2HeaderWidget_table", "m_sort2HeaderWidget_column"})
        EXPECT_TRUE(empty->value_exists(key)) << key;
    EXPECT_EQ(empty->value_get("m_sort2HeaderWidget_column"), "PointNumber");

    panel.setGather(stationGather());
    // The values set here differ from the defaults checked above (3.5 against 2.0, 77 against 500,
    // negative fill on against off), so the second panel can only show them by reading the store.
    panel.m_wiggleOverlap->setText("3.5");
    panel.m_fillNeg->setChecked(true);
    panel.m_colorNeg->m_color = QColor(1, 2, 3);
    panel.m_leTransition->setText("77");
    panel.m_axisCombo->setCurrentIndex(1);
    auto saved = DataStore::instance();
    panel.saveOptionsToStore(saved);
    GatherDisplayWidget fresh(false);
    fresh.readOptionsFromStore(saved);
    // The gather comes after the read, so its first-gather defaults must not displace the restored
    // settings. The axis column is never picked in this test; Offset is a default that has to last
    // through both steps.
    fresh.setGather(stationGather());
    EXPECT_EQ(fresh.m_wiggleOverlap->text(), "3.5");
    EXPECT_TRUE(fresh.m_fillNeg->isChecked());
    EXPECT_EQ(fresh.m_colorNeg->m_color, QColor(1, 2, 3));
    EXPECT_EQ(fresh.m_leTransition->text(), "77");
    EXPECT_EQ(fresh.m_axisCombo->currentIndex(), 1);
    EXPECT_EQ(fresh.m_axisHeaderWidget->m_column->currentText(), "Offset");
    showAndGrab(&fresh, "DisplayOptions");
}

TEST(GatherBackgroundWidget, PrepPRAndTheStoredColour)
{
    GatherBackgroundWidget panel;
    QSignalSpy changed(&panel, &GatherBackgroundWidget::changed);
    auto pr = PR_Wiggles::instance();
    panel.prepPR(pr);
    EXPECT_FALSE(pr->m_backgroundAlternate);
    EXPECT_FALSE(pr->m_backgroundBranch);
    EXPECT_EQ(pr->m_backgroundColor, QColor(0, 255, 255));
    // click() acts like a user's click: it toggles the button and emits its signals, which the
    // panel must pass on as exactly one changed.
    panel.m_branch->click();
    EXPECT_EQ(changed.count(), 1);
    panel.prepPR(pr);
    EXPECT_TRUE(pr->m_backgroundBranch);

    auto store = DataStore::instance();
    panel.m_colorPicker->m_color = QColor(9, 8, 7);
    panel.saveOptionsToStore(store);
    GatherBackgroundWidget other;
    other.readOptionsFromStore(store);
    EXPECT_EQ(other.m_colorPicker->m_color, QColor(9, 8, 7));
    // Reading an empty store does not keep the colour read before: 9, 8, 7 gives way to opaque
    // black, which is also not the cyan that a new panel hands to the renderable.
    other.readOptionsFromStore(DataStore::instance());
    EXPECT_EQ(other.m_colorPicker->m_color, QColor(0, 0, 0, 255));
    showAndGrab(&panel, "BackgroundOptions");
}
