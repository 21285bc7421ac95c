#include "Shared/Numerics/TraceCoding.h"

#include <atomic>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Velmora {

namespace {

// The loop bodies, compiled once per instruction set below. They hold no sums or products that
// a wider form could fuse or reorder: a lane does what the scalar code does.
#define QUANDOR_CODING_BODY inline __attribute__((always_inline))

// Independent running maxima, so that the comparison chain does not bound the loop.
constexpr uint64_t kPeakLanes = 32;

QUANDOR_CODING_BODY int32_t finiteMagnitude(const float* sample)
{
    // On the bit patterns: for non-negative floats the integer order is the numeric order, and
    // every pattern from that of infinity upwards is not finite.
    uint32_t bits;
    std::memcpy(&bits, sample, 4);
    const int32_t a = static_cast<int32_t>(bits & 0x7fffffffu);
    return a < 0x7f800000 ? a : 0;
}

QUANDOR_CODING_BODY float peakBody(const float* samples, uint64_t n)
{
    int32_t lanes[kPeakLanes] = {};
    uint64_t i = 0;
    for (; i + kPeakLanes <= n; i += kPeakLanes)
        for (uint64_t k = 0; k < kPeakLanes; ++k) {
            const int32_t a = finiteMagnitude(samples + i + k);
            lanes[k] = a > lanes[k] ? a : lanes[k];
        }
    int32_t largest = 0;
    for (; i < n; ++i) {
        const int32_t a = finiteMagnitude(samples + i);
        largest = a > largest ? a : largest;
    }
    for (uint64_t k = 0; k < kPeakLanes; ++k)
        largest = lanes[k] > largest ? lanes[k] : largest;
    float peak;
    std::memcpy(&peak, &largest, 4);
    return peak;
}

// The range as one comparison chain in sample order: the reference, and the answer wherever the
// lanes could differ from it.
inline void rangeInOrder(const float* samples, uint64_t n, float& max, float& min)
{
    for (uint64_t i = 0; i < n; ++i) {
        const float v = samples[i];
        max = v > max ? v : max;
        min = v < min ? v : min;
    }
}

QUANDOR_CODING_BODY void rangeBody(const float* samples, uint64_t n, float startMax, float startMin, float& max,
                                   float& min)
{
    // Independent running maxima and minima: each lane compares as the chain does, so a lane
    // holds a sample of the largest (smallest) value or the start. Of two samples of one value
    // only the zeros differ in their bits; a zero result is taken from the chain instead.
    float high[kPeakLanes], low[kPeakLanes];
    for (uint64_t k = 0; k < kPeakLanes; ++k) {
        high[k] = startMax;
        low[k] = startMin;
    }
    uint64_t i = 0;
    for (; i + kPeakLanes <= n; i += kPeakLanes)
        for (uint64_t k = 0; k < kPeakLanes; ++k) {
            const float v = samples[i + k];
            high[k] = v > high[k] ? v : high[k];
            low[k] = v < low[k] ? v : low[k];
        }
    float largest = startMax, smallest = startMin;
    for (uint64_t k = 0; k < kPeakLanes; ++k) {
        largest = high[k] > largest ? high[k] : largest;
        smallest = low[k] < smallest ? low[k] : smallest;
    }
    rangeInOrder(samples + i, n - i, largest, smallest);
    if (largest == 0.0f || smallest == 0.0f) {
        largest = startMax;
        smallest = startMin;
        rangeInOrder(samples, n, largest, smallest);
    }
    max = largest;
    min = smallest;
}

// The samples and the codes never overlap (said with restrict, so that no overlap test is run).
QUANDOR_CODING_BODY void encodeBody(const float* __restrict samples, uint64_t n, float scale, void* __restrict codes)
{
    auto* __restrict out = static_cast<unsigned char*>(codes);
    for (uint64_t i = 0; i < n; ++i) {
        // Non-finite samples become 0 on their bit patterns, before anything is converted.
        uint32_t bits;
        std::memcpy(&bits, samples + i, 4);
        bits &= (bits & 0x7fffffffu) < 0x7f800000u ? 0xffffffffu : 0u;
        float x;
        std::memcpy(&x, &bits, 4);
        const auto code = static_cast<int16_t>(static_cast<int32_t>(x * scale));
        std::memcpy(out + 2 * i, &code, 2);
    }
}

QUANDOR_CODING_BODY void decodeBody(const void* __restrict codes, uint64_t n, float factor, float* __restrict samples)
{
    const auto* __restrict in = static_cast<const unsigned char*>(codes);
    for (uint64_t i = 0; i < n; ++i) {
        int16_t code;
        std::memcpy(&code, in + 2 * i, 2);
        samples[i] = static_cast<float>(code) * factor;
    }
}

QUANDOR_CODING_BODY void decodeDividedBody(const void* __restrict codes, uint64_t n, float multiplier, float divisor,
                                           float* __restrict samples)
{
    const auto* __restrict in = static_cast<const unsigned char*>(codes);
    for (uint64_t i = 0; i < n; ++i) {
        int16_t code;
        std::memcpy(&code, in + 2 * i, 2);
        samples[i] = static_cast<float>(code) * multiplier / divisor;
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
#define QUANDOR_CODING_WIDE 1
#define QUANDOR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))
#define QUANDOR_AVX2 __attribute__((target("avx2")))

QUANDOR_AVX512 float peak512(const float* s, uint64_t n) { return peakBody(s, n); }

// The peak in four registers of running maxima (the compiled body keeps its lanes on the stack,
// a store and a load per comparison). First over every magnitude: when the largest is finite, so
// are all, and it is the answer. Otherwise again with each magnitude's bits raised by 0x00800000:
// the finite ones (up to 0x7f7fffff) stay positive and in order, the non-finite ones (0x7f800000
// and up) wrap to negative and never win.
QUANDOR_AVX2 QUANDOR_CODING_BODY __m256i load256(const float* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

template <bool Lifted> QUANDOR_AVX2 QUANDOR_CODING_BODY int32_t largestMagnitude256(const float* s, uint64_t n)
{
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    const __m256i lift = _mm256_set1_epi32(Lifted ? 0x00800000 : 0);
    __m256i m0 = lift, m1 = lift, m2 = lift, m3 = lift;
    const float* const blocksEnd = s + (n & ~uint64_t{31});
    for (const float* at = s; at != blocksEnd; at += 32) {
        __m256i a0 = _mm256_and_si256(load256(at), magnitude), a1 = _mm256_and_si256(load256(at + 8), magnitude);
        __m256i a2 = _mm256_and_si256(load256(at + 16), magnitude), a3 = _mm256_and_si256(load256(at + 24), magnitude);
        if (Lifted) {
            a0 = _mm256_add_epi32(a0, lift);
            a1 = _mm256_add_epi32(a1, lift);
            a2 = _mm256_add_epi32(a2, lift);
            a3 = _mm256_add_epi32(a3, lift);
        }
        m0 = _mm256_max_epi32(a0, m0);
        m1 = _mm256_max_epi32(a1, m1);
        m2 = _mm256_max_epi32(a2, m2);
        m3 = _mm256_max_epi32(a3, m3);
    }
    uint64_t i = n & ~uint64_t{31};
    for (; i + 8 <= n; i += 8)
        m0 = _mm256_max_epi32(m0, _mm256_add_epi32(_mm256_and_si256(load256(s + i), magnitude), lift));
    const __m256i m = _mm256_max_epi32(_mm256_max_epi32(m0, m1), _mm256_max_epi32(m2, m3));
    __m128i h = _mm_max_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0x4e));
    h = _mm_max_epi32(h, _mm_shuffle_epi32(h, 0xb1));
    int32_t largest = _mm_cvtsi128_si32(h) - (Lifted ? 0x00800000 : 0);
    for (; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, s + i, 4);
        const auto a = static_cast<int32_t>(bits & 0x7fffffffu);
        largest = a > largest && (!Lifted || a < 0x7f800000) ? a : largest;
    }
    return largest;
}

QUANDOR_AVX2 float peak256(const float* s, uint64_t n)
{
    int32_t largest = largestMagnitude256<false>(s, n);
    if (largest >= 0x7f800000)
        largest = largestMagnitude256<true>(s, n);
    float peak;
    std::memcpy(&peak, &largest, 4);
    return peak;
}
QUANDOR_AVX512 void range512(const float* s, uint64_t n, float a, float b, float& max, float& min)
{
    rangeBody(s, n, a, b, max, min);
}
QUANDOR_AVX2 void range256(const float* s, uint64_t n, float a, float b, float& max, float& min)
{
    rangeBody(s, n, a, b, max, min);
}
QUANDOR_AVX512 void encode512(const float* s, uint64_t n, float scale, void* c) { encodeBody(s, n, scale, c); }

// Sixteen codes a step. The conversion gives 0x80000000 for a NaN or infinite product, whose low
// 16 bits are the 0 that the scalar body gets by clearing the non-finite samples first: the same
// codes without that test. The codes are the low 16 bits of each int32 (as the cast to int16).
QUANDOR_AVX2 void encode256(const float* __restrict s, uint64_t n, float scale, void* __restrict c)
{
    auto* out = static_cast<unsigned char*>(c);
    const __m256 k = _mm256_set1_ps(scale);
    const __m256i low = _mm256_set1_epi32(0xffff);
    uint64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_loadu_ps(s + i), k)), low);
        const __m256i b = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_loadu_ps(s + i + 8), k)), low);
        // The pack works within each 128-bit half; the permutation puts the codes in order.
        const __m256i codes = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), codes);
    }
    encodeBody(s + i, n - i, scale, out + 2 * i);
}
QUANDOR_AVX512 void decode512(const void* c, uint64_t n, float f, float* s) { decodeBody(c, n, f, s); }
QUANDOR_AVX2 void decode256(const void* c, uint64_t n, float f, float* s) { decodeBody(c, n, f, s); }
QUANDOR_AVX512 void decodeDivided512(const void* c, uint64_t n, float m, float d, float* s)
{
    decodeDividedBody(c, n, m, d, s);
}
QUANDOR_AVX2 void decodeDivided256(const void* c, uint64_t n, float m, float d, float* s)
{
    decodeDividedBody(c, n, m, d, s);
}

enum class Width { Narrow, Avx2, Avx512 };

int supportedBits()
{
    static const int bits = [] {
        __builtin_cpu_init(); // may run before the library's own start-up code
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
            return 512;
        return __builtin_cpu_supports("avx2") ? 256 : 128;
    }();
    return bits;
}
#endif

// The width in use: the widest supported unless a test asked for a narrower one.
std::atomic<int> g_bits{0};

#if defined(QUANDOR_CODING_WIDE)
Width width()
{
    const int bits = trace_codingBits();
    return bits >= 512 ? Width::Avx512 : bits >= 256 ? Width::Avx2 : Width::Narrow;
}
#endif

} // namespace

int trace_codingBits()
{
    int bits = g_bits.load(std::memory_order_relaxed);
    if (bits == 0) {
#if defined(QUANDOR_CODING_WIDE)
        bits = supportedBits();
#else
        bits = 128;
#endif
        g_bits.store(bits, std::memory_order_relaxed);
    }
    return bits;
}

int trace_useCodingBits(int bits)
{
#if defined(QUANDOR_CODING_WIDE)
    const int supported = supportedBits();
#else
    const int supported = 128;
#endif
    const int used = bits >= 512 ? 512 : bits >= 256 ? 256 : 128;
    g_bits.store(used < supported ? used : supported, std::memory_order_relaxed);
    return g_bits.load(std::memory_order_relaxed);
}

float trace_finitePeak(const float* samples, uint64_t n)
{
#if defined(QUANDOR_CODING_WIDE)
    switch (width()) {
    case Width::Avx512: return peak512(samples, n);
    case Width::Avx2: return peak256(samples, n);
    case Width::Narrow: break;
    }
#endif
    return peakBody(samples, n);
}

void trace_range(const float* samples, uint64_t n, float startMax, float startMin, float& max, float& min)
{
#if defined(QUANDOR_CODING_WIDE)
    switch (width()) {
    case Width::Avx512: return range512(samples, n, startMax, startMin, max, min);
    case Width::Avx2: return range256(samples, n, startMax, startMin, max, min);
    case Width::Narrow: break;
    }
#endif
    rangeBody(samples, n, startMax, startMin, max, min);
}

void trace_encodeInt16(const float* samples, uint64_t n, float scale, void* codes)
{
#if defined(QUANDOR_CODING_WIDE)
    switch (width()) {
    case Width::Avx512: return encode512(samples, n, scale, codes);
    case Width::Avx2: return encode256(samples, n, scale, codes);
    case Width::Narrow: break;
    }
#endif
    encodeBody(samples, n, scale, codes);
}

void trace_decodeInt16(const void* codes, uint64_t n, float factor, float* samples)
{
#if defined(QUANDOR_CODING_WIDE)
    switch (width()) {
    case Width::Avx512: return decode512(codes, n, factor, samples);
    case Width::Avx2: return decode256(codes, n, factor, samples);
    case Width::Narrow: break;
    }
#endif
    decodeBody(codes, n, factor, samples);
}

void trace_decodeInt16Divided(const void* codes, uint64_t n, float multiplier, float divisor, float* samples)
{
#if defined(QUANDOR_CODING_WIDE)
    switch (width()) {
    case Width::Avx512: return decodeDivided512(codes, n, multiplier, divisor, samples);
    case Width::Avx2: return decodeDivided256(codes, n, multiplier, divisor, samples);
    case Width::Narrow: break;
    }
#endif
    decodeDividedBody(codes, n, multiplier, divisor, samples);
}

} // namespace Velmora
