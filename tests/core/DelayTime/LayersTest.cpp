/*
 * Checks how the model turns delay times and velocities into refractor elevations and a weathering
 * velocity, and when it writes vertical profiles. Each test puts the same single row into a shot
 * and a station table, builds a Model_DT on them, runs one computation and reads the new columns
 * back. The expected values are worked out here from the delay-time formula, including the limits
 * the model applies to its input.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/date_time_5.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {


// One location at (0, 0) enables branches 1 to count. Offsets, velocities and delays stay at their
// defaults, since these tests take their values from the tables.
std::shared_ptr<Branch> branchesUpTo(int32_t count)
{
    auto b = std::make_shared<Branch>();
    auto loc = std::make_shared<BranchLocation>(0, 0);
    for (int32_t n = 1; n <= count; ++n)
        loc->m_enabled->put(n, true);
    b->m_list.push_back(loc);
    return b;
}

// One-row shot and station tables holding the given columns.
std::shared_ptr<Table> rowTable(const std::string& name, const std::map<std::string, double>& values)
{
    // column_index with a type adds the column when it is absent, so the map alone decides which
    // columns the model finds.
    auto t = Table::instance(name, 1);
    const auto cid = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    t->putInt64(0, cid, 1);
    for (const auto& [column, value] : values)
        t->putDouble(0, static_cast<size_t>(t->column_index(column, DataType::Float64)), value);
    return t;
}

double cell(const std::shared_ptr<Table>& t, const std::string& column)
{
    return t->getDouble(0, static_cast<size_t>(t->column_index(column, DataType::Float64)));
}

} // namespace

TEST(Layers, RefractorElevationsFromTheDelayTimeEquation)
{
    struct Case {
        std::map<std::string, double> row;
        int32_t branches;
        std::vector<double> elevations;
    };
    // Thickness is the delay in seconds divided by sqrt(V1² - V0²) / (V1 * V0). With 1000 and 2000
    // m/s that divisor is 0.000866, and 10 ms gives 11.547 m.
    const double h0 = 0.001 * 10 / (std::sqrt(3e6) / 2e6); // 11.547
    // Second layer: D2 raised to 12, V2 raised to 2010.
    const double vt02 = std::sqrt(2010.0 * 2010 - 1e6) / (1000.0 * 2010);
    const double vt12 = std::sqrt(2010.0 * 2010 - 2000.0 * 2000) / (2000.0 * 2010);
    // The first layer already uses about 10.02 of the 12 ms, and the remaining 1.98 ms give about
    // 39.8 m. The floor of 0.1 m does not apply with these numbers.
    const double h1 = std::max(0.1, (12 - 1000 * h0 * vt02) * 0.001 / vt12);
    // In the water case the result equals that for a surface at 100, so 2000 m of the 2500 m depth
    // are taken off the elevation of 2100. In the last case layer 2 is slower and has less delay
    // than layer 1, which is why both values are raised before its thickness is computed.
    const std::vector<Case> cases = {
        {{{"Elevation", 100}, {"Velocity_0", 1000}, {"Velocity_1", 2000}, {"DelayTime_1", 10}}, 1, {100 - h0}},
        {{{"Elevation", 2100}, {"WaterDepth", 2500}, {"Velocity_0", 1000}, {"Velocity_1", 2000}, {"DelayTime_1", 10}},
         1,
         {100 - h0}},
        {{{"Elevation", 100},
          {"Velocity_0", 1000},
          {"Velocity_1", 2000},
          {"DelayTime_1", 10},
          {"Velocity_2", 1500},
          {"DelayTime_2", 5}},
         2,
         {100 - h0, 100 - h0 - h1}},
    };
    for (const auto& c : cases) {
        auto shots = rowTable("Shot", c.row);
        auto stations = rowTable("Station", c.row);
        Model_DT model(shots, stations, std::make_shared<ModelGrid>(), branchesUpTo(c.branches));
        const auto cap = capture([&] { model.model_computeRefractorElevations(); });
        EXPECT_EQ(cap.reports, 0);
        for (const auto& t : {model.m_shotTable, model.m_stationTable})
            for (size_t n = 0; n < c.elevations.size(); ++n)
                EXPECT_NEAR(cell(t, "Elevation_" + std::to_string(n + 1)), c.elevations[n], 1e-3) << n;
    }
    // Ties the formula above to a plain number, so that a slip in h0 itself cannot go unnoticed.
    EXPECT_NEAR(100 - h0, 88.453, 1e-3);
}

TEST(Layers, WeatheringVelocityStaysWithinItsBounds)
{
    struct Case {
        double elevation, elevation1, delay, v1, expected;
    };
    const double h = 20, t = 0.01;
    // With 20 m and 10 ms this is 40000 / sqrt(800), about 1414 m/s, well inside the bounds.
    const double fit = 2000 * h / std::sqrt(t * t * 2000 * 2000 + h * h);
    // The limits are 0.1 and 0.9 of V1, here 200 and 1800. A delay of 0.5 ms would give about 1990
    // and is cut to 1800. A refractor above the surface counts as 1 m thick, which gives about 100
    // and is raised to 200. A delay of 200 ms over 1 m gives about 5 and also ends at 200.
    for (const Case c : {Case{100, 80, 10, 2000, fit},
                         Case{100, 80, 0.5, 2000, std::min(1800.0, 2000 * 20 / std::sqrt(1e-6 * 4e6 + 400))},
                         Case{100, 120, 10, 2000, std::max(200.0, 2000 * 1 / std::sqrt(1e-4 * 4e6 + 1))},
                         Case{100, 99, 200, 2000, 200}}) {
        std::map<std::string, double> row = {
            {"Elevation", c.elevation}, {"Elevation_1", c.elevation1}, {"DelayTime_1", c.delay}, {"Velocity_1", c.v1}};
        Model_DT model(rowTable("Shot", row), rowTable("Station", row), std::make_shared<ModelGrid>(),
                       branchesUpTo(1));
        model.model_computeWeatheringVelocity();
        const double v0 = cell(model.m_shotTable, "Velocity_0");
        EXPECT_NEAR(v0, c.expected, 1e-6) << c.delay;
        EXPECT_GE(v0, 0.1 * c.v1);
        EXPECT_LE(v0, 0.9 * c.v1);
    }
}

TEST(Layers, VerticalProfiles)
{
    TempDir dir;
    const std::string path = (dir / "Model").string();
    std::filesystem::create_directories(path);
    std::map<std::string, double> row = {{"Elevation", 100}, {"Velocity_0", 800},    {"Velocity_1", 2000},
                                         {"Elevation_1", 90}, {"Elevation_2", 50}};
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-100, -100, 50, 0, 5, 5);
    auto model = std::make_shared<Model_DT>(path, "M", rowTable("Shot", row), rowTable("Station", row), grid);
    model->branch_set(branchesUpTo(2));
    // Two branches without Velocity_2: nothing written.
    EXPECT_FALSE(model->verticalProfile_Create("A", 50));
    EXPECT_FALSE(std::filesystem::exists(path + "/VerticalProfiles/A"));
    // Supplies the velocity of branch 2 in both tables, the one input missing from the first
    // attempt.
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        t->column_cleardouble("Velocity_2", 3000);
    // An empty name and names with a path separator are refused with one report each, so a profile
    // name cannot lead out of its folder.
    for (const char* bad : {"", "../x", "a/b"}) {
        const auto cap = capture([&] { EXPECT_FALSE(model->verticalProfile_Create(bad, 50)); });
        EXPECT_EQ(cap.reports, 1) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    // No ray coverage: a collection without profiles.
    ASSERT_TRUE(model->verticalProfile_Create("A", 50));
    const auto bytes = readBytes(path + "/VerticalProfiles/A");
    ASSERT_GE(bytes.size(), 8u);
    // Only the first eight bytes are compared; the size check above keeps begin() + 8 inside the
    // data.
    const std::vector<unsigned char> head = {0xc7, 0x53, 0x0f, 0x00, 0xe8, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), head);

    const std::string stamp = date_time_5();
    // The time itself changes from run to run, so only the number of separators is checked.
    EXPECT_EQ(std::count(stamp.begin(), stamp.end(), '_'), 4) << stamp;
}
