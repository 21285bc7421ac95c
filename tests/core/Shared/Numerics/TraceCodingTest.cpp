// The trace-coding loops, which run as wide as the processor allows, give the bits of the plain
// one-sample-at-a-time loops the stores used before, for every length, alignment and kind of value.

#include "Shared/Numerics/TraceCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

// ---- the plain loops, kept as the reference ----

float referencePeak(const float* samples, uint64_t n)
{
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

void referenceEncode(const float* samples, uint64_t n, float scale, unsigned char* out)
{
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, samples + i, 4);
        bits &= (bits & 0x7fffffffu) < 0x7f800000u ? 0xffffffffu : 0u;
        float x;
        std::memcpy(&x, &bits, 4);
        const auto code = static_cast<int16_t>(static_cast<int32_t>(x * scale));
        std::memcpy(out + 2 * i, &code, 2);
    }
}

std::vector<uint32_t> bitsOf(const float* values, uint64_t n)
{
    std::vector<uint32_t> bits(n);
    if (n > 0)
        std::memcpy(bits.data(), values, 4 * n);
    return bits;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// Samples of every kind: ordinary, signed zeros, subnormal, large, infinite and NaN; the finite
// ones small enough that every scale below keeps their products within the int32 range.
std::vector<float> mixedSamples(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    const float specials[] = {0.0f, -0.0f, 1e-42f, -3e-39f, 2e5f, kInf, -kInf, std::nanf(""), 1.0f, -1.0f};
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = random() % 9 == 0 ? specials[random() % 10] : u(random);
    return v;
}

const uint64_t kLengths[] = {0, 1, 3, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 257, 1000, 2001};

// Runs check at every width the processor has, the widest restored afterwards.
template <class Check> void atEveryWidth(Check&& check)
{
    for (const int bits : {128, 256, 512})
        if (trace_useCodingBits(bits) == bits)
            check(bits);
    trace_useCodingBits(512);
}

} // namespace

TEST(TraceCoding, PeakAndCodesAreThoseOfThePlainLoops)
{
    atEveryWidth([](int bits) {
        for (const uint64_t n : kLengths)
            for (const size_t offset : {0, 1, 3})
                // The largest finite value first, in the middle and last in turn, so that every
                // lane and the tail win once.
                for (int place = 0; place < 3; ++place) {
                    auto values = mixedSamples(n + offset, static_cast<unsigned>(n * 7 + offset));
                    if (n > 0)
                        values[offset + (place == 0 ? 0 : place == 1 ? n / 2 : n - 1)] = -2.5e5f;
                    const float* samples = values.data() + offset;
                    const float peak = trace_finitePeak(samples, n);
                    const float want = referencePeak(samples, n);
                    ASSERT_EQ(bitsOf(&peak, 1), bitsOf(&want, 1)) << bits << " " << n << " " << offset;
                    // Codes at odd byte offsets too, as the records place them.
                    for (const float scale : {30000.0f / 2.5e5f, 0.0f, -0.125f}) {
                        std::vector<unsigned char> got(2 * n + 3, 0xab), wanted(2 * n + 3, 0xab);
                        trace_encodeInt16(samples, n, scale, got.data() + 1);
                        referenceEncode(samples, n, scale, wanted.data() + 1);
                        ASSERT_EQ(got, wanted) << bits << " " << n << " " << offset << " " << scale;
                    }
                }
    });
}

TEST(TraceCoding, RangeIsThatOfTheComparisonChain)
{
    // The chain in sample order, kept as the reference.
    const auto chain = [](const float* x, uint64_t n, float startMax, float startMin, float& max, float& min) {
        max = startMax;
        min = startMin;
        for (uint64_t i = 0; i < n; ++i) {
            if (x[i] > max)
                max = x[i];
            if (x[i] < min)
                min = x[i];
        }
    };
    atEveryWidth([&](int bits) {
        for (const uint64_t n : kLengths)
            for (const size_t offset : {0, 1, 3})
                for (int kind = 0; kind < 4; ++kind) {
                    auto values = mixedSamples(n + offset, static_cast<unsigned>(n * 5 + offset + 101 * kind));
                    float* x = values.data() + offset;
                    if (kind == 1) // zeros the largest values, their signs mixed, some in the tail
                        for (uint64_t i = 0; i < n; ++i)
                            x[i] = std::isnan(x[i]) ? x[i] : (i % 3 == 0 ? -0.0f : i % 3 == 1 ? 0.0f : -std::fabs(x[i]) - 1);
                    if (kind == 2) // zeros the smallest values
                        for (uint64_t i = 0; i < n; ++i)
                            x[i] = std::isnan(x[i]) ? x[i] : (i % 5 == 2 ? 0.0f : i % 5 == 4 ? -0.0f : std::fabs(x[i]) + 1);
                    if (kind == 3) // nothing beyond the start values
                        for (uint64_t i = 0; i < n; ++i)
                            x[i] = i % 2 ? std::nanf("") : 0.5f;
                    for (const auto& [startMax, startMin] : {std::pair{-1e20f, 1e20f}, std::pair{0.0f, 0.0f},
                                                             std::pair{-0.0f, 0.75f}}) {
                        float max = 1, min = 1, wantMax = 2, wantMin = 2;
                        trace_range(x, n, startMax, startMin, max, min);
                        chain(x, n, startMax, startMin, wantMax, wantMin);
                        ASSERT_EQ(bitsOf(&max, 1), bitsOf(&wantMax, 1)) << bits << " " << n << " " << offset << " " << kind;
                        ASSERT_EQ(bitsOf(&min, 1), bitsOf(&wantMin, 1)) << bits << " " << n << " " << offset << " " << kind;
                    }
                }
    });
}

TEST(TraceCoding, DecodedSamplesAreThoseOfThePlainLoops)
{
    // Factors of every kind, including ones that give subnormal, infinite and NaN samples.
    const float factors[] = {1.0f / 30000.0f, 3.7f, -0.5f, 0.0f, -0.0f, 1e-40f, 1e-30f, 3e38f, kInf, std::nanf("")};
    atEveryWidth([&](int bits) {
        for (const uint64_t n : kLengths)
            for (const size_t offset : {0, 1, 2}) {
                std::mt19937 random(static_cast<unsigned>(n + 11 * offset));
                std::vector<unsigned char> codes(2 * n + offset);
                for (auto& byte : codes)
                    byte = static_cast<unsigned char>(random());
                if (n >= 2) {
                    const int16_t extremes[2] = {-32768, 32767};
                    std::memcpy(codes.data() + offset, extremes, 4);
                }
                const unsigned char* in = codes.data() + offset;
                for (const float factor : factors) {
                    // One element past the row stays as it was.
                    std::vector<float> got(n + 1, 7.0f), want(n + 1, 7.0f), gotDivided(n + 1, 7.0f),
                        wantDivided(n + 1, 7.0f);
                    trace_decodeInt16(in, n, factor, got.data());
                    trace_decodeInt16Divided(in, n, factor, 32000.0f, gotDivided.data());
                    for (uint64_t i = 0; i < n; ++i) {
                        int16_t code;
                        std::memcpy(&code, in + 2 * i, 2);
                        want[i] = static_cast<float>(code) * factor;
                        wantDivided[i] = static_cast<float>(code) * factor / 32000.0f;
                    }
                    ASSERT_EQ(bitsOf(got.data(), n + 1), bitsOf(want.data(), n + 1)) << bits << " " << n << " " << factor;
                    ASSERT_EQ(bitsOf(gotDivided.data(), n + 1), bitsOf(wantDivided.data(), n + 1))
                        << bits << " " << n << " " << factor;
                }
            }
    });
}

TEST(TraceCoding, PeakAndCodesHoldForEdgeValuesAtEveryBlockEdge)
{
    // Bit patterns at the edges of the finite range and past it: zeros, subnormals, the smallest
    // normal, the largest finite, infinities and NaNs of either sign and payload.
    const uint32_t edges[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x807fffffu, 0x007fffffu, 0x00800000u,
                              0x7f7fffffu, 0xff7fffffu, 0x7f7ffffeu, 0x7f800000u, 0xff800000u, 0x7f800001u,
                              0x7fc00000u, 0xffc00000u, 0x7fffffffu, 0xffffffffu};
    // Lengths on either side of the 8-, 16- and 32-sample steps and of a 256-sample block.
    const uint64_t lengths[] = {1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 47, 48, 63, 64, 65, 96, 255, 256, 257};
    atEveryWidth([&](int bits) {
        for (const uint64_t n : lengths)
            for (const uint32_t edge : edges) {
                float value;
                std::memcpy(&value, &edge, 4);
                // The edge value at every block edge (and alone), over ordinary samples or over
                // non-finite ones, and every sample the edge value.
                std::vector<uint64_t> places;
                for (const uint64_t at : {uint64_t{0}, uint64_t{7}, uint64_t{8}, uint64_t{15}, uint64_t{16},
                                          uint64_t{31}, uint64_t{32}, n / 2, n - 1})
                    if (at < n)
                        places.push_back(at);
                for (int background = 0; background < 3; ++background)
                    for (const uint64_t at : places) {
                        std::vector<float> samples(n);
                        std::mt19937 random(static_cast<unsigned>(n * 31 + at));
                        std::uniform_real_distribution<float> u(-2.0f, 2.0f);
                        for (uint64_t i = 0; i < n; ++i)
                            samples[i] = background == 0 ? u(random)
                                : background == 1        ? (i % 2 ? std::nanf("") : -kInf)
                                                         : value;
                        samples[at] = value;
                        const float peak = trace_finitePeak(samples.data(), n);
                        const float want = referencePeak(samples.data(), n);
                        ASSERT_EQ(bitsOf(&peak, 1), bitsOf(&want, 1))
                            << bits << " " << n << " " << std::hex << edge << std::dec << " " << at << " " << background;
                        // The store's own scale from the peak, where it is finite, and none.
                        std::vector<float> scales = {0.0f};
                        if (want > 0 && std::isfinite(32000.0f / want))
                            scales.push_back(32000.0f / want);
                        for (const float scale : scales) {
                            std::vector<unsigned char> got(2 * n + 2, 0x5a), wanted(2 * n + 2, 0x5a);
                            trace_encodeInt16(samples.data(), n, scale, got.data() + 1);
                            referenceEncode(samples.data(), n, scale, wanted.data() + 1);
                            ASSERT_EQ(got, wanted) << bits << " " << n << " " << std::hex << edge << std::dec << " "
                                                   << at << " " << background << " " << scale;
                        }
                    }
            }
    });
}
