/*
 * Tests the rock-property relations in Tools_VNS, which read some named arrays of a TomoVNS model
 * and write others node by node. The Gardner tests go from velocity to density, back again with
 * weights that vary by node, and then fit the two coefficients. The shear tests derive velocity
 * ratio and Poisson's ratio from P and S, and fit a power law between them. Nodes with unusable
 * input keep their old value and are counted in the printed output, which the tests read along
 * with the arrays.
 */
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "Shared/Volumes/Partial3D_Float.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The last number of every line that starts with `prefix`, in order.
std::vector<double> printed(const std::string& out, const std::string& prefix)
{
    // The number is taken from behind the last space, so a matching line that ends in a space
    // would make stod throw.
    std::vector<double> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            values.push_back(std::stod(line.substr(line.find_last_of(' ') + 1)));
    return values;
}

std::shared_ptr<TomoVNS> modelAt(const TempDir& dir, int levels)
{
    // The directory is made before the model, since the model is given its path and saves its data
    // file there.
    fs::create_directories(dir / "vns");
    return vnsModel((dir / "vns").string(), 6, 5, levelDepths(levels));
}

} // namespace

TEST(VnsGardner, DensityFromVelocityAndUnusableNodes)
{
    auto m = vnsModel("");
    // Velocity is 1000 / slowness, so 0.5 means 2000. The one node with slowness 0 has no
    // velocity; its density of 7 shows later that it was left alone.
    fillArray(*m, "Slowness", [](int i, int j, int k) { return (i == 2 && j == 2 && k == 1) ? 0.0f : 0.5f; });
    fillArray(*m, "Density", [](int, int, int) { return 7.0f; });
    auto c = capture([&] { Tools_VNS::computeDensityUsingGardner(m.get(), 0.23, 0.25); });
    EXPECT_NEAR(at(*m, "Density", 3, 3, 0), 0.23 * std::pow(2000.0, 0.25), 1e-5);
    EXPECT_NEAR(at(*m, "Density", 3, 3, 0), 1.538, 5e-4);
    EXPECT_FLOAT_EQ(at(*m, "Density", 2, 2, 1), 7.0f);
    EXPECT_NE(c.out.find("Tools_VNS::computeDensityUsingGardner nodes left unchanged (unusable input) 1\n"),
              std::string::npos);
    EXPECT_EQ(c.reports, 0);

    // The inverse gives the slowness back.
    fillArray(*m, "Slowness", [](int, int, int) { return 1.0f; });
    capture([&] { Tools_VNS::computeSlownessUsingGardner(m.get(), 0.23, 0.25); });
    EXPECT_NEAR(at(*m, "Slowness", 3, 3, 0), 0.5f, 1e-5);
}

TEST(VnsGardner, BlendedWeightsByNode)
{
    TempDir dir;
    auto m = modelAt(dir, 11);
    // Density of velocity 2000, so the Gardner slowness is 0.5; the old slowness is 1.
    const float density = static_cast<float>(0.23 * std::pow(2000.0, 0.25));
    fillArray(*m, "Density", [&](int, int, int) { return density; });
    struct Case {
        int n1, n2;
        double p0, p1, p2, p3;
        std::vector<float> weights;
    };
    // Percentages are given at node 0, n1, n2 and 10, with straight lines between them. In the
    // first case 100 falls to 50 at node 2 (0.75 at node 1), stays there to node 6 and falls to 0
    // at node 10, which gives 0.375 at node 7.
    const std::vector<Case> cases = {
        {2, 6, 100, 50, 50, 0, {1, 0.75, 0.5, 0.5, 0.5, 0.5, 0.5, 0.375, 0.25, 0.125, 0}},
        {0, 20, 100, 50, 50, 0, {1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0}}, // N1 1, N2 nz − 2
        {2, 6, 100, 100, 100, 100, std::vector<float>(11, 1.0f)},
        {2, 6, 0, 0, 0, 0, std::vector<float>(11, 0.0f)},
    };
    for (const auto& t : cases) {
        fillArray(*m, "Slowness", [](int, int, int) { return 1.0f; });
        // The file of the case before is removed, so that finding it below proves that this call
        // saved the model.
        fs::remove(dir / "vns" / "threed.data");
        auto c = capture([&] {
            Tools_VNS::computeSlownessUsingGardner(m.get(), 0.23, 0.25, 0, t.p0, t.n1, t.p1, t.n2, t.p2, 10, t.p3);
        });
        const auto w = printed(c.out, "Tools_VNS::computeSlownessUsingGardner ");
        // Four other lines with the same prefix come before the eleven weights, hence the offset
        // of 4 below.
        ASSERT_EQ(w.size(), 4u + 11u);
        for (int k = 0; k < 11; ++k) {
            EXPECT_NEAR(w[4 + k], t.weights[k], 1e-5) << "node " << k;
            // The result mixes Gardner slowness 0.5 with the old 1: a weight of 0.75 gives 0.375 +
            // 0.25 = 0.625.
            EXPECT_NEAR(at(*m, "Slowness", 3, 2, k), 0.5 * t.weights[k] + (1 - t.weights[k]), 1e-5) << "node " << k;
        }
        EXPECT_TRUE(fs::exists(dir / "vns" / "threed.data"));
    }
}

TEST(VnsGardner, FitNarrowsAlphaInPassOneAndKeepsSuffixes)
{
    auto m = vnsModel("");
    fillArray(*m, "Slowness", [](int, int, int) { return 0.5f; });
    // True α 0.15 below the range: pass 1 holds it at 0.21, and pass 2 keeps what pass 1 fitted.
    fillArray(*m, "Density", [](int i, int j, int k) {
        return (i == 2 && j == 2 && k == 0) ? 0.0f : static_cast<float>(0.15 * std::pow(2000.0, 0.25));
    });
    // Preset to 9, so that a fitted 0.21 cannot be a value left from before.
    m->threeD_Get("Gardner_Alpha_Low")->clear(9.0f);
    auto c = capture([&] { Tools_VNS::computeGardnerAlphaBeta(m.get(), 0.25, 0.15, 0.31, 0.15, 0.35, "_Low"); });
    EXPECT_NEAR(at(*m, "Gardner_Alpha_Low", 3, 3, 1), 0.21f, 1e-5);
    // With alpha held at 0.21, beta takes up the rest: 0.25 + ln(0.15 / 0.21) / ln(2000) is about
    // 0.206, and 0.21 · 2000^0.206 gives the density back.
    EXPECT_NEAR(at(*m, "Gardner_Beta_Low", 3, 3, 1), 0.25 + std::log(0.15 / 0.21) / std::log(2000.0), 1e-4);
    EXPECT_NE(c.out.find("nodes left unchanged (unusable input) 1\n"), std::string::npos);

    // Now the true alpha, 0.35, is too high and is held at 0.25. The second suffix writes its own
    // arrays and must leave the "_Low" result as it was.
    fillArray(*m, "Density", [](int, int, int) { return static_cast<float>(0.35 * std::pow(2000.0, 0.25)); });
    capture([&] { Tools_VNS::computeGardnerAlphaBeta(m.get(), 0.25, 0.15, 0.31, 0.15, 0.35, "_High"); });
    EXPECT_NEAR(at(*m, "Gardner_Alpha_High", 3, 3, 1), 0.25f, 1e-5);
    EXPECT_NEAR(at(*m, "Gardner_Alpha_Low", 3, 3, 1), 0.21f, 1e-5);
}

TEST(VnsShear, RatioAndPoissonAsOneTable)
{
    auto m = vnsModel("");
    struct Case {
        float p, s, ratio, poisson;
    };
    // Poisson's ratio is (vp² − 2·vs²) / (2·(vp² − vs²)), cut to the limits 0.1 and 0.4 passed
    // below. For 2000 and 1000 that is 2 / 6; for 3000 and 1000 it is 7 / 16.
    const std::vector<Case> cases = {
        {2000, 1000, 2.0f, 1.0f / 3.0f},
        {50, 1, 10.0f, 0.4f},        // vp 100, vs 10; Poisson of the raw values, cut to 0.4
        {2000, 30000, 0.1f, 0.1f},   // S above 10·P
        {1400, 1000, 1.4f, 0.1f},    // vp² ≤ 2·vs²
        {3000, 1000, 3.0f, 0.4f},    // 0.4375 cut to 0.4
    };
    // With five cases i · 5 drops out of the remainder, so row j holds case j for every i, and the
    // uncovered columns cannot hide a case.
    const auto pick = [&](int i, int j) { return cases[static_cast<size_t>((i * 5 + j) % cases.size())]; };
    fillArray(*m, "P", [&](int i, int j, int) { return pick(i, j).p; });
    fillArray(*m, "S", [&](int i, int j, int) { return pick(i, j).s; });
    capture([&] {
        Tools_VNS::shear_ratio(m.get(), "P", "S", "Ratio");
        Tools_VNS::shear_poisson(m.get(), "P", "S", 0.1f, 0.4f);
    });
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (m->threeD_Get("P")->m_pData[i][j]) {
                EXPECT_NEAR(at(*m, "Ratio", i, j, 2), pick(i, j).ratio, 1e-5) << i << " " << j;
                EXPECT_NEAR(at(*m, "Poissons_Ratio", i, j, 2), pick(i, j).poisson, 1e-5) << i << " " << j;
            }
    // An unusable S keeps the node and is counted once per call.
    m->threeD_Get("S")->m_pData[2][2][0] = 0;
    m->threeD_Get("Ratio")->m_pData[2][2][0] = 5;
    auto c = capture([&] { Tools_VNS::shear_ratio(m.get(), "P", "S", "Ratio"); });
    EXPECT_FLOAT_EQ(at(*m, "Ratio", 2, 2, 0), 5.0f);
    EXPECT_NE(c.out.find("Tools_VNS::shear_ratio nodes left unchanged (unusable input) 1\n"), std::string::npos);
}

TEST(VnsShear, PowerLawFitStartsFromTheLeastSquaresLine)
{
    auto m = vnsModel("");
    // S grows with i, j and k, from 400 to 1470, which gives the line fit a spread of points. P
    // follows exactly as 2 · S^1.1.
    const auto s = [](int i, int j, int k) { return 400.0f + 30.0f * static_cast<float>(i * 5 + j) + 100.0f * k; };
    fillArray(*m, "S", s);
    fillArray(*m, "P", [&](int i, int j, int k) { return 2.0f * std::pow(s(i, j, k), 1.1f); });
    // Fits ln P = a · ln S + b by least squares over the covered nodes, as an independent check of
    // the printed line. The power law becomes straight in logarithms, so a should be 1.1 and
    // exp(b) 2.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    auto P = m->threeD_Get("P");
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (P->m_pData[i][j])
                for (int k = 0; k < 3; ++k) {
                    const double x = std::log(static_cast<double>(s(i, j, k)));
                    const double y = std::log(static_cast<double>(P->m_pData[i][j][k]));
                    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
                }
    const double a = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double b = (sy - a * sx) / n;
    auto c = capture([&] { Tools_VNS::shear_ab(m.get(), "P", "S", "Shear_Alpha", "Shear_Beta", 20, 1); });
    const auto slope = printed(c.out, "Tools_VNS::shear_ab lineAll->a() ");
    const auto factor = printed(c.out, "Tools_VNS::shear_ab exp(lineAll->b()) ");
    ASSERT_EQ(slope.size(), 1u);
    ASSERT_EQ(factor.size(), 1u);
    EXPECT_NEAR(slope[0], a, 1e-4);
    EXPECT_NEAR(slope[0], 1.1, 1e-3);
    EXPECT_NEAR(factor[0], std::exp(b), 1e-3);
    EXPECT_NEAR(factor[0], 2.0, 1e-2);
    int lines = 0;
    std::istringstream in(c.out);
    std::vector<double> errors;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Tools_VNS::shear_ab ", 0) == 0) {
            ++lines;
            const auto pos = line.find(" error ");
            if (pos != std::string::npos)
                errors.push_back(std::stod(line.substr(pos + 7)));
        }
    EXPECT_EQ(lines, 15);
    ASSERT_EQ(errors.size(), 12u);
    EXPECT_LT(errors.back(), 1.0);
    // Beta is the exponent and alpha the factor, so the fitted arrays must keep the 1.1 and 2 of
    // the starting line.
    EXPECT_NEAR(at(*m, "Shear_Beta", 3, 3, 1), 1.1f, 1e-3);
    EXPECT_NEAR(at(*m, "Shear_Alpha", 3, 3, 1), 2.0f, 1e-2);
}
