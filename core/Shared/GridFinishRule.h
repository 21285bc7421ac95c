#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;

// The gap-filling rule of the world-coordinate grids (the simple grid and the geometry-table
// interpolator share it, never as two copies), and the largest grid either may allocate.
class GridFinishRule {
public:
    // Grids above this many cells are refused before allocation: one stray coordinate far off
    // would otherwise ask for gigabytes.
    static constexpr int64_t MaxCells = 100000000;

    // True when numX × numY cells may be allocated (both at least 1, product within MaxCells).
    static bool cellsAllowed(int64_t numX, int64_t numY);

    // Averages the filled cells (values = sums / weights), then fills the empty cells in passes
    // of growing half-width (1, 2, ... up to radius): an empty cell with a filled neighbour
    // (diagonals included) takes the weighted mean of the filled cells of its window, weight
    // (h / (|dj| + 1)) × (h / (|di| + 1)) (× the cell's weight with useWeights), and then
    // weighs 0.01. Cells filled in a pass are sources from the next pass on. With count < 1 the
    // grids are unchanged and a copy of the sums is returned; otherwise a copy of the values.
    // A radius below 1 acts as 1 (the window would never reach a neighbour). Allocates nothing
    // inside a pass. All five grids must have the same size.
    static std::shared_ptr<Array_Float_2D> simpleFinish(int64_t count, int32_t radius, bool useWeights,
                                                        Array_Bool_2D& filled, Array_Bool_2D& pass,
                                                        Array_Float_2D& sums, Array_Float_2D& weights,
                                                        Array_Float_2D& values);
};

} // namespace Velmora
