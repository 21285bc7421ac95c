#include "Shared/Numerics/FFT_1D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <iostream>
#include <utility>

#include <unistd.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif
#endif

namespace Velmora {

namespace {
const char* const kSource = "Shared/fft";
constexpr float kPi = 3.1415927f;
// ln(1e-12) as a float: the log magnitude given to empty bins.
constexpr float kLogFloor = -27.631021f;
constexpr float kPowerFloor = 1e-20f;
// Values per block for the stages that stay inside one: re and im of a block fill half the L1
// data cache or less (2,048 values: 16 KiB), so that the twiddles of its stages fit beside them;
// 4,096 where the cache holds 48 KiB or more, which saves a pass over the whole array.
std::atomic<int32_t> g_cacheBlock{0}; // FFT_1D::setCacheBlock; 0: by the cache

int32_t cacheBlock()
{
    static const int32_t block = [] {
#if defined(_SC_LEVEL1_DCACHE_SIZE)
        const long bytes = sysconf(_SC_LEVEL1_DCACHE_SIZE);
        if (bytes >= 48 * 1024)
            return 4096;
#endif
        return 2048;
    }();
    const int32_t chosen = g_cacheBlock.load(std::memory_order_relaxed);
    return chosen > 0 ? chosen : block;
}
// Bits per side of the tiles of the bit-reversal permutation of long transforms.
constexpr int32_t kTileBits = 5;

// How the tiled bit reversal splits an index of an n-point transform: the shift of its top part,
// the number of middle parts, and the reversed top part of each bottom part.
struct TileLayout {
    int32_t high = 0;
    int32_t middles = 0;
    int32_t small[1 << kTileBits] = {};

    TileLayout(int32_t n, const int32_t* reversed)
    {
        int32_t bits = 0;
        while ((1 << bits) < n)
            ++bits;
        high = bits - kTileBits;
        middles = n >> (2 * kTileBits);
        for (int32_t t = 0; t < (1 << kTileBits); ++t)
            small[t] = reversed[t] >> high;
    }
};
// Up to this length the permutation from the input runs with the first three (or four) stages in
// one pass; beyond it the runs it reads and writes lie 8 KiB or more apart, on the same cache
// sets, and permuting by tiles first is faster.
constexpr int32_t kFusedPermutationLimit = 8192;
// From this length on (to kFusedPermutationLimit) that pass runs four stages with AVX-512, which
// saves a pass; shorter transforms run faster with three (sixteen groups of sixteen values need
// every vector register, and the short ones pay for the spills without a pass to save).
constexpr int32_t kFourStageLength = 1024;
// Transforms of 64 points or more work in arrays of the object's own, on cache lines, the
// imaginary part kWorkAreaGap values past the end of the real part: the caller's arrays lie
// anywhere (16 bytes into a line, the two parts a multiple of 4 KiB apart, say), and then every
// wide load splits and the passes across blocks meet the same cache sets for both parts.
constexpr int32_t kWorkAreaGap = 128;
// Longer transforms, far beyond the caches, work in the caller's arrays: no second copy of them.
constexpr int32_t kWorkAreaLimit = 1 << 20;
// Below this length the permutation gathers through one buffer; both stay in the L2 cache.
constexpr int32_t kGatherLimit = 1 << 10;

// One stage's twiddle factors, exactly as a per-group call gives them: the angle in float,
// cosine and sine in double rounded to float.
void fillStage(float theta, int32_t half, float* c, float* s)
{
    const float w = theta / static_cast<float>(half);
    for (int32_t m = 0; m < half; ++m) {
        const float angle = static_cast<float>(m) * w;
        c[m] = static_cast<float>(std::cos(static_cast<double>(angle)));
        s[m] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
}

#if defined(__SSE2__)
// One butterfly on a vector of values: b' = a - t, a' = a + t with t = b·w. The operators are
// the plain vector multiplies and adds the SSE and AVX intrinsics stand for, so every width
// gives the bits of the scalar form. Operands by reference: no vector passes by value.
template <class V>
__attribute__((always_inline)) inline void butterflyVec(V& ar, V& ai, V& br, V& bi, const V& c, const V& s)
{
    const V tr = br * c - bi * s;
    const V ti = bi * c + br * s;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

template <class V>
__attribute__((always_inline)) inline void loadVec(V& v, const float* p)
{
    __builtin_memcpy(&v, p, sizeof(V));
}

template <class V>
__attribute__((always_inline)) inline void storeVec(float* p, const V& v)
{
    __builtin_memcpy(p, &v, sizeof(V));
}

// Two stages at once, half and 2·half (half a multiple of the width), over re[begin .. end):
// the four values m, m + half, m + 2·half, m + 3·half go through both butterflies of the first
// stage and then both of the second while they are loaded. The results go to the same places
// of outRe and outIm, which may be re and im.
template <class V>
__attribute__((always_inline)) inline void twoStagesVec(int32_t begin, int32_t end, int32_t half, const float* c1,
                                                        const float* s1, const float* c2, const float* s2,
                                                        const float* re, const float* im, float* outRe, float* outIm)
{
    constexpr int32_t width = static_cast<int32_t>(sizeof(V) / sizeof(float));
    for (int32_t base = begin; base < end; base += 4 * half) {
        const float* r = re + base;
        const float* i = im + base;
        float* ro = outRe + base;
        float* io = outIm + base;
        for (int32_t m = 0; m < half; m += width) {
            V r0, r1, r2, r3, i0, i1, i2, i3, ca, sa, cb, sb, cc, sc;
            loadVec(r0, r + m);
            loadVec(r1, r + m + half);
            loadVec(r2, r + m + 2 * half);
            loadVec(r3, r + m + 3 * half);
            loadVec(i0, i + m);
            loadVec(i1, i + m + half);
            loadVec(i2, i + m + 2 * half);
            loadVec(i3, i + m + 3 * half);
            loadVec(ca, c1 + m);
            loadVec(sa, s1 + m);
            loadVec(cb, c2 + m);
            loadVec(sb, s2 + m);
            loadVec(cc, c2 + m + half);
            loadVec(sc, s2 + m + half);
            butterflyVec(r0, i0, r1, i1, ca, sa);
            butterflyVec(r2, i2, r3, i3, ca, sa);
            butterflyVec(r0, i0, r2, i2, cb, sb);
            butterflyVec(r1, i1, r3, i3, cc, sc);
            storeVec(ro + m, r0);
            storeVec(ro + m + half, r1);
            storeVec(ro + m + 2 * half, r2);
            storeVec(ro + m + 3 * half, r3);
            storeVec(io + m, i0);
            storeVec(io + m + half, i1);
            storeVec(io + m + 2 * half, i2);
            storeVec(io + m + 3 * half, i3);
        }
    }
}

// Three stages at once, half, 2·half and 4·half (half a multiple of the width): the eight values
// m + k·half, k = 0 … 7, go through the four butterflies of the first stage, the four of the
// second and the four of the third while they are loaded; c and s are the tables of all stages.
// The results go to outRe and outIm, which may be re and im.
template <class V>
__attribute__((always_inline)) inline void threeStagesVec(int32_t begin, int32_t end, int32_t half, const float* c,
                                                          const float* s, const float* re, const float* im,
                                                          float* outRe, float* outIm)
{
    constexpr int32_t width = static_cast<int32_t>(sizeof(V) / sizeof(float));
    const float* c1 = c + (half - 1);
    const float* s1 = s + (half - 1);
    const float* c2 = c + (2 * half - 1);
    const float* s2 = s + (2 * half - 1);
    const float* c4 = c + (4 * half - 1);
    const float* s4 = s + (4 * half - 1);
    for (int32_t base = begin; base < end; base += 8 * half) {
        const float* r = re + base;
        const float* i = im + base;
        float* ro = outRe + base;
        float* io = outIm + base;
        for (int32_t m = 0; m < half; m += width) {
            V vr[8], vi[8];
            for (int32_t k = 0; k < 8; ++k) {
                loadVec(vr[k], r + m + k * half);
                loadVec(vi[k], i + m + k * half);
            }
            {
                V wc, ws;
                loadVec(wc, c1 + m);
                loadVec(ws, s1 + m);
                for (int32_t k = 0; k < 8; k += 2)
                    butterflyVec(vr[k], vi[k], vr[k + 1], vi[k + 1], wc, ws);
            }
            for (int32_t k : {0, 1}) {
                V wc, ws;
                loadVec(wc, c2 + m + k * half);
                loadVec(ws, s2 + m + k * half);
                butterflyVec(vr[k], vi[k], vr[k + 2], vi[k + 2], wc, ws);
                butterflyVec(vr[k + 4], vi[k + 4], vr[k + 6], vi[k + 6], wc, ws);
            }
            for (int32_t k = 0; k < 4; ++k) {
                V wc, ws;
                loadVec(wc, c4 + m + k * half);
                loadVec(ws, s4 + m + k * half);
                butterflyVec(vr[k], vi[k], vr[k + 4], vi[k + 4], wc, ws);
            }
            for (int32_t k = 0; k < 8; ++k) {
                storeVec(ro + m + k * half, vr[k]);
                storeVec(io + m + k * half, vi[k]);
            }
        }
    }
}

// One stage (half a multiple of the width) from re and im into outRe and outIm (which may be
// the same): the operations of butterflyStage.
template <class V>
__attribute__((always_inline)) inline void oneStageVec(int32_t begin, int32_t end, int32_t half, const float* c,
                                                       const float* s, const float* re, const float* im,
                                                       float* outRe, float* outIm)
{
    constexpr int32_t width = static_cast<int32_t>(sizeof(V) / sizeof(float));
    for (int32_t base = begin; base < end; base += 2 * half) {
        for (int32_t m = 0; m < half; m += width) {
            V vc, vs, a0, b0, a1, b1;
            loadVec(vc, c + m);
            loadVec(vs, s + m);
            loadVec(a0, re + base + m);
            loadVec(b0, im + base + m);
            loadVec(a1, re + base + half + m);
            loadVec(b1, im + base + half + m);
            butterflyVec(a0, b0, a1, b1, vc, vs);
            storeVec(outRe + base + half + m, a1);
            storeVec(outIm + base + half + m, b1);
            storeVec(outRe + base + m, a0);
            storeVec(outIm + base + m, b0);
        }
    }
}
#endif

// Butterflies of one stage over re[begin .. end), a whole number of groups. Each butterfly
// touches its own pair only, so walking the groups block by block gives the same values as
// walking them twiddle by twiddle. The vector forms do the same float operations in the same
// order on four butterflies at once, so every result keeps its bits.
void butterflyStage(int32_t begin, int32_t end, int32_t half, const float* c, const float* s, float* re, float* im)
{
    const int32_t step = 2 * half;
#if defined(__SSE2__)
    if (half == 1) {
        // Pairs (2k, 2k + 1): four groups from eight neighbouring values.
        const __m128 vc = _mm_set1_ps(c[0]);
        const __m128 vs = _mm_set1_ps(s[0]);
        int32_t base = begin;
        for (; base + 8 <= end; base += 8) {
            const __m128 ra = _mm_loadu_ps(re + base), rb = _mm_loadu_ps(re + base + 4);
            const __m128 ia = _mm_loadu_ps(im + base), ib = _mm_loadu_ps(im + base + 4);
            __m128 r0 = _mm_shuffle_ps(ra, rb, _MM_SHUFFLE(2, 0, 2, 0));
            __m128 r1 = _mm_shuffle_ps(ra, rb, _MM_SHUFFLE(3, 1, 3, 1));
            __m128 i0 = _mm_shuffle_ps(ia, ib, _MM_SHUFFLE(2, 0, 2, 0));
            __m128 i1 = _mm_shuffle_ps(ia, ib, _MM_SHUFFLE(3, 1, 3, 1));
            butterflyVec(r0, i0, r1, i1, vc, vs);
            _mm_storeu_ps(re + base, _mm_unpacklo_ps(r0, r1));
            _mm_storeu_ps(re + base + 4, _mm_unpackhi_ps(r0, r1));
            _mm_storeu_ps(im + base, _mm_unpacklo_ps(i0, i1));
            _mm_storeu_ps(im + base + 4, _mm_unpackhi_ps(i0, i1));
        }
        begin = base;
    } else if (half == 2) {
        // Groups of four values (two butterflies): two groups at a time.
        const __m128 vc = _mm_setr_ps(c[0], c[1], c[0], c[1]);
        const __m128 vs = _mm_setr_ps(s[0], s[1], s[0], s[1]);
        int32_t base = begin;
        for (; base + 8 <= end; base += 8) {
            const __m128 ra = _mm_loadu_ps(re + base), rb = _mm_loadu_ps(re + base + 4);
            const __m128 ia = _mm_loadu_ps(im + base), ib = _mm_loadu_ps(im + base + 4);
            __m128 r0 = _mm_movelh_ps(ra, rb), r1 = _mm_movehl_ps(rb, ra);
            __m128 i0 = _mm_movelh_ps(ia, ib), i1 = _mm_movehl_ps(ib, ia);
            butterflyVec(r0, i0, r1, i1, vc, vs);
            _mm_storeu_ps(re + base, _mm_movelh_ps(r0, r1));
            _mm_storeu_ps(re + base + 4, _mm_movehl_ps(r1, r0));
            _mm_storeu_ps(im + base, _mm_movelh_ps(i0, i1));
            _mm_storeu_ps(im + base + 4, _mm_movehl_ps(i1, i0));
        }
        begin = base;
    } else {
        for (int32_t base = begin; base < end; base += step) {
            float* r0 = re + base;
            float* i0 = im + base;
            float* r1 = r0 + half;
            float* i1 = i0 + half;
            for (int32_t m = 0; m < half; m += 4) {
                __m128 vc = _mm_loadu_ps(c + m), vs = _mm_loadu_ps(s + m);
                __m128 a0 = _mm_loadu_ps(r0 + m), b0 = _mm_loadu_ps(i0 + m);
                __m128 a1 = _mm_loadu_ps(r1 + m), b1 = _mm_loadu_ps(i1 + m);
                butterflyVec(a0, b0, a1, b1, vc, vs);
                _mm_storeu_ps(r1 + m, a1);
                _mm_storeu_ps(i1 + m, b1);
                _mm_storeu_ps(r0 + m, a0);
                _mm_storeu_ps(i0 + m, b0);
            }
        }
        return;
    }
#endif
    for (int32_t base = begin; base < end; base += step) {
        float* r0 = re + base;
        float* i0 = im + base;
        float* r1 = r0 + half;
        float* i1 = i0 + half;
        for (int32_t m = 0; m < half; ++m) {
            const float tr = r1[m] * c[m] - i1[m] * s[m];
            const float ti = i1[m] * c[m] + r1[m] * s[m];
            r1[m] = r0[m] - tr;
            i1[m] = i0[m] - ti;
            r0[m] += tr;
            i0[m] += ti;
        }
    }
}

// Two stages at once, half and 2·half (half a multiple of 4): same operations on the same
// values as two passes of butterflyStage, with one pass over memory.
void butterflyTwoStages(int32_t begin, int32_t end, int32_t half, const float* c1, const float* s1, const float* c2,
                        const float* s2, float* re, float* im)
{
#if defined(__SSE2__)
    twoStagesVec<__m128>(begin, end, half, c1, s1, c2, s2, re, im, re, im);
#else
    butterflyStage(begin, end, half, c1, s1, re, im);
    butterflyStage(begin, end, 2 * half, c2, s2, re, im);
#endif
}

#if defined(__SSE2__)
// The stages half = 1 and 2 at once over re[begin .. end), a multiple of 16 values: four groups
// of four values, transposed so that each vector holds one position of four groups. Same
// operations on the same values as the two single stages.
void butterflyFirstTwoStages(int32_t begin, int32_t end, const float* c, const float* s, float* re, float* im)
{
    const __m128 c1 = _mm_set1_ps(c[0]), s1 = _mm_set1_ps(s[0]);
    const __m128 c2a = _mm_set1_ps(c[1]), s2a = _mm_set1_ps(s[1]);
    const __m128 c2b = _mm_set1_ps(c[2]), s2b = _mm_set1_ps(s[2]);
    for (int32_t base = begin; base < end; base += 16) {
        float* r = re + base;
        float* i = im + base;
        __m128 r0 = _mm_loadu_ps(r), r1 = _mm_loadu_ps(r + 4), r2 = _mm_loadu_ps(r + 8), r3 = _mm_loadu_ps(r + 12);
        __m128 i0 = _mm_loadu_ps(i), i1 = _mm_loadu_ps(i + 4), i2 = _mm_loadu_ps(i + 8), i3 = _mm_loadu_ps(i + 12);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
        butterflyVec(r0, i0, r1, i1, c1, s1);
        butterflyVec(r2, i2, r3, i3, c1, s1);
        butterflyVec(r0, i0, r2, i2, c2a, s2a);
        butterflyVec(r1, i1, r3, i3, c2b, s2b);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(i0, i1, i2, i3);
        _mm_storeu_ps(r, r0);
        _mm_storeu_ps(r + 4, r1);
        _mm_storeu_ps(r + 8, r2);
        _mm_storeu_ps(r + 12, r3);
        _mm_storeu_ps(i, i0);
        _mm_storeu_ps(i + 4, i1);
        _mm_storeu_ps(i + 8, i2);
        _mm_storeu_ps(i + 12, i3);
    }
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define QUANDOR_FFT_AVX 1
// The two-stage pass eight butterflies wide, for processors with AVX (half a multiple of 8).
// Plain multiplies and adds, no fused forms, so the values are those of the narrow form.
__attribute__((target("avx"))) void butterflyTwoStagesWide(int32_t begin, int32_t end, int32_t half,
                                                            const float* c1, const float* s1, const float* c2,
                                                            const float* s2, const float* re, const float* im,
                                                            float* outRe, float* outIm)
{
    twoStagesVec<__m256>(begin, end, half, c1, s1, c2, s2, re, im, outRe, outIm);
}

// One stage eight butterflies wide (half a multiple of 8): the operations of butterflyStage.
__attribute__((target("avx"))) void butterflyStageWide(int32_t begin, int32_t end, int32_t half, const float* c,
                                                        const float* s, const float* re, const float* im,
                                                        float* outRe, float* outIm)
{
    oneStageVec<__m256>(begin, end, half, c, s, re, im, outRe, outIm);
}

// One stage sixteen butterflies wide (half a multiple of 16).
__attribute__((target("avx512f"))) void butterflyStageWidest(int32_t begin, int32_t end, int32_t half,
                                                              const float* c, const float* s, const float* re,
                                                              const float* im, float* outRe, float* outIm)
{
    oneStageVec<__m512>(begin, end, half, c, s, re, im, outRe, outIm);
}

// The two-stage pass sixteen butterflies wide, for processors with AVX-512 (half a multiple of
// 16). The file is built without contraction of multiplies and adds into fused forms, which
// these processors have: the values stay those of the narrow form.
__attribute__((target("avx512f"))) void butterflyTwoStagesWidest(int32_t begin, int32_t end, int32_t half,
                                                                  const float* c1, const float* s1, const float* c2,
                                                                  const float* s2, const float* re, const float* im,
                                                                  float* outRe, float* outIm)
{
    twoStagesVec<__m512>(begin, end, half, c1, s1, c2, s2, re, im, outRe, outIm);
}

// Three stages sixteen butterflies wide (half a multiple of 16): the eight values and the seven
// twiddles of a step fit the 32 registers.
__attribute__((target("avx512f"))) void butterflyThreeStagesWidest(int32_t begin, int32_t end, int32_t half,
                                                                    const float* c, const float* s, const float* re,
                                                                    const float* im, float* outRe, float* outIm)
{
    threeStagesVec<__m512>(begin, end, half, c, s, re, im, outRe, outIm);
}

// The widest vectors allowed, in bits (FFT_1D::limitVectorWidth).
std::atomic<int32_t> g_widestVectors{512};

bool haveAvx512()
{
    static const bool avx512 = [] {
        __builtin_cpu_init(); // may run before the library's own start-up code
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return avx512 && g_widestVectors.load(std::memory_order_relaxed) >= 512;
}

bool haveAvx()
{
    static const bool avx = [] {
        __builtin_cpu_init(); // may run before the library's own start-up code
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx && g_widestVectors.load(std::memory_order_relaxed) >= 256;
}

// Transposes the 8 × 8 values of v[0 .. 8): afterwards v[j] holds lane j of every former vector.
__attribute__((target("avx"), always_inline)) inline void transpose8(__m256* v)
{
    const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
    const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
    const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
    const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// The butterflies of the stages half = 1, 2 and 4 between eight vectors, vector t holding value t
// of eight groups of eight.
struct FirstThreeStages {
    __m256 c1, s1, c2[2], s2[2], c4[4], s4[4];

    // Stage h's twiddle m sits at h - 1 + m.
    __attribute__((target("avx"))) FirstThreeStages(const float* c, const float* s)
    {
        c1 = _mm256_set1_ps(c[0]);
        s1 = _mm256_set1_ps(s[0]);
        for (int32_t m = 0; m < 2; ++m) {
            c2[m] = _mm256_set1_ps(c[1 + m]);
            s2[m] = _mm256_set1_ps(s[1 + m]);
        }
        for (int32_t m = 0; m < 4; ++m) {
            c4[m] = _mm256_set1_ps(c[3 + m]);
            s4[m] = _mm256_set1_ps(s[3 + m]);
        }
    }

    __attribute__((target("avx"), always_inline)) inline void run(__m256* vr, __m256* vi) const
    {
        for (int32_t t = 0; t < 8; t += 2)
            butterflyVec(vr[t], vi[t], vr[t + 1], vi[t + 1], c1, s1);
        for (int32_t t : {0, 1, 4, 5})
            butterflyVec(vr[t], vi[t], vr[t + 2], vi[t + 2], c2[t & 1], s2[t & 1]);
        for (int32_t t = 0; t < 4; ++t)
            butterflyVec(vr[t], vi[t], vr[t + 4], vi[t + 4], c4[t], s4[t]);
    }
};

// The stages half = 1, 2 and 4 in place over re[begin .. end), a multiple of 64 values: eight
// groups of eight, transposed so that each vector holds one position of eight groups.
__attribute__((target("avx"))) void firstThreeStagesWide(int32_t begin, int32_t end, const float* c, const float* s,
                                                          float* re, float* im)
{
    const FirstThreeStages twiddles(c, s);
    for (int32_t base = begin; base < end; base += 64) {
        __m256 vr[8], vi[8];
        for (int32_t q = 0; q < 8; ++q) {
            vr[q] = _mm256_loadu_ps(re + base + 8 * q);
            vi[q] = _mm256_loadu_ps(im + base + 8 * q);
        }
        transpose8(vr);
        transpose8(vi);
        twiddles.run(vr, vi);
        transpose8(vr);
        transpose8(vi);
        for (int32_t q = 0; q < 8; ++q) {
            _mm256_storeu_ps(re + base + 8 * q, vr[q]);
            _mm256_storeu_ps(im + base + 8 * q, vi[q]);
        }
    }
}

// The same for one 32 × 32 tile of the tiled permutation: destination row c takes, at place r,
// value c of source row small[r] times g (rows 32 values apart in src and dst; srcIm null:
// zeros). Value t of a group of eight of row c comes from source row small[8k + t], so eight
// loads give vector t of the groups k of eight neighbouring rows.
__attribute__((target("avx"))) void permuteTileFirstThreeStagesWide(const int32_t* small, float g, const float* c,
                                                                     const float* s, const float* srcRe,
                                                                     const float* srcIm, float* dstRe, float* dstIm)
{
    constexpr int32_t tile = 32;
    const __m256 vg = _mm256_set1_ps(g);
    const FirstThreeStages twiddles(c, s);
    for (int32_t k = 0; k < tile / 8; ++k) {
        for (int32_t c0 = 0; c0 < tile; c0 += 8) {
            __m256 vr[8], vi[8];
            for (int32_t t = 0; t < 8; ++t) {
                const int32_t from = small[8 * k + t] * tile + c0;
                vr[t] = _mm256_mul_ps(_mm256_loadu_ps(srcRe + from), vg);
                vi[t] = srcIm ? _mm256_mul_ps(_mm256_loadu_ps(srcIm + from), vg) : _mm256_setzero_ps();
            }
            twiddles.run(vr, vi);
            transpose8(vr);
            transpose8(vi);
            for (int32_t j = 0; j < 8; ++j) {
                _mm256_storeu_ps(dstRe + (c0 + j) * tile + 8 * k, vr[j]);
                _mm256_storeu_ps(dstIm + (c0 + j) * tile + 8 * k, vi[j]);
            }
        }
    }
}

// The bit-reversal permutation from the input and the stages half = 1, 2 and 4 in one pass, for
// an n-point transform, n = 2^bits ≥ 64 (fromIm null: zeros). Place i = 8q + t takes input
// rev(t)·n/8 + rev(q), so for the eight groups q whose reversed indices are 8r … 8r + 7, value t
// of all eight is one run of the input: eight loads give vector t of eight groups, the twelve
// butterflies of the three stages run between the vectors, and a transpose turns them back into
// groups. Each value is scaled by g once and goes through the same butterflies in the same order
// as reverseBitsFrom followed by three single stages, so the bits are the same.
__attribute__((target("avx"))) void permuteFirstThreeStagesWide(int32_t bits, const int32_t* reversed, float g,
                                                                 const float* c, const float* s,
                                                                 const float* fromRe, const float* fromIm,
                                                                 float* re, float* im)
{
    static constexpr int32_t rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int32_t eighth = 1 << (bits - 3);
    const __m256 vg = _mm256_set1_ps(g);
    const FirstThreeStages twiddles(c, s);
    const int32_t runs = 1 << (bits - 6);
    for (int32_t r = 0; r < runs; ++r) {
        __m256 vr[8], vi[8];
        for (int32_t t = 0; t < 8; ++t) {
            // Whole-vector loads and stores: element copies into the arrays would be split in
            // halves that the vector reads after them cannot take from the store buffer.
            vr[t] = _mm256_mul_ps(_mm256_loadu_ps(fromRe + rev3[t] * eighth + 8 * r), vg);
            if (fromIm) {
                vi[t] = _mm256_mul_ps(_mm256_loadu_ps(fromIm + rev3[t] * eighth + 8 * r), vg);
            } else {
                vi[t] = _mm256_setzero_ps();
            }
        }
        twiddles.run(vr, vi);
        transpose8(vr);
        transpose8(vi);
        // Group q_j = rev(j)·n/64 + rev(r) starts at 8·q_j; rev(r) over bits - 6 bits.
        const int32_t at = 8 * (reversed[r] >> 6);
        for (int32_t j = 0; j < 8; ++j) {
            _mm256_storeu_ps(re + rev3[j] * eighth + at, vr[j]);
            _mm256_storeu_ps(im + rev3[j] * eighth + at, vi[j]);
        }
    }
}

// transpose8 on each 256-bit half of v[0 .. 8) at once: two 8 × 8 blocks side by side. (The
// unpacks in their merging form with every lane set: the plain forms of this compiler's headers
// start from an undefined vector and warn.)
__attribute__((target("avx512f"), always_inline)) inline __m512 unpackLow(const __m512& a, const __m512& b)
{
    return _mm512_mask_unpacklo_ps(a, 0xFFFF, a, b);
}

__attribute__((target("avx512f"), always_inline)) inline __m512 unpackHigh(const __m512& a, const __m512& b)
{
    return _mm512_mask_unpackhi_ps(a, 0xFFFF, a, b);
}

__attribute__((target("avx512f"), always_inline)) inline void transpose8Halves(__m512* v)
{
    const __m512 t0 = unpackLow(v[0], v[1]), t1 = unpackHigh(v[0], v[1]);
    const __m512 t2 = unpackLow(v[2], v[3]), t3 = unpackHigh(v[2], v[3]);
    const __m512 t4 = unpackLow(v[4], v[5]), t5 = unpackHigh(v[4], v[5]);
    const __m512 t6 = unpackLow(v[6], v[7]), t7 = unpackHigh(v[6], v[7]);
    const __m512 u0 = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 u1 = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m512 u2 = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 u3 = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m512 u4 = _mm512_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 u5 = _mm512_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m512 u6 = _mm512_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 u7 = _mm512_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    // In each half: the low 128 bits of a and of b, or the high 128 bits of each.
    const __m512i low = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
    const __m512i high = _mm512_setr_epi32(4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
    v[0] = _mm512_permutex2var_ps(u0, low, u4);
    v[1] = _mm512_permutex2var_ps(u1, low, u5);
    v[2] = _mm512_permutex2var_ps(u2, low, u6);
    v[3] = _mm512_permutex2var_ps(u3, low, u7);
    v[4] = _mm512_permutex2var_ps(u0, high, u4);
    v[5] = _mm512_permutex2var_ps(u1, high, u5);
    v[6] = _mm512_permutex2var_ps(u2, high, u6);
    v[7] = _mm512_permutex2var_ps(u3, high, u7);
}

// FirstThreeStages sixteen groups wide.
struct FirstThreeStagesWidest {
    __m512 c1, s1, c2[2], s2[2], c4[4], s4[4];

    __attribute__((target("avx512f"))) FirstThreeStagesWidest(const float* c, const float* s)
    {
        c1 = _mm512_set1_ps(c[0]);
        s1 = _mm512_set1_ps(s[0]);
        for (int32_t m = 0; m < 2; ++m) {
            c2[m] = _mm512_set1_ps(c[1 + m]);
            s2[m] = _mm512_set1_ps(s[1 + m]);
        }
        for (int32_t m = 0; m < 4; ++m) {
            c4[m] = _mm512_set1_ps(c[3 + m]);
            s4[m] = _mm512_set1_ps(s[3 + m]);
        }
    }

    __attribute__((target("avx512f"), always_inline)) inline void run(__m512* vr, __m512* vi) const
    {
        for (int32_t t = 0; t < 8; t += 2)
            butterflyVec(vr[t], vi[t], vr[t + 1], vi[t + 1], c1, s1);
        for (int32_t t : {0, 1, 4, 5})
            butterflyVec(vr[t], vi[t], vr[t + 2], vi[t + 2], c2[t & 1], s2[t & 1]);
        for (int32_t t = 0; t < 4; ++t)
            butterflyVec(vr[t], vi[t], vr[t + 4], vi[t + 4], c4[t], s4[t]);
    }
};

__attribute__((target("avx512f"), always_inline)) inline void storeHalves(float* low, float* high, const __m512& v)
{
    __builtin_memcpy(low, &v, sizeof(__m256)); // the low half
    _mm256_storeu_pd(reinterpret_cast<double*>(high),
                     _mm512_mask_extractf64x4_pd(_mm256_setzero_pd(), 0xF, _mm512_castps_pd(v), 1));
}

// permuteFirstThreeStagesWide sixteen groups wide, for n ≥ 128: the runs r and r + 1 (r even)
// are one 16-value load, and after the transpose each half of a vector is one group of eight.
__attribute__((target("avx512f"))) void permuteFirstThreeStagesWidest(int32_t bits, const int32_t* reversed,
                                                                       float g, const float* c, const float* s,
                                                                       const float* fromRe, const float* fromIm,
                                                                       float* re, float* im)
{
    static constexpr int32_t rev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int32_t eighth = 1 << (bits - 3);
    const __m512 vg = _mm512_set1_ps(g);
    const FirstThreeStagesWidest twiddles(c, s);
    const int32_t runs = 1 << (bits - 6);
    for (int32_t r = 0; r < runs; r += 2) {
        __m512 vr[8], vi[8];
        for (int32_t t = 0; t < 8; ++t) {
            vr[t] = _mm512_mul_ps(_mm512_loadu_ps(fromRe + rev3[t] * eighth + 8 * r), vg);
            if (fromIm) {
                vi[t] = _mm512_mul_ps(_mm512_loadu_ps(fromIm + rev3[t] * eighth + 8 * r), vg);
            } else {
                vi[t] = _mm512_setzero_ps();
            }
        }
        twiddles.run(vr, vi);
        transpose8Halves(vr);
        transpose8Halves(vi);
        const int32_t at = 8 * (reversed[r] >> 6);
        const int32_t atNext = 8 * (reversed[r + 1] >> 6);
        for (int32_t j = 0; j < 8; ++j) {
            storeHalves(re + rev3[j] * eighth + at, re + rev3[j] * eighth + atNext, vr[j]);
            storeHalves(im + rev3[j] * eighth + at, im + rev3[j] * eighth + atNext, vi[j]);
        }
    }
}

// permuteTileFirstThreeStagesWide sixteen destination rows wide: lane l of a load is column
// c0 + l, and after the transpose the two halves of vector j belong to rows c0 + j and c0 + 8 + j.
__attribute__((target("avx512f"))) void permuteTileFirstThreeStagesWidest(const int32_t* small, float g,
                                                                           const float* c, const float* s,
                                                                           const float* srcRe, const float* srcIm,
                                                                           int32_t srcStride, float* dstRe,
                                                                           float* dstIm)
{
    constexpr int32_t tile = 32;
    const __m512 vg = _mm512_set1_ps(g);
    const FirstThreeStagesWidest twiddles(c, s);
    for (int32_t k = 0; k < tile / 8; ++k) {
        for (int32_t c0 = 0; c0 < tile; c0 += 16) {
            __m512 vr[8], vi[8];
            for (int32_t t = 0; t < 8; ++t) {
                const int32_t from = small[8 * k + t] * srcStride + c0;
                vr[t] = _mm512_mul_ps(_mm512_loadu_ps(srcRe + from), vg);
                vi[t] = srcIm ? _mm512_mul_ps(_mm512_loadu_ps(srcIm + from), vg) : _mm512_setzero_ps();
            }
            twiddles.run(vr, vi);
            transpose8Halves(vr);
            transpose8Halves(vi);
            for (int32_t j = 0; j < 8; ++j) {
                storeHalves(dstRe + (c0 + j) * tile + 8 * k, dstRe + (c0 + 8 + j) * tile + 8 * k, vr[j]);
                storeHalves(dstIm + (c0 + j) * tile + 8 * k, dstIm + (c0 + 8 + j) * tile + 8 * k, vi[j]);
            }
        }
    }
}

// The butterflies of the stages half = 1, 2, 4 and 8 between sixteen vectors, vector t holding
// value t of sixteen groups of sixteen; c and s are the tables of all stages.
__attribute__((target("avx512f"), always_inline)) inline void butterflyBroadcast(__m512* vr, __m512* vi, int32_t a,
                                                                                  int32_t b, float c, float s)
{
    const __m512 wc = _mm512_set1_ps(c), ws = _mm512_set1_ps(s);
    butterflyVec(vr[a], vi[a], vr[b], vi[b], wc, ws);
}

__attribute__((target("avx512f"), always_inline)) inline void firstFourStagesWidest(__m512* vr, __m512* vi,
                                                                                     const float* c, const float* s)
{
    for (int32_t t = 0; t < 16; t += 2)
        butterflyBroadcast(vr, vi, t, t + 1, c[0], s[0]);
    for (int32_t t : {0, 1, 4, 5, 8, 9, 12, 13})
        butterflyBroadcast(vr, vi, t, t + 2, c[1 + (t & 1)], s[1 + (t & 1)]);
    for (int32_t t : {0, 1, 2, 3, 8, 9, 10, 11})
        butterflyBroadcast(vr, vi, t, t + 4, c[3 + (t & 3)], s[3 + (t & 3)]);
    for (int32_t t = 0; t < 8; ++t)
        butterflyBroadcast(vr, vi, t, t + 8, c[7 + t], s[7 + t]);
}

// Turns the sixteen vectors v[t] (value t of sixteen groups, group l in lane l) into the groups:
// afterwards v[l] holds the sixteen values of group l.
__attribute__((target("avx512f"), always_inline)) inline void transpose16(__m512* v)
{
    transpose8Halves(v);
    transpose8Halves(v + 8);
    // v[j] now holds values 0 … 7 of groups j and 8 + j in its halves, v[8 + j] values 8 … 15.
    for (int32_t j = 0; j < 8; ++j) {
        const __m512 a = v[j], b = v[8 + j];
        v[j] = _mm512_mask_shuffle_f32x4(a, 0xFFFF, a, b, _MM_SHUFFLE(1, 0, 1, 0));
        v[8 + j] = _mm512_mask_shuffle_f32x4(a, 0xFFFF, a, b, _MM_SHUFFLE(3, 2, 3, 2));
    }
}

// The bit-reversal permutation from the input and the stages half = 1, 2, 4 and 8 in one pass,
// n = 2^bits ≥ 256 (fromIm null: zeros). Place i = 16q + t takes input rev(t)·n/16 + rev(q), so
// for the sixteen groups q whose reversed indices are 16r … 16r + 15, value t of all sixteen is
// one run of the input; group l of them goes to 16·q = rev(l)·n/16 + 16·rev(r). Each value is
// scaled by g once and goes through the butterflies of reverseBitsFrom and four single stages.
__attribute__((target("avx512f"))) void permuteFirstFourStagesWidest(int32_t bits, const int32_t* reversed,
                                                                      float g, const float* c, const float* s,
                                                                      const float* fromRe, const float* fromIm,
                                                                      float* re, float* im)
{
    static constexpr int32_t rev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    const int32_t sixteenth = 1 << (bits - 4);
    const __m512 vg = _mm512_set1_ps(g);
    const int32_t runs = 1 << (bits - 8);
    for (int32_t r = 0; r < runs; ++r) {
        __m512 vr[16], vi[16];
        for (int32_t t = 0; t < 16; ++t) {
            vr[t] = _mm512_mul_ps(_mm512_loadu_ps(fromRe + rev4[t] * sixteenth + 16 * r), vg);
            if (fromIm) {
                vi[t] = _mm512_mul_ps(_mm512_loadu_ps(fromIm + rev4[t] * sixteenth + 16 * r), vg);
            } else {
                vi[t] = _mm512_setzero_ps();
            }
        }
        firstFourStagesWidest(vr, vi, c, s);
        transpose16(vr);
        transpose16(vi);
        const int32_t at = 16 * (reversed[r] >> 8);
        for (int32_t l = 0; l < 16; ++l) {
            _mm512_storeu_ps(re + rev4[l] * sixteenth + at, vr[l]);
            _mm512_storeu_ps(im + rev4[l] * sixteenth + at, vi[l]);
        }
    }
}

// Copies the 32 values of one tile row with two wide loads and stores.
__attribute__((target("avx512f"), always_inline)) inline void copyRowWidest(const float* from, float* to)
{
    const __m512 a = _mm512_loadu_ps(from), b = _mm512_loadu_ps(from + 16);
    _mm512_storeu_ps(to, a);
    _mm512_storeu_ps(to + 16, b);
}

// The tiled permutation with the first three stages (FFT_1D::reverseBitsFrom) sixteen rows wide:
// for each middle part b, the 32 source rows go through permuteTileFirstThreeStagesWidest into a
// tile of buffers (real and imaginary parts: two tiles), whose rows are then written to their
// places whole: written in pieces, the 32 rows, a multiple of 4 KiB apart, evict each other.
__attribute__((target("avx512f"))) void permuteTilesFirstThreeStagesWidest(int32_t middles, int32_t high,
                                                                            const int32_t* reversed,
                                                                            const int32_t* small, float g,
                                                                            const float* c, const float* s,
                                                                            const float* fromRe, const float* fromIm,
                                                                            float* re, float* im, float* buffers)
{
    constexpr int32_t tile = 32;
    constexpr int32_t tileBits = 5;
    float* tileRe = buffers;
    float* tileIm = tileRe + tile * tile;
    for (int32_t b = 0; b < middles; ++b) {
        const int32_t rb = reversed[b << tileBits] >> tileBits;
        // Source row a of the tile is the input at (a, b, 0); both of its lines are read in
        // one step, so the rows need no copy first.
        const int32_t at = b << tileBits;
        permuteTileFirstThreeStagesWidest(small, g, c, s, fromRe + at, fromIm ? fromIm + at : nullptr, 1 << high,
                                          tileRe, tileIm);
        for (int32_t r = 0; r < tile; ++r) {
            const int32_t at = (small[r] << high) | (rb << tileBits);
            copyRowWidest(tileRe + r * tile, re + at);
            copyRowWidest(tileIm + r * tile, im + at);
        }
    }
}
#endif

// Stages half = first, 2·first, … below last over re[begin .. end), two or three at a time where
// the vector form allows. c and s are the tables of all stages, stage h starting at h - 1. The
// last pass writes its results to outRe and outIm (null: in place), the same places.
void runStages(int32_t begin, int32_t end, int32_t first, int32_t last, const float* c, const float* s, float* re,
               float* im, float* outRe = nullptr, float* outIm = nullptr)
{
    if (!outRe || !outIm) {
        outRe = re;
        outIm = im;
    }
    int32_t half = first;
#if defined(__SSE2__)
#if defined(QUANDOR_FFT_AVX)
    if (half == 1 && last >= 8 && (end - begin) % 64 == 0 && haveAvx()) {
        firstThreeStagesWide(begin, end, c, s, re, im);
        half = 8;
    }
#endif
    if (half == 1 && last >= 4 && (end - begin) % 16 == 0) {
        butterflyFirstTwoStages(begin, end, c, s, re, im);
        half = 4;
    }
#endif
    // The pass that ends at last writes to the output.
    bool written = outRe == re;
    const auto to = [&](int32_t after, float* arrays, float* output) {
        written = written || after >= last;
        return after >= last ? output : arrays;
    };
    while (half < last) {
#if defined(QUANDOR_FFT_AVX)
        // Three stages in a pass where at least three are left, but not four: two and two then.
        if (half >= 16 && 4 * half < last && 16 * half != last && haveAvx512()) {
            butterflyThreeStagesWidest(begin, end, half, c, s, re, im, to(8 * half, re, outRe),
                                       to(8 * half, im, outIm));
            half *= 8;
            continue;
        }
        if (half >= 16 && 2 * half < last && haveAvx512()) {
            butterflyTwoStagesWidest(begin, end, half, c + (half - 1), s + (half - 1), c + (2 * half - 1),
                                     s + (2 * half - 1), re, im, to(4 * half, re, outRe), to(4 * half, im, outIm));
            half *= 4;
            continue;
        }
        if (half >= 8 && 2 * half < last && haveAvx()) {
            butterflyTwoStagesWide(begin, end, half, c + (half - 1), s + (half - 1), c + (2 * half - 1),
                                   s + (2 * half - 1), re, im, to(4 * half, re, outRe), to(4 * half, im, outIm));
            half *= 4;
            continue;
        }
        if (half >= 16 && haveAvx512()) {
            butterflyStageWidest(begin, end, half, c + (half - 1), s + (half - 1), re, im, to(2 * half, re, outRe),
                                 to(2 * half, im, outIm));
            half *= 2;
            continue;
        }
        if (half >= 8 && haveAvx()) {
            butterflyStageWide(begin, end, half, c + (half - 1), s + (half - 1), re, im, to(2 * half, re, outRe),
                               to(2 * half, im, outIm));
            half *= 2;
            continue;
        }
#endif
        if (half >= 4 && 2 * half < last) {
            butterflyTwoStages(begin, end, half, c + (half - 1), s + (half - 1), c + (2 * half - 1),
                               s + (2 * half - 1), re, im);
            half *= 4;
        } else {
            butterflyStage(begin, end, half, c + (half - 1), s + (half - 1), re, im);
            half *= 2;
        }
    }
    if (!written) {
        // The narrow forms work in place: their results are copied out.
        std::copy(re + begin, re + end, outRe + begin);
        std::copy(im + begin, im + end, outIm + begin);
    }
}

// The bit-reversed counter after j for a transform of n values.
int32_t nextReversed(int32_t j, int32_t n)
{
    int32_t b = n / 2;
    while (b >= 1 && j >= b) {
        j -= b;
        b /= 2;
    }
    return j + b;
}

// The transposing copy of permuteTile, written straight to the rows toRow gives.
template <class FromRow, class ToRow>
inline void permuteTileDirect(const int32_t* small, int32_t tile, float g, const FromRow& fromRow, const ToRow& toRow)
{
#if defined(__SSE2__)
    const __m128 vg = _mm_set1_ps(g);
    for (int32_t r0 = 0; r0 < tile; r0 += 4) {
        const float* a0 = fromRow(small[r0]);
        const float* a1 = fromRow(small[r0 + 1]);
        const float* a2 = fromRow(small[r0 + 2]);
        const float* a3 = fromRow(small[r0 + 3]);
        for (int32_t c0 = 0; c0 < tile; c0 += 4) {
            __m128 v0 = _mm_loadu_ps(a0 + c0);
            __m128 v1 = _mm_loadu_ps(a1 + c0);
            __m128 v2 = _mm_loadu_ps(a2 + c0);
            __m128 v3 = _mm_loadu_ps(a3 + c0);
            _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
            _mm_storeu_ps(toRow(c0) + r0, _mm_mul_ps(v0, vg));
            _mm_storeu_ps(toRow(c0 + 1) + r0, _mm_mul_ps(v1, vg));
            _mm_storeu_ps(toRow(c0 + 2) + r0, _mm_mul_ps(v2, vg));
            _mm_storeu_ps(toRow(c0 + 3) + r0, _mm_mul_ps(v3, vg));
        }
    }
#else
    for (int32_t c = 0; c < tile; ++c) {
        float* to = toRow(c);
        for (int32_t r = 0; r < tile; ++r)
            to[r] = fromRow(small[r])[c] * g;
    }
#endif
}

// One tile of the bit-reversal permutation: row c of the destination (toRow(c), tile values)
// takes, at place r, value c of source row rev r (fromRow(small[r])), times g. Four by four
// through vector transposes where SSE2 is there; each value is multiplied by g once either way,
// so the bits are the same. The transposed tile is built in buffer (tile · tile values) and
// then copied out row by row: the destination rows of a long transform lie a multiple of 4 KiB
// apart, and writing them a few values at a time evicts them from the cache over and over.
template <class FromRow, class ToRow>
inline void permuteTile(const int32_t* small, int32_t tile, float g, const FromRow& fromRow, const ToRow& toRow,
                        float* buffer)
{
    const auto bufferRow = [buffer, tile](int32_t c) { return buffer + c * tile; };
    permuteTileDirect(small, tile, g, fromRow, bufferRow);
    for (int32_t c = 0; c < tile; ++c)
        std::copy_n(bufferRow(c), tile, toRow(c));
}

// Copies the first count values (count within both arrays) and zeroes the rest of out.
void copyInto(const std::shared_ptr<Array_Float_1D>& from, int32_t count, const std::shared_ptr<Array_Float_1D>& out)
{
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(std::max(count, 0)), from->m_length);
    out->m_rangeStale = true;
    const uint64_t copied = std::min(n, out->m_length);
    std::copy_n(from->m_data, copied, out->m_data);
    std::fill(out->m_data + copied, out->m_data + out->m_length, 0.0f);
}
} // namespace

FFT_1D::FFT_1D() = default;

void FFT_1D::limitVectorWidth(int32_t bits)
{
#if defined(QUANDOR_FFT_AVX)
    g_widestVectors.store(bits, std::memory_order_relaxed);
#else
    (void)bits;
#endif
}

void FFT_1D::setCacheBlock(int32_t values)
{
    g_cacheBlock.store(values == 2048 || values == 4096 ? values : 0, std::memory_order_relaxed);
}

int32_t FFT_1D::powerOfTwoAtLeast(int32_t n)
{
    int32_t p = 4;
    while (p < n && p < MaximumLength)
        p *= 2;
    return p;
}

uint64_t FFT_1D::floatArrayLength(int32_t n)
{
    return std::max<uint64_t>(static_cast<uint64_t>(n), Array_Float_1D::MinimumLength);
}

std::shared_ptr<FFT_1D> FFT_1D::instance()
{
    return std::make_shared<FFT_1D>();
}

uint64_t FFT_1D::workLength() const
{
    return floatArrayLength(m_powerOfTwo);
}

void FFT_1D::resetPowerOfTwo(int32_t n)
{
    const int32_t p = powerOfTwoAtLeast(n);
    if (p != m_powerOfTwo)
        m_arrays.clear();
    m_powerOfTwo = p;
}

std::shared_ptr<Array_Float_1D> FFT_1D::array(const std::string& name)
{
    auto& slot = m_arrays[name];
    if (!slot || slot->m_length != workLength())
        slot = Array_Float_1D::instance(static_cast<uint64_t>(m_powerOfTwo));
    return slot;
}

void FFT_1D::prepareTwiddles(int32_t n)
{
    if (m_twiddleLength == n)
        return;
    // Each table starts one float past a 64-byte boundary, so that stage h (at h - 1) starts on
    // one when 16 divides h; tables a whole number of lines apart.
    const size_t stride = (static_cast<size_t>(std::max(n, 1)) + 15) / 16 * 16 + 16;
    m_twiddleStore.assign(4 * stride + 16, 0.0f);
    const auto address = reinterpret_cast<uintptr_t>(m_twiddleStore.data());
    const size_t lead = ((64 - address % 64) % 64) / sizeof(float); // floats to the first boundary
    float* const first = m_twiddleStore.data() + lead + 1;
    m_cosMinus = first;
    m_sinMinus = first + stride;
    m_cosPlus = first + 2 * stride;
    m_sinPlus = first + 3 * stride;
    // Stage of half-width h starts at h - 1: the halves before it sum to h - 1.
    for (int32_t half = 1; half < n; half *= 2) {
        const size_t at = static_cast<size_t>(half - 1);
        fillStage(-kPi, half, m_cosMinus + at, m_sinMinus + at);
        fillStage(kPi, half, m_cosPlus + at, m_sinPlus + at);
    }
    m_tiles.assign(n >= kGatherLimit ? 5u << (2 * kTileBits) : 2u * static_cast<size_t>(n), 0.0f);
    m_bitReverse.resize(static_cast<size_t>(n));
    for (int32_t i = 0, j = 0; i < n; ++i) {
        m_bitReverse[static_cast<size_t>(i)] = j;
        j = nextReversed(j, n);
    }
    m_twiddleLength = n;
}

void FFT_1D::reverseBits(int32_t n, float g, float* re, float* im)
{
    // Every value ends up at its bit-reversed place, multiplied by g once: re'[i] = re[rev i] * g.
    const int32_t* reversed = m_bitReverse.data();
    constexpr int32_t tile = 1 << kTileBits;
    if (n < kGatherLimit) {
        // Short transforms fit the cache: gather into the buffers and copy back.
        float* tr = m_tiles.data();
        float* ti = tr + n;
        for (int32_t i = 0; i < n; ++i) {
            tr[i] = re[reversed[i]] * g;
            ti[i] = im[reversed[i]] * g;
        }
        std::copy_n(tr, n, re);
        std::copy_n(ti, n, im);
        return;
    }
    // Index i = (a, b, c): a the top and c the bottom kTileBits bits. Its reverse is
    // (rev c, rev b, rev a), so the values of the middle part b all go to middle part rev b:
    // both tiles are read into the cache-sized buffers, then written to their places.
    const TileLayout layout(n, reversed);
    const int32_t high = layout.high;
    const int32_t middles = layout.middles;
    const int32_t* small = layout.small;
    float* firstRe = m_tiles.data();
    float* firstIm = firstRe + tile * tile;
    float* secondRe = firstIm + tile * tile;
    float* secondIm = secondRe + tile * tile;
    float* transposed = secondIm + tile * tile;
    auto gather = [&](int32_t b, float* tr, float* ti) {
        for (int32_t a = 0; a < tile; ++a) {
            const int32_t from = (a << high) | (b << kTileBits);
            std::copy_n(re + from, tile, tr + a * tile);
            std::copy_n(im + from, tile, ti + a * tile);
        }
    };
    auto scatter = [&](int32_t b, const float* tr, const float* ti) {
        // The value for place (rev c, b, r) is the one read from (rev r, ., c).
        const auto toRe = [&](int32_t c) { return re + ((small[c] << high) | (b << kTileBits)); };
        const auto toIm = [&](int32_t c) { return im + ((small[c] << high) | (b << kTileBits)); };
        permuteTile(small, tile, g, [&](int32_t a) { return tr + a * tile; }, toRe, transposed);
        permuteTile(small, tile, g, [&](int32_t a) { return ti + a * tile; }, toIm, transposed);
    };
    for (int32_t b = 0; b < middles; ++b) {
        const int32_t rb = reversed[b << kTileBits] >> kTileBits;
        if (rb < b)
            continue;
        gather(b, firstRe, firstIm);
        if (rb != b)
            gather(rb, secondRe, secondIm);
        scatter(rb, firstRe, firstIm);
        if (rb != b)
            scatter(b, secondRe, secondIm);
    }
}

float* FFT_1D::workArea(int32_t n)
{
    const size_t size = 2 * static_cast<size_t>(n) + kWorkAreaGap + 16;
    if (m_workStore.size() < size)
        m_workStore.assign(size, 0.0f);
    const auto address = reinterpret_cast<uintptr_t>(m_workStore.data());
    return m_workStore.data() + ((64 - address % 64) % 64) / sizeof(float);
}

void FFT_1D::runAllStages(int32_t direction, int32_t n, float* re, float* im, int32_t first, float* outRe,
                          float* outIm)
{
    prepareTwiddles(n);
    const float* c = direction == -1 ? m_cosMinus : m_cosPlus;
    const float* s = direction == -1 ? m_sinMinus : m_sinPlus;
    // The early stages never cross a block, so each block runs them while it is in cache;
    // the stages that span blocks follow over the whole array. Same butterflies, same values.
    const int32_t block = std::min(n, cacheBlock());
    if (block == n) {
        runStages(0, n, first, n, c, s, re, im, outRe, outIm);
        return;
    }
    for (int32_t begin = 0; begin < n; begin += block)
        runStages(begin, begin + block, first, block, c, s, re, im);
    // The passes across blocks stay in place and the result is copied out in order: their eight or
    // sixteen streams, written into arrays of the caller's (a multiple of 4 KiB apart, say),
    // could meet on the same cache sets.
    runStages(0, n, block, n, c, s, re, im);
    if (outRe && outIm && outRe != re) {
        std::copy_n(re, n, outRe);
        std::copy_n(im, n, outIm);
    }
}

int32_t FFT_1D::reverseBitsFrom(int32_t n, float g, const float* fromRe, const float* fromIm, float* re, float* im,
                                const float* c, const float* s)
{
    // re[i] = fromRe[rev i] * g as reverseBits gives it in place; an absent imaginary part is
    // zeros, and 0 · g is +0.
    const int32_t* reversed = m_bitReverse.data();
    if (n < kGatherLimit) {
        for (int32_t i = 0; i < n; ++i)
            re[i] = fromRe[reversed[i]] * g;
        if (fromIm)
            for (int32_t i = 0; i < n; ++i)
                im[i] = fromIm[reversed[i]] * g;
        else
            std::fill_n(im, n, 0.0f);
        return 1;
    }
    // The tiles of reverseBits, read from the input and written once to their places.
    constexpr int32_t tile = 1 << kTileBits;
    const TileLayout layout(n, reversed);
    const int32_t high = layout.high;
    const int32_t middles = layout.middles;
    const int32_t* small = layout.small;
#if defined(QUANDOR_FFT_AVX)
    if (haveAvx512()) {
        permuteTilesFirstThreeStagesWidest(middles, high, reversed, small, g, c, s, fromRe, fromIm, re, im,
                                           m_tiles.data());
        return 8;
    }
    if (haveAvx()) {
        // A destination row of a tile is 32 neighbouring places, four whole groups of the first
        // three stages: both transposed tiles go through those stages before they are copied
        // out, which saves a pass over the arrays. Same butterflies on the same values.
        static_assert(tile == 32, "the tile form of the first stages is 32 × 32");
        float* sourceRe = m_tiles.data();
        float* sourceIm = sourceRe + tile * tile;
        float* tileRe = sourceIm + tile * tile;
        float* tileIm = tileRe + tile * tile;
        for (int32_t b = 0; b < middles; ++b) {
            const int32_t rb = reversed[b << kTileBits] >> kTileBits;
            // The source rows first, each read whole: they too lie a multiple of 4 KiB apart.
            for (int32_t a = 0; a < tile; ++a) {
                const int32_t from = (a << high) | (b << kTileBits);
                std::copy_n(fromRe + from, tile, sourceRe + a * tile);
                if (fromIm)
                    std::copy_n(fromIm + from, tile, sourceIm + a * tile);
            }
            permuteTileFirstThreeStagesWide(small, g, c, s, sourceRe, fromIm ? sourceIm : nullptr, tileRe, tileIm);
            for (int32_t r = 0; r < tile; ++r) {
                const int32_t at = (small[r] << high) | (rb << kTileBits);
                std::copy_n(tileRe + r * tile, tile, re + at);
                std::copy_n(tileIm + r * tile, tile, im + at);
            }
        }
        return 8;
    }
#endif
    float* transposed = m_tiles.data();
    for (int32_t b = 0; b < middles; ++b) {
        const int32_t rb = reversed[b << kTileBits] >> kTileBits;
        // Place (rev c, rb, r) takes the value at (rev r, b, c).
        const auto to = [&](float* base) {
            return [base, &small, high, rb](int32_t c) { return base + ((small[c] << high) | (rb << kTileBits)); };
        };
        const auto from = [&](const float* base) {
            return [base, high, b](int32_t a) { return base + ((a << high) | (b << kTileBits)); };
        };
        permuteTile(small, tile, g, from(fromRe), to(re), transposed);
        if (fromIm)
            permuteTile(small, tile, g, from(fromIm), to(im), transposed);
        else
            for (int32_t col = 0; col < tile; ++col)
                std::fill_n(to(im)(col), tile, 0.0f);
    }
    return 1;
}

int32_t FFT_1D::permuteInto(int32_t n, float g, const float* fromRe, const float* fromIm, float* re, float* im,
                            int32_t direction)
{
    prepareTwiddles(n);
    const float* c = direction == -1 ? m_cosMinus : m_cosPlus;
    const float* s = direction == -1 ? m_sinMinus : m_sinPlus;
#if defined(QUANDOR_FFT_AVX)
    if (n >= 64 && n <= kFusedPermutationLimit && haveAvx()) {
        int32_t bits = 0;
        while ((1 << bits) < n)
            ++bits;
        if (n >= kFourStageLength && haveAvx512()) {
            permuteFirstFourStagesWidest(bits, m_bitReverse.data(), g, c, s, fromRe, fromIm, re, im);
            return 16;
        }
        if (n >= 128 && haveAvx512())
            permuteFirstThreeStagesWidest(bits, m_bitReverse.data(), g, c, s, fromRe, fromIm, re, im);
        else
            permuteFirstThreeStagesWide(bits, m_bitReverse.data(), g, c, s, fromRe, fromIm, re, im);
        return 8;
    }
#endif
    return reverseBitsFrom(n, g, fromRe, fromIm, re, im, c, s);
}

void FFT_1D::complexToComplex(int32_t direction, int32_t n, float* re, float* im)
{
    if (n < 1 || !re || !im)
        return;
    // The butterflies reach past n for any other length.
    if ((n & (n - 1)) != 0) {
        Errors::handle("n is not a power of two", __LINE__, kSource);
        return;
    }
    const float g = std::sqrt(1.0f / static_cast<float>(n));

    if ((direction == -1 || direction == 1) && n >= 64 && n <= kWorkAreaLimit) {
        // Permuted out of place into the work area (the forms of forwardValues), the result back
        // into re and im: the same products and butterflies as the permutation in place.
        float* workRe = workArea(n);
        float* workIm = workRe + n + kWorkAreaGap;
        const int32_t first = permuteInto(n, g, re, im, workRe, workIm, direction);
        runAllStages(direction, n, workRe, workIm, first, re, im);
        return;
    }

    // Bit-reversal permutation, scaling every element exactly once on the way.
    if (direction == -1 || direction == 1) {
        prepareTwiddles(n);
        reverseBits(n, g, re, im);
    } else {
        int32_t j = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (j >= i) {
                std::swap(re[i], re[j]);
                std::swap(im[i], im[j]);
                re[i] *= g;
                im[i] *= g;
                if (j != i) {
                    re[j] *= g;
                    im[j] *= g;
                }
            }
            j = nextReversed(j, n);
        }
    }
    if (n < 2)
        return;

    if (direction == -1 || direction == 1) {
        runAllStages(direction, n, re, im);
        return;
    }

    // Any other direction value scales the angle: no table for those.
    const float theta = static_cast<float>(direction) * kPi;
    std::vector<float> c, s;
    for (int32_t half = 1; half < n; half *= 2) {
        c.resize(static_cast<size_t>(half));
        s.resize(static_cast<size_t>(half));
        fillStage(theta, half, c.data(), s.data());
        butterflyStage(0, n, half, c.data(), s.data(), re, im);
    }
}

void FFT_1D::beginForward(int32_t direction)
{
    m_mostRecentLength = -1;
    m_magPhaseValid = false;
    m_direction = direction == -1 ? -1 : 1;
}

bool FFT_1D::forwardValues(const float* re, const float* im, uint64_t n, int32_t direction)
{
    beginForward(direction);
    if (n > static_cast<uint64_t>(MaximumLength)) {
        Errors::handle("input longer than 2^30 samples", __LINE__, kSource);
        return false;
    }
    const int32_t length = static_cast<int32_t>(n);
    if (m_powerOfTwo < length || m_powerOfTwo / 2 >= length)
        resetPowerOfTwo(length);

    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    real->m_rangeStale = true;
    imag->m_rangeStale = true;
    if (length == m_powerOfTwo && length >= 2 && real->m_data != re && imag->m_data != im) {
        // A whole transform of input: the permutation reads the input itself, so the copy into
        // the work arrays and the permutation are one pass. Same products, same bits.
        const float g = std::sqrt(1.0f / static_cast<float>(length));
        prepareTwiddles(length);
        std::fill(real->m_data + length, real->m_data + real->m_length, 0.0f);
        std::fill(imag->m_data + length, imag->m_data + imag->m_length, 0.0f);
        if (length <= kWorkAreaLimit) {
            // The passes run in the work area; the result goes to the caller's arrays.
            float* workRe = workArea(length);
            float* workIm = workRe + length + kWorkAreaGap;
            const int32_t first = permuteInto(length, g, re, im, workRe, workIm, m_direction);
            runAllStages(m_direction, length, workRe, workIm, first, real->m_data, imag->m_data);
        } else {
            const int32_t first = permuteInto(length, g, re, im, real->m_data, imag->m_data, m_direction);
            runAllStages(m_direction, length, real->m_data, imag->m_data, first);
        }
        m_mostRecentLength = length;
        return true;
    }
    // The input and zeros after it: one pass over each array, the values of a clear and a copy.
    std::copy_n(re, n, real->m_data);
    std::fill(real->m_data + n, real->m_data + real->m_length, 0.0f);
    if (im)
        std::copy_n(im, n, imag->m_data);
    std::fill(imag->m_data + (im ? n : 0), imag->m_data + imag->m_length, 0.0f);

    complexToComplex(m_direction, m_powerOfTwo, real->m_data, imag->m_data);
    m_mostRecentLength = length;
    return true;
}

bool FFT_1D::forward(std::shared_ptr<Array_Float_1D> re, int32_t direction)
{
    return forwardArrays(re.get(), nullptr, false, direction);
}

bool FFT_1D::forward(std::shared_ptr<Array_Float_1D> re, std::shared_ptr<Array_Float_1D> im, int32_t direction)
{
    return forwardArrays(re.get(), im.get(), true, direction);
}

bool FFT_1D::forwardArrays(const Array_Float_1D* re, const Array_Float_1D* im, bool complex, int32_t direction)
{
    beginForward(direction);
    if (!re || (complex && !im)) {
        Errors::handle("Input arrays null", __LINE__, kSource);
        return false;
    }
    if (complex && re->m_length != im->m_length) {
        Errors::handle("inputReal->length() != inputImag->length()", __LINE__, kSource);
        return false;
    }
    if (re->m_length <= 2) {
        Errors::handle("(inputReal->length() <= 2)", __LINE__, kSource);
        return false;
    }
    return forwardValues(re->m_data, complex ? im->m_data : nullptr, re->m_length, direction);
}

bool FFT_1D::inverse()
{
    if (m_mostRecentLength < 2) {
        Errors::handle("m_mostRecentLength < 2", __LINE__, kSource);
        return false;
    }
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    real->m_rangeStale = true;
    imag->m_rangeStale = true;
    complexToComplex(m_direction == -1 ? 1 : -1, m_powerOfTwo, real->m_data, imag->m_data);
    return true;
}

bool FFT_1D::inverse(std::shared_ptr<Array_Float_1D> out)
{
    if (!out) {
        Errors::handle("Input arrays null", __LINE__, kSource);
        return false;
    }
    if (!inverse())
        return false;
    // The copy is bounded by the work array too: a caller may have shrunk N since the forward.
    copyInto(array(FFT_Strings::Real), m_mostRecentLength, out);
    return true;
}

bool FFT_1D::inverse(std::shared_ptr<Array_Float_1D> re, std::shared_ptr<Array_Float_1D> im)
{
    if (!re || !im) {
        Errors::handle("Input arrays null", __LINE__, kSource);
        return false;
    }
    if (!inverse())
        return false;
    copyInto(array(FFT_Strings::Real), m_mostRecentLength, re);
    copyInto(array(FFT_Strings::Imag), m_mostRecentLength, im);
    return true;
}

bool FFT_1D::compute_magnitude_phase_power()
{
    m_magPhaseValid = false;
    if (m_mostRecentLength < 2)
        return false;
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    auto mag = array(FFT_Strings::Magnitude);
    auto phs = array(FFT_Strings::Phase);
    auto pow = array(FFT_Strings::Power);
    mag->m_rangeStale = phs->m_rangeStale = pow->m_rangeStale = true;
    for (uint64_t i = 0; i < real->m_length; ++i) {
        const float r = real->m_data[i];
        const float m = imag->m_data[i];
        const float p = r * r + m * m;
        mag->m_data[i] = std::sqrt(p);
        phs->m_data[i] = static_cast<float>(std::atan2(static_cast<double>(m), static_cast<double>(r)));
        pow->m_data[i] = p;
    }
    m_magPhaseValid = true;
    return true;
}

std::shared_ptr<Array_Float_1D> FFT_1D::magPhaseArray(const std::string& name)
{
    if (!m_magPhaseValid)
        compute_magnitude_phase_power();
    if (!m_magPhaseValid) {
        Errors::handle("could not compute magphase", __LINE__, kSource);
        return nullptr;
    }
    return array(name);
}

std::shared_ptr<Array_Float_1D> FFT_1D::magnitude()
{
    return magPhaseArray(FFT_Strings::Magnitude);
}

std::shared_ptr<Array_Float_1D> FFT_1D::phase()
{
    return magPhaseArray(FFT_Strings::Phase);
}

int32_t FFT_1D::index_at_max_magnitude()
{
    compute_magnitude_phase_power();
    auto mag = array(FFT_Strings::Magnitude);
    // The lower half of the transform, not of the stored array, which is longer for N = 4, 8.
    const int32_t end = m_powerOfTwo / 2;
    int32_t best = 0;
    float largest = 0.0f;
    for (int32_t i = 0; i < end; ++i) {
        if (mag->m_data[i] > largest) {
            largest = mag->m_data[i];
            best = i;
        }
    }
    return best;
}

void FFT_1D::single_freq(int32_t index)
{
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    real->m_rangeStale = imag->m_rangeStale = true;
    for (int32_t i = 0; i < m_powerOfTwo; ++i) {
        if (i == index)
            continue;
        real->m_data[i] = 0.0f;
        imag->m_data[i] = 0.0f;
    }
}

bool FFT_1D::nukeLargestFreq(float factor)
{
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    const int32_t half = m_powerOfTwo / 2;
    float sum = 0.0f;
    float largest = 0.0f;
    int32_t best = 0;
    for (int32_t i = 1; i < half; ++i) {
        const float r = real->m_data[i];
        const float m = imag->m_data[i];
        const float v = std::sqrt(r * r + m * m + 1e-20f);
        sum += v;
        if (v > largest) {
            largest = v;
            best = i;
        }
    }
    // best stays 0 only when no magnitude compares (NaN): bin N - 0 lies past the array.
    if ((sum / static_cast<float>(half)) * factor > largest || best == 0)
        return false;
    real->m_rangeStale = imag->m_rangeStale = true;
    real->m_data[best] = 0.0f;
    imag->m_data[best] = 0.0f;
    real->m_data[m_powerOfTwo - best] = 0.0f;
    imag->m_data[m_powerOfTwo - best] = 0.0f;
    return true;
}

void FFT_1D::rotatePhase(float angle, std::shared_ptr<Array_Float_1D> trace)
{
    if (!trace) {
        Errors::handle("input.get() == nullptr", __LINE__, kSource);
        return;
    }
    if (trace->m_length <= 3)
        return;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    if (!forward(trace, 1))
        return;
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    float* re = real->m_data;
    float* im = imag->m_data;
    const int32_t n = m_powerOfTwo;
    for (int32_t k = 1; k < n / 2; ++k) {
        const float r = re[k];
        const float m = im[k];
        re[k] = c * r + s * m;
        im[k] = c * m - s * r;
    }
    for (int32_t k = n / 2 + 1; k < n; ++k) {
        const float r = re[k];
        const float m = im[k];
        re[k] = c * r - s * m;
        im[k] = c * m + s * r;
    }
    inverse(trace);
}

bool FFT_1D::analyticSignal(const std::shared_ptr<Array_Float_1D>& trace)
{
    if (!forward(trace, 1))
        return false;
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    float* re = real->m_data;
    float* im = imag->m_data;
    const int32_t n = m_powerOfTwo;
    for (int32_t k = 1; k < n / 2; ++k) {
        re[k] *= 2.0f;
        im[k] *= 2.0f;
    }
    for (int32_t k = n / 2 + 1; k < n; ++k) {
        re[k] = 0.0f;
        im[k] = 0.0f;
    }
    return inverse();
}

void FFT_1D::hilbert(std::shared_ptr<Array_Float_1D> trace)
{
    if (!trace || !analyticSignal(trace))
        return;
    auto imag = array(FFT_Strings::Imag);
    const uint64_t n = std::min(trace->m_length, imag->m_length);
    trace->m_rangeStale = true;
    std::copy_n(imag->m_data, n, trace->m_data);
}

void FFT_1D::hilbert_amplitude(std::shared_ptr<Array_Float_1D> trace)
{
    if (!trace || !analyticSignal(trace))
        return;
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    const uint64_t n = std::min(trace->m_length, real->m_length);
    trace->m_rangeStale = true;
    for (uint64_t i = 0; i < n; ++i) {
        const float r = real->m_data[i];
        const float m = imag->m_data[i];
        trace->m_data[i] = std::sqrt(r * r + m * m);
    }
}

void FFT_1D::makeCepstra()
{
    if (!m_cepstrumComplex)
        m_cepstrumComplex = FFT_1D::instance();
    if (!m_cepstrumReal)
        m_cepstrumReal = FFT_1D::instance();
    if (!m_cepstrumPower)
        m_cepstrumPower = FFT_1D::instance();
}

bool FFT_1D::cepstral_forward(std::shared_ptr<Array_Float_1D> trace)
{
    makeCepstra();
    if (!forward(trace, 1)) {
        std::cout << "FFT_1D::cepstral_compute forward fail" << std::endl;
        return false;
    }
    if (!compute_magnitude_phase_power()) {
        std::cout << "FFT_1D::cepstral_compute compute_magnitude_phase_power fail" << std::endl;
        return false;
    }
    std::cout << "FFT_1D::cepstral_compute compute_magnitude_phase_power OK" << std::endl;

    auto mag = array(FFT_Strings::Magnitude);
    auto phs = array(FFT_Strings::Phase);
    auto pow = array(FFT_Strings::Power);
    auto logReal = array(FFT_Strings::Log_Real);
    auto logImag = array(FFT_Strings::Log_Imag);
    auto logPower = array(FFT_Strings::Log_Power);
    logReal->m_rangeStale = logImag->m_rangeStale = logPower->m_rangeStale = true;
    const int32_t n = m_powerOfTwo;
    for (int32_t i = 0; i < n; ++i) {
        if (mag->m_data[i] < 1e-12f) {
            logReal->m_data[i] = kLogFloor;
            logImag->m_data[i] = 0.0f;
        } else {
            logReal->m_data[i] = std::log(mag->m_data[i]);
            logImag->m_data[i] = phs->m_data[i];
        }
        logPower->m_data[i] = std::log(std::max(pow->m_data[i], kPowerFloor));
    }

    // Exactly N values: a work array of N = 4 or 8 holds 10, which would give the
    // sub-transforms another length than this one.
    const uint64_t count = static_cast<uint64_t>(n);
    m_cepstrumComplex->forwardValues(logReal->m_data, logImag->m_data, count, -1);
    m_cepstrumReal->forwardValues(logReal->m_data, nullptr, count, -1);
    m_cepstrumPower->forwardValues(logPower->m_data, nullptr, count, -1);

    m_cepstrumComplex->compute_magnitude_phase_power();
    m_cepstrumReal->compute_magnitude_phase_power();
    m_cepstrumPower->compute_magnitude_phase_power();

    Errors::ok(m_cepstrumComplex->m_powerOfTwo == n, "bad", __LINE__, kSource);
    Errors::ok(m_cepstrumReal->m_powerOfTwo == n, "bad", __LINE__, kSource);
    Errors::ok(m_cepstrumPower->m_powerOfTwo == n, "bad", __LINE__, kSource);
    return true;
}

bool FFT_1D::cepstral_backward(std::shared_ptr<Array_Float_1D> re, std::shared_ptr<Array_Float_1D> im)
{
    makeCepstra();
    if (!forward(re, im, 1)) {
        std::cout << "FFT_1D::cepstral_backward fail" << std::endl;
        return false;
    }
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    auto expReal = array(FFT_Strings::Exp_Real);
    auto expImag = array(FFT_Strings::Exp_Imag);
    auto expPower = array(FFT_Strings::Exp_Power);
    expReal->m_rangeStale = expImag->m_rangeStale = expPower->m_rangeStale = true;
    const int32_t n = m_powerOfTwo;
    for (int32_t i = 0; i < n; ++i) {
        const double e = std::exp(static_cast<double>(real->m_data[i]));
        const double phi = imag->m_data[i];
        expReal->m_data[i] = static_cast<float>(e * std::cos(phi));
        expImag->m_data[i] = static_cast<float>(e * std::sin(phi));
        expPower->m_data[i] = expReal->m_data[i] * expReal->m_data[i] + expImag->m_data[i] * expImag->m_data[i];
    }
    m_cepstrumComplex->forwardValues(expReal->m_data, expImag->m_data, static_cast<uint64_t>(n), -1);
    m_cepstrumComplex->compute_magnitude_phase_power();
    return true;
}

bool FFT_1D::cepstral_hamming(std::shared_ptr<Array_Float_1D> a, float offset)
{
    if (!a || a->m_length <= 4)
        return false;
    const uint64_t n = a->m_length;
    const double last = static_cast<double>(n - 1);
    a->m_rangeStale = true;
    for (uint64_t i = 0; i < n; ++i) {
        const double factor = 0.5 * (1.0 - std::cos(static_cast<double>(i) * 6.283185306 / last)) + offset;
        a->m_data[i] = static_cast<float>(a->m_data[i] * factor);
    }
    return true;
}

void FFT_1D::randomQC()
{
}

} // namespace Velmora
