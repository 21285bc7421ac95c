/*
 * Measures how alike two series are under a shift, as a normalised correlation. The array form
 * removes the means, tries each whole shift in range and refines the best one with a parabola,
 * leaving its results in the members; m_found tells whether a positive peak exists. The
 * interpolator forms compare two series over a time window without removing means, and return
 * their result without touching the members.
 */
#include "Shared/Numerics/CrossCorrelation.h"

#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Velmora {

// Room for shifts -10 to 10; computeCrossCorrelation replaces the array when the range differs.
CrossCorrelation::CrossCorrelation()
    : m_correlations(Array_Float_1D::instance(21))
{
    m_correlations->confirm_length(21);
}

void CrossCorrelation::computeCrossCorrelation(const std::shared_ptr<Array_Float_1D>& a,
                                               const std::shared_ptr<Array_Float_1D>& b, int maxShift)
{
    m_found = false;
    m_bestShift = 0;
    m_shift = 0;
    m_maxCorrelation = 0;
    // At least five shifts on each side are tried, so a maxShift of 2 or below zero gives 11
    // entries. Entry h + m holds shift h.
    const int m = std::max(maxShift, 5);
    if (m != m_maxShift || m_correlations->m_length != static_cast<uint64_t>(2 * m + 1)) {
        m_maxShift = m;
        m_correlations = Array_Float_1D::instance(static_cast<uint64_t>(2 * m + 1));
        m_correlations->confirm_length(static_cast<uint64_t>(2 * m + 1));
    }
    m_correlations->clear(0);
    if (!a || !b) {
        Errors::printLine("CrossCorrelation::computeCrossCorrelation nullptr");
        return;
    }
    if (a->m_length != b->m_length) {
        Errors::printLine("CrossCorrelation::computeCrossCorrelation bad len");
        return;
    }
    const int64_t n = static_cast<int64_t>(a->m_length);
    const float* x = a->m_data;
    const float* y = b->m_data;
    float sumA = 0, sumB = 0;
    for (int64_t j = 0; j < n; ++j) {
        sumA += x[j];
        sumB += y[j];
    }
    // Empty arrays make the means NaN, but no shift then has an overlap, so nothing is found.
    const float meanA = sumA / static_cast<float>(n);
    const float meanB = sumB / static_cast<float>(n);
    float* corr = m_correlations->m_data;
    for (int h = -m; h <= m; ++h) {
        float s11 = 0, s22 = 0, s12 = 0;
        // Limits j so that both j and j + h stay inside the arrays. For n = 10, h = 3 runs j from
        // 0 to 6 and h = -3 from 3 to 9; a shift of n or more leaves no overlap.
        const int64_t j0 = std::max<int64_t>(0, -h);
        const int64_t j1 = std::min<int64_t>(n, n - h);
        for (int64_t j = j0; j < j1; ++j) {
            const float da = x[j] - meanA;
            const float db = y[j + h] - meanB;
            s11 += da * da;
            s22 += db * db;
            s12 += da * db;
        }
        // A side that does not vary from its mean in the overlap has no defined correlation; its
        // entry stays 0.
        if (!(s11 > 0 && s22 > 0))
            continue;
        const float c = s12 / (std::sqrt(s22) * std::sqrt(s11));
        corr[h + m] = c;
        // The comparison is strict and starts from 0, so the lowest of equal shifts wins, and a
        // series with no positive correlation leaves m_found false.
        if (c > m_maxCorrelation) {
            m_maxCorrelation = c;
            m_bestShift = h;
            m_found = true;
        }
        if (m_verbose) {
            std::ostringstream line;
            line << "CrossCorrelation::comp " << " shift " << h << " sum11 " << s11 << " sum22 " << s22 << " sum12 "
                 << s12 << " crossCorr " << c << " MaxCorrelation " << m_maxCorrelation;
            Errors::printLine(line.str());
        }
    }
    m_correlations->m_rangeStale = true;
    if (!m_found)
        return;
    m_shift = static_cast<float>(m_bestShift);
    // A peak at the edge lacks a neighbour on one side, so the whole shift stands.
    if (m_bestShift == -m || m_bestShift == m)
        return;
    const float cm = corr[m_bestShift + m - 1];
    const float c0 = corr[m_bestShift + m];
    const float cp = corr[m_bestShift + m + 1];
    // For cm = 0.6, c0 = 0.9, cp = 0.8 the denominator is -0.4 and the shift moves by 0.25 towards
    // the higher neighbour.
    const float denominator = cm + cp - 2 * c0;
    // Equal neighbours of equal height as the peak leave no parabola: keep the whole shift.
    if (denominator != 0)
        m_shift = static_cast<float>(m_bestShift) - 0.5f * (cp - cm) / denominator;
}

float CrossCorrelation::computeCrossCorrelation(const std::shared_ptr<ArrayInterpolator1D>& a,
                                                const std::shared_ptr<ArrayInterpolator1D>& b, float t0, float t1,
                                                float dt, float shift)
{
    if (!a || !b || t1 < t0 || !(dt > 0))
        return 0;
    float s11 = 0, s22 = 0, s12 = 0;
    for (int64_t k = 0;; ++k) {
        // Computed from k rather than by repeated addition, so that rounding does not build up
        // over a long window.
        const float t = t0 + static_cast<float>(k) * dt;
        if (!(t <= t1))
            break;
        const float va = a->interpolate(t);
        const float vb = b->interpolate(t + shift);
        s11 += va * va;
        s22 += vb * vb;
        s12 += va * vb;
    }
    // A window where either series is zero throughout has nothing to normalise by and counts as
    // uncorrelated.
    if (!(s11 > 0 && s22 > 0))
        return 0;
    return s12 / (std::sqrt(s11) * std::sqrt(s22));
}

float CrossCorrelation::computeMaxCrossCorrelation(const std::shared_ptr<ArrayInterpolator1D>& a,
                                                   const std::shared_ptr<ArrayInterpolator1D>& b, float t0, float t1,
                                                   float dt, float maxShift)
{
    if (!a || !b || maxShift < 0 || !(dt > 0))
        return 0;
    float best = 0;
    for (int64_t k = 0;; ++k) {
        // Shifts use the same step as the window: maxShift = 10 and dt = 4 try -10, -6, -2, 2, 6
        // and 10, so zero is tried only when the steps land on it.
        const float s = -maxShift + static_cast<float>(k) * dt;
        if (!(s <= maxShift))
            break;
        // The search starts from 0, so correlations that are all negative give 0.
        best = std::max(best, computeCrossCorrelation(a, b, t0, t1, dt, s));
    }
    return best;
}

} // namespace Velmora
