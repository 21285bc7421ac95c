#pragma once

// Synthetic gathers for the moveout and semblance tests: traces with an ("Trace", "Offset")
// header, samples given or drawn from a Ricker wavelet on a hyperbola.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include <cmath>
#include <memory>
#include <vector>

namespace QuandorTest {

inline float ricker(float tMs, float peakMs, float frequency)
{
    const double a = M_PI * frequency * (tMs - peakMs) * 1e-3;
    return static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
}

// One trace per offset, sample count n at dt ms from time 0; sample values from fill(trace, k).
template <class Fill>
std::shared_ptr<Velmora::Gather> offsetGather(const std::vector<float>& offsets, float dt, int n, Fill fill,
                                              bool withOffset = true)
{
    auto gather = Velmora::Gather::instance(nullptr, nullptr, 0.0f, dt, n);
    const int32_t slot = withOffset ? gather->m_dictionary->index("Trace", "Offset", Velmora::DataType::Float64) : -1;
    for (size_t i = 0; i < offsets.size(); ++i) {
        auto trace = gather->appendTrace();
        if (slot >= 0)
            trace->putHeader_Double(slot, offsets[i]);
        std::vector<float> samples(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            samples[static_cast<size_t>(k)] = fill(static_cast<int>(i), k);
        trace->insertArray(static_cast<unsigned long>(n), samples.data(), true);
        trace->m_initialTime0 = 0.0f;
        trace->m_sampleInterval = dt;
    }
    return gather;
}

// The synthetic CMP gather: 24 traces at offsets 40 … 960, 4 ms, 400 samples, a 25 Hz Ricker on
// t(x) = sqrt(800² + (1000·x / 2000)²) ms.
inline std::shared_ptr<Velmora::Gather> hyperbolaGather()
{
    std::vector<float> offsets;
    for (int i = 1; i <= 24; ++i)
        offsets.push_back(40.0f * static_cast<float>(i));
    return offsetGather(offsets, 4.0f, 400, [&](int i, int k) {
        const float x = offsets[static_cast<size_t>(i)];
        const float t = std::sqrt(800.0f * 800.0f + (1000.0f * x / 2000.0f) * (1000.0f * x / 2000.0f));
        return ricker(4.0f * static_cast<float>(k), t, 25.0f);
    });
}

} // namespace QuandorTest
