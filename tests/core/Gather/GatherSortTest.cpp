/*
 * Checks how a Gather sorts, selects, derives and merges its traces by building small gathers from
 * tables of header values and comparing what comes out. The recurring probe is the Trace/Counter
 * header: it holds a trace's position in the gather as built, so the counters read after an
 * operation tell which traces are left and in what order. The first m_traceCount entries of
 * m_traceList are in use and later ones are spares; several tests lower that count by hand to get
 * spares. Many tests run a table of cases and build a fresh gather for each, because operations
 * such as sorting and filtering change the gather in place.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GaussianMixtureList.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Polygon.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// An ordered comparison with NaN is false both ways round, so a plain less-than can't place it;
// the sort tests check that it still gets a definite position.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A gather of one header, one trace per value.
std::shared_ptr<Gather> gatherOf(const std::string& table, const std::string& column, const std::vector<double>& values)
{
    std::vector<std::vector<double>> rows;
    for (double v : values)
        rows.push_back({v});
    // The qualification is needed: inside this namespace the local gatherOf hides the fixture's
    // function of the same name. In the tests below both are visible, and the arguments choose
    // between them.
    return QuandorTest::gatherOf({{table, column}}, rows);
}

// With wholeList set, the spares beyond m_traceCount are read as well, which shows whether a trace
// has really left the list or merely fallen out of use.
std::vector<double> counters(Gather& gather, bool wholeList = false)
{
    return column(gather, "Trace", "Counter", wholeList);
}

// Comparing this number before and after a call reveals a header lookup that adds a slot as a side
// effect.
size_t entryCount(Gather& gather)
{
    return gather.m_dictionary->m_list.size();
}

} // namespace

TEST(GatherSort, OrdersByOneOrTwoHeaders)
{
    // Offsets and station points without a repeated pair, so that every order is determined.
    const std::vector<Header> columns = {{"Trace", "Offset"}, {"Station", "PointNumber"}};
    // Each row is offset, then station point. Sorted by point and then offset, point 1 gives
    // offsets 10, 20, 40 (traces 1, 2, 4) and point 2 gives 15, 30 (traces 3, 0), hence 1, 2, 4,
    // 3, 0. Descending reverses both keys, so the list is the exact mirror.
    const std::vector<std::vector<double>> rows = {{30, 2}, {10, 1}, {20, 1}, {15, 2}, {40, 1}};
    struct Case {
        const char* name;
        std::function<void(Gather&)> sort;
        std::vector<double> counters;
    };
    // The third case spells the header names in another letter case and expects the same order, so
    // the name lookup has to ignore case.
    const std::vector<Case> cases = {
        {"double ascending", [](Gather& g) { g.sort_double("Trace", "Offset", true); }, {1, 3, 2, 0, 4}},
        {"double descending", [](Gather& g) { g.sort_double("Trace", "Offset", false); }, {4, 0, 2, 3, 1}},
        {"int64 ascending", [](Gather& g) { g.sort_int64("trace", "OFFSET", true); }, {1, 3, 2, 0, 4}},
        {"int64 descending", [](Gather& g) { g.sort_int64("Trace", "Offset", false); }, {4, 0, 2, 3, 1}},
        {"int64 two headers ascending",
         [](Gather& g) { g.sort_int64("Station", "PointNumber", "Trace", "Offset", true); }, {1, 2, 4, 3, 0}},
        {"int64 two headers descending",
         [](Gather& g) { g.sort_int64("Station", "PointNumber", "Trace", "Offset", false); }, {0, 3, 4, 2, 1}},
        {"double two headers ascending",
         [](Gather& g) { g.sort_double("Station", "PointNumber", "Trace", "Offset", true); }, {1, 2, 4, 3, 0}},
        {"double two headers descending",
         [](Gather& g) { g.sort_double("Station", "PointNumber", "Trace", "Offset", false); }, {0, 3, 4, 2, 1}},
    };
    for (const auto& c : cases) {
        auto gather = gatherOf(columns, rows);
        c.sort(*gather);
        EXPECT_EQ(counters(*gather), c.counters) << c.name;
        EXPECT_EQ(gather->traceCount(), 5) << c.name;
    }

    // The same gather is sorted twice, so the descending sort starts from the exact reverse of its
    // expected result. The key values themselves are read here instead of the counters.
    auto three = gatherOf("Trace", "Offset", {30, 10, 20});
    three->sort_double("Trace", "Offset", true);
    EXPECT_EQ(column(*three, "Trace", "Offset"), (std::vector<double>{10, 20, 30}));
    three->sort_double("Trace", "Offset", false);
    EXPECT_EQ(column(*three, "Trace", "Offset"), (std::vector<double>{30, 20, 10}));
}

// Pins a lower limit of the two-header double sort: two traces with offsets 20 and 10 keep their
// order although ascending would swap them, while three traces are sorted. The azimuths are all 0,
// so the offset alone decides.
TEST(GatherSort, TwoHeaderDoubleSortLeavesTwoTracesAlone)
{
    const std::vector<Header> columns = {{"Trace", "Offset"}, {"Trace", "Azimuth"}};
    auto two = gatherOf(columns, {{20, 0}, {10, 0}});
    two->sort_double("Trace", "Offset", "Trace", "Azimuth", true);
    EXPECT_EQ(counters(*two), (std::vector<double>{0, 1}));

    // Offsets 20, 10, 15 ascend as traces 1, 2, 0, which shows that the sort takes effect from
    // three traces on.
    auto three = gatherOf(columns, {{20, 0}, {10, 0}, {15, 0}});
    three->sort_double("Trace", "Offset", "Trace", "Azimuth", true);
    EXPECT_EQ(counters(*three), (std::vector<double>{1, 2, 0}));
}

TEST(GatherSort, SparesStayLastInTheirOrder)
{
    // The four sort forms behind one signature. The two-header forms use the counter as second
    // key, which is unique and so would settle equal offsets.
    const std::vector<std::function<void(Gather&, bool)>> sorts = {
        [](Gather& g, bool up) { g.sort_int64("Trace", "Offset", up); },
        [](Gather& g, bool up) { g.sort_double("Trace", "Offset", up); },
        [](Gather& g, bool up) { g.sort_int64("Trace", "Offset", "Trace", "Counter", up); },
        [](Gather& g, bool up) { g.sort_double("Trace", "Offset", "Trace", "Counter", up); },
    };
    for (size_t s = 0; s < sorts.size(); ++s) {
        for (bool up : {true, false}) {
            // The spares hold the smallest offsets, so a sort that touched them would move them.
            auto gather = gatherOf("Trace", "Offset", {50, 30, 40, 10, 20, 1, 0});
            // Turns the last two traces, with offsets 1 and 0, into spares without removing them
            // from the list.
            gather->m_traceCount = 5;
            // The pointers are kept so that identity can be compared afterwards; equal header
            // values would not prove that the same trace object stayed in place.
            const auto spare5 = gather->m_traceList[5];
            const auto spare6 = gather->m_traceList[6];
            sorts[s](*gather, up);
            // Fatal on purpose: positions 5 and 6 are read next and must exist.
            ASSERT_EQ(gather->m_traceList.size(), 7u);
            EXPECT_EQ(gather->m_traceList[5], spare5) << s;
            EXPECT_EQ(gather->m_traceList[6], spare6) << s;
            EXPECT_EQ(gather->traceCount(), 5);
            const auto offsets = column(*gather, "Trace", "Offset");
            EXPECT_EQ(offsets, up ? (std::vector<double>{10, 20, 30, 40, 50}) : (std::vector<double>{50, 40, 30, 20, 10}))
                << s;
        }
    }
}

// An unknown header must leave the gather as it was: a filter on it keeps the traces instead of
// dropping them, a count on it gives 0, and the dictionary does not grow through the lookup.
TEST(GatherSort, MissingHeaderChangesNothingAndCreatesNoSlot)
{
    // The missing header appears as the only key, as the second key and as the first key, since
    // each is looked up separately. The last operation checks its own result: its range would
    // include an initial value of 0, so a count of 0 can come only from the slot being absent.
    const std::vector<std::function<void(Gather&)>> operations = {
        [](Gather& g) { g.sort_int64("Trace", "Missing", true); },
        [](Gather& g) { g.sort_double("Trace", "Missing", false); },
        [](Gather& g) { g.sort_int64("Trace", "Offset", "Trace", "Missing", true); },
        [](Gather& g) { g.sort_double("Trace", "Missing", "Trace", "Offset", true); },
        [](Gather& g) { g.filter("Trace", "Missing", 0, 100); },
        [](Gather& g) { EXPECT_EQ(g.traceCount("Trace", "Missing", -1e9, 1e9), 0); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        auto gather = gatherOf("Trace", "Offset", {30, 10, 20});
        // Taken after the gather is built, so that the slots the fixture creates are not mistaken
        // for ones added by the operation.
        const size_t entries = entryCount(*gather);
        operations[i](*gather);
        EXPECT_EQ(counters(*gather), (std::vector<double>{0, 1, 2})) << i;
        EXPECT_EQ(entryCount(*gather), entries) << i;
    }
}

TEST(GatherSort, NaNKeysGoLastInBothDirections)
{
    // The constant seed makes the engine deliver the same numbers on every run, so a failure can
    // be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(0, 5000);
    std::vector<double> values;
    // Positions 3, 10, 17 up to 997 get a NaN, 143 of the 1000, spread through the input so that
    // the sort has to carry them to the end. Rounding down to whole offsets allows equal keys
    // among the numbers.
    for (int i = 0; i < 1000; ++i)
        values.push_back(i % 7 == 3 ? kNaN : std::floor(offset(random)));
    const size_t nanCount = static_cast<size_t>(std::count_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }));

    for (bool up : {true, false}) {
        for (bool twoKeys : {false, true}) {
            auto gather = gatherOf("Trace", "Offset", values);
            if (twoKeys)
                gather->sort_double("Trace", "Offset", "Trace", "Counter", up);
            else
                gather->sort_double("Trace", "Offset", up);
            const auto sorted = column(*gather, "Trace", "Offset");
            // The loops below index up to values.size(), so a shorter result has to stop the test
            // here.
            ASSERT_EQ(sorted.size(), values.size());
            const size_t numbers = values.size() - nanCount;
            for (size_t i = 0; i < numbers; ++i)
                ASSERT_FALSE(std::isnan(sorted[i])) << i;
            for (size_t i = numbers; i < sorted.size(); ++i)
                ASSERT_TRUE(std::isnan(sorted[i])) << i;
            // Starts at 1 because it looks back one place, and ends before the NaNs, whose
            // comparisons would be false. Equality is allowed because offsets can repeat.
            for (size_t i = 1; i < numbers; ++i)
                ASSERT_TRUE(up ? sorted[i - 1] <= sorted[i] : sorted[i - 1] >= sorted[i]) << i;
        }
    }

    // A NaN second key: the first key still decides, and a NaN goes after a number.
    auto a = std::make_shared<Trace>(10, 0, 0.0f, 4.0f);
    auto b = std::make_shared<Trace>(10, 0, 0.0f, 4.0f);
    // The keys are written directly, without a gather, so that the comparators are tested alone.
    // The first keys tie at 1, which leaves the decision to the second: NaN against 5.
    a->m_sortKeyDouble = {1, kNaN};
    b->m_sortKeyDouble = {1, 5};
    EXPECT_TRUE(sortTraceByF64_ascend(b, a));
    EXPECT_FALSE(sortTraceByF64_ascend(a, b));
    // Descending does not mirror ascending here: the number still comes before the NaN.
    EXPECT_TRUE(sortTraceByF64_descend(b, a));
    // A trace must not sort before itself, even with a NaN key. The standard sort requires such a
    // strict ordering; a comparator that answers true for equal elements gives undefined
    // behaviour.
    EXPECT_FALSE(sortTraceByF64_descend(a, a));
    // With a null trace on the right, and in the next check on the left, the comparators answer
    // false instead of reading keys through the pointer.
    EXPECT_FALSE(sortTraceByF64_ascend(a, nullptr));
    EXPECT_FALSE(sortTraceByI64_descend(nullptr, b));
}

TEST(GatherSelect, FilterCountAndIndexList)
{
    auto gather = gatherOf("Trace", "Offset", {100, 99.5, 100, 100.5, 100, 100, 100});
    gather->m_traceCount = 5; // the last two are spares
    // Both limits belong to the range, so equal limits select exact matches: traces 0, 2 and 4.
    // The two spares also hold 100 but are not counted.
    EXPECT_EQ(gather->traceCount("Trace", "Offset", 100, 100), 3);
    EXPECT_EQ(gather->traceCount("Trace", "Offset", 99.5, 100.5), 5);

    gather->filter("Trace", "Offset", 100, 100);
    EXPECT_EQ(gather->traceCount(), 3);
    // The list shrinks to the kept traces, so the spares are gone too, although their offset of
    // 100 lies in the range.
    EXPECT_EQ(gather->m_traceList.size(), 3u);
    EXPECT_EQ(counters(*gather), (std::vector<double>{0, 2, 4}));

    // index_list creates a missing slot as Int64; new slots read the initial value 0.
    auto ids = gatherOf("Shot", "ShotID", {7, 5, 7, 9});
    // The result holds positions in the gather, not header values: 7 lies within 6 to 8 and stands
    // at positions 0 and 2.
    EXPECT_EQ(ids->index_list("Shot", "ShotID", 6, 8), (std::vector<int>{0, 2}));
    EXPECT_EQ(ids->index_list("Shot", "ShotID", 10, 20), std::vector<int>{});
    EXPECT_EQ(ids->index_list("Trace", "Fresh", 0, 0), (std::vector<int>{0, 1, 2, 3}));
    // Float64 is passed as a type that differs from the expected one, so a lookup that merely
    // handed its argument back would fail the check.
    EXPECT_EQ(ids->m_dictionary->dataType("Trace", "Fresh", DataType::Float64), DataType::Int64);
}

// A requested stretch is cut to the positions that exist, for deep clones and for clones that
// share their traces. In both forms the flags are carried over and the dictionary is a separate
// object.
TEST(GatherDerive, CloneCountTakesPositionsInside)
{
    struct Case {
        int first, count;
        std::vector<double> counters;
    };
    // First -2 with count 5 covers positions -2 to 2, of which 0, 1 and 2 exist; first 3 with
    // count 10 leaves 3 and 4. A zero or negative count gives an empty gather. In the last case
    // first plus count does not fit in an int, so the end of the range can't be formed by plain
    // int addition.
    const std::vector<Case> cases = {
        {-2, 5, {0, 1, 2}}, {1, 2, {1, 2}}, {3, 10, {3, 4}}, {0, 0, {}}, {2, -1, {}}, {INT_MAX - 1, INT_MAX, {}},
    };
    for (bool deep : {true, false}) {
        for (const auto& c : cases) {
            auto source = gatherOf("Trace", "Offset", {10, 20, 30, 40, 50});
            source->m_moveoutFlags = {{0, true}, {3, true}};
            source->m_displayAsImage = true;
            source->m_symmetricColourRange = false;
            auto result = source->clone_count(c.first, c.count, deep);
            EXPECT_EQ(counters(*result), c.counters) << c.first << " " << c.count;
            EXPECT_EQ(result->m_moveoutFlags, source->m_moveoutFlags);
            EXPECT_TRUE(result->m_displayAsImage);
            EXPECT_FALSE(result->m_symmetricColourRange);
            EXPECT_NE(result->m_dictionary, source->m_dictionary);
            EXPECT_EQ(source->traceCount(), 5);
            for (int i = 0; i < result->traceCount(); ++i) {
                // A counter equals the trace's position in the source, so the expected counters
                // double as indices into the source list. The objects must be identical for a
                // shared clone and distinct for a deep one.
                const bool same = result->m_traceList[size_t(i)] == source->m_traceList[size_t(c.counters[size_t(i)])];
                EXPECT_EQ(same, !deep);
            }
        }
    }

    // A trace shared with the source is one object: a change shows on both sides.
    auto source = gatherOf("Trace", "Offset", {10, 20, 30});
    auto shared = source->clone_count(0, 3, false);
    // The slot is looked up in the clone's own dictionary, yet the value written through it must
    // be readable through the source's dictionary, so both have to number their slots alike.
    const int32_t slot = shared->m_dictionary->index("Trace", "Offset", DataType::Float64);
    shared->getTrace(1, false)->putHeader_Double(slot, 99);
    EXPECT_EQ(column(*source, "Trace", "Offset"), (std::vector<double>{10, 99, 30}));
}

TEST(GatherDerive, FilteredClonesTakeTheRange)
{
    const std::vector<double> values = {1, 2, 3, 2.4, 2.5};
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Gather>(Gather&, bool)> derive;
        std::vector<double> counters;
    };
    // Both limits count: 2 to 2.5 takes the values 2, 2.4 and 2.5, which are traces 1, 3 and 4. A
    // header without a slot matches nothing and gives an empty gather, which still carries the
    // flags checked below.
    const std::vector<Case> cases = {
        {"double", [](Gather& g, bool copy) { return g.clone_filter_double("Trace", "Value", 2, 2.5, copy); }, {1, 3, 4}},
        // The integer forms round first: 2.4 reads 2, 2.5 reads 3.
        {"int32", [](Gather& g, bool copy) { return g.clone_filter_int32("Trace", "Value", 2, 2, copy); }, {1, 3}},
        // Without a copy this form moves traces out; that is tested on its own below.
        {"int64", [](Gather& g, bool) { return g.clone_filter_int64("Trace", "Value", 3, 3, true); }, {2, 4}},
        {"missing slot", [](Gather& g, bool copy) { return g.clone_filter_double("Trace", "None", 0, 9, copy); }, {}},
    };
    for (const auto& c : cases) {
        for (bool copy : {true, false}) {
            auto source = gatherOf("Trace", "Value", values);
            source->m_moveoutFlags = {{1, true}};
            source->m_displayAsImage = true;
            auto result = c.derive(*source, copy);
            EXPECT_EQ(counters(*result), c.counters) << c.name;
            EXPECT_EQ(result->m_moveoutFlags, source->m_moveoutFlags) << c.name;
            EXPECT_TRUE(result->m_displayAsImage) << c.name;
            EXPECT_EQ(source->traceCount(), 5) << c.name;
        }
    }
}

// Without a copy, clone_filter_int64 takes the matching traces out of the source, so the source
// changes. The moved traces arrive last first, and the call must add no error report.
TEST(GatherDerive, FilterInt64WithoutCopyMovesTracesOut)
{
    // The error log is a singleton shared by the whole process, so earlier reports may already be
    // in it; the checks compare against this starting count, not against zero.
    const int64_t reportsBefore = Errors::singleton().count();
    auto source = gatherOf("Trace", "Value", {1, 2, 1});
    const auto first = source->m_traceList[0];
    const auto third = source->m_traceList[2];
    auto result = source->clone_filter_int64("Trace", "Value", 1, 1, false);
    ASSERT_EQ(result->traceCount(), 2);
    // The same objects arrive in reverse order: the trace from position 2 comes before the one
    // from position 0.
    EXPECT_EQ(result->m_traceList[0], third);
    EXPECT_EQ(result->m_traceList[1], first);
    // Reading the whole list shows that the moved traces are gone from it and do not linger as
    // spares.
    EXPECT_EQ(counters(*source, true), (std::vector<double>{1}));
    EXPECT_EQ(source->traceCount(), 1);
    EXPECT_EQ(Errors::singleton().count(), reportsBefore);

    // Spares are moved too (last first), but only moved traces in use lower the count.
    auto withSpares = gatherOf("Trace", "Value", {1, 2, 1, 1, 2});
    // In use are traces 0 to 2 with values 1, 2, 1; traces 3 and 4 are spares with values 1 and 2.
    // Traces 3, 2 and 0 match and move. Two of them were in use, so the count falls from 3 to 1,
    // leaving trace 1 in use and trace 4 as the spare.
    withSpares->m_traceCount = 3;
    auto moved = withSpares->clone_filter_int64("Trace", "Value", 1, 1, false);
    // Trace 3 was a spare in the source but is in use in the result, because this read stops at
    // the result's trace count.
    EXPECT_EQ(counters(*moved), (std::vector<double>{3, 2, 0}));
    EXPECT_EQ(counters(*withSpares, true), (std::vector<double>{1, 4}));
    EXPECT_EQ(withSpares->traceCount(), 1);
    EXPECT_EQ(Errors::singleton().count(), reportsBefore);
}

TEST(GatherDerive, DecimateTakesEveryNthTrace)
{
    struct Case {
        int n;
        std::vector<double> counters;
    };
    // Steps of 0 and -4 act like a step of 1. A step of 3 takes positions 0, 3 and 6; INT_MAX
    // leaves just the first trace, and adding it a second time to a position would overflow an
    // int.
    const std::vector<Case> cases = {
        {0, {0, 1, 2, 3, 4, 5, 6}}, {-4, {0, 1, 2, 3, 4, 5, 6}}, {1, {0, 1, 2, 3, 4, 5, 6}},
        {3, {0, 3, 6}},             {6, {0, 6}},                 {INT_MAX, {0}},
    };
    for (const auto& c : cases) {
        auto source = gatherOf("Trace", "Offset", {0, 1, 2, 3, 4, 5, 6});
        source->m_moveoutFlags = {{2, true}};
        source->m_symmetricColourRange = false;
        auto result = source->clone_decimate(c.n);
        EXPECT_EQ(counters(*result), c.counters) << c.n;
        // Unlike clone_count, decimating does not carry the moveout flags over, while the colour
        // range setting is kept.
        EXPECT_TRUE(result->m_moveoutFlags.empty());
        EXPECT_FALSE(result->m_symmetricColourRange);
        // The first trace is a copy, not the source's object.
        EXPECT_NE(result->m_traceList[0], source->m_traceList[0]);
    }
}

TEST(GatherDerive, AzimuthSectorKeepsTracesWithinTheHalfWidth)
{
    const double pi = std::acos(-1.0);
    const std::vector<double> azimuths = {0.4, 0.6, pi, -0.4, 0.0, 2 * pi + 0.1};
    struct Case {
        double azimuth, halfWidth;
        std::vector<double> counters;
    };
    // Around 0 with half width 0.5, the values 0.4, -0.4, 0 and 2π + 0.1 pass, the last because a
    // full turn is removed and 0.1 remains; 0.6 and π are outside. A negative half width counts by
    // its size. The last case lies slightly below π/2 and must still be treated as 90°, since π,
    // half a turn away, is kept.
    const std::vector<Case> cases = {
        {0, 0.5, {0, 3, 4, 5}},
        {0, -0.5, {0, 3, 4, 5}},
        {pi, 0.5, {2}},
        {0, 2, {0, 1, 2, 3, 4, 5}},         // a half width of 90° or more copies everything
        {0, 1.5707963, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        auto source = gatherOf("Trace", "Azimuth", azimuths);
        auto result = source->clone_azimuth(c.azimuth, c.halfWidth);
        EXPECT_EQ(counters(*result), c.counters) << c.azimuth << " " << c.halfWidth;
    }

    // Without azimuths they are computed from the coordinates first.
    auto located = gatherOf({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}},
                            {{0, 0, 10, 1}, {0, 0, 0, 10}, {0, 0, -10, 0}});
    // The direction runs from shot to station with 0 along increasing easting. Station (10, 1)
    // lies at about 0.1 and passes; (0, 10) lies at π/2 and (-10, 0) at π, so both drop out.
    EXPECT_EQ(counters(*located->clone_azimuth(0, 0.5)), (std::vector<double>{0}));

    // Without coordinates either: one report and a copy of the whole gather.
    auto bare = gatherOf("Trace", "Offset", {1, 2});
    std::shared_ptr<Gather> result;
    // The result is assigned inside the captured call because it is needed afterwards: the missing
    // input is reported, yet a usable gather still comes back.
    EXPECT_EQ(capture([&] { result = bare->clone_azimuth(0, 0.5); }).messages(), (std::vector<std::string>{"Azimuth?"}));
    EXPECT_EQ(counters(*result), (std::vector<double>{0, 1}));
}

TEST(GatherDerive, LeftRightSplitsAtTheNearestOffset)
{
    // After sorting by station point the offsets run 50, 40, 30, 20, 5, 5, 15: the first
    // smallest is at position 4.
    const std::vector<Header> columns = {{"Station", "PointNumber"}, {"Trace", "Offset"}};
    // The rows are out of station point order on purpose, so a split made before sorting would
    // give other halves.
    const std::vector<std::vector<double>> rows = {{105, 5}, {101, 50}, {107, 15}, {103, 30},
                                                   {104, 20}, {102, 40}, {106, 5}};
    struct Case {
        bool left, right;
        std::vector<double> points;
    };
    // The trace at the split, point 105, belongs to both halves, but appears once when both are
    // requested. With neither side requested the result is empty.
    const std::vector<Case> cases = {
        {true, false, {101, 102, 103, 104, 105}},
        {false, true, {105, 106, 107}},
        {true, true, {101, 102, 103, 104, 105, 106, 107}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        auto source = gatherOf(columns, rows);
        auto result = source->clone_left_right(c.left, c.right);
        EXPECT_EQ(column(*result, "Station", "PointNumber"), c.points) << c.left << c.right;
        // The call sorts the source itself by station point, and that order remains afterwards,
        // even when no side was requested.
        EXPECT_EQ(column(*source, "Station", "PointNumber"),
                  (std::vector<double>{101, 102, 103, 104, 105, 106, 107}));
    }

    // Without station points there is no split. Offsets 3, 1, 2 would otherwise be cut at position
    // 1 and lose trace 2 from the left side.
    auto noPoints = gatherOf("Trace", "Offset", {3, 1, 2});
    EXPECT_EQ(counters(*noPoints->clone_left_right(true, false)), (std::vector<double>{0, 1, 2}));
}

TEST(GatherDerive, TimeWindowResamplesEveryTrace)
{
    auto source = gatherOf("Trace", "Offset", {10, 20});
    for (int t = 0; t < 2; ++t) {
        auto trace = source->getTrace(t, false);
        // The effective time zero is the initial time plus the shift: 100 - 10 = 90 for the first
        // trace and 108 - 10 = 98 for the second, so the window start at 94 falls after one and
        // before the other.
        trace->m_initialTime0 = 100.0f + 8.0f * t;
        trace->m_timeShift = -10.0f;
        trace->m_sampleInterval = 4.0f;
        // A sample's value equals its index, so a resampled value directly reads as the fractional
        // position it was taken from.
        for (uint64_t i = 0; i < trace->m_samples->m_length; ++i)
            trace->m_samples->m_data[i] = static_cast<float>(i);
    }
    auto result = source->clone_TimeWindow(94.0f, 2.0f, 12);
    const int32_t slot = result->m_dictionary->index_if_exists("Trace", "TimeWindow_TimeShift");
    ASSERT_GE(slot, 0);
    for (int t = 0; t < 2; ++t) {
        auto trace = result->getTrace(t, false);
        const float oldTime0 = 90.0f + 8.0f * t;
        // The header slot added to the result keeps the old effective time zero, which would
        // otherwise be lost because the trace now starts at 94 with no shift.
        EXPECT_FLOAT_EQ(trace->getHeader_Double(slot), oldTime0);
        EXPECT_FLOAT_EQ(trace->m_initialTime0, 94.0f);
        EXPECT_FLOAT_EQ(trace->m_timeShift, 0.0f);
        EXPECT_FLOAT_EQ(trace->m_sampleInterval, 2.0f);
        ASSERT_EQ(trace->m_samples->m_length, 12u);
        // Sample k sits at 94 + 2k ms, that is at old sample (94 + 2k − old time zero) / 4;
        // before the old start the first sample is held.
        for (int k = 0; k < 8; ++k) {
            // For the first trace, k = 0 gives (94 - 90) / 4 = 1. For the second it gives (94 -
            // 98) / 4 = -1, held at 0; k = 3 is the first to move on, with (100 - 98) / 4 = 0.5.
            const float position = std::max(0.0f, (94.0f + 2.0f * k - oldTime0) / 4.0f);
            EXPECT_NEAR(trace->m_samples->m_data[k], position, 1e-5) << t << " " << k;
        }
    }
    // The gather's own sample interval stays that of the source, although the result's traces now
    // use 2 ms.
    EXPECT_FLOAT_EQ(result->m_sampleInterval, source->m_sampleInterval);
    EXPECT_FLOAT_EQ(source->getTrace(0, false)->m_sampleInterval, 4.0f);
    EXPECT_FALSE(source->headerExists("Trace", "TimeWindow_TimeShift"));

    // Requests for 5, 0 and -3 samples do not set the length: the first result trace holds 10
    // samples each time.
    for (int n : {5, 0, -3})
        EXPECT_EQ(source->clone_TimeWindow(0.0f, 4.0f, n)->getTrace(0, false)->m_samples->m_length, 10u) << n;
}

TEST(GatherDerive, PolygonKeepsTracesInside)
{
    auto square = std::make_shared<Polygon>();
    square->add(0, 0);
    square->add(10, 0);
    square->add(10, 10);
    square->add(0, 10);
    // Two points enclose no area. Such a polygon is treated like a null one and excludes nothing,
    // even when a position test is requested.
    auto line = std::make_shared<Polygon>();
    line->add(0, 0);
    line->add(10, 10);

    const std::vector<Header> columns = {
        {"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}};
    // Shot and station inside; shot inside with the station outside and the midpoint inside;
    // shot, station and midpoint (7.5, -5) all outside.
    const std::vector<std::vector<double>> rows = {{2, 2, 8, 8}, {5, 5, 14, 5}, {-5, -5, 20, -5}};
    struct Case {
        std::shared_ptr<Polygon> polygon;
        bool shot, station, mid;
        std::vector<double> counters;
    };
    // Shots at (2, 2) and (5, 5) are inside, so the shot test keeps traces 0 and 1. The station
    // test drops trace 1 because of (14, 5), while its midpoint (9.5, 5) is inside. With no test
    // requested the polygon is not applied and the whole gather is copied.
    const std::vector<Case> cases = {
        {nullptr, true, true, true, {0, 1, 2}}, {line, true, false, false, {0, 1, 2}},
        {square, true, false, false, {0, 1}},   {square, false, true, false, {0}},
        {square, false, false, true, {0, 1}},   {square, false, false, false, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        auto source = gatherOf(columns, rows);
        auto result = source->clone_polygon(c.polygon, c.shot, c.station, c.mid);
        EXPECT_EQ(counters(*result), c.counters) << c.shot << c.station << c.mid;
        EXPECT_NE(result->m_traceList.front(), source->m_traceList.front());
    }
}

TEST(GatherMerge, IntoAnEmptyGatherTakesDictionaryAndSampling)
{
    auto other = gatherOf("Trace", "Offset", {10, 20});
    other->m_time0 = 50.0f;
    other->m_sampleInterval = 2.0f;
    other->m_sampleCount = 300;
    auto target = Gather::instance();
    target->merge(other);
    EXPECT_EQ(target->traceCount(), 2);
    // Same content but a separate dictionary object, so slots added to one gather later do not
    // appear in the other.
    EXPECT_TRUE(target->m_dictionary->isTheSame(other->m_dictionary));
    EXPECT_NE(target->m_dictionary, other->m_dictionary);
    EXPECT_FLOAT_EQ(target->m_time0, 50.0f);
    EXPECT_FLOAT_EQ(target->m_sampleInterval, 2.0f);
    EXPECT_EQ(target->m_sampleCount, 300);
    EXPECT_EQ(column(*target, "Trace", "Offset"), (std::vector<double>{10, 20}));
    EXPECT_NE(target->m_traceList[0], other->m_traceList[0]);

    // A null source and a source without traces both leave the target's traces, sampling and
    // dictionary as they were.
    for (auto empty : {std::shared_ptr<Gather>(), Gather::instance()}) {
        auto unchanged = gatherOf("Trace", "Offset", {1});
        unchanged->merge(empty);
        EXPECT_EQ(unchanged->traceCount(), 1);
        EXPECT_FLOAT_EQ(unchanged->m_sampleInterval, 4.0f);
        // The two slots are the offset and the counter that the fixture adds.
        EXPECT_EQ(entryCount(*unchanged), 2u);
    }
}

TEST(GatherMerge, DifferentDictionariesPlaceValuesByName)
{
    auto target = gatherOf({{"Trace", "Offset"}, {"Station", "Only"}}, {{5, 7}});
    // Other's slots in another order, with a header the target lacks.
    auto other = gatherOf({{"Shot", "ShotID"}, {"Trace", "Offset"}, {"Trace", "Pick_User"}}, {{3, 30, 120}, {4, 40, 130}});
    target->merge(other);
    ASSERT_EQ(target->traceCount(), 3);
    EXPECT_EQ(column(*target, "Trace", "Offset"), (std::vector<double>{5, 30, 40}));
    // The two directions fill gaps differently. Merged traces read -9999 in a slot that only the
    // target had, while the target's own trace reads 0 in the slots that came from the other
    // gather.
    EXPECT_EQ(column(*target, "Station", "Only"), (std::vector<double>{7, -9999, -9999}));
    EXPECT_EQ(column(*target, "Shot", "ShotID"), (std::vector<double>{0, 3, 4}));
    EXPECT_EQ(column(*target, "Trace", "Pick_User"), (std::vector<double>{0, 120, 130}));
    // Merging does not renumber: the counters come along as ordinary header values, so 0 appears
    // twice.
    EXPECT_EQ(counters(*target), (std::vector<double>{0, 0, 1}));
    // The new slot keeps the type it had in the other gather. Bool is passed as a type that could
    // not satisfy the check.
    EXPECT_EQ(target->m_dictionary->dataType("Shot", "ShotID", DataType::Bool), DataType::Float64);

    // Merging a gather into itself appends a copy of its traces.
    auto self = gatherOf("Trace", "Offset", {1, 2});
    // Source and target are one object here, so the number of traces to copy must be fixed before
    // the first append; a loop that reread the count would chase its own additions.
    self->merge(self);
    EXPECT_EQ(column(*self, "Trace", "Offset"), (std::vector<double>{1, 2, 1, 2}));
}

TEST(GatherMerge, ReusedSpareTakesTheSourceAxisWithoutShift)
{
    auto target = gatherOf("Trace", "Offset", {1, 2});
    target->m_traceCount = 1;
    auto spare = target->m_traceList[1];
    // A shift left on the spare must not survive its reuse, or the merged trace would lie 5 ms
    // off.
    spare->m_timeShift = 5.0f;

    auto other = gatherOf("Trace", "Offset", {9});
    auto source = other->getTrace(0, false);
    source->m_initialTime0 = 100.0f;
    source->m_timeShift = 7.0f;
    source->m_sampleInterval = 0.5f;
    std::vector<float> samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    source->insertArray(samples.size(), samples.data(), true);
    source->m_mixtureList->add(120.0f, 5.0f, 1.0f, 0.0f);

    target->merge(other);
    ASSERT_EQ(target->traceCount(), 2);
    ASSERT_EQ(target->m_traceList.size(), 2u);
    auto merged = target->getTrace(1, false);
    EXPECT_EQ(merged, spare);
    // The source's initial time and shift are folded into one value, 100 + 7 = 107, and the shift
    // is cleared, so the current time zero stays the same.
    EXPECT_FLOAT_EQ(merged->m_initialTime0, 107.0f);
    EXPECT_FLOAT_EQ(merged->m_timeShift, 0.0f);
    EXPECT_FLOAT_EQ(merged->getCurrentTime0(), source->getCurrentTime0());
    EXPECT_FLOAT_EQ(merged->m_sampleInterval, 0.5f);
    ASSERT_EQ(merged->m_samples->m_length, 12u);
    EXPECT_FLOAT_EQ(merged->m_samples->m_data[11], 12.0f);
    ASSERT_EQ(merged->m_mixtureList->count(), 1);
    // The picks are copied into a list of the trace's own, so editing them later does not change
    // the source.
    EXPECT_NE(merged->m_mixtureList, source->m_mixtureList);
    EXPECT_EQ(column(*target, "Trace", "Offset"), (std::vector<double>{1, 9}));
}

namespace {

// What a merged trace carries beyond its record: the arrays' range caches and peak, the working
// fields, and whether it shares an array with the source gather.
std::vector<double> unrecorded(const std::shared_ptr<Trace>& t)
{
    // Converting each item to double lets one vector comparison cover flags, numbers and pointers.
    // The two pointers are reduced to present or absent, because their addresses differ between
    // separately built gathers.
    return {double(t->m_samples->m_rangeStale), t->m_samples->m_min, t->m_samples->m_max,
            t->m_samples->m_peakPosition, t->m_samples->m_peakValue, double(t->m_headers->m_rangeStale),
            t->m_headers->m_min, t->m_headers->m_max, double(t->TempTableRow), double(t->m_sortKeyInt64[0]),
            t->m_sortKeyDouble[1], double(t->m_displayable), double(bool(t->m_samplesPolarity)),
            double(bool(t->m_interpolator)), double(t->m_screenX)};
}

} // namespace

// merge_taking may reuse the source's arrays, but its result must match a plain merge. Each case
// builds two identical sources, merges one by each route into equal targets, and compares the
// results.
TEST(GatherMerge, TakingTheSourceGivesTheSameGatherAsCopyingIt)
{
    // Each case builds the source anew (and may keep references to parts of it) and the target.
    struct Case {
        const char* name;
        // Alters the source just before the merge. References pushed into held raise the use count
        // of the parts they point to, so those parts have an owner besides the source.
        std::function<void(Gather& source, std::vector<std::shared_ptr<void>>& held)> shape;
        bool targetHasSpare = false;
    };
    const std::vector<Case> cases = {
        {"plain", [](Gather&, auto&) {}},
        {"ranges and picks",
         [](Gather& g, auto&) {
             // The returned values are dropped; unrecorded later compares the range fields of
             // these arrays.
             g.m_traceList[0]->m_samples->max();
             g.m_traceList[1]->m_headers->min();
             g.m_traceList[1]->m_mixtureList->add(120.0f, 5.0f, 1.0f, 0.0f);
         }},
        {"working state not carried",
         [](Gather& g, auto&) {
             // Sets fields of a trace that a merge should treat alike on both routes, including
             // the table row, sort key and polarity array that unrecorded reads.
             auto& t = *g.m_traceList[2];
             t.m_polarity = -1;
             t.flag_put("PickModified", true);
             t.extra_get("Envelope");
             t.TempTableRow = 12;
             t.m_sortKeyDouble[1] = 3.5;
             t.array_polarity();
         }},
        {"named, noted, tagged or peaked arrays are copied",
         [](Gather& g, auto&) {
             g.m_traceList[0]->m_samples->m_name = "Raw";
             g.m_traceList[1]->m_headers->m_tag = 4;
             g.m_traceList[2]->m_samples->m_peakValue = 2.0f;
             g.m_traceList[3]->m_samples->m_labels = {"a"};
         }},
        {"arrays or traces held elsewhere are copied",
         [](Gather& g, auto& held) {
             // Two traces of one source share a sample array, so handing it over for one would
             // leave the other merged trace tied to the same array.
             g.m_traceList[1]->m_samples = g.m_traceList[0]->m_samples;
             held.push_back(g.m_traceList[2]->m_headers);
             held.push_back(g.m_traceList[3]);
             held.push_back(g.m_dictionary->m_list[1]);
         }},
        {"short arrays",
         [](Gather& g, auto&) {
             setSamples(g.m_traceList[0], {1, 2, 3});
             // The header array becomes shorter than the dictionary, so the merge can't assume a
             // stored value for each slot.
             g.m_traceList[1]->m_headers->m_length = 1;
         }},
        {"target with a spare", [](Gather&, auto&) {}, true},
    };
    const auto build = [](const Case& c, std::vector<std::shared_ptr<void>>& held) {
        auto g = gatherOf({{"Trace", "Offset"}, {"Station", "StationID"}}, {{10, 1}, {20, 2}, {30, 3}, {40, 4}});
        g->m_time0 = 50.0f;
        g->m_sampleInterval = 2.0f;
        g->m_sampleCount = 12;
        for (size_t i = 0; i < g->m_traceList.size(); ++i) {
            auto& t = g->m_traceList[i];
            // The lengths run from 12 to 15, so the traces differ from one another and mostly from
            // the gather's sample count of 12.
            std::vector<float> values(12 + i);
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = float(i * 100 + k) * 0.25f;
            setSamples(t, values);
            t->m_initialTime0 = 100.0f + float(i);
            t->m_timeShift = 7.0f;
            t->m_sampleInterval = 0.5f;
        }
        // Runs after the general setup, so a case can override the samples and fields set above.
        c.shape(*g, held);
        return g;
    };
    for (const Case& c : cases) {
        // These lists have to outlive both merges; if the references were released earlier, the
        // held parts would again belong to the source alone.
        std::vector<std::shared_ptr<void>> heldCopied, heldTaken;
        auto copiedFrom = build(c, heldCopied);
        auto takenFrom = build(c, heldTaken);
        auto copied = Gather::instance();
        auto taken = Gather::instance();
        if (c.targetHasSpare) {
            for (auto& g : {copied, taken}) {
                // Appending a trace and setting the count back to 0 leaves one spare with a
                // leftover shift in each otherwise empty target.
                g->appendTrace()->m_timeShift = 5.0f;
                g->m_traceCount = 0;
            }
        }
        // Noted before the move, because takenFrom can't be relied on afterwards. The address is
        // used just for comparison and is never read through.
        const auto* firstTakenSamples = takenFrom->m_traceList[0]->m_samples.get();
        copied->merge(copiedFrom);
        // The move hands over the sole reference to the source; passing a copy would leave a
        // second owner and lead to copying, as the end of this test shows.
        taken->merge_taking(std::move(takenFrom));
        EXPECT_EQ(recordOf(*taken), recordOf(*copied)) << c.name;
        ASSERT_EQ(taken->m_traceList.size(), copied->m_traceList.size()) << c.name;
        for (size_t i = 0; i < copied->m_traceList.size(); ++i)
            EXPECT_EQ(unrecorded(taken->m_traceList[i]), unrecorded(copied->m_traceList[i])) << c.name << " " << i;
        EXPECT_EQ(taken->m_sampleCount, copied->m_sampleCount);
        EXPECT_EQ(taken->m_time0, copied->m_time0);
        EXPECT_EQ(taken->m_sampleInterval, copied->m_sampleInterval);
        // Equal results would also come from a merge that copied throughout, so the plain case,
        // where nothing else holds the arrays, checks that the very same sample array arrived.
        if (std::string(c.name) == "plain") {
            EXPECT_EQ(taken->m_traceList[0]->m_samples.get(), firstTakenSamples) << "the arrays were not taken";
        }
    }

    // A source someone else holds is copied, and keeps its traces.
    std::vector<std::shared_ptr<void>> held;
    auto shared = build(cases[0], held);
    // A second owner: merge_taking must now leave the source's four traces intact and give the
    // target sample arrays of its own.
    auto keep = shared;
    auto target = Gather::instance();
    target->merge_taking(shared);
    EXPECT_EQ(keep->traceCount(), 4);
    EXPECT_NE(target->m_traceList[0]->m_samples, keep->m_traceList[0]->m_samples);
    EXPECT_EQ(column(*target, "Trace", "Offset"), (std::vector<double>{10, 20, 30, 40}));
}
