// The elastic model grid's named fields: made all zero on first use, the same array after.

#include "Elastic/Elastic2D.h"
#include "Shared/Arrays/Array_Double_2D.h"

#include <gtest/gtest.h>

using namespace Velmora;

TEST(Elastic2D, FieldsAreMadeOnceWithTheGridShape)
{
    Elastic2D model(4, 6, 2.5);
    EXPECT_TRUE(model.m_arrays.empty());
    auto vx = model.array_2d("e2d_vx");
    ASSERT_TRUE(vx);
    EXPECT_EQ(vx->m_length1, 4);
    EXPECT_EQ(vx->m_length2, 6);
    EXPECT_DOUBLE_EQ(vx->max(), 0);
    EXPECT_DOUBLE_EQ(vx->min(), 0);
    vx->put(1, 2, 3.0);
    EXPECT_EQ(model.array_2d("e2d_vx"), vx);
    EXPECT_DOUBLE_EQ(model.array_2d("e2d_vx")->get(1, 2), 3.0);
    EXPECT_EQ(model.m_arrays.size(), 1u);

    Elastic2D empty(0, -3, 1);
    EXPECT_EQ(empty.m_nx, 1);
    EXPECT_EQ(empty.m_nz, 1);
    EXPECT_EQ(empty.array_2d("e2d_vp")->m_length1, 1);
}
