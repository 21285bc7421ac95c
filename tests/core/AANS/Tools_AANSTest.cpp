/*
 * Runs the AANS model tools on small models whose arrays are filled from formulas of the node
 * indices, so that each result can be worked out apart from the tool. Results are compared with
 * hand-computed values, with the bytes of a reference run, or with the output of a Python script
 * that repeats the computation. The smoothing tests also vary the thread cap, since the bytes must
 * not depend on it. The horizontal smoothing takes its gap fillers from one store that outlives a
 * call, which is why one test empties and refills that store itself.
 */
#include "AansFixture.h"

#include "AANS/AANS_Profile.h"
#include "AANS/AANS_SmoothHorz_Thread.h"
#include "AANS/Tools_AANS.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Geometry/Polygon.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The horizontal smoothing of "Slowness" (weighted by "Count" or not) as one worker per layer in
// order on the calling thread, each with a gap filler of its own: the reference for the lanes.
void smoothLayerByLayer(AANS_Model& m, bool weighted, int radius, int minimumRadius)
{
    m.threeD_Get("SmoothRadius")->clear(0.0f);
    auto weight = m.threeD_Get("Count");
    for (int k = 0; k < m.m_nodeCountZ; ++k) {
        AANS_SmoothHorz_Thread w(k, &m, "Slowness", radius, minimumRadius);
        // The worker gets a raw pointer into the array, so the local shared pointer has to outlive
        // the loop. The weights are handed over in both cases; whether run_weight or run is called
        // decides between the two smoothings.
        w.m_weight = weight->m_pData;
        w.m_weightLength3 = weight->m_length3;
        if (weighted)
            w.run_weight();
        else
            w.run();
    }
}

} // namespace

TEST(ToolsAans, SlownessUpdateTable)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(2, 2), 10, 500, 20, 400);
    // The percentage limits the velocity factor and is itself held between 5 and 100: 4 allows
    // 1.05, 66 allows 1.66 and 150 allows 2. A mean change c of 3 meets the upper limit, so 4
    // percent gives 0.5 / 1.05; a c of 0.1 meets the inverse, 1 / 1.05 = 0.952381.
    struct Case {
        double percent;
        float w, c;
        bool apply;
        float slowness, change, error;
    };
    // s = 0.5, E = 2 * W where weighted.
    const Case cases[] = {
        {4, 1, 3, true, 0.5f / 1.05f, 0, 2},        {4, 1, 0.1f, true, 0.5f / 0.952381f, 0, 2},
        {150, 1, 3, true, 0.25f, 0, 2},             {150, 1, 0.1f, true, 1.0f, 0, 2},
        {66, 1, 3, true, 0.5f / 1.66f, 0, 2},       {60, 1, 3, true, 0.5f / 1.6f, 0, 2},
        {60, 1, 0.1f, true, 0.5f / 0.625f, 0, 2},   {60, 0.005f, 3, true, 0.5f, 0.0001f, 0},
        {60, 1, 3, false, 0.5f, 0, 2},
    };
    for (const auto& tc : cases) {
        fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
        // Change and Error are weighted sums, as the picks leave them: each holds its mean times
        // the weight. The update divides by the weight, so an Error of 2 * w must come back as 2.
        fillArray(m->threeD_Get("Weight"), [&](int, int, int) { return tc.w; });
        fillArray(m->threeD_Get("Change"), [&](int, int, int) { return tc.c * tc.w; });
        fillArray(m->threeD_Get("Error"), [&](int, int, int) { return 2 * tc.w; });
        Tools_AANS::update_slowness(m.get(), tc.percent, tc.apply);
        EXPECT_NEAR(m->threeD_Get("Slowness")->get(1, 1, 3), tc.slowness, 1e-5) << tc.percent << " " << tc.c;
        EXPECT_NEAR(m->threeD_Get("Error")->get(1, 1, 3), tc.error, 1e-5) << tc.percent;
        // After an applied update Change holds the velocity step, for example 1000 / 0.25 - 1000 /
        // 0.5 = 2000 for 150 percent. Without apply it is 0 though Error is still normalised, and
        // a node of weight 0.005 keeps its slowness and gets the small filler 0.0001.
        const float expectedChange = tc.w < 0.01f ? 0.0001f
                                     : tc.apply   ? 1000 / tc.slowness - 1000 / 0.5f
                                                  : 0.0f;
        EXPECT_NEAR(m->threeD_Get("Change")->get(1, 1, 3), expectedChange, 1e-2) << tc.percent;
    }
}

TEST(ToolsAans, ForceIncreaseAndLayerEdits)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(2, 2), 4, 500, 20, 400);
    auto s = m->threeD_Get("Slowness");
    // Velocity drops from level 0 to level 1 and rises after that, so only level 1 breaks the
    // increase with depth.
    const float velocities[4] = {2000, 1500, 3000, 4000};
    fillArray(s, [&](int, int, int k) { return 1000.0 / velocities[k]; });
    Tools_AANS::update_forceIncrease(m.get(), 1.005f, 1);
    // Level 1 is lifted to 2000 * 1.005 = 2010. Level 2 must then reach 2010 * 1.005, about 2020,
    // and its 3000 already does, so it stays.
    EXPECT_NEAR(1000 / s->get(0, 0, 1), 2010, 1e-2);
    EXPECT_NEAR(1000 / s->get(0, 0, 2), 3000, 1e-2);
    fillArray(s, [&](int, int, int k) { return 1000.0 / velocities[k]; });
    Tools_AANS::update_forceIncrease(m.get(), 0.9f, 0);
    // A factor below 1 does not let velocity fall with depth: level 1 is lifted to the full 2000,
    // not to 0.9 * 2000 = 1800.
    EXPECT_NEAR(1000 / s->get(0, 0, 1), 2000, 1e-2);
    // Two unusable slownesses, one NaN and one zero, in different columns. Both are counted in the
    // printed line, and the NaN at the top level, which has no level above it, becomes 0.5.
    s->put(1, 1, 0, NAN);
    s->put(1, 0, 2, 0);
    const auto c = capture([&] { Tools_AANS::update_forceIncrease(m.get(), 1, 1); });
    EXPECT_EQ(s->get(1, 1, 0), 0.5f);
    EXPECT_TRUE(c.printed("Tools_aans::update_forceIncrease numFunky 2"));

    // With first and last level equal the two calls differ: update_SetLayerVel takes the first
    // velocity, 1000, as slowness 1, while update_SetLayer takes the mean of both slownesses, (1 +
    // 0.25) / 2 = 0.625.
    Tools_AANS::update_SetLayerVel(m.get(), 2, 1000, 2, 4000);
    EXPECT_FLOAT_EQ(s->get(0, 1, 2), 1.0f);
    Tools_AANS::update_SetLayer(m.get(), false, nullptr, "Velocity", 2, 1000, 2, 4000);
    EXPECT_FLOAT_EQ(s->get(0, 1, 2), 0.625f);
    // Over a range of levels the two velocities belong to its ends: 1000 at level 0 is slowness 1
    // and 250 at level 3 is slowness 4.
    Tools_AANS::update_SetLayerVel(m.get(), 0, 1000, 3, 250);
    EXPECT_FLOAT_EQ(s->get(0, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(s->get(0, 1, 3), 4.0f);
    // The file is removed first so that its return proves a save. The range runs from 3 back to 1
    // and therefore sets no level to 9, yet the model is still written.
    std::filesystem::remove(dir / "m1" / "threed.data");
    Tools_AANS::update_SetLayer(m.get(), false, nullptr, "Slowness", 3, 9, 1, 9);
    EXPECT_NE(s->get(0, 1, 2), 9.0f);
    EXPECT_TRUE(std::filesystem::exists(dir / "m1" / "threed.data"));

    fillArray(s, [](int, int, int k) { return 1.0 + k; });
    for (int n = 0; n < 3; ++n) {
        Tools_AANS::update_derivatives(m.get(), false);
        // The refill follows the snapshot, so the three calls see 1 + k, 20 + k and 30 + k. The
        // last refill, 40 + k, is in no snapshot.
        fillArray(s, [n](int, int, int k) { return 10.0 * (n + 2) + k; });
    }
    // Newest snapshot last: half the block mean, as stored.
    EXPECT_NEAR(m->decimated_get(5, "Prior_Minus0")->get(0, 0, 0), 30.0 / 2, 1e-4);
    EXPECT_NEAR(m->decimated_get(5, "Prior_Minus1")->get(0, 0, 0), 20.0 / 2, 1e-4);
    EXPECT_NEAR(m->decimated_get(5, "Prior_Minus2")->get(0, 0, 0), 1.0 / 2, 1e-4);
}

TEST(ToolsAans, Checks)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 3), 10, 500, 20, 400);
    // Has the right size but no column inserted, so it disagrees with the coverage; it is put
    // straight into the map to get there in that state.
    auto odd = Partial3D_Float::instance(3, 3, 10);
    m->m_threeD["Odd"] = odd;
    const auto c = capture([&] { Tools_AANS::checkCoverageArrayConsistency(m.get()); });
    EXPECT_EQ(c.linesStartingWith("Tools_VNS::checkCoverageArrayConsistency ERROR "), 1);
    EXPECT_TRUE(c.printed("Tools_VNS::checkCoverageArrayConsistency ERROR Odd"));
    m->grid_get("Elevation")->clear(400.0f);
    const auto e = capture([&] { Tools_AANS::checkElevations(m.get()); });
    // Levels start at 500 and step down by 20, so a flat surface at 400 lies at index (500 - 400)
    // / 20 = 5 everywhere, and minimum and maximum agree.
    EXPECT_EQ(e.linesStartingWith("Tools_AANS::checkElevations    minUpperIndex   5   maxUpperIndex   5"), 1);
}

TEST(ToolsAans, HorizontalSmoothingRadiiAndCaps)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(12, 10), 10, 500, 20, 400);
    m->grid_get("Elevation")->clear(400.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.2, 0.8);
    fillArray(m->threeD_Get("Slowness"), [&](int, int, int) { return u(rng); });
    // Weight i leaves the first row of columns with weight 0, so the weighted smoothing also meets
    // nodes that count for nothing.
    fillArray(m->threeD_Get("Count"), [&](int i, int, int) { return i; });
    const auto start = recordOf(*m->threeD_Get("Slowness"));

    Tools_AANS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
    auto radius = m->threeD_Get("SmoothRadius");
    // Surface at 400 = node 5: nodes 0..5 above or less than a spacing below use 5, then 4, 3, 2.
    const float expected[10] = {5, 5, 5, 5, 5, 5, 4, 3, 2, 2};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(radius->get(3, 4, k), expected[k]) << k;
    // The radius at depth is held between 1 and 100: a minimum of 0 gives 1 at the lowest node,
    // and one of 150 gives 100. The shorter call below takes a single radius for all depths, so
    // top and bottom both show 3.
    Tools_AANS::update_smooth_horz(m.get(), 1, 0, "Slowness");
    EXPECT_EQ(radius->get(3, 4, 9), 1.0f);
    Tools_AANS::update_smooth_horz(m.get(), 1, 150, "Slowness");
    EXPECT_EQ(radius->get(3, 4, 9), 100.0f);
    Tools_AANS::update_smooth_horz(m.get(), 3, "Slowness");
    EXPECT_EQ(radius->get(3, 4, 9), 3.0f);
    EXPECT_EQ(radius->get(3, 4, 0), 3.0f);

    // The same bytes for any thread cap.
    std::vector<Bytes> results;
    CapOverride override;
    for (int cap : {1, 15}) {
        auto copy = m->clone(false);
        m->threeD_serialize_list_clear();
        // Each cap starts from the same formula rather than from the smoothed model, so any
        // difference in bytes can come only from the threads. The vertical smoothing runs on the
        // horizontal one's result and is covered by the same comparison.
        fillArray(copy->threeD_Get("Slowness"), [&](int i, int j, int k) { return 0.3 + 0.01 * ((i * 7 + j * 3 + k) % 11); });
        override.set(cap);
        Tools_AANS::update_smooth_horz(copy.get(), 5, 2, "Slowness", "Count");
        Tools_AANS::update_SmoothV(copy.get(), "Slowness", 1, 1, 0.2f);
        results.push_back(recordOf(*copy->threeD_Get("Slowness")));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NE(results[0], start);
}

// The horizontal smoothing keeps each thread's gap filler from layer to layer; the bytes must be
// those of the per-layer workers on a gap filler made fresh for every layer, as before.
TEST(ToolsAans, KeptGapFillerGivesTheBytesOfFreshOnes)
{
    TempDir dir;
    // Holes in the coverage, so that the gap filler has cells to fill.
    std::vector<std::pair<int, int>> holes;
    for (int i = 0; i < 13; ++i)
        for (int j = 0; j < 11; ++j)
            if ((i * 3 + j) % 4 == 0)
                holes.emplace_back(i, j);
    // With 17 layers and at most 15 threads, at least one kept gap filler has to serve more than
    // one layer.
    auto m = newAans(dir, aansGrid(13, 11, 50, 0, holes), 17, 500, 20, 400);
    m->grid_get("Elevation")->clear(400.0f);
    fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 0.3 + 0.01 * ((i * 7 + j * 3 + k * 5) % 13); });
    fillArray(m->threeD_Get("Count"), [](int i, int j, int k) { return (i + 2 * j + k) % 5; });
    const auto copy = m->clone(false);
    m->threeD_serialize_list_clear();

    // Before: one worker per layer in order on the calling thread, each with its own gap filler.
    for (bool weighted : {true, false})
        smoothLayerByLayer(*copy, weighted, weighted ? 5 : 4, weighted ? 2 : 1);
    const auto expected = recordOf(*copy->threeD_Get("Slowness"));
    const auto start = recordOf(*m->threeD_Get("Slowness"));
    CapOverride override;
    for (int cap : {1, 4, 15}) {
        override.set(cap);
        auto run = m->clone(false);
        m->threeD_serialize_list_clear();
        // Same order and radii as the reference: weighted 5 to 2 first, then unweighted 4 to 1 on
        // its result. The second pass reads what the first wrote, so swapping them would change
        // the bytes.
        Tools_AANS::update_smooth_horz(run.get(), 5, 2, "Slowness", "Count");
        Tools_AANS::update_smooth_horz(run.get(), 4, 1, "Slowness");
        EXPECT_EQ(recordOf(*run->threeD_Get("Slowness")), expected) << "cap " << cap;
    }
    EXPECT_NE(expected, start);
}

// The lanes' gap fillers are kept from one smoothing call to the next, whatever model the next
// call smooths: models of other sizes in turn (larger, smaller with holes, odd), on one and on
// three lanes. Every layer must get the bytes of a worker with a gap filler made for it alone.
TEST(ToolsAans, GapFillersKeptAcrossCallsOnModelsOfOtherSizesGiveTheBytesOfFreshOnes)
{
    TempDir dir;
    int made = 0;
    const auto model = [&](int nx, int ny, int layers, bool holes) {
        std::vector<std::pair<int, int>> uncovered;
        // The flag is part of the loop condition, so a model without holes gets an empty list.
        // With holes, a strip at j < 2 in the upper half of i is left out as well, which gives a
        // wider gap than the scattered cells do.
        for (int i = 0; holes && i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                if ((i * 3 + j) % 4 == 0 || (i > nx / 2 && j < 2))
                    uncovered.emplace_back(i, j);
        // The counter gives every model a folder of its own; the expected and the tested model
        // exist at the same time and would otherwise share one.
        auto m = newAans(dir, aansGrid(nx, ny, 50, 0, uncovered), layers, 500, 20, 400, "m" + std::to_string(++made));
        m->grid_get("Elevation")->clear(400.0f);
        fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 0.3 + 0.01 * ((i * 7 + j * 3 + k * 5) % 13); });
        fillArray(m->threeD_Get("Count"), [](int i, int j, int k) { return (i + 2 * j + k) % 5; });
        return m;
    };
    // One worker per layer in order, each with a gap filler of its own.
    const auto reference = [](AANS_Model& m, bool weighted) { smoothLayerByLayer(m, weighted, 5, 2); };
    struct Case {
        int nx, ny, layers;
        bool holes;
    };
    // The order matters: a large model leaves its gap filler to a smaller one with holes, then to
    // one narrower in x but longer in y, then to the first size again, now with holes. Contents or
    // sizes left over from the model before would show in the bytes.
    const Case cases[] = {{23, 19, 7, false}, {13, 11, 9, true}, {9, 17, 5, true}, {23, 19, 7, true}};
    CapOverride override;
    auto& kept = AANS_SmoothHorz_Thread::keptScratch();
    // The store is shared by the whole process, so what earlier tests left in it is dropped before
    // the counts are checked.
    kept.drop();
    for (int cap : {1, 3}) {
        override.set(cap);
        // How many gap fillers a call's lanes make depends on how their runs overlap: lanes that
        // run one after another take the same kept one in turn. With as many kept as lanes, no
        // lane makes one, so a call that gives back every lane's leaves exactly that many.
        while (kept.keptCount() < static_cast<size_t>(cap))
            kept.giveBack(std::make_unique<AANS_SmoothHorz_Thread::Scratch>(), 0);
        for (const Case& c : cases)
            for (bool weighted : {true, false}) {
                // Two equal models from the same formulas: the reference smooths one in place, the
                // tool the other.
                auto expected = model(c.nx, c.ny, c.layers, c.holes);
                auto m = model(c.nx, c.ny, c.layers, c.holes);
                const auto start = recordOf(*m->threeD_Get("Slowness"));
                capture([&] {
                    reference(*expected, weighted);
                    m->threeD_Get("SmoothRadius")->clear(0.0f);
                    if (weighted)
                        Tools_AANS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
                    else
                        Tools_AANS::update_smooth_horz(m.get(), 5, 2, "Slowness");
                });
                const std::string where = "cap " + std::to_string(cap) + ", " + std::to_string(c.nx) + " x " +
                                          std::to_string(c.ny) + " x " + std::to_string(c.layers) +
                                          (weighted ? " weighted" : "");
                EXPECT_EQ(recordOf(*m->threeD_Get("Slowness")), recordOf(*expected->threeD_Get("Slowness"))) << where;
                // Guards against a smoothing that does nothing on either side, which the
                // comparison above would pass.
                EXPECT_NE(recordOf(*m->threeD_Get("Slowness")), start) << where;
                // As many as there are lanes, so every lane gave back the one it took and none was
                // made in addition.
                EXPECT_EQ(kept.keptCount(), static_cast<size_t>(cap)) << where;
            }
    }
    kept.drop();
}

TEST(ToolsAans, SmoothingEdgeCases)
{
    TempDir dir;
    // Empty coverage: only "SmoothRadius" changes, to 0.
    {
        auto grid = aansGrid(4, 4);
        auto m = newAans(dir, grid, 6, 500, 20, 400, "empty");
        auto full = Partial3D_Float::instance(4, 4, 6);
        std::vector<float> col(6, 0.7f);
        full->insert(1, 1, col.data());
        grid->arrayBool2D_get("RayPath_Coverage", false)->clear(false);
        // Column (1, 1) holds data although the coverage is now empty. Both smoothings go by the
        // coverage, so its 0.7 must remain.
        m->m_threeD["Slowness"] = full;
        capture([&] {
            Tools_AANS::update_smooth_horz(m.get(), 5, 2, "Slowness");
            Tools_AANS::update_SmoothV(m.get(), "Slowness", 1, 1, 0.2f);
        });
        EXPECT_EQ(full->get(1, 1, 3), 0.7f);
    }
    auto m = newAans(dir, aansGrid(6, 6), 8, 500, 20, 400);
    auto s = m->threeD_Get("Slowness");
    fillArray(s, [](int i, int j, int k) { return 0.3 + 0.01 * i + 0.02 * j * j + 0.05 * k * k; });
    // With half windows of 0 each node is averaged only with itself. At (2, 3) that leaves 0.3 +
    // 0.01 * 2 + 0.02 * 9 + 0.05 k².
    Tools_AANS::update_SmoothV(m.get(), "Slowness", 0, 0, 0.2f);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(s->get(2, 3, k), 0.3 + 0.02 + 0.18 + 0.05 * k * k, 1e-5);

    // Layer range H: first = last with radii 2 and 4 smooths with 3; radii 0 leave it alone.
    auto ref = s->clone();
    Tools_AANS::update_SmoothH(m.get(), false, nullptr, "Velocity", 4, 0, 4, 0);
    EXPECT_EQ(recordOf(*s), recordOf(*ref));
    Tools_AANS::update_SmoothH(m.get(), false, nullptr, "Velocity", 4, 2, 4, 4);
    double sum = 0, sumW = 0;
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 5; ++j) {
            // The expected value at corner (0, 0): each neighbour weighs 1 / (steps in i + steps
            // in j + 1), so (1, 2) counts 1/4. The radius of 3 is cut off at the grid's edge,
            // which leaves the 4 x 4 nodes with i and j up to 3.
            const double w = 1.0 / (std::abs(0 - i) + std::abs(0 - j) + 1);
            if (i <= 3 && j <= 3) {
                sum += w * ref->get(i, j, 4);
                sumW += w;
            }
        }
    EXPECT_NEAR(s->get(0, 0, 4), sum / sumW, 1e-5);
    EXPECT_EQ(s->get(0, 0, 3), ref->get(0, 0, 3));

    // Layer range V: h is limited to [0.05, 20].
    for (const auto& [h, used] : {std::pair{0.01f, 0.05}, std::pair{50.0f, 20.0}}) {
        fillArray(s, [](int, int, int k) { return k == 3 ? 1.0 : 0.0; });
        Tools_AANS::update_SmoothV(m.get(), false, nullptr, "Slowness", 3, 3, 1, h);
        // A neighbour one level away weighs h / (1 + h). The spike of 1 with two zero neighbours
        // becomes 1 / (1 + 2w): about 0.913 for h = 0.05 and 0.344 for h = 20.
        const double w = used / (1 + used);
        EXPECT_NEAR(s->get(1, 1, 3), 1 / (1 + 2 * w), 1e-5) << h;
    }

    // A covered column the array lacks: skipped, one report.
    auto lacking = Partial3D_Float::instance(6, 6, 8);
    std::vector<float> col(8, 0.5f);
    lacking->insert(2, 2, col.data());
    m->m_threeD["Lacking"] = lacking;
    const auto c = capture([&] { Tools_AANS::update_smooth_horz(m.get(), 2, "Lacking"); });
    EXPECT_EQ(c.reports, 1);
    // Taking the missing neighbours as zeros would pull this below 0.5; averaged over existing
    // columns only, it stays exact.
    EXPECT_EQ(lacking->get(2, 2, 1), 0.5f);
}

// The layer edits' smoothings run their layers (horizontal) and their rows of columns (vertical)
// on the bounded runner's threads: the bytes are those of one thread, the values those of an
// independent computation, and the count reaches every layer or row.
TEST(ToolsAans, LayerSmoothingsOnManyThreadsGiveTheBytesOfOneAndTheValuesOfNumpy)
{
    TempDir dir;
    // The sizes, the hole pattern, the slowness formula and the polygon's limits are written out
    // again in the Python script below. Change them in both places, or the two sides compute
    // different models.
    constexpr int nx = 9, ny = 7, nz = 10;
    std::vector<std::pair<int, int>> holes;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if ((i * 3 + j) % 5 == 0)
                holes.emplace_back(i, j);
    auto m = newAans(dir, aansGrid(nx, ny, 50, 0, holes), nz, 500, 20, 400);
    fillArray(m->threeD_Get("Slowness"),
              [](int i, int j, int k) { return 0.3 + 0.01 * ((i * 7 + j * 3 + k * 5) % 13); });
    // Nodes 1 … 6 across and 1 … 4 up lie inside.
    auto box = std::make_shared<Polygon>();
    for (const auto& [x, y] : {std::pair{30.0, 30.0}, {330.0, 30.0}, {330.0, 230.0}, {30.0, 230.0}})
        box->add(x, y);

    struct Case {
        bool horizontal;
        bool inside;
        // For the range 3 to 20 the end is clipped to 9 before the radii 0 to 4 are spread over
        // it. Layer 4 then gets 0.67, rounded to 1, and layer 9 the full 4.
        int first, last;
        int a, b; // horizontal: radii at first and last; vertical: half window, and weight × 10
    };
    const Case cases[] = {
        {true, false, 1, 8, 1, 3},
        {true, true, 2, 7, 2, 2},
        {true, false, 3, 20, 0, 4}, // the last layer clipped, radius 0 at the top leaves layer 3 alone
        {false, false, 1, 8, 2, 10},
        {false, true, 0, 9, 3, 5},
    };
    const ThreadOverride machine(15);
    CapOverride override;
    for (const Case& c : cases) {
        const std::string label = std::string(c.horizontal ? "H " : "V ") + std::to_string(c.first) + "-" +
                                  std::to_string(c.last) + (c.inside ? " inside" : "");
        std::vector<Bytes> bytes;
        std::shared_ptr<AANS_Model> last;
        for (int cap : {1, 15}) {
            override.set(cap);
            auto run = m->clone(false);
            m->threeD_serialize_list_clear();
            // The count as it comes, and two threads of the runner meeting in it (with more than
            // one the first waits for a second one, which has a layer of its own meanwhile).
            std::mutex mutex;
            std::condition_variable met;
            std::set<std::thread::id> threads;
            int64_t highest = -1, total = -1, calls = 0;
            bool apart = false;
            // Called from the runner's threads, so everything it touches is guarded by the mutex.
            // The highest count is kept as a maximum because calls of different threads may arrive
            // out of order.
            const auto progress = [&](int64_t done, int64_t all) {
                std::unique_lock<std::mutex> lock(mutex);
                ++calls;
                highest = std::max(highest, done);
                total = all;
                // The opening call with 0 done comes before any work, and with a cap of 1 no
                // second thread exists to wait for.
                if (done == 0 || cap == 1)
                    return;
                threads.insert(std::this_thread::get_id());
                met.notify_all();
                // The wait lets go of the mutex, so a second thread can enter, add its id and wake
                // this one. The time limit makes a run on a single thread fail the check below
                // instead of hanging.
                if (threads.size() == 1)
                    apart = met.wait_for(lock, std::chrono::seconds(20), [&] { return threads.size() > 1; });
            };
            capture([&] {
                if (c.horizontal)
                    Tools_AANS::update_SmoothH(run.get(), c.inside, box, "Velocity", c.first, c.a, c.last, c.b,
                                               progress);
                else
                    Tools_AANS::update_SmoothV(run.get(), c.inside, box, "Velocity", c.first, c.last, c.a,
                                               c.b / 10.0f, progress);
            });
            // Horizontal work is counted by layers after clipping, so 3 to 20 gives 9 - 3 + 1 = 7,
            // including the layer left alone. Vertical work is counted by rows of columns, nx = 9
            // whatever the layer range.
            const int64_t expected = c.horizontal ? std::min(c.last, nz - 1) - c.first + 1 : nx;
            EXPECT_EQ(total, expected) << label;
            EXPECT_EQ(highest, expected) << label;
            // One call per finished layer or row, and the opening one with 0 done.
            EXPECT_EQ(calls, expected + 1) << label;
            if (cap > 1) {
                EXPECT_TRUE(apart) << label << ": the work ran on one thread";
            }
            bytes.push_back(recordOf(*run->threeD_Get("Slowness")));
            last = run;
        }
        EXPECT_EQ(bytes[0], bytes[1]) << label;
        EXPECT_NE(bytes[0], recordOf(*m->threeD_Get("Slowness"))) << label;

        // Reads from the untouched input and writes to a separate array, so no smoothed value
        // feeds its neighbours. Nodes outside the polygon are not changed but still count as
        // neighbours; uncovered ones weigh 0. The radius is worked out in float32 on purpose,
        // since a double could round to another whole number near a half.
        const std::string script = R"(
import sys
import numpy as np
horizontal, inside, first, last, a, b = (int(v) for v in sys.argv[1:7])
nx, ny, nz = 9, 7, 10
i, j, k = np.meshgrid(np.arange(nx), np.arange(ny), np.arange(nz), indexing='ij')
s = (0.3 + 0.01 * ((i * 7 + j * 3 + k * 5) % 13)).astype(np.float32)
covered = (np.arange(nx)[:, None] * 3 + np.arange(ny)[None, :]) % 5 != 0
x = 50.0 * np.arange(nx)[:, None] + 0 * np.arange(ny)[None, :]
y = 0 * np.arange(nx)[:, None] + 50.0 * np.arange(ny)[None, :]
keep = covered & ((x > 30) & (x < 330) & (y > 30) & (y < 230) if inside else True)
out = s.astype(np.float64)
last = min(last, nz - 1)
if horizontal:
    f = np.float32(0)
    c = np.float32((a + b) / 2.0)
    if first < last:
        f = np.float32(b - a) / np.float32(last - first)
        c = np.float32(a) - np.float32(first) * f
    di = np.abs(np.arange(-nx, nx + 1))
    for layer in range(first, last + 1):
        t = int(np.float32(np.float32(layer) * f + c + np.float32(0.5)))
        if t <= 0:
            continue
        for p in range(nx):
            for q in range(ny):
                if not keep[p, q]:
                    continue
                lo_i, hi_i, lo_j, hi_j = max(p - t, 0), min(p + t, nx - 1), max(q - t, 0), min(q + t, ny - 1)
                ii, jj = np.meshgrid(np.arange(lo_i, hi_i + 1), np.arange(lo_j, hi_j + 1), indexing='ij')
                w = 1.0 / (np.abs(ii - p) + np.abs(jj - q) + 1) * covered[ii, jj]
                out[p, q, layer] = np.sum(w * s[ii, jj, layer]) / (np.sum(w) + 1e-12)
else:
    h = min(max(b / 10.0, 0.05), 20.0)
    for p in range(nx):
        for q in range(ny):
            if not keep[p, q]:
                continue
            for layer in range(max(first, 0), last + 1):
                g = np.arange(max(layer - a, 0), min(layer + a, nz - 1) + 1)
                w = h / (np.abs(g - layer) + h)
                out[p, q, layer] = np.sum(w * s[p, q, g]) / (np.sum(w) + 1e-10)
print(' '.join(repr(float(np.float32(v))) for v in out.ravel()))
)";
        int status = -1;
        // Flags are passed as 1 or 0, which the script reads with int(). The last argument is sent
        // as the whole number and divided by 10 there, as in the call above.
        const std::string printed = runProgram({"/usr/bin/python3", "-c", script, std::to_string(c.horizontal),
                                                std::to_string(c.inside), std::to_string(c.first),
                                                std::to_string(c.last), std::to_string(c.a), std::to_string(c.b)},
                                               &status);
        ASSERT_EQ(status, 0) << printed;
        std::istringstream in(printed);
        const auto s = last->threeD_Get("Slowness");
        // The script prints with k running fastest, then j, then i, so the loops must keep this
        // nesting.
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                for (int k = 0; k < nz; ++k) {
                    double v = 0;
                    // Read even for columns the model lacks, because the script prints a value for
                    // every node; skipping one would shift all later ones.
                    ASSERT_TRUE(in >> v) << label;
                    if (s->m_pData[i][j]) {
                        EXPECT_NEAR(s->get(i, j, k), v, 1e-6) << label << " at " << i << " " << j << " " << k;
                    }
                }
    }
}
