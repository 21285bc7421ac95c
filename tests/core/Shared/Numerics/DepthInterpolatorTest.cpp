/*
 * Checks linear interpolation along axes that decrease with index, such as elevation.
 * Interpolator_1D holds values at regular steps, while Interpolator_Nodes takes irregular nodes
 * and yields two indices and two weights for the caller to apply. Nodes must be set by
 * insertNodes(), or passed in the call, before weights can be prepared.
 */
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/Interpolator_1D.h"
#include "Shared/Numerics/Interpolator_Nodes.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velmora;
using namespace QuandorTest;

TEST(Interpolator_1D, ReadsAlongADecreasingAxis)
{
    // Five values from 100 down in steps of 10 end at 100 - 4 * 10 = 60. Reads outside that range
    // take the nearest end, and NaN takes the top value.
    Interpolator_1D f(5, 100, 10);
    EXPECT_EQ(f.m_bottom, 60);
    for (int i = 0; i < 5; ++i)
        f.m_values->m_data[i] = static_cast<float>(1 << i);
    EXPECT_EQ(f.get(100), 1);
    EXPECT_EQ(f.get(150), 1);
    EXPECT_EQ(f.get(std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(f.get(60), 16);
    EXPECT_EQ(f.get(0), 16);
    // 85 lies midway between 90 (value 2) and 80 (value 4), giving 3.
    EXPECT_FLOAT_EQ(f.get(85), 0.5f * 2 + 0.5f * 4);
    EXPECT_FLOAT_EQ(f.get(97.5), 0.75f * 1 + 0.25f * 2);
}

TEST(Interpolator_Nodes, WeightsAroundAnElevation)
{
    Interpolator_Nodes nodes;
    Captured c = capture([&] { nodes.prepWeights(5); });
    EXPECT_TRUE(c.has("interpolator not ok"));
    EXPECT_EQ(nodes.m_weightA, 0);
    EXPECT_EQ(nodes.m_indexA, 0);

    const float z[] = {100, 90, 70};
    nodes.insertNodes(z, 3);
    struct Case {
        float z;
        int a, b;
        float wa, wb;
    };
    // Index A is the lower node and B the one above it. At 80, between 90 and 70, each weighs 0.5.
    // Beyond an end both indices name that end node, with the full weight on A at the top and on B
    // at the bottom.
    for (const Case& k : {Case{80, 2, 1, 0.5f, 0.5f}, Case{90, 1, 0, 1, 0}, Case{100, 0, 0, 1, 0},
                          Case{120, 0, 0, 1, 0}, Case{70, 2, 2, 0, 1}, Case{10, 2, 2, 0, 1},
                          Case{95, 1, 0, 0.5f, 0.5f}}) {
        nodes.prepWeights(k.z);
        EXPECT_EQ(nodes.m_indexA, k.a) << k.z;
        EXPECT_EQ(nodes.m_indexB, k.b) << k.z;
        EXPECT_FLOAT_EQ(nodes.m_weightA, k.wa) << k.z;
        EXPECT_FLOAT_EQ(nodes.m_weightB, k.wb) << k.z;
    }
    nodes.prepWeights(80);
    // NaN is reported and the weights prepared for 80 stay in place.
    c = capture([&] { nodes.prepWeights(std::numeric_limits<float>::quiet_NaN()); });
    EXPECT_TRUE(c.has("Should never get here"));
    EXPECT_EQ(nodes.m_indexA, 2);
    EXPECT_FLOAT_EQ(nodes.m_weightA, 0.5f);

    const float flat[] = {100, 100, 70};
    // Equal neighbours would make an interval of zero width. The refusal also drops the nodes set
    // earlier.
    c = capture([&] { nodes.insertNodes(flat, 3); });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"NodeZ must decrease in value"});
    EXPECT_EQ(nodes.m_count, 0);
    EXPECT_TRUE(nodes.m_nodes.empty());
    c = capture([&] { nodes.insertNodes(z, 0); });
    EXPECT_TRUE(c.has("insertNodes not ok"));

    Interpolator_Nodes other;
    other.prepWeights(80, z, 3);
    EXPECT_EQ(other.m_indexA, 2);
    EXPECT_FLOAT_EQ(other.m_weightB, 0.5f);
    other.prepWeights(80, nullptr, 3);
    EXPECT_EQ(other.m_indexA, 0);
    EXPECT_EQ(other.m_weightA, 1);
    other.prepWeights(50, z, 3);
    EXPECT_EQ(other.m_indexB, 2);
    EXPECT_EQ(other.m_weightB, 1);
}
