#pragma once

// The CMP gather of the velocity benchmarks: traces at offsets 25, 50, … m, three 25 Hz Ricker
// reflectors at 400, 1200 and 2200 ms zero-offset time with velocities 1800, 2400 and 3000, on
// 0 + k·digi ms. bench/velocityscan_peer.py builds the same samples.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

#include <cmath>
#include <memory>
#include <vector>

namespace QuandorBench {

inline std::shared_ptr<Velmora::Gather> cmpGather(int traces, int samples, float digi)
{
    using namespace Velmora;
    auto g = Gather::instance(nullptr, nullptr, 0, digi, samples);
    const int32_t offsetSlot = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    const double t0[3] = {400, 1200, 2200};
    const double v[3] = {1800, 2400, 3000};
    std::vector<float> s(static_cast<size_t>(samples));
    for (int i = 0; i < traces; ++i) {
        const double x = 25.0 * (i + 1);
        for (int k = 0; k < samples; ++k) {
            double sum = 0;
            for (int r = 0; r < 3; ++r) {
                const double t = 1000.0 * std::sqrt(t0[r] * t0[r] * 1e-6 + x * x / (v[r] * v[r]));
                const double a = M_PI * 25.0 * (k * digi - t) * 1e-3;
                sum += (1 - 2 * a * a) * std::exp(-a * a);
            }
            s[static_cast<size_t>(k)] = static_cast<float>(sum);
        }
        auto trace = g->appendTrace();
        trace->putHeader_Double(offsetSlot, x);
        trace->insertArray(static_cast<unsigned long>(samples), s.data(), true);
        trace->m_sampleInterval = digi;
    }
    return g;
}

} // namespace QuandorBench
