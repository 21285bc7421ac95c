#pragma once

namespace Velmora {

// One point of a robust line fit: the caller's x, y and weight, and what the fit leaves on it.
class LinearFitEntry {
public:
    LinearFitEntry() = default;
    LinearFitEntry(double x, double y, double weight)
        : m_x(x)
        , m_y(y)
        , m_weight(weight)
    {
    }

    double m_x = 0;
    double m_y = 0;
    double m_weight = 1;
    double m_effectiveWeight = 0;
    double m_residual = 0;
    double m_robustFactor = 1;
};

} // namespace Velmora
