/*
 * Checks how GridExtents grows a padded range from points or table rows and turns it into bin
 * counts, an origin and node positions. Points go in through add, bin sizes follow, and only then
 * are counts and positions read; changing the angle or the margin means adding the points again.
 */
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<Table> rows(const std::vector<std::pair<double, int64_t>>& xKilled)
{
    auto t = Table::instance("Shot");
    const auto cx = t->column_index("Easting", DataType::Float64);
    const auto cy = t->column_index("Northing", DataType::Float64);
    const auto ck = t->column_index("Killed", DataType::Int64);
    for (const auto& [x, killed] : xKilled) {
        const auto r = t->row_add();
        t->putDouble(r, cx, x);
        t->putDouble(r, cy, 0);
        t->putInt64(r, ck, killed);
    }
    return t;
}

} // namespace

TEST(GridExtents, PointsBinsAndOrigin)
{
    GridExtents e;
    e.add(0, 0);
    EXPECT_TRUE(e.valid());
    EXPECT_EQ(e.m_u->m_min, -10);
    EXPECT_EQ(e.m_u->m_max, 10);
    EXPECT_EQ(e.m_v->m_min, -10);
    EXPECT_EQ(e.m_v->m_max, 10);
    // The range of 20 (-10 to 10) holds no whole bin of 100, yet one bin remains. A size of 0 is
    // raised to 0.1, which gives 20 / 0.1 + 1 = 201.
    e.setBinSizes(100, 100);
    EXPECT_EQ(e.m_countU, 1);
    EXPECT_EQ(e.m_countV, 1);
    EXPECT_EQ(e.getOriginX(), -10);
    EXPECT_EQ(e.getOriginY(), -10);
    e.setBinSizes(0, 0);
    EXPECT_EQ(e.m_binSizeU, 0.1);
    EXPECT_EQ(e.m_binSizeV, 0.1);
    EXPECT_EQ(e.m_countU, 201);
    EXPECT_EQ(e.m_countV, 201);

    // Only Killed 1 keeps a row out; a table without Northing adds nothing.
    GridExtents t;
    // The row at 500 is dropped, so the range is -50 - 10 to 100 + 10.
    t.add(rows({{100, 2}, {500, 1}, {-50, 0}}));
    EXPECT_EQ(t.m_u->m_min, -60);
    EXPECT_EQ(t.m_u->m_max, 110);
    auto noNorthing = Table::instance("Station");
    noNorthing->column_index("Easting", DataType::Float64);
    noNorthing->row_add();
    GridExtents n;
    n.add(noNorthing);
    n.add(nullptr);
    EXPECT_FALSE(n.valid());

    // Angle and margin changes empty the extents; the margin has a floor.
    t.setAngle(M_PI / 2);
    EXPECT_FALSE(t.valid());
    t.setBuffer(0);
    EXPECT_EQ(t.m_buffer, 0.01);
    EXPECT_FALSE(t.valid());
    t.add(0, 0);
    t.setBinSizes(5, 5);
    // At a quarter turn the U axis runs along Y, so one step of 5 in U leaves X alone.
    EXPECT_NEAR(t.getX(1, 0), t.getOriginX(), 1e-12);
    EXPECT_NEAR(t.getY(1, 0), t.getOriginY() + 5, 1e-12);

    GridExtents fresh;
    double x = 1;
    const auto cap = capture([&] { x = fresh.getOriginX(); });
    EXPECT_EQ(x, 0);
    EXPECT_EQ(cap.fileMessages(), std::vector<std::string>{"Shared/grids: Invalid"});
}
