#pragma once

// The loops every trace store runs over a trace's samples to pack them as 16-bit codes, written so
// that the compiler can run them several samples at a time.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Velmora {

// The largest absolute value among the finite samples (0 for none): NaN and infinity count as 0.
inline float trace_finitePeak(const float* samples, uint64_t n)
{
    // On the bit patterns: for non-negative floats the integer order is the numeric order, and
    // every pattern from that of infinity upwards is not finite.
    int32_t largest = 0;
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, samples + i, 4);
        int32_t a = static_cast<int32_t>(bits & 0x7fffffffu);
        a = a < 0x7f800000 ? a : 0;
        largest = a > largest ? a : largest;
    }
    float peak;
    std::memcpy(&peak, &largest, 4);
    return peak;
}

// Codes of sample x scale, truncated toward zero, as little-endian int16 at codes (any alignment);
// non-finite samples give 0. The scale must keep every finite product within the int16 range.
inline void trace_encodeInt16(const float* samples, uint64_t n, float scale, void* codes)
{
    auto* out = static_cast<unsigned char*>(codes);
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

} // namespace Velmora
