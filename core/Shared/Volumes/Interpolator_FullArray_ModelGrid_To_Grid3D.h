#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_3D;
class Grid3D;
class ModelGrid;

// Resamples a model property (nx × ny × nz on the model's node grid) onto the bins of a bin grid
// (nInline × nCrossline × nz), one worker thread per depth sample, ten at a time. Each worker
// converts with its own copies of the two grids and touches only its own depth sample of the two
// volumes, so nothing is locked. Configure the four members, call compute once.
class Interpolator_FullArray_ModelGrid_To_Grid3D {
public:
    Interpolator_FullArray_ModelGrid_To_Grid3D();
    ~Interpolator_FullArray_ModelGrid_To_Grid3D();

    Interpolator_FullArray_ModelGrid_To_Grid3D(const Interpolator_FullArray_ModelGrid_To_Grid3D&) = delete;
    Interpolator_FullArray_ModelGrid_To_Grid3D& operator=(const Interpolator_FullArray_ModelGrid_To_Grid3D&) = delete;

    // Every depth sample of the source into the target. Missing members, a bin grid that is not
    // valid, or volumes whose sizes do not match the grids are refused with one report, before
    // any worker starts and with the target unchanged.
    void compute();
    // One worker: depth sample m_depthIndex.
    void run();

    std::shared_ptr<ModelGrid> m_modelGrid;
    std::shared_ptr<Grid3D> m_grid3D;
    std::shared_ptr<Array_Float_3D> m_source;
    std::shared_ptr<Array_Float_3D> m_target;
    bool m_verbose = false;
    int32_t m_depthIndex = 0;
    // Raw element access of the shared volumes, set in every worker.
    float*** m_sourceData = nullptr;
    float*** m_targetData = nullptr;
};

} // namespace Velmora
