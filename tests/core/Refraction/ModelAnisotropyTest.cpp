/*
 * Feeds travel-direction observations into a model's layers, solves them and checks the fits and
 * the planes and volumes interpolated from them. The feed helpers fill layers through
 * anisotropy_compute_update_add_pass_1, anisotropy_compute_update_finish solves what was fed, and
 * interpolation comes last because it works from solved nodes. Several tests solve the same input
 * in different ways and compare the results bit for bit with sameFits. The atomic counters at file
 * scope are shared with the solve hook, so the test that installs the hook resets them before each
 * run.
 */
#include "Refraction/AnisotropyNode.h"
#include "Refraction/AnisotropyNode_Layer.h"
#include "Refraction/Anisotropy_Interpolator_Thread.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/Tools_System.h"

#include "AnisotropyPattern.h"
#include "Capture.h"
#include "ModelFixture.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

using AnisotropyPattern::kPi;

namespace {

// Bins 0, 3, …, 87 of the node at (x, y), weight 2 each, holding the 4 % pattern at 30°.
void feedNode(Model_Base& model, int32_t layer, double x, double y, double scale = 1.0)
{
    AnisotropyPattern::feed(
        [&](double a, double v) { model.anisotropy_compute_update_add_pass_1(layer, x, y, a, v, 1.0); }, scale);
}

// Layers that differ from one another: node count, pattern strength and observation weights.
void feedLayers(Model_Base& model, int32_t layers)
{
    // Layer l gets l % 4 + 1 nodes, strength 1 + l % 7 percent and weights from 0.5 to 0.9. Each
    // node is fed 45 of its 90 bins, the even ones when l + n is even and the odd ones otherwise.
    // Layer 5, for example, has two nodes and strength 6 percent, so a result stored under the
    // wrong layer shows up.
    for (int32_t l = 0; l < layers; ++l)
        for (int32_t n = 0; n <= l % 4; ++n)
            for (int32_t k = (l + n) % 2; k < 90; k += 2) {
                const double a = k * kPi / 90.0;
                const double v = 1.0 + 0.01 * (1 + l % 7) * std::cos(2.0 * (a - 0.1 * (l + n)));
                model.anisotropy_compute_update_add_pass_1(l, 50.0 * n, -50.0 * l, a, v, 0.5 + 0.1 * (k % 5));
            }
}

// Compares two solved models exactly. Floating-point values are compared by their bytes, so even a
// difference in the last bit, as from another order of summing, counts as unequal, while a NaN
// equals the same NaN.
bool sameFits(Model_Base& a, Model_Base& b)
{
    // The lists are compared first because asking for a layer that does not exist creates it,
    // which would change the model being compared.
    if (a.anisotropy_compute_layer_list() != b.anisotropy_compute_layer_list())
        return false;
    for (int32_t l : a.anisotropy_compute_layer_list()) {
        auto la = a.anisotropy_compute_layer(l);
        auto lb = b.anisotropy_compute_layer(l);
        if (la->m_solvedCount != lb->m_solvedCount ||
            std::memcmp(&la->m_averageWeight, &lb->m_averageWeight, sizeof(double)) != 0 ||
            la->m_nodes.size() != lb->m_nodes.size())
            return false;
        for (const auto& [key, na] : la->m_nodes) {
            // The node counts are equal by now, so a key missing here means different keys; at()
            // then throws and the test fails, where operator[] would add an empty entry.
            const auto& nb = lb->m_nodes.at(key);
            if (na->m_solved != nb->m_solved || na->m_usedBins != nb->m_usedBins ||
                std::memcmp(&na->m_magnitude, &nb->m_magnitude, sizeof(float)) != 0 ||
                std::memcmp(&na->m_azimuth, &nb->m_azimuth, sizeof(float)) != 0 ||
                std::memcmp(&na->m_coverage, &nb->m_coverage, sizeof(double)) != 0 ||
                std::memcmp(&na->m_totalWeight, &nb->m_totalWeight, sizeof(double)) != 0)
                return false;
        }
    }
    return true;
}

// A model on a 46 × 46 grid of spacing 10 (lattice spacing 50).
std::shared_ptr<Model_Base> gridModel()
{
    // 46 nodes of spacing 10 reach from 0 to 450, which holds ten lattice nodes of spacing 50
    // along each axis, the block that feedBlock fills. The grid is put in before feeding, while
    // the model has no layers yet.
    auto model = memoryModel();
    model->m_modelGrid = makeGrid(10, 46, 46);
    return model;
}

// A 10 × 10 block of lattice nodes, every fifth grid node, less `missing` of them.
void feedBlock(Model_Base& model, int32_t layer, int32_t missing = 0)
{
    // Nodes are counted in loop order and the first ones are left out, so missing = 1 drops the
    // node at (0, 0) and leaves 99.
    int32_t n = 0;
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 10; ++j)
            if (n++ >= missing)
                feedNode(model, layer, 50.0 * i, 50.0 * j);
}

std::atomic<int32_t> g_alive{0};
std::atomic<int32_t> g_peak{0};
std::atomic<int32_t> g_solved{0};

// Called by solving threads as they enter and leave a solve, possibly several at once, so it
// touches nothing but atomics.
void countSolve(bool entering)
{
    if (entering) {
        // The value returned by the increment is this thread's own view of how many are inside; a
        // separate load could already miss a thread that has left.
        const int32_t now = ++g_alive;
        int32_t peak = g_peak.load();
        // A failed exchange puts the current peak into `peak`, so the loop either tries again or
        // stops because another thread has stored a value at least as high. The peak therefore
        // never goes down.
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
        ++g_solved;
    } else {
        --g_alive;
    }
}

} // namespace

TEST(ModelAnisotropy, LayersAreListedAscendingOnAFiveTimesCoarserLattice)
{
    auto model = memoryModel(10);
    EXPECT_TRUE(model->anisotropy_compute_layer_list().empty());
    // With lattice spacing 50, 124 / 50 = 2.48 goes to 2 and 76 / 50 = 1.52 to 2, while 126 and 74
    // go to 3 and 1. An x of -40 lands on node 0, not on -1. The layers are fed out of order so
    // that the ascending list means something.
    model->anisotropy_compute_update_add_pass_1(7, 124, 76, 0.1, 1.0, 1.0);
    model->anisotropy_compute_update_add_pass_1(3, 126, 74, 0.1, 1.0, 1.0);
    model->anisotropy_compute_update_add_pass_1(5, -40, 0, 0.1, 1.0, 1.0);
    EXPECT_EQ(model->anisotropy_compute_layer_list(), (std::vector<int32_t>{3, 5, 7}));

    const auto l7 = model->anisotropy_compute_layer(7);
    EXPECT_EQ(l7, model->anisotropy_compute_layer(7));
    EXPECT_DOUBLE_EQ(l7->m_nodeSpacing, 50.0);
    ASSERT_EQ(l7->m_nodes.size(), 1u);
    EXPECT_EQ(l7->m_nodes.begin()->first, std::make_pair(2, 2));
    EXPECT_EQ(model->anisotropy_compute_layer(3)->m_nodes.begin()->first, std::make_pair(3, 1));
    EXPECT_EQ(model->anisotropy_compute_layer(5)->m_nodes.begin()->first, std::make_pair(0, 0));
    // Bin 3 of the node holds the observation.
    EXPECT_DOUBLE_EQ(l7->m_nodes.begin()->second->m_binWeights->data()[3], 1.0);
}

TEST(ModelAnisotropy, MergedCopiesEqualOneModelFedEverything)
{
    auto whole = memoryModel();
    auto main = memoryModel();
    auto copyA = memoryModel();
    auto copyB = memoryModel();
    feedNode(*whole, 2, 100, 100);
    feedNode(*whole, 9, 0, 0, 1.5);
    feedNode(*copyA, 2, 100, 100);
    feedNode(*copyB, 9, 0, 0, 1.5);

    // Each layer was fed to one copy only, so merging adds its sums to empty bins and no rounding
    // can differ from the model fed directly. That is why the bins below are compared for exact
    // equality. A null model adds nothing.
    main->anisotropy_compute_add_other_layers(copyA);
    main->anisotropy_compute_add_other_layers(copyB);
    main->anisotropy_compute_add_other_layers(nullptr);
    // Layer 9 was missing from the main model: the merge created it.
    EXPECT_EQ(main->anisotropy_compute_layer_list(), (std::vector<int32_t>{2, 9}));
    for (int32_t l : {2, 9}) {
        const auto& a = main->anisotropy_compute_layer(l)->m_nodes;
        const auto& b = whole->anisotropy_compute_layer(l)->m_nodes;
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [key, node] : a)
            for (int32_t k = 0; k < 90; ++k) {
                EXPECT_EQ(node->m_binSums->data()[k], b.at(key)->m_binSums->data()[k]);
                EXPECT_EQ(node->m_binWeights->data()[k], b.at(key)->m_binWeights->data()[k]);
            }
    }
    // Solving comes after the merges, since the fit has to be made from the complete bins.
    main->anisotropy_compute_update_finish(7);
    whole->anisotropy_compute_update_finish(7);
    EXPECT_TRUE(sameFits(*main, *whole));
    const auto node = main->anisotropy_compute_layer(9)->m_nodes.begin()->second;
    EXPECT_TRUE(node->m_solved);
    // The pattern of 4 percent scaled by 1.5 is 6 percent; in steps of 10 / 29 that is 17.4, and
    // the nearest step, 17, gives about 5.86.
    EXPECT_NEAR(node->m_magnitude, 17.0 * 10 / 29, 1e-5);
}

TEST(ModelAnisotropy, SolveIsTheSameForAnyLimitAndThreadCap)
{
    auto reference = memoryModel();
    feedLayers(*reference, 40);
    // The reference is solved layer by layer on this thread, with an argument that differs from
    // both used below, so the fits must depend on neither the threads nor the argument.
    for (int32_t l : reference->anisotropy_compute_layer_list())
        reference->anisotropy_compute_layer(l)->update_finish(10.0);

    for (const int cap : {1, 4, 15}) {
        SCOPED_TRACE(cap);
        ThreadOverride limit(cap);
        for (const double argument : {7.0, 25.0}) {
            // A model is fed anew for each combination, so no fit can be left over from an earlier
            // solve.
            auto model = memoryModel();
            feedLayers(*model, 40);
            model->anisotropy_compute_update_finish(argument);
            EXPECT_TRUE(sameFits(*model, *reference));
        }
    }
    // Two models without a single solved node would also compare equal; this shows that there were
    // fits to compare.
    EXPECT_GT(reference->anisotropy_compute_layer(0)->m_solvedCount, 0);
}

TEST(ModelAnisotropy, NeverMoreSolvingThreadsThanTheCap)
{
    auto model = memoryModel();
    feedLayers(*model, 200);
    for (const int cap : {1, 4, 15}) {
        SCOPED_TRACE(cap);
        ThreadOverride limit(cap);
        // The counters are cleared while no hook is installed, and the hook is taken out again
        // before they are read, so they cover one solve of the 200 layers.
        g_alive = 0;
        g_peak = 0;
        g_solved = 0;
        Model_Base::s_anisotropySolveHook = countSolve;
        model->anisotropy_compute_update_finish(7);
        Model_Base::s_anisotropySolveHook = nullptr;
        EXPECT_EQ(g_solved.load(), 200);
        // How far the threads overlap is up to the scheduler, so a peak of 1 is allowed under any
        // cap; just the upper bound is strict.
        EXPECT_GE(g_peak.load(), 1);
        EXPECT_LE(g_peak.load(), cap);
        // Each entry was matched by a leave, so no thread was still counted as solving when the
        // call returned.
        EXPECT_EQ(g_alive.load(), 0);
    }
}

TEST(ModelAnisotropy, InterpolatesSolvedNodesOntoTheModelGrid)
{
    auto model = gridModel();
    feedBlock(*model, 4);
    feedBlock(*model, 6, 1);
    model->anisotropy_compute_update_finish(7);
    EXPECT_EQ(model->anisotropy_compute_layer(4)->m_solvedCount, 100);

    auto azimuth = Array_Float_2D::instance(46, 46);
    auto magnitude = Array_Float_2D::instance(46, 46);
    QuandorTest::Captured c = capture([&] { EXPECT_TRUE(model->anisotropy_compute_interpolate(4, 1, 5, azimuth, magnitude)); });
    EXPECT_EQ(c.reports, 0);
    // The nodes' fitted magnitude (12 steps of 10/29 %), spread unscaled.
    const double top = 12.0 * 10 / 29;
    // The azimuth is the same at all nodes, 15 bins of 2° or 30°, so interpolation must give it
    // back everywhere. The magnitude may fall up to 5 percent below the fitted 4.14 but may not
    // exceed it beyond rounding.
    for (int32_t i = 0; i < 46; ++i)
        for (int32_t j = 0; j < 46; ++j) {
            ASSERT_NEAR(azimuth->m_data[i][j], 15.0 * kPi / 90.0, 1e-4) << i << " " << j;
            ASSERT_LE(magnitude->m_data[i][j], top * (1 + 1e-5)) << i << " " << j;
            ASSERT_GE(magnitude->m_data[i][j], 0.95 * top * (1 - 1e-5)) << i << " " << j;
        }

    // 99 qualifying nodes, and a layer that never had any: false, both planes 0.
    for (int32_t layer : {6, 11}) {
        SCOPED_TRACE(layer);
        // Both planes still hold the values of layer 4 here, so the zeros show that a call
        // returning false clears them rather than leaving old results.
        EXPECT_FALSE(model->anisotropy_compute_interpolate(layer, 1, 5, azimuth, magnitude));
        for (int32_t i = 0; i < 46; ++i)
            for (int32_t j = 0; j < 46; ++j) {
                ASSERT_EQ(azimuth->m_data[i][j], 0.0f);
                ASSERT_EQ(magnitude->m_data[i][j], 0.0f);
            }
    }
}

TEST(ModelAnisotropy, WrongPlaneSizesAreReportedOnceAndTheWorkGoesOn)
{
    auto model = gridModel();
    feedBlock(*model, 4);
    model->anisotropy_compute_update_finish(7);
    struct Case {
        int32_t n1, n2;
        const char* message;
    };
    // Larger planes: every node still lies inside them.
    for (const Case& k : {Case{50, 46, "bad nx"}, Case{46, 50, "bad ny"}}) {
        SCOPED_TRACE(k.message);
        auto azimuth = Array_Float_2D::instance(k.n1, k.n2);
        auto magnitude = Array_Float_2D::instance(k.n1, k.n2);
        bool done = false;
        const auto c = capture([&] { done = model->anisotropy_compute_interpolate(4, 1, 5, azimuth, magnitude); });
        EXPECT_EQ(c.reports, 1);
        EXPECT_EQ(c.count(k.message), 1);
        EXPECT_TRUE(done);
        // The last corner lies beyond the 46 nodes of the model grid on the enlarged axis, and it
        // is filled all the same: the whole plane is worked, not the part that matches the grid.
        EXPECT_NEAR(azimuth->m_data[k.n1 - 1][k.n2 - 1], 15.0 * kPi / 90.0, 1e-4);
    }
}

TEST(ModelAnisotropy, InterpolatorThreadWritesItsDepthSamplesOnly)
{
    auto model = gridModel();
    // Layers 3 to 9 hold nodes except 5; the samples outside the range keep their marker.
    for (int32_t layer = 3; layer < 10; ++layer)
        if (layer != 5)
            feedBlock(*model, layer);
    model->anisotropy_compute_update_finish(7);

    auto azimuthVolume = Partial3D_Float::instance(46, 46, 12);
    auto percentVolume = Partial3D_Float::instance(46, 46, 12);
    const std::vector<float> marker(12, -1.0f);
    // Just these two traces exist in the volumes. The thread fills traces that are there and adds
    // none, which the check of (1, 1) at the end confirms.
    for (auto& v : {azimuthVolume, percentVolume}) {
        v->insert(0, 0, marker.data());
        v->insert(20, 33, marker.data());
    }
    Anisotropy_Interpolator_Thread thread;
    thread.m_model = model.get();
    thread.m_firstLayer = 0;
    thread.m_layerCount = 10;
    thread.m_azimuthVolume = azimuthVolume;
    thread.m_percentVolume = percentVolume;
    const auto c = capture([&] { thread.run(); });
    EXPECT_EQ(c.reports, 0);
    // Layers 0 to 9 were asked for, but the work begins at 3, which makes seven lines. Layer 5 is
    // among them: it has no nodes, so its sample becomes 0 instead of keeping the marker.
    EXPECT_EQ(c.linesStartingWith(" Anisotropy_Interpolator_Thread::run()  iz "), 7);
    for (auto [i, j] : {std::pair{0, 0}, std::pair{20, 33}}) {
        for (int32_t k = 0; k < 12; ++k) {
            SCOPED_TRACE(k);
            const float a = azimuthVolume->get(i, j, k);
            const float p = percentVolume->get(i, j, k);
            if (k < 3 || k > 9) {
                EXPECT_EQ(a, -1.0f);
                EXPECT_EQ(p, -1.0f);
            } else if (k == 5) {
                EXPECT_EQ(a, 0.0f);
                EXPECT_EQ(p, 0.0f);
            } else {
                EXPECT_NEAR(a, 15.0 * kPi / 90.0, 1e-4);
                EXPECT_GT(p, 0.9f);
            }
        }
    }
    EXPECT_FALSE(azimuthVolume->valid(1, 1));
}

TEST(ModelAnisotropy, InterpolatorThreadRefusesMissingOrMismatchedVolumes)
{
    auto model = gridModel();
    const std::vector<float> marker(6, -1.0f);
    struct Case {
        bool model;
        int32_t n1Percent;
        bool percent;
    };
    // The cases are no model, no percent volume, and a percent volume one node short on the first
    // axis. Each gives one report and returns before the azimuth trace, which does exist, is
    // touched.
    for (const Case& k : {Case{false, 46, true}, Case{true, 46, false}, Case{true, 45, true}}) {
        auto azimuthVolume = Partial3D_Float::instance(46, 46, 6);
        azimuthVolume->insert(0, 0, marker.data());
        Anisotropy_Interpolator_Thread thread;
        thread.m_model = k.model ? model.get() : nullptr;
        thread.m_layerCount = 6;
        thread.m_azimuthVolume = azimuthVolume;
        thread.m_percentVolume = k.percent ? Partial3D_Float::instance(k.n1Percent, 46, 6) : nullptr;
        const auto c = capture([&] { thread.run(); });
        EXPECT_EQ(c.reports, 1);
        for (int32_t s = 0; s < 6; ++s)
            EXPECT_EQ(azimuthVolume->get(0, 0, s), -1.0f);
    }
}

TEST(ModelAnisotropy, InterpolatorThreadsRunWhileLayersAreCreated)
{
    auto model = gridModel();
    feedBlock(*model, 4);
    model->anisotropy_compute_update_finish(7);
    auto azimuthVolume = Partial3D_Float::instance(46, 46, 19);
    auto percentVolume = Partial3D_Float::instance(46, 46, 19);
    const std::vector<float> marker(19, -1.0f);
    azimuthVolume->insert(3, 4, marker.data());
    percentVolume->insert(3, 4, marker.data());
    // The vector gets its full size at once, because the threads hold pointers to its elements and
    // growing it would move them.
    std::vector<Anisotropy_Interpolator_Thread> work(8);
    capture([&] {
        std::vector<std::thread> threads;
        for (int32_t k = 0; k < 8; ++k) {
            work[k].m_model = model.get();
            // Thread k takes layers 2k + 3 and 2k + 4, so the eight cover 3 to 18 without overlap
            // and write different samples of the one trace.
            work[k].m_firstLayer = 2 * k + 3;
            work[k].m_layerCount = 2;
            work[k].m_azimuthVolume = azimuthVolume;
            work[k].m_percentVolume = percentVolume;
            threads.emplace_back(&Anisotropy_Interpolator_Thread::run, &work[k]);
        }
        // These layers are created while the other threads look theirs up, so the model's
        // collection of layers changes under concurrent use.
        for (int32_t layer = 100; layer < 140; ++layer)
            model->anisotropy_compute_layer(layer);
        for (auto& t : threads)
            t.join();
    });
    EXPECT_NEAR(azimuthVolume->get(3, 4, 4), 15.0 * kPi / 90.0, 1e-4);
    for (int32_t s = 3; s < 19; ++s) {
        if (s != 4) {
            EXPECT_EQ(percentVolume->get(3, 4, s), 0.0f) << s;
        }
    }
    // Layer 4 existed, the threads asked for the 16 layers 3 to 18, and 40 were added here; layer
    // 4 is in two of these groups, hence the 1 taken off, giving 56.
    EXPECT_EQ(model->anisotropy_compute_layer_list().size(), 1u + 16u + 40u - 1u);
}
