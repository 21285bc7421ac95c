/*
 * Fits a line from weighted sums and turns each point's residual into a factor that weakens
 * outliers in the next pass. The entries carry the state between passes: a reweighted pass reads
 * the factors its predecessor left and writes new ones, so the passes depend on their order. Null
 * entries are skipped in the loops.
 */
#include "Shared/Numerics/LinearFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora {

bool LinearFit::check_valid_data()
{
    m_valid = false;
    if (m_entries.size() < 2)
        return false;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (auto& e : m_entries) {
        if (!e)
            continue;
        // The floor is written into the caller's entry, so a zero or negative weight is changed
        // for good.
        e->m_weight = std::max(e->m_weight, 1e-10);
        lo = std::min(lo, e->m_x);
        hi = std::max(hi, e->m_x);
    }
    // If all entries are null, hi - lo is minus infinity and the test fails.
    m_valid = (hi - lo) > 1e-10;
    return m_valid;
}

// Solves with the present factors, then stores new ones, so the factor argument shapes the
// following fit, not this one. The division by d is untested here: the x values must spread, which
// compute_iterate() checks first.
void LinearFit::compute_fit(bool reweight, double factor)
{
    if (m_entries.empty()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        m_intercept = m_slope = m_meanResidual = m_threshold = nan;
        return;
    }
    double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (auto& e : m_entries) {
        if (!e)
            continue;
        if (!reweight)
            e->m_robustFactor = 1;
        e->m_effectiveWeight = e->m_weight;
        e->m_residual = 0;
        if (reweight)
            e->m_effectiveWeight = e->m_robustFactor * e->m_weight;
        const double w = e->m_effectiveWeight;
        s += w;
        sx += w * e->m_x;
        sxx += w * e->m_x * e->m_x;
        sy += w * e->m_y;
        sxy += w * e->m_x * e->m_y;
    }
    const double d = s * sxx - sx * sx;
    m_intercept = (sxx * sy - sx * sxy) / d;
    m_slope = (s * sxy - sx * sy) / d;
    double sum = 0;
    for (auto& e : m_entries) {
        if (!e)
            continue;
        e->m_residual = std::fabs(e->m_x * m_slope + m_intercept - e->m_y);
        sum += e->m_residual;
    }
    m_meanResidual = sum / static_cast<double>(m_entries.size());
    m_threshold = factor * m_meanResidual;
    for (auto& e : m_entries) {
        if (!e)
            continue;
        // An exact fit leaves no residual to scale by: every point keeps its full weight.
        if (m_threshold > 0) {
            const double q = e->m_residual / m_threshold;
            // A residual equal to the threshold halves the weight (q = 1 gives 1/2); three times
            // the threshold leaves 1/10.
            e->m_robustFactor = 1 / (q * q + 1);
        } else {
            e->m_robustFactor = 1;
        }
        e->m_effectiveWeight = e->m_robustFactor * e->m_weight;
    }
}

bool LinearFit::compute_iterate(int passes)
{
    if (!check_valid_data())
        return false;
    // The plain pass also resets factors left on the entries by an earlier run.
    compute_fit(false, 1);
    for (int pass = 1; pass < passes; ++pass)
        compute_fit(true, 1.0 / (pass + 1));
    return true;
}

} // namespace Velmora
