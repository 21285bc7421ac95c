#pragma once

// The activation of a network layer: its value and its derivative at a point.

namespace Velmora {

class TransferFunction_Base {
public:
    virtual ~TransferFunction_Base() = default;
    virtual double value(double x) = 0;
    virtual double derivative(double x) = 0;
};

} // namespace Velmora
