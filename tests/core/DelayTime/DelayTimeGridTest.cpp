/*
 * Tests the grid that holds refractor velocities and corrects them from observed times. An update
 * pass has a fixed order: velocity_update_prep() resets the sums, velocity_update_add_error()
 * spreads each path's observed and predicted times over the nodes it crosses, and
 * velocity_update_finish() turns the sums into a ratio per node and changes the velocity. The
 * predicted times come from the current velocity array, so that array must be filled before errors
 * are added. Other tests cover gridding from tables and back, and splitting the sums over several
 * workers.
 */
#include "DelayTime/DelayTime_Grid.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {


std::shared_ptr<ModelGrid> grid(int32_t nx, int32_t ny, double spacing = 50)
{
    auto g = std::make_shared<ModelGrid>();
    g->set(0, 0, spacing, 0, nx, ny);
    return g;
}

// Each row is easting, northing and velocity of branch 1. Rows beyond the end of the killed list
// count as live.
std::shared_ptr<Table> table(const std::string& name, const std::vector<std::array<double, 3>>& rows,
                             const std::vector<int64_t>& killed = {})
{
    auto t = Table::instance(name, rows.size());
    const auto ce = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto cn = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto cv = static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64));
    const auto ck = static_cast<size_t>(t->column_index("Killed", DataType::Int64));
    for (size_t r = 0; r < rows.size(); ++r) {
        t->putDouble(r, ce, rows[r][0]);
        t->putDouble(r, cn, rows[r][1]);
        t->putDouble(r, cv, rows[r][2]);
        t->putInt64(r, ck, r < killed.size() ? killed[r] : 0);
    }
    return t;
}

// Looks at each node because a single NaN or infinity would spread to its neighbours once the
// array is smoothed or filled.
bool allFinite(const std::shared_ptr<Array_Float_2D>& a)
{
    for (int32_t i = 0; i < a->m_length1; ++i)
        for (int32_t j = 0; j < a->m_length2; ++j)
            if (!std::isfinite(a->m_data[i][j]))
                return false;
    return true;
}

} // namespace

TEST(DelayTimeGrid, PathSamplingAndTravelTimes)
{
    auto dt = DelayTime_Grid::instance(grid(20, 20), nullptr, nullptr, 1);
    struct Case {
        double length;
        int32_t nodes;
        double step;
    };
    // The step is length / (nodes - 1). Length 125 is cut at half the grid spacing, 125 / 25 + 1 =
    // 6 nodes; short paths still get 4 nodes, so 49.9 has a step of 16.63 and a path of no length
    // has four nodes on one point.
    for (const Case c : {Case{0, 4, 0}, Case{49.9, 4, 49.9 / 3}, Case{125, 6, 25}}) {
        dt->path_prep(100, 100, 100 + c.length, 100);
        EXPECT_EQ(dt->m_pathNodeCount, c.nodes) << c.length;
        EXPECT_NEAR(dt->m_pathStep, c.step, 1e-12) << c.length;
        // The last node must land exactly on the end point, not one rounding error short of it.
        EXPECT_DOUBLE_EQ(dt->m_pathNodes[static_cast<size_t>(c.nodes - 1)]->m_x, 100 + c.length);
    }
    dt->array_get(1, "Velocity")->clear(2000.0f);
    EXPECT_EQ(dt->time_no_anisotropy(1, 100, 100, 100, 100), 0.0f);
    // The path is a 600-800-1000 triangle, so its time is 1000 * 1000 / 2000 = 500.
    EXPECT_NEAR(dt->time_no_anisotropy(1, 0, 0, 600, 800), 500.0f, 500 * 1e-6);
    // Fast direction along the path at 5 %: the time shrinks by 1.05.
    dt->array_get(1, "Azimuth")->clear(static_cast<float>(std::atan2(800.0, 600.0)));
    dt->array_get(1, "Magnitude")->clear(5.0f);
    EXPECT_NEAR(dt->time_anisotropy(1, 0, 0, 600, 800), 500.0f / 1.05f, 1e-3);
    // Resetting the anisotropy makes the anisotropic time equal to the plain one again.
    dt->array_initialize_anisotropy();
    EXPECT_NEAR(dt->time_anisotropy(1, 0, 0, 600, 800), 500.0f, 1e-3);
    // A node without a velocity leaves the path without a time.
    dt->array_get(1, "Velocity")->put(6, 8, 0.0f);
    EXPECT_EQ(dt->time_no_anisotropy(1, 0, 0, 600, 800), DelayTime_Grid::NoTime);
    EXPECT_FALSE(dt->array_exists(1, "Never"));
    // Asking for an array creates it when it is missing. Use array_exists() to look without adding
    // one.
    dt->array_get(1, "Never");
    EXPECT_TRUE(dt->array_exists(1, "Never"));
}

TEST(DelayTimeGrid, UpdateClampsFillsAndLeavesNoNaN)
{
    // Both factors ask for more than the 7 percent allowed by finish, one in each direction.
    for (const float observedFactor : {1.2f, 0.5f}) {
        auto dt = DelayTime_Grid::instance(grid(11, 3), nullptr, nullptr, 1);
        dt->array_get(1, "Velocity")->clear(2000.0f);
        dt->velocity_update_prep();
        // Paths along j = 1 from x = 0 to 300: nodes 0..6 of that row.
        const float predicted = dt->time_no_anisotropy(1, 0, 50, 300, 50);
        for (int k = 0; k < 10; ++k)
            dt->velocity_update_add_error(1, 0, 50, 300, 50, predicted * observedFactor, 50);
        dt->velocity_update_finish(7, 5);
        auto v = dt->array_get(1, "Velocity");
        // The limit works as a factor, so downwards it is 1 / 1.07 and not 0.93. Only 0.6 of the
        // change is applied, with opposite sign because longer times mean a slower refractor: 2000
        // - 0.6 * 140 = 1916 for the first case and about 2078.5 for the second.
        const float r = observedFactor > 1 ? 1.07f : 1.0f / 1.07f;
        EXPECT_NEAR(v->get(3, 1), 2000.0f - 0.6f * (r * 2000.0f - 2000.0f), 0.05f) << observedFactor;
        // Node (10, 0) is crossed by no path: weight dropped to 0, velocity filled from neighbours.
        EXPECT_EQ(dt->array_get(1, "SumW")->get(10, 0), 0.0f);
        EXPECT_NEAR(v->get(10, 0), v->get(3, 1), 0.05f);
        EXPECT_NEAR(dt->array_get(1, "VelUpdateRatio")->get(3, 1), r, 1e-5);
    }

    // Velocities that grid to zero: no times, nothing added, no infinity anywhere.
    auto shots = Table::instance("Shot", 2);
    // The shot table has positions but no velocities, so gridding it gives zeros.
    shots->putDouble(1, static_cast<size_t>(shots->column_index("Easting", DataType::Float64)), 250);
    auto dt = DelayTime_Grid::instance(grid(11, 3), shots, Table::instance("Station", 0), 1);
    dt->array_create_velocity_from_tables();
    dt->velocity_update_prep();
    EXPECT_EQ(dt->time_no_anisotropy(1, 0, 0, 300, 0), DelayTime_Grid::NoTime);
    // A return value of 0 means that the path was left out. The Count array confirms that its
    // nodes were not touched.
    EXPECT_EQ(dt->velocity_update_add_error(1, 0, 0, 300, 0, 100, 50), 0.0f);
    EXPECT_EQ(dt->array_get(1, "Count")->get(2, 0), 0.0f);
    // Valid velocities are put back so that the next two calls are refused for their own reasons,
    // a predicted and an observed time of zero, either of which would spoil a ratio.
    dt->array_get(1, "Velocity")->clear(2000.0f);
    EXPECT_EQ(dt->velocity_update_add_error(1, 0, 0, 0, 0, 100, 50), 0.0f); // predicted 0
    EXPECT_EQ(dt->velocity_update_add_error(1, 0, 0, 300, 0, 0, 50), 0.0f);  // observed 0
    // Finishing with no path added must still give finite arrays, although there is nothing to
    // divide by.
    dt->velocity_update_finish(7, 5);
    for (const char* name : {"Velocity", "VelUpdateRatio", "Error", "SumW", "SumWF", "SumError", "Count"})
        EXPECT_TRUE(allFinite(dt->array_get(1, name))) << name;
}

// The observed refractor times come after delay times that took up part of a velocity error: on
// every path a constant is missing from the times the true velocity gives. The update still finds
// the true ratio (the slope of the observed against the predicted times), and scales the
// velocity by 1 - 0.6 (ratio - 1); without such a constant it is the plain mean ratio.
TEST(DelayTimeGrid, UpdateFindsTheRatioPastWhatTheDelayTimesTookUp)
{
    struct Case {
        float ratio;    // true over predicted time
        float constant; // ms the delay times took up on every path
    };
    // The ratios stay inside the 7 percent limit, so the clamp cannot hide a wrong slope. For 1.02
    // and 3 ms the predicted times 100 and 800 are observed as 99 and 813: the slope is 714 / 700
    // = 1.02, while the single ratios are 0.99 and 1.016.
    const Case cases[] = {{1.02f, 0.0f}, {1.02f, 3.0f}, {1.02f, -3.0f}, {0.97f, -2.0f}, {0.97f, 4.0f}, {1.0f, 2.5f}};
    for (const Case& c : cases) {
        auto dt = DelayTime_Grid::instance(grid(41, 3), nullptr, nullptr, 1);
        dt->array_get(1, "Velocity")->clear(2000.0f);
        dt->velocity_update_prep();
        // Paths along j = 1 of 200 to 1600 in both directions; every one of them crosses x = 1000.
        int crossing = 0;
        for (double x1 = 0; x1 <= 2000; x1 += 50)
            for (double offset = 200; offset <= 1600; offset += 200)
                for (const double x2 : {x1 + offset, x1 - offset}) {
                    // Leaves out paths that run off the line or do not cross x = 1000, which is
                    // node 20, the node checked below.
                    if (x2 < 0 || x2 > 2000 || std::min(x1, x2) > 1000 || std::max(x1, x2) < 1000)
                        continue;
                    const float predicted = static_cast<float>(1000 * offset / 2000);
                    dt->velocity_update_add_error(1, x1, 50, x2, 50, predicted * c.ratio - c.constant, 50);
                    ++crossing;
                }
        // Makes sure the loops really produced enough paths, so the checks below do not rest on a
        // handful of them.
        ASSERT_GT(crossing, 50);
        dt->velocity_update_finish(7, 5);
        SCOPED_TRACE(std::to_string(c.ratio) + " " + std::to_string(c.constant));
        EXPECT_NEAR(dt->array_get(1, "VelUpdateRatio")->get(20, 1), c.ratio, 2e-4);
        // For a ratio of 1.02 the velocity becomes 2000 * (1 - 0.012) = 1976. With a ratio of 1
        // and a constant of 2.5 ms it must stay at 2000.
        EXPECT_NEAR(dt->array_get(1, "Velocity")->get(20, 1), 2000.0f * (1 - 0.6f * (c.ratio - 1)), 0.5f);
    }
}

TEST(DelayTimeGrid, TablesGridAndCopyBack)
{
    // The station sits on node (10, 2) and the live shot on node (0, 0), so both velocities can be
    // checked without interpolation. The killed shot sits on node (2, 0) with a value that would
    // stand out.
    auto shots = table("Shot", {{0, 0, 1000}, {100, 0, 9000}}, {0, 1});
    auto stations = table("Station", {{500, 100, 3000}});
    auto dt = DelayTime_Grid::instance(grid(11, 3), shots, stations, 1);
    dt->array_create_velocity_from_tables();
    auto v = dt->array_get(1, "Velocity");
    EXPECT_NEAR(v->get(0, 0), 1000.0f, 1e-3);
    EXPECT_NEAR(v->get(10, 2), 3000.0f, 1e-3);
    // The killed shot's 9000 was skipped.
    EXPECT_LT(v->get(2, 0), 3000.5f);
    v->clear(1234.0f);
    dt->array_copy_velocity_to_tables();
    // The copy back goes to all rows, the killed shot included, although that shot took no part in
    // the gridding.
    for (const auto& t : {shots, stations})
        for (size_t r = 0; r < t->row_count(); ++r)
            EXPECT_EQ(t->getDouble(r, static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64))), 1234.0);
}

TEST(DelayTimeGrid, WorkerAccumulatorsMergeLikeOneInstance)
{
    auto g = grid(21, 21, 25);
    auto single = DelayTime_Grid::instance(g, nullptr, nullptr, 1);
    single->array_get(1, "Velocity")->clear(2000.0f);
    single->velocity_update_prep();
    std::vector<std::shared_ptr<DelayTime_Grid>> workers;
    for (int w = 0; w < 4; ++w) {
        // Each worker has its own copy of the grid without arrays, which keeps its sums apart from
        // the others. All start from the same velocity, since the predicted times have to agree
        // with those of the single instance.
        workers.push_back(DelayTime_Grid::instance(g->clone_no_arrays(), nullptr, nullptr, 1));
        workers.back()->array_get(1, "Velocity")->clear(2000.0f);
        workers.back()->velocity_update_prep();
    }
    for (int p = 0; p < 400; ++p) {
        // The remainders scatter the paths over the grid in the same way on each run. Paths 0 and
        // 250 begin and end at one point, so their predicted time is 0 and they add nothing in
        // either setup.
        const double x1 = (p * 37) % 500, y1 = (p * 53) % 500, x2 = (p * 71) % 500, y2 = (p * 13) % 500;
        const float observed = 100.0f + static_cast<float>(p % 17);
        single->velocity_update_add_error(1, x1, y1, x2, y2, observed, 50);
        workers[static_cast<size_t>(p % 4)]->velocity_update_add_error(1, x1, y1, x2, y2, observed, 50);
    }
    auto merged = DelayTime_Grid::instance(g->clone_no_arrays(), nullptr, nullptr, 1);
    merged->array_get(1, "Velocity")->clear(2000.0f);
    merged->velocity_update_prep();
    // Only the sums are added. The velocity was not changed while they were collected, so it makes
    // no difference which worker took which path.
    for (const std::string& name : DelayTime_Grid::accumulatorNames())
        for (const auto& w : workers)
            merged->array_get(1, name)->add(w->array_get(1, name), 1.0f);
    for (const std::string& name : DelayTime_Grid::accumulatorNames()) {
        auto a = single->array_get(1, name);
        auto b = merged->array_get(1, name);
        for (int32_t i = 0; i < 21; ++i)
            for (int32_t j = 0; j < 21; ++j) {
                // Each worker started "SumW" at 1e-6 too.
                const float extra = name == "SumW" ? 4e-6f : 0.0f;
                // The tolerance grows with the value because float sums depend on the order of
                // adding. The 4e-6 is the starting weight of four workers on top of the merged
                // grid's own.
                EXPECT_NEAR(b->get(i, j), a->get(i, j) + extra, 1e-5f * std::max(1.0f, std::fabs(a->get(i, j))))
                    << name << " " << i << " " << j;
            }
    }
    // Finish must run after the merge and once per pass, as it works out ratios from complete
    // sums; finishing each worker and adding the results would not give the same velocity.
    single->velocity_update_finish(7, 5);
    merged->velocity_update_finish(7, 5);
    for (int32_t i = 0; i < 21; ++i)
        for (int32_t j = 0; j < 21; ++j)
            EXPECT_NEAR(merged->array_get(1, "Velocity")->get(i, j), single->array_get(1, "Velocity")->get(i, j),
                        2000 * 1e-4);
}
