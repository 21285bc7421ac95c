/*
 * Checks a 3D first-arrival travel-time solver on a model whose slowness is 0.5 throughout, where
 * the exact time is half the distance to the shot. Most tests fire a shot through a solver built
 * on that model and then read or overwrite its public arrays: times, back pointers, node states.
 * Because solver state carries over from one shot or step to the next, statement order inside a
 * test matters. The single-node and back-pointer tests plant times by hand, so that the expected
 * result can be worked out on paper. The node list is also tested alone, with no solver.
 */
#include "AansFixture.h"

#include "AANS/AANS_3D.h"
#include "Shared/Volumes/Partial3D_Int32.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 40 × 40 columns of 30 nodes, h = dz = 25, top node at 1000, slowness 0.5.
std::shared_ptr<AANS_Model> uniformModel(const TempDir& dir, const std::vector<std::pair<int, int>>& uncovered = {})
{
    auto m = newAans(dir, aansGrid(40, 40, 25, 0, uncovered), 30, 1000, 25, 1000);
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
    return m;
}

// meanAbs and worst ignore the sign, while mean keeps it, so a positive mean says the times run
// late. within3 is a fraction from 0 to 1, not a count.
struct Errors3D {
    double meanAbs = 0, mean = 0, worst = 0, within3 = 0;
};

// Relative errors against distance × 0.5 of the nodes beyond 4 node spacings from the shot (the
// second-order stencil is up to 6.4 % early 3.6 spacings below the shot, on its own corner column).
Errors3D errorsOf(AANS_3D& s, double x, double y, double z)
{
    Errors3D e;
    int n = 0;
    int good = 0;
    for (int i = 0; i < s.nx; ++i)
        for (int j = 0; j < s.ny; ++j)
            for (int k = 0; k < s.nz; ++k) {
                const double d = std::sqrt(std::pow(s.nodeX(i, j) - x, 2) + std::pow(s.nodeY(i, j) - y, 2) +
                                           std::pow(s.nodeZ(k) - z, 2));
                if (d <= 100)
                    continue;
                const double r = (s.time(i, j, k) - 0.5 * d) / (0.5 * d);
                e.meanAbs += std::fabs(r);
                e.mean += r;
                e.worst = std::max(e.worst, std::fabs(r));
                good += std::fabs(r) <= 0.03 ? 1 : 0;
                ++n;
            }
    e.meanAbs /= n;
    e.mean /= n;
    e.within3 = static_cast<double>(good) / n;
    return e;
}

} // namespace

TEST(Aans3D, UniformModelAccuracy)
{
    TempDir dir;
    auto m = uniformModel(dir);
    AANS_3D s(m);
    // Off every node and off the cell's centre lines in y: x 512.5 and y 507 fall in the cell from
    // (20, 20), and z 990 between nodes 0 (1000) and 1 (975).
    const double x = 500 + 12.5, y = 500 + 7, z = 990;
    auto r = capture([&] { EXPECT_TRUE(s.fire_shot(x, y, z, 2000, true)); });
    EXPECT_TRUE(r.out.find("AANS_3D::fire_shot  m_num_bad_count_2d 0 m_num_bad_count_1d ") != std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.find(" m_num_bad_desc_1d ") != std::string::npos);
    EXPECT_TRUE(r.out.find(" m_num_bad_desc_2d ") != std::string::npos);
    const auto first = errorsOf(s, x, y, z);
    EXPECT_LE(first.worst, 0.08);
    EXPECT_GT(first.mean, 0);

    // Second order on the same solver, so the times of the first shot must be replaced for these
    // tighter limits to hold.
    capture([&] { EXPECT_TRUE(s.fire_shot(x, y, z, 2000, false)); });
    const auto second = errorsOf(s, x, y, z);
    EXPECT_GE(second.within3, 0.95);
    EXPECT_LE(second.worst, 0.06);
    EXPECT_LE(second.meanAbs, first.meanAbs / 2);
}

TEST(Aans3D, ShotFailuresAndRings)
{
    TempDir dir;
    auto m = uniformModel(dir, {{30, 30}});
    // A covered column without slowness: the coverage lets the point in, the shot refuses it.
    float* held = m->threeD_Get("Slowness")->m_pData[20][20];
    // The column is null only while the solver is built. The third case still expects a refusal
    // after it is put back, so it rests on what the constructor saw.
    m->threeD_Get("Slowness")->m_pData[20][20] = nullptr;
    AANS_3D s(m);
    m->threeD_Get("Slowness")->m_pData[20][20] = held;
    // Uncovered columns are skipped before their times are read. The cases share one solver, so
    // each refused shot has to leave every covered node at FLT_MAX.
    const auto allInfinite = [&] {
        for (int i = 0; i < s.nx; ++i)
            for (int j = 0; j < s.ny; ++j)
                if (s.valid(i, j, 0))
                    for (int k = 0; k < s.nz; ++k)
                        if (s.time(i, j, k) != FLT_MAX)
                            return false;
        return true;
    };
    struct Case {
        double x, y;
        int reports;
        const char* what;
    };
    // 760 / 25 = 30.4 puts the second shot in the cell whose first corner is the uncovered (30,
    // 30). 490 / 25 = 19.6 puts the third in cell (19, 19), where (20, 20) is the far corner.
    const Case cases[] = {{-100, 300, 0, "outside the grid"},
                          {30 * 25 + 10, 30 * 25 + 10, 0, "off the coverage"},
                          {20 * 25 - 10, 20 * 25 - 10, 1, "a corner without slowness"}};
    for (const auto& c : cases) {
        auto r = capture([&] { EXPECT_FALSE(s.fire_shot(c.x, c.y, 990, 2000, true)) << c.what; });
        EXPECT_EQ(r.reports, c.reports) << c.what;
        EXPECT_EQ(r.reported("Bad shot indices"), c.reports == 1) << c.what;
        EXPECT_TRUE(r.out.find("AANS_3D::fire_shot ") == std::string::npos) << c.what;
        EXPECT_TRUE(allInfinite()) << c.what;
    }
}

TEST(Aans3D, RingsBoxAndBackPointers)
{
    TempDir dir;
    auto m = uniformModel(dir);
    AANS_3D s(m);
    // maxOffset below h: one ring at distance 1 around the cell's first corner (10, 10).
    capture([&] { s.fire_shot(10 * 25 + 5, 10 * 25 + 5, 990, 10, true); });
    // m_rings is one more than the outermost ring. The counts expected here fit maxOffset / 25 cut
    // to an integer, plus 2: 10 gives 2, and 76 gives 5, hence rings 1 to 4 and the range 10 - 4
    // to 10 + 4.
    EXPECT_EQ(s.m_rings, 2);
    EXPECT_LT(s.time(9, 11, 20), FLT_MAX);  // ring
    EXPECT_LT(s.time(13, 10, 1), FLT_MAX);  // box, near the shot depth
    EXPECT_EQ(s.time(13, 10, 20), FLT_MAX); // below the box, outside the ring
    EXPECT_EQ(s.time(14, 14, 0), FLT_MAX);

    // First order leaves the swept range empty: the back pointers stay 0.
    s.m_backPointer->m_pData[0][0][0] = 77;
    s.path_back_to_shot();
    EXPECT_EQ(s.m_backPointer->m_pData[0][0][0], 77);
    EXPECT_EQ(s.m_backPointer->m_pData[10][10][5], 0);

    capture([&] { s.fire_shot(10 * 25 + 5, 10 * 25 + 5, 990, 3 * 25 + 1, false); });
    EXPECT_EQ(s.m_rings, 5);
    EXPECT_EQ(s.i_min, 6);
    EXPECT_EQ(s.i_max, 14);
    s.m_backPointer->m_pData[0][0][3] = 77;
    // One column past i_max: the 77 survives only if the sweep stops at 14.
    s.m_backPointer->m_pData[15][10][3] = 77;
    s.path_back_to_shot();
    EXPECT_EQ(s.m_backPointer->m_pData[15][10][3], 77);
    EXPECT_EQ(s.m_backPointer->m_pData[0][0][3], 77);
    // Within the range every node points toward the shot: at (14, 10) the step is -i.
    const auto& step = s.m_neighbours[static_cast<size_t>(s.m_backPointer->m_pData[14][10][1])];
    EXPECT_EQ(step.di, -1);
    EXPECT_EQ(step.dj, 0);

    // The neighbour table.
    ASSERT_EQ(s.m_neighbours.size(), 26u);
    // Entries run with di slowest and dk fastest, and the node itself is left out: 9 (di + 1) + 3
    // (dj + 1) + (dk + 1), less 1 after the centre. So (0, 0, -1) is 12 and (0, 0, 1) is 14 - 1 =
    // 13.
    const int expected[4][4] = {{0, -1, -1, -1}, {12, 0, 0, -1}, {13, 0, 0, 1}, {25, 1, 1, 1}};
    for (const auto& e : expected) {
        const auto& n = s.m_neighbours[static_cast<size_t>(e[0])];
        EXPECT_EQ(n.di, e[1]);
        EXPECT_EQ(n.dj, e[2]);
        EXPECT_EQ(n.dk, e[3]);
    }
    EXPECT_DOUBLE_EQ(s.m_neighbours[25].distance, std::sqrt(3.0) * 25);

    // A node none of whose neighbours gives a candidate below 1000000 stores 0.
    for (const auto& n : s.m_neighbours)
        s.time(14 + n.di, 10 + n.dj, 15 + n.dk) = FLT_MAX;
    s.path_back_to_shot();
    // 0 is also the entry of (-1, -1, -1), so the stored number alone does not tell the two apart.
    EXPECT_EQ(s.m_backPointer->m_pData[14][10][15], 0);
}

TEST(Aans3D, NodeDirectCanRaiseATime)
{
    TempDir dir;
    auto m = uniformModel(dir);
    AANS_3D s(m);
    capture([&] { s.fire_shot(10 * 25 + 5, 10 * 25 + 5, 990, 10, true); });
    // Clearing the whole block leaves (21, 20, 10) as the only neighbour with a time, which gives
    // 100 + 25 × 0.5 = 112.5.
    for (int i = 19; i <= 21; ++i)
        for (int j = 19; j <= 21; ++j)
            for (int k = 9; k <= 11; ++k)
                s.time(i, j, k) = FLT_MAX;
    s.time(21, 20, 10) = 100;
    s.time(20, 20, 10) = 200;
    s.node_direct(20, 20, 10);
    EXPECT_FLOAT_EQ(s.time(20, 20, 10), 112.5);
    // 101 is already earlier than 112.5, yet it is overwritten: node_direct does not keep the
    // smaller time.
    s.time(20, 20, 10) = 101;
    s.node_direct(20, 20, 10);
    EXPECT_FLOAT_EQ(s.time(20, 20, 10), 112.5);

    // Both neighbours of one axis enter the first-order quadratic: 2 (t - 100)^2 / h^2 = s^2.
    s.time(19, 20, 10) = 100;
    s.time(20, 20, 10) = 200;
    s.node_first_order(20, 20, 10);
    EXPECT_EQ(s.m_terms, 2);
    // 12.5 / √2 is 8.84, so about 108.84, earlier than the 112.5 that one neighbour gives.
    EXPECT_NEAR(s.time(20, 20, 10), 100 + 12.5 / std::sqrt(2.0), 1e-3);
}

TEST(Aans3D, ActiveNodeList)
{
    AANS_3D_BinaryHeap heap;
    heap.add(1, 2, 3, 5.0f);
    // The pool grows by 100 nodes and each add takes one. It refills when fewer than 10 are left:
    // an add at 10 leaves 9, the next makes 9 + 100 - 1 = 108.
    EXPECT_EQ(heap.m_pool.size(), 99u);
    for (int n = 0; n < 89; ++n)
        heap.add(0, 0, n, 10.0f + n);
    EXPECT_EQ(heap.m_pool.size(), 10u);
    heap.add(0, 0, 0, 2.0f);
    EXPECT_EQ(heap.m_pool.size(), 9u);
    heap.add(0, 0, 0, 3.0f);
    EXPECT_EQ(heap.m_pool.size(), 108u);
    EXPECT_EQ(heap.m_lastAdded->time, 3.0f);
    // Takes the earliest of the 92 nodes (2.0) off the list and returns it to the pool, so 3.0
    // moves to the front.
    heap.finish_adding();
    EXPECT_EQ(heap.m_lastTaken->time, 2.0f);
    EXPECT_EQ(heap.m_pool.back(), heap.m_lastTaken);
    EXPECT_EQ(heap.ActiveNodeList.size(), 91u);
    EXPECT_EQ(heap.ActiveNodeList.front()->time, 3.0f);

    auto a = std::make_shared<AANS_3D_BinaryHeapNode>();
    EXPECT_FALSE(sortNodesByTime(a, nullptr));
    EXPECT_FALSE(sortNodesByTime(nullptr, a));
    EXPECT_EQ(a->time, 999999.0f);

    heap.add_temp_fixed_list(4, 5, 6);
    EXPECT_EQ(heap.TempFixedNodeCount, 1u);
    EXPECT_EQ(heap.TempFixedNodeList.size(), 1u);
    EXPECT_EQ(heap.TempFixedNodeList[0]->k, 6);

    TempDir dir;
    auto m = uniformModel(dir);
    AANS_3D s(m);
    auto r = capture([&] { EXPECT_TRUE(s.fire_shot_binary_heap(10 * 25 + 5, 10 * 25 + 5, 990, 100)); });
    // 144 nodes fit a box two nodes beyond the shot's cell: 8 to 13 in i and j, and 0 to 3 in k,
    // where the top node cuts it.
    EXPECT_TRUE(r.printed(" AANS_3D::fire_shot_binary_heap 0 " + std::to_string(6 * 6 * 4)));
    EXPECT_EQ(s.m_state->m_pData[10][10][0], 2);
    EXPECT_EQ(s.m_rings, 6);
    // The front grows from a reached pair of nodes.
    s.try_to_add_node(12, 10, 4);
    EXPECT_EQ(s.m_state->m_pData[12][10][4], 1);
    EXPECT_LT(s.time(12, 10, 4), FLT_MAX);
    EXPECT_EQ(s.m_heap->m_lastAdded->k, 4);
}
