#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace Velmora {

class Array_Double_1D;

// The random table of the noise and synthetic items: values uniform in [-1, 1) from a
// Mersenne Twister (MT19937) seeded once from the system's non-deterministic source, each value
// 2u - 1 with u a 53-bit uniform double from two outputs (the first as the low word).
class StreamRandomTable {
public:
    static constexpr uint64_t Size = 1000000;

    static std::shared_ptr<Array_Double_1D> draw();
    // Tests only: a fixed seed in place of the system's source; nullopt restores the source.
    static void setTestSeed(std::optional<uint32_t> seed);
};

} // namespace Velmora
