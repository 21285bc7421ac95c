#pragma once

#include "Shared/Base/KeptScratch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class AANS_Model;
class Interpolator_EmptyGrid;

// The horizontal smoothing of one Z layer: gathers the layer's covered values into a full grid
// and writes back the distance-weighted mean within a radius that shrinks with depth below the
// surface. Reads and writes only its own layer.
class AANS_SmoothHorz_Thread {
public:
    AANS_SmoothHorz_Thread(int32_t layer, AANS_Model* model, const std::string& name, int32_t maximumRadius,
                           int32_t minimumRadius);

    // The gap filler one thread keeps from layer to layer when it smooths a run of layers: made
    // once and cleared, since making it per layer let every layer fault its pages in again. A
    // kept one gives the bytes of a new one: clear() resets all that finish reads.
    struct Scratch {
        std::unique_ptr<Interpolator_EmptyGrid> gather;
        Scratch();
        ~Scratch();
        // The memory its grids hold, for keeping it from one smoothing to the next.
        size_t bytes() const;
    };
    // The lanes' gap fillers kept between smoothings (at most 32 MB of them), since each call's
    // threads are new and would make them and fault them in again, all at once; a kept one gives
    // the bytes of a new one on a grid of any size, for the reason above.
    static KeptScratch<Scratch>& keptScratch();

    void run();
    void run_weight();
    // The same, with the gap filler kept in scratch (one thread's).
    void run(Scratch& scratch);
    void run_weight(Scratch& scratch);

    AANS_Model* m_model = nullptr;
    std::string m_name;
    int32_t m_layer = 0;
    int32_t m_maximumRadius = 0;
    int32_t m_minimumRadius = 0;
    float*** m_weight = nullptr;
    int32_t m_weightLength3 = 0;
    // Covered columns the array lacks, counted for the operation's one report.
    std::atomic<int64_t>* m_missing = nullptr;

private:
    void smooth(bool weighted, Scratch* scratch);
};

} // namespace Velmora
