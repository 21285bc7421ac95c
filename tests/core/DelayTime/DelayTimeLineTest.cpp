/*
 * Runs the delay-time method on a synthetic line with a known answer, from picks to statics. The
 * picks first give rough velocities and delay times, then the velocity and the delay times are
 * refined one after the other, and at last the model predicts times, refractor elevations and
 * statics. The shot and station tables carry the results between stages, so the stages must run in
 * this order. Comparing each stage with the truth shows where an error enters.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "RefractorBranch.h"
#include "SyntheticRefractionLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Line = SyntheticRefractionLine;

size_t col(const std::shared_ptr<Table>& t, const std::string& name)
{
    // Looks the column up by name at each use, so no index is kept across calls that add columns.
    return static_cast<size_t>(t->column_index(name, DataType::Float64));
}

std::shared_ptr<Branch> lineBranch()
{
    return oneRefractorBranch(1500, 0, 150, 2000, 2000, 10);
}

} // namespace

// Four stages, each holding at known values what it does not check.
TEST(DelayTimeLine, TwoLayerLineEndToEnd)
{
    const Line line;
    // A different number of picks means that the synthetic line has changed, and the tolerances
    // below would no longer fit it.
    ASSERT_EQ(line.picks.size(), 2346u);
    auto shots = line.table("Shot");
    auto stations = line.table("Station");

    // ---- stage 1: first estimates from the coarse grid ----------------------------------------
    auto coarse = VelocityGrid_DT::instance(shots, stations, 100, 1, 0);
    // The coarse grid is cleared, filled, finished and only then copied to the tables, because the
    // estimates need the sums of all picks.
    coarse->crude_clear();
    for (const auto& p : line.picks) {
        const double xs = line.shotX[static_cast<size_t>(p.shot)];
        const double xr = line.stationX[static_cast<size_t>(p.station)];
        // Each pick is added at both of its ends with the same offset and time, so shots and
        // stations both get an estimate from it.
        coarse->crude_add(xs, 0, std::fabs(xr - xs), p.time);
        coarse->crude_add(xr, 0, std::fabs(xr - xs), p.time);
    }
    coarse->crude_finish();
    for (const auto& t : {shots, stations}) {
        coarse->copyToTable_Velocity(t);
        coarse->copyToTable_DelayTime(t);
    }
    for (size_t r = 0; r < stations->row_count(); ++r) {
        const double x = line.stationX[r];
        // Only the inner part of the line is held to 2 percent (48 of 2400); near the ends fewer
        // paths run on both sides.
        if (x >= 500 && x <= 2500) {
            EXPECT_NEAR(stations->getDouble(r, col(stations, "Velocity_1")), 2400, 48) << x;
        }
    }
    // Keeps the first delay times, because stage 3 must start from these rough values and not from
    // anything a later step leaves in the tables.
    std::vector<double> firstShotDelay, firstStationDelay;
    for (size_t r = 0; r < shots->row_count(); ++r)
        firstShotDelay.push_back(shots->getDouble(r, col(shots, "DelayTime_1")));
    for (size_t r = 0; r < stations->row_count(); ++r)
        firstStationDelay.push_back(stations->getDouble(r, col(stations, "DelayTime_1")));

    // ---- stage 2: refractor velocity alone, delay times held at the truth ---------------------
    auto grid = std::make_shared<ModelGrid>();
    // 65 by 5 nodes, 50 apart, from -100 to 3100 along the line and from -100 to 100 across it,
    // which leaves a margin around the line.
    grid->set(-100, -100, 50, 0, 65, 5);
    auto field = DelayTime_Grid::instance(grid, shots, stations, 1);
    // Starts 200 too slow. The first pass would want a ratio of 2200 / 2400 = 0.917 but is held at
    // 1 / 1.07, which brings the velocity to about 2286; later passes close the rest.
    field->array_get(1, "Velocity")->clear(2200.0f);
    const double maxChange[8] = {7, 6, 6, 6, 6, 6, 6, 6};
    const float tolerance[8] = {50, 25, 20, 20, 20, 20, 20, 20};
    for (int pass = 0; pass < 8; ++pass) {
        // The sums belong to one velocity field, so they are reset on each pass before the picks
        // are added again.
        field->velocity_update_prep();
        for (const auto& p : line.picks) {
            const double xs = line.shotX[static_cast<size_t>(p.shot)];
            const double xr = line.stationX[static_cast<size_t>(p.station)];
            // Taking off the true delays of both ends leaves the time spent in the refractor, so
            // any misfit can come only from the velocity.
            const auto observed = static_cast<float>(p.time - Line::delay(xs) - Line::delay(xr));
            field->velocity_update_add_error(1, xs, 0, xr, 0, observed, tolerance[pass]);
        }
        field->velocity_update_finish(maxChange[pass], 5);
    }
    auto velocity = field->array_get(1, "Velocity");
    for (int32_t i = 0; i < 65; ++i)
        for (int32_t j = 0; j < 5; ++j)
            EXPECT_NEAR(velocity->get(i, j), 2400, 2400 * 0.0005) << i << " " << j;
    field->array_copy_velocity_to_tables();

    // ---- stage 3: delay times alone from stage 1's, velocities held at stage 2's ---------------
    for (size_t r = 0; r < shots->row_count(); ++r)
        shots->putDouble(r, col(shots, "DelayTime_1"), firstShotDelay[r]);
    for (size_t r = 0; r < stations->row_count(); ++r)
        stations->putDouble(r, col(stations, "DelayTime_1"), firstStationDelay[r]);
    auto branch = lineBranch();
    DelayTimeMath math;
    // Solves one station or shot. The gather is loaded with the current table values, the solver
    // works out the delay time of the end its traces have in common, and the result goes back into
    // the table at the row of the same index.
    auto solveAt = [&](bool ofStation, int index) {
        auto g = line.gather(ofStation, index);
        shots->updateGather(g, true, false, false);
        stations->updateGather(g, true, false, false);
        math.computeDelayTime_NotGridded(g, branch, "Pick_User");
        const auto& own = ofStation ? stations : shots;
        const int32_t slot = g->m_dictionary->index_if_exists(ofStation ? "Station" : "Shot", "DelayTime_1");
        // The solved end is the same for the whole gather, so the first trace is enough. An empty
        // gather or a missing header leaves the table value as it was.
        if (g->traceCount() > 0 && slot >= 0)
            own->putDouble(static_cast<size_t>(index), col(own, "DelayTime_1"),
                           g->getTrace(0, false)->getHeader_Double(slot));
    };
    // Stations and shots depend on each other's delay times, so they take turns. Each result is
    // stored at once and the next solve already uses it.
    for (int round = 0; round < 5; ++round) {
        for (int r = 0; r < static_cast<int>(line.stationX.size()); ++r)
            solveAt(true, r);
        for (int s = 0; s < static_cast<int>(line.shotX.size()); ++s)
            solveAt(false, s);
    }
    // Adding a constant to the shots and taking it from the stations leaves the predicted times
    // unchanged. The signed means show such a trade, which the errors of single points can hide.
    double shotMean = 0, stationMean = 0;
    for (size_t r = 0; r < shots->row_count(); ++r) {
        const double error = shots->getDouble(r, col(shots, "DelayTime_1")) - Line::delay(line.shotX[r]);
        shotMean += error / static_cast<double>(shots->row_count());
        EXPECT_NEAR(error, 0, 0.2) << "shot " << r;
    }
    for (size_t r = 0; r < stations->row_count(); ++r) {
        const double error = stations->getDouble(r, col(stations, "DelayTime_1")) - Line::delay(line.stationX[r]);
        stationMean += error / static_cast<double>(stations->row_count());
        EXPECT_NEAR(error, 0, 0.2) << "station " << r;
    }
    std::cout << "DelayTimeLine mean delay-time error: shots " << shotMean << " stations " << stationMean
              << std::endl;

    // ---- stage 4: products of the model --------------------------------------------------------
    shots->column_cleardouble("Velocity_0", 800);
    stations->column_cleardouble("Velocity_0", 800);
    auto model = std::make_shared<Model_DT>(shots, stations, grid, branch);
    for (int r = 0; r < static_cast<int>(line.stationX.size()); ++r) {
        auto g = line.gather(true, r);
        model->m_shotTable->updateGather(g, true, false, false);
        model->m_stationTable->updateGather(g, true, false, false);
        // The gather must hold the solved table values before the prediction, which adds the
        // delays of both ends to the refractor time.
        model->gather_predict_time(g, "PredictedDelayTime", true, true, true, false, 0, 0);
        const int32_t predicted = g->m_dictionary->index_if_exists("Trace", "PredictedDelayTime");
        const int32_t pick = g->m_dictionary->index_if_exists("Trace", "Pick_User");
        ASSERT_GE(predicted, 0);
        for (int i = 0; i < g->traceCount(); ++i) {
            auto t = g->getTrace(i, false);
            EXPECT_NEAR(t->getHeader_Double(predicted), t->getHeader_Double(pick), 0.2) << r << " " << i;
            // The default is false, so a trace on which the flag was never set fails as well.
            EXPECT_TRUE(t->flag_get("ShiftsOK", false));
        }
    }
    // The elevations come first because the statics below are built on the model. The refractor of
    // the line is flat, so each shot and station must give 80 whatever its own delay time.
    model->model_computeRefractorElevations();
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        for (size_t r = 0; r < t->row_count(); ++r)
            EXPECT_NEAR(t->getDouble(r, col(t, "Elevation_1")), 80, 0.2) << t->name() << " " << r;

    DelayTimeMath statics;
    statics.m_maxBranch = 1;
    // Both datums are prepared before the statics are computed. They lie at 70, which is 10 below
    // the refractor, and 2400 is the refractor's own velocity; trueStatic() is given the same two
    // numbers.
    statics.statics_PrepareFlatIntDatum(model, 70);
    statics.statics_PrepareFlatFinalDatum(model, 70);
    statics.statics_compute(model, "Statics", 2400);
    for (const auto& [t, xs] : {std::pair{model->m_shotTable, &line.shotX}, std::pair{model->m_stationTable, &line.stationX}})
        for (size_t r = 0; r < t->row_count(); ++r)
            EXPECT_NEAR(t->getDouble(r, col(t, "Statics")), Line::trueStatic((*xs)[r], 70, 2400), 0.3)
                << t->name() << " " << r;
}
