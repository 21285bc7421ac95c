/*
 * Solves small least-squares fits from running sums and reshapes single traces in place. For a
 * fit, the sums are reset, filled triple by triple and handed to Matrix as normal equations; the
 * line and the plane share the same sums, so one fit must be finished before the other starts. The
 * trace methods don't touch those sums: they clamp the window, leave a trace alone that is not
 * longer than it, and otherwise overwrite its samples.
 */
#include "Shared/Numerics/MathTools.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/Matrix.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

MathTools::MathTools()
    : m_work1(Array_Float_1D::instance(1000))
    , m_work2(Array_Float_1D::instance(1000))
    , m_work3(Array_Float_1D::instance(1000))
{
    init_QRS();
}

MathTools::~MathTools() = default;

void MathTools::init_QRS()
{
    m_n = m_sumA = m_sumB = m_sumC = 0;
    m_sumAB = m_sumAC = m_sumBC = m_sumBB = m_sumCC = 0;
}

void MathTools::add_QRS(double a, double b, double c)
{
    m_n += 1;
    m_sumA += a;
    m_sumB += b;
    m_sumC += c;
    m_sumAB += a * b;
    m_sumAC += a * c;
    m_sumBC += b * c;
    m_sumBB += b * b;
    m_sumCC += c * c;
}

bool MathTools::compute_QRS()
{
    // The count is a double, so 2.5 separates two triples from three. Leaving here keeps the
    // coefficients of the previous fit.
    if (m_n < 2.5)
        return false;
    auto m = Matrix::instance(3, 3);
    const double rows[3][3] = {{m_n, m_sumB, m_sumC}, {m_sumB, m_sumBB, m_sumBC}, {m_sumC, m_sumBC, m_sumCC}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            m->put(r, c, rows[r][c]);
    auto rhs = Matrix::instance(3, 1);
    rhs->put(0, 0, m_sumA);
    rhs->put(1, 0, m_sumAB);
    rhs->put(2, 0, m_sumAC);
    auto x = m->solve(rhs);
    // Reading before the size check is harmless: get() answers 0 outside a 1 x 1 result, so a
    // singular system sets all three to 0.
    m_Q = x->get(0, 0);
    m_R = x->get(1, 0);
    m_S = x->get(2, 0);
    // The solver reports a singular system and answers with a 1 x 1 zero matrix.
    return x->rowCount() == 3;
}

void MathTools::init_QR()
{
    init_QRS();
}

// Uses the upper left 2 x 2 part of the plane's equations; the sums with c play no part.
bool MathTools::compute_QR()
{
    if (m_n < 1.5)
        return false;
    auto m = Matrix::instance(2, 2);
    m->put(0, 0, m_n);
    m->put(0, 1, m_sumB);
    m->put(1, 0, m_sumB);
    m->put(1, 1, m_sumBB);
    auto rhs = Matrix::instance(2, 1);
    rhs->put(0, 0, m_sumA);
    rhs->put(1, 0, m_sumAB);
    auto x = m->solve(rhs);
    m_Q = x->get(0, 0);
    m_R = x->get(1, 0);
    m_S = 0;
    return x->rowCount() == 2;
}

int32_t MathTools::limitWindow(int32_t window)
{
    return std::clamp(window, 10, 1000);
}

// Keeps the arrays while they have at least 100 samples to spare: a length of 900 needs an
// m_length of 1000. Otherwise all three are replaced and their contents are lost.
void MathTools::growWorkArrays(uint64_t length)
{
    if (length + 99 < m_work1->m_length)
        return;
    m_work1 = Array_Float_1D::instance(length + 100);
    m_work2 = Array_Float_1D::instance(length + 100);
    m_work3 = Array_Float_1D::instance(length + 100);
}

void MathTools::applyAGC(const std::shared_ptr<Array_Float_1D>& trace, int32_t window)
{
    const int32_t w = limitWindow(window);
    if (!trace || trace->m_length == 0 || trace->m_length <= static_cast<uint64_t>(w))
        return;
    const uint64_t n = trace->m_length;
    growWorkArrays(n);
    // The window reaches h samples to both sides of its centre, so a window of 10 covers up to 11
    // samples.
    const int64_t h = w / 2;
    float* x = trace->m_data;
    float* sums = m_work1->m_data;
    float* counts = m_work2->m_data;

    // Running window sums: one add and one subtract per sample whatever the window.
    double running = 0;
    int64_t count = 0;
    const int64_t len = static_cast<int64_t>(n);
    // Fills the window of sample 0, which has no left half; the main loop then slides it from
    // sample 1 on.
    for (int64_t k = 0; k <= std::min<int64_t>(h, len - 1); ++k) {
        running += std::fabs(x[k]);
        ++count;
    }
    double largest = 0;
    double nmax = 1e-7;
    for (int64_t i = 0; i < len; ++i) {
        if (i > 0) {
            const int64_t enter = i + h;
            const int64_t leave = i - h - 1;
            if (enter < len) {
                running += std::fabs(x[enter]);
                ++count;
            }
            if (leave >= 0) {
                running -= std::fabs(x[leave]);
                --count;
            }
        }
        // Repeated adding and subtracting can leave a tiny negative rest where the trace is
        // silent.
        if (running < 0)
            running = 0;
        sums[i] = static_cast<float>(running);
        counts[i] = static_cast<float>(count);
        largest = std::max(largest, static_cast<double>(sums[i]));
        nmax = std::max(nmax, static_cast<double>(count));
    }
    if (largest < 1e-8)
        return;
    const double smax = largest;
    // The samples change only now, after every sum is stored: the sliding window subtracts
    // magnitudes it added earlier and needs them unaltered.
    for (int64_t i = 0; i < len; ++i) {
        const double r = sums[i] / smax;
        // Weighting by the count evens out the clipped ends. With constant magnitude 1 and window
        // 10, the first sample has sum 6 of 11 and count 6 of 11, so its gain is 1, as in the
        // middle. A window sum of at most 1e-8 of the largest gives 0 instead of a huge gain.
        x[i] = r > 1e-8 ? static_cast<float>(x[i] * (counts[i] / nmax) / r) : 0.0f;
    }
    trace->computeMinMax();
}

void MathTools::center_of_energy(const std::shared_ptr<Array_Float_1D>& trace, int32_t window)
{
    const int32_t w = limitWindow(window);
    if (!trace || trace->m_length == 0 || trace->m_length <= static_cast<uint64_t>(w))
        return;
    const int64_t len = static_cast<int64_t>(trace->m_length);
    const int64_t h = w / 2;
    float* x = trace->m_data;
    // Summed afresh per centre so that equal energies compare equal (the first one wins).
    double best = -1;
    int64_t bestCentre = -h;
    for (int64_t c = -h; c < len; ++c) {
        double energy = 0;
        for (int64_t k = std::max<int64_t>(0, c - h); k <= std::min<int64_t>(len - 1, c + h); ++k)
            energy += static_cast<double>(x[k]) * x[k];
        // The strict comparison keeps the earliest centre. For a lone spike at sample 8 of 20 with
        // h = 5, centres 3 to 13 tie, 3 wins, and samples 0 to 8 are kept.
        if (energy > best) {
            best = energy;
            bestCentre = c;
        }
    }
    if (best < 1e-8)
        return;
    for (int64_t k = 0; k < len; ++k)
        if (k < bestCentre - h || k > bestCentre + h)
            x[k] = 0;
    trace->filter_threepoint();
}

} // namespace Velmora
