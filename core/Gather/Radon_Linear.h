#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class CubicArrayInterpolator1D;
class Gather;

// Linear Radon transform by slant stacking: the panel [k][i] is the mean of the traces along
// t = τ_i + 1000·offset / v_k (times in milliseconds, velocities in offset units per second),
// and an inverse by summation along the same lines rebuilds a gather within a velocity band.
class Radon_Linear {
public:
    Radon_Linear() = default;
    ~Radon_Linear();

    // A null gather, one of fewer than 3 traces or without ("Trace", "Offset") leaves nothing
    // inserted; forward then does nothing.
    void insert_gather(const std::shared_ptr<Gather>& gather);
    // Counts below 2, or a row velocity of 0, are refused with one report; the panel stays null.
    void forward(double tauStart, double tauEnd, int32_t tauCount, double velocityStart, double velocityEnd,
                 int32_t velocityCount);
    // 0 for a velocity of 0 or when nothing is inserted.
    double simple_sum(double tau, double velocity);
    void simple_inverse(double velocityMin, double velocityMax);

    std::shared_ptr<Gather> m_gather;
    std::vector<std::shared_ptr<CubicArrayInterpolator1D>> m_traceInterpolators;
    std::vector<double> m_offsets;
    double m_tauStart = 0;
    double m_tauEnd = 0;
    int32_t m_tauCount = 0;
    double m_velocityStart = 0;
    double m_velocityEnd = 0;
    int32_t m_velocityCount = 0;
    std::shared_ptr<Array_Float_2D> m_panel;
    std::vector<std::shared_ptr<CubicArrayInterpolator1D>> m_rowInterpolators;
    std::vector<double> m_rowVelocities;
    std::shared_ptr<Gather> m_inverse;
};

} // namespace Velmora
