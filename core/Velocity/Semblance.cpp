/*
 * Stacks the moved-out traces sample by sample, then turns the stacks into a coherence curve. The
 * constructor sizes four arrays once. Each compute clears them, adds every trace's samples from
 * its mute downward into amplitude, squared amplitude and fold, then slides a window over those
 * sums to fill the result.
 */
#include "Velocity/Semblance.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Errors.h"
#include "Velocity/Moveout_Array.h"

#include <algorithm>

namespace Velmora {

namespace {
constexpr const char* kSource = "Velocity/semblance";
}

Semblance::Semblance(float t0, float dt, int n) : m_t0(t0), m_dt(dt), m_n(n)
{
    if (n < 2) {
        Errors::handle("Semblance sample count below 2, using 2", __LINE__, kSource);
        m_n = 2;
    }
    const auto len = static_cast<uint64_t>(m_n);
    m_semblance = Array_Float_1D::instance(len);
    m_amplitude = Array_Float_1D::instance(len);
    m_amplitudeSquared = Array_Float_1D::instance(len);
    m_fold = Array_Float_1D::instance(len);
}

void Semblance::clearSums()
{
    m_semblance->clear(0);
    m_amplitude->clear(0);
    m_amplitudeSquared->clear(0);
    m_fold->clear(0);
}

// Gives an odd length from 3 to 101, so that the window has a centre sample: 2 becomes 3, 10
// becomes 11, 250 becomes 101.
int Semblance::normalisedWindow(int window)
{
    if (window <= 3)
        return 3;
    if (window > 100)
        return 101;
    return window % 2 == 0 ? window + 1 : window;
}

std::shared_ptr<Array_Float_1D> Semblance::compute(std::shared_ptr<Moveout_Array> moveout, int window)
{
    // Clearing comes before the early returns, so a null moveout or one with fewer than 3 traces
    // gives zeros and not the previous curve.
    clearSums();
    const int h = normalisedWindow(window) / 2;
    if (!moveout) {
        Errors::handle("moveout.isNull()", 52, kSource);
        return m_semblance;
    }
    const int count = moveout->m_outputCount;
    if (count < 3)
        return m_semblance;

    // An array on another axis is read only up to the shorter sample count.
    int n = m_n;
    if (moveout->m_n != m_n) {
        if (!m_lengthReported)
            Errors::handle("Semblance: moveout sample count differs, reading the shorter", __LINE__, kSource);
        // Reported once per object, since compute may run many times on the same mismatch. Samples
        // from n on keep the zeros from clearSums.
        m_lengthReported = true;
        n = std::min(m_n, moveout->m_n);
    }

    float* sum = m_amplitude->m_data;
    float* sum2 = m_amplitudeSquared->m_data;
    float* fold = m_fold->m_data;
    for (int r = 0; r < count; ++r) {
        // A negative mute would index before the row; a mute at or past n adds nothing.
        const int m = std::max(0, moveout->m_outputMute->get(r));
        const float* row = moveout->m_outputTraces->m_data[r];
        for (int j = m; j < n; ++j) {
            const float a = row[j];
            sum[j] += a;
            sum2[j] += a * a;
            fold[j] += 1.0f;
        }
    }

    float* out = m_semblance->m_data;
    for (int j = 0; j < n; ++j) {
        // Window 10 becomes 11, so h is 5 and sample 50 reads 44 to 56, 13 samples. At the ends
        // the window is cut short, not shifted.
        const int lo = std::max(j - h - 1, 0);
        const int hi = std::min(j + h + 1, n - 1);
        float num = 0;
        float den = 0;
        for (int k = lo; k <= hi; ++k) {
            if (fold[k] > 0.5f) {
                num += sum[k] * sum[k];
                den += sum2[k];
            }
        }
        // Ten live traces of amplitude 1 give sum 10 and sum2 10 per sample, so the ratio is 100 /
        // (10 * 10) = 1 and the output 10. The den test keeps all-zero traces from dividing by
        // zero.
        out[j] = (fold[j] >= 10.0f && den > 1e-10f) ? num / (fold[j] * den) * fold[j] : 0.0f;
    }
    return m_semblance;
}

} // namespace Velmora
