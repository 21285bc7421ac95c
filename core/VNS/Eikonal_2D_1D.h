#pragma once

#include <memory>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Array_I32_1D;
class Eikonal_2D;

// Inverts the first-break picks of one shot line for a one-dimensional velocity model (velocity by
// elevation node, the same in every column) with the grid solver: 100 iterations of predicted
// times, per-node time ratios along the ray paths, an optional residual-slope update, damping
// and smoothing. The caller fills m_pickTimes and m_pickOffsets (equal lengths) and sets a
// starting velocity; the result is the solver's "Slowness". Picks whose line needs more columns
// than the solver holds are skipped (a longer line would renew the slowness being updated).
class Eikonal_2D_1D {
public:
    Eikonal_2D_1D(int nodeCountZ, double spacing);

    void setInitialVelocity(double topVelocity, double bottomVelocity);
    void update();

    std::shared_ptr<Eikonal_2D> Profile;
    std::vector<double> m_pickTimes;
    std::vector<double> m_pickOffsets;
    std::shared_ptr<Array_Double_1D> m_sumRatio;
    std::shared_ptr<Array_Double_1D> m_sumWeight;
    std::shared_ptr<Array_I32_1D> m_pickCount;
    std::shared_ptr<Array_Double_1D> m_sumDelta;
    std::shared_ptr<Array_Double_1D> m_sumDeltaOffset;
    std::shared_ptr<Array_Double_1D> m_sumOffsetSquared;
    std::shared_ptr<Array_Double_1D> m_sumOffset;
    std::shared_ptr<Array_Double_1D> m_targetVelocity;
    std::shared_ptr<Array_Double_1D> m_newVelocity;
    bool m_useSlopeUpdate = false;
    double m_avgError = 0;
};

} // namespace Velmora
