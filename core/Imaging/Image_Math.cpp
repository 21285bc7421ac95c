/*
 * Collects weighted samples and derives from pairs of them one common depth, then how far the
 * picks depart from it. The lists run in parallel and share m_count as their next free slot.
 * compute reads them without changing them, so it belongs after the last add and before print,
 * which reports what compute last stored.
 */
#include "Imaging/Image_Math.h"

#include "Imaging/ImagingPrint.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include <cmath>

namespace Velmora {

Image_Math::Image_Math()
    : m_angle(Array_Double_1D::instance(InitialLength))
    , m_pick(Array_Double_1D::instance(InitialLength))
    , m_weight(Array_Double_1D::instance(InitialLength))
    , m_slowness(Array_Double_1D::instance(InitialLength))
    , m_value(Array_Double_1D::instance(InitialLength))
{
}

void Image_Math::add(double angle, double pick, double weight, double slowness, double value)
{
    // put grows a list past its end.
    m_angle->put(m_count, angle);
    m_pick->put(m_count, pick);
    m_weight->put(m_count, weight);
    m_slowness->put(m_count, slowness);
    m_value->put(m_count, value);
    ++m_count;
}

bool Image_Math::compute()
{
    // Restarts ahead of the size test, so a call with too few samples still leaves it at zero.
    m_pairCount = 0;
    const int32_t n = m_count;
    if (n < MinimumSamples)
        return false;
    const double* a = m_angle->m_data;
    const double* p = m_pick->m_data;
    const double* w = m_weight->m_data;
    const double* s = m_slowness->m_data;

    double sumW = 1e-9;
    double sumWS = 0;
    for (int32_t i = 0; i < n; ++i) {
        sumW += w[i];
        sumWS += w[i] * s[i];
    }
    m_slownessMean = sumWS / sumW;
    m_weightMean = sumW / n;
    const double v = 1.0 / m_slownessMean;
    const double v2 = v * v;

    double total = 0;
    double weightSum = 1e-20;
    double pickSum = 0;
    for (int32_t j = 0; j + 1 < n; ++j) {
        const double tj = std::tan(a[j]);
        const double tj2 = tj * tj;
        // With 40 samples this gives at most 20 + 19 + ... + 1 = 210 pairs.
        for (int32_t k = j + PairGap; k < n; ++k) {
            const double tk = std::tan(a[k]);
            const double tk2 = tk * tk;
            const double e = p[k] * p[k] * v2;
            const double o = v2 * p[j] * p[j];
            const double f = e * (1 + tk2) - o * (1 + tj2);
            if (std::abs(f) <= 1e-6)
                continue;
            // g is the squared depth at which both samples would give the same ratio in the last
            // loop. v2 cancels out here and matters only for the 1e-6 limit on f.
            const double g = (e * tk2 * p[j] * p[j] * (1 + tj2) - o * tj2 * p[k] * p[k] * (1 + tk2)) / f;
            if (g <= 0)
                continue;
            ++m_pairCount;
            total += std::sqrt(g) * w[j] * w[k];
            weightSum += w[j] * w[k];
            pickSum += p[j] + p[k];
        }
    }
    const double z = total / weightSum;
    m_predictedDepth = z;
    // The 0.01 keeps this defined without pairs and lowers the mean a little: one pair of picks at
    // 1000 gives 990.1.
    m_pickMean = pickSum * 0.5 / (m_pairCount + 0.01);
    m_depthDifference = z - m_pickMean;

    double r = 0;
    double q = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double t = std::tan(a[i]);
        const double t2 = t * t;
        const double w2 = w[i] * w[i];
        // Where a pick equals z this fraction is 1 at any angle, so flat picks give a ratio of 1.
        r += std::sqrt(1 + t2) * p[i] / std::sqrt(t2 * p[i] * p[i] + z * z) * w2;
        q += w2;
    }
    m_ratio = r / q;
    m_weightSquaredMean = q / (n + 1);
    return std::isfinite(m_ratio) && std::isfinite(m_weightSquaredMean);
}

void Image_Math::print(const std::string& label)
{
    imaging_print(label, " NP ", m_pairCount, " Count ", m_count, " PredDepth ", m_predictedDepth, " AvgPick ",
                  m_pickMean, " Ratio ", m_ratio, " AvgQC ", m_weightMean, " AvgWeight ", m_weightSquaredMean,
                  " AvgVel ", 1.0 / m_slownessMean);
}

} // namespace Velmora
