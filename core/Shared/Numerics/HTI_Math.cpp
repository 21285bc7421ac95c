/*
 * Finds the mean, direction and strength of a two-lobed variation over azimuth by trying a fixed
 * grid of candidates. The order is clear, then set per bin, then compute, which reads the weights
 * and ratios and leaves its results in the members. Bins never set keep weight 0 and so add
 * nothing to any sum.
 */
#include "Shared/Numerics/HTI_Math.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velmora {

HTI_Math::HTI_Math(int32_t bins)
    : m_bins(std::max(bins, 0))
    , m_values(Array_Double_1D::instance(static_cast<uint64_t>(m_bins)))
    , m_weights(Array_Double_1D::instance(static_cast<uint64_t>(m_bins)))
    , m_ratios(Array_Double_1D::instance(static_cast<uint64_t>(m_bins)))
    , m_residuals(Array_Double_1D::instance(static_cast<uint64_t>(m_bins)))
{
    clear();
}

void HTI_Math::clear()
{
    m_values->clear(0);
    m_weights->clear(0);
    m_ratios->clear(0);
    m_residuals->clear(0);
    m_binsSet = 0;
    m_maxBin = 0;
    // Starts above every valid bin so that the first accepted set lowers it.
    m_minBin = m_bins;
}

void HTI_Math::set(int32_t bin, double value, double weight)
{
    // Written as a negation so that a NaN weight is rejected too.
    if (!(weight >= 0.1))
        return;
    if (bin < 0 || bin >= m_bins) {
        Errors::handle("bad index", __LINE__, "Shared/quandor_math");
        return;
    }
    m_values->m_data[bin] = value;
    m_weights->m_data[bin] = weight;
    m_ratios->m_data[bin] = value / weight;
    ++m_binsSet;
    m_minBin = std::min(m_minBin, bin);
    m_maxBin = std::max(m_maxBin, bin);
}

bool HTI_Math::compute()
{
    if (m_bins <= 0 || m_binsSet < m_bins / 2)
        return false;
    const double pi = std::numbers::pi;
    const double* w = m_weights->m_data;
    const double* ratio = m_ratios->m_data;
    double* residual = m_residuals->m_data;

    // The tiny start value keeps the divisions below defined when every weight is 0, which can
    // happen with one bin, since 1 / 2 is 0 and no set is required.
    m_weightSum = 1e-10;
    double weighted = 0;
    for (int32_t j = 0; j < m_bins; ++j) {
        m_weightSum += w[j];
        weighted += w[j] * ratio[j];
    }
    m_mean = weighted / m_weightSum;
    double absSum = 0;
    for (int32_t j = 0; j < m_bins; ++j) {
        residual[j] = ratio[j] - m_mean;
        absSum += std::fabs(residual[j]) * w[j];
    }
    m_meanAbsResidual = absSum / m_weightSum;

    m_bestMisfit = 1e20;
    int32_t bestK = 0;
    int32_t bestM = 0;
    // Tries 30 directions 6 degrees apart and 20 amplitudes from 0 to 1.9 times the mean absolute
    // residual. Half a turn is enough because cos 2θ repeats after π, and negative amplitudes are
    // not needed because turning phi by 90 degrees flips the sign.
    for (int32_t k = 0; k < 30; ++k) {
        const double phi = k * pi / 30;
        for (int32_t m = 0; m < 20; ++m) {
            const double amplitude = m * 2 * m_meanAbsResidual / 20;
            double misfit = 0;
            for (int32_t j = 0; j < m_bins; ++j) {
                const double azimuth = (j + 0.5) * pi / m_bins;
                misfit += std::fabs(amplitude * std::cos(2 * (phi - azimuth)) - residual[j]) * w[j];
            }
            misfit /= m_weightSum;
            // Strictly less, so the first candidate wins a tie: with all residuals 0, phi and
            // amplitude both come out as 0.
            if (misfit < m_bestMisfit) {
                m_bestMisfit = misfit;
                bestK = k;
                bestM = m;
            }
        }
    }
    m_phi = bestK * pi / 30;
    m_amplitude = bestM * 2 * m_meanAbsResidual / 20;
    // A mean of (nearly) zero has no meaningful relative amplitude.
    m_percent = std::fabs(m_mean) < 1e-10 ? 0 : m_amplitude * 100 / m_mean;
    return true;
}

} // namespace Velmora
