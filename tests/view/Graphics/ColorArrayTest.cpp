// The colour table of a plot: presets, conversion, dead zones and the use counts.

#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Velmora;

namespace {
// prep empties the table, and each setColor then appends one entry. With ten colours over 0 to 10
// the scale is 1, so a value's colour index is its whole part: 2.5 takes colour 2, whose red is
// 40.
std::shared_ptr<Painter_ColorArray> tenColours()
{
    auto a = std::make_shared<Painter_ColorArray>(20);
    a->prep(10);
    for (int i = 0; i < 10; ++i)
        a->setColor(i, QColor(i * 20, 0, 0));
    a->setRange(0, 10);
    return a;
}

// Ten colours over -2 … 8, the fifth transparent, a dead zone over 5.5 … 6.5.
std::shared_ptr<Painter_ColorArray> tenColoursWithAGapAndADeadZone()
{
    // With the range moved to -2, the index is the whole part of value + 2, so the transparent
    // colour 4 covers the values from 2 to 3.
    auto a = tenColours();
    a->setColor(4, QColor(1, 2, 3, 0));
    a->setRange(-2, 8);
    a->addDeadZone(5.5, 6.5);
    return a;
}

// A plain function cannot capture anything, so record leaves its arguments in this global for the
// test to read.
std::vector<float> g_recorded;
void record(float r, float g, float b, float a) { g_recorded = {r, g, b, a}; }
} // namespace

TEST(Painter_ColorArray, StandardTableAndPresets)
{
    Painter_ColorArray a(100);
    ASSERT_EQ(a.count(), 100);
    EXPECT_EQ(a.m_MaxIndex, 99);
    // The standard table blends between four stops a third of the way apart: blue at 0, green at
    // 33, red at 66 and yellow at 99.
    EXPECT_EQ(a.m_Colors[0], QColor(0, 0, 255));
    EXPECT_EQ(a.m_Colors[33], QColor(0, 255, 0));
    EXPECT_EQ(a.m_Colors[66], QColor(255, 0, 0));
    EXPECT_EQ(a.m_Colors[99], QColor(255, 255, 0));
    EXPECT_EQ(a.m_Min, 100);
    EXPECT_EQ(a.m_Max, 1000);
    // The scale is the number of colours divided by the length of the range, so it changes with
    // either.
    EXPECT_DOUBLE_EQ(a.m_Scale, 100.0 / 900.0);
    // Requests are held between 20 and 500, and the value returned is the size actually used.
    EXPECT_EQ(a.prep(5), 20);
    EXPECT_EQ(a.prep(1000), 500);

    // An even request gets one extra entry, so that a single colour sits exactly in the middle:
    // white at 15 of 0 to 30.
    a.generate_RWB(30);
    ASSERT_EQ(a.count(), 31);
    EXPECT_EQ(a.m_Colors[15], QColor(255, 255, 255));
    EXPECT_EQ(a.m_Colors[0], QColor(255, 0, 0));
    EXPECT_EQ(a.m_Colors[30], QColor(0, 0, 255));

    a.generate_contour_Six(100); // 102 entries, six bands of 17
    ASSERT_EQ(a.count(), 102);
    // Entry 16 is the last of the first band and 17 the first of the second, so the pair pins down
    // where the band changes.
    EXPECT_EQ(a.m_Colors[16], QColor(255, 0, 0));
    EXPECT_EQ(a.m_Colors[17], QColor(255, 255, 192));
    a.generate_rvi(50);
    EXPECT_EQ(a.count(), 51);
    EXPECT_EQ(a.m_Colors[25], QColor(255, 0, 0));
}

TEST(Painter_ColorArray, RangeAndLock)
{
    Painter_ColorArray a(100);
    // Equal ends are widened by 0.00001, which keeps the scale's divisor away from zero.
    a.setRange(5, 5);
    EXPECT_EQ(a.m_Min, 5);
    EXPECT_DOUBLE_EQ(a.m_Max, 5.00001);
    // The two setters exclude each other: setRange acts only while the table is unlocked,
    // setLockRange only while it is locked. A call to the wrong one is ignored without any report.
    a.m_Locked = true;
    a.setRange(0, 1);
    EXPECT_EQ(a.m_Min, 5);
    a.setLockRange(0, 1);
    EXPECT_EQ(a.m_Max, 1);
    a.m_Locked = false;
    a.setLockRange(7, 8);
    EXPECT_EQ(a.m_Min, 0);
}

TEST(Painter_ColorArray, BrushesClampAndCountOnlyDrawnValues)
{
    auto a = tenColours();
    a->histogram_clear("", false);
    bool drawn = false;
    a->prepBrushes();
    // The top of the range gives index 10, one past the end. It is clamped to the last colour and
    // still counts as drawn.
    EXPECT_EQ(a->brush(10.0, &drawn), &a->m_Brushes[9]);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(a->m_Histogram->get(9), 1);
    // Below the range the nearest brush is returned, but drawn is false and neither the colour's
    // count nor the in and out totals change. Callers must therefore look at the flag, not at the
    // pointer.
    EXPECT_EQ(a->brush(-0.5, &drawn), &a->m_Brushes[0]);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(a->m_Histogram->get(0), 0);
    EXPECT_EQ(a->m_HistogramIn, 1u);
    EXPECT_EQ(a->m_HistogramOut, 0u);
    // The flag pointer may be null. A value this large has to be limited before it becomes an int,
    // because that conversion is undefined out of range.
    EXPECT_EQ(a->brush(1e300, nullptr), &a->m_Brushes[9]);

    // Reversed ends are sorted when stored, and asking for a zone that does not exist gives
    // -99999. The ends themselves are not dead, only the values strictly between them.
    a->addDeadZone(4, 2);
    EXPECT_EQ(a->deadZoneMin(0), 2);
    EXPECT_EQ(a->deadZoneMax(0), 4);
    EXPECT_EQ(a->deadZoneMin(1), -99999);
    EXPECT_FALSE(a->dead(2));
    EXPECT_FALSE(a->dead(4));
    EXPECT_TRUE(a->dead(3));
    a->brush(3.0, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(a->m_HistogramIn, 1u);

    // One index below the table and one just past its end both go to the out total and leave the
    // in total as it was.
    a->histogram_add(-1);
    a->histogram_add(int(a->m_Histogram->length()));
    EXPECT_EQ(a->m_HistogramOut, 2u);
    EXPECT_EQ(a->m_HistogramIn, 1u);

    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Both calls return false for a value above the range, but with the last argument true the
    // painter is still given the clamped colour, here the last one.
    EXPECT_FALSE(a->prepPainter(&painter, 20, false));
    EXPECT_FALSE(a->prepPainter(&painter, 20, true));
    EXPECT_EQ(painter.brush().color(), a->m_Colors[9]);
    EXPECT_TRUE(a->prepPainter(&painter, 1.5, false));
    EXPECT_EQ(painter.brush().color(), a->m_Colors[1]);
}

TEST(Painter_ColorArray, OpaqueColoursAreTheBrushesColoursCountedAlike)
{
    // Range ends that are floats and ends between floats, with and without a dead zone; values on
    // and next to the ends, outside them, NaN and infinities, some not kept, over more than one
    // chunk of values and not a whole number of fours.
    struct Case {
        double min, max;
        bool dead;
    };
    // At 1500 floats are about 0.00012 apart, so 1500.00001 falls between two of them. The limits
    // of 1e300 exceed what a float can hold, and the equal ends of 2 are widened by setRange.
    for (const Case& c : {Case{0, 10, false}, Case{0.1, 9.9, false}, Case{1500.00001, 2499.99999, true},
                          Case{-3, 3, true}, Case{-1e300, 1e300, false}, Case{2, 2, false}}) {
        auto fast = tenColours();
        auto slow = tenColours();
        for (auto& a : {fast, slow}) {
            a->setRange(c.min, c.max);
            // The ends are passed in reverse, giving a zone 2 wide around the middle of the range:
            // 1999 to 2001 for the third case.
            if (c.dead)
                a->addDeadZone((c.min + c.max) / 2 + 1, (c.min + c.max) / 2 - 1);
            a->histogram_clear("", false);
        }
        // As floats, kept within the float range.
        const auto toFloat = [](double x) { return float(std::clamp(x, -3e38, 3e38)); };
        std::vector<float> values;
        for (const double end : {c.min, c.max}) {
            const float e = toFloat(end);
            values.insert(values.end(), {e, std::nextafter(e, 1e30f), std::nextafter(e, -1e30f)});
        }
        const float inf = std::numeric_limits<float>::infinity();
        values.insert(values.end(), {std::nanf(""), inf, -inf, 1e30f, -1e30f, 0.0f, -0.0f});
        // Thirteen special values are followed by an even sweep from about 1.4 range lengths below
        // the lower end to half a length above the upper one. The places 300 to 500 fall within
        // the range.
        for (int k = int(values.size()); k < 603; ++k)
            values.push_back(toFloat(c.min + (c.max - c.min) * (k - 300) / 200.0));
        const int n = int(values.size());
        // A plain array is used because std::vector<bool> packs its elements and has no bool
        // pointer to hand over.
        std::unique_ptr<bool[]> keep(new bool[size_t(n)]);
        for (int k = 0; k < n; ++k)
            keep[size_t(k)] = k % 7 != 3;
        // Every other place, so that the stride is seen to hold.
        std::vector<uint32_t> out(2 * size_t(n), 0x12345678u);
        ASSERT_TRUE(fast->opaqueColors(values.data(), keep.get(), n, out.data(), 2));
        for (int k = 0; k < n; ++k) {
            // Values not kept must come out as 0, and they are not passed to brush either, so the
            // reference counts leave them out too.
            uint32_t expected = 0;
            if (keep[size_t(k)]) {
                bool drawn = false;
                // The drawn flag is ignored here: values outside the range or in a dead zone still
                // get their brush's colour, with alpha forced to full.
                expected = slow->brush(double(values[size_t(k)]), &drawn)->color().rgba() | 0xff000000u;
            }
            ASSERT_EQ(out[2 * size_t(k)], expected) << c.min << " value " << k << " " << values[size_t(k)];
            ASSERT_EQ(out[2 * size_t(k) + 1], 0x12345678u);
        }
        for (uint64_t i = 0; i < slow->m_Histogram->length(); ++i)
            EXPECT_EQ(fast->m_Histogram->get(int32_t(i)), slow->m_Histogram->get(int32_t(i))) << c.min << " colour " << i;
        EXPECT_EQ(fast->m_HistogramIn, slow->m_HistogramIn) << c.min;
        EXPECT_EQ(fast->m_HistogramOut, slow->m_HistogramOut) << c.min;
        // Guards against comparing empty counts. In the tightest case, -3 to 3, about 201 values
        // lie in range, a third of them are dead and one in seven is skipped, which leaves about
        // 115.
        EXPECT_GT(fast->m_HistogramIn, 100u) << c.min;
    }

    // An empty table colours nothing.
    auto empty = tenColours();
    // prep discards the colours. The call then returns false and must not write to the output.
    empty->prep(10);
    const float one = 1;
    uint32_t untouched = 7;
    EXPECT_FALSE(empty->opaqueColors(&one, nullptr, 1, &untouched));
    EXPECT_EQ(untouched, 7u);
}

TEST(Painter_ColorArray, DrawnAndPaintedColoursAreWhatTheBrushesPaint)
{
    // A transparent colour, a dead zone, values outside the range, NaN, some not kept, reversed
    // values; then one colour of the table changed, the count the same.
    auto fast = tenColoursWithAGapAndADeadZone();
    auto slow = tenColoursWithAGapAndADeadZone();
    std::vector<float> values = {std::nanf(""), -1e30f, 1e30f, -2.0f, 8.0f, 6.0f};
    // The sweep runs from about -4 to 10 in steps of 0.02, so it passes below the range, through
    // the transparent colour and the dead zone, and out above it.
    for (int k = int(values.size()); k < 700; ++k)
        values.push_back(float(-4 + 14.0 * k / 700));
    const int n = int(values.size());
    std::unique_ptr<bool[]> keep(new bool[size_t(n)]);
    for (int k = 0; k < n; ++k)
        keep[size_t(k)] = k % 5 != 2;
    // What a brush really puts on the image: a null brush or a fully transparent colour paints
    // nothing and is written as 0.
    const auto painted = [](const QBrush* brush) {
        return brush && brush->color().alpha() != 0 ? uint32_t(brush->color().rgba()) : 0u;
    };
    // The second round changes a colour without changing the count, so a converted table kept from
    // the first round would show up as stale.
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            for (auto& a : {fast, slow})
                a->setColor(7, QColor(250, 40, 90));
        for (const float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::to_string(round) + " " + std::to_string(sign));
            for (auto& a : {fast, slow})
                a->histogram_clear("", false);
            std::vector<uint32_t> out(size_t(n), 0x12345678u);
            ASSERT_TRUE(fast->drawnColors(values.data(), n, out.data(), sign));
            int shown = 0;
            for (int k = 0; k < n; ++k) {
                bool drawn = false;
                const QBrush* brush = slow->brush(double(values[size_t(k)] * sign), &drawn);
                // drawnColors gives 0 for values that are not drawn, whereas paintedColors below
                // gives them the clamped colour of their brush.
                ASSERT_EQ(out[size_t(k)], drawn ? painted(brush) : 0u) << k;
                shown += out[size_t(k)] != 0;
            }
            // Of the 700 values about 400 are visible with sign 1 and about 245 with sign -1, so
            // both bounds hold with some room.
            EXPECT_GT(shown, 200);
            EXPECT_LT(shown, n - 100);
            // The counts are not cleared between the two calls, so the comparison at the end
            // covers their sum on both tables. The output is reused as well, so skipped places
            // must be overwritten with 0.
            ASSERT_TRUE(fast->paintedColors(values.data(), keep.get(), n, out.data()));
            for (int k = 0; k < n; ++k) {
                if (!keep[size_t(k)]) {
                    ASSERT_EQ(out[size_t(k)], 0u) << k;
                    continue;
                }
                bool drawn = false;
                ASSERT_EQ(out[size_t(k)], painted(slow->brush(double(values[size_t(k)]), &drawn))) << k;
            }
            for (uint64_t i = 0; i < slow->m_Histogram->length(); ++i)
                EXPECT_EQ(fast->m_Histogram->get(int32_t(i)), slow->m_Histogram->get(int32_t(i))) << i;
            EXPECT_EQ(fast->m_HistogramIn, slow->m_HistogramIn);
            EXPECT_EQ(fast->m_HistogramOut, slow->m_HistogramOut);
        }
    }
}

TEST(Painter_ColorArray, InterpolationAndGrowth)
{
    Painter_ColorArray a(20);
    // After prep the table is empty, so setting entry 10 also fills 1 to 9 with its colour.
    // interpolate then replaces these by even steps, making entry i the grey 10 * i.
    a.prep(11);
    a.setColor(0, QColor(0, 0, 0));
    a.setColor(10, QColor(100, 100, 100));
    a.interpolate(0, 10);
    EXPECT_EQ(a.m_Colors[5], QColor(50, 50, 50));
    EXPECT_EQ(a.m_Colors[1], QColor(10, 10, 10));

    const auto before = a.m_Colors;
    // Neighbouring indices have nothing between them, so the table must come out unchanged.
    a.interpolate(3, 4);
    EXPECT_EQ(a.m_Colors, before);

    auto t = tenColours();
    // Setting an index past the end grows the table and fills the gap with the new colour rather
    // than leaving unset entries. A negative index is ignored.
    t->setColor(25, QColor(1, 2, 3));
    ASSERT_EQ(t->count(), 26);
    EXPECT_EQ(t->m_MaxIndex, 25);
    for (int i = 10; i <= 25; ++i)
        EXPECT_EQ(t->m_Colors[i], QColor(1, 2, 3));
    t->setColor(-1, QColor(9, 9, 9));
    EXPECT_EQ(t->count(), 26);
}

TEST(Painter_ColorArray, InsertCopiesColoursOnly)
{
    auto a = tenColours();
    a->m_Locked = true;
    a->addDeadZone(1, 2);
    auto b = std::make_shared<Painter_ColorArray>(40);
    a->insert(b);
    EXPECT_EQ(a->count(), 40);
    EXPECT_EQ(a->m_Colors, b->m_Colors);
    EXPECT_EQ(a->m_Min, 0);
    EXPECT_TRUE(a->m_Locked);
    EXPECT_TRUE(a->dead(1.5));
    // The range stays 0 to 10 but the count is now 40, so the scale has to be recomputed to 40 /
    // 10 = 4. Without that the values would reach only the first quarter of the new colours.
    EXPECT_DOUBLE_EQ(a->m_Scale, 4.0);
    a->insert(nullptr);
    EXPECT_EQ(a->count(), 40);
}

TEST(Painter_ColorArray, OpenGLColourGoesThroughTheCallTable)
{
    auto a = tenColours();
    GLCalls::current().color4f = &record;
    EXPECT_TRUE(a->prepOpenGL(2.5, false, 0.5f));
    // The table is restored before the first ASSERT, which would leave the test early and keep the
    // recording function in place for later ones.
    GLCalls::reset();
    ASSERT_EQ(g_recorded.size(), 4u);
    // Value 2.5 selects colour 2, and its red of 40 is scaled to the 0 to 1 range. The alpha comes
    // from the argument, not from the colour.
    EXPECT_FLOAT_EQ(g_recorded[0], 40.0f / 255.0f);
    EXPECT_FLOAT_EQ(g_recorded[3], 0.5f);
    EXPECT_FALSE(a->prepOpenGL(-3, false, 1.0f));
}

TEST(Painter_ColorArray, OnePaintedColourAndPaintedColoursApartAreThoseOfTheBrushes)
{
    // The one-value lookup gives what the brush paints and counts nothing; the colours of many
    // values written stride apart land where they should and leave the slots between alone.
    auto fast = tenColoursWithAGapAndADeadZone();
    auto slow = tenColoursWithAGapAndADeadZone();
    std::vector<float> values = {std::nanf(""), -1e30f, 1e30f, -2.0f, 8.0f, 6.0f, -0.0f};
    for (int k = int(values.size()); k < 600; ++k)
        values.push_back(float(-4 + 14.0 * k / 600));
    const int n = int(values.size());
    std::unique_ptr<bool[]> keep(new bool[size_t(n)]);
    for (int k = 0; k < n; ++k)
        keep[size_t(k)] = k % 7 != 3;
    const auto painted = [](const QBrush* brush) {
        return brush && brush->color().alpha() != 0 ? uint32_t(brush->color().rgba()) : 0u;
    };
    fast->histogram_clear("", false);
    int shown = 0;
    for (int k = 0; k < n; ++k) {
        bool drawn = false;
        const uint32_t expected = keep[size_t(k)] ? painted(slow->brush(double(values[size_t(k)]), &drawn)) : 0u;
        ASSERT_EQ(fast->paintedColor(values[size_t(k)], keep[size_t(k)]), expected) << k;
        shown += expected != 0;
    }
    EXPECT_GT(shown, 300);
    // All lookups so far went through paintedColor on this table, so any count would have come
    // from it.
    EXPECT_EQ(fast->m_HistogramIn, 0u);
    EXPECT_EQ(fast->m_HistogramOut, 0u);
    for (uint64_t i = 0; i < fast->m_Histogram->length(); ++i)
        EXPECT_EQ(fast->m_Histogram->get(int32_t(i)), 0) << i;

    constexpr size_t stride = 3;
    std::vector<uint32_t> out(size_t(n) * stride, 0x12345678u);
    // The output starts at slot 1 and advances by three, so slots 1, 4, 7 and so on are written
    // and both neighbours must keep their filler value.
    ASSERT_TRUE(fast->paintedColors(values.data(), keep.get(), n, out.data() + 1, stride));
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(out[size_t(k) * stride], 0x12345678u) << k;
        EXPECT_EQ(out[size_t(k) * stride + 1], fast->paintedColor(values[size_t(k)], keep[size_t(k)])) << k;
        EXPECT_EQ(out[size_t(k) * stride + 2], 0x12345678u) << k;
    }
    // About 428 values are in range, 43 of them in the dead zone, and one in seven is skipped,
    // which leaves about 330. The bound is met only because values of the transparent colour are
    // counted too.
    EXPECT_GT(fast->m_HistogramIn, 300u);
}
