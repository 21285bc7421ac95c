#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/GridFinishRule.h"

#include <gtest/gtest.h>

using namespace Velmora;

namespace {

struct Grid {
    Grid(int nx, int ny)
        : filled(nx, ny)
        , pass(nx, ny)
        , sums(nx, ny)
        , weights(nx, ny)
        , values(nx, ny)
    {
    }
    void add(int i, int j, float v)
    {
        filled.m_data[i][j] = true;
        sums.m_data[i][j] += v;
        weights.m_data[i][j] += 1;
        ++count;
    }
    std::shared_ptr<Array_Float_2D> finish(int radius, bool useWeights)
    {
        return GridFinishRule::simpleFinish(count, radius, useWeights, filled, pass, sums, weights, values);
    }
    Array_Bool_2D filled, pass;
    Array_Float_2D sums, weights, values;
    int64_t count = 0;
};

} // namespace

TEST(GridFinishRule, FillsOutwardInPasses)
{
    Grid one(6, 4);
    one.add(2, 1, 7);
    one.add(2, 1, 9);
    auto r = one.finish(3, true);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(r->m_data[i][j], 8) << i << "," << j;
    EXPECT_EQ(one.weights.m_data[0][0], 0.01f);
    EXPECT_EQ(one.weights.m_data[2][1], 2.0f);

    // Rows 0 and 4 hold 1 and 5: the first pass (h = 1) fills rows 1 and 3 from their
    // neighbours alone; row 2 waits for the second pass (h = 2) and takes the symmetric mean 3.
    Grid rows(5, 2);
    for (int j = 0; j < 2; ++j) {
        rows.add(0, j, 1);
        rows.add(4, j, 5);
    }
    r = rows.finish(2, false);
    for (int j = 0; j < 2; ++j) {
        EXPECT_FLOAT_EQ(r->m_data[1][j], 1);
        EXPECT_FLOAT_EQ(r->m_data[3][j], 5);
        EXPECT_FLOAT_EQ(r->m_data[2][j], 3);
    }

    // No data: the sums come back and nothing changes; a radius of 0 still ends.
    Grid empty(3, 3);
    r = empty.finish(5, true);
    EXPECT_EQ(r->m_data[1][1], 0);
    EXPECT_FALSE(empty.filled.m_data[1][1]);
    Grid zero(4, 4);
    zero.add(0, 0, 2);
    r = zero.finish(0, true);
    EXPECT_FLOAT_EQ(r->m_data[3][3], 2);

    EXPECT_TRUE(GridFinishRule::cellsAllowed(10000, 10000));
    EXPECT_FALSE(GridFinishRule::cellsAllowed(10001, 10000));
    EXPECT_FALSE(GridFinishRule::cellsAllowed(0, 5));
}
