#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Row {
    double e, n, v;
    int killed = 0;
};

std::shared_ptr<Table> table(const std::string& name, const std::vector<Row>& rows)
{
    auto t = Table::instance(name, rows.size());
    const int64_t e = t->column_index("Easting", DataType::Float64);
    const int64_t n = t->column_index("Northing", DataType::Float64);
    const int64_t v = t->column_index("Value", DataType::Float64);
    const int64_t k = t->column_index("Killed", DataType::Int32);
    for (size_t r = 0; r < rows.size(); ++r) {
        t->putDouble(r, e, rows[r].e);
        t->putDouble(r, n, rows[r].n);
        t->putDouble(r, v, rows[r].v);
        t->putInt32(r, k, rows[r].killed);
    }
    return t;
}

std::vector<double> column(const std::shared_ptr<Table>& t, const std::string& name = "Value")
{
    std::vector<double> out;
    const int64_t c = t->column_index(name, DataType::Float64);
    for (uint64_t r = 0; r < t->row_count(); ++r)
        out.push_back(t->getDouble(r, c));
    return out;
}

} // namespace

TEST(Interpolator_Geometry, ShapeAndInvalidTables)
{
    auto shots = table("Shot", {{1000, 2000, 1}, {1100, 2050, 2}, {5000, 9000, 3, 1}});
    auto stations = table("Station", {{1050, 2025, 4}});
    Interpolator_Geometry g(10, shots, stations);
    ASSERT_TRUE(g.m_valid);
    EXPECT_EQ(g.m_xMin, 970);
    EXPECT_EQ(g.m_yMin, 1970);
    EXPECT_EQ(g.m_numX, 16);
    EXPECT_EQ(g.m_numY, 11);

    // Only killed rows, or no positions at all, on either side: not valid, and nothing changes later.
    auto dead = table("Shot", {{1000, 2000, 1, 1}});
    auto bare = Table::instance("Station", 2);
    std::shared_ptr<Interpolator_Geometry> invalid;
    Captured c = capture([&] { invalid = Interpolator_Geometry::instance(10, dead, bare); });
    EXPECT_TRUE(c.printed("Interpolator_Geometry::Interpolator_Geometry NOT VALID"));
    EXPECT_FALSE(invalid->m_valid);
    c = capture([&] {
        invalid->interpolate("Value", 0, 10, "", 0, 0);
        invalid->smooth("Value", 0, 10, 2);
        invalid->smooth("Value", std::make_shared<Polygon>(), 1, 0, 10, 2);
        invalid->createGrid("Value");
    });
    EXPECT_EQ(c.linesStartingWith("Interpolator_Geometry::interpolate NOT VALID"), 4);
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(column(dead), std::vector<double>{1});

    // One stray coordinate 500 km off at bin size 25 asks for 4·10⁸ cells: refused with one report.
    auto far = table("Shot", {{0, 0, 1}, {500000, 500000, 1}});
    c = capture([&] { invalid = Interpolator_Geometry::instance(25, far, nullptr); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.printed("Interpolator_Geometry::Interpolator_Geometry NOT VALID"));
    EXPECT_FALSE(invalid->m_valid);
    EXPECT_EQ(invalid->m_values, nullptr);
}

TEST(Interpolator_Geometry, RangeInterpolation)
{
    // All rows valid: nothing written.
    auto shots = table("Shot", {{1000, 2000, 5}, {1100, 2000, 6}});
    auto stations = table("Station", {{1050, 2050, 7}});
    Interpolator_Geometry all(10, shots, stations);
    all.interpolate("Value", 0, 10, "", 0, 0);
    EXPECT_EQ(column(shots), (std::vector<double>{5, 6}));
    EXPECT_EQ(column(stations), std::vector<double>{7});

    // One valid row: every invalid row takes its value; a killed row with a valid value is not
    // input and is overwritten; the station table is null (acts as empty).
    shots = table("Shot", {{1000, 2000, 5}, {1100, 2000, 50}, {1050, 2050, 8, 1}, {1020, 2010, -3}});
    Interpolator_Geometry one(10, shots, nullptr);
    ASSERT_TRUE(one.m_valid);
    one.interpolate("Value", 0, 10, "", 0, 0);
    const std::vector<double> got = column(shots);
    for (double v : got)
        EXPECT_NEAR(v, 5, 1e-5);
    EXPECT_EQ(got[0], 5);

    // A guide column present in one table only is ignored; present in both, it selects.
    shots = table("Shot", {{1000, 2000, 5}, {1100, 2000, 9}});
    stations = table("Station", {{1050, 2050, 50}});
    shots->putDouble(1, shots->column_index("Guide", DataType::Float64), 100);
    Interpolator_Geometry guided(10, shots, stations);
    guided.interpolate("Value", 0, 10, "Guide", 0, 1);
    EXPECT_FALSE(guided.m_useGuide);
    EXPECT_EQ(column(shots), (std::vector<double>{5, 9}));
    EXPECT_NEAR(column(stations)[0], 7, 2); // from both shots
    stations->column_index("Guide", DataType::Float64);
    guided.interpolate("Value", 0, 100, "Guide", 0, 1);
    EXPECT_TRUE(guided.m_useGuide);
    // Shot 1 failed its guide: rebuilt from shot 0 (5) and the station (about 7).
    EXPECT_GT(column(shots)[1], 5);
    EXPECT_LT(column(shots)[1], column(stations)[0]);
    EXPECT_EQ(column(shots)[0], 5);

    // A row appended after construction is written and never used as input.
    shots = table("Shot", {{1000, 2000, 5}, {1100, 2000, -1}});
    Interpolator_Geometry later(10, shots, nullptr);
    const int64_t r = shots->row_add();
    shots->putDouble(r, shots->column_index("Easting", DataType::Float64), 1100);
    shots->putDouble(r, shots->column_index("Northing", DataType::Float64), 2000);
    shots->putDouble(r, shots->column_index("Value", DataType::Float64), 999); // valid, but it came too late
    later.interpolate("Value", 0, 1000, "", 0, 0);
    EXPECT_NEAR(column(shots)[1], 5, 1e-5);
    EXPECT_NEAR(column(shots)[2], 5, 1e-5);
}

TEST(Interpolator_Geometry, Smoothing)
{
    std::vector<Row> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({1000.0 + 10 * i, 2000, i < 5 ? 10.0 : 20.0});
    auto shots = table("Shot", rows);
    Interpolator_Geometry plain(10, shots, nullptr);
    plain.smooth("Value", 0, 100, 2);
    auto smoothed = column(shots);
    // Every row is written, the valid ones included: the step is softened at both sides.
    EXPECT_GT(smoothed[4], 10);
    EXPECT_LT(smoothed[5], 20);

    // The polygon covers the right half (x > 1045).
    auto polygon = std::make_shared<Polygon>();
    polygon->add(1045, 1900);
    polygon->add(2000, 1900);
    polygon->add(2000, 2100);
    polygon->add(1045, 2100);
    for (int mode : {1, 2, 3}) {
        shots = table("Shot", rows);
        Interpolator_Geometry g(10, shots, nullptr);
        g.smooth("Value", polygon, mode, 0, 100, 2);
        const auto v = column(shots);
        for (int i = 0; i < 10; ++i) {
            const bool inside = i >= 5;
            if (mode == 3 || (mode == 1 && !inside) || (mode == 2 && inside))
                EXPECT_EQ(v[i], rows[i].v) << mode << " " << i;
            else
                EXPECT_NEAR(v[i], mode == 1 ? 10 : 20, 1e-4) << mode << " " << i;
        }
    }
    for (auto p : {polygon, std::shared_ptr<Polygon>()}) {
        shots = table("Shot", rows);
        Interpolator_Geometry g(10, shots, nullptr);
        g.smooth("Value", p, p ? 0 : 1, 0, 100, 2);
        EXPECT_EQ(column(shots), smoothed);
    }
}
