#pragma once

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/KeptScratch.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Interpolator_EmptyGrid;
class TomoVNS;

// The horizontal smoothing of one node level of a VNS model array: the level's covered values
// are gap-filled over the whole grid and every covered node takes the distance-weighted mean
// within a radius that is widest at the surface. Reads and writes only its own level.
class VNS_SmoothHorz_Thread {
public:
    VNS_SmoothHorz_Thread(int32_t level, TomoVNS* model, const std::string& name, int32_t radiusSurface,
                          int32_t radiusMin);

    // The grids one thread keeps from level to level when it smooths a run of levels: made once
    // and cleared, since making them per level let every level fault their pages in again.
    // A kept gap filler gives the bytes of a new one: clear() resets all it reads, and its
    // values grid, smoothed in place, is written whole by the next finish before it is read.
    struct Scratch {
        std::unique_ptr<Interpolator_EmptyGrid> gather;
        std::shared_ptr<Array_Float_2D> weights;
        Array_Float_2D::SmoothScratch smoothing;
        Scratch();
        ~Scratch();
        // The memory its grids hold, for keeping it from one smoothing to the next.
        size_t bytes() const;
    };
    // The lanes' scratch kept between smoothings (at most 32 MB of it): a kept one gives the
    // bytes of a new one on a grid of any size, for the reasons above.
    static KeptScratch<Scratch>& keptScratch();

    void run();
    // Each node weighted by the weight array (at least 0.1); the weight table must be set.
    void run_weight();
    // The same, with grids kept in scratch (one thread's).
    void run(Scratch& scratch);
    void run_weight(Scratch& scratch);

    TomoVNS* m_model = nullptr;
    std::string m_name;
    int32_t m_level = 0;
    int32_t m_radiusSurface = 0;
    int32_t m_radiusMin = 0;
    float*** m_weight = nullptr;

private:
    void smooth(bool weighted, Scratch* scratch);
};

} // namespace Velmora
