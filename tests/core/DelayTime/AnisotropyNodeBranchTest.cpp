/*
 * Checks how observed travel times along straight paths become a direction-dependent velocity on a
 * coarse lattice of nodes laid over a model grid. update_add_pass_1 and update_add take a path's
 * end points and its observed time, and add a predicted-to-observed ratio to one of 90 direction
 * bins at each node crossed. update_finish_azimuth then fits an azimuth and a magnitude to those
 * bins, and interpolate and fold_get bring the results back to the model grid. The tests read and
 * write the nodes' fields directly, so they can seed bins or velocities without tracing a path. At
 * the uniform 2000 m/s of branch2000, the isotropic time in ms is half the path length in metres.
 */
#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"
#include "Refraction/AnisotropyNode.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Branch = DelayTime_Grid_AnisotropyNode_Branch;
constexpr double kPi = 3.14159265358979323846;

// The cell step is 10, so the default 21 nodes per side span 20 steps, or 200 m. With a lattice
// spacing of 50 that gives node indices 0 to 4 on both axes.
std::shared_ptr<ModelGrid> grid(double x0 = 0, double y0 = 0, double angle = 0, int32_t n = 21)
{
    auto g = std::make_shared<ModelGrid>();
    g->set(x0, y0, 10, angle, n, n);
    return g;
}

// The default size matches the default grid; tests pass other sizes to try arrays that do not fit
// it.
std::shared_ptr<Array_Float_2D> filled(float value, int32_t nx = 21, int32_t ny = 21)
{
    auto a = Array_Float_2D::instance(nx, ny);
    a->clear(value);
    return a;
}

// A lattice of spacing 50 over a 200 × 200 grid with every node at 2000 m/s.
std::shared_ptr<Branch> branch2000()
{
    auto b = std::make_shared<Branch>(grid(), 1, 50);
    b->velocity_prep(filled(2000));
    b->update_prep();
    return b;
}

// Each node crossed adds a weight of 1, so the sum over the lattice counts node contributions: one
// accepted path over five nodes gives 5.
double totalWeight(const std::shared_ptr<Branch>& b)
{
    double sum = 0;
    for (auto& e : b->m_nodes)
        for (int32_t k = 0; k < Branch::BinCount; ++k)
            sum += e.second->m_binWeights->get(k);
    return sum;
}

// Feeds one path of length 100 from (100, 100) in the given direction; returns the bin used
// at the first node, or -1 when nothing was added.
int32_t binOf(double degrees)
{
    // A new lattice for each call keeps earlier paths out of the bins. The 100 m path takes 50 ms
    // at 2000 m/s, so the observed 50 fits exactly and the first-pass time window cannot reject
    // it. Its start (100, 100) is the position of node {2, 2}.
    auto b = branch2000();
    const double a = degrees * kPi / 180.0;
    b->update_add_pass_1(100, 100, 100 + 100 * std::cos(a), 100 + 100 * std::sin(a), 50);
    auto node = b->m_nodes.at({2, 2});
    for (int32_t k = 0; k < Branch::BinCount; ++k)
        if (node->m_binWeights->get(k) > 0)
            return k;
    return -1;
}

// Gives each listed bin a mean ratio of exactly 1, so a test controls which directions a node has
// seen without having to find paths that produce them.
void fillBins(const std::shared_ptr<AnisotropyNode>& node, const std::vector<int32_t>& bins)
{
    for (int32_t k : bins) {
        node->m_binSums->put(k, 1.0);
        node->m_binWeights->put(k, 1.0);
    }
}

} // namespace

TEST(AnisotropyNodeBranch, LatticeHoldsExactlyTheNodesContainingGridNodes)
{
    auto g = grid(1000, 500, 0.3, 15);
    Branch b(g, 2, 50);
    std::set<std::pair<int32_t, int32_t>> expected;
    // Every grid node is rounded to its nearest lattice index, and the set drops the repeats.
    // Adding 0.5 and truncating rounds correctly only for non-negative values, which this origin
    // guarantees even with the grid rotated.
    for (int32_t i = 0; i < 15; ++i)
        for (int32_t j = 0; j < 15; ++j)
            expected.insert({static_cast<int32_t>(g->nodeX(i, j) / 50 + 0.5), static_cast<int32_t>(g->nodeY(i, j) / 50 + 0.5)});
    std::set<std::pair<int32_t, int32_t>> actual;
    for (auto& e : b.m_nodes) {
        actual.insert(e.first);
        // Lattice positions are whole multiples of the spacing in world coordinates, not offsets
        // from the grid's corner.
        EXPECT_DOUBLE_EQ(e.second->m_x, e.first.first * 50.0);
        EXPECT_DOUBLE_EQ(e.second->m_y, e.first.second * 50.0);
    }
    EXPECT_EQ(actual, expected);
}

TEST(AnisotropyNodeBranch, ZeroSpacingIsRefusedAndLeavesAnEmptyLattice)
{
    std::shared_ptr<Branch> b;
    // The constructor reports the bad spacing instead of throwing, so the object exists afterwards
    // and the calls below must cope with its empty lattice.
    const auto c = capture([&] { b = std::make_shared<Branch>(grid(), 1, 0); });
    EXPECT_EQ(c.count("bad node spacing"), 1);
    EXPECT_TRUE(b->m_nodes.empty());
    EXPECT_FALSE(b->path_prep(0, 0, 200, 0));
    b->update_add_pass_1(0, 0, 200, 0, 100);
    EXPECT_TRUE(b->m_nodes.empty());
}

TEST(AnisotropyNodeBranch, PathTimesAndShortPathsLeaveBinsUnchanged)
{
    auto b = branch2000();
    ASSERT_TRUE(b->path_prep(0, 0, 200, 0));
    // Nodes lie at x = 0, 50, 100, 150 and 200. The two end nodes account for 25 m each (12.5 ms)
    // and the three inner ones for 50 m each (25 ms), which adds up to 100 ms.
    EXPECT_EQ(b->m_pathNodeCount, 5);
    EXPECT_DOUBLE_EQ(b->m_pathTimeIsotropic, 100.0);
    EXPECT_DOUBLE_EQ(b->m_pathTimeAnisotropic, 100.0);

    EXPECT_FALSE(b->path_prep(0, 0, 40, 0)); // two nodes only
    b->update_add_pass_1(0, 0, 40, 0, 20);
    b->update_add(0, 0, 40, 0, 20);
    EXPECT_EQ(totalWeight(b), 0.0);
}

TEST(AnisotropyNodeBranch, FirstPassKeepsObservationsWithin110ms)
{
    struct Case { double observed; bool used; };
    // The isotropic time is 100 ms, so 210 is exactly 110 ms away and still counts, while 211 does
    // not. The values 0 and -5 are inside that window yet add nothing: an observed time must be
    // positive, and it is also the divisor of the ratio.
    for (const Case& c : {Case{210, true}, Case{211, false}, Case{0, false}, Case{-5, false}}) {
        auto b = branch2000();
        b->update_add_pass_1(0, 0, 200, 0, c.observed);
        EXPECT_EQ(totalWeight(b), c.used ? 5.0 : 0.0) << c.observed;
        EXPECT_NEAR(b->m_errorCount, c.used ? 1.0 : 0.0, 1e-9) << c.observed;
        if (c.used) {
            // The stored value is predicted over observed time, so a ratio below 1 means the ray
            // arrived later than the isotropic model says.
            EXPECT_NEAR(b->m_nodes.at({2, 0})->m_binSums->get(0), 100.0 / 210.0, 1e-12);
            EXPECT_NEAR(b->m_errorSumIsotropic, 110.0, 1e-9);
        }
    }
    // The later mode has no window.
    auto b = branch2000();
    // An observed 400 ms is 300 ms off the prediction, far beyond the first-pass limit, and all
    // five nodes still take it.
    b->update_add(0, 0, 200, 0, 400);
    EXPECT_EQ(totalWeight(b), 5.0);
}

TEST(AnisotropyNodeBranch, DirectionBins)
{
    struct Case { double degrees; int32_t bin; };
    // Bins are 2 degrees wide and opposite directions share one, so angles are reduced modulo 180:
    // -1 becomes 179 and lands in bin 89, and 210 becomes 30 and lands in bin 15.
    for (const Case& c : {Case{0, 0}, Case{180, 0}, Case{-1, 89}, Case{179.9, 89}, Case{90, 45}, Case{-90, 45},
                          Case{30, 15}, Case{210, 15}})
        EXPECT_EQ(binOf(c.degrees), c.bin) << c.degrees;
}

TEST(AnisotropyNodeBranch, PathThroughZeroVelocityNodeIsIgnored)
{
    auto b = branch2000();
    // This is the middle one of the five nodes on the path. One node without a velocity discards
    // the whole path, so its four good neighbours stay empty too.
    b->m_nodes.at({2, 0})->m_velocity = 0.0f;
    b->update_add_pass_1(0, 0, 200, 0, 100);
    b->update_add(0, 0, 200, 0, 100);
    EXPECT_EQ(totalWeight(b), 0.0);
    EXPECT_NEAR(b->m_errorCount, 0.0, 1e-9);
    // Weights of zero would not reveal an infinity or NaN left in the sums by a division by the
    // zero velocity, so the sums are checked on their own.
    for (auto& e : b->m_nodes)
        for (int32_t k = 0; k < Branch::BinCount; ++k)
            EXPECT_TRUE(std::isfinite(e.second->m_binSums->get(k)));
}

TEST(AnisotropyNodeBranch, WorkerObjectsMergeIntoTheSameSums)
{
    auto parent = branch2000();
    parent->magnitude_set(3.0);
    std::vector<std::array<double, 5>> picks;
    // The 24 paths all pass through the centre (100, 100) at different angles. Each is 180 m long,
    // or 90 ms isotropic, with observed times running from 88 to 111 ms.
    for (int32_t k = 0; k < 24; ++k) {
        const double a = k * 0.37;
        picks.push_back({100 - 90 * std::cos(a), 100 - 90 * std::sin(a), 100 + 90 * std::cos(a),
                         100 + 90 * std::sin(a), 88.0 + k});
    }
    auto single = branch2000();
    single->copy_data_from_parent(parent);
    for (auto& p : picks)
        single->update_add(p[0], p[1], p[2], p[3], p[4]);

    std::vector<std::shared_ptr<Branch>> workers;
    for (int32_t w = 0; w < 4; ++w) {
        // A worker never calls velocity_prep: its velocities and magnitudes come from the parent,
        // and must be there before paths are added because the predicted times depend on them.
        auto worker = std::make_shared<Branch>(grid(), 1, 50);
        worker->copy_data_from_parent(parent);
        EXPECT_FLOAT_EQ(worker->m_nodes.at({1, 1})->m_velocity, 2000.0f);
        EXPECT_FLOAT_EQ(worker->m_nodes.at({1, 1})->m_magnitude, 3.0f);
        worker->update_prep();
        // Worker w takes picks w, w + 4, w + 8 and so on, so each pick goes to exactly one worker
        // and none is counted twice in the merge.
        for (size_t k = w; k < picks.size(); k += 4)
            worker->update_add(picks[k][0], picks[k][1], picks[k][2], picks[k][3], picks[k][4]);
        workers.push_back(worker);
    }
    parent->update_prep();
    for (auto& w : workers)
        parent->update_otherobject(w);

    EXPECT_GT(totalWeight(single), 0.0);
    ASSERT_EQ(parent->m_nodes.size(), single->m_nodes.size());
    for (auto& e : single->m_nodes) {
        auto& other = parent->m_nodes.at(e.first);
        for (int32_t k = 0; k < Branch::BinCount; ++k) {
            // The merge adds the same terms in another order, so floating-point sums may differ in
            // the last digits. Weights are small whole numbers and must match exactly.
            EXPECT_NEAR(other->m_binSums->get(k), e.second->m_binSums->get(k), 1e-12);
            EXPECT_EQ(other->m_binWeights->get(k), e.second->m_binWeights->get(k));
        }
    }
    EXPECT_NEAR(parent->m_errorSumIsotropic, single->m_errorSumIsotropic, 1e-9);
    EXPECT_NEAR(parent->m_errorSumAnisotropic, single->m_errorSumAnisotropic, 1e-9);
    EXPECT_NEAR(parent->m_errorCount, single->m_errorCount, 1e-9);
}

TEST(AnisotropyNodeBranch, NodesNeedMoreThan20BinsSpanningMoreThan45)
{
    std::vector<int32_t> bins20, span46, span45;
    for (int32_t k = 0; k < 20; ++k)
        span46.push_back(k), span45.push_back(k);
    for (int32_t k = 0; k < 19; ++k)
        bins20.push_back(k);
    span46.push_back(46);
    span45.push_back(45);
    bins20.push_back(46);
    struct Case { std::vector<int32_t> bins; bool solved; };
    // Both limits are strict and each failing case breaks just one. span46 has 21 bins reaching
    // from 0 to 46 and passes; bins20 has the same reach but only 20 bins; span45 has 21 bins but
    // reaches only 45.
    for (const Case& c : {Case{span46, true}, Case{bins20, false}, Case{span45, false}}) {
        auto b = branch2000();
        fillBins(b->m_nodes.at({2, 2}), c.bins);
        capture([&] { b->update_finish_azimuth(); });
        EXPECT_EQ(b->m_nodes.at({2, 2})->m_solved, c.solved) << c.bins.size();
        EXPECT_EQ(b->m_nodes.at({2, 2})->m_totalWeight, c.solved ? 21.0 : 0.0);
        auto fold = filled(0);
        capture([&] { b->fold_get(fold); });
        // Grid cell (10, 10) lies at (100, 100), right on node {2, 2}, the only node with data.
        EXPECT_GT(fold->get(10, 10), c.solved ? 1.0f : -1.0f);
        if (!c.solved) {
            EXPECT_EQ(fold->get(10, 10), 0.0f);
        }
    }
}

TEST(AnisotropyNodeBranch, FitFindsTheNearestCandidate)
{
    auto b = branch2000();
    auto node = b->m_nodes.at({2, 2});
    for (int32_t k = 0; k < 90; ++k) {
        // Bin k stands for direction 2k degrees, so this curve peaks at 30 degrees, in bin 15,
        // with an amplitude of 4 percent.
        node->m_binSums->put(k, 1.0 + 0.04 * std::cos(2.0 * (k * 2.0 - 30.0) * kPi / 180.0));
        node->m_binWeights->put(k, 1.0);
    }
    const auto c = capture([&] { b->update_finish_azimuth(); });
    ASSERT_TRUE(node->m_solved);
    // Candidate azimuths are 3.6 degrees apart (pi / 50). Step 8 is 28.8 degrees and step 9 is
    // 32.4, so step 8 is nearer to the true 30.
    EXPECT_FLOAT_EQ(node->m_azimuth, static_cast<float>(8 * 3.1415926 / 50));
    EXPECT_FLOAT_EQ(node->m_magnitude, 4.0f);
    EXPECT_TRUE(c.out.find("update_finish_azimuth range_x_all ") != std::string::npos);

    // Onto the model grid: the node sits at cell (10, 10); wrong sizes are reported once.
    auto azimuth = filled(0);
    auto magnitude = filled(0);
    const auto ok = capture([&] { b->interpolate(azimuth, magnitude); });
    EXPECT_TRUE(ok.messages().empty());
    EXPECT_NEAR(azimuth->get(10, 10), 8 * 3.1415926 / 50, 1e-2);
    EXPECT_NEAR(magnitude->get(10, 10), 4.0, 0.5);

    auto wideX = filled(0, 25, 21);
    const auto badX = capture([&] { b->interpolate(wideX, filled(0, 25, 21)); });
    EXPECT_EQ(badX.count("bad nx"), 1);
    EXPECT_EQ(badX.messages().size(), 1u);
    const auto badY = capture([&] { b->interpolate(filled(0, 21, 7), filled(0, 21, 7)); });
    EXPECT_EQ(badY.count("bad ny"), 1);
    EXPECT_EQ(badY.messages().size(), 1u);

    // Unlike interpolate, fold_get accepts an array smaller than the grid without a message. The
    // starting value of -1 shows that every cell is really written.
    auto small = filled(-1, 10, 10);
    const auto folded = capture([&] { b->fold_get(small); });
    EXPECT_TRUE(folded.messages().empty());
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            EXPECT_GT(small->get(i, j), 0.0f);
}

TEST(AnisotropyNodeBranch, MagnitudeFromArrayAndTestHooksChangeNothingElse)
{
    auto b = branch2000();
    auto m = filled(2.5);
    b->magnitude_put(m);
    for (auto& e : b->m_nodes) {
        EXPECT_FLOAT_EQ(e.second->m_magnitude, 2.5f);
        EXPECT_FLOAT_EQ(e.second->m_velocity, 2000.0f);
    }
    // Every node's whole state, with bins, azimuths and path times that a ray and a fit left
    // behind: the two test hooks must leave all of it as it was.
    b->update_add(0, 0, 200, 0, 100);
    // Varied azimuths make a reset or a uniform overwrite by the hooks visible.
    for (auto& e : b->m_nodes)
        e.second->m_azimuth = static_cast<float>(0.01 * (e.first.first + 3 * e.first.second));
    // Flattens each node into one list of doubles, so a single exact comparison covers every
    // field. The order of the entries is stable as long as no node is added or removed.
    const auto state = [&b] {
        std::vector<double> all;
        for (const auto& [key, node] : b->m_nodes) {
            all.insert(all.end(), {double(key.first), double(key.second), double(node->m_i), double(node->m_j),
                                   node->m_x, node->m_y, double(node->m_solved), node->m_coverage,
                                   node->m_totalWeight, node->m_magnitude, node->m_azimuth, node->m_pathLength,
                                   node->m_velocity, node->m_velocitySum, node->m_velocityWeight,
                                   node->m_timeIsotropic, node->m_timeAnisotropic});
            all.insert(all.end(), node->m_usedBins.begin(), node->m_usedBins.end());
            for (int32_t k = 0; k < 90; ++k)
                all.insert(all.end(), {node->m_binSums->get(k), node->m_binWeights->get(k),
                                       double(node->m_binUsed->get(k))});
        }
        return all;
    };
    const auto before = state();
    b->initialize_test_mag(9);
    b->initialize_test_angles();
    EXPECT_EQ(state(), before);
}

TEST(AnisotropyNodeBranch, LaterPassTakesEachNodeIsotropicAlone)
{
    auto b = branch2000();
    b->magnitude_set(5.0);
    // The azimuth is still 0, so this eastward path runs along the fast direction.
    b->update_add(0, 0, 200, 0, 100);
    // Along the fast direction every node is 5 % faster: 100/1.05 ms in all; the middle node's
    // 25 ms are put back at the isotropic value, the end node's 12.5 ms likewise.
    const double anisotropic = 100.0 / 1.05;
    EXPECT_NEAR(b->m_pathTimeAnisotropic, anisotropic, 1e-9);
    // In numbers: 95.238 - 23.810 + 25 = 96.429 ms, or a ratio of about 0.964 to the observed 100
    // ms. The end node gives about 0.958, because less of the path belongs to it.
    EXPECT_NEAR(b->m_nodes.at({2, 0})->m_binSums->get(0), (anisotropic - 25.0 / 1.05 + 25.0) / 100.0, 1e-12);
    EXPECT_NEAR(b->m_nodes.at({0, 0})->m_binSums->get(0), (anisotropic - 12.5 / 1.05 + 12.5) / 100.0, 1e-12);
}
