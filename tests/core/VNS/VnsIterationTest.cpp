#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "VnsFixture.h"
#include "VnsPickPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 40 × 40 covered nodes of spacing 25, 20 levels down to 400 below a flat surface at 100.
std::shared_ptr<TomoVNS> iterationModel(const std::function<float(double)>& slowness)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 25, 0, 40, 40);
    auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            cover->put(i, j, true);
    std::vector<float> depths(20);
    for (int k = 0; k < 20; ++k)
        depths[static_cast<size_t>(k)] = static_cast<float>(400.0 * k / 19);
    std::shared_ptr<TomoVNS> model;
    capture([&] {
        model = std::make_shared<TomoVNS>("", "Iteration", flatTable("Shot", 100), flatTable("Station", 100), grid,
                                          list(depths));
    });
    auto s = model->threeD_Get("Slowness");
    auto z = model->threeD_Get("NodeZ");
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (int k = 0; k < 20; ++k)
                s->put(i, j, k, slowness(z->get(i, j, 0) - z->get(i, j, k)));
    return model;
}

float trueSlowness(double depth)
{
    return static_cast<float>(1000.0 / (1000.0 + depth));
}

// Mean absolute residual of the pass, the "Err" of the job's iteration line.
double meanError(const TomoVNS& m)
{
    return m.m_errorSumAbs / std::max(1.0, m.m_errorCount);
}

} // namespace

TEST(VnsIteration, OneIterationMovesTowardTheTrueModel)
{
    // Picks of the true model along three inlines and one crossline, timed analytically: the
    // velocity 1 + d / 1000 grows linearly with depth d (gradient g = 1 / 1000 from v0 = 1), so the
    // first arrival between two surface points x apart takes (2 / g) asinh(g x / (2 v0)); the ray of
    // the longest offset, 825, turns at depth 82, far inside the model's 400.
    std::vector<VnsPick> picks;
    for (int line = 0; line < 4; ++line)
        for (double shot = 100; shot <= 900; shot += 200)
            for (double receiver = 50; receiver <= 925; receiver += 25) {
                if (std::fabs(receiver - shot) < 50)
                    continue;
                const double fixed = line < 3 ? 250.0 * (line + 1) : 500.0;
                const double sx = line < 3 ? shot : fixed, sy = line < 3 ? fixed : shot;
                const double rx = line < 3 ? receiver : fixed, ry = line < 3 ? fixed : receiver;
                const double x = std::fabs(receiver - shot);
                picks.push_back({sx, sy, rx, ry, 2000.0 * std::asinh(x / 2000.0)});
            }
    ASSERT_GT(picks.size(), 500u);

    // The engine times the true model close to the analytic picks: the mean residual is the
    // discretisation's, under 2 % of the mean pick time (3.05 of 337 when written; a receiver
    // time read one column short gives 8.8).
    auto truth = iterationModel(trueSlowness);
    capture([&] { vnsPickPass(truth, picks, {4, 2, 32, true, {}}); });
    ASSERT_GT(truth->m_errorCount, 500);
    double meanPick = 0;
    for (const auto& p : picks)
        meanPick += p.observed / static_cast<double>(picks.size());
    const double atTruth = meanError(*truth);
    RecordProperty("residual_at_truth", std::to_string(atTruth));
    EXPECT_LT(atTruth, 0.02 * meanPick) << atTruth << " against a mean pick of " << meanPick;

    auto model = iterationModel([](double) { return 1000.0f / 1800.0f; });
    const auto start = model->threeD_Get("Slowness")->clone();
    capture([&] { vnsPickPass(model, picks, {4, 2, 32, true, {}}); });
    const double first = meanError(*model);
    ASSERT_GT(model->m_errorCount, 500);

    capture([&] {
        Tools_VNS::update_slowness(model.get(), 66, true);
        Tools_VNS::update_smooth_horz(model.get(), 5, 2, "Slowness", "Count");
        auto s = model->threeD_Get("Slowness");
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                if (float* c = s->m_pData[i][j])
                    for (int k = 0; k < 20; ++k)
                        c[k] = std::clamp(c[k], 1000.0f / 20000.0f, 1000.0f / 500.0f);
        Tools_VNS::update_SmoothV(model.get(), "Slowness", 1, 1, 0.2f);
        Tools_VNS::update_forceIncrease(model.get(), 1.0f, 1);
    });

    // The well-covered nodes (weight above the median of the covered ones) approach the truth;
    // from a constant start the rays stay near the surface, so these are shallow nodes.
    auto weight = model->threeD_Get("Weight");
    std::vector<float> weights;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (int k = 0; k < 20; ++k)
                if (weight->get(i, j, k) > 0)
                    weights.push_back(weight->get(i, j, k));
    ASSERT_FALSE(weights.empty());
    std::nth_element(weights.begin(), weights.begin() + static_cast<long>(weights.size() / 2), weights.end());
    const float median = weights[weights.size() / 2];
    auto now = model->threeD_Get("Slowness");
    auto z = model->threeD_Get("NodeZ");
    double before = 0;
    double after = 0;
    int nodes = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j)
            for (int k = 0; k < 20; ++k) {
                if (!(weight->get(i, j, k) > median))
                    continue;
                const float want = trueSlowness(z->get(i, j, 0) - z->get(i, j, k));
                before += std::fabs(start->get(i, j, k) - want);
                after += std::fabs(now->get(i, j, k) - want);
                ++nodes;
            }
    ASSERT_GT(nodes, 30);
    EXPECT_LT(after, 0.9 * before) << after / nodes << " against " << before / nodes;

    capture([&] { vnsPickPass(model, picks, {4, 2, 32, true, {}}); });
    const double second = meanError(*model);
    EXPECT_LT(second, 0.95 * first) << second << " against " << first;
}
