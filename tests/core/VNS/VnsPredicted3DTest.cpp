/*
 * Checks that TomoVNS::gather_PredictedPicks_3D copies a time from the model's "Time" array into a
 * named trace header. The helper builds a gather from rows of shot x, shot y, station x and
 * station y; the test writes a number into the top node of the covered columns that tells which
 * column it is, and the header then shows which column was read. An empty gather and a null one
 * follow on the same model.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "../Gather/GatherFixtures.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces with shot and station positions and a header "PP" preset to 7.
std::shared_ptr<Gather> gatherWith(const std::vector<std::vector<double>>& rows)
{
    auto gather = Gather::instance();
    const int32_t sx = gather->m_dictionary->index("Shot", "Easting", DataType::Float64);
    const int32_t sy = gather->m_dictionary->index("Shot", "Northing", DataType::Float64);
    const int32_t rx = gather->m_dictionary->index("Station", "Easting", DataType::Float64);
    const int32_t ry = gather->m_dictionary->index("Station", "Northing", DataType::Float64);
    const int32_t pp = gather->m_dictionary->index("Trace", "PP", DataType::Float64);
    for (const auto& r : rows) {
        auto trace = gather->appendTrace();
        trace->putHeader_Double(sx, r[0]);
        trace->putHeader_Double(sy, r[1]);
        trace->putHeader_Double(rx, r[2]);
        trace->putHeader_Double(ry, r[3]);
        trace->putHeader_Double(pp, 7.0);
    }
    return gather;
}

} // namespace

TEST(VnsPredicted3D, StationColumnsGiveTheTopTime)
{
    auto m = vnsModel("");
    auto time = m->threeD_Get("Time");
    // The value names its column: i = 2, j = 1 holds 201. A null pointer marks a column without
    // coverage, which has no node to write to.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (float* c = time->m_pData[i][j])
                c[0] = static_cast<float>(100 * i + j);
    // The expected values fit cells of 10: station (41, 35) falls in column 4, 3 and reads 403,
    // and (29, 19) falls in 2, 1 together with (21, 11).
    auto g = gatherWith({{11, 11, 21, 11}, {11, 11, 29, 19}, {11, 11, -50, 5}, {11, 11, 1, 1}, {11, 11, 41, 35}, {11, 11, 500, 500}});
    auto c = capture([&] { m->gather_PredictedPicks_3D(g, "PP"); });
    EXPECT_TRUE(c.printed("TomoVNS::gather_PredictedPicks_3D shotX 1.1"));
    EXPECT_TRUE(c.printed("TomoVNS::gather_PredictedPicks_3D numx 6"));
    EXPECT_TRUE(c.printed("TomoVNS::gather_PredictedPicks_3D numz 3"));
    EXPECT_TRUE(c.printed("TomoVNS::gather_PredictedPicks_3D after fs"));
    // Two stations in one cell share the time; off the grid and over the uncovered corner
    // column the header stays.
    EXPECT_EQ(column(*g, "Trace", "PP"), (std::vector<double>{201, 201, 7, 7, 403, 7}));
    EXPECT_NE(g->m_dictionary->index_if_exists("Trace", "MaxDepth"), -9999);

    // Without traces nothing is printed, yet both headers are registered, so later code can look
    // them up.
    auto empty = Gather::instance();
    c = capture([&] { m->gather_PredictedPicks_3D(empty, "New"); });
    EXPECT_EQ(c.out, "");
    EXPECT_NE(empty->m_dictionary->index_if_exists("Trace", "New"), -9999);
    EXPECT_NE(empty->m_dictionary->index_if_exists("Trace", "MaxDepth"), -9999);
    // There is no assertion here: the null gather passes if the call returns.
    m->gather_PredictedPicks_3D(nullptr, "PP");
}
