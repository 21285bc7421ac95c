/*
 * Passes its input through unchanged, so the slope is 1 at every point.
 */
#pragma once

#include "Neural/TransferFunction_Base.h"

namespace Velmora {

// The identity activation.
class TransferFunction_Linear : public TransferFunction_Base {
public:
    double value(double x) override { return x; }
    double derivative(double) override { return 1.0; }
};

} // namespace Velmora
