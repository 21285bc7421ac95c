/*
 * Checks a grid of velocities and delay times laid over shot and station tables. Coarse samples
 * pass through crude_clear, crude_add and crude_finish, which fits a velocity and a delay time
 * where a cell has enough of them. Path updates run prepPath, which keeps the path it traced, then
 * addError, which books a time misfit along that path, and finish, which turns the sums into new
 * velocities. Other tests carry grids through tables, merges and byte buffers. Stations lie on y =
 * 0, and with cells of 100 and an origin of -300 a station at x falls in cell (3 + x / 100, 3).
 */
#include "DelayTime/VelocityGrid_DT.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {


// Rows along y = 0 from x = 0 to 1000 every 100, optionally with a velocity column.
std::shared_ptr<Table> line(const std::string& name, bool withVelocity, double velocity = 2000)
{
    auto t = Table::instance(name, 11);
    const auto ce = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    // Northing is created but not written: the expected cells put each row at y = 0, so the tests
    // rely on a new column reading as zero.
    t->column_index("Northing", DataType::Float64);
    for (size_t r = 0; r < 11; ++r)
        t->putDouble(r, ce, 100.0 * static_cast<double>(r));
    if (withVelocity)
        t->column_cleardouble("Velocity_1", velocity);
    return t;
}

// n samples at cell (x, 0) on the line t = intercept + 1000 · offset / velocity.
void samples(VelocityGrid_DT& g, double x, int n, double velocity, double intercept)
{
    // The factor 1000 turns seconds into milliseconds: at velocity 2000 and intercept 20 the first
    // sample has offset 200 and time 20 + 100 = 120. The offsets differ, so a line fitted through
    // them has a defined slope.
    for (int k = 0; k < n; ++k) {
        const double offset = 200 + 50 * k;
        g.crude_add(x, 0, offset, intercept + 1000 * offset / velocity);
    }
}

} // namespace

TEST(VelocityGridDT, LayoutAndGridding)
{
    auto shots = line("Shot", false);
    auto g = VelocityGrid_DT::instance(shots, line("Station", false), 100, 1, 0);
    // Stations from 0 to 1000 take columns 3 to 13, with three columns free on the left and four
    // on the right. The single line of stations sits in row 3 of 8.
    EXPECT_EQ(g->m_nx, 18);
    EXPECT_EQ(g->m_ny, 8);
    EXPECT_EQ(g->m_x0, -300);
    // No velocity column: 3000 everywhere.
    EXPECT_NEAR(g->get("Velocity")->get(5, 3), 3000, 0.01);
    EXPECT_NEAR(g->get("Velocity")->get(0, 0), 3000, 0.01);
    auto g2 = VelocityGrid_DT::instance(line("Shot", true, 2500), line("Station", true, 2500), 100, 1, 2);
    EXPECT_NEAR(g2->get("Velocity")->get(8, 3), 2500, 1e-3);

    // A row outside the grid: delay time 0, velocity kept.
    g->get("DelayTime")->clear(7);
    auto far = Table::instance("Far", 2);
    const auto ce = static_cast<size_t>(far->column_index("Easting", DataType::Float64));
    far->column_index("Northing", DataType::Float64);
    // The values 1234 and 9 are markers that show which cells of the table get overwritten. Row 0
    // stays at (0, 0), inside the grid; row 1 is moved to x = 1e6, outside it.
    far->column_cleardouble("Velocity_1", 1234);
    far->column_cleardouble("DelayTime_1", 9);
    far->putDouble(1, ce, 1e6);
    g->copyToTable_Velocity(far);
    g->copyToTable_DelayTime(far);
    const auto cv = static_cast<size_t>(far->column_index("Velocity_1", DataType::Float64));
    const auto cd = static_cast<size_t>(far->column_index("DelayTime_1", DataType::Float64));
    EXPECT_NEAR(far->getDouble(0, cv), 3000, 0.01);
    EXPECT_EQ(far->getDouble(0, cd), 7);
    EXPECT_EQ(far->getDouble(1, cv), 1234);
    EXPECT_EQ(far->getDouble(1, cd), 0);
}

TEST(VelocityGridDT, CoarseSamplesAndFits)
{
    auto g = VelocityGrid_DT::instance(line("Shot", false), line("Station", false), 100, 1, 0);
    g->crude_clear();
    struct Case {
        double offset, time;
        double counted;
    };
    // time 4.9, offset 4, apparent 790 dropped; 800 and 100000 kept.
    for (const Case c : {Case{10, 4.9, 0}, Case{4, 10, 0}, Case{79, 100, 0}, Case{80, 100, 1}, Case{1000, 10, 1}}) {
        // CrudeSum keeps growing over the cases, so only the difference tells whether this sample
        // was counted. Apparent velocity is 1000 · offset / time: offset 80 at time 100 gives 800.
        const double before = g->get("CrudeSum")->get(3, 3);
        g->crude_add(0, 0, c.offset, c.time);
        EXPECT_EQ(g->get("CrudeSum")->get(3, 3) - before, c.counted) << c.offset << " " << c.time;
    }
    // A sample off the grid is counted in m_crudeBadIndex and must not index the arrays.
    g->crude_add(1e7, 0, 100, 50);
    EXPECT_EQ(g->m_crudeBadIndex, 1);

    // 10 samples give no fit, 11 do; a slope of 0.01 clamps to 26000, an intercept of 0.4 gives 0.5.
    struct Fit {
        int n;
        double velocity, intercept;
        bool fitted;
        double expectV, expectD;
    };
    // The delay time is half the intercept, so 20 gives 10; the 0.2 from an intercept of 0.4 comes
    // out as the lower limit 0.5. Velocity is 1000 / slope, so a slope of 0.01 would mean 100000
    // without the clamp.
    for (const Fit f : {Fit{10, 2000, 20, false, 0, 0}, Fit{11, 2000, 20, true, 2000, 10},
                        Fit{12, 100000, 20, true, 26000, 10}, Fit{12, 2400, 0.4, true, 2400, 0.5}}) {
        auto grid = VelocityGrid_DT::instance(line("Shot", false), line("Station", false), 100, 1, 0);
        grid->crude_clear();
        samples(*grid, 500, f.n, f.velocity, f.intercept);
        const auto cap = capture([&] { grid->crude_finish(); });
        EXPECT_EQ(cap.reports, 0);
        if (f.fitted) {
            EXPECT_NEAR(grid->get("Velocity")->get(8, 3), f.expectV, f.expectV * 1e-6) << f.n;
            EXPECT_NEAR(grid->get("DelayTime")->get(8, 3), f.expectD, 1e-6) << f.n;
        } else {
            EXPECT_EQ(grid->get("Velocity")->get(8, 3), 0) << f.n;
        }
    }
}

TEST(VelocityGridDT, WorkersMergeAndRecordRoundTrip)
{
    auto shots = line("Shot", false);
    auto stations = line("Station", false);
    auto single = VelocityGrid_DT::instance(shots, stations, 100, 1, 0);
    single->crude_clear();
    std::vector<std::shared_ptr<VelocityGrid_DT>> workers;
    for (int w = 0; w < 4; ++w) {
        workers.push_back(VelocityGrid_DT::instance(shots, stations, 100, 1, 0));
        workers.back()->crude_clear();
    }
    // Each sample goes to the single grid and to one of the four workers in turn. The 400 samples
    // over 11 stations leave at least 36 per station, well above the 11 a fit needs.
    for (int p = 0; p < 400; ++p) {
        const double x = 100.0 * (p % 11), offset = 150 + 7 * (p % 97);
        const double t = 15 + 1000 * offset / 2200 + (p % 5) * 0.1;
        single->crude_add(x, 0, offset, t);
        workers[static_cast<size_t>(p % 4)]->crude_add(x, 0, offset, t);
    }
    auto merged = VelocityGrid_DT::instance(shots, stations, 100, 1, 0);
    merged->crude_clear();
    for (const auto& w : workers)
        merged->crude_add(w);
    EXPECT_EQ(merged->get("CrudeSum")->get(5, 3), single->get("CrudeSum")->get(5, 3));
    single->crude_finish();
    merged->crude_finish();
    // The counts above must match exactly, but the fits may differ slightly because merging adds
    // the same floating-point terms in another order.
    for (int32_t i = 0; i < single->m_nx; ++i)
        EXPECT_NEAR(merged->get("Velocity")->get(i, 3), single->get("Velocity")->get(i, 3),
                    1e-4 * single->get("Velocity")->get(i, 3));

    auto buffer = std::make_shared<Buffer>(64);
    single->serialize(buffer);
    const Bytes head = {0xa9, 0x5e, 0x0d, 0x00, 0xe8, 0x03, 0x00, 0x00};
    EXPECT_EQ(Bytes(buffer->m_array, buffer->m_array + 8), head);
    // Writing leaves the position at the end of the record, so it is rewound before the same
    // buffer is read.
    buffer->m_position = 0;
    VelocityGrid_DT read(buffer);
    EXPECT_EQ(read.m_nx, single->m_nx);
    EXPECT_EQ(read.m_x0, single->m_x0);
    EXPECT_EQ(read.get("DelayTime")->get(5, 3), single->get("DelayTime")->get(5, 3));
    EXPECT_EQ(read.m_arrays.size(), single->m_arrays.size());

    auto bad = std::make_shared<Buffer>(16);
    bad->putInt32(1);
    bad->m_position = 0;
    std::shared_ptr<VelocityGrid_DT> badGrid;
    // A wrong magic is reported, not thrown, and the constructor leaves a grid without cells that
    // can still be asked for its state.
    const auto cap = capture([&] { badGrid = std::make_shared<VelocityGrid_DT>(bad); });
    EXPECT_TRUE(cap.has("Bad magic"));
    EXPECT_FALSE(badGrid->hasCells());
}

TEST(VelocityGridDT, GridsWithoutCellsDoNothing)
{
    for (const double cell : {0.0, -5.0}) {
        std::shared_ptr<VelocityGrid_DT> g;
        const auto cap = capture([&] { g = VelocityGrid_DT::instance(line("Shot", false), nullptr, cell, 1, 0); });
        EXPECT_EQ(cap.reports, 1);
        EXPECT_FALSE(g->hasCells());
        // The unusable cell size is reported once, at creation. After that each call has to return
        // quietly, or a long run would repeat the report for each sample.
        const auto later = capture([&] {
            g->crude_clear();
            g->crude_add(0, 0, 100, 50);
            g->crude_finish();
            EXPECT_EQ(g->prepPath(0, 0, 100, 0), 0);
            g->addError(10, 1);
            g->finish(0.5, 5);
            g->copyToTable_Velocity(line("Shot", false));
        });
        EXPECT_EQ(later.reports, 0);
    }
    std::shared_ptr<VelocityGrid_DT> empty;
    const auto cap = capture([&] {
        empty = VelocityGrid_DT::instance(Table::instance("Shot", 0), Table::instance("Station", 0), 100, 1, 0);
    });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_FALSE(empty->hasCells());
}

TEST(VelocityGridDT, PathUpdateAndCompression)
{
    auto g = VelocityGrid_DT::instance(line("Shot", true, 2000), line("Station", true, 2000), 100, 1, 0);
    // 1000 units at velocity 2000 take 500 ms. The path is kept for addError, and clear() below
    // resets the sums without dropping it.
    EXPECT_NEAR(g->prepPath(0, 0, 1000, 0), 500, 1e-9);
    EXPECT_EQ(g->m_pathNodeCount, 12);
    g->clear();
    // Predicted longer than observed: the velocity rises.
    g->addError(400, 1);
    g->addError(0, 1); // nothing from an observed time of 0
    EXPECT_EQ(g->get("Fold")->get(5, 3), 1);
    // Predicted 500 over observed 400 gives the ratio 1.25, so the cell aims at 2500; the factor
    // 0.5 goes half of the way from 2000, to 2250.
    g->finish(0.5, 1);
    EXPECT_NEAR(g->get("Velocity")->get(5, 3), 2000 + (1.25 * 2000 - 2000) * 0.5, 1e-3);
    // Cells the path never crossed are filled from neighbours.
    EXPECT_NEAR(g->get("Velocity")->get(5, 0), 2250, 1e-3);
    const auto cap = capture([&] { g->prepPath(0, 0, 1e5, 0); });
    EXPECT_EQ(cap.reports, 1);

    g->get("Velocity")->put(0, 0, 5000);
    auto before = g->get("Velocity")->clone();
    // A factor of 1 leaves the raised corner as it was, while 0 removes the contrast, so two
    // distant cells end up equal.
    g->compress_linear("Velocity", 1);
    EXPECT_NEAR(g->get("Velocity")->get(0, 0), before->get(0, 0), 1e-9);
    g->compress_linear("Velocity", 0);
    EXPECT_NEAR(g->get("Velocity")->get(0, 0), g->get("Velocity")->get(7, 5), 1e-9);
}
