#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Geometry/Line.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;

namespace {

struct Midpoint {
    double x;
    double y;
};

// One trace per midpoint, the shot and station placed symmetrically about it; each trace
// carries its position in the list in ("Trace", "Marker").
std::shared_ptr<Gather> gatherOf(const std::vector<Midpoint>& midpoints)
{
    std::vector<std::vector<double>> rows;
    for (size_t k = 0; k < midpoints.size(); ++k)
        rows.push_back({midpoints[k].x - 7, midpoints[k].y + 3, midpoints[k].x + 7, midpoints[k].y - 3,
                        static_cast<double>(k)});
    return QuandorTest::headerGather({{WG::Shot, WG::Easting},
                                      {WG::Shot, WG::Northing},
                                      {WG::Station, WG::Easting},
                                      {WG::Station, WG::Northing},
                                      {WG::Trace, "Marker"}},
                                     rows);
}

std::vector<double> headers(Gather& gather, const std::string& column)
{
    const int32_t slot = gather.m_dictionary->index_if_exists(WG::Trace, column);
    std::vector<double> values;
    for (int k = 0; k < gather.traceCount(); ++k)
        values.push_back(slot < 0 ? -1 : gather.getTrace(k, false)->getHeader_Double(slot));
    return values;
}

} // namespace

TEST(LineFilter, CorridorSegmentAndOrder)
{
    // Line along x from 0 to 100; corridor half-width 5.
    const std::vector<Midpoint> midpoints = {
        {50, 2},   // 0: inside, projection 0.5
        {150, 1},  // 1: beyond the end, projection 1.5
        {10, 20},  // 2: too far off the line
        {-20, 3},  // 3: before the start, projection -0.2
        {80, -4},  // 4: inside, projection 0.8
        {30, 0},   // 5: on the line, projection 0.3
        {60, 5},   // 6: exactly at the corridor's edge: out
    };
    struct Case {
        bool withinSegment;
        std::vector<double> markers;
        std::vector<double> projections;
    };
    const std::vector<Case> cases = {
        {true, {5, 0, 4}, {0.3, 0.5, 0.8}},
        {false, {3, 5, 0, 4, 1}, {-0.2, 0.3, 0.5, 0.8, 1.5}},
    };
    for (const auto& c : cases) {
        auto source = gatherOf(midpoints);
        source->m_options->value_put("Tag", "kept");
        source->m_time0 = 12.0f;
        source->m_sampleInterval = 0.5f;
        Line line(0, 0, 100, 0);
        auto result = line.createFilteredGather(source, 5.0, c.withinSegment);
        ASSERT_TRUE(result);
        EXPECT_EQ(headers(*result, "Marker"), c.markers) << c.withinSegment;
        const auto projections = headers(*result, "Projection");
        ASSERT_EQ(projections.size(), c.projections.size());
        for (size_t k = 0; k < projections.size(); ++k)
            EXPECT_NEAR(projections[k], c.projections[k], 1e-12);

        // The source keeps its traces, each now holding its projection.
        EXPECT_EQ(source->traceCount(), 7);
        const auto all = headers(*source, "Projection");
        const std::vector<double> expected = {0.5, 1.5, 0.1, -0.2, 0.8, 0.3, 0.6};
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR(all[k], expected[k], 1e-12);

        // The result owns copies: its traces, dictionary and options are its own.
        EXPECT_NE(result->m_dictionary, source->m_dictionary);
        EXPECT_NE(result->m_options, source->m_options);
        EXPECT_EQ(result->m_options->value_get("Tag"), "kept");
        EXPECT_EQ(result->m_time0, source->m_time0);
        EXPECT_EQ(result->m_sampleInterval, source->m_sampleInterval);
        const int32_t slot = result->m_dictionary->index_if_exists(WG::Trace, "Marker");
        result->getTrace(0, false)->putHeader_Double(slot, 99);
        EXPECT_EQ(headers(*source, "Marker")[5], 5);
    }
}

TEST(LineFilter, FewTracesAndNullGather)
{
    Line line(0, 0, 100, 0);
    auto empty = line.createFilteredGather(nullptr, 5.0, true);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->traceCount(), 0);

    // Two kept traces are not sorted: they stay in the order found.
    auto two = line.createFilteredGather(gatherOf({{80, 0}, {20, 0}}), 5.0, true);
    EXPECT_EQ(headers(*two, "Marker"), (std::vector<double>{0, 1}));

    // A gather without geometry headers places every midpoint at (-9999, -9999).
    auto bare = Gather::instance();
    bare->appendTrace();
    EXPECT_EQ(line.createFilteredGather(bare, 5.0, false)->traceCount(), 0);
    EXPECT_TRUE(bare->m_dictionary->exists(WG::Trace, "Projection"));
}
