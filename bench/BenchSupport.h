#pragma once

// Inputs the signal benchmarks share, so that every program times the same data.

#include <cstddef>
#include <random>
#include <vector>

namespace QuandorBench {

// n values uniform in [-1, 1), the same for one seed on every run.
inline std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

} // namespace QuandorBench
