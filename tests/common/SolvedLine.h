#pragma once

// What a delay-time model solved on the synthetic refraction line holds, for every test that
// solves the line (the job's passes by hand, the job on the merge, the large-merge job, the road
// from a SEG-Y file): each shot's and station's refractor velocity and delay time near the truth,
// every pick reproduced from its shot's and station's solution, the options a finished run
// leaves in the model, and the history lines of each run.

#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "SyntheticRefractionLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

struct LineTolerances {
    double velocity = 12;    // of each "Velocity_1" from 2400 (0.5 %)
    double delay = 0.5;      // ms, of each "DelayTime_1" from the line's delay time
    double pick = 0.5;       // ms, of each pick from its prediction; below 0: picks not checked
    double minimumCount = 0; // rows whose "Count_1" lies below are not checked
};

inline double lineCell(const std::shared_ptr<Velmora::Table>& t, uint64_t row, const std::string& name)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(name, Velmora::DataType::Float64)));
}

// The row of a table at an easting; -1 when none.
inline int64_t rowAtEasting(const std::shared_ptr<Velmora::Table>& t, double x)
{
    for (uint64_t r = 0; r < t->row_count(); ++r)
        if (std::fabs(lineCell(t, r, "Easting") - x) < 0.01)
            return static_cast<int64_t>(r);
    return -1;
}

// Checks the solution in the shot and station tables against the line; the tables may order
// their rows their own way (a merge's do), so rows are found by easting. Returns the largest
// pick error.
inline double expectLineSolved(const SyntheticRefractionLine& line, const std::shared_ptr<Velmora::Table>& shots,
                               const std::shared_ptr<Velmora::Table>& stations, const LineTolerances& tolerance = {})
{
    for (const auto& t : {shots, stations}) {
        const bool counted = t->column_exists("Count_1");
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            if (counted && lineCell(t, r, "Count_1") < tolerance.minimumCount)
                continue;
            const double x = lineCell(t, r, "Easting");
            EXPECT_NEAR(lineCell(t, r, "Velocity_1"), SyntheticRefractionLine::Vr, tolerance.velocity)
                << t->name() << " at " << x;
            EXPECT_NEAR(lineCell(t, r, "DelayTime_1"), SyntheticRefractionLine::delay(x), tolerance.delay)
                << t->name() << " at " << x;
        }
    }
    if (tolerance.pick < 0)
        return 0;
    double worst = 0;
    for (const auto& p : line.picks) {
        const double xs = line.shotX[static_cast<size_t>(p.shot)];
        const double xr = line.stationX[static_cast<size_t>(p.station)];
        const int64_t s = rowAtEasting(shots, xs);
        const int64_t r = rowAtEasting(stations, xr);
        EXPECT_TRUE(s >= 0 && r >= 0) << "no row at " << xs << " or " << xr;
        if (s < 0 || r < 0)
            return worst;
        const auto sr = static_cast<uint64_t>(s), rr = static_cast<uint64_t>(r);
        const double v = 0.5 * (lineCell(shots, sr, "Velocity_1") + lineCell(stations, rr, "Velocity_1"));
        const double predicted =
            lineCell(shots, sr, "DelayTime_1") + lineCell(stations, rr, "DelayTime_1") + 1000 * std::fabs(xr - xs) / v;
        worst = std::max(worst, std::fabs(predicted - p.time));
    }
    EXPECT_LT(worst, tolerance.pick);
    return worst;
}

// The options a finished analysis run leaves in the model: the solution clean, the model to be
// saved, the run's error and time recorded, and whether it used grids and anisotropy.
inline void expectFinishedRunOptions(Velmora::DataStore& options, bool grids, bool anisotropy = false)
{
    EXPECT_EQ(options.value_getBool("Analysis_UseGrid", !grids), grids);
    EXPECT_EQ(options.value_getBool("Analysis_Anisotropy", !anisotropy), anisotropy);
    EXPECT_FALSE(options.value_getBool("SolutionDirty", true));
    EXPECT_TRUE(options.value_getBool("ModelDirty", false));
    EXPECT_TRUE(options.value_exists("UpdateError"));
    EXPECT_TRUE(options.value_exists("UpdateTime"));
}

// The solution grids of branch 1, the anisotropy grids all 0 (a run without anisotropy).
inline void expectIsotropicSolutionGrids(Velmora::Model_DT& model)
{
    for (const char* name : {"Velocity_1", "DelayTime_1", "Anisotropy_Percent_1", "Anisotropy_Azimuth_1"})
        EXPECT_TRUE(model.grid_exists(name)) << name;
    for (const char* name : {"Anisotropy_Percent_1", "Anisotropy_Azimuth_1"}) {
        auto g = model.grid_get(name);
        ASSERT_TRUE(g) << name;
        int nonZero = 0;
        for (int32_t i = 0; i < g->m_length1; ++i)
            for (int32_t j = 0; j < g->m_length2; ++j)
                nonZero += g->m_data[i][j] != 0.0f ? 1 : 0;
        EXPECT_EQ(nonZero, 0) << name;
    }
}

// The lines each analysis run added to a model's history after its "Begin analysis " line, one
// list per run in the order of the runs.
inline std::vector<std::vector<std::string>> analysisRuns(const std::vector<std::string>& history)
{
    std::vector<std::vector<std::string>> runs;
    for (const std::string& line : history) {
        if (line == "Begin analysis ")
            runs.emplace_back();
        else if (!runs.empty())
            runs.back().push_back(line);
    }
    return runs;
}

// A starting solution saved into a model of the synthetic line: every shot and station at
// 2300 m/s (the line's refractor is at 2400) with the line's own delay times, as a partial update
// needs to start from.
inline void saveStartingSolution(Velmora::Model_DT& model)
{
    namespace DataType = Velmora::DataType;
    for (const auto& t : {model.m_shotTable, model.m_stationTable})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            t->putDouble(r, static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64)), 2300);
            t->putDouble(r, static_cast<size_t>(t->column_index("DelayTime_1", DataType::Float64)),
                         SyntheticRefractionLine::delay(lineCell(t, r, "Easting")));
        }
    capture([&] {
        model.geom_columnSave("Velocity_1");
        model.geom_columnSave("DelayTime_1");
    });
}

} // namespace QuandorTest
