/*
 * Walks a small station table with Iterator_GeometryTable and checks which rows next() stops at
 * and where it places them on a ModelGrid. Each successful next() refreshes the row, line,
 * position and index fields, so they are read inside the loop, before the following call.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/Iterator_GeometryTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<Table> stations()
{
    auto t = Table::instance("Station");
    const auto cx = t->column_index("Easting", DataType::Float64);
    const auto cy = t->column_index("Northing", DataType::Float64);
    const auto ck = t->column_index("Killed", DataType::Int32);
    const auto cl = t->column_index("LineNumber", DataType::Int32);
    // On a grid with spacing 100 and three nodes in X, these give 0.5, 1.5, 2.5 and -0.8 spacings
    // from the origin.
    const double xs[] = {50, 150, 250, -80};
    const int killed[] = {0, 1, 0, 0};
    for (int r = 0; r < 4; ++r) {
        t->row_add();
        t->putDouble(r, cx, xs[r]);
        t->putDouble(r, cy, 40);
        t->putInt32(r, ck, killed[r]);
        t->putInt32(r, cl, 7 + r);
    }
    return t;
}

} // namespace

TEST(Iterator_GeometryTable, SkipsKilledRowsAndPlacesRowsOnTheGrid)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 100, 0, 3, 2);
    auto it = Iterator_GeometryTable::instance(stations(), grid);
    ASSERT_TRUE(it->m_valid);
    std::vector<int> rows;
    std::vector<int> is;
    std::vector<bool> inside;
    const auto cap = capture([&] {
        while (it->next()) {
            rows.push_back(it->m_row);
            is.push_back(it->m_i);
            inside.push_back(it->m_inside);
            EXPECT_EQ(it->m_line, 7 + it->m_row);
            EXPECT_EQ(it->m_y, 40);
        }
    });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(rows, (std::vector<int>{0, 2, 3}));
    // 0.5 goes up to 1, and 2.5 to 3, one past the last index 2, hence outside. -0.8 ends at index
    // 0 and counts as inside although the point lies before the origin.
    EXPECT_EQ(is, (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(inside, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(it->next());

    // Killed rows come along when asked; without a grid nothing is placed.
    Iterator_GeometryTable all(stations(), nullptr);
    // Set before the first next(), since row 1 is the killed one and would otherwise be passed
    // over.
    all.m_skipKilled = false;
    int n = 0;
    while (all.next()) {
        EXPECT_FALSE(all.m_inside);
        ++n;
    }
    EXPECT_EQ(n, 4);

    // A table without positions, and no table, are not valid.
    auto bare = Table::instance("Shot");
    bare->column_index("Easting", DataType::Float64);
    EXPECT_FALSE(Iterator_GeometryTable(bare, grid).next());
    EXPECT_FALSE(Iterator_GeometryTable(nullptr, grid).next());
}
