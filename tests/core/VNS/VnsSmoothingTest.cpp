#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/ModelGrid.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_SmoothHorz_Thread.h"
#include "VNS/VNS_SmoothVert_Thread.h"

#include "VnsLevels.h"
#include "Capture.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The farthest (Chebyshev) distance from (ci, cj) at which level k differs from 1: with a single
// spike at (ci, cj) on a level of ones, that is the smoothing radius the level used.
int reach(TomoVNS& m, int ci, int cj, int k)
{
    auto a = m.threeD_Get("Slowness");
    int r = -1;
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (const float* c = a->m_pData[i][j]; c && c[k] != 1.0f)
                r = std::max(r, std::max(std::abs(i - ci), std::abs(j - cj)));
    return r;
}

void spike(TomoVNS& m, int ci, int cj)
{
    fillArray(m, "Slowness", [&](int i, int j, int) { return i == ci && j == cj ? 50.0f : 1.0f; });
}

// A model of patterned slowness and counts on every level. With gapRows > 0, nodes on a diagonal
// pattern and the first gapRows columns of the far half of the rows are out of the coverage, so
// that every level has gaps to fill.
auto patternedModel(int nx, int ny, int levels, int gapRows)
{
    auto m = vnsModel("", nx, ny, levelDepths(levels));
    if (gapRows > 0) {
        auto coverage = m->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < ny; ++j)
                if ((i * 3 + j * 5) % 7 == 0 || (i > nx / 2 && j < gapRows))
                    coverage->put(i, j, false);
    }
    fillArray(*m, "Slowness", [](int i, int j, int k) {
        return 0.25f + 0.013f * static_cast<float>((i * 5 + j * 11 + k * 7) % 17) + 0.001f * static_cast<float>(k);
    });
    fillArray(*m, "Count", [](int i, int j, int k) { return static_cast<float>((i * 3 + j + k * 2) % 7); });
    return m;
}

} // namespace

TEST(VnsSmoothing, HorizontalRadiusPerLevel)
{
    struct Case {
        int nx;
        int surface;
        int minimum;
        bool threeArgument;
        std::vector<int> radii;
    };
    const Case cases[] = {
        {30, 9, 6, false, {9, 8, 7, 6, 6}},  {30, 4, 1, false, {4, 3, 2, 1, 1}},
        {30, 3, 0, false, {3, 2, 1, 1, 1}},  {30, 3, -4, false, {3, 2, 1, 1, 1}},
        {30, 10, 10, true, {10, 10, 10, 10, 10}}, {220, 3, 150, false, {100, 100, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        auto m = vnsModel("", c.nx, 5, levelDepths(5));
        const int ci = c.nx == 30 ? 15 : 1;
        spike(*m, ci, 2);
        capture([&] {
            if (c.threeArgument)
                Tools_VNS::update_smooth_horz(m.get(), c.surface, "Slowness");
            else
                Tools_VNS::update_smooth_horz(m.get(), c.surface, c.minimum, "Slowness");
        });
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(reach(*m, ci, 2, k), c.radii[static_cast<size_t>(k)]) << c.surface << "/" << c.minimum << " " << k;
        // "SmoothRadius" is made and zeroed by the unweighted forms.
        EXPECT_EQ(m->threeD_Get("SmoothRadius")->get(3, 3, 0), 0.0f);
    }
}

TEST(VnsSmoothing, HorizontalKeepsConstantLevelsAndFloorsWeights)
{
    auto m = vnsModel("", 12, 10, levelDepths(4));
    fillArray(*m, "Slowness", [](int, int, int k) { return 0.25f + 0.1f * static_cast<float>(k); });
    fillArray(*m, "Count", [](int i, int j, int) { return static_cast<float>((i * 3 + j) % 7); });
    capture([&] { Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness"); });
    capture([&] { Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count"); });
    auto s = m->threeD_Get("Slowness");
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 10; ++j) {
            if (!s->valid(i, j))
                continue;
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(s->get(i, j, k), 0.25f + 0.1f * static_cast<float>(k)) << i << " " << j;
        }

    // Weights below 0.1 (0 included) count as 0.1: the same result for 0, 0.05 and 0.1.
    std::vector<Bytes> results;
    for (float low : {0.0f, 0.05f, 0.1f, 0.4f}) {
        auto w = vnsModel("", 12, 10, levelDepths(3));
        fillArray(*w, "Slowness", [](int i, int j, int k) { return 0.3f + 0.01f * static_cast<float>((i * 7 + j * 3 + k) % 11); });
        fillArray(*w, "Count", [&](int i, int, int) { return i < 6 ? 2.0f : low; });
        capture([&] { Tools_VNS::update_smooth_horz(w.get(), 3, 1, "Slowness", "Count"); });
        results.push_back(bytesOf(w->threeD_Get("Slowness")));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_NE(results[0], results[3]);
}

TEST(VnsSmoothing, ThreeDimensionalWeights)
{
    auto m = vnsModel("", 6, 5, levelDepths(4));
    const auto value = [](int i, int j, int k) { return 0.2f + 0.01f * static_cast<float>(i + 2 * j) + 0.1f * static_cast<float>(k * k); };
    fillArray(*m, "Slowness", value);
    const auto before = bytesOf(m->threeD_Get("Slowness"));
    capture([&] { Tools_VNS::update_SmoothV(m.get(), "Slowness", 0, 0, 0.2f); });
    EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), before);

    // Vertical radius 1, strength 1: the levels above and below weigh 1/2.
    capture([&] { Tools_VNS::update_SmoothV(m.get(), "Slowness", 1, 0, 1.0f); });
    auto s = m->threeD_Get("Slowness");
    EXPECT_NEAR(s->get(2, 2, 1), (0.5 * value(2, 2, 0) + value(2, 2, 1) + 0.5 * value(2, 2, 2)) / 2, 1e-6);
    EXPECT_NEAR(s->get(2, 2, 0), (value(2, 2, 0) + 0.5 * value(2, 2, 1)) / 1.5, 1e-6);
    EXPECT_NEAR(s->get(2, 2, 3), (0.5 * value(2, 2, 2) + value(2, 2, 3)) / 1.5, 1e-6);

    // Horizontal radius 1 at level 0 with radius 0 vertically: direct neighbours weigh 1/6,
    // diagonal ones 1/36; the uncovered corner (0, 0) is left out of (1, 0)'s window.
    fillArray(*m, "Slowness", value);
    capture([&] { Tools_VNS::update_SmoothV(m.get(), "Slowness", 0, 1, 1.0f); });
    double sum = 0;
    double total = 0;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 1; ++j) {
            if (i == 0 && j == 0)
                continue;
            const double w = (0.2 / (std::abs(i - 1) + 0.2)) * (0.2 / (j + 0.2));
            sum += value(i, j, 0) * w;
            total += w;
        }
    EXPECT_NEAR(s->get(1, 0, 0), sum / total, 1e-6);

    // The weighted form multiplies by the weight (at least 0.001): a zero-weight neighbour level
    // still counts a little, a heavy one pulls the value.
    fillArray(*m, "Slowness", value);
    fillArray(*m, "Count", [](int, int, int k) { return k == 2 ? 1000.0f : 0.0f; });
    capture([&] { Tools_VNS::update_SmoothV_Weight(m.get(), "Slowness", "Count", 1, 1.0f); });
    EXPECT_NEAR(s->get(3, 3, 1), value(3, 3, 2), 0.01);
}

TEST(VnsSmoothing, PolygonForms)
{
    // top = bottom: the rounded mean of the radii (1 and 2 → 2); radius 0 skips the level.
    auto m = vnsModel("", 30, 30, levelDepths(4));
    spike(*m, 15, 15);
    capture([&] { Tools_VNS::update_SmoothH(m.get(), false, nullptr, "Slowness", 2, 1, 2, 2); });
    EXPECT_EQ(reach(*m, 15, 15, 2), 2);
    EXPECT_EQ(reach(*m, 15, 15, 1), 0);
    spike(*m, 15, 15);
    capture([&] { Tools_VNS::update_SmoothH(m.get(), false, nullptr, "Slowness", 0, 0, 3, 3); });
    EXPECT_EQ(reach(*m, 15, 15, 0), 0);
    EXPECT_EQ(reach(*m, 15, 15, 1), 1);
    EXPECT_EQ(reach(*m, 15, 15, 3), 3);

    // Inside set without a polygon smooths every node; "Velocity" smooths "Slowness".
    spike(*m, 15, 15);
    capture([&] { Tools_VNS::update_SmoothH(m.get(), true, nullptr, "Velocity", 0, 4, 0, 4); });
    EXPECT_EQ(reach(*m, 15, 15, 0), 4);

    // A polygon limits the smoothing to its nodes (x below 155: columns i ≤ 15).
    auto polygon = std::make_shared<Polygon>();
    for (auto [x, y] : {std::pair{-5.0, -5.0}, {155.0, -5.0}, {155.0, 305.0}, {-5.0, 305.0}})
        polygon->add(x, y);
    spike(*m, 15, 15);
    capture([&] { Tools_VNS::update_SmoothH(m.get(), true, polygon, "Slowness", 0, 3, 0, 3); });
    auto s = m->threeD_Get("Slowness");
    EXPECT_NE(s->get(13, 15, 0), 1.0f);
    EXPECT_EQ(s->get(16, 15, 0), 1.0f);

    // Vertical polygon form: strength clamped to 0.05..20.
    const auto ramp = [](int i, int j, int k) { return 0.2f + 0.01f * static_cast<float>(i + j) + 0.07f * static_cast<float>(k * k); };
    const auto vertical = [&](float strength, bool inside, std::shared_ptr<Polygon> p) {
        fillArray(*m, "Slowness", ramp);
        capture([&] { Tools_VNS::update_SmoothV(m.get(), inside, p, "Velocity", 0, 3, 1, strength); });
        return bytesOf(m->threeD_Get("Slowness"));
    };
    EXPECT_EQ(vertical(50, false, nullptr), vertical(20, false, nullptr));
    EXPECT_EQ(vertical(0.01f, false, nullptr), vertical(0.05f, false, nullptr));
    EXPECT_NE(vertical(1, false, nullptr), vertical(20, false, nullptr));
    EXPECT_EQ(vertical(1, true, nullptr), vertical(1, false, nullptr));
    vertical(1, true, polygon);
    EXPECT_NEAR(s->get(10, 10, 1), (0.5 * ramp(10, 10, 0) + ramp(10, 10, 1) + 0.5 * ramp(10, 10, 2)) / 2, 1e-6);
    EXPECT_EQ(s->get(20, 10, 1), ramp(20, 10, 1));
}

TEST(VnsSmoothing, CoverageConsistencyNamesOnlyTheFaultyArray)
{
    auto m = vnsModel("", 6, 5, levelDepths(3));
    m->threeD_Get("Count");
    m->threeD_Get("Weight");
    auto clean = capture([&] { Tools_VNS::checkCoverageArrayConsistency(m.get()); });
    EXPECT_EQ(clean.linesStartingWith("Tools_VNS::checkCoverageArrayConsistency ERROR "), 0);
    const float values[3] = {1, 1, 1};
    m->threeD_Get("Slowness")->insert(0, 0, values); // (0, 0) is not covered
    auto c = capture([&] { Tools_VNS::checkCoverageArrayConsistency(m.get()); });
    EXPECT_EQ(c.linesStartingWith("Tools_VNS::checkCoverageArrayConsistency ERROR "), 1);
    EXPECT_TRUE(c.printed("Tools_VNS::checkCoverageArrayConsistency ERROR Slowness"));
}

TEST(VnsSmoothing, SameBytesForEveryThreadCap)
{
    std::vector<Bytes> results;
    CapOverride override;
    for (int cap : {1, 15}) {
        override.set(cap);
        auto m = vnsModel("", 12, 9, levelDepths(64));
        fillArray(*m, "Slowness", [](int i, int j, int k) { return 0.3f + 0.01f * static_cast<float>((i * 7 + j * 3 + k) % 11); });
        fillArray(*m, "Count", [](int i, int j, int k) { return static_cast<float>((i + j * 5 + k) % 9); });
        capture([&] {
            Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
            Tools_VNS::update_smooth_horz(m.get(), 4, 1, "Slowness");
            Tools_VNS::update_SmoothV(m.get(), "Slowness", 1, 1, 0.2f);
            Tools_VNS::update_SmoothV_Weight(m.get(), "Slowness", "Count", 2, 1.0f);
            auto polygon = std::make_shared<Polygon>();
            for (auto [x, y] : {std::pair{25.0, 15.0}, {75.0, 15.0}, {75.0, 55.0}, {25.0, 55.0}})
                polygon->add(x, y);
            Tools_VNS::update_PolygonEdit(m.get(), true, false, polygon, "Slowness", 0, 63);
            auto selection = m->grid_get("InterpolationLevel");
            selection->m_data[6][6] = 1;
            Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false);
        });
        results.push_back(bytesOf(m->threeD_Get("Slowness")));
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(VnsSmoothing, ThousandLevelsRunOnBoundedThreads)
{
    auto m = vnsModel("", 10, 10, levelDepths(1000));
    fillArray(*m, "Slowness", [](int i, int j, int k) { return 0.3f + 0.001f * static_cast<float>(i + j + k % 5); });
    // The process's live threads, sampled while the smoothing runs under a cap of 3: one thread
    // per level would show far more. (A sample can miss a peak, never add one.)
    const CapOverride cap(3);
    const auto liveThreads = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Threads:", 0) == 0)
                return std::atoi(line.c_str() + 8);
        return 0;
    };
    int before = 0;
    int peak = 0;
    // Each smoothing watched on its own: a thread that a run has joined may still be counted by
    // the kernel for a moment, so the next run starts only when the count is back where it was.
    const auto watched = [&](const std::function<void()>& smoothing) {
        for (int i = 0; i < 5000 && liveThreads() > before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::atomic<bool> done{false};
        std::atomic<int> seen{0};
        std::thread watcher([&] {
            while (!done.load())
                seen.store(std::max(seen.load(), liveThreads()));
        });
        smoothing();
        done.store(true);
        watcher.join();
        peak = std::max(peak, seen.load());
    };
    capture([&] {
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer starts a helper thread of its own with the process's first thread.
        std::thread([] {}).join();
#endif
        before = liveThreads();
        watched([&] { Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness"); });
        watched([&] { Tools_VNS::update_SmoothV(m.get(), "Slowness", 1, 1, 0.2f); });
    });
    ASSERT_GT(before, 0);
    // The watcher, and the runner's threads beside the caller.
    EXPECT_LE(peak - before, 1 + 3) << "peak " << peak << " before " << before;
    EXPECT_GT(m->threeD_Get("Slowness")->get(5, 5, 999), 0.29f);
}

// The horizontal smoothing keeps each thread's gap filler and weight grid from level to level;
// the bytes must be those of the per-level workers on grids made fresh for every level, as the
// smoothing ran before. Levels of different sizes of data (uncovered nodes, zero weights) make
// a kept grid carry leftovers a fresh one lacks.
TEST(VnsSmoothing, KeptGridsGiveTheBytesOfFreshOnes)
{
    const auto made = [] {
        auto m = vnsModel("", 14, 11, levelDepths(23));
        fillArray(*m, "Slowness", [](int i, int j, int k) {
            return 0.25f + 0.013f * static_cast<float>((i * 5 + j * 11 + k * 7) % 17) + 0.001f * static_cast<float>(k);
        });
        fillArray(*m, "Count", [](int i, int j, int k) { return static_cast<float>((i * 3 + j + k * 2) % 7); });
        return m;
    };
    // Before: one worker per level in order on the calling thread, each making its own grids.
    const auto reference = [](TomoVNS& m, int surface, int minimum, bool weighted) {
        auto weight = m.threeD_Get("Count");
        if (!weighted)
            m.threeD_Get("SmoothRadius")->clear(0.0f);
        for (int k = 0; k < m.m_nodeCountZ; ++k) {
            VNS_SmoothHorz_Thread w(k, &m, "Slowness", surface, minimum);
            w.m_weight = weight->m_pData;
            if (weighted)
                w.run_weight();
            else
                w.run();
        }
    };
    auto expected = made();
    capture([&] {
        reference(*expected, 5, 2, true);
        reference(*expected, 4, 1, false);
    });
    CapOverride override;
    for (int cap : {1, 3, 15}) {
        override.set(cap);
        auto m = made();
        capture([&] {
            Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
            Tools_VNS::update_smooth_horz(m.get(), 4, 1, "Slowness");
        });
        EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), bytesOf(expected->threeD_Get("Slowness"))) << "cap " << cap;
    }
}

// One thread's kept grids carried across models of other sizes (larger, smaller, odd), with
// nodes taken out of the coverage so that every level has gaps to fill: each level must get the
// bytes of a worker on grids made for it alone (the smoothing's work buffers included).
TEST(VnsSmoothing, KeptGridsFromAnotherSizeGiveTheBytesOfFreshOnes)
{
    const auto made = [](int nx, int ny) { return patternedModel(nx, ny, 9, 3); };
    VNS_SmoothHorz_Thread::Scratch kept;
    for (auto [nx, ny] : {std::pair{17, 13}, {14, 11}, {9, 15}, {17, 13}}) {
        for (bool weighted : {true, false}) {
            auto expected = made(nx, ny);
            auto m = made(nx, ny);
            capture([&] {
                for (int k = 0; k < m->m_nodeCountZ; ++k) {
                    VNS_SmoothHorz_Thread fresh(k, expected.get(), "Slowness", 5, 2);
                    VNS_SmoothHorz_Thread reused(k, m.get(), "Slowness", 5, 2);
                    fresh.m_weight = expected->threeD_Get("Count")->m_pData;
                    reused.m_weight = m->threeD_Get("Count")->m_pData;
                    if (weighted) {
                        fresh.run_weight();
                        reused.run_weight(kept);
                    } else {
                        fresh.run();
                        reused.run(kept);
                    }
                }
            });
            EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), bytesOf(expected->threeD_Get("Slowness")))
                << nx << " x " << ny << (weighted ? " weighted" : "");
            EXPECT_NE(bytesOf(m->threeD_Get("Slowness")), bytesOf(made(nx, ny)->threeD_Get("Slowness")));
        }
    }
}

// The per-level operations on a model large enough that the thread rule gives every cap its
// threads (128 × 128 nodes × 120 levels): the same bytes on 1, 2, 3 and 15 threads, with
// uncovered nodes and columns missing from the smoothed array.
TEST(VnsSmoothing, SameBytesOnOneTwoThreeAndFifteenThreads)
{
    const auto made = [] {
        auto m = vnsModel("", 128, 128, levelDepths(120));
        fillArray(*m, "Slowness", [](int i, int j, int k) {
            return 0.3f + 0.01f * static_cast<float>((i * 7 + j * 3 + k * 5) % 13) + 0.0001f * static_cast<float>(k);
        });
        fillArray(*m, "Count", [](int i, int j, int k) { return static_cast<float>((i * 3 + j * 5 + k) % 11); });
        auto coverage = m->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
        for (int i = 0; i < 128; ++i)
            for (int j = 0; j < 128; ++j)
                if ((i * 5 + j * 3) % 17 == 0 || (i > 100 && j < 20)) {
                    coverage->put(i, j, false);
                    if (i > 100)
                        m->threeD_Get("Slowness")->remove(i, j);
                }
        auto selection = m->grid_get("InterpolationLevel");
        for (int i = 40; i < 60; ++i)
            for (int j = 30; j < 90; ++j)
                selection->m_data[i][j] = 1;
        return m;
    };
    const Bytes unsmoothed = bytesOf(made()->threeD_Get("Slowness"));
    std::vector<Bytes> results;
    CapOverride override;
    for (int cap : {1, 2, 3, 15}) {
        override.set(cap);
        auto m = made();
        capture([&] {
            Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
            Tools_VNS::update_smooth_horz(m.get(), 4, 1, "Slowness");
            Tools_VNS::update_SmoothV(m.get(), "Slowness", 1, 1, 0.2f);
            Tools_VNS::update_SmoothV_Weight(m.get(), "Slowness", "Count", 2, 1.0f);
            Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false);
        });
        results.push_back(bytesOf(m->threeD_Get("Slowness")));
    }
    EXPECT_NE(results[0], unsmoothed);
    for (size_t k = 1; k < results.size(); ++k)
        EXPECT_TRUE(results[k] == results[0]) << "cap #" << k;
}

// A small model (10 × 10 nodes × 100 levels) is not worth sharing: under a cap of 15 the
// per-level operations run on the calling thread alone.
TEST(VnsSmoothing, SmallWorkRunsOnTheCallingThread)
{
    auto m = vnsModel("", 10, 10, levelDepths(100));
    fillArray(*m, "Slowness", [](int i, int j, int k) { return 0.3f + 0.01f * static_cast<float>((i * 3 + j + k) % 7); });
    fillArray(*m, "Count", [](int i, int j, int k) { return static_cast<float>((i + j * 3 + k) % 40); });
    m->grid_get("InterpolationLevel")->m_data[4][4] = 1;
    const auto liveThreads = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Threads:", 0) == 0)
                return std::atoi(line.c_str() + 8);
        return 0;
    };
    const CapOverride cap(15);
    const Bytes before = bytesOf(m->threeD_Get("Slowness"));
    int threadsBefore = 0;
    int peak = 0;
    capture([&] {
#if defined(__SANITIZE_THREAD__)
        std::thread([] {}).join();
#endif
        threadsBefore = liveThreads();
        std::atomic<bool> done{false};
        std::atomic<int> seen{0};
        // The watcher says it runs before the operations start.
        std::atomic<bool> watching{false};
        std::thread watcher([&] {
            watching.store(true);
            while (!done.load())
                seen.store(std::max(seen.load(), liveThreads()));
        });
        while (!watching.load())
            std::this_thread::yield();
        for (int round = 0; round < 3; ++round) {
            Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
            Tools_VNS::update_SmoothV(m.get(), "Slowness", 1, 1, 0.2f);
            Tools_VNS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false);
        }
        done.store(true);
        watcher.join();
        peak = seen.load();
    });
    ASSERT_GT(threadsBefore, 0);
    // The watcher alone beside the threads there were.
    EXPECT_LE(peak, threadsBefore + 1) << "peak " << peak << " before " << threadsBefore;
    EXPECT_NE(bytesOf(m->threeD_Get("Slowness")), before);
}

// The lanes' grids are kept from one smoothing call to the next, whatever model the next call
// smooths: a large model, then a smaller one with more levels and gaps in its coverage, then the
// large one again, on several lanes each. Every level must get the bytes of a worker on grids
// made for that level alone, as before the grids were kept.
TEST(VnsSmoothing, GridsKeptAcrossCallsOnModelsOfOtherSizesGiveTheBytesOfFreshOnes)
{
    const auto made = [](int nx, int ny, int levels, bool gaps) { return patternedModel(nx, ny, levels, gaps ? 4 : 0); };
    // One worker per level in order, each on grids of its own.
    const auto reference = [](TomoVNS& m, bool weighted) {
        auto weight = m.threeD_Get("Count");
        if (!weighted)
            m.threeD_Get("SmoothRadius")->clear(0.0f);
        for (int k = 0; k < m.m_nodeCountZ; ++k) {
            VNS_SmoothHorz_Thread w(k, &m, "Slowness", 5, 2);
            w.m_weight = weight->m_pData;
            if (weighted)
                w.run_weight();
            else
                w.run();
        }
    };
    struct Case {
        int nx, ny, levels;
        bool gaps;
    };
    // 70 × 60 × 48 and 41 × 37 × 130 nodes and levels: enough work for three lanes on cap 3.
    const Case cases[] = {{70, 60, 48, false}, {41, 37, 130, true}, {70, 60, 48, true}, {41, 37, 130, false}};
    CapOverride override;
    VNS_SmoothHorz_Thread::keptScratch().drop();
    for (int cap : {1, 3}) {
        override.set(cap);
        for (const Case& c : cases)
            for (bool weighted : {true, false}) {
                auto expected = made(c.nx, c.ny, c.levels, c.gaps);
                auto m = made(c.nx, c.ny, c.levels, c.gaps);
                capture([&] {
                    reference(*expected, weighted);
                    if (weighted)
                        Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness", "Count");
                    else
                        Tools_VNS::update_smooth_horz(m.get(), 5, 2, "Slowness");
                });
                const std::string where = "cap " + std::to_string(cap) + ", " + std::to_string(c.nx) + " x " +
                                          std::to_string(c.ny) + " x " + std::to_string(c.levels) +
                                          (weighted ? " weighted" : "");
                EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), bytesOf(expected->threeD_Get("Slowness"))) << where;
                EXPECT_NE(bytesOf(m->threeD_Get("Slowness")),
                          bytesOf(made(c.nx, c.ny, c.levels, c.gaps)->threeD_Get("Slowness")))
                    << where;
                // The next call finds this call's grids.
                EXPECT_GE(VNS_SmoothHorz_Thread::keptScratch().keptCount(), 1u) << where;
            }
    }
    EXPECT_GE(VNS_SmoothHorz_Thread::keptScratch().keptCount(), 3u);
    VNS_SmoothHorz_Thread::keptScratch().drop();
    EXPECT_EQ(VNS_SmoothHorz_Thread::keptScratch().keptCount(), 0u);
}

// The coverage check against arrays and a coverage mask whose extents differ from the grid's
// (smaller, larger, one row or column short): the arrays it names must be those a plain
// node-by-node test names, with nodes outside an extent neither covered nor holding a column.
TEST(VnsSmoothing, CoverageConsistencyOnArraysOfOtherExtents)
{
    auto m = vnsModel("", 9, 7, levelDepths(4));
    auto mask = Array_Bool_2D::instance(8, 6);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j)
            mask->put(i, j, (i + 2 * j) % 5 != 0);
    m->m_modelGrid->arrayBool2D_put("RayPath_Coverage", mask);
    const float values[4] = {1, 2, 3, 4};
    // A volume whose columns are exactly the covered nodes of the given extents, then changed.
    const auto volume = [&](int n1, int n2, const std::function<void(Partial3D_Float&)>& change) {
        auto a = Partial3D_Float::instance(n1, n2, 4);
        for (int i = 0; i < n1; ++i)
            for (int j = 0; j < n2; ++j)
                if (mask->get(i, j) && i < 8 && j < 6)
                    a->insert(i, j, values);
        change(*a);
        return a;
    };
    const auto none = [](Partial3D_Float&) {};
    m->m_threeD.clear();
    m->m_threeD["Exact"] = volume(8, 6, none);
    m->m_threeD["Larger"] = volume(11, 9, none);
    m->m_threeD["LargerWithOutside"] = volume(11, 9, [&](Partial3D_Float& a) { a.insert(8, 2, values); });
    m->m_threeD["Smaller"] = volume(5, 4, none);
    m->m_threeD["ShortRow"] = volume(8, 5, none);
    m->m_threeD["MissingCovered"] = volume(8, 6, [&](Partial3D_Float& a) { a.remove(7, 5); });
    m->m_threeD["ExtraUncovered"] = volume(8, 6, [&](Partial3D_Float& a) { a.insert(0, 0, values); });
    m->m_threeD["GridSized"] = volume(9, 7, none);
    m->m_threeD["GridSizedLastNode"] = volume(9, 7, [&](Partial3D_Float& a) { a.insert(8, 6, values); });

    // The plain test: coverage through get() (false outside the mask), columns through the
    // extents, over the grid's nodes.
    std::vector<std::string> expected;
    for (const auto& [name, a] : m->m_threeD) {
        bool bad = false;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 7; ++j) {
                const bool column = i < a->m_length1 && j < a->m_length2 && a->m_pData[i][j] != nullptr;
                bad = bad || mask->get(i, j) != column;
            }
        if (bad)
            expected.push_back(name);
    }
    ASSERT_EQ(expected, (std::vector<std::string>{"ExtraUncovered", "GridSizedLastNode", "LargerWithOutside",
                                                  "MissingCovered", "ShortRow", "Smaller"}));
    const auto c = capture([&] { Tools_VNS::checkCoverageArrayConsistency(m.get()); });
    EXPECT_EQ(c.linesStartingWith("Tools_VNS::checkCoverageArrayConsistency ERROR "),
              static_cast<int>(expected.size()));
    for (const auto& name : expected)
        EXPECT_TRUE(c.printed("Tools_VNS::checkCoverageArrayConsistency ERROR " + name)) << name;
}

namespace {

// The three-dimensional smoothing of level L as a plain loop, one level at a time: every covered
// node of the level takes, window row by row, column by column and level by level, the weighted
// mean of the source. The reference for the smoothing that takes a node's levels together.
void referenceSmoothLevel(TomoVNS& m, float*** source, float*** target, float*** weight, int L, int radiusV,
                          int radiusH, float strength)
{
    const auto mask = m.m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    const int nx = std::min(m.m_modelGrid->m_nodeCountX, mask->m_length1);
    const int ny = std::min(m.m_modelGrid->m_nodeCountY, mask->m_length2);
    const int nz = m.m_nodeCountZ;
    const int a = std::max(0, radiusV);
    const int h = std::max(0, radiusH);
    const double s = strength;
    const int kmin = std::max(L - a, 0);
    const int kmax = std::min(L + a, nz - 1);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            float* out = target[i][j];
            if (!mask->get(i, j) || !out)
                continue;
            double sum = 0;
            double total = 1e-12;
            for (int ii = std::max(i - h, 0); ii <= std::min(i + h, nx - 1); ++ii)
                for (int jj = std::max(j - h, 0); jj <= std::min(j + h, ny - 1); ++jj) {
                    const float* src = source[ii][jj];
                    if (!mask->get(ii, jj) || !src)
                        continue;
                    const float* wc = weight ? weight[ii][jj] : nullptr;
                    if (weight && !wc)
                        continue;
                    const double wh = (0.2 / (std::abs(i - ii) + 0.2)) * (0.2 / (std::abs(j - jj) + 0.2));
                    for (int k = kmin; k <= kmax; ++k) {
                        double w = wh * (s / (s + std::abs(k - L)));
                        if (weight)
                            w *= std::max(0.001f, wc[k]);
                        sum += src[k] * w;
                        total += w;
                    }
                }
            out[L] = static_cast<float>(sum / total);
        }
}

} // namespace

// A node's levels smoothed together give, level for level, the bytes of the plain one-level loop:
// on models of one row, one column or one level, windows reaching past the levels, radii of 0 and
// below, runs of levels that start or end inside the model, gaps in the coverage, columns the
// array or the weights lack, and weights of 0 and NaN; through the operation on 1 and 3 threads too
// (the largest models are worth two).
TEST(VnsSmoothing, ThreeDimensionalLevelsTogetherGiveTheBytesOfOneLevelAtATime)
{
    struct Case {
        int nx;
        int ny;
        int levels;
        int gapRows;
        int radiusV;
        int radiusH;
        float strength;
        bool weighted;
    };
    const Case cases[] = {
        {9, 7, 13, 2, 1, 1, 0.2f, false}, {9, 7, 13, 2, 2, 1, 1.0f, true},  {1, 6, 5, 0, 1, 2, 0.2f, false},
        {6, 1, 5, 0, 1, 1, 0.5f, true},   {5, 5, 1, 0, 3, 1, 0.2f, false}, {5, 5, 1, 0, 1, 1, 0.2f, true},
        {7, 8, 4, 3, 9, 0, 0.3f, true},   {7, 8, 6, 1, 0, 2, 1.0f, false}, {10, 9, 17, 2, -1, -2, 0.2f, true},
        {8, 6, 2, 1, 1, 3, 0.05f, false}, {60, 50, 45, 4, 1, 1, 0.2f, false}, {60, 50, 45, 4, 2, 1, 1.0f, true},
    };
    for (const auto& c : cases) {
        const auto made = [&] {
            auto m = patternedModel(c.nx, c.ny, c.levels, c.gapRows);
            auto s = m->threeD_Get("Slowness");
            auto w = m->threeD_Get("Count");
            if (c.nx > 2 && c.ny > 2) {
                s->remove(c.nx - 1, 1);
                w->remove(1, c.ny - 1);
            }
            // A −0 value and a NaN weight, each in a column the window reads.
            int marked = 0;
            for (int i = 0; i < c.nx; ++i)
                for (int j = 0; j < c.ny; ++j)
                    if (s->m_pData[i][j] && w->m_pData[i][j] && (i + j) % 3 == 1 && marked++ < 2) {
                        s->m_pData[i][j][c.levels - 1] = -0.0f;
                        w->m_pData[i][j][0] = std::nanf("");
                    }
            EXPECT_GT(marked, 0);
            // Huge values of opposite signs in two columns of equal window weight around a node:
            // they cancel in its sums, which leaves the rounding of every term before them, so
            // any other order of the terms gives other bytes.
            for (int i = 1; i + 1 < c.nx; ++i)
                for (int j = 0; j < c.ny; ++j) {
                    float* up = s->m_pData[i - 1][j];
                    float* down = s->m_pData[i + 1][j];
                    if (!up || !down || !w->m_pData[i - 1][j] || !w->m_pData[i + 1][j] || (i + 2 * j) % 5 != 0)
                        continue;
                    for (int k = 0; k < c.levels; ++k) {
                        up[k] = 1e30f * (1.0f + 0.37f * static_cast<float>(k % 3));
                        down[k] = -up[k];
                        w->m_pData[i + 1][j][k] = w->m_pData[i - 1][j][k];
                    }
                }
            return m;
        };
        const std::string label = std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.levels) +
                                  " radii " + std::to_string(c.radiusV) + "/" + std::to_string(c.radiusH);

        auto expected = made();
        auto expectedSource = expected->threeD_Get("Slowness")->clone();
        auto expectedWeight = c.weighted ? expected->threeD_Get("Count")->m_pData : nullptr;
        for (int k = 0; k < c.levels; ++k)
            referenceSmoothLevel(*expected, expectedSource->m_pData, expected->threeD_Get("Slowness")->m_pData,
                                 expectedWeight, k, c.radiusV, c.radiusH, c.strength);
        const Bytes want = bytesOf(expected->threeD_Get("Slowness"));
        ASSERT_NE(want, bytesOf(expectedSource)) << label;

        // Runs of levels and rows in parts that meet nowhere else, and each level alone.
        const auto split = [&](int levelStep, int rowStep, bool oneLevel) {
            auto m = made();
            auto source = m->threeD_Get("Slowness")->clone();
            auto target = m->threeD_Get("Slowness");
            VNS_SmoothVert_Thread w(0, m.get(), "Slowness", c.radiusV, c.radiusH, c.strength, source->m_pData,
                                    target->m_pData);
            if (c.weighted)
                w.m_weight = m->threeD_Get("Count")->m_pData;
            for (int first = -1; first < c.levels; first += levelStep)
                for (int row = 0; row < c.nx; row += rowStep) {
                    if (oneLevel) {
                        w.m_level = first;
                        c.weighted ? w.run_weight(row, row + rowStep) : w.run(row, row + rowStep);
                    } else {
                        c.weighted ? w.run_weight_levels(first, first + levelStep, row, row + rowStep)
                                   : w.run_levels(first, first + levelStep, row, row + rowStep);
                    }
                }
            return bytesOf(target);
        };
        EXPECT_EQ(split(c.levels + 2, c.nx, false), want) << label << " all levels";
        EXPECT_EQ(split(3, 2, false), want) << label << " three levels, two rows";
        EXPECT_EQ(split(1, 1, true), want) << label << " one level at a time";

        CapOverride cap;
        for (int threads : {1, 3}) {
            cap.set(threads);
            auto m = made();
            capture([&] {
                if (c.weighted)
                    Tools_VNS::update_SmoothV_Weight(m.get(), "Slowness", "Count", c.radiusV, c.strength);
                else
                    Tools_VNS::update_SmoothV(m.get(), "Slowness", c.radiusV, c.radiusH, c.strength);
            });
            // The weighted form's window is one column each way.
            if (c.weighted && c.radiusH != 1)
                continue;
            EXPECT_EQ(bytesOf(m->threeD_Get("Slowness")), want) << label << " on " << threads << " threads";
        }
    }
}
