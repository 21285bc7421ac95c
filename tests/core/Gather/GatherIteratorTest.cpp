/*
 * Runs Gather_Iterator over small gathers built from header columns and checks which traces it
 * yields and which values it leaves in its public fields. The tests share one path: build a gather
 * with gatherOf, construct the iterator, optionally prepare offset or polygon options, then call
 * next() until it returns false. Header slots are found at construction, so columns must exist by
 * then, and filters must be prepared before the walk they should affect. After a successful next()
 * the fields describe the current trace, and walk() condenses a run to the counters of the
 * accepted traces.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Polygon.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The counters of the traces the iterator yields.
std::vector<int> walk(Gather_Iterator& iterator)
{
    std::vector<int> yielded;
    // Uses up the iterator, so a second walk needs a new one. The counters start at 0 in row
    // order, which lets the tests compare them with row numbers.
    while (iterator.next())
        yielded.push_back(iterator.m_trace->getHeader_Int32(iterator.m_gather->m_dictionary->index_if_exists("Trace", "Counter")));
    return yielded;
}

// Corners run from (0, 0) to (10, 10); the polygon rows below are chosen against these bounds.
std::shared_ptr<Polygon> square()
{
    auto polygon = std::make_shared<Polygon>();
    polygon->add(0, 0);
    polygon->add(10, 0);
    polygon->add(10, 10);
    polygon->add(0, 10);
    return polygon;
}

} // namespace

// Absent columns fall back by kind: coordinates, IDs, branch and pick read -9999, point indexes
// read 1, and depth, statics and velocities read 0. Offset, distance and azimuth come out as 0
// because both ends share the same missing coordinates.
TEST(GatherIterator, WithoutGeometryHeadersEveryTraceIsAcceptedWithMissingValues)
{
    auto gather = gatherOf({}, {{}, {}});
    Gather_Iterator it(gather);
    // Before the first next() the index is -1, so the first accepted trace lands on 0.
    EXPECT_EQ(it.m_index, -1);
    EXPECT_EQ(it.m_branchCount, 0);
    int visited = 0;
    while (it.next()) {
        EXPECT_EQ(it.m_index, visited++);
        EXPECT_EQ(it.m_shotX, -9999);
        EXPECT_EQ(it.m_shotY, -9999);
        EXPECT_EQ(it.m_stationX, -9999);
        EXPECT_EQ(it.m_stationY, -9999);
        EXPECT_EQ(it.m_offset, 0);
        EXPECT_EQ(it.m_distance, 0);
        EXPECT_EQ(it.m_azimuth, 0);
        EXPECT_EQ(it.m_midX, -9999);
        EXPECT_EQ(it.m_shotPointIndex, 1);
        EXPECT_EQ(it.m_stationPointIndex, 1);
        EXPECT_EQ(it.m_shotID, -9999);
        EXPECT_EQ(it.m_stationLine, -9999);
        EXPECT_EQ(it.m_branch, -9999);
        EXPECT_EQ(it.m_pick, -9999);
        EXPECT_EQ(it.m_shotDepth, 0);
        EXPECT_EQ(it.m_staticsSum, 0);
        EXPECT_FALSE(it.m_killed);
        EXPECT_EQ(it.m_shotVelocity[0], 0);
    }
    EXPECT_EQ(visited, 2);
    EXPECT_FALSE(it.next());
    // Nothing was created in the dictionary.
    EXPECT_EQ(gather->m_dictionary->m_list.size(), 1u);
}

TEST(GatherIterator, LoadsGeometryAndDerivesOffsetAzimuthAndMidpoint)
{
    // The order of this list fixes the meaning of the numbers in the rows below; inserting a
    // column means inserting a value at the same place in all four rows.
    const std::vector<Header> columns = {
        {"Shot", "Easting"},  {"Shot", "Northing"},  {"Shot", "Elevation"},  {"Shot", "Depth"},
        {"Station", "Easting"}, {"Station", "Northing"}, {"Station", "Elevation"}, {"Shot", "ShotID"},
        {"Station", "StationID"}, {"Shot", "PointIndex"}, {"Station", "LineNumber"}, {"Trace", "Pick_User"},
        {"Trace", "Branch"}, {"Shot", "Correction_Uphole"}, {"Station", "Correction_WaterBottom"},
        {"Trace", "Killed"}, {"Shot", "Killed"}, {"Station", "Killed"}};
    auto gather = gatherOf(columns, {
                                        {0, 0, 100, 10, 3, 4, 95, 7, 21, 2, 3, 41.5, 2, 1.5, -0.25, 0, 0, 0},
                                        {0, 0, 100, 10, -5, 0, 95, 7, 22, 2, 3, 42.5, 2, 0, 0, 1, 0, 0},
                                        {0, 0, 100, 10, 0, -5, 95, 7, 23, 2, 3, 43.5, 2, 0, 0, 0, 1, 0},
                                        {0, 0, 100, 10, 0, -5, 95, 7, 24, 2, 3, 43.5, 2, 0, 0, 0, 0, 1},
                                    });
    Gather_Iterator it(gather);
    ASSERT_TRUE(it.next());
    // Shot (0, 0) and station (3, 4) form a 3-4-5 triangle, so the horizontal offset is 5.
    EXPECT_DOUBLE_EQ(it.m_offset, 5.0);
    EXPECT_DOUBLE_EQ(it.m_dz, 5.0); // (95 − 0) − (100 − 10)
    // Distance adds the vertical part to the offset: 5² + 5² = 50. The shot's depth counts here,
    // since its source height is 100 − 10 = 90.
    EXPECT_DOUBLE_EQ(it.m_distance, std::sqrt(50.0));
    // The angle points from shot to station, counted from the easting axis: atan2(dy, dx), not a
    // compass bearing from north.
    EXPECT_DOUBLE_EQ(it.m_azimuth, std::atan2(4.0, 3.0));
    EXPECT_DOUBLE_EQ(it.m_midX, 1.5);
    EXPECT_DOUBLE_EQ(it.m_midY, 2.0);
    EXPECT_EQ(it.m_shotID, 7);
    EXPECT_EQ(it.m_stationID, 21);
    EXPECT_EQ(it.m_shotPointIndex, 2);
    EXPECT_EQ(it.m_stationLine, 3);
    EXPECT_EQ(it.m_pick, 41.5);
    EXPECT_EQ(it.m_branch, 2);
    // The statics of both ends are added with their signs: 1.5 + (−0.25) = 1.25.
    EXPECT_DOUBLE_EQ(it.m_staticsSum, 1.25);
    EXPECT_FALSE(it.m_killed);

    // Killed traces, shots and stations are still yielded; the caller tests m_killed.
    const std::vector<std::pair<double, std::vector<bool>>> expected = {
        {M_PI, {true, false, false}}, {-M_PI / 2, {false, true, false}}, {-M_PI / 2, {false, false, true}}};
    // Stations at (−5, 0) and (0, −5) give π and −π/2. The three flags are listed as trace, shot,
    // station, and a single one of them is enough to set m_killed.
    for (const auto& [azimuth, killed] : expected) {
        ASSERT_TRUE(it.next());
        EXPECT_DOUBLE_EQ(it.m_azimuth, azimuth);
        EXPECT_TRUE(it.m_killed);
        EXPECT_EQ(it.m_traceKilled, killed[0]);
        EXPECT_EQ(it.m_shotKilled, killed[1]);
        EXPECT_EQ(it.m_stationKilled, killed[2]);
        EXPECT_EQ(it.m_staticsSum, 0);
    }
    EXPECT_FALSE(it.next());
}

TEST(GatherIterator, OffsetOptions)
{
    // Shot at the origin, station east of it: the offset is the station's easting.
    const std::vector<double> offsets = {99.9, 100, 300, 500, 500.1};
    std::vector<std::vector<double>> rows;
    for (double x : offsets)
        rows.push_back({0, 0, x, 0});
    const std::vector<Header> columns = {
        {"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}};

    struct Case {
        int method;
        double min, max;
        std::vector<int> kept;
    };
    // Both limits belong to both ranges: with 100 to 500, method 1 keeps 100 and 500, and method 2
    // keeps them too and drops just 300. Hence equal limits of 300 still let the trace at 300
    // through.
    const std::vector<Case> cases = {
        {1, 100, 500, {1, 2, 3}},    {2, 100, 500, {0, 1, 3, 4}}, {0, 100, 500, {0, 1, 2, 3, 4}},
        {3, 100, 500, {0, 1, 2, 3, 4}}, {1, -50, 200000, {0, 1, 2, 3, 4}}, {1, 300, 300, {2}},
    };
    for (const auto& c : cases) {
        auto options = DataStore::instance();
        options->value_putInt32("Offset_Method", c.method);
        options->value_putDouble("MinOffset", c.min);
        options->value_putDouble("MaxOffset", c.max);
        Gather_Iterator it(gatherOf(columns, rows));
        it.prepareOffsetRangeOptions(options);
        EXPECT_EQ(it.m_offsetInside, c.method == 1);
        EXPECT_EQ(it.m_offsetOutside, c.method == 2);
        EXPECT_EQ(walk(it), c.kept) << c.method << " " << c.min << " " << c.max;
    }

    // Limits are clamped to 0 .. 100000.
    auto options = DataStore::instance();
    // Offset_Method is left unset here, so the limits are stored but neither filter flag is
    // switched on.
    options->value_putDouble("MinOffset", -50);
    options->value_putDouble("MaxOffset", 200000);
    Gather_Iterator it(gatherOf(columns, rows));
    it.prepareOffsetRangeOptions(options);
    EXPECT_EQ(it.m_minOffset, 0);
    EXPECT_EQ(it.m_maxOffset, 100000);
    EXPECT_FALSE(it.m_offsetInside || it.m_offsetOutside);
}

TEST(GatherIterator, PolygonOptions)
{
    const std::vector<Header> columns = {
        {"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}};
    // Both inside; shot inside with the station outside (midpoint inside); all three outside.
    const std::vector<std::vector<double>> rows = {{2, 2, 8, 8}, {5, 5, 14, 5}, {-5, -5, 20, -5}};
    // Two points enclose no area, so the iterator treats this polygon like a null one and lets
    // everything pass.
    auto line = std::make_shared<Polygon>();
    line->add(0, 0);
    line->add(10, 10);

    struct Case {
        std::shared_ptr<Polygon> polygon;
        int shot, station, mid;
        std::vector<int> kept;
    };
    // Method 1 asks for a point inside, 2 for one outside, and 0 or 3 skips that point. Active
    // tests must all pass: with shot and station both set to 1, row 1 fails on its station and
    // just row 0 remains.
    const std::vector<Case> cases = {
        {line, 1, 0, 0, {0, 1, 2}},     {nullptr, 1, 1, 1, {0, 1, 2}}, {square(), 1, 1, 0, {0}},
        {square(), 1, 0, 0, {0, 1}},    {square(), 2, 0, 0, {2}},      {square(), 0, 2, 0, {1, 2}},
        {square(), 0, 0, 1, {0, 1}},    {square(), 0, 0, 2, {2}},      {square(), 0, 0, 0, {0, 1, 2}},
        {square(), 3, 3, 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        auto options = DataStore::instance();
        options->value_putInt32("Polygon_ShotMethod", c.shot);
        options->value_putInt32("Polygon_StationMethod", c.station);
        options->value_putInt32("Polygon_CdpMethod", c.mid);
        Gather_Iterator it(gatherOf(columns, rows));
        it.preparePolygonOptions(c.polygon, options);
        // The pointer is stored as given, even when it is null or has too few points to filter
        // with.
        EXPECT_EQ(it.m_polygon, c.polygon);
        EXPECT_EQ(walk(it), c.kept) << c.shot << c.station << c.mid << " " << (c.polygon ? c.polygon->size() : -1);
    }

    // A later call without a usable polygon keeps the flags, but with nothing to test against
    // they filter nothing.
    auto options = DataStore::instance();
    options->value_putInt32("Polygon_ShotMethod", 1);
    Gather_Iterator it(gatherOf(columns, rows));
    // With the square alone, shot method 1 would drop row 2, whose shot is at (−5, −5). Its return
    // in the result shows that the null polygon replaced the square.
    it.preparePolygonOptions(square(), options);
    it.preparePolygonOptions(nullptr, options);
    EXPECT_TRUE(it.m_shotInside);
    EXPECT_EQ(walk(it), (std::vector<int>{0, 1, 2}));
}

TEST(GatherIterator, BranchCountFromCompleteDelayTimeColumns)
{
    // Branch 2 lacks the station columns: the run of complete branches ends at 1.
    const std::vector<Header> partial = {{"Shot", "DelayTime_1"},    {"Shot", "Velocity_1"}, {"Shot", "DelayTime_2"},
                                         {"Station", "DelayTime_1"}, {"Station", "Velocity_1"}, {"Shot", "Velocity_0"},
                                         {"Station", "Velocity_0"},  {"Shot", "Velocity_2"}};
    // A branch counts when shot and station both have its delay time and velocity. Branch 2 has
    // two shot columns, holding 12 and 3000, yet its fields stay 0 because it lies past the count.
    Gather_Iterator it(gatherOf(partial, {{11, 2000, 12, 13, 2100, 500, 600, 3000}}));
    EXPECT_EQ(it.m_branchCount, 1);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.m_shotDelayTime[1], 11);
    EXPECT_EQ(it.m_shotVelocity[1], 2000);
    EXPECT_EQ(it.m_stationDelayTime[1], 13);
    EXPECT_EQ(it.m_stationVelocity[1], 2100);
    // Velocity_0 is loaded separately from the counted branches, so index 0 has a velocity while
    // its delay time stays 0.
    EXPECT_EQ(it.m_shotVelocity[0], 500);
    EXPECT_EQ(it.m_stationVelocity[0], 600);
    EXPECT_EQ(it.m_shotDelayTime[0], 0);
    EXPECT_EQ(it.m_shotDelayTime[2], 0);
    EXPECT_EQ(it.m_shotVelocity[2], 0);

    // Complete to branch 7, the last named one: the count is 7 and no name is asked for beyond it.
    std::vector<Header> complete;
    std::vector<double> values;
    // Builds 7 × 2 × 2 = 28 columns. Each value is ten times its branch number, so a read from the
    // wrong branch shows up in the number.
    for (int b = 1; b <= 7; ++b)
        for (const char* table : {"Shot", "Station"})
            for (const char* base : {"DelayTime_", "Velocity_"}) {
                complete.push_back({table, base + std::to_string(b)});
                values.push_back(b * 10.0);
            }
    auto gather = gatherOf(complete, {values});
    // The error counter is a shared singleton, so the test compares it with a starting value
    // instead of with 0.
    const int64_t before = Errors::singleton().count();
    for (int n = 0; n < 200; ++n) {
        Gather_Iterator full(gather);
        EXPECT_EQ(full.m_branchCount, 7);
    }
    EXPECT_EQ(Errors::singleton().count(), before);
    Gather_Iterator full(gather);
    ASSERT_TRUE(full.next());
    EXPECT_EQ(full.m_stationVelocity[7], 70);
    // Indexes past the last branch are still read here, so the arrays must reach at least index 9.
    EXPECT_EQ(full.m_shotDelayTime[8], 0);
    EXPECT_EQ(full.m_shotDelayTime[9], 0);

    // A missing branch in the middle ends the run there.
    std::vector<Header> gap;
    // Drops one column, the station's Velocity_3. Branches 4 to 7 remain complete but are not
    // counted, because counting stops at the first incomplete branch.
    for (const auto& h : complete)
        if (h.second != "Velocity_3" || h.first != "Station")
            gap.push_back(h);
    Gather_Iterator broken(gatherOf(gap, {std::vector<double>(gap.size(), 1.0)}));
    EXPECT_EQ(broken.m_branchCount, 2);
}

namespace {
// Counts calls of the extra() hook, which makes visited traces countable separately from yielded
// ones.
class CountingIterator : public Gather_Iterator {
public:
    using Gather_Iterator::Gather_Iterator;
    void extra() override { ++m_calls; }
    int m_calls = 0;
};
} // namespace

TEST(GatherIterator, EmptyNullAndDerived)
{
    // A null gather is a valid input: construction works, next() returns false at once, and
    // checkStuff() leaves the trace unaccepted.
    Gather_Iterator none(nullptr);
    EXPECT_EQ(none.m_index, -1);
    EXPECT_EQ(none.m_branchCount, 0);
    EXPECT_FALSE(none.next());
    none.checkStuff();
    EXPECT_FALSE(none.m_accepted);

    Gather_Iterator empty(Gather::instance());
    EXPECT_FALSE(empty.next());

    // Spare traces are not walked.
    auto gather = gatherOf({{"Shot", "Easting"}, {"Station", "Easting"}}, {{0, 50}, {0, 150}, {0, 250}});
    // Three traces are stored but two are declared. The third, at offset 250, would pass the
    // filter below, so its absence proves that m_traceCount bounds the walk.
    gather->m_traceCount = 2;
    EXPECT_EQ(Gather_Iterator::instance(gather)->m_gather, gather);

    // The hook runs for every visited trace, also for those the filters then reject.
    auto options = DataStore::instance();
    options->value_putInt32("Offset_Method", 1);
    options->value_putDouble("MinOffset", 100);
    options->value_putDouble("MaxOffset", 1000);
    CountingIterator counting(gather);
    counting.prepareOffsetRangeOptions(options);
    // Offset 50 is rejected and 150 accepted, giving one yielded trace for two hook calls.
    EXPECT_EQ(walk(counting), std::vector<int>{1});
    EXPECT_EQ(counting.m_calls, 2);

    // Slots created after construction are not seen.
    Gather_Iterator early(gather);
    // This adds a slot to a gather that an iterator already refers to. The old iterator keeps
    // reporting -9999 though the header now holds 12, so build a new iterator after adding
    // columns.
    const int32_t pick = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    gather->getTrace(0, false)->putHeader_Double(pick, 12.0);
    ASSERT_TRUE(early.next());
    EXPECT_EQ(early.m_pick, -9999);
    Gather_Iterator late(gather);
    ASSERT_TRUE(late.next());
    EXPECT_EQ(late.m_pick, 12.0);
}
