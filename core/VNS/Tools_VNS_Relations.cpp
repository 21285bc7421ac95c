// Tools_VNS: relations between the model's slowness and other node arrays, the Gardner
// density relation and the shear-velocity arrays. A node whose input cannot enter a logarithm
// or a division keeps its values; such nodes are counted and printed once per call.

#include "VNS/Tools_VNS.h"

#include "Shared/Numerics/LineFit.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Columns.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

// ---- Gardner relations ----------------------------------------------------------------------------

void Tools_VNS::computeDensityUsingGardner(TomoVNS* model, double alpha, double beta)
{
    if (!model)
        return;
    std::cout << "Tools_VNS::computeDensityUsingGardner" << std::endl;
    std::cout << "Tools_VNS::computeDensityUsingGardner" << std::endl;
    const auto slowness = model->threeD_Get("Slowness");
    const auto density = model->threeD_Get("Density");
    const int32_t nz = model->m_nodeCountZ;
    // The relation density = alpha * V^beta is evaluated in logarithms, so ln(alpha) is needed
    // only once.
    const double lnAlpha = std::log(alpha);
    VNS_UnusableNodes unusable("Tools_VNS::computeDensityUsingGardner");
    // Density columns are looked up separately because the visit follows the slowness array; a
    // column without density storage is passed over uncounted.
    vns_eachColumn(model, slowness, [&](int32_t i, int32_t j) {
        const float* s = slowness->m_pData[i][j];
        float* d = vns_column(density, i, j);
        if (i % 10 == 0 && j == 0)
            std::cout << "Tools_VNS::computeDensityUsingGardner " << i << std::endl;
        if (!d)
            return;
        for (int32_t k = 0; k < nz; ++k) {
            // With alpha 0.31, beta 0.25 and slowness 0.4, V is 2500, V^0.25 is 7.071 and the
            // density 2.192. The value is formed before the slowness is tested, but it is stored
            // only when both pass.
            const double value = std::exp(lnAlpha + beta * std::log(1000.0 / s[k]));
            if (!vns_usable(s[k]) || !vns_usable(value)) {
                unusable.mark(i, j, k);
                continue;
            }
            d[k] = static_cast<float>(value);
        }
    });
    unusable.print();
    std::cout << "Tools_VNS::computeDensityUsingGardner done" << std::endl;
    model->threeD_save();
}

namespace {

// The Gardner velocity of a density, 0 when it cannot be formed.
double gardnerVelocity(double density, double lnAlpha, double beta)
{
    if (!vns_usable(density))
        return 0;
    // Inverts the density relation: V = (density / alpha)^(1 / beta). Density 2.192 with alpha
    // 0.31 and beta 0.25 gives back about 2500. The result 0 is the failure signal that
    // blendGardner tests for, so it must never stand for a real velocity.
    const double v = std::exp((std::log(density) - lnAlpha) / beta);
    return vns_usable(v) ? v : 0;
}

// Slowness blended with the Gardner slowness by a weight per node level.
void blendGardner(TomoVNS* model, double alpha, double beta, const std::vector<float>& weights, const char* label)
{
    const auto slowness = model->threeD_Get("Slowness");
    const auto density = model->threeD_Get("Density");
    const double lnAlpha = std::log(alpha);
    // The number of weights sets the depth of the loop, so callers must pass exactly one weight
    // per node level; more would run past the end of the columns.
    const auto nz = static_cast<int32_t>(weights.size());
    VNS_UnusableNodes unusable(label);
    vns_eachColumn(model, slowness, [&](int32_t i, int32_t j) {
        float* s = slowness->m_pData[i][j];
        const float* d = vns_column(density, i, j);
        if (!d)
            return;
        for (int32_t k = 0; k < nz; ++k) {
            const double v = gardnerVelocity(d[k], lnAlpha, beta);
            if (v == 0) {
                unusable.mark(i, j, k);
                continue;
            }
            const float w = weights[static_cast<size_t>(k)];
            // Weight 1 replaces the slowness, 0 keeps it. With w = 0.25, v = 2500 and an old
            // slowness of 0.5, the result is 0.25 * 0.4 + 0.75 * 0.5 = 0.475. The blend is made in
            // slowness, not velocity, and repeating the call blends again from the already changed
            // values.
            s[k] = static_cast<float>(w * (1000.0 / v) + (1 - w) * s[k]);
        }
    });
    unusable.print();
    model->threeD_save();
}

} // namespace

// Weight 1 on every level: slowness is replaced outright wherever the density gives a velocity.
void Tools_VNS::computeSlownessUsingGardner(TomoVNS* model, double alpha, double beta)
{
    if (!model)
        return;
    blendGardner(model, alpha, beta, std::vector<float>(static_cast<size_t>(model->m_nodeCountZ), 1.0f),
                 "Tools_VNS::computeSlownessUsingGardner");
}

// Turns four percentages into one weight per level by straight lines between control points, then
// blends as above. With 11 levels, N1 = 4, N2 = 8 and percentages 100, 50, 20, 0, level 2 gets 75,
// level 6 gets 35 and level 9 gets 10.
void Tools_VNS::computeSlownessUsingGardner(TomoVNS* model, double alpha, double beta, int node0, double percent0,
                                            int node1, double percent1, int node2, double percent2, int node3,
                                            double percent3)
{
    if (!model)
        return;
    const char* label = "Tools_VNS::computeSlownessUsingGardner ";
    std::cout << label << node0 << "  " << percent0 << std::endl;
    std::cout << label << node1 << "  " << percent1 << std::endl;
    std::cout << label << node2 << "  " << percent2 << std::endl;
    std::cout << label << node3 << "  " << percent3 << std::endl;
    const int32_t nz = model->m_nodeCountZ;
    const int32_t last = nz - 1;
    // At least 1, because the first ramp divides by N1; N2 is held to nz - 2 so that the last
    // ramp's divisor, last - N2, is at least 1.
    const int32_t N1 = std::max(node1, 1);
    const int32_t N2 = std::min(node2, nz - 2);
    // The control points are 0, N1, N2 and the deepest node; later rules override earlier ones.
    std::vector<double> percent(static_cast<size_t>(nz), 100.0);
    // Ignores levels outside the model: N1 may lie below the deepest node and N2 may be negative.
    const auto set = [&](int32_t k, double p) {
        if (k >= 0 && k < nz)
            percent[static_cast<size_t>(k)] = p;
    };
    set(0, percent0);
    set(N1, percent1);
    set(N2, percent2);
    set(last, percent3);
    // The bound on nz only saves work when N1 is too deep, but the slope still uses the full N1,
    // so such a ramp is cut off rather than squeezed.
    for (int32_t k = 1; k < std::min(N1, nz); ++k)
        set(k, percent0 + (percent1 - percent0) * k / N1);
    // Runs only when N2 exceeds N1 + 1, which also rules out a zero divisor.
    for (int32_t k = N1 + 1; k < N2; ++k)
        set(k, percent1 + (k - N1) * (percent2 - percent1) / (N2 - N1));
    // If node2 lies above node1, this ramp wins: with N1 = 6 and N2 = 3 it rewrites levels 4 and
    // deeper, including the value set at N1. Starting at 1 or later protects level 0 when N2 is
    // negative.
    for (int32_t k = std::max(N2 + 1, 1); k < last; ++k)
        set(k, percent2 + (k - N2) * (percent3 - percent2) / (last - N2));
    std::vector<float> weights(static_cast<size_t>(nz));
    for (int32_t k = 0; k < nz; ++k) {
        weights[static_cast<size_t>(k)] = static_cast<float>(percent[static_cast<size_t>(k)] / 100.0);
        std::cout << label << k << "  " << weights[static_cast<size_t>(k)] << std::endl;
    }
    blendGardner(model, alpha, beta, weights, "Tools_VNS::computeSlownessUsingGardner");
}

// Each node offers one equation, ln D = ln(alpha) + beta * ln V, for two unknowns. The method
// therefore alternates, solving alpha with beta held and then beta with alpha held, and the
// clipping and smoothing in between decide how the variation is shared.
void Tools_VNS::computeGardnerAlphaBeta(TomoVNS* model, double initialBeta, double minAlpha, double maxAlpha,
                                        double minBeta, double maxBeta, const std::string& suffix)
{
    if (!model)
        return;
    const auto slowness = model->threeD_Get("Slowness");
    const auto density = model->threeD_Get("Density");
    const auto A = model->threeD_Get("Gardner_Alpha" + suffix);
    const auto B = model->threeD_Get("Gardner_Beta" + suffix);
    // The first alpha sweep reads beta, so it needs a starting value; alpha is written before the
    // beta sweep reads it.
    B->clear(static_cast<float>(initialBeta));
    const int32_t nz = model->m_nodeCountZ;
    VNS_UnusableNodes unusable("Tools_VNS::computeGardnerAlphaBeta");
    // Runs step(s, d, a, b, k) on every node whose slowness and density can be used.
    const auto eachNode = [&](auto step) {
        vns_eachColumn(model, slowness, [&](int32_t i, int32_t j) {
            const float* s = slowness->m_pData[i][j];
            const float* d = vns_column(density, i, j);
            float* a = vns_column(A, i, j);
            float* b = vns_column(B, i, j);
            if (!d || !a || !b)
                return;
            for (int32_t k = 0; k < nz; ++k) {
                // The order of the tests matters: the logarithms are taken only after both inputs
                // pass, and a step that returns false marks the node as well.
                if (!vns_usable(s[k]) || !vns_usable(d[k]) || !step(std::log(1000.0 / s[k]), std::log(d[k]), a[k], b[k]))
                    unusable.mark(i, j, k);
            }
        });
    };
    for (int p = 1; p <= 2; ++p) {
        eachNode([](double lnV, double lnD, float& a, float& b) {
            // alpha = D / V^beta: density 2.192, V = 2500 and beta 0.25 give 0.31.
            const double value = std::exp(lnD - b * lnV);
            if (!vns_usable(value))
                return false;
            a = static_cast<float>(value);
            return true;
        });
        // The first round allows alpha only a quarter of its half-range around the middle, leaving
        // beta to take up more of the variation; the second allows all of it. For limits 0.2 and
        // 0.4 the clips are 0.275 to 0.325, then 0.2 to 0.4.
        const auto m = static_cast<float>((minAlpha + maxAlpha) / 2);
        float h = static_cast<float>((maxAlpha - minAlpha) / 2);
        if (p == 1)
            h /= 4;
        // Clipping comes before smoothing so that an extreme node can't spread into its
        // neighbours. The smoothing argument falls from 10 to 5 in the second round.
        A->clip(m - h, m + h);
        A->smooth(10 / p, 1.0f);
        eachNode([](double lnV, double lnD, float& a, float& b) {
            // ln V is 0 at a velocity of 1 and would be a zero divisor. Alpha is tested again
            // because clipping and smoothing have changed it since it was solved.
            if (lnV == 0 || !vns_usable(a))
                return false;
            // beta = ln(D / alpha) / ln V, using the smoothed alpha: 1.956 / 7.824 = 0.25 for the
            // numbers above.
            const double value = (lnD - std::log(a)) / lnV;
            if (!std::isfinite(value))
                return false;
            b = static_cast<float>(value);
            return true;
        });
        B->clip(static_cast<float>(minBeta), static_cast<float>(maxBeta));
        // Beta is smoothed last and alpha isn't solved again, so the final pair need not reproduce
        // a node's density exactly.
        B->smooth(10 / p, 1.0f);
    }
    unusable.print();
    model->threeD_save();
}

// ---- shear-velocity arrays ------------------------------------------------------------------------

namespace {

// Runs f(P, S, i, j) on every column the P array holds and the S array holds too.
template <typename F>
void eachShearColumn(TomoVNS* model, const std::shared_ptr<Partial3D_Float>& p,
                     const std::shared_ptr<Partial3D_Float>& s, F f)
{
    // The visit covers the columns of P only, hence the separate test for S.
    vns_eachColumn(model, p, [&](int32_t i, int32_t j) {
        if (const float* sc = vns_column(s, i, j))
            f(p->m_pData[i][j], sc, i, j);
    });
}

} // namespace

namespace {

// out(i, j, k) = value(P, S) at every node whose P and S can be used; the others are counted.
template <typename Value>
void shearPerNode(TomoVNS* model, const std::string& pName, const std::string& sName, const std::string& outName,
                  const char* label, Value value)
{
    const auto P = model->threeD_Get(pName);
    const auto S = model->threeD_Get(sName);
    const auto out = model->threeD_Get(outName);
    const int32_t nz = model->m_nodeCountZ;
    VNS_UnusableNodes unusable(label);
    eachShearColumn(model, P, S, [&](const float* p, const float* s, int32_t i, int32_t j) {
        float* o = vns_column(out, i, j);
        if (!o)
            return;
        for (int32_t k = 0; k < nz; ++k) {
            if (!vns_usable(p[k]) || !vns_usable(s[k])) {
                unusable.mark(i, j, k);
                continue;
            }
            // Reads and writes only this node, so the order of nodes doesn't affect the result.
            o[k] = value(p[k], s[k]);
        }
    });
    unusable.print();
}

} // namespace

void Tools_VNS::shear_ratio(TomoVNS* model, const std::string& pName, const std::string& sName,
                            const std::string& ratioName)
{
    if (!model)
        return;
    shearPerNode(model, pName, sName, ratioName, "Tools_VNS::shear_ratio", [](float p, float s) {
        // P is raised to at least 100 and S held between a tenth and ten times P, which keeps the
        // ratio within about 0.1 to 10. P = 3000 and S = 1500 give 2; P = 50 and S = 2000 become
        // 100 and 1000 and give 0.1.
        const float vp = std::max(p, 100.0f);
        const float vs = std::min(10 * vp, std::max(0.1f * vp, s));
        return vp / vs;
    });
}

void Tools_VNS::shear_poisson(TomoVNS* model, const std::string& pName, const std::string& sName, float minPoisson,
                              float maxPoisson)
{
    if (!model)
        return;
    shearPerNode(model, pName, sName, "Poissons_Ratio", "Tools_VNS::shear_poisson", [&](float p, float s) {
        const double vp = p;
        const double vs = s;
        // Poisson's ratio is 0.5 * (P² - 2S²) / (P² - S²). P = 2000 and S = 1000 give 0.5 * 2e6 /
        // 3e6 = 0.333. A positive d means P² exceeds 2S², so the divisor is positive too;
        // otherwise, as for 1400 and 1000, 0.1 is used. The limits apply to both cases.
        const double d = vp * vp - 2 * vs * vs;
        const double nu = d > 0 ? 0.5 * d / (vp * vp - vs * vs) : 0.1;
        return static_cast<float>(std::min<double>(maxPoisson, std::max<double>(minPoisson, nu)));
    });
}

// Fits P = alpha * S^beta, first as one straight line in logarithms over all nodes, then as slowly
// varying alpha and beta arrays refined in twelve passes. The misfit goes into "Shear_Error".
void Tools_VNS::shear_ab(TomoVNS* model, const std::string& pName, const std::string& sName,
                         const std::string& alphaName, const std::string& betaName, int, int)
{
    if (!model)
        return;
    const auto P = model->threeD_Get(pName);
    const auto S = model->threeD_Get(sName);
    const auto A = model->threeD_Get(alphaName);
    const auto B = model->threeD_Get(betaName);
    const auto E = model->threeD_Get("Shear_Error");
    const int32_t nz = model->m_nodeCountZ;
    VNS_UnusableNodes unusable("Tools_VNS::shear_ab");
    LineFit line;
    eachShearColumn(model, P, S, [&](const float* p, const float* s, int32_t i, int32_t j) {
        for (int32_t k = 0; k < nz; ++k) {
            if (!vns_usable(p[k]) || !vns_usable(s[k])) {
                unusable.mark(i, j, k);
                continue;
            }
            const float vp = std::max(p[k], 100.0f);
            // The same limits as in shear_ratio, so that odd pairs don't pull the line. The sweeps
            // further down use the unlimited values and bound their targets instead.
            const float vs = std::min(10 * vp, std::max(0.1f * vp, s[k]));
            line.add(std::log(vs), std::log(vp));
        }
    });
    // The line is ln P = a * ln S + b, so its slope starts beta and exp of its intercept starts
    // alpha. The passes below move from these values, so both arrays must be filled first.
    A->clear(static_cast<float>(std::exp(line.b())));
    B->clear(static_cast<float>(line.a()));
    std::cout << "Tools_VNS::shear_ab lineAll->a() " << line.a() << std::endl;
    std::cout << "Tools_VNS::shear_ab exp(lineAll->b()) " << std::exp(line.b()) << std::endl;
    std::cout << "Tools_VNS::shear_ab lineAll->b() " << line.b() << std::endl;
    // Runs step(P, S, α, β, e) on every node whose P and S can be used (ln S = 0 cannot).
    const auto eachNode = [&](auto step) {
        eachShearColumn(model, P, S, [&](const float* p, const float* s, int32_t i, int32_t j) {
            float* a = vns_column(A, i, j);
            float* b = vns_column(B, i, j);
            float* e = vns_column(E, i, j);
            if (!a || !b || !e)
                return;
            for (int32_t k = 0; k < nz; ++k) {
                if (!vns_usable(p[k]) || !vns_usable(s[k]) || s[k] == 1.0f) {
                    unusable.mark(i, j, k);
                    continue;
                }
                step(p[k], s[k], a[k], b[k], e[k]);
            }
        });
    };
    // Eight passes with the larger step and radius, then four with smaller ones to settle finer
    // detail.
    for (int it = 0; it < 12; ++it) {
        const float m = it < 8 ? 0.2f : 0.15f;
        const int radius = it < 8 ? 4 : 3;
        eachNode([m](float p, float s, float& a, float& b, float&) {
            // The alpha that would match P at the current beta, P / S^beta, kept within 1.1 to
            // 3.5. Only the fraction m of the way is taken: for P = 3000, S = 1500, beta 1 and
            // alpha 1.5, the target is 2 and alpha becomes 1.6.
            const float t = std::clamp(p / std::exp(b * std::log(s)), 1.1f, 3.5f);
            a = a + m * (t - a);
        });
        // Needed although the targets are bounded, because the starting alpha from the line may
        // lie outside. It also keeps alpha positive for the logarithm in the beta step.
        A->clip(1.1f, 3.5f);
        A->smooth(radius, 1.0f);
        eachNode([m](float p, float s, float& a, float& b, float&) {
            // Solves for beta with the new alpha: ln(3000 / 1.6) / ln(1500) = 1.031, so with m =
            // 0.2 beta moves from 1 to about 1.006.
            const float t = std::clamp((std::log(p) - std::log(a)) / std::log(s), 0.9f, 1.4f);
            b = b + m * (t - b);
        });
        B->clip(0.9f, 1.4f);
        B->smooth(radius, 1.0f);
        double sum = 0;
        double count = 0;
        eachNode([&](float p, float s, float& a, float& b, float& e) {
            // Signed, modelled minus actual P: alpha 1.6, beta 1 and S = 1500 against P = 3000
            // give -600. Each pass overwrites it, so the array ends with the last pass's misfit,
            // while the printed figure is the mean of the absolute values.
            e = a * std::exp(b * std::log(s)) - p;
            sum += std::fabs(e);
            count += 1;
        });
        // The small term avoids 0 / 0 when no node was usable; the error then prints as 0.
        std::cout << "Tools_VNS::shear_ab iter " << it << " error " << sum / (count + 1e-10) << std::endl;
    }
    // Marks come from the line fit and from all three sweeps of each pass, so the same node can be
    // marked many times before this single report.
    unusable.print();
}

} // namespace Velmora
