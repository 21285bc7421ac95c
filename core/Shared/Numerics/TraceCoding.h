#pragma once

// The loops every trace store runs over a trace's samples to pack them as 16-bit codes and to
// unpack them again. Each runs as wide as the processor allows (picked once per process); every
// width gives the same bits, since each sample goes through the same single IEEE operations.
// The samples and the codes of one call never overlap.

#include <cstdint>

namespace Velmora {

// The vector width in bits the loops below use (128, 256 or 512): the widest the processor has.
int trace_codingBits();
// Test seam: makes the loops use at most that width (never more than the processor has) and
// returns the width now in use.
int trace_useCodingBits(int bits);

// The largest absolute value among the finite samples (0 for none): NaN and infinity count as 0.
float trace_finitePeak(const float* samples, uint64_t n);

// The largest and the smallest sample, starting from startMax and startMin: the values (and,
// for zeros, the bits) that comparing the samples one by one in order gives (a NaN changes
// neither, an equal value never replaces the one held).
void trace_range(const float* samples, uint64_t n, float startMax, float startMin, float& max, float& min);

// Codes of sample x scale, truncated toward zero, as little-endian int16 at codes (any alignment);
// non-finite samples give 0. The scale must keep every finite product within the int16 range.
void trace_encodeInt16(const float* samples, uint64_t n, float scale, void* codes);

// Asks for the cache lines of n samples ahead of their use: each trace's samples lie in their own
// block, where the processor's own look-ahead stops.
inline void trace_prefetchSamples(const float* samples, uint64_t n)
{
    const auto* bytes = reinterpret_cast<const char*>(samples);
    for (uint64_t at = 0; at < 4 * n; at += 64)
        __builtin_prefetch(bytes + at);
}

// Samples from n little-endian int16 codes (any alignment): code x factor.
void trace_decodeInt16(const void* codes, uint64_t n, float factor, float* samples);

// Samples from n little-endian int16 codes (any alignment): (code x multiplier) / divisor, the
// product rounded to float before the division.
void trace_decodeInt16Divided(const void* codes, uint64_t n, float multiplier, float divisor, float* samples);

} // namespace Velmora
