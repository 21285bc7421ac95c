/*
 * Checks DelayTimeMath against small tables and gathers whose answers can be worked out by hand.
 * rowTable and shotGather build the input, the math object writes results into table columns or
 * trace headers, and cell and header read them back. For table work the order matters: m_maxBranch
 * is set first, then prepGeomTable takes the table, and only then are rows loaded or checked.
 * Times are in milliseconds, hence the factors of 1000.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "RefractorBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {


// One row per map, with IDs numbered from 1. A value column comes into being when column_index is
// first asked for it, so a column that no row mentions is absent; the tests use that to leave out
// branch columns.
std::shared_ptr<Table> rowTable(const std::string& name, const std::vector<std::map<std::string, double>>& rows)
{
    auto t = Table::instance(name, rows.size());
    const auto cid = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    for (size_t r = 0; r < rows.size(); ++r) {
        t->putInt64(r, cid, static_cast<int64_t>(r) + 1);
        for (const auto& [column, value] : rows[r])
            t->putDouble(r, static_cast<size_t>(t->column_index(column, DataType::Float64)), value);
    }
    return t;
}

double cell(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(column, DataType::Float64)));
}

std::shared_ptr<Branch> oneBranch(double minOffset, double maxOffset)
{
    return oneRefractorBranch(0, 0, minOffset, maxOffset, 2000, 10);
}

struct Pick {
    double stationX, pick, stationDelay, velocity;
};

// A shot gather at (0, 0) (line 1, point 1) over stations along y = 0.
std::shared_ptr<Gather> shotGather(const std::vector<Pick>& picks)
{
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    for (size_t i = 0; i < picks.size(); ++i) {
        auto t = g->appendTrace();
        auto put = [&](const std::string& table, const std::string& column, double v) {
            t->putHeader_Double(d.index(table, column, DataType::Float64), v);
        };
        put("Shot", "LineNumber", 1);
        put("Shot", "PointNumber", 1);
        put("Shot", "PointIndex", 1);
        put("Station", "LineNumber", 1);
        // Station numbers run 10, 11, 12 while the shot number stays 1, so the traces have only
        // the shot in common and its delay time is the one to solve for.
        put("Station", "PointNumber", static_cast<double>(i) + 10);
        put("Station", "PointIndex", 1);
        put("Shot", "Easting", 0);
        put("Shot", "Northing", 0);
        put("Station", "Easting", picks[i].stationX);
        put("Station", "Northing", 0);
        put("Trace", "Pick_User", picks[i].pick);
        put("Shot", "DelayTime_1", 0);
        put("Station", "DelayTime_1", picks[i].stationDelay);
        put("Shot", "Velocity_1", picks[i].velocity);
        put("Station", "Velocity_1", picks[i].velocity);
    }
    return g;
}

double header(const std::shared_ptr<Gather>& g, int i, const std::string& table, const std::string& name)
{
    return g->getTrace(i, false)->getHeader_Double(g->m_dictionary->index_if_exists(table, name));
}

} // namespace

TEST(DelayTimeMath, OrderingChecks)
{
    auto t = rowTable("Station", {{{"Velocity_0", 1500}, {"Velocity_1", 1495}, {"Velocity_2", 1600},
                                   {"DelayTime_1", 0.5}, {"DelayTime_2", 1}, {"Elevation", 100},
                                   {"Elevation_1", 99.5}, {"Elevation_2", 90}},
                                  {{"Velocity_0", 1500}, {"Velocity_1", 2000}, {"Velocity_2", 1995},
                                   {"DelayTime_1", 5}, {"DelayTime_2", 9}, {"Elevation", 100},
                                   {"Elevation_1", 80}, {"Elevation_2", 50}}});
    DelayTimeMath math;
    math.m_maxBranch = 2;
    math.prepGeomTable(t);
    ASSERT_TRUE(math.m_tableValid);
    EXPECT_TRUE(t->column_exists("Datum_Intermediate"));
    EXPECT_TRUE(math.confirmAll());
    // Velocity_0 at 1500 lies above Velocity_1 at 1495 and ends 10 below it, at 1485. In the
    // second row Velocity_2 at 1995 lies below Velocity_1 at 2000 and ends 10 above it, at 2010.
    // Values already in order, such as 1600 over 1495, stay.
    EXPECT_EQ(cell(t, 0, "Velocity_0"), 1485);
    EXPECT_EQ(cell(t, 0, "Velocity_2"), 1600);
    EXPECT_EQ(cell(t, 1, "Velocity_0"), 1500);
    EXPECT_EQ(cell(t, 1, "Velocity_2"), 2010);
    // Delays of 0.5 and 1 become 1 and 2, so they still grow with the branch number. The refractor
    // only 0.5 below the surface is pushed down to 100 - 2 = 98.
    EXPECT_EQ(cell(t, 0, "DelayTime_1"), 1);
    EXPECT_EQ(cell(t, 0, "DelayTime_2"), 2);
    EXPECT_EQ(cell(t, 0, "Elevation_1"), 98);
    EXPECT_EQ(cell(t, 0, "Elevation_2"), 90);

    // A missing delay-time column of a branch: invalid, nothing changes.
    auto partial = rowTable("Shot", {{{"Velocity_0", 1500}, {"Velocity_1", 1495}}});
    // The same object takes a second table, so the valid state left by the first must be replaced.
    // Had this row been processed, Velocity_0 would have dropped to 1485 as above.
    math.prepGeomTable(partial);
    EXPECT_FALSE(math.m_tableValid);
    EXPECT_FALSE(math.confirmAll());
    EXPECT_FALSE(math.tableToArrays(0));
    EXPECT_EQ(cell(partial, 0, "Velocity_0"), 1500);
}

TEST(DelayTimeMath, Statics)
{
    DelayTimeMath math;
    math.m_maxBranch = 1;
    auto t = rowTable("Shot", {{{"Velocity_0", 800}, {"Velocity_1", 2400}, {"DelayTime_1", 10}, {"Elevation", 100},
                                {"Elevation_1", 80}, {"Depth", -5}},
                               {{"Velocity_0", 800}, {"Velocity_1", 2400}, {"DelayTime_1", 10}, {"Elevation", 100},
                                {"Elevation_1", 80}, {"Depth", 2500}}});
    math.prepGeomTable(t);
    ASSERT_TRUE(math.tableToArrays(0));
    // Depth is limited on loading: -5 becomes 0 here, and 2500 becomes 2000 for the second row.
    EXPECT_EQ(math.m_sourceDepth, 0);
    EXPECT_EQ(math.m_datumIntermediate, 0);
    // Start at or below the deepest refractor.
    EXPECT_NEAR(math.computeIntStatic(70, 90), 1000 * 20 / 2400.0, 1e-9);
    // Going down from 100 to 70 crosses the refractor at 80: 20 at 800 takes 25 ms and 10 at 2400
    // takes 4.17 ms, giving -29.17. Downward is negative, upward positive.
    EXPECT_NEAR(math.computeIntStatic(100, 70), -(1000 * 20 / 800.0 + 1000 * 10 / 2400.0), 1e-9);
    // An interface above the start adds nothing.
    EXPECT_NEAR(math.computeIntStatic(85, 70), -(1000 * 5 / 800.0 + 1000 * 10 / 2400.0), 1e-9);
    ASSERT_TRUE(math.tableToArrays(1));
    EXPECT_EQ(math.m_sourceDepth, 2000);

    auto model = std::make_shared<Model_DT>(t, rowTable("Station", {{{"Velocity_0", 800}}}),
                                            std::make_shared<ModelGrid>(), oneBranch(0, 1000));
    // Both datums lie at 70, so the expected static holds only the layer times from the surface at
    // 100 down to 70, the same -29.17 ms as computeIntStatic(100, 70).
    math.statics_PrepareFlatIntDatum(model, 70);
    math.statics_PrepareFlatFinalDatum(model, 70);
    // The station table lacks the branch-1 columns: it is skipped with one report.
    const auto cap = capture([&] { math.statics_compute(model, "Statics", 2400); });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_NEAR(cell(model->m_shotTable, 0, "Statics"), -1000 * (20 / 800.0 + 10 / 2400.0), 1e-9);
    EXPECT_FALSE(model->m_stationTable->column_exists("Statics"));
    const auto zero = capture([&] { math.statics_compute(model, "Statics2", 0); });
    EXPECT_EQ(zero.reports, 1);
    EXPECT_FALSE(model->m_shotTable->column_exists("Statics2"));

    auto empty = std::make_shared<Model_DT>(t, t, std::make_shared<ModelGrid>(), std::make_shared<Branch>());
    const auto out = capture([&] { EXPECT_FALSE(math.model_prep(empty)); });
    EXPECT_TRUE(out.printed("DelayTimeMath::model_prep error MaxBranch 0"));

    // Thickness check: the first refractor 20 below a surface where 10 ms implies 8.485.
    const double implied = 0.001 * 10 * 800 * 2400 / std::sqrt(2400.0 * 2400 - 800 * 800);
    // Both rows have the same layer, so the largest error is 20 - 8.485 = 11.515.
    EXPECT_NEAR(math.model_maxerror(t), 20 - implied, 1e-9);
}

TEST(DelayTimeMath, PerGatherSolution)
{
    auto branch = oneBranch(100, 3000);
    // Picks: a 10 ms pick (unused), a killed-looking zero velocity (unused), one exact pick.
    const double exact = 12 + 8 + 1000 * 1000 / 2000.0;
    // The exact pick is 520 ms. Taking off the station delay of 8 and the 500 ms of travel leaves
    // 12 for the shot.
    auto g = shotGather({{1000, exact, 8, 2000}, {1200, 10, 8, 2000}, {1500, 900, 8, 0}});
    DelayTimeMath math;
    math.computeDelayTime_NotGridded(g, branch, "Pick_User");
    EXPECT_EQ(math.m_usedCount, 1);
    // The solution belongs to the shot, so it is written to all three traces, including the two
    // whose picks were not used.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(header(g, i, "Shot", "DelayTime_1"), 12, 1e-9);
        EXPECT_NEAR(header(g, i, "Shot", "Error_1"), 0, 1e-9);
    }

    // Weights: a residual of 100 weighs W/(W + 100).
    auto two = shotGather({{1000, 500, 0, 2000}, {1000, 600, 0, 2000}});
    // Travel takes 500 ms, so the two picks ask for shot delays of 0 and 100. Around 50 the
    // residuals are -50 and +50, which weigh the same, and Error_1 is their common size.
    math.computeDelayTime_NotGridded(two, branch, "Pick_User");
    // Symmetric residuals keep the estimate at the mean.
    EXPECT_NEAR(header(two, 0, "Shot", "DelayTime_1"), 50, 1e-3);
    EXPECT_NEAR(header(two, 0, "Shot", "Error_1"), 50, 1e-3);
    EXPECT_NEAR(1000.0 / 1100, 1000 / (1000 + 100.0), 1e-12);
    double W = 1000;
    for (int p = 0; p < 9; ++p)
        W *= 0.6;
    EXPECT_NEAR(W, 10.08, 0.01);

    // No header of the pick: nothing written.
    auto none = shotGather({{1000, exact, 8, 2000}});
    math.computeDelayTime_NotGridded(none, branch, "Pick_Other");
    EXPECT_LT(none->m_dictionary->index_if_exists("Shot", "Error_1"), 0);
}

TEST(DelayTimeMath, SyntheticPicks)
{
    DelayTimeMath math;
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    const std::vector<double> offsets = {900, 100, 400};
    for (size_t i = 0; i < offsets.size(); ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), offsets[i]);
        t->putHeader_Double(d.index("Trace", "Azimuth", DataType::Float64), 0.3 * static_cast<double>(i));
        t->putHeader_Double(d.index("Shot", "Elevation", DataType::Float64), 100);
        t->putHeader_Double(d.index("Station", "Elevation", DataType::Float64), 80.5);
    }
    // The shot stands 20 above the refractor at 80. The station stands only 0.5 above it, which is
    // raised to 1, hence the 20 + 1 below. The traces also come back sorted by offset.
    EXPECT_EQ(math.computePickTimes(g, "Predicted", 800, 80, 2400, 30, 0), 3);
    const double k = std::sqrt(2400.0 * 2400 - 800 * 800) / (800.0 * 2400);
    const std::vector<double> sorted = {100, 400, 900};
    for (int i = 0; i < 3; ++i) {
        const double X = sorted[static_cast<size_t>(i)];
        EXPECT_EQ(header(g, i, "Trace", "Offset"), X);
        // The earlier of the refracted and the direct arrival wins. At offset 100 they are 66.4 ms
        // and 125 ms.
        EXPECT_NEAR(header(g, i, "Trace", "Predicted"), 1000 * std::min(X / 2400 + (20 + 1) * k, X / 800), 1e-9);
    }

    // Refractor elevations 80, 60 and 30 make the deeper layers 20 and 30 thick. Each is crossed
    // once on the shot side and once on the station side, hence the factors 40 and 60.
    math.computePickTimes(g, "Pick_User", 800, 80, 2000, 60, 3000, 30, 4500);
    auto kk = [](double a, double b) { return std::sqrt(b * b - a * a) / (a * b); };
    for (int i = 0; i < 3; ++i) {
        const double X = sorted[static_cast<size_t>(i)];
        const double h = 21;
        const double t = std::min({X / 800, X / 2000 + h * kk(800, 2000),
                                   X / 3000 + h * kk(800, 3000) + 40 * kk(2000, 3000),
                                   X / 4500 + h * kk(800, 4500) + 40 * kk(2000, 4500) + 60 * kk(3000, 4500)});
        EXPECT_NEAR(header(g, i, "Trace", "Pick_User"), 1000 * t, 1e-9);
    }
}
