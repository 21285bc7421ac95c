#include "SWI/SWI_PhaseShift.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace Velmora {

namespace {

// Below this magnitude the quadrant count stays under 2^20, so that the products with the two
// leading parts of pi/2 are exact; larger (and non-finite) arguments go to the C library.
constexpr double ReducedLimit = 1.5e6;

double cellPower(const double* x, const double* re, const double* im, const double* g, int32_t traces, double w)
{
    double sr = 0;
    double si = 0;
    for (int32_t n = 0; n < traces; ++n) {
        const double phase = w * x[n];
        const double c = std::cos(phase);
        const double s = std::sin(-phase);
        sr += g[n] * (re[n] * c - im[n] * s);
        si += g[n] * (re[n] * s + im[n] * c);
    }
    return sr * sr + si * si;
}

#if defined(__SSE2__)
// Sine and cosine of a vector of arguments below ReducedLimit in magnitude: the reduction by
// pi/2 in two rounds (good to about 118 bits) and the minimax kernels on [-pi/4, pi/4] of the
// freely distributed fdlibm, with its published coefficients. Plain multiplies and adds, no
// branches; every operation is odd or even in x, so sin(-x) = -sin(x) exactly. V is a vector of
// doubles, I the integer vector of the same width; operands by reference: no vector passes by
// value.
template <class V, class I>
__attribute__((always_inline)) inline void sinCosVec(const V& x, V& s, V& c)
{
    constexpr double InvPio2 = 0x1.45f306dc9c883p-1;
    constexpr double Pio2_1 = 0x1.921fb544p+0;       // the first 33 bits of pi/2
    constexpr double Pio2_2 = 0x1.0b4611a6p-34;      // the next 33 bits
    constexpr double Pio2_2t = 0x1.3198a2e037073p-69; // pi/2 - Pio2_1 - Pio2_2
    constexpr double Shifter = 0x1.8p52;             // adds to the nearest integer, in the low bits
    constexpr double S1 = -0x1.5555555555549p-3, S2 = 0x1.111111110f8a6p-7, S3 = -0x1.a01a019c161d5p-13,
                     S4 = 0x1.71de357b1fe7dp-19, S5 = -0x1.ae5e68a2b9cebp-26, S6 = 0x1.5d93a5acfd57cp-33;
    constexpr double C1 = 0x1.555555555554cp-5, C2 = -0x1.6c16c16c15177p-10, C3 = 0x1.a01a019cb1590p-16,
                     C4 = -0x1.27e4f809c52adp-22, C5 = 0x1.1ee9ebdb4b1c4p-29, C6 = -0x1.8fae9be8838d4p-37;

    const V shifted = x * InvPio2 + Shifter;
    const V fn = shifted - Shifter;
    // x - fn·pi/2 as y0 + y1.
    V r = x - fn * Pio2_1;
    V w = fn * Pio2_2;
    const V t = r;
    r = t - w;
    w = fn * Pio2_2t - ((t - r) - w);
    const V y0 = r - w;
    const V y1 = (r - y0) - w;

    const V z = y0 * y0;
    const V zz = z * z;
    const V rs = S2 + z * (S3 + z * S4) + z * zz * (S5 + z * S6);
    const V v = z * y0;
    const V ks = y0 - ((z * (0.5 * y1 - v * rs) - y1) - v * S1);
    const V rc = z * (C1 + z * (C2 + z * C3)) + zz * zz * (C4 + z * (C5 + z * C6));
    const V hz = 0.5 * z;
    const V oneHz = 1.0 - hz;
    const V kc = oneHz + (((1.0 - oneHz) - hz) + (z * rc - y0 * y1));

    // Quadrant q = fn mod 4 from the shifted value's low bits: odd quadrants swap the kernels,
    // quadrants 2 and 3 negate the sine, 1 and 2 the cosine.
    const I q = (I)shifted & 3;
    const I swap = -(q & 1);
    const I ksBits = (I)ks;
    const I kcBits = (I)kc;
    const I sBits = ((ksBits & ~swap) | (kcBits & swap)) ^ ((q & 2) << 62);
    const I cBits = ((kcBits & ~swap) | (ksBits & swap)) ^ (((q + 1) & 2) << 62);
    s = (V)sBits;
    c = (V)cBits;
}

template <class V>
__attribute__((always_inline)) inline void loadVec(V& v, const double* p)
{
    __builtin_memcpy(&v, p, sizeof(V));
}

template <class V>
__attribute__((always_inline)) inline void storeVec(double* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof(V));
}

template <class V, class I>
__attribute__((always_inline)) inline void sinCosBlocks(const double* x, int32_t n, double* s, double* c)
{
    constexpr int32_t Lanes = sizeof(V) / sizeof(double);
    for (int32_t k = 0; k < n; k += Lanes) {
        double in[Lanes] = {};
        const int32_t m = std::min(Lanes, n - k);
        std::copy(x + k, x + k + m, in);
        bool reduced = true;
        for (int32_t l = 0; l < m; ++l)
            reduced = reduced && std::fabs(in[l]) < ReducedLimit;
        double so[Lanes], co[Lanes];
        if (reduced) {
            V xv, sv, cv;
            loadVec(xv, in);
            sinCosVec<V, I>(xv, sv, cv);
            storeVec(so, sv);
            storeVec(co, cv);
        } else {
            for (int32_t l = 0; l < m; ++l) {
                so[l] = std::sin(in[l]);
                co[l] = std::cos(in[l]);
            }
        }
        std::copy(so, so + m, s + k);
        std::copy(co, co + m, c + k);
    }
}

// The powers of Lanes cells side by side: lane l sums the traces in order for its own w, in
// the operations of the scalar cellPower, with the cosine and sine of sinCosVec. Cells whose
// phases could leave the reduced range take the scalar sum.
template <class V, class I>
__attribute__((always_inline)) inline void powersVec(const double* x, const double* re, const double* im,
                                                     const double* g, int32_t traces, double largestOffset,
                                                     const double* w, int32_t cells, float* out)
{
    constexpr int32_t Lanes = sizeof(V) / sizeof(double);
    for (int32_t k = 0; k < cells; k += Lanes) {
        double in[Lanes] = {};
        const int32_t m = std::min(Lanes, cells - k);
        std::copy(w + k, w + k + m, in);
        double largest = 0;
        for (int32_t l = 0; l < m; ++l)
            largest = std::max(largest, std::fabs(in[l]));
        if (!(largest * largestOffset < ReducedLimit)) {
            for (int32_t l = 0; l < m; ++l)
                out[k + l] = static_cast<float>(cellPower(x, re, im, g, traces, in[l]));
            continue;
        }
        V wv;
        loadVec(wv, in);
        V sr{};
        V si{};
        for (int32_t n = 0; n < traces; ++n) {
            const V phase = wv * x[n];
            V sv, c;
            sinCosVec<V, I>(phase, sv, c);
            const V s = -sv; // the sine of -phase
            sr = sr + g[n] * (re[n] * c - im[n] * s);
            si = si + g[n] * (re[n] * s + im[n] * c);
        }
        double power[Lanes];
        storeVec(power, sr * sr + si * si);
        for (int32_t l = 0; l < m; ++l)
            out[k + l] = static_cast<float>(power[l]);
    }
}

void powersNarrow(const double* x, const double* re, const double* im, const double* g, int32_t traces,
                  double largestOffset, const double* w, int32_t cells, float* out)
{
    powersVec<__m128d, __m128i>(x, re, im, g, traces, largestOffset, w, cells, out);
}

void sinCosNarrow(const double* x, int32_t n, double* s, double* c)
{
    sinCosBlocks<__m128d, __m128i>(x, n, s, c);
}
#endif

#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#define QUANDOR_PHASE_AVX2 1
// Four cells at a time, for processors with AVX2 (its 256-bit integer operations select the
// quadrant). No fused multiply-adds: the values are those of the two-wide form.
__attribute__((target("avx2"))) void powersWide(const double* x, const double* re, const double* im, const double* g,
                                                int32_t traces, double largestOffset, const double* w, int32_t cells,
                                                float* out)
{
    powersVec<__m256d, __m256i>(x, re, im, g, traces, largestOffset, w, cells, out);
}

__attribute__((target("avx2"))) void sinCosWide(const double* x, int32_t n, double* s, double* c)
{
    sinCosBlocks<__m256d, __m256i>(x, n, s, c);
}

bool haveAvx2()
{
    static const bool avx2 = [] {
        __builtin_cpu_init(); // may run before the library's own start-up code
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
#endif

} // namespace

void SWI_PhaseShift::clear()
{
    m_offset.clear();
    m_real.clear();
    m_imag.clear();
    m_weight.clear();
    m_largestOffset = 0;
}

void SWI_PhaseShift::add(double x, double re, double im, double g)
{
    m_offset.push_back(x);
    m_real.push_back(re);
    m_imag.push_back(im);
    m_weight.push_back(g);
    // Once NaN, always NaN: a row with a non-finite offset takes the scalar sums.
    if (!std::isfinite(x))
        m_largestOffset = NAN;
    else if (!std::isnan(m_largestOffset))
        m_largestOffset = std::max(m_largestOffset, std::fabs(x));
}

void SWI_PhaseShift::powers(const double* w, int32_t cells, float* out) const
{
    const int32_t traces = count();
    const double* x = m_offset.data();
    const double* re = m_real.data();
    const double* im = m_imag.data();
    const double* g = m_weight.data();
#if defined(QUANDOR_PHASE_AVX2)
    if (haveAvx2()) {
        powersWide(x, re, im, g, traces, m_largestOffset, w, cells, out);
        return;
    }
#endif
#if defined(__SSE2__)
    powersNarrow(x, re, im, g, traces, m_largestOffset, w, cells, out);
#else
    for (int32_t k = 0; k < cells; ++k)
        out[k] = static_cast<float>(cellPower(x, re, im, g, traces, w[k]));
#endif
}

void SWI_PhaseShift::sin_cos(const double* x, int32_t n, double* s, double* c)
{
#if defined(QUANDOR_PHASE_AVX2)
    if (haveAvx2()) {
        sinCosWide(x, n, s, c);
        return;
    }
#endif
#if defined(__SSE2__)
    sinCosNarrow(x, n, s, c);
#else
    for (int32_t k = 0; k < n; ++k) {
        s[k] = std::sin(x[k]);
        c[k] = std::cos(x[k]);
    }
#endif
}

} // namespace Velmora
