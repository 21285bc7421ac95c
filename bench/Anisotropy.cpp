#include "Refraction/AnisotropyNode.h"
#include "Shared/Array_Bool_1D.h"
#include "Shared/Array_Double_1D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Velmora;

namespace {

// Nodes with every one of the 90 bins filled: the full 90 × 30 × 90 search per node.
void BM_AnisotropyNode_UpdateFinish(benchmark::State& state)
{
    constexpr int32_t nodes = 64;
    std::vector<std::shared_ptr<AnisotropyNode>> list;
    for (int32_t n = 0; n < nodes; ++n)
        list.push_back(std::make_shared<AnisotropyNode>());
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t n = 0; n < nodes; ++n) {
            auto& node = *list[n];
            node.update_prep();
            for (int32_t k = 0; k < 90; ++k) {
                const double a = k * AnisotropyNode::Pi / 90.0;
                const double w = 1.0 + 0.1 * ((k + n) % 7);
                node.m_binSums->data()[k] = w * (1.0 + 0.04 * std::cos(2.0 * (a - 0.01 * n)));
                node.m_binWeights->data()[k] = w;
                node.m_binUsed->put(k, true);
            }
        }
        state.ResumeTiming();
        for (auto& node : list)
            node->update_finish(10.0);
        benchmark::DoNotOptimize(list.front()->m_magnitude);
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnisotropyNode_UpdateFinish)->Unit(benchmark::kMillisecond);

} // namespace
