#pragma once

#include <cstdint>
#include <functional>

namespace Velmora {

// Runs count per-layer tasks on at most cap() threads (at least one), taking layers in
// increasing order from a shared counter, and returns when all are done. Each task is computed
// by one worker exactly as on its own, so results do not depend on the cap. Stands in for the
// shared bounded runner of the engines until that lands; the interface is the same.
class AANS_LayerRunner {
public:
    static void run(int32_t count, const std::function<void(int32_t)>& task);
    static int32_t cap();
    // Lowers (or restores, with 0) the thread limit: for tests and benchmarks.
    static void setCap(int32_t n);
};

} // namespace Velmora
