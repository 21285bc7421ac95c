// The gather renderable: display choice and cull, excursion and scaling, lobes, fields and
// bounds, own colour tables; pick circles, the navigation mark and the background bands. Exact
// pixel rules are checked on images painted through a hand-set viewport; a synthetic shot gather
// is also shown in a plot frame as a user sees it.

#include "PlotHarness.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);

// n traces of count samples at dt ms from time 0; sample k of trace i is value(i, k).
std::shared_ptr<Gather> makeGather(int n, int count, float dt, const std::function<float(int, int)>& value)
{
    auto g = Gather::instance(nullptr, nullptr, 0, dt, count);
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        std::vector<float> s(count);
        for (int k = 0; k < count; ++k)
            s[k] = value(i, k);
        t->insertArray(count, s.data(), true);
        t->m_sampleInterval = dt;
    }
    return g;
}

// Gives the position of a header column in the gather's dictionary, adding the column if needed.
// The type must suit the putHeader call that later uses the position; Float64 goes with
// putHeader_Double.
int32_t slot(Gather& g, const std::string& table, const std::string& column, int32_t type = DataType::Float64)
{
    return g.m_dictionary->index(table, column, type);
}

// Columns of the image row range holding any pixel of the colour.
std::vector<int> columnsWith(const QImage& img, const QColor& c, int top, int bottom)
{
    std::vector<int> out;
    for (int x = 0; x < img.width(); ++x)
        if (countColour(img, QRect(x, top, 1, bottom - top + 1), c) > 0)
            out.push_back(x);
    return out;
}

} // namespace

TEST(PR_Wiggles, DisplayChoiceFollowsTracesInViewAndTheForcedFlag)
{
    struct Case {
        int traces;
        double pixelsPerTrace;
        bool force;
        bool density;
    };
    // 300 traces at 1 px each (300 in view), the same zoomed to 2 px (151 in view), and one
    // trace in view of a gather forced to density.
    const Case cases[] = {{300, 1.0, false, true}, {300, 2.0, false, false}, {1, 100.0, true, true}};
    for (const auto& c : cases) {
        // Each case builds a new gather, so the plot fields read below cannot stem from an earlier
        // paint.
        auto g = makeGather(c.traces, 50, 2, [](int i, int k) { return std::sin(0.3f * k + i); });
        g->m_displayAsImage = c.force;
        PR_Wiggles w;
        w.setEnsemble(g);
        auto v = manualViewport(c.pixelsPerTrace, 50, 2, 0, 300, 100);
        paintDirect(w, v, lockedColours(20, -1, 1), "choice_" + std::to_string(c.traces) + "_" + std::to_string(c.force));
        auto t = g->getTrace(0, false);
        // The paint leaves its choice in the trace's plot fields. Density display sets m_plotLeft,
        // which otherwise keeps its start value -999999, while wiggle display sets m_plotScale,
        // which otherwise stays 0. Exactly one of them must have changed.
        EXPECT_EQ(t->m_plotLeft != -999999, c.density) << c.traces << " " << c.pixelsPerTrace;
        EXPECT_EQ(t->m_plotScale != 0.0f, !c.density) << c.traces << " " << c.pixelsPerTrace;
    }
}

TEST(PR_Wiggles, SpacingCullKeepsEarlierTracesAndTruncatesTowardZero)
{
    const double xs[] = {10, 11, 12, 13, 20, -0.5};
    auto g = makeGather(6, 20, 2, [](int, int k) { return float(k % 3) - 1; });
    const int x = slot(*g, "Trace", "X");
    for (int i = 0; i < 6; ++i)
        g->getTrace(i, false)->putHeader_Double(x, xs[i]);
    PR_Wiggles w;
    w.m_axisMode = 1;
    w.m_axisTable = "Trace";
    w.m_axisColumn = "X";
    w.m_minTraceSpacing = 2;
    w.setEnsemble(g);
    paintDirect(w, manualViewport(1, 0, 1, 0, 100, 60), nullptr, "cull");
    // The header sort puts -0.5 first: column 0 by truncation, but left of the view window.
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i) {
        auto t = g->getTrace(i, false);
        EXPECT_EQ(t->m_worldX, t->getHeader_Double(x));
        if (t->m_drawn)
            drawn.push_back(t->m_screenX);
    }
    // The distance is measured from the last drawn trace and must exceed the spacing of 2. After
    // column 10, columns 11 and 12 are dropped; 13 is 3 away and drawn, although it is only 1 away
    // from the dropped 12.
    EXPECT_EQ(drawn, (std::vector<int>{10, 13, 20}));
    EXPECT_EQ(w.m_traceCountInView, 3);
    // Converting -0.5 to int cuts toward zero and gives 0, where rounding down would give -1.
    // Whether the trace is in view is judged apart from this column.
    EXPECT_EQ(g->getTrace(0, false)->m_screenX, 0);
    EXPECT_FALSE(g->getTrace(0, false)->m_inView);
}

TEST(PR_Wiggles, ClipLimitsTheLineButNotTheFills)
{
    // Ten traces at 10 px each; trace 5 has one broad negative lobe, the others are zero.
    auto g = makeGather(10, 60, 1, [](int i, int k) {
        return i == 5 && k > 10 && k < 50 ? -std::sin(float(M_PI) * (k - 10) / 40.0f) : 0.0f;
    });
    PR_Wiggles w;
    w.m_wiggleOverlap = 1.5f;
    w.m_wiggleClip = 1.0f;
    w.m_fillPositive = false;
    w.m_fillNegative = true;
    w.setEnsemble(g);
    const QImage img = paintDirect(w, manualViewport(10, 5, 2, 0, 100, 120), nullptr, "clip");
    // The trace spacing of 10 px times the clip of 1.0 gives 10 px, plus one pixel. The overlap of
    // 1.5 would allow 15 px, which only the fill may use.
    EXPECT_EQ(w.m_maxExcursion, 11);
    const int x = 55;
    // The line of trace 5 (neighbours at 45 and 65 are straight lines of their own).
    for (int c : columnsWith(img, Black, 0, 119)) {
        // The straight lines at columns 45 and 65 belong to traces 4 and 6 and lie within the
        // searched span, so they are passed over.
        if (c > 35 && c < 75 && c != 45 && c != 65) {
            EXPECT_LE(std::abs(c - x), 11) << c;
        }
    }
    EXPECT_FALSE(columnsWith(img, Black, 0, 119).empty());
    // Around the peak the wanted excursion is larger than the limit, so the line runs straight
    // down at column 44.
    EXPECT_GT(countColour(img, QRect(x - 11, 40, 1, 40), Black), 0);
    // The fill reaches the unclipped 15 px at the lobe's peak (row 60).
    EXPECT_EQ(img.pixelColor(x - 14, 60), Red);
    EXPECT_EQ(img.pixelColor(x - 17, 60), White);

    struct Limit {
        float overlap;
        int expected;
    };
    // With clipping off the overlap sets the limit, which is held between 2 and 200 px. An overlap
    // of 0.01 asks for 0.1 px and gets 2; 30 asks for 300 px and gets 200.
    for (const Limit& l : {Limit{0.01f, 2}, Limit{30.0f, 200}}) {
        PR_Wiggles o;
        o.m_wiggleOverlap = l.overlap;
        o.m_applyClip = false;
        o.setEnsemble(g);
        paintDirect(o, manualViewport(10, 5, 2, 0, 100, 120), nullptr, "limit");
        EXPECT_EQ(o.m_maxExcursion, l.expected) << l.overlap;
    }
}

TEST(PR_Wiggles, ZeroTraceIsAStraightLineAndLeavesTheCommonPeak)
{
    auto g = makeGather(2, 40, 1, [](int i, int k) { return i == 0 ? (k % 4 == 1 ? 2.0f : -1.0f) : 0.0f; });
    PR_Wiggles w;
    w.m_wiggleOverlap = 0.4f;
    // Scaling each trace by its own peak would mean dividing by zero for the dead trace. With a
    // common scale both traces get 0.4 × 20 / 2 = 4 px per unit, so trace 0 swings from column 6
    // to column 18.
    w.m_individualScaling = false;
    w.m_fillPositive = false;
    w.setEnsemble(g);
    const QImage img = paintDirect(w, manualViewport(20, 10, 2, 0, 40, 90), nullptr, "zero");
    // 2 traces over 40 px: spacing 20, common peak 2.
    EXPECT_FLOAT_EQ(g->getTrace(1, false)->m_plotScale, 0.4f * 20 / 2);
    EXPECT_FLOAT_EQ(g->getTrace(0, false)->m_plotScale, 0.4f * 20 / 2);
    // Trace 1 sits at column 30 and is one straight column; trace 0 stays within 10 ± 9.
    EXPECT_EQ(columnsWith(img, Black, 0, 78).back(), 30);
    // The 40 samples are 2 px apart and the last falls on row 78, so rows 0 to 78 make 79 black
    // pixels.
    EXPECT_EQ(countColour(img, QRect(30, 0, 1, 79), Black), 79);
    EXPECT_EQ(countColour(img, QRect(31, 0, 9, 90), Black), 0);
}

TEST(PR_Wiggles, SetParametersReadsTheStoreAndIgnoresANullOne)
{
    PR_Wiggles w;
    // A null store leaves the defaults as they are. The colour table stays at -9999, which means
    // that no own table has been prepared yet.
    w.setParameters(nullptr);
    EXPECT_FLOAT_EQ(w.m_wiggleOverlap, 1.7f);
    EXPECT_TRUE(w.m_fillPositive);
    EXPECT_EQ(w.m_colorTable, -9999);

    auto store = DataStore::instance();
    store->value_putDouble("Overlap", 2.5);
    store->value_putBool("FillNeg", true);
    store->value_putInt32("Color", 1);
    w.setParameters(store);
    EXPECT_FLOAT_EQ(w.m_wiggleOverlap, 2.5f);
    // The store holds no clip value, and the clip follows the overlap that was read.
    EXPECT_FLOAT_EQ(w.m_wiggleClip, 2.5f);
    // The positive fill is on by default but missing from the store. Reading a store turns a
    // missing flag off instead of keeping the old value.
    EXPECT_FALSE(w.m_fillPositive);
    EXPECT_TRUE(w.m_fillNegative);
    EXPECT_EQ(w.m_colorTable, 1);
    EXPECT_EQ(w.m_brushesPositive.size(), 201u);
}

TEST(PR_Wiggles, LobesOpenAtTheEndStayUnfilledAndBothFillsDropTheLine)
{
    // Samples 5..15 one closed positive lobe, 30..39 a lobe still open at the end.
    auto lobes = [](int, int k) {
        if (k >= 5 && k <= 15)
            return std::sin(float(M_PI) * (k - 4) / 12.0f);
        if (k >= 30)
            return std::sin(float(M_PI) * (k - 29) / 22.0f);
        return 0.0f;
    };
    auto g = makeGather(1, 40, 1, lobes);
    PR_Wiggles w;
    w.setEnsemble(g);
    const QImage img = paintDirect(w, manualViewport(1, 20, 4, 0, 60, 160), nullptr, "lobes");
    // Factor 1.7 × 60: the closed lobe is filled half-way out, the open one is not.
    EXPECT_EQ(img.pixelColor(20 + 30, 10 * 4), Black);
    // Sample 38 has an amplitude of about 0.96, or some 98 px, so this pixel would be black if the
    // open lobe were filled.
    EXPECT_EQ(img.pixelColor(20 + 30, 38 * 4), White);

    PR_Wiggles both;
    // The positive fill is already on by default, so this turns on both fills, and then the
    // renderable draws no line.
    both.m_fillNegative = true;
    both.setEnsemble(g);
    const QImage b = paintDirect(both, manualViewport(1, 20, 4, 0, 60, 160), nullptr, "bothfills");
    // No line over the zero samples 17..28.
    EXPECT_EQ(countColour(b, QRect(0, 17 * 4, 60, 11 * 4), Black), 0);
    EXPECT_EQ(b.pixelColor(20 + 30, 10 * 4), Black);
}

TEST(PR_Wiggles, LongLobeIsFilledWhole)
{
    const int n = 12001;
    // Only the last sample changes sign, so the lobe closes at the very end and its outline has
    // more than 12000 points.
    auto g = makeGather(1, n, 1, [n](int, int k) { return k == n - 1 ? -1.0f : 1.0f; });
    PR_Wiggles w;
    w.setEnsemble(g);
    // All samples are squeezed into 190 rows, more than 60 to a row. The probes near the first and
    // last rows would show a fill that covers only part of the outline.
    const double sy = 190.0 / n;
    const QImage img = paintDirect(w, manualViewport(1, 10, sy, 0, 150, 200), nullptr, "longlobe");
    // Factor 1.7 × 150 = 255 px; the fill covers the columns right of the axis down to row 188.
    EXPECT_EQ(img.pixelColor(60, 187), Black);
    EXPECT_EQ(img.pixelColor(60, 5), Black);
}

TEST(PR_Wiggles, AxisModesKilledTracesAndBounds)
{
    auto g = makeGather(4, 10, 2, [](int i, int k) { return float(i + k); });
    const int x = slot(*g, "Trace", "X");
    const double xs[] = {30, 10, 20, 40};
    for (int i = 0; i < 4; ++i)
        g->getTrace(i, false)->putHeader_Double(x, xs[i]);
    auto v = manualViewport(1, 0, 1, 0, 100, 40);

    PR_Wiggles w;
    w.setEnsemble(g);
    paintDirect(w, v, nullptr, "mode0");
    // In mode 0 a trace's world position is its index, whatever its headers hold.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g->getTrace(i, false)->m_worldX, i);

    w.m_axisMode = 1;
    w.m_axisTable = "Trace";
    w.m_axisColumn = "X";
    paintDirect(w, v, nullptr, "mode1");
    // In mode 1 the traces are sorted by the header: values 30, 10, 20, 40 come back as 10, 20,
    // 30, 40 in index order. Indices used from here on refer to the sorted gather.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g->getTrace(i, false)->m_worldX, 10.0 * (i + 1));

    // A missing header: nothing in view, no x bounds.
    w.m_axisColumn = "Missing";
    const QImage none = paintDirect(w, v, nullptr, "mode1missing");
    EXPECT_EQ(countColour(none, none.rect(), White), 100 * 40);
    auto bx = Bounds::instance(), by = Bounds::instance();
    w.pri_WorldBounds(bx, by, 0);
    EXPECT_FALSE(bx->m_valid);

    // A killed trace of a hidden kind is neither in view nor in the bounds.
    const int killed = slot(*g, "Trace", "Killed", DataType::Int32);
    // After the sort, trace 3 is the one at X = 40. With it killed, the upper x bound falls to 30.
    g->getTrace(3, false)->putHeader_Int32(killed, 1);
    w.m_axisColumn = "X";
    paintDirect(w, v, nullptr, "killed");
    EXPECT_FALSE(g->getTrace(3, false)->m_inView);
    EXPECT_TRUE(g->getTrace(2, false)->m_inView);
    bx = Bounds::instance();
    by = Bounds::instance();
    w.pri_WorldBounds(bx, by, 0);
    EXPECT_EQ(bx->m_min, 10);
    EXPECT_EQ(bx->m_max, 30);
    EXPECT_EQ(by->m_min, 0);
    // Ten samples of 2 ms make a time range of 20, one interval beyond the last sample at 18 ms.
    EXPECT_EQ(by->m_max, 20);
}

TEST(PR_Wiggles, ColourRangesSymmetricAndFromTheExtraArray)
{
    auto g = makeGather(2, 8, 2, [](int i, int k) { return i == 0 ? -2.0f : float(k % 6); });
    PR_Wiggles w;
    w.setEnsemble(g);
    auto b = Bounds::instance();
    w.pri_ColorBounds(b, 0);
    // The largest absolute amplitude, 5 in trace 1, sets both ends. The -2 of trace 0 does not
    // shorten the negative side, so zero stays in the middle of the colours.
    EXPECT_EQ(b->m_min, -5);
    EXPECT_EQ(b->m_max, 5);
    EXPECT_FALSE(w.m_extraRangeValid);

    // Each trace gets a constant extra array, 100 and 150. These values are the colour range as
    // they stand, without being made symmetric about zero.
    for (int i = 0; i < 2; ++i)
        g->getTrace(i, false)->extra_get("Velocity")->clear(float(100 + 50 * i));
    w.m_showExtra = true;
    w.m_extraName = "Velocity";
    b = Bounds::instance();
    w.pri_ColorBounds(b, 0);
    EXPECT_TRUE(w.m_extraRangeValid);
    EXPECT_EQ(b->m_min, 100);
    EXPECT_EQ(b->m_max, 150);
    // The extra array in colour under black wiggles.
    auto colours = lockedColours(20, 100, 150);
    const QImage img = paintDirect(w, manualViewport(40, 20, 5, 5, 80, 50), colours, "extra");
    bool drawn = false;
    // The expected colour is looked up through the table itself, so the check does not depend on
    // how values are spread over the brushes.
    const QColor low = colours->brush(100.0, &drawn)->color();
    EXPECT_GT(countColour(img, QRect(0, 10, 35, 30), low), 100);
    EXPECT_GT(countColour(img, img.rect(), Black), 10);
}

TEST(PR_Wiggles, OwnColourTables)
{
    PR_Wiggles w;
    w.prepareRedWhiteBlue(10);
    // Ten brushes are asked for and 40 are made on each side; below, 1000 are asked for and 800
    // made. The size must be read from the vectors, not taken from the argument.
    EXPECT_EQ(w.m_brushesPositive.size(), 40u);
    EXPECT_EQ(w.m_brushesNegative.size(), 40u);
    EXPECT_EQ(w.m_colorTable, 1);
    // Both sides start at zero amplitude and end at the strongest: positive runs from white to
    // blue, negative from white to red.
    EXPECT_EQ(w.m_brushesPositive.front().color(), White);
    EXPECT_EQ(w.m_brushesPositive.back().color(), QColor(1, 1, 255));
    EXPECT_EQ(w.m_brushesNegative.back().color(), QColor(255, 1, 1));

    // Preparing another table replaces the brushes of the first and records its number, 0 here and
    // 1 for red, white and blue.
    w.prepareBlackWhite(1000, 300);
    ASSERT_EQ(w.m_brushesPositive.size(), 800u);
    EXPECT_EQ(w.m_colorTable, 0);
    // The two sides meet in mid grey, 127 and 128, and run apart to nearly white for positive and
    // nearly black for negative.
    EXPECT_EQ(w.m_brushesPositive.front().color(), QColor(127, 127, 127, 255));
    EXPECT_EQ(w.m_brushesPositive.back().color(), QColor(254, 254, 254, 255));
    EXPECT_EQ(w.m_brushesNegative.front().color(), QColor(128, 128, 128, 255));
    EXPECT_EQ(w.m_brushesNegative.back().color(), QColor(1, 1, 1, 255));
}

// ---- picks, marks and bands ---------------------------------------------------------------------

TEST(PR_Wiggles, PickCirclesBySizeTemporaryFlagAndTimeShift)
{
    auto g = makeGather(4, 50, 1, [](int, int) { return 0.0f; });
    const int pick = slot(*g, "Trace", "Pick_User");
    // The traces stand at columns 20, 60, 100 and 140, and a pick at 20 ms lies on row 40. The
    // value -999 stands for a missing pick.
    const double picks[] = {20, 20, -999, 20};
    for (int i = 0; i < 4; ++i)
        g->getTrace(i, false)->putHeader_Double(pick, picks[i]);
    auto v = manualViewport(40, 20, 2, 0, 160, 120);

    struct Size {
        int size, diameter;
    };
    // The size is used as the diameter but held between 5 and 25 pixels: 3 grows to 5, 10 stays
    // and 40 shrinks to 25.
    for (const Size& s : {Size{3, 5}, Size{10, 10}, Size{40, 25}}) {
        PR_Wiggles w;
        w.m_renderEnabled = true;
        w.m_fillPositive = false;
        w.m_colorPositive = White; // traces invisible: the circles alone
        w.pick_AddEntry("Trace", "Pick_User", Red, true, s.size);
        w.setEnsemble(g);
        const QImage img = paintDirect(w, v, nullptr, "picks_" + std::to_string(s.size));
        const auto cols = columnsWith(img, Red, 0, 119);
        ASSERT_FALSE(cols.empty());
        // Trace 0 at column 20: the circle spans its size (pen width 3 adds a pixel each side).
        int left = cols.front(), right = left;
        // Column 40 is half-way to trace 1 at column 60, so the search ends before the next
        // circle.
        for (int c : cols)
            if (c < 40)
                right = c;
        EXPECT_NEAR(right - left, s.diameter, 2) << s.size;
        // The −999 pick (trace 2, column 100) draws nothing.
        EXPECT_EQ(countColour(img, QRect(90, 0, 20, 120), Red), 0);
        // Trace 3 still gets its circle: a missing pick skips its own trace and does not end the
        // loop.
        EXPECT_GT(countColour(img, QRect(130, 0, 20, 120), Red), 0);
    }

    // A temporary entry is drawn only once the gather lists it.
    PR_Wiggles t;
    t.m_colorPositive = White;
    t.pick_AddEntry("Trace", "Pick_User", Red, false, 10);
    t.setEnsemble(g);
    EXPECT_EQ(countColour(paintDirect(t, v, nullptr, "temp_off"), QRect(0, 0, 160, 120), Red), 0);
    // The list of temporary picks belongs to the gather and is matched by column name. The
    // renderable needs no change for the next paint to show them.
    g->tempPick_Add("Pick_User");
    EXPECT_GT(countColour(paintDirect(t, v, nullptr, "temp_on"), QRect(0, 0, 160, 120), Red), 0);

    // Window time shift moves the circle; the initial time zero is not added.
    const int shift = slot(*g, "Trace", "TimeWindow_TimeShift");
    for (int i = 0; i < 4; ++i) {
        auto tr = g->getTrace(i, false);
        tr->putHeader_Double(shift, 10);
        tr->m_timeShift = 5;
        // If this 7 were added as well, the circle would start near row 79 and not 65, far outside
        // the tolerance of one row.
        tr->m_initialTime0 = 7;
    }
    const QImage shifted = paintDirect(t, v, nullptr, "temp_shift");
    int top = -1;
    for (int y = 0; y < 120 && top < 0; ++y)
        if (countColour(shifted, QRect(0, y, 60, 1), Red) > 0)
            top = y;
    // trunc((5 + 20 + 10) × 2) − 5 = 65, less one pixel of the 3 px pen.
    EXPECT_NEAR(top, 65, 1);
}

TEST(PR_Wiggles, NavigationMarkAndSelectedTrace)
{
    auto g = makeGather(3, 20, 1, [](int, int) { return 0.0f; });
    const int shot = slot(*g, "Shot", "ShotID", DataType::Int64);
    const int station = slot(*g, "Station", "StationID", DataType::Int64);
    // All traces share shot 7 and differ in station. The mark needs both numbers to match, and 7
    // with 101 is found on trace 1 only.
    for (int i = 0; i < 3; ++i) {
        g->getTrace(i, false)->putHeader_Int64(shot, 7);
        g->getTrace(i, false)->putHeader_Int64(station, 100 + i);
    }
    PR_Wiggles w;
    w.m_colorPositive = White;
    w.m_fillPositive = false;
    w.m_navShotID = 7;
    w.m_navStationID = 101;
    w.setEnsemble(g);
    auto v = manualViewport(30, 15, 2, 0, 90, 40);
    const QImage img = paintDirect(w, v, nullptr, "navigation");
    // The paint itself writes the matching trace index into the gather, so this field is valid
    // only afterwards.
    EXPECT_EQ(g->m_selectedTrace, 1);
    const QColor mark = img.pixelColor(45, 20);
    EXPECT_NE(mark, White);
    EXPECT_EQ(mark.blue(), 155);
    // Trace 1 is centred on column 45 and the mark covers four columns either side, 41 to 49, over
    // the full height.
    EXPECT_EQ(countColour(img, QRect(41, 0, 9, 40), mark), 9 * 40);
    EXPECT_EQ(img.pixelColor(40, 20), White);
    EXPECT_EQ(img.pixelColor(50, 20), White);

    w.m_navStationID = 555;
    paintDirect(w, v, nullptr, "navigation_none");
    // When no trace matches, the earlier selection is cleared to -9999 and does not linger from
    // the last paint.
    EXPECT_EQ(g->m_selectedTrace, -9999);

    // No station column exists here and the wanted numbers are 0. A missing header must not count
    // as a 0 that matches.
    auto bare = makeGather(3, 20, 1, [](int, int) { return 0.0f; });
    slot(*bare, "Shot", "ShotID", DataType::Int64);
    PR_Wiggles b;
    b.m_colorPositive = White;
    b.m_navShotID = 0;
    b.m_navStationID = 0;
    b.setEnsemble(bare);
    const QImage none = paintDirect(b, v, nullptr, "navigation_nostation");
    EXPECT_EQ(countColour(none, none.rect(), White), 90 * 40);
}

TEST(PR_Wiggles, PicksOnlyBoundsCountPicksAboveZero)
{
    auto g = makeGather(3, 20, 1, [](int, int) { return 0.0f; });
    const int x = slot(*g, "Trace", "X");
    const int pick = slot(*g, "Trace", "Pick_User");
    const double xs[] = {5, 6, 7}, picks[] = {12, 0, 30};
    for (int i = 0; i < 3; ++i) {
        g->getTrace(i, false)->putHeader_Double(x, xs[i]);
        g->getTrace(i, false)->putHeader_Double(pick, picks[i]);
    }
    PR_Wiggles w;
    w.setEnsemble(g);
    // In this state the time bounds come from the picks and not from the samples. The pick of 0 is
    // left out, so the range is 12 to 30, although the traces end at 20 ms.
    w.m_justDrawPicks = true;
    w.m_axisMode = 1;
    w.m_axisTable = "Trace";
    w.m_axisColumn = "X";
    w.pick_AddEntry("Trace", "Pick_User", Red, true, 7);
    auto bx = Bounds::instance(), by = Bounds::instance();
    w.pri_WorldBounds(bx, by, 0);
    EXPECT_EQ(bx->m_min, 5);
    EXPECT_EQ(bx->m_max, 7);
    EXPECT_EQ(by->m_min, 12);
    EXPECT_EQ(by->m_max, 30);
}

TEST(PR_Wiggles, BackgroundBands)
{
    auto g = makeGather(5, 20, 1, [](int, int) { return 0.0f; });
    const int line = slot(*g, "Station", "LineNumber");
    const int branch = slot(*g, "Trace", "Branch", DataType::Int64);
    const int offset = slot(*g, "Trace", "Offset");
    const double lines[] = {101, 101, 102, 102, 101};
    const int branches[] = {4, 8, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
        auto t = g->getTrace(i, false);
        t->putHeader_Double(line, lines[i]);
        t->putHeader_Int64(branch, branches[i]);
        t->putHeader_Double(offset, -100.0 * i);
    }
    auto v = manualViewport(20, 10, 1, 0, 100, 40);
    // The lines are made white and the fills turned off, so any colour left in the image comes
    // from the bands.
    auto paint = [&](PR_Wiggles& w, const std::string& name) {
        w.m_colorPositive = White;
        w.m_fillPositive = false;
        w.setEnsemble(g);
        return paintDirect(w, v, nullptr, name);
    };

    PR_Wiggles alt;
    alt.m_backgroundAlternate = true;
    // This dark colour is replaced during the paint by (100, 255, 255), and the new value is
    // stored back in the renderable.
    alt.m_backgroundColor = QColor(10, 10, 10);
    const QImage a = paint(alt, "bands_alternate");
    const QColor c(100, 255, 255);
    EXPECT_EQ(alt.m_backgroundColor, c);
    const bool coloured[] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.pixelColor(10 + 20 * i, 20), coloured[i] ? c : White) << i;
    paint(alt, "bands_alternate_again");
    // A second paint starts from the stored colour and must leave it alone, so repeated paints do
    // not drift.
    EXPECT_EQ(alt.m_backgroundColor, c);

    PR_Wiggles br;
    br.m_backgroundBranch = true;
    // Both kinds are switched on and the branch colours win. Branches 4 and 8 share a colour, 0
    // has none, and 1 and 2 have their own.
    br.m_backgroundAlternate = true;
    const QImage b = paint(br, "bands_branch");
    EXPECT_EQ(b.pixelColor(10, 20), QColor(255, 200, 255));
    EXPECT_EQ(b.pixelColor(30, 20), QColor(255, 200, 255));
    EXPECT_EQ(b.pixelColor(50, 20), White);
    EXPECT_EQ(b.pixelColor(70, 20), QColor(255, 200, 200));
    EXPECT_EQ(b.pixelColor(90, 20), QColor(200, 255, 200));

    // Guide band at negative times: with y offset 30 the negative offsets land above row 30.
    PR_Wiggles gv;
    gv.m_backgroundGuideVelocity = true;
    // The band limits are offset × 1000 / velocity in ms with the sign kept. An offset of -200
    // gives -10 ms at 20000 and -20 ms at 10000.
    gv.m_guideVelocityFast = 20000;
    gv.m_guideVelocitySlow = 10000;
    gv.m_colorPositive = White;
    gv.m_fillPositive = false;
    gv.setEnsemble(g);
    const QImage gimg = paintDirect(gv, manualViewport(20, 10, 1, 30, 100, 40), nullptr, "bands_guide");
    // Trace 2: offset −200 → rows trunc(−10 + 30) = 20 down to trunc(−20 + 30) − 1 = 9.
    EXPECT_EQ(gimg.pixelColor(50, 15), QColor(0, 255, 255));
    EXPECT_EQ(gimg.pixelColor(50, 25), White);

    PR_Wiggles mode1;
    mode1.m_backgroundAlternate = true;
    mode1.m_axisMode = 1;
    mode1.m_axisTable = "Trace";
    mode1.m_axisColumn = "Offset";
    const QImage m = paint(mode1, "bands_mode1");
    EXPECT_EQ(countColour(m, m.rect(), QColor(0, 255, 255)), 0);
}

TEST(PR_Wiggles, ShotGatherInAPlotFrame)
{
    // 48 traces, 500 samples at 2 ms, a 30 Hz peak arriving at 40 ms + 4 ms per trace.
    const int n = 48;
    // A Ricker wavelet with its peak of 1 at t = 0, cut to zero beyond 60 ms, where it has long
    // died out. The peak of trace 10 arrives at 80 ms, which is sample 40.
    auto g = makeGather(n, 500, 2, [](int i, int k) {
        const double t = k * 2.0 - (40.0 + 4.0 * i);
        const double a = M_PI * 30 * t / 1000.0;
        return std::fabs(t) > 60 ? 0.0f : float((1 - 2 * a * a) * std::exp(-a * a));
    });
    const int pick = slot(*g, "Trace", "Pick_User");
    // The pick follows the same formula as the arrival, so each circle should sit on the peak of
    // its trace.
    for (int i = 0; i < n; ++i)
        g->getTrace(i, false)->putHeader_Double(pick, 40.0 + 4.0 * i);
    auto w = PR_Wiggles::instance();
    w->m_fillNegative = true;
    w->pick_AddEntry("Trace", "Pick_User", QColor(0, 160, 0), true, 7);
    w->setEnsemble(g);
    ShownPlot plot(600, 500);
    plot.frame.setScaleMethod(Viewport2D_Down);
    // A gather window puts the renderable in both layers: traces in the base, picks over them.
    plot.add(w);
    plot.add(w, 0, true);
    plot.fit();
    const QImage img = plot.grab("ShotGather");
    const QPoint o = plot.plotOrigin();
    int picked = 0, drawn = 0;
    for (int i = 0; i < n; ++i) {
        auto t = g->getTrace(i, false);
        // The spacing cull may leave traces out at this width, and those are not counted.
        if (!t->m_drawn)
            continue;
        ++drawn;
        const QPoint p = plot.pixel(t->m_worldX, 40.0 + 4.0 * i) + o;
        picked += countColour(img, QRect(p.x() - 6, p.y() - 6, 13, 13), QColor(0, 160, 0)) > 0;
    }
    // At least some traces must be drawn, or the equality below would also hold for 0 and 0.
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(picked, drawn);
}

namespace {

// The picture of the drawn traces with every line segment and every lobe given to the painter
// on its own, from the plot fields the render left on the traces: the reference for renders
// that leave out what falls wholly outside the image.
QImage oneCallEach(const PR_Wiggles& w, Gather& g, QSize size, bool antialias)
{
    // Call this only after w has rendered g. It reads the drawn flags, columns, scales and rows
    // left on the traces and the excursion limit left in w. The pixel format matches that of the
    // tested image, so the two can be compared directly.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    for (int i = 0; i < g.traceCount(); ++i) {
        auto t = g.getTrace(i, false);
        if (!t->m_drawn)
            continue;
        const auto samples = t->array_polarity();
        const float* s = samples->data();
        const int64_t n = static_cast<int64_t>(samples->length());
        // Fills the lobes of one sign. A lobe is drawn only when a sample of another sign ends it,
        // so one that is still open after the last sample is dropped.
        auto lobes = [&](int sign, const QColor& c) {
            p.setBrush(QBrush(c));
            p.setPen(QPen(c));
            const double x = t->m_screenX, factor = t->m_plotScale;
            const float step = static_cast<float>(t->m_plotPixelsPerSample);
            // The row is built up by adding a float step per sample, not by multiplying. The
            // rounding adds up along the trace, and exact pixel equality depends on doing it in
            // the same way as the render.
            float row = static_cast<float>(t->m_plotY0), previous = 0;
            std::vector<QPointF> points;
            bool open = false;
            for (int64_t k = 0; k < n; ++k, row += step) {
                const float v = s[k];
                // NaN and negative zero fail both comparisons, so either one ends an open lobe and
                // neither can start one.
                if (sign > 0 ? v > 0 : v < 0) {
                    if (!open) {
                        open = true;
                        points.clear();
                        // The outline starts where the straight line between two samples crosses
                        // zero. Going from -1 to 3 with a step of 2 puts the crossing 3 × 2 / 4 =
                        // 1.5 above the current row. The first sample has no predecessor and
                        // starts on its own row.
                        points.emplace_back(x, k == 0 ? row : row - v * step / (v - previous));
                    }
                    points.emplace_back(x + v * factor, row);
                } else if (open) {
                    points.emplace_back(x, row - v * step / (v - previous));
                    if (points.size() > 2)
                        p.drawPolygon(points.data(), static_cast<int>(points.size()), Qt::OddEvenFill);
                    open = false;
                }
                previous = v;
            }
        };
        // Negative lobes are painted before positive ones. With translucent colours or overlapping
        // traces, the other order would give different pixels.
        if (w.m_fillNegative)
            lobes(-1, w.m_colorNegative);
        if (w.m_fillPositive)
            lobes(1, w.m_colorPositive);
        if (w.m_fillPositive && w.m_fillNegative)
            continue;
        QPen pen(QBrush(w.m_colorPositive), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        p.setPen(pen);
        const int x = t->m_screenX, e = w.m_maxExcursion;
        const float factor = t->m_plotScale;
        // The excursion is cut to whole pixels first and then limited, so a factor of 20 and a
        // sample of 3 with a limit of 35 give 35 and not 60. The cast needs finite samples; the
        // cases holding NaN use both fills and never get this far.
        auto column = [&](int64_t k) { return std::clamp(x + static_cast<int>(factor * s[k]), x - e, x + e); };
        int px = column(0), py = static_cast<int>(t->m_plotY0);
        for (int64_t k = 1; k < n; ++k) {
            // Unlike the lobes, the line computes each row afresh from k, so no rounding error
            // builds up.
            const int cx = column(k), cy = static_cast<int>(k * t->m_plotPixelsPerSample + t->m_plotY0);
            p.drawLine(px, py, cx, cy);
            px = cx;
            py = cy;
        }
    }
    return img;
}

} // namespace

TEST(PR_Wiggles, LinesAndLobesCutAtTheImageEdgesMatchOneCallEach)
{
    // Wavy traces with time shifts; lobes run off every side of the image.
    auto wavy = makeGather(30, 400, 2, [](int i, int k) {
        return std::sin(0.09f * k * (1 + 0.05f * i)) * (1 + 0.3f * (i % 4)) + (k % 37 == 0 ? 3.0f : 0.0f);
    });
    // The shifts run from -11 to 11 ms, so neighbouring traces meet the image edges at different
    // samples.
    for (int i = 0; i < wavy->traceCount(); ++i)
        wavy->getTrace(i, false)->m_timeShift = float((i * 37) % 23) - 11.0f;
    // Samples that are not finite, negative zeros and a dead trace, met by the fills alone.
    auto odd = makeGather(12, 300, 2, [](int i, int k) {
        // Sample 150 lies at 300 ms. That is row 6 × 300 - 1700 = 100 in "oddfar", inside the
        // image, but row 350 in "odd", below it.
        if (i == 2 && k == 150)
            return std::numeric_limits<float>::quiet_NaN();
        if (i == 3 && k == 151)
            return std::numeric_limits<float>::infinity();
        if (i == 4 && k >= 140 && k < 160)
            return -0.0f;
        if (i == 5)
            return 0.0f;
        return std::sin(0.2f * k + i);
    });
    struct Case {
        const char* name;
        std::shared_ptr<Gather> g;
        double sx, ox, sy, oy;
        bool fillPositive, fillNegative, antialias;
        QColor positive, negative;
        float overlap;
    };
    // Translucent colours show double painting: a pixel covered twice turns darker than in the
    // reference, which opaque colours would hide.
    const QColor blue(0, 0, 255, 110), red(220, 0, 0, 170);
    // A row is time × sy + oy. In "middle", 200 ms falls on row 0 and 500 ms on row 200; "flipped"
    // turns this round with a negative scale.
    const Case cases[] = {
        // 200 ms to 500 ms of 800 ms over 200 rows: lines and lobes above and below.
        {"middle", wavy, 10, 5, 200.0 / 300, -200 * 200.0 / 300, true, false, false, Black, Red, 1.7f},
        {"flipped", wavy, 10, 5, -200.0 / 300, 500 * 200.0 / 300, true, true, false, blue, red, 1.7f},
        {"antialiased", wavy, 10, 5, 200.0 / 300, -200 * 200.0 / 300, false, true, true, Black, red, 1.7f},
        {"line", wavy, 10, 5, 0.9, -150, false, false, false, blue, Red, 2.5f},
        // Traces near the sides with wide excursions: segments wholly left or right of the image.
        {"sides", wavy, 30, -280, 1.0, -100, true, false, false, Black, Red, 6.0f},
        // Three samples span the image: long segments cross it between far endpoints.
        {"long", wavy, 10, 5, 900, -150 * 900, true, true, false, Black, Red, 1.7f},
        {"longline", wavy, 10, 5, 700, -150 * 700 - 33, true, false, false, Black, Red, 1.7f},
        {"odd", odd, 25, 10, 2.0, -250, true, true, false, Black, red, 1.7f},
        {"oddfar", odd, 25, 10, 6.0, -1700, true, true, true, blue, red, 1.7f},
    };
    for (const Case& c : cases) {
        PR_Wiggles w;
        w.m_fillPositive = c.fillPositive;
        w.m_fillNegative = c.fillNegative;
        w.m_colorPositive = c.positive;
        w.m_colorNegative = c.negative;
        w.m_wiggleOverlap = c.overlap;
        // Without the clip the overlap alone sets the excursions, so wide ones really do run past
        // the image edges.
        w.m_applyClip = false;
        w.m_minTraceSpacing = 1;
        w.setEnsemble(c.g);
        auto v = manualViewport(c.sx, c.ox, c.sy, c.oy, 300, 200);
        QImage img(300, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished before the image is saved
            // and compared.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing, c.antialias);
            w.pri_RenderBase(p, v, nullptr, 0);
        }
        img.save(QString::fromStdString((outputFolder() / (std::string("edges_") + c.name + ".png")).string()), "PNG");
        int drawn = 0;
        for (int i = 0; i < c.g->traceCount(); ++i)
            drawn += c.g->getTrace(i, false)->m_drawn ? 1 : 0;
        EXPECT_GT(drawn, 3) << c.name;
        // The reference must follow the render, because it takes its geometry from the fields that
        // this render has just written.
        const QImage reference = oneCallEach(w, *c.g, img.size(), c.antialias);
        // More than a tenth of the reference, 6000 of 60000 pixels, must be painted. Two nearly
        // blank images would otherwise pass as equal.
        EXPECT_LT(countColour(reference, reference.rect(), White), 300 * 200 * 9 / 10) << c.name;
        // No tolerance is allowed: what the render leaves out beyond the edges must not alter a
        // single pixel, even with antialiasing.
        EXPECT_TRUE(img == reference) << c.name;
    }
}
