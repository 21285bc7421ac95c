/*
 * Compares each trace with its neighbours twice, first to find the dip and then to measure how
 * well the traces agree along it. For each trace analysis() clears the accumulators, calls
 * compute() per neighbour, averages the best correlations, fits a plane to the best shifts around
 * each sample and finally calls compute_dip_corr(). The helpers take the current trace or offset
 * from members and both write m_sum and m_count, so their order matters and one object serves one
 * thread at a time.
 */
#include "Job/Image/StackCorrAnalysis_Thread.h"

#include "Gather/Picker.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Project_Image.h"
#include "Job/Image/ImageJob_Common.h"
#include "Shared/Numerics/PlanarFit.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

StackCorrAnalysis_Thread::StackCorrAnalysis_Thread(bool flag)
    : Job_Base(flag)
{
}

StackCorrAnalysis_Thread::~StackCorrAnalysis_Thread() = default;

std::string StackCorrAnalysis_Thread::processDescription()
{
    return "Stack correlation analysis";
}

// Offsets run from −R to R, and the samples of one neighbour are contiguous: with R = 1 and m_nz =
// 1000, the cell (0, −1, 5) is (1 · 3 + 0) · 1000 + 5 = 3005.
size_t StackCorrAnalysis_Thread::cell(int32_t di, int32_t dj, int32_t s) const
{
    const int32_t side = 2 * m_radius + 1;
    return (size_t(m_radius + di) * size_t(side) + size_t(m_radius + dj)) * size_t(m_nz) + size_t(s);
}

void StackCorrAnalysis_Thread::analysis()
{
    const auto nz = size_t(std::max(m_nz, 0));
    const int32_t side = 2 * m_radius + 1;
    m_centre.assign(nz, 0.0f);
    m_neighbour.assign(nz, 0.0f);
    m_inlineDip.assign(nz, 0.0f);
    m_crosslineDip.assign(nz, 0.0f);
    m_sum.assign(nz, 0.0f);
    m_count.assign(nz, 0.0f);
    m_shiftCurve.assign(size_t(2 * m_maxShift + 1), 0.0f);
    m_bestShift.assign(size_t(side) * size_t(side) * nz, 0.0f);
    m_bestCorr.assign(m_bestShift.size(), 0.0f);
    std::vector<float> magnitude(nz), azimuth(nz);
    PlanarFit fit;
    if (!m_input)
        return;
    m_maxCorr = m_input->clone();
    m_dipCorr = m_input->clone();
    m_dipR = m_input->clone();
    m_dipAz = m_input->clone();
    m_dipI = m_input->clone();
    m_dipC = m_input->clone();

    // Stored back in the member because the job's merge loop runs to it as well; a worker whose
    // first row lies past the end gets an empty loop.
    MaxThreadAnalysisIndex1 = std::min(MaxThreadAnalysisIndex1, m_analysisLast1);
    for (m_i = MinThreadAnalysisIndex1; m_i <= MaxThreadAnalysisIndex1; ++m_i)
        for (m_k = m_analysisFirst2; m_k <= m_analysisLast2; ++m_k) {
            if (!m_input->extract(m_i, m_k, m_centre.data()))
                continue;
            std::fill(m_sum.begin(), m_sum.end(), 0.0f);
            std::fill(m_count.begin(), m_count.end(), 0.0f);
            std::fill(m_bestShift.begin(), m_bestShift.end(), 0.0f);
            // Correlation 0 marks a neighbour as absent; without the clearing, the fit would use
            // shifts of the previous trace.
            std::fill(m_bestCorr.begin(), m_bestCorr.end(), 0.0f);
            std::fill(magnitude.begin(), magnitude.end(), 0.0f);
            std::fill(azimuth.begin(), azimuth.end(), 0.0f);
            // A sample whose fit fails keeps no dip of another trace.
            std::fill(m_inlineDip.begin(), m_inlineDip.end(), 0.0f);
            std::fill(m_crosslineDip.begin(), m_crosslineDip.end(), 0.0f);
            for (m_di = -m_radius; m_di <= m_radius; ++m_di)
                for (m_dj = -m_radius; m_dj <= m_radius; ++m_dj) {
                    if (m_di == 0 && m_dj == 0)
                        continue;
                    if (m_input->extract(m_i + m_di, m_k + m_dj, m_neighbour.data()))
                        compute(m_centre.data(), m_neighbour.data());
                }
            // The mean covers only the neighbours that correlated at this sample; where none did,
            // the sum stays 0.
            for (size_t s = 0; s < nz; ++s)
                if (m_count[s] > 0.5f)
                    m_sum[s] /= m_count[s];
            m_maxCorr->insert(m_i, m_k, m_sum.data());

            for (int32_t s = 0; s < m_nz; ++s) {
                fit.clear();
                int32_t n = 0;
                // Up to five samples of eight neighbours give at most 40 points at radius 1, and
                // 24 at the first sample, where only three samples lie inside. The centre cell
                // keeps correlation 0 and so adds none.
                for (int32_t t = std::max(0, s - 2); t <= std::min(s + 2, m_nz - 1); ++t)
                    for (int32_t di = -m_radius; di <= m_radius; ++di)
                        for (int32_t dj = -m_radius; dj <= m_radius; ++dj)
                            if (m_bestCorr[cell(di, dj, t)] > 0.01f) {
                                fit.addWithFuzz(di, dj, m_bestShift[cell(di, dj, t)], 0.01);
                                ++n;
                            }
                fit.finishAdd();
                if (fit.m_solved && n > 2) {
                    // The slopes are in samples per trace step: a = 0.3 and b = 0.4 give magnitude
                    // 0.5 and azimuth atan2(0.4, 0.3) ≈ 0.93 radians.
                    const double a = fit.m_a;
                    const double b = fit.m_b;
                    m_inlineDip[size_t(s)] = float(a);
                    m_crosslineDip[size_t(s)] = float(b);
                    magnitude[size_t(s)] = float(std::sqrt(a * a + b * b));
                    azimuth[size_t(s)] = float(std::atan2(b, a));
                }
            }
            m_dipR->insert(m_i, m_k, magnitude.data());
            m_dipAz->insert(m_i, m_k, azimuth.data());
            m_dipI->insert(m_i, m_k, m_inlineDip.data());
            m_dipC->insert(m_i, m_k, m_crosslineDip.data());
            // Comes last: it needs the finished dips, and it overwrites m_sum, which held the
            // MaxCorr trace until its insert above.
            compute_dip_corr();
        }
}

void StackCorrAnalysis_Thread::compute(const float* centre, const float* neighbour)
{
    const int32_t m = m_maxShift;
    const int32_t h = m_halfWindow;
    for (int32_t s = 0; s < m_nz; ++s) {
        std::fill(m_shiftCurve.begin(), m_shiftCurve.end(), 0.0f);
        float best = 0;
        int32_t g = -9999;
        for (int32_t j = -m; j <= m; ++j) {
            // The pairs with both members inside the trace; fewer than two give correlation 0,
            // a legal case near the ends for a short window and a large shift.
            const int32_t first = std::max({s - h, 0, -j});
            // For s = 0, h = 11 and j = −1 in a long trace the bounds are 1 and 11, since sample 0
            // would pair with −1; 11 pairs remain.
            const int32_t last = std::min({s + h, m_nz - 1, m_nz - 1 - j});
            const int32_t q = last - first + 1;
            float c = 0;
            if (q > 1) {
                float mx = 0, my = 0;
                for (int32_t l = first; l <= last; ++l) {
                    mx += centre[l];
                    my += neighbour[l + j];
                }
                mx /= float(q);
                my /= float(q);
                float vx = 0, vy = 0, cxy = 0;
                for (int32_t l = first; l <= last; ++l) {
                    const float x = centre[l] - mx;
                    const float y = neighbour[l + j] - my;
                    vx += x * x;
                    vy += y * y;
                    cxy += x * y;
                }
                if (vx > 0 && vy > 0)
                    c = cxy / std::sqrt(vx * vy);
            }
            m_shiftCurve[size_t(j + m)] = c;
            // Tested before best is raised. As best starts at 0, a negative correlation is never
            // chosen, and of equal ones the first shift wins.
            if (c > best)
                g = j;
            best = std::max(best, c);
        }
        if (best > 1e-4f) {
            m_sum[size_t(s)] += best;
            m_count[size_t(s)] += 1;
        }
        if (best > 1e-5f) {
            const size_t at = cell(m_di, m_dj, s);
            m_bestCorr[at] = best;
            // A best shift at either end of the scan has no value beyond it to refine against and
            // stays whole; with m = 0 that is the only case. Inside, a peak found at curve
            // position 1.2 with m = 1 means a shift of 0.2 samples.
            if (g == -m || g == m)
                m_bestShift[at] = float(g);
            else
                m_bestShift[at] =
                    Picker::getNearestPeak(m_shiftCurve.data(), int(m_shiftCurve.size()), float(g + m), true) - float(m);
        }
    }
}

void StackCorrAnalysis_Thread::compute_dip_corr()
{
    const auto nz = size_t(std::max(m_nz, 0));
    std::fill(m_sum.begin(), m_sum.end(), 0.0f);
    // The small start value gives a trace without neighbours 0 / 1e-6 = 0 instead of 0 / 0.
    std::fill(m_count.begin(), m_count.end(), 1e-6f);
    const int32_t h = m_halfWindow;
    std::vector<float> xs(size_t(2 * h + 1)), ys(xs.size());
    for (int32_t di = -m_radius; di <= m_radius; ++di)
        for (int32_t dj = -m_radius; dj <= m_radius; ++dj) {
            if (di == 0 && dj == 0)
                continue;
            if (!m_input->extract(m_i + di, m_k + dj, m_neighbour.data()))
                continue;
            for (size_t s = 0; s < nz; ++s) {
                // Same sign as in compute(): a positive shift looks at higher samples of the
                // neighbour. Dips 0.3 and −0.1 at offset (1, −1) give 0.3 + 0.1 = 0.4 samples.
                const float shift = float(di) * m_inlineDip[s] + float(dj) * m_crosslineDip[s];
                float count = 1e-6f, mx = 0, my = 0;
                size_t pairs = 0;
                for (int32_t q = -h; q <= h; ++q) {
                    bool insideX = false, insideY = false;
                    const float x = imageJob_sampleAt(m_centre.data(), m_nz, double(int32_t(s) + q), insideX);
                    const float y = imageJob_sampleAt(m_neighbour.data(), m_nz, double(float(int32_t(s) + q) + shift), insideY);
                    if (!insideX || !insideY)
                        continue;
                    xs[pairs] = x;
                    ys[pairs] = y;
                    ++pairs;
                    mx += x;
                    my += y;
                    count += 1;
                }
                mx /= count;
                my /= count;
                float vx = 0, vy = 0, cxy = 0;
                for (size_t p = 0; p < pairs; ++p) {
                    const float x = xs[p] - mx;
                    const float y = ys[p] - my;
                    vx += x * x;
                    vy += y * y;
                    cxy += x * y;
                }
                // Negative values are kept and each extracted neighbour counts, even with
                // correlation 0, unlike in compute(), which leaves weak ones out of the mean.
                const float g = (vx > 0 && vy > 0) ? cxy / std::sqrt(vx * vy) : 0.0f;
                m_sum[s] += g;
                m_count[s] += 1;
            }
        }
    for (size_t s = 0; s < nz; ++s)
        m_sum[s] /= m_count[s];
    m_dipCorr->insert(m_i, m_k, m_sum.data());
}

} // namespace Velmora
